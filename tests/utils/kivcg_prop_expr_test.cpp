// Size propagation of scalar-style expressions: operators, the conditional
// expression, casts, complex values, leaves, dereferences, structure
// members and the null pointer.
//
// A case builds one expression statement of the function g below and gives
// the typed print of g's body after the pass: the rewrites the rules put on
// input ports (reshapes, expansions, complex values, boolean casts) show in
// it.  A failure case gives the checked condition that stops the pass.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_print.hpp"
#include "platform/cg_type_api.hpp"
#include "platform/host_services.hpp"
#include "support/failure.hpp"

namespace {

using CG::Expr;
using CG::OP;
using CG::Size64;
using CG::Type;
using KIVCG::KIVCGType;
using KIVCG::PropagateSizes;

// function g(double x, double y, int8 a, boolean b, double[3x4] M,
//            double[6] v, double[2x3] m, double[3x2] t, boolean[2x3] bm,
//            complex<double> z, complex<double>[3x4] Z, double* p,
//            double* p2, int8* q, double[<=3x<=4] d, S s, S* ps,
//            double[2x3] r (row-major), lowered_complex<int16> w)
// where S is struct { double f; int8[3] g }.
class Fn {
public:
    // Members are set in dependency order: the context, the module scope inside it, the scalar
    // types, the types composed from them, the function, and last the facade. Moving a line up can
    // hand a pointer that is not yet set to a factory. For instance, cplx needs dbl, the field g
    // needs int8, and the input list needs complex and structS.
    Fn() : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)) {
        dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
        int8 = cg_ctx_type(ctx, CG::CG_INT8);
        int16 = cg_ctx_type(ctx, CG::CG_INT16);
        int32 = cg_ctx_type(ctx, CG::CG_INT32);
        int64 = cg_ctx_type(ctx, CG::CG_INT64);
        boolean = cg_ctx_type(ctx, CG::CG_BOOLEAN);
        CG::TypeFactory types(module);
        complex = cplx(dbl);
        // The field names "f" and "g" are the ones the member cases look up through field(). A
        // case that asks for "h" relies on no field having that name, so adding such a field here
        // would turn that failure case into a success.
        CG::StructTypeBuilder sb = types.structTypeBuilder();
        sb.addField("f", dbl);
        sb.addField("g", mat(int8, {3}));
        structS = sb.create("S");
        fcn = CG::cg_fcn_create_start2(module, "g");
        // The names are the keys by which read(), place() and var() find an input, and they also
        // appear in the expected prints, so a renamed input changes both. Besides the inputs in
        // the signature above there is dv, a dynamic vector with upper bound 6. It gives the cast
        // cases a dynamic operand with one dimension next to d, which has two.
        std::vector<std::pair<char const*, Type*>> const inputs = {
            {"x", dbl},          {"y", dbl},
            {"a", int8},         {"b", boolean},
            {"M", mat(dbl, {3, 4})},
            {"v", mat(dbl, {6})}, {"m", mat(dbl, {2, 3})},
            {"t", mat(dbl, {3, 2})},
            {"bm", mat(boolean, {2, 3})},
            {"z", complex},      {"Z", mat(complex, {3, 4})},
            {"p", ptr(dbl)},     {"p2", ptr(dbl)},
            {"q", ptr(int8)},    {"d", dyn(dbl, {3, 4})}, {"dv", dyn(dbl, {6})},
            {"s", structS},      {"ps", ptr(structS)},
            {"r", mat(dbl, {2, 3}, false)},
            {"w", cg_type_complex_low_create(int16, true)}};
        // Each input is added to the function and remembered by name. A repeated name would
        // overwrite the earlier map entry, leaving the first variable in the function but out of
        // reach of the cases.
        for (auto const& in : inputs) fVars[in.first] = CG::cg_fcn_create_add_input(fcn, in.first, in.second);
        CG::cg_fcn_create_end(fcn);
        // The facade is built on the ended function, after its inputs are in place. It cannot be
        // made in the initializer list, because fcn does not exist until the body above has run,
        // and so it is held by a pointer that is filled here.
        f = std::make_unique<CG::SimpleConstructionFacade>(fcn, nullptr, nullptr);
    }
    ~Fn() {
        // The facade has to go before the context. Left to the automatic destruction of members it
        // would be destroyed after this body, when the context its function was built in no longer
        // exists.
        f.reset();
        cg_ctx_destroy(ctx);
    }
    // A copy would hold the same raw context pointer, and the second destructor would destroy that
    // context again.
    Fn(Fn const&) = delete;
    Fn& operator=(Fn const&) = delete;

    // The number of entries in sizes is the number of dimensions: {6} gives double[6] and {3, 4}
    // gives double[3x4] for a double element. Column-major is the default, and only the input r
    // and the casts about row-major layouts pass false. Calling this twice with equal arguments is
    // expected to give the same type object, which the pointer comparison in
    // ACastToARowMajorTypeIsMadeColumnMajor depends on.
    Type* mat(Type* element, std::vector<int64_t> const& sizes, bool colMajor = true) {
        std::vector<Size64> s;
        for (int64_t n : sizes) s.emplace_back(n);
        return CG::TypeFactory(module).matrixType(element, s.data(), static_cast<unsigned>(s.size()), colMajor,
                                                  nullptr);
    }
    // Every dimension dynamic, with these upper bounds.
    Type* dyn(Type* element, std::vector<int64_t> const& bounds) {
        std::vector<Size64> s;
        for (int64_t n : bounds) s.emplace_back(n);
        // One flag goes with each bound, and the factory is told the number of bounds, not the
        // length of this array. A list may therefore have at most four bounds; a longer one needs
        // a longer array here.
        bool const flags[4] = {true, true, true, true};
        return CG::TypeFactory(module).dynamicMatrixType(element, s.data(), flags, static_cast<unsigned>(s.size()),
                                                         true, nullptr);
    }
    Type* ptr(Type* target) { return ctx->pointerType(target, nullptr, nullptr); }
    Type* cplx(Type* element) { return ctx->complexType(element, nullptr, nullptr); }

    CG::NodeFactory& nf() { return f->nodeFactory(); }
    // at() throws for an unknown name, so a misspelt input stops the case at once. The subscript
    // operator would insert a null variable and let the mistake surface later in the pass.
    CG::Var* var(char const* name) { return fVars.at(name); }
    // The value of an input, and its place.
    Expr* read(char const* name) { return f->derefE(f->varE(var(name))); }
    // This is the bare variable node, which the pass types as a pointer to the variable's type:
    // place("v") is double[6]*, while read("v") wraps the same node in a dereference and is
    // double[6]. Cases about places or pointers to matrices use this one.
    Expr* place(char const* name) { return f->varE(var(name)); }
    Expr* k(int32_t v) { return f->sint32E(v); }
    // The operand list is passed on with whatever length it has, which is how the failure cases
    // build an ADD with one operand or a NEGATE with two. An empty list serves for operators
    // without inputs, such as NULL_PTR. The type may be null where the rule is expected to work
    // out the whole type, or deliberately wrong where the rule is expected to replace it.
    Expr* op(OP code, std::vector<Expr*> const& in, Type* t) {
        return nf().opExpr(code, in.data(), static_cast<unsigned>(in.size()), t);
    }

    // One expression statement at the end of the body.
    CG::SeseStmt* stmt(Expr* e) {
        CG::SeseStmt* s = f->exprS(e);
        // Inserting on the end edge keeps the statements in call order, so body() would print
        // several of them in the order they were added.
        f->cfg()->insertStmt(f->cfg()->endEdge(), s);
        return s;
    }

    // The body's statements in the typed print, one line each.
    std::string body() const {
        std::string out;
        // The graph is printed as it stands at the time of the call. The cases call this after the
        // pass, so nodes that a rule put in front of an operand show up in the text together with
        // their types.
        for (CG::StmtIterator it(fcn->cfg()); !it.done(); ++it) out += CG::printStmt(*it, 0, CG::PrintMode::Typed);
        return out;
    }

    // The context is declared before the module because members are initialized in declaration
    // order, and the module's initializer already calls the context. Swapping the two declarations
    // would make that call go through an uninitialized pointer, even with the initializer list
    // left unchanged.
    CG_Ctx* ctx;
    CG::Scope* module;
    Type *dbl, *int8, *int16, *int32, *int64, *boolean, *complex;
    CG::StructType* structS;
    CG::Fcn* fcn;
    std::unique_ptr<CG::SimpleConstructionFacade> f;

