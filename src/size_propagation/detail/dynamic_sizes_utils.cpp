/*
 * Turns both representations of run-time sizes into IR expressions, and supplies the width and
 * failure helpers they rest on. sizeExpr returns a lone run of ones or a lone slice directly;
 * otherwise it makes one operand for each run and each slice, in dimension order, and joins them
 * with vcat. The vector type of the joined result counts dimensions, not operands. Operand arrays
 * come from a pool of the node factory's context.
 */
#include "size_propagation/detail/dynamic_sizes_utils.hpp"

#include <cstdio>
#include <cstring>

#include "platform/cg_except.hpp"
#include "size_propagation/detail/dynamic_sizes_normalizedimpl.hpp"
#include "size_propagation/detail/dynamic_sizes_smallimpl.hpp"

namespace BVCG {
namespace detail {
namespace dynamic_sizes {

namespace {

char const kSrc[] = "size_propagation\\detail\\dynamic_sizes_utils";

[[noreturn]] void fail(int aLine, char const* aMessage, int aValue = 0) { failCheck(kSrc, aLine, aMessage, aValue); }

}  // namespace

void failCheck(char const* aSource, int aLine, char const* aFormat, int aValue) {
    // Text without a % is passed on whole, while formatted text is cut to the 127 characters that
    // fit the buffer. A % in the text of a check would make it a format.
    if (!std::strchr(aFormat, '%')) client_assertion_failed(aSource, aLine, aFormat);
    char message[128];
    std::snprintf(message, sizeof message, aFormat, aValue);
    client_assertion_failed(aSource, aLine, message);
}

unsigned widthOfDimsType(CG::Type* aType) {
    if (CG::StaticMatrixType* mtx = CG::StaticMatrixType::cast(aType)) {
        if (!CG::IntegerType::isa(mtx->base())) fail(__LINE__, "CG::IntegerType::isa(mtx->base())");
        // a symbolic or unknown element count says nothing of how many
        // sizes the expression holds
        CG::Size64 const n = mtx->numElements();
        // The upper limit keeps the cast below from dropping bits: with a 32-bit unsigned, a count
        // of 4294967296 would come out as 0.
        if (n.isUnknown() || n.raw() > 0xffffffffll) fail(__LINE__, "A dims expression must have a known number of elements.");
        return static_cast<unsigned>(n.raw());
    }
    if (!CG::IntegerType::isa(aType)) fail(__LINE__, "CG::IntegerType::isa(aType)");
    return 1;
}

// ---------------------------------------------------------------- size expressions

SizeExprBuilder::SizeExprBuilder(CG::NodeFactory const& aFactory)
    : fNodes(aFactory), fConsts(aFactory.context(), nullptr), fTypes(aFactory.context()) {}

CG::Expr* SizeExprBuilder::intConstExpr(int64_t aValue) { return fNodes.constExpr(fConsts.targetIntConst(aValue)); }

CG::Type* SizeExprBuilder::intVectorType(unsigned aLength) {
    return fTypes.vectorType(fTypes.targetIntType(), aLength, true, nullptr);
}

CG::Expr* SizeExprBuilder::onesExpr(unsigned numOnes) {
    // A description without any dimension ends up here and fails, since sizeExpr passes on its 0
    // leading ones.
    if (!(numOnes > 0)) fail(__LINE__, "numOnes > 0");
    if (numOnes == 1) return intConstExpr(1);
    return fNodes.unaryExpr(CG::OP::MATRIX_EXPAND, intConstExpr(1), intVectorType(numOnes));
}

CG::Expr* SizeExprBuilder::sliceExpr(SlicedExpr const& aSlice) {
    CG::Type* const type = aSlice.fExpr->type();
    unsigned const fullWidth = widthOfDimsType(type);
    // With a clone for each call, several slices of one dims expression can go into the same
    // result without sharing nodes.
    CG::Expr* e = fNodes.cloneExpr(aSlice.fExpr);
    CG::MatrixType* matrixType = CG::MatrixType::cast(type);
    // Width 1 is tested before the full width so that a matrix of one element is still indexed and
    // yields a scalar, not a matrix.
    if (aSlice.fSliceWidth == 1) {
        if (!matrixType) return e;
        return fNodes.matrixValExpr(e, intConstExpr(aSlice.fSliceStartIdx), matrixType->base());
    }
    if (!(matrixType != nullptr)) fail(__LINE__, "matrixType != 0");
    if (aSlice.fSliceWidth == fullWidth) {
        if (!(aSlice.fSliceStartIdx == 0)) fail(__LINE__, "aSlice.fSliceStartIdx == 0");
        return e;
    }
    CG::Type* const sliceType = intVectorType(aSlice.fSliceWidth);
    // Indices count from 0 and the range includes its end: start 2 and width 3 give 2 to 4 in
    // steps of 1. Adding in 64 bits keeps a large start from wrapping.
    CG::Expr* range = fNodes.vectorExpr(intConstExpr(aSlice.fSliceStartIdx),
                                        intConstExpr(int64_t(aSlice.fSliceStartIdx) + aSlice.fSliceWidth - 1),
                                        intConstExpr(1), sliceType);
    return fNodes.matrixValExpr(e, range, sliceType);
}

CG::Expr* SizeExprBuilder::vcat(CG::Expr* const* aOperands, unsigned n, unsigned numDims) {
    return fNodes.matrixVcatExpr(aOperands, n, intVectorType(numDims));
}

CG::Expr* SizeExprBuilder::sizeExpr(SmallImpl const& aImpl) {
    switch (aImpl.kind()) {
        case SmallImpl::kOnes: return onesExpr(aImpl.ones());
        case SmallImpl::kSlice: return sliceExpr(aImpl.oneExpr());
        case SmallImpl::kOneThenSlice:
        case SmallImpl::kSliceThenOne:
        case SmallImpl::kTwoSlices: break;
        default: fail(__LINE__, "Unexpected fKind %d", aImpl.kind());
    }
    // Only the kinds with two parts get this far, so the default case below stands for kTwoSlices.
    ScratchArray<CG::Expr*> operands(*cg_ctx_pool0(fNodes.context()), 2);
    switch (aImpl.kind()) {
        case SmallImpl::kOneThenSlice:
            operands[0] = onesExpr(1);
            operands[1] = sliceExpr(aImpl.oneExpr());
            break;
        case SmallImpl::kSliceThenOne:
            operands[0] = sliceExpr(aImpl.oneExpr());
            operands[1] = onesExpr(1);
            break;
        default:
            operands[0] = sliceExpr(aImpl.oneExpr());
            operands[1] = sliceExpr(aImpl.secondExpr());
            break;
    }
    return vcat(operands.data(), 2, 2);
}

CG::Expr* SizeExprBuilder::sizeExpr(NormalizedImpl const& aImpl) {
    NormalizedImpl::Items const& items = aImpl.items();
    unsigned const leadingOnes = aImpl.leadingOnes();
    if (items.empty()) return onesExpr(leadingOnes);
    if (leadingOnes == 0 && items.size() == 1 && items[0].fTrailingOnes == 0) return sliceExpr(items[0].fSlicedExpr);
    // This count must agree with the filling below. One leading one, a slice of width 2 without
    // ones and a slice of width 1 with 3 ones make 1 + 1 + 2 = 4 operands, for 1 + 2 + 4 = 7
    // dimensions.
    unsigned n = leadingOnes > 0 ? 1 : 0;
    for (NormalizedImpl::Item const& item : items) n += item.fTrailingOnes > 0 ? 2 : 1;
    ScratchArray<CG::Expr*> operands(*cg_ctx_pool0(fNodes.context()), n);
    unsigned k = 0;
    if (leadingOnes > 0) operands[k++] = onesExpr(leadingOnes);
    for (NormalizedImpl::Item const& item : items) {
        operands[k++] = sliceExpr(item.fSlicedExpr);
        if (item.fTrailingOnes > 0) operands[k++] = onesExpr(item.fTrailingOnes);
    }
    CG::Expr* result = vcat(operands.data(), n, aImpl.width());
    if (!(result != nullptr)) fail(__LINE__, "result != 0");
    return result;
}

}  // namespace dynamic_sizes
}  // namespace detail
}  // namespace BVCG
