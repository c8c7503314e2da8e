// The run-time sizes of a dynamic matrix, described symbolically: every
// dimension is either the constant 1 or one element of an IR expression
// that evaluates to a vector of sizes (a dims expression).  A description
// can also be invalid: its sizes cannot be told.
//
// A DynamicSizes is an immutable value over one shared implementation
// object; copying, assignment and swap share or exchange that object, and
// no operation changes an implementation another value can see.  The IR
// expressions it refers to belong to the IR context and must outlive it;
// sizeExpr and dimExpr clone them, so one description can produce many
// expressions.
//
// Every failure is a failed check reported through client_assertion_failed;
// a failing operation leaves its operands as they were.
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "ovcgir/export.hpp"

namespace CG {
class Expr;
class NodeFactory;
}  // namespace CG

namespace BVCG {

namespace detail {
namespace dynamic_sizes {
class Impl;
}  // namespace dynamic_sizes
}  // namespace detail

class KIV_API DynamicSizes {
public:
    typedef boost::shared_ptr<detail::dynamic_sizes::Impl const> ImplPtr;

    // Invalid.  (An invalid description holds no representation: making,
    // copying and dropping one touches no shared count.)
    DynamicSizes() = default;
    // The sizes are the elements of dimsExpr, an integer (one size) or a
    // static matrix of integers (as many sizes as elements).
    explicit DynamicSizes(CG::Expr* dimsExpr);
    // One integer expression per dimension.
    explicit DynamicSizes(std::vector<CG::Expr*> const& dimsVec);
    // A description over an existing representation (used by the
    // operations themselves and by tests of the representations).
    explicit DynamicSizes(ImplPtr aImpl);

    // nOnes dimensions of size 1; nOnes > 0.
    static DynamicSizes ones(unsigned int nOnes);
    // The first element concatenated in turn with each following one;
    // invalid for an empty list.
    static DynamicSizes concatAll(std::vector<DynamicSizes> const& aSizes);

    // (a description holds a representation only when it is valid)
    bool valid() const { return fImpl != nullptr; }
    void invalidate();
    unsigned int ndims() const;

    // Dimensions aStartIdx to aStartIdx + numElts - 1; invalid stays invalid.
    DynamicSizes slice(unsigned int aStartIdx, unsigned int numElts) const;
    // The first two dimensions exchanged (a description of more keeps only
    // those two).
    DynamicSizes transpose() const;

    // An IR expression giving all sizes, made through aFactory.
    CG::Expr* sizeExpr(CG::NodeFactory const& aFactory) const;
    // The expression giving size i alone.
    CG::Expr* dimExpr(unsigned int i, CG::NodeFactory const& aFactory) const;

    // The representation; the invalid one for an invalid description.
    ImplPtr const& impl() const { return fImpl ? fImpl : invalidImpl(); }

    friend KIV_API void swap(DynamicSizes& a, DynamicSizes& b);

private:
    static ImplPtr const& invalidImpl();
    // a valid representation, or null
    ImplPtr fImpl;
};

// The dimensions of a followed by those of b; invalid when either is.
KIV_API DynamicSizes concat(DynamicSizes const& a, DynamicSizes const& b);
// A text description of the representation, for tests and debugging.
KIV_API std::string debugStringify(DynamicSizes const& aSizes);
KIV_API void swap(DynamicSizes& a, DynamicSizes& b);

}  // namespace BVCG
