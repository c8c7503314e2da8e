// Operand rewrites of size propagation (boolean casts, complex conversions,
// scalar expansion, reshapes, tightened index ranges) and the expressions of
// matrix dimensions they and the rules build.
#include <vector>

#include "kivcg/kivcg_prop.hpp"

namespace KIVCG {

namespace {

// A one-dimensional static matrix of n elements.
CG::Type* vectorT(CG::SimpleConstructionFacade* f, CG::Type* aElement, unsigned int n) {
    CG::Size64 const size(static_cast<int64_t>(n));
    return f->staticMatrixT(aElement, &size, 1);
}

// A reshape of a place goes through its address, of a value not.
CG::OP reshapeOp(KIVCGType const& type) { return type.pointerLevel() > 0 ? CG::OP::RESHAPE_REF : CG::OP::RESHAPE; }

// What a reshape of e reshapes: no reshape of a reshape.
CG::Expr* reshapeOperand(CG::Expr* e) { return CG::MatrixReshapeExpr::isa(e) ? e->inData(0) : e; }

}  // namespace

// ---------------------------------------------------------------- conversions

void PropagateSizes::optInsertBooleanCastOnPort(KIVCGType& type, CG::Node* aNode, int aPort) {
    if (type.isBoolean()) return;
    type.resetBaseType();
    type.setBoolean(true);
    CG::Type* boolean = type.convert();
    wrapPort(aNode, static_cast<unsigned int>(aPort), [&](CG::Expr* x) { return fFacade->castE(x, boolean); });
}

void PropagateSizes::insertComplexNodeOnPort(KIVCGType& type, CG::Node* aNode, int aPort) {
    unsigned int const port = static_cast<unsigned int>(aPort);
    if (type.isComplexLow()) {
        // a complex value lowered to a structure is read as the complex type
        type.setComplex(true);
        type.setComplexLow(false);
        CG::Type* complex = type.convert();
        wrapPort(aNode, port, [&](CG::Expr* x) { return fFacade->fxpReInterpretE(x, complex); });
        return;
    }
    KIVCGType numericType(type);
    assertCondition(!numericType.isComplex(), "!numericType.isComplex()", __LINE__);
    // the imaginary part is a scalar zero of the element type
    numericType.setMatrix(false);
    CG::Expr* zero = fFacade->constE(fFacade->constFactory().createConst0(numericType.convert()));
    type.setComplex(true);
    CG::Type* complex = type.convert();
    wrapPort(aNode, port, [&](CG::Expr* x) { return fFacade->complexE(x, zero, complex); });
}

void PropagateSizes::optInsertComplexNode(CG::Node* aNode, KIVCGType& lhsType, KIVCGType& rhsType) {
    if (lhsType.isComplex() == rhsType.isComplex()) return;
    if (lhsType.isComplex())
        insertComplexNodeOnPort(rhsType, aNode, 1);
    else
        insertComplexNodeOnPort(lhsType, aNode, 0);
}

// ---------------------------------------------------------------- expansion

CG::Expr* PropagateSizes::createMatrixExpand(KIVCGType const& shape, KIVCGType const& element, CG::Expr* e) {
    KIVCGType expanded(element);
    expanded.setMatrixPrms(shape);
    return fFacade->unaryE(CG::OP::MATRIX_EXPAND, e, expanded.convert());
}

void PropagateSizes::insertMatrixExpandOnPort(KIVCGType& shape, KIVCGType& valueType, CG::Node* aNode, int aPort) {
    wrapPort(aNode, static_cast<unsigned int>(aPort),
             [&](CG::Expr* x) { return createMatrixExpand(shape, valueType, x); });
    valueType.setMatrixPrms(shape);
}

// ---------------------------------------------------------------- reshapes

void PropagateSizes::insertNDReshape(CG::Expr* e, KIVCGType const& type) {
    assertCondition(type.isMatrix(), "matrixType.isMatrix()", __LINE__);
    CG::Expr* dims = type.isDynamic() ? composeDynamicMatrixDimensions(type) : composeMatrixUpperBoundDimensions(type);
    // the one check of the rewrites that taint mode records, in its own words
    if (!checkCondition(dims != nullptr, fTaintMode ? "dims_expr != NULL" : "dims_expr != 0", __LINE__)) return;
    CG::Type* reshaped = type.convert();
    CG::OP const op = reshapeOp(type);
    wrapUse(e, [&](CG::Expr* x) { return fFacade->binaryE(op, reshapeOperand(x), dims, reshaped); });
}

void PropagateSizes::insert1DReshape(CG::Expr* e, KIVCGType& type) {
    CG::Expr* count = composeMatrixSize(type);
    KIVCGType flat(type);
    if (!flat.isMatrix()) flat.setMatrix(true);
    flat.setNumDimensions(1);
    flat.setDimension(0, type.getMatrixSymbolicSize());
    flat.setDimensionIsDynamic(0, type.isMatrix() && type.isDynamic());
    flat.setDynamicSizes(BVCG::DynamicSizes(fFacade->cloneE(count)));
    CG::Type* reshaped = flat.convert();
    CG::OP const op = reshapeOp(type);
    wrapUse(e, [&](CG::Expr* x) { return fFacade->binaryE(op, reshapeOperand(x), count, reshaped); });
    type = flat;
}

void PropagateSizes::optInsertReshape(CG::Node* aNode, KIVCGType& lhsType, KIVCGType& rhsType) {
    assertCondition(lhsType.isMatrix() && rhsType.isMatrix(), "lhsType.isMatrix() && rhsType.isMatrix()", __LINE__);
    if (!lhsType.isDynamic() && !rhsType.isDynamic() && lhsType.getMatrixSize() != -1 &&
        rhsType.getMatrixSize() != -1)
        assertCondition(lhsType.getMatrixSize() == rhsType.getMatrixSize(),
                        "lhsType.isDynamic() || rhsType.isDynamic() || lhsType.getMatrixSize() == -1 || "
                        "rhsType.getMatrixSize() == -1 || lhsType.getMatrixSize() == rhsType.getMatrixSize()",
                        __LINE__);
    unsigned int const nl = lhsType.getNumDimensions();
    unsigned int const nr = rhsType.getNumDimensions();
    if (nl < nr) {
        // a vector against a matrix: the vector is laid out in the matrix's shape
        assertCondition(nl == 1, "lhsType.getNumDimensions() == 1", __LINE__);
        lhsType.setMatrixPrms(rhsType);
        insertNDReshape(aNode->inData(0), lhsType);
        return;
    }
    if (nr < nl) {
        assertCondition(nr == 1, "rhsType.getNumDimensions() == 1", __LINE__);
        rhsType.setMatrixPrms(lhsType);
        insertNDReshape(aNode->inData(1), rhsType);
        return;
    }
    if (!CG::StaticMatrixType::isa(lhsType.convert()) || !CG::StaticMatrixType::isa(rhsType.convert()) ||
        lhsType.hasSameShape(rhsType))
        return;
    if (lhsType.getMatrixSymbolicSize() == rhsType.getMatrixSymbolicSize()) {
        // as many elements in other shapes: both are read flat
        if (nl >= 2) insert1DReshape(aNode->inData(0), lhsType);
        if (nr >= 2) insert1DReshape(aNode->inData(1), rhsType);
        return;
    }
    rhsType.setMatrixPrms(lhsType);
    insertNDReshape(aNode->inData(1), rhsType);
}

void PropagateSizes::optInsertReshapeOnPort(CG::Node* aNode, int aPort, KIVCGType& fromType,
                                            KIVCGType const& toType) {
    if (!fromType.isMatrix() || !toType.isMatrix()) return;
    assertCondition(fromType.isDynamic() == toType.isDynamic(),
                    "(fromType.isDynamic() && toType.isDynamic()) || (!fromType.isDynamic() && !toType.isDynamic())",
                    __LINE__);
    if (fromType.isDynamic()) {
        // run-time shapes are the operand's own; only their rank must agree
        assertCondition(fromType.getNumDimensions() == toType.getNumDimensions(),
                        "fromType.getNumDimensions() == toType.getNumDimensions()", __LINE__);
        return;
    }
    assertCondition(fromType.getMatrixSize() == toType.getMatrixSize(),
                    "fromType.getMatrixSize() == toType.getMatrixSize()", __LINE__);
    if (fromType.getNumDimensions() < toType.getNumDimensions()) {
        assertCondition(fromType.getNumDimensions() == 1, "fromType.getNumDimensions() == 1", __LINE__);
        fromType.setMatrixPrms(toType);
        insertNDReshape(aNode->inData(static_cast<unsigned int>(aPort)), fromType);
    }
}

// ---------------------------------------------------------------- index ranges

void PropagateSizes::tightenIndexRange(CG::Node* aIndex, KIVCGType& indexType, KIVCGType const& matrixType, int d) {
    if (!indexType.isMatrix() || !indexType.getMatrixSymbolicSize()->isSize64Unknown()) return;
    // a dimension past the matrix's last is one of size 1
    unsigned int const dim = static_cast<unsigned int>(d);
    int const length = d == -1                                ? matrixType.getMatrixSize()
                       : dim < matrixType.getNumDimensions() ? matrixType.getDimension(dim)
                                                              : 1;
    tightenNodeType(aIndex, indexType, length);
}

void PropagateSizes::tightenNodeType(CG::Node* aNode, KIVCGType& type, int aSize) {
    // the length is the only dimension of a vector, the second of a row
    auto tighten = [aSize](CG::Node* n, KIVCGType& t) {
        t.setDimension(t.getNumDimensions() == 1 ? 0 : 1, aSize);
        cg_node_set_output_type(n, t.convert());
    };
    tighten(aNode, type);
    // an offset added to a range, or a conversion of one, has the range's
    // length: the range below gets it too (a work list, not recursion: the
    // chain may be long)
    std::vector<CG::Node*> work;
    auto pushOperands = [&work](CG::Node* n) {
        if (CG::AddExpr::isa(n)) {
            work.push_back(n->inData(1));
            work.push_back(n->inData(0));
        } else if (CG::CastExpr::isa(n)) {
            work.push_back(n->inData(0));
        }
    };
    pushOperands(aNode);
    while (!work.empty()) {
        CG::Node* n = work.back();
        work.pop_back();
        if (!n || !n->type()) continue;
        KIVCGType inputType(n->type(), fPool);
        if (!inputType.isMatrix() || inputType.getMatrixSize() != -1) continue;
        tighten(n, inputType);
        pushOperands(n);
    }
}

// ---------------------------------------------------------------- dimension expressions

CG::Expr* PropagateSizes::getMatrixDimSizeExpr(KIVCGType const& type, unsigned int d) {
    if (type.dimensionIsDynamic(d) && type.dynamicSizesValid())
        if (CG::Expr* e = type.dynamicSizes().slice(d, 1).sizeExpr(nodeFact())) return nodeFact().cloneExpr(e);
    return nodeFact().symbolicSizeExpr(type.getSymbolicDimension(d));
}

CG::Expr* PropagateSizes::composeMatrixDimension(KIVCGType const& type, unsigned int d) {
    if (!type.isMatrix()) return fFacade->targetIntE(1);
    return getMatrixDimSizeExpr(type, d);
}

namespace {

// The most factors of an element count folded left.  A matrix may have
// far more dimensions (the construction interface makes them by the ten
// thousand), and a product folded left is as deep as it has factors: the
// pass, whose rules descend into their inputs, would run out of stack
// propagating it.  More factors are multiplied in a balanced tree, the
// same product in an expression of logarithmic depth.
constexpr unsigned int kLeftFoldedFactors = 64;

}  // namespace

CG::Expr* PropagateSizes::composeMatrixSize(KIVCGType const& type) {
    if (!type.isMatrix()) return fFacade->indexE(1);
    unsigned int const n = type.getNumDimensions();
    if (!type.isDynamic() || n == 0) return nodeFact().symbolicSizeExpr(type.getMatrixSymbolicSize());
    CG::Type* const index = fFacade->targetIntT();
    if (n <= kLeftFoldedFactors) {
        CG::Expr* size = getMatrixDimSizeExpr(type, 0);
        for (unsigned int i = 1; i < n; ++i)
            size = fFacade->multiplyE(size, getMatrixDimSizeExpr(type, i), nullptr, index);
        return size;
    }
    std::vector<CG::Expr*> factors(n);
    for (unsigned int i = 0; i < n; ++i) factors[i] = getMatrixDimSizeExpr(type, i);
    while (factors.size() > 1) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < factors.size(); i += 2)
            factors[k++] =
                i + 1 < factors.size() ? fFacade->multiplyE(factors[i], factors[i + 1], nullptr, index) : factors[i];
        factors.resize(k);
    }
    return factors[0];
}

