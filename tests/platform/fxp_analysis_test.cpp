// Production hardware, client properties and the intermediate type of sum
// blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/cg_except.hpp"
#include "platform/cg_ir.hpp"
#include "platform/fxp_analysis.hpp"
#include "platform/fxp_block.hpp"
#include "support/failure.hpp"

namespace {

using testhost::failureMessage;

// Checks how a sum block's intermediate type is chosen for given inputs, signs and hardware, then
// the hardware description, the code generator context and the block properties that choice draws
// on. The fixture holds one block's properties and operation choices: a test first puts hardware
// into the properties with useHardware, then runs select on a table of inputs and compares the
// returned type as text. The later tests cover word lookup, refused settings and which property
// objects blocks share. A refused selection comes back as an error text, while refused hardware
// settings and null properties are read through failureMessage.
fxpDataTypeProp fix(bool isSigned, int bits, int exponent = 0, double slope = 1.0, double bias = 0.0) {
    return {FXP_DT_FIXED, isSigned ? 1 : 0, bits, exponent, slope, bias};
}
fxpDataTypeProp const kDouble = {FXP_DT_DOUBLE, 1, 64, 0, 1.0, 0.0};
fxpDataTypeProp const kSingle = {FXP_DT_SINGLE, 1, 32, 0, 1.0, 0.0};
fxpDataTypeProp const kBoolean = {FXP_DT_BOOLEAN, 0, 1, 0, 1.0, 0.0};

// Types are compared as text so that a failing case shows all six fields at once instead of a bare
// mismatch. std::to_string prints the doubles with six decimals, which tells apart the slopes and
// biases used here, such as 1.25 and 1.5.
std::string describe(fxpDataTypeProp const& p) {
    return "{mode " + std::to_string(p.dataTypeMode) + ", signed " + std::to_string(p.isSigned) + ", wl " +
           std::to_string(p.wordLength) + ", e " + std::to_string(p.fixedExponent) + ", F " +
           std::to_string(p.slopeAdjustmentFactor) + ", bias " + std::to_string(p.bias) + "}";
}

// One block's properties and a way to run the selection on them.
class SumSelection : public ::testing::Test {
protected:
    struct Result {
        // Null means the selection succeeded; otherwise it is the full text with the function's
        // name in front.
        char const* error;
        fxpDataTypeProp selected;
        // Set when the result is not the full-precision sum: bits were dropped to fit the
        // hardware, or the inputs' slopes differ.
        bool out;
    };

    // Starts from a new fxpProdHardware on each call, so nothing is left over from an earlier
    // table row. A new object already describes an embedded processor, which is why only the ASIC
    // type needs a further call.
    void useHardware(int deviceType, fxpHWWordLengths const& w = fxpHWWordLengths()) {
        fxpProdHardware hw;
        hw.setProdHW(w);
        if (deviceType == fxpProdHardware::kAsicDevice) hw.createAsicDevice();
        getFxpClientPropBase(&props)->setProdHardware(hw);
    }
    Result select(std::vector<fxpDataTypeProp> const& in, std::vector<int32_t> const& signs,
                  fxpDataTypeProp const& intermediate = fix(true, 32)) {
        Result r{nullptr, {}, false};
        // The function writes its result through the pointers and returns the error. For an empty
        // list data() may return null, yet the table of refused inputs expects "no inputs" in that
        // case, so the count has to be looked at before the array pointers.
        r.error = fxpSelectSumBlockIntermediateDataType(getFxpClientProp(&props), &r.selected, &intermediate,
                                                        in.data(), signs.data(), static_cast<int>(in.size()),
                                                        &choices, &r.out);
        return r;
    }

