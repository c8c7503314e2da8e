/*
 * Turns host numbers, constants, raw bytes and text into literal expressions of the IR, and builds
 * subscripts, complex parts, sizes and field reads on top of existing expressions. A value is a
 * shared pointer to one representation, which pairs a code constructor with an expression, so
 * copies of a value share both. Scalar literals pass through fromDataValue and matrix literals
 * through matrixConstant; each makes a constant in a factory, wraps it in an expression and binds
 * that to the active code constructor, which must therefore exist first. Operations check their
 * operands before they take expressions out of them. The C entries at the end only unwrap handles
 * and run these operations behind the exception barrier.
 */
#include "kiv/value_impl.hpp"

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <new>
#include <string>

#include "kiv/constant_impl.hpp"
#include "kiv/fieldaccessproxy_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "kiv_api/value_nodes.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace KIV {

namespace {

// Source name reported with the checks that go through fail(); checkSubscript takes its source
// name from its caller instead.
char const kSrc[] = "kiv_api\\value_impl";

// Does not return, so callers need no else branch or dummy result after it. The line is passed in
// because __LINE__ in here would name this helper and not the check that failed.
[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// For literals with no type or value to supply a code constructor, such as text, and for values
// made from a bare expression. The caller gets a usable pointer or does not continue.
Ublk_CodeCtor_Impl* requireActiveCodeCtor() {
    Ublk_CodeCtor_Impl* c = Ublk_CodeCtor_Impl::getActiveCodeCtor();
    if (!c) fail(__LINE__, "No code constructor is active.");
    return c;
}

// Every constant made here carries the same predicate.
CG::Const::Predicate constantPredicate() { return CG::Const::Predicate(1, 0); }

// The interned name; no name stays no name, so that an unnamed constant is
// neither declared nor printed under an empty one.
CG::String* internName(CG_Ctx* ctx, char const* name) { return name ? cg_string_create(ctx, name) : nullptr; }

// The data value in the type's scalar data type, rounded and saturated as
// the IR's constants are, whatever the code constructor's modes.
FXP::DataValue convertTo(FXP::DataValue const& d, Ublk_Type_Impl const& s) {
    fxpDataTypeProp properties{};
    // The message is the text of the condition that did not hold, as in several checks below; it
    // does not report a success.
    if (!s.getFxpDtProp(&properties)) fail(__LINE__, "success");
    return d.convert(FXP::DataType(properties), CG::ConstFactory::defaultMathMode);
}

// The scalar type a literal of t is made in.  The type helpers peel a
// pointer down to what it points to; a literal of a pointer type is a
// pointer all the same (zero, the null pointer), never a number of the
// pointee's type.
// A renamed scalar (the host's int_T, say) holds literals of the type it
// renames.
Ublk_Type_Impl literalScalarType(Ublk_Type_Impl const& t) {
    if (t.isPointer()) return t;
    // Renamings can be nested. The loop removes one per pass, so a renaming of a renaming still
    // ends at the type that the numeric and enum casts of the callers can recognise.
    Ublk_Type_Impl s = t.scalarType();
    while (cg_type_is_renamed(s.getType())) s = Ublk_Type_Impl(cg_type_unrenamed_type(s.getType()));
    return s;
}

// The fixed-point properties of a type that raw bytes are read in; a
// pointer has none, whatever it points to.
fxpDataTypeProp bytesProperties(Ublk_Type_Impl const& t) {
    fxpDataTypeProp properties{};
    // The pointer test stands first, so a pointer is refused before the type helper can answer for
    // its pointee.
    if (t.isPointer() || !t.getFxpDtProp(&properties)) fail(__LINE__, "success");
    return properties;
}

// The index of the first element of e whose value is d.
int enumIndex(FXP::DataValue const& d, CG::EnumType* e) {
    // With elements of values 0, 5 and 9, a value of 5 gives index 1. The index, not the value, is
    // what the enum constants are made from. When two elements share a value the first one is
    // returned.
    int32_t v = 0;
    // Elements are compared as signed 32-bit integers, so a value held in another data type, such
    // as the double 5.0, is brought to that form first.
    d.convert(FXP::DataType::intT(true, 32), CG::ConstFactory::defaultMathMode).toCompact(&v);
    for (unsigned i = 0; i < e->numElements(); ++i)
        if (e->elementValue(i) == v) return static_cast<int>(i);
    // Also reached for an enumerated type without elements.
    fail(__LINE__, "Value does not exist in enumerated type.");
}

CG::Expr* stringExpr(char const* text, char const* name) {
    Ublk_CodeCtor_Impl* cc = requireActiveCodeCtor();
    CG::FixptConstructionFacade* f = cc->facade();
    // The flag tells the factory whether the constant has a name, and internName keeps a missing
    // name null; the two must agree. The same pair is used for the other named constants.
    CG::StringConst* c = cc->constFactory(name != nullptr)
                             .stringConst(cg_string_create(f->context(), text), internName(f->context(), name));
    return f->constE(c);
}

// A value's representation and the count of the shared pointer to it
// share one block: the representation first, the count right after it.
// The block goes back when the count does, so the deleter has nothing to
// free (the representation is plain data).
using Rep = Ublk_Value_Impl::SharedRepresentation;
// Rounds the size up to a multiple of 8, so the count behind the representation starts at an
// offset of whole 8 bytes: 20 becomes 27 & ~7 = 24, and 24 stays 24.
constexpr std::size_t kRepBytes = (sizeof(Rep) + 7) & ~std::size_t(7);

// Must stay empty. The default deleter would call delete on memory that came from cachedAlloc and
// that InRepBlock::deallocate gives back.
struct KeepRep {
    void operator()(Rep*) const noexcept {}
};

// An allocator that owns no memory and only knows one block obtained beforehand. The shared
// pointer asks it for room for its count and is given the tail of that block, so one cachedAlloc
// serves both objects.
template <class T>
struct InRepBlock {
    using value_type = T;
    explicit InRepBlock(void* b) : block(b) {}
    // shared_ptr converts the allocator it is given into one for its own count type. The block
    // pointer has to survive that, since it decides both where the count goes and what is freed.
    template <class U>
    InRepBlock(InRepBlock<U> const& o) : block(o.block) {}
    T* allocate(std::size_t n);
    void deallocate(T*, std::size_t) noexcept;
    template <class U>
    bool operator==(InRepBlock<U> const& o) const {
        // Allocators are equal when they stand for the same block, because memory taken through
        // one may then be returned through the other.
        return block == o.block;
    }
    template <class U>
    bool operator!=(InRepBlock<U> const& o) const {
        return block != o.block;
    }
    // Start of the whole block, where the representation lies. allocate() adds the offset of the
    // count, and deallocate() frees from here.
    void* block;
};

using RepCount = boost::detail::sp_counted_impl_pda<Rep*, KeepRep, InRepBlock<Rep>>;
// Size of the whole block. RepCount names the type Boost uses for a count with a deleter and an
// allocator, and it must match the arguments given to fRep in the constructor. With 24 bytes of
// representation and a count of 48, the block has 72 bytes and the count starts at byte 24.
constexpr std::size_t kRepBlockBytes = kRepBytes + sizeof(RepCount);

// Hands out the same address on every call, so a second live allocation would overwrite the count.
// The size test stops a count type larger than the reserved tail from running past the block.
template <class T>
T* InRepBlock<T>::allocate(std::size_t n) {
    // the shared pointer asks for its count once, of the count's type
    if (n * sizeof(T) > sizeof(RepCount)) throw std::bad_alloc();
    return reinterpret_cast<T*>(static_cast<char*>(block) + kRepBytes);
}

// Runs when the count itself is destroyed, after the last shared pointer is gone, and frees the
// representation along with it. Both arguments are ignored because the block starts before the
// count. The size must equal the one passed to cachedAlloc.
template <class T>
void InRepBlock<T>::deallocate(T*, std::size_t) noexcept {
    cachedFree(block, kRepBlockBytes);
}

}  // namespace

// ---------------------------------------------------------------- representation

Ublk_Value_Impl::Ublk_Value_Impl(CG::Expr* e) : Ublk_Value_Impl(requireActiveCodeCtor(), e) {}

Ublk_Value_Impl::Ublk_Value_Impl(Ublk_CodeCtor_Impl* codeCtor, CG::Expr* e) {
    // Both checks precede the allocation, so a refused value leaves no block behind.
    if (!codeCtor) fail(__LINE__, "A value needs a code constructor; none was given.");
    if (!e) fail(__LINE__, "A value cannot be made from a null expression.");
    void* block = cachedAlloc(kRepBlockBytes);
    // The representation is constructed at the start of the block, and the allocator then places
    // the count behind it. From here on fRep owns the block, and no other code may free it.
    fRep = boost::shared_ptr<SharedRepresentation>(new (block) SharedRepresentation{codeCtor, e, false}, KeepRep(),
                                                   InRepBlock<SharedRepresentation>(block));
    // Gives the expression its type within this code constructor; type() later reads it directly
    // from the expression.
    codeCtor->propagateType(e);
}

// Reads what the reference refers to, and stays with the reference's own code constructor
// whichever one is active.
Ublk_Value_Impl::Ublk_Value_Impl(Ublk_Reference_Impl const& reference)
    : Ublk_Value_Impl(reference.getCodeCtor(), reference.derefE()) {}

Ublk_Value_Impl Ublk_Value_Impl::boundTo(Ublk_CodeCtor_Impl* codeCtor) const {
    // With the same code constructor the result is a copy sharing this representation. Otherwise
    // it gets a representation of its own, and this value stays bound where it was.
    if (getCodeCtor() == codeCtor) return *this;
    return Ublk_Value_Impl(codeCtor, getExpr());
}

// Reports the use of a value whose representation was dropped by releaseCGExpr.
void Ublk_Value_Impl::refuseReleased() { fail(__LINE__, "The value has been released."); }

// Gives a clone even to the sole holder, so the value's own expression stays unused. The clone is
// made by the facade of the value's code constructor, not of the active one.
CG::Expr* Ublk_Value_Impl::cloneExpr() const {
    SharedRepresentation& r = rep();
    return r.codeCtor->facade()->cloneE(r.expr);
}

// Moves the expression out and leaves this value empty; other copies keep working. With three
// copies released in turn, the first two callers get clones, and the last, at a use count of 1,
// gets the result of getExpr().
CG::Expr* Ublk_Value_Impl::releaseCGExpr() {
    SharedRepresentation& r = rep();
    // a copy still holds the representation and may hand out the
    // expression itself later: this caller gets a clone
    CG::Expr* e = fRep.use_count() == 1 ? getExpr() : r.codeCtor->facade()->cloneE(r.expr);
    // Has to follow the line above: both branches read the representation, and for the last holder
    // this reset frees the block that r refers to.
    fRep.reset();
    return e;
}

// Recognises one shape only, a dereference applied directly to a variable. A sum or any other
// expression gives null, which means that the value is not a plain variable and is no error.
CG::Var* Ublk_Value_Impl::var() const {
    CG::DerefExpr* d = CG::DerefExpr::cast(getRawExpr());
    CG::VarExpr* v = d ? CG::VarExpr::cast(d->operand()) : nullptr;
    return v ? v->var() : nullptr;
}

// Looks at the raw expression, so asking for the type does not hand the expression out.
Ublk_Type_Impl Ublk_Value_Impl::type() const { return Ublk_Type_Impl(getRawExpr()->type()); }

// ---------------------------------------------------------------- constants

namespace {
// A literal is a scalar expanded to its type; one for a dynamic matrix is
// refused before its constant is made (a named one would be declared).
void requireStaticLiteralType(Ublk_Type_Impl const& type) {
    if (type.isDynamicMatrix()) fail(__LINE__, "allowScalarToDynamicExpansion || !destinationType.isDynamicMatrix()");
}
}  // namespace

// Chooses the constant by the kind of the scalar type, then spreads it over a matrix type. The
// value 3 for a 2 by 2 integer matrix becomes one scalar constant 3 and a MATRIX_EXPAND to 2 by 2.
// The constant is made by the type's code constructor, but the value around it binds to the active
// one, so one must be active.
Ublk_Value_Impl Ublk_Value_Impl::fromDataValue(Ublk_Type_Impl const& type, FXP::DataValue const& value,
                                               char const* name) {
    requireStaticLiteralType(type);
    // A real number given for a complex type becomes the real part. The zero may be a plain 32-bit
    // integer, since complexConstant converts both parts to the scalar type.
    if (type.isComplex()) {
        int32_t zero = 0;
        return complexConstant(type, value, FXP::DataValue::fromCompact(FXP::DataType::intT(true, 32), &zero), name);
    }
    Ublk_CodeCtor_Impl* cc = type.getCodeCtor();
    CG::FixptConstructionFacade* f = cc->facade();
    CG::String* n = internName(f->context(), name);
    // The constant is made in the scalar type with its renamings removed. The expansion at the end
    // takes its element type from the literal, so a matrix literal has the unrenamed element type
    // too.
    Ublk_Type_Impl s = literalScalarType(type);
    CG::ConstFactory& factory = cc->constFactory(name != nullptr);
    CG::Type* st = s.getType();
    CG::Const* c = nullptr;
    if (CG::QuasiNumericType* q = CG::QuasiNumericType::cast(st)) {
        // converted once, by the constant's factory, as constants are
        c = factory.quasiNumericConst(q, value, n, &CG::ConstFactory::defaultMathMode, constantPredicate());
    } else if (CG::EnumType* e = CG::EnumType::cast(st)) {
        // An enum literal needs the value of an existing element; enumIndex refuses any other
        // number.
        c = factory.enumConst(e, enumIndex(value, e), n, constantPredicate());
    } else if (CG::StructType::isa(st)) {
        // One number cannot describe several fields, so only zero has a meaning for a structure.
        if (!value.isZero()) fail(__LINE__, "cannot create non-zero structure value");
        c = factory.createConst0(st);
    } else if (CG::PointerType::isa(st)) {
        if (!value.isZero()) fail(__LINE__, "cannot create non-NULL literal pointer value");
        c = factory.nullConst(st, nullptr);
    } else {
        // Since this does not return, c is set on every path that goes on.
        fail(__LINE__, "Constructing a Value of this type is not supported.");
    }
    // a scalar literal is its own value: no copy to drop
    Ublk_Value_Impl literal(f->constE(c));
    if (!type.isMatrix()) return literal;
    // No expansion to a dynamic type can be asked for here, because requireStaticLiteralType has
    // already refused such types.
    return literal.expandScalarTo(type, false);
}

// Short route to an unnamed literal of c in the type of v, without building type objects or a
// value. Null means that the route does not apply, because v is not of a plain numeric type or no
// code constructor is active; the caller then has to take another way.
CG::Expr* scalarLiteralFor(Ublk_Value_Impl const& v, Ublk_Constant_Impl const& c, Ublk_CodeCtor_Impl*& owner) {
    // a numeric scalar type is its own scalar and literal type: not a
    // matrix, complex, pointer or renamed type
    CG::QuasiNumericType* q = CG::QuasiNumericType::cast(v.getRawExpr()->type());
    Ublk_CodeCtor_Impl* cc = Ublk_CodeCtor_Impl::getActiveCodeCtor();
    if (!q || !cc) return nullptr;
    CG::Const* k = cc->constFactory(false).quasiNumericConst(q, c.getFXPDataValue(), nullptr,
                                                              &CG::ConstFactory::defaultMathMode, constantPredicate());
    CG::Expr* e = cc->facade()->constE(k);
    // typed as the literal's value would be
    cc->propagateType(e);
    // Written only on success, so the caller's pointer is untouched when null is returned.
    owner = cc;
    return e;
}

// Converts both parts to the one scalar type of the literal and makes a single complex constant of
// them. A matrix type gets that constant expanded to its shape, while for a scalar type
// expandScalarTo returns it as it is.
Ublk_Value_Impl Ublk_Value_Impl::complexConstant(Ublk_Type_Impl const& type, FXP::DataValue const& re,
                                                 FXP::DataValue const& im, char const* name) {
    requireStaticLiteralType(type);
    Ublk_Type_Impl s = type.scalarType();
    FXP::DataValue r = convertTo(re, s);
    FXP::DataValue i = convertTo(im, s);
    CG::ComplexType* ct = CG::ComplexType::cast(complex(s).getType());
    Ublk_CodeCtor_Impl* cc = type.getCodeCtor();
    CG::FixptConstructionFacade* f = cc->facade();
    CG::Const* c =
        cc->constFactory(name != nullptr).complexConst(ct, r, i, internName(f->context(), name), constantPredicate());
    return Ublk_Value_Impl(f->constE(c)).expandScalarTo(type, false);
}

// Builds one constant holding all the elements, constants[i] becoming element i in the matrix's
// own numbering. A matrix type fixes the shape, so 2 by 3 needs a count of 6; with a scalar type
// the result is a vector of count elements.
Ublk_Value_Impl Ublk_Value_Impl::matrixConstant(Ublk_Type_Impl const& type, Ublk_Constant_Impl const* const* constants,
                                                unsigned int count, char const* name) {
    // A null array is accepted together with a count of 0; the width check below then decides
    // whether the type allows no elements.
    if (count > 0 && !constants)
        fail(__LINE__, ("The matrix literal has no array of constants (count " + std::to_string(count) + ").").c_str());
    Ublk_Type_Impl s = literalScalarType(type);
    // A given matrix type keeps its dimensions and only takes the unrenamed element type.
    Ublk_Type_Impl m = type.isMatrix() ? type.withElementTypeOf(s) : vectorOf(s, count, FIXED_DIMS_MODE);
    // the full count: a type of 2^32 elements must not pass as 0
    CG::Size64 const width = m.staticNumElements();
    // An unknown width is refused before raw() is read. The unsigned count fits in 64 signed bits,
    // so the cast cannot change it.
    if (!width.isKnown() || width.raw() != static_cast<int64_t>(count)) fail(__LINE__, "realMatrixType.staticWidth() == numElements");
    // a dynamic matrix of that many elements at most has no fixed layout
    CG::StaticMatrixType* sm = CG::StaticMatrixType::cast(m.getType());
    if (!sm) fail(__LINE__, "A matrix literal needs a static matrix type.");
    Ublk_CodeCtor_Impl* cc = type.getCodeCtor();
    CG::FixptConstructionFacade* f = cc->facade();
    CG::ValueFactory values(f->context(), &f->pool());
    CG::StaticMatrixValueCG* mv = values.matrixValueCG(sm);
    CG::Type* st = s.getType();
    for (unsigned int i = 0; i < count; ++i) {
        // Checked as the elements are filled in. The constant is created only after the loop, so a
        // null entry leaves no half-filled constant behind.
        if (!constants[i])
            fail(__LINE__, ("Constant " + std::to_string(i + 1) + " of the matrix literal is null.").c_str());
        FXP::DataValue const& d = constants[i]->getFXPDataValue();
        CG::Value* element = nullptr;
        // Numbers are converted to the element type and enum values are turned into element
        // indices. Structures and pointers are refused here even when zero, unlike in
        // fromDataValue.
        if (CG::QuasiNumericType::isa(st))
            element = values.quasiNumericValueRef(st, convertTo(d, s));
        else if (CG::EnumType* e = CG::EnumType::cast(st))
            element = values.enumValueRef(st, enumIndex(d, e));
        else
            fail(__LINE__, "Constructing a Value of this type is not supported.");
        mv->setElement(CG::Size64(static_cast<int64_t>(i)), element);
    }
    CG::Const* c =
        cc->constFactory(name != nullptr).createConst(mv, internName(f->context(), name), constantPredicate());
    return Ublk_Value_Impl(f->constE(c));
}

// Reads bytes as one value in the layout given by the type's fixed-point properties, so bytes must
// point to a complete value of that layout. The type serves only for these properties, and the
// result is not expanded to a matrix shape.
Ublk_Value_Impl Ublk_Value_Impl::fixedPointConstant(Ublk_Type_Impl const& type, void const* bytes, char const* name) {
    Ublk_CodeCtor_Impl* cc = requireActiveCodeCtor();
    FXP::DataValue d = FXP::DataValue::fromCompact(FXP::DataType(bytesProperties(type)), bytes);
    return Ublk_Value_Impl(cc->facade()->constE(cc->ublkQuasiNumericC(d, name)));
}

// The literal is read exactly as the constant of its C type reads it.
#define KIV_VALUE_LITERAL(T)                                                            \
    Ublk_Value_Impl::Ublk_Value_Impl(Ublk_Type_Impl const& type, T v, char const* name) \
        : Ublk_Value_Impl(fromDataValue(type, Ublk_Constant_Impl(v).getFXPDataValue(), name)) {}
// One overload per C type, so that a number reaches Ublk_Constant_Impl without an implicit
// conversion on the way. The byte 200 stays 200 as unsigned char, but is already -56 when it
// arrives as signed char. Conversion to the literal's own type follows later, in fromDataValue.
KIV_VALUE_LITERAL(signed char)
KIV_VALUE_LITERAL(char)
KIV_VALUE_LITERAL(unsigned char)
KIV_VALUE_LITERAL(short)
KIV_VALUE_LITERAL(unsigned short)
KIV_VALUE_LITERAL(int)
KIV_VALUE_LITERAL(unsigned int)
KIV_VALUE_LITERAL(long)
KIV_VALUE_LITERAL(unsigned long)
KIV_VALUE_LITERAL(long long)
KIV_VALUE_LITERAL(unsigned long long)
KIV_VALUE_LITERAL(float)
KIV_VALUE_LITERAL(double)
KIV_VALUE_LITERAL(bool)
#undef KIV_VALUE_LITERAL

Ublk_Value_Impl::Ublk_Value_Impl(Ublk_Type_Impl const& type, Ublk_Constant_Impl const& constant, char const* name)
    : Ublk_Value_Impl(fromDataValue(type, constant.getFXPDataValue(), name)) {}

// The type and the count decide the shape; matrixConstant explains how, and also refuses null
// entries.
Ublk_Value_Impl::Ublk_Value_Impl(Ublk_Type_Impl const& type, Ublk_Constant_Impl const* const* constants,
                                 unsigned int count, char const* name)
    : Ublk_Value_Impl(matrixConstant(type, constants, count, name)) {}

Ublk_Value_Impl::Ublk_Value_Impl(Ublk_Type_Impl const& type, std::vector<Ublk_Constant_Impl> const& constants,
                                 char const* name)
    : Ublk_Value_Impl(matrixConstant(type, constants, name)) {}

Ublk_Value_Impl Ublk_Value_Impl::matrixConstant(Ublk_Type_Impl const& type,
                                                std::vector<Ublk_Constant_Impl> const& constants, char const* name) {
    // The pointers refer to the caller's vector and are used only during this call, while the
    // constants are certain to exist.
    std::vector<Ublk_Constant_Impl const*> pointers;
    pointers.reserve(constants.size());
    for (Ublk_Constant_Impl const& c : constants) pointers.push_back(&c);
    // an empty list is a null array of no elements
    return matrixConstant(type, pointers.empty() ? nullptr : pointers.data(),
                          static_cast<unsigned int>(pointers.size()), name);
}

// Has no type argument: the expression comes from a string constant made in the active code
// constructor.
Ublk_Value_Impl::Ublk_Value_Impl(char const* text, char const* name) : Ublk_Value_Impl(stringExpr(text, name)) {}

// A pointer to an object type selects this overload and not the bool one, since C++ ranks the
// conversion to void pointer above the one to bool. The bytes are then read in the fixed-point
// layout of the type.
Ublk_Value_Impl::Ublk_Value_Impl(Ublk_Type_Impl const& type, void const* bytes, char const* name)
    : Ublk_Value_Impl(fixedPointConstant(type, bytes, name)) {}

Ublk_Value_Impl Ublk_Value_Impl::fromFxpValue(Ublk_Type_Impl const& type, void const* bytes, char const* name) {
    return Ublk_Value_Impl(type, bytes, name);
}

// ---------------------------------------------------------------- shapes

Ublk_Value_Impl Ublk_Value_Impl::expandScalarTo(Ublk_Type_Impl const& destinationType,
                                                bool allowScalarToDynamicExpansion) const {
    // A scalar destination needs no expansion, and a value that is already a matrix is returned as
    // it is, without comparing the two shapes.
    if (!destinationType.isMatrix()) return *this;
    Ublk_Type_Impl own = type();
    if (own.isMatrix()) return *this;
    CG::FixptConstructionFacade* f = facade();
    // The target shape depends on the destination: a static type gives its own dimensions, an
    // unsized one gives 1 in each dimension, and a dynamic one is refused unless the caller allows
    // it. The element type is that of this value in every case, so a double expanded to a 2 by 3
    // integer type becomes 2 by 3 doubles.
    bool const dynamic = destinationType.isDynamicMatrix();
    CG::Type* target = nullptr;
    if (!dynamic && !destinationType.isUnsizedMatrix()) {
        target = destinationType.withElementTypeOf(own).getType();
    } else if (dynamic && !allowScalarToDynamicExpansion) {
        fail(__LINE__, "allowScalarToDynamicExpansion || !destinationType.isDynamicMatrix()");
    } else if (!dynamic) {
        target = f->staticSingletonMatrixT(own.getType(), destinationType.ndims());
    } else {
        // one element where the size varies at run time, the fixed size
        // elsewhere
        CG::DynamicMatrixType* d = CG::DynamicMatrixType::cast(destinationType.getType());
        unsigned const n = d->numDimensions();
        ScratchArray<CG::Size64> sizes(f->pool(), n);
        // For a type of 3 rows and a varying number of columns the sizes become 3 and 1.
        for (unsigned i = 0; i < n; ++i) sizes[i] = d->isDynamicDimension(i) ? CG::Size64(1) : d->dimension(i);
        target = f->staticMatrixT(own.getType(), sizes.data(), n);
    }
    // The expression is taken only here, after the refusal above, so a refused expansion leaves
    // the value as it was.
    return Ublk_Value_Impl(f->unaryE(CG::OP::MATRIX_EXPAND, getExpr(), target));
}

Ublk_Value_Impl Ublk_Value_Impl::dynamicFill(Ublk_Type_Impl const& destinationType, Ublk_Value_Impl const& size,
                                             Ublk_Value_Impl const& scalar) {
    Ublk_Type_Impl own = scalar.type();
    // There is nothing to fill for a scalar destination, and a matrix is passed on unchanged; size
    // is not used in either case.
    if (!destinationType.isMatrix() || own.isMatrix()) return scalar;
    // Taken in separate statements because C++ leaves the order of function arguments open. This
    // way the size's expression is always taken before the scalar's.
    CG::Expr* sizeExpr = size.getExpr();
    CG::Expr* scalarExpr = scalar.getExpr();
    return Ublk_Value_Impl(scalar.facade()->nodeFactory().matrixExpandExpr(
        scalarExpr, sizeExpr, destinationType.withElementTypeOf(own).getType()));
}

// ---------------------------------------------------------------- accessors

Ublk_Value_Impl::Index::Index(Ublk_Constant_Impl const& c) : fValue(Ublk_Type_Impl::sizeType(), c, nullptr) {}

namespace {

// The value of an integer constant expression, when e is one that fits in
// 64 signed bits.
bool integerConstant(CG::Expr* e, int64_t& out) {
    // False means that the value is not known now and is no error. Anything but a constant of
    // integer type ends that way, including a floating-point constant such as 2.0.
    CG::ConstExpr* c = CG::ConstExpr::cast(e);
    CG::QuasiNumericConst* q = c ? CG::QuasiNumericConst::cast(c->constant()) : nullptr;
    if (!q) return false;
    CG::Type* t = q->type();
    while (cg_type_is_renamed(t)) t = cg_type_unrenamed_type(t);
    CG::IntegerType* i = CG::IntegerType::cast(t);
    if (!i) return false;
    uint64_t bits = q->bits();
    int const n = i->numBits();
    // Extends an n-bit pattern to 64 bits. For a signed 8-bit 0xFE the mask is 0xFF, bit 7 is set
    // and the upper bits are filled, which gives -2; unsigned, it stays 254. The test for n < 64
    // also keeps the shift by n defined.
    if (n < 64) {
        uint64_t const mask = (uint64_t(1) << n) - 1;
        bits &= mask;
        if (i->isSigned() && ((bits >> (n - 1)) & 1u)) bits |= ~mask;
    } else if (!i->isSigned() && (bits >> 63)) {
        // An unsigned 64-bit number from 2^63 up would turn negative in the cast below, so it
        // counts as unknown.
        return false;
    }
    out = static_cast<int64_t>(bits);
    return true;
}

// The size of dimension i when it is fixed and a plain known number.
bool staticDimension(CG::MatrixType const* m, unsigned i, int64_t& out) {
    if (CG::DynamicMatrixType::isa(m) && m->isDynamicDimension(i)) return false;
    CG::Size64 const s = m->dimension(i);
    // Both tests are needed: the dimension must be written as a plain size and not as a symbolic
    // expression, and that size must be known.
    if (!m->symbolicDimension(i)->isSize64() || !s.isKnown()) return false;
    out = s.raw();
    return true;
}

// The number of elements when every dimension is static.
bool staticCount(CG::MatrixType const* m, int64_t& out) {
    // A single varying dimension makes the count unknown, because the number of elements stated by
    // such a type is not the number present at run time.
    for (unsigned i = 0; i < m->numDimensions(); ++i)
        if (CG::DynamicMatrixType::isa(m) && m->isDynamicDimension(i)) return false;
    CG::Size64 const n = m->numElements();
    if (!n.isKnown()) return false;
    out = n.raw();
    return true;
}

}  // namespace

// Refuses only what is certainly wrong when the code is built; an index known only at run time
// passes unchecked. For a 3 by 4 matrix the pair (3, 0) is refused, as is the single index 12,
// while 11 is accepted. The type must already be known to be a matrix, since m is used without a
// test.
void Ublk_Value_Impl::checkSubscript(char const* source, Ublk_Type_Impl const& matrix,
                                     Ublk_Value_Impl const* const* indices, unsigned int count) {
    CG::MatrixType const* m = CG::MatrixType::cast(matrix.getType());
    unsigned const n = m->numDimensions();
    if (count > n) {
        std::string const text = "A matrix of " + std::to_string(n) + " dimensions takes at most " +
                                 std::to_string(n) + " indices; " + std::to_string(count) + " were given.";
        client_assertion_failed(source, __LINE__, text.c_str());
    }
    // With fewer indices than dimensions the last one spans the dimensions
    // left; only one index alone is known to count all the elements.
    unsigned const perDimension = count == n ? count : (count > 1 ? count - 1 : 0);
    // A matrix of three dimensions with two indices has perDimension 1: the first index is checked
    // against dimension 1, and the second, which spans the other two, is not checked. With a
    // single index the count == 1 branch compares against all elements instead.
    for (unsigned int i = 0; i < count; ++i) {
        int64_t v = 0;
        int64_t size = 0;
        // Looks at the raw expression, so that checking an index does not hand it out.
        if (!integerConstant(indices[i]->getRawExpr(), v)) continue;
        // Messages number the indices from 1, whereas the index values themselves start at 0.
        std::string const index = "Index " + std::to_string(i + 1) + " (value " + std::to_string(v) + ")";
        if (count == 1) {
            if (staticCount(m, size) && (v < 0 || v >= size)) {
                std::string const text =
                    index + " is outside the " + std::to_string(size) + " elements of the matrix.";
                client_assertion_failed(source, __LINE__, text.c_str());
            }
        } else if (i < perDimension && staticDimension(m, i, size) && (v < 0 || v >= size)) {
            std::string const text = index + " is outside dimension " + std::to_string(i + 1) + " of size " +
                                     std::to_string(size) + ".";
            client_assertion_failed(source, __LINE__, text.c_str());
        }
    }
}

// All the index operators end here. A value that is neither matrix nor pointer is returned
// unchanged, whatever the indices are, before any of them is looked at.
Ublk_Value_Impl Ublk_Value_Impl::subscript(Ublk_Value_Impl const* const* indices, unsigned int count) const {
    Ublk_Type_Impl own = type();
    if (!own.isMatrix()) {
        if (own.isPointer())
            fail(__LINE__, "Accessing a matrix through a pointer to its first element is not supported.");
        return *this;
    }
    if (count > 0 && !indices)
        fail(__LINE__, ("The subscript has no array of indices (count " + std::to_string(count) + ").").c_str());
    // every index is checked before any expression is handed out, so a
    // refused subscript leaves all operands as they were
    Ublk_CodeCtor_Impl* codeCtor = getCodeCtor();
    for (unsigned int i = 0; i < count; ++i) {
        if (!indices[i]) fail(__LINE__, ("Index " + std::to_string(i + 1) + " of the subscript is null.").c_str());
        // The indices become operands of one node in this value's code constructor, so a value
        // bound to another one is refused. boundTo can rebind such a value beforehand.
        if (codeCtor != indices[i]->getCodeCtor()) fail(__LINE__, "codeCtor == indices[i]->getCodeCtor()");
    }
    checkSubscript(kSrc, own, indices, count);
    CG::FixptConstructionFacade* f = facade();
    ScratchArray<CG::Expr*> in(f->pool(), count);
    // The first expressions are taken here. All refusals of this method and of checkSubscript lie
    // above this line and have to stay there.
    for (unsigned int i = 0; i < count; ++i) in[i] = indices[i]->getExpr();
    CG::Expr* m = getExpr();
    return Ublk_Value_Impl(f->nodeFactory().matrixValExpr(m, in.data(), count, nullptr));
}

// Square brackets and a call with one index mean the same thing.
Ublk_Value_Impl Ublk_Value_Impl::operator[](Index const& i) const { return (*this)(i); }

Ublk_Value_Impl Ublk_Value_Impl::operator()(Index const& i) const {
    // The array points into the Index argument, which lives until the call has returned. An Index
    // made from a constant already holds a literal of the size type, so subscript sees only
    // values.
    Ublk_Value_Impl const* in[] = {&i.value()};
    return subscript(in, 1);
}

Ublk_Value_Impl Ublk_Value_Impl::operator()(Index const& i, Index const& j) const {
    Ublk_Value_Impl const* in[] = {&i.value(), &j.value()};
    return subscript(in, 2);
}

Ublk_Value_Impl Ublk_Value_Impl::operator()(Index const& i, Index const& j, Index const& k) const {
    Ublk_Value_Impl const* in[] = {&i.value(), &j.value(), &k.value()};
    return subscript(in, 3);
}

// A value that is not complex is its own real part, so the result shares this representation and
// no node is added.
Ublk_Value_Impl Ublk_Value_Impl::real() const {
    if (!type().isComplex()) return *this;
    return Ublk_Value_Impl(facade()->complexRealE(getExpr()));
}

Ublk_Value_Impl Ublk_Value_Impl::imag() const {
    Ublk_Type_Impl own = type();
    if (own.isComplex()) return Ublk_Value_Impl(facade()->complexImagE(getExpr()));
    // The zero of a real matrix needs the matrix's shape. A literal of a dynamic type is refused,
    // so a scalar zero is spread over the size that the matrix has at run time; the line below
    // handles types for which a zero literal can be made directly.
    if (own.isDynamicMatrix()) return dynamicFill(own, dynamicSize(), Ublk_Value_Impl(own.elementType(), 0, nullptr));
    return Ublk_Value_Impl(own, 0, nullptr);
}

// For all but dynamic matrices the size follows from the type alone. A dynamic matrix gets a node
// that reads its dimensions at run time.
Ublk_Value_Impl Ublk_Value_Impl::dynamicSize() const {
    Ublk_Type_Impl own = type();
    if (!own.isDynamicMatrix()) return own.staticSize();
    return Ublk_Value_Impl(facade()->nodeFactory().matrixDimsValExpr(getExpr(), nullptr));
}

// A scalar counts as one element and gives the literal 1. A matrix gets an element-count node,
// even if its size is static.
Ublk_Value_Impl Ublk_Value_Impl::dynamicWidth() const {
    if (!type().isMatrix()) return Ublk_Value_Impl(Ublk_Type_Impl::intType(), 1, nullptr);
    return Ublk_Value_Impl(facade()->nodeFactory().matrixNumelValExpr(getExpr()));
}

// ---------------------------------------------------------------- fields

Ublk_Value_Impl Ublk_Value_Impl::field(char const* name) const {
    return Ublk_FieldAccessProxy_Impl(type(), name).field(*this);
}

Ublk_Value_Impl Ublk_Value_Impl::field(Ublk_FieldAccessProxy_Impl const& aField) const {
    // A field proxy is valid only for the aggregate type it was made from. The overload taking a
    // name needs no such test, as it makes its proxy from this value's own type.
    if (type() != aField.getAggregateType()) fail(__LINE__, "type() == aField.getAggregateType()");
    return aField.field(*this);
}

}  // namespace KIV

