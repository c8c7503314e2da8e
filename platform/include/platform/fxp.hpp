// Fixed-point data types and values.
//
// Compact layout of a value, the bytes a block passes in and reads back:
//   - fixed-point and integer types: the stored integer in two's complement
//     (zero-extended for unsigned types), little-endian, in the smallest
//     container of 8, 16, 32 or 64 bits that holds the word length;
//   - single and double: the IEEE bits, little-endian (4 and 8 bytes);
//   - boolean: one byte, 0 or 1.
// Word lengths above 64 bits are refused.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "platform/cg_pool.hpp"

namespace CG {
struct MathModes;
}

namespace FXP {

class CG_API DataType {
public:
    explicit DataType(fxpDataTypeProp const& p);
    static DataType doubleT();
    static DataType singleT();
    static DataType booleanT();
    static DataType intT(bool isSigned, int bits);

    fxpDataTypeProp const& prop() const { return fProp; }
    int wordLength() const { return fProp.wordLength; }
    int fixedExponent() const { return fProp.fixedExponent; }
    double slopeAdjustmentFactor() const { return fProp.slopeAdjustmentFactor; }
    double bias() const { return fProp.bias; }
    bool isSigned() const { return fProp.isSigned != 0; }
    bool isFloating() const { return fProp.dataTypeMode == FXP_DT_SINGLE || fProp.dataTypeMode == FXP_DT_DOUBLE; }
    bool isBoolean() const { return fProp.dataTypeMode == FXP_DT_BOOLEAN; }
    // Bytes of the compact layout.
    int compactBytes() const;
    // Whether some stored integer stands for exactly 0 (a bias that is no
    // multiple of the scaling, or lies beyond the word, makes zero
    // unrepresentable).
    bool canRepresentZero() const;

private:
    fxpDataTypeProp fProp;
};

// A value of a data type.  Fixed-point values stand for
// slopeAdjustmentFactor * 2^fixedExponent * stored + bias.
class CG_API DataValue {
public:
    static DataValue fromCompact(DataType const& t, void const* bytes);
    // An unsigned 64-bit integer value.
    static DataValue fromUint64(uint64_t v);
    DataType dataType() const { return DataType(fProp); }
    fxpDataTypeProp const& prop() const { return fProp; }
    void toCompact(void* bytes) const;
    // The bytes toCompact writes as one word, the first byte lowest, the
    // bytes past the compact size zero.
    uint64_t compactWord() const;
    // The compact bits, zero-extended to 64.
    uint64_t bits() const { return fBits; }

    // The value in another data type.  The stored integer of a fixed-point
    // result is rounded by the modes' rounding (fxpModeRounding_tag) and, when
    // out of range, saturated (overflow mode 1) or wrapped modulo 2^word
    // length (any other overflow mode).  NaN converts to 0; a boolean result
    // is whether the value is non-zero.
    DataValue convert(DataType const& to, CG::MathModes const& modes) const;
    bool isZero() const;
    // Compares the real values.
    bool isGreaterThan(DataValue const& other) const;
    double toDouble() const;
    // The stored integer of a fixed-point or integer value, sign-extended.
    int64_t storedInteger() const;

private:
    DataValue(fxpDataTypeProp const& p, uint64_t bits) : fProp(p), fBits(bits) {}
    fxpDataTypeProp fProp;  // at the head of the value, as the host expects
    uint64_t fBits;
};

}  // namespace FXP
