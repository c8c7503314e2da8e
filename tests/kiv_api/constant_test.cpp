// Constants: the data type each literal is read in, raw fixed-point bytes,
// how a constant converts when it meets a type, and the C entries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "kiv/error_reporting.hpp"
#include "kiv_api/value_fixture.hpp"
#include "ublk/ublk.h"

namespace {

using namespace valuetest;

// The refusals tested below must carry this name as their file. The doubled backslash is an
// escape, so the string holds a single one.
std::string const kSrc = "kiv_api\\constant_impl";

// Handles made by the C entries are given back through Ublk_Constant_dtor and not through delete.
// ConstantPtr applies this on scope exit, so a failed check in between still releases the handle.
struct ConstantDeleter {
    void operator()(Ublk_Constant* c) const { Ublk_Constant_dtor(c); }
};
using ConstantPtr = std::unique_ptr<Ublk_Constant, ConstantDeleter>;

// The data type and the compact bits of a constant.
struct Held {
    // The order of the fields is the order of the braces in the tables below: mode, signedness,
    // word length, bits. Moving a field would silently change what those rows mean.
    int mode;
    int isSigned;
    int wordLength;
    // Bits above the word length are zero, also for negative values: the signed char -5 is held as
    // 0xfb, not as a sign-extended 64-bit pattern.
    uint64_t bits;
};

// Reads the constant as it is stored, without converting it, so a literal taken in a wrong type
// shows up even when its numeric value happens to be right.
Held held(Ublk_Constant_Impl const& c) {
    fxpDataTypeProp const& p = c.getFXPDataValue().prop();
    return {p.dataTypeMode, p.isSigned, p.wordLength, c.getFXPDataValue().bits()};
}

// Beyond the four fields of Held this demands exponent 0, slope 1 and bias 0, so a stored integer
// equals the value itself. It therefore suits constants made from literals, not those read with a
// scaling by fromFxpValue.
void expectHeld(Ublk_Constant_Impl const& c, Held const& want, std::string const& what) {
    Held got = held(c);
    EXPECT_EQ(got.mode, want.mode) << what;
    EXPECT_EQ(got.isSigned, want.isSigned) << what;
    EXPECT_EQ(got.wordLength, want.wordLength) << what;
    EXPECT_EQ(got.bits, want.bits) << what;
    fxpDataTypeProp const& p = c.getFXPDataValue().prop();
    EXPECT_EQ(p.fixedExponent, 0) << what;
    EXPECT_EQ(p.slopeAdjustmentFactor, 1.0) << what;
    EXPECT_EQ(p.bias, 0.0) << what;
}

class Constants : public ValueFixture {};

// ---------------------------------------------------------------- literals

TEST_F(Constants, EachLiteralIsReadInTheDataTypeOfItsCType) {
    // no code constructor is needed to make a constant
    active.reset();
    // The bits are two's complement cut to the word. For the short, 65536 - 30000 = 35536, which
    // is 0x8ad0; the char 0x80 is read as signed and so is worth -128.
    struct {
        char const* what;
        Ublk_Constant_Impl c;
        Held want;
        double value;
    } const cases[] = {
        {"signed char", Ublk_Constant_Impl(static_cast<signed char>(-5)), {FXP_DT_FIXED, 1, 8, 0xfb}, -5},
        {"char 0x80", Ublk_Constant_Impl('\x80'), {FXP_DT_FIXED, 1, 8, 0x80}, -128},
        {"unsigned char", Ublk_Constant_Impl(static_cast<unsigned char>(200)), {FXP_DT_FIXED, 0, 8, 200}, 200},
        {"short", Ublk_Constant_Impl(static_cast<short>(-30000)), {FXP_DT_FIXED, 1, 16, 0x8ad0}, -30000},
        {"unsigned short", Ublk_Constant_Impl(static_cast<unsigned short>(60000)), {FXP_DT_FIXED, 0, 16, 60000},
         60000},
        {"int", Ublk_Constant_Impl(-7), {FXP_DT_FIXED, 1, 32, 0xfffffff9}, -7},
        {"unsigned int", Ublk_Constant_Impl(4000000000u), {FXP_DT_FIXED, 0, 32, 4000000000u}, 4e9},
        {"long", Ublk_Constant_Impl(-2147483647L - 1), {FXP_DT_FIXED, 1, 32, 0x80000000u}, -2147483648.0},
        {"unsigned long", Ublk_Constant_Impl(4294967295UL), {FXP_DT_FIXED, 0, 32, 0xffffffffu}, 4294967295.0},
        {"long long", Ublk_Constant_Impl(-(1LL << 62)), {FXP_DT_FIXED, 1, 64, 0xc000000000000000u}, -std::ldexp(1, 62)},
        {"unsigned long long", Ublk_Constant_Impl(~0ULL), {FXP_DT_FIXED, 0, 64, ~0ULL}, std::ldexp(1, 64)},
        {"float", Ublk_Constant_Impl(0.1f), {FXP_DT_SINGLE, 1, 32, 0x3dcccccd}, static_cast<double>(0.1f)},
        {"double", Ublk_Constant_Impl(2.5), {FXP_DT_DOUBLE, 1, 64, 0x4004000000000000u}, 2.5},
        {"bool", Ublk_Constant_Impl(true), {FXP_DT_BOOLEAN, 0, 1, 1}, 1},
    };
    for (auto const& c : cases) {
        expectHeld(c.c, c.want, c.what);
        // Exact comparison works because the expected number is the double nearest to the stored
        // one. The largest unsigned 64-bit value has no exact double and becomes 2^64, and 0.1f is
        // widened to double rather than compared with 0.1.
        EXPECT_EQ(c.c.getFXPDataValue().toDouble(), c.value) << c.what;
    }
}

TEST_F(Constants, LongIsThirtyTwoBitsAndAWiderValueIsRefused) {
    // Both ends of the signed 32-bit range must pass unchanged, which places the limit exactly:
    // the first refused values below lie one step outside it.
    long const fits[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    for (long v : fits) EXPECT_EQ(Ublk_Constant_Impl(v).getFXPDataValue().storedInteger(), v);
    // The skip returns from the test here. The sums that follow need a long wider than 32 bits,
    // since adding 1 to the maximum would otherwise overflow.
    if (sizeof(long) <= 4) GTEST_SKIP() << "long is 32 bits here: every value fits";
    long const tooWide[] = {static_cast<long>(std::numeric_limits<int32_t>::max()) + 1,
                            static_cast<long>(std::numeric_limits<int32_t>::min()) - 1, 1L << 40};
    for (long v : tooWide) {
        // The constructor reports by throwing, while the C entry returns null and leaves the same
        // text for Ublk_getLastError. Both routes are checked with the same value.
        Failure f = failureOf([&] { Ublk_Constant_Impl c(v); });
        EXPECT_EQ(f.message, "The value of a long constant must fit in 32 bits.") << v;
        EXPECT_EQ(f.file, kSrc);
        EXPECT_EQ(Ublk_Constant_ctor_l(v), nullptr) << v;
        EXPECT_STREQ(Ublk_getLastError(), "The value of a long constant must fit in 32 bits.");
    }
    // The cast comes before the addition so that the sum is formed in the wide type: 4294967295 +
    // 1 gives 4294967296, where 32-bit arithmetic would wrap to 0 and fit.
    unsigned long const wide = static_cast<unsigned long>(std::numeric_limits<uint32_t>::max()) + 1;
    EXPECT_EQ(failureOf([&] { Ublk_Constant_Impl c(wide); }).message,
              "The value of an unsigned long constant must fit in 32 bits.");
    EXPECT_EQ(Ublk_Constant_ctor_ul(wide), nullptr);
    // the same literals through a value are refused the same way
    EXPECT_EQ(failureOf([&] { Ublk_Value_Impl v(dbl(), 1L << 40, nullptr); }).message,
              "The value of a long constant must fit in 32 bits.");
}

// ---------------------------------------------------------------- raw bytes

TEST_F(Constants, FromFxpValueReadsTheCompactLayoutOfTheType) {
    // The low byte comes first, so these two bytes form 0x0028 = 40, and 40 / 16 = 2.5.
    unsigned char const plus[] = {0x28, 0x00};   // 40 * 2^-4
    unsigned char const minus[] = {0xf0, 0xff};  // -16 * 2^-4
    // The container holds 0xffff but only the low 12 bits belong to the value: 0xfff = 4095. The
    // upper four bits must be ignored.
    unsigned char const wide[] = {0xff, 0xff};   // 12 bits in a 16-bit container
    double const pi = 3.25;
    struct {
        char const* what;
        Ublk_Type_Impl t;
        // Only the address is kept here, so the arrays and pi are declared before the table and
        // outlive it.
        void const* bytes;
        double value;
    } const cases[] = {
        {"sfix16_En4", fixpt(16, 4), plus, 2.5},
        {"sfix16_En4 negative", fixpt(16, 4), minus, -1.0},
        {"ufix12 keeps its word", fixpt(12, 0, false), wide, 4095},
        {"a matrix's scalar type", KIV::matrixOf(fixpt(16, 4), 2, 2, FIXED_DIMS_MODE), plus, 2.5},
        {"double", dbl(), &pi, 3.25},
    };
    for (auto const& c : cases) {
        Ublk_Constant_Impl k = Ublk_Constant_Impl::fromFxpValue(c.t, c.bytes);
        EXPECT_EQ(k.getFXPDataValue().toDouble(), c.value) << c.what;
        // The word length and exponent are compared with the type's own properties because the
        // value alone would not show a constant that had been converted to another layout with the
        // same number.
        fxpDataTypeProp want{};
        ASSERT_TRUE(c.t.getFxpDtProp(&want));
        EXPECT_EQ(k.getFXPDataValue().prop().wordLength, want.wordLength) << c.what;
        EXPECT_EQ(k.getFXPDataValue().prop().fixedExponent, want.fixedExponent) << c.what;
    }

    // types whose scalar type is not numeric
    Ublk_Type_Impl const refused[] = {structure(), color(), KIV::pointerTo(structure()), KIV::pointerTo(dbl())};
    // A pointer is refused even when it points to a double, because the pointed-to type is not
    // looked through. The text of this refusal is "success", so callers must tell it by the
    // exception or the null handle, not by the wording.
    for (Ublk_Type_Impl const& t : refused) {
        Failure f = failureOf([&] { Ublk_Constant_Impl::fromFxpValue(t, plus); });
        EXPECT_EQ(f.message, "success") << t.name();
        EXPECT_EQ(f.file, kSrc);
    }
}

// ---------------------------------------------------------------- meeting a type

TEST_F(Constants, ConversionToATypeRoundsToNearestAndSaturatesWhateverTheBlocksModes) {
    // the block's own modes are the opposite ones: they must not matter
    cc.setRoundingMode(FXP_ROUND_FLOOR);
    // With these modes 2.5 would become 2 and 300 would wrap to 300 - 256 = 44 in eight bits. The
    // rows expect 3 and 127, so any use of the block's modes is visible.
    cc.setOverflowMode(FXP_OVERFLOW_WRAP);
    Ublk_Type_Impl i8 = type(CG::CG_INT8);
    Ublk_Type_Impl sfix8En2 = fixpt(8, 2);  // steps of 1/4, -32 .. 31.75
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // In the sfix8En2 rows the rounding happens on quarters: 1.3 is 5.2 quarters, which goes to 5
    // and prints as 1.25. NaN has no nearest integer and is expected as 0.
    struct {
        Ublk_Type_Impl t;
        Ublk_Constant_Impl c;
        char const* printed;
    } const cases[] = {
        {i8, Ublk_Constant_Impl(2.5), "3"},  // ties toward +inf
        {i8, Ublk_Constant_Impl(-2.5), "-2"},
        {type(CG::CG_INT16), Ublk_Constant_Impl(-2.6), "-3"},
        {i8, Ublk_Constant_Impl(300.0), "127"},
        {i8, Ublk_Constant_Impl(-300.0), "-128"},
        {i8, Ublk_Constant_Impl(nan), "0"},
        {type(CG::CG_INT16), Ublk_Constant_Impl(70000), "32767"},
        {type(CG::CG_UINT8), Ublk_Constant_Impl(-1), "0U"},
        {type(CG::CG_UINT16), Ublk_Constant_Impl('\xff'), "0U"},  // the char is -1
        {type(CG::CG_INT32), Ublk_Constant_Impl(4294967295u), "2147483647"},
        {type(CG::CG_INT32), Ublk_Constant_Impl(1e300), "2147483647"},
        {type(CG::CG_UINT32), Ublk_Constant_Impl(5e9), "4294967295U"},
        {type(CG::CG_INT64), Ublk_Constant_Impl(~0ULL), "9223372036854775807"},
        {dbl(), Ublk_Constant_Impl((1LL << 53) + 1), "9007199254740992.0"},  // nearest double, the even one
        {type(CG::CG_SINGLE), Ublk_Constant_Impl(0.1), "0.1F"},
        {dbl(), Ublk_Constant_Impl(0.1f), "0.10000000149011612"},
        {sfix8En2, Ublk_Constant_Impl(1.3), "1.25"},
        {sfix8En2, Ublk_Constant_Impl(1.375), "1.5"},  // 5.5 quarters, up
        {sfix8En2, Ublk_Constant_Impl(100.0), "31.75"},
        {sfix8En2, Ublk_Constant_Impl(-100), "-32.0"},
        {fixpt(8, 4, false), Ublk_Constant_Impl(-1.0), "0.0"},
        {type(CG::CG_BOOLEAN), Ublk_Constant_Impl(0.5), "true"},
        {type(CG::CG_BOOLEAN), Ublk_Constant_Impl(0), "false"},
        {dbl(), Ublk_Constant_Impl(true), "1.0"},
    };
    for (auto const& c : cases) {
        Ublk_Value_Impl v(c.t, c.c, nullptr);
        // The value must have taken the given type, not the constant's own; the printed text alone
        // would not tell int8 from int16.
        EXPECT_EQ(typeName(v), c.t.name());
        EXPECT_EQ(print(v), c.printed) << c.t.name();
    }
}

TEST_F(Constants, OneConstantServesSeveralCodeConstructors) {
    // Drops the fixture's activation, so the constant is made with no code constructor active and
    // the loop alone decides which one a value gets.
    active.reset();
    auto k = std::make_unique<Ublk_Constant_Impl>(-3);
    testhost::HostCodeCtor other{host.facade()};
    // The casts give both pointers the same base type, which the braced list needs in order to be
    // iterated.
    for (KIV::Ublk_CodeCtor_Impl* c :
         {static_cast<KIV::Ublk_CodeCtor_Impl*>(&cc), static_cast<KIV::Ublk_CodeCtor_Impl*>(&other)}) {
        // The activation lasts for one pass. The value is declared after it and so is destroyed
        // first, while its constructor is still active.
        KIV::CodeCtorActivator on(c);
        Ublk_Value_Impl v(type(CG::CG_INT16), *k, nullptr);
        EXPECT_EQ(v.getCodeCtor(), c);
        EXPECT_EQ(print(v), "-3");
    }
}

// ---------------------------------------------------------------- C entries

TEST_F(Constants, CEntriesMakeTheSameConstantsAsTheConstructors) {
    // The handles are created while the table is filled and are owned only once the loop wraps
    // them. The "c" row expects a signed char, 0x90 being 144 - 256 = -112, and the "b" row a
    // 32-bit int rather than a boolean.
    struct {
        char const* what;
        Ublk_Constant* h;
        Ublk_Constant_Impl want;
    } const cases[] = {
        {"sc", Ublk_Constant_ctor_sc(-5), Ublk_Constant_Impl(static_cast<signed char>(-5))},
        {"c", Ublk_Constant_ctor_c('\x90'), Ublk_Constant_Impl(static_cast<signed char>(-112))},
        {"uc", Ublk_Constant_ctor_uc(250), Ublk_Constant_Impl(static_cast<unsigned char>(250))},
        {"s", Ublk_Constant_ctor_s(-2), Ublk_Constant_Impl(static_cast<short>(-2))},
        {"us", Ublk_Constant_ctor_us(65535), Ublk_Constant_Impl(static_cast<unsigned short>(65535))},
        {"i", Ublk_Constant_ctor_i(1), Ublk_Constant_Impl(1)},
        {"b is the int constructor", Ublk_Constant_ctor_b(1), Ublk_Constant_Impl(1)},
        {"ui", Ublk_Constant_ctor_ui(7), Ublk_Constant_Impl(7u)},
        {"l", Ublk_Constant_ctor_l(-9), Ublk_Constant_Impl(-9)},
        {"ul", Ublk_Constant_ctor_ul(9), Ublk_Constant_Impl(9u)},
        {"ll", Ublk_Constant_ctor_ll(INT64_MIN), Ublk_Constant_Impl(static_cast<long long>(INT64_MIN))},
        {"ull", Ublk_Constant_ctor_ull(UINT64_MAX), Ublk_Constant_Impl(~0ULL)},
        {"f", Ublk_Constant_ctor_f(-0.5f), Ublk_Constant_Impl(-0.5f)},
        {"d", Ublk_Constant_ctor_d(1e-300), Ublk_Constant_Impl(1e-300)},
    };
    for (auto const& c : cases) {
        ConstantPtr h(c.h);
        ASSERT_NE(h, nullptr) << c.what;
        Held w = held(c.want);
        expectHeld(*h, w, c.what);
    }
}

TEST_F(Constants, CEntriesCopyDestroyAndFail) {
    ConstantPtr original(Ublk_Constant_ctor_d(6.25));
    ConstantPtr copy(Ublk_Constant_cctor(original.get()));
    ASSERT_NE(copy, nullptr);
    // The original is destroyed before the copy is read, so a copy that merely shared its storage
    // would not pass unnoticed.
    original.reset();
    EXPECT_EQ(copy->getFXPDataValue().toDouble(), 6.25) << "the copy outlives the original";
    // Null is accepted in both calls: copying it gives null, and destroying it does nothing that
    // the test must undo.
    EXPECT_EQ(Ublk_Constant_cctor(nullptr), nullptr);
    Ublk_Constant_dtor(nullptr);

    unsigned char const bytes[] = {0x28, 0x00};
    Ublk_Type_Impl const fx = fixpt(16, 4);
    ConstantPtr raw(Ublk_Constant_fromFxpValue_T_v(&fx, bytes));
    ASSERT_NE(raw, nullptr) << Ublk_getLastError();
    EXPECT_EQ(raw->getFXPDataValue().toDouble(), 2.5);

    Ublk_Type_Impl const s = structure();
    EXPECT_EQ(Ublk_Constant_fromFxpValue_T_v(&s, bytes), nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "success");
    // The two null arguments are reported differently: a null type is named as a null handle of
    // this entry, while null bytes give the text of the failed condition. The error is read right
    // after each call, before another can replace it.
    EXPECT_EQ(Ublk_Constant_fromFxpValue_T_v(nullptr, bytes), nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "Ublk_Constant_fromFxpValue_T_v: the argument 'type' is a null handle.");
    EXPECT_EQ(Ublk_Constant_fromFxpValue_T_v(&fx, nullptr), nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "bytes != 0");
}

}  // namespace
