// Size propagation: statements, assignments, calls, checks and symbolic
// sizes.  Each case builds a function, runs the pass over it and compares
// the function's typed print afterwards (or the failed check).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kiv/codeconstructor_impl.hpp"
#include "kiv/constant_impl.hpp"
#include "kiv/operators.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/type_impl.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "support/failure.hpp"
#include "support/test_host.hpp"

namespace {

using CG::Expr;
using CG::OP;
using CG::Size64;
using CG::Type;
using CG::Var;
using KIVCG::KIVCGType;
using KIVCG::PropagateSizes;

// A context, a module and the function
//   function r()
// with a facade on it; statements are added at its end.
struct Env {
    // The initialisers run in the order the members are declared, so ctx exists before createScope
    // is called on it for module; swapping those two declarations would read ctx before it is set.
    Env() : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)) {
        // The function is started and ended at once, so every case begins with an empty body. The
        // name "r" and the lack of parameters give the header "function r()" that runCases puts
        // before each expected body.
        fcn = CG::cg_fcn_create_start2(module, "r");
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
    }
    // Env owns both the facade and the context. The facade goes first because it was built on a
    // function that lives in the context, so the context must outlast it.
    ~Env() {
        delete f;
        cg_ctx_destroy(ctx);
    }
    // Copying is ruled out because two copies would hold the same raw f and ctx, and both
    // destructors would release them.
    Env(Env const&) = delete;
    Env& operator=(Env const&) = delete;

    // types
    Type* t(int id) { return cg_ctx_type(ctx, id); }
    Type* dbl() { return t(CG::CG_DOUBLE); }
    Type* mat(Type* element, std::vector<int64_t> const& sizes) {
        std::vector<Size64> s;
        // A negative number in the list stands for an unknown size, so {3, -1} gives the type
        // printed as double[3x?]. Other numbers are passed on as they are.
        for (int64_t n : sizes) s.push_back(n < 0 ? Size64::unknown() : Size64(n));
        return f->staticMatrixT(element, s.data(), static_cast<unsigned>(s.size()));
    }
    // A dynamic matrix with these upper bounds, every dimension dynamic; or,
    // with none dynamic, a matrix that only requires the dynamic type.
    Type* dyn(Type* element, std::vector<int64_t> const& bounds, bool dynamicDims = true) {
        std::vector<Size64> s;
        for (int64_t n : bounds) s.push_back(Size64(n));
        // The array has eight flags while the factory is told the length of bounds, so a case may
        // give at most eight dimensions. One argument sets all the flags: a matrix is dynamic in
        // each dimension, printed as [<=3x<=4], or in none. With none, the true passed after the
        // count still makes the type a dynamic one, which the signal failure case below relies on.
        bool flags[8] = {dynamicDims, dynamicDims, dynamicDims, dynamicDims,
                         dynamicDims, dynamicDims, dynamicDims, dynamicDims};
        return f->typeFactory().dynamicMatrixType(element, s.data(), flags, static_cast<unsigned>(s.size()), true,
                                                  nullptr);
    }
    Type* cplx(Type* element) { return f->complexT(CG::ScalarType::cast(element)); }

    // operands
    Var* local(char const* name, Type* type) { return f->localV(name, type); }
    // A place is the variable node itself, whose type is a pointer (printed as double*), while
    // read() puts a dereference over it. Assignment targets and output operands need the place; a
    // read in their position is what the isPointer() failure cases use.
    Expr* place(Var* v) { return f->varE(v); }
    // The value of a variable; of a new local of that name and type.
    Expr* read(Var* v) { return f->derefE(f->varE(v)); }
    Expr* read(char const* name, Type* type) { return read(local(name, type)); }
    // The same read left untyped, for the pass to type.
    Expr* untypedRead(char const* name, Type* type) {
        // The node factory is called directly with a null type, where read() goes through the
        // facade's derefE. A case that uses this shows that the pass itself derives the type,
        // because none was there before.
        return f->nodeFactory().derefExpr(f->varE(local(name, type)), nullptr);
    }
    Expr* dblE(double v) {
        uint64_t bits;
        // The bits are copied rather than converted, since the constant factory takes the double's
        // 64-bit pattern. A plain cast to uint64_t would turn 0.5 into 0, and reading through a
        // cast pointer would break the aliasing rules.
        std::memcpy(&bits, &v, sizeof bits);
        return f->constE(f->constFactory().quasiNumericBits(dbl(), bits));
    }
    Expr* node(OP op, std::vector<Expr*> const& in, Type* type = nullptr) {
        // The operator node is made straight from the list, with a null type unless a case gives
        // one. This lets the failure cases build nodes with the wrong number of operands, such as
        // an IF_STMT of two conditions, and have the pass be the one to object.
        return f->nodeFactory().opExpr(op, in.data(), static_cast<unsigned>(in.size()), type);
    }

    // statements
    void stmt(Expr* e) { f->cfg()->insertStmt(f->cfg()->endEdge(), f->exprS(e)); }
    void assign(Var* target, Expr* value) { stmt(f->assignE(place(target), value)); }
    void add(CG::Region* r) { f->cfg()->insertRegion(f->cfg()->endEdge(), r); }

    // A function declared in the module (no parameter names, one result or
    // none for a void one).
    CG::Fcn* declare(char const* name, std::vector<Type*> const& params, Type* result) {
        // The single result is handed over as an array of one through its address, and the count
        // stays 1 even for a void function, whose one result is the void type. Parameters may be
        // empty, in which case n is 0.
        unsigned const n = static_cast<unsigned>(params.size());
        return CG::ConstFactory(ctx, module).externFcn(name, params.data(), nullptr, n, &result, nullptr, 1);
    }
    // A call of fcn, typed as the function's result, or as type.
    Expr* call(CG::Fcn* fcn, std::vector<Expr*> const& args, Type* type = nullptr) {
        // A null type falls back to the callee's result type. Passing a type lets a case give the
        // call one that disagrees with its callee, to see which of the two the pass keeps.
        return f->nodeFactory().callExpr(f->constE(fcn), args.data(), static_cast<unsigned>(args.size()),
                                         type ? type : fcn->resultType());
    }

    void propagate(bool taintMode = false) {
        // A new pass object is made for each run, so when a test propagates twice, the second run
        // gets only what the first left in the function, not anything held in the pass.
        PropagateSizes pass(fcn, true, nullptr, taintMode);
        pass.apply();
    }
    std::string print() const { return CG::printFcn(fcn, false, CG::PrintMode::Typed); }

    CG_Ctx* ctx;
    CG::Scope* module;
    CG::Fcn* fcn;
    CG::SimpleConstructionFacade* f;
};

