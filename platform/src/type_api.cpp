/*
 * Offers two ways to make and query the types of a context: builder and factory classes, and
 * C-style functions. Both prepare their arguments, such as interned names and arrays of members or
 * dimensions, and hand them to the context, which gives back the type. The start functions for
 * matrices and structures return a builder on the heap; the add functions fill it, and the
 * matching end function makes the type and frees the builder. Some queries assert on a type of the
 * wrong kind, while others answer -1, 0, false or the type itself, so callers need to know which
 * they use.
 */
#include <cstring>
#include <memory>
#include <string>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_type_api.hpp"
#include "platform/fxp_block.hpp"

using namespace CG;

namespace {

char const kSrc[] = "platform\\cg_type_api";

// Containers wider than the target's largest integer are emulated by
// multi-word structures; beyond this width no container is made.
int const kMaxContainerBits = 65535;

// Null stays null and means no name, while an empty string is interned like other text.
String* str(CG_Ctx* ctx, char const* s) { return s ? ctx->internString(s) : nullptr; }

// Returns its argument so that a check can stand inside an expression, ahead of the first use of
// the pointer.
template <class T>
T* need(T* p, char const* what) {
    if (!p) client_assertion_failed(kSrc, __LINE__, what);
    return p;
}

}  // namespace

namespace CG {

// ---------------------------------------------------------------- builders

void StructTypeBuilder::addField(char const* name, Type* type, bool padding) {
    members.push_back(StructMember{str(ctx, name), need(type, "type != 0"), padding});
}

StructType* StructTypeBuilder::create(char const* name, char const* tag) {
    return ctx->structType(members.data(), static_cast<unsigned>(members.size()), str(ctx, name), scope,
                           str(ctx, tag), StructFlavor::Plain);
}

EnumTypeBuilder::EnumTypeBuilder(CG_Ctx* ctx, MemPool* pool, String* name, Scope* scope)
    : fCtx(ctx), fPool(pool), fName(name), fScope(scope) {}

// A base that is not an integer type gives null here, whereas TypeFactory::enumType asserts on it.
// Having no base at all is allowed and makes an enum for which isSizedEnum is false.
Type* EnumTypeBuilder::create() {
    IntegerType* base = nullptr;
    if (fBase) {
        base = IntegerType::cast(fBase);
        if (!base) return nullptr;
    }
    return fCtx->enumType(fElements.data(), static_cast<unsigned>(fElements.size()), base, fDefault, fAddPrefix,
                          fName, fScope);
}

void EnumTypeTools::markCEnum(Type* t) {
    if (EnumType* e = EnumType::cast(t)) e->fCEnum = true;
}

bool EnumTypeTools::isSizedEnum(Type* t) {
    EnumType* e = EnumType::cast(t);
    return e && e->baseType() != nullptr;
}

// An enum without a base type has no storage to lower to and is returned as it is, and so is a
// null fType. With fUseName, the storage type is wrapped in a renamed type, so the enum's name
// lives on over the integer.
Type* EnumTypeTools::LowerToStorage::lower() {
    if (!fType || !fType->baseType()) return fType;
    Type* storage = fType->baseType();
    if (fUseName && fType->declaredName())
        return fType->context()->renamedType(storage, fType->declaredName(), fType->scope());
    return storage;
}

void EnumTypeTools::LowerToStorage::createCanonicalConstants(Type* lowered) {
    if (!fType || !lowered) return;
    ConstFactory f(fType->context(), fType->scope());
    for (unsigned i = 0; i < fType->numElements(); ++i) {
        EnumTypeElement const& e = fType->element(i);
        String* n = e.name();
        if (fType->scope() && fType->scope()->lookupLocal(n)) continue;  // made by an earlier lowering
        // The value is passed as a 64-bit pattern with its sign extended: -1 becomes 64 one bits.
        f.quasiNumericBits(lowered, static_cast<uint64_t>(static_cast<int64_t>(e.value())), n);
    }
}

// ---------------------------------------------------------------- factory

TypeFactory::TypeFactory(Scope* scope) : fCtx(need(scope, "scope != 0")->context()), fScope(scope) {}

// A vector is a matrix with one dimension. The size goes in through createFromRaw and not through
// the Size64 constructor, which asserts on a negative n.
MatrixType* TypeFactory::colMajorVectorType(Type* base, int64_t n, char const* name) {
    Size64 s = Size64::createFromRaw(n);
    return matrixType(base, &s, 1, true, name);
}

MatrixType* TypeFactory::colMajorMatrixType(Type* base, Size64 const* sizes, unsigned n, char const* name) {
    return matrixType(base, sizes, n, true, name);
}

namespace {
// The plain sizes of a matrix as symbolic sizes, on the stack for the
// usual few dimensions.
class PlainSizes {
public:
    // Up to 8 dimensions use fInline; a ninth makes the constructor allocate the array. fSizes may
    // thus point into the object itself, which is why a plain copy would be wrong and copying is
    // deleted.
    PlainSizes(CG_Ctx* ctx, Size64 const* sizes, unsigned n) : fSizes(n <= kInline ? fInline : new SymbolicSize*[n]) {
        for (unsigned i = 0; i < n; ++i) {
            SymbolicSize* known = ctx->knownPlainSize(sizes[i]);
            fSizes[i] = known ? known : SymbolicSizeFactory(ctx).size64(sizes[i]);
        }
    }
    ~PlainSizes() {
        if (fSizes != fInline) delete[] fSizes;
    }
    PlainSizes(PlainSizes const&) = delete;
    PlainSizes& operator=(PlainSizes const&) = delete;
    // The array lives only as long as this object, which must therefore stay in scope until the
    // matrix has been made.
    SymbolicSize* const* data() const { return fSizes; }

private:
    static constexpr unsigned kInline = 8;
    SymbolicSize* fInline[kInline];
    SymbolicSize** fSizes;
};
}  // namespace

MatrixType* TypeFactory::matrixType(Type* base, Size64 const* sizes, unsigned n, bool colMajor, char const* name) {
    PlainSizes d(fCtx, sizes, n);
    return fCtx->matrixType(base, d.data(), nullptr, n, colMajor, false, str(fCtx, name), fScope);
}

MatrixType* TypeFactory::dynamicMatrixType(Type* base, Size64 const* bounds, bool const* dynamicDims, unsigned n,
                                           bool colMajor, char const* name) {
    PlainSizes d(fCtx, bounds, n);
    return fCtx->matrixType(base, d.data(), dynamicDims, n, colMajor, true, str(fCtx, name), fScope);
}

// Takes dimensions that are symbolic already, so names and expressions can be sizes too. The two
// unnamed flags have no effect.
MatrixType* TypeFactory::customStaticMatrixType(Type* base, SymbolicSize* const* dims, unsigned n, bool colMajor,
                                                char const* name, bool, bool) {
    return fCtx->matrixType(base, dims, nullptr, n, colMajor, false, str(fCtx, name), fScope);
}

MatrixType* TypeFactory::customDynamicMatrixType(Type* base, SymbolicSize* const* dims, bool const* dynamicDims,
                                                 unsigned n, bool colMajor, char const* name, bool, bool) {
    return fCtx->matrixType(base, dims, dynamicDims, n, colMajor, true, str(fCtx, name), fScope);
}

// The elements come as pointers but the context takes one contiguous array, so they are copied
// first; no pointer among them may be null.
Type* TypeFactory::enumType(EnumTypeElement const* const* elements, unsigned n, String* name, Type* base,
                            bool addPrefix, int defaultElement) {
    std::vector<EnumTypeElement> e;
    e.reserve(n);
    for (unsigned i = 0; i < n; ++i) e.push_back(*elements[i]);
    IntegerType* b = base ? need(IntegerType::cast(base), "CG::IntegerType::isa(base)") : nullptr;
    return fCtx->enumType(e.data(), n, b, defaultElement, addPrefix, name, fScope);
}

StructTypeBuilder TypeFactory::structTypeBuilder() {
    StructTypeBuilder b{fCtx, fScope, {}};
    return b;
}

// Makes an unnamed structure whose one member, chunks, is a column vector of unsigned 64-bit
// words. The number of words is rounded up: 65 bits give (65 + 63) / 64 = 2, and 128 bits also
// give 2. A container of no known width, for which cg_type_nbits answers -1, gets one word. The
// MultiWord flavor is what cg_type_is_multi_word_emul_type looks for later.
StructType* TypeFactory::multiWordTypeBuilder(Type* container) {
    int bits = cg_type_nbits(container);
    int words = bits <= 0 ? 1 : (bits + 63) / 64;
    Type* word = fCtx->integerType(false, 64);
    Type* chunk = colMajorVectorType(word, words, nullptr);
    StructMember m{fCtx->internString("chunks"), chunk, false};
    return fCtx->structType(&m, 1, nullptr, fScope, nullptr, StructFlavor::MultiWord);
}

// One matrix layer is taken off, no more. Then both forms of complex count, the complex type and
// the lowered structure.
bool TypeTools::isComplexOrComplexMatrix(Type* t) {
    if (MatrixType* m = MatrixType::cast(t)) t = m->base();
    return cg_type_is_complex_any(t);
}

bool CoreAnalysisFacade::isLoweredMultiWord(Type* t) { return cg_type_is_multi_word_emul_type(t); }

// Rebuilds a matrix over another base and keeps its dimensions, flags, layout, name and scope. For
// a type that is no matrix, the new base is itself the answer.
Type* replace_base_type(Type* t, Type* base) {
    MatrixType* m = MatrixType::cast(t);
    if (!m) return base;
    // A scratch array for the call below; it goes back to the pool with the same count once the
    // type is made.
    bool* dyn = m->context()->pool0().allocArray<bool>(m->numDimensions());
    for (unsigned i = 0; i < m->numDimensions(); ++i) dyn[i] = m->isDynamicDimension(i);
    Type* r = m->context()->matrixType(base, m->symbolicDimensions(), dyn, m->numDimensions(), m->isColumnMajor(),
                                       DynamicMatrixType::isa(m), m->declaredName(), m->scope());
    m->context()->pool0().freeArray(dyn, m->numDimensions());
    return r;
}

}  // namespace CG