private:
    std::map<std::string, CG::Var*> fVars;
};

// The whole pass over g, outside taint mode.
void runPass(Fn& g) {
    // The last argument selects taint mode. With false a broken condition leaves the pass as a
    // failure, which runFailures needs in order to see it; the taint mode case at the end passes
    // true.
    PropagateSizes pass(g.fcn, true, nullptr, false);
    pass.apply();
}

// A case: the expression of g's one statement, and the body after the pass.
struct Case {
    char const* what;
    // The builder receives the fixture as an argument because each case gets a new one. Nodes,
    // types and variables belong to that fixture's context, so a builder must make them from its
    // argument and must not keep them from one case to the next.
    std::function<Expr*(Fn&)> build;
    // This is the exact text of the body, including the final semicolon and newline. A rule that
    // adds a reshape or changes a single type therefore fails the comparison.
    char const* after;
};

// Each case is independent: it gets its own function, one statement and one run of the pass. The
// checks are of the EXPECT kind, so a mismatch in one case does not keep the later ones from
// running, and the trace names the case that failed.
void runCases(std::vector<Case> const& cases) {
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Fn g;
        g.stmt(c.build(g));
        // The pass runs inside failureOf so that a broken condition becomes a value to compare and
        // the body is still printed afterwards. The text "<no failure>" is what is expected when
        // nothing was raised.
        testhost::Failure const failure = testhost::failureOf([&] { runPass(g); });
        EXPECT_EQ(failure.message, "<no failure>");
        EXPECT_EQ(g.body(), c.after);
    }
}

// A failure case: the expression, and the condition the pass fails with.
struct FailureCase {
    char const* what;
    std::function<Expr*(Fn&)> build;
    char const* condition;
};

// Unlike runCases, this says nothing about the body after the pass. It compares the text of the
// condition, so rewording a check in the pass, even with the same meaning, requires the matching
// text here to change as well.
void runFailures(std::vector<FailureCase> const& cases) {
    for (FailureCase const& c : cases) {
        SCOPED_TRACE(c.what);
        Fn g;
        g.stmt(c.build(g));
        testhost::Failure const failure = testhost::failureOf([&] { runPass(g); });
        // The exact condition also shows which check came first. When an expression breaks two
        // rules, the message belongs to the one tested earlier, so changing the order of checks in
        // a rule can change the expected text.
        EXPECT_EQ(failure.message, c.condition);
        // The origin is compared too, so a condition with the same wording raised from another
        // place does not pass for the pass's own check.
        EXPECT_EQ(failure.file, "utils\\kivcg_prop");
    }
}

// A name for a field of S.
CG::String* field(Fn& g, char const* name) { return g.ctx->internString(name); }

// ================================================================ leaves and places

TEST(PropExpr, LeavesPlacesAndMembers) {
    // Several builders spoil the node's type before the pass, with a wrong type or with null.
    // Otherwise the expected print could come from a type the facade had already set, and the case
    // would not show that the rule did anything. The constant 3, for example, is given type double
    // and must come out as 3:int32.
    runCases({
        {"a constant takes its constant's type, whatever its node had",
         [](Fn& g) {
             Expr* c = g.k(3);
             c->setType(g.dbl);
             return c;
         },
         "3:int32;\n"},
        {"a variable denotes its place: a pointer to the variable's type",
         [](Fn& g) {
             Expr* v = g.place("M");
             v->setType(nullptr);
             return v;
         },
         "M:double[3x4]*;\n"},
        {"a read of a variable is one pointer level less",
         [](Fn& g) {
             Expr* x = g.read("x");
             x->setType(nullptr);
             return x;
         },
         "x:double;\n"},
        {"the target of a pointer", [](Fn& g) { return g.nf().derefExpr(g.read("p"), nullptr); },
         "(*p:double*):double;\n"},
        {"a member of a structure value",
         [](Fn& g) { return g.nf().structMemberValueExpr(g.read("s"), field(g, "g"), nullptr); },
         "s.g:int8[3];\n"},
        {"a member of a structure place is a pointer to the member",
         [](Fn& g) { return g.nf().structMemberReferenceExpr(g.place("s"), field(g, "f"), nullptr); },
         "s.f:double*;\n"},
        {"a member of the structure a pointer points to",
         [](Fn& g) {
             return g.nf().structMemberReferenceExpr(g.nf().derefExpr(g.read("ps"), nullptr), field(g, "g"), nullptr);
         },
         "((*ps:S*):S)->g:int8[3]*;\n"},
        {"the null pointer points to void", [](Fn& g) { return g.op(OP::NULL_PTR, {}, g.dbl); }, "null():void*;\n"},
    });
    // The dereference needs an operand that is a pointer, so the double x is refused even though
    // the node already carries a type. The missing member is reported by a sentence and not by the
    // text of a condition.
    runFailures({
        {"the target of a number", [](Fn& g) { return g.nf().derefExpr(g.read("x"), g.dbl); },
         "propType.isPointer()"},
        {"a member the structure does not have",
         [](Fn& g) { return g.nf().structMemberValueExpr(g.read("s"), field(g, "h"), g.dbl); },
         "The structure has no member of that name."},
    });
}