// A function built, propagated, and either the body of its typed print or
// the failed check's text.
struct Case {
    char const* name;
    // The builders are stored as std::function, so they may capture. Those that capture a local
    // helper by reference, as the signal cases do, are valid only while that helper lives, which
    // holds because the cases are run inside the same test.
    std::function<void(Env&)> build;
    char const* expected;
};

// Each case gets its own Env, so names such as "x" and "g" can be used again and a case that goes
// wrong leaves nothing behind for the next.
void runCases(std::vector<Case> const& cases) {
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Env e;
        c.build(e);
        // Only the pass runs inside failureOf. The builder has already finished, so a check that
        // fails while the input is being built is not mistaken for a result of the pass.
        testhost::Failure const failure = testhost::failureOf([&] { e.propagate(); });
        // Both comparisons are EXPECTs, so after an unexpected failure the print is still compared
        // and shows how far the pass got before it stopped.
        EXPECT_EQ(failure.message, "<no failure>");
        // Expected bodies hold only the statements, each with its indentation and closing newline;
        // the header and closing brace are added here. The comparison is exact, so a change in
        // spacing or type notation in the printer breaks these cases as well as a change in the
        // pass.
        EXPECT_EQ(e.print(), std::string("function r()\n{\n") + c.expected + "}\n");
    }
}

// The function's print is not compared here, because the pass stops at the failed check and may
// leave the function partly typed.
void runFailures(std::vector<Case> const& cases) {
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Env e;
        c.build(e);
        testhost::Failure const failure = testhost::failureOf([&] { e.propagate(); });
        // The expected text is the failed condition itself, so rewording a condition or renaming a
        // variable in the pass means changing the case as well. It also tells which check stopped
        // the pass, not merely that one did.
        EXPECT_EQ(failure.message, c.expected);
        // The escaped pair is one backslash in the compared text. Checking the file keeps a check
        // with the same wording raised elsewhere from satisfying the case.
        EXPECT_EQ(failure.file, "utils\\kivcg_prop");
    }
}

// ================================================================ statements

TEST(PropStatements, ConditionsAndStatementsAreTyped) {
    runCases({
        {"an integer condition is cast to boolean",
         [](Env& e) {
             // The condition already has its int32 type, so the cast in the expected print comes
             // from the statement's own need for a boolean, not from typing the read. The next
             // case has a boolean condition and gets no cast.
             Expr* c = e.read("c", e.t(CG::CG_INT32));
             e.add(e.f->ifR(c, e.f->basicBlockR(e.f->commentS("then")), nullptr));
         },
         "  if (cast{wrap,simplest}(c:int32):boolean) {\n"
         "    // then\n"
         "  }\n"},
        {"a boolean condition stays",
         [](Env& e) {
             Expr* c = e.read("c", e.t(CG::CG_BOOLEAN));
             e.add(e.f->ifR(c, e.f->basicBlockR(e.f->commentS("then")), nullptr));
         },
         "  if (c:boolean) {\n"
         "    // then\n"
         "  }\n"},
        {"a switch types its condition and its labels",
         [](Env& e) {
             // One label is a constant and the other an untyped read, so "case k:int32" can only
             // be printed if the pass visits the labels as well as the condition. Labels and
             // bodies are matched by index and share the count 2, so both arrays must keep the
             // same length.
             Expr* labels[] = {e.f->sint32E(1), e.untypedRead("k", e.t(CG::CG_INT32))};
             CG::Region* bodies[] = {e.f->basicBlockR(e.f->commentS("one")), e.f->basicBlockR(e.f->commentS("k"))};
             e.add(e.f->switchR(e.untypedRead("s", e.t(CG::CG_INT32)), labels, bodies, 2, nullptr));
         },
         "  switch (s:int32) {\n"
         "  case 1:int32:\n"
         "    // one\n"
         "    break;\n"
         "  case k:int32:\n"
         "    // k\n"
         "    break;\n"
         "  }\n"},
        {"an expression statement types its expression",
         [](Env& e) { e.stmt(e.untypedRead("x", e.mat(e.dbl(), {2, 3}))); },
         "  x:double[2x3];\n"},
    });
    // These statements have an operand count the statement does not allow. For a switch one
    // operand, its condition, is enough, so only the empty one fails; the other two kinds need
    // exactly one.
    runFailures({
        {"an if of two conditions",
         [](Env& e) { e.stmt(e.node(OP::IF_STMT, {e.f->sint32E(1), e.f->sint32E(2)})); },
         "node->numInData() == 1"},
        {"an expression statement of nothing",
         [](Env& e) { e.stmt(e.node(OP::EXPR_STMT, {})); },
         "node->numInData() == 1"},
        {"a switch of nothing",
         [](Env& e) { e.stmt(e.node(OP::SWITCH_STMT, {})); },
         "numInData >= 1"},
    });
}