// ---------------------------------------------------------------- C-style functions

CG_Ctx* cg_obj_ctx(Type const* t) { return need(t, "t != 0")->context(); }

// The same type, or one made the same way in another scope: the scope an
// unnamed layer was made in does not change what it is.
bool cg_type_equals_type(Type const* a, Type const* b) { return a == b || (a && b && typesStructurallyEqual(a, b, true)); }

// Treats any two enums as equal, also below matrices, complex types and pointers. Two unnamed 2 x
// 3 matrices over different enums are equal: kind, name and shape match, and the recursion then
// meets two enums. The enum test comes before the name test, because enums with different names
// would fail there. Structures are not entered, so two structure types are equal here only if they
// are the same object.
bool cg_type_equals_type_ignore_enums(Type const* a, Type const* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (EnumType::isa(a) && EnumType::isa(b)) return true;
    // Otherwise the two can differ only below a layer they share: the same
    // kind, name and parameters over elements equal in this sense.
    if (a->kind() != b->kind() || a->declaredName() != b->declaredName()) return false;
    auto* x = const_cast<Type*>(a);
    auto* y = const_cast<Type*>(b);
    if (MatrixType* m = MatrixType::cast(x)) {
        MatrixType* n = MatrixType::cast(y);
        return m->hasSameShape(n) && cg_type_equals_type_ignore_enums(m->base(), n->base());
    }
    if (ComplexType::isa(x)) return cg_type_equals_type_ignore_enums(ComplexType::cast(x)->base(), ComplexType::cast(y)->base());
    if (PointerType::isa(x)) return cg_type_equals_type_ignore_enums(PointerType::cast(x)->base(), PointerType::cast(y)->base());
    return false;
}

