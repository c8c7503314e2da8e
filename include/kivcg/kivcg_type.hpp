// The flag-based descriptor of one IR type, which size propagation
// inspects and edits piece by piece: the scalar kind (integer with its bit
// count, single, double, boolean, fixed-point with its parameters, ...),
// complexity, pointer level and, for matrices, the dimensions with their
// symbolic sizes, per-dimension dynamic flags and run-time sizes.
//
// convert(CG::Type*) analyses an IR type into a descriptor, the const
// convert() builds the IR type back.  Types the flags do not rebuild
// (structures, enumerations, functions, unknown, untyped and error types,
// multi-word emulation types, the pointer element of a matrix of pointers)
// are held unchanged as the base type.
//
// A descriptor is a value.  Its fixed-point record and matrix parameters
// live in its pool and go back to it when they are dropped; symbolic sizes
// and IR types it refers to belong to the IR context.  Failed checks are
// reported through client_assertion_failed.
//
// print0 and KIVCGPrintType write to standard output: they are debugging
// aids that a code generator's developer calls by hand, and the only output
// the library ever makes.
#pragma once

#include <cstdint>

#include "bvcg/bvcg_dynamicsizes.hpp"
#include "ovcgir/export.hpp"
#include "platform/cg_types.hpp"

namespace FXP {
class DataType;
}

namespace KIVCG {

// The matrix parameters of a descriptor: the dimensions, their dynamic
// flags and the run-time sizes.  Two invariants hold after every change:
// among the first numDims flags exactly the dynamic count are set (and
// that count is at most numDims), and valid dynamic sizes have numDims
// dimensions.
class KIV_API MatrixTypeParams {
public:
    MatrixTypeParams(CG_Ctx* aCtx, MemPool* aPool);
    ~MatrixTypeParams();
    MatrixTypeParams(MatrixTypeParams const&) = delete;
    MatrixTypeParams& operator=(MatrixTypeParams const&) = delete;

    CG_Ctx* getCtx() const { return fCtx; }
    unsigned int getNumDims() const { return fNumDims; }
    // Resizes to n dimensions.  New dimensions have the known size 0 and are
    // not dynamic; with aExtendDynamicSizes the run-time sizes get a one for
    // each of them, otherwise the caller completes them.  Dropped dynamic
    // dimensions leave the dynamic count.
    void setNumDims(unsigned int n, bool aExtendDynamicSizes);

    // Dimension i's size; the array grows to i+1 entries when set.
    CG::SymbolicSize* getDim(unsigned int aIndex) const { return fDims.at(aIndex); }
    void setDim(unsigned int aIndex, CG::SymbolicSize* aSize);
    bool isDimDynamic(unsigned int aIndex) const { return fDynamicFlags.at(aIndex) == 1; }
    void setDimDynamic(unsigned int aIndex, bool aDynamic);
    int getNumDynamicDims() const { return fNumDynamicDims; }
    // The symbolic sizes, one per dimension, as one array.
    CG::SymbolicSize* const* dims() const { return fDims.data(); }

    bool isColMajor() const { return fColMajor; }
    void setColMajor(bool b) {
        fColMajor = b;
        fMadeType = nullptr;
    }
    bool getRequireDynamicMatrixType() const { return fRequireDynamicMatrixType; }
    void setRequireDynamicMatrixType(bool b) {
        fRequireDynamicMatrixType = b;
        fMadeType = nullptr;
    }
    bool isDynamic() const { return fRequireDynamicMatrixType || fNumDynamicDims > 0; }

    BVCG::DynamicSizes const& dynamicSizes() const { return fDynamicSizes; }
    // Replaces the run-time sizes; sizes of another number of dimensions are
    // refused and leave the old ones.
    void setDynamicSizes(BVCG::DynamicSizes const& aSizes);
    void invalidateDynamicSizes() { fDynamicSizes.invalidate(); }

    // Becomes a copy of aOther's parameters.
    void copyFrom(MatrixTypeParams const& aOther);

    // The parameters of the analysis of a matrix type: n dimensions of the
    // sizes aDims, dynamic where aDynamicFlags says (none when it is null),
    // no run-time sizes.  What fresh parameters resized and set dimension
    // by dimension become, in one step.
    void setShape(unsigned int n, CG::SymbolicSize* const* aDims, bool const* aDynamicFlags, bool aColMajor,
                  bool aRequireDynamicMatrixType);

    // The unnamed matrix type over aBase that these parameters make, when
    // it is known already (they were set from it or made it, and have not
    // changed since); else null.
    CG::MatrixType* madeType(CG::Type* aBase) const {
        return fMadeType && fMadeType->base() == aBase ? fMadeType : nullptr;
    }
    // Records that the parameters make the unnamed matrix type t.
    void setMadeType(CG::MatrixType* t) const { fMadeType = t; }