TEST(PropExpr, AVariableOfADynamicMatrixCarriesTheRunTimeSizesOfItsPlace) {
    Fn g;
    Expr* d = g.place("d");
    g.stmt(d);
    PropagateSizes pass(g.fcn, true, nullptr, false);
    // The type takes its pool from the pass, and the sizes found later are turned into an
    // expression with that pass's node factory. The pass is therefore kept as a local here, where
    // runPass would have let it go.
    KIVCGType type(g.ctx, pass.getPool());
    // The rule is called directly because the run-time sizes come back in the type argument. They
    // are not part of the node's printed type, so running the whole pass and reading the body
    // would not show them.
    pass.propRHS(d, type);
    // Without valid sizes there is no size expression to print, so this check ends the test before
    // the next step asks for one.
    ASSERT_TRUE(type.dynamicSizesValid());
    // read through the place
    EXPECT_EQ(CG::printExpr(type.dynamicSizes().sizeExpr(pass.nodeFact()), CG::PrintMode::Typed),
              "matrixDims(d:double[<=3x<=4]):int32[2]");
    // Asking for the sizes leaves the statement unchanged: the matrixDims expression is built on
    // the side and is not inserted into the body.
    EXPECT_EQ(g.body(), "d:double[<=3x<=4]*;\n");
}

// The dereference rule is called directly with a bare variable, a node the normal dispatch sends
// to another rule. This is the way to reach the rule's own check of the operator code. The node
// for y is not part of a statement; only the read of x is.
TEST(PropExpr, TheDereferenceRuleRefusesAnotherKind) {
    Fn g;
    Expr* x = g.read("x");
    g.stmt(x);
    PropagateSizes pass(g.fcn, true, nullptr, false);
    KIVCGType type(g.ctx, pass.getPool());
    testhost::Failure const failure = testhost::failureOf([&] { pass.propDeref(g.place("y"), type); });
    EXPECT_EQ(failure.message, "node->op() == CG::OP::DEREF");
    EXPECT_EQ(failure.file, "utils\\kivcg_prop");
}

// ================================================================ dispatch

TEST(PropExpr, EveryOperatorCodeReachesItsRule) {
    // Each node has a type of its own that the rule keeps the element type
    // of (the default rule would give the type of the last input instead).
    struct Row {
        OP code;
        char const* after;
    };
    // The builder is shared by a whole group of operators, and each row supplies the code and the
    // expected text. In the arithmetic group the operands are int8 and double[3x4] and the node is
    // int16, so int16[3x4] can only combine the node's element type with the matrix's shape. A
    // result of double[3x4] would mean the operator had fallen through to the default rule.
    auto check = [](std::vector<Row> const& rows, std::function<Expr*(Fn&, OP)> const& build) {
        for (Row const& r : rows) {
            // The operator's name goes into the trace because the rows have no description of
            // their own.
            SCOPED_TRACE(CG::opName(r.code));
            Fn g;
            g.stmt(build(g, r.code));
            runPass(g);
            EXPECT_EQ(g.body(), r.after);
        }
    };
    // arithmetic, bitwise and shift operators: the node's element type in
    // the common shape
    check({{OP::BIT_OR, "(a:int8 | M:double[3x4]):int16[3x4];\n"},
           {OP::BIT_XOR, "(a:int8 ^ M:double[3x4]):int16[3x4];\n"},
           {OP::BIT_AND, "(a:int8 & M:double[3x4]):int16[3x4];\n"},
           {OP::SHL, "(a:int8 << M:double[3x4]):int16[3x4];\n"},
           {OP::SHR, "(a:int8 >> M:double[3x4]):int16[3x4];\n"},
           {OP::OP_1025, "op1025(a:int8, M:double[3x4]):int16[3x4];\n"},
           {OP::OP_1026, "op1026(a:int8, M:double[3x4]):int16[3x4];\n"},
           {OP::ADD, "(a:int8 + M:double[3x4]):int16[3x4];\n"},
           {OP::MINUS, "(a:int8 - M:double[3x4]):int16[3x4];\n"},
           {OP::MUL, "(a:int8 * M:double[3x4]):int16[3x4];\n"},
           {OP::DIV, "(a:int8 / M:double[3x4]):int16[3x4];\n"},
           {OP::REM, "(a:int8 % M:double[3x4]):int16[3x4];\n"}},
          [](Fn& g, OP code) { return g.op(code, {g.read("a"), g.read("M")}, g.int16); });
    // comparisons: a boolean in the common shape
    check({{OP::EQ, "(x:double == M:double[3x4]):boolean[3x4];\n"},
           {OP::NE, "(x:double != M:double[3x4]):boolean[3x4];\n"},
           {OP::LT, "(x:double < M:double[3x4]):boolean[3x4];\n"},
           {OP::LE, "(x:double <= M:double[3x4]):boolean[3x4];\n"},
           {OP::GT, "(x:double > M:double[3x4]):boolean[3x4];\n"},
           {OP::GE, "(x:double >= M:double[3x4]):boolean[3x4];\n"}},
          [](Fn& g, OP code) { return g.op(code, {g.read("x"), g.read("M")}, g.int16); });
    // unary operators: the node's element type in the operand's shape
    check({{OP::BIT_NOT, "(~M:double[3x4]):int16[3x4];\n"},
           {OP::OP_1036, "op1036(M:double[3x4]):int16[3x4];\n"},
           {OP::OP_1037, "op1037(M:double[3x4]):int16[3x4];\n"},
           {OP::OP_1038, "op1038(M:double[3x4]):int16[3x4];\n"},
           {OP::OP_1039, "op1039(M:double[3x4]):int16[3x4];\n"},
           {OP::NEGATE, "(-M:double[3x4]):int16[3x4];\n"}},
          [](Fn& g, OP code) { return g.op(code, {g.read("M")}, g.int16); });
    // logical operators: a boolean in the common shape
    check({{OP::LOG_OR, "(b:boolean || bm:boolean[2x3]):boolean[2x3];\n"},
           {OP::LOG_AND, "(b:boolean && bm:boolean[2x3]):boolean[2x3];\n"}},
          [](Fn& g, OP code) { return g.op(code, {g.read("b"), g.read("bm")}, g.int16); });
}

// These nodes go through propLHS, the entry for expressions used as places, where most other cases
// enter as values. A conversion or reinterpretation of a place gives a pointer type, such as
// int8[6]* from double[6]*, while a member of a structure value gives the plain member type.
TEST(PropExpr, PlacesReachTheirRules) {
    // the node used as a place, and its type after
    struct Row {
        char const* what;
        std::function<Expr*(Fn&)> build;
        char const* after;
    };
    std::vector<Row> const rows = {
        {"a variable", [](Fn& g) { return g.place("v"); }, "v:double[6]*"},
        {"the target of a pointer", [](Fn& g) { return g.nf().derefExpr(g.read("p"), nullptr); },
         "(*p:double*):double"},
        {"a conversion of a place",
         [](Fn& g) { return g.nf().castExpr(g.place("v"), g.ptr(g.mat(g.int8, {6}))); },
         "cast(v:double[6]*):int8[6]*"},
        {"a reinterpretation of a place",
         [](Fn& g) { return g.f->fxpReInterpretE(g.place("v"), g.ptr(g.mat(g.int8, {6}))); },
         "reinterpretCast(v:double[6]*):int8[6]*"},
        {"a member of a structure place",
         [](Fn& g) { return g.nf().structMemberReferenceExpr(g.place("s"), field(g, "f"), nullptr); },
         "s.f:double*"},
        {"a member of a structure value",
         [](Fn& g) { return g.nf().structMemberValueExpr(g.read("s"), field(g, "f"), nullptr); }, "s.f:double"},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.what);
        Fn g;
        Expr* e = r.build(g);
        g.stmt(e);
        PropagateSizes pass(g.fcn, true, nullptr, false);
        // A fresh type is used for each row, so what one rule stored cannot be mistaken for the
        // result of the next.
        KIVCGType type(g.ctx, pass.getPool());
        pass.propLHS(e, type);
        EXPECT_EQ(CG::printExpr(e, CG::PrintMode::Typed), r.after);
        // The rule reports its result twice, in the type argument and on the node. Callers may use
        // either, so the two have to agree; convert() turns the first into a type that can be
        // compared with the second.
        EXPECT_EQ(type.convert(), e->type());
    }
}

