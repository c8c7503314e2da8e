// Size propagation of matrix operations: subscripts of the IR and of the
// block layer, matrix products, transposes, range vectors, reshapes,
// expansions of scalars, dimensions and the all / any reductions.
//
// A case builds the statements of the function r below and gives the typed
// print of r's body after the pass: the reshapes (1088, 1089) and
// expansions (1082) the rules put on ports show in it.  Where the run-time
// sizes of a result matter, a case prints them after the body.  A failure
// case gives the checked condition that stops the pass.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bvcg/bvcg_dynamicsizes.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_print.hpp"
#include "support/failure.hpp"

namespace {

using CG::Expr;
using CG::OP;
using CG::Size64;
using CG::Type;
using KIVCG::KIVCGType;
using KIVCG::PropagateSizes;

// function r() whose locals are made on first use, with the type given
// then; its statements are expression statements added at the end.
class Fn {
public:
    // The function is finished with cg_fcn_create_end before the facade is built on it; from then
    // on its statements are added through the facade.
    Fn() : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)) {
        dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
        int8 = cg_ctx_type(ctx, CG::CG_INT8);
        int32 = cg_ctx_type(ctx, CG::CG_INT32);
        boolean = cg_ctx_type(ctx, CG::CG_BOOLEAN);
        fcn = CG::cg_fcn_create_start2(module, "r");
        CG::cg_fcn_create_end(fcn);
        f = std::make_unique<CG::SimpleConstructionFacade>(fcn, nullptr, nullptr);
    }
    // The pass and the facade work on objects of the context, so they are released by hand before
    // it is destroyed. Left to the members' own destructors, they would go after this body has
    // run, when ctx no longer exists.
    ~Fn() {
        pass.reset();
        f.reset();
        cg_ctx_destroy(ctx);
    }
    Fn(Fn const&) = delete;
    Fn& operator=(Fn const&) = delete;

    // An empty list of sizes gives a matrix type of no dimensions, which is not the same as a
    // scalar; the failure cases for products and transposes use it.
    Type* mat(Type* element, std::vector<int64_t> const& sizes) {
        std::vector<Size64> s;
        for (int64_t n : sizes) s.emplace_back(n);
        return f->staticMatrixT(element, s.data(), static_cast<unsigned>(s.size()));
    }
    // Every dimension dynamic, with these upper bounds.
    Type* dyn(Type* element, std::vector<int64_t> const& bounds) {
        std::vector<Size64> s;
        for (int64_t n : bounds) s.emplace_back(n);
        // There are four flags and the count passed below is that of bounds, so bounds must not
        // have more than four entries.
        bool const flags[4] = {true, true, true, true};
        return f->typeFactory().dynamicMatrixType(element, s.data(), flags, static_cast<unsigned>(s.size()), true,
                                                  nullptr);
    }
    Type* ptr(Type* target) { return f->pointerT(target); }
    Type* cplx(Type* element) { return f->complexT(CG::ScalarType::cast(element)); }

    CG::NodeFactory& nf() { return f->nodeFactory(); }
    // A local, made with type t on first use.
    CG::Var* local(char const* name, Type* t) {
        // The type counts on the first use of a name alone: a later call gets the same variable
        // back and its t is ignored. So the first mention must give a type, as in place("A", m34),
        // and later ones can leave it out, as in place("A").
        auto it = fVars.find(name);
        return it != fVars.end() ? it->second : (fVars[name] = f->localV(name, t));
    }
    // The value of a local, and its place.
    Expr* read(char const* name, Type* t = nullptr) { return f->derefE(place(name, t)); }
    Expr* place(char const* name, Type* t = nullptr) { return f->varE(local(name, t)); }
    Expr* k(int32_t v) { return f->sint32E(v); }
    // Without t the node is built untyped and it is left to the pass to give it a type.
    Expr* op(OP code, std::vector<Expr*> const& in, Type* t = nullptr) {
        return nf().opExpr(code, in.data(), static_cast<unsigned>(in.size()), t);
    }
    Expr* val(Expr* m, std::vector<Expr*> const& indices) {
        return nf().matrixValExpr(m, indices.data(), static_cast<unsigned>(indices.size()), nullptr);
    }
    // The parameters come in the order start, step, end, while vectorExpr takes start, end, step.
    // So range(k(0), k(1), k(4)) is 0 to 4 by 1 and prints as rangeVector(0, 1, 4).
    Expr* range(Expr* start, Expr* step, Expr* end) { return typed(nf().vectorExpr(start, end, step, nullptr)); }

    // e with the type construction gives it.
    Expr* typed(Expr* e) {
        // Where the type checker has no type to give, e keeps the one it has.
        if (Type* t = CG::TypeChecker::operatorType(e)) e->setType(t);
        return e;
    }

    // A column of index constants (vertical concatenation).
    Expr* column(std::vector<int32_t> const& values) {
        std::vector<Expr*> parts;
        for (int32_t v : values) parts.push_back(k(v));
        // The type is a vector with one entry for each value, so {2, 3} has type int32[2]. After
        // the whole pass this concatenation prints as matrixCat<0>, whereas after a single rule it
        // still prints as vertcat.
        return nf().matrixVcatExpr(parts.data(), static_cast<unsigned>(parts.size()),
                                   mat(int32, {static_cast<int64_t>(values.size())}));
    }

    Expr* stmt(Expr* e) {
        // Inserting at the end edge keeps the statements in the order of the calls. The expression
        // is handed back so that a rule case can pass it straight on to propagate().
        f->cfg()->insertStmt(f->cfg()->endEdge(), f->exprS(e));
        return e;
    }

    PropagateSizes& prop(bool taintMode = false) {
        // The pass is made once and kept, so taintMode has an effect on the first call alone. A
        // case that needs taint mode must ask for it before anything else calls prop(), sizes() or
        // propagate(), since these make the pass in normal mode.
        if (!pass) pass = std::make_unique<PropagateSizes>(fcn, true, nullptr, taintMode);
        return *pass;
    }
    void run(bool taintMode = false) { prop(taintMode).apply(); }

    // The body's statements in the typed print, one line each.
    std::string body() const {
        std::string out;
        for (CG::StmtIterator it(fcn->cfg()); !it.done(); ++it) out += CG::printStmt(*it, 0, CG::PrintMode::Typed);
        return out;
    }
    // The run-time sizes of a type as the expression they give.
    std::string sizes(KIVCGType const& t) {
        // A scalar and a matrix whose run-time sizes were not set give the same text. The kind is
        // tested first, then the validity of the sizes, and just then are the sizes read.
        if (!t.isMatrix() || !t.dynamicSizesValid()) return "no run-time sizes";
        return CG::printExpr(t.dynamicSizes().sizeExpr(prop().nodeFact()), CG::PrintMode::Typed);
    }
    // The rule of e's kind alone (e is in a statement): the body after it
    // and the run-time sizes of the result.
    std::string propagate(Expr* e) {
        // The result type takes its storage from the pass's pool, so the pass is made here if need
        // be. The body is printed after the rule has run because the rule can change the
        // statement, for example by setting e's type. Each statement's print ends in a newline,
        // which puts "sizes" on a line of its own.
        KIVCGType t(ctx, prop().getPool());
        prop().propRHS(e, t);
        return body() + "sizes " + sizes(t);
    }

    // Must stay declared before module: members are initialized in the order of their declaration,
    // and the constructor makes module from ctx.
    CG_Ctx* ctx;
    CG::Scope* module;
    Type *dbl, *int8, *int32, *boolean;
    CG::Fcn* fcn;
    std::unique_ptr<CG::SimpleConstructionFacade> f;
    std::unique_ptr<PropagateSizes> pass;