// True for a type with a declared name or of a leaf kind; an unnamed matrix, pointer or structure
// gives false.
bool cg_type_is_named(Type const* t) {
    if (!t) return false;
    if (t->declaredName()) return true;
    switch (t->kind()) {
        // the leaves are known by their own names
        case TypeKind::Boolean:
        case TypeKind::Char:
        case TypeKind::Double:
        case TypeKind::Single:
        case TypeKind::SignedInt:
        case TypeKind::UnsignedInt:
        case TypeKind::QSCInt:
        case TypeKind::FixedPoint:
        case TypeKind::Void:
        case TypeKind::String:
        case TypeKind::Untyped:
        case TypeKind::Error: return true;
        default: return false;
    }
}

bool cg_type_is_void(Type const* t) { return t && t->kind() == TypeKind::Void; }
bool cg_type_is_bool(Type const* t) { return BoolType::isa(t); }
bool cg_type_is_struct(Type const* t) { return StructType::isa(t); }
bool cg_type_is_pointer(Type const* t) { return PointerType::isa(t); }
bool cg_type_is_renamed(Type const* t) { return RenamedType::isa(t); }
// Takes off one renamed layer, not a whole chain of them.
Type* cg_type_unrenamed_type(Type* t) { return RenamedType::isa(t) ? RenamedType::cast(t)->renamed() : t; }
Type* cg_type_plain_type(Type* t) { return t; }