// ================================================================ operators

TEST(PropExpr, BinaryOperators) {
    // Three things are decided separately here. The element type is the node's, the complexity
    // comes from the operands, and the shape is the common one. Thus double[3x4] times
    // complex<double>[3x4] on a double node gives complex<double>[3x4], and two real operands on a
    // complex node give a plain double. A vector is reshaped where the element counts match: 6
    // elements against 2 x 3 = 6. For d + M, the static 3 and 4 of M replace the bounds of d.
    runCases({
        {"a scalar and a 3-by-4 matrix: a 3-by-4 result, the scalar as it is",
         [](Fn& g) { return g.f->binaryE(OP::ADD, g.read("x"), g.read("M"), g.dbl); },
         "(x:double + M:double[3x4]):double[3x4];\n"},
        {"a matrix and a scalar",
         [](Fn& g) { return g.f->binaryE(OP::MINUS, g.read("M"), g.read("x"), g.dbl); },
         "(M:double[3x4] - x:double):double[3x4];\n"},
        {"a vector against a matrix of as many elements is laid out in its dimensions",
         [](Fn& g) { return g.f->binaryE(OP::ADD, g.read("v"), g.read("m"), g.dbl); },
         "(reshape(v:double[6], {2, 3}:int32[2]):double[2x3] + m:double[2x3]):double[2x3];\n"},
        {"the same, the vector second",
         [](Fn& g) { return g.f->binaryE(OP::MUL, g.read("m"), g.read("v"), g.dbl); },
         "(m:double[2x3] * reshape(v:double[6], {2, 3}:int32[2]):double[2x3]):double[2x3];\n"},
        {"a dimension dynamic in one operand only is static in the result",
         [](Fn& g) { return g.f->binaryE(OP::ADD, g.read("d"), g.read("M"), g.dbl); },
         "(d:double[<=3x<=4] + M:double[3x4]):double[3x4];\n"},
        {"dynamic in both stays dynamic",
         [](Fn& g) { return g.f->binaryE(OP::ADD, g.read("d"), g.read("d"), g.dbl); },
         "(d:double[<=3x<=4] + d:double[<=3x<=4]):double[<=3x<=4];\n"},
        {"a complex operand makes the result complex; the real one is left alone",
         [](Fn& g) { return g.f->binaryE(OP::MUL, g.read("M"), g.read("Z"), g.dbl); },
         "(M:double[3x4] * Z:complex<double>[3x4]):complex<double>[3x4];\n"},
        {"two real operands of a complex node give a real result",
         [](Fn& g) { return g.f->binaryE(OP::ADD, g.read("x"), g.read("y"), g.complex); },
         "(x:double + y:double):double;\n"},
    });
    // The operand count is checked first, since the rule cannot look at a second operand that is
    // not there. Then the left operand is checked and after it the right one, each by a condition
    // that refuses void and pointer types together.
    runFailures({
        {"one operand", [](Fn& g) { return g.op(OP::ADD, {g.read("x")}, g.dbl); }, "node->numInData() == 2"},
        {"a pointer first", [](Fn& g) { return g.f->binaryE(OP::ADD, g.read("p"), g.read("x"), g.dbl); },
         "!(lhsType.isUnDefined() || lhsType.isPointer())"},
        {"a void operand first",
         [](Fn& g) {
             // Both operands are unacceptable here: the left one is void and the right one is a
             // pointer. The expected message names the left, which pins down the order of the two
             // checks.
             return g.f->binaryE(OP::ADD, g.f->castE(g.read("x"), g.f->voidT()), g.read("p"), g.dbl);
         },
         "!(lhsType.isUnDefined() || lhsType.isPointer())"},
        {"a pointer second", [](Fn& g) { return g.f->binaryE(OP::ADD, g.read("x"), g.read("p"), g.dbl); },
         "!(rhsType.isUnDefined() || rhsType.isPointer())"},
    });
}

// The result of a unary operator mixes two sources. NEGATE on complex<double>[3x4] with an int16
// node gives complex<int16>[3x4]: int16 from the node, complex and 3x4 from the operand. The
// node's own complexity is ignored, as the second case shows.
TEST(PropExpr, UnaryOperators) {
    runCases({
        {"the operand's complexity and shape, the node's element type",
         [](Fn& g) { return g.op(OP::NEGATE, {g.read("Z")}, g.int16); }, "(-Z:complex<double>[3x4]):complex<int16>[3x4];\n"},
        {"a complex node of a real operand is real",
         [](Fn& g) { return g.op(OP::NEGATE, {g.read("v")}, g.complex); }, "(-v:double[6]):double[6];\n"},
    });
    // In the second case the operand is an operator of another kind with no inputs. The expected
    // condition speaks of the node's own type, so the void type is refused whatever that operand
    // would have given.
    runFailures({
        {"two operands", [](Fn& g) { return g.op(OP::NEGATE, {g.read("x"), g.read("y")}, g.dbl); },
         "node->numInData() == 1"},
        {"a void node, refused before its operand is looked at",
         [](Fn& g) { return g.op(OP::BIT_NOT, {g.op(OP::OP_2001, {}, g.dbl)}, g.f->voidT()); },
         "!propType.isUnDefined() && !propType.isUnTyped()"},
    });
}

