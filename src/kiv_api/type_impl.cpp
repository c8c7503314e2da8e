/*
 * Builds IR types through a code constructor's facade, answers questions about them, derives new
 * types from old ones and offers the same operations as C entries. A type object pairs an IR type
 * pointer with the code constructor that was active when it was made, so the constructors defined
 * here fail when none is active. Derivations leave their object as it is and return either a copy
 * of it or a wrapper around another IR type. The sized matrix and vector builders, from C++ and
 * from C, meet in one routine that reads dimension modes as raw 32-bit integers. The C entries do
 * their work in lambdas run by the barrier helpers.
 */
#include "kiv/type_impl.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kiv/codeconstructor_impl.hpp"
#include "kiv/constant_impl.hpp"
#include "kiv/value_impl.hpp"
#include "utils/scratch.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "kivcg/cg_type_helper.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace KIV {

namespace {

char const kSrc[] = "kiv_api\\type_impl";

// The line is a parameter because __LINE__ has to be expanded at the failing check; used in here
// it would name this function. Since it does not return, callers may use a pointer right after
// testing it.
[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// Runs in the member initializer lists, so a missing code constructor stops construction before
// any type is looked up.
Ublk_CodeCtor_Impl* activeCodeCtor() {
    Ublk_CodeCtor_Impl* c = Ublk_CodeCtor_Impl::getActiveCodeCtor();
    if (!c) fail(__LINE__, "No code constructor is active.");
    return c;
}

// t, or a failure that says what had no type.
CG::Type* needType(CG::Type* t, int line, char const* missing) {
    // The caller's line is reported, which keeps apart the different constructors that share this
    // check.
    if (!t) fail(line, missing);
    return t;
}

using KIVCG::ScratchPool;

// Keeps the raw value modulo 2^32, so a count of 2^32 + 3 comes out as 3.
uint32_t low32(CG::Size64 s) { return static_cast<uint32_t>(static_cast<uint64_t>(s.raw())); }

// Modes arrive from C, where any 32-bit value is a valid enumeration value;
// in C++ only 0 to 0x7fffffff are, so they are read as the integers they are.
static_assert(sizeof(DimensionsMode_T) == sizeof(int32_t), "the host's modes are 32-bit");

// Copying the bytes avoids ever forming an enumeration value that may be out of range. The index
// counts modes, not bytes: i = 2 reads bytes 8 to 11.
int32_t rawMode(void const* modes, std::size_t i = 0) {
    int32_t v;
    std::memcpy(&v, static_cast<char const*>(modes) + i * sizeof v, sizeof v);
    return v;
}

// modes: 32-bit mode values, one per dimension, or null for all fixed.
Ublk_Type_Impl matrixOfRaw(Ublk_Type_Impl const& element, DimsInfo_tag const& dims, void const* modes) {
    // No dimensions means the element type itself, not a 1-by-1 matrix. This comes before the test
    // of the array, so a record with a count of 0 may have a null one, as staticDimsInfo() makes
    // for a type that is no matrix. The record's width is not read.
    if (dims.numDims == 0) return element;
    if (dims.numDims < 0) fail(__LINE__, "dimensions.numDims > 0");
    if (!dims.dims) {
        std::string const text =
            "The dimension record has no array of sizes (count " + std::to_string(dims.numDims) + ").";
        fail(__LINE__, text.c_str());
    }
    CG::FixptConstructionFacade* f = element.facade();
    unsigned const n = static_cast<unsigned>(dims.numDims);
    ScratchArray<CG::Size64> sizes(f->pool(), n);
    // Sizes are widened with their sign, so a negative entry stays the same negative raw value in
    // 64 bits.
    for (unsigned i = 0; i < n; ++i) sizes[i] = CG::Size64::createFromRaw(static_cast<int64_t>(dims.dims[i]));
    bool fixed = true;
    // With null modes the loop does not run and the matrix is static. Otherwise a single mode
    // other than fixed is enough to make the whole type dynamic.
    for (unsigned i = 0; modes && i < n; ++i) fixed = fixed && rawMode(modes, i) == FIXED_DIMS_MODE;
    if (fixed) return Ublk_Type_Impl(f->staticMatrixT(element.getType(), sizes.data(), n));
    ScratchArray<bool> variable(f->pool(), n);
    // The flags keep the fixed dimensions of a dynamic matrix apart from the variable ones. Sizes
    // {3, 8} with modes {fixed, variable} give flags {false, true}: exactly 3 rows and at most 8
    // columns.
    for (unsigned i = 0; i < n; ++i) variable[i] = rawMode(modes, i) == VARIABLE_DIMS_MODE;
    return Ublk_Type_Impl(
        f->typeFactory().dynamicMatrixType(element.getType(), sizes.data(), variable.data(), n, true, nullptr));
}

// One mode serves both dimensions, so a matrix with a fixed and a variable dimension has to be
// made from a dimension record with its own array of modes.
Ublk_Type_Impl matrixOfRaw(Ublk_Type_Impl const& element, unsigned int rows, unsigned int cols, int32_t mode) {
    int32_t d[2] = {static_cast<int32_t>(rows), static_cast<int32_t>(cols)};
    int32_t modes[2] = {mode, mode};
    DimsInfo_tag dims{static_cast<int32_t>(rows * cols), 2, d, nullptr};
    return matrixOfRaw(element, dims, modes);
}

// The result has one dimension, not n by 1. The address of the single mode serves as an array of
// length one, matching the count of 1.
Ublk_Type_Impl vectorOfRaw(Ublk_Type_Impl const& element, unsigned int n, int32_t mode) {
    int32_t d[1] = {static_cast<int32_t>(n)};
    DimsInfo_tag dims{static_cast<int32_t>(n), 1, d, nullptr};
    return matrixOfRaw(element, dims, &mode);
}

// The type that stands for t's scalar type: the scalar type, or, when t's
// elements have none (a structure, a pointer), the element type below t's
// matrix and complex layers, never a type with a shape of its own.
CG::Type* scalarPartOf(CG::Type* t) {
    // The loop is for elements without a scalar type: from a 3-by-4 matrix of structures it steps
    // down to the structure and stops. A null type ends it too and is handed back, so callers must
    // be ready for null.
    CG::Type* s = CG::cg_type_get_scalar_type(t);
    while (s && (CG::MatrixType::isa(s) || CG::ComplexType::isa(s))) s = CG::cg_type_base_type_util(s, false);
    return s;
}

}  // namespace

// ---------------------------------------------------------------- construction

Ublk_Type_Impl::Ublk_Type_Impl(CG::Type* t)
    : fName(nullptr),
      fCodeCtor(activeCodeCtor()),
      fType(needType(t, __LINE__, "A type handle cannot be made from a null IR type.")) {}

// A missing code constructor, a missing context and an unknown id fail with separate messages. The
// type stays null until the context has answered.
Ublk_Type_Impl::Ublk_Type_Impl(int dataTypeId) : fName(nullptr), fCodeCtor(activeCodeCtor()), fType(nullptr) {
    CodeGenContext* context = Ublk_CodeCtor_Impl::getActiveContext();
    if (!context) fail(__LINE__, "No code-generation context is active.");
    fType = context->typeForDataTypeId(dataTypeId);
    if (!fType) fail(__LINE__, ("No type for host data-type id " + std::to_string(dataTypeId) + ".").c_str());
}

Ublk_Type_Impl::Ublk_Type_Impl(fxpDataTypeProp const* properties)
    : fName(nullptr), fCodeCtor(activeCodeCtor()), fType(nullptr) {
    if (!properties) fail(__LINE__, "No fixed-point properties were given.");
    fType = needType(fCodeCtor->facade()->fxpDtProp2T(properties), __LINE__,
                     "No type for the fixed-point properties given.");
}

// An empty enumeration may come with a null array; only a positive count needs one. Neither
// duplicate names nor duplicate values are looked for here.
Ublk_Type_Impl::Ublk_Type_Impl(char const* name, EnumConstant const* constants, unsigned int count)
    : fName(nullptr), fCodeCtor(activeCodeCtor()), fType(nullptr) {
    if (count > 0 && !constants)
        fail(__LINE__, ("The enumeration has no array of constants (count " + std::to_string(count) + ").").c_str());
    CG::FixptConstructionFacade* f = fCodeCtor->facade();
    CG_Ctx* ctx = f->context();
    CG::TypeFactory factory(f->fcn()->scope());
    // The element records live in this pool and their pointers in the scratch array below. Both
    // end with the constructor, so the type has to be made before it returns.
    ScratchPool scratch(ctx);
    CG::String* typeName = name ? cg_string_create(ctx, name) : nullptr;
    ScratchArray<CG::EnumTypeElement const*> elements(f->pool(), count);
    for (unsigned int i = 0; i < count; ++i) {
        // The value is held in 64 bits until its range is known, since the cast to int below would
        // otherwise change it silently: 2147483647 is accepted, 2147483648 is refused.
        int64_t v = constants[i].value;
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            fail(__LINE__, "Enumerated constant value is out of range.");
        CG::String* n = cg_string_create(ctx, constants[i].name);
        // The position and the value are separate arguments: constants with the values 5 and 9 get
        // the positions 0 and 1.
        elements[i] = (*scratch).make<CG::EnumTypeElement>(n, static_cast<int>(i), static_cast<int>(v));
    }
    fType = needType(factory.enumType(elements.data(), count, typeName, nullptr, false, 0), __LINE__,
                     "The enumerated type could not be made.");
}

// This and the four functions after it need an active code constructor twice: for the factory that
// supplies the type, and again in the constructor that wraps it.
Ublk_Type_Impl Ublk_Type_Impl::intType() {
    return Ublk_Type_Impl(activeCodeCtor()->facade()->typeFactory().targetIntType());
}
Ublk_Type_Impl Ublk_Type_Impl::sizeType() {
    return Ublk_Type_Impl(activeCodeCtor()->facade()->typeFactory().indexType());
}
Ublk_Type_Impl Ublk_Type_Impl::qscIntType() {
    return Ublk_Type_Impl(activeCodeCtor()->facade()->typeFactory().qscIntegerType());
}
Ublk_Type_Impl Ublk_Type_Impl::stringType() {
    return Ublk_Type_Impl(activeCodeCtor()->facade()->typeFactory().stringType());
}
Ublk_Type_Impl Ublk_Type_Impl::voidType() {
    return Ublk_Type_Impl(activeCodeCtor()->facade()->typeFactory().voidType());
}

// This is the facade of the stored code constructor, which need not be the active one. Derivations
// that use it still return a wrapper that records the constructor active at that moment.
CG::FixptConstructionFacade* Ublk_Type_Impl::facade() const { return fCodeCtor->facade(); }

// ---------------------------------------------------------------- queries

bool Ublk_Type_Impl::isMatrix() const { return CG::MatrixType::isa(fType); }
bool Ublk_Type_Impl::isDynamicMatrix() const { return CG::DynamicMatrixType::isa(fType); }

// Holds for static and dynamic matrices alike; staticSize() has to tell the two apart afterwards.
bool Ublk_Type_Impl::isSymbolicMatrix() const {
    CG::MatrixType* m = CG::MatrixType::cast(fType);
    return m && m->hasSymbolicDimensions();
}

// One unknown dimension is enough. Dynamic matrices are answered with false, since only static
// matrix types pass the cast.
bool Ublk_Type_Impl::isUnsizedMatrix() const {
    CG::StaticMatrixType* m = CG::StaticMatrixType::cast(fType);
    if (!m) return false;
    for (unsigned i = 0; i < m->numDimensions(); ++i)
        if (m->symbolicDimension(i)->isSize64Unknown()) return true;
    return false;
}

bool Ublk_Type_Impl::isScalar() const { return CG::ScalarType::isa(fType); }
// Looks through a matrix layer, unlike the scalar, pointer and structure tests around it: a matrix
// of complex numbers is complex, but a matrix of structures is not a structure.
bool Ublk_Type_Impl::isComplex() const { return CG::TypeTools::isComplexOrComplexMatrix(fType); }
bool Ublk_Type_Impl::isPointer() const { return CG::PointerType::isa(fType); }
bool Ublk_Type_Impl::isStructure() const { return CG::StructType::isa(fType); }
unsigned Ublk_Type_Impl::ndims() const { return isMatrix() ? cg_type_matrix_ndims(fType) : 0; }

// Only the low 32 bits of the count survive, so 2^32 elements read as 0. Code that has to tell
// large or unknown counts apart needs staticNumElements().
unsigned Ublk_Type_Impl::staticWidth() const { return low32(staticNumElements()); }

CG::Size64 Ublk_Type_Impl::staticNumElements() const {
    // Dynamic matrices are matrices too, so they must be caught first to be answered with their
    // maximum count. Anything that is no matrix, including a structure or a pointer, counts as one
    // element.
    if (CG::DynamicMatrixType* d = CG::DynamicMatrixType::cast(fType)) return d->maxNumberOfElements();
    if (CG::MatrixType* m = CG::MatrixType::cast(fType)) return m->numElements();
    return CG::Size64(int64_t(1));
}

// A 2-by-3 matrix gives numDims 2, dims {2, 3} and width 6; a scalar gives numDims 0, null dims
// and width 1. The array comes from the facade's pool, so the receiver must not free it.
DimsInfo_tag Ublk_Type_Impl::staticDimsInfo() const {
    DimsInfo_tag d{-1, -1, nullptr, nullptr};
    if (isMatrix()) {
        unsigned const n = cg_type_matrix_ndims(fType);
        d.dims = facade()->pool().allocArray<int32_t>(n);
        for (unsigned i = 0; i < n; ++i)
            d.dims[i] = static_cast<int32_t>(low32(cg_type_matrix_dimension_size(fType, i)));
        d.numDims = static_cast<int32_t>(n);
    } else {
        d.numDims = 0;
    }
    d.width = static_cast<int32_t>(staticWidth());
    return d;
}

// The scalar type is asked, so a matrix answers for its elements. On false the record is left
// untouched, and a null record is refused only when there is something to write.
bool Ublk_Type_Impl::getFxpDtProp(fxpDataTypeProp* out) const {
    CG::QuasiNumericType* q = CG::QuasiNumericType::cast(CG::cg_type_get_scalar_type(fType));
    if (!q) return false;
    if (!out) fail(__LINE__, "No record was given to receive the fixed-point properties.");
    *out = q->fxpType().prop();
    return true;
}

// A result of 0 means either a zero bias or no fixed-point properties at all; getFxpDtProp() tells
// these cases apart.
double Ublk_Type_Impl::bias() const {
    fxpDataTypeProp p{};
    return getFxpDtProp(&p) ? p.bias : 0.0;
}

char const* Ublk_Type_Impl::name() const {
    // The text is made on first use and then kept. It must be copied because the string from
    // toString() ends with this statement; the copy belongs to the pool, not to this object or the
    // caller.
    if (!fName) fName = facade()->pool().strdup(fType->toString().c_str());
    return fName;
}

// ---------------------------------------------------------------- derivations

Ublk_Type_Impl Ublk_Type_Impl::elementType() const {
    // Only the matrix layer comes off, so a matrix of complex numbers gives the complex type.
    if (CG::MatrixType* m = CG::MatrixType::cast(fType)) return Ublk_Type_Impl(m->base());
    return *this;
}

// A type without a scalar type ends in the constructor's failure for a null IR type.
Ublk_Type_Impl Ublk_Type_Impl::scalarType() const { return Ublk_Type_Impl(CG::cg_type_get_scalar_type(fType)); }

// Keeps this type's shape and takes the other's whole element type, complexity included. A 2-by-3
// real matrix given a complex element type becomes a 2-by-3 complex matrix.
Ublk_Type_Impl Ublk_Type_Impl::withElementTypeOf(Ublk_Type_Impl const& other) const {
    Ublk_Type_Impl e = other.elementType();
    // Element types that differ only in what the comparison ignores about enumerations count as
    // equal, and this type is returned with its own element type.
    if (cg_type_equals_type_ignore_enums(e.fType, elementType().fType)) return *this;
    CG::MatrixType* m = CG::MatrixType::cast(fType);
    // Without a shape to keep, the result is the other's element type alone; the other's shape is
    // never taken over.
    if (!m) return e;
    // the dimensions are taken as symbolic sizes, so that a symbolic
    // dimension keeps its name; a plain one gives the same type as its size
    CG::TypeFactory& types = facade()->typeFactory();
    unsigned const n = m->numDimensions();
    if (CG::DynamicMatrixType::isa(m)) {
        // The symbolic sizes carry only the bounds of a dynamic matrix, so which dimensions vary
        // has to be passed separately. A 3-by-at-most-8 matrix keeps the flags {false, true}.
        ScratchArray<bool> flags(facade()->pool(), n);
        for (unsigned i = 0; i < n; ++i) flags[i] = m->isDynamicDimension(i);
        return Ublk_Type_Impl(types.customDynamicMatrixType(e.fType, m->symbolicDimensions(), flags.data(), n,
                                                            m->isColumnMajor(), nullptr, false, false));
    }
    return Ublk_Type_Impl(
        types.customStaticMatrixType(e.fType, m->symbolicDimensions(), n, m->isColumnMajor(), nullptr, false, false));
}

// Swaps the scalar beneath this type's shape and complexity, where withElementTypeOf() replaces
// the whole element. A 2-by-2 complex double matrix given a matrix of int16 becomes a 2-by-2
// complex int16 matrix. The cast() of values relies on this to convert elements before it adapts
// dimensions.
Ublk_Type_Impl Ublk_Type_Impl::withScalarTypeOf(Ublk_Type_Impl const& other) const {
    // (the scalar parts: the whole type of a matrix of structures would
    // put its shape inside this one)
    CG::Type* s = scalarPartOf(other.fType);
    CG::Type* t = scalarPartOf(fType);
    // The type stays as it is when the scalars already agree, when the other has none, or when the
    // other's is its context's untyped type.
    if (!cg_type_equals_type_ignore_enums(s, t) && s && s != cg_ctx_type(cg_obj_ctx(s), CG::CG_UNTYPED))
        return Ublk_Type_Impl(CG::cg_replace_scalar_type(fType, s));
    return *this;
}

Ublk_Type_Impl Ublk_Type_Impl::withBias(double newBias) const {
    fxpDataTypeProp p{};
    if (!getFxpDtProp(&p)) {
        // Written as a negated equality so that NaN is refused as well; negative zero passes.
        if (!(newBias == 0)) fail(__LINE__, "newBias == 0");
        return *this;
    }
    // The whole property record was read first, so only the bias changes. The new scalar type is
    // then put under this type's shape and complexity.
    p.bias = newBias;
    return withScalarTypeOf(Ublk_Type_Impl(activeCodeCtor()->facade()->fxpDtProp2T(&p)));
}

// ---------------------------------------------------------------- sizes as values

Ublk_Value_Impl Ublk_Type_Impl::staticSize() const {
    // A symbolic static matrix gives an expression for its dimensions; other types give a constant
    // vector, {2, 3} for 2-by-3. A type that is no matrix gives a vector without elements, which
    // is why the two-argument reshape() refuses pointers before calling this.
    CG::MatrixType* m = CG::MatrixType::cast(fType);
    if (m && m->hasSymbolicDimensions()) {
        // the column of dimension expressions exists for static matrices; a
        // dynamic one has only upper bounds there, which are no sizes
        CG::StaticMatrixType* s = CG::StaticMatrixType::cast(m);
        if (!s) fail(__LINE__, "The static size of a dynamic matrix with symbolic dimensions is not defined.");
        return Ublk_Value_Impl(CG::ExprTools::dimsValExprOfStaticSymMatrixType(s, facade()->nodeFactory()));
    }
    std::vector<Ublk_Constant_Impl> sizes;
    unsigned const n = m ? m->numDimensions() : 0;
    sizes.reserve(n);
    // A dynamic matrix with plain bounds does reach this line and contributes its upper bounds:
    // 3-by-at-most-8 gives {3, 8}, whatever its size at run time.
    for (unsigned i = 0; i < n; ++i) sizes.emplace_back(static_cast<unsigned int>(m->dimension(i).toSizeT()));
    return Ublk_Value_Impl(intType(), sizes, nullptr);
}

namespace {
Ublk_Value_Impl symbolicSizeValue(CG::FixptConstructionFacade* f, CG::SymbolicSize* s) {
    return Ublk_Value_Impl(f->nodeFactory().symbolicSizeExpr(s));
}
}  // namespace

Ublk_Value_Impl Ublk_Type_Impl::symbolicWidth() const {
    CG::MatrixType* m = CG::MatrixType::cast(fType);
    // A type that is no matrix gets the symbolic size 1, so callers receive a size expression in
    // both cases.
    CG::SymbolicSize* s =
        m ? m->symbolicNumElements() : CG::SymbolicSizeFactory(facade()->context()).size64(CG::Size64(1));
    return symbolicSizeValue(facade(), s);
}

Ublk_Value_Impl Ublk_Type_Impl::dimensionSymbolcSize(int idx) const {
    CG::MatrixType* m = CG::MatrixType::cast(fType);
    // Comes before the index check, so a type that is no matrix answers 1 for whatever index is
    // given, even a negative one.
    if (!m) return symbolicSizeValue(facade(), CG::SymbolicSizeFactory(facade()->context()).size64(CG::Size64(1)));
    // a negative index is refused with the upper bound: it is no dimension
    if (idx < 0 || static_cast<unsigned>(idx) >= m->numDimensions())
        fail(__LINE__, "idx < matrixType->numDimensions()");
    // The index counts from 0 and the cast cannot wrap, because negative values were refused
    // above.
    return symbolicSizeValue(facade(), m->symbolicDimension(static_cast<unsigned>(idx)));
}

// ---------------------------------------------------------------- free functions

Ublk_Type_Impl complex(Ublk_Type_Impl const& t) {
    if (t.isComplex()) return t;
    CG::ScalarType* s = CG::ScalarType::cast(CG::cg_type_get_scalar_type(t.getType()));
    if (!s) {
        std::string const text = std::string("There is no complex type of ") + t.name() + ": it has no scalar type.";
        fail(__LINE__, text.c_str());
    }
    // withScalarTypeOf() would not do here: it strips the complex layer from its argument and
    // would give the real type back.
    return t.withElementTypeOf(Ublk_Type_Impl(t.facade()->complexT(s)));
}

Ublk_Type_Impl matrixOf(Ublk_Type_Impl const& element, DimsInfo_tag const& dims, DimensionsMode_T const* modes) {
    return matrixOfRaw(element, dims, modes);
}

Ublk_Type_Impl matrixOf(Ublk_Type_Impl const& element, unsigned int rows, unsigned int cols, DimensionsMode_T mode) {
    return matrixOfRaw(element, rows, cols, rawMode(&mode));
}

Ublk_Type_Impl vectorOf(Ublk_Type_Impl const& element, unsigned int n, DimensionsMode_T mode) {
    return vectorOfRaw(element, n, rawMode(&mode));
}

Ublk_Type_Impl unsizedVectorOf(Ublk_Type_Impl const& element) {
    return Ublk_Type_Impl(element.facade()->staticUnknownMatrixT(element.getType()));
}

Ublk_Type_Impl pointerTo(Ublk_Type_Impl const& target) {
    return Ublk_Type_Impl(target.facade()->pointerT(target.getType()));
}

// Compares structure rather than pointers and ignores enumeration differences. Code that needs the
// very same IR type has to compare getType() results, as cast() does.
bool operator==(Ublk_Type_Impl const& a, Ublk_Type_Impl const& b) {
    return cg_type_equals_type_ignore_enums(a.getType(), b.getType());
}

bool operator!=(Ublk_Type_Impl const& a, Ublk_Type_Impl const& b) { return !(a == b); }

}  // namespace KIV