    bool dynDimsConsistentWithKinds() const;
    // The first invariant, checked.
    void checkDynDims() const;

private:
    // A growable array, its first kInline entries in the array itself and
    // more in a pool (capacity 8 then, doubled as needed); every index is
    // checked.  Most matrices have two dimensions: their parameters then
    // take nothing from the pool.
    template <class T>
    class Array {
    public:
        explicit Array(MemPool* aPool) : fPool(aPool) {}
        ~Array() { release(); }
        Array(Array const&) = delete;
        Array& operator=(Array const&) = delete;

        int size() const { return fSize; }
        T* data() const { return fData; }
        T const& at(int64_t aIndex) const {
            check(aIndex);
            return fData[aIndex];
        }
        T& at(int64_t aIndex) {
            check(aIndex);
            return fData[aIndex];
        }
        // Grows to n entries, the new ones value-initialised; never shrinks.
        // An index array holds at most INT_MAX entries.
        void growTo(int64_t n) {
            if (n <= fSize) return;
            reserve(n);
            for (int64_t i = fSize; i < n; ++i) fData[i] = T();
            fSize = static_cast<int>(n);
        }
        // Exactly n entries, every one of which the caller writes next.
        T* resizeForOverwrite(int64_t n) {
            reserve(n);
            fSize = static_cast<int>(n);
            return fData;
        }
        // Removes entries aFrom to aTo - 1, moving the later ones down.
        void erase(int aFrom, int aTo) {
            if (aFrom >= aTo) return;
            check(aFrom);
            check(aTo - 1);
            for (int i = aTo; i < fSize; ++i) fData[aFrom + i - aTo] = fData[i];
            fSize -= aTo - aFrom;
        }
        void release() {
            if (fData != fInline) fPool->freeArray(fData, static_cast<std::size_t>(fCapacity));
            fData = fInline;
            fSize = 0;
            fCapacity = kInline;
        }

    private:
        static constexpr int kInline = 4;
        // Room for n entries, the first fSize kept.
        void reserve(int64_t n) {
            if (n > 0x7fffffff) indexOutOfRange();
            if (n <= fCapacity) return;
            int cap = fCapacity > kInline ? fCapacity : 8;
            while (cap < n) cap *= 2;
            T* d = fPool->allocArray<T>(static_cast<std::size_t>(cap));
            for (int i = 0; i < fSize; ++i) d[i] = fData[i];
            if (fData != fInline) fPool->freeArray(fData, static_cast<std::size_t>(fCapacity));
            fData = d;
            fCapacity = cap;
        }
        void check(int64_t aIndex) const {
            if (aIndex < 0 || aIndex >= fSize) indexOutOfRange();
        }
        MemPool* fPool;
        T fInline[kInline] = {};
        T* fData = fInline;
        int fSize = 0;
        int fCapacity = kInline;
    };

    [[noreturn]] static void indexOutOfRange();
    void checkDynamicSizes(BVCG::DynamicSizes const& aSizes) const;

    CG_Ctx* fCtx;
    Array<CG::SymbolicSize*> fDims;
    BVCG::DynamicSizes fDynamicSizes;
    unsigned int fNumDims = 0;
    bool fColMajor = true;
    Array<int32_t> fDynamicFlags;
    int32_t fNumDynamicDims = 0;
    bool fRequireDynamicMatrixType = false;
    // Types are uniqued: the unnamed matrix type of an element type and
    // these parameters is one object, which every change of them forgets.
    mutable CG::MatrixType* fMadeType = nullptr;
};

class KIV_API KIVCGType {
public:
    // An empty descriptor: no flags, no parameters, pointer level 0.
    KIVCGType(CG_Ctx* aCtx, MemPool* aPool) : fCtx(aCtx), fPool(aPool) {}
    // The analysis of aType, in its context, with parameters in the
    // context's pool0 or in aPool.
    explicit KIVCGType(CG::Type* aType);
    KIVCGType(CG::Type* aType, MemPool* aPool);
    // A copy has its own parameter blocks, in the source's pool.
    KIVCGType(KIVCGType const& aOther);
    KIVCGType& operator=(KIVCGType const& aOther);
    // Gives the parameter blocks back to the pool.
    ~KIVCGType() {
        if (fFixPointPrm || fMatrixPrm) dropParameterBlocks();
    }

    CG_Ctx* getCtx() const { return fCtx; }
    void setCtx(CG_Ctx* c) { fCtx = c; }
    MemPool* getPool() const { return fPool; }
    void setPool(MemPool* p) { fPool = p; }