// The nodes are built with a null type, so the boolean result and its shape come wholly from the
// rule. Unlike arithmetic, which leaves a real operand next to a complex one alone, a comparison
// wraps the real operand as a complex value with imaginary part zero. That zero has the operand's
// own element type: int8 a becomes complex(a, 0:int8), a complex<int8>, and is not widened to the
// other side's double.
TEST(PropExpr, Comparisons) {
    runCases({
        {"a complex matrix and a real scalar: the scalar made complex, a real boolean matrix",
         [](Fn& g) { return g.f->binaryE(OP::EQ, g.read("Z"), g.read("x"), nullptr); },
         "(Z:complex<double>[3x4] == complex(x:double, 0.0:double):complex<double>):boolean[3x4];\n"},
        {"the real operand first",
         [](Fn& g) { return g.f->binaryE(OP::NE, g.read("a"), g.read("z"), nullptr); },
         "(complex(a:int8, 0:int8):complex<int8> != z:complex<double>):boolean;\n"},
        {"a vector against a matrix of as many elements",
         [](Fn& g) { return g.f->binaryE(OP::LT, g.read("v"), g.read("m"), nullptr); },
         "(reshape(v:double[6], {2, 3}:int32[2]):double[2x3] < m:double[2x3]):boolean[2x3];\n"},
        {"pointers of one type compared for equality",
         [](Fn& g) { return g.f->binaryE(OP::EQ, g.read("p"), g.read("p2"), nullptr); },
         "(p:double* == p2:double*):boolean;\n"},
        {"and for inequality",
         [](Fn& g) { return g.f->binaryE(OP::NE, g.read("p"), g.read("p2"), nullptr); },
         "(p:double* != p2:double*):boolean;\n"},
    });
    // This condition applies when both operands are pointers, and it has two halves. Less-than on
    // p and p2 breaks the first half, because neither accepted operator is used; equality of
    // double* and int8* breaks the second, because the types differ. A pointer against a number is
    // refused earlier by the check for a single operand.
    char const* const pointers =
        "(CG::EqualExpr::isa(node) || CG::NotEqualExpr::isa(node)) && cg_type_equals_type(lhsCGType, rhsCGType)";
    runFailures({
        {"one operand", [](Fn& g) { return g.op(OP::LT, {g.read("x")}, nullptr); }, "node->numInData() == 2"},
        {"pointers compared by less-than",
         [](Fn& g) { return g.f->binaryE(OP::LT, g.read("p"), g.read("p2"), nullptr); }, pointers},
        {"pointers of two types compared for equality",
         [](Fn& g) { return g.f->binaryE(OP::EQ, g.read("p"), g.read("q"), nullptr); }, pointers},
        {"a pointer against a number",
         [](Fn& g) { return g.f->binaryE(OP::EQ, g.read("p"), g.read("x"), nullptr); },
         "!(lhsType.isUnDefined() || lhsType.isPointer())"},
        {"a number against a pointer",
         [](Fn& g) { return g.f->binaryE(OP::GE, g.read("x"), g.read("p"), nullptr); },
         "!(rhsType.isUnDefined() || rhsType.isPointer())"},
    });
}

// Each operand that is not boolean gets a cast that keeps its shape, and a boolean operand is left
// as it is. The cast comes before the shapes are matched, so v goes from double[6] to boolean[6]
// and then to boolean[2x3]. Doing it the other way round would give the same final type but a
// different nesting in the print.
TEST(PropExpr, LogicalOperators) {
    runCases({
        {"a number is cast to boolean",
         [](Fn& g) { return g.op(OP::LOG_AND, {g.read("x"), g.read("b")}, nullptr); },
         "(cast{wrap,simplest}(x:double):boolean && b:boolean):boolean;\n"},
        {"a matrix is cast to a boolean matrix",
         [](Fn& g) { return g.op(OP::LOG_OR, {g.read("bm"), g.read("m")}, nullptr); },
         "(bm:boolean[2x3] || cast{wrap,simplest}(m:double[2x3]):boolean[2x3]):boolean[2x3];\n"},
        {"a vector is cast, then laid out in the other operand's dimensions",
         [](Fn& g) { return g.op(OP::LOG_AND, {g.read("v"), g.read("bm")}, nullptr); },
         "(reshape(cast{wrap,simplest}(v:double[6]):boolean[6], {2, 3}:int32[2]):boolean[2x3] && "
         "bm:boolean[2x3]):boolean[2x3];\n"},
    });
    // Pointers are refused before the cast to boolean would be made, so a pointer cannot be used
    // as a truth value here.
    runFailures({
        {"one operand", [](Fn& g) { return g.op(OP::LOG_OR, {g.read("b")}, nullptr); }, "node->numInData() == 2"},
        {"a pointer first", [](Fn& g) { return g.op(OP::LOG_OR, {g.read("p"), g.read("b")}, nullptr); },
         "!(lhsType.isUnDefined() || lhsType.isPointer())"},
        {"a pointer second", [](Fn& g) { return g.op(OP::LOG_AND, {g.read("b"), g.read("p")}, nullptr); },
         "!(rhsType.isUnDefined() || rhsType.isPointer())"},
    });
}

TEST(PropExpr, ConditionalExpression) {
    // The node is made with a null type, so the printed result type is what the rule found from
    // the three operands. The cases capture this helper by reference, which works because runCases
    // and runFailures call the builders before the test body ends.
    auto select = [](Fn& g, char const* c, char const* t, char const* f) {
        return g.nf().ternaryExpr(OP::CONDITIONAL, g.read(c), g.read(t), g.read(f), nullptr);
    };
    // The result takes the shape with the most dimensions among condition, true value and false
    // value, and the earlier one wins a tie. With b scalar, v of one dimension and m of two, the
    // shape is 2x3 and v is reshaped. With t as 3x2 and m as 2x3 both have two dimensions, so the
    // result is 3x2 and neither value is rewritten. The element type is chosen separately: int8
    // against double gives int8, because the true value is int8.
    runCases({
        {"a scalar condition, a vector of 6 and a 2-by-3 matrix: 2-by-3, the vector reshaped",
         [&](Fn& g) { return select(g, "b", "v", "m"); },
         "(b:boolean ? reshape(v:double[6], {2, 3}:int32[2]):double[2x3] : m:double[2x3]):double[2x3];\n"},
        {"equal dimension counts: the condition's shape wins",
         [&](Fn& g) { return select(g, "bm", "t", "t"); },
         "(bm:boolean[2x3] ? t:double[3x2] : t:double[3x2]):double[2x3];\n"},
        {"between the values, the true value's",
         [&](Fn& g) { return select(g, "b", "t", "m"); },
         "(b:boolean ? t:double[3x2] : m:double[2x3]):double[3x2];\n"},
        {"a scalar value is left alone", [&](Fn& g) { return select(g, "b", "x", "M"); },
         "(b:boolean ? x:double : M:double[3x4]):double[3x4];\n"},
        {"the element type is the true value's", [&](Fn& g) { return select(g, "b", "a", "x"); },
         "(b:boolean ? a:int8 : x:double):int8;\n"},
        {"a real true value against a complex one becomes complex",
         [&](Fn& g) { return select(g, "b", "x", "z"); },
         "(b:boolean ? complex(x:double, 0.0:double):complex<double> : z:complex<double>):complex<double>;\n"},
        {"a real false value against a complex one",
         [&](Fn& g) { return select(g, "b", "z", "y"); },
         "(b:boolean ? z:complex<double> : complex(y:double, 0.0:double):complex<double>):complex<double>;\n"},
    });
    // Each operand has a check of its own, so the message tells which of the three was a pointer.
    // The condition must also be boolean already: a double is refused here, whereas the logical
    // operators would cast it.
    runFailures({
        {"two operands",
         [](Fn& g) { return g.nf().binaryExpr(OP::CONDITIONAL, g.read("b"), g.read("x"), nullptr); },
         "node->numInData() == 3"},
        {"a pointer condition", [&](Fn& g) { return select(g, "p", "x", "y"); },
         "!(condType.isUnDefined() || condType.isPointer())"},
        {"a pointer true value", [&](Fn& g) { return select(g, "b", "p", "y"); },
         "!(trueType.isUnDefined() || trueType.isPointer())"},
        {"a pointer false value", [&](Fn& g) { return select(g, "b", "x", "p"); },
         "!(falseType.isUnDefined() || falseType.isPointer())"},
        {"a condition that is not boolean", [&](Fn& g) { return select(g, "x", "x", "y"); }, "condType.isBoolean()"},
    });
}