// ================================================================ assignments

TEST(PropAssign, TheValueIsFittedToAStaticTarget) {
    // Fitting looks at shape, not element type: an int8[3x4] value goes into a double[3x4] target
    // with no cast. A value of another shape is reshaped when the element counts agree, as 12 =
    // 3*4 and 2*6 = 3*4. With a last size unknown, as in 3x?, the 2x6 value is left as it is.
    runCases({
        {"a scalar is expanded to a 3-by-4 target",
         [](Env& e) { e.assign(e.local("x", e.mat(e.dbl(), {3, 4})), e.dblE(2.0)); },
         "  x:double[3x4] = matrixExpand(2.0:double):double[3x4];\n"},
        {"a real value becomes the real part of a complex target",
         [](Env& e) { e.assign(e.local("z", e.cplx(e.t(CG::CG_INT16))), e.read("k", e.t(CG::CG_INT16))); },
         "  z:complex<int16> = complex(k:int16, 0:int16):complex<int16>;\n"},
        {"a 12-vector is reshaped to a 3-by-4 target",
         [](Env& e) { e.assign(e.local("x", e.mat(e.dbl(), {3, 4})), e.read("v", e.mat(e.dbl(), {12}))); },
         "  x:double[3x4] = reshape(v:double[12], {3, 4}:int32[2]):double[3x4];\n"},
        {"a 2-by-6 value is reshaped to a 3-by-4 target",
         [](Env& e) { e.assign(e.local("x", e.mat(e.dbl(), {3, 4})), e.read("v", e.mat(e.dbl(), {2, 6}))); },
         "  x:double[3x4] = reshape(v:double[2x6], {3, 4}:int32[2]):double[3x4];\n"},
        {"a value of the target's shape stays",
         [](Env& e) { e.assign(e.local("x", e.mat(e.dbl(), {3, 4})), e.read("v", e.mat(e.t(CG::CG_INT8), {3, 4}))); },
         "  x:double[3x4] = v:int8[3x4];\n"},
        {"a target whose last size is unknown takes the value as it is",
         [](Env& e) { e.assign(e.local("x", e.mat(e.dbl(), {3, -1})), e.read("v", e.mat(e.dbl(), {2, 6}))); },
         "  x:double[3x?] = v:double[2x6];\n"},
        {"a scalar into a scalar",
         [](Env& e) { e.assign(e.local("x", e.dbl()), e.read("y", e.dbl())); }, "  x:double = y:double;\n"},
    });
    // The element counts must agree unless one is unknown (-1): 5 against 12 fails. With {-1, 3}
    // against {-1, -1} both counts are unknown, so that check passes, and the failure comes later,
    // when the reshape needs dimensions to state and the first one has no number.
    runFailures({
        {"a complex value into a real target",
         [](Env& e) { e.assign(e.local("x", e.dbl()), e.read("z", e.cplx(e.dbl()))); },
         "lhsType.isComplex() == rhsType.isComplex()"},
        {"a 5-element value into a 3-by-4 target",
         [](Env& e) { e.assign(e.local("x", e.mat(e.dbl(), {3, 4})), e.read("v", e.mat(e.dbl(), {5}))); },
         "lhsType.getMatrixSize() == rhsType.getMatrixSize() || lhsType.getMatrixSize() == -1 || "
         "rhsType.getMatrixSize() == -1"},
        {"a dynamic value into a static target",
         [](Env& e) { e.assign(e.local("x", e.mat(e.dbl(), {3, 4})), e.read("v", e.dyn(e.dbl(), {3, 4}))); },
         "!lhsType.isDynamic() && !rhsType.isDynamic()"},
        {"a value of another shape into a target with a first size unknown: no reshape states it",
         [](Env& e) { e.assign(e.local("x", e.mat(e.dbl(), {-1, 3})), e.read("v", e.mat(e.dbl(), {-1, -1}))); },
         "dims_expr != 0"},
        {"a matrix into a scalar",
         [](Env& e) { e.assign(e.local("x", e.dbl()), e.read("v", e.mat(e.dbl(), {3}))); },
         "lhsType.isMatrix() == rhsType.isMatrix() || lhsType.pointerLevel() > 1"},
        {"a target that is a value, not a place",
         [](Env& e) { e.stmt(e.f->assignE(e.read("x", e.dbl()), e.read("y", e.dbl()))); }, "lhsType.isPointer()"},
    });
}

