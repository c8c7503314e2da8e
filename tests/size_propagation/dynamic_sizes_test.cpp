// Run-time size descriptions: their representations as they are built,
// concatenated, sliced and transposed; the size expressions they produce;
// and every check a caller can reach.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bvcg/bvcg_dynamicsizes.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "support/failure.hpp"
#include "support/test_host.hpp"

namespace {

using BVCG::DynamicSizes;
using Sizes = std::vector<DynamicSizes>;

// Dims expressions read from locals of the test function:
//   A, B    int32
//   E2      int32[2]
//   E3      int32[3]
//   D       double, D2 double[2], D3 double[3]
//   DM      a dynamic matrix of int32
//   SYM     a static matrix of int32 of a symbolic length
class DynamicSizesTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so every test starts with its own host and
    // expressions that no other test has used. D, D2, D3, DM and SYM are there to be refused: only
    // the failed checks build descriptions from them, while A, B, E2 and E3 are the valid inputs
    // everywhere.
    DynamicSizesTest() {
        CG::Type* int32 = f()->sint32T();
        CG::Type* dbl = f()->doubleT();
        A = read("A", int32);
        B = read("B", int32);
        E2 = read("E2", vectorOf(int32, 2));
        E3 = read("E3", vectorOf(int32, 3));
        D = read("D", dbl);
        D2 = read("D2", vectorOf(dbl, 2));
        D3 = read("D3", vectorOf(dbl, 3));
        CG::Size64 bound(4);
        bool dynamic = true;
        // One dimension with bound 4 and its dynamic flag set. As a dims expression this type is
        // turned away by the same integer check that refuses the scalar D, not by the check on
        // element counts.
        DM = read("DM", f()->typeFactory().dynamicMatrixType(int32, &bound, &dynamic, 1, true, nullptr));
        CG::SymbolicSize* n = CG::SymbolicSizeFactory(host.ctx()).idSize("n");
        // Its element type is a valid integer and the type is static, so what makes it unusable is
        // the length alone: the failure it provokes is the one about a known number of elements.
        SYM = read("SYM", f()->typeFactory().customStaticMatrixType(int32, &n, 1, true, nullptr, false, false));
    }

    CG::FixptConstructionFacade* f() const { return host.facade(); }
    CG::Type* vectorOf(CG::Type* t, int64_t n) const { return f()->typeFactory().vectorType(t, n, true, nullptr); }
    // Every expression made here is also entered in names, which is what lets text() write it by
    // name. An expression built some other way would show up in the expected strings as a raw
    // address that changes from run to run.
    CG::Expr* read(char const* name, CG::Type* t) {
        CG::Expr* e = f()->derefE(f()->varE(f()->localV(name, t)));
        names.emplace_back(addressOf(e), name);
        return e;
    }
    // The address has to be spelled exactly as debugStringify spells it, since text() finds it by
    // plain string search.
    static std::string addressOf(CG::Expr const* e) {
        std::ostringstream os;
        os << static_cast<void const*>(e);
        return os.str();
    }

    // debugStringify with the addresses of the dims expressions written as
    // their names.
    std::string text(DynamicSizes const& d) const {
        // With A at some address p, "{Small Expr = p(0)*1}" becomes "{Small Expr = A(0)*1}". Each
        // name is searched for until no occurrence is left, because one description can mention
        // the same expression several times, as the concatenation of k1 and k2 does with A.
        std::string s = BVCG::debugStringify(d);
        for (auto const& n : names)
            for (std::size_t at = s.find(n.first); at != std::string::npos; at = s.find(n.first, at))
                s.replace(at, n.first.size(), n.second);
        return s;
    }

    // The sizes as the printer writes them, with their type.
    static std::string printed(CG::Expr const* e) { return CG::printExpr(e) + " : " + CG::printType(e->type()); }

    testhost::TestHost host;
    // Pairs of address text and readable name, filled by read() and used by text().
    std::vector<std::pair<std::string, std::string>> names;
    CG::Expr* A;
    CG::Expr* B;
    CG::Expr* E2;
    CG::Expr* E3;
    CG::Expr* D;
    CG::Expr* D2;
    CG::Expr* D3;
    CG::Expr* DM;
    CG::Expr* SYM;
};

// ---------------------------------------------------------------- slicing, concatenation, transposition

