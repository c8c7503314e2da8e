// Run-time sizes of at most two dimensions, without a sequence of items:
// the form a description keeps while it is built from single dimensions.
#pragma once

#include "size_propagation/detail/dynamic_sizes_impl.hpp"

namespace BVCG {
namespace detail {
namespace dynamic_sizes {

class NormalizedImpl;

class SmallImpl : public Impl {
public:
    enum Kind : int32_t {
        kOnes = 0,          // fOnes ones
        kOneThenSlice = 1,  // 1, then the element of fOneExpr
        kSliceThenOne = 2,  // the element of fOneExpr, then 1
        kSlice = 3,         // the one or two elements of fOneExpr
        kTwoSlices = 4      // the element of fOneExpr, then that of fSecondExpr
    };

    // nOnes ones, 1 or 2.
    explicit SmallImpl(unsigned nOnes);
    // The elements of an integer or of a static matrix of two integers.
    explicit SmallImpl(CG::Expr* aDimsExpr);
    // Two integer expressions, one size each.
    SmallImpl(CG::Expr* aExpr, CG::Expr* bExpr);
    // A slice of width 1 and a one, after it when aOneAfter.
    SmallImpl(SlicedExpr const& aSlice, bool aOneAfter);
    // A slice of width 1 or 2.
    explicit SmallImpl(SlicedExpr const& aSlice);
    // Two slices of width 1.
    SmallImpl(SlicedExpr const& aSlice, SlicedExpr const& bSlice);

    void accept(ImplConstVisitor& aVisitor) const override;

    int32_t kind() const { return fKind; }
    unsigned ones() const { return fOnes; }
    SlicedExpr const& oneExpr() const { return fOneExpr; }
    SlicedExpr const& secondExpr() const { return fSecondExpr; }

    // The number of dimensions.
    unsigned width() const;
    // Dimensions aStartIdx to aStartIdx + aWidth - 1.
    ImplPtr slice(unsigned aStartIdx, unsigned aWidth) const;
    // The same dimensions as a normalized description.
    boost::shared_ptr<NormalizedImpl const> toNormalized() const;

private:
    int32_t fKind;
    union {
        uint8_t fOnes;         // kind 0
        SlicedExpr fOneExpr;   // kinds 1 to 4
    };
    SlicedExpr fSecondExpr;  // kind 4
};

}  // namespace dynamic_sizes
}  // namespace detail
}  // namespace BVCG