// A static value is first brought to the target's number of dimensions, and its own sizes decide
// the result. A 3-vector for two dimensions becomes 3x1. A 2x3x4 value keeps its 2 and folds the
// rest, 3*4 = 12, giving 2x12. A 3x1x1 value folds to 3x1, and a 2x3 value for one dimension
// becomes 6. The reshaped value is typed as dynamic although its sizes are fixed.
TEST(PropAssign, TheValueIsFittedToADynamicTarget) {
    // For a dynamic value the sizes are known only at run time, so the reshape computes them from
    // matrixDims: 2x3 bounds flatten to dims[0] * dims[1], with bound 6. With as many dimensions
    // as the target the value is left alone, even with bounds 4x3 against 3x4. When a vector of
    // bound 6 meets a 2x3 target, the target's place is reshaped through reshapeRef instead of the
    // value.
    runCases({
        {"a static 3-by-1 value is read with a dynamic matrix type",
         [](Env& e) { e.assign(e.local("x", e.dyn(e.dbl(), {3, 1})), e.read("v", e.mat(e.dbl(), {3, 1}))); },
         "  x:double[<=3x<=1] = reshape(v:double[3x1], {3, 1}:int32[2]):double[3x1 dynamic];\n"},
        {"a dynamic value of as many dimensions stays",
         [](Env& e) { e.assign(e.local("x", e.dyn(e.dbl(), {3, 4})), e.read("v", e.dyn(e.dbl(), {4, 3}))); },
         "  x:double[<=3x<=4] = v:double[<=4x<=3];\n"},
        {"a static value of fewer dimensions is padded with 1s",
         [](Env& e) { e.assign(e.local("x", e.dyn(e.dbl(), {3, 4})), e.read("v", e.mat(e.dbl(), {3}))); },
         "  x:double[<=3x<=4] = reshape(v:double[3], {3, 1}:int32[2]):double[3x1 dynamic];\n"},
        {"a static value of more dimensions has the surplus folded into the last",
         [](Env& e) { e.assign(e.local("x", e.dyn(e.dbl(), {2, 12})), e.read("v", e.mat(e.dbl(), {2, 3, 4}))); },
         "  x:double[<=2x<=12] = reshape(v:double[2x3x4], {2, 12}:int32[2]):double[2x12 dynamic];\n"},
        {"a static value's trailing 1s drop out",
         [](Env& e) { e.assign(e.local("x", e.dyn(e.dbl(), {3, 1})), e.read("v", e.mat(e.dbl(), {3, 1, 1}))); },
         "  x:double[<=3x<=1] = reshape(v:double[3x1x1], {3, 1}:int32[2]):double[3x1 dynamic];\n"},
        {"a static matrix into a one-dimensional target is read flat",
         [](Env& e) { e.assign(e.local("x", e.dyn(e.dbl(), {6})), e.read("v", e.mat(e.dbl(), {2, 3}))); },
         "  x:double[<=6] = reshape(v:double[2x3], 6:int32):double[6 dynamic];\n"},
        {"a dynamic matrix into a one-dimensional target is flattened",
         [](Env& e) { e.assign(e.local("x", e.dyn(e.dbl(), {6})), e.read("v", e.dyn(e.dbl(), {2, 3}))); },
         "  x:double[<=6] = reshape(v:double[<=2x<=3], (matrixVal(matrixDims(v:double[<=2x<=3]):int32[2], "
         "0:int32):int32 * matrixVal(matrixDims(v:double[<=2x<=3]):int32[2], 1:int32):int32):int32):double[<=6];\n"},
        {"a dynamic vector into a column of its length is padded",
         [](Env& e) { e.assign(e.local("x", e.dyn(e.dbl(), {3, 1})), e.read("v", e.dyn(e.dbl(), {3}))); },
         "  x:double[<=3x<=1] = reshape(v:double[<=3], matrixCat<0>(matrixVal(matrixDims(v:double[<=3]):int32[1], "
         "0:int32):int32, 1:int32):int32[2]):double[<=3x1];\n"},
        {"a dynamic vector into another shape: the target is read flat",
         [](Env& e) { e.assign(e.local("x", e.dyn(e.dbl(), {2, 3})), e.read("v", e.dyn(e.dbl(), {6}))); },
         "  *(reshapeRef(x:double[<=2x<=3]*, (matrixVal(matrixDims(x:double[<=2x<=3]):int32[2], "
         "0:int32):int32 * matrixVal(matrixDims(x:double[<=2x<=3]):int32[2], 1:int32):int32):int32):double[<=6]*) = "
         "v:double[<=6];\n"},
        {"a dynamic value of more dimensions: the target is read flat",
         [](Env& e) { e.assign(e.local("x", e.dyn(e.dbl(), {3, 1})), e.read("v", e.dyn(e.dbl(), {3, 1, 1}))); },
         "  *(reshapeRef(x:double[<=3x<=1]*, (matrixVal(matrixDims(x:double[<=3x<=1]):int32[2], "
         "0:int32):int32 * matrixVal(matrixDims(x:double[<=3x<=1]):int32[2], 1:int32):int32):int32):double[<=3]*) = "
         "v:double[<=3x<=1x<=1];\n"},
    });
}

