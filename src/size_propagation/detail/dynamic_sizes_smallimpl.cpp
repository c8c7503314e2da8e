/*
 * Holds the sizes of one or two dimensions as a kind and up to two slices, with no item list to
 * allocate. The constructors fix the kind and check the widths it relies on; width, slice and
 * toNormalized then switch on it. slice stays within this form, whereas toNormalized rebuilds the
 * same dimensions as a NormalizedImpl by slicing and joining.
 */
#include "size_propagation/detail/dynamic_sizes_smallimpl.hpp"

#include <boost/make_shared.hpp>

#include "platform/cg_ir.hpp"
#include "size_propagation/detail/dynamic_sizes_normalizedimpl.hpp"
#include "size_propagation/detail/dynamic_sizes_utils.hpp"

namespace BVCG {
namespace detail {
namespace dynamic_sizes {

namespace {

char const kSrc[] = "size_propagation\\detail\\dynamic_sizes_smallimpl";

[[noreturn]] void fail(int aLine, char const* aMessage, int aValue = 0) { failCheck(kSrc, aLine, aMessage, aValue); }

// The normalized form of one slice: the whole dims expression, sliced.
NormalizedImpl::Ptr normalizedOf(SlicedExpr const& aSlice) {
    // The temporary has no shared owner, which works because NormalizedImpl::slice builds a new
    // object and never hands back itself. Slicing the whole expression also checks the range: a
    // slice that runs past the last element fails.
    return NormalizedImpl(aSlice.fExpr).slice(aSlice.fSliceStartIdx, aSlice.fSliceWidth);
}

}  // namespace

SmallImpl::SmallImpl(unsigned nOnes) : fKind(kOnes), fOneExpr(), fSecondExpr() {
    if (!(nOnes > 0 && nOnes <= 2)) fail(__LINE__, "nOnes > 0 && nOnes <= 2");
    // fOnes shares its storage with fOneExpr, so for this kind only fOnes may be read afterwards.
    fOnes = static_cast<uint8_t>(nOnes);
}

SmallImpl::SmallImpl(CG::Expr* aDimsExpr) : fKind(kSlice), fOneExpr(), fSecondExpr() {
    CG::Type* t = aDimsExpr->type();
    unsigned sliceWidth = 1;
    // An integer is one size. A static matrix must have a known element count of at most 2, since
    // more sizes do not fit this form.
    if (!CG::IntegerType::isa(t)) {
        CG::StaticMatrixType* smt = CG::StaticMatrixType::cast(t);
        if (!(smt != nullptr && CG::IntegerType::isa(smt->base())))
            fail(__LINE__, "smt != 0 && CG::IntegerType::isa(smt->base())");
        sliceWidth = widthOfDimsType(t);
        if (!(sliceWidth <= 2)) fail(__LINE__, "sliceWidth <= 2");
    }
    fOneExpr = SlicedExpr{aDimsExpr, 0, sliceWidth};
}

SmallImpl::SmallImpl(CG::Expr* aExpr, CG::Expr* bExpr) : fKind(kTwoSlices), fOneExpr(), fSecondExpr() {
    if (!(CG::IntegerType::isa(aExpr->type()) && CG::IntegerType::isa(bExpr->type())))
        fail(__LINE__, "CG::IntegerType::isa(aExpr->type()) && CG::IntegerType::isa(bExpr->type())");
    fOneExpr = SlicedExpr{aExpr, 0, 1};
    fSecondExpr = SlicedExpr{bExpr, 0, 1};
}

// Both orders keep their slice in fOneExpr; the kind alone tells on which side of it the one lies.
SmallImpl::SmallImpl(SlicedExpr const& aSlice, bool aOneAfter)
    : fKind(aOneAfter ? kSliceThenOne : kOneThenSlice), fOneExpr(aSlice), fSecondExpr() {
    if (!(aSlice.fSliceWidth == 1)) fail(__LINE__, "aSlice.fSliceWidth == 1");
}

SmallImpl::SmallImpl(SlicedExpr const& aSlice) : fKind(kSlice), fOneExpr(aSlice), fSecondExpr() {
    if (!(aSlice.fSliceWidth <= 2)) fail(__LINE__, "aSlice.fSliceWidth <= 2");
}

SmallImpl::SmallImpl(SlicedExpr const& aSlice, SlicedExpr const& bSlice)
    : fKind(kTwoSlices), fOneExpr(aSlice), fSecondExpr(bSlice) {
    if (!(aSlice.fSliceWidth == 1 && bSlice.fSliceWidth == 1))
        fail(__LINE__, "aSlice.fSliceWidth == 1 && bSlice.fSliceWidth == 1");
}

void SmallImpl::accept(ImplConstVisitor& aVisitor) const { aVisitor.visit(*this); }

unsigned SmallImpl::width() const {
    switch (fKind) {
        case kOnes: return fOnes;
        case kSlice: return fOneExpr.fSliceWidth;
        case kOneThenSlice:
        case kSliceThenOne:
        case kTwoSlices: return 2;
        default: fail(__LINE__, "Unexpected fKind %d", fKind);
    }
}

ImplPtr SmallImpl::slice(unsigned aStartIdx, unsigned aWidth) const {
    if (aWidth == 2) {
        // The only slice of width 2 is the whole value, so the object itself is returned; this
        // needs it to be owned by a shared_ptr already.
        if (aStartIdx != 0 || width() != 2) fail(__LINE__, "Contract violated");
        return shared_from_this();
    }
    if (!(aWidth == 1)) fail(__LINE__, "aWidth == 1");
    if (!(aStartIdx < width())) fail(__LINE__, "aStartIdx < width()");
    switch (fKind) {
        // Each dimension of this kind is 1, so the result does not depend on aStartIdx.
        case kOnes: return boost::make_shared<SmallImpl>(1u);
        case kOneThenSlice:
            if (aStartIdx == 0) return boost::make_shared<SmallImpl>(1u);
            if (!(aStartIdx == 1)) fail(__LINE__, "aStartIdx == 1");
            return boost::make_shared<SmallImpl>(fOneExpr);
        case kSliceThenOne:
            if (aStartIdx == 0) return boost::make_shared<SmallImpl>(fOneExpr);
            return boost::make_shared<SmallImpl>(1u);
        case kSlice:
            if (width() == 1) return shared_from_this();
            if (!(width() == 2)) fail(__LINE__, "width() == 2");
            // aStartIdx counts from the start of the slice, not of the expression: if the slice
            // holds elements 3 and 4, aStartIdx 1 gives element 4 alone.
            return boost::make_shared<SmallImpl>(
                SlicedExpr{fOneExpr.fExpr, fOneExpr.fSliceStartIdx + aStartIdx, 1});
        case kTwoSlices:
            if (!(aStartIdx == 0 || aStartIdx == 1)) fail(__LINE__, "aStartIdx == 0 || aStartIdx == 1");
            return boost::make_shared<SmallImpl>(aStartIdx == 0 ? fOneExpr : fSecondExpr);
        default: fail(__LINE__, "Unexpected fKind %d", fKind);
    }
}

NormalizedImpl::Ptr SmallImpl::toNormalized() const {
    switch (fKind) {
        case kOnes: return boost::make_shared<NormalizedImpl>(static_cast<unsigned>(fOnes));
        case kSlice: return normalizedOf(fOneExpr);
        case kTwoSlices: return NormalizedImpl::concat(*normalizedOf(fOneExpr), *normalizedOf(fSecondExpr));
        // The operand order carries the position of the one: here concat keeps it as a leading
        // one, while in the next case it becomes a trailing one of the slice's item.
        case kOneThenSlice: return NormalizedImpl::concat(NormalizedImpl(1u), *normalizedOf(fOneExpr));
        case kSliceThenOne: return NormalizedImpl::concat(*normalizedOf(fOneExpr), NormalizedImpl(1u));
        default: fail(__LINE__, "Unexpected fKind %d", fKind);
    }
}

}  // namespace dynamic_sizes
}  // namespace detail
}  // namespace BVCG
