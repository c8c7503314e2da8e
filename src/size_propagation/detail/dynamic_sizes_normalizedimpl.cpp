/*
 * Keeps run-time sizes as a count of leading ones followed by items, and builds new values by
 * slicing and joining. Ones that follow an item are added to that item's trailing count, so a run
 * of ones needs no item of its own. slice finds its start with sliceLeading or by walking the
 * items, then appendFrom collects pieces cut by partOf; concat and concatAll copy whole items. A
 * result is filled through a non-const pointer and handed out as a pointer to const, and changing
 * an item list requires being its sole owner.
 */
#include "size_propagation/detail/dynamic_sizes_normalizedimpl.hpp"

#include <algorithm>
#include <utility>

#include <boost/make_shared.hpp>

#include "size_propagation/detail/dynamic_sizes_utils.hpp"

namespace BVCG {
namespace detail {
namespace dynamic_sizes {

namespace {

char const kSrc[] = "size_propagation\\detail\\dynamic_sizes_normalizedimpl";

[[noreturn]] void fail(int aLine, char const* aMessage, int aValue = 0) { failCheck(kSrc, aLine, aMessage, aValue); }

// Gives items() something to refer to when fItems is null, so callers can iterate without a null
// test.
NormalizedImpl::Items const kNoItems;

// How much of a slice comes from the leading ones.
enum SliceKind {
    kNoneFromLeading = 0,   // the slice starts after them
    kAllFromLeading = 1,    // the slice lies within them
    kPartFromLeading = 2    // the slice starts within them and goes on
};

struct LeadingItem {
    unsigned fOnes;
    unsigned ones() const { return fOnes; }
};

struct LeadResult {
    int fSliceKind;
    LeadingItem fLeadingItem;
};

// With 3 leading ones, a slice from 1 of width 2 lies within them and gets 2 ones; one of width 4
// takes the 2 that are left and goes on into the items; one from 3 starts after them. A width of 0
// starting among the ones counts as lying within.
LeadResult sliceLeading(unsigned aLeadingOnes, unsigned aStartIdx, unsigned aWidth) {
    LeadResult result{kNoneFromLeading, {0}};
    if (aStartIdx >= aLeadingOnes) return result;
    unsigned const availableOnes = aLeadingOnes - aStartIdx;
    if (aWidth <= availableOnes)
        result = LeadResult{kAllFromLeading, {aWidth}};
    else
        result = LeadResult{kPartFromLeading, {availableOnes}};
    if (!(result.fLeadingItem.fOnes <= availableOnes)) fail(__LINE__, "result.fLeadingItem.fOnes <= availableOnes");
    return result;
}

// The part of an item from aOffset on that aNeededWidth dimensions take;
// aNeededWidth goes down by the part's width.
NormalizedImpl::Item partOf(NormalizedImpl::Item const& aItem, unsigned aOffset, unsigned& aNeededWidth) {
    SlicedExpr const& fSlicedExpr = aItem.fSlicedExpr;
    if (!(aOffset < fSlicedExpr.fSliceWidth)) fail(__LINE__, "offset < fSlicedExpr.fSliceWidth");
    unsigned const rest = fSlicedExpr.fSliceWidth - aOffset;
    NormalizedImpl::Item part;
    // Trailing ones come after the slice, so they are reached only once the slice is used up. For
    // a slice of width 3 with 2 trailing ones, offset 1 and 5 dimensions needed, the part has 2
    // elements and min(3, 2) = 2 ones, and 1 dimension is still needed.
    if (aNeededWidth > rest)
        part = {{fSlicedExpr.fExpr, fSlicedExpr.fSliceStartIdx + aOffset, rest},
                std::min(aNeededWidth - rest, aItem.fTrailingOnes)};
    else
        part = {{fSlicedExpr.fExpr, fSlicedExpr.fSliceStartIdx + aOffset, aNeededWidth}, 0};
    aNeededWidth -= part.totalWidth();
    return part;
}

}  // namespace

NormalizedImpl::NormalizedImpl(unsigned aLeadingOnes) : fLeadingOnes(aLeadingOnes) {}

NormalizedImpl::NormalizedImpl(CG::Expr* aDimsExpr) : fLeadingOnes(0) {
    appendItem(Item{{aDimsExpr, 0, widthOfDimsType(aDimsExpr->type())}, 0});
}

NormalizedImpl::NormalizedImpl(unsigned aLeadingOnes, Items aItems) : fLeadingOnes(aLeadingOnes) {
    if (!aItems.empty()) fItems = boost::make_shared<Items>(std::move(aItems));
}

void NormalizedImpl::accept(ImplConstVisitor& aVisitor) const { aVisitor.visit(*this); }

NormalizedImpl::Items const& NormalizedImpl::items() const { return fItems ? *fItems : kNoItems; }

unsigned NormalizedImpl::width() const {
    unsigned n = fLeadingOnes;
    for (Item const& item : items()) n += item.totalWidth();
    return n;
}

void NormalizedImpl::appendItem(Item const& aItem) {
    if (!fItems) fItems = boost::make_shared<Items>();
    // A copy of this object shares the list, so pushing into it while it has another owner would
    // change that copy as well.
    if (!fItems.unique()) fail(__LINE__, "fItems.unique()");
    fItems->push_back(aItem);
}

void NormalizedImpl::appendOnes(unsigned n) {
    if (!fItems || fItems->empty()) {
        fLeadingOnes += n;
        return;
    }
    if (!fItems.unique()) fail(__LINE__, "fItems.unique()");
    fItems->back().fTrailingOnes += n;
}

void NormalizedImpl::appendFrom(Items const& aSource, Items::const_iterator aIt, unsigned aFirstItemSkipCount,
                                unsigned aNeededWidth) {
    Items::const_iterator const end = aSource.end();
    // Running out of items is accepted only when nothing more is wanted, as when a slice ends
    // exactly with the last item's trailing ones.
    if (aIt == end) {
        if (!(aNeededWidth == 0)) fail(__LINE__, "neededWidth == 0");
        return;
    }
    if (!(aFirstItemSkipCount < aIt->fSlicedExpr.fSliceWidth))
        fail(__LINE__, "firstItemSkipCount < it->fSlicedExpr.fSliceWidth");
    if (aFirstItemSkipCount > 0) {
        appendItem(partOf(*aIt, aFirstItemSkipCount, aNeededWidth));
        ++aIt;
    }
    while (aNeededWidth > 0) {
        if (!(aIt != end)) fail(__LINE__, "it != end");
        appendItem(partOf(*aIt, 0, aNeededWidth));
        ++aIt;
    }
}

NormalizedImpl::Ptr NormalizedImpl::slice(unsigned aStartIdx, unsigned aWidth) const {
    unsigned const aInitialNeededWidth = aWidth;
    LeadResult const leadResult = sliceLeading(fLeadingOnes, aStartIdx, aWidth);
    Items const& all = items();
    switch (leadResult.fSliceKind) {
        case kAllFromLeading:
            if (!(leadResult.fLeadingItem.ones() == aInitialNeededWidth))
                fail(__LINE__, "leadResult.fLeadingItem.ones() == aInitialNeededWidth");
            return boost::make_shared<NormalizedImpl>(aInitialNeededWidth);
        case kPartFromLeading: {
            if (!(leadResult.fLeadingItem.ones() < aInitialNeededWidth))
                fail(__LINE__, "leadResult.fLeadingItem.ones() < aInitialNeededWidth");
            auto result = boost::make_shared<NormalizedImpl>(leadResult.fLeadingItem.ones());
            result->appendFrom(all, all.begin(), 0, aInitialNeededWidth - leadResult.fLeadingItem.ones());
            return result;
        }
        case kNoneFromLeading: {
            if (!(leadResult.fLeadingItem.ones() == 0)) fail(__LINE__, "leadResult.fLeadingItem.ones() == 0");
            if (!(aStartIdx >= leadingOnes())) fail(__LINE__, "aStartIdx >= leadingOnes()");
            unsigned const neededWidth = aInitialNeededWidth;
            unsigned offset = aStartIdx - fLeadingOnes;
            Items::const_iterator it = all.begin();
            Items::const_iterator const end = all.end();
            // An empty slice past the leading ones is refused here, while one that starts among
            // them gives a description of width 0.
            if (!(neededWidth > 0 && it != end)) fail(__LINE__, "neededWidth > 0 && it != end");
            // With 1 leading one, then items of total width 3 and 2, index 5 gives offset 4; the
            // first item is passed, which leaves offset 1 in the second.
            while (offset >= it->totalWidth()) {
                offset -= it->totalWidth();
                ++it;
                if (!(it != end)) fail(__LINE__, "it != end");
            }
            if (!(it != end)) fail(__LINE__, "it != end");
            if (!(offset < it->totalWidth())) fail(__LINE__, "offset < it->totalWidth()");
            if (offset < it->fSlicedExpr.fSliceWidth) {
                auto result = boost::make_shared<NormalizedImpl>(0u);
                result->appendFrom(all, it, offset, neededWidth);
                return result;
            }
            // within the item's trailing ones
            offset -= it->fSlicedExpr.fSliceWidth;
            if (!(offset < it->fTrailingOnes)) fail(__LINE__, "offset < it->fTrailingOnes");
            unsigned const rest = it->fTrailingOnes - offset;
            // When neededWidth equals rest, the path below still holds: appendFrom is asked for 0
            // dimensions and accepts it + 1 being the end.
            if (neededWidth < rest) return boost::make_shared<NormalizedImpl>(neededWidth);
            auto result = boost::make_shared<NormalizedImpl>(rest);
            result->appendFrom(all, it + 1, 0, neededWidth - rest);
            return result;
        }
        default: fail(__LINE__, "impossible fSliceKind %d", leadResult.fSliceKind);
    }
}

// The items are copied into a new list rather than shared, because b's leading ones are added to
// the last copied item and must not show up in a. If a has no item, they extend the leading ones
// of the result instead.
NormalizedImpl::Ptr NormalizedImpl::concat(NormalizedImpl const& a, NormalizedImpl const& b) {
    auto result = boost::make_shared<NormalizedImpl>(a.leadingOnes());
    for (Item const& item : a.items()) result->appendItem(item);
    result->appendOnes(b.leadingOnes());
    for (Item const& item : b.items()) result->appendItem(item);
    return result;
}

// Each entry of rest is dereferenced, so none may be null; an empty rest gives a plain copy of a.
NormalizedImpl::Ptr NormalizedImpl::concatAll(NormalizedImpl const& a, std::vector<Ptr> const& rest) {
    auto result = boost::make_shared<NormalizedImpl>(a.leadingOnes());
    for (Item const& item : a.items()) result->appendItem(item);
    for (Ptr const& b : rest) {
        result->appendOnes(b->leadingOnes());
        for (Item const& item : b->items()) result->appendItem(item);
    }
    return result;
}

}  // namespace dynamic_sizes
}  // namespace detail
}  // namespace BVCG