TEST(PropAssign, SignalInitialisationAndVirtualAssignment) {
    // The target is passed as a place and the node is left untyped, so the type printed after each
    // initSignal is the one the pass gave it.
    auto init = [](Env& e, Var* target, Expr* value) {
        e.stmt(e.node(OP::INIT_SIGNAL, {e.place(target), value}));
    };
    // For a signal with dynamic dimensions the upper bound serves as a static size: the bound 3
    // makes 0.0 expand to double[3], and the statement takes that static type too. A real value
    // for a complex signal gets a zero imaginary part, as in an assignment.
    runCases({
        {"a dynamic signal is initialised in its bounds",
         [&](Env& e) { init(e, e.local("s", e.dyn(e.dbl(), {3})), e.dblE(0.0)); },
         "  initSignal(s:double[<=3]*, matrixExpand(0.0:double):double[3]):double[3];\n"},
        {"a real value initialises a complex signal",
         [&](Env& e) { init(e, e.local("z", e.cplx(e.dbl())), e.dblE(1.0)); },
         "  initSignal(z:complex<double>*, complex(1.0:double, 0.0:double):complex<double>):complex<double>;\n"},
        {"a virtual assignment has the type of its place",
         [](Env& e) { e.stmt(e.node(OP::VIRTUAL_ASSIGN, {e.place(e.local("x", e.mat(e.dbl(), {2})))})); },
         "  virtualAssign(x:double[2]*):double[2];\n"},
    });
    // The first case differs from the dynamic signal accepted above only in its flags: with no
    // dimension marked dynamic the type still counts as dynamic and is refused. The matrix check
    // is strict, with none of the allowance for pointers that the assignment's check makes.
    runFailures({
        {"a signal of a dynamic matrix type",
         [&](Env& e) { init(e, e.local("s", e.dyn(e.dbl(), {3}, false)), e.dblE(0.0)); }, "!lhsType.isDynamic()"},
        {"a signal that is a value",
         [&](Env& e) { e.stmt(e.node(OP::INIT_SIGNAL, {e.read("s", e.dbl()), e.dblE(0.0)})); },
         "lhsType.isPointer()"},
        {"a complex value for a real signal",
         [&](Env& e) { init(e, e.local("s", e.dbl()), e.read("z", e.cplx(e.dbl()))); },
         "lhsType.isComplex() == rhsType.isComplex()"},
        {"a matrix for a scalar signal",
         [&](Env& e) { init(e, e.local("s", e.dbl()), e.read("v", e.mat(e.dbl(), {2}))); },
         "lhsType.isMatrix() == rhsType.isMatrix()"},
        {"a virtual assignment of a value",
         [](Env& e) { e.stmt(e.node(OP::VIRTUAL_ASSIGN, {e.read("x", e.dbl())})); }, "propType.isPointer()"},
    });
}

// ================================================================ calls

TEST(PropCall, TheResultIsTheCalleesOutput) {
    runCases({
        {"the callee's one output wins over the call's type",
         [](Env& e) {
             CG::Fcn* g = e.declare("g", {e.dbl()}, e.mat(e.t(CG::CG_INT8), {2}));
             // The call is deliberately typed int32 while g returns int8[2]. The expected int8[2]
             // shows that the declaration decides and the type already on the call is overwritten.
             e.stmt(e.call(g, {e.read("a", e.dbl())}, e.t(CG::CG_INT32)));
         },
         "  g(a:double):int8[2];\n"},
        {"an untyped call of a function without output is void",
         [](Env& e) {
             CG::Fcn* g = e.declare("g", {e.dbl()}, e.f->voidT());
             e.stmt(e.call(g, {e.read("a", e.dbl())}, e.t(CG::CG_UNTYPED)));
         },
         "  g(a:double):void;\n"},
        {"a real argument for a complex parameter is made complex",
         [](Env& e) {
             CG::Fcn* g = e.declare("g", {e.cplx(e.dbl())}, e.dbl());
             e.stmt(e.call(g, {e.read("a", e.dbl())}));
         },
         "  g(complex(a:double, 0.0:double):complex<double>):double;\n"},
    });
    runFailures({
        {"a callee whose output is untyped",
         [](Env& e) {
             // An untyped output leaves the call without a type to take from its callee, so the
             // pass stops. The void case above differs: void is a declared result and is accepted.
             CG::Fcn* g = e.declare("g", {e.dbl()}, e.t(CG::CG_UNTYPED));
             e.stmt(e.call(g, {e.read("a", e.dbl())}));
         },
         "!propType.isUnTyped()"},
    });
}

