#include "kiv/shape_ops.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kiv/constant_impl.hpp"
#include "kiv/type_impl.hpp"
#include "kiv/value_impl.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "kiv_api/value_nodes.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace KIV {

namespace {

char const kSrc[] = "kiv_api\\value_impl";

[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// ---------------------------------------------------------------- dimensions of matrix types

// A dimension that may change at run time.
bool isVariable(CG::MatrixType const* m, unsigned i) {
    return CG::DynamicMatrixType::isa(m) && m->isDynamicDimension(i);
}

// The largest size the dimension can take: its size, or for a variable
// dimension its upper bound.
CG::Size64 upperBound(CG::MatrixType const* m, unsigned i) { return m->dimension(i); }

// The size of a dimension as far as it is known before run time: a variable
// dimension has none, even when its upper bound is 1 (it may hold no
// element at all).
CG::Size64 staticSizeOf(CG::MatrixType const* m, unsigned i) {
    return isVariable(m, i) ? CG::Size64::unknown() : m->dimension(i);
}

bool isOne(CG::MatrixType const* m, unsigned i) { return staticSizeOf(m, i) == CG::Size64(1); }

// a <= b between sizes that may be unknown: two unknown sizes are equal, an
// unknown one is comparable to no known one.
bool notAbove(CG::Size64 a, CG::Size64 b) { return a == b || (a.isKnown() && b.isKnown() && a.raw() < b.raw()); }

// The element count of a static matrix as the product of its known sizes
// and the symbolic factors left, in a fixed order; false when a size is
// unknown.  Products are taken apart, so N-by-3 and 3-by-N count alike.
bool widthOf(CG::MatrixType const* m, CG::Size64& known, std::vector<CG::SymbolicSize*>& symbolic) {
    known = CG::Size64(1);
    std::vector<CG::SymbolicSize*> pending(m->symbolicDimensions(), m->symbolicDimensions() + m->numDimensions());
    while (!pending.empty()) {
        CG::SymbolicSize* s = pending.back();
        pending.pop_back();
        if (s->isSize64()) {
            if (s->isSize64Unknown()) return false;
            known = known.multiply(s->size64());
            if (!known.isKnown()) return false;
        } else if (s->sizeKind() == CG::SymbolicSizeKind::Multiply) {
            pending.push_back(s->left());
            pending.push_back(s->right());
        } else {
            symbolic.push_back(s);
        }
    }
    std::sort(symbolic.begin(), symbolic.end(), std::less<CG::SymbolicSize*>());
    return true;
}

// Whether two static matrices provably have the same number of elements.
bool sameStaticWidth(CG::MatrixType const* a, CG::MatrixType const* b) {
    // plain sizes, the common case, compare as numbers
    CG::Size64 const na = a->numElements();
    CG::Size64 const nb = b->numElements();
    if (na.isKnown() || nb.isKnown()) return na == nb;
    CG::Size64 ka, kb;
    std::vector<CG::SymbolicSize*> sa, sb;
    if (!widthOf(a, ka, sa) || !widthOf(b, kb, sb)) return false;
    if (ka == CG::Size64(0) && kb == CG::Size64(0)) return true;
    return ka == kb && sa == sb;
}

// A run of n ones as a fixed-size vector of e.
Ublk_Value_Impl ones(Ublk_Type_Impl const& e, unsigned n) {
    return Ublk_Value_Impl(vectorOf(e, n, FIXED_DIMS_MODE), 1, nullptr);
}

// Gives x the dimensions of t where they fit: leading and trailing ones are
// added, every other dimension must hold x's in full (a variable one) or be
// exactly x's (a fixed one).
Ublk_Value_Impl adaptDimensions(Ublk_Value_Impl const& x, Ublk_Type_Impl const& t) {
    Ublk_Type_Impl const s = x.type();
    if (s == t || !s.isMatrix() || !t.isMatrix() || t.isUnsizedMatrix()) return x;
    CG::MatrixType const* src = CG::MatrixType::cast(s.getType());
    CG::MatrixType const* dst = CG::MatrixType::cast(t.getType());
    if (!s.isDynamicMatrix() && !t.isDynamicMatrix() && sameStaticWidth(src, dst))
        return reshape(t, t.staticSize(), x);

    unsigned const nSrcDims = src->numDimensions();
    unsigned const nDestDims = dst->numDimensions();
    if (nSrcDims > nDestDims) fail(__LINE__, "nSrcDims <= nDestDims");

    unsigned iSrcDim = 0;
    unsigned iDestDim = 0;
    while (iSrcDim < nSrcDims && isOne(src, iSrcDim) && isOne(dst, iDestDim)) {
        ++iSrcDim;
        ++iDestDim;
    }
    while (iDestDim < nDestDims && isOne(dst, iDestDim)) ++iDestDim;
    unsigned const leadingOnes = iDestDim - iSrcDim;
    if (nSrcDims - iSrcDim > nDestDims - iDestDim) fail(__LINE__, "nSrcDims - iSrcDim <= nDestDims - iDestDim");

    for (; iSrcDim < nSrcDims; ++iSrcDim, ++iDestDim) {
        CG::Size64 const from = upperBound(src, iSrcDim);
        CG::Size64 const to = upperBound(dst, iDestDim);
        if (isVariable(dst, iDestDim)) {
            if (!notAbove(from, to))
                fail(__LINE__,
                     "When casting an object to a dynamic matrix type, the object must provably not overflow the "
                     "dimensions of the dynamic matrix type.");
        } else if (from != to || isVariable(src, iSrcDim)) {
            fail(__LINE__, "A cast cannot change the dimensions of a static matrix.");
        }
    }
    unsigned const trailingStart = iDestDim;
    while (iDestDim < nDestDims && (isOne(dst, iDestDim) || isVariable(dst, iDestDim))) ++iDestDim;
    if (iDestDim != nDestDims) fail(__LINE__, "iDestDim == nDestDims");
    unsigned const trailingOnes = nDestDims - trailingStart;

    // x's sizes, between the ones that t has before and after them
    CG::FixptConstructionFacade* f = x.facade();
    CG::Type* n = nullptr;
    {
        ScratchArray<CG::Size64> sizes(f->pool(), nDestDims);
        unsigned k = 0;
        for (unsigned i = 0; i < leadingOnes; ++i) sizes[k++] = CG::Size64(1);
        for (unsigned i = 0; i < nSrcDims; ++i) sizes[k++] = upperBound(src, i);
        for (unsigned i = 0; i < trailingOnes; ++i) sizes[k++] = CG::Size64(1);
        if (CG::DynamicMatrixType const* d = CG::DynamicMatrixType::cast(t.getType()))
            n = f->typeFactory().dynamicMatrixType(src->base(), sizes.data(), d->isDynamicDimensions(), nDestDims,
                                                   true, nullptr);
        else
            n = f->staticMatrixT(src->base(), sizes.data(), nDestDims);
    }
    if (cg_type_equals_type_ignore_enums(n, s.getType())) return x;

    // the run-time size of the new shape, in the element type of x's own
    Ublk_Value_Impl const z = x.dynamicSize();
    Ublk_Type_Impl const e = z.type().elementType();
    if (s.isDynamicMatrix()) {
        std::vector<Ublk_Value_Impl> parts;
        if (leadingOnes) parts.push_back(ones(e, leadingOnes));
        parts.push_back(z);
        if (trailingOnes) parts.push_back(ones(e, trailingOnes));
        std::vector<Ublk_Value_Impl const*> in;
        for (Ublk_Value_Impl const& p : parts) in.push_back(&p);
        return reshape(Ublk_Type_Impl(n), cat(0, in.data(), static_cast<unsigned>(in.size())), x);
    }
    std::vector<Ublk_Constant_Impl> sizes;
    sizes.reserve(nDestDims);
    for (unsigned i = 0; i < leadingOnes; ++i) sizes.emplace_back(1);
    for (unsigned i = 0; i < nSrcDims; ++i)
        sizes.emplace_back(static_cast<unsigned int>(upperBound(src, i).toSizeT()));
    for (unsigned i = 0; i < trailingOnes; ++i) sizes.emplace_back(1);
    return reshape(Ublk_Type_Impl(n), Ublk_Value_Impl(e, sizes, nullptr), x);
}

char const kPointerReshape[] =
    "Reshaping a pointer is not allowed.  You can, however, dereference the pointer and reshape the resulting "
    "Reference.";

}  // namespace

// ---------------------------------------------------------------- conversions

Ublk_Value_Impl cast(Ublk_Type_Impl type, Ublk_Value_Impl const& value) {
    // the elements first, keeping the value's shape and complexity
    Ublk_Type_Impl const own = value.type();
    if (own.getType() == type.getType()) return value;  // nothing to convert, expand or adapt
    Ublk_Type_Impl const converted = own.withScalarTypeOf(type);
    Ublk_Value_Impl x = value;
    if (converted != own) x = Ublk_Value_Impl(value.facade()->castE(value.getExpr(), converted.getType()));

    // a real value for a complex type gets a zero imaginary part
    Ublk_Type_Impl const xt = x.type();
    if (type.isComplex() && !xt.isComplex()) {
        Ublk_Value_Impl const zero(xt.scalarType(), 0, nullptr);
        CG::Expr* im = zero.getExpr();
        CG::Expr* re = x.getExpr();
        x = Ublk_Value_Impl(x.facade()->complexE(re, im, complex(xt).getType()));
    }

    return adaptDimensions(x.expandScalarTo(type, false), type);
}

Ublk_Value_Impl expandScalarToSingletonDynamicMatrix(Ublk_Type_Impl const& type, Ublk_Value_Impl const& value) {
    if (!type.isDynamicMatrix() || value.type().isMatrix())
        fail(__LINE__, "destinationType.isDynamicMatrix() && !sourceValue.type().isMatrix()");
    return adaptDimensions(value.expandScalarTo(type, true), type);
}

Ublk_Value_Impl reinterpret(Ublk_Type_Impl const& type, Ublk_Value_Impl const& value) {
    Ublk_Type_Impl const own = value.type();
    // a scalar target reads element by element
    Ublk_Type_Impl const target = type.isScalar() && !own.isScalar() ? own.withScalarTypeOf(type) : type;
    if (target == own) return value;
    return Ublk_Value_Impl(value.facade()->fxpReInterpretWithContainerChangeE(value.getExpr(), target.getType()));
}

// ---------------------------------------------------------------- reshapes

Ublk_Value_Impl reshape(Ublk_Type_Impl const& type, Ublk_Value_Impl const& value) {
    if (type.isDynamicMatrix()) fail(__LINE__, "The two-argument form of reshape does not support dynamic matrices.");
    // a pointer is refused before its (empty) static size is made
    if (type.isPointer()) fail(__LINE__, kPointerReshape);
    return reshape(type, type.staticSize(), value);
}

Ublk_Value_Impl reshape(Ublk_Type_Impl const& type, Ublk_Value_Impl const& size, Ublk_Value_Impl const& value) {
    Ublk_Type_Impl const own = value.type();
    if (own.isPointer() || type.isPointer()) fail(__LINE__, kPointerReshape);
    Ublk_Type_Impl const m = type.withElementTypeOf(own);
    if (own == m && !own.isDynamicMatrix()) return value;
    if (own.isMatrix()) {
        if (!m.isMatrix()) {
            if (own.staticWidth() != 1)
                fail(__LINE__, "A matrix cannot be reshaped to a scalar, unless the matrix has a width of 1.");
            return value[Ublk_Constant_Impl(0)];
        }
        requireSameStaticWidth(kSrc, own, m);
        CG::Expr* dims = size.getExpr();
        CG::Expr* matrix = value.getExpr();
        return Ublk_Value_Impl(value.facade()->nodeFactory().binaryExpr(CG::OP::RESHAPE, matrix, dims, m.getType()));
    }
    if (m.isMatrix()) return Ublk_Value_Impl::dynamicFill(m, size, value);
    return value;
}

// ---------------------------------------------------------------- concatenation

Ublk_Value_Impl cat(int dimension, Ublk_Value_Impl const* const* inputs, unsigned int count) {
    if (count == 0) fail(__LINE__, "numInputs > 0");
    if (!inputs) fail(__LINE__, ("cat() has no array of inputs (count " + std::to_string(count) + ").").c_str());
    for (unsigned int i = 0; i < count; ++i)
        if (!inputs[i]) fail(__LINE__, ("Input " + std::to_string(i + 1) + " of cat() is null.").c_str());
    if (count == 1) return *inputs[0];
    // checked before any expression is handed out, so that a refused
    // concatenation leaves its inputs as they were
    if (dimension < 0) {
        std::string const text =
            "cat() cannot concatenate along dimension " + std::to_string(dimension) + ": dimensions count from 0.";
        fail(__LINE__, text.c_str());
    }
    // The result has a dimension for every one up to the concatenated one:
    // joining along a dimension far beyond the inputs' would build a type,
    // and take time, in proportion to the number rather than to the inputs.
    // At most one new dimension is added.
    unsigned int rank = 2;
    for (unsigned int i = 0; i < count; ++i) rank = std::max(rank, inputs[i]->type().ndims());
    if (static_cast<unsigned int>(dimension) > rank)
        fail(__LINE__, "A concatenation adds at most one dimension to its inputs.");
    Ublk_Type_Impl const element = inputs[0]->type().elementType();
    for (unsigned int i = 1; i < count; ++i)
        if (inputs[i]->type().elementType() != element)
            fail(__LINE__, "All inputs to cat() must have the same element type.");
    CG::FixptConstructionFacade* f = inputs[0]->facade();
    ScratchArray<CG::Expr*> in(f->pool(), count);
    for (unsigned int i = 0; i < count; ++i) in[i] = inputs[i]->getExpr();
    return Ublk_Value_Impl(f->nodeFactory().matrixCatExpr(dimension, in.data(), count, nullptr));
}

Ublk_Value_Impl cat(int dimension, std::list<Ublk_Value_Impl> const& inputs) {
    std::vector<Ublk_Value_Impl const*> in;
    in.reserve(inputs.size());
    for (Ublk_Value_Impl const& v : inputs) in.push_back(&v);
    return cat(dimension, in.data(), static_cast<unsigned int>(in.size()));
}

Ublk_Value_Impl horzcat(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) {
    return binaryNode(CG::OP::HORZCAT, a, b);
}

Ublk_Value_Impl vertcat(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) {
    return binaryNode(CG::OP::VERTCAT, a, b);
}

// ---------------------------------------------------------------- matrix and complex operations

Ublk_Value_Impl transpose(Ublk_Value_Impl const& v) {
    if (!v.type().isMatrix()) return v;
    return unaryNode(CG::OP::TRANSPOSE, v);
}

Ublk_Value_Impl conj(Ublk_Value_Impl const& v) { return unaryNode(CG::OP::CONJ, v); }

Ublk_Value_Impl complex(Ublk_Value_Impl const& re, Ublk_Value_Impl const& im) {
    Ublk_Type_Impl const reType = re.type();
    Ublk_Type_Impl const imType = im.type();
    if (reType.isComplex() || imType.isComplex()) fail(__LINE__, "The inputs to complex() must be real numbers.");
    Ublk_Type_Impl const scalar = reType.scalarType();
    if (scalar != imType.scalarType())
        fail(__LINE__, "The real and imaginary inputs to complex() must have the same scalar type.");
    if (scalar == Ublk_Type_Impl(8)) fail(__LINE__, "Complex booleans are not supported.");
    return binaryNode(CG::OP::COMPLEX, re, im);
}

// ---------------------------------------------------------------- range vectors

Ublk_Value_Impl vector(Ublk_Constant_Impl const& c1, Ublk_Constant_Impl const& c2, Ublk_Constant_Impl const& c3) {
    Ublk_Type_Impl const t(10);
    Ublk_Value_Impl const a(t, c1, nullptr);
    Ublk_Value_Impl const b(t, c2, nullptr);
    Ublk_Value_Impl const c(t, c3, nullptr);
    return ternaryNode(CG::OP::RANGE_VECTOR, a, b, c);
}

Ublk_Value_Impl vector(Ublk_Constant_Impl const& c1, Ublk_Constant_Impl const& c2, Ublk_Value_Impl const& x) {
    Ublk_Type_Impl const t = x.type();
    CG::Type* own = t.getType();
    if (!CG::IntegerType::isa(own) && !CG::DoubleType::isa(own) && !CG::SingleType::isa(own))
        fail(__LINE__, "Arguments to the vector() function must be integer or floating-point scalars.");
    Ublk_Value_Impl const a(t, c1, nullptr);
    Ublk_Value_Impl const b(t, c2, nullptr);
    return ternaryNode(CG::OP::RANGE_VECTOR, a, b, x);
}

}  // namespace KIV