Type* cg_type_numeric(CG_Ctx* ctx, int isSigned, int bits) { return ctx->integerType(isSigned != 0, bits); }
Type* cg_type_numeric_container_type(CG_Ctx* ctx, int isSigned, int bits) {
    return ctx->integerType(isSigned != 0, bits, true);
}

// The answer -1 covers both a type that is no integer and an unsigned one, so this and
// cg_type_unsigned_nbits also serve as tests of signedness.
int cg_type_signed_nbits(Type const* t) {
    auto* i = IntegerType::cast(const_cast<Type*>(t));
    return i && i->isSigned() ? i->numBits() : -1;
}

int cg_type_unsigned_nbits(Type const* t) {
    auto* i = IntegerType::cast(const_cast<Type*>(t));
    return i && !i->isSigned() ? i->numBits() : -1;
}

int cg_type_nbits(Type const* t) {
    auto* x = const_cast<Type*>(t);
    if (auto* i = IntegerType::cast(x)) return i->numBits();
    if (BoolType::isa(x)) return 1;
    if (auto* f = FloatType::cast(x)) return f->isDouble() ? 64 : 32;
    // This is the word length, not the width of the container: a 12-bit word counts as 12 even if
    // it is kept in 16 bits.
    if (auto* p = FixptType::cast(x)) return p->prop().wordLength;
    return -1;
}

Type* cg_type_fixed_point_create_from_dtprop(CG_Ctx* ctx, String* name, Scope* scope, fxpDataTypeProp const* prop) {
    need(prop, "prop != 0");
    // Double, single and boolean modes stand for a built-in type, so name and scope go unused for
    // them. A scaled double is not among these cases and reaches fixptType, unlike in
    // fpir_DtProp2ContainerCgType, which maps it to double.
    switch (prop->dataTypeMode) {
        case FXP_DT_DOUBLE: return cg_ctx_type(ctx, CG_DOUBLE);
        case FXP_DT_SINGLE: return cg_ctx_type(ctx, CG_SINGLE);
        case FXP_DT_BOOLEAN: return cg_ctx_type(ctx, CG_BOOLEAN);
        default: break;
    }
    return ctx->fixptType(*prop, name, scope);
}

Type* cg_type_fixed_point_from_params(CG_Ctx* ctx, String* name, Scope* scope, FXP::DataType const* params) {
    need(params, "params != 0");
    return cg_type_fixed_point_create_from_dtprop(ctx, name, scope, &params->prop());
}

Type* cg_type_fixed_point_base(Type* t) {
    auto* f = FixptType::cast(t);
    return f ? f->container() : t;
}

