// Conversion of fixed-point values under rounding and overflow modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/cg_ir.hpp"
#include "platform/fxp.hpp"

namespace {

// Checks how FXP values change when converted to another type under a rounding and an overflow
// mode. The tests build a value from a double, raw memory or a 64-bit integer, convert it, and
// look at the stored integer, the raw bits or the real value. For a fixed-point type the real
// value is stored integer * slope * 2^exponent + bias, and most expected numbers follow from that.
// The last test asks the type itself whether it can hold zero.
fxpDataTypeProp fixed(bool isSigned, int wl, int exp, double slope = 1.0, double bias = 0.0) {
    return fxpDataTypeProp{FXP_DT_FIXED, isSigned ? 1 : 0, wl, exp, slope, bias};
}

// Sets only the two modes the tests vary; whatever else MathModes holds keeps its default.
CG::MathModes modes(int rounding, CG::OverflowMode overflow) {
    CG::MathModes m;
    m.rounding = rounding;
    m.overflow = overflow;
    return m;
}

FXP::DataValue fromDouble(double d) { return FXP::DataValue::fromCompact(FXP::DataType::doubleT(), &d); }

// The ties tell the modes apart: -2.5 goes to -2 under NEAR (towards plus infinity), to -3 under
// ROUND (away from zero) and to -2 under CONVERGENT (to the even neighbour). CONVERGENT also takes
// 2.5 down to 2 but 3.5 up to 4.
TEST(FxpConvert, RoundingModesOnTiesAndFractions) {
    // to an int8: the stored integer is the rounded value
    struct {
        double in;
        int rounding;
        int64_t out;
    } const cases[] = {
        {2.5, FXP_ROUND_NEAR, 3},        {-2.5, FXP_ROUND_NEAR, -2},       {2.5, FXP_ROUND_ROUND, 3},
        {-2.5, FXP_ROUND_ROUND, -3},     {2.5, FXP_ROUND_CONVERGENT, 2},   {3.5, FXP_ROUND_CONVERGENT, 4},
        {-2.5, FXP_ROUND_CONVERGENT, -2}, {2.7, FXP_ROUND_ZERO, 2},        {-2.7, FXP_ROUND_ZERO, -2},
        {2.2, FXP_ROUND_CEIL, 3},        {-2.2, FXP_ROUND_CEIL, -2},       {2.7, FXP_ROUND_FLOOR, 2},
        {-2.2, FXP_ROUND_FLOOR, -3},     {2.2, FXP_ROUND_NEAR, 2},         {2.6, FXP_ROUND_CONVERGENT, 3},
    };
    for (auto const& c : cases) {
        FXP::DataValue v =
            fromDouble(c.in).convert(FXP::DataType::intT(true, 8), modes(c.rounding, CG::OverflowMode::Saturate));
        EXPECT_EQ(v.storedInteger(), c.out) << c.in << " rounding " << c.rounding;
    }
}

TEST(FxpConvert, OverflowSaturatesOrWraps) {
    // The inputs are whole numbers, so rounding plays no part. Wrapping keeps the low bits: 300 -
    // 256 = 44, -129 + 256 = 127, and 9 - 16 = -7 in four signed bits. The mode None wraps as
    // well, turning 256 into 0.
    struct {
        double in;
        bool isSigned;
        int wl;
        CG::OverflowMode overflow;
        int64_t out;
    } const cases[] = {
        {300, true, 8, CG::OverflowMode::Saturate, 127}, {-300, true, 8, CG::OverflowMode::Saturate, -128},
        {300, true, 8, CG::OverflowMode::Wrap, 44},      {-129, true, 8, CG::OverflowMode::Wrap, 127},
        {-1, false, 8, CG::OverflowMode::Saturate, 0},   {-1, false, 8, CG::OverflowMode::Wrap, 255},
        {256, false, 8, CG::OverflowMode::None, 0},      {9, true, 4, CG::OverflowMode::Wrap, -7},
    };
    for (auto const& c : cases) {
        FXP::DataValue v =
            fromDouble(c.in).convert(FXP::DataType::intT(c.isSigned, c.wl), modes(FXP_ROUND_FLOOR, c.overflow));
        EXPECT_EQ(v.storedInteger(), c.out) << c.in << " into " << c.wl << " bits";
    }
}

TEST(FxpConvert, ScalingSlopeAndBias) {
    CG::MathModes m = modes(FXP_ROUND_NEAR, CG::OverflowMode::Saturate);
    // 1.3 in sfix16_En4 is 20.8 steps of 1/16, rounded to 21
    FXP::DataValue a = fromDouble(1.3).convert(FXP::DataType(fixed(true, 16, -4)), m);
    EXPECT_EQ(a.storedInteger(), 21);
    EXPECT_DOUBLE_EQ(a.toDouble(), 21.0 / 16);
    // re-scaling between fixed-point types drops bits by the rounding mode
    FXP::DataValue b = a.convert(FXP::DataType(fixed(true, 8, -1)), modes(FXP_ROUND_FLOOR, CG::OverflowMode::Wrap));
    // The value is 21/16 = 1.3125, which is 2.625 steps of 1/2, and floor gives 2.
    EXPECT_EQ(b.storedInteger(), 2);
    // slope 0.5 and bias 10: 12 is stored as 4
    FXP::DataValue c = fromDouble(12).convert(FXP::DataType(fixed(false, 8, 0, 0.5, 10)), m);
    EXPECT_EQ(c.storedInteger(), 4);
    EXPECT_DOUBLE_EQ(c.toDouble(), 12.0);
    EXPECT_FALSE(c.isZero());
    // 0 is below the range of that type: saturated to its smallest value 10
    FXP::DataValue z = fromDouble(0).convert(FXP::DataType(fixed(false, 8, 0, 0.5, 10)), m);
    // The exact stored value would be (0 - 10) / 0.5 = -20, below the unsigned range, so it is
    // held at 0.
    EXPECT_EQ(z.storedInteger(), 0);
    EXPECT_DOUBLE_EQ(z.toDouble(), 10.0);
}

TEST(FxpConvert, FloatingBooleanAndSpecialValues) {
    CG::MathModes m = modes(FXP_ROUND_NEAR, CG::OverflowMode::Saturate);
    int16_t raw = -12;
    FXP::DataValue i = FXP::DataValue::fromCompact(FXP::DataType::intT(true, 16), &raw);
    EXPECT_DOUBLE_EQ(i.convert(FXP::DataType::doubleT(), m).toDouble(), -12.0);
    float f;
    FXP::DataValue s = fromDouble(0.1).convert(FXP::DataType::singleT(), m);
    s.toCompact(&f);
    // Compared with the float literal, since 0.1 as a double is a different number.
    EXPECT_EQ(f, 0.1f);
    // The lowest bit of -12 is 0, so this passes only if the conversion tests for non-zero rather
    // than keeping the low bit.
    EXPECT_EQ(i.convert(FXP::DataType::booleanT(), m).bits(), 1u);
    EXPECT_EQ(fromDouble(0.0).convert(FXP::DataType::booleanT(), m).bits(), 0u);
    // NaN has no nearest integer and becomes 0, while infinities saturate to the end of the range
    // on their side.
    EXPECT_EQ(fromDouble(std::nan("")).convert(FXP::DataType::intT(true, 8), m).storedInteger(), 0);
    EXPECT_EQ(fromDouble(INFINITY).convert(FXP::DataType::intT(true, 8), m).storedInteger(), 127);
    EXPECT_EQ(fromDouble(-INFINITY).convert(FXP::DataType::intT(false, 8), m).storedInteger(), 0);
}

TEST(FxpConvert, SixtyFourBitValuesStayExact) {
    CG::MathModes m = modes(FXP_ROUND_FLOOR, CG::OverflowMode::Saturate);
    // The value 2^64 - 1 has no exact double, so a conversion that went through double could not
    // return the same bits.
    FXP::DataValue big = FXP::DataValue::fromUint64(~uint64_t(0));
    EXPECT_EQ(big.convert(FXP::DataType::intT(false, 64), m).bits(), ~uint64_t(0));
    EXPECT_EQ(big.convert(FXP::DataType::intT(true, 64), m).storedInteger(), INT64_MAX);
    FXP::DataValue justAbove = FXP::DataValue::fromUint64(uint64_t(1) << 31);
    int32_t imax = INT32_MAX;
    FXP::DataValue indexMax = FXP::DataValue::fromCompact(FXP::DataType::intT(true, 32), &imax);
    // The comparison must go by value across signedness: 2^31 read as a signed 32-bit number would
    // be negative and so count as smaller.
    EXPECT_TRUE(justAbove.isGreaterThan(indexMax));
    EXPECT_FALSE(FXP::DataValue::fromUint64(uint64_t(INT32_MAX)).isGreaterThan(indexMax));
}

TEST(FxpConvert, ScaledDoublesKeepTheFraction) {
    fxpDataTypeProp sd = fixed(true, 16, -2);
    sd.dataTypeMode = FXP_DT_SCALED_DOUBLE;
    FXP::DataType t(sd);
    EXPECT_EQ(t.compactBytes(), 8);
    // The stored number is 1.3 * 4 = 5.2, kept as an 8-byte double whatever the word length of 16
    // says. Floor rounding does not cut it to 5.
    FXP::DataValue v = fromDouble(1.3).convert(t, modes(FXP_ROUND_FLOOR, CG::OverflowMode::Wrap));
    double stored;
    v.toCompact(&stored);
    EXPECT_DOUBLE_EQ(stored, 5.2);
    EXPECT_DOUBLE_EQ(v.toDouble(), 1.3);
}

TEST(FxpConvert, ExtremeExponentsDoNotOverflow) {
    CG::MathModes m = modes(FXP_ROUND_NEAR, CG::OverflowMode::Saturate);
    // INT32_MIN cannot be negated in 32 bits, so a scale worked out from the exponent needs a
    // wider type.
    FXP::DataValue big = fromDouble(1.0).convert(FXP::DataType(fixed(true, 8, INT32_MIN)), m);
    EXPECT_EQ(big.storedInteger(), 127) << "1.0 in steps of 2^INT32_MIN saturates";
    FXP::DataValue tiny = fromDouble(1.0).convert(FXP::DataType(fixed(true, 8, INT32_MAX)), m);
    EXPECT_EQ(tiny.storedInteger(), 0);
}

TEST(FxpDataType, ZeroIsRepresentableWhenTheBiasIsAStoredValue) {
    // Zero needs the stored value -bias / slope to be whole and in range. Slope 0.5 with bias 10
    // gives -20, which fits signed 8 bits but not unsigned; bias 0.25 gives a fraction, and bias
    // 200 gives -200, below -128.
    struct {
        fxpDataTypeProp p;
        bool zero;
    } const cases[] = {
        {fixed(true, 16, -3), true},          {fixed(false, 8, 0, 0.5, 10), false},
        {fixed(true, 8, 0, 0.5, 10), true},   {fixed(true, 8, 0, 1.0, 0.25), false},
        {fixed(true, 8, 0, 1.0, 200), false}, {FXP::DataType::doubleT().prop(), true},
    };
    for (auto const& c : cases) EXPECT_EQ(FXP::DataType(c.p).canRepresentZero(), c.zero) << c.p.bias;
}

}  // namespace