namespace {

// Whether a symbolic size has an expression: an unknown size, alone or in
// a sum or product, has none (its raw value is no count).
bool hasSizeExpression(CG::SymbolicSize* aSize) {
    std::vector<CG::SymbolicSize*> pending{aSize};
    while (!pending.empty()) {
        CG::SymbolicSize* s = pending.back();
        pending.pop_back();
        if (!s) continue;
        if (s->isSize64()) {
            if (s->isSize64Unknown()) return false;
        } else if (s->sizeKind() != CG::SymbolicSizeKind::Id) {
            pending.push_back(s->left());
            pending.push_back(s->right());
        }
    }
    return true;
}

}  // namespace

CG::Expr* PropagateSizes::composeMatrixUpperBoundDimensions(KIVCGType const& type) {
    unsigned int const n = type.getNumDimensions();
    CG::SymbolicSize* count = type.getMatrixSymbolicSize();
    // a shape with a dimension of unknown size has no dimensions operand:
    // the reshape to it is refused by its caller's check
    for (unsigned int i = 0; i < n; ++i)
        if (!hasSizeExpression(type.getSymbolicDimension(i))) return nullptr;
    if (n == 0 && !hasSizeExpression(count)) return nullptr;
    if (count->isSize64()) {
        // every size is a number: an index constant, or a column of them
        if (n == 0) return fFacade->indexE(CG::Size64(count->size64().raw()).toInt());
        if (n == 1) return fFacade->indexE(CG::Size64(type.getSymbolicDimension(0)->size64().raw()).toInt());
        auto* columnType = static_cast<CG::StaticMatrixType*>(vectorT(fFacade, fFacade->indexT(), n));
        CG::ValueFactory values(context(), &context()->pool0());
        CG::StaticMatrixValueCG* column = values.matrixValueCG(columnType);
        for (unsigned int i = 0; i < n; ++i) {
            CG::Size64 const size(type.getSymbolicDimension(i)->size64().raw());
            column->setElement(CG::Size64(static_cast<int64_t>(i)), values.indexValue(size.toInt()));
        }
        return fFacade->constE(fFacade->constFactory().createConst(column, nullptr, CG::Const::Predicate()));
    }
    std::vector<CG::Expr*> dims(n);
    for (unsigned int i = 0; i < n; ++i) dims[i] = nodeFact().symbolicSizeExpr(type.getSymbolicDimension(i));
    if (n == 1) return dims[0];
    return nodeFact().matrixVcatExpr(dims.data(), n, vectorT(fFacade, fFacade->indexT(), n));
}