private:
    std::map<std::string, CG::Var*> fVars;
};

// A case builds r's statements; the result is r's body after the whole
// pass.  A rule case instead gives what its build returns: the body after
// the rule of one node alone, and the run-time sizes of its result.
struct Case {
    char const* what;
    std::function<void(Fn&)> build;
    // The whole print is compared, so the newline that ends each statement is part of the text.
    char const* after;
};

void runCases(std::vector<Case> const& cases) {
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new function for each case keeps the locals apart: names such as "A" or "i" come back
        // with other types from case to case, and a shared Fn would return the earlier variable.
        Fn g;
        // Building stays outside failureOf, so a failure while the nodes are made is not mistaken
        // for one of the pass.
        c.build(g);
        testhost::Failure const failure = testhost::failureOf([&] { g.run(); });
        // failureOf gives this text when nothing failed. As this is an EXPECT, the body is
        // compared even after a failure and shows how far the pass came.
        EXPECT_EQ(failure.message, "<no failure>");
        EXPECT_EQ(g.body(), c.after);
    }
}

struct RuleCase {
    char const* what;
    std::function<std::string(Fn&)> run;
    char const* result;
};

void runRules(std::vector<RuleCase> const& cases) {
    for (RuleCase const& c : cases) {
        SCOPED_TRACE(c.what);
        Fn g;
        std::string result;
        // Here the building of the nodes runs inside failureOf too, since a rule case builds and
        // propagates in one call. On a failure result stays empty and the comparison below fails
        // as well.
        testhost::Failure const failure = testhost::failureOf([&] { result = c.run(g); });
        EXPECT_EQ(failure.message, "<no failure>");
        EXPECT_EQ(result, c.result);
    }
}

// A case whose pass stops on a checked condition of the matrix rules.
struct FailureCase {
    char const* what;
    std::function<void(Fn&)> build;
    // This is compared with the whole failure message. For most cases that is the source text of
    // the condition, so rewording a check in the pass means changing it here too.
    char const* condition;
};

void runFailures(std::vector<FailureCase> const& cases) {
    for (FailureCase const& c : cases) {
        SCOPED_TRACE(c.what);
        Fn g;
        c.build(g);
        testhost::Failure const failure = testhost::failureOf([&] { g.run(); });
        EXPECT_EQ(failure.message, c.condition);
        // The file is checked as well, so an equal condition that fails in some other file does
        // not pass for the expected one. Failures that belong to other files need their own loop,
        // like the size cases at the end.
        EXPECT_EQ(failure.file, "utils\\kivcg_prop");
    }
}

