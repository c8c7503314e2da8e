// The IR type model.  Types are uniqued in their context: one object per
// distinct type, so pointer equality is type equality.  What a type is:
//
// - An unnamed layer (a matrix or vector, a pointer, a complex or a
//   fixed-point type, and the lowered complex and multi-word structures)
//   is its kind, its parameters and its parts, nothing more: asked for in
//   any scope, through any factory or facade, it is one object.  It
//   belongs to the scope of its part (element, target or member type),
//   which for builtin parts and for a fixed-point type is the context's
//   default scope, the scope of no declaration: a matrix of a structure
//   declared in a scope belongs to that scope, a matrix of double to none.
//   Asking whether a type belongs to a scope thus asks whether it is made
//   of what was declared there.
// - A named type, and every other structure, and every enumeration,
//   renamed and unknown type, is a declaration: its name and scope are part of what it is (a
//   null scope is the default scope), so the same declaration in two
//   scopes is two types.
//
// The context finds a type by a typed key (UniqueKey: kind, parameters,
// part pointers) hashed once, not by a text.  Types live in the context's
// pool.
#pragma once

#include <string>

#include "host/host_types.h"
#include "platform/cg_sizes.hpp"

namespace FXP {
class DataType;
}

namespace CG {

class Scope;

// Kind codes of IR types.
enum class TypeKind : uint8_t {
    Boolean = 1,
    Char = 2,
    Complex = 3,
    Double = 4,
    DynamicMatrix = 5,
    Enum = 6,
    Error = 7,
    FixedPoint = 8,
    Function = 9,
    Renamed = 10,
    Pointer = 11,
    SignedInt = 12,
    Single = 13,
    StaticMatrix = 14,
    String = 15,
    Struct = 16,
    QSCInt = 17,
    Unknown = 19,
    UnsignedInt = 20,
    Untyped = 21,
    Void = 22
};

// Builtin type ids of cg_ctx_type.
enum BuiltinTypeId : int {
    CG_VOID = 1,
    CG_SINGLE = 2,
    CG_DOUBLE = 3,
    CG_INT8 = 4,
    CG_INT16 = 5,
    CG_INT32 = 6,
    CG_INT64 = 7,
    CG_UINT8 = 8,
    CG_UINT16 = 9,
    CG_UINT32 = 10,
    CG_UINT64 = 11,
    CG_BOOLEAN = 12,
    CG_CHAR = 13,
    CG_STRING = 14,
    CG_UNTYPED = 15,
    CG_UNKNOWN = 16,
    CG_ERROR = 17,
    CG_QSC_INT = 22
};

class CG_API Type : public CG_Obj {
public:
    TypeKind kind() const { return fKind; }
    int kindCode() const { return static_cast<int>(fKind); }
    CG_Ctx* context() const { return fCtx; }
    // The scope the type belongs to: a declaration's own, an unnamed
    // layer's parts' (see above).
    Scope* scope() const { return fScope; }
    // The name the type was declared with, or null.
    String* declaredName() const { return fDeclName; }
    // The printed form, computed once.
    char const* name() const;
    std::string toString() const;
    // Identity: types are uniqued.
    bool equals(Type const* other) const { return this == other; }
    // Structural comparison: same kind and parameters, layer by layer; the
    // declared names count only when compareNames is set, except the name of
    // an unknown type, which is all the IR knows of it.  Scopes never count.
    bool equals(Type const* other, int, int, int compareNames, int, int, int) const;
    // The same type in another scope, with another name when one is given
    // (otherwise the declared name is kept); an unnamed layer stays itself,
    // its scope being its parts'.  A context other than the type's own
    // fails: the parts of a type live in its context.
    Type* copy(CG_Ctx* ctx, Scope* scope, String* name, void* flags1, void* flags2) const;

