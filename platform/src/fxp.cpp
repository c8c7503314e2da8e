/*
 * Holds numeric values as a type description plus 64 raw bits and converts them between
 * floating-point, boolean and scaled fixed-point types. Values are read from and written to a
 * compact byte form with the lowest byte first. Conversion and comparison go through the real
 * value as a long double, so operands of different types can be mixed. For a fixed-point target
 * the real value is unscaled, rounded, fitted to the word and packed back into bits, in that
 * order.
 */
#include "platform/fxp.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/cg_except.hpp"
#include "platform/cg_ctx.hpp"
#include "platform/cg_nodes.hpp"

namespace FXP {

namespace {

char const kSrc[] = "platform\\fxp";

// Slope 1, exponent 0 and bias 0 make the real value equal to the stored one; for a fixed-point
// type that is a plain integer.
fxpDataTypeProp makeProp(int mode, bool isSigned, int wl) {
    fxpDataTypeProp p;
    p.dataTypeMode = mode;
    p.isSigned = isSigned ? 1 : 0;
    p.wordLength = wl;
    p.fixedExponent = 0;
    p.slopeAdjustmentFactor = 1.0;
    p.bias = 0.0;
    return p;
}

bool isFixed(fxpDataTypeProp const& p) { return p.dataTypeMode == FXP_DT_FIXED; }

// -e without overflow: the smallest exponent scales as far as the largest.
int negated(int e) { return e == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -e; }

double doubleOf(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

uint64_t bitsOf(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// With slope 1, exponent -3 and bias 1, the stored value 24 gives 24 / 8 + 1 = 4. The conversions
// below undo these steps in reverse order.
long double scaled(fxpDataTypeProp const& p, long double stored) {
    return std::ldexp(stored * static_cast<long double>(p.slopeAdjustmentFactor), p.fixedExponent) +
           static_cast<long double>(p.bias);
}

// The stored integer of a fixed-point value, sign- or zero-extended.
long double storedOf(fxpDataTypeProp const& p, uint64_t bits) {
    int wl = p.wordLength;
    if (p.isSigned) {
        // The 8-bit pattern 0xf0 has its top bit set and becomes -16. A full 64-bit word needs no
        // extension, and shifting by 64 would be undefined.
        if (wl < 64 && (bits >> (wl - 1)) & 1u) bits |= ~uint64_t(0) << wl;
        return static_cast<long double>(static_cast<int64_t>(bits));
    }
    return static_cast<long double>(bits);
}

// The real value a stored value stands for.
long double realOf(fxpDataTypeProp const& p, uint64_t bits) {
    switch (p.dataTypeMode) {
        case FXP_DT_DOUBLE: return doubleOf(bits);
        case FXP_DT_SCALED_DOUBLE: return scaled(p, doubleOf(bits));
        case FXP_DT_SINGLE: {
            float f;
            uint32_t b = static_cast<uint32_t>(bits);
            std::memcpy(&f, &b, sizeof f);
            return f;
        }
        case FXP_DT_BOOLEAN: return bits ? 1.0L : 0.0L;
        default: return scaled(p, storedOf(p, bits));
    }
}

long double roundToInteger(long double x, int mode) {
    long double f = std::floor(x);
    // Taken from the floor, the fraction lies from 0 up to but not including 1 for negative x too:
    // -2.5 has f = -3 and frac = 0.5. The modes differ on such a tie: ROUND gives -3, away from
    // zero, CONVERGENT gives the even -2, and NEAR goes up to -2.
    long double frac = x - f;
    switch (mode) {
        case FXP_ROUND_ZERO: return std::trunc(x);
        case FXP_ROUND_CEIL: return std::ceil(x);
        case FXP_ROUND_FLOOR:
        case FXP_ROUND_SIMPLEST: return f;
        case FXP_ROUND_ROUND:
            if (frac == 0.5L) return x < 0 ? f : f + 1;
            return frac > 0.5L ? f + 1 : f;
        case FXP_ROUND_CONVERGENT:
            if (frac == 0.5L) return std::fmod(f, 2.0L) == 0 ? f : f + 1;
            return frac > 0.5L ? f + 1 : f;
        case FXP_ROUND_NEAR:
        default: return frac >= 0.5L ? f + 1 : f;
    }
}

// Brings an integer into the stored range of the word: clamped when
// saturating, reduced modulo 2^wordLength otherwise.
long double fitWord(long double q, int wl, bool isSigned, bool saturate) {
    long double span = std::ldexp(1.0L, wl);
    long double lo = isSigned ? -span / 2 : 0;
    long double hi = isSigned ? span / 2 - 1 : span - 1;
    if (q >= lo && q <= hi) return q;
    if (saturate) return q < lo ? lo : hi;
    // For a signed 8-bit word the span is 256. 200 exceeds 127 and wraps to -56; -200 leaves the
    // remainder -200, which is lifted to 56. The first correction is needed because fmod keeps the
    // sign of q.
    long double r = std::fmod(q, span);
    if (r < 0) r += span;
    if (isSigned && r > hi) r -= span;
    return r;
}

uint64_t bitsOfStored(long double q, int wl) {
    // A negative value goes through int64_t, since converting a negative floating value straight
    // to an unsigned type is undefined. Large unsigned values take the direct way, as they may not
    // fit int64_t. -1 in 8 bits ends as 0xff.
    uint64_t v = q < 0 ? static_cast<uint64_t>(static_cast<int64_t>(q)) : static_cast<uint64_t>(q);
    return wl >= 64 ? v : v & ((uint64_t(1) << wl) - 1);
}

}  // namespace

DataType::DataType(fxpDataTypeProp const& p) : fProp(p) {
    // Only fixed-point types are limited here, because their stored integer has to fit the 64 bits
    // of a value.
    if (p.dataTypeMode == FXP_DT_FIXED && (p.wordLength < 1 || p.wordLength > 64))
        client_assertion_failed(kSrc, __LINE__, "Word lengths from 1 to 64 bits are supported.");
}

DataType DataType::doubleT() { return DataType(makeProp(FXP_DT_DOUBLE, true, 64)); }
DataType DataType::singleT() { return DataType(makeProp(FXP_DT_SINGLE, true, 32)); }
DataType DataType::booleanT() { return DataType(makeProp(FXP_DT_BOOLEAN, false, 1)); }
DataType DataType::intT(bool isSigned, int bits) { return DataType(makeProp(FXP_DT_FIXED, isSigned, bits)); }

int DataType::compactBytes() const {
    switch (fProp.dataTypeMode) {
        case FXP_DT_SCALED_DOUBLE:
        case FXP_DT_DOUBLE: return 8;
        case FXP_DT_SINGLE: return 4;
        case FXP_DT_BOOLEAN: return 1;
        default: break;
    }
    int wl = fProp.wordLength;
    // The container is the next power of two in bytes: 12 bits take 2 bytes and 33 bits take 8.
    return wl <= 8 ? 1 : wl <= 16 ? 2 : wl <= 32 ? 4 : 8;
}

bool DataType::canRepresentZero() const {
    if (fProp.dataTypeMode != FXP_DT_FIXED || fProp.bias == 0) return true;  // a scaled double stores any fraction
    // The stored integer that would stand for zero. With bias 1, slope 1 and exponent -3 it is -8,
    // which a signed 8-bit word can hold and an unsigned one can't; a fractional result means that
    // zero falls between two steps.
    long double q = std::ldexp(-static_cast<long double>(fProp.bias) / fProp.slopeAdjustmentFactor,
                               negated(fProp.fixedExponent));
    if (q != std::floor(q)) return false;
    long double span = std::ldexp(1.0L, fProp.wordLength);
    long double lo = fProp.isSigned ? -span / 2 : 0;
    long double hi = fProp.isSigned ? span / 2 - 1 : span - 1;
    return q >= lo && q <= hi;
}

DataValue DataValue::fromCompact(DataType const& t, void const* bytes) {
    if (!bytes) client_assertion_failed(kSrc, __LINE__, "bytes != 0");
    // the compact bytes, the first one lowest
    auto const* b = static_cast<unsigned char const*>(bytes);
    int const n = t.compactBytes();
    uint64_t v = 0;
    if (n == 8) {
        std::memcpy(&v, b, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        v = __builtin_bswap64(v);
#endif
    } else {
        // Starts at the highest byte, so the bytes 0x34 0x12 give 0x1234 on a host of either byte
        // order.
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
    }
    if (t.isBoolean()) v = v ? 1 : 0;
    fxpDataTypeProp const& p = t.prop();
    // Drops the padding or sign bits of the container, so the stored bits hold just the word;
    // compactWord puts the sign back when writing.
    if (isFixed(p) && p.wordLength < 64) v &= (uint64_t(1) << p.wordLength) - 1;
    return DataValue(p, v);
}

DataValue DataValue::fromUint64(uint64_t v) { return DataValue(DataType::intT(false, 64).prop(), v); }

// The target must have room for compactBytes() bytes. Shifting the bytes out, lowest first, makes
// the result independent of the host's byte order.
void DataValue::toCompact(void* bytes) const {
    unsigned char b[8];
    uint64_t const v = compactWord();
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    std::memcpy(bytes, b, static_cast<std::size_t>(DataType(fProp).compactBytes()));
}

uint64_t DataValue::compactWord() const {
    uint64_t v = fBits;
    // a signed word is written sign-extended to its container
    if (isFixed(fProp) && fProp.isSigned) v = static_cast<uint64_t>(static_cast<int64_t>(storedOf(fProp, fBits)));
    int const n = DataType(fProp).compactBytes();
    // The test for 8 bytes also avoids a shift by 64.
    return n >= 8 ? v : v & ((uint64_t(1) << (8 * n)) - 1);
}

// The modes matter for fixed-point targets only; the other kinds return from the switch before
// rounding or overflow is considered.
DataValue DataValue::convert(DataType const& to, CG::MathModes const& modes) const {
    fxpDataTypeProp const& q = to.prop();
    long double x = realOf(fProp, fBits);
    switch (q.dataTypeMode) {
        case FXP_DT_BOOLEAN: return DataValue(q, x != 0 && !std::isnan(x) ? 1 : 0);
        case FXP_DT_DOUBLE: return DataValue(q, bitsOf(static_cast<double>(x)));
        case FXP_DT_SCALED_DOUBLE: {
            // the stored value keeps the fraction: no rounding, no overflow
            long double stored = std::ldexp((x - static_cast<long double>(q.bias)) /
                                                static_cast<long double>(q.slopeAdjustmentFactor),
                                            negated(q.fixedExponent));
            return DataValue(q, bitsOf(static_cast<double>(stored)));
        }
        case FXP_DT_SINGLE: {
            float f = static_cast<float>(x);
            uint32_t b;
            std::memcpy(&b, &f, sizeof b);
            return DataValue(q, b);
        }
        default: break;
    }
    if (std::isnan(x)) return DataValue(q, 0);
    bool saturate = modes.overflow == CG::OverflowMode::Saturate;
    long double stored;
    if (std::isinf(x)) {
        // Beyond the range of any 64-bit word, so fitWord clamps it to the top or bottom of the
        // target.
        stored = x > 0 ? std::ldexp(1.0L, 70) : -std::ldexp(1.0L, 70);
        if (!saturate) stored = 0;  // an infinite value has no residue
    } else {
        long double scaled = std::ldexp((x - static_cast<long double>(q.bias)) /
                                            static_cast<long double>(q.slopeAdjustmentFactor),
                                        negated(q.fixedExponent));
        // Rounding comes before the range check because it can carry past the top: 127.5 rounded
        // to nearest is 128, which a signed 8-bit word must still saturate to 127 or wrap to -128.
        stored = roundToInteger(scaled, modes.rounding);
    }
    stored = fitWord(stored, q.wordLength, q.isSigned != 0, saturate);
    return DataValue(q, bitsOfStored(stored, q.wordLength));
}

// Tests the real value, not the bits: with a bias, stored zero need not be zero, and a negative
// floating zero counts as zero.
bool DataValue::isZero() const { return realOf(fProp, fBits) == 0; }

bool DataValue::isGreaterThan(DataValue const& other) const {
    // Values of different types compare by what they stand for: stored 3 with exponent -1 is 1.5
    // and greater than the integer 1. A NaN on either side gives false.
    return realOf(fProp, fBits) > realOf(other.fProp, other.fBits);
}

double DataValue::toDouble() const { return static_cast<double>(realOf(fProp, fBits)); }

// For a fixed-point type slope, exponent and bias are left out: stored 24 with exponent -3 returns
// 24, not 3. Other types return their real value cut off toward zero.
int64_t DataValue::storedInteger() const {
    if (!isFixed(fProp)) return static_cast<int64_t>(realOf(fProp, fBits));
    return static_cast<int64_t>(storedOf(fProp, fBits));
}

}  // namespace FXP