// buf must have room for CG_FXP_NAME_MAX characters, as its size is not passed in.
void cg_type_fixed_point_name_from_properties(char* buf, bool isSigned, int wordLength, double bias, double slope,
                                              int fixedExponent, bool isScaledDouble) {
    if (!buf) return;
    fxpDataTypeProp p{FXP_DT_FIXED, isSigned ? 1 : 0, wordLength, fixedExponent, slope, bias};
    char name[CG_FXP_NAME_MAX];
    fxpDataTypeNameCreate(name, sizeof name, nullptr, &p);
    if (!isScaledDouble) {
        std::snprintf(buf, CG_FXP_NAME_MAX, "%s", name);
        return;
    }
    // a scaled double has the scaling of its word but no integer form
    char const* rest = std::strncmp(name, "sfix", 4) == 0 || std::strncmp(name, "ufix", 4) == 0 ? name + 4 : nullptr;
    // For a signed type, the name sfix12_En3 becomes flts12_En3, with the part after the prefix
    // kept. A name without either prefix, such as int16, has no such part to keep and gives flts
    // with the word length: flts16.
    if (rest)
        std::snprintf(buf, CG_FXP_NAME_MAX, "%s%s", isSigned ? "flts" : "fltu", rest);
    else
        std::snprintf(buf, CG_FXP_NAME_MAX, "%s%d", isSigned ? "flts" : "fltu", wordLength);
}

int cg_type_fixed_point_nbits(Type const* t) {
    auto* f = FixptType::cast(const_cast<Type*>(t));
    return f ? f->prop().wordLength : -1;
}

// props is written only on success; when the answer is false it holds what it held before.
bool cg_type_try_2_fxpDtpProp(fxpDataTypeProp* props, Type const* t) {
    auto* q = QuasiNumericType::cast(const_cast<Type*>(t));
    if (!q || !props) return false;
    *props = q->fxpProp();
    return true;
}

Type* fpir_DtProp2ContainerCgType(CG_Ctx* ctx, fxpDataTypeProp const* prop) {
    need(prop, "prop != 0");
    switch (prop->dataTypeMode) {
        case FXP_DT_SCALED_DOUBLE:
        case FXP_DT_DOUBLE: return cg_ctx_type(ctx, CG_DOUBLE);
        case FXP_DT_SINGLE: return cg_ctx_type(ctx, CG_SINGLE);
        case FXP_DT_BOOLEAN: return cg_ctx_type(ctx, CG_BOOLEAN);
        default: break;
    }
    int wl = prop->wordLength;
    // The upper bound also keeps the doubling below within the range of int.
    if (wl < 1 || wl > kMaxContainerBits)
        client_assertion_failed(kSrc, __LINE__, "Word lengths from 1 to 65535 bits are supported.");
    // Finds the smallest of the widths 8, 16, 32 and so on that holds the word: 12 gives 16, 33
    // gives 64, and 65 gives 128.
    int bits = 8;
    while (bits < wl) bits *= 2;
    return ctx->integerType(prop->isSigned != 0, bits, true);
}

bool cg_type_is_multi_word_emul_type(Type const* t) {
    auto* s = StructType::cast(const_cast<Type*>(t));
    return s && s->flavor() == StructFlavor::MultiWord;
}

Type* cg_type_complex_create(CG_Ctx* ctx, char const* name, Scope* scope, Type* base) {
    return ctx->complexType(need(base, "base != 0"), str(ctx, name), scope);
}

Type* cg_type_complex_base(Type* t) {
    auto* c = ComplexType::cast(t);
    return c ? c->base() : t;
}

bool cg_type_is_complex_hi(Type const* t) { return ComplexType::isa(t); }

// The lowered form is a structure of re and im, both of the base type and in this order;
// cg_type_complex_base_lo reads the base from member 0. The type has no name or scope, and the
// unnamed flag has no effect. Its flavor, not its member names, is what cg_type_is_complex_lo
// tests.
Type* cg_type_complex_low_create(Type* base, bool) {
    CG_Ctx* ctx = need(base, "base != 0")->context();
    StructMember m[2] = {{ctx->internString("re"), base, false}, {ctx->internString("im"), base, false}};
    return ctx->structType(m, 2, nullptr, nullptr, nullptr, StructFlavor::LoweredComplex);
}

bool cg_type_is_complex_lo(Type const* t) {
    auto* s = StructType::cast(const_cast<Type*>(t));
    return s && s->flavor() == StructFlavor::LoweredComplex;
}

bool cg_type_is_lowered_complex_struct(Type const* t) { return cg_type_is_complex_lo(t); }

