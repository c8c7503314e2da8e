// Size propagation of concatenations: along a dimension (horizontal,
// vertical, general) and of vectors into a row.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "support/failure.hpp"

namespace {

using CG::Expr;
using CG::OP;
using CG::Size64;
using CG::Type;
using KIVCG::KIVCGType;
using KIVCG::PropagateSizes;
using testhost::failureMessage;
using testhost::failureOf;

// function r() with a facade on it; the case adds one expression statement
// holding the concatenation, over reads of new locals.
struct Env {
    // Each case gets an Env of its own, with its own context, so locals of the same name in
    // different cases do not meet. Function r has no inputs; operands come from locals created by
    // read().
    Env() : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)) {
        fcn = CG::cg_fcn_create_start2(module, "r");
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
        dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
    }
    // The facade goes first because it was built on a function that lives in the context destroyed
    // next.
    ~Env() {
        delete f;
        cg_ctx_destroy(ctx);
    }
    Env(Env const&) = delete;
    Env& operator=(Env const&) = delete;

    // Builds a static matrix, one entry per dimension: {4} is the vector double[4] and {1, 4} the
    // row double[1x4], a difference the vector concatenation rules depend on.
    Type* mat(std::vector<int64_t> const& sizes) {
        std::vector<Size64> s;
        for (int64_t n : sizes) s.push_back(Size64(n));
        return f->staticMatrixT(dbl, s.data(), static_cast<unsigned>(s.size()));
    }
    // A dynamic matrix with these upper bounds (negative: unknown); every
    // dimension is dynamic.
    Type* dyn(std::vector<int64_t> const& bounds) {
        std::vector<Size64> s;
        for (int64_t n : bounds) s.push_back(n < 0 ? Size64::unknown() : Size64(n));
        // The flags cover eight dimensions and the call is told how many to use, so bounds must
        // not have more than eight entries.
        bool flags[8] = {true, true, true, true, true, true, true, true};
        return f->typeFactory().dynamicMatrixType(dbl, s.data(), flags, static_cast<unsigned>(s.size()), true,
                                                  nullptr);
    }
    // For dimensions that are names or expressions. The matrix is still static: its sizes are
    // fixed, just not known as numbers, and it prints for example as double[NxM].
    Type* sym(std::vector<CG::SymbolicSize*> const& dims) {
        return f->typeFactory().customStaticMatrixType(dbl, dims.data(), static_cast<unsigned>(dims.size()), true,
                                                       nullptr, false, false);
    }
    CG::SymbolicSize* named(char const* name) { return CG::SymbolicSizeFactory(ctx).idSize(name); }
    CG::SymbolicSize* size(int64_t n) { return CG::SymbolicSizeFactory(ctx).size64(n); }

    // The value of a new local.
    Expr* read(char const* name, Type* type) { return f->derefE(f->varE(f->localV(name, type))); }
    // A concatenation along dimension d (1 horizontal, 0 vertical, any other
    // a general one), or a vector concatenation, typed by the IR.
    Expr* cat(int d, std::vector<Expr*> const& in) {
        // Dimensions 1 and 0 have operators of their own that imply the dimension; a general
        // concatenation carries it as a parameter and needs a different factory call. The null
        // type leaves it to the IR to type the new node.
        OP const op = d == 1 ? OP::HORZCAT : d == 0 ? OP::VERTCAT : OP::MATRIX_CAT;
        if (op == OP::MATRIX_CAT)
            return f->nodeFactory().matrixCatExpr(d, in.data(), static_cast<unsigned>(in.size()), nullptr);
        return f->nodeFactory().opExpr(op, in.data(), static_cast<unsigned>(in.size()), nullptr);
    }
    Expr* vcat(std::vector<Expr*> const& in) {
        return f->nodeFactory().opExpr(OP::VECTOR_CAT, in.data(), static_cast<unsigned>(in.size()), nullptr);
    }
    // Wraps the expression as a statement at the end of the body, which makes it reachable for the
    // pass and visible in body().
    CG::SeseStmt* stmt(Expr* e) {
        CG::SeseStmt* s = f->exprS(e);
        f->cfg()->insertStmt(f->cfg()->endEdge(), s);
        return s;
    }

    // The body of r, typed, one statement a line.
    std::string body() {
        std::string out;
        for (CG::StmtIterator it(fcn->cfg()); !it.done(); ++it) out += CG::printStmt(*it, 0, CG::PrintMode::Typed);
        return out;
    }

    // Declared ahead of module because the constructor's initializers run in this order and module
    // is created from the context.
    CG_Ctx* ctx;
    CG::Scope* module;
    CG::Fcn* fcn;
    CG::SimpleConstructionFacade* f;
    Type* dbl;
};