TEST_F(DynamicSizesTest, OperationsOnEveryPairOfRepresentations) {
    // One description of each representation:
    DynamicSizes const inv;                                        // invalid
    DynamicSizes const o1 = DynamicSizes::ones(1);                 // small, ones
    DynamicSizes const o2 = DynamicSizes::ones(2);
    DynamicSizes const o3 = DynamicSizes::ones(3);                 // normalized, leading ones only
    DynamicSizes const sa(A);                                      // small, one slice of width 1
    DynamicSizes const sb(B);
    DynamicSizes const se2(E2);                                    // small, one slice of width 2
    DynamicSizes const k1 = BVCG::concat(o1, sa);                  // small, 1 then a slice
    DynamicSizes const k2 = BVCG::concat(sa, o1);                  // small, a slice then 1
    DynamicSizes const k4(std::vector<CG::Expr*>{A, B});           // small, two slices
    DynamicSizes const n3(E3);                                     // normalized, one item
    // Six dimensions: index 0 is the leading 1, indices 1 to 3 are the elements of E3, and indices
    // 4 and 5 are the trailing ones. The slices in the table below are easiest to check against
    // this layout.
    DynamicSizes const n6 = BVCG::concat(BVCG::concat(o1, n3), o2);  // 1, E3[0..2], 1, 1
    // Five dimensions in two items: A at index 0, its trailing 1 at index 1, and E3 at indices 2
    // to 4. It serves the slices that start in, skip or cross an item boundary.
    DynamicSizes const m = BVCG::concat(k2, n3);                   // A, 1, E3[0..2]

    using Op = std::function<DynamicSizes(Sizes const&)>;
    Op const cat = [](Sizes const& s) { return BVCG::concat(s[0], s[1]); };
    // An empty list is accepted and gives the invalid description, not a failure, and a list of
    // one gives that element back in its own representation.
    Op const all = [](Sizes const& s) { return DynamicSizes::concatAll(s); };
    // The result has two dimensions at most: index 1 comes first, then index 0. For n3 that is
    // E3[1], E3[0]. For n6 it is E3[0] followed by the leading 1, which then becomes a trailing
    // one of the item, hence 1^1.
    Op const transpose = [](Sizes const& s) { return s[0].transpose(); };
    // Start and count are captured by value because the returned operation runs later, in the loop
    // over the cases. The second argument is a number of dimensions, not an end index.
    auto slice = [](unsigned start, unsigned n) -> Op {
        return [=](Sizes const& s) { return s[0].slice(start, n); };
    };

    // The texts in before must match in one by one, in the same order. They are compared both
    // before and after the operation runs.
    struct Case {
        char const* what;
        Sizes in;
        Op op;
        std::vector<char const*> before;
        char const* after;
    };
    // In these texts 1^n is a run of n ones, and Expr = X(s)*w means w elements of X starting at
    // element s. A normalized description gives its leading ones, then items that each pair a
    // slice with the ones after it. So "Leading = 1, Items=[(Expr = E3(0)*3, 1^2), ]" stands for
    // 1, E3[0], E3[1], E3[2], 1, 1.
    char const* const kInv = "{Invalid}";
    char const* const kO1 = "{Small 1^1}";
    char const* const kO2 = "{Small 1^2}";
    char const* const kO3 = "{Leading = 3, Items=[]}";
    char const* const kA = "{Small Expr = A(0)*1}";
    char const* const kB = "{Small Expr = B(0)*1}";
    char const* const kE2 = "{Small Expr = E2(0)*2}";
    char const* const kK1 = "{Small 1, Expr = A(0)*1}";
    char const* const kK2 = "{Small Expr = A(0)*1, 1}";
    char const* const kK4 = "{Small Expr = A(0)*1, Expr = B(0)*1}";
    char const* const kN3 = "{Leading = 0, Items=[(Expr = E3(0)*3, 1^0), ]}";
    char const* const kN6 = "{Leading = 1, Items=[(Expr = E3(0)*3, 1^2), ]}";
    char const* const kM = "{Leading = 0, Items=[(Expr = A(0)*1, 1^1), (Expr = E3(0)*3, 1^0), ]}";
    // Worked example for slicing: slice(2, 3) of n6 covers indices 2, 3 and 4, that is E3[1],
    // E3[2] and one trailing 1, so the result is E3(1)*2 with 1^1. Note that the representation
    // does not follow from the dimension count alone: a slice of a normalized description stays
    // normalized even at one or two dimensions, while descriptions of that length built directly
    // are small.
    std::vector<Case> const cases = {
        // concatenation: invalid with anything
        {"inv ++ small", {inv, sa}, cat, {kInv, kA}, kInv},
        {"small ++ inv", {sa, inv}, cat, {kA, kInv}, kInv},
        {"normalized ++ inv", {n3, inv}, cat, {kN3, kInv}, kInv},
        {"inv ++ normalized", {inv, n3}, cat, {kInv, kN3}, kInv},
        // two single dimensions stay small
        {"1 ++ 1", {o1, o1}, cat, {kO1, kO1}, kO2},
        {"1 ++ slice", {o1, sa}, cat, {kO1, kA}, kK1},
        {"slice ++ 1", {sa, o1}, cat, {kA, kO1}, kK2},
        {"slice ++ slice", {sa, sb}, cat, {kA, kB}, kK4},
        // anything longer is normalized
        {"1 ++ 1^2", {o1, o2}, cat, {kO1, kO2}, kO3},
        {"1^2 ++ 1", {o2, o1}, cat, {kO2, kO1}, kO3},
        {"slice ++ slice of 2", {sa, se2}, cat, {kA, kE2},
         "{Leading = 0, Items=[(Expr = A(0)*1, 1^0), (Expr = E2(0)*2, 1^0), ]}"},
        {"two slices ++ 1", {k4, o1}, cat, {kK4, kO1},
         "{Leading = 0, Items=[(Expr = A(0)*1, 1^0), (Expr = B(0)*1, 1^1), ]}"},
        {"1, slice ++ slice, 1", {k1, k2}, cat, {kK1, kK2},
         "{Leading = 1, Items=[(Expr = A(0)*1, 1^0), (Expr = A(0)*1, 1^1), ]}"},
        {"1 ++ normalized", {o1, n3}, cat, {kO1, kN3}, "{Leading = 1, Items=[(Expr = E3(0)*3, 1^0), ]}"},
        {"slice of 2 ++ normalized", {se2, n3}, cat, {kE2, kN3},
         "{Leading = 0, Items=[(Expr = E2(0)*2, 1^0), (Expr = E3(0)*3, 1^0), ]}"},
        {"normalized ++ 1", {n3, o1}, cat, {kN3, kO1}, "{Leading = 0, Items=[(Expr = E3(0)*3, 1^1), ]}"},
        {"normalized ++ 1, slice", {n3, k1}, cat, {kN3, kK1},
         "{Leading = 0, Items=[(Expr = E3(0)*3, 1^1), (Expr = A(0)*1, 1^0), ]}"},
        {"ones ++ normalized", {o3, n3}, cat, {kO3, kN3}, "{Leading = 3, Items=[(Expr = E3(0)*3, 1^0), ]}"},
        {"normalized ++ normalized: leading ones trail the last item", {n3, n6}, cat, {kN3, kN6},
         "{Leading = 0, Items=[(Expr = E3(0)*3, 1^1), (Expr = E3(0)*3, 1^2), ]}"},
        {"ones ++ ones", {o3, o3}, cat, {kO3, kO3}, "{Leading = 6, Items=[]}"},
        // concatenating a list, left to right
        {"all of none", {}, all, {}, kInv},
        {"all of one", {k4}, all, {kK4}, kK4},
        {"all of three", {o1, sa, n3}, all, {kO1, kA, kN3},
         "{Leading = 1, Items=[(Expr = A(0)*1, 1^0), (Expr = E3(0)*3, 1^0), ]}"},
        {"all with an invalid", {o1, inv, n3}, all, {kO1, kInv, kN3}, kInv},

        // slicing a small description
        {"1^2 [0, 2)", {o2}, slice(0, 2), {kO2}, kO2},
        {"1^2 [1]", {o2}, slice(1, 1), {kO2}, kO1},
        {"1, slice [0]", {k1}, slice(0, 1), {kK1}, kO1},
        {"1, slice [1]", {k1}, slice(1, 1), {kK1}, kA},
        {"slice, 1 [0]", {k2}, slice(0, 1), {kK2}, kA},
        {"slice, 1 [1]", {k2}, slice(1, 1), {kK2}, kO1},
        {"slice [0]", {sa}, slice(0, 1), {kA}, kA},
        {"slice of 2 [0]", {se2}, slice(0, 1), {kE2}, "{Small Expr = E2(0)*1}"},
        {"slice of 2 [1]", {se2}, slice(1, 1), {kE2}, "{Small Expr = E2(1)*1}"},
        {"two slices [1]", {k4}, slice(1, 1), {kK4}, kB},
        {"two slices [0, 2)", {k4}, slice(0, 2), {kK4}, kK4},
        {"invalid", {inv}, slice(0, 1), {kInv}, kInv},
        // slicing a normalized description
        {"E3 [1, 3)", {n3}, slice(1, 2), {kN3}, "{Leading = 0, Items=[(Expr = E3(1)*2, 1^0), ]}"},
        {"leading ones only", {o3}, slice(1, 2), {kO3}, "{Leading = 2, Items=[]}"},
        {"within the leading ones", {n6}, slice(0, 1), {kN6}, "{Leading = 1, Items=[]}"},
        {"from the leading ones into the item", {n6}, slice(0, 2), {kN6},
         "{Leading = 1, Items=[(Expr = E3(0)*1, 1^0), ]}"},
        {"from within the slice into the trailing ones", {n6}, slice(2, 3), {kN6},
         "{Leading = 0, Items=[(Expr = E3(1)*2, 1^1), ]}"},
        {"the last element of the slice and one trailing one", {n6}, slice(3, 2), {kN6},
         "{Leading = 0, Items=[(Expr = E3(2)*1, 1^1), ]}"},
        {"trailing ones only", {n6}, slice(4, 2), {kN6}, "{Leading = 2, Items=[]}"},
        {"the last trailing one", {n6}, slice(5, 1), {kN6}, "{Leading = 1, Items=[]}"},
        {"everything", {n6}, slice(0, 6), {kN6}, kN6},
        {"from trailing ones into the next item", {m}, slice(1, 3), {kM},
         "{Leading = 1, Items=[(Expr = E3(0)*2, 1^0), ]}"},
        {"a whole item skipped", {m}, slice(2, 2), {kM}, "{Leading = 0, Items=[(Expr = E3(0)*2, 1^0), ]}"},
        {"across two items", {m}, slice(0, 3), {kM},
         "{Leading = 0, Items=[(Expr = A(0)*1, 1^1), (Expr = E3(0)*1, 1^0), ]}"},

        // transposition
        {"1^2", {o2}, transpose, {kO2}, kO2},
        {"1, slice", {k1}, transpose, {kK1}, kK2},
        {"slice, 1", {k2}, transpose, {kK2}, kK1},
        {"slice of 2", {se2}, transpose, {kE2}, "{Small Expr = E2(1)*1, Expr = E2(0)*1}"},
        {"normalized of two", {n3.slice(1, 2)}, transpose, {"{Leading = 0, Items=[(Expr = E3(1)*2, 1^0), ]}"},
         "{Leading = 0, Items=[(Expr = E3(2)*1, 1^0), (Expr = E3(1)*1, 1^0), ]}"},
        {"two slices", {k4}, transpose, {kK4}, "{Small Expr = B(0)*1, Expr = A(0)*1}"},
        {"normalized of two ones", {o3.slice(0, 2)}, transpose, {"{Leading = 2, Items=[]}"}, "{Leading = 2, Items=[]}"},
        // only the first two dimensions are kept, exchanged
        {"normalized of three", {n3}, transpose, {kN3},
         "{Leading = 0, Items=[(Expr = E3(1)*1, 1^0), (Expr = E3(0)*1, 1^0), ]}"},
        {"normalized of six", {n6}, transpose, {kN6}, "{Leading = 0, Items=[(Expr = E3(0)*1, 1^1), ]}"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // This has to be fatal: the next loop indexes before by the position in in, and would read
        // past its end if a row had too few texts.
        ASSERT_EQ(c.in.size(), c.before.size());
        // Checking the operands first tells a wrongly built operand apart from a wrong operation.
        for (std::size_t i = 0; i < c.in.size(); ++i) EXPECT_EQ(text(c.in[i]), c.before[i]);
        DynamicSizes const result = c.op(c.in);
        EXPECT_EQ(text(result), c.after);
        // the operands are values: an operation leaves them as they were
        for (std::size_t i = 0; i < c.in.size(); ++i) EXPECT_EQ(text(c.in[i]), c.before[i]);
    }
}

TEST_F(DynamicSizesTest, ConcatenatingAListIsConcatenatingOneByOne) {
    // every representation, many times over (a matrix may have a million
    // dimensions, each with its run-time size): concatAll gives what the
    // concatenations left to right give
    Sizes const kinds = {DynamicSizes::ones(1), DynamicSizes(A), DynamicSizes::ones(3),
                         DynamicSizes(std::vector<CG::Expr*>{A, B}), DynamicSizes(E3), DynamicSizes::ones(2),
                         DynamicSizes(E2), BVCG::concat(DynamicSizes(B), DynamicSizes::ones(1))};
    // Each of the eight kinds gets a turn as the first element, since the first one decides which
    // representation the concatenation starts from.
    for (std::size_t first = 0; first < kinds.size(); ++first) {
        SCOPED_TRACE(first);
        Sizes list;
        // The list cycles through the kinds 200 times, giving 1600 entries. One cycle has
        // 1+1+3+2+3+2+2+2 = 16 dimensions, so the whole has 3200. Wrapping around also puts the
        // last kind directly before the first.
        for (std::size_t i = 0; i < 200 * kinds.size(); ++i) list.push_back(kinds[(first + i) % kinds.size()]);
        // The fold starts from the first element, not from a default description: that one is
        // invalid, and concatenating anything to it stays invalid.
        DynamicSizes folded = list.front();
        for (std::size_t i = 1; i < list.size(); ++i) folded = BVCG::concat(folded, list[i]);
        DynamicSizes const all = DynamicSizes::concatAll(list);
        EXPECT_EQ(text(all), text(folded));
        EXPECT_EQ(all.ndims(), folded.ndims());
        // an invalid one anywhere makes the whole invalid
        list[list.size() / 2] = DynamicSizes();
        // The entry replaced is the one in the middle, index 800, so valid descriptions stand on
        // both sides of it. The list is changed only after both results above were compared.
        EXPECT_FALSE(DynamicSizes::concatAll(list).valid());
    }
    // Here only the count is compared, at a length where work that grows with the square of the
    // list would show as a very slow test.
    Sizes many(100000, DynamicSizes(A));
    EXPECT_EQ(DynamicSizes::concatAll(many).ndims(), 100000u);
}

TEST_F(DynamicSizesTest, ConstructionAndDimensionCounts) {
    struct Case {
        DynamicSizes d;
        char const* text;
        unsigned ndims;
    };
    // The rows straddle the limit between the representations: up to two dimensions the text says
    // Small, from three on it is normalized, whether the dimensions come from ones, from one
    // vector or from a list. The last row counts 1 + 3 + 2 = 6.
    std::vector<Case> const cases = {
        {DynamicSizes::ones(1), "{Small 1^1}", 1},
        {DynamicSizes::ones(2), "{Small 1^2}", 2},
        {DynamicSizes::ones(3), "{Leading = 3, Items=[]}", 3},
        {DynamicSizes(A), "{Small Expr = A(0)*1}", 1},
        {DynamicSizes(E2), "{Small Expr = E2(0)*2}", 2},
        {DynamicSizes(E3), "{Leading = 0, Items=[(Expr = E3(0)*3, 1^0), ]}", 3},
        {DynamicSizes(std::vector<CG::Expr*>{A}), "{Small Expr = A(0)*1}", 1},
        {DynamicSizes(std::vector<CG::Expr*>{A, B}), "{Small Expr = A(0)*1, Expr = B(0)*1}", 2},
        {DynamicSizes(std::vector<CG::Expr*>{A, B, A}),
         "{Leading = 0, Items=[(Expr = A(0)*1, 1^0), (Expr = B(0)*1, 1^0), (Expr = A(0)*1, 1^0), ]}", 3},
        {BVCG::concat(BVCG::concat(DynamicSizes::ones(1), DynamicSizes(E3)), DynamicSizes::ones(2)),
         "{Leading = 1, Items=[(Expr = E3(0)*3, 1^2), ]}", 6},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(c.d.valid());
        EXPECT_EQ(text(c.d), c.text);
        EXPECT_EQ(c.d.ndims(), c.ndims);
    }
    // The default description is kept out of the table because the loop asks for ndims(), which
    // fails on an invalid one.
    EXPECT_FALSE(DynamicSizes().valid());
}

TEST_F(DynamicSizesTest, InvalidateAndSwapChangeOnlyTheirOwnValue) {
    // E3 gives the normalized representation, the one with a list of items, so the copy shows that
    // invalidating one value does not reach the items of another.
    DynamicSizes a(E3);
    DynamicSizes const copy = a;
    a.invalidate();
    EXPECT_EQ(text(a), "{Invalid}");
    EXPECT_EQ(text(copy), "{Leading = 0, Items=[(Expr = E3(0)*3, 1^0), ]}");
    // Invalidating twice is allowed and changes nothing more.
    a.invalidate();
    EXPECT_FALSE(a.valid());

    // The two sides differ in kind, ones against a slice, and in dimension count, so a swap that
    // left part of the state behind would show in the texts.
    DynamicSizes x = DynamicSizes::ones(2);
    DynamicSizes y(A);
    BVCG::swap(x, y);
    EXPECT_EQ(text(x), "{Small Expr = A(0)*1}");
    EXPECT_EQ(text(y), "{Small 1^2}");
}

// ---------------------------------------------------------------- size expressions

TEST_F(DynamicSizesTest, SizeExpressions) {
    CG::NodeFactory const& nodes = f()->nodeFactory();
    DynamicSizes const n3(E3);
    DynamicSizes const n6 = BVCG::concat(BVCG::concat(DynamicSizes::ones(1), n3), DynamicSizes::ones(2));
    struct Case {
        char const* what;
        DynamicSizes d;
        char const* printed;
    };
    // A slice covering its whole vector yields the vector itself; a single element is a matrixVal
    // with a constant index, and a longer part is one with a range whose end is inclusive. For
    // slice(1, 2) of E3 the end is 1 + 2 - 1 = 2, hence rangeVector(1, 1, 2). A lone 1 is a plain
    // constant, while a run of ones is one matrixExpand(1), whose length appears only in the type.
    std::vector<Case> const cases = {
        {"one 1", DynamicSizes::ones(1), "1 : int32"},
        {"ones", DynamicSizes::ones(3), "matrixExpand(1) : int32[3]"},
        {"an integer", DynamicSizes(A), "A : int32"},
        {"a whole vector", DynamicSizes(E2), "E2 : int32[2]"},
        {"an element", DynamicSizes(E2).slice(1, 1), "matrixVal(E2, 1) : int32"},
        {"1, slice", BVCG::concat(DynamicSizes::ones(1), DynamicSizes(A)), "vertcat(1, A) : int32[2]"},
        {"slice, 1", BVCG::concat(DynamicSizes(A), DynamicSizes::ones(1)), "vertcat(A, 1) : int32[2]"},
        {"two slices", DynamicSizes(std::vector<CG::Expr*>{A, B}), "vertcat(A, B) : int32[2]"},
        {"two elements of one vector", DynamicSizes(E2).transpose(),
         "vertcat(matrixVal(E2, 1), matrixVal(E2, 0)) : int32[2]"},
        {"a whole normalized item", n3, "E3 : int32[3]"},
        // the range vector's inputs are start, step and end
        {"a range of elements", n3.slice(1, 2), "matrixVal(E3, rangeVector(1, 1, 2)) : int32[2]"},
        {"leading and trailing ones", n6, "vertcat(1, E3, matrixExpand(1)) : int32[6]"},
        {"trailing ones, then an item",
         BVCG::concat(DynamicSizes(E3).slice(0, 2), BVCG::concat(DynamicSizes::ones(2), DynamicSizes(E2))),
         "vertcat(matrixVal(E3, rangeVector(0, 1, 1)), matrixExpand(1), E2) : int32[6]"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(printed(c.d.sizeExpr(nodes)), c.printed);
    }
    // the matrix-expand of ones is the 1082 operation, into a column
    CG::Expr* ones = DynamicSizes::ones(3).sizeExpr(nodes);
    EXPECT_EQ(ones->op(), CG::OP::MATRIX_EXPAND);
    // The printed type does not tell the storage order, so it is checked on the type itself.
    EXPECT_TRUE(CG::MatrixType::cast(ones->type())->isColumnMajor());
}

TEST_F(DynamicSizesTest, SizeExpressionsCloneTheDimsExpressions) {
    CG::NodeFactory const& nodes = f()->nodeFactory();
    DynamicSizes const k4(std::vector<CG::Expr*>{A, B});
    // The same dimension is asked for twice on purpose: the two results must differ from B and
    // from each other, yet print alike.
    CG::Expr* b1 = k4.dimExpr(1, nodes);
    CG::Expr* b2 = k4.dimExpr(1, nodes);
    EXPECT_EQ(printed(b1), "B : int32");
    EXPECT_NE(b1, B);
    EXPECT_NE(b1, b2);
    EXPECT_EQ(b1->type(), B->type());
    // the originals stay unused, so a description can be asked again
    EXPECT_EQ(CG::Node::outData(B), nullptr);
    // Nothing has used E3 so far, which gives the starting point for the same check at the end of
    // the test, after n6 has been queried.
    EXPECT_EQ(CG::Node::outData(E3), nullptr);

    DynamicSizes const n6 = BVCG::concat(BVCG::concat(DynamicSizes::ones(1), DynamicSizes(E3)), DynamicSizes::ones(2));
    // The three indices fall in the three parts of n6: 0 is the leading one, 2 is inside the slice
    // and 5 is a trailing one. One leading dimension precedes the slice, so index 2 maps to
    // element 2 - 1 = 1 of E3.
    EXPECT_EQ(printed(n6.dimExpr(0, nodes)), "1 : int32");
    EXPECT_EQ(printed(n6.dimExpr(2, nodes)), "matrixVal(E3, 1) : int32");
    EXPECT_EQ(printed(n6.dimExpr(5, nodes)), "1 : int32");
    EXPECT_EQ(CG::Node::outData(E3), nullptr);
}

// ---------------------------------------------------------------- failed checks

TEST_F(DynamicSizesTest, FailedChecks) {
    // These are the source names a failure reports, without extension and with backslashes, so
    // moving a check to another source changes the expected value even when its message stays the
    // same.
    char const* const kMain = "size_propagation\\bvcg_dynamicsizes";
    char const* const kSmall = "size_propagation\\detail\\dynamic_sizes_smallimpl";
    char const* const kNormalized = "size_propagation\\detail\\dynamic_sizes_normalizedimpl";
    char const* const kUtils = "size_propagation\\detail\\dynamic_sizes_utils";
    CG::NodeFactory const& nodes = f()->nodeFactory();
    DynamicSizes const inv;
    DynamicSizes const o1 = DynamicSizes::ones(1);
    // Normalized with no items. slice(3, 1) skips all three ones and finds no item to go on with;
    // slice(1, 5) takes the remaining two ones and still needs three, so it ends in a different
    // check.
    DynamicSizes const o3 = DynamicSizes::ones(3);
    DynamicSizes const sa(A);
    DynamicSizes const se2(E2);
    DynamicSizes const k4(std::vector<CG::Expr*>{A, B});
    DynamicSizes const n3(E3);
    // The null argument leaves the sum without a type, which is what the type check needs. The
    // operands are clones, so A and B themselves stay unused.
    CG::Expr* untyped = f()->nodeFactory().binaryExpr(CG::OP::ADD, f()->cloneE(A), f()->cloneE(B), nullptr);
    ASSERT_EQ(untyped->type(), nullptr);

    struct Case {
        std::function<void()> call;
        char const* source;
        char const* message;
    };
    // Some rows depend on the order of the checks. inv.slice(0, 0) fails on the count, although a
    // slice of an invalid description with a valid count just returns an invalid one. E2 is
    // accepted on its own but refused in a list, where every entry must be a single dimension. The
    // last row transposes a normalized description of one dimension, so it fails in the normalized
    // code and not where o1.transpose() does.
    std::vector<Case> const cases = {
        // construction
        {[] { DynamicSizes::ones(0); }, kMain, "nOnes > 0"},
        {[] { DynamicSizes(static_cast<CG::Expr*>(nullptr)); }, kMain, "The dims expression is null."},
        {[&] { DynamicSizes{untyped}; }, kMain, "dimsExpr->type() != 0"},
        {[&] { DynamicSizes{D}; }, kUtils, "CG::IntegerType::isa(aType)"},
        {[&] { DynamicSizes{DM}; }, kUtils, "CG::IntegerType::isa(aType)"},
        {[&] { DynamicSizes{D2}; }, kSmall, "smt != 0 && CG::IntegerType::isa(smt->base())"},
        {[&] { DynamicSizes{D3}; }, kUtils, "CG::IntegerType::isa(mtx->base())"},
        {[&] { DynamicSizes{SYM}; }, kUtils, "A dims expression must have a known number of elements."},
        {[] { DynamicSizes(std::vector<CG::Expr*>{}); }, kMain, "dynamic sizes of zero dimensions"},
        {[&] { DynamicSizes(std::vector<CG::Expr*>{A, nullptr}); }, kMain, "A dims expression of the list is null."},
        {[&] { DynamicSizes(std::vector<CG::Expr*>{E2}); }, kMain, "CG::IntegerType::isa(dimsVec[0]->type())"},
        {[&] { DynamicSizes(std::vector<CG::Expr*>{A, D}); }, kMain,
         "CG::IntegerType::isa(dimsVec[0]->type()) && CG::IntegerType::isa(dimsVec[1]->type())"},
        {[&] { DynamicSizes(std::vector<CG::Expr*>{A, B, E3}); }, kMain, "item.fSlicedExpr.fSliceWidth == 1"},
        {[&] { DynamicSizes(std::vector<CG::Expr*>{A, B, D}); }, kUtils, "CG::IntegerType::isa(aType)"},
        // invalid descriptions
        {[&] { inv.ndims(); }, kMain, "DynamicSizes::ndims() called for invalidated dynamic dimensions."},
        {[&] { inv.transpose(); }, kMain, "DynamicSizes::transpose() called on invalidated dynamic dims"},
        {[&] { inv.sizeExpr(nodes); }, kMain, "size expression requested for invalidated dynamic dimensions"},
        {[&] { inv.dimExpr(0, nodes); }, kMain, "size expression requested for invalidated dynamic dimensions"},
        // slicing
        {[&] { n3.slice(0, 0); }, kMain, "numElts > 0"},
        {[&] { inv.slice(0, 0); }, kMain, "numElts > 0"},
        {[&] { o1.slice(0, 2); }, kSmall, "Contract violated"},
        {[&] { k4.slice(1, 2); }, kSmall, "Contract violated"},
        {[&] { se2.slice(0, 3); }, kSmall, "aWidth == 1"},
        {[&] { k4.slice(2, 1); }, kSmall, "aStartIdx < width()"},
        {[&] { k4.dimExpr(2, nodes); }, kSmall, "aStartIdx < width()"},
        {[&] { o3.slice(3, 1); }, kNormalized, "neededWidth > 0 && it != end"},
        {[&] { n3.slice(3, 1); }, kNormalized, "it != end"},
        {[&] { n3.slice(1, 5); }, kNormalized, "it != end"},
        {[&] { o3.slice(1, 5); }, kNormalized, "neededWidth == 0"},
        // transposition
        {[&] { o1.transpose(); }, kMain, "fOnes == 2"},
        {[&] { sa.transpose(); }, kMain, "fOneExpr.fSliceWidth == 2"},
        {[&] { o3.slice(0, 1).transpose(); }, kNormalized, "neededWidth > 0 && it != end"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        // The lambdas hold references to the descriptions above, so each call acts on the very
        // objects whose texts are compared after the loop.
        testhost::Failure const failure = testhost::failureOf(c.call);
        EXPECT_EQ(failure.message, c.message);
        // The source is compared as well, because one message can be expected from different
        // places: "it != end" and "aStartIdx < width()" each serve several rows, and the text
        // alone would not show which code refused the input.
        EXPECT_EQ(failure.file, c.source);
    }
    // a failed operation leaves its operand as it was
    EXPECT_EQ(text(k4), "{Small Expr = A(0)*1, Expr = B(0)*1}");
    EXPECT_EQ(text(n3), "{Leading = 0, Items=[(Expr = E3(0)*3, 1^0), ]}");
    EXPECT_EQ(text(o1), "{Small 1^1}");
}

}  // namespace