// ---------------------------------------------------------------- C entries

using namespace KIV::barrier;

extern "C" {

UBLK_API Ublk_Value* Ublk_cast_T_V(Ublk_Type const* type, Ublk_Value const* value) {
    return newHandleEntry(__func__, [&] { return KIV::cast(arg(type, "type"), arg(value, "value")); });
}
UBLK_API Ublk_Value* Ublk_reinterpret_T_V(Ublk_Type const* type, Ublk_Value const* value) {
    return newHandleEntry(__func__, [&] { return KIV::reinterpret(arg(type, "type"), arg(value, "value")); });
}
UBLK_API Ublk_Value* Ublk_reshape_T_V(Ublk_Type const* type, Ublk_Value const* value) {
    return newHandleEntry(__func__, [&] { return KIV::reshape(arg(type, "type"), arg(value, "value")); });
}
UBLK_API Ublk_Value* Ublk_reshape_T_V_V(Ublk_Type const* type, Ublk_Value const* size, Ublk_Value const* value) {
    return newHandleEntry(__func__,
                          [&] { return KIV::reshape(arg(type, "type"), arg(size, "size"), arg(value, "value")); });
}
UBLK_API Ublk_Value* Ublk_cat_i_V_sz(int dimension, Ublk_Value const* const* inputs, unsigned int count) {
    return newHandleEntry(__func__, [&] { return KIV::cat(dimension, inputs, count); });
}
UBLK_API Ublk_Value* Ublk_transpose_V(Ublk_Value const* value) {
    return newHandleEntry(__func__, [&] { return KIV::transpose(arg(value, "value")); });
}
UBLK_API Ublk_Value* Ublk_complex_V_V(Ublk_Value const* re, Ublk_Value const* im) {
    return newHandleEntry(__func__, [&] { return KIV::complex(arg(re, "re"), arg(im, "im")); });
}
UBLK_API Ublk_Value* Ublk_conj_V(Ublk_Value const* value) {
    return newHandleEntry(__func__, [&] { return KIV::conj(arg(value, "value")); });
}
UBLK_API Ublk_Value* Ublk_vector_C_C_C(Ublk_Constant const* c1, Ublk_Constant const* c2, Ublk_Constant const* c3) {
    return newHandleEntry(__func__, [&] { return KIV::vector(arg(c1, "c1"), arg(c2, "c2"), arg(c3, "c3")); });
}
UBLK_API Ublk_Value* Ublk_vector_C_C_V(Ublk_Constant const* c1, Ublk_Constant const* c2, Ublk_Value const* x) {
    return newHandleEntry(__func__, [&] { return KIV::vector(arg(c1, "c1"), arg(c2, "c2"), arg(x, "x")); });
}
UBLK_API Ublk_Value* Ublk_expandScalarToSingletonDynamicMatrix_T_V(Ublk_Type const* type, Ublk_Value const* value) {
    return newHandleEntry(__func__, [&] {
        return KIV::expandScalarToSingletonDynamicMatrix(arg(type, "type"), arg(value, "value"));
    });
}
}
