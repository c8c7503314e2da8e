// What the representations of run-time sizes share: the widths of dims
// types, failed checks with a formatted message, and the IR expressions that
// compute sizes.
#pragma once

#include <cstdint>

#include "platform/cg_facade.hpp"
#include "size_propagation/detail/dynamic_sizes_impl.hpp"

namespace BVCG {
namespace detail {
namespace dynamic_sizes {

// Reports a failed check; aFormat holds at most one %d, for aValue.
[[noreturn]] void failCheck(char const* aSource, int aLine, char const* aFormat, int aValue = 0);

// The number of sizes a dims expression of this type gives: 1 for an
// integer type, the element count of a static matrix of integers.
unsigned widthOfDimsType(CG::Type* aType);

class SmallImpl;
class NormalizedImpl;

// Builds size expressions through one node factory, with constants and
// types of that factory's context; sizes are of the target's int type.
class SizeExprBuilder {
public:
    explicit SizeExprBuilder(CG::NodeFactory const& aFactory);

    // numOnes sizes of 1: the constant 1, or 1 expanded to a vector.
    CG::Expr* onesExpr(unsigned numOnes);
    // The elements of a sliced expression, read from a clone of it.
    CG::Expr* sliceExpr(SlicedExpr const& aSlice);
    CG::Expr* sizeExpr(SmallImpl const& aImpl);
    CG::Expr* sizeExpr(NormalizedImpl const& aImpl);

private:
    CG::Expr* intConstExpr(int64_t aValue);
    CG::Type* intVectorType(unsigned aLength);
    // The column of the n operands, of numDims sizes in all.
    CG::Expr* vcat(CG::Expr* const* aOperands, unsigned n, unsigned numDims);

    CG::NodeFactory fNodes;
    CG::ConstFactory fConsts;
    CG::TypeFactory fTypes;
};

}  // namespace dynamic_sizes
}  // namespace detail
}  // namespace BVCG