// ---------------------------------------------------------------- C entries

using namespace KIV::barrier;
using KIV::Ublk_Type_Impl;

namespace {
// C callers receive a 32-bit 0 or 1, so the size of a C++ bool stays out of the interface.
int32_t yesNo(bool b) { return b ? 1 : 0; }
}  // namespace

extern "C" {

// As in the entries below, all work that can fail, the arg() checks included, sits inside the
// lambda so that it runs under the barrier helper. A check moved out of it would fail outside that
// helper.
UBLK_API Ublk_Type* Ublk_Type_ctor_DT(int dataTypeId) {
    return newHandleEntry(__func__, [&] { return Ublk_Type_Impl(dataTypeId); });
}

// The array is passed on without arg(), because null is valid when the count is 0; the constructor
// makes that distinction.
UBLK_API Ublk_Type* Ublk_Type_ctor_EC_sz(char const* name, Ublk_EnumConstant const* constants, unsigned int count) {
    return newHandleEntry(__func__, [&] { return Ublk_Type_Impl(name, constants, count); });
}

UBLK_API Ublk_Type* Ublk_Type_ctor_fxpDT(fxpDataTypeProp const* properties) {
    return newHandleEntry(__func__, [&] { return Ublk_Type_Impl(&arg(properties, "properties")); });
}

UBLK_API Ublk_Type* Ublk_Type_cctor(Ublk_Type const* self) {
    return newHandleEntry(__func__, [&] { return Ublk_Type_Impl(arg(self, "self")); });
}

UBLK_API void Ublk_Type_dtor(Ublk_Type* self) { dtorEntry(self); }

UBLK_API int Ublk_Type_op_assign(Ublk_Type* target, Ublk_Type const* source) {
    return statusEntry(__func__, [&] { arg(target, "target") = arg(source, "source"); });
}

UBLK_API Ublk_Type* Ublk_Type_fromCGType(Ublk_cgType* type) {
    return newHandleEntry(__func__, [&] { return Ublk_Type_Impl::fromCGType(type); });
}

// Uses no barrier helper: a null handle simply gives null, with no failure raised.
UBLK_API Ublk_cgType* Ublk_Type_cgirType(Ublk_Type const* self) { return self ? self->cgirType() : nullptr; }

// The text written to out is the pool's cached copy, so the caller must not free it.
UBLK_API int Ublk_Type_name(char const** out, Ublk_Type const* self) {
    return resultEntry(__func__, out, [&] { return arg(self, "self").name(); });
}

UBLK_API int Ublk_Type_bias(double* out, Ublk_Type const* self) {
    return resultEntry(__func__, out, [&] { return arg(self, "self").bias(); });
}

UBLK_API int Ublk_Type_isComplex(int32_t* out, Ublk_Type const* self) {
    return resultEntry(__func__, out, [&] { return yesNo(arg(self, "self").isComplex()); });
}

UBLK_API int Ublk_Type_isDynamicMatrix(int32_t* out, Ublk_Type const* self) {
    return resultEntry(__func__, out, [&] { return yesNo(arg(self, "self").isDynamicMatrix()); });
}

UBLK_API int Ublk_Type_isMatrix(int32_t* out, Ublk_Type const* self) {
    return resultEntry(__func__, out, [&] { return yesNo(arg(self, "self").isMatrix()); });
}

UBLK_API int Ublk_Type_isStructure(int32_t* out, Ublk_Type const* self) {
    return resultEntry(__func__, out, [&] { return yesNo(arg(self, "self").isStructure()); });
}

UBLK_API int Ublk_Type_isSymbolicMatrix(int32_t* out, Ublk_Type const* self) {
    return resultEntry(__func__, out, [&] { return yesNo(arg(self, "self").isSymbolicMatrix()); });
}

// The record is copied out, but its dims array still belongs to the pool and must not be freed by
// the caller.
UBLK_API int Ublk_Type_staticDimsInfo(DimsInfo_tag* out, Ublk_Type const* self) {
    return resultEntry(__func__, out, [&] { return arg(self, "self").staticDimsInfo(); });
}

UBLK_API Ublk_Type* Ublk_Type_elementType(Ublk_Type const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").elementType(); });
}

UBLK_API Ublk_Type* Ublk_Type_scalarType(Ublk_Type const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").scalarType(); });
}

UBLK_API Ublk_Type* Ublk_Type_withBias_d(Ublk_Type const* self, double bias) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").withBias(bias); });
}