Type* cg_type_complex_base_lo(Type* t) { return cg_type_is_complex_lo(t) ? StructType::cast(t)->member(0).type : t; }

bool cg_type_is_complex_any(Type const* t) { return cg_type_is_complex_hi(t) || cg_type_is_complex_lo(t); }

Type* cg_type_complex_base_any(Type* t) {
    return cg_type_is_complex_hi(t) ? cg_type_complex_base(t) : cg_type_complex_base_lo(t);
}

Type* cg_type_pointer_create(CG_Ctx* ctx, char const* name, Scope* scope, Type* base) {
    return ctx->pointerType(need(base, "base != 0"), str(ctx, name), scope);
}

Type* cg_type_pointer_base(Type* t) {
    auto* p = PointerType::cast(t);
    return p ? p->base() : t;
}

Type* cg_type_renamed_create(CG_Ctx* ctx, char const* name, Scope* scope, Type* t) {
    return ctx->renamedType(need(t, "t != 0"), str(ctx, name), scope);
}

Type* cg_type_unknown_create(CG_Ctx* ctx, char const* name, Scope* scope, bool, bool) {
    return ctx->unknownType(str(ctx, name), scope, -1);
}

Type* cg_type_custom_bv_create(CG_Ctx* ctx, char const* name, Scope* scope, int id) {
    // A negative id becomes 0, because -1 is what cg_type_unknown_create passes for its types and
    // the two must stay apart.
    return ctx->unknownType(str(ctx, name), scope, id < 0 ? 0 : id);
}

// The caller holds the builder until it passes it to cg_type_matrix_create_end, which frees it.
MatrixTypeBuilder* cg_type_matrix_create_start(CG_Ctx* ctx, Type* base) {
    need(base, "base != 0");
    auto* b = new MatrixTypeBuilder;
    b->ctx = ctx;
    b->base = base;
    return b;
}

// Both lists grow together, so that dims[i] and dynamic[i] describe the same dimension. A dynamic
// dimension does not set the builder's isDynamic; cg_type_matrix_set_dynamic has to be called for
// that.
void cg_type_matrix_create_add_symbolic_dimension(MatrixTypeBuilder* b, SymbolicSize* s, bool isDynamic) {
    b->dims.push_back(need(s, "s != 0"));
    b->dynamic.push_back(isDynamic);
}

void cg_type_matrix_create_set_col_maj(MatrixTypeBuilder* b, bool colMajor) { b->colMajor = colMajor; }
void cg_type_matrix_set_dynamic(MatrixTypeBuilder* b) { b->isDynamic = true; }

Type* cg_type_matrix_create_end(MatrixTypeBuilder* b, String* name, Scope* scope) {
    // Takes over the builder first, so that it is freed when the function is left; b must not be
    // used after the call.
    std::unique_ptr<MatrixTypeBuilder> owned(need(b, "b != 0"));
    std::unique_ptr<bool[]> dyn(new bool[b->dims.size() + 1]);
    for (std::size_t i = 0; i < b->dims.size(); ++i) dyn[i] = b->dynamic[i];
    return b->ctx->matrixType(b->base, b->dims.data(), dyn.get(), static_cast<unsigned>(b->dims.size()), b->colMajor,
                              b->isDynamic, name, scope);
}

// Gives 0 for a type that is no matrix, so a loop over the dimensions simply does not run, while
// the per-dimension queries below assert on such a type.
unsigned cg_type_matrix_ndims(Type const* t) {
    auto* m = MatrixType::cast(const_cast<Type*>(t));
    return m ? m->numDimensions() : 0;
}

namespace {
// The matrix t with a dimension i.
MatrixType* matrixDim(Type const* t, unsigned i) {
    MatrixType* m = need(MatrixType::cast(const_cast<Type*>(t)), "CG::MatrixType::isa(t)");
    if (i >= m->numDimensions()) client_assertion_failed(kSrc, __LINE__, "i < cg_type_matrix_ndims(t)");
    return m;
}
// The structure t with a member i.
StructType* structMember(Type const* t, unsigned i) {
    StructType* s = need(StructType::cast(const_cast<Type*>(t)), "CG::StructType::isa(t)");
    if (i >= s->numMembers()) client_assertion_failed(kSrc, __LINE__, "i < cg_type_struct_nmembers(t)");
    return s;
}
}  // namespace