// The pass turns such a call elementwise by expanding its callee to the argument's shape, and the
// call's result takes that shape too: g returning int32 and applied to a 1x4 matrix gives
// int32[1x4].
TEST(PropCall, AMatrixForAScalarParameterMakesTheCallElementwise) {
    runCases({
        {"a listed function of an unknown parameter",
         [](Env& e) {
             // This parameter is of unknown type, so nothing in the signature says that a scalar
             // is wanted. The call becomes elementwise because of the function's name; the third
             // case has the same kind of parameter under the name g and stays a scalar call.
             CG::Fcn* zc = e.declare("BvLibCGIRZCFcn", {e.t(CG::CG_UNKNOWN)}, e.t(CG::CG_BOOLEAN));
             e.stmt(e.call(zc, {e.read("u", e.mat(e.dbl(), {1, 4}))}));
         },
         "  (matrixExpand(BvLibCGIRZCFcn:fcn(unknown) -> boolean):fcn(unknown) -> boolean[1x4])"
         "(u:double[1x4]):boolean[1x4];\n"},
        {"any function of a known parameter",
         [](Env& e) {
             CG::Fcn* g = e.declare("g", {e.t(CG::CG_INT32)}, e.t(CG::CG_INT32));
             e.stmt(e.call(g, {e.read("u", e.mat(e.t(CG::CG_INT32), {1, 4}))}));
         },
         "  (matrixExpand(g:fcn(int32) -> int32):fcn(int32) -> int32[1x4])(u:int32[1x4]):int32[1x4];\n"},
        {"another function of an unknown parameter stays a scalar call",
         [](Env& e) {
             CG::Fcn* g = e.declare("g", {e.t(CG::CG_UNKNOWN)}, e.t(CG::CG_INT32));
             e.stmt(e.call(g, {e.read("u", e.mat(e.t(CG::CG_INT32), {1, 4}))}));
         },
         "  g(u:int32[1x4]):int32;\n"},
        {"the first matrix argument gives the shape; a vector is reshaped to it",
         [](Env& e) {
             // The scalar a comes first but does not set the shape; u, the first matrix, does. The
             // 4-vector v has as many elements as 1x4, so it is reshaped, and it keeps its int8
             // elements although the parameter is double. The scalar is passed on without being
             // expanded.
             CG::Fcn* g = e.declare("g", {e.dbl(), e.dbl(), e.dbl()}, e.dbl());
             e.stmt(e.call(g, {e.read("a", e.dbl()), e.read("u", e.mat(e.dbl(), {1, 4})),
                               e.read("v", e.mat(e.t(CG::CG_INT8), {4}))}));
         },
         "  (matrixExpand(g:fcn(double, double, double) -> double):fcn(double, double, double) -> double[1x4])"
         "(a:double, u:double[1x4], reshape(v:int8[4], {1, 4}:int32[2]):int8[1x4]):double[1x4];\n"},
        {"nested elementwise calls",
         [](Env& e) {
             CG::Fcn* g = e.declare("g", {e.dbl()}, e.dbl());
             Expr* x = e.read("x", e.mat(e.dbl(), {2, 2}));
             // Each inner call must be typed before the one around it: only once the innermost
             // result has become double[2x2] does the next call see a matrix for its scalar
             // parameter and become elementwise in turn.
             e.assign(e.local("y", e.mat(e.dbl(), {2, 2})), e.call(g, {e.call(g, {e.call(g, {x})})}));
         },
         "  y:double[2x2] = (matrixExpand(g:fcn(double) -> double):fcn(double) -> double[2x2])("
         "(matrixExpand(g:fcn(double) -> double):fcn(double) -> double[2x2])("
         "(matrixExpand(g:fcn(double) -> double):fcn(double) -> double[2x2])(x:double[2x2]):double[2x2]"
         "):double[2x2]):double[2x2];\n"},
        {"a matrix parameter takes a matrix as it is",
         [](Env& e) {
             CG::Fcn* g = e.declare("g", {e.mat(e.dbl(), {4})}, e.dbl());
             e.stmt(e.call(g, {e.read("v", e.mat(e.dbl(), {4}))}));
         },
         "  g(v:double[4]):double;\n"},
    });
    // Arguments after the first matrix must have its shape or be brought to it. Four elements
    // against three cannot be reconciled. In the second case the sizes are both 1x4, but one
    // matrix is static and the other dynamic, and the two kinds may not be mixed in one
    // elementwise call.
    runFailures({
        {"matrix arguments of other sizes",
         [](Env& e) {
             CG::Fcn* g = e.declare("g", {e.dbl(), e.dbl()}, e.dbl());
             e.stmt(e.call(g, {e.read("u", e.mat(e.dbl(), {1, 4})), e.read("v", e.mat(e.dbl(), {1, 3}))}));
         },
         "!fcnArgType.isMatrix() || CG::TypeTools::isEqual(fcnArgDefType.getMatrixSymbolicSize(), "
         "fcnArgType.getMatrixSymbolicSize()).isTrue() || CG::TypeTools::isEqual(propType.getMatrixSymbolicSize(), "
         "fcnArgType.getMatrixSymbolicSize()).isTrue()"},
        {"a static and a dynamic matrix argument",
         [](Env& e) {
             CG::Fcn* g = e.declare("g", {e.dbl(), e.dbl()}, e.dbl());
             e.stmt(e.call(g, {e.read("u", e.mat(e.dbl(), {1, 4})), e.read("v", e.dyn(e.dbl(), {1, 4}))}));
         },
         "!fcnArgType.isMatrix() || propType.isDynamic() == fcnArgType.isDynamic()"},
    });
}

TEST(PropCall, SevenFunctionsAreElementwiseWhateverTheirParameters) {
    // The last name is a control, a listed name with an underscore added. It checks that the whole
    // name is compared: a match on the beginning alone would make that call elementwise too.
    char const* const names[] = {"BvLibCGIRInlineSignFcn",     "BvLibCGIRInlineIsPositiveFcn",
                                 "BvLibCGIRZCFcn",             "BvLibRegisterReadLocalDSM",
                                 "BvLibRegisterWriteLocalDSM", "BvLibRegisterReadGlobalDSM",
                                 "BvLibRegisterWriteGlobalDSM", "BvLibCGIRZCFcn_"};
    for (char const* name : names) {
        SCOPED_TRACE(name);
        Env e;
        // Every function is declared with the same unknown parameter and int8 result, so the name
        // is the only thing that differs between the rounds.
        CG::Fcn* h = e.declare(name, {e.t(CG::CG_UNKNOWN)}, e.t(CG::CG_INT8));
        Expr* c = e.call(h, {e.read("u", e.mat(e.dbl(), {2, 3}))});
        e.stmt(c);
        e.propagate();
        bool const listed = std::string(name).back() != '_';
        // The type is read from the same node that was built, so this also relies on the pass
        // changing the call in place rather than putting a new node in the statement.
        EXPECT_EQ(CG::printType(c->type(), CG::PrintMode::Typed), listed ? "int8[2x3]" : "int8");
        EXPECT_EQ(CG::CallExpr::cast(c)->isElementwise(), listed);
    }
}

TEST(PropCall, AnElementwiseCallPropagatedAgainStaysAsItIs) {
    // its callee, the expansion of its function, still names the function
    Env e;
    CG::Fcn* g = e.declare("g", {e.dbl(), e.t(CG::CG_INT8)}, e.dbl());
    Expr* x = e.read("x", e.mat(e.dbl(), {2, 2}));
    Expr* v = e.read("v", e.mat(e.t(CG::CG_INT8), {4}));
    // The outer call covers several steps at once: its first argument is itself an elementwise
    // call, and its second, a 4-vector, must be reshaped to 2x2. The scalar k stays a scalar in
    // the inner call.
    e.assign(e.local("y", e.mat(e.dbl(), {2, 2})), e.call(g, {e.call(g, {x, e.read("k", e.t(CG::CG_INT8))}), v}));
    e.propagate();
    std::string const once = e.print();
    // The first result is compared in full before the second run. Otherwise a pass that did
    // nothing at all would also meet the check that the print does not change.
    EXPECT_EQ(once,
              "function r()\n{\n"
              "  y:double[2x2] = (matrixExpand(g:fcn(double, int8) -> double):fcn(double, int8) -> double[2x2])("
              "(matrixExpand(g:fcn(double, int8) -> double):fcn(double, int8) -> double[2x2])(x:double[2x2], "
              "k:int8):double[2x2], reshape(v:int8[4], {2, 2}:int32[2]):int8[2x2]):double[2x2];\n}\n");
    // The second run meets callees that are already expanded and a vector that is already
    // reshaped. It must recognise both, or it would wrap another matrixExpand or reshape around
    // them.
    EXPECT_EQ(testhost::failureMessage([&] { e.propagate(); }), "<no failure>");
    EXPECT_EQ(e.print(), once);
}

