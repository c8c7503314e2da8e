// Operators on values: the node each builds and its modes, constant
// operands, complex division, the conditional expression, all and any, the
// typed sums with their saturation analysis, the typed products and
// quotients, the forms with modes for one operation, and the C entries.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kiv/error_reporting.hpp"
#include "kiv/operators.hpp"
#include "kiv/shape_ops.hpp"
#include "kiv_api/value_fixture.hpp"
#include "platform/cg_facade.hpp"
#include "platform/fxp_analysis.hpp"
#include "platform/fxp_block.hpp"
#include "ublk/ublk.h"

namespace {

using namespace valuetest;
using CG::OverflowMode;

// The source name a failed check in the operators reports. The tests compare it with
// Failure::file, and the doubled backslash stands for one character.
std::string const kSrc = "kiv_api\\value_impl";

// The op as a plain int, so that tables can hold bare numbers and a failing comparison prints
// them.
int opOf(CG::Expr const* e) { return static_cast<int>(e->op()); }
std::string typeOf(CG::Expr const* e) { return e->type()->toString(); }

// Helpers shared by the operator tests. They declare typed locals on the fixture's facade and wrap
// them as values, and the tests then compare the nodes built from them by printed form, by type,
// or by address where it matters which operand got the original node.
class Operators : public ValueFixture {
protected:
    // The modes set through cc are read back through this facade, so a snapshot of its mathModes()
    // tells whether an operation left them as they were.
    CG::FixptConstructionFacade* f() const { return host.facade(); }
    Ublk_Type_Impl int16() const { return type(CG::CG_INT16); }
    Ublk_Type_Impl boolean() const { return type(CG::CG_BOOLEAN); }
    // The exponent gives the weight of the lowest bit: fixed(16, -4) prints as sfix16_En4 and
    // counts in steps of 2^-4 = 0.0625. A bias other than zero shows up in the printed type as a
    // suffix such as _B1.5.
    Ublk_Type_Impl fixed(int wordLength, int exponent, bool isSigned = true, double bias = 0.0) const {
        fxpDataTypeProp p{FXP_DT_FIXED, isSigned ? 1 : 0, wordLength, exponent, 1.0, bias};
        return Ublk_Type_Impl(&p);
    }
    Ublk_Type_Impl matrix(Ublk_Type_Impl const& e, unsigned rows, unsigned cols) const {
        return KIV::matrixOf(e, rows, cols, FIXED_DIMS_MODE);
    }
    // A value reading a new local of type t, printed as its name.
    CG::Expr* localExpr(char const* name, Ublk_Type_Impl const& t) const {
        // Tests that check node identity keep this pointer and wrap it themselves, because asking
        // a value for its expression is already a use of it.
        return f()->derefE(f()->varE(f()->localV(name, t.getType())));
    }
    Ublk_Value_Impl local(char const* name, Ublk_Type_Impl const& t) const {
        return Ublk_Value_Impl(localExpr(name, t));
    }
    // A value of the other code constructor, on the same facade.
    Ublk_Value_Impl foreign(char const* name, Ublk_Type_Impl const& t) {
        // Only the code constructor differs from that of local(); the facade is the same one. A
        // refusal therefore comes from comparing code constructors, not from mixing facades.
        return Ublk_Value_Impl(&other, localExpr(name, t));
    }
    // The sum or difference node of a typed sum, under its result cast if
    // there is one.
    static CG::Expr* sumNode(Ublk_Value_Impl const& v) {
        // The expression is fetched once and kept, since a second getExpr() on the same value
        // would return a clone. No cast lies on top when the sum already has the result type, so
        // both shapes have to be accepted here.
        CG::Expr* e = v.getExpr();
        return e->op() == CG::OP::CAST ? e->inData(0) : e;
    }