    // Becomes a copy of aOther (keeping its own pool).
    void assign(KIVCGType const& aOther);
    // Drops the fixed-point record and clears the base type, the renamed
    // name, the bit count, the pointer level and every scalar and kind flag;
    // complexity and the matrix parameters stay.
    void resetBaseType();
    void resetFixPointPrm();
    void resetMatrixPrm();
    // Back to an empty descriptor.
    void resetType();

    // Analysis: this descriptor becomes the description of aType.  A type
    // of a kind the descriptor has no flag for is refused; a refused type
    // leaves the descriptor as it was.
    void convert(CG::Type* aType);
    // Synthesis: the IR type described.
    CG::Type* convert() const;

    // ------------------------------------------------------------ base type

    CG::Type* getBaseType() const { return fBaseType; }
    void setBaseType(CG::Type* t) { fBaseType = t; }
    char const* getRenamedTypeName() const { return fRenamedTypeName; }
    void setRenamedTypeName(char const* n) { fRenamedTypeName = n; }
    int getNumIntegerBits() const { return fNumIntegerBits; }
    // A negative count is refused.
    void setNumIntegerBits(int nBits);

    bool isMultiWordFixptLow() const { return fMultiWordFixptLow; }
    void setMultiWordFixptLow(bool b) { fMultiWordFixptLow = b; }
    bool isComplex() const { return fComplex; }
    void setComplex(bool b) { fComplex = b; }
    bool isComplexLow() const { return fComplexLow; }
    void setComplexLow(bool b) { fComplexLow = b; }
    bool isComplexAny() const { return fComplex || fComplexLow; }

    int pointerLevel() const { return fPointerLevel; }
    void setPointerLevel(int n) { fPointerLevel = n; }
    void incPointerLevel() { ++fPointerLevel; }
    void decPointerLevel() { --fPointerLevel; }
    bool isPointer() const { return fPointerLevel > 0; }

    bool isSigned() const { return fSigned; }
    void setSigned(bool b) { fSigned = b; }
    bool isUnsigned() const { return fUnsigned; }
    void setUnsigned(bool b) { fUnsigned = b; }
    bool isBoolean() const { return fBoolean; }
    void setBoolean(bool b) { fBoolean = b; }
    bool isSingle() const { return fSingle; }
    void setSingle(bool b) { fSingle = b; }
    bool isDouble() const { return fDouble; }
    void setDouble(bool b) { fDouble = b; }
    bool isQSCInt() const { return fQSCInt; }
    void setQSCInt(bool b) { fQSCInt = b; }
    bool isString() const { return fString; }
    void setString(bool b) { fString = b; }
    bool isChar() const { return fChar; }
    void setChar(bool b) { fChar = b; }
    bool isVoid() const { return fVoid; }
    void setVoid(bool b) { fVoid = b; }
    bool isStruct() const { return fStruct; }
    void setStruct(bool b) { fStruct = b; }
    bool isEnumType() const { return fEnumType; }
    void setEnumType(bool b) { fEnumType = b; }
    bool isFunction() const { return fFunction; }
    void setFunction(bool b) { fFunction = b; }
    bool isUnknown() const { return fUnknown; }
    void setUnknown(bool b) { fUnknown = b; }
    bool isUnTyped() const { return fUnTyped; }
    void setUnTyped(bool b) { fUnTyped = b; }
    bool isError() const { return fError; }
    void setError(bool b) { fError = b; }
    bool isRenamedType() const { return fRenamedType; }
    void setRenamedType(bool b) { fRenamedType = b; }

    bool isNumeric() const {
        return fDouble || fSingle || isFixPoint() || fBoolean || fSigned || fUnsigned || fMultiWordFixptLow;
    }
    bool isUnDefined() const { return fVoid || fUnTyped || fFunction; }

    // ------------------------------------------------------------ fixed point

    bool isFixPoint() const { return fFixPointPrm != nullptr; }
    // On: a record in the pool, if there is none yet (a new record describes
    // a double until setFixPointParams fills it); off: the record is dropped.
    void setFixPoint(bool b);
    void setFixPointParams(FXP::DataType const& aParams);
    void setFixPointPrms(KIVCGType const& aOther);
    FXP::DataType const& getFixPointParams() const;
    double getFixPointSlope() const;
    double getFixPointBias() const;
    int getFixPointExponent() const;
    int getFixPointNumBits() const;
    bool getFixPointIsSigned() const;
    bool getFixPointIsScaledDouble() const;
    // Describes the container integer of the fixed-point type instead,
    // keeping the matrix parameters, complexity and pointer level (not the
    // renaming).  Nothing happens to a descriptor that is not fixed-point.
    void stripFixPointType();

    // ------------------------------------------------------------ matrix