TEST(PropCall, ACallMarkedElementwiseOverScalarsKeepsItsCallee) {
    // its shape is a scalar's: the callee is not expanded (an expansion to
    // a scalar type is refused by the expansion's rule, on the next pass)
    Env e;
    CG::Fcn* g = e.declare("g", {e.dbl()}, e.dbl());
    Expr* c = e.call(g, {e.read("x", e.dbl())});
    // The mark is set by hand before the pass, which the argument types alone would not do here,
    // since a scalar goes to a scalar parameter. The two runs check that neither adds an expansion
    // because of the mark.
    CG::CallExpr::cast(c)->setElementwise(true);
    e.stmt(c);
    e.propagate();
    std::string const once = e.print();
    EXPECT_EQ(once, "function r()\n{\n  g(x:double):double;\n}\n");
    EXPECT_EQ(testhost::failureMessage([&] { e.propagate(); }), "<no failure>");
    EXPECT_EQ(e.print(), once);
}

TEST(PropCall, ACallMarkedElementwiseTakesItsShapeFromItsFirstMatrixArgument) {
    Env e;
    CG::Fcn* g = e.declare("g", {e.dbl(), e.dbl()}, e.dbl());
    Expr* c = e.call(g, {e.read("m", e.mat(e.dbl(), {2, 3})), e.read("v", e.mat(e.dbl(), {6}))});
    // The call is marked while its callee is still the plain function, so the mark cannot be taken
    // to mean that the expansion is done. The pass must still expand g to 2x3, from m, and reshape
    // the 6-vector to that shape.
    CG::CallExpr::cast(c)->setElementwise(true);
    e.stmt(c);
    EXPECT_EQ(testhost::failureMessage([&] { e.propagate(); }), "<no failure>");
    EXPECT_EQ(e.print(),
              "function r()\n{\n  (matrixExpand(g:fcn(double, double) -> double):fcn(double, double) -> double[2x3])("
              "m:double[2x3], reshape(v:double[6], {2, 3}:int32[2]):double[2x3]):double[2x3];\n}\n");
}

TEST(PropCall, ACallWithSeveralOutputsTypesItsOperandsOnly) {
    runCases({
        {"inputs as values, outputs as places",
         [](Env& e) {
             Type* params[] = {e.dbl(), e.mat(e.dbl(), {2})};
             Type* results[] = {e.dbl(), e.t(CG::CG_INT8)};
             // Here the results are an array of two, so the call has no single type to take from
             // its callee and is printed as void.
             CG::Fcn* g = CG::ConstFactory(e.ctx, e.module).externFcn("g", params, nullptr, 2, results, nullptr, 2);
             // The inputs are untyped reads and the outputs are places, so the print shows both
             // handled: values such as v:double[2] and pointers such as p:double*.
             Expr* in[] = {e.untypedRead("a", e.dbl()), e.untypedRead("v", e.mat(e.dbl(), {2}))};
             Expr* out[] = {e.place(e.local("p", e.dbl())), e.place(e.local("q", e.t(CG::CG_INT8)))};
             e.stmt(e.f->nodeFactory().multiOutputCallExpr(e.f->constE(g), in, 2, out, 2, 0));
         },
         "  g(a:double, v:double[2], p:double*, q:int8*):void;\n"},
    });
}

// ================================================================ checks and sizes

TEST(PropCheckAndSize, ACheckHasItsFirstInputsTypeAndASizeIsAnIndex) {
    runCases({
        {"a check of two inputs",
         [](Env& e) {
             // The two inputs have different types, double[3] and int8, so the type of the check
             // shows which of them it was taken from.
             e.stmt(e.node(OP::CHECK, {e.untypedRead("x", e.mat(e.dbl(), {3})), e.untypedRead("n", e.t(CG::CG_INT8))}));
         },
         "  check(x:double[3], n:int8):double[3];\n"},
        {"a symbolic size",
         [](Env& e) {
             e.stmt(e.f->nodeFactory().symbolicSizeExpr(CG::SymbolicSizeFactory(e.ctx).idSize("N")));
         },
         "  N:int32;\n"},
    });
    // Unlike the other nodes here, this one is given a type beforehand. A symbolic size that
    // already has a type other than the index type is refused rather than retyped; the accepted
    // one above prints as int32.
    runFailures({
        {"a symbolic size of another type",
         [](Env& e) { e.stmt(e.node(OP::SYMBOLIC_SIZE, {}, e.dbl())); }, "node->type() == facade().indexT()"},
    });
}

// ================================================================ failures in taint mode