// The conditional expression picks its shape by this comparison. The addresses are compared
// because the function returns a reference to one of its two arguments and not a new type; the
// chosen argument must therefore outlive the use of the result.
TEST(PropExpr, MaxNDimsTiesGoToTheFirst) {
    Fn g;
    // The dimension counts are 0 for the scalar, 1 for the vector and 2 for both matrices.
    // Swapping matrix and other in the calls below must swap the answer, since with equal counts
    // the position decides and not the sizes.
    KIVCGType scalar(g.dbl), vector(g.mat(g.dbl, {6})), matrix(g.mat(g.dbl, {2, 3})), other(g.mat(g.dbl, {3, 2}));
    PropagateSizes pass(g.fcn, true, nullptr, false);
    EXPECT_EQ(&pass.maxNDims(scalar, vector), &vector);
    EXPECT_EQ(&pass.maxNDims(vector, scalar), &vector);
    EXPECT_EQ(&pass.maxNDims(vector, matrix), &matrix);
    EXPECT_EQ(&pass.maxNDims(matrix, other), &matrix);
    EXPECT_EQ(&pass.maxNDims(other, matrix), &other);
    // Two scalars of different element types still tie, so the element type plays no part in the
    // choice.
    KIVCGType scalar2(g.int8);
    EXPECT_EQ(&pass.maxNDims(scalar, scalar2), &scalar);
}

// The result is boolean whatever type the node had: the case with b starts from a double node and
// still ends as boolean. The cast is added only to an operand that is not boolean, and it keeps
// the shape, so double[3x4] is tested as boolean[3x4].
TEST(PropExpr, LogicalNot) {
    runCases({
        {"a number is cast to boolean", [](Fn& g) { return g.op(OP::LOG_NOT, {g.read("x")}, nullptr); },
         "(!cast{wrap,simplest}(x:double):boolean):boolean;\n"},
        {"a boolean is not", [](Fn& g) { return g.op(OP::LOG_NOT, {g.read("b")}, g.dbl); }, "(!b:boolean):boolean;\n"},
        {"a matrix gives a boolean matrix", [](Fn& g) { return g.op(OP::LOG_NOT, {g.read("M")}, nullptr); },
         "(!cast{wrap,simplest}(M:double[3x4]):boolean[3x4]):boolean[3x4];\n"},
    });
    runFailures({
        {"a pointer", [](Fn& g) { return g.op(OP::LOG_NOT, {g.read("p")}, nullptr); },
         "!(propType.isUnDefined() || propType.isPointer())"},
    });
}

// ================================================================ casts

TEST(PropExpr, Casts) {
    // The target gives the element type, while the operand decides complexity and, in many cases,
    // the shape. A vector of 6 cast to int8[4] stays int8[6], and a scalar cast to a 2x3 type
    // stays a scalar. A static target matrix with two dimensions does set the shape if the counts
    // agree: from 2x3 to 3x2 both have 6 elements, so the operand is first reshaped to double[3x2]
    // and then cast to int8[3x2]. The reshape sits below the cast because the cast itself works
    // element by element.
    runCases({
        {"a 2-by-3 matrix to a scalar type: elementwise",
         [](Fn& g) { return g.f->castE(g.read("m"), g.int8); },
         "cast{wrap,simplest}(m:double[2x3]):int8[2x3];\n"},
        {"a scalar to a one-element vector type gives a scalar",
         [](Fn& g) { return g.f->castE(g.read("x"), g.mat(g.int8, {1})); }, "cast{wrap,simplest}(x:double):int8;\n"},
        {"a scalar to a matrix type gives a scalar",
         [](Fn& g) { return g.f->castE(g.read("x"), g.mat(g.int8, {2, 3})); },
         "cast{wrap,simplest}(x:double):int8;\n"},
        {"a vector to a vector type of another length keeps its length",
         [](Fn& g) { return g.f->castE(g.read("v"), g.mat(g.int8, {4})); },
         "cast{wrap,simplest}(v:double[6]):int8[6];\n"},
        {"to another shape of as many elements: the operand is reshaped first",
         [](Fn& g) { return g.f->castE(g.read("m"), g.mat(g.int8, {3, 2})); },
         "cast{wrap,simplest}(reshape(m:double[2x3], {3, 2}:int32[2]):double[3x2]):int8[3x2];\n"},
        {"a vector to a matrix type",
         [](Fn& g) { return g.f->castE(g.read("v"), g.mat(g.int8, {2, 3})); },
         "cast{wrap,simplest}(reshape(v:double[6], {2, 3}:int32[2]):double[2x3]):int8[2x3];\n"},
        {"to the same shape: no reshape",
         [](Fn& g) { return g.f->castE(g.read("m"), g.mat(g.int8, {2, 3})); },
         "cast{wrap,simplest}(m:double[2x3]):int8[2x3];\n"},
        {"a conversion between dynamic matrices",
         [](Fn& g) { return g.f->castE(g.read("d"), g.dyn(g.int8, {3, 4})); },
         "cast{wrap,simplest}(d:double[<=3x<=4]):int8[<=3x<=4];\n"},
        {"a conversion between dynamic matrices of different dimension counts takes the operand's shape",
         [](Fn& g) { return g.f->castE(g.read("dv"), g.dyn(g.int8, {6, 1})); },
         "cast{wrap,simplest}(dv:double[<=6]):int8[<=6];\n"},
        {"a reinterpretation as a dynamic matrix takes the operand's shape",
         [](Fn& g) { return g.f->fxpReInterpretE(g.read("d"), g.dyn(g.int64, {12})); },
         "reinterpretCast(d:double[<=3x<=4]):int64[<=3x<=4];\n"},
        {"a complex operand gives a complex result",
         [](Fn& g) { return g.f->castE(g.read("Z"), g.int8); },
         "cast{wrap,simplest}(Z:complex<double>[3x4]):complex<int8>[3x4];\n"},
        {"a real operand gives a real result, whatever the target",
         [](Fn& g) { return g.f->castE(g.read("x"), g.cplx(g.int8)); }, "cast{wrap,simplest}(x:double):int8;\n"},
        {"a lowered complex operand gives a lowered complex result",
         [](Fn& g) { return g.f->fxpReInterpretE(g.read("w"), g.int32); },
         "reinterpretCast(w:lowered_complex<int16>):lowered_complex<int32>;\n"},
        {"the null pointer to a pointer type",
         [](Fn& g) { return g.f->castE(g.op(OP::NULL_PTR, {}, nullptr), g.ptr(g.dbl)); },
         "cast{wrap,simplest}(null():void*):double*;\n"},
        {"a pointer to a matrix to a pointer to a number",
         [](Fn& g) { return g.f->castE(g.place("v"), g.ptr(g.int8)); },
         "cast{wrap,simplest}(v:double[6]*):int8*;\n"},
    });
    // The last case compares 2 x 2 = 4 with 2 x 3 = 6, and neither count is -1, which would have
    // satisfied the condition. The void case has to be a void value and not a void pointer,
    // because the condition lets the latter through; the null pointer cast above depends on that.
    // The row-major case fails on its operand's layout and not on the target's.
    runFailures({
        {"of a void value",
         [](Fn& g) { return g.f->castE(g.f->castE(g.read("x"), g.f->voidT()), g.dbl); },
         "(inputType.isVoid() && inputType.isPointer()) || !inputType.isUnDefined()"},
        {"to the untyped type",
         [](Fn& g) { return g.nf().castExpr(g.read("x"), cg_ctx_type(g.ctx, CG::CG_UNTYPED)); },
         "!(propType.isUnTyped() || propType.isFunction())"},
        {"a row-major matrix to a row-major type",
         [](Fn& g) { return g.f->castE(g.read("r"), g.mat(g.int8, {2, 3}, false)); }, "inputType.isColMajor()"},
        {"a static matrix to a dynamic type",
         [](Fn& g) { return g.f->castE(g.read("m"), g.dyn(g.int8, {2, 3})); },
         "propType.isDynamic() == inputType.isDynamic()"},
        {"to a matrix of another element count",
         [](Fn& g) { return g.f->castE(g.read("m"), g.mat(g.int8, {2, 2})); },
         "propType.getMatrixSize() == inputType.getMatrixSize() || propType.getMatrixSize() == -1 || "
         "inputType.getMatrixSize() == -1"},
    });
}

