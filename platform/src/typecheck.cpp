// The IR's typing rule for nodes built without a type (documented with
// TypeChecker in cg_facade.hpp).
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/cg_facade.hpp"

namespace CG {

namespace {

// Derives the type of an IR node from the types of its inputs. operatorType looks up the
// operator's typing rule, gathers the input types and applies the rule, often through a helper.
// The work splits in two: commonElement picks the element type, inCommonShape or a shape-specific
// helper picks the dimensions, and CG_Ctx::matrixType joins them. Null means that no type could be
// derived; the helpers pass it outward. Renames are peeled off before a kind is tested, but an
// operand returned as the result keeps its name.
Type* unrenamed(Type* t) {
    while (RenamedType::isa(t)) t = RenamedType::cast(t)->renamed();
    return t;
}

MatrixType* matrixOf(Type* t) { return MatrixType::cast(unrenamed(t)); }
Type* elementOf(Type* t) {
    MatrixType* m = matrixOf(t);
    return m ? m->base() : t;
}

// An unnamed matrix of m's shape with element type e; e itself when m is
// null.
Type* withElement(CG_Ctx* ctx, MatrixType* m, Type* e) {
    if (!m) return e;
    auto* d = DynamicMatrixType::cast(m);
    // d is null for a static matrix, so the result has no dynamic flags and stays static. Storage
    // order is carried over, a declared name of m is not.
    return ctx->matrixType(e, m->symbolicDimensions(), d ? d->isDynamicDimensions() : nullptr, m->numDimensions(),
                           m->isColumnMajor(), d != nullptr, nullptr, nullptr);
}

// Whether the static vector v holds as many elements as the static matrix
// m of more dimensions: size propagation reshapes v to m's shape.
bool reshapesTo(MatrixType* v, MatrixType* m) {
    if (!StaticMatrixType::isa(v) || !StaticMatrixType::isa(m)) return false;
    if (v->numDimensions() != 1 || m->numDimensions() < 2) return false;
    // An unknown count is refused first, so sizes that are not constants never match. A vector of
    // 6 against a 2x3 matrix passes: 2 * 3 == 6.
    Size64 const n = m->numElements();
    return !n.isUnknown() && n == v->numElements();
}

// The shape of a and b together with element type e, or null when both are
// matrices of different shapes (but a vector against a matrix of as many
// elements has the matrix's shape).
Type* inCommonShape(CG_Ctx* ctx, Type* a, Type* b, Type* e) {
    MatrixType* ma = matrixOf(a);
    MatrixType* mb = matrixOf(b);
    // e is null when the caller found no common element type; accepting it here lets callers nest
    // the two steps.
    if (!e) return nullptr;
    // hasSameShape also compares kind and storage order, so a static and a dynamic matrix of equal
    // dimensions count as different.
    if (ma && mb && !ma->hasSameShape(mb)) {
        if (reshapesTo(mb, ma)) return withElement(ctx, ma, e);
        if (reshapesTo(ma, mb)) return withElement(ctx, mb, e);
        return nullptr;
    }
    // Reached with equal shapes, one matrix or none: a scalar takes the other operand's shape, and
    // two scalars give e itself.
    return withElement(ctx, ma ? ma : mb, e);
}

// t must be an integer or fixed-point type, since the second cast is used unchecked; commonElement
// settles boolean and floating operands before it asks.
int wordLength(QuasiNumericType* t) {
    if (auto* i = IntegerType::cast(t)) return i->numBits();
    return FixptType::cast(t)->prop().wordLength;
}

bool isSignedNumber(QuasiNumericType* t) {
    if (auto* i = IntegerType::cast(t)) return i->isSigned();
    return FixptType::cast(t)->prop().isSigned != 0;
}

// The common type of two element types, or null.
Type* commonElement(CG_Ctx* ctx, Type* a, Type* b, OP op) {
    if (cg_type_equals_type(a, b)) return a;
    Type* pa = unrenamed(a);
    Type* pb = unrenamed(b);
    // Types that differ only by renaming are one type underneath; the first operand's name wins.
    if (cg_type_equals_type(pa, pb)) return a;
    auto* ca = ComplexType::cast(pa);
    auto* cb = ComplexType::cast(pb);
    if (ca || cb) {
        // A real operand stands for its own part. For complex int8 and double the parts give
        // double, and the result is a new complex<double>.
        Type* c = commonElement(ctx, ca ? ca->base() : pa, cb ? cb->base() : pb, op);
        if (!QuasiNumericType::isa(unrenamed(c))) return nullptr;
        // Reusing an operand whose base is already the common part keeps that operand's own type,
        // name included.
        if (ca && cg_type_equals_type(ca->base(), c)) return a;
        if (cb && cg_type_equals_type(cb->base(), c)) return b;
        return ctx->complexType(c, nullptr, nullptr);
    }
    // A pointer plus or minus an integer keeps the pointer type. An integer minus a pointer
    // matches neither case and ends as null below, as pointers are not numeric.
    if (op == OP::ADD || op == OP::MINUS) {
        if (PointerType::isa(pa) && IntegerType::isa(pb)) return a;
        if (op == OP::ADD && IntegerType::isa(pa) && PointerType::isa(pb)) return b;
    }
    auto* qa = QuasiNumericType::cast(pa);
    auto* qb = QuasiNumericType::cast(pb);
    if (!qa || !qb) return nullptr;
    // The order is the ranking: double, then single, then words, with boolean giving way to the
    // other operand.
    if (DoubleType::isa(qa)) return a;
    if (DoubleType::isa(qb)) return b;
    if (SingleType::isa(qa)) return a;
    if (SingleType::isa(qb)) return b;
    if (BoolType::isa(qa)) return b;
    if (BoolType::isa(qb)) return a;
    int wa = wordLength(qa);
    int wb = wordLength(qb);
    // The wider word wins, whatever its sign: int16 with uint8 gives int16.
    if (wa != wb) return wa > wb ? a : b;
    // At equal width unsigned wins: int32 with uint32 gives uint32. With equal signs too, the
    // first operand's type is taken, scaling included.
    if (isSignedNumber(qa) != isSignedNumber(qb)) return isSignedNumber(qa) ? b : a;
    return a;
}

// An elementwise operation of the common element type.
Type* elementwise(CG_Ctx* ctx, Type* a, Type* b, OP op) {
    if (cg_type_equals_type(a, b)) return a;
    return inCommonShape(ctx, a, b, commonElement(ctx, elementOf(a), elementOf(b), op));
}

Type* matrixProduct(CG_Ctx* ctx, Type* a, Type* b) {
    MatrixType* ma = matrixOf(a);
    MatrixType* mb = matrixOf(b);
    // With a scalar on either side the product is elementwise, so the matrix keeps its shape.
    if (!ma || !mb) return elementwise(ctx, a, b, OP::MUL);
    if (ma->numDimensions() != 2 || mb->numDimensions() != 2) return nullptr;
    // Inner dimensions are compared as SymbolicSize pointers. A 2x3 by a 3x4 matrix passes and
    // gives 2x4.
    if (ma->symbolicDimension(1) != mb->symbolicDimension(0)) return nullptr;
    Type* e = commonElement(ctx, ma->base(), mb->base(), OP::MUL);
    if (!e) return nullptr;
    SymbolicSize* dims[2] = {ma->symbolicDimension(0), mb->symbolicDimension(1)};
    bool dyn[2] = {ma->isDynamicDimension(0), mb->isDynamicDimension(1)};
    // Only the outer dimensions decide whether the result is dynamic: 2x<=3 by <=3x4 is a static
    // 2x4. The result is column-major whatever the operands are.
    return ctx->matrixType(e, dims, dyn, 2, true, dyn[0] || dyn[1], nullptr, nullptr);
}

Type* transposed(CG_Ctx* ctx, Type* a) {
    MatrixType* m = matrixOf(a);
    if (!m) return a;
    SymbolicSizeFactory sf(ctx);
    SymbolicSize* dims[2];
    bool dyn[2];
    // A one-dimensional vector counts as a column, so n elements become 1xn.
    if (m->numDimensions() == 1) {
        dims[0] = sf.size64(1);
        dims[1] = m->symbolicDimension(0);
        dyn[0] = false;
        dyn[1] = m->isDynamicDimension(0);
    } else if (m->numDimensions() == 2) {
        dims[0] = m->symbolicDimension(1);
        dims[1] = m->symbolicDimension(0);
        dyn[0] = m->isDynamicDimension(1);
        dyn[1] = m->isDynamicDimension(0);
    } else {
        return nullptr;
    }
    return ctx->matrixType(m->base(), dims, dyn, 2, m->isColumnMajor(), DynamicMatrixType::isa(m), nullptr,
                           nullptr);
}

Type* complexOf(CG_Ctx* ctx, Type* re, Type* im) {
    Type* er = elementOf(re);
    Type* ei = elementOf(im);
    if (ComplexType::isa(unrenamed(er)) || ComplexType::isa(unrenamed(ei))) return nullptr;
    Type* e = commonElement(ctx, er, ei, OP::COMPLEX);
    // Booleans are refused as parts, although commonElement accepts two of them.
    if (!QuasiNumericType::isa(unrenamed(e)) || BoolType::isa(unrenamed(e))) return nullptr;
    return inCommonShape(ctx, re, im, ctx->complexType(e, nullptr, nullptr));
}

// types[i] is the known type of input i.
Type* concatenation(CG_Ctx* ctx, Type* const* types, unsigned n, int dim) {
    if (n == 1) return types[0];
    if (dim < 0) return nullptr;
    // dim counts from zero, so dim 2 needs rank 3; the result has at least two dimensions.
    unsigned rank = std::max(2u, static_cast<unsigned>(dim) + 1);
    Type* e = elementOf(types[0]);
    for (unsigned i = 0; i < n; ++i) {
        if (MatrixType* m = matrixOf(types[i])) rank = std::max(rank, m->numDimensions());
        if (i) e = commonElement(ctx, e, elementOf(types[i]), OP::MATRIX_CAT);
        if (!e) return nullptr;
    }
    SymbolicSizeFactory sf(ctx);
    SymbolicSize* one = sf.size64(1);
    std::vector<SymbolicSize*> dims(rank, nullptr);
    // matrixType takes a bool const*, which std::vector<bool> cannot supply. The trailing ()
    // starts the flags at false.
    std::unique_ptr<bool[]> dyn(new bool[rank]());
    bool anyDynamic = false;
    for (unsigned i = 0; i < n; ++i) {
        MatrixType* m = matrixOf(types[i]);
        for (unsigned d = 0; d < rank; ++d) {
            bool has = m && d < m->numDimensions();
            // Dimensions an input lacks count as 1, so a scalar is 1x1 and a vector of 3 is 3x1.
            SymbolicSize* s = has ? m->symbolicDimension(d) : one;
            bool dy = has && m->isDynamicDimension(d);
            // The first input sets the sizes. Later ones add up along dim and must match
            // elsewhere: 2x3 and 2x4 along dim 1 give 2x7.
            if (i == 0)
                dims[d] = s;
            else if (d == static_cast<unsigned>(dim))
                dims[d] = sf.addSize(dims[d], s, true);
            else if (dims[d] != s)
                return nullptr;
            // One dynamic input is enough to make that dimension of the result dynamic.
            dyn[d] = dyn[d] || dy;
            anyDynamic = anyDynamic || dy;
        }
    }
    return ctx->matrixType(e, dims.data(), dyn.get(), rank, true, anyDynamic, nullptr, nullptr);
}

}  // namespace

// Spreads a given scalar type over the operands' shape: t int16 with a 3x3 matrix and a scalar
// gives a 3x3 matrix of int16. When the shape cannot be told, t comes back unchanged.
Type* TypeChecker::givenType(Expr* e, Type* t) {
    // a block's typed sums and products give only the element type: the
    // shape is that of the operands
    if (!e || !e->cfg() || e->numInData() != 2 || opInfo(e->op()).typing != OpTyping::Elementwise || matrixOf(t))
        return t;
    CG_Ctx* ctx = e->cfg()->context();
    Expr* a = e->inData(0);
    Expr* b = e->inData(1);
    if (!a || !b || isUntyped(a->type(), ctx) || isUntyped(b->type(), ctx)) return t;
    if (!matrixOf(a->type()) && !matrixOf(b->type())) return t;
    Type* shaped = inCommonShape(ctx, a->type(), b->type(), t);
    return shaped ? shaped : t;
}

Type* TypeChecker::operatorType(Expr* e) {
    if (!e || !e->cfg()) return nullptr;
    CG_Ctx* ctx = e->cfg()->context();
    OpTyping const rule = opInfo(e->op()).typing;
    // a call's type is its callee's business, whatever its arguments are
    if (rule == OpTyping::MultiOutputCall) return cg_ctx_type(ctx, CG_VOID);
    if (rule == OpTyping::Call) {
        Expr* callee = e->inData(0);
        auto* f = callee ? FunctionType::cast(unrenamed(callee->type())) : nullptr;
        return f ? f->returnType() : nullptr;
    }
    unsigned n = e->numInData();
    // the common case, an elementwise operation of two inputs of one type,
    // is of that type
    if (rule == OpTyping::Elementwise && n == 2) {
        Expr* a = e->inData(0);
        Expr* b = e->inData(1);
        if (a && b && a->type() == b->type() && !TypeChecker::isUntyped(a->type(), ctx)) return a->type();
    }
    // most operators have a few inputs: those types stay on the stack
    Type* few[8] = {};
    std::vector<Type*> many(n > 8 ? n : 0, nullptr);
    // in must not outlive few and many. For Select in[0] stays null, which is why that case reads
    // only in[1] and in[2].
    Type** in = n > 8 ? many.data() : few;
    for (unsigned i = 0; i < n; ++i) {
        Expr* x = e->inData(i);
        // a conditional's condition is not looked at
        if (rule == OpTyping::Select && i == 0) continue;
        if (!x || TypeChecker::isUntyped(x->type(), ctx)) return nullptr;
        in[i] = x->type();
    }
    Type* boolean = ctx->builtinType(CG_BOOLEAN);
    switch (rule) {
        case OpTyping::Elementwise: return n == 2 ? elementwise(ctx, in[0], in[1], e->op()) : nullptr;
        // The left operand alone gives the element type; the shift count adds at most its shape.
        case OpTyping::Shift: return n == 2 ? inCommonShape(ctx, in[0], in[1], elementOf(in[0])) : nullptr;
        case OpTyping::Boolean: return n == 2 ? inCommonShape(ctx, in[0], in[1], boolean) : nullptr;
        case OpTyping::BooleanNot: return n == 1 ? withElement(ctx, matrixOf(in[0]), boolean) : nullptr;
        case OpTyping::Operand: return n == 1 ? in[0] : nullptr;
        case OpTyping::Select: return n == 3 ? elementwise(ctx, in[1], in[2], e->op()) : nullptr;
        case OpTyping::Reduce: return n == 1 ? boolean : nullptr;
        case OpTyping::MatrixProduct: return n == 2 ? matrixProduct(ctx, in[0], in[1]) : nullptr;
        case OpTyping::Transpose: return n == 1 ? transposed(ctx, in[0]) : nullptr;
        case OpTyping::Complex: return n == 2 ? complexOf(ctx, in[0], in[1]) : nullptr;
        case OpTyping::Concat: {
            auto* c = AbstractMatrixCatExpr::cast(e);
            return n && c ? concatenation(ctx, in, n, c->dimension()) : nullptr;
        }
        case OpTyping::Element: return n >= 1 ? elementOf(in[0]) : nullptr;
        case OpTyping::ElementPlace: {
            if (n < 1) return nullptr;
            // A pointer to a matrix becomes a pointer to its element, while a pointer to anything
            // else already points at one and is kept.
            if (auto* p = PointerType::cast(unrenamed(in[0]))) {
                MatrixType* m = matrixOf(p->base());
                return m ? ctx->pointerType(m->base(), nullptr, nullptr) : in[0];
            }
            return elementOf(in[0]);
        }
        case OpTyping::Dims: {
            MatrixType* m = n == 1 ? matrixOf(in[0]) : nullptr;
            if (!m) return nullptr;
            // One entry per dimension: a 2x3x4 matrix gives a vector of 3 index values.
            Size64 count(m->numDimensions());
            return TypeFactory(ctx).matrixType(TypeFactory(ctx).indexType(), &count, 1, true, nullptr);
        }
        case OpTyping::DimsPlace: {
            // the matrix the address designates (a variable node is one)
            auto* p = n == 1 ? PointerType::cast(unrenamed(in[0])) : nullptr;
            MatrixType* m = p ? matrixOf(p->base()) : nullptr;
            if (!m) return nullptr;
            Size64 count(m->numDimensions());
            TypeFactory tf(ctx);
            return ctx->pointerType(tf.matrixType(tf.indexType(), &count, 1, true, nullptr), nullptr, nullptr);
        }
        case OpTyping::Field: {
            auto* m = StructMemberExpr::cast(e);
            auto* s = n == 1 ? AggregateType::cast(unrenamed(in[0])) : nullptr;
            // i stays -1 when the cast, the name or the aggregate is missing, so a single test
            // covers those and an unknown field.
            int i = m && m->fieldName() && s ? s->fieldIndex(m->fieldName()) : -1;
            return i < 0 ? nullptr : s->fieldType(static_cast<unsigned>(i));
        }
        case OpTyping::Deref: {
            auto* p = n == 1 ? PointerType::cast(unrenamed(in[0])) : nullptr;
            return p ? p->base() : nullptr;
        }
        case OpTyping::Range: {
            if (n != 3 || matrixOf(in[0]) || matrixOf(in[1]) || matrixOf(in[2])) return nullptr;
            Type* t = commonElement(ctx, in[0], in[1], e->op());
            // The three scalar types are folded from left to right, so one pair without a common
            // type makes the whole range untypable.
            return t ? commonElement(ctx, t, in[2], e->op()) : nullptr;
        }
        case OpTyping::None:
        case OpTyping::Call:
        case OpTyping::MultiOutputCall: return nullptr;
    }
    return nullptr;
}

}  // namespace CG