SymbolicSize* cg_type_matrix_dimension_symbolic_size(Type const* t, unsigned i) {
    return matrixDim(t, i)->symbolicDimension(i);
}

Size64 cg_type_matrix_dimension_size(Type const* t, unsigned i) { return matrixDim(t, i)->dimension(i); }

bool cg_type_matrix_dimension_is_dynamic(Type const* t, unsigned i) { return matrixDim(t, i)->isDynamicDimension(i); }

bool cg_type_matrix_is_col_maj(Type const* t) {
    return need(MatrixType::cast(const_cast<Type*>(t)), "CG::MatrixType::isa(t)")->isColumnMajor();
}

Type* cg_type_matrix_base_type(Type* t) {
    auto* m = MatrixType::cast(t);
    return m ? m->base() : t;
}

StructTypeBuilder* cg_type_struct_create_start(CG_Ctx* ctx) { return new StructTypeBuilder{ctx, nullptr, {}}; }

void cg_type_struct_create_add_member(StructTypeBuilder* b, String* name, Type* type, bool padding) {
    need(b, "b != 0")->members.push_back(StructMember{name, need(type, "type != 0"), padding});
}

Type* cg_type_struct_create_end(StructTypeBuilder* b, String* name, Scope* scope, String* tag) {
    std::unique_ptr<StructTypeBuilder> owned(need(b, "b != 0"));
    return b->ctx->structType(b->members.data(), static_cast<unsigned>(b->members.size()), name, scope, tag,
                              StructFlavor::Plain);
}

// Unlike cg_type_matrix_ndims, this asserts on a type of another kind, so test with
// cg_type_is_struct first.
unsigned cg_type_struct_nmembers(Type const* t) {
    return need(StructType::cast(const_cast<Type*>(t)), "CG::StructType::isa(t)")->numMembers();
}

String* cg_type_struct_member_name_i(Type const* t, unsigned i) { return structMember(t, i)->member(i).name; }

Type* cg_type_struct_member_type_i(Type const* t, unsigned i) { return structMember(t, i)->member(i).type; }

bool cg_type_struct_member_is_padding_i(Type const* t, unsigned i) { return structMember(t, i)->member(i).padding; }

String* cg_type_struct_tag(Type const* t) {
    return need(StructType::cast(const_cast<Type*>(t)), "CG::StructType::isa(t)")->tag();
}

// Gives the size in bytes of a type that must not be null. Kinds not listed, integers and matrices
// among them, give unknown, so a caller has to test isUnknown() before toInt(), which asserts on
// it.
Size64 cg_type_fixedsize(Type const* t) {
    switch (t->kind()) {
        case TypeKind::Boolean:
        case TypeKind::Char: return Size64(1);
        case TypeKind::Enum: {
            auto* e = EnumType::cast(const_cast<Type*>(t));
            // Bits are rounded up to bytes: a 12-bit base gives (12 + 7) / 8 = 2. An enum without
            // a base counts as 4 bytes.
            return Size64(e->baseType() ? (e->baseType()->numBits() + 7) / 8 : 4);
        }
        // A string counts as a pointer: 64 / 8 = 8 bytes.
        case TypeKind::String: return Size64(cg_c_embedded_nPointerBits(t->context()) / 8);
        case TypeKind::Void: return Size64(0);
        default: return Size64::unknown();
    }
}

// These widths are fixed and ignore the context: 64-bit pointers beside a 32-bit long, as in the C
// data model of 64-bit Windows. A change to the pointer width also changes the string size in
// cg_type_fixedsize.
int cg_c_embedded_nDoubleBits(CG_Ctx*) { return 64; }
int cg_c_embedded_nSingleBits(CG_Ctx*) { return 32; }
int cg_c_embedded_nPointerBits(CG_Ctx*) { return 64; }
int cg_c_embedded_nCharBits(CG_Ctx*) { return 8; }
int cg_c_embedded_nIntBits(CG_Ctx*) { return 32; }
int cg_c_embedded_nLongBits(CG_Ctx*) { return 32; }
