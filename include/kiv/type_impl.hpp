// The type handle of the authoring interface: a small value that names one
// IR type and the code constructor under which it was made.  The handle owns
// nothing; the type, its cached name and everything derived from it live in
// the IR context's pools.
#pragma once

#include "host/host_types.h"
#include "kiv/handle_cache.hpp"
#include "ovcgir/export.hpp"
#include "platform/cg_sizes.hpp"
#include "ublk/ublk.h"  // KIV::EnumConstant

namespace CG {
class Type;
class FixptConstructionFacade;
}  // namespace CG

namespace KIV {

class Ublk_CodeCtor_Impl;
class Ublk_Value_Impl;

class KIV_API Ublk_Type_Impl {
public:
    KIV_CACHED_ALLOCATION(Ublk_Type_Impl)

public:
    // Each of these records the active code constructor, which must exist.
    // The IR type of a host data-type id, from the active code-generation
    // context.
    explicit Ublk_Type_Impl(int dataTypeId);
    explicit Ublk_Type_Impl(CG::Type* t);
    // A new enumerated type; every value must fit in a signed 32-bit integer.
    Ublk_Type_Impl(char const* name, EnumConstant const* constants, unsigned int count);
    explicit Ublk_Type_Impl(fxpDataTypeProp const* properties);
    static Ublk_Type_Impl fromCGType(CG::Type* t) { return Ublk_Type_Impl(t); }

    // Copies carry all three fields, the cached name included.
    Ublk_Type_Impl(Ublk_Type_Impl const&) = default;
    Ublk_Type_Impl& operator=(Ublk_Type_Impl const&) = default;
    ~Ublk_Type_Impl() = default;

    // Types of the active code constructor's facade.
    static Ublk_Type_Impl intType();
    static Ublk_Type_Impl sizeType();
    static Ublk_Type_Impl qscIntType();
    static Ublk_Type_Impl stringType();
    static Ublk_Type_Impl voidType();

    CG::Type* cgirType() const { return fType; }
    CG::Type* getType() const { return fType; }
    Ublk_CodeCtor_Impl* getCodeCtor() const { return fCodeCtor; }
    CG::FixptConstructionFacade* facade() const;

    // queries
    bool isMatrix() const;
    bool isDynamicMatrix() const;
    bool isSymbolicMatrix() const;
    // A static matrix with at least one dimension of unknown size.
    bool isUnsizedMatrix() const;
    bool isScalar() const;
    bool isComplex() const;
    bool isPointer() const;
    bool isStructure() const;
    unsigned ndims() const;
    unsigned staticWidth() const;
    // The element count in full (staticWidth is its low 32 bits, as the C
    // interface reads it); unknown for a shape with symbolic dimensions.
    CG::Size64 staticNumElements() const;
    // The shape as the host's record; the dims array lives in the recorded
    // facade's pool and is never freed by callers.
    DimsInfo_tag staticDimsInfo() const;
    // The fixed-point properties of the scalar type; false, with out left
    // as it was, when the scalar type has none.
    bool getFxpDtProp(fxpDataTypeProp* out) const;
    double bias() const;
    // The printed type, computed once per handle into the recorded facade's
    // pool; copies made afterwards share the same text.
    char const* name() const;

    // derivations
    Ublk_Type_Impl elementType() const;
    Ublk_Type_Impl scalarType() const;
    Ublk_Type_Impl withElementTypeOf(Ublk_Type_Impl const& other) const;
    Ublk_Type_Impl withScalarTypeOf(Ublk_Type_Impl const& other) const;
    Ublk_Type_Impl withBias(double newBias) const;

    // sizes as values of the code being built
    // The dimension sizes: a target-integer vector constant, one element per
    // dimension (none for a non-matrix), or for a static matrix with symbolic
    // dimensions the column of its dimension sizes' expressions.
    Ublk_Value_Impl staticSize() const;
    // The number of elements as the expression of a symbolic size; 1 for a
    // non-matrix.
    Ublk_Value_Impl symbolicWidth() const;
    // The size of dimension idx as the expression of a symbolic size; 1 for
    // a non-matrix, whatever idx.
    Ublk_Value_Impl dimensionSymbolcSize(int idx) const;

private:
    mutable char const* fName;
    Ublk_CodeCtor_Impl* fCodeCtor;
    CG::Type* fType;
};

KIV_API Ublk_Type_Impl complex(Ublk_Type_Impl const& t);
// modes may be null (every dimension fixed); only numDims and dims are read.
KIV_API Ublk_Type_Impl matrixOf(Ublk_Type_Impl const& element, DimsInfo_tag const& dims,
                                DimensionsMode_T const* modes);
KIV_API Ublk_Type_Impl matrixOf(Ublk_Type_Impl const& element, unsigned int rows, unsigned int cols,
                                DimensionsMode_T mode);
KIV_API Ublk_Type_Impl vectorOf(Ublk_Type_Impl const& element, unsigned int n, DimensionsMode_T mode);
KIV_API Ublk_Type_Impl unsizedVectorOf(Ublk_Type_Impl const& element);
KIV_API Ublk_Type_Impl pointerTo(Ublk_Type_Impl const& target);
// Equality of the IR types, any two enumerations counting as equal.
KIV_API bool operator==(Ublk_Type_Impl const& a, Ublk_Type_Impl const& b);
KIV_API bool operator!=(Ublk_Type_Impl const& a, Ublk_Type_Impl const& b);

}  // namespace KIV