CG::Expr* PropagateSizes::composeStaticMatrixDimensions(KIVCGType const& type) {
    return composeMatrixUpperBoundDimensions(type);
}

CG::Expr* PropagateSizes::composeDynamicMatrixDimensions(KIVCGType const& type) {
    if (type.isMatrix() && type.dynamicSizesValid()) return type.dynamicSizes().sizeExpr(nodeFact());
    return composeMatrixUpperBoundDimensions(type);
}

// ---------------------------------------------------------------- run-time sizes

void PropagateSizes::convertDimsExpr(CG::Expr* dims, KIVCGType& type) {
    // (a reshape made without its dimensions operand)
    assertCondition(dims != nullptr, "An input port of the node is empty.", __LINE__);
    unsigned int const n = type.getNumDimensions();
    std::vector<BVCG::DynamicSizes> sizes;
    auto* dimsType = CG::MatrixType::cast(dims->type());
    if (!dimsType) {
        // one size for every dimension
        for (unsigned int i = 0; i < n; ++i) sizes.push_back(BVCG::DynamicSizes(fFacade->cloneE(dims)));
        type.setDynamicSizes(BVCG::DynamicSizes::concatAll(sizes));
        return;
    }
    // a size vector of unknown length (a dynamic one) has no entry count to
    // match the rank with: the check fails as for a length that differs
    CG::Size64 const entries = dimsType->numElements();
    assertCondition(!entries.isUnknown() && n == entries.toSizeT(),
                    "num_dims == dims_matrix_type->numElements().toSizeT()", __LINE__);
    auto* constant = CG::ConstExpr::cast(dims);
    auto* column = constant ? CG::StaticMatrixConst::cast(constant->constant()) : nullptr;
    bool const isCat = CG::MatrixCatExpr::isa(dims) || dims->op() == CG::OP::VERTCAT;
    bool scalarParts = isCat && dims->numInData() == n;
    for (unsigned int i = 0; scalarParts && i < n; ++i)
        scalarParts = dims->inData(i) && CG::ScalarType::isa(dims->inData(i)->type());
    if (column) {
        for (unsigned int i = 0; i < n; ++i) {
            int64_t const size = static_cast<int64_t>(column->elementDoubleValue(i));
            sizes.push_back(size == 1 ? BVCG::DynamicSizes::ones(1) : BVCG::DynamicSizes(fFacade->indexE(size)));
        }
    } else if (scalarParts) {
        for (unsigned int i = 0; i < n; ++i) sizes.push_back(BVCG::DynamicSizes(fFacade->cloneE(dims->inData(i))));
    } else {
        type.setDynamicSizes(BVCG::DynamicSizes(dims));
        return;
    }
    type.setDynamicSizes(BVCG::DynamicSizes::concatAll(sizes));
}

void PropagateSizes::convertDynamicDims(CG::Node* aNode, KIVCGType& type) {
    if (!type.isMatrix() || !type.isDynamic()) return;
    // the sizes are read at run time from the node's own value
    CG::Expr* value = fFacade->cloneE(CG::Expr::cast(aNode));
    KIVCGType valueType(type);
    while (valueType.pointerLevel() > 0) {
        valueType.decPointerLevel();
        value = nodeFact().derefExpr(value, valueType.convert());
    }
    unsigned int const n = type.getNumDimensions();
    CG::Expr* dims = nodeFact().matrixDimsValExpr(value, vectorT(fFacade, fFacade->targetIntT(), n));
    if (n == 1) dims = nodeFact().matrixValExpr(dims, fFacade->targetIntE(0), fFacade->targetIntT());
    type.setDynamicSizes(BVCG::DynamicSizes(dims));
}

}  // namespace KIVCG
