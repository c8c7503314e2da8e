// Type creation, uniquing, printing and comparison.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/cg_except.hpp"
#include "platform/cg_ctx.hpp"
#include "platform/cg_type_api.hpp"
#include "platform/fxp.hpp"
#include "platform/fxp_block.hpp"

namespace {

// Creates, prints, compares and copies the types of a context. A creation function builds a key
// from the parts that tell one type from another, returns the type already registered under it, or
// else allocates one in fPool0 and registers it. Requests with equal parts therefore give the same
// pointer. The slots in fBuiltins and fIntegers and the pointers kept on a base type are shortcuts
// past that lookup. Type::copy goes back through the creation functions, while structurallyEqual
// walks two types part by part when their pointers differ.
char const kSrc[] = "platform\\cg_types";

using CG::UniqueFamily;
using CG::UniqueKey;

// The key of a type of kind k.  A named type is known by its name and
// scope as well; an unnamed layer only by its parts (see cg_types.hpp).
struct TypeKey : UniqueKey {
    explicit TypeKey(CG::TypeKind k) : UniqueKey(UniqueFamily::Type, static_cast<unsigned>(k)) {}
    // Name and scope are added even when the name is null, so unnamed types keyed this way are
    // still told apart by scope.
    TypeKey(CG::TypeKind k, CG::String* name, CG::Scope* scope) : TypeKey(k) {
        add(name);
        add(scope);
    }
};

// The key of a type over base that is an unnamed layer unless it has a
// name, and the scope the type belongs to: base's for a layer, its own (the
// default scope when none is given) for a named type.
struct LayerKey : TypeKey {
    // base is dereferenced in the initializer list, so callers check it before they build the key.
    // For an unnamed layer s is ignored: an unnamed pointer over a type of scope S belongs to S
    // whatever scope was asked for.
    LayerKey(CG::TypeKind k, CG::Type* base, CG::String* name, CG::Scope* s, CG::Scope* defaultScope)
        : TypeKey(k), scope(name ? (s ? s : defaultScope) : base->scope()) {
        if (name) {
            add(name);
            add(scope);
        }
        add(base);
    }
    CG::Scope* const scope;
};

}  // namespace

// ---------------------------------------------------------------- creation

template <class T>
T* CG_Ctx::uniqued(CG::UniqueKey const& key, T&& proto) {
    // The caller has built proto even when the type is found, and it is then dropped. Types that
    // own member or dimension arrays do their own lookup instead, so that a hit allocates nothing
    // in the pool.
    if (void* found = findUnique(key)) return static_cast<T*>(found);
    T* t = fPool0.make<T>(std::move(proto));
    addUnique(key, t);
    return t;
}

CG::Type* CG_Ctx::makeBuiltinType(int id) {
    using K = CG::TypeKind;
    // The cast turns a negative id into a huge one, so a single comparison checks both bounds. An
    // id past the slots is still found through its key.
    CG::Type** cached = static_cast<unsigned>(id) < kBuiltinSlots ? &fBuiltins[id] : nullptr;
    // The Builtin family keeps these ids apart from the TypeKind numbers used by the Type family.
    CG::UniqueKey key(CG::UniqueFamily::Builtin, static_cast<unsigned>(id));
    if (void* found = findUnique(key)) return static_cast<CG::Type*>(found);
    CG::Type* t = nullptr;
    CG::Scope* s = fDefaultScope;
    switch (id) {
        case CG::CG_VOID: t = fPool0.make<CG::PlainType>(CG::PlainType(this, K::Void, s, nullptr)); break;
        case CG::CG_SINGLE: t = fPool0.make<CG::SingleType>(CG::SingleType(this, K::Single, s, nullptr)); break;
        case CG::CG_DOUBLE: t = fPool0.make<CG::DoubleType>(CG::DoubleType(this, K::Double, s, nullptr)); break;
        // The fixed-width integers come from integerType and are registered a second time under
        // the builtin id, so CG_INT8 and integerType(true, 8) are the same pointer.
        case CG::CG_INT8: t = integerType(true, 8); break;
        case CG::CG_INT16: t = integerType(true, 16); break;
        case CG::CG_INT32: t = integerType(true, 32); break;
        case CG::CG_INT64: t = integerType(true, 64); break;
        case CG::CG_UINT8: t = integerType(false, 8); break;
        case CG::CG_UINT16: t = integerType(false, 16); break;
        case CG::CG_UINT32: t = integerType(false, 32); break;
        case CG::CG_UINT64: t = integerType(false, 64); break;
        case CG::CG_BOOLEAN: t = fPool0.make<CG::BoolType>(CG::BoolType(this, K::Boolean, s, nullptr)); break;
        case CG::CG_CHAR: t = fPool0.make<CG::CharType>(CG::CharType(this, K::Char, s, nullptr)); break;
        case CG::CG_STRING: t = fPool0.make<CG::PlainType>(CG::PlainType(this, K::String, s, nullptr)); break;
        case CG::CG_UNTYPED: t = fPool0.make<CG::PlainType>(CG::PlainType(this, K::Untyped, s, nullptr)); break;
        case CG::CG_UNKNOWN: t = unknownType(nullptr, s, -1); break;
        case CG::CG_ERROR: t = fPool0.make<CG::PlainType>(CG::PlainType(this, K::Error, s, nullptr)); break;
        case CG::CG_QSC_INT: {
            // The kind QSCInt keeps this 32-bit type distinct from int32. The constructor takes no
            // scope, so it is set before the type is registered.
            auto* q = fPool0.make<CG::IntegerType>(CG::IntegerType(this, K::QSCInt, 32, false));
            q->fScope = s;
            t = q;
            break;
        }
        default: client_assertion_failed(kSrc, __LINE__, "unknown builtin type id");
    }
    addUnique(key, t);
    if (cached) *cached = t;
    return t;
}

