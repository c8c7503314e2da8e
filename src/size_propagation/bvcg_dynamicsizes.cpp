// Every operation on run-time sizes is a visitor of the representations,
// so that each is written once per representation.  An operation that
// makes a new description starts from the invalid one and replaces it;
// an invalid operand leaves it so.
#include "bvcg/bvcg_dynamicsizes.hpp"

#include <sstream>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "platform/cg_except.hpp"
#include "platform/cg_ir.hpp"
#include "size_propagation/detail/dynamic_sizes_normalizedimpl.hpp"
#include "size_propagation/detail/dynamic_sizes_smallimpl.hpp"
#include "size_propagation/detail/dynamic_sizes_utils.hpp"

namespace BVCG {

namespace {

char const kSrc[] = "size_propagation\\bvcg_dynamicsizes";

// Callers rely on this not returning: several switch cases and checks have no return or break
// after it. aValue is for messages with a %d in them; the others leave it at 0.
[[noreturn]] void fail(int aLine, char const* aMessage, int aValue = 0) {
    detail::dynamic_sizes::failCheck(kSrc, aLine, aMessage, aValue);
}

}  // namespace

namespace detail {
namespace dynamic_sizes {

ImplConstVisitor::~ImplConstVisitor() = default;
Impl::~Impl() = default;
// A representation counts as valid unless it overrides this, as InvalidImpl does.
bool Impl::isValid() const { return true; }
bool InvalidImpl::isValid() const { return false; }
void InvalidImpl::accept(ImplConstVisitor& aVisitor) const { aVisitor.visit(*this); }

// One shared object, made on the first call, stands for all invalid descriptions made here.
// Returning a reference is fine because the static outlives its callers.
ImplPtr const& InvalidImpl::instance() {
    static ImplPtr const theInvalid = boost::make_shared<InvalidImpl>();
    return theInvalid;
}

// A visitor that produces a description.
class ResultVisitor : public ImplConstVisitor {
public:
    ImplPtr const& result() const { return fResult; }
    // Leaves the result as it is, so an invalid operand gives an invalid description. The check
    // refuses a visitor that already holds a valid result, which would otherwise be returned for
    // the invalid operand.
    void visit(InvalidImpl const&) override {
        if (!boost::dynamic_pointer_cast<InvalidImpl const>(fResult))
            fail(__LINE__, "boost::dynamic_pointer_cast<InvalidImpl>(fResult)");
    }
    using ImplConstVisitor::visit;

protected:
    ImplPtr fResult = InvalidImpl::instance();
};

// The second operand of a concatenation whose first is normalized (or
// has to be).
class ConcatStep2Visitor : public ResultVisitor {
public:
    // Keeps only a reference, so the first operand must outlive the visit of the second.
    explicit ConcatStep2Visitor(NormalizedImpl const& a) : fA(a) {}
    // The temporary made by toNormalized lives until the end of this statement, long enough for
    // concat to read it.
    void visit(SmallImpl const& b) override { fResult = NormalizedImpl::concat(fA, *b.toNormalized()); }
    void visit(NormalizedImpl const& b) override { fResult = NormalizedImpl::concat(fA, b); }
    using ResultVisitor::visit;

private:
    NormalizedImpl const& fA;
};

// The second operand of a concatenation whose first is one small
// dimension: two single dimensions stay small.
class ConcatStep2MaybeSmallVisitor : public ResultVisitor {
public:
    explicit ConcatStep2MaybeSmallVisitor(SmallImpl const& a) : fA(a) {}
    void visit(SmallImpl const& b) override {
        // The first operand has one dimension, so a second of two makes three, more than the small
        // forms can hold. Both sides are then normalized.
        if (b.width() != 1) {
            fResult = NormalizedImpl::concat(*fA.toNormalized(), *b.toNormalized());
            return;
        }
        // A one-dimensional small description is either a single 1 or a slice of width one; the
        // other kinds already take two dimensions, so the checks below refuse them.
        bool const aIsOnes = fA.kind() == SmallImpl::kOnes;
        bool const bIsOnes = b.kind() == SmallImpl::kOnes;
        if (!aIsOnes && fA.kind() != SmallImpl::kSlice) fail(__LINE__, "Unexpected first fKind %d", fA.kind());
        if (!bIsOnes && b.kind() != SmallImpl::kSlice) fail(__LINE__, "Unexpected second fKind %d", b.kind());
        // The flag says whether the slice comes first. A 1 followed by n passes false and gives
        // (1, n); n followed by a 1 passes true and gives (n, 1). Two ones become 1^2, and two
        // slices m and n are kept side by side in order.
        if (aIsOnes && bIsOnes)
            fResult = boost::make_shared<SmallImpl>(2u);
        else if (aIsOnes)
            fResult = boost::make_shared<SmallImpl>(b.oneExpr(), false);
        else if (bIsOnes)
            fResult = boost::make_shared<SmallImpl>(fA.oneExpr(), true);
        else
            fResult = boost::make_shared<SmallImpl>(fA.oneExpr(), b.oneExpr());
    }
    void visit(NormalizedImpl const& b) override { fResult = NormalizedImpl::concat(*fA.toNormalized(), b); }
    using ResultVisitor::visit;

private:
    SmallImpl const& fA;
};

// The first operand of a concatenation; visits the second in turn.
class ConcatVisitor : public ResultVisitor {
public:
    explicit ConcatVisitor(Impl const& b) : fB(b) {}
    void visit(SmallImpl const& a) override {
        // Only a one-dimensional first operand can still lead to a small result, so only it goes
        // to the visitor that tries for one.
        if (a.width() == 1) {
            ConcatStep2MaybeSmallVisitor step2(a);
            fB.accept(step2);
            fResult = step2.result();
            return;
        }
        // The normalized copy needs a name: step2 holds a reference to it, and a temporary would
        // be gone before accept reads it.
        NormalizedImpl::Ptr const normalized = a.toNormalized();
        ConcatStep2Visitor step2(*normalized);
        fB.accept(step2);
        fResult = step2.result();
    }
    void visit(NormalizedImpl const& a) override {
        ConcatStep2Visitor step2(a);
        fB.accept(step2);
        fResult = step2.result();
    }
    using ResultVisitor::visit;

private:
    Impl const& fB;
};

// Carries the range to the representation's own slice; invalid sizes stay invalid through the
// inherited visit.
class SliceVisitor : public ResultVisitor {
public:
    SliceVisitor(unsigned aStartIdx, unsigned aNumElts) : fStartIdx(aStartIdx), fNumElts(aNumElts) {}
    void visit(SmallImpl const& a) override { fResult = a.slice(fStartIdx, fNumElts); }
    void visit(NormalizedImpl const& a) override { fResult = a.slice(fStartIdx, fNumElts); }
    using ResultVisitor::visit;

private:
    unsigned fStartIdx;
    unsigned fNumElts;
};

// Swaps two dimensions by rebuilding the description; no size expression is generated here.
class TransposeVisitor : public ResultVisitor {
public:
    void visit(SmallImpl const& a) override {
        SlicedExpr const& fOneExpr = a.oneExpr();
        switch (a.kind()) {
            case SmallImpl::kOnes: {
                unsigned const fOnes = a.ones();
                // kOnes also covers a single 1, which has no second dimension to swap. For 1^2
                // both dimensions are equal, so the same object is shared instead of a copy being
                // made.
                if (!(fOnes == 2)) fail(__LINE__, "fOnes == 2");
                fResult = a.shared_from_this();
                return;
            }
            // The expression stays and only its place changes: (1, n) becomes (n, 1), and the next
            // case does the reverse.
            case SmallImpl::kOneThenSlice: fResult = boost::make_shared<SmallImpl>(fOneExpr, true); return;
            case SmallImpl::kSliceThenOne: fResult = boost::make_shared<SmallImpl>(fOneExpr, false); return;
            case SmallImpl::kSlice:
                // A single slice holds both dimensions only when it is two wide. It is split into
                // two slices of width one, the later element first: a start index of 0 gives
                // element 1, then element 0, of the same expression.
                if (!(fOneExpr.fSliceWidth == 2)) fail(__LINE__, "fOneExpr.fSliceWidth == 2");
                fResult = boost::make_shared<SmallImpl>(SlicedExpr{fOneExpr.fExpr, fOneExpr.fSliceStartIdx + 1, 1},
                                                        SlicedExpr{fOneExpr.fExpr, fOneExpr.fSliceStartIdx, 1});
                return;
            case SmallImpl::kTwoSlices: fResult = boost::make_shared<SmallImpl>(a.secondExpr(), fOneExpr); return;
            default: fail(__LINE__, "unexpected fKind %d", a.kind());
        }
    }
    void visit(NormalizedImpl const& a) override {
        // a transpose is of two dimensions: the dimensions from the third on
        // are not carried over
        fResult = NormalizedImpl::concat(*a.slice(1, 1), *a.slice(0, 1));
    }
    // Unlike concatenation and slicing, which pass invalid sizes on, a transpose of them is an
    // error.
    void visit(InvalidImpl const&) override {
        fail(__LINE__, "DynamicSizes::transpose() called on invalidated dynamic dims");
    }
};

// Invalid sizes have no dimension count, so they fail here rather than leave the initial 0 to be
// read as one.
class NDimsVisitor : public ImplConstVisitor {
public:
    unsigned result() const { return fResult; }
    void visit(SmallImpl const& a) override { fResult = a.width(); }
    void visit(NormalizedImpl const& a) override { fResult = a.width(); }
    void visit(InvalidImpl const&) override {
        fail(__LINE__, "DynamicSizes::ndims() called for invalidated dynamic dimensions.");
    }

private:
    unsigned fResult = 0;
};

// Hands the representation to the builder, which is set up with the caller's node factory. The
// result is null until a description has been visited.
class SizeExprVisitor : public ImplConstVisitor {
public:
    explicit SizeExprVisitor(CG::NodeFactory const& aFactory) : fBuilder(aFactory) {}
    CG::Expr* result() const { return fResult; }
    void visit(SmallImpl const& a) override { fResult = fBuilder.sizeExpr(a); }
    void visit(NormalizedImpl const& a) override { fResult = fBuilder.sizeExpr(a); }
    void visit(InvalidImpl const&) override {
        fail(__LINE__, "size expression requested for invalidated dynamic dimensions");
    }

private:
    SizeExprBuilder fBuilder;
    CG::Expr* fResult = nullptr;
};

// Writes the structure of a description, not computed sizes. Invalid sizes are printed instead of
// refused, so this also works where ndims or sizeExpr would fail.
class DebugStringifyVisitor : public ImplConstVisitor {
public:
    std::string result() const { return fOut.str(); }
    void visit(SmallImpl const& a) override {
        fOut << "{Small ";
        switch (a.kind()) {
            // Two ones, for example, print as {Small 1^2}.
            case SmallImpl::kOnes: fOut << "1^" << a.ones(); break;
            case SmallImpl::kOneThenSlice:
                fOut << "1, ";
                write(a.oneExpr());
                break;
            case SmallImpl::kSliceThenOne:
                write(a.oneExpr());
                fOut << ", 1";
                break;
            case SmallImpl::kSlice: write(a.oneExpr()); break;
            case SmallImpl::kTwoSlices:
                write(a.oneExpr());
                fOut << ", ";
                write(a.secondExpr());
                break;
            default: fail(__LINE__, "Unexpected fKind %d", a.kind());
        }
        fOut << "}";
    }
    // Leading ones come first, then each slice with the count of ones that follow it. Three
    // leading ones and no items print as {Leading = 3, Items=[]}; each item, the last included,
    // ends with a comma and a space.
    void visit(NormalizedImpl const& a) override {
        fOut << "{Leading = " << a.leadingOnes() << ", Items=[";
        for (NormalizedImpl::Item const& item : a.items()) {
            fOut << "(";
            write(item.fSlicedExpr);
            fOut << ", 1^" << item.fTrailingOnes << "), ";
        }
        fOut << "]}";
    }
    void visit(InvalidImpl const&) override { fOut << "{Invalid}"; }

private:
    // The expression is shown by its address, so the text can differ between runs. The start index
    // is in parentheses and the width follows the star: (0)*2 is two elements from index 0.
    void write(SlicedExpr const& aSlice) {
        fOut << "Expr = " << static_cast<void const*>(aSlice.fExpr) << "(" << aSlice.fSliceStartIdx << ")*"
             << aSlice.fSliceWidth;
    }
    std::ostringstream fOut;
};

}  // namespace dynamic_sizes
}  // namespace detail

namespace ds = detail::dynamic_sizes;

DynamicSizes::ImplPtr const& DynamicSizes::invalidImpl() { return ds::InvalidImpl::instance(); }

// A null or invalid description is not stored: fImpl stays empty, the same state that invalidate
// leaves.
DynamicSizes::DynamicSizes(ImplPtr aImpl) {
    if (aImpl && aImpl->isValid()) fImpl = std::move(aImpl);
}

DynamicSizes::DynamicSizes(CG::Expr* dimsExpr) {
    if (!dimsExpr) fail(__LINE__, "The dims expression is null.");
    CG::Type* t = dimsExpr->type();
    if (!(t != nullptr)) fail(__LINE__, "dimsExpr->type() != 0");
    CG::StaticMatrixType* smt = CG::StaticMatrixType::cast(t);
    // An integer gives one dimension and a static matrix of two elements gives two, both of which
    // fit the small form. Any other type goes to the normalized form.
    if (CG::IntegerType::isa(t) || (smt && smt->numElements() == CG::Size64(2)))
        fImpl = boost::make_shared<ds::SmallImpl>(dimsExpr);
    else
        fImpl = boost::make_shared<ds::NormalizedImpl>(dimsExpr);
}

DynamicSizes::DynamicSizes(std::vector<CG::Expr*> const& dimsVec) {
    for (CG::Expr* e : dimsVec)
        if (!e) fail(__LINE__, "A dims expression of the list is null.");
    // One or two sizes take the small form, as they do when built by concatenation; three or more
    // are normalized below.
    switch (dimsVec.size()) {
        case 0: fail(__LINE__, "dynamic sizes of zero dimensions");
        case 1:
            // Without this check a two-element matrix would be accepted by the constructor called
            // next and give two dimensions for a list of one.
            if (!CG::IntegerType::isa(dimsVec[0]->type()))
                fail(__LINE__, "CG::IntegerType::isa(dimsVec[0]->type())");
            *this = DynamicSizes(dimsVec[0]);
            return;
        case 2:
            if (!(CG::IntegerType::isa(dimsVec[0]->type()) && CG::IntegerType::isa(dimsVec[1]->type())))
                fail(__LINE__, "CG::IntegerType::isa(dimsVec[0]->type()) && CG::IntegerType::isa(dimsVec[1]->type())");
            fImpl = boost::make_shared<ds::SmallImpl>(dimsVec[0], dimsVec[1]);
            return;
        default: break;
    }
    ds::NormalizedImpl::Items items;
    items.reserve(dimsVec.size());
    for (CG::Expr* e : dimsVec) {
        // Each expression becomes an item starting at index 0 with no ones after it. The width
        // comes from its type and must be 1, so that list position i is dimension i: {m, n, p}
        // gives three items and no leading ones.
        ds::NormalizedImpl::Item const item{{e, 0, ds::widthOfDimsType(e->type())}, 0};
        if (!(item.fSlicedExpr.fSliceWidth == 1)) fail(__LINE__, "item.fSlicedExpr.fSliceWidth == 1");
        items.push_back(item);
    }
    fImpl = boost::make_shared<ds::NormalizedImpl>(0u, std::move(items));
}

DynamicSizes DynamicSizes::ones(unsigned int nOnes) {
    if (!(nOnes > 0)) fail(__LINE__, "nOnes > 0");
    // Up to two ones stay small, in the same form that concatenating two single ones gives.
    if (nOnes <= 2) return DynamicSizes(boost::make_shared<ds::SmallImpl>(nOnes));
    return DynamicSizes(boost::make_shared<ds::NormalizedImpl>(nOnes));
}

// Left to right.  Once the sizes so far are normalized, each concatenation
// copies them into a new description and appends the next: a list of n
// sizes would copy O(n^2) items (a matrix may have a million dimensions).
// From there on the items are appended once to one description, which is
// what the concatenations one by one give.
DynamicSizes DynamicSizes::concatAll(std::vector<DynamicSizes> const& aSizes) {
    // An empty list gives invalid sizes, not a description of zero dimensions.
    if (aSizes.empty()) return DynamicSizes();
    DynamicSizes result = aSizes.front();
    std::size_t i = 1;
    // Joins pairwise until the result is normalized. For single sizes m, n, p, q it is (m, n)
    // after i = 1 and normalized after i = 2, which leaves only q for the bulk step. A result that
    // turns invalid is never normalized, so the loop runs to the end and returns it.
    for (; i < aSizes.size() && !boost::dynamic_pointer_cast<ds::NormalizedImpl const>(result.impl()); ++i)
        result = concat(result, aSizes[i]);
    if (i == aSizes.size()) return result;
    // Holding shared pointers keeps the descriptions made by toNormalized alive until the bulk
    // concatenation has read them.
    std::vector<ds::NormalizedImpl::Ptr> rest;
    rest.reserve(aSizes.size() - i);
    for (; i < aSizes.size(); ++i) {
        ImplPtr const& b = aSizes[i].impl();
        if (auto normalized = boost::dynamic_pointer_cast<ds::NormalizedImpl const>(b))
            rest.push_back(normalized);
        else if (auto small = boost::dynamic_pointer_cast<ds::SmallImpl const>(b))
            rest.push_back(small->toNormalized());
        else
            return DynamicSizes();  // invalid sizes make the whole invalid
    }
    // This cast cannot give null: sizes are left over only when the loop above stopped on a
    // normalized result.
    return DynamicSizes(ds::NormalizedImpl::concatAll(
        *boost::dynamic_pointer_cast<ds::NormalizedImpl const>(result.impl()), rest));
}

// Drops this object's pointer only; other sizes sharing the description keep it.
void DynamicSizes::invalidate() { fImpl.reset(); }

unsigned int DynamicSizes::ndims() const {
    ds::NDimsVisitor v;
    impl()->accept(v);
    return v.result();
}

DynamicSizes DynamicSizes::slice(unsigned int aStartIdx, unsigned int numElts) const {
    // Tested before the visit, so an empty range is an error even for invalid sizes, which
    // otherwise give an invalid slice.
    if (!(numElts > 0)) fail(__LINE__, "numElts > 0");
    ds::SliceVisitor v(aStartIdx, numElts);
    impl()->accept(v);
    return DynamicSizes(v.result());
}

DynamicSizes DynamicSizes::transpose() const {
    ds::TransposeVisitor v;
    impl()->accept(v);
    return DynamicSizes(v.result());
}

CG::Expr* DynamicSizes::sizeExpr(CG::NodeFactory const& aFactory) const {
    ds::SizeExprVisitor v(aFactory);
    impl()->accept(v);
    return v.result();
}

// Counts dimensions from 0: for (m, n), i = 1 takes the slice holding n and builds its size.
// Invalid sizes pass through slice and then fail in sizeExpr.
CG::Expr* DynamicSizes::dimExpr(unsigned int i, CG::NodeFactory const& aFactory) const {
    return slice(i, 1).sizeExpr(aFactory);
}

// Dispatches on a first and, from inside that visit, on b, so the pair of representations picks
// the method. An invalid a ends it without looking at b; an invalid b makes the result invalid
// too.
DynamicSizes concat(DynamicSizes const& a, DynamicSizes const& b) {
    ds::ConcatVisitor v(*b.impl());
    a.impl()->accept(v);
    return DynamicSizes(v.result());
}

std::string debugStringify(DynamicSizes const& aSizes) {
    ds::DebugStringifyVisitor v;
    aSizes.impl()->accept(v);
    return v.result();
}

// Exchanges the pointers alone, so no description is copied and either side may be invalid.
void swap(DynamicSizes& a, DynamicSizes& b) { a.fImpl.swap(b.fImpl); }

}  // namespace BVCG