// ================================================================ subscripts

TEST(PropMatrix, Subscripts) {
    runCases({
        {"one vector index reads the matrix flat; the result has the index's shape",
         [](Fn& g) { g.stmt(g.val(g.read("A", g.mat(g.dbl, {3, 4})), {g.read("i", g.mat(g.int32, {5}))})); },
         "matrixVal(reshape(A:double[3x4], 12:int32):double[12], i:int32[5]):double[5];\n"},
        {"a leading scalar index gives a dimension of 1, a trailing one none",
         [](Fn& g) {
             // The three indices give 1, 4 and nothing: the scalar before j holds its place as a
             // 1, and the one after j is dropped, so the result is 1x4 and not 1x4x1.
             g.stmt(g.val(g.read("B", g.mat(g.dbl, {3, 4, 2})), {g.k(1), g.read("j", g.mat(g.int32, {4})), g.k(0)}));
         },
         "matrixVal(B:double[3x4x2], 1:int32, j:int32[4], 0:int32):double[1x4];\n"},
        {"scalar indices read a scalar",
         [](Fn& g) { g.stmt(g.val(g.read("A", g.mat(g.dbl, {3, 4})), {g.k(2), g.k(3)})); },
         "matrixVal(A:double[3x4], 2:int32, 3:int32):double;\n"},
        {"a two-dimensional index is read flat",
         [](Fn& g) {
             g.stmt(g.val(g.read("A", g.mat(g.dbl, {3, 4})), {g.read("I", g.mat(g.int32, {2, 2})), g.k(0)}));
         },
         "matrixVal(A:double[3x4], reshape(I:int32[2x2], 4:int32):int32[4], 0:int32):double[4];\n"},
        {"an index range of unknown length takes the length of its dimension, down through an offset",
         [](Fn& g) {
             // By itself this range has no known bound, as n is read at run time. It indexes the
             // second dimension of A, which is 4, so <=4 is put on the sum and then on the range
             // below it.
             Expr* columns = g.range(g.k(0), g.k(1), g.read("n", g.int32));
             g.stmt(g.val(g.read("A", g.mat(g.dbl, {3, 4})), {g.k(1), g.typed(g.f->binaryE(OP::ADD, columns, g.k(1), nullptr))}));
         },
         "matrixVal(A:double[3x4], 1:int32, (rangeVector(0:int32, 1:int32, n:int32):int32[<=4] + "
         "1:int32):int32[<=4]):double[1x<=4];\n"},
        {"a linear index range of unknown length takes the element count",
         [](Fn& g) { g.stmt(g.val(g.read("A", g.mat(g.dbl, {3, 4})), {g.range(g.k(0), g.k(1), g.read("n", g.int32))})); },
         "matrixVal(reshape(A:double[3x4], 12:int32):double[12], rangeVector(0:int32, 1:int32, "
         "n:int32):int32[<=12]):double[<=12];\n"},
        {"a designation of elements of a place is a pointer to them; the place is reshaped as a place",
         [](Fn& g) {
             // The factory takes a pointer to the indices and their count, so the single index
             // needs a variable whose address can be passed.
             Expr* index = g.read("i", g.mat(g.int32, {5}));
             g.stmt(g.nf().matrixRefExpr(g.place("A", g.mat(g.dbl, {3, 4})), &index, 1, nullptr));
         },
         "matrixRef(reshapeRef(A:double[3x4]*, 12:int32):double[12]*, i:int32[5]):double[5]*;\n"},
        {"a subscript of a scalar is the scalar (and goes in the clean-up)",
         [](Fn& g) { g.stmt(g.val(g.read("x", g.dbl), {g.k(1)})); }, "x:double;\n"},
    });
    runRules({
        {"dynamic indices give dynamic dimensions sized by them",
         [](Fn& g) {
             // The run-time sizes mix both kinds of dimension: the first is read from d when the
             // code runs, and the second is the constant 2 of j's static type.
             return g.propagate(g.stmt(g.val(g.read("A", g.mat(g.dbl, {3, 4})),
                                              {g.read("d", g.dyn(g.int32, {3})), g.read("j", g.mat(g.int32, {2}))})));
         },
         "matrixVal(A:double[3x4], d:int32[<=3], j:int32[2]):double[<=3x2];\n"
         "sizes vertcat(matrixVal(matrixDims(d:int32[<=3]):int32[1], 0:int32):int32, 2:int32):int32[2]"},
    });
    runFailures({
        {"a subscript without an index",
         [](Fn& g) { g.stmt(g.val(g.read("A", g.mat(g.dbl, {3, 4})), {})); }, "node->numInData() > 2"},
        {"a place as the index",
         [](Fn& g) { g.stmt(g.val(g.read("A", g.mat(g.dbl, {3, 4})), {g.place("i", g.int32)})); },
         "!indexType.isPointer() && !indexType.isUnDefined()"},
    });
}