TEST(PropStatementFailures, ACheckedConditionInTaintModeStopsTheStatementOnly) {
    Env e;
    // The target is a read and so not a pointer, the same statement that fails with
    // lhsType.isPointer() in the assignment cases. In taint mode that failure must not leave the
    // pass.
    e.stmt(e.f->assignE(e.read("x", e.dbl()), e.read("v", e.dbl())));
    // This statement is untyped and comes after the bad one, so its printed double[3] proves that
    // the pass went on to it. Only this line is searched for, which leaves open how the abandoned
    // statement prints.
    e.stmt(e.untypedRead("y", e.mat(e.dbl(), {3})));
    EXPECT_EQ(testhost::failureMessage([&] { e.propagate(true); }), "<no failure>");
    EXPECT_NE(e.print().find("  y:double[3];\n"), std::string::npos) << e.print();
}

TEST(PropStatementFailures, PlainAssertionsStopTaintModeToo) {
    Env e;
    // This is the signal refused in the initialisation cases, now run in taint mode. The failure
    // still gets out, so taint mode may not be relied on to hold back every check in the pass.
    e.stmt(e.node(OP::INIT_SIGNAL, {e.place(e.local("s", e.dyn(e.dbl(), {3}, false))), e.dblE(0.0)}));
    EXPECT_EQ(testhost::failureMessage([&] { e.propagate(true); }), "!lhsType.isDynamic()");
}

TEST(PropStatementFailures, TheCallRuleIsForCallsOfOneOutput) {
    Env e;
    Type* results[] = {e.dbl(), e.dbl()};
    // The results array also serves as the parameter list; with a parameter count of 1 only its
    // first entry is used, giving one double input and two double outputs.
    CG::Fcn* two = CG::ConstFactory(e.ctx, e.module).externFcn("two", results, nullptr, 1, results, nullptr, 2);
    Expr* in[] = {e.read("a", e.dbl())};
    Expr* out[] = {e.place(e.local("p", e.dbl())), e.place(e.local("q", e.dbl()))};
    Expr* multi = e.f->nodeFactory().multiOutputCallExpr(e.f->constE(two), in, 1, out, 2, 0);
    PropagateSizes pass(e.fcn, true, nullptr, false);
    KIVCGType propType(e.ctx, cg_ctx_pool0(e.ctx));
    // propCall is called directly, because a call of several outputs goes through apply() without
    // failing, as the earlier test shows. The rule guards against a caller that hands this method
    // the wrong kind of node.
    testhost::Failure const failure = testhost::failureOf([&] { pass.propCall(multi, propType); });
    EXPECT_EQ(failure.message, "node->op() == CG::OP::CALL");
    EXPECT_EQ(failure.file, "utils\\kivcg_prop");
}

// ================================================================ over a constructed function

// The pass over a function a block built through the construction
// interface: assignments of scalars and matrices, an if and a switch.  With
// the types of its reads and places taken away, the pass gives the function
// back as it was built.
TEST(PropOverConstruction, AFunctionBuiltByABlockPropagates) {
    testhost::TestHost host;
    testhost::HostCodeCtor cc(host.facade());
    KIV::ContextActivator context(&host.context());
    using KIV::Ublk_Constant_Impl;
    using KIV::Ublk_Reference_Impl;
    using KIV::Ublk_Type_Impl;
    CG::FixptConstructionFacade* f = host.facade();
    cc.constructFcn(host.fcn(), [&] {
        Ublk_Type_Impl const dbl(cg_ctx_type(host.ctx(), CG::CG_DOUBLE));
        Ublk_Type_Impl const row = KIV::matrixOf(dbl, 1, 4, FIXED_DIMS_MODE);
        Ublk_Reference_Impl const y1 = cc.getOutput(0);
        Ublk_Reference_Impl const a(f->localV("a", row.getType()), &cc);
        Ublk_Reference_Impl const b(f->localV("b", row.getType()), &cc);
        a = cc.input(0);
        // Reading a into a value makes the sum use the variable assigned just before, so the built
        // function has a read of a local as well as of an input.
        b = KIV::Ublk_Value_Impl(a) + cc.input(0);
        y1 = cc.input(0) * Ublk_Constant_Impl(2.0);
        cc.cgBeginIf(cc.input(1) > Ublk_Constant_Impl(0));
        y1 = cc.input(0);
        cc.cgElse();
        y1 = Ublk_Constant_Impl(0.5);
        cc.cgEndIf();
        cc.cgBeginSwitch(cc.input(1));
        cc.cgCase(Ublk_Constant_Impl(1));
        a = b;
        cc.cgEndSwitch();
        return 1;
    });
    // The print must be taken before the types are cleared, as it is the reference for the final
    // comparison.
    std::string const built = CG::printFcn(host.fcn(), false, CG::PrintMode::Typed);
    // the reads and places are left for the pass to type again
    for (CG::Node* n : host.fcn()->cfg()->nodes())
        if (n->op() == OP::VAR || n->op() == OP::DEREF) n->setType(nullptr);
    // This makes sure that clearing the types did change the print. Without it, a function with
    // nothing to clear would pass the last comparison even if the pass did nothing, so the test
    // stops here if the prints are equal.
    ASSERT_NE(CG::printFcn(host.fcn(), false, CG::PrintMode::Typed), built);
    testhost::Failure const failure = testhost::failureOf([&] {
        PropagateSizes pass(host.fcn(), true, nullptr, false);
        pass.apply();
    });
    EXPECT_EQ(failure.message, "<no failure>");
    // Equality with the first print asks for two things: the pass must derive the same types as
    // the construction interface gave, and it must add no cast, expansion or reshape to a function
    // whose assignments and conditions already fit.
    EXPECT_EQ(CG::printFcn(host.fcn(), false, CG::PrintMode::Typed), built);
}

}  // namespace