UBLK_API Ublk_Type* Ublk_Type_withElementTypeOf_T(Ublk_Type const* self, Ublk_Type const* other) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").withElementTypeOf(arg(other, "other")); });
}

UBLK_API Ublk_Type* Ublk_Type_stringType(void) {
    return newHandleEntry(__func__, [] { return Ublk_Type_Impl::stringType(); });
}

UBLK_API Ublk_Type* Ublk_Type_qscIntType(void) {
    return newHandleEntry(__func__, [] { return Ublk_Type_Impl::qscIntType(); });
}

UBLK_API Ublk_Type* Ublk_Type_voidType(void) {
    return newHandleEntry(__func__, [] { return Ublk_Type_Impl::voidType(); });
}

UBLK_API Ublk_Type* Ublk_complex_T(Ublk_Type const* self) {
    return newHandleEntry(__func__, [&] { return KIV::complex(arg(self, "self")); });
}

UBLK_API Ublk_Type* Ublk_pointerTo_T(Ublk_Type const* target) {
    return newHandleEntry(__func__, [&] { return KIV::pointerTo(arg(target, "target")); });
}

// The length and mode are accepted but not used: lengths 4 and 9 give the same type.
UBLK_API Ublk_Type* Ublk_unsizedVectorOf_T_sz_DM(Ublk_Type const* element, unsigned int, DimensionsMode_T) {
    return newHandleEntry(__func__, [&] { return KIV::unsizedVectorOf(arg(element, "element")); });
}

