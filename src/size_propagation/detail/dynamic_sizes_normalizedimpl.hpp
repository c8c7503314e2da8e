// Run-time sizes of any number of dimensions: leading ones, then items,
// each a slice of a dims expression followed by ones.
#pragma once

#include <vector>

#include "size_propagation/detail/dynamic_sizes_impl.hpp"

namespace BVCG {
namespace detail {
namespace dynamic_sizes {

class NormalizedImpl : public Impl {
public:
    struct Item {
        SlicedExpr fSlicedExpr;
        uint32_t fTrailingOnes;
        unsigned totalWidth() const { return fSlicedExpr.fSliceWidth + fTrailingOnes; }
    };
    typedef std::vector<Item> Items;
    typedef boost::shared_ptr<NormalizedImpl const> Ptr;

    // aLeadingOnes ones and no item.
    explicit NormalizedImpl(unsigned aLeadingOnes);
    // One item: every element of the dims expression, no ones.
    explicit NormalizedImpl(CG::Expr* aDimsExpr);
    // aLeadingOnes ones, then these items.
    NormalizedImpl(unsigned aLeadingOnes, Items aItems);

    void accept(ImplConstVisitor& aVisitor) const override;

    unsigned leadingOnes() const { return fLeadingOnes; }
    Items const& items() const;
    // The number of dimensions.
    unsigned width() const;

    // Dimensions aStartIdx to aStartIdx + aWidth - 1.
    Ptr slice(unsigned aStartIdx, unsigned aWidth) const;
    // The dimensions of a followed by those of b.
    static Ptr concat(NormalizedImpl const& a, NormalizedImpl const& b);
    // The dimensions of a followed by those of each of rest in turn: what
    // concat gives one by one, each item copied once.
    static Ptr concatAll(NormalizedImpl const& a, std::vector<Ptr> const& rest);

private:
    // Building a new description, before anyone else sees it: the
    // sequence of items must be this object's alone.
    void appendItem(Item const& aItem);
    // n ones at the end.
    void appendOnes(unsigned n);
    // Collects aNeededWidth dimensions of aSource's items from aIt on,
    // skipping aFirstItemSkipCount elements of the first item's slice.
    void appendFrom(Items const& aSource, Items::const_iterator aIt, unsigned aFirstItemSkipCount,
                    unsigned aNeededWidth);

    uint32_t fLeadingOnes;
    // null while there is no item; copies of a description share it
    boost::shared_ptr<Items> fItems;
};

}  // namespace dynamic_sizes
}  // namespace detail
}  // namespace BVCG