// The block layer's subscripts orient a vector result as the row or column
// they index, then give way to the IR's own subscripts.
TEST(PropMatrix, BlockLevelSubscripts) {
    // The block-level node takes one flat operand list with the matrix in front. The indices are
    // passed by value so that the matrix can be inserted into this copy. The node gets no type
    // here; the pass gives it one and then replaces the node.
    auto kivVal = [](Fn& g, Expr* m, std::vector<Expr*> indices) {
        indices.insert(indices.begin(), m);
        return g.op(OP::KIV_MATRIX_VAL, indices);
    };
    runCases({
        {"a row indexed by a column of 3 gives a row of 3, the index reshaped to a row",
         [&](Fn& g) { g.stmt(kivVal(g, g.read("v", g.mat(g.dbl, {1, 5})), {g.read("c", g.mat(g.int32, {3, 1}))})); },
         "matrixVal(reshape(v:double[1x5], 5:int32):double[5], reshape(c:int32[3x1], {1, 3}:int32[2]):int32[1x3]):double[1x3];\n"},
        {"a column indexed by a vector of 3 gives a column of 3",
         [&](Fn& g) { g.stmt(kivVal(g, g.read("w", g.mat(g.dbl, {5, 1})), {g.read("i", g.mat(g.int32, {3}))})); },
         "reshape(matrixVal(reshape(w:double[5x1], 5:int32):double[5], i:int32[3]):double[3], {3, 1}:int32[2]):double[3x1];\n"},
        {"a row indexed by a vector of 3 gives a row of 3",
         [&](Fn& g) { g.stmt(kivVal(g, g.read("v", g.mat(g.dbl, {1, 5})), {g.read("i", g.mat(g.int32, {3}))})); },
         "reshape(matrixVal(reshape(v:double[1x5], 5:int32):double[5], i:int32[3]):double[3], {1, 3}:int32[2]):double[1x3];\n"},
        {"a matrix indexed by a vector and a scalar gives a column",
         [&](Fn& g) { g.stmt(kivVal(g, g.read("A", g.mat(g.dbl, {3, 4})), {g.read("i", g.mat(g.int32, {3})), g.k(2)})); },
         "reshape(matrixVal(A:double[3x4], i:int32[3], 2:int32):double[3], {3, 1}:int32[2]):double[3x1];\n"},
        {"an element stays a scalar",
         [&](Fn& g) { g.stmt(kivVal(g, g.read("A", g.mat(g.dbl, {3, 4})), {g.k(1), g.k(2)})); },
         "matrixVal(A:double[3x4], 1:int32, 2:int32):double;\n"},
        {"trailing ones past the second dimension of a dynamic result go",
         [&](Fn& g) {
             // The indices give <=3, 4 and 1. The last 1 lies past the second dimension and is
             // dropped, which needs a reshape. As the first dimension is dynamic, the reshape's
             // size operand is itself computed: the length of d at run time, followed by the
             // constant 4.
             g.stmt(kivVal(g, g.read("D", g.dyn(g.dbl, {3, 4, 2})),
                           {g.read("d", g.dyn(g.int32, {3})), g.read("j", g.mat(g.int32, {4})), g.read("o", g.mat(g.int32, {1}))}));
         },
         "reshape(matrixVal(D:double[<=3x<=4x<=2], d:int32[<=3], j:int32[4], o:int32[1]):double[<=3x4x1], "
         "matrixCat<0>(matrixVal(matrixDims(d:int32[<=3]):int32[1], 0:int32):int32, 4:int32):int32[2]):double[<=3x4];\n"},
        {"the place form designates through the place",
         [&](Fn& g) {
             // The shape steps are those of the value form for a 5x1 column, but each node is the
             // reference kind and has a pointer type, so the result can still be assigned through.
             g.stmt(g.op(OP::KIV_MATRIX_REF, {g.place("w", g.mat(g.dbl, {5, 1})), g.read("i", g.mat(g.int32, {3}))}));
         },
         "reshapeRef(matrixRef(reshapeRef(w:double[5x1]*, 5:int32):double[5]*, i:int32[3]):double[3]*, "
         "{3, 1}:int32[2]):double[3x1]*;\n"},
        {"as the target of an assignment, the designation of an element and of a column",
         [&](Fn& g) {
             // Two scalar indices designate one element, and the assignment's left side is that
             // designation itself. A column goes through a reshape of the place and a dereference,
             // so that both sides have the shape 3x1.
             CG::Type* m34 = g.mat(g.dbl, {3, 4});
             g.stmt(g.f->assignE(g.op(OP::KIV_MATRIX_REF, {g.place("A", m34), g.k(1), g.k(2)}), g.read("x", g.dbl)));
             Expr* rows = g.read("i", g.mat(g.int32, {3}));
             // "A" needs no type here, because the statement before has already made the local.
             g.stmt(g.f->assignE(g.op(OP::KIV_MATRIX_REF, {g.place("A"), rows, g.k(0)}), g.read("c", g.mat(g.dbl, {3, 1}))));
         },
         "matrixRef(A:double[3x4]*, 1:int32, 2:int32):double = x:double;\n"
         "*(reshapeRef(matrixRef(A:double[3x4]*, i:int32[3], 0:int32):double[3]*, {3, 1}:int32[2]):double[3x1]*) = "
         "c:double[3x1];\n"},
        {"nested subscripts are each oriented and replaced",
         [&](Fn& g) {
             // The shapes go from 1x5 to 1x4 by i, to 1x3 by j and to 1x2 by c. The index c is a
             // 2x1 column over a row, so it is turned into 1x2 itself and the outermost subscript
             // needs no reshape around it.
             Expr* inner = kivVal(g, g.read("v", g.mat(g.dbl, {1, 5})), {g.read("i", g.mat(g.int32, {4}))});
             Expr* middle = kivVal(g, inner, {g.read("j", g.mat(g.int32, {3}))});
             g.stmt(kivVal(g, middle, {g.read("c", g.mat(g.int32, {2, 1}))}));
         },
         // the row each inner subscript gives is read flat by the next one
         "matrixVal(reshape(matrixVal(reshape(matrixVal(reshape(v:double[1x5], 5:int32):double[5], i:int32[4]):double[4], "
         "4:int32):double[4], j:int32[3]):double[3], 3:int32):double[3], "
         "reshape(c:int32[2x1], {1, 2}:int32[2]):int32[1x2]):double[1x2];\n"},
    });
    {
        // in taint mode a failed check leaves the node as it was then: typed
        // by the subscript, its matrix read flat, not yet replaced
        Fn g;
        // The matrix is given as a place although the node is the value form, the same mistake
        // that stops the normal mode in the failure cases below.
        Expr* e = g.stmt(kivVal(g, g.place("v", g.mat(g.dbl, {1, 5})), {g.read("i", g.mat(g.int32, {3}))}));
        // This is the first prop call on g, so it is the one that sets taint mode; the calls below
        // get the same pass.
        KIVCGType t(g.ctx, g.prop(true).getPool());
        g.prop().propRHS(e, t);
        EXPECT_TRUE(g.prop().haveTaintingPayload());
        EXPECT_EQ(g.body(), "kivMatrixVal(reshapeRef(v:double[1x5]*, 5:int32):double[5]*, i:int32[3]):double[3]*;\n");
    }
    runFailures({
        {"a value subscript of a place",
         [&](Fn& g) { g.stmt(kivVal(g, g.place("A", g.mat(g.dbl, {3, 4})), {g.k(1), g.k(2)})); },
         "propType.isPointer() == isRef && !propType.isUnDefined()"},
        {"a vector index into a 1-by-1 matrix, both a row and a column",
         [&](Fn& g) { g.stmt(kivVal(g, g.read("s", g.mat(g.dbl, {1, 1})), {g.read("i", g.mat(g.int32, {3}))})); },
         "!(add_leading_1 && add_trailing_1)"},
    });
}

