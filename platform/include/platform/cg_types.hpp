// The IR type model.  Types are uniqued in their context: one object per
// distinct type, so pointer equality is type equality.
#pragma once

#include <string>

#include "platform/cg_pool.hpp"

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
    Scope* scope() const { return fScope; }
    // The printed form, computed once.
    char const* name() const;
    std::string toString() const;
    bool equals(Type const* other) const { return this == other; }

    virtual void print(std::string& out) const = 0;

protected:
    Type(CG_Ctx* ctx, TypeKind k) : fKind(k), fCtx(ctx) {}
    ~Type() = default;
    TypeKind fKind;
    CG_Ctx* fCtx;
    Scope* fScope = nullptr;
    mutable char const* fName = nullptr;
};

// Base of the numeric and other one-element types.
class CG_API ScalarType : public Type {
public:
    static bool isa(Type const* t);
    static ScalarType* cast(Type* t) { return isa(t) ? static_cast<ScalarType*>(t) : nullptr; }

protected:
    using Type::Type;
};

class CG_API BoolType : public ScalarType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Boolean; }
    static BoolType* cast(Type* t) { return isa(t) ? static_cast<BoolType*>(t) : nullptr; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    explicit BoolType(CG_Ctx* c) : ScalarType(c, TypeKind::Boolean) {}
};

class CG_API CharType : public ScalarType {
public:
    static bool isa(Type const* t) { return t && t->kind() == TypeKind::Char; }
    static CharType* cast(Type* t) { return isa(t) ? static_cast<CharType*>(t) : nullptr; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    explicit CharType(CG_Ctx* c) : ScalarType(c, TypeKind::Char) {}
};

// Signed or unsigned integers of any bit count (and the QSC integer).
class CG_API IntegerType : public ScalarType {
public:
    static bool isa(Type const* t) {
        return t && (t->kind() == TypeKind::SignedInt || t->kind() == TypeKind::UnsignedInt ||
                     t->kind() == TypeKind::QSCInt);
    }
    static IntegerType* cast(Type* t) { return isa(t) ? static_cast<IntegerType*>(t) : nullptr; }
    bool isSigned() const { return fKind != TypeKind::UnsignedInt; }
    int numBits() const { return fBits; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    IntegerType(CG_Ctx* c, TypeKind k, int bits) : ScalarType(c, k), fBits(bits) {}
    int fBits;
};

// IEEE single and double.
class CG_API FloatType : public ScalarType {
public:
    static bool isa(Type const* t) {
        return t && (t->kind() == TypeKind::Single || t->kind() == TypeKind::Double);
    }
    static FloatType* cast(Type* t) { return isa(t) ? static_cast<FloatType*>(t) : nullptr; }
    bool isDouble() const { return fKind == TypeKind::Double; }
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    FloatType(CG_Ctx* c, TypeKind k) : ScalarType(c, k) {}
};

// Types without parameters that are not numeric: void, string, unknown,
// untyped, error.
class CG_API PlainType : public Type {
public:
    static bool isa(Type const* t);
    void print(std::string& out) const override;

private:
    friend class ::CG_Ctx;
    PlainType(CG_Ctx* c, TypeKind k) : Type(c, k) {}
};

}  // namespace CG

// The builtin type with the given id (BuiltinTypeId); an unknown id is an
// internal error.
CG_API CG::Type* cg_ctx_type(CG_Ctx* ctx, int id);
CG_API CG::IntegerType* cg_ctx_integer_type(CG_Ctx* ctx, bool isSigned, int bits);