TEST(PropExpr, ACastToARowMajorTypeIsMadeColumnMajor) {
    Fn g;
    // The two layouts must be different type objects for this test to mean anything. If they were
    // one object, the final comparison would hold even if the cast had left the layout alone.
    ASSERT_NE(g.mat(g.int8, {2, 3}, false), g.mat(g.int8, {2, 3}));
    Expr* c = g.f->castE(g.read("m"), g.mat(g.int8, {2, 3}, false));
    g.stmt(c);
    runPass(g);
    // The node's type is compared directly, since the question is which type object the node
    // holds. The expected object is obtained by asking for the column-major int8[2x3] again.
    EXPECT_EQ(c->type(), g.mat(g.int8, {2, 3}));
}

// The static type of a cast shows only bounds such as <=3x<=4, so the run-time sizes are read from
// the type argument of propRHS. They must refer to the operand, not to the cast or its target. For
// dv the target has two dimensions, {6, 1}, but the operand has one, so the size expression is the
// single value at index 0 of matrixDims and not a pair.
TEST(PropExpr, AConversionBetweenDynamicMatricesKeepsTheOperandsRunTimeSizes) {
    struct {
        char const* input;
        std::vector<int64_t> target;
        char const* sizes;
    } const cases[] = {
        {"d", {3, 4}, "matrixDims(d:double[<=3x<=4]):int32[2]"},
        {"dv", {6, 1}, "matrixVal(matrixDims(dv:double[<=6]):int32[1], 0:int32):int32"},
    };
    for (auto const& k : cases) {
        SCOPED_TRACE(k.input);
        Fn g;
        Expr* c = g.f->castE(g.read(k.input), g.dyn(g.int8, k.target));
        g.stmt(c);
        PropagateSizes pass(g.fcn, true, nullptr, false);
        KIVCGType type(g.ctx, pass.getPool());
        pass.propRHS(c, type);
        // The sizes must be valid before an expression is made from them. This ends the whole loop
        // on the first case without them.
        ASSERT_TRUE(type.dynamicSizesValid());
        EXPECT_EQ(CG::printExpr(type.dynamicSizes().sizeExpr(pass.nodeFact()), CG::PrintMode::Typed), k.sizes);
    }
}

// The flag "AllowCastPointerToMatrixPointer" set for a scope, read by the
// rule on every cast.
class CastFlag {
public:
    // The lookup result is used at once without a test for null, so the flag must exist before an
    // object of this class is made. The test below asserts that first.
    explicit CastFlag(int aValue) : fFlag(BvFeature::find("AllowCastPointerToMatrixPointer")) {
        // The old value has to be read before the new one is set, or the destructor would restore
        // the test's own value.
        fOld = fFlag->value();
        fFlag->setValue(aValue);
    }
    // Restoring in the destructor covers an early return from the scope as well. The flag is
    // shared state outside the fixture, so a value left behind would change the results of later
    // cases that cast pointers.
    ~CastFlag() { fFlag->setValue(fOld); }
    // A copy would write the saved value back a second time, possibly after another object had set
    // the flag.
    CastFlag(CastFlag const&) = delete;
    CastFlag& operator=(CastFlag const&) = delete;

private:
    // The pointer is borrowed from the lookup and is not deleted here.
    BvFeature* fFlag;
    int fOld;
};