CG::IntegerType* CG_Ctx::integerType(bool isSigned, int bits, bool container) {
    if (bits <= 0) client_assertion_failed(kSrc, __LINE__, "bits > 0");
    // Only plain integers of fewer than kIntegerSlots bits have a slot. A container of the same
    // width is another type and must not be served from it.
    CG::IntegerType** slot = !container && bits < kIntegerSlots ? &fIntegers[isSigned ? 1 : 0][bits] : nullptr;
    if (slot && *slot) return *slot;
    CG::TypeKind const kind = isSigned ? CG::TypeKind::SignedInt : CG::TypeKind::UnsignedInt;
    TypeKey k(kind);
    // The low bit separates containers from plain integers: 32 bits plain gives 64, as a container
    // 65.
    k.add((static_cast<uint64_t>(bits) << 1) | (container ? 1u : 0u));
    auto* t = static_cast<CG::IntegerType*>(findUnique(k));
    if (!t) {
        t = fPool0.make<CG::IntegerType>(CG::IntegerType(this, kind, bits, container));
        t->fScope = fDefaultScope;
        addUnique(k, t);
    }
    // Filled on a hit as well as on creation, so the next request for this width skips the key.
    if (slot) *slot = t;
    return t;
}

CG::FixptType* CG_Ctx::fixptType(fxpDataTypeProp const& p, CG::String* name, CG::Scope* s) {
    if (p.dataTypeMode != FXP_DT_FIXED && p.dataTypeMode != FXP_DT_SCALED_DOUBLE)
        client_assertion_failed(kSrc, __LINE__, "prop.dataTypeMode == FXP_DT_FIXED");
    if (!s) s = fDefaultScope;
    // Without a name the scope stays out of the key, and equal scalings share one type. The next
    // part packs the mode flag at bit 40, the sign at bit 32 and the word length below; the 32-bit
    // cast keeps a negative length from spilling into the flags.
    TypeKey k = name ? TypeKey(CG::TypeKind::FixedPoint, name, s) : TypeKey(CG::TypeKind::FixedPoint);
    // a scaled double and a fixed-point word of the same scaling are two types
    k.add((static_cast<uint64_t>(p.dataTypeMode == FXP_DT_SCALED_DOUBLE) << 40) |
          (static_cast<uint64_t>(p.isSigned != 0) << 32) | static_cast<uint32_t>(p.wordLength));
    // Widening through int64_t keeps the sign, so exponents -4 and 4 give different parts.
    k.add(static_cast<uint64_t>(static_cast<int64_t>(p.fixedExponent)));
    k.addReal(p.slopeAdjustmentFactor);
    k.addReal(p.bias);
    if (void* found = findUnique(k)) return static_cast<CG::FixptType*>(found);
    FXP::DataType checked(p);  // refuses word lengths outside 1 to 64
    int wl = p.wordLength;
    // The container is the smallest of 8, 16, 32 and 64 bits that holds the word: 12 bits take 16,
    // 33 bits take 64.
    int bits = wl <= 8 ? 8 : wl <= 16 ? 16 : wl <= 32 ? 32 : 64;
    CG::IntegerType* container = integerType(p.isSigned != 0, bits, true);
    fxpDataTypeProp q = p;
    // The key treats any nonzero sign flag alike, and sameLeaf compares the stored flags directly,
    // so the stored value is brought to 0 or 1.
    q.isSigned = p.isSigned ? 1 : 0;
    // an unnamed fixed-point type has no parts of a scope: the default one
    auto* t = fPool0.make<CG::FixptType>(CG::FixptType(this, name ? s : fDefaultScope, name, q, container));
    addUnique(k, t);
    return t;
}