    fxpBlockProperties props;
    // Valid defaults: rounding, overflow, and a reserved field that must be 0. One test overwrites
    // this member per row, and select passes whatever it holds at that moment.
    fxpOpChoices choices{FXP_ROUND_FLOOR, FXP_OVERFLOW_SATURATE, 0};
};

TEST_F(SumSelection, FullPrecisionOnAnAsic) {
    useHardware(fxpProdHardware::kAsicDevice);
    // The expected width is the smallest that holds the extreme sums. Two int8 reach -256 to 254,
    // so 9 bits; -uint8 - uint8 reaches -510, so 10 signed bits; uint8 + int8 reaches 382, also
    // 10. With exponents -2 and 1 the second input shifts left by 3 to 11 bits, and the carry
    // makes 12. Biases follow the signs: 10 - 3 = 7.
    struct {
        char const* what;
        std::vector<fxpDataTypeProp> in;
        std::vector<int32_t> signs;
        fxpDataTypeProp expected;
    } const cases[] = {
        {"int8 + int8", {fix(true, 8), fix(true, 8)}, {0, 0}, fix(true, 9)},
        {"uint8 + uint8", {fix(false, 8), fix(false, 8)}, {0, 0}, fix(false, 9)},
        {"int8 - int8", {fix(true, 8), fix(true, 8)}, {0, 1}, fix(true, 9)},
        {"uint8 - uint8 can be negative", {fix(false, 8), fix(false, 8)}, {0, 1}, fix(true, 9)},
        {"-uint8 - uint8", {fix(false, 8), fix(false, 8)}, {1, 1}, fix(true, 10)},
        {"uint8 + int8", {fix(false, 8), fix(true, 8)}, {0, 0}, fix(true, 10)},
        {"uint16 + uint1", {fix(false, 16), fix(false, 1)}, {0, 0}, fix(false, 17)},
        {"int16 + boolean", {fix(true, 16), kBoolean}, {0, 0}, fix(true, 17)},
        {"boolean + boolean", {kBoolean, kBoolean}, {0, 0}, fix(false, 2)},
        {"aligned to the finer exponent", {fix(true, 8, -2), fix(true, 8, 1)}, {0, 0}, fix(true, 12, -2)},
        {"shared slope, biases summed", {fix(false, 8, 0, 1.5, 10.0), fix(false, 8, 0, 1.5, 3.0)}, {0, 1},
         fix(true, 9, 0, 1.5, 7.0)},
        {"one input", {fix(true, 8, 3)}, {0}, fix(true, 8, 3)},
        {"three inputs", {fix(true, 8), fix(true, 8), fix(true, 8)}, {0, 0, 0}, fix(true, 10)},
        {"int64 + int64", {fix(true, 64), fix(true, 64)}, {0, 0}, fix(true, 65)},
        {"wide words", {fix(false, 127), fix(false, 120)}, {0, 0}, fix(false, 128)},
    };
    for (auto const& c : cases) {
        Result r = select(c.in, c.signs);
        // A fatal check, because the selected type means nothing after an error.
        ASSERT_EQ(r.error, nullptr) << c.what << ": " << r.error;
        EXPECT_EQ(describe(r.selected), describe(c.expected)) << c.what;
        EXPECT_FALSE(r.out) << c.what;
    }
}

TEST_F(SumSelection, AnEmbeddedProcessorComputesInItsWords) {
    // Word sizes unlike the defaults, so that a 9-bit sum must land in 12 bits; a result of 16
    // would show that the target's own words were not used.
    fxpHWWordLengths odd;
    odd.charBits = 8;
    odd.shortBits = 12;
    odd.intBits = 24;
    odd.longBits = 40;
    odd.longLongBits = 48;
    // The full-precision width is rounded up to the next word of the target. If even the longest
    // word is too short, the result takes that word and the exponent rises by the bits dropped:
    // two 48-bit inputs at exponent -4 need 49 bits, so 48 bits at exponent -3 remain and the flag
    // is set.
    struct {
        char const* what;
        fxpHWWordLengths words;
        std::vector<fxpDataTypeProp> in;
        fxpDataTypeProp expected;
        bool out;
    } const cases[] = {
        {"9 bits in a short", {}, {fix(true, 8), fix(true, 8)}, fix(true, 16), false},
        {"8 bits in a char", {}, {fix(false, 7), fix(false, 7)}, fix(false, 8), false},
        {"33 bits in a long long", {}, {fix(true, 32), fix(true, 32)}, fix(true, 64), false},
        {"64 bits: the longest word exactly", {}, {fix(true, 63), fix(true, 63)}, fix(true, 64), false},
        {"65 bits: precision given up", {}, {fix(true, 64), fix(true, 64)}, fix(true, 64, 1), true},
        {"the target's own words", odd, {fix(true, 8), fix(true, 8)}, fix(true, 12), false},
        {"beyond the longest word of the target", odd, {fix(true, 48, -4), fix(true, 48, -4)}, fix(true, 48, -3),
         true},
    };
    for (auto const& c : cases) {
        // The hardware is set again for each row because the rows bring their own words.
        useHardware(fxpProdHardware::kEmbeddedDevice, c.words);
        Result r = select(c.in, {0, 0});
        ASSERT_EQ(r.error, nullptr) << c.what << ": " << r.error;
        EXPECT_EQ(describe(r.selected), describe(c.expected)) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
    }

    useHardware(fxpProdHardware::kAsicDevice);
    // The unsigned 128-bit input needs 129 bits once a sign is present, and the carry makes 130.
    // Two bits too many for 128 raise the exponent from 0 to 2.
    Result wide = select({fix(true, 128), fix(false, 128)}, {0, 0});
    EXPECT_EQ(describe(wide.selected), describe(fix(true, 128, 2))) << "130 bits on the widest datapath";
    EXPECT_TRUE(wide.out);
}

TEST_F(SumSelection, FloatingDifferentSlopesAndScaledDoubles) {
    useHardware(fxpProdHardware::kAsicDevice);
    // Floating types come first: a double input wins over single, even with a single intermediate
    // type, and a floating intermediate type wins over fixed-point inputs. Slopes 1.5 and 1.25
    // have no common scaling, so the given intermediate type is returned unchanged. A scaled
    // double passes on only its mode, while the 9 bits still come from the sum; a boolean
    // intermediate type has no influence.
    struct {
        char const* what;
        std::vector<fxpDataTypeProp> in;
        fxpDataTypeProp intermediate;
        fxpDataTypeProp expected;
        bool out;
    } const cases[] = {
        {"a double input", {fix(true, 8), kDouble}, fix(true, 32), kDouble, false},
        {"a single input", {kSingle, fix(true, 8)}, fix(true, 32), kSingle, false},
        {"single and double", {kSingle, kDouble}, kSingle, kDouble, false},
        {"a floating intermediate type", {fix(true, 8), fix(true, 8)}, kSingle, kSingle, false},
        {"slopes differ: the intermediate type as it is", {fix(true, 8, 0, 1.5), fix(true, 8, 0, 1.25)},
         fix(true, 20, -3), fix(true, 20, -3), true},
        {"scaled double intermediate", {fix(true, 8), fix(true, 8)}, {FXP_DT_SCALED_DOUBLE, 1, 32, 0, 1.0, 0.0},
         {FXP_DT_SCALED_DOUBLE, 1, 9, 0, 1.0, 0.0}, false},
        {"boolean intermediate", {fix(true, 8), fix(true, 8)}, kBoolean, fix(true, 9), false},
    };
    for (auto const& c : cases) {
        Result r = select(c.in, {0, 0}, c.intermediate);
        ASSERT_EQ(r.error, nullptr) << c.what << ": " << r.error;
        EXPECT_EQ(describe(r.selected), describe(c.expected)) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

TEST_F(SumSelection, InputsItCannotServe) {
    useHardware(fxpProdHardware::kAsicDevice);
    double const inf = std::numeric_limits<double>::infinity();
    std::string const prefix = "fxpSelectSumBlockIntermediateDataType: ";
    struct {
        // Each row breaks one rule and names the text it must produce. Inputs are numbered from 1
        // in the messages, so signs {0, 2} blame input 2. In the row with exponent INT32_MAX the
        // sum needs 129 bits, and dropping one would push the exponent past the int range.
        std::vector<fxpDataTypeProp> in;
        std::vector<int32_t> signs;
        fxpDataTypeProp intermediate;
        fxpOpChoices choices;
        std::string message;
    } const cases[] = {
        {{}, {}, fix(true, 32), choices, "no inputs"},
        {{fix(true, 8), fix(true, 8)}, {0, 2}, fix(true, 32), choices, "input 2: sign other than 0 and 1"},
        {{{9, 1, 8, 0, 1.0, 0.0}}, {0}, fix(true, 32), choices, "input 1: unknown data-type mode"},
        {{fix(true, 0)}, {0}, fix(true, 32), choices, "input 1: word length outside 1 to 128"},
        {{fix(true, 129)}, {0}, fix(true, 32), choices, "input 1: word length outside 1 to 128"},
        {{fix(true, 8, 0, 0.0)}, {0}, fix(true, 32), choices,
         "input 1: slope adjustment factor that is not a finite positive number"},
        {{fix(true, 8, 0, std::nan(""))}, {0}, fix(true, 32), choices,
         "input 1: slope adjustment factor that is not a finite positive number"},
        {{fix(true, 8, 0, 1.0, inf)}, {0}, fix(true, 32), choices, "input 1: bias that is not finite"},
        {{fix(true, 8)}, {0}, fix(true, 200), choices, "intermediate type with word length outside 1 to 128"},
        {{fix(true, 8, -181), fix(true, 8)}, {0, 0}, fix(true, 32), choices, "the inputs' scalings lie too far apart"},
        {{fix(true, 128, INT32_MAX), fix(true, 128, INT32_MAX)}, {0, 0}, fix(true, 32), choices,
         "the intermediate exponent leaves the int range"},
        {{fix(true, 8)}, {0}, fix(true, 32), {7, 1, 0}, "rounding mode outside 0 to 6"},
        {{fix(true, 8)}, {0}, fix(true, 32), {3, 2, 0}, "overflow mode other than 0 and 1"},
        {{fix(true, 8)}, {0}, fix(true, 32), {3, 1, 1}, "reserved choice not 0"},
    };
    for (auto const& c : cases) {
        // The rows copied the default choices when the table was built, so overwriting the member
        // here does not change later rows. After the loop the member holds the last row's refused
        // choices, and must be reset before select can succeed again.
        choices = c.choices;
        Result r = select(c.in, c.signs, c.intermediate);
        // Must stop the test: the next line compares the pointer with a std::string, which is
        // undefined for null.
        ASSERT_NE(r.error, nullptr) << c.message;
        EXPECT_EQ(r.error, prefix + c.message);
    }

    // an alignment just inside the arithmetic's reach still works
    choices = {FXP_ROUND_FLOOR, FXP_OVERFLOW_SATURATE, 0};
    Result far = select({fix(true, 8, -178), fix(true, 8)}, {0, 0});
    ASSERT_EQ(far.error, nullptr) << far.error;
    // Shifting the 8-bit input at exponent 0 down to -178 takes 186 bits, and the carry makes 187.
    // Keeping 128 drops 59 bits, so the exponent becomes -178 + 59 = -119.
    EXPECT_EQ(describe(far.selected), describe(fix(true, 128, -178 + 187 - 128)));
    EXPECT_TRUE(far.out);

    fxpDataTypeProp sel;
    bool out = false;
    fxpDataTypeProp const in[1] = {fix(true, 8)};
    int32_t const signs[1] = {0};
    fxpClientProp* client = getFxpClientProp(&props);
    // Each call replaces one pointer by null and keeps the others valid, so the error can come
    // only from that one. The one-element array also stands in for the intermediate type.
    EXPECT_STREQ(fxpSelectSumBlockIntermediateDataType(nullptr, &sel, in, in, signs, 1, &choices, &out),
                 "fxpSelectSumBlockIntermediateDataType: null argument");
    EXPECT_STREQ(fxpSelectSumBlockIntermediateDataType(client, nullptr, in, in, signs, 1, &choices, &out),
                 "fxpSelectSumBlockIntermediateDataType: null argument");
    EXPECT_STREQ(fxpSelectSumBlockIntermediateDataType(client, &sel, in, in, nullptr, 1, &choices, &out),
                 "fxpSelectSumBlockIntermediateDataType: null argument");
    EXPECT_STREQ(fxpSelectSumBlockIntermediateDataType(client, &sel, in, in, signs, 1, nullptr, &out),
                 "fxpSelectSumBlockIntermediateDataType: null argument");
    EXPECT_STREQ(fxpSelectSumBlockIntermediateDataType(client, &sel, in, in, signs, 1, &choices, nullptr),
                 "fxpSelectSumBlockIntermediateDataType: null argument");
}

// ---------------------------------------------------------------- hardware and properties

TEST(ProdHardware, DevicesAndTheirWords) {
    fxpProdHardware hw;
    EXPECT_EQ(hw.getHWDeviceType(), 0);
    EXPECT_TRUE(hw.getWordLengths() == fxpHWWordLengths());
    // An embedded device rounds a width up to its next word, and 0 means that no word is long
    // enough.
    EXPECT_EQ(hw.smallestWordLengthFor(1), 8);
    EXPECT_EQ(hw.smallestWordLengthFor(17), 32);
    EXPECT_EQ(hw.smallestWordLengthFor(65), 0);
    EXPECT_EQ(hw.largestWordLength(), 64);

    hw.createAsicDevice();
    EXPECT_EQ(hw.getHWDeviceType(), 1);
    // An ASIC takes the exact width, up to 128 bits, instead of rounding up.
    EXPECT_EQ(hw.smallestWordLengthFor(17), 17);
    EXPECT_EQ(hw.smallestWordLengthFor(129), 0);
    EXPECT_EQ(hw.largestWordLength(), 128);
    hw.setHWDeviceType(0);
    // Switching the type back brings the word lookup back too: 17 bits need the 32-bit word again.
    EXPECT_EQ(hw.smallestWordLengthFor(17), 32);

    EXPECT_EQ(failureMessage([&] { hw.setHWDeviceType(2); }), "deviceType == 0 || deviceType == 1");
    fxpHWWordLengths bad;
    // One width that is not positive is enough for the whole set to be refused.
    bad.intBits = 0;
    EXPECT_EQ(failureMessage([&] { hw.setProdHW(bad); }), "word lengths must be positive");
    EXPECT_EQ(hw.getHWDeviceType(), 0) << "a refused change changes nothing";
    EXPECT_TRUE(hw.getWordLengths() == fxpHWWordLengths());
}

TEST(ProdHardware, TheContextKnowsItsEmbeddedTarget) {
    CG_Ctx ctx;
    fxpHWWordLengths w = ctx.getEmbeddedHWWordLengths();
    EXPECT_EQ(w.charBits, 8);
    EXPECT_EQ(w.shortBits, 16);
    EXPECT_EQ(w.intBits, 32);
    EXPECT_EQ(w.longBits, 32);
    EXPECT_EQ(w.longLongBits, 64);
    // Changes only the local copy; the context sees the new width after the set call.
    w.longBits = 64;
    ctx.setEmbeddedHWWordLengths(w);
    EXPECT_TRUE(ctx.getEmbeddedHWWordLengths() == w);
    fxpHWWordLengths bad = w;
    bad.charBits = -8;
    EXPECT_EQ(failureMessage([&] { ctx.setEmbeddedHWWordLengths(bad); }), "word lengths must be positive");
    // The set accepted before, with its 64-bit long, is still in force after the refusal.
    EXPECT_TRUE(ctx.getEmbeddedHWWordLengths() == w);
}

TEST(ClientProperties, EachBlockHasItsOwnTheHostsCoreIsShared) {
    fxpBlockProperties a, b;
    fxpBlockProp_SetQmod(&a, "Ublk_Value_Impl::optimizeSaturation");
    EXPECT_EQ(a.qmod(), "Ublk_Value_Impl::optimizeSaturation");
    // Both blocks get the same core object, so a change made through it would be seen by every
    // block. Settings for one block belong in its client properties.
    EXPECT_EQ(getFxpCoreClientInterface(&a), getFxpCoreClientInterface(&b));
    EXPECT_EQ(getFxpCoreClientInterface(&a)->getProdHardware().getHWDeviceType(), 0);
    EXPECT_EQ(getFxpClientPropBase(&a), getFxpClientProp(&a));
    EXPECT_NE(getFxpClientProp(&a), getFxpClientProp(&b));

    fxpProdHardware asic;
    asic.createAsicDevice();
    // Replaces the hardware of this block alone; the other one stays on the embedded default.
    getFxpClientPropBase(&a)->setProdHardware(asic);
    EXPECT_EQ(getFxpClientProp(&a)->getProdHardware().getHWDeviceType(), 1);
    EXPECT_EQ(getFxpClientProp(&b)->getProdHardware().getHWDeviceType(), 0);

    // The three accessors share the precondition of non-null properties and fail with the same
    // text.
    EXPECT_EQ(failureMessage([] { getFxpCoreClientInterface(nullptr); }), "props != 0");
    EXPECT_EQ(failureMessage([] { getFxpClientPropBase(nullptr); }), "props != 0");
    EXPECT_EQ(failureMessage([] { getFxpClientProp(nullptr); }), "props != 0");
}

}  // namespace
