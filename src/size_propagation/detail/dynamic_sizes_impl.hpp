// The shared, immutable representations behind BVCG::DynamicSizes, and the
// visitor through which every operation is written once per
// representation.
#pragma once

#include <cstdint>

#include <boost/smart_ptr/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

namespace CG {
class Expr;
}  // namespace CG

namespace BVCG {
namespace detail {
namespace dynamic_sizes {

// fSliceWidth consecutive elements of a dims expression, from
// fSliceStartIdx on.  A dims expression is an integer (one size) or a
// static matrix of integers (as many sizes as elements).
struct SlicedExpr {
    CG::Expr* fExpr;
    uint32_t fSliceStartIdx;
    uint32_t fSliceWidth;
};

class SmallImpl;
class NormalizedImpl;
class InvalidImpl;

class ImplConstVisitor {
public:
    virtual ~ImplConstVisitor();
    virtual void visit(SmallImpl const& aImpl) = 0;
    virtual void visit(NormalizedImpl const& aImpl) = 0;
    virtual void visit(InvalidImpl const& aImpl) = 0;
};

// Implementations are made with boost::make_shared only (an operation may
// hand back the operand itself through shared_from_this), and are never
// changed once another value can see them.
class Impl : public boost::enable_shared_from_this<Impl> {
public:
    virtual ~Impl();
    virtual bool isValid() const;
    virtual void accept(ImplConstVisitor& aVisitor) const = 0;
};

typedef boost::shared_ptr<Impl const> ImplPtr;

// The sizes cannot be told.
class InvalidImpl : public Impl {
public:
    bool isValid() const override;
    void accept(ImplConstVisitor& aVisitor) const override;
    // The one invalid implementation, shared by every invalid value.
    static ImplPtr const& instance();
};

}  // namespace dynamic_sizes
}  // namespace detail
}  // namespace BVCG
