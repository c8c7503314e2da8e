#include <cmath>
#include <cstdio>
#include <string>

#include "platform/cg_except.hpp"
#include "platform/cg_ir.hpp"

namespace CG {

namespace {
char const kSrc[] = "platform\\cg_sizes";
}

Size64::Size64(int64_t n) : fRaw(n) {
    if (n < 0) client_assertion_failed(kSrc, __LINE__, "!isLessThanZero(aSize)");
}

int64_t Size64::toInt() const {
    if (isUnknown()) client_assertion_failed(kSrc, __LINE__, "!isUnknown()");
    return fRaw;
}

Size64 Size64::plus(Size64 o) const {
    if (isUnknown() || o.isUnknown()) return unknown();
    return Size64(fRaw + o.fRaw);
}

Size64 Size64::multiply(Size64 o) const {
    if (isUnknown() || o.isUnknown()) return unknown();
    return Size64(fRaw * o.fRaw);
}

std::string SymbolicSize::toString() const {
    switch (fKind) {
        case SymbolicSizeKind::Constant: return fSize.toString();
        case SymbolicSizeKind::Id: return fName->text();
        default: break;
    }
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
    auto mul = [inf](double x, double y) { return (x == 0 || y == 0) ? 0.0 : (x == inf || y == inf) ? inf : x * y; };
    switch (k) {
        case SymbolicSizeKind::Add: return {a.first + b.first, a.second + b.second};
        case SymbolicSizeKind::Minus:
            return {std::fmax(0.0, a.first - b.second), b.first == inf ? 0.0 : std::fmax(0.0, a.second - b.first)};
        case SymbolicSizeKind::Multiply: return {mul(a.first, b.first), mul(a.second, b.second)};
        default: {
            double lo = b.second == inf ? 0.0 : (b.second == 0 ? inf : std::floor(a.first / b.second));
            double hi = b.first == 0 ? inf : (a.second == inf ? inf : std::floor(a.second / b.first));
            return {lo, hi};
        }
    }
}

}  // namespace

SymbolicSize* SymbolicSizeFactory::size64(Size64 s) {
    std::string key = "S#" + std::to_string(s.raw());
    if (void* f = fCtx->findInterned(key)) return static_cast<SymbolicSize*>(f);
    double v = s.isUnknown() ? SymbolicSizeRange::posInf() : static_cast<double>(s.raw());
    double lo = s.isUnknown() ? 0.0 : v;
    auto* z = fCtx->pool0().make<SymbolicSize>(
        SymbolicSize(SymbolicSizeKind::Constant, s, nullptr, lo, v, nullptr, nullptr));
    fCtx->intern(key, z);
    return z;
}

SymbolicSize* SymbolicSizeFactory::idSize(char const* name) {
    return idSize(name, 0.0, SymbolicSizeRange::posInf());
}

SymbolicSize* SymbolicSizeFactory::idSize(char const* name, double lower, double upper) {
    String* n = fCtx->internString(name ? name : "");
    char buf[96];
    std::snprintf(buf, sizeof buf, "S@%p;%.17g;%.17g", static_cast<void*>(n), lower, upper);
    std::string key = buf;
    if (void* f = fCtx->findInterned(key)) return static_cast<SymbolicSize*>(f);
    auto* z = fCtx->pool0().make<SymbolicSize>(
        SymbolicSize(SymbolicSizeKind::Id, Size64::unknown(), n, lower, upper, nullptr, nullptr));
    fCtx->intern(key, z);
    return z;
}

SymbolicSize* SymbolicSizeFactory::binary(SymbolicSizeKind k, SymbolicSize* a, SymbolicSize* b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "S%d;%p;%p", static_cast<int>(k), static_cast<void*>(a), static_cast<void*>(b));
    std::string key = buf;
    if (void* f = fCtx->findInterned(key)) return static_cast<SymbolicSize*>(f);
    SymbolicSizeRange r = combineRanges(k, a->range(), b->range());
    auto* z = fCtx->pool0().make<SymbolicSize>(SymbolicSize(k, Size64::unknown(), nullptr, r.first, r.second, a, b));
    fCtx->intern(key, z);
    return z;
}

namespace {
bool isPlain(SymbolicSize const* s, int64_t v) {
    return s->isSize64() && s->size64().isKnown() && s->size64().raw() == v;
}
bool bothKnown(SymbolicSize const* a, SymbolicSize const* b) {
    return a->isSize64() && b->isSize64() && a->size64().isKnown() && b->size64().isKnown();
}
}  // namespace

SymbolicSize* SymbolicSizeFactory::addSize(SymbolicSize* a, SymbolicSize* b, bool simplify) {
    if (simplify) {
        if (bothKnown(a, b)) return size64(a->size64().plus(b->size64()));
        if (isPlain(a, 0)) return b;
        if (isPlain(b, 0)) return a;
    }
    return binary(SymbolicSizeKind::Add, a, b);
}

SymbolicSize* SymbolicSizeFactory::minusSize(SymbolicSize* a, SymbolicSize* b, bool simplify) {
    if (simplify) {
        if (bothKnown(a, b) && a->size64().raw() >= b->size64().raw())
            return size64(a->size64().raw() - b->size64().raw());
        if (isPlain(b, 0)) return a;
    }
    return binary(SymbolicSizeKind::Minus, a, b);
}

SymbolicSize* SymbolicSizeFactory::multiplySize(SymbolicSize* a, SymbolicSize* b, bool simplify) {
    if (simplify) {
        if (bothKnown(a, b)) return size64(a->size64().multiply(b->size64()));
        if (isPlain(a, 1)) return b;
        if (isPlain(b, 1)) return a;
    }
    return binary(SymbolicSizeKind::Multiply, a, b);
}

SymbolicSize* SymbolicSizeFactory::divisionSize(SymbolicSize* a, SymbolicSize* b, bool simplify) {
    if (simplify) {
        if (bothKnown(a, b) && b->size64().raw() != 0 && a->size64().raw() % b->size64().raw() == 0)
            return size64(a->size64().raw() / b->size64().raw());
        if (isPlain(b, 1)) return a;
    }
    return binary(SymbolicSizeKind::Division, a, b);
}

// ---------------------------------------------------------------- ranges

namespace TypeTools {

SymbolicSizeRange getSymbolicSizeRange(SymbolicSize const* s) { return s->range(); }

}  // namespace TypeTools

}  // namespace CG