    // The second code constructor, used by foreign(). It is built on the facade that cc also works
    // with.
    testhost::HostCodeCtor other{host.facade()};
};

// ---------------------------------------------------------------- untyped operators

TEST_F(Operators, EachOperatorBuildsItsNodeWithTheFacadesModes) {
    // The modes are set before the snapshot below and before a node is built, because each node is
    // compared with that snapshot.
    cc.setRoundingMode(FXP_ROUND_FLOOR);
    cc.setOverflowMode(FXP_OVERFLOW_SATURATE);
    CG::MathModes const modes = f()->mathModes();
    Ublk_Value_Impl x = local("x", int16());
    Ublk_Value_Impl y = local("y", int16());
    // The builders are lambdas, so each node is made inside the loop. x and y serve many rows:
    // after its first use a value hands out clones, which print the same. Comparisons, logical
    // operators and ! give boolean, while arithmetic, bitwise operators and shifts keep int16.
    struct {
        std::function<Ublk_Value_Impl()> build;
        int op;
        char const* printed;
        char const* type;
    } const cases[] = {
        {[&] { return x + y; }, 1027, "x + y", "int16"},
        {[&] { return x - y; }, 1028, "x - y", "int16"},
        {[&] { return x * y; }, 1031, "x * y", "int16"},
        {[&] { return x / y; }, 1032, "x / y", "int16"},
        {[&] { return x % y; }, 1033, "x % y", "int16"},
        {[&] { return x == y; }, 1017, "x == y", "boolean"},
        {[&] { return x != y; }, 1018, "x != y", "boolean"},
        {[&] { return x < y; }, 1019, "x < y", "boolean"},
        {[&] { return x <= y; }, 1020, "x <= y", "boolean"},
        {[&] { return x > y; }, 1021, "x > y", "boolean"},
        {[&] { return x >= y; }, 1022, "x >= y", "boolean"},
        {[&] { return x & y; }, 1016, "x & y", "int16"},
        {[&] { return x | y; }, 1014, "x | y", "int16"},
        {[&] { return x ^ y; }, 1015, "x ^ y", "int16"},
        {[&] { return x << y; }, 1023, "x << y", "int16"},
        {[&] { return x >> y; }, 1024, "x >> y", "int16"},
        {[&] { return x && y; }, 1013, "x && y", "boolean"},
        {[&] { return x || y; }, 1012, "x || y", "boolean"},
        {[&] { return -x; }, 1040, "-x", "int16"},
        {[&] { return !x; }, 1034, "!x", "boolean"},
        {[&] { return ~x; }, 1035, "~x", "int16"},
        {[&] { return KIV::mmult(x, y); }, 1079, "matmul(x, y)", "int16"},
    };
    for (auto const& c : cases) {
        Ublk_Value_Impl v = c.build();
        EXPECT_EQ(v.getCodeCtor(), &cc);
        CG::Expr* e = v.getExpr();
        EXPECT_EQ(opOf(e), c.op) << c.printed;
        EXPECT_EQ(CG::printExpr(e), c.printed);
        EXPECT_EQ(typeOf(e), c.type) << c.printed;
        // Fatal on purpose: the next line dereferences the pointer.
        ASSERT_NE(e->mathModes(), nullptr) << c.printed;
        EXPECT_EQ(*e->mathModes(), modes) << c.printed;
    }
}

// A value hands out its own expression on the first use and a clone on later uses, so the two
// inputs of v + v are distinct nodes that print alike.
TEST_F(Operators, AValueUsedTwiceEntersOnceItselfAndOnceAsAClone) {
    CG::Expr* e = localExpr("v", int16());
    Ublk_Value_Impl v(e);
    CG::Expr* sum = (v + v).getExpr();
    // The left operand is taken first, so port 0 holds the original and port 1 the clone.
    EXPECT_EQ(sum->inData(0), e);
    EXPECT_NE(sum->inData(1), e);
    EXPECT_EQ(CG::printExpr(sum), "v + v");

    // unary plus builds nothing: the result shares the representation
    CG::Expr* g = localExpr("w", int16());
    // w and plus share one record of whether the expression was handed out. Reading plus first
    // takes the original g, so the later read of w has to give a clone although w itself was never
    // used before.
    Ublk_Value_Impl w(g);
    Ublk_Value_Impl plus = +w;
    EXPECT_EQ(plus.getExpr(), g);
    CG::Expr* later = w.getExpr();
    EXPECT_NE(later, g);
    EXPECT_EQ(CG::printExpr(later), "w");
}

TEST_F(Operators, AConstantTakesTheScalarTypeOfTheValueItMeetsAShiftAmountTypeTen) {
    // constants convert as constants do, whatever the block's rounding
    cc.setRoundingMode(FXP_ROUND_FLOOR);
    // One operand of each kind: a signed and an unsigned integer, a double and a double matrix.
    // The constant's type follows the operand, which the printed literal shows as 3, 3U or 3.0.
    Ublk_Value_Impl x = local("x", int16());
    Ublk_Value_Impl u = local("u", type(CG::CG_UINT8));
    Ublk_Value_Impl d = local("d", dbl());
    Ublk_Value_Impl m = local("m", matrix(dbl(), 3, 1));
    Ublk_Constant_Impl const three(3);
    // constantPort is the input that holds the constant. 3.7 beside an int16 becomes 4, where the
    // floor rounding set above would give 3. Beside the 3x1 matrix the constant is a scalar
    // double, not a matrix. A shift amount is int32 whatever is shifted, so even 2.0 beside a
    // double turns into the integer 2.
    struct {
        std::function<Ublk_Value_Impl()> build;
        unsigned constantPort;
        char const* printed;
        char const* constantType;
    } const cases[] = {
        {[&] { return x + three; }, 1, "x + 3", "int16"},
        {[&] { return three + x; }, 0, "3 + x", "int16"},
        {[&] { return x + Ublk_Constant_Impl(3.7); }, 1, "x + 4", "int16"},
        {[&] { return three / d; }, 0, "3.0 / d", "double"},
        {[&] { return m * three; }, 1, "m * 3.0", "double"},
        {[&] { return u < three; }, 1, "u < 3U", "uint8"},
        {[&] { return u << three; }, 1, "u << 3", "int32"},
        {[&] { return x >> three; }, 1, "x >> 3", "int32"},
        {[&] { return d << Ublk_Constant_Impl(2.0); }, 1, "d << 2", "int32"},
    };
    for (auto const& c : cases) {
        CG::Expr* e = c.build().getExpr();
        EXPECT_EQ(CG::printExpr(e), c.printed);
        CG::Expr* k = e->inData(c.constantPort);
        // The constant is already a literal of its final type, with no cast node around it.
        EXPECT_TRUE(CG::ConstExpr::isa(k)) << c.printed;
        EXPECT_EQ(typeOf(k), c.constantType) << c.printed;
    }
}

// Both operands must belong to one code constructor. Each family of operations makes its own
// check, and the message is the text of the condition that failed, so it also tells which check
// refused.
TEST_F(Operators, OperandsOfDifferentCodeConstructorsAreRefused) {
    Ublk_Value_Impl x = local("x", int16());
    Ublk_Value_Impl o = foreign("o", int16());
    Ublk_Value_Impl c = local("c", boolean());
    // The foreign value is tried on either side, so a check that looked at one operand only would
    // show. In the conditional expression the condition sets the code constructor, and both
    // branches are held to it.
    struct {
        std::function<void()> run;
        char const* message;
    } const cases[] = {
        {[&] { x + o; }, "arg1.getCodeCtor() == arg2.getCodeCtor()"},
        {[&] { o << x; }, "arg1.getCodeCtor() == arg2.getCodeCtor()"},
        // a literal belongs to the active code constructor, whichever value it meets
        {[&] { o * Ublk_Constant_Impl(2); }, "arg1.getCodeCtor() == arg2.getCodeCtor()"},
        {[&] { Ublk_Constant_Impl(2) - o; }, "arg1.getCodeCtor() == arg2.getCodeCtor()"},
        {[&] { KIV::mult(x, o, int16()); }, "arg1.getCodeCtor() == arg2.getCodeCtor()"},
        {[&] { KIV::conditionalExpression(c, o, x); },
         "codeCtor == arg2.getCodeCtor() && codeCtor == arg3.getCodeCtor()"},
        {[&] { KIV::conditionalExpression(c, x, o); },
         "codeCtor == arg2.getCodeCtor() && codeCtor == arg3.getCodeCtor()"},
        {[&] { KIV::add(o, x, int16(), int16()); }, "a.getCodeCtor() == b.getCodeCtor()"},
        {[&] { KIV::subtract(x, o, int16(), int16()); }, "a.getCodeCtor() == b.getCodeCtor()"},
    };
    for (auto const& k : cases) {
        Failure fail = failureOf(k.run);
        EXPECT_EQ(fail.message, k.message);
        EXPECT_EQ(fail.file, kSrc);
    }
}

// ---------------------------------------------------------------- division

TEST_F(Operators, AComplexValueIsDividedPartByPart) {
    // A complex dividend over a real divisor becomes two real quotients joined by a complex node:
    // input 0 is the real quotient, input 1 the imaginary one.
    Ublk_Type_Impl cd = KIV::complex(dbl());
    CG::Expr* ze = localExpr("z", cd);
    CG::Expr* de = localExpr("d", dbl());
    Ublk_Value_Impl z(ze);
    Ublk_Value_Impl d(de);
    // Both operands are needed twice, once for each part, so one quotient gets the original nodes
    // and the other gets clones. The chain of inputs below goes from the joined node to the
    // imaginary quotient, on to imag(z), and ends at z.
    CG::Expr* q = (z / d).getExpr();
    EXPECT_EQ(CG::printExpr(q), "complex(real(z) / d, imag(z) / d)");
    EXPECT_EQ(typeOf(q), "complex<double>");
    // the imaginary quotient is built first and takes the operands' own
    // expressions
    EXPECT_EQ(q->inData(1)->inData(0)->inData(0), ze);
    EXPECT_EQ(q->inData(1)->inData(1), de);

    // the typed quotient builds the real part first
    CG::Expr* z2e = localExpr("z2", cd);
    Ublk_Value_Impl z2(z2e);
    Ublk_Value_Impl e(localExpr("e", dbl()));
    // The requested type is complex, but each quotient is computed in its scalar type. The
    // operands are double and yet both the parts and the joined value are single.
    CG::Expr* t = KIV::div(z2, e, KIV::complex(type(CG::CG_SINGLE))).getExpr();
    EXPECT_EQ(CG::printExpr(t), "complex(real(z2) / e, imag(z2) / e)");
    EXPECT_EQ(t->inData(0)->inData(0)->inData(0), z2e);
    EXPECT_EQ(typeOf(t->inData(0)), "single") << "the result's scalar type";
    EXPECT_EQ(typeOf(t), "complex<single>");

    // a real quotient is one node
    EXPECT_EQ(CG::printExpr((d / Ublk_Constant_Impl(2)).getExpr()), "d / 2.0");
}

// The divisor alone decides: a real, a complex and a constant dividend are refused alike, by the
// operator as well as by the typed form.
TEST_F(Operators, DivisionByAComplexValueIsRefused) {
    Ublk_Value_Impl z = local("z", KIV::complex(dbl()));
    Ublk_Value_Impl d = local("d", dbl());
    std::function<void()> const cases[] = {
        [&] { d / z; },
        [&] { z / z; },
        [&] { Ublk_Constant_Impl(1) / z; },
        [&] { KIV::div(d, z, dbl()); },
        [&] { KIV::div(Ublk_Constant_Impl(1), z, dbl()); },
    };
    // The message is a written text rather than a condition, and it is the same for the untyped
    // and the typed division.
    for (auto const& run : cases) {
        Failure fail = failureOf(run);
        EXPECT_EQ(fail.message, "Division by a complex number is not supported.");
        EXPECT_EQ(fail.file, kSrc);
    }
}

// ---------------------------------------------------------------- conditional, all, any, dot

TEST_F(Operators, TheConditionalExpressionIsAFlaggedTernaryNode) {
    Ublk_Value_Impl c = local("c", boolean());
    // The operand values are temporaries that end with this statement, and so does the resulting
    // value. The node is still inspected below, so expressions must outlive the values that held
    // them.
    CG::Expr* e = KIV::conditionalExpression(c, local("a", int16()), local("b", int16())).getExpr();
    EXPECT_EQ(opOf(e), 1011);
    EXPECT_EQ(CG::printExpr(e), "(c ? a : b)");
    EXPECT_EQ(typeOf(e), "int16");
    EXPECT_TRUE(e->hasFlags(128));
    EXPECT_NE(e->mathModes(), nullptr);
}

// Three paths are covered: a boolean scalar passes through, another scalar becomes a comparison
// with zero, and a matrix gets a reduction node.
TEST_F(Operators, AllAndAnyReduceMatricesAndTestScalarsAgainstZero) {
    CG::Expr* be = localExpr("b", boolean());
    Ublk_Value_Impl b(be);
    // This is the first use of b, so the original node comes back. The call of any() below is the
    // second use and can only be compared by its printed form.
    EXPECT_EQ(KIV::all(b).getExpr(), be) << "a boolean scalar is its own answer";
    EXPECT_EQ(CG::printExpr(KIV::any(b).getExpr()), "b");

    Ublk_Value_Impl x = local("x", int16());
    // For a single element all and any mean the same, so both must give the not-equal node, with a
    // zero of the operand's own type.
    for (auto const& r : {KIV::all(x), KIV::any(x)}) {
        CG::Expr* e = r.getExpr();
        EXPECT_EQ(opOf(e), 1018);
        EXPECT_EQ(CG::printExpr(e), "x != 0");
        EXPECT_EQ(typeOf(e->inData(1)), "int16");
    }
    // The zero follows the operand's type, hence 0.0 beside a double.
    EXPECT_EQ(CG::printExpr(KIV::any(local("d", dbl())).getExpr()), "d != 0.0");

    // A matrix is reduced even when its elements are boolean already. The pass-through above holds
    // for scalars only.
    Ublk_Value_Impl m = local("m", matrix(boolean(), 2, 2));
    CG::Expr* a = KIV::all(m).getExpr();
    EXPECT_EQ(opOf(a), 1084);
    EXPECT_EQ(typeOf(a), "boolean");
    CG::Expr* n = KIV::any(m).getExpr();
    EXPECT_EQ(opOf(n), 1085);
    EXPECT_EQ(CG::printExpr(n), "any(m)");
}

TEST_F(Operators, TheMatrixProductIsANodeTheDotProductIsNotAvailable) {
    // The inner dimensions agree and the outer ones remain: 2x3 times 3x4 gives 2x4.
    CG::Expr* e = KIV::mmult(local("a", matrix(dbl(), 2, 3)), local("b", matrix(dbl(), 3, 4))).getExpr();
    EXPECT_EQ(opOf(e), 1079);
    EXPECT_EQ(typeOf(e), "double[2x4]");

    CG::Expr* ae = localExpr("a", dbl());
    Ublk_Value_Impl a(ae);
    // The call has to fail before it reads an operand. Had it taken the expression of a, the
    // getExpr() below would return a clone instead of ae.
    Failure fail = failureOf([&] { KIV::dot(a, a); });
    EXPECT_EQ(fail.message, "not yet implemented");
    EXPECT_EQ(fail.file, kSrc);
    EXPECT_EQ(a.getExpr(), ae) << "the operands were not used";
}

// ---------------------------------------------------------------- typed products and quotients

TEST_F(Operators, TypedProductsAndQuotientsHaveTheResultsScalarType) {
    Ublk_Value_Impl x = local("x", int16());
    Ublk_Value_Impl y = local("y", int16());
    Ublk_Type_Impl i32 = type(CG::CG_INT32);
    // The type given is the type of the node itself, with no cast on the operands or the result. A
    // matrix type counts by its element type: with a 2x2 int32 result, the constant 2.5 is
    // converted to int32, prints as 3, and the product is an int32 scalar.
    struct {
        std::function<Ublk_Value_Impl()> build;
        int op;
        char const* printed;
        char const* type;
    } const cases[] = {
        {[&] { return KIV::mult(x, y, i32); }, 1031, "x * y", "int32"},
        {[&] { return KIV::mult(x, Ublk_Constant_Impl(2.5), dbl()); }, 1031, "x * 2.5", "double"},
        {[&] { return KIV::mult(Ublk_Constant_Impl(2.5), x, matrix(i32, 2, 2)); }, 1031, "3 * x", "int32"},
        {[&] { return KIV::div(x, y, dbl()); }, 1032, "x / y", "double"},
        {[&] { return KIV::div(Ublk_Constant_Impl(1), y, fixed(16, -4)); }, 1032, "1.0 / y", "sfix16_En4"},
    };
    for (auto const& c : cases) {
        CG::Expr* e = c.build().getExpr();
        EXPECT_EQ(opOf(e), c.op) << c.printed;
        EXPECT_EQ(CG::printExpr(e), c.printed);
        EXPECT_EQ(typeOf(e), c.type) << c.printed;
        // a constant operand is a constant of the result's scalar type
        for (unsigned p = 0; p < 2; ++p) {
            if (CG::ConstExpr::isa(e->inData(p))) {
                EXPECT_EQ(typeOf(e->inData(p)), c.type) << c.printed;
            }
        }
    }
}

// ---------------------------------------------------------------- typed sums

TEST_F(Operators, ASumIsComputedInTheIntermediateTypeEachOperandKeepingItsBias) {
    // a has a bias of 1.5 and b has none, and the result asks for 0.5. With three different biases
    // the printed casts show which one is used at each step.
    Ublk_Value_Impl a = local("a", fixed(16, -4, true, 1.5));
    Ublk_Value_Impl b = local("b", fixed(16, -4));
    // Each operand is first cast to the 32-bit intermediate format with its own bias kept. The sum
    // is formed with the result's bias of 0.5, and one outer cast then narrows it to
    // sfix16_En2_B0.5.
    Ublk_Value_Impl r = KIV::add(a, b, fixed(32, -4), fixed(16, -2, true, 0.5));
    CG::Expr* e = r.getExpr();
    EXPECT_EQ(CG::printExpr(e), "cast<sfix16_En2_B0.5>(cast<sfix32_En4_B1.5>(a) + cast<sfix32_En4>(b))");
    EXPECT_EQ(typeOf(e->inData(0)), "sfix32_En4_B0.5") << "the sum has the result's bias";

    // a constant operand is a constant of the intermediate scalar type
    Ublk_Value_Impl x = local("x", int16());
    // The intermediate type is a matrix here, but the constant takes its element type. 1.5 is
    // exactly 24 steps of 2^-4, so nothing is rounded. The sum already has the result type, so the
    // subtraction is the top node and no outer cast is built.
    CG::Expr* d = KIV::subtract(Ublk_Constant_Impl(1.5), x, matrix(fixed(32, -4), 2, 1), fixed(32, -4)).getExpr();
    EXPECT_EQ(opOf(d), 1028);
    EXPECT_EQ(CG::printExpr(d), "1.5 - cast<sfix32_En4>(x)");
    EXPECT_TRUE(CG::ConstExpr::isa(d->inData(0)));
    EXPECT_EQ(typeOf(d->inData(0)), "sfix32_En4");
}

TEST_F(Operators, SaturationIsDroppedOnlyWhereTheIntermediateTypeCoversTheSelection) {
    // Saturation must be requested first, since the analysis can only take it away. A None below
    // is therefore its decision and not the facade's setting.
    cc.setOverflowMode(FXP_OVERFLOW_SATURATE);
    Ublk_Type_Impl s16 = fixed(16, -4);
    Ublk_Type_Impl u16 = fixed(16, 0, false);
    // two sfix16_En4 need 17 bits: the embedded target computes in 32
    struct {
        CG::OP op;
        Ublk_Type_Impl operands;
        Ublk_Type_Impl intermediate;
        OverflowMode expected;
        char const* what;
    } const cases[] = {
        {CG::OP::ADD, s16, fixed(32, -4), OverflowMode::None, "covers the selection"},
        {CG::OP::ADD, s16, fixed(64, -4), OverflowMode::None, "wider than the selection"},
        {CG::OP::ADD, s16, fixed(31, -4), OverflowMode::Saturate, "one bit too narrow"},
        {CG::OP::ADD, s16, fixed(32, -4, false), OverflowMode::Saturate, "unsigned for signed sums"},
        {CG::OP::ADD, s16, fixed(32, -3), OverflowMode::Saturate, "another exponent"},
        {CG::OP::ADD, s16, fixed(32, -4, true, 1.0), OverflowMode::Saturate, "another bias"},
        {CG::OP::ADD, u16, fixed(32, 0, false), OverflowMode::None, "unsigned sums"},
        {CG::OP::MINUS, u16, fixed(32, 0, false), OverflowMode::Saturate, "differences may be negative"},
        {CG::OP::MINUS, u16, fixed(32, 0), OverflowMode::None, "signed differences"},
        {CG::OP::ADD, dbl(), dbl(), OverflowMode::None, "floating"},
        {CG::OP::ADD, s16, structure(), OverflowMode::Saturate, "no fixed-point properties"},
    };
    // The intermediate type is also passed as the result type, so the table varies one type only.
    for (auto const& c : cases) {
        Ublk_Value_Impl a = local("a", c.operands);
        Ublk_Value_Impl b = local("b", c.operands);
        CG::Expr* x = sumNode(KIV::applyArithmeticOp(c.op, a, b, c.intermediate, c.intermediate));
        EXPECT_EQ(opOf(x), static_cast<int>(c.op)) << c.what;
        EXPECT_EQ(x->overflowMode(), c.expected) << c.what;
    }

    // the analysis sees the operands' own types: a constant operand already
    // has the intermediate type, so its sum needs a bit more
    Ublk_Value_Impl v = local("v", s16);
    // A 16-bit operand plus a 32-bit constant of the same exponent needs 33 bits, more than the
    // intermediate type has. v + v below needs 17 bits and is covered by the same type.
    EXPECT_EQ(sumNode(KIV::add(v, Ublk_Constant_Impl(1), fixed(32, -4), fixed(32, -4)))->overflowMode(),
              OverflowMode::Saturate);
    EXPECT_EQ(sumNode(KIV::add(v, v, fixed(32, -4), fixed(32, -4)))->overflowMode(), OverflowMode::None);

    // without saturation requested the analysis leaves the mode alone
    cc.setOverflowMode(FXP_OVERFLOW_WRAP);
    // The 31-bit type is the one that kept saturation in the table. With wrapping requested, the
    // sum keeps Wrap instead of turning to Saturate.
    Ublk_Value_Impl a = local("a", s16);
    EXPECT_EQ(sumNode(KIV::add(a, a, fixed(31, -4), s16))->overflowMode(), OverflowMode::Wrap);
}

// The same sum is judged three times: with the word lengths first in force, with a 24-bit int, and
// on an ASIC. Each step changes the target for the ones after it, so the order matters.
TEST_F(Operators, TheAnalysisAssumesTheContextsWordLengthsOrAnAsic) {
    cc.setOverflowMode(FXP_OVERFLOW_SATURATE);
    Ublk_Type_Impl s16 = fixed(16, -4);
    Ublk_Value_Impl a = local("a", s16);
    // Adds a to itself and returns the overflow mode of the sum alone. The operands always need 17
    // bits, so the outcome depends on the intermediate type and the target.
    auto overflowIn = [&](Ublk_Type_Impl const& intermediate) {
        return sumNode(KIV::add(a, a, intermediate, s16))->overflowMode();
    };
    // Must run before the word lengths change: with a 32-bit selection, 24 bits are too few.
    EXPECT_EQ(overflowIn(fixed(24, -4)), OverflowMode::Saturate);
    fxpHWWordLengths words;
    words.intBits = 24;
    ctx()->setEmbeddedHWWordLengths(words);
    EXPECT_EQ(overflowIn(fixed(24, -4)), OverflowMode::None) << "17 bits fit the 24-bit int";

    // an ASIC computes in exactly the bits the sum needs
    fxpBlockProperties props;
    // This local hides the fixture's host for the rest of the test. f() is a member function and
    // goes on using the fixture's.
    fxpCoreClientInterface* host = getFxpCoreClientInterface(&props);
    // The production hardware is changed on the client interface, so it is saved before the change
    // and put back by the destructor, even if an exception leaves the test early. Otherwise the
    // ASIC setting could reach later tests.
    struct Restore {
        fxpCoreClientInterface* host;
        fxpProdHardware saved;
        ~Restore() { host->setProdHardware(saved); }
    } restore{host, host->getProdHardware()};
    fxpProdHardware asic;
    asic.createAsicDevice();
    host->setProdHardware(asic);
    // The largest sum of two 16-bit operands is 32767 + 32767 = 65534, which needs 17 signed bits.
    // Seventeen is now enough although int still has 24 bits in the context, and sixteen is one
    // too few.
    EXPECT_EQ(overflowIn(fixed(17, -4)), OverflowMode::None);
    EXPECT_EQ(overflowIn(fixed(16, -4)), OverflowMode::Saturate);
}

TEST_F(Operators, OnlySumsAndDifferencesReachTheSumRules) {
    Ublk_Value_Impl a = local("a", int16());
    // The shared routine behind add and subtract checks its op first, so a product cannot slip
    // through with the analysis meant for sums.
    Failure fail = failureOf([&] { KIV::applyArithmeticOp(CG::OP::MUL, a, a, int16(), int16()); });
    EXPECT_EQ(fail.message, "op == CG::OP::ADD || op == CG::OP::MINUS");
    EXPECT_EQ(fail.file, kSrc);
}

// ---------------------------------------------------------------- modes for one operation

TEST_F(Operators, ModesForOneOperationReachItsNodesAndAreUndoneAfterwards) {
    // These modes differ from the ones passed to the calls below, so a node showing floor or
    // saturate must have got it from the arguments.
    cc.setRoundingMode(FXP_ROUND_CEIL);
    cc.setOverflowMode(FXP_OVERFLOW_WRAP);
    CG::MathModes const before = f()->mathModes();
    Ublk_Type_Impl s16 = fixed(16, -4);
    Ublk_Value_Impl a = local("a", s16);

    // saturation requested and kept where the intermediate type is too narrow
    CG::Expr* kept = sumNode(KIV::add(a, a, fixed(31, -4), s16, FXP_ROUND_FLOOR, FXP_OVERFLOW_SATURATE));
    EXPECT_EQ(kept->overflowMode(), OverflowMode::Saturate);
    EXPECT_EQ(kept->mathModes()->rounding, FXP_ROUND_FLOOR);
    EXPECT_EQ(kept->inData(0)->mathModes()->rounding, FXP_ROUND_FLOOR) << "the operand casts too";
    // The modes last for one call. The facade is compared with the snapshot after each operation,
    // whether it returns or fails.
    EXPECT_EQ(f()->mathModes(), before);

    // and dropped where it covers the selection, from the modes given
    CG::Expr* dropped = sumNode(KIV::subtract(a, a, fixed(32, -4), s16, FXP_ROUND_FLOOR, FXP_OVERFLOW_SATURATE));
    EXPECT_EQ(dropped->overflowMode(), OverflowMode::None);
    EXPECT_EQ(dropped->mathModes()->rounding, FXP_ROUND_FLOOR);
    EXPECT_EQ(f()->mathModes(), before);

    // Products do not go through the analysis of sums, so the requested saturation stays on the
    // node.
    CG::Expr* p = KIV::mult(a, Ublk_Constant_Impl(2), s16, FXP_ROUND_ZERO, FXP_OVERFLOW_SATURATE).getExpr();
    EXPECT_EQ(p->overflowMode(), OverflowMode::Saturate);
    EXPECT_EQ(p->mathModes()->rounding, FXP_ROUND_ZERO);
    EXPECT_EQ(f()->mathModes(), before);

    // failures: in the selection, in the operation, and in the modes given
    Ublk_Value_Impl z = local("z", KIV::complex(dbl()));
    // The three calls fail at different depths: an unknown rounding is noticed by the type
    // selection, the complex divisor by the division, and an unknown overflow mode by the code
    // constructor, which is why the last row names another source file. The given modes must be
    // undone from each of these points.
    struct {
        std::function<void()> run;
        char const* message;
        std::string file;
    } const cases[] = {
        {[&] { KIV::add(a, a, fixed(32, -4), s16, static_cast<fxpModeRounding_tag>(9), FXP_OVERFLOW_SATURATE); },
         "errmsg == 0", kSrc},
        {[&] { KIV::div(Ublk_Constant_Impl(1), z, dbl(), FXP_ROUND_FLOOR, FXP_OVERFLOW_SATURATE); },
         "Division by a complex number is not supported.", kSrc},
        {[&] { KIV::mult(a, a, s16, FXP_ROUND_FLOOR, static_cast<fxpModeOverflow_tag>(2)); }, "false",
         "kiv_api\\codeconstructor_impl"},
    };
    for (auto const& c : cases) {
        Failure fail = failureOf(c.run);
        EXPECT_EQ(fail.message, c.message);
        EXPECT_EQ(fail.file, c.file);
        // Checked after the exception was caught, so it covers the way out through a failure.
        EXPECT_EQ(f()->mathModes(), before) << c.message;
    }

    // a complex matrix dividend is split into its parts once: the division
    // ends, with a result or with a refusal of parts that are not real
    Ublk_Value_Impl zm = local("zm", KIV::matrixOf(KIV::complex(dbl()), 2, 2, FIXED_DIMS_MODE));
    // The first round uses the plain operator, the second the typed form with modes.
    for (int typed = 0; typed < 2; ++typed) {
        // Either outcome passes: a result, or a refusal with exactly this text. Another exception
        // type is not caught here and fails the test.
        try {
            if (typed)
                KIV::div(zm, Ublk_Constant_Impl(2), dbl(), FXP_ROUND_FLOOR, FXP_OVERFLOW_SATURATE);
            else
                zm / Ublk_Constant_Impl(2);
        } catch (CG::AssertionFailure const& e) {
            EXPECT_STREQ(e.what(), "The parts of a complex dividend must be real.");
        }
    }
}

TEST_F(Operators, ModesForOneOperationGoToTheValuesCodeConstructor) {
    // A second facade for the same function, so the modes of the two can be told apart.
    CG::FixptConstructionFacade second(host.fcn(), nullptr, nullptr);
    testhost::HostCodeCtor mine{&second};
    // The activation comes before v is built, because a value made without naming a code
    // constructor belongs to the active one. Locals are destroyed in reverse order, so it ends
    // while mine and second still exist.
    KIV::CodeCtorActivator on(&mine);
    Ublk_Value_Impl v(second.derefE(second.varE(second.localV("v", builtin(CG::CG_INT16)))));
    // Both facades are recorded, since modes applied to the wrong one would show up there.
    CG::MathModes const here = f()->mathModes();
    CG::MathModes const there = second.mathModes();

    // The literal comes first on purpose: the modes must reach the code constructor of the value,
    // wherever it stands among the operands.
    CG::Expr* e = KIV::mult(Ublk_Constant_Impl(2), v, int16(), FXP_ROUND_FLOOR, FXP_OVERFLOW_SATURATE).getExpr();
    EXPECT_EQ(e->mathModes()->rounding, FXP_ROUND_FLOOR);
    EXPECT_EQ(e->overflowMode(), OverflowMode::Saturate);
    EXPECT_EQ(second.mathModes(), there);
    EXPECT_EQ(f()->mathModes(), here);
}

// While math modes are off the given modes go to the modes the code
// constructor holds for the user; they are the user's again afterwards, and
// reach the facade when math modes are turned back on.
TEST_F(Operators, ModesForOneOperationWhileMathModesAreOffLeaveTheUsersModes) {
    Ublk_Value_Impl a = local("a", fixed(16, -4));
    Ublk_Value_Impl z = local("z", KIV::complex(dbl()));
    // The user's modes are set while math modes are on and are then kept by the code constructor.
    // The facade's state is recorded only after the switch, so that it shows the modes in force
    // while they are off.
    cc.setRoundingMode(FXP_ROUND_FLOOR);
    cc.setOverflowMode(FXP_OVERFLOW_SATURATE);
    cc.useMathModes(false);
    CG::MathModes const off = f()->mathModes();
    // Each row passes a rounding and an overflow mode that both differ from the user's floor and
    // saturate, so modes left behind would be noticed.
    struct {
        char const* what;
        std::function<void()> run;
    } const cases[] = {
        {"add", [&] { KIV::add(a, a, fixed(32, -4), fixed(16, -4), FXP_ROUND_CEIL, FXP_OVERFLOW_WRAP); }},
        {"mult", [&] { KIV::mult(a, Ublk_Constant_Impl(2), fixed(16, -4), FXP_ROUND_ZERO, FXP_OVERFLOW_WRAP); }},
        {"a failing div", [&] {
             // failureOf takes the refusal, so the loop goes on and can check the modes after a
             // failed call too.
             failureOf([&] { KIV::div(Ublk_Constant_Impl(1), z, dbl(), FXP_ROUND_CEIL, FXP_OVERFLOW_WRAP); });
         }},
    };
    for (auto const& c : cases) {
        c.run();
        // cc reports the modes it holds for the user, while f() reports those in force on the
        // facade. Neither may keep what the call was given.
        EXPECT_EQ(cc.getRoundingMode(), FXP_ROUND_FLOOR) << c.what;
        EXPECT_EQ(cc.getOverflowMode(), FXP_OVERFLOW_SATURATE) << c.what;
        EXPECT_EQ(f()->mathModes(), off) << c.what;
    }
    // Turning math modes on passes the held modes to the facade, which shows that the values kept
    // for the user are still the ones set at the start.
    cc.useMathModes(true);
    EXPECT_EQ(f()->roundingMode(), FXP_ROUND_FLOOR);
    EXPECT_EQ(f()->overflowMode(), OverflowMode::Saturate);
}

// ---------------------------------------------------------------- C entries

class OperatorEntries : public Operators {
protected:
    // The printed result of an entry, or the last error when it failed.
    static std::string outcome(Ublk_Value* r) {
        // The entry hands its result over to the caller, so it is owned here and released after
        // printing. A failed entry returns null, which leaves nothing to release.
        ValuePtr held(r);
        // The last error may itself be null, and adding a null pointer to a std::string is
        // undefined, so an empty text takes its place.
        if (!r) return std::string("error: ") + (Ublk_getLastError() ? Ublk_getLastError() : "");
        return CG::printExpr(r->getExpr());
    }
    // The text an entry reports for a null argument: its full name, suffix included, and the name
    // of the parameter.
    static std::string nullHandle(char const* entry, char const* argument) {
        return std::string("error: ") + entry + ": the argument '" + argument + "' is a null handle.";
    }
};

TEST_F(OperatorEntries, BinaryEntriesInTheirThreeForms) {
    Ublk_Value_Impl x = local("x", int16());
    Ublk_Value_Impl y = local("y", int16());
    Ublk_Constant_Impl three(3);
    using VV = Ublk_Value* (*)(Ublk_Value const*, Ublk_Value const*);
    using VC = Ublk_Value* (*)(Ublk_Value const*, Ublk_Constant const*);
    using CV = Ublk_Value* (*)(Ublk_Constant const*, Ublk_Value const*);
// Fills the first four fields of a row from one name: ENTRIES(plus) gives the string
// "Ublk_op_plus" and the entries ending in _V_V, _V_C and _C_V. The string lacks the suffix, which
// the null checks add.
#define ENTRIES(name) "Ublk_op_" #name, Ublk_op_##name##_V_V, Ublk_op_##name##_V_C, Ublk_op_##name##_C_V
    struct {
        char const* name;
        VV vv;
        VC vc;
        CV cv;
        char const* op;
    } const cases[] = {
        {ENTRIES(plus), "+"},        {ENTRIES(minus), "-"},       {ENTRIES(times), "*"},
        {ENTRIES(divide), "/"},      {ENTRIES(modulo), "%"},      {ENTRIES(equals), "=="},
        {ENTRIES(notEqual), "!="},   {ENTRIES(lessThan), "<"},    {ENTRIES(lessThanOrEq), "<="},
        {ENTRIES(greaterThan), ">"}, {ENTRIES(greaterThanOrEq), ">="}, {ENTRIES(bitwiseAND), "&"},
        {ENTRIES(bitwiseOR), "|"},   {ENTRIES(bitwiseExclusiveOR), "^"},
    };
#undef ENTRIES
    // Both operands are int16, so the constant prints as a plain 3 in each row. The null handle is
    // placed at either side, and the error must name the parameter that was null.
    for (auto const& c : cases) {
        std::string const op = c.op;
        std::string const name = c.name;
        EXPECT_EQ(outcome(c.vv(&x, &y)), "x " + op + " y");
        EXPECT_EQ(outcome(c.vc(&x, &three)), "x " + op + " 3");
        EXPECT_EQ(outcome(c.cv(&three, &y)), "3 " + op + " y");
        EXPECT_EQ(outcome(c.vv(&x, nullptr)), nullHandle((name + "_V_V").c_str(), "b"));
        EXPECT_EQ(outcome(c.vc(nullptr, &three)), nullHandle((name + "_V_C").c_str(), "a"));
        EXPECT_EQ(outcome(c.cv(&three, nullptr)), nullHandle((name + "_C_V").c_str(), "b"));
    }
}

TEST_F(OperatorEntries, UnaryShiftLogicalAndOtherEntries) {
    Ublk_Value_Impl x = local("x", int16());
    Ublk_Value_Impl y = local("y", int16());
    Ublk_Value_Impl c = local("c", boolean());
    Ublk_Value_Impl m = local("m", matrix(dbl(), 2, 2));
    Ublk_Constant_Impl two(2);
    // The first rows call each entry with valid handles, the later ones with one null handle.
    // Ublk_dot_V_V appears in both groups: null arguments are reported before the operation is
    // found to be unavailable.
    struct {
        std::function<Ublk_Value*()> call;
        std::string expected;
    } const cases[] = {
        {[&] { return Ublk_op_plus_V(&x); }, "x"},
        {[&] { return Ublk_op_minus_V(&x); }, "-x"},
        {[&] { return Ublk_op_NOT_V(&x); }, "!x"},
        {[&] { return Ublk_op_complement_V(&x); }, "~x"},
        {[&] { return Ublk_op_shiftLeft_V_V(&x, &y); }, "x << y"},
        {[&] { return Ublk_op_shiftLeft_V_C(&x, &two); }, "x << 2"},
        {[&] { return Ublk_op_shiftRight_V_V(&x, &y); }, "x >> y"},
        {[&] { return Ublk_op_shiftRight_V_C(&x, &two); }, "x >> 2"},
        {[&] { return Ublk_op_logicalAND_V_V(&c, &x); }, "c && x"},
        {[&] { return Ublk_op_logicalOR_V_V(&c, &x); }, "c || x"},
        {[&] { return Ublk_all_V(&m); }, "all(m)"},
        {[&] { return Ublk_any_V(&x); }, "x != 0"},
        {[&] { return Ublk_conditionalExpr_V_V_V(&c, &x, &y); }, "(c ? x : y)"},
        {[&] { return Ublk_mmult_V_V(&m, &m); }, "matmul(m, m)"},
        {[&] { return Ublk_dot_V_V(&m, &m); }, "error: not yet implemented"},
        {[&] { return Ublk_op_plus_V_V(&x, &x); }, "x + x"},
        {[&] { return Ublk_op_plus_V(nullptr); }, nullHandle("Ublk_op_plus_V", "v")},
        {[&] { return Ublk_op_minus_V(nullptr); }, nullHandle("Ublk_op_minus_V", "v")},
        {[&] { return Ublk_op_NOT_V(nullptr); }, nullHandle("Ublk_op_NOT_V", "v")},
        {[&] { return Ublk_op_complement_V(nullptr); }, nullHandle("Ublk_op_complement_V", "v")},
        {[&] { return Ublk_op_shiftLeft_V_V(nullptr, &y); }, nullHandle("Ublk_op_shiftLeft_V_V", "a")},
        {[&] { return Ublk_op_shiftLeft_V_C(&x, nullptr); }, nullHandle("Ublk_op_shiftLeft_V_C", "b")},
        {[&] { return Ublk_op_shiftRight_V_V(&x, nullptr); }, nullHandle("Ublk_op_shiftRight_V_V", "b")},
        {[&] { return Ublk_op_shiftRight_V_C(nullptr, &two); }, nullHandle("Ublk_op_shiftRight_V_C", "a")},
        {[&] { return Ublk_op_logicalAND_V_V(&c, nullptr); }, nullHandle("Ublk_op_logicalAND_V_V", "b")},
        {[&] { return Ublk_op_logicalOR_V_V(nullptr, &x); }, nullHandle("Ublk_op_logicalOR_V_V", "a")},
        {[&] { return Ublk_all_V(nullptr); }, nullHandle("Ublk_all_V", "v")},
        {[&] { return Ublk_any_V(nullptr); }, nullHandle("Ublk_any_V", "v")},
        {[&] { return Ublk_conditionalExpr_V_V_V(nullptr, &x, &y); },
         nullHandle("Ublk_conditionalExpr_V_V_V", "condition")},
        {[&] { return Ublk_conditionalExpr_V_V_V(&c, &x, nullptr); }, nullHandle("Ublk_conditionalExpr_V_V_V", "b")},
        {[&] { return Ublk_mmult_V_V(&m, nullptr); }, nullHandle("Ublk_mmult_V_V", "b")},
        {[&] { return Ublk_dot_V_V(nullptr, &m); }, nullHandle("Ublk_dot_V_V", "a")},
    };
    // The last error is read right after the call that set it, before the next row can replace it.
    for (auto const& k : cases) EXPECT_EQ(outcome(k.call()), k.expected);

    // a check failing inside an entry becomes its last error
    Ublk_Value_Impl o = foreign("o", int16());
    // The failed check does not leave the C entry as an exception: the caller gets a null handle,
    // and the text of the condition becomes the last error.
    EXPECT_EQ(outcome(Ublk_op_times_V_V(&x, &o)), "error: arg1.getCodeCtor() == arg2.getCodeCtor()");
}

TEST_F(OperatorEntries, TypedArithmeticEntries) {
    // Differs from the wrap mode that the _MR_MO entries are given below, so a mode left behind
    // would change the snapshot.
    cc.setOverflowMode(FXP_OVERFLOW_SATURATE);
    Ublk_Value_Impl x = local("x", int16());
    Ublk_Constant_Impl two(2);
    Ublk_Type_Impl i16 = int16();
    Ublk_Type_Impl i32 = type(CG::CG_INT32);
    fxpModeRounding_tag const r = FXP_ROUND_ZERO;
    fxpModeOverflow_tag const o = FXP_OVERFLOW_WRAP;
    CG::MathModes const before = f()->mathModes();
    // Sums and differences take the intermediate type before the result type. With int32 and int16
    // the sum gets an outer cast to int16; with int32 twice there is none. Products and quotients
    // take a single type and leave their operands uncast. The last row passes an unknown overflow
    // mode, whose failed check reports just the word false.
    struct {
        std::function<Ublk_Value*()> call;
        std::string expected;
    } const cases[] = {
        {[&] { return Ublk_add_V_V_T_T(&x, &x, &i32, &i16); }, "cast<int16>(cast<int32>(x) + cast<int32>(x))"},
        {[&] { return Ublk_add_V_C_T_T(&x, &two, &i32, &i16); }, "cast<int16>(cast<int32>(x) + 2)"},
        {[&] { return Ublk_add_C_V_T_T(&two, &x, &i32, &i16); }, "cast<int16>(2 + cast<int32>(x))"},
        {[&] { return Ublk_add_V_V_T_T_MR_MO(&x, &x, &i32, &i16, r, o); },
         "cast<int16>(cast<int32>(x) + cast<int32>(x))"},
        {[&] { return Ublk_add_V_C_T_T_MR_MO(&x, &two, &i32, &i16, r, o); }, "cast<int16>(cast<int32>(x) + 2)"},
        {[&] { return Ublk_add_C_V_T_T_MR_MO(&two, &x, &i32, &i16, r, o); }, "cast<int16>(2 + cast<int32>(x))"},
        {[&] { return Ublk_subtract_V_V_T_T(&x, &x, &i32, &i32); }, "cast<int32>(x) - cast<int32>(x)"},
        {[&] { return Ublk_subtract_V_C_T_T(&x, &two, &i32, &i32); }, "cast<int32>(x) - 2"},
        {[&] { return Ublk_subtract_C_V_T_T(&two, &x, &i32, &i32); }, "2 - cast<int32>(x)"},
        {[&] { return Ublk_subtract_V_V_T_T_MR_MO(&x, &x, &i32, &i32, r, o); }, "cast<int32>(x) - cast<int32>(x)"},
        {[&] { return Ublk_subtract_V_C_T_T_MR_MO(&x, &two, &i32, &i32, r, o); }, "cast<int32>(x) - 2"},
        {[&] { return Ublk_subtract_C_V_T_T_MR_MO(&two, &x, &i32, &i32, r, o); }, "2 - cast<int32>(x)"},
        {[&] { return Ublk_mult_V_V_T(&x, &x, &i32); }, "x * x"},
        {[&] { return Ublk_mult_V_C_T(&x, &two, &i32); }, "x * 2"},
        {[&] { return Ublk_mult_C_V_T(&two, &x, &i32); }, "2 * x"},
        {[&] { return Ublk_mult_V_V_T_MR_MO(&x, &x, &i32, r, o); }, "x * x"},
        {[&] { return Ublk_mult_V_C_T_MR_MO(&x, &two, &i32, r, o); }, "x * 2"},
        {[&] { return Ublk_mult_C_V_T_MR_MO(&two, &x, &i32, r, o); }, "2 * x"},
        {[&] { return Ublk_div_V_V_T(&x, &x, &i32); }, "x / x"},
        {[&] { return Ublk_div_V_C_T(&x, &two, &i32); }, "x / 2"},
        {[&] { return Ublk_div_C_V_T(&two, &x, &i32); }, "2 / x"},
        {[&] { return Ublk_div_V_V_T_MR_MO(&x, &x, &i32, r, o); }, "x / x"},
        {[&] { return Ublk_div_V_C_T_MR_MO(&x, &two, &i32, r, o); }, "x / 2"},
        {[&] { return Ublk_div_C_V_T_MR_MO(&two, &x, &i32, r, o); }, "2 / x"},
        {[&] { return Ublk_add_V_V_T_T(&x, &x, nullptr, &i16); }, nullHandle("Ublk_add_V_V_T_T", "intermediate")},
        {[&] { return Ublk_add_C_V_T_T_MR_MO(nullptr, &x, &i32, &i16, r, o); },
         nullHandle("Ublk_add_C_V_T_T_MR_MO", "a")},
        {[&] { return Ublk_subtract_V_C_T_T(&x, &two, &i32, nullptr); },
         nullHandle("Ublk_subtract_V_C_T_T", "result")},
        {[&] { return Ublk_subtract_V_V_T_T_MR_MO(&x, nullptr, &i32, &i16, r, o); },
         nullHandle("Ublk_subtract_V_V_T_T_MR_MO", "b")},
        {[&] { return Ublk_mult_C_V_T(&two, &x, nullptr); }, nullHandle("Ublk_mult_C_V_T", "result")},
        {[&] { return Ublk_mult_V_C_T_MR_MO(&x, nullptr, &i32, r, o); }, nullHandle("Ublk_mult_V_C_T_MR_MO", "b")},
        {[&] { return Ublk_div_V_V_T(nullptr, &x, &i32); }, nullHandle("Ublk_div_V_V_T", "a")},
        {[&] { return Ublk_div_C_V_T_MR_MO(&two, &x, nullptr, r, o); }, nullHandle("Ublk_div_C_V_T_MR_MO", "result")},
        {[&] { return Ublk_add_V_V_T_T_MR_MO(&x, &x, &i32, &i16, r, static_cast<fxpModeOverflow_tag>(5)); },
         "error: false"},
    };
    for (auto const& k : cases) {
        EXPECT_EQ(outcome(k.call()), k.expected);
        // Holds for the rows that fail as well, including the one whose overflow mode is refused.
        EXPECT_EQ(f()->mathModes(), before) << k.expected;
    }

    // the modes given reach the node
    ValuePtr p(Ublk_mult_V_V_T_MR_MO(&x, &x, &i32, FXP_ROUND_CONVERGENT, FXP_OVERFLOW_WRAP));
    // Fatal, because a failed entry returns null and the next line reads through the handle.
    ASSERT_NE(p, nullptr);
    CG::Expr* e = p->getExpr();
    EXPECT_EQ(e->mathModes()->rounding, FXP_ROUND_CONVERGENT);
    // Wrap can only come from the argument, as the code constructor is set to saturate.
    EXPECT_EQ(e->overflowMode(), OverflowMode::Wrap);
}

}  // namespace