    virtual void print(std::string& out) const = 0;

protected:
    friend class ::CG_Ctx;
    Type(CG_Ctx* ctx, TypeKind k, Scope* s, String* n) : fKind(k), fCtx(ctx), fScope(s), fDeclName(n) {}
    ~Type() = default;
    TypeKind fKind;
    CG_Ctx* fCtx;
    Scope* fScope;
    String* fDeclName;
    mutable char const* fName = nullptr;
    // The unnamed pointer to this type, once made: a pass asks for it at
    // every variable it meets, so it is found without a key.
    mutable Type* fUnnamedPointer = nullptr;
    // The unnamed matrix over this type asked for last: a pass asks for
    // the same shape over and over, and finds it again without a key.
    mutable Type* fLastUnnamedMatrix = nullptr;
};

// ---------------------------------------------------------------- scalars

class CG_API ScalarType : public Type {
public:
    static bool isa(Type const* t);
    static ScalarType* cast(Type* t) { return isa(t) ? static_cast<ScalarType*>(t) : nullptr; }

protected:
    using Type::Type;
};

// The numeric scalars a fixed-point data type describes: booleans,
// integers, floating and fixed-point types.
class CG_API QuasiNumericType : public ScalarType {
public:
    static bool isa(Type const* t);
    static QuasiNumericType* cast(Type* t) { return isa(t) ? static_cast<QuasiNumericType*>(t) : nullptr; }
    // The fixed-point properties of the type.
    fxpDataTypeProp fxpProp() const;
    FXP::DataType fxpType() const;

protected:
    using ScalarType::ScalarType;
};

class CG_API BoolType : public QuasiNumericType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Boolean; }
    static BoolType* cast(Type* t) { return isa(t) ? static_cast<BoolType*>(t) : nullptr; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    using QuasiNumericType::QuasiNumericType;
};

// Signed or unsigned integers of any bit count, the numeric container
// integers of fixed-point types, and the QSC integer.
class CG_API IntegerType : public QuasiNumericType {
public:
    static bool isa(Type const* t) {
        return t && (t->kind() == TypeKind::SignedInt || t->kind() == TypeKind::UnsignedInt ||
                     t->kind() == TypeKind::QSCInt);
    }
    static IntegerType* cast(Type* t) { return isa(t) ? static_cast<IntegerType*>(t) : nullptr; }
    bool isSigned() const { return fKind != TypeKind::UnsignedInt; }
    int numBits() const { return fBits; }
    bool isContainer() const { return fContainer; }
    // The largest and smallest values, as doubles.
    double max() const;
    double min() const;
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    IntegerType(CG_Ctx* c, TypeKind k, int bits, bool container) : QuasiNumericType(c, k, nullptr, nullptr),
        fBits(bits), fContainer(container) {}
    int fBits;
    bool fContainer;
};

class CG_API FloatType : public QuasiNumericType {
public:
    static bool isa(Type const* t) {
        return t && (t->kind() == TypeKind::Single || t->kind() == TypeKind::Double);
    }
    static FloatType* cast(Type* t) { return isa(t) ? static_cast<FloatType*>(t) : nullptr; }
    bool isDouble() const { return fKind == TypeKind::Double; }
    void print(std::string& out) const override;

protected:
    friend class ::CG_Ctx;
    using QuasiNumericType::QuasiNumericType;
};

class CG_API DoubleType : public FloatType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Double; }
    static DoubleType* cast(Type* t) { return isa(t) ? static_cast<DoubleType*>(t) : nullptr; }

private:
    friend class ::CG_Ctx;
    using FloatType::FloatType;
};

class CG_API SingleType : public FloatType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Single; }
    static SingleType* cast(Type* t) { return isa(t) ? static_cast<SingleType*>(t) : nullptr; }

private:
    friend class ::CG_Ctx;
    using FloatType::FloatType;
};

// A fixed-point type: a word of wordLength bits with slope and bias.
class CG_API FixptType : public QuasiNumericType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::FixedPoint; }
    static FixptType* cast(Type* t) { return isa(t) ? static_cast<FixptType*>(t) : nullptr; }
    fxpDataTypeProp const& prop() const { return fProp; }
    // The integer type that stores the word.
    IntegerType* container() const { return fContainer; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    FixptType(CG_Ctx* c, Scope* s, String* n, fxpDataTypeProp const& p, IntegerType* container)
        : QuasiNumericType(c, TypeKind::FixedPoint, s, n), fProp(p), fContainer(container) {}
    fxpDataTypeProp fProp;
    IntegerType* fContainer;
};

class CG_API CharType : public ScalarType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Char; }
    static CharType* cast(Type* t) { return isa(t) ? static_cast<CharType*>(t) : nullptr; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    using ScalarType::ScalarType;
};

// One element of an enumeration.
class CG_API EnumTypeElement {
public:
    EnumTypeElement(String* name, int index, int value) : fName(name), fIndex(index), fValue(value) {}
    String* name() const { return fName; }
    int index() const { return fIndex; }
    int value() const { return fValue; }

private:
    String* fName;
    int fIndex;
    int fValue;
};