// The mode is read through its address as a plain integer, since a C caller may pass a value
// outside the range of the C++ enumeration.
UBLK_API Ublk_Type* Ublk_vectorOf_T_sz_DM(Ublk_Type const* element, unsigned int n, DimensionsMode_T mode) {
    return newHandleEntry(__func__, [&] { return KIV::vectorOfRaw(arg(element, "element"), n, KIV::rawMode(&mode)); });
}

UBLK_API Ublk_Type* Ublk_matrixOf_T_sz_sz_DM(Ublk_Type const* element, unsigned int rows, unsigned int cols,
                                            DimensionsMode_T mode) {
    return newHandleEntry(__func__,
                          [&] { return KIV::matrixOfRaw(arg(element, "element"), rows, cols, KIV::rawMode(&mode)); });
}

// A null dims is refused by arg(), while modes goes through unchecked because null there means
// that all dimensions are fixed.
UBLK_API Ublk_Type* Ublk_matrixOf_T_DI_DM(Ublk_Type const* element, DimsInfo_tag const* dims,
                                         DimensionsMode_T const* modes) {
    return newHandleEntry(__func__, [&] { return KIV::matrixOf(arg(element, "element"), arg(dims, "dims"), modes); });
}

UBLK_API Ublk_Value* Ublk_Type_symbolicWidth(Ublk_Type const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").symbolicWidth(); });
}

UBLK_API Ublk_Value* Ublk_Type_dimensionSymbolcSize(Ublk_Type const* self, int idx) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").dimensionSymbolcSize(idx); });
}

// The answer goes to out, and the returned int is the helper's own, so a caller must not take the
// return value for the comparison.
UBLK_API int Ublk_op_equals_T_T(int32_t* out, Ublk_Type const* a, Ublk_Type const* b) {
    return resultEntry(__func__, out, [&] { return yesNo(arg(a, "a") == arg(b, "b")); });
}

UBLK_API int Ublk_op_notEqual_T_T(int32_t* out, Ublk_Type const* a, Ublk_Type const* b) {
    return resultEntry(__func__, out, [&] { return yesNo(arg(a, "a") != arg(b, "b")); });
}
}
