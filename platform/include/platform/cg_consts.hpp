// Constants beyond plain numbers: enumeration elements, zeros of any type,
// null pointers, complex numbers, strings and matrices, and the values that
// make up a matrix constant.
#pragma once

#include "platform/cg_ir.hpp"
#include "platform/fxp.hpp"

namespace CG {

class CG_API EnumConst : public Const {
public:
    static bool isa(Const const* c) { return c && c->constKind() == ConstKind::Enum; }
    static EnumConst* cast(Const* c) { return isa(c) ? static_cast<EnumConst*>(c) : nullptr; }
    EnumType* enumType() const { return static_cast<EnumType*>(fType); }
    int index() const { return fIndex; }

private:
    friend class Const;
    friend class ConstFactory;
    EnumConst(EnumType* t, int index) : Const(ConstKind::Enum, t), fIndex(index) {}
    int fIndex;
};

// The zero of a structure, matrix or other type: every element zero.
class CG_API ZeroConst : public Const {
public:
    static bool isa(Const const* c) { return c && c->constKind() == ConstKind::Zero; }

private:
    friend class Const;
    friend class ConstFactory;
    ZeroConst(Type* t) : Const(ConstKind::Zero, t) {}
};

class CG_API NullConst : public Const {
public:
    static bool isa(Const const* c) { return c && c->constKind() == ConstKind::Null; }

private:
    friend class Const;
    friend class ConstFactory;
    NullConst(Type* t) : Const(ConstKind::Null, t) {}
};

// A complex number; both parts are in the compact layout of the base type.
class CG_API ComplexConst : public Const {
public:
    static bool isa(Const const* c) { return c && c->constKind() == ConstKind::Complex; }
    static ComplexConst* cast(Const* c) { return isa(c) ? static_cast<ComplexConst*>(c) : nullptr; }
    FXP::DataValue real() const;
    FXP::DataValue imag() const;

private:
    friend class Const;
    friend class ConstFactory;
    ComplexConst(ComplexType* t, uint64_t re, uint64_t im)
        : Const(ConstKind::Complex, t), fRe(re), fIm(im) {}
    uint64_t fRe;
    uint64_t fIm;
};

class CG_API StringConst : public Const {
public:
    static bool isa(Const const* c) { return c && c->constKind() == ConstKind::String; }
    static StringConst* cast(Const* c) { return isa(c) ? static_cast<StringConst*>(c) : nullptr; }
    String* text() const { return fText; }

private:
    friend class Const;
    friend class ConstFactory;
    StringConst(Type* t, String* text) : Const(ConstKind::String, t), fText(text) {}
    String* fText;
};

// One scalar value of a matrix constant: a number of a quasi-numeric type,
// or an element of an enumeration.
class CG_API Value {
public:
    Type* type() const { return fType; }
    bool isEnum() const { return EnumType::isa(fType); }
    int enumIndex() const { return static_cast<int>(fBits); }
    FXP::DataValue dataValue() const;
    double doubleValue() const;

private:
    friend class ValueFactory;
    Value(Type* t, uint64_t bits) : fType(t), fBits(bits) {}
    Type* fType;
    uint64_t fBits;
};

// The elements of a static matrix, in the IR's linear element order.
class CG_API StaticMatrixValueCG {
public:
    StaticMatrixType* type() const { return fType; }
    std::size_t numElements() const { return fNum; }
    Value* element(std::size_t i) const { return fElements[i]; }
    void setElement(Size64 i, Value* v);

private:
    friend class ValueFactory;
    StaticMatrixValueCG(StaticMatrixType* t, Value** e, std::size_t n) : fType(t), fElements(e), fNum(n) {}
    StaticMatrixType* fType;
    Value** fElements;
    std::size_t fNum;
};

class CG_API StaticMatrixConst : public Const {
public:
    static bool isa(Const const* c) { return c && c->constKind() == ConstKind::Matrix; }
    static StaticMatrixConst* cast(Const* c) { return isa(c) ? static_cast<StaticMatrixConst*>(c) : nullptr; }
    StaticMatrixValueCG const* value() const { return fValue; }
    std::size_t numElements() const { return fValue->numElements(); }
    double elementDoubleValue(std::size_t i) const;

private:
    friend class Const;
    friend class ConstFactory;
    StaticMatrixConst(StaticMatrixType* t, StaticMatrixValueCG* v)
        : Const(ConstKind::Matrix, t), fValue(v) {}
    StaticMatrixValueCG* fValue;
};

class CG_API ValueFactory {
public:
    ValueFactory(CG_Ctx* ctx, MemPool* pool) : fCtx(ctx), fPool(pool) {}
    // A matrix value of the type with every element unset.
    StaticMatrixValueCG* matrixValueCG(StaticMatrixType* t);
    // v converted to t's data type under the constant factory's default modes.
    Value* quasiNumericValueRef(Type* t, FXP::DataValue const& v);
    Value* enumValueRef(Type* t, int index);
    // A value of the index type.
    Value* indexValue(int64_t v);

private:
    CG_Ctx* fCtx;
    MemPool* fPool;
};

}  // namespace CG