class CG_API EnumType : public ScalarType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Enum; }
    static EnumType* cast(Type* t) { return isa(t) ? static_cast<EnumType*>(t) : nullptr; }
    unsigned numElements() const { return fNum; }
    EnumTypeElement const& element(unsigned i) const { return fElements[i]; }
    int elementValue(unsigned i) const { return fElements[i].value(); }
    EnumTypeElement const* elements() const { return fElements; }
    // The storage integer type; null for a plain enumeration.
    IntegerType* baseType() const { return fBase; }
    int defaultElement() const { return fDefault; }
    bool addPrefix() const { return fAddPrefix; }
    bool isCEnum() const { return fCEnum; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    friend class EnumTypeTools;
    EnumType(CG_Ctx* c, Scope* s, String* n, EnumTypeElement* e, unsigned num, IntegerType* base, int dflt,
             bool prefix)
        : ScalarType(c, TypeKind::Enum, s, n), fElements(e), fNum(num), fBase(base), fDefault(dflt),
          fAddPrefix(prefix) {}
    EnumTypeElement* fElements;
    unsigned fNum;
    IntegerType* fBase;
    int fDefault;
    bool fAddPrefix;
    bool fCEnum = false;
};

// ---------------------------------------------------------------- other leaves

// void, string, untyped, error.
class CG_API PlainType : public Type {
public:
    static bool isa(Type const* t);
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    using Type::Type;
};

// A type the IR knows only by name (a custom type of the host when it has a
// host data-type id).
class CG_API UnknownType : public Type {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Unknown; }
    static UnknownType* cast(Type* t) { return isa(t) ? static_cast<UnknownType*>(t) : nullptr; }
    int customId() const { return fCustomId; }
    bool isCustom() const { return fCustomId >= 0; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    UnknownType(CG_Ctx* c, Scope* s, String* n, int customId)
        : Type(c, TypeKind::Unknown, s, n), fCustomId(customId) {}
    int fCustomId;
};

// ---------------------------------------------------------------- layers

class CG_API ComplexType : public Type {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Complex; }
    static ComplexType* cast(Type* t) { return isa(t) ? static_cast<ComplexType*>(t) : nullptr; }
    Type* base() const { return fBase; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    ComplexType(CG_Ctx* c, Scope* s, String* n, Type* b) : Type(c, TypeKind::Complex, s, n), fBase(b) {}
    Type* fBase;
};

class CG_API AddressType : public Type {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Pointer; }
    static AddressType* cast(Type* t) { return isa(t) ? static_cast<AddressType*>(t) : nullptr; }
    Type* base() const { return fBase; }

protected:
    AddressType(CG_Ctx* c, TypeKind k, Scope* s, String* n, Type* b) : Type(c, k, s, n), fBase(b) {}
    Type* fBase;
};

class CG_API PointerType : public AddressType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Pointer; }
    static PointerType* cast(Type* t) { return isa(t) ? static_cast<PointerType*>(t) : nullptr; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    PointerType(CG_Ctx* c, Scope* s, String* n, Type* b) : AddressType(c, TypeKind::Pointer, s, n, b) {}
};

// Another name for a type.
class CG_API RenamedType : public Type {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Renamed; }
    static RenamedType* cast(Type* t) { return isa(t) ? static_cast<RenamedType*>(t) : nullptr; }
    Type* renamed() const { return fBase; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    RenamedType(CG_Ctx* c, Scope* s, String* n, Type* b) : Type(c, TypeKind::Renamed, s, n), fBase(b) {}
    Type* fBase;
};

// Static and dynamic matrices.  Each dimension has a symbolic size (for a
// dynamic dimension its upper bound) and a dynamic flag.
class CG_API MatrixType : public Type {
public:
    static bool isa(Type const* t) {
        return t && (t->kind() == TypeKind::StaticMatrix || t->kind() == TypeKind::DynamicMatrix);
    }
    static MatrixType* cast(Type* t) { return isa(t) ? static_cast<MatrixType*>(t) : nullptr; }
    Type* base() const { return fBase; }
    unsigned numDimensions() const { return fNumDims; }
    SymbolicSize* symbolicDimension(unsigned i) const { return fDims[i]; }
    SymbolicSize* const* symbolicDimensions() const { return fDims; }
    // The dimension's size when plain (unknown for a symbolic one).
    Size64 dimension(unsigned i) const;
    bool isDynamicDimension(unsigned i) const { return fDynamic[i]; }
    bool isColumnMajor() const { return fColMajor; }
    bool hasSymbolicDimensions() const;
    // The same shape, whatever the element types: the same kind (static or
    // dynamic), the same layout, and dimension by dimension the same size
    // (sizes are uniqued) and dynamic flag.  Every comparison of matrix
    // shapes goes through it.
    bool hasSameShape(MatrixType const* other) const;
    // Product of the sizes: unknown when one is unknown or symbolic.
    Size64 numElements() const;
    SymbolicSize* symbolicNumElements() const;
    void print(std::string& out) const override;

protected:
    friend class ::CG_Ctx;
    MatrixType(CG_Ctx* c, TypeKind k, Scope* s, String* n, Type* b, SymbolicSize** d, bool* dyn, unsigned nd,
               bool colMajor)
        : Type(c, k, s, n), fBase(b), fDims(d), fDynamic(dyn), fNumDims(nd), fColMajor(colMajor) {}
    Type* fBase;
    SymbolicSize** fDims;
    bool* fDynamic;
    unsigned fNumDims;
    bool fColMajor;
};

