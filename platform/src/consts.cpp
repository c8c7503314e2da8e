// Constants, the values of matrix constants, and the expression builders
// that values and sizes use.
#include <ostream>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"

namespace CG {

namespace {

char const kSrc[] = "platform\\cg_consts";

uint64_t compactBits(FXP::DataValue const& v) { return v.compactWord(); }

// Rebuilds a value from its stored word. The bytes are written lowest first by shifting, so the
// order does not depend on the host. All 8 are filled whatever the width of t.
FXP::DataValue valueOfBits(Type* t, uint64_t bits) {
    QuasiNumericType* q = QuasiNumericType::cast(t);
    if (!q) client_assertion_failed(kSrc, __LINE__, "CG::QuasiNumericType::isa(type)");
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
    return FXP::DataValue::fromCompact(q->fxpType(), b);
}

// The value in t's data type: converted under modes when it is in another.
uint64_t bitsIn(QuasiNumericType* t, FXP::DataValue const& v, MathModes const& modes) {
    // A value already in the wanted type skips convert, so its word is kept bit for bit and the
    // modes have no effect. One differing field, such as the bias alone, is enough to force a
    // conversion.
    fxpDataTypeProp want = t->fxpProp();
    fxpDataTypeProp const& have = v.prop();
    bool same = want.dataTypeMode == have.dataTypeMode && want.isSigned == have.isSigned &&
                want.wordLength == have.wordLength && want.fixedExponent == have.fixedExponent &&
                want.slopeAdjustmentFactor == have.slopeAdjustmentFactor && want.bias == have.bias;
    return compactBits(same ? v : v.convert(FXP::DataType(want), modes));
}

}  // namespace

// Used where the caller gives no modes: a value out of range is clamped to the nearest limit of
// the type instead of wrapping, so 300 becomes 255 in an unsigned 8-bit integer.
MathModes const ConstFactory::defaultMathMode = [] {
    MathModes m;
    m.overflow = OverflowMode::Saturate;
    m.rounding = FXP_ROUND_NEAR;
    return m;
}();

// ---------------------------------------------------------------- constants

QuasiNumericConst* ConstFactory::quasiNumericConst(QuasiNumericType* t, FXP::DataValue const& v, String* name,
                                                   MathModes const* modes, Const::Predicate p) {
    if (!t) client_assertion_failed(kSrc, __LINE__, "CG::QuasiNumericType::isa(type)");
    // For -3 in a signed 8-bit integer the low byte is 0xFD; bit 7 is set, so bits 8 to 63 are
    // filled and the word becomes 0xFFFFFFFFFFFFFFFD. The test for fewer than 64 bits also keeps
    // the shift by numBits() defined.
    uint64_t bits = bitsIn(t, v, modes ? *modes : defaultMathMode);
    // integer literals keep their value sign-extended to 64 bits
    if (IntegerType* i = IntegerType::cast(t); i && i->isSigned() && i->numBits() < 64 && ((bits >> (i->numBits() - 1)) & 1u))
        bits |= ~uint64_t(0) << i->numBits();
    return quasiNumericBits(t, bits, name, p);
}

// The constant holds the position of the element in the enum type, not the element's numeric
// value. A negative index is refused before the cast to unsigned could turn it into a large one.
EnumConst* ConstFactory::enumConst(EnumType* t, int index, String* name, Const::Predicate p) {
    if (!t || index < 0 || static_cast<unsigned>(index) >= t->numElements())
        client_assertion_failed(kSrc, __LINE__, "index < enumType->numElements()");
    // Scope and name go together: an unnamed constant gets a null scope and is not registered. A
    // factory may have no scope at all, hence the second test before addConst.
    auto* c = Const::place<EnumConst>(fCtx, fCtx->pool0(), t, name, name ? fScope : nullptr, p, index);
    if (name && fScope) fScope->addConst(c);
    return c;
}

// Zero is converted from a double rather than written as zero bits, because the two differ in a
// type with a bias: with slope 1 and bias 10, real zero has the stored integer -10.
Const* ConstFactory::createConst0(Type* t) {
    if (QuasiNumericType* q = QuasiNumericType::cast(t)) {
        double zero = 0;
        return quasiNumericConst(q, FXP::DataValue::fromCompact(FXP::DataType::doubleT(), &zero), nullptr, nullptr,
                                 Const::Predicate());
    }
    // A complex type whose base is not quasi-numeric falls through to the ZeroConst below, which
    // carries a type but no bits.
    if (ComplexType* c = ComplexType::cast(t)) {
        double zero = 0;
        FXP::DataValue z = FXP::DataValue::fromCompact(FXP::DataType::doubleT(), &zero);
        if (QuasiNumericType::isa(c->base())) return complexConst(c, z, z, nullptr, Const::Predicate());
    }
    return Const::place<ZeroConst>(fCtx, fCtx->pool0(), t, nullptr, nullptr, Const::Predicate());
}

NullConst* ConstFactory::nullConst(Type* pointerType, String* name) {
    auto* c = Const::place<NullConst>(fCtx, fCtx->pool0(), pointerType, name, name ? fScope : nullptr, Const::Predicate());
    if (name && fScope) fScope->addConst(c);
    return c;
}

// Both parts are converted to the base type, under the default modes since the caller cannot pass
// others. Unlike quasiNumericConst, the words are kept as bitsIn gives them, without sign
// extension.
ComplexConst* ConstFactory::complexConst(ComplexType* t, FXP::DataValue const& re, FXP::DataValue const& im,
                                         String* name, Const::Predicate p) {
    QuasiNumericType* base = t ? QuasiNumericType::cast(t->base()) : nullptr;
    if (!base) client_assertion_failed(kSrc, __LINE__, "CG::QuasiNumericType::isa(complexType->base())");
    auto* c = Const::place<ComplexConst>(fCtx, fCtx->pool0(), t, name, name ? fScope : nullptr, p,
                                         bitsIn(base, re, defaultMathMode), bitsIn(base, im, defaultMathMode));
    if (name && fScope) fScope->addConst(c);
    return c;
}

// A matrix value is filled element by element through setElement, so this is where a forgotten one
// is caught; elementDoubleValue later reads elements without a null test.
StaticMatrixConst* ConstFactory::createConst(StaticMatrixValueCG* value, String* name, Const::Predicate p) {
    for (std::size_t i = 0; i < value->numElements(); ++i)
        if (!value->element(i)) client_assertion_failed(kSrc, __LINE__, "every element of the matrix value is set");
    auto* c = Const::place<StaticMatrixConst>(fCtx, fCtx->pool0(), value->type(), name, name ? fScope : nullptr, p,
                                              value);
    if (name && fScope) fScope->addConst(c);
    return c;
}

StringConst* ConstFactory::stringConst(String* text, String* name) {
    auto* c = Const::place<StringConst>(fCtx, fCtx->pool0(), cg_ctx_type(fCtx, CG_STRING), name,
                                        name ? fScope : nullptr, Const::Predicate(), text);
    if (name && fScope) fScope->addConst(c);
    return c;
}

// The cast needs no check because complexConst takes only a ComplexType and has already verified
// its base.
FXP::DataValue ComplexConst::real() const { return valueOfBits(static_cast<ComplexType*>(fType)->base(), fRe); }
FXP::DataValue ComplexConst::imag() const { return valueOfBits(static_cast<ComplexType*>(fType)->base(), fIm); }

// Goes through Value::doubleValue, so a matrix of enum elements yields their numeric values. The
// caller keeps i below the element count.
double StaticMatrixConst::elementDoubleValue(std::size_t i) const { return fValue->element(i)->doubleValue(); }

FXP::DataValue QuasiNumericConst::fxpValue() const { return valueOfBits(fType, fBits); }

// A conservative test: true means the value converts to double exactly, false only that this was
// not established. For instance, 2^60 in an unsigned 64-bit integer is a double, yet gives false
// because it is above the limit.
bool QuasiNumericConst::fitsInDouble() const {
    QuasiNumericType* q = QuasiNumericType::cast(fType);
    if (!q) return false;
    FXP::DataType const t = q->fxpType();
    if (t.isFloating()) return true;
    if (t.slopeAdjustmentFactor() != 1.0 || t.bias() != 0.0) return false;
    // every integer of at most 53 bits is a double; a longer word only holds
    // one when its stored integer is small enough
    if (t.wordLength() <= 53) return true;
    // 2^53 itself is included, as it is exact; 2^53 + 1 is the first integer a double cannot hold.
    uint64_t const limit = uint64_t{1} << 53;
    if (!t.isSigned()) return fBits <= limit;
    // A negative value seen as an unsigned word would look huge, so the signed case compares the
    // stored integer on both sides of zero.
    int64_t const stored = fxpValue().storedInteger();
    return stored >= -static_cast<int64_t>(limit) && stored <= static_cast<int64_t>(limit);
}

// ---------------------------------------------------------------- values

FXP::DataValue Value::dataValue() const {
    if (isEnum()) client_assertion_failed(kSrc, __LINE__, "!CG::EnumType::isa(type)");
    return valueOfBits(fType, fBits);
}

// For an enum the bits are an index that has to be looked up: if element 2 of the type has the
// value 10, bits of 2 give 10.0. That is also why dataValue refuses enums.
double Value::doubleValue() const {
    if (isEnum()) return static_cast<EnumType*>(fType)->element(static_cast<unsigned>(fBits)).value();
    return dataValue().toDouble();
}

// The unknown size is ruled out before raw() is used as an index. A negative raw value becomes a
// very large size_t and so fails the same bound. Setting an element again replaces the earlier
// pointer.
void StaticMatrixValueCG::setElement(Size64 i, Value* v) {
    if (i.isUnknown() || static_cast<std::size_t>(i.raw()) >= fNum)
        client_assertion_failed(kSrc, __LINE__, "index < numElements()");
    fElements[i.raw()] = v;
}

// The element count must be known here, since it fixes the length of the pointer array for good.
// Every slot has to be set before ConstFactory::createConst accepts the value.
StaticMatrixValueCG* ValueFactory::matrixValueCG(StaticMatrixType* t) {
    Size64 n = t->numElements();
    if (n.isUnknown()) client_assertion_failed(kSrc, __LINE__, "!numElements.isUnknown()");
    std::size_t count = n.toSizeT();
    Value** e = fPool->allocArray<Value*>(count);
    return fPool->make<StaticMatrixValueCG>(StaticMatrixValueCG(t, e, count));
}

Value* ValueFactory::quasiNumericValueRef(Type* t, FXP::DataValue const& v) {
    QuasiNumericType* q = QuasiNumericType::cast(t);
    if (!q) client_assertion_failed(kSrc, __LINE__, "CG::QuasiNumericType::isa(type)");
    return fPool->make<Value>(Value(t, bitsIn(q, v, ConstFactory::defaultMathMode)));
}

Value* ValueFactory::enumValueRef(Type* t, int index) {
    EnumType* e = EnumType::cast(t);
    if (!e || index < 0 || static_cast<unsigned>(index) >= e->numElements())
        client_assertion_failed(kSrc, __LINE__, "index < enumType->numElements()");
    return fPool->make<Value>(Value(t, static_cast<uint64_t>(index)));
}

// Keeps the low 32 bits only: -1 is stored as 0xffffffff, and 2^32 + 5 as 5.
Value* ValueFactory::indexValue(int64_t v) {
    Type* t = TypeFactory(fCtx).indexType();
    return fPool->make<Value>(Value(t, static_cast<uint64_t>(v) & 0xffffffffu));
}

// ---------------------------------------------------------------- expressions

Expr* NodeFactory::matrixValExpr(Expr* m, Expr* const* indices, unsigned n, Type* t) {
    std::vector<Expr*> in(n + 1);
    in[0] = m;
    for (unsigned i = 0; i < n; ++i) in[i + 1] = indices[i];
    return opExpr(OP::MATRIX_VAL, in.data(), n + 1, t);
}

Expr* NodeFactory::matrixRefExpr(Expr* m, Expr* const* indices, unsigned n, Type* t) {
    std::vector<Expr*> in(n + 1);
    in[0] = m;
    for (unsigned i = 0; i < n; ++i) in[i + 1] = indices[i];
    return opExpr(OP::MATRIX_REF, in.data(), n + 1, t);
}

Expr* NodeFactory::matrixExpandExpr(Expr* scalar, Expr* size, Type* t) {
    return binaryExpr(OP::MATRIX_FILL, scalar, size, t);
}

Expr* NodeFactory::matrixDimsValExpr(Expr* m, Type* t) { return unaryExpr(OP::MATRIX_DIMS, m, t); }

// The result type is fixed to the index type, whereas matrixDimsValExpr leaves it to the caller.
Expr* NodeFactory::matrixNumelValExpr(Expr* m) {
    return unaryExpr(OP::MATRIX_NUMEL, m, TypeFactory(fCtx).indexType());
}

Expr* NodeFactory::matrixVcatExpr(Expr* const* in, unsigned n, Type* t) { return opExpr(OP::VERTCAT, in, n, t); }

// Turns a symbolic size into an expression tree of the same shape, every node in the index type. A
// size of 2 * N + 1 becomes ADD(MUL(2, N), 1). A subtree used twice is walked twice, as nothing is
// remembered between calls.
Expr* NodeFactory::symbolicSizeExpr(SymbolicSize* s) {
    Type* index = TypeFactory(fCtx).indexType();
    switch (s->sizeKind()) {
        case SymbolicSizeKind::Constant: {
            // No scope is needed, because the constant made here has no name to register.
            ConstFactory cf(fCtx, nullptr);
            int64_t v = s->size64().raw();
            return constExpr(cf.quasiNumericBits(index, static_cast<uint64_t>(v) & 0xffffffffu));
        }
        case SymbolicSizeKind::Id: return place<SymbolicSizeExpr>(0, fCfg, index, s);
        default: break;
    }
    // DIV is the fallback for each kind not named above it, so a new kind of size needs its own
    // arm or it is built as a division.
    OP op = s->sizeKind() == SymbolicSizeKind::Add        ? OP::ADD
            : s->sizeKind() == SymbolicSizeKind::Minus    ? OP::MINUS
            : s->sizeKind() == SymbolicSizeKind::Multiply ? OP::MUL
                                                          : OP::DIV;
    return binaryExpr(op, symbolicSizeExpr(s->left()), symbolicSizeExpr(s->right()), index);
}

ConstExpr* SimpleConstructionFacade::indexE(int64_t v) {
    return constE(fConsts.quasiNumericBits(fTypes.indexType(), static_cast<uint64_t>(v) & 0xffffffffu));
}

// An expression without a type gives a result without one, instead of asking for the complex base
// of null. complexImagE does the same.
Expr* SimpleConstructionFacade::complexRealE(Expr* e) {
    Type* t = e->type() ? cg_type_complex_base_any(e->type()) : nullptr;
    return fNodes.unaryExpr(OP::COMPLEX_REAL, e, t);
}

Expr* SimpleConstructionFacade::complexImagE(Expr* e) {
    Type* t = e->type() ? cg_type_complex_base_any(e->type()) : nullptr;
    return fNodes.unaryExpr(OP::COMPLEX_IMAG, e, t);
}

// Every one of the n dimensions is 1, so n = 2 gives the type of a 1-by-1 matrix.
Type* SimpleConstructionFacade::staticSingletonMatrixT(Type* element, unsigned n) {
    std::vector<Size64> ones(n, Size64(1));
    return fTypes.matrixType(element, ones.data(), n, true, nullptr);
}

namespace ExprTools {

Expr* dimsValExprOfStaticSymMatrixType(StaticMatrixType* t, NodeFactory& nf) {
    unsigned n = t->numDimensions();
    std::vector<Expr*> dims(n);
    for (unsigned i = 0; i < n; ++i) dims[i] = nf.symbolicSizeExpr(t->symbolicDimension(i));
    // A single dimension is returned as the bare index expression, not as a vector of one. Three
    // dimensions give a VERTCAT of three operands whose type is a one-dimensional matrix of 3
    // index elements.
    if (n == 1) return dims[0];
    TypeFactory tf(nf.context());
    Size64 count(n);
    return nf.matrixVcatExpr(dims.data(), n, tf.colMajorMatrixType(tf.indexType(), &count, 1, nullptr));
}

}  // namespace ExprTools

}  // namespace CG

// ---------------------------------------------------------------- pretty printing

namespace {
// Null until a stream is set, so printing is off by default. The pointer is shared by the whole
// process and not owned: the stream must outlive its use here, or be unset by passing null.
std::ostream* gPrettyStream = nullptr;
}

void cg_pp_set_stream(std::ostream* out) { gPrettyStream = out; }

// Writes one line per expression; a null or empty text leaves out the label and the space after
// it.
void cg_pp_expr_ez(CG::Expr const* e, char const* text) {
    if (!gPrettyStream) return;
    if (text && *text) *gPrettyStream << text << ' ';
    // a block author looks at a value to see what it computes in
    *gPrettyStream << CG::printExpr(e, CG::PrintMode::Typed) << '\n';
}