CG::ComplexType* CG_Ctx::complexType(CG::Type* base, CG::String* name, CG::Scope* s) {
    if (!base) client_assertion_failed(kSrc, __LINE__, "base != 0");
    LayerKey k(CG::TypeKind::Complex, base, name, s, fDefaultScope);
    // The scope comes from the key, not from s, so that the type lives in the scope it was keyed
    // under.
    return uniqued(k, CG::ComplexType(this, k.scope, name, base));
}

CG::PointerType* CG_Ctx::makePointerType(CG::Type* base, CG::String* name, CG::Scope* s) {
    if (!base) client_assertion_failed(kSrc, __LINE__, "base != 0");
    // an unnamed pointer is keyed by its base alone
    if (!name && base->fUnnamedPointer) return static_cast<CG::PointerType*>(base->fUnnamedPointer);
    LayerKey k(CG::TypeKind::Pointer, base, name, s, fDefaultScope);
    CG::PointerType* p = uniqued(k, CG::PointerType(this, k.scope, name, base));
    // Only the unnamed pointer is remembered on its base, as there is one per base; named pointers
    // over it can be many.
    if (!name) base->fUnnamedPointer = p;
    return p;
}

CG::RenamedType* CG_Ctx::renamedType(CG::Type* base, CG::String* name, CG::Scope* s) {
    if (!base) client_assertion_failed(kSrc, __LINE__, "base != 0");
    if (!s) s = fDefaultScope;
    // A rename is not treated as a layer: even with a null name it is keyed by name and scope, and
    // it falls back to the default scope, not to the base's.
    TypeKey k(CG::TypeKind::Renamed, name, s);
    k.add(base);
    return uniqued(k, CG::RenamedType(this, s, name, base));
}

CG::MatrixType* CG_Ctx::matrixType(CG::Type* base, CG::SymbolicSize* const* dims, bool const* dynamicDims,
                                   unsigned n, bool colMajor, bool dynamic, CG::String* name, CG::Scope* s) {
    if (!base) client_assertion_failed(kSrc, __LINE__, "base != 0");
    if (n && !dims) client_assertion_failed(kSrc, __LINE__, "dims[i] != 0");
    CG::TypeKind kind = dynamic ? CG::TypeKind::DynamicMatrix : CG::TypeKind::StaticMatrix;
    // the key of an unnamed matrix is its base, its kind and its shape: the
    // last one made over the base is it when those agree
    if (!name && base->fLastUnnamedMatrix) {
        // This one-entry memory must agree with the full key below on kind, count, storage order,
        // sizes and flags; a part added to the key has to be compared here too.
        auto* last = static_cast<CG::MatrixType*>(base->fLastUnnamedMatrix);
        bool same = last->kind() == kind && last->fNumDims == n && last->fColMajor == colMajor;
        // The loop stops at the first difference. A null dimension counts as one, so it reaches
        // the assertion further down instead of matching.
        for (unsigned i = 0; same && i < n; ++i)
            same = dims[i] && last->fDims[i] == dims[i] &&
                   last->fDynamic[i] == (dynamic && dynamicDims && dynamicDims[i]);
        if (same) return last;
    }
    LayerKey k(kind, base, name, s, fDefaultScope);
    s = k.scope;
    // Count and storage order share one part: two dimensions in column-major order give 5, in
    // row-major order 4.
    k.add((static_cast<uint64_t>(n) << 1) | (colMajor ? 1u : 0u));
    for (unsigned i = 0; i < n; ++i) {
        if (!dims[i]) client_assertion_failed(kSrc, __LINE__, "dims[i] != 0");
        // Sizes are keyed by pointer. The flag counts only for a dynamic matrix, so flags passed
        // along with a static one do not create a second type.
        k.add(dims[i], dynamic && dynamicDims && dynamicDims[i]);
    }
    if (void* found = findUnique(k)) {
        // A hit also becomes the remembered matrix, which speeds up runs of requests for one
        // shape.
        if (!name) base->fLastUnnamedMatrix = static_cast<CG::MatrixType*>(found);
        return static_cast<CG::MatrixType*>(found);
    }
    // The caller's arrays may be locals, as they are in matrixProduct, so the type gets copies in
    // the pool that live on with it.
    auto** d = fPool0.allocArray<CG::SymbolicSize*>(n);
    bool* f = fPool0.allocArray<bool>(n);
    for (unsigned i = 0; i < n; ++i) {
        d[i] = dims[i];
        f[i] = dynamic && dynamicDims && dynamicDims[i];
    }
    CG::MatrixType* t;
    if (dynamic)
        t = fPool0.make<CG::DynamicMatrixType>(CG::DynamicMatrixType(this, kind, s, name, base, d, f, n, colMajor));
    else
        t = fPool0.make<CG::StaticMatrixType>(CG::StaticMatrixType(this, kind, s, name, base, d, f, n, colMajor));
    addUnique(k, t);
    if (!name) base->fLastUnnamedMatrix = t;
    return t;
}

