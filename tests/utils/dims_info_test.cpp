// Dimension descriptions, the host's symbolic expressions and dimensions
// table, and their conversion into IR symbolic sizes.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "kivcg/kivcg_dims_info.hpp"
#include "platform/bv_symbolic.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_ir.hpp"
#include "platform/host_except.hpp"

namespace {

using BV::SymbolicExprKind;
using Kind = SymbolicExprKind;

// Source name expected from the checks of the dimension classes and of the conversion. A failure
// raised deeper down carries another name, as the negative sizes below show.
char const kSrc[] = "utils\\kivcg_type";

// The check that f fails; an empty failure when none does.
template <class F>
CG::AssertionFailure failureOf(F&& f) {
    try {
        f();
    } catch (CG::AssertionFailure const& e) {
        // Returned by value, because the caught exception ends with this handler.
        return e;
    }
    // Records a non-fatal failure, so a call that wrongly succeeds still fails the test. The empty
    // result lets the caller's comparisons run on and report as well.
    ADD_FAILURE() << "no check failed";
    return CG::AssertionFailure("", 0, "");
}

// ---------------------------------------------------------------- plain forms

TEST(PlainDims, ShapesAndWidths) {
    int sizes[] = {2, 3, 4};
    // The record carries its own element count, 24 = 2 * 3 * 4, beside the number of dimensions.
    DimsInfo_tag record{24, 3, sizes, nullptr};
    KIVCG::KIVCGScalarDims scalar;
    KIVCG::KIVCGFlatDims flat(7);
    KIVCG::KIVCGDimsInfoImpl fromRecord(&record, true);
    KIVCG::KIVCGMatrixDims matrix(3, sizes, true);
    KIVCG::KIVCGMatrixDims leading(2, sizes, false);  // only the first numDims sizes count
    KIVCG::KIVCGMatrixDims none(0, sizes, false);
    // A null array is accepted for a count of -1. The next test shows that a count of 2 without
    // sizes is refused at construction.
    KIVCG::KIVCGMatrixDims negative(-1, nullptr, false);

    struct Case {
        char const* name;
        // A reference, so that each row calls the overrides of its own class; the objects are
        // locals declared above and outlive the table.
        KIVCG::KIVCGDimsInfo const& dims;
        int numDims;
        std::vector<int> shape;
        int width;
        bool variable;
    };
    // The widths are products of the sizes in use: 2 * 3 * 4 = 24 for the full matrix and 2 * 3 =
    // 6 when the count stops after two. With no dimensions, or a negative count, the empty product
    // leaves 1.
    Case const cases[] = {
        {"scalar", scalar, 1, {1}, 1, false},
        {"flat", flat, 1, {7}, 7, false},
        {"record", fromRecord, 3, {2, 3, 4}, 24, true},
        {"matrix", matrix, 3, {2, 3, 4}, 24, true},
        {"leading sizes", leading, 2, {2, 3}, 6, false},
        {"no dimensions", none, 0, {}, 1, false},
        {"negative count", negative, -1, {}, 1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Fatal, since the size reads that follow make sense only when the count is right.
        ASSERT_EQ(c.dims.getNumDimensions(), c.numDims);
        for (std::size_t i = 0; i < c.shape.size(); ++i)
            EXPECT_EQ(c.dims.getDimension(static_cast<int>(i)), c.shape[i]);
        EXPECT_EQ(c.dims.getWidth(), c.width);
        EXPECT_EQ(c.dims.isVariable(), c.variable);
        EXPECT_FALSE(c.dims.hasSymbolicDimension());
        EXPECT_EQ(c.dims.getSymbolicDimsTable(), nullptr);
        // Index 0 is asked even of the rows without dimensions: the plain forms answer 0 there and
        // do not fail a check.
        EXPECT_EQ(c.dims.getSymbolicDimension(0), 0);
    }

    // copies are independent descriptions of the same shape
    KIVCG::KIVCGFlatDims copy = flat;
    EXPECT_EQ(copy.getDimension(0), 7);
}

TEST(PlainDims, BadQueriesFailTheirChecks) {
    KIVCG::KIVCGScalarDims scalar;
    KIVCG::KIVCGFlatDims flat(7);
    KIVCG::KIVCGDimsInfoImpl noRecord(nullptr, false);
    // The product is 2^32, above the largest int, 2147483647. In 32-bit arithmetic it would wrap
    // to 0 and pass as a valid width, so the check has to catch the overflow itself.
    int big[] = {65536, 65536};

    struct Case {
        char const* name;
        std::function<void()> run;
        char const* message;
    };
    // The rows differ in when the check fires. A matrix with count 2 and null sizes, or with too
    // large a product, fails in its constructor. One with count 0 and null sizes can be built and
    // fails when a size is read, and its message counts from one, so index 0 is reported as
    // dimension 1. A null record is likewise accepted at construction and refused by the queries.
    Case const cases[] = {
        {"scalar index 1", [&] { scalar.getDimension(1); }, "elIdx < 1"},
        {"flat index 1", [&] { flat.getDimension(1); }, "elIdx < 1"},
        {"flat index 5", [&] { flat.getDimension(5); }, "elIdx < 1"},
        {"null record count", [&] { noRecord.getNumDimensions(); }, "The dimension record is null."},
        {"null record width", [&] { noRecord.getWidth(); }, "The dimension record is null."},
        {"null record size", [&] { noRecord.getDimension(0); },
         "The dimension record or its array of sizes is null."},
        {"null sizes", [] { KIVCG::KIVCGMatrixDims(2, nullptr, false); },
         "The matrix dimensions have no array of sizes (count 2)."},
        {"null sizes read", [] { KIVCG::KIVCGMatrixDims(0, nullptr, false).getDimension(0); },
         "Dimension 1 was read from matrix dimensions without sizes."},
        {"width beyond int", [&] { KIVCG::KIVCGMatrixDims(2, big, false); },
         "The element count of the 2 matrix dimensions does not fit in an int."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CG::AssertionFailure const f = failureOf(c.run);
        EXPECT_STREQ(f.what(), c.message);
        EXPECT_EQ(f.file(), kSrc);
    }

    // the record's own sizes pointer may be null too
    DimsInfo_tag empty{0, 0, nullptr, nullptr};
    EXPECT_STREQ(failureOf([&] { KIVCG::KIVCGDimsInfoImpl(&empty, false).getDimension(0); }).what(),
                 "The dimension record or its array of sizes is null.");
}

// ---------------------------------------------------------------- symbolic

class SymbolicDims : public ::testing::Test {
protected:
    ~SymbolicDims() override { cg_ctx_destroy(ctx); }

    // Expressions are handled by integer id throughout: these helpers add a node to the table's
    // expression store and return its id, which can then serve as an operand of later nodes.
    BV::SymbolicExprTable& x() { return table.getExprTable(); }
    int num(int64_t v) { return x().addInt(v); }
    int bin(Kind k, int l, int r) { return x().addBinary(k, l, r); }
    // The size of expression e, through an entry holding it alone.
    CG::SymbolicSize* sizeOf(int e) {
        // The converter takes table dimensions, not expression ids, so the id goes through
        // dimensionOf first. A new converter is made for each call, so nothing it might keep
        // passes from one case to the next.
        return KIVCG::SymbolicDim2SymbolicSize(ctx, table)(BVTypeSys::SymbolicDimsTable::dimensionOf(e));
    }

    // Members are initialised in the order written, and this order matters: f needs ctx, and N and
    // M register their symbols in table. GoogleTest builds a new fixture for each test, so nodes
    // added by one test are not seen by another.
    CG_Ctx* ctx = cg_ctx_create();
    CG::SymbolicSizeFactory f{ctx};
    BVTypeSys::SymbolicDimsTable table;
    int N = table.addSymbol("N", 1, 10);
    int M = table.addSymbol("M", 2, 4);
};

TEST_F(SymbolicDims, EntryQueries) {
    int const five = num(5);
    int const sum = bin(Kind::Plus, N, num(2));
    // 2147483648 is an integer node, but one past what an int holds, so getDimension reports -1
    // for it just as it does for N and N + 2.
    int const huge = num(int64_t{INT_MAX} + 1);
    auto dim = BVTypeSys::SymbolicDimsTable::dimensionOf;
    int const entry = table.addEntry({dim(five), dim(N), dim(sum), dim(huge)});
    // A second entry in the same table. A description built on it must see this one dimension and
    // not the four of the first entry.
    int const other = table.addEntry({dim(M)});

    KIVCG::KIVCGSymbolicDims const dims(table, entry, true);
    EXPECT_EQ(dims.getNumDimensions(), 4);
    EXPECT_EQ(dims.getSymbolicDimension(0), dim(five));
    EXPECT_EQ(dims.getSymbolicDimension(1), dim(N));
    EXPECT_EQ(dims.getSymbolicDimension(2), dim(sum));
    // a plain size for an integer only; -1 for what is not one
    EXPECT_EQ(dims.getDimension(0), 5);
    EXPECT_EQ(dims.getDimension(1), -1);
    EXPECT_EQ(dims.getDimension(2), -1);
    EXPECT_EQ(dims.getDimension(3), -1);
    EXPECT_TRUE(dims.hasSymbolicDimension());
    // Compared by address: the description refers to the caller's table and does not copy it, so
    // the table has to outlive it.
    EXPECT_EQ(dims.getSymbolicDimsTable(), &table);
    EXPECT_TRUE(dims.isVariable());

    KIVCG::KIVCGSymbolicDims const copy = KIVCG::KIVCGSymbolicDims(table, other, false);
    EXPECT_EQ(copy.getNumDimensions(), 1);
    EXPECT_EQ(copy.getSymbolicDimension(0), dim(M));
    EXPECT_FALSE(copy.isVariable());

    // With N still open there is no element count to give, so the query fails a check instead of
    // returning -1 as getDimension does.
    CG::AssertionFailure const w = failureOf([&] { dims.getWidth(); });
    EXPECT_STREQ(w.what(), "should not invoke KIVCGSymbolicDims::getWidth");
    EXPECT_EQ(w.file(), kSrc);
}

TEST_F(SymbolicDims, ConvertsIntegersSymbolsAndArithmetic) {
    // The expected sizes are compared with the converted ones by pointer. That works because equal
    // sizes made in one context are the same object, even though the converter is given the
    // context and not this factory. The bounds must therefore repeat those the fixture gave to
    // addSymbol.
    CG::SymbolicSize* const n = f.idSize("N", 1, 10);
    CG::SymbolicSize* const m = f.idSize("M", 2, 4);
    struct Case {
        char const* name;
        int expr;
        CG::SymbolicSize* expected;
        char const* printed;
    };
    // Minus appears in both orders and 8 / N has its constant on the left, so swapped operands
    // would show. In the folding row 3 * 4 gives 12 and 2 + 12 gives the single known size 14.
    Case const cases[] = {
        {"integer", num(5), f.size64(5), "5"},
        {"zero", num(0), f.size64(0), "0"},
        {"symbol", N, n, "N"},
        {"sum", bin(Kind::Plus, N, num(2)), f.addSize(n, f.size64(2), true), "(N + 2)"},
        {"product over quotient", bin(Kind::Divide, bin(Kind::Multiply, N, M), num(2)),
         f.divisionSize(f.multiplySize(n, m, true), f.size64(2), true), "((N * M) / 2)"},
        {"difference", bin(Kind::Minus, N, M), f.minusSize(n, m, true), "(N - M)"},
        {"reversed difference", bin(Kind::Minus, M, N), f.minusSize(m, n, true), "(M - N)"},
        {"quotient order", bin(Kind::Divide, num(8), N), f.divisionSize(f.size64(8), n, true), "(8 / N)"},
        // simplified by the factory
        {"known operands fold", bin(Kind::Plus, num(2), bin(Kind::Multiply, num(3), num(4))), f.size64(14), "14"},
        {"neutral operand drops", bin(Kind::Multiply, N, num(1)), n, "N"},
        // kept opaque: a named size spelled as the expression, unbounded
        {"opaque operation", x().addBinaryOp("%", N, M), f.idSize("N % M"), "N % M"},
        {"opaque over a sum", x().addBinaryOp("%", bin(Kind::Plus, N, num(1)), num(2)), f.idSize("(N + 1) % 2"),
         "(N + 1) % 2"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CG::SymbolicSize* const s = sizeOf(c.expr);
        EXPECT_EQ(s, c.expected);
        // The comparison above does not stop the test, so this fatal check keeps a null result
        // from being dereferenced below.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->toString(), c.printed);
    }

    // the symbol keeps its name and range
    CG::SymbolicSize* const s = sizeOf(N);
    EXPECT_EQ(s->sizeKind(), CG::SymbolicSizeKind::Id);
    EXPECT_STREQ(s->name()->text(), "N");
    EXPECT_EQ(s->range().first, 1.0);
    EXPECT_EQ(s->range().second, 10.0);
    // The bounds of N and M are not carried into the opaque size: its range starts at 0 and has no
    // upper end.
    CG::SymbolicSizeRange const opaque = sizeOf(x().addBinaryOp("%", N, M))->range();
    EXPECT_EQ(opaque.first, 0.0);
    EXPECT_EQ(opaque.second, CG::SymbolicSizeRange::posInf());
}

TEST_F(SymbolicDims, UnsupportedOperatorsFailNamingTheOperator) {
    struct Case {
        int expr;
        char const* op;
    };
    int const three = num(3);
    // The operator text depends on the operand count. Calls with zero, one or two arguments have
    // spellings of their own, and three arguments fall to the general "f(...)". For indexing it is
    // two and three subscripts that have their own spelling, so a single subscript gets the
    // general "[...]".
    Case const cases[] = {
        {x().addCall("f", {N, M, three}), "f(...)"},
        {x().addCall("f", {N, M}), "f(..,..)"},
        {x().addCall("f", {N}), "f(..)"},
        {x().addCall("f", {}), "f()"},
        {x().addIndex(N, {M}), "[...]"},
        {x().addIndex(N, {M, three, three}), "[..,..,..]"},
        {x().addIndex(N, {M, three}), "[..,..]"},
        {bin(Kind::ShiftRight, N, three), ">>"},
        {bin(Kind::ShiftLeft, N, three), "<<"},
        {x().addUnary(Kind::BitNot, N), "~"},
        {bin(Kind::BitXor, N, three), "^"},
        {bin(Kind::BitOr, N, three), "|"},
        {bin(Kind::BitAnd, N, three), "&"},
        {x().addUnary(Kind::Not, N), "!"},
        {bin(Kind::Or, N, three), "||"},
        {bin(Kind::And, N, three), "&&"},
        {bin(Kind::GreaterEqual, N, three), ">="},
        {bin(Kind::Greater, N, three), ">"},
        {bin(Kind::LessEqual, N, three), "<="},
        {bin(Kind::Less, N, three), "<"},
        {bin(Kind::NotEqual, N, three), "!="},
        {bin(Kind::Equal, N, three), "=="},
        {x().addUnary(Kind::UnaryMinus, N), "unary minus"},
        {x().addDouble(2.5), "double value"},
        // the first unsupported node met bottom-up fails, however deep
        {bin(Kind::Plus, bin(Kind::Less, N, three), num(1)), "<"},
        {bin(Kind::Multiply, N, x().addDouble(2.5)), "double value"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.op);
        CG::AssertionFailure const e = failureOf([&] { sizeOf(c.expr); });
        std::string const expected =
            std::string("The symbolic dimension operator '") + c.op + "' cannot be converted to a symbolic size.";
        // The expected side is a std::string, so the texts are compared and not the pointers.
        EXPECT_EQ(e.what(), expected);
        EXPECT_EQ(e.file(), kSrc);
    }
}

TEST_F(SymbolicDims, NegativeIntegersFailTheKnownSizeCheck) {
    // The second expression fails although N - 1 could be as large as 9: operands are converted
    // before the sum, so -1 has to become a known size by itself and is refused there.
    for (int e : {num(-3), bin(Kind::Plus, N, num(-1))}) {
        CG::AssertionFailure const failure = failureOf([&] { sizeOf(e); });
        EXPECT_STREQ(failure.what(), "!isLessThanZero(aSize)");
        EXPECT_EQ(failure.file(), "platform\\cg_sizes");  // the size's own check
    }
}

TEST_F(SymbolicDims, RefusesANullContextAndSurfacesTableErrors) {
    // Dimension 0 is just a filler argument; the missing context is what gets reported.
    EXPECT_STREQ(failureOf([&] { KIVCG::SymbolicDim2SymbolicSize(nullptr, table)(0); }).what(),
                 "Symbolic dimensions cannot be converted without an IR context.");

    // Added straight to the expression store, whereas the fixture's N and M go through the
    // dimensions table, which also records their bounds. The conversion needs those bounds and
    // raises without them.
    int const unranged = x().addSymbol("K");  // not given a range through the dimensions table
    // No entry 7 has been added, yet construction succeeds; the lookup happens in the query, which
    // is where the error comes from.
    KIVCG::KIVCGSymbolicDims const dims(table, 7, false);
    // The second case asks for an id one above the node count. The last one builds an entry with a
    // single dimension and asks for index 1, just past its end.
    std::function<void()> const hostErrors[] = {
        [&] { sizeOf(unranged); },
        [&] { sizeOf(x().size() + 1); },
        [&] { dims.getNumDimensions(); },
        [&] { KIVCG::KIVCGSymbolicDims(table, table.addEntry({0}), false).getSymbolicDimension(1); },
    };
    for (auto const& run : hostErrors) EXPECT_THROW(run(), fl::except::PlainException);
}

TEST_F(SymbolicDims, DeepExpressionsNeedNoRecursion) {
    int e = num(1);
    // Builds a chain leaning to the left, ((1 + 1) + 1) and so on. The loop adds 99999 ones to the
    // first, which folds to 100000. A conversion that recursed once per level would need about
    // that many stack frames and could exhaust the stack.
    for (int i = 1; i < 100000; ++i) e = bin(Kind::Plus, e, num(1));
    EXPECT_EQ(sizeOf(e), f.size64(100000));
}

// ---------------------------------------------------------------- expression library

// Records the ids of the nodes it is shown, in order.
class Recorder : public BV::SymbolicExprVisitor {
public:
    explicit Recorder(bool bottomUp) : fBottomUp(bottomUp) {}
    // The walk asks this to decide whether a node is shown after its operands or before them; the
    // visitor does not descend by itself.
    bool isBottomUpVistor() const override { return fBottomUp; }
    std::vector<int> ids;
// Each node kind arrives at a slot of its own, and calls and indexes are split further by operand
// count. The macro gives all of the slots below the same body; a slot left out would leave a gap
// in ids.
#define RECORD(slot, type) \
    void slot(BV::type const& e) override { ids.push_back(e.getId()); }
    RECORD(visitCallN, SymbolicCall)
    RECORD(visitCall2, SymbolicCall)
    RECORD(visitCall1, SymbolicCall)
    RECORD(visitCall0, SymbolicCall)
    RECORD(visitIndexN, SymbolicIndex)
    RECORD(visitIndex3, SymbolicIndex)
    RECORD(visitIndex2, SymbolicIndex)
    RECORD(visitShiftRight, SymbolicBinaryOp)
    RECORD(visitShiftLeft, SymbolicBinaryOp)
    RECORD(visitBitNot, SymbolicUnaryOp)
    RECORD(visitBitXor, SymbolicBinaryOp)
    RECORD(visitBitOr, SymbolicBinaryOp)
    RECORD(visitBitAnd, SymbolicBinaryOp)
    RECORD(visitNot, SymbolicUnaryOp)
    RECORD(visitOr, SymbolicBinaryOp)
    RECORD(visitAnd, SymbolicBinaryOp)
    RECORD(visitGreaterEqual, SymbolicBinaryOp)
    RECORD(visitGreater, SymbolicBinaryOp)
    RECORD(visitLessEqual, SymbolicBinaryOp)
    RECORD(visitLess, SymbolicBinaryOp)
    RECORD(visitNotEqual, SymbolicBinaryOp)
    RECORD(visitEqual, SymbolicBinaryOp)
    RECORD(visitBinaryOp, SymbolicBinaryOp)
    RECORD(visitDivide, SymbolicBinaryOp)
    RECORD(visitMultiply, SymbolicBinaryOp)
    RECORD(visitUnaryMinus, SymbolicUnaryOp)
    RECORD(visitMinus, SymbolicBinaryOp)
    RECORD(visitPlus, SymbolicBinaryOp)
    RECORD(visitDoubleValue, SymbolicDoubleValue)
    RECORD(visitIntValue, SymbolicIntValue)
    RECORD(visitSymbol, SymbolicSymbol)
#undef RECORD

private:
    bool fBottomUp;
};

TEST(SymbolicExprs, WalkVisitsOperandsBeforeTheNodeBottomUp) {
    BV::SymbolicExprTable t;
    int const n = t.addSymbol("N");
    int const one = t.addInt(1);
    int const sum = t.addBinary(Kind::Plus, n, one);
    int const neg = t.addUnary(Kind::UnaryMinus, sum);
    // The tree is f(N, -(N + 1)), in which the node n is used twice, as an argument and inside the
    // sum.
    int const call = t.addCall("f", {n, neg});

    Recorder up(true);
    t.get(call)->accept(up, t);
    // The shared node n is recorded once for each use, so the walk does not skip nodes already
    // seen. The second argument then unfolds from the inside: n, one, sum, neg, and the call comes
    // last.
    EXPECT_EQ(up.ids, (std::vector<int>{n, n, one, sum, neg, call}));

    Recorder down(false);
    t.get(call)->accept(down, t);
    // Not the reverse of the list above: each node now comes before its operands, but the operands
    // still run from left to right.
    EXPECT_EQ(down.ids, (std::vector<int>{call, n, neg, sum, n, one}));

    EXPECT_TRUE(BV::SymbolicIntValue::isa(t.get(one)));
    EXPECT_FALSE(BV::SymbolicIntValue::isa(t.get(n)));
    // A null node is of no kind: isa answers false and does not dereference it.
    EXPECT_FALSE(BV::SymbolicIntValue::isa(nullptr));
}

TEST(SymbolicExprs, PrintsCLikeText) {
    BV::SymbolicExprTable t;
    int const n = t.addSymbol("N");
    int const m = t.addSymbol("M");
    int const two = t.addInt(2);
    int const sum = t.addBinary(Kind::Plus, n, two);
    struct Case {
        int expr;
        char const* text;
    };
    // Operands that are themselves operations get parentheses, as does an indexed base, as in "(N
    // + 2)[2]". Arguments and subscripts stay bare because commas and brackets already separate
    // them, and so does the literal -3. The outermost expression has none, unlike the "(N + 2)" of
    // a converted size. The double 0.1 must print in its short form, not with the digits of its
    // binary value.
    Case const cases[] = {
        {sum, "N + 2"},
        {t.addBinary(Kind::Multiply, sum, m), "(N + 2) * M"},
        {t.addBinary(Kind::Minus, n, t.addBinary(Kind::Minus, m, two)), "N - (M - 2)"},
        {t.addBinary(Kind::LessEqual, n, t.addInt(-3)), "N <= -3"},
        {t.addUnary(Kind::UnaryMinus, n), "-N"},
        {t.addUnary(Kind::Not, sum), "!(N + 2)"},
        {t.addCall("max", {sum, m, two}), "max(N + 2, M, 2)"},
        {t.addCall("g", {}), "g()"},
        {t.addIndex(n, {m, two}), "N[M, 2]"},
        {t.addIndex(sum, {two}), "(N + 2)[2]"},
        {t.addDouble(2.5), "2.5"},
        {t.addDouble(0.1), "0.1"},
        {t.addBinaryOp("mod", n, m), "N mod M"},
    };
    // Nodes refer to their operands by id, so the printer needs the table to look them up.
    BV::SymbolicExprPrinter const printer(t, BV::SymbolicExprPrinter::Predicate::instance());
    for (Case const& c : cases) EXPECT_EQ(printer.print(*t.get(c.expr)), c.text);
}

TEST(SymbolicExprs, TableRefusesUnknownOperandsAndWrongKinds) {
    BV::SymbolicExprTable t;
    int const n = t.addSymbol("N");
    EXPECT_THROW(t.addBinary(Kind::Plus, n, n + 1), fl::except::PlainException);  // no cycles: operands come first
    // The kind has to match the number of operands: Plus is refused with one and Not with two.
    // BinaryOp is refused by addBinary as well, since such a node needs an operator text, which
    // addBinaryOp takes.
    EXPECT_THROW(t.addUnary(Kind::Plus, n), fl::except::PlainException);
    EXPECT_THROW(t.addBinary(Kind::Not, n, n), fl::except::PlainException);
    EXPECT_THROW(t.addBinary(Kind::BinaryOp, n, n), fl::except::PlainException);
    // Id 0 names no node, even in a table that has one.
    EXPECT_THROW(t.get(0), fl::except::PlainException);
    // The refused additions left nothing behind: N is still the sole node.
    EXPECT_EQ(t.size(), 1);
}

}  // namespace