class CG_API StaticMatrixType : public MatrixType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::StaticMatrix; }
    static StaticMatrixType* cast(Type* t) { return isa(t) ? static_cast<StaticMatrixType*>(t) : nullptr; }
    // The sizes, an array of numDimensions() in the pool (the caller gives
    // it back with freeArray); a symbolic dimension is unknown there.
    Size64* dimensions(MemPool& pool) const;

private:
    friend class ::CG_Ctx;
    using MatrixType::MatrixType;
};

class CG_API DynamicMatrixType : public MatrixType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::DynamicMatrix; }
    static DynamicMatrixType* cast(Type* t) { return isa(t) ? static_cast<DynamicMatrixType*>(t) : nullptr; }
    Size64 dimensionUpperBoundSize(unsigned i) const { return dimension(i); }
    // The element count at the upper bounds.
    Size64 maxNumberOfElements() const { return numElements(); }
    // The upper bounds, an array of numDimensions() in the pool (the caller
    // gives it back with freeArray), and the per-dimension dynamic flags.
    Size64* upperBoundDimensions(MemPool& pool) const;
    bool const* isDynamicDimensions() const { return fDynamic; }

private:
    friend class ::CG_Ctx;
    using MatrixType::MatrixType;
};

// One member of a structure.
struct CG_API StructMember {
    String* name;
    Type* type;
    bool padding;
};

enum class StructFlavor : uint8_t { Plain, LoweredComplex, MultiWord };

// A type with named fields.  Structures are the only aggregates.
class CG_API AggregateType : public Type {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Struct; }
    static AggregateType* cast(Type* t) { return isa(t) ? static_cast<AggregateType*>(t) : nullptr; }
    unsigned numFields() const;
    // The field of that name, or -1.
    int fieldIndex(String const* name) const;
    String* fieldName(unsigned i) const;
    Type* fieldType(unsigned i) const;

protected:
    using Type::Type;
};

class CG_API StructType : public AggregateType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Struct; }
    static StructType* cast(Type* t) { return isa(t) ? static_cast<StructType*>(t) : nullptr; }
    unsigned numMembers() const { return fNum; }
    StructMember const& member(unsigned i) const { return fMembers[i]; }
    StructMember const* members() const { return fMembers; }
    // The member of that name, or -1.
    int fieldIndex(char const* name) const;
    String* tag() const { return fTag; }
    StructFlavor flavor() const { return fFlavor; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    StructType(CG_Ctx* c, Scope* s, String* n, StructMember* m, unsigned num, String* tag, StructFlavor f)
        : AggregateType(c, TypeKind::Struct, s, n), fMembers(m), fNum(num), fTag(tag), fFlavor(f) {}
    StructMember* fMembers;
    unsigned fNum;
    String* fTag;
    StructFlavor fFlavor;
};

class CG_API FunctionType : public Type {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Function; }
    static FunctionType* cast(Type* t) { return isa(t) ? static_cast<FunctionType*>(t) : nullptr; }
    Type* returnType() const { return fReturn; }
    unsigned numArgs() const { return fNum; }
    Type* arg(unsigned i) const { return fArgs[i]; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    FunctionType(CG_Ctx* c, Type* ret, Type** args, unsigned n)
        : Type(c, TypeKind::Function, nullptr, nullptr), fReturn(ret), fArgs(args), fNum(n) {}
    Type* fReturn;
    Type** fArgs;
    unsigned fNum;
};

// The type of a function constant (Fcn::fcnType); a function without one
// output has the void result type.
using FcnType = FunctionType;

}  // namespace CG

// The builtin type with the given id (BuiltinTypeId); an unknown id is an
// internal error.
CG_API CG::Type* cg_ctx_type(CG_Ctx* ctx, int id);
CG_API CG::IntegerType* cg_ctx_integer_type(CG_Ctx* ctx, bool isSigned, int bits);