// ================================================================ products and transposes

TEST(PropMatrix, ProductsAndTransposes) {
    // a product has the element type construction gives it
    auto mm = [](Fn& g, Expr* a, Expr* b, Type* t = nullptr) {
        // The type given is that of an element, without a shape; the pass finds the shape from the
        // factors. In the complex case it is still double, and the rule itself has to make it
        // complex.
        return g.f->binaryE(OP::MATMUL, a, b, t ? t : g.dbl);
    };
    auto tr = [](Fn& g, Expr* a) { return g.typed(g.f->unaryE(OP::TRANSPOSE, a, nullptr)); };
    runCases({
        {"a row times a column is a scalar",
         [&](Fn& g) { g.stmt(mm(g, g.read("r", g.mat(g.dbl, {1, 3})), g.read("c", g.mat(g.dbl, {3, 1})))); },
         "matmul(r:double[1x3], c:double[3x1]):double;\n"},
        {"a matrix times a vector is a vector",
         [&](Fn& g) { g.stmt(mm(g, g.read("m", g.mat(g.dbl, {2, 3})), g.read("v", g.mat(g.dbl, {3})))); },
         "matmul(m:double[2x3], v:double[3]):double[2];\n"},
        {"2-by-3 times 3-by-4 is 2-by-4",
         [&](Fn& g) { g.stmt(mm(g, g.read("m", g.mat(g.dbl, {2, 3})), g.read("n", g.mat(g.dbl, {3, 4})))); },
         "matmul(m:double[2x3], n:double[3x4]):double[2x4];\n"},
        {"a scalar factor gives the matrix's shape (and the product becomes elementwise)",
         [&](Fn& g) { g.stmt(mm(g, g.read("x", g.dbl), g.read("n", g.mat(g.dbl, {3, 4})))); },
         "(x:double * n:double[3x4]):double[3x4];\n"},
        {"a product of void type takes the left factor's element type",
         [&](Fn& g) {
             g.stmt(mm(g, g.read("m", g.mat(g.int8, {2, 3})), g.read("n", g.mat(g.dbl, {3, 4})), g.f->voidT()));
         },
         "matmul(m:int8[2x3], n:double[3x4]):int8[2x4];\n"},
        {"a complex factor makes the product complex",
         [&](Fn& g) { g.stmt(mm(g, g.read("z", g.mat(g.cplx(g.dbl), {2, 3})), g.read("n", g.mat(g.dbl, {3, 4})))); },
         "matmul(z:complex<double>[2x3], n:double[3x4]):complex<double>[2x4];\n"},
        {"a vector transposed is a row",
         [&](Fn& g) { g.stmt(tr(g, g.read("v", g.mat(g.dbl, {5})))); }, "transpose(v:double[5]):double[1x5];\n"},
        {"a row transposed is a vector",
         [&](Fn& g) { g.stmt(tr(g, g.read("r", g.mat(g.dbl, {1, 5})))); }, "transpose(r:double[1x5]):double[5];\n"},
        {"2-by-3 transposed is 3-by-2",
         [&](Fn& g) { g.stmt(tr(g, g.read("m", g.mat(g.dbl, {2, 3})))); }, "transpose(m:double[2x3]):double[3x2];\n"},
        {"a scalar transposed is the scalar (and the transpose goes in the clean-up)",
         [&](Fn& g) { g.stmt(tr(g, g.read("x", g.dbl))); }, "x:double;\n"},
    });
    runRules({
        {"dynamic dimensions of a product keep their run-time sizes",
         [&](Fn& g) { return g.propagate(g.stmt(mm(g, g.read("d", g.dyn(g.dbl, {2, 3})), g.read("e", g.dyn(g.dbl, {3, 4}))))); },
         "matmul(d:double[<=2x<=3], e:double[<=3x<=4]):double[<=2x<=4];\n"
         "sizes vertcat(matrixVal(matrixDims(d:double[<=2x<=3]):int32[2], 0:int32):int32, "
         "matrixVal(matrixDims(e:double[<=3x<=4]):int32[2], 1:int32):int32):int32[2]"},
        {"a matrix with a dynamic first dimension times a vector",
         [&](Fn& g) { return g.propagate(g.stmt(mm(g, g.read("d", g.dyn(g.dbl, {2, 3})), g.read("v", g.mat(g.dbl, {3}))))); },
         "matmul(d:double[<=2x<=3], v:double[3]):double[<=2];\n"
         "sizes matrixVal(matrixDims(d:double[<=2x<=3]):int32[2], 0:int32):int32"},
        {"a dynamic transpose exchanges its run-time sizes",
         [&](Fn& g) { return g.propagate(g.stmt(tr(g, g.read("d", g.dyn(g.dbl, {2, 3}))))); },
         "transpose(d:double[<=2x<=3]):double[<=3x<=2];\n"
         "sizes vertcat(matrixVal(matrixDims(d:double[<=2x<=3]):int32[2], 1:int32):int32, "
         "matrixVal(matrixDims(d:double[<=2x<=3]):int32[2], 0:int32):int32):int32[2]"},
    });
    runFailures({
        {"a place as the left factor",
         [&](Fn& g) { g.stmt(g.f->binaryE(OP::MATMUL, g.place("m", g.mat(g.dbl, {2, 3})), g.read("n", g.mat(g.dbl, {3, 4})), g.dbl)); },
         "!lhsType.isUnDefined() && !lhsType.isPointer()"},
        {"a place as the right factor",
         [&](Fn& g) { g.stmt(g.f->binaryE(OP::MATMUL, g.read("m", g.mat(g.dbl, {2, 3})), g.place("n", g.mat(g.dbl, {3, 4})), g.dbl)); },
         "!rhsType.isUnDefined() && !rhsType.isPointer()"},
        {"two vectors",
         [&](Fn& g) { g.stmt(mm(g, g.read("u", g.mat(g.dbl, {3})), g.read("v", g.mat(g.dbl, {3})))); },
         "lhsType.getNumDimensions() == 2 || rhsType.getNumDimensions() == 2"},
        {"a matrix times a matrix of no dimensions",
         [&](Fn& g) { g.stmt(g.f->binaryE(OP::MATMUL, g.read("m", g.mat(g.dbl, {2, 3})), g.read("e", g.mat(g.dbl, {})), g.dbl)); },
         "rhsType.getNumDimensions() > 1"},
        {"a transpose of a place",
         [&](Fn& g) { g.stmt(g.f->unaryE(OP::TRANSPOSE, g.place("m", g.mat(g.dbl, {2, 3})), g.dbl)); }, "!inType.isPointer()"},
        {"a transpose of three dimensions",
         [&](Fn& g) { g.stmt(tr(g, g.read("B", g.mat(g.dbl, {2, 3, 4})))); }, "inType.getNumDimensions() <= 2"},
        {"a transpose of a matrix of no dimensions",
         [&](Fn& g) { g.stmt(g.f->unaryE(OP::TRANSPOSE, g.read("e", g.mat(g.dbl, {})), g.dbl)); },
         "inType.getNumDimensions() == 2"},
    });
}