CG::StructType* CG_Ctx::structType(CG::StructMember const* members, unsigned n, CG::String* name, CG::Scope* s,
                                   CG::String* tag, CG::StructFlavor flavor) {
    // an unnamed lowered complex or multi-word structure is a layer over
    // its members; every other structure is known by its name and scope
    bool const layer = !name && flavor != CG::StructFlavor::Plain && n > 0;
    // The layer test asks for n > 0 because the scope is read from the first member. A plain
    // structure, or one without members, uses the scope passed in or the default one.
    s = layer ? members[0].type->scope() : s ? s : fDefaultScope;
    TypeKey k = layer ? TypeKey(CG::TypeKind::Struct) : TypeKey(CG::TypeKind::Struct, name, s);
    k.add(tag);
    // The flavor occupies the low eight bits and must stay below 256 to keep clear of the count.
    k.add((static_cast<uint64_t>(n) << 8) | static_cast<uint64_t>(flavor));
    for (unsigned i = 0; i < n; ++i) {
        k.add(members[i].name);
        // Padding is part of the key, so two structures that differ only in a padding member are
        // separate types.
        k.add(members[i].type, members[i].padding);
    }
    if (void* found = findUnique(k)) return static_cast<CG::StructType*>(found);
    auto* m = fPool0.allocArray<CG::StructMember>(n);
    // Copied only after the lookup has failed; the type must not keep pointing at the caller's
    // member array.
    for (unsigned i = 0; i < n; ++i) m[i] = members[i];
    auto* t = fPool0.make<CG::StructType>(CG::StructType(this, s, name, m, n, tag, flavor));
    addUnique(k, t);
    return t;
}

CG::EnumType* CG_Ctx::enumType(CG::EnumTypeElement const* elements, unsigned n, CG::IntegerType* base,
                               int defaultElement, bool addPrefix, CG::String* name, CG::Scope* s) {
    if (!s) s = fDefaultScope;
    TypeKey k(CG::TypeKind::Enum, name, s);
    k.add(base, addPrefix);
    // The count sits in the upper half. The 32-bit cast keeps a negative default element from
    // overwriting it.
    k.add((static_cast<uint64_t>(n) << 32) | static_cast<uint32_t>(defaultElement));
    for (unsigned i = 0; i < n; ++i) {
        k.add(elements[i].name());
        k.add(static_cast<uint64_t>(static_cast<int64_t>(elements[i].value())));
    }
    if (void* found = findUnique(k)) return static_cast<CG::EnumType*>(found);
    // An enum without elements still asks for room for one, so the request is never for zero
    // bytes.
    auto* e = static_cast<CG::EnumTypeElement*>(fPool0.alloc(sizeof(CG::EnumTypeElement) * (n ? n : 1)));
    // Elements are constructed in raw pool memory and numbered by position. An index held by the
    // source element is not carried over, and the key does not contain it either.
    for (unsigned i = 0; i < n; ++i) new (e + i) CG::EnumTypeElement(elements[i].name(), static_cast<int>(i),
                                                                     elements[i].value());
    auto* t = fPool0.make<CG::EnumType>(CG::EnumType(this, s, name, e, n, base, defaultElement, addPrefix));
    addUnique(k, t);
    return t;
}

CG::UnknownType* CG_Ctx::unknownType(CG::String* name, CG::Scope* s, int customId) {
    if (!s) s = fDefaultScope;
    TypeKey k(CG::TypeKind::Unknown, name, s);
    // Sign extension keeps the -1 used by the builtin unknown type apart from ids of zero and up.
    k.add(static_cast<uint64_t>(static_cast<int64_t>(customId)));
    return uniqued(k, CG::UnknownType(this, s, name, customId));
}

CG::FunctionType* CG_Ctx::functionType(CG::Type* ret, CG::Type* const* args, unsigned n) {
    TypeKey k(CG::TypeKind::Function);
    k.add(ret);
    // The argument count goes in ahead of the arguments, so signatures of different length differ
    // before an argument is compared.
    k.add(static_cast<uint64_t>(n));
    for (unsigned i = 0; i < n; ++i) k.add(args[i]);
    if (void* found = findUnique(k)) return static_cast<CG::FunctionType*>(found);
    auto** a = fPool0.allocArray<CG::Type*>(n);
    for (unsigned i = 0; i < n; ++i) a[i] = args[i];
    auto* t = fPool0.make<CG::FunctionType>(CG::FunctionType(this, ret, a, n));
    t->fScope = fDefaultScope;
    addUnique(k, t);
    return t;
}