TEST(PropExpr, CastsOfPointersToMatrixPointersFollowTheFlag) {
    // The parameter is a plain function pointer, so the helpers below convert to it only as long
    // as they capture nothing. The returned builder keeps the pointer by value, because it is
    // called after this helper has returned and a reference to the parameter would dangle.
    auto toPointerTo = [](Type* (*target)(Fn&)) {
        return [target](Fn& g) { return g.f->castE(g.read("p"), g.ptr(target(g))); };
    };
    auto vector4 = [](Fn& g) { return g.mat(g.int8, {4}); };
    auto vector1 = [](Fn& g) { return g.mat(g.int8, {1}); };
    auto unknownVector = [](Fn& g) { return g.f->staticUnknownMatrixT(g.int8); };
    auto matrix23 = [](Fn& g) { return g.mat(g.int8, {2, 3}); };
    // This stops the test before the CastFlag constructor would dereference a null pointer.
    ASSERT_NE(BvFeature::find("AllowCastPointerToMatrixPointer"), nullptr);
    {
        SCOPED_TRACE("flag on");
        // The flag stays on until the end of this block, and the cases must run inside it because
        // the rule reads the flag during each cast. Building the expressions here and running the
        // pass outside would test the old value.
        CastFlag on(1);
        // With the flag on, a pointer to a vector of 4 keeps its target int8[4]*, but a
        // one-element vector is still reduced to its element, giving int8*. A number cast to a
        // matrix type gives a scalar here too, as it does with the flag at its usual value in the
        // cast cases.
        runCases({
            {"to a pointer to a vector", toPointerTo(vector4), "cast{wrap,simplest}(p:double*):int8[4]*;\n"},
            {"to a pointer to a one-element vector", toPointerTo(vector1),
             "cast{wrap,simplest}(p:double*):int8*;\n"},
            {"a number to a matrix", [](Fn& g) { return g.f->castE(g.read("x"), g.mat(g.int8, {2, 3})); },
             "cast{wrap,simplest}(x:double):int8;\n"},
        });
    }
    {
        SCOPED_TRACE("flag off");
        // The first object was destroyed at the end of its block and has put the original value
        // back, so this one saves that value and not the 1 set above.
        CastFlag off(0);
        // With the flag off, the target int8[4]* becomes int8*, where it was kept with the flag
        // on. The reduction is limited to a vector of known length: the unknown length prints as
        // int8[?]* and the 2x3 matrix keeps its shape, both unchanged by the cast.
        runCases({
            {"to a pointer to a vector of known length", toPointerTo(vector4),
             "cast{wrap,simplest}(p:double*):int8*;\n"},
            {"to a pointer to a vector of unknown length", toPointerTo(unknownVector),
             "cast{wrap,simplest}(p:double*):int8[?]*;\n"},
            {"to a pointer to a matrix", toPointerTo(matrix23), "cast{wrap,simplest}(p:double*):int8[2x3]*;\n"},
            {"a number to a one-element vector",
             [](Fn& g) { return g.f->castE(g.read("x"), g.mat(g.int8, {1})); },
             "cast{wrap,simplest}(x:double):int8;\n"},
        });
    }
}

// ================================================================ complex values

TEST(PropExpr, ComplexValuesAndTheirParts) {
    // The shape of a complex value follows the same matching as the binary operators, including
    // the reshape of a 6-element vector to 2x3. The element type is taken from the real part
    // alone: int8 a with double x gives complex<int8>, and x is not cast in the print. Taking a
    // part drops the complexity and keeps the shape, while the conjugate keeps both.
    runCases({
        {"of two scalars", [](Fn& g) { return g.f->complexE(g.read("x"), g.read("y"), nullptr); },
         "complex(x:double, y:double):complex<double>;\n"},
        {"the element type is the real part's",
         [](Fn& g) { return g.f->complexE(g.read("a"), g.read("x"), nullptr); },
         "complex(a:int8, x:double):complex<int8>;\n"},
        {"a vector and a scalar", [](Fn& g) { return g.f->complexE(g.read("v"), g.read("x"), nullptr); },
         "complex(v:double[6], x:double):complex<double>[6];\n"},
        {"a vector and a matrix of as many elements",
         [](Fn& g) { return g.f->complexE(g.read("v"), g.read("m"), nullptr); },
         "complex(reshape(v:double[6], {2, 3}:int32[2]):double[2x3], m:double[2x3]):complex<double>[2x3];\n"},
        {"the real part of a double is the double itself",
         [](Fn& g) { return g.f->complexRealE(g.read("x")); }, "x:double;\n"},
        {"the real part of a complex value", [](Fn& g) { return g.f->complexRealE(g.read("z")); },
         "real(z:complex<double>):double;\n"},
        {"the imaginary part of a complex matrix", [](Fn& g) { return g.f->complexImagE(g.read("Z")); },
         "imag(Z:complex<double>[3x4]):double[3x4];\n"},
        {"the conjugate", [](Fn& g) { return g.op(OP::CONJ, {g.read("Z")}, nullptr); },
         "conj(Z:complex<double>[3x4]):complex<double>[3x4];\n"},
    });
    // The operands of a complex value must be real, in either position, and one condition covers
    // both. The plain double accepted as its own real part above is a narrow exception: a double
    // matrix is refused, and so is the imaginary part of a double.
    runFailures({
        {"a complex real part", [](Fn& g) { return g.f->complexE(g.read("z"), g.read("x"), nullptr); },
         "!(lhsType.isComplex() || rhsType.isComplex())"},
        {"a complex imaginary part", [](Fn& g) { return g.f->complexE(g.read("x"), g.read("Z"), nullptr); },
         "!(lhsType.isComplex() || rhsType.isComplex())"},
        {"a pointer real part", [](Fn& g) { return g.f->complexE(g.read("p"), g.read("x"), nullptr); },
         "!(lhsType.isUnDefined() || lhsType.isPointer())"},
        {"a pointer imaginary part", [](Fn& g) { return g.f->complexE(g.read("x"), g.read("p"), nullptr); },
         "!(rhsType.isUnDefined() || rhsType.isPointer())"},
        {"the real part of a double matrix", [](Fn& g) { return g.f->complexRealE(g.read("M")); },
         "propType.isComplex()"},
        {"the imaginary part of a double", [](Fn& g) { return g.f->complexImagE(g.read("x")); },
         "propType.isComplex()"},
        {"the real part of a pointer", [](Fn& g) { return g.f->complexRealE(g.read("p")); },
         "!(propType.isUnDefined() || propType.isPointer())"},
        {"the conjugate of a pointer", [](Fn& g) { return g.op(OP::CONJ, {g.read("p")}, nullptr); },
         "!(propType.isUnDefined() || propType.isPointer())"},
    });
}

// ================================================================ taint mode

TEST(PropExpr, InTaintModeAFailedRuleLeavesItsNodeButNotTheRewritesBelow) {
    // Three levels are at work: v and m, which are compatible after a reshape, their sum, and an
    // outer sum with the pointer p, which the rule refuses. The operands are handled before the
    // outer rule checks them, so the inner reshape has already been made when the outer check
    // fails.
    Fn g;
    Expr* inner = g.f->binaryE(OP::ADD, g.read("v"), g.read("m"), g.dbl);
    Expr* outer = g.f->binaryE(OP::ADD, inner, g.read("p"), g.dbl);
    g.stmt(outer);
    // The final true turns on taint mode. The failure is then recorded in the pass and does not
    // come out of it, and this is the one setting in which a refused operand does not end the run.
    PropagateSizes pass(g.fcn, true, nullptr, true);
    KIVCGType type(g.ctx, pass.getPool());
    testhost::Failure const failure = testhost::failureOf([&] { pass.propRHS(outer, type); });
    EXPECT_EQ(failure.message, "<no failure>");
    // This is what tells a swallowed failure from a rule that simply succeeded, since failureOf
    // reports nothing in both cases.
    EXPECT_TRUE(pass.haveTaintingPayload());
    // The outer node keeps the type double it was built with, not double[2x3], because its rule
    // stopped before setting a type. The reshape below it stays, so after a failure the body can
    // be partly rewritten, and code that goes on from here must expect that.
    EXPECT_EQ(g.body(),
              "((reshape(v:double[6], {2, 3}:int32[2]):double[2x3] + m:double[2x3]):double[2x3] + "
              "p:double*):double;\n");
}
}  // namespace