// ================================================================ range vectors

TEST(PropMatrix, RangeVectors) {
    runCases({
        {"a range of constants has their element count",
         [](Fn& g) { g.stmt(g.range(g.k(0), g.k(1), g.k(4))); }, "rangeVector(0:int32, 1:int32, 4:int32):int32[5];\n"},
        {"a range from 1 by 1 to a symbolic size has that size",
         [](Fn& g) { g.stmt(g.range(g.k(1), g.k(1), g.nf().symbolicSizeExpr(CG::SymbolicSizeFactory(g.ctx).idSize("N")))); },
         "rangeVector(1:int32, 1:int32, N:int32):int32[N];\n"},
    });
    runRules({
        {"a range of one element keeps the end's scalar type",
         [](Fn& g) { return g.propagate(g.stmt(g.range(g.k(3), g.k(1), g.k(3)))); }, "rangeVector(3:int32, 1:int32, 3:int32):int32;\nsizes no run-time sizes"},
        {"a range of unknown length by the constant 1 is a dynamic vector of (end - start) + 1",
         [](Fn& g) { return g.propagate(g.stmt(g.range(g.k(0), g.k(1), g.read("n", g.int32)))); }, "rangeVector(0:int32, 1:int32, n:int32):int32[?];\n"
         "sizes ((n:int32 - 0:int32):int32 + 1:int32):int32"},
        {"by another step, of ((end - start) / step) + 1",
         [](Fn& g) { return g.propagate(g.stmt(g.range(g.k(0), g.read("s", g.int32), g.read("n", g.int32)))); },
         "rangeVector(0:int32, s:int32, n:int32):int32[?];\n"
         "sizes (((n:int32 - 0:int32):int32 /{wrap,floor} s:int32):int32 + 1:int32):int32"},
        {"by the constant 2",
         [](Fn& g) { return g.propagate(g.stmt(g.range(g.read("a", g.int32), g.k(2), g.read("n", g.int32)))); },
         "rangeVector(a:int32, 2:int32, n:int32):int32[?];\n"
         "sizes (((n:int32 - a:int32):int32 /{wrap,floor} 2:int32):int32 + 1:int32):int32"},
    });
}