CG::Type* cg_ctx_type(CG_Ctx* ctx, int id) { return ctx->builtinType(id); }
CG::IntegerType* cg_ctx_integer_type(CG_Ctx* ctx, bool isSigned, int bits) { return ctx->integerType(isSigned, bits); }

namespace CG {

// ---------------------------------------------------------------- queries

bool ScalarType::isa(Type const* t) {
    return QuasiNumericType::isa(t) || CharType::isa(t) || EnumType::isa(t);
}

bool QuasiNumericType::isa(Type const* t) {
    return BoolType::isa(t) || IntegerType::isa(t) || FloatType::isa(t) || FixptType::isa(t);
}

fxpDataTypeProp QuasiNumericType::fxpProp() const {
    if (auto* f = FixptType::cast(const_cast<QuasiNumericType*>(this))) return f->prop();
    // The starting point is a signed 32-bit word with exponent 0, slope 1 and bias 0, that is, a
    // plain integer; the cases below override what differs.
    fxpDataTypeProp p{FXP_DT_FIXED, 1, 32, 0, 1.0, 0.0};
    switch (fKind) {
        case TypeKind::Boolean: p.dataTypeMode = FXP_DT_BOOLEAN; p.isSigned = 0; p.wordLength = 1; break;
        case TypeKind::Double: p.dataTypeMode = FXP_DT_DOUBLE; p.wordLength = 64; break;
        case TypeKind::Single: p.dataTypeMode = FXP_DT_SINGLE; p.wordLength = 32; break;
        default: {
            // Fixed-point types have returned already and the cases cover boolean and floating
            // ones, so only integer kinds get here and the unchecked cast holds. A new numeric
            // kind would need its own case.
            auto const* i = static_cast<IntegerType const*>(this);
            p.isSigned = i->isSigned() ? 1 : 0;
            p.wordLength = i->numBits();
        }
    }
    return p;
}

FXP::DataType QuasiNumericType::fxpType() const { return FXP::DataType(fxpProp()); }

double IntegerType::max() const {
    // One bit goes to the sign: 8 bits give 127 when signed and 255 when unsigned.
    return isSigned() ? std::ldexp(1.0, fBits - 1) - 1 : std::ldexp(1.0, fBits) - 1;
}
double IntegerType::min() const { return isSigned() ? -std::ldexp(1.0, fBits - 1) : 0.0; }

bool PlainType::isa(Type const* t) {
    if (!t) return false;
    switch (t->kind()) {
        case TypeKind::Void:
        case TypeKind::String:
        case TypeKind::Untyped:
        case TypeKind::Error: return true;
        default: return false;
    }
}

Size64 MatrixType::dimension(unsigned i) const {
    SymbolicSize* s = fDims[i];
    // A size that is not a constant is reported as unknown, which numElements then feeds into its
    // product.
    return s->isSize64() ? s->size64() : Size64::unknown();
}

bool MatrixType::hasSameShape(MatrixType const* o) const {
    // Kind and storage order belong to the shape, so a static matrix never has the shape of a
    // dynamic one.
    if (fKind != o->fKind || fNumDims != o->fNumDims || fColMajor != o->fColMajor) return false;
    for (unsigned i = 0; i < fNumDims; ++i)
        if (fDims[i] != o->fDims[i] || fDynamic[i] != o->fDynamic[i]) return false;
    return true;
}

bool MatrixType::hasSymbolicDimensions() const {
    for (unsigned i = 0; i < fNumDims; ++i)
        if (!fDims[i]->isSize64()) return true;
    return false;
}

Size64 MatrixType::numElements() const {
    // Starting from 1 makes 2x3x4 come to 24 and a matrix without dimensions count as one element.
    Size64 n(1);
    for (unsigned i = 0; i < fNumDims; ++i) n = n.multiply(dimension(i));
    return n;
}

Size64* StaticMatrixType::dimensions(MemPool& pool) const {
    // The array comes from the caller's pool, so its lifetime is that pool's and not the type's.
    Size64* d = pool.allocArray<Size64>(fNumDims);
    for (unsigned i = 0; i < fNumDims; ++i) d[i] = dimension(i);
    return d;
}

Size64* DynamicMatrixType::upperBoundDimensions(MemPool& pool) const {
    Size64* d = pool.allocArray<Size64>(fNumDims);
    for (unsigned i = 0; i < fNumDims; ++i) d[i] = dimensionUpperBoundSize(i);
    return d;
}

SymbolicSize* MatrixType::symbolicNumElements() const {
    SymbolicSizeFactory f(fCtx);
    SymbolicSize* n = f.size64(1);
    for (unsigned i = 0; i < fNumDims; ++i) n = f.multiplySize(n, fDims[i], true);
    return n;
}

// The downcast is unchecked and relies on an aggregate being a StructType; the other field queries
// rely on the same.
unsigned AggregateType::numFields() const { return static_cast<StructType const*>(this)->numMembers(); }

int AggregateType::fieldIndex(String const* name) const {
    auto const* s = static_cast<StructType const*>(this);
    // Members without a name are skipped, names are compared by text, and the first match wins.
    for (unsigned i = 0; i < s->numMembers(); ++i)
        if (s->member(i).name && cg_strcmp(s->member(i).name, name) == 0) return static_cast<int>(i);
    return -1;
}

String* AggregateType::fieldName(unsigned i) const {
    auto const* s = static_cast<StructType const*>(this);
    if (i >= s->numMembers()) client_assertion_failed(kSrc, __LINE__, "i < numFields()");
    return s->member(i).name;
}

Type* AggregateType::fieldType(unsigned i) const {
    auto const* s = static_cast<StructType const*>(this);
    if (i >= s->numMembers()) client_assertion_failed(kSrc, __LINE__, "i < numFields()");
    return s->member(i).type;
}

int StructType::fieldIndex(char const* name) const {
    // name goes straight to strcmp and must not be null.
    for (unsigned i = 0; i < fNum; ++i)
        if (fMembers[i].name && std::strcmp(fMembers[i].name->text(), name) == 0) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- printing

char const* Type::name() const {
    // The text is made on the first request and then kept in the pool, so later calls return the
    // same pointer. Whatever print shows must therefore not change once name() has been called.
    if (!fName) {
        std::string s;
        print(s);
        fName = fCtx->pool0().strdup(s.c_str());
    }
    return fName;
}

std::string Type::toString() const { return name(); }

namespace {
// A declared name prints as itself.
bool printDeclared(Type const* t, String* n, std::string& out) {
    // False tells the caller to spell the type out from its parts instead.
    if (!n) return false;
    (void)t;
    out += n->text();
    return true;
}
}  // namespace

void BoolType::print(std::string& out) const { out += "boolean"; }
void CharType::print(std::string& out) const { out += "char"; }

void IntegerType::print(std::string& out) const {
    // Tested ahead of the sign and width, which would otherwise print this type like an ordinary
    // integer.
    if (fKind == TypeKind::QSCInt) {
        out += "qsc_int";
        return;
    }
    if (fContainer) out += "container_";
    out += isSigned() ? "int" : "uint";
    out += std::to_string(fBits);
}

void FloatType::print(std::string& out) const { out += isDouble() ? "double" : "single"; }

void FixptType::print(std::string& out) const {
    if (printDeclared(this, fDeclName, out)) return;
    char buf[128];
    fxpDataTypeNameCreate(buf, sizeof buf, nullptr, &fProp);
    out += buf;
}

void EnumType::print(std::string& out) const {
    if (printDeclared(this, fDeclName, out)) return;
    out += "enum";
}

void PlainType::print(std::string& out) const {
    switch (fKind) {
        case TypeKind::Void: out += "void"; break;
        case TypeKind::String: out += "string"; break;
        case TypeKind::Untyped: out += "untyped"; break;
        default: out += "error"; break;
    }
}

void UnknownType::print(std::string& out) const {
    if (printDeclared(this, fDeclName, out)) return;
    out += "unknown";
}

void ComplexType::print(std::string& out) const {
    if (printDeclared(this, fDeclName, out)) return;
    out += "complex<";
    // The base is printed in turn and shows its declared name if it has one, so nesting is spelled
    // out only down to the first named type.
    fBase->print(out);
    out += '>';
}

void PointerType::print(std::string& out) const {
    if (printDeclared(this, fDeclName, out)) return;
    fBase->print(out);
    out += '*';
}

void RenamedType::print(std::string& out) const {
    if (printDeclared(this, fDeclName, out)) return;
    fBase->print(out);
}

void MatrixType::print(std::string& out) const {
    if (printDeclared(this, fDeclName, out)) return;
    fBase->print(out);
    out += '[';
    for (unsigned i = 0; i < fNumDims; ++i) {
        if (i) out += 'x';
        // Marks an upper bound: a double matrix with a fixed 3 and a bounded 4 prints as
        // double[3x<=4].
        if (fDynamic[i]) out += "<=";
        out += fDims[i]->toString();
    }
    out += ']';
    // A dynamic matrix can have no dynamic dimension and would then print like a static one, so
    // the word is added. With a marked dimension the <= already tells. The count is tested before
    // fDynamic[0] is read.
    if (fKind == TypeKind::DynamicMatrix && fNumDims && !fDynamic[0]) {
        bool any = false;
        for (unsigned i = 0; i < fNumDims; ++i) any = any || fDynamic[i];
        if (!any) out += " dynamic";
    }
    if (!fColMajor) out += " row-major";
}

void StructType::print(std::string& out) const {
    // Only the first member's type is shown for an unnamed lowered complex, so this branch reads
    // fMembers[0] and needs at least one member.
    if (fFlavor == StructFlavor::LoweredComplex && !fDeclName) {
        out += "lowered_complex<";
        fMembers[0].type->print(out);
        out += '>';
        return;
    }
    if (printDeclared(this, fDeclName, out)) return;
    out += fFlavor == StructFlavor::MultiWord ? "multiword{" : "struct{";
    for (unsigned i = 0; i < fNum; ++i) {
        if (i) out += ", ";
        fMembers[i].type->print(out);
        out += ' ';
        // A member without a name leaves just its type and a space.
        out += fMembers[i].name ? fMembers[i].name->text() : "";
    }
    out += '}';
}

void FunctionType::print(std::string& out) const {
    out += "fcn(";
    for (unsigned i = 0; i < fNum; ++i) {
        if (i) out += ", ";
        fArgs[i]->print(out);
    }
    out += ") -> ";
    fReturn->print(out);
}

// ---------------------------------------------------------------- comparison

namespace {

// Both types must have the same kind, which structurallyEqual has checked; the casts of b depend
// on it.
bool sameLeaf(Type const* a, Type const* b) {
    switch (a->kind()) {
        case TypeKind::SignedInt:
        case TypeKind::UnsignedInt:
        case TypeKind::QSCInt: {
            auto const* x = static_cast<IntegerType const*>(a);
            auto const* y = static_cast<IntegerType const*>(b);
            return x->numBits() == y->numBits() && x->isContainer() == y->isContainer();
        }
        case TypeKind::FixedPoint: {
            fxpDataTypeProp const& p = static_cast<FixptType const*>(a)->prop();
            fxpDataTypeProp const& q = static_cast<FixptType const*>(b)->prop();
            return p.isSigned == q.isSigned && p.wordLength == q.wordLength && p.fixedExponent == q.fixedExponent &&
                   p.slopeAdjustmentFactor == q.slopeAdjustmentFactor && p.bias == q.bias;
        }
        case TypeKind::Unknown:
            // known only by name: the name is the type, whether names count or not
            return static_cast<UnknownType const*>(a)->customId() == static_cast<UnknownType const*>(b)->customId() &&
                   cg_strcmp(a->declaredName(), b->declaredName()) == 0;
        // For the remaining kinds, such as double or boolean, the kind says everything.
        default: return true;
    }
}

bool structurallyEqual(Type const* a, Type const* b, bool names) {
    // Settles shared types without a walk, and two nulls count as equal; a single null fails on
    // the next line.
    if (a == b) return true;
    if (!a || !b || a->kind() != b->kind()) return false;
    // Names are compared by pointer first and then by text, and a named type never equals an
    // unnamed one here. The scope is not looked at, so equal names from two scopes match.
    if (names && a->declaredName() != b->declaredName()) {
        if (!a->declaredName() || !b->declaredName() ||
            std::strcmp(a->declaredName()->text(), b->declaredName()->text()) != 0)
            return false;
    }
    // The cast functions take non-const pointers; nothing is written through x or y.
    auto* x = const_cast<Type*>(a);
    auto* y = const_cast<Type*>(b);
    switch (a->kind()) {
        case TypeKind::Complex:
            return structurallyEqual(ComplexType::cast(x)->base(), ComplexType::cast(y)->base(), names);
        case TypeKind::Pointer:
            return structurallyEqual(PointerType::cast(x)->base(), PointerType::cast(y)->base(), names);
        case TypeKind::Renamed:
            // A rename is a level of its own: even with names ignored, a renamed double does not
            // equal double, because their kinds differ.
            return structurallyEqual(RenamedType::cast(x)->renamed(), RenamedType::cast(y)->renamed(), names);
        case TypeKind::StaticMatrix:
        case TypeKind::DynamicMatrix: {
            MatrixType* m = MatrixType::cast(x);
            MatrixType* n = MatrixType::cast(y);
            return m->hasSameShape(n) && structurallyEqual(m->base(), n->base(), names);
        }
        case TypeKind::Struct: {
            StructType* s = StructType::cast(x);
            StructType* t = StructType::cast(y);
            if (s->numMembers() != t->numMembers() || s->flavor() != t->flavor()) return false;
            for (unsigned i = 0; i < s->numMembers(); ++i) {
                StructMember const& p = s->member(i);
                StructMember const& q = t->member(i);
                // Member names and padding count even when names is false; that flag only concerns
                // the declared names of types.
                if (cg_strcmp(p.name, q.name) != 0 || p.padding != q.padding) return false;
                if (!structurallyEqual(p.type, q.type, names)) return false;
            }
            return true;
        }
        case TypeKind::Enum: {
            EnumType* e = EnumType::cast(x);
            EnumType* f = EnumType::cast(y);
            // Base types are compared by pointer, which works because integerType gives one object
            // per width, sign and container flag.
            if (e->numElements() != f->numElements() || e->baseType() != f->baseType()) return false;
            // Elements are compared by position, so the same names and values in another order
            // make a different enum.
            for (unsigned i = 0; i < e->numElements(); ++i)
                if (cg_strcmp(e->element(i).name(), f->element(i).name()) != 0 ||
                    e->element(i).value() != f->element(i).value())
                    return false;
            return true;
        }
        case TypeKind::Function: {
            FunctionType* g = FunctionType::cast(x);
            FunctionType* h = FunctionType::cast(y);
            if (g->numArgs() != h->numArgs() || !structurallyEqual(g->returnType(), h->returnType(), names))
                return false;
            for (unsigned i = 0; i < g->numArgs(); ++i)
                if (!structurallyEqual(g->arg(i), h->arg(i), names)) return false;
            return true;
        }
        default: return sameLeaf(a, b);
    }
}

}  // namespace

bool Type::equals(Type const* other, int, int, int compareNames, int, int, int) const {
    // Of the flags only compareNames has an effect; the others are accepted and ignored.
    return structurallyEqual(this, other, compareNames != 0);
}

bool typesStructurallyEqual(Type const* a, Type const* b, bool names) { return structurallyEqual(a, b, names); }

// ---------------------------------------------------------------- copies

Type* Type::copy(CG_Ctx* ctx, Scope* scope, String* name, void*, void*) const {
    // A copy stays in the type's own context: parts such as the base are shared with the original,
    // not duplicated.
    if (ctx && ctx != fCtx) client_assertion_failed(kSrc, __LINE__, "ctx == 0 || ctx == context()");
    if (scope && scope->context() != fCtx) client_assertion_failed(kSrc, __LINE__, "scope->context() == context()");
    CG_Ctx* c = fCtx;
    auto* self = const_cast<Type*>(this);
    // Without a new name the declared one is kept. An unnamed pointer copied without a name is
    // thus the original itself, while a named type copied without a scope goes to the default
    // scope, not to the original's.
    if (!name) name = fDeclName;
    switch (fKind) {
        case TypeKind::FixedPoint: return c->fixptType(static_cast<FixptType const*>(this)->prop(), name, scope);
        case TypeKind::Complex: return c->complexType(ComplexType::cast(self)->base(), name, scope);
        case TypeKind::Pointer: return c->pointerType(PointerType::cast(self)->base(), name, scope);
        case TypeKind::Renamed: return c->renamedType(RenamedType::cast(self)->renamed(), name, scope);
        case TypeKind::StaticMatrix:
        case TypeKind::DynamicMatrix: {
            MatrixType* m = MatrixType::cast(self);
            // The flags are gathered into a temporary array because they are read one dimension at
            // a time. matrixType copies what it keeps, so the array can be given back right after
            // the call.
            bool* dyn = c->pool0().allocArray<bool>(m->numDimensions());
            for (unsigned i = 0; i < m->numDimensions(); ++i) dyn[i] = m->isDynamicDimension(i);
            MatrixType* r = c->matrixType(m->base(), m->symbolicDimensions(), dyn, m->numDimensions(), m->isColumnMajor(),
                                          fKind == TypeKind::DynamicMatrix, name, scope);
            c->pool0().freeArray(dyn, m->numDimensions());
            return r;
        }
        case TypeKind::Struct: {
            StructType* s = StructType::cast(self);
            return c->structType(s->members(), s->numMembers(), name, scope, s->tag(), s->flavor());
        }
        case TypeKind::Enum: {
            EnumType* e = EnumType::cast(self);
            EnumType* r = c->enumType(e->elements(), e->numElements(), e->baseType(), e->defaultElement(),
                                      e->addPrefix(), name, scope);
            // The mark is not among the arguments of enumType or in its key, so it has to be
            // carried over separately.
            if (e->isCEnum()) EnumTypeTools::markCEnum(r);
            return r;
        }
        case TypeKind::Unknown:
            return c->unknownType(name, scope, static_cast<UnknownType const*>(this)->customId());
        default:
            // builtin leaves exist once per context
            return self;
    }
}

}  // namespace CG