std::string typed(Expr* e) { return CG::printExpr(e, CG::PrintMode::Typed); }

// build returns the concatenation without inserting it, and the test adds it with stmt(). What
// expected holds depends on the test: the body after the whole pass, or the body followed by the
// run-time sizes.
struct Case {
    char const* name;
    std::function<Expr*(Env&)> build;  // the concatenation
    char const* expected;
};

// ================================================================ the pass over a function

// The whole pass: the rules, then the clean-up, which makes horizontal,
// vertical and vector concatenations general ones along their dimension
// and lets a single-input one give way to its operand.
TEST(PropConcat, ShapesOfConcatenationsAfterThePass) {
    // Sizes along the concatenated dimension add up, as in 1 + 3 = 4 for the first row and 3 + 3 =
    // 6 for the second. The other dimensions must agree, and later operands that do not match the
    // result are wrapped in a reshape.
    std::vector<Case> const cases = {
        {"horizontally, a scalar and a 1-by-3 row give 1-by-4",
         [](Env& e) { return e.cat(1, {e.read("s", e.dbl), e.read("v", e.mat({1, 3}))}); },
         "matrixCat<1>(s:double, v:double[1x3]):double[1x4];\n"},
        {"vertically, a 3-vector and a 3-by-1 column give 6-by-1: the vector counts as 3-by-1",
         [](Env& e) { return e.cat(0, {e.read("a", e.mat({3})), e.read("b", e.mat({3, 1}))}); },
         "matrixCat<0>(a:double[3], b:double[3x1]):double[6x1];\n"},
        {"vertically, scalars make a column",
         [](Env& e) { return e.cat(0, {e.read("s", e.dbl), e.read("t", e.dbl), e.read("u", e.dbl)}); },
         "matrixCat<0>(s:double, t:double, u:double):double[3];\n"},
        {"along dimension 2, two 2-by-2 matrices give 2-by-2-by-2",
         [](Env& e) { return e.cat(2, {e.read("a", e.mat({2, 2})), e.read("b", e.mat({2, 2}))}); },
         "matrixCat<2>(a:double[2x2], b:double[2x2]):double[2x2x2];\n"},
        {"an operand of fewer dimensions counts as padded with ones",
         [](Env& e) { return e.cat(2, {e.read("a", e.mat({2})), e.read("b", e.mat({2, 1, 3}))}); },
         "matrixCat<2>(a:double[2], b:double[2x1x3]):double[2x1x4];\n"},
        {"symbolic sizes add along the dimension",
         [](Env& e) {
             // Both operands share one symbol for dimension 0, so their row sizes are known to
             // agree and no reshape appears. The columns M and 2 add to the expression M+2.
             CG::SymbolicSize* n = e.named("N");
             return e.cat(1, {e.read("a", e.sym({n, e.named("M")})), e.read("b", e.sym({n, e.size(2)}))});
         },
         "matrixCat<1>(a:double[NxM], b:double[Nx2]):double[Nx(M+2)];\n"},
        {"an operand after the first whose other sizes are not the result's is reshaped to them",
         [](Env& e) {
             // N and M are different symbols, so equality cannot be shown. The result takes N from
             // the first operand, and the second is reshaped from Mx2 to Nx2; the columns give 3 +
             // 2 = 5.
             return e.cat(1, {e.read("a", e.sym({e.named("N"), e.size(3)})),
                              e.read("b", e.sym({e.named("M"), e.size(2)}))});
         },
         "matrixCat<1>(a:double[Nx3], reshape(b:double[Mx2], matrixCat<0>(N:int32, 2:int32):int32[2]):double[Nx2]):"
         "double[Nx5];\n"},
        {"horizontally, a static 2-by-3 and a dynamic 2-by-(up to 5) give 2-by-(up to 8), dimension 0 static",
         [](Env& e) { return e.cat(1, {e.read("a", e.mat({2, 3})), e.read("b", e.dyn({2, 5}))}); },
         "matrixCat<1>(a:double[2x3], b:double[<=2x<=5]):double[2x<=8];\n"},
        {"every operand dynamic in a dimension: the smallest bound",
         [](Env& e) { return e.cat(1, {e.read("a", e.dyn({4, 2})), e.read("b", e.dyn({3, 5}))}); },
         "matrixCat<1>(a:double[<=4x<=2], b:double[<=3x<=5]):double[<=3x<=7];\n"},
        {"an unknown bound counts as smallest; a later operand of a known one is reshaped to it, by its own "
         "run-time sizes (the first operand is not looked at)",
         [](Env& e) {
             // Dimension 0 has the bounds 4, unknown and 3, and the result is unknown. Operand c,
             // with its known bound 3, is reshaped to the unknown one, while a keeps its 4 because
             // it comes first. Dimension 1 adds up to 2 + 5 + 1 = 8.
             return e.cat(1, {e.read("a", e.dyn({4, 2})), e.read("b", e.dyn({-1, 5})), e.read("c", e.dyn({3, 1}))});
         },
         "matrixCat<1>(a:double[<=4x<=2], b:double[?x<=5], reshape(c:double[<=3x<=1], matrixDims(c:double[<=3x<=1]):"
         "int32[2]):double[?x<=1]):double[?x<=8];\n"},
        {"some operand static in a dimension: the first such operand's size, static",
         [](Env& e) {
             // In dimension 0 the static 3 of b beats the dynamic bounds 4 and 2, even though 2 is
             // smaller. Operand c then differs from the result and is reshaped to <=3 by <=1,
             // still dynamic, and the columns give 2 + 5 + 1 = 8.
             return e.cat(1, {e.read("a", e.dyn({4, 2})), e.read("b", e.mat({3, 5})), e.read("c", e.dyn({2, 1}))});
         },
         "matrixCat<1>(a:double[<=4x<=2], b:double[3x5], reshape(c:double[<=2x<=1], matrixDims(c:double[<=2x<=1]):"
         "int32[2]):double[<=3x<=1]):double[3x<=8];\n"},
        {"a static operand of a symbolic size lends it to a dynamic result",
         [](Env& e) {
             // The static N replaces the dynamic bound 4 in dimension 0. Dimension 1 stays dynamic
             // because one operand is, with the bound 2 + 3 = 5.
             return e.cat(1, {e.read("a", e.dyn({4, 2})), e.read("b", e.sym({e.named("N"), e.size(3)}))});
         },
         "matrixCat<1>(a:double[<=4x<=2], b:double[Nx3]):double[Nx<=5];\n"},
        {"a vector concatenation of a scalar, a 4-vector and a 1-by-2 row gives 1-by-7; the vector is reshaped",
         [](Env& e) { return e.vcat({e.read("s", e.dbl), e.read("v", e.mat({4})), e.read("w", e.mat({1, 2}))}); },
         "matrixCat<1>(s:double, reshape(v:double[4], {1, 4}:int32[2]):double[1x4], w:double[1x2]):double[1x7];\n"},
        {"a matrix of several rows, or of three dimensions, is reshaped to the row of its elements",
         [](Env& e) {
             // Element counts become row lengths: 2 x 3 = 6, the scalar 1, and 1 x 2 x 2 = 4,
             // together 11. The last operand has a first dimension of 1 but is reshaped all the
             // same, because its rank is not 2.
             return e.vcat({e.read("m", e.mat({2, 3})), e.read("s", e.dbl), e.read("c", e.mat({1, 2, 2}))});
         },
         "matrixCat<1>(reshape(m:double[2x3], {1, 6}:int32[2]):double[1x6], s:double, reshape(c:double[1x2x2], "
         "{1, 4}:int32[2]):double[1x4]):double[1x11];\n"},
        {"a vector of one element, or none, is not reshaped",
         [](Env& e) { return e.vcat({e.read("u", e.mat({1})), e.read("v", e.mat({0})), e.read("w", e.mat({2}))}); },
         "matrixCat<1>(u:double[1], v:double[0], reshape(w:double[2], {1, 2}:int32[2]):double[1x2]):double[1x3];\n"},
        {"a dynamic vector concatenation is a row of dynamic length; a dynamic vector is reshaped by its run-time "
         "length",
         [](Env& e) { return e.vcat({e.read("s", e.dbl), e.read("v", e.dyn({4}))}); },
         "matrixCat<1>(s:double, reshape(v:double[<=4], matrixCat<0>(1:int32, matrixVal(matrixDims(v:double[<=4]):"
         "int32[1], 0:int32):int32):int32[2]):double[1x<=4]):double[1x<=5];\n"},
        {"a single-input concatenation has its operand's type and gives way to it",
         [](Env& e) { return e.cat(1, {e.read("b", e.dyn({2, 5}))}); },
         "b:double[<=2x<=5];\n"},
        {"a single-input vector concatenation likewise",
         [](Env& e) { return e.vcat({e.read("v", e.mat({4}))}); },
         "v:double[4];\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Env e;
        e.stmt(c.build(e));
        // A raised failure becomes a value here, so one failing case is reported under its name
        // and the loop continues. When nothing was raised, the message is "<no failure>".
        testhost::Failure const failure = failureOf([&] {
            // Recursion is on, unlike in the clean-up tests, so operand types are propagated
            // before the concatenation's own rule uses them.
            PropagateSizes pass(e.fcn, true, nullptr, false);
            pass.apply();
        });
        EXPECT_EQ(failure.message, "<no failure>");
        EXPECT_EQ(e.body(), c.expected);
    }
}

// ================================================================ run-time sizes

// The concatenation propagated by the pass's dispatch; the typed print of
// the body, then the run-time sizes of the result ("sizes: " and their
// expression).
TEST(PropConcat, TheRunTimeSizesOfADynamicResult) {
    std::vector<Case> const cases = {
        {"a static and a dynamic operand: dimension 0 from the static one, dimension 1 the sum of the sizes",
         [](Env& e) { return e.cat(1, {e.read("a", e.mat({2, 3})), e.read("b", e.dyn({2, 5}))}); },
         "horzcat(a:double[2x3], b:double[<=2x<=5]):double[2x<=8];\n"
         "sizes: vertcat(2:int32, (3:int32 + matrixVal(matrixDims(b:double[<=2x<=5]):int32[2], 1:int32):int32):"
         "int32):int32[2]"},
        {"the sum covers the static operands before the first dynamic one",
         [](Env& e) {
             // The static columns 1 and 2 in front of the dynamic operand are already added up in
             // the expected sizes, as the single constant 3, and c's run-time column count is
             // added to it.
             return e.cat(1, {e.read("a", e.mat({2, 1})), e.read("b", e.mat({2, 2})), e.read("c", e.dyn({2, 3}))});
         },
         "horzcat(a:double[2x1], b:double[2x2], c:double[<=2x<=3]):double[2x<=6];\n"
         "sizes: vertcat(2:int32, (3:int32 + matrixVal(matrixDims(c:double[<=2x<=3]):int32[2], 1:int32):int32):"
         "int32):int32[2]"},
        {"a dynamic first operand: a dimension static in a later one takes its size, the first operand's run-time "
         "size stays",
         [](Env& e) { return e.cat(1, {e.read("a", e.dyn({2, 3})), e.read("b", e.mat({2, 2}))}); },
         "horzcat(a:double[<=2x<=3], b:double[2x2]):double[2x<=5];\n"
         "sizes: vertcat(matrixVal(matrixDims(a:double[<=2x<=3]):int32[2], 0:int32):int32, "
         "(matrixVal(matrixDims(a:double[<=2x<=3]):int32[2], 1:int32):int32 + 2:int32):int32):int32[2]"},
        {"a vector concatenation: one row, the sum of the operands' lengths",
         [](Env& e) { return e.vcat({e.read("s", e.dbl), e.read("v", e.dyn({4})), e.read("w", e.mat({1, 2}))}); },
         "vectorCat(s:double, reshape(v:double[<=4], vertcat(1:int32, matrixVal(matrixDims(v:double[<=4]):int32[1], "
         "0:int32):int32):int32[2]):double[1x<=4], w:double[1x2]):double[1x<=7];\n"
         "sizes: vertcat(1:int32, ((1:int32 + matrixVal(matrixDims(v:double[<=4]):int32[1], 0:int32):int32):int32 + "
         "2:int32):int32):int32[2]"},
        {"a vector concatenation led by a dynamic vector: its run-time length moves to dimension 1",
         [](Env& e) { return e.vcat({e.read("v", e.dyn({4})), e.read("s", e.dbl)}); },
         "vectorCat(reshape(v:double[<=4], vertcat(1:int32, matrixVal(matrixDims(v:double[<=4]):int32[1], 0:int32):"
         "int32):int32[2]):double[1x<=4], s:double):double[1x<=5];\n"
         "sizes: vertcat(1:int32, (matrixVal(matrixDims(v:double[<=4]):int32[1], 0:int32):int32 + 1:int32):int32):"
         "int32[2]"},
        {"a vector concatenation of a dynamic matrix of several rows: its elements as a row of its run-time "
         "element count",
         [](Env& e) { return e.vcat({e.read("m", e.dyn({2, 3})), e.read("s", e.dbl)}); },
         "vectorCat(reshape(m:double[<=2x<=3], vertcat(1:int32, (matrixVal(matrixDims(m:double[<=2x<=3]):int32[2], "
         "0:int32):int32 * matrixVal(matrixDims(m:double[<=2x<=3]):int32[2], 1:int32):int32):int32):int32[2]):"
         "double[1x<=6], s:double):double[1x<=7];\n"
         "sizes: vertcat(1:int32, ((matrixVal(matrixDims(m:double[<=2x<=3]):int32[2], 0:int32):int32 * "
         "matrixVal(matrixDims(m:double[<=2x<=3]):int32[2], 1:int32):int32):int32 + 1:int32):int32):int32[2]"},
        {"a vector concatenation led by a dynamic row keeps the row's run-time dimension 0",
         [](Env& e) { return e.vcat({e.read("r", e.dyn({1, 4})), e.read("s", e.dbl)}); },
         "vectorCat(r:double[<=1x<=4], s:double):double[1x<=5];\n"
         "sizes: vertcat(matrixVal(matrixDims(r:double[<=1x<=4]):int32[2], 0:int32):int32, "
         "(matrixVal(matrixDims(r:double[<=1x<=4]):int32[2], 1:int32):int32 + 1:int32):int32):int32[2]"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Env e;
        // The node is kept in a variable because it is inserted into the body for printing and
        // also handed directly to the pass below.
        Expr* cat = c.build(e);
        e.stmt(cat);
        std::string result;
        testhost::Failure const failure = failureOf([&] {
            PropagateSizes pass(e.fcn, true, nullptr, false);
            // propType takes the pass's pool, so it is declared after the pass and is destroyed
            // ahead of it.
            KIVCGType propType(e.ctx, pass.getPool());
            // Runs the rule for this one expression, without the clean-up phase. That is why the
            // expected text still shows horzcat, vertcat and vectorCat where the test above has
            // matrixCat.
            pass.propRHS(cat, propType);
            // The size expression is built with the pass's node factory and printed right away,
            // inside the lambda, as both the pass and propType end with it. It is printed
            // separately because it is not part of the body.
            result = e.body() + "sizes: " + typed(propType.dynamicSizes().sizeExpr(pass.nodeFact()));
        });
        EXPECT_EQ(failure.message, "<no failure>");
        EXPECT_EQ(result, c.expected);
    }
}

// ================================================================ checks

// In taint mode an operand that fails a check stops the rule: the
// concatenation keeps the type and the inputs it had.
TEST(PropConcat, AConcatenationWithoutOperandsStopsAtItsEmptyPort) {
    for (OP op : {OP::HORZCAT, OP::VERTCAT, OP::MATRIX_CAT, OP::VECTOR_CAT}) {
        SCOPED_TRACE(CG::opName(op));
        // An empty port raises the same failure in both modes: taint mode does not turn it into a
        // recorded one, in contrast to the failed operand in the next test.
        for (bool taintMode : {false, true}) {
            Env e;
            // The type is given explicitly here, since without operands there is nothing to derive
            // one from.
            e.stmt(e.f->nodeFactory().opExpr(op, nullptr, 0, e.mat({1, 2})));
            testhost::Failure const failure = failureOf([&] {
                PropagateSizes pass(e.fcn, true, nullptr, taintMode);
                pass.apply();
            });
            EXPECT_EQ(failure.message, "An input port of the node is empty.");
            EXPECT_EQ(failure.file, "utils\\kivcg_prop");
        }
    }
}

TEST(PropConcat, AFailedOperandLeavesTheConcatenationAsItWas) {
    // Horizontal and vector concatenations are checked separately because the operator decides
    // which rule runs.
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector concatenation" : "horizontal concatenation");
        Env e;
        // the conjugate of a place fails its check
        Expr* refused = e.f->nodeFactory().unaryExpr(OP::CONJ, e.f->varE(e.f->localV("p", e.dbl)), e.dbl);
        // The refused operand stands in the middle, so one good operand comes before the failure
        // and one after it. This would reveal a rule that had already changed the node by the time
        // it stopped.
        std::vector<Expr*> const in = {e.read("a", e.mat({1, 2})), refused, e.read("b", e.dyn({1, 3}))};
        // The type 1x9 cannot come out of the rule, as the operands reach at most 2 + 1 + 3 = 6
        // columns. If it is still there afterwards, the type was really left alone and not
        // computed anew.
        Expr* cat = e.f->nodeFactory().opExpr(vector ? OP::VECTOR_CAT : OP::HORZCAT, in.data(), 3, e.mat({1, 9}));
        e.stmt(cat);
        std::string const before = typed(cat);
        PropagateSizes pass(e.fcn, true, nullptr, true);
        KIVCGType propType(e.ctx, pass.getPool());
        // Called without failureOf because in taint mode the failure is expected to be recorded,
        // not raised; an exception here would fail the test by itself.
        pass.propRHS(cat, propType);
        EXPECT_TRUE(pass.haveTaintingPayload());
        // The typed print covers the operator, its inputs and the types, so a reshape wrapped
        // around a or b would show as well.
        EXPECT_EQ(typed(cat), before);
    }
}

// The restriction of the non-concatenated sizes takes two matrices of one
// rank, concatenated along a dimension they have.
TEST(PropConcat, TheRestrictionOfBoundsRefusesOperandsItCannotCompare) {
    // message is the text of the condition that must fail, and run calls restrictCatDims with
    // arguments that break it.
    struct Failing {
        char const* message;
        std::function<void(Env&, PropagateSizes&)> run;
    };
    std::vector<Failing> const cases = {
        {"propType.isMatrix()",
         [](Env& e, PropagateSizes& p) {
             // The first argument is the type being restricted and the second the one restricting
             // it. Here the first is a scalar; the next row swaps the roles, so each of the two
             // checks is reached on its own.
             KIVCGType t(e.dbl);
             p.restrictCatDims(t, KIVCGType(e.mat({2, 2})), 1);
         }},
        {"restrictionType.isMatrix()",
         [](Env& e, PropagateSizes& p) {
             KIVCGType t(e.mat({2, 2}));
             p.restrictCatDims(t, KIVCGType(e.dbl), 1);
         }},
        {"numDims == restrictionType.getNumDimensions()",
         [](Env& e, PropagateSizes& p) {
             // Both are matrices, so the first two checks hold and the ranks, 2 against 3, are
             // what differs.
             KIVCGType t(e.mat({2, 2}));
             p.restrictCatDims(t, KIVCGType(e.mat({2, 2, 2})), 1);
         }},
        {"catenationDimension < numDims",
         [](Env& e, PropagateSizes& p) {
             // Dimensions count from 0, so a matrix of rank 2 has 0 and 1, and 2 is the first
             // value out of range. A general concatenation may add a dimension, as the 2-by-2-by-2
             // case above shows, but this method requires one that exists already.
             KIVCGType t(e.mat({2, 2}));
             p.restrictCatDims(t, KIVCGType(e.mat({2, 2})), 2);
         }},
    };
    for (Failing const& c : cases) {
        SCOPED_TRACE(c.message);
        Env e;
        PropagateSizes pass(e.fcn, true, nullptr, false);
        testhost::Failure const failure = failureOf([&] { c.run(e, pass); });
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.file, "utils\\kivcg_prop");
    }
    // an unknown bound wins, in every dimension but the concatenated one
    Env e;
    PropagateSizes pass(e.fcn, true, nullptr, false);
    // Dimension 0 combines 4 with an unknown bound and becomes unknown. Dimension 1 is the
    // concatenated one, so it keeps 3 although the other type is unknown there. Dimension 2 takes
    // the smaller of 2 and 5, giving [?x<=3x<=2].
    KIVCGType t(e.dyn({4, 3, 2}));
    pass.restrictCatDims(t, KIVCGType(e.dyn({-1, -1, 5})), 1);
    EXPECT_EQ(CG::printType(t.convert(), CG::PrintMode::Typed), "double[?x<=3x<=2]");
}

}  // namespace
