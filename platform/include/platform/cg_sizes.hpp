// Sizes of matrix dimensions: 64-bit counts that may be unknown, and
// symbolic sizes (expressions over named sizes), uniqued in their context.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "platform/cg_pool.hpp"

namespace CG {

// A count that may be unknown.  The raw value -1 stands for unknown.
class CG_API Size64 {
public:
    Size64() : fRaw(kUnknownRaw) {}
    // A known count; a negative one fails "!isLessThanZero(aSize)".
    explicit Size64(int64_t n);
    static Size64 unknown() { return Size64(Raw{}, kUnknownRaw); }
    // Takes the raw 64-bit value as it is, -1 meaning unknown; any other
    // negative raw value is no count either and is taken as unknown.
    static Size64 createFromRaw(int64_t raw) { return Size64(Raw{}, raw < 0 ? kUnknownRaw : raw); }

    bool isUnknown() const { return fRaw == kUnknownRaw; }
    bool isKnown() const { return !isUnknown(); }
    int64_t raw() const { return fRaw; }
    // The count; an unknown size is an internal error.
    int64_t toInt() const;
    std::size_t toSizeT() const { return static_cast<std::size_t>(toInt()); }

    // Unknown as soon as one operand is, or when the result does not fit.
    Size64 plus(Size64 o) const;
    Size64 multiply(Size64 o) const;

    bool operator==(Size64 o) const { return fRaw == o.fRaw; }
    bool operator!=(Size64 o) const { return fRaw != o.fRaw; }
    std::string toString() const { return isUnknown() ? "?" : std::to_string(fRaw); }

private:
    struct Raw {};
    static constexpr int64_t kUnknownRaw = -1;
    Size64(Raw, int64_t raw) : fRaw(raw) {}
    int64_t fRaw;
};

// The value range of a symbolic size: [lower, upper], doubles so that an
// unbounded side is an infinity.
struct CG_API SymbolicSizeRange {
    double first;
    double second;
    static double posInf() { return std::numeric_limits<double>::infinity(); }
    static double negInf() { return -std::numeric_limits<double>::infinity(); }
};

enum class SymbolicSizeKind : uint8_t { Constant, Id, Add, Minus, Multiply, Division };

// A symbolic size: a plain Size64, a named size with a range, or a sum,
// difference, product or quotient of two sizes.  One object per distinct
// size in a context.
class CG_API SymbolicSize {
public:
    SymbolicSizeKind sizeKind() const { return fKind; }
    // A plain size (known or unknown).
    bool isSize64() const { return fKind == SymbolicSizeKind::Constant; }
    bool isSize64Unknown() const { return isSize64() && fSize.isUnknown(); }
    Size64 size64() const { return fSize; }
    String* name() const { return fName; }
    SymbolicSizeRange range() const { return {fLower, fUpper}; }
    SymbolicSize* left() const { return fLeft; }
    SymbolicSize* right() const { return fRight; }
    // The printed form: 3, ?, N, (N + 2), ((N * M) / 2) ...
    std::string toString() const;

private:
    friend class SymbolicSizeFactory;
    SymbolicSize(SymbolicSizeKind k, Size64 s, String* n, double lo, double hi, SymbolicSize* l, SymbolicSize* r)
        : fKind(k), fSize(s), fName(n), fLower(lo), fUpper(hi), fLeft(l), fRight(r) {}
    SymbolicSizeKind fKind;
    Size64 fSize;
    String* fName;
    double fLower;
    double fUpper;
    SymbolicSize* fLeft;
    SymbolicSize* fRight;
};

class CG_API SymbolicSizeFactory {
public:
    explicit SymbolicSizeFactory(CG_Ctx* ctx) : fCtx(ctx) {}
    SymbolicSize* size64(Size64 s);
    SymbolicSize* size64(int64_t n) { return size64(Size64(n)); }
    // A named size, unbounded above (range 0 to +inf) or with a range.  A
    // size is never negative, so a negative lower bound counts as 0; a lower
    // bound above the upper one fails "lower <= upper".
    SymbolicSize* idSize(char const* name);
    SymbolicSize* idSize(char const* name, double lower, double upper);
    // With simplify, plain operands fold into a plain size (unknown when one
    // of them is; a difference only when it is not negative, a quotient only
    // when it is exact) and the neutral operands (0 for sums and differences,
    // 1 for products and quotients) drop out.  Null operands are refused.
    SymbolicSize* addSize(SymbolicSize* a, SymbolicSize* b, bool simplify);
    SymbolicSize* minusSize(SymbolicSize* a, SymbolicSize* b, bool simplify);
    SymbolicSize* multiplySize(SymbolicSize* a, SymbolicSize* b, bool simplify);
    SymbolicSize* divisionSize(SymbolicSize* a, SymbolicSize* b, bool simplify);

private:
    SymbolicSize* binary(SymbolicSizeKind k, SymbolicSize* a, SymbolicSize* b);
    CG_Ctx* fCtx;
};

// The answer to a question about sizes that may not be decidable before
// the sizes are known: true, false or unknown.
class CG_API TriBool {
public:
    static TriBool yes() { return TriBool(Value::True); }
    static TriBool no() { return TriBool(Value::False); }
    static TriBool unknown() { return TriBool(Value::Unknown); }
    bool isTrue() const { return fValue == Value::True; }
    bool isFalse() const { return fValue == Value::False; }
    bool isUnknown() const { return fValue == Value::Unknown; }

private:
    enum class Value : uint8_t { False, True, Unknown };
    explicit TriBool(Value v) : fValue(v) {}
    Value fValue;
};

namespace TypeTools {
// The range of values a symbolic size can take, by interval arithmetic.
CG_API SymbolicSizeRange getSymbolicSizeRange(SymbolicSize const* s);
// Whether two sizes are equal.  True for one and the same size (sizes are
// uniqued, so equal expressions are one object); the unknown plain size
// counts as equal to itself.  False for two known
// plain sizes that differ and for sizes whose ranges do not meet.  Unknown
// otherwise (N against M, N against 3 when N may be 3).  Null sizes fail.
CG_API TriBool isEqual(SymbolicSize const* a, SymbolicSize const* b);
}  // namespace TypeTools

}  // namespace CG
