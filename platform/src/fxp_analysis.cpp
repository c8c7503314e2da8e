/*
 * Picks the type in which a sum block adds its inputs, and keeps the hardware and client settings
 * that this choice reads. The selection checks its arguments, settles floating-point and
 * mixed-slope sums straight away, and otherwise computes the exact range of the sum in 192-bit
 * integers. That range gives a bit count, which the client's hardware description turns into a
 * word length, using whatever device type and lengths are set at that moment. Bad arguments to the
 * selection come back as text, while misuse of the setters and getters throws through
 * client_assertion_failed.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/cg_except.hpp"
#include "platform/fxp_analysis.hpp"
#include "platform/fxp_block.hpp"

namespace {

char const kSrc[] = "platform\\fxp_analysis";

// A signed 192-bit integer in two's complement: wide enough for the range
// of a sum whose inputs are aligned to one exponent, as long as every
// aligned input fits in kAlignBits bits.
class Wide {
public:
    static constexpr int kAlignBits = 188;

    // k must lie in 0 to 191; 191 sets the sign bit, so a positive power needs k of at most 190.
    static Wide pow2(int k) {
        Wide r;
        r.fW[k / 64] = uint64_t(1) << (k % 64);
        return r;
    }
    static Wide one() { return pow2(0); }

    Wide operator+(Wide const& o) const {
        Wide r;
        uint64_t carry = 0;
        for (int i = 0; i < 3; ++i) {
            uint64_t s = fW[i] + o.fW[i];
            uint64_t c1 = s < fW[i];
            r.fW[i] = s + carry;
            // At most one of the two additions in a word can wrap: if the first does, s is at most
            // 2^64 - 2, and adding a carry of 1 still fits. OR-ing the two tests is therefore
            // enough.
            carry = c1 | (r.fW[i] < s);
        }
        return r;
    }
    Wide operator-() const {
        Wide r;
        for (int i = 0; i < 3; ++i) r.fW[i] = ~fW[i];
        // Two's complement negation: invert the words and add one. Subtraction builds on this, so
        // both wrap modulo 2^192 like the addition.
        return r + one();
    }
    Wide operator-(Wide const& o) const { return *this + -o; }
    Wide shiftLeft(int d) const {
        Wide r;
        int words = d / 64;
        int bits = d % 64;
        for (int i = 2; i >= words; --i) {
            uint64_t v = fW[i - words] << bits;
            // With bits at 0 the right shift would be by 64, which is undefined for a 64-bit word,
            // so a shift by whole words skips this step.
            if (bits && i - words - 1 >= 0) v |= fW[i - words - 1] >> (64 - bits);
            r.fW[i] = v;
        }
        return r;
    }
    bool isNegative() const { return (fW[2] >> 63) != 0; }
    // The bits of a non-negative value; 0 for 0.
    int bitLength() const {
        for (int i = 2; i >= 0; --i)
            if (fW[i]) {
                int n = 64;
                while (!((fW[i] >> (n - 1)) & 1u)) --n;
                return i * 64 + n;
            }
        return 0;
    }

private:
    uint64_t fW[3] = {0, 0, 0};
};

// A scaled double does not count as floating here: it carries a word length, slope and bias, and
// goes through the same range computation as a fixed-point type.
bool isFloating(fxpDataTypeProp const& p) {
    return p.dataTypeMode == FXP_DT_SINGLE || p.dataTypeMode == FXP_DT_DOUBLE;
}

// The scaling of a non-floating type; booleans are unsigned 1-bit integers.
struct Scaling {
    bool isSigned;
    int wordLength;
    int exponent;
    double slope;
    double bias;
};

Scaling scalingOf(fxpDataTypeProp const& p) {
    if (p.dataTypeMode == FXP_DT_BOOLEAN) return {false, 1, 0, 1.0, 0.0};
    return {p.isSigned != 0, p.wordLength, p.fixedExponent, p.slopeAdjustmentFactor, p.bias};
}

// Why the properties cannot be served, or null.
char const* invalidProp(fxpDataTypeProp const& p) {
    // Floating and boolean modes pass without a look at the other fields: scalingOf replaces a
    // boolean's scaling with constants, and a floating type's scaling never reaches a result.
    switch (p.dataTypeMode) {
        case FXP_DT_SINGLE:
        case FXP_DT_DOUBLE:
        case FXP_DT_BOOLEAN: return nullptr;
        case FXP_DT_FIXED:
        case FXP_DT_SCALED_DOUBLE: break;
        default: return "unknown data-type mode";
    }
    if (p.wordLength < 1 || p.wordLength > fxpProdHardware::kAsicMaxWordLength)
        return "word length outside 1 to 128";
    if (!std::isfinite(p.slopeAdjustmentFactor) || p.slopeAdjustmentFactor <= 0.0)
        return "slope adjustment factor that is not a finite positive number";
    if (!std::isfinite(p.bias)) return "bias that is not finite";
    return nullptr;
}

fxpDataTypeProp floatingProp(bool isDouble) {
    return isDouble ? fxpDataTypeProp{FXP_DT_DOUBLE, 1, 64, 0, 1.0, 0.0} : fxpDataTypeProp{FXP_DT_SINGLE, 1, 32, 0, 1.0, 0.0};
}

}  // namespace

// ---------------------------------------------------------------- hardware

void fxpProdHardware::setHWDeviceType(int deviceType) {
    if (deviceType != kEmbeddedDevice && deviceType != kAsicDevice)
        client_assertion_failed(kSrc, __LINE__, "deviceType == 0 || deviceType == 1");
    fDeviceType = deviceType;
}

void fxpProdHardware::setProdHW(fxpHWWordLengths const& w) {
    // The lengths need not be in ascending order or distinct, because the two queries below scan
    // all five.
    if (w.charBits <= 0 || w.shortBits <= 0 || w.intBits <= 0 || w.longBits <= 0 || w.longLongBits <= 0)
        client_assertion_failed(kSrc, __LINE__, "word lengths must be positive");
    fWords = w;
}

// On an ASIC any length up to the maximum exists, so bits is returned unchanged. Otherwise it is
// the shortest configured length that holds bits: 9 bits with lengths 8, 16, 32, 32 and 64 give
// 16. The result 0 means that nothing is long enough, and callers must test for it.
int fxpProdHardware::smallestWordLengthFor(int bits) const {
    if (fDeviceType == kAsicDevice) return bits <= kAsicMaxWordLength ? bits : 0;
    int best = 0;
    for (int w : {fWords.charBits, fWords.shortBits, fWords.intBits, fWords.longBits, fWords.longLongBits})
        if (w >= bits && (best == 0 || w < best)) best = w;
    return best;
}

int fxpProdHardware::largestWordLength() const {
    if (fDeviceType == kAsicDevice) return kAsicMaxWordLength;
    return std::max({fWords.charBits, fWords.shortBits, fWords.intBits, fWords.longBits, fWords.longLongBits});
}

// ---------------------------------------------------------------- client properties

char const* fxpClientProp::setError(std::string const& text) {
    fError = text;
    // The pointer refers to the stored string, so it holds only until the next setError or the end
    // of this object.
    return fError.c_str();
}

fxpCoreClientInterface* getFxpCoreClientInterface(fxpBlockProperties* props) {
    if (!props) client_assertion_failed(kSrc, __LINE__, "props != 0");
    // One instance serves every caller; props is checked for null but does not influence which
    // object is returned.
    static fxpCoreClientInterface host;
    return &host;
}

fxpClientPropBase* getFxpClientPropBase(fxpBlockProperties* props) { return getFxpClientProp(props); }

fxpClientProp* getFxpClientProp(fxpBlockProperties* props) {
    if (!props) client_assertion_failed(kSrc, __LINE__, "props != 0");
    return &props->clientProp();
}

// ---------------------------------------------------------------- sum blocks

char const* fxpSelectSumBlockIntermediateDataType(fxpClientProp* client, fxpDataTypeProp* selected,
                                                  fxpDataTypeProp const* intermediate,
                                                  fxpDataTypeProp const* inputs, int32_t const* signs,
                                                  int numInputs, fxpOpChoices const* choices, bool* outFlag) {
    // Without a client there is no object to keep an error text, so this message is static.
    static char const kNull[] = "fxpSelectSumBlockIntermediateDataType: null argument";
    if (!client) return kNull;
    // The function returns null on success and an error text owned by the client otherwise.
    // *selected is written only on the paths that succeed.
    auto fail = [client](std::string const& text) {
        return client->setError("fxpSelectSumBlockIntermediateDataType: " + text);
    };
    if (!selected || !intermediate || !choices || !outFlag) return fail("null argument");
    if (numInputs < 1) return fail("no inputs");
    if (!inputs || !signs) return fail("null argument");
    if (choices->roundingMode < FXP_ROUND_ZERO || choices->roundingMode > FXP_ROUND_CONVERGENT)
        return fail("rounding mode outside 0 to 6");
    if (choices->overflowMode != FXP_OVERFLOW_WRAP && choices->overflowMode != FXP_OVERFLOW_SATURATE)
        return fail("overflow mode other than 0 and 1");
    if (choices->reserved != 0) return fail("reserved choice not 0");
    if (char const* why = invalidProp(*intermediate)) return fail(std::string("intermediate type with ") + why);

    bool anyFloating = isFloating(*intermediate);
    bool anyDouble = intermediate->dataTypeMode == FXP_DT_DOUBLE;
    bool sameSlope = true;
    int exponent = INT32_MAX;
    for (int i = 0; i < numInputs; ++i) {
        fxpDataTypeProp const& p = inputs[i];
        std::string which = "input " + std::to_string(i + 1);
        if (signs[i] != 0 && signs[i] != 1) return fail(which + ": sign other than 0 and 1");
        if (char const* why = invalidProp(p)) return fail(which + ": " + why);
        anyFloating = anyFloating || isFloating(p);
        anyDouble = anyDouble || p.dataTypeMode == FXP_DT_DOUBLE;
        // A floating input settles the outcome by itself, so its scaling must not enter the common
        // exponent or the slope comparison. The loop still goes on, because later inputs have to
        // be validated and may be double.
        if (isFloating(p)) continue;
        Scaling s = scalingOf(p);
        exponent = std::min(exponent, s.exponent);
        sameSlope = sameSlope && s.slope == scalingOf(inputs[0]).slope;
    }

    if (anyFloating) {
        *selected = floatingProp(anyDouble);
        *outFlag = false;
        return nullptr;
    }
    // With different slopes the inputs' integers are not multiples of one common unit, so no exact
    // range can be added up. The caller's intermediate type is returned as it is, with the flag
    // set.
    if (!sameSlope) {
        *selected = *intermediate;
        *outFlag = true;
        return nullptr;
    }

    // The range of all sums, in units of 2^exponent.
    int countBits = 0;
    while ((numInputs >> countBits) != 0) ++countBits;
    Wide lo, hi;
    double bias = 0.0;
    for (int i = 0; i < numInputs; ++i) {
        Scaling s = scalingOf(inputs[i]);
        // Two 32-bit exponents can differ by up to 2^32 - 1, so the difference is taken in 64
        // bits.
        int64_t shift = static_cast<int64_t>(s.exponent) - exponent;
        // A sum of n values needs at most as many extra bits as n itself has: 3 inputs have
        // countBits 2. Keeping shift, word length and these bits within kAlignBits keeps lo and hi
        // clear of the sign bit of Wide.
        if (shift + s.wordLength + countBits > Wide::kAlignBits) return fail("the inputs' scalings lie too far apart");
        int d = static_cast<int>(shift);
        Wide inLo = s.isSigned ? -Wide::pow2(s.wordLength - 1).shiftLeft(d) : Wide();
        Wide inHi = (s.isSigned ? Wide::pow2(s.wordLength - 1) - Wide::one() : Wide::pow2(s.wordLength) - Wide::one())
                        .shiftLeft(d);
        if (signs[i] == 0) {
            lo = lo + inLo;
            hi = hi + inHi;
            bias += s.bias;
        } else {
            // Subtracting an input swaps its limits: the lowest result comes from its highest
            // value. An unsigned 8-bit input contributes -255 to 0.
            lo = lo - inHi;
            hi = hi - inLo;
            bias -= s.bias;
        }
    }
    // every input's range holds 0, so lo <= 0 <= hi
    bool isSigned = lo.isNegative();
    // A signed type reaches one further down than up, hence -lo - 1. Two added int8 inputs give lo
    // = -256 and hi = 254; 255 and 254 both take 8 bits, and the sign makes 9.
    int bits = isSigned ? 1 + std::max((-lo - Wide::one()).bitLength(), hi.bitLength()) : std::max(1, hi.bitLength());

    fxpProdHardware const& hw = client->getProdHardware();
    int wordLength = hw.smallestWordLengthFor(bits);
    *outFlag = false;
    if (wordLength == 0) {
        wordLength = hw.largestWordLength();
        // bits > wordLength here; an exponent this close to the int range's
        // end cannot be moved further
        if (exponent > INT32_MAX - (bits - wordLength)) return fail("the intermediate exponent leaves the int range");
        // Low bits are given up to keep the range: 130 bits on an ASIC become 128 with the
        // exponent raised by 2. The flag tells the caller that the type no longer resolves every
        // sum.
        exponent += bits - wordLength;
        *outFlag = true;
    }
    // Apart from its use for mixed slopes, the intermediate type decides just this: whether the
    // result is a scaled double or fixed point.
    int32_t mode = intermediate->dataTypeMode == FXP_DT_SCALED_DOUBLE ? FXP_DT_SCALED_DOUBLE : FXP_DT_FIXED;
    *selected = fxpDataTypeProp{mode, isSigned ? 1 : 0, wordLength, exponent, scalingOf(inputs[0]).slope, bias};
    return nullptr;
}