// ---------------------------------------------------------------- C entries

using namespace KIV::barrier;
using KIV::Ublk_Value_Impl;

extern "C" {

// Pattern of the constructor entries: a null type is refused through arg(), a null name makes an
// unnamed literal, and any failure returns a null handle. A returned handle belongs to the caller
// and goes back through Ublk_Value_dtor. __func__ is passed from outside the lambda because inside
// it would name the lambda's call operator.
UBLK_API Ublk_Value* Ublk_Value_ctor_T_sc_c(Ublk_Type const* type, signed char v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_c_c(Ublk_Type const* type, char v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_uc_c(Ublk_Type const* type, unsigned char v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_s_c(Ublk_Type const* type, short v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_us_c(Ublk_Type const* type, unsigned short v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_i_c(Ublk_Type const* type, int v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_b_c(Ublk_Type const* type, int v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_ui_c(Ublk_Type const* type, unsigned int v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_l_c(Ublk_Type const* type, long v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_ul_c(Ublk_Type const* type, unsigned long v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
// int64_t is long on some platforms and long long on others; the cast selects the same constructor
// on all of them.
UBLK_API Ublk_Value* Ublk_Value_ctor_T_ll_c(Ublk_Type const* type, int64_t v, char const* name) {
    return newHandleEntry(__func__,
                          [&] { return Ublk_Value_Impl(arg(type, "type"), static_cast<long long>(v), name); });
}
// Cast for the same reason as in the signed entry above.
UBLK_API Ublk_Value* Ublk_Value_ctor_T_ull_c(Ublk_Type const* type, uint64_t v, char const* name) {
    return newHandleEntry(__func__,
                          [&] { return Ublk_Value_Impl(arg(type, "type"), static_cast<unsigned long long>(v), name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_f_c(Ublk_Type const* type, float v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
UBLK_API Ublk_Value* Ublk_Value_ctor_T_d_c(Ublk_Type const* type, double v, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), v, name); });
}
// If both handles are null, either may be the one named in the error, since C++ does not fix the
// order in which the arguments are evaluated.
UBLK_API Ublk_Value* Ublk_Value_ctor_T_C_d_c(Ublk_Type const* type, Ublk_Constant const* constant, char const* name) {
    return newHandleEntry(__func__,
                          [&] { return Ublk_Value_Impl(arg(type, "type"), arg(constant, "constant"), name); });
}
// The array is not passed through arg(), because null is valid with a count of 0. matrixConstant
// refuses it for other counts and reports a null element by its position.
UBLK_API Ublk_Value* Ublk_Value_ctor_T_C_sz_c(Ublk_Type const* type, Ublk_Constant const* const* constants,
                                             unsigned int count, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(type, "type"), constants, count, name); });
}
// Takes no type, and so depends on an active code constructor.
UBLK_API Ublk_Value* Ublk_Value_ctor_c_c(char const* text, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(text, name); });
}
// The new handle shares the representation of self, yet each handle needs its own Ublk_Value_dtor.
// While both exist, releasing one of them gives a clone.
UBLK_API Ublk_Value* Ublk_Value_cctor(Ublk_Value const* self) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(self, "self")); });
}
UBLK_API Ublk_Value* Ublk_Value_fromFxpValue_T_v(Ublk_Type const* type, void const* bytes, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl::fromFxpValue(arg(type, "type"), bytes, name); });
}
UBLK_API Ublk_Value* Ublk_Value_fromCGExpr(Ublk_cgExpr* expr) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl::fromCGExpr(expr); });
}
UBLK_API void Ublk_Value_dtor(Ublk_Value* self) { dtorEntry(self); }
// Null for a null or already released handle, without setting an error. The handle object survives
// the release and still has to go through Ublk_Value_dtor.
UBLK_API Ublk_cgExpr* Ublk_Value_releaseCGExpr(Ublk_Value* self) {
    return self && !self->isReleased() ? self->releaseCGExpr() : nullptr;
}
UBLK_API Ublk_Type* Ublk_Value_type(Ublk_Value const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").type(); });
}
// Returns 1 on success and 0 on failure. A null out is refused before self is looked at, because
// resultEntry checks it first.
UBLK_API int Ublk_Value_getCodeCtor(Ublk_Outer** out, Ublk_Value const* self) {
    return resultEntry(__func__, out, [&] { return arg(self, "self").getOuterCodeCtor(); });
}
// Only self passes through arg(). A null array or a null index is refused inside subscript, which
// can name the position of the index.
UBLK_API Ublk_Value* Ublk_Value_subscript_V_sz(Ublk_Value const* self, Ublk_Value const* const* indices,
                                              unsigned int count) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").subscript(indices, count); });
}
UBLK_API Ublk_Value* Ublk_Value_op_subscript_V(Ublk_Value const* self, Ublk_Value const* i) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")[arg(i, "i")]; });
}
// The constant turns into an Index and thereby into a literal of the size type, so this runs the
// same path as the entry taking a value.
UBLK_API Ublk_Value* Ublk_Value_op_subscript_C(Ublk_Value const* self, Ublk_Constant const* i) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")[arg(i, "i")]; });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V(Ublk_Value const* self, Ublk_Value const* i) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C(Ublk_Value const* self, Ublk_Constant const* i) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i")); });
}
// The endings V and C tell whether each index is a value or a constant. Index accepts both, so all
// the mixed forms with two indices reach the same operator.
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_V(Ublk_Value const* self, Ublk_Value const* i, Ublk_Value const* j) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_C(Ublk_Value const* self, Ublk_Value const* i, Ublk_Constant const* j) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_V(Ublk_Value const* self, Ublk_Constant const* i, Ublk_Value const* j) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_C(Ublk_Value const* self, Ublk_Constant const* i, Ublk_Constant const* j) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j")); });
}
// The eight forms with three indices differ only in their handle types and share one operator in
// the same way.
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_V_V(Ublk_Value const* self, Ublk_Value const* i, Ublk_Value const* j,
                                               Ublk_Value const* k) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j"), arg(k, "k")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_V_C(Ublk_Value const* self, Ublk_Value const* i, Ublk_Value const* j,
                                               Ublk_Constant const* k) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j"), arg(k, "k")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_C_V(Ublk_Value const* self, Ublk_Value const* i, Ublk_Constant const* j,
                                               Ublk_Value const* k) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j"), arg(k, "k")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_C_C(Ublk_Value const* self, Ublk_Value const* i, Ublk_Constant const* j,
                                               Ublk_Constant const* k) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j"), arg(k, "k")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_V_V(Ublk_Value const* self, Ublk_Constant const* i, Ublk_Value const* j,
                                               Ublk_Value const* k) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j"), arg(k, "k")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_V_C(Ublk_Value const* self, Ublk_Constant const* i, Ublk_Value const* j,
                                               Ublk_Constant const* k) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j"), arg(k, "k")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_C_V(Ublk_Value const* self, Ublk_Constant const* i,
                                               Ublk_Constant const* j, Ublk_Value const* k) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j"), arg(k, "k")); });
}
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_C_C(Ublk_Value const* self, Ublk_Constant const* i,
                                               Ublk_Constant const* j, Ublk_Constant const* k) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j"), arg(k, "k")); });
}
// For a value that is not complex, the new handle shares the representation of self.
UBLK_API Ublk_Value* Ublk_Value_real(Ublk_Value const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").real(); });
}
// For a real value this returns a new zero of the same shape, not a null handle.
UBLK_API Ublk_Value* Ublk_Value_imag(Ublk_Value const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").imag(); });
}
UBLK_API Ublk_Value* Ublk_Value_dynamicSize(Ublk_Value const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").dynamicSize(); });
}
UBLK_API Ublk_Value* Ublk_Value_dynamicWidth(Ublk_Value const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").dynamicWidth(); });
}
// Returns 1 when the text and expression were printed, and 0 when self is null or printing throws.
UBLK_API int Ublk_prettyPrint_V(Ublk_Value const* self, char const* text) {
    return statusEntry(__func__, [&] { cg_pp_expr_ez(arg(self, "self").getExpr(), text); });
}
// Builds a field proxy from the type of self on every call; the entry below reuses one that the
// caller already has.
UBLK_API Ublk_Value* Ublk_Value_field_c(Ublk_Value const* self, char const* name) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").field(name); });
}
// Fails when the proxy was made for an aggregate type other than that of self.
UBLK_API Ublk_Value* Ublk_Value_field_F(Ublk_Value const* self, Ublk_FieldAccessProxy const* aField) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").field(arg(aField, "field")); });
}
}