    bool isMatrix() const { return fMatrixPrm != nullptr; }
    void setMatrix(bool b);
    void setMatrixPrms(KIVCGType const& aOther);
    MatrixTypeParams& getMatrixTypePrms() const;
    // 0 for a non-matrix.
    unsigned int getNumDimensions() const;
    // Resizes to n dimensions, the new ones of known size 0, not dynamic,
    // with a run-time size of one.
    void setNumDimensions(unsigned int n);
    // The plain size of dimension i; -1 when it is unknown, symbolic or too
    // large for an int.
    int getDimension(unsigned int i) const;
    // A negative size is the unknown size.
    void setDimension(unsigned int i, int size);
    void setDimension(unsigned int i, CG::SymbolicSize* aSize);
    CG::SymbolicSize* getSymbolicDimension(unsigned int i) const;
    bool dimensionHasUnknownSize(unsigned int i) const;
    bool dimensionIsDynamic(unsigned int i) const;
    void setDimensionIsDynamic(unsigned int i, bool b);
    bool isColMajor() const;
    void setColMajor(bool b);
    bool isDynamic() const;
    bool getRequireDynamicMatrixType() const;
    void setRequireDynamicMatrixType(bool b);
    // When aOther is a matrix, this one must be too and becomes required
    // dynamic when either was.
    void mergeRequireDynamicMatrixType(KIVCGType const& aOther);
    BVCG::DynamicSizes const& dynamicSizes() const;
    void setDynamicSizes(BVCG::DynamicSizes const& aSizes);
    void invalidateDynamicSizes();
    bool dynamicSizesValid() const;

    // The element count: 1 for a non-matrix or no dimensions, -1 when a
    // size is unknown or the count does not fit in an int, 0 when a
    // dimension is empty.
    int getMatrixSize() const;
    CG::SymbolicSize* getMatrixSymbolicSize() const;
    // k dimensions of size 1 before the first, or after the last.
    void addLeading1s(unsigned int k);
    void addTrailing1s(unsigned int k);

    bool isRowVector() const;
    bool isColVector() const;
    bool isRowOrColVector() const;
    // Both must be matrices: the same number of dimensions, each of the same
    // symbolic size.
    bool hasSameShape(KIVCGType const& kivCGType) const;

    // ------------------------------------------------------------ printing

    // The compact notation on standard output, without a line end: "*" per
    // pointer level, "c" when complex, s16 / u8 / dbl / flt / bool or the
    // fixed-point name, unknown / untyped / error, then for a matrix its
    // sizes in parentheses, "$" before them when dynamic and ":" before a
    // dynamic dimension.  A debugging aid.
    void print0() const;
    void print() const {}

private:
    void dropFixPointPrm();
    void dropMatrixPrm();
    void dropParameterBlocks();
    MatrixTypeParams& matrix() const;
    // What the walk over a type's layers leaves to the parameter blocks: the
    // last matrix layer met and whether one of them asks for a dynamic
    // matrix type, and the fixed-point layer.
    struct Layers {
        CG::MatrixType* matrix = nullptr;
        bool requireDynamic = false;
        CG::FixptType* fixPoint = nullptr;
    };
    // Records aType's layers in the cleared flags of this descriptor, and in
    // aLayers what the parameter blocks are to be made from.
    void analyse(CG::Type* aType, Layers& aLayers);
    static bool KIVCGType::*scalarFlag(CG::TypeKind aKind);
    // The synthesis's dynamic matrix type over base.
    CG::MatrixType* dynamicMatrixOver(CG::Type* base) const;
    void takeContents(KIVCGType& o);

    CG_Ctx* fCtx;
    MemPool* fPool;
    FXP::DataType* fFixPointPrm = nullptr;
    MatrixTypeParams* fMatrixPrm = nullptr;
    // from here to the end plain values, which a descriptor taking over
    // another's contents copies as one block
    CG::Type* fBaseType = nullptr;
    char const* fRenamedTypeName = nullptr;
    int32_t fNumIntegerBits = 0;
    bool fMultiWordFixptLow = false;
    bool fComplex = false;
    bool fComplexLow = false;
    int32_t fPointerLevel = 0;
    bool fSigned = false;
    bool fUnsigned = false;
    bool fBoolean = false;
    bool fSingle = false;
    bool fDouble = false;
    bool fQSCInt = false;
    bool fString = false;
    bool fChar = false;
    bool fVoid = false;
    bool fStruct = false;
    bool fEnumType = false;
    bool fFunction = false;
    bool fUnknown = false;
    bool fUnTyped = false;
    bool fError = false;
    bool fRenamedType = false;
};

// Prints t in the descriptor's notation on standard output (a debugging
// aid, see print0).
KIV_API void KIVCGPrintType(CG::Type* t);

}  // namespace KIVCG