// ================================================================ reshapes, expansions, dimensions, reductions

TEST(PropMatrix, ReshapesExpansionsDimensionsAndReductions) {
    runCases({
        {"a reshape has its declared shape over its operand's element type",
         [](Fn& g) { g.stmt(g.f->binaryE(OP::RESHAPE, g.read("v", g.mat(g.dbl, {6})), g.column({2, 3}), g.mat(g.int8, {2, 3}))); },
         "reshape(v:double[6], matrixCat<0>(2:int32, 3:int32):int32[2]):double[2x3];\n"},
        {"a reshape of a place is a place",
         [](Fn& g) {
             g.stmt(g.f->binaryE(OP::RESHAPE_REF, g.place("v", g.mat(g.dbl, {6})), g.column({2, 3}),
                                g.ptr(g.mat(g.dbl, {2, 3}))));
         },
         "reshapeRef(v:double[6]*, matrixCat<0>(2:int32, 3:int32):int32[2]):double[2x3]*;\n"},
        {"an expansion has the operand's element type in the node's shape",
         [](Fn& g) { g.stmt(g.f->unaryE(OP::MATRIX_EXPAND, g.read("a", g.int8), g.mat(g.dbl, {2, 3}))); },
         "matrixExpand(a:int8):int8[2x3];\n"},
        {"an expansion of a place designates a one-element matrix",
         [](Fn& g) { g.stmt(g.f->unaryE(OP::MATRIX_EXPAND_REF, g.place("a", g.int8), g.ptr(g.mat(g.dbl, {1, 1})))); },
         "matrixExpandRef(a:int8*):int8[1x1]*;\n"},
        {"the dimensions of a 2-by-3 matrix are a vector of two index values",
         [](Fn& g) { g.stmt(g.nf().matrixDimsValExpr(g.read("m", g.mat(g.dbl, {2, 3})), nullptr)); }, "matrixDims(m:double[2x3]):int32[2];\n"},
        {"the dimensions of a place are a place",
         [](Fn& g) { g.stmt(g.nf().matrixDimsRefExpr(g.place("d", g.dyn(g.dbl, {2, 3, 4})), nullptr)); }, "matrixDimsRef(d:double[<=2x<=3x<=4]*):int32[3]*;\n"},
        {"all and any of a complex matrix are a real boolean",
         [](Fn& g) {
             // Both reductions are built without a type, so the boolean in the print comes from
             // the pass. Two statements are made, hence the two lines in the expected text.
             g.stmt(g.f->unaryE(OP::ALL, g.read("z", g.mat(g.cplx(g.dbl), {2, 3})), nullptr));
             g.stmt(g.f->unaryE(OP::ANY, g.read("m", g.mat(g.dbl, {2, 3})), nullptr));
         },
         "all(z:complex<double>[2x3]):boolean;\nany(m:double[2x3]):boolean;\n"},
        {"the number of elements of a matrix is an index value, not the matrix's shape",
         [](Fn& g) { g.stmt(g.nf().matrixNumelValExpr(g.read("m", g.dyn(g.dbl, {2, 3})))); },
         "numel(m:double[<=2x<=3]):int32;\n"},
    });
    runRules({
        {"a dynamic reshape takes its run-time sizes from its dimensions operand",
         [](Fn& g) {
             Expr* parts[] = {g.read("n", g.int32), g.read("m", g.int32)};
             Expr* dims = g.nf().matrixVcatExpr(parts, 2, g.mat(g.int32, {2}));
             // The dimensions operand is already a vector with one entry for each dimension, so it
             // serves as the run-time sizes as it is. The bounds 2 and 3 come from the declared
             // type.
             return g.propagate(g.stmt(g.f->binaryE(OP::RESHAPE, g.read("v", g.dyn(g.dbl, {6})), dims, g.dyn(g.dbl, {2, 3}))));
         },
         "reshape(v:double[<=6], vertcat(n:int32, m:int32):int32[2]):double[<=2x<=3];\n"
         "sizes vertcat(n:int32, m:int32):int32[2]"},
        {"an expansion to a run-time size takes it",
         [](Fn& g) {
             // Built with a size operand, the expansion is a different node, printed as
             // matrixFill, and its run-time size is n. The bound 4 still comes from the declared
             // type.
             return g.propagate(g.stmt(g.nf().matrixExpandExpr(g.read("a", g.int8), g.read("n", g.int32), g.dyn(g.dbl, {4}))));
         },
         "matrixFill(a:int8, n:int32):int8[<=4];\nsizes n:int32"},
        {"an expansion to a dynamic type's shape has no size operand to take",
         [](Fn& g) { return g.propagate(g.stmt(g.f->unaryE(OP::MATRIX_EXPAND, g.read("a", g.int8), g.dyn(g.dbl, {4})))); },
         "matrixExpand(a:int8):int8[<=4];\nsizes no run-time sizes"},
    });
    runFailures({
        {"an expansion to a scalar type",
         [](Fn& g) { g.stmt(g.f->unaryE(OP::MATRIX_EXPAND, g.read("a", g.int8), g.dbl)); }, "propType.isMatrix()"},
        {"an expansion of a place to more than one element",
         [](Fn& g) { g.stmt(g.f->unaryE(OP::MATRIX_EXPAND_REF, g.place("a", g.int8), g.ptr(g.mat(g.dbl, {2, 3})))); },
         "propType.getMatrixSize() == 1"},
        {"an expansion of a matrix",
         [](Fn& g) { g.stmt(g.f->unaryE(OP::MATRIX_EXPAND, g.read("v", g.mat(g.dbl, {3})), g.mat(g.dbl, {2, 3}))); },
         "!(inType.isVoid() || inType.isUnTyped() || inType.isMatrix())"},
        {"an expansion of a place as a value",
         [](Fn& g) { g.stmt(g.f->unaryE(OP::MATRIX_EXPAND, g.place("a", g.int8), g.mat(g.dbl, {2, 3}))); },
         "inType.isPointer() == isRef"},
        {"all of a place",
         [](Fn& g) { g.stmt(g.f->unaryE(OP::ALL, g.place("m", g.mat(g.dbl, {2, 3})), g.boolean)); },
         "!propType.isUnDefined() && !propType.isPointer()"},
        // (a plain assertion: taint mode stops there too)
        {"a dynamic reshape without its dimensions operand",
         [](Fn& g) { g.stmt(g.f->unaryE(OP::RESHAPE, g.read("v", g.dyn(g.dbl, {6})), g.dyn(g.dbl, {2, 3}))); },
         "An input port of the node is empty."},
    });
    // A dynamic reshape whose run-time size is not of an integer type (the
    // construction interface takes any value as a size): the run-time sizes
    // refuse it, a plain check that stops taint mode as well.
    struct SizeCase {
        char const* what;
        // A type belongs to the context of one Fn, so the table holds functions that make the type
        // for the Fn at hand. They are plain function pointers, and the lambdas below therefore
        // cannot capture anything.
        Type* (*dims)(Fn&);
        char const* file;
        char const* condition;
    } const sizes[] = {
        {"a boolean", [](Fn& g) { return g.boolean; }, "size_propagation\\detail\\dynamic_sizes_utils",
         "CG::IntegerType::isa(aType)"},
        {"a vector of booleans", [](Fn& g) { return g.mat(g.boolean, {2}); },
         "size_propagation\\detail\\dynamic_sizes_smallimpl", "smt != 0 && CG::IntegerType::isa(smt->base())"},
    };
    for (SizeCase const& c : sizes) {
        // Both modes must stop with the same condition and file. A new Fn is made for each,
        // because the mode is fixed once its pass exists.
        for (bool taintMode : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (taintMode ? " in taint mode" : ""));
            Fn g;
            // The local n is the dimensions operand, and its boolean type is the wrong one. A
            // single value and a vector are refused in different files, which is why the table
            // names the file for each.
            g.stmt(g.f->binaryE(OP::RESHAPE, g.read("v", g.dyn(g.dbl, {6})), g.read("n", c.dims(g)),
                                g.dyn(g.dbl, {2, 3})));
            testhost::Failure const failure = testhost::failureOf([&] { g.run(taintMode); });
            EXPECT_EQ(failure.message, c.condition);
            EXPECT_EQ(failure.file, c.file);
        }
    }
}

}  // namespace
