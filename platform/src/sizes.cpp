/*
 * Does checked arithmetic on 64-bit sizes and builds symbolic sizes as nodes shared within a
 * context: constants, names with bounds, and operations on them. The factory first tries to fold
 * its operands, then looks the node up by a key of its kind and parts, and makes it in the
 * context's pool if it is not there. Requests with equal parts thus give the same pointer, which
 * isEqual uses for its quick answer. A node gets its value range when it is made; that of an
 * operation is worked out from its operands.
 */
#include <cmath>
#include <string>

#include "platform/cg_except.hpp"
#include "platform/cg_ctx.hpp"

namespace CG {

namespace {
char const kSrc[] = "platform\\cg_sizes";
}

// The raw value -1 stands for an unknown size, so a negative count must not slip in here; an
// unknown size has to come from unknown().
Size64::Size64(int64_t n) : fRaw(n) {
    if (n < 0) client_assertion_failed(kSrc, __LINE__, "!isLessThanZero(aSize)");
}

int64_t Size64::toInt() const {
    if (isUnknown()) client_assertion_failed(kSrc, __LINE__, "!isUnknown()");
    return fRaw;
}

// A count too large for 64 bits is no count either.
Size64 Size64::plus(Size64 o) const {
    int64_t r;
    // The unknown tests come first so that the raw -1 takes no part in the sum: 5 plus unknown is
    // unknown, not 4.
    if (isUnknown() || o.isUnknown() || __builtin_add_overflow(fRaw, o.fRaw, &r)) return unknown();
    return Size64(r);
}

Size64 Size64::multiply(Size64 o) const {
    int64_t r;
    if (isUnknown() || o.isUnknown() || __builtin_mul_overflow(fRaw, o.fRaw, &r)) return unknown();
    return Size64(r);
}

std::string SymbolicSize::toString() const {
    switch (fKind) {
        case SymbolicSizeKind::Constant: return fSize.toString();
        case SymbolicSizeKind::Id: return fName->text();
        default: break;
    }
    // Constants and names have returned by now. An operation carries its own parentheses, so
    // nested sizes need no precedence rules: ((n + 3) * 2).
    char const* op = fKind == SymbolicSizeKind::Add        ? " + "
                     : fKind == SymbolicSizeKind::Minus    ? " - "
                     : fKind == SymbolicSizeKind::Multiply ? " * "
                                                           : " / ";
    return "(" + fLeft->toString() + op + fRight->toString() + ")";
}

// ---------------------------------------------------------------- factory

namespace {

// Interval arithmetic over sizes; sizes are never negative, so every bound
// is at least 0.
SymbolicSizeRange combineRanges(SymbolicSizeKind k, SymbolicSizeRange a, SymbolicSizeRange b) {
    double const inf = SymbolicSizeRange::posInf();
    // IEEE 0 times infinity is NaN, which would spoil later comparisons, so a zero factor gives 0
    // here.
    auto mul = [inf](double x, double y) { return (x == 0 || y == 0) ? 0.0 : (x == inf || y == inf) ? inf : x * y; };
    switch (k) {
        case SymbolicSizeKind::Add: return {a.first + b.first, a.second + b.second};
        case SymbolicSizeKind::Minus:
            // The smallest difference takes the largest b and the other way round, both cut off at
            // 0: [1, 10] - [2, 3] gives [0, 8]. An infinite b.first is handled apart, because
            // infinity minus infinity is NaN.
            return {std::fmax(0.0, a.first - b.second), b.first == inf ? 0.0 : std::fmax(0.0, a.second - b.first)};
        case SymbolicSizeKind::Multiply: return {mul(a.first, b.first), mul(a.second, b.second)};
        default: {
            // A divisor that is exactly 0 says nothing; otherwise only its
            // values from 1 up can divide.
            if (b.second == 0) return {0.0, inf};
            double lo = b.second == inf ? 0.0 : std::floor(a.first / b.second);
            // For [10, 20] / [0, 4], lo is floor(10 / 4) = 2 and hi is floor(20 / 1) = 20, since
            // the divisor counts from 1 up.
            double hi = a.second == inf ? inf : std::floor(a.second / std::fmax(b.first, 1.0));
            return {lo, hi};
        }
    }
}

}  // namespace

// Small sizes, and unknown in slot 0, are kept in fPlainSizes for a quick answer; larger ones go
// through the unique table alone. A slot is filled on the first request, so it may still be null.
SymbolicSize* SymbolicSizeFactory::size64(Size64 s) {
    // raw sizes are -1 (unknown) or more
    SymbolicSize** plain = s.raw() + 1 < CG_Ctx::kPlainSizeSlots ? &fCtx->fPlainSizes[s.raw() + 1] : nullptr;
    if (plain && *plain) return *plain;
    UniqueKey key(UniqueFamily::Size, static_cast<unsigned>(SymbolicSizeKind::Constant));
    key.add(static_cast<uint64_t>(s.raw()));
    auto* z = static_cast<SymbolicSize*>(fCtx->findUnique(key));
    if (!z) {
        double v = s.isUnknown() ? SymbolicSizeRange::posInf() : static_cast<double>(s.raw());
        double lo = s.isUnknown() ? 0.0 : v;
        z = fCtx->pool0().make<SymbolicSize>(SymbolicSize(SymbolicSizeKind::Constant, s, nullptr, lo, v, nullptr, nullptr));
        fCtx->addUnique(key, z);
    }
    if (plain) *plain = z;
    return z;
}

SymbolicSize* SymbolicSizeFactory::idSize(char const* name) {
    return idSize(name, 0.0, SymbolicSizeRange::posInf());
}

// The bounds are part of the key, so the same name with other bounds is another node. A null name
// and an empty one count as the same name.
SymbolicSize* SymbolicSizeFactory::idSize(char const* name, double lower, double upper) {
    // Written as a negation so that a NaN bound fails too.
    if (!(lower <= upper)) client_assertion_failed(kSrc, __LINE__, "lower <= upper");
    lower = std::fmax(lower, 0.0) + 0.0;  // no negative sizes, and no -0 in the key
    upper += 0.0;
    String* n = fCtx->internString(name ? name : "");
    UniqueKey key(UniqueFamily::Size, static_cast<unsigned>(SymbolicSizeKind::Id));
    key.add(n);
    key.addReal(lower);
    key.addReal(upper);
    if (void* f = fCtx->findUnique(key)) return static_cast<SymbolicSize*>(f);
    auto* z = fCtx->pool0().make<SymbolicSize>(
        SymbolicSize(SymbolicSizeKind::Id, Size64::unknown(), n, lower, upper, nullptr, nullptr));
    fCtx->addUnique(key, z);
    return z;
}

// Operands are keyed by address, which works because equal sizes share one node in the context.
// Their order counts: a + b and b + a are two nodes.
SymbolicSize* SymbolicSizeFactory::binary(SymbolicSizeKind k, SymbolicSize* a, SymbolicSize* b) {
    UniqueKey key(UniqueFamily::Size, static_cast<unsigned>(k));
    key.add(a);
    key.add(b);
    if (void* f = fCtx->findUnique(key)) return static_cast<SymbolicSize*>(f);
    SymbolicSizeRange r = combineRanges(k, a->range(), b->range());
    auto* z = fCtx->pool0().make<SymbolicSize>(SymbolicSize(k, Size64::unknown(), nullptr, r.first, r.second, a, b));
    fCtx->addUnique(key, z);
    return z;
}

namespace {
bool isPlain(SymbolicSize const* s, int64_t v) {
    return s->isSize64() && s->size64().isKnown() && s->size64().raw() == v;
}
bool bothPlain(SymbolicSize const* a, SymbolicSize const* b) { return a->isSize64() && b->isSize64(); }
bool eitherUnknown(SymbolicSize const* a, SymbolicSize const* b) {
    return a->size64().isUnknown() || b->size64().isUnknown();
}
void requireOperands(SymbolicSize const* a, SymbolicSize const* b) {
    if (!a || !b) client_assertion_failed(kSrc, __LINE__, "a != 0 && b != 0");
}
}  // namespace

SymbolicSize* SymbolicSizeFactory::addSize(SymbolicSize* a, SymbolicSize* b, bool simplify) {
    requireOperands(a, b);
    if (simplify) {
        if (bothPlain(a, b)) return size64(a->size64().plus(b->size64()));
        if (isPlain(a, 0)) return b;
        if (isPlain(b, 0)) return a;
    }
    return binary(SymbolicSizeKind::Add, a, b);
}

SymbolicSize* SymbolicSizeFactory::minusSize(SymbolicSize* a, SymbolicSize* b, bool simplify) {
    requireOperands(a, b);
    if (simplify) {
        if (bothPlain(a, b)) {
            if (eitherUnknown(a, b)) return size64(Size64::unknown());
            // A smaller a falls through: 3 - 5 stays a Minus node with the range [0, 0], because
            // no known Size64 can hold -2.
            if (a->size64().raw() >= b->size64().raw()) return size64(a->size64().raw() - b->size64().raw());
        }
        if (isPlain(b, 0)) return a;
    }
    return binary(SymbolicSizeKind::Minus, a, b);
}

SymbolicSize* SymbolicSizeFactory::multiplySize(SymbolicSize* a, SymbolicSize* b, bool simplify) {
    requireOperands(a, b);
    if (simplify) {
        if (bothPlain(a, b)) return size64(a->size64().multiply(b->size64()));
        if (isPlain(a, 1)) return b;
        if (isPlain(b, 1)) return a;
    }
    return binary(SymbolicSizeKind::Multiply, a, b);
}

SymbolicSize* SymbolicSizeFactory::divisionSize(SymbolicSize* a, SymbolicSize* b, bool simplify) {
    requireOperands(a, b);
    if (simplify) {
        if (bothPlain(a, b)) {
            if (eitherUnknown(a, b)) return size64(Size64::unknown());
            int64_t x = a->size64().raw();
            int64_t y = b->size64().raw();
            // Only exact quotients fold: 12 / 4 gives 3, while 7 / 2 stays a node with the range
            // [3, 3]. The test of y must come before the remainder, which is undefined for a zero
            // divisor.
            if (y != 0 && x % y == 0) return size64(x / y);
        }
        if (isPlain(b, 1)) return a;
    }
    return binary(SymbolicSizeKind::Division, a, b);
}

// ---------------------------------------------------------------- ranges

namespace TypeTools {

SymbolicSizeRange getSymbolicSizeRange(SymbolicSize const* s) {
    if (!s) client_assertion_failed(kSrc, __LINE__, "s != 0");
    return s->range();
}

// Yes needs the same node or equal known constants; no needs different known constants or ranges
// that do not meet. So [1, 4] and [5, 9] give no, but [1, 4] and [4, 9] give unknown.
TriBool isEqual(SymbolicSize const* a, SymbolicSize const* b) {
    if (!a || !b) client_assertion_failed(kSrc, __LINE__, "a != 0 && b != 0");
    if (a == b) return TriBool::yes();
    if (a->isSize64() && b->isSize64() && a->size64().isKnown() && b->size64().isKnown())
        return a->size64() == b->size64() ? TriBool::yes() : TriBool::no();
    SymbolicSizeRange const ra = a->range();
    SymbolicSizeRange const rb = b->range();
    if (ra.second < rb.first || rb.second < ra.first) return TriBool::no();
    return TriBool::unknown();
}

}  // namespace TypeTools

}  // namespace CG
