// The matrix parameters of a type descriptor, and the descriptor's matrix
// operations over them.
#include <climits>

#include "kivcg/kivcg_type.hpp"
#include "platform/cg_except.hpp"

namespace KIVCG {

namespace {

char const kSrc[] = "utils\\kivcg_prop";

[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// The plain size of s; unknown for a symbolic size.
CG::Size64 plainSize(CG::SymbolicSize const* s) { return s->isSize64() ? s->size64() : CG::Size64::unknown(); }

bool isKnownOne(CG::SymbolicSize const* s) {
    CG::Size64 const n = plainSize(s);
    return n.isKnown() && n.raw() == 1;
}

}  // namespace

// ---------------------------------------------------------------- MatrixTypeParams

void MatrixTypeParams::indexOutOfRange() { client_assertion_failed_internal(kSrc, __LINE__, "aIndex>=0 && aIndex<fSize"); }

MatrixTypeParams::MatrixTypeParams(CG_Ctx* aCtx, MemPool* aPool) : fCtx(aCtx), fDims(aPool), fDynamicFlags(aPool) {}

MatrixTypeParams::~MatrixTypeParams() = default;

bool MatrixTypeParams::dynDimsConsistentWithKinds() const {
    if (fNumDynamicDims < 0 || static_cast<unsigned>(fNumDynamicDims) > fNumDims) return false;
    if (static_cast<int64_t>(fNumDims) > fDynamicFlags.size()) return false;
    int n = 0;
    for (unsigned i = 0; i < fNumDims; ++i)
        if (fDynamicFlags.at(i) == 1) ++n;
    return n == fNumDynamicDims;
}

void MatrixTypeParams::checkDynDims() const {
    if (!dynDimsConsistentWithKinds()) fail(__LINE__, "dynDimsConsistentWithKinds()");
}

void MatrixTypeParams::checkDynamicSizes(BVCG::DynamicSizes const& aSizes) const {
    if (aSizes.valid() && aSizes.ndims() != fNumDims)
        fail(__LINE__, "!fDynamicSizes.valid() || fDynamicSizes.ndims() == getNumDims()");
}

void MatrixTypeParams::setNumDims(unsigned int n, bool aExtendDynamicSizes) {
    unsigned const m = fNumDims;
    if (n != m) fMadeType = nullptr;
    if (n > m) {
        fDims.growTo(n);
        fDynamicFlags.growTo(n);
        // Invalid sizes stay invalid whatever is concatenated to them, and
        // sizes not extended stay as they are: new sizes are made only for
        // valid ones to extend.
        bool const extend = aExtendDynamicSizes && fDynamicSizes.valid();
        BVCG::DynamicSizes sizes;
        if (extend) sizes = BVCG::concat(fDynamicSizes, BVCG::DynamicSizes::ones(n - m));
        CG::SymbolicSize* const zero = CG::SymbolicSizeFactory(fCtx).size64(CG::Size64(0));
        for (unsigned i = m; i < n; ++i) {
            fDims.at(i) = zero;
            fDynamicFlags.at(i) = 0;
        }
        fNumDims = n;
        if (extend) BVCG::swap(fDynamicSizes, sizes);
        checkDynDims();
    } else if (n < m) {
        for (unsigned i = n; i < m; ++i)
            if (fDynamicFlags.at(i) == 1) --fNumDynamicDims;
        fDims.erase(static_cast<int>(n), static_cast<int>(m));
        fDynamicFlags.erase(static_cast<int>(n), static_cast<int>(m));
        fNumDims = n;
        checkDynDims();
        if (n == 0)
            fDynamicSizes.invalidate();
        else {
            BVCG::DynamicSizes sliced = fDynamicSizes.slice(0, n);
            BVCG::swap(fDynamicSizes, sliced);
        }
    }
}

void MatrixTypeParams::setDim(unsigned int aIndex, CG::SymbolicSize* aSize) {
    fDims.growTo(int64_t{aIndex} + 1);
    fDims.at(aIndex) = aSize;
    fMadeType = nullptr;
}

// Every change of the flags and of the count checks the invariant, so it
// holds on entry; one flag changed then keeps it exactly when the flag is
// among the first numDims, the count following it.  Checking that is what a
// recount would find, without a walk over every dimension for each one set
// (a matrix may have a million dimensions).
void MatrixTypeParams::setDimDynamic(unsigned int aIndex, bool aDynamic) {
    bool const was = static_cast<int64_t>(aIndex) < fDynamicFlags.size() && fDynamicFlags.at(aIndex) == 1;
    if (aDynamic == was) return;
    fMadeType = nullptr;
    fDynamicFlags.growTo(int64_t{aIndex} + 1);
    int32_t& flag = fDynamicFlags.at(aIndex);
    int32_t const oldFlag = flag;
    flag = aDynamic ? 1 : 0;
    fNumDynamicDims += aDynamic ? 1 : -1;
    if (aIndex >= fNumDims) {
        // a dimension past the last one: the parameters stay as they were
        flag = oldFlag;
        fNumDynamicDims -= aDynamic ? 1 : -1;
        fail(__LINE__, "dynDimsConsistentWithKinds()");
    }
}

void MatrixTypeParams::setDynamicSizes(BVCG::DynamicSizes const& aSizes) {
    checkDynamicSizes(aSizes);
    fDynamicSizes = aSizes;
}

void MatrixTypeParams::copyFrom(MatrixTypeParams const& aOther) {
    if (&aOther == this) return;
    fNumDims = aOther.fNumDims;
    fColMajor = aOther.fColMajor;
    fNumDynamicDims = aOther.fNumDynamicDims;
    // entry by entry, within the arrays as they are sized here
    int const numDims = aOther.fDims.size();
    CG::SymbolicSize** dims = fDims.resizeForOverwrite(numDims);
    for (int i = 0; i < numDims; ++i) dims[i] = aOther.fDims.data()[i];
    int const numFlags = aOther.fDynamicFlags.size();
    int32_t* flags = fDynamicFlags.resizeForOverwrite(numFlags);
    for (int i = 0; i < numFlags; ++i) flags[i] = aOther.fDynamicFlags.data()[i];
    if (fDynamicSizes.valid() || aOther.fDynamicSizes.valid()) {
        BVCG::DynamicSizes sizes(aOther.fDynamicSizes);
        BVCG::swap(fDynamicSizes, sizes);
    }
    fRequireDynamicMatrixType = aOther.fRequireDynamicMatrixType;
    fMadeType = aOther.fMadeType;
    checkDynDims();
}

// The flags are written with the count beside them, so the first invariant
// holds by construction; invalid run-time sizes have no number of
// dimensions to disagree with.
void MatrixTypeParams::setShape(unsigned int n, CG::SymbolicSize* const* aDims, bool const* aDynamicFlags,
                                bool aColMajor, bool aRequireDynamicMatrixType) {
    CG::SymbolicSize** dims = fDims.resizeForOverwrite(n);
    int32_t* flags = fDynamicFlags.resizeForOverwrite(n);
    int32_t count = 0;
    for (unsigned i = 0; i < n; ++i) {
        dims[i] = aDims[i];
        int32_t const dynamic = aDynamicFlags && aDynamicFlags[i] ? 1 : 0;
        flags[i] = dynamic;
        count += dynamic;
    }
    fNumDims = n;
    fNumDynamicDims = count;
    fColMajor = aColMajor;
    fRequireDynamicMatrixType = aRequireDynamicMatrixType;
    fMadeType = nullptr;
    if (fDynamicSizes.valid()) fDynamicSizes.invalidate();
}

// ---------------------------------------------------------------- the descriptor's matrix operations

MatrixTypeParams& KIVCGType::matrix() const {
    if (!fMatrixPrm) fail(__LINE__, "isMatrix()");
    return *fMatrixPrm;
}

void KIVCGType::dropMatrixPrm() {
    if (!fMatrixPrm) return;
    fMatrixPrm->~MatrixTypeParams();
    fPool->free(fMatrixPrm, sizeof(MatrixTypeParams));
    fMatrixPrm = nullptr;
}

void KIVCGType::setMatrix(bool b) {
    if (!b)
        dropMatrixPrm();
    else if (!fMatrixPrm)
        fMatrixPrm = fPool->make<MatrixTypeParams>(fCtx, fPool);
}

void KIVCGType::setMatrixPrms(KIVCGType const& aOther) {
    if (&aOther == this) return;
    setMatrix(aOther.isMatrix());
    if (aOther.isMatrix()) fMatrixPrm->copyFrom(*aOther.fMatrixPrm);
}

MatrixTypeParams& KIVCGType::getMatrixTypePrms() const { return matrix(); }

unsigned int KIVCGType::getNumDimensions() const { return fMatrixPrm ? fMatrixPrm->getNumDims() : 0; }

void KIVCGType::setNumDimensions(unsigned int n) { matrix().setNumDims(n, true); }

int KIVCGType::getDimension(unsigned int i) const {
    CG::Size64 const n = plainSize(matrix().getDim(i));
    // a size past the int range is as good as unknown to a caller of int
    return n.isKnown() && n.raw() <= INT_MAX ? static_cast<int>(n.raw()) : -1;
}

void KIVCGType::setDimension(unsigned int i, int size) {
    CG::Size64 const s = size < 0 ? CG::Size64::unknown() : CG::Size64(size);
    matrix().setDim(i, CG::SymbolicSizeFactory(fCtx).size64(s));
}

void KIVCGType::setDimension(unsigned int i, CG::SymbolicSize* aSize) { matrix().setDim(i, aSize); }

CG::SymbolicSize* KIVCGType::getSymbolicDimension(unsigned int i) const { return matrix().getDim(i); }

bool KIVCGType::dimensionHasUnknownSize(unsigned int i) const { return matrix().getDim(i)->isSize64Unknown(); }

bool KIVCGType::dimensionIsDynamic(unsigned int i) const { return matrix().isDimDynamic(i); }

void KIVCGType::setDimensionIsDynamic(unsigned int i, bool b) { matrix().setDimDynamic(i, b); }

bool KIVCGType::isColMajor() const { return matrix().isColMajor(); }

void KIVCGType::setColMajor(bool b) { matrix().setColMajor(b); }

bool KIVCGType::isDynamic() const { return matrix().isDynamic(); }

bool KIVCGType::getRequireDynamicMatrixType() const { return matrix().getRequireDynamicMatrixType(); }

void KIVCGType::setRequireDynamicMatrixType(bool b) { matrix().setRequireDynamicMatrixType(b); }

void KIVCGType::mergeRequireDynamicMatrixType(KIVCGType const& aOther) {
    if (!aOther.isMatrix()) return;
    MatrixTypeParams& m = matrix();
    m.setRequireDynamicMatrixType(m.getRequireDynamicMatrixType() || aOther.getRequireDynamicMatrixType());
}

BVCG::DynamicSizes const& KIVCGType::dynamicSizes() const { return matrix().dynamicSizes(); }

void KIVCGType::setDynamicSizes(BVCG::DynamicSizes const& aSizes) { matrix().setDynamicSizes(aSizes); }

void KIVCGType::invalidateDynamicSizes() { matrix().invalidateDynamicSizes(); }

bool KIVCGType::dynamicSizesValid() const { return matrix().dynamicSizes().valid(); }

// The count is worked out in 64 bits and refused past the int range, so
// that a matrix near the index type's limit reads as unknown rather than as
// a wrapped product.  An unknown or empty dimension still answers at once
// in dimension order, whatever the product before it.
int KIVCGType::getMatrixSize() const {
    if (!fMatrixPrm) return 1;
    int64_t count = 1;
    bool tooLarge = false;
    for (unsigned i = 0; i < fMatrixPrm->getNumDims(); ++i) {
        CG::Size64 const n = plainSize(fMatrixPrm->getDim(i));
        if (n.isUnknown()) return -1;
        if (n.raw() < 1) return static_cast<int>(n.raw());
        if (tooLarge) continue;
        if (n.raw() > INT_MAX / count)
            tooLarge = true;
        else
            count *= n.raw();
    }
    return tooLarge ? -1 : static_cast<int>(count);
}

CG::SymbolicSize* KIVCGType::getMatrixSymbolicSize() const {
    CG::SymbolicSizeFactory f(fCtx);
    CG::SymbolicSize* size = f.size64(CG::Size64(1));
    if (!fMatrixPrm) return size;
    for (unsigned i = 0; i < fMatrixPrm->getNumDims(); ++i) size = f.multiplySize(size, fMatrixPrm->getDim(i), true);
    return size;
}

void KIVCGType::addLeading1s(unsigned int k) {
    MatrixTypeParams& m = matrix();
    unsigned const n = m.getNumDims();
    if (n + k < n) client_assertion_failed_internal(kSrc, __LINE__, "aIndex>=0 && aIndex<fSize");
    m.setNumDims(n + k, false);
    for (unsigned i = n; i-- > 0;) {
        bool const dyn = m.isDimDynamic(i);
        m.setDim(i + k, m.getDim(i));
        // clear the old place first so that the count never runs past the
        // number of dimensions
        m.setDimDynamic(i, false);
        m.setDimDynamic(i + k, dyn);
    }
    CG::SymbolicSize* const one = CG::SymbolicSizeFactory(fCtx).size64(CG::Size64(1));
    for (unsigned i = 0; i < k; ++i) {
        m.setDim(i, one);
        m.setDimDynamic(i, false);
    }
    if (k > 0) m.setDynamicSizes(BVCG::concat(BVCG::DynamicSizes::ones(k), m.dynamicSizes()));
}

void KIVCGType::addTrailing1s(unsigned int k) {
    MatrixTypeParams& m = matrix();
    unsigned const n = m.getNumDims();
    if (n + k < n) client_assertion_failed_internal(kSrc, __LINE__, "aIndex>=0 && aIndex<fSize");
    m.setNumDims(n + k, true);
    CG::SymbolicSize* const one = CG::SymbolicSizeFactory(fCtx).size64(CG::Size64(1));
    for (unsigned i = n; i < n + k; ++i) {
        m.setDim(i, one);
        m.setDimDynamic(i, false);
    }
}

bool KIVCGType::isRowVector() const {
    return fMatrixPrm && fMatrixPrm->getNumDims() == 2 && isKnownOne(fMatrixPrm->getDim(0));
}

bool KIVCGType::isColVector() const {
    if (!fMatrixPrm) return false;
    unsigned const n = fMatrixPrm->getNumDims();
    return n == 1 || (n == 2 && isKnownOne(fMatrixPrm->getDim(1)));
}

bool KIVCGType::isRowOrColVector() const { return isRowVector() || isColVector(); }

bool KIVCGType::hasSameShape(KIVCGType const& kivCGType) const {
    if (!(isMatrix() && kivCGType.isMatrix())) fail(__LINE__, "isMatrix() && kivCGType.isMatrix()");
    MatrixTypeParams const& a = *fMatrixPrm;
    MatrixTypeParams const& b = *kivCGType.fMatrixPrm;
    if (a.getNumDims() != b.getNumDims()) return false;
    for (unsigned i = 0; i < a.getNumDims(); ++i)
        if (a.getDim(i) != b.getDim(i)) return false;
    return true;
}

}  // namespace KIVCG
