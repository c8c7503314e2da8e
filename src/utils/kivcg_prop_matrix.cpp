// Size propagation rules of matrix operations: element subscripts (the IR's
// and the block layer's), matrix products, transposes, range vectors,
// reshapes, expansions of a scalar, the dimensions of a matrix and the
// all / any reductions.
#include <vector>

#include "kivcg/kivcg_prop.hpp"
#include "platform/fxp.hpp"
#include "utils/kivcg_prop_internal.hpp"

namespace KIVCG {

namespace {

bool isKnownOne(CG::SymbolicSize const* s) { return s->isSize64() && s->size64().isKnown() && s->size64().raw() == 1; }

// A fresh shape of n dimensions on t, static, column-major, every size 0
// until set.
void newShape(KIVCGType& t, unsigned int n) {
    t.resetMatrixPrm();
    t.setMatrix(true);
    t.setNumDimensions(n);
}

// Dimension d of to becomes dimension s of from, with its dynamic flag.
void copyDimension(KIVCGType& to, unsigned int d, KIVCGType const& from, unsigned int s) {
    to.setDimension(d, from.getSymbolicDimension(s));
    to.setDimensionIsDynamic(d, from.dimensionIsDynamic(s));
}

// Exchanges the sizes and dynamic flags of dimensions 0 and 1 (the flags of
// a static shape are both off); the run-time sizes are the caller's.
void swapFirstTwoDimensions(KIVCGType& t) {
    CG::SymbolicSize* const d0 = t.getSymbolicDimension(0);
    bool const dynamic0 = t.dimensionIsDynamic(0);
    t.setDimension(0, t.getSymbolicDimension(1));
    t.setDimension(1, d0);
    t.setDimensionIsDynamic(0, t.dimensionIsDynamic(1));
    t.setDimensionIsDynamic(1, dynamic0);
}

}  // namespace

// ---------------------------------------------------------------- subscripts

void PropagateSizes::propMatRef(CG::Node* aNode, KIVCGType& propType) { propMatRefVal(aNode, propType, true); }

void PropagateSizes::propMatVal(CG::Node* aNode, KIVCGType& propType) { propMatRefVal(aNode, propType, false); }

// A designation and a read are worked out alike: the result keeps the
// element type and pointer level of input 0, in the shape the indices give.
void PropagateSizes::propMatRefVal(CG::Node* aNode, KIVCGType& propType, bool /*isRef*/,
                                   KIVCGType const* aMatrixType) {
    if (aMatrixType)
        propType = *aMatrixType;
    else if (!propInput(aNode, 0, propType))
        return;
    if (!propType.isMatrix()) {
        cg_node_set_output_type(aNode, propType.convert());
        return;
    }
    // the shape of the result: the index's (one index), or one dimension per
    // index up to the last matrix index (several)
    KIVCGType shape = newType();
    if (aNode->numInData() == 2) {
        // linear indexing reads the matrix flat
        if (!propInput(aNode, 1, shape)) return;
        if (propType.getNumDimensions() >= 2) insert1DReshape(aNode->inData(0), propType);
        tightenIndexRange(aNode->inData(1), shape, propType, -1);
    } else {
        if (!checkCondition(aNode->numInData() > 2, "node->numInData() > 2", __LINE__)) return;
        // From the last index to the first, so that trailing scalar indices
        // add no dimensions while a scalar before a matrix index gives a
        // dimension of size 1.  The run-time size of a dimension is its
        // index's element count; that of a static index is made only once
        // the result turns out dynamic (a static result needs none).
        unsigned int const n = aNode->numInData();
        bool metMatrix = false;
        std::vector<BVCG::DynamicSizes> sizes;
        std::vector<CG::SymbolicSize*> staticCounts;  // null: a scalar index
        for (unsigned int k = n - 1; k >= 1; --k) {
            unsigned int const d = k - 1;
            KIVCGType index = newType();
            if (!propInput(aNode, k, index)) return;
            tightenIndexRange(aNode->inData(k), index, propType, static_cast<int>(d));
            if (index.getNumDimensions() >= 2) insert1DReshape(aNode->inData(k), index);
            if (!metMatrix) {
                if (!index.isMatrix()) continue;
                metMatrix = true;
                newShape(shape, k);
                sizes.resize(k);
                staticCounts.resize(k);
            }
            bool const dynamic = index.isMatrix() && index.isDynamic();
            shape.setDimension(d, index.getMatrixSymbolicSize());
            shape.setDimensionIsDynamic(d, dynamic);
            if (dynamic)
                sizes[d] = BVCG::DynamicSizes(composeMatrixSize(index));
            else
                staticCounts[d] = index.isMatrix() ? index.getMatrixSymbolicSize() : nullptr;
        }
        if (metMatrix && shape.isDynamic()) {
            for (unsigned int d = 0; d < sizes.size(); ++d)
                if (!sizes[d].valid())
                    sizes[d] = BVCG::DynamicSizes(staticCounts[d] ? nodeFact().symbolicSizeExpr(staticCounts[d])
                                                                  : fFacade->indexE(1));
            shape.setDynamicSizes(BVCG::DynamicSizes::concatAll(sizes));
        }
    }
    if (!checkCondition(!shape.isPointer() && !shape.isUnDefined(), "!indexType.isPointer() && !indexType.isUnDefined()",
                        __LINE__))
        return;
    propType.setMatrixPrms(shape);
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::propKivcgMatRef(CG::Node* aNode, KIVCGType& propType) {
    propKivcgMatRefVal(aNode, propType, true);
}

void PropagateSizes::propKivcgMatVal(CG::Node* aNode, KIVCGType& propType) {
    propKivcgMatRefVal(aNode, propType, false);
}

// The node itself keeps the type the subscript gives; where the block layer
// wants a vector oriented as the one it indexes, a reshape above the node
// gives the result that shape, and propType describes what the consumer
// reads.  The node then gives way to the IR's own subscript.
void PropagateSizes::propKivcgMatRefVal(CG::Node* aNode, KIVCGType& propType, bool isRef) {
    if (!propInput(aNode, 0, propType)) return;
    KIVCGType const matrixType(propType);
    // the subscript is worked out on the matrix type just made: the operand
    // is walked once, however deeply subscripts nest
    propMatRefVal(aNode, propType, isRef, &matrixType);
    if (haveTaintingPayload()) return;
    CG::Expr* const node = CG::Expr::cast(aNode);
    bool addLeading1 = false;
    bool addTrailing1 = false;
    if (aNode->numInData() == 2) {
        if (matrixType.getNumDimensions() == 2 && matrixType.isRowOrColVector() && propType.isRowOrColVector()) {
            if (propType.getNumDimensions() == 1) {
                addLeading1 = matrixType.isRowVector();
                addTrailing1 = matrixType.isColVector();
            } else if (propType.getNumDimensions() == 2 && propType.isRowVector() != matrixType.isRowVector()) {
                // the result follows the orientation of the indexed vector,
                // and so does the index that gives its shape
                swapFirstTwoDimensions(propType);
                if (propType.dynamicSizesValid())
                    propType.setDynamicSizes(
                        BVCG::concat(propType.dynamicSizes().slice(1, 1), propType.dynamicSizes().slice(0, 1)));
                KIVCGType indexType = newType();
                indexType.convert(currentType(aNode->inData(1)));
                indexType.setMatrixPrms(propType);
                insertNDReshape(aNode->inData(1), indexType);
                cg_node_set_output_type(aNode, propType.convert());
            }
        }
    } else {
        if (propType.isMatrix() && propType.isDynamic() && propType.getNumDimensions() > 2) {
            // trailing ones past the second dimension go
            unsigned int const n = propType.getNumDimensions();
            unsigned int kept = n;
            while (kept > 2 && propType.getDimension(kept - 1) == 1) --kept;
            if (kept < n) {
                propType.setNumDimensions(kept);
                propType.setRequireDynamicMatrixType(true);
                insertNDReshape(node, propType);
            }
        }
        // a vector read from a matrix is a column; a scalar element read
        // stays a scalar
        if (propType.isMatrix() && propType.getNumDimensions() < 2 && matrixType.getNumDimensions() >= 2)
            addTrailing1 = true;
    }
    if (!checkCondition(propType.isPointer() == isRef && !propType.isUnDefined(),
                        "propType.isPointer() == isRef && !propType.isUnDefined()", __LINE__))
        return;
    if (addLeading1) {
        if (addTrailing1 &&
            !checkCondition(!(addLeading1 && addTrailing1), "!(add_leading_1 && add_trailing_1)", __LINE__))
            return;
        propType.addLeading1s(1);
        insertNDReshape(node, propType);
    }
    if (addTrailing1) {
        propType.addTrailing1s(1);
        insertNDReshape(node, propType);
    }
    replaceKivcgMatrixRefVal(node);
}

// ---------------------------------------------------------------- products and transposes

void PropagateSizes::propMatMul(CG::Node* aNode, KIVCGType& propType) {
    propType.convert(currentType(aNode));
    KIVCGType lhsType = newType();
    KIVCGType rhsType = newType();
    if (!propInput(aNode, 0, lhsType) || !propInput(aNode, 1, rhsType)) return;
    if (!checkCondition(!lhsType.isUnDefined() && !lhsType.isPointer(),
                        "!lhsType.isUnDefined() && !lhsType.isPointer()", __LINE__) ||
        !checkCondition(!rhsType.isUnDefined() && !rhsType.isPointer(),
                        "!rhsType.isUnDefined() && !rhsType.isPointer()", __LINE__))
        return;
    if (propType.isUnDefined()) propType = lhsType;
    if (lhsType.isComplex() || rhsType.isComplex()) propType.setComplex(true);
    if (lhsType.isMatrix() && rhsType.isMatrix()) {
        unsigned int const nl = lhsType.getNumDimensions();
        unsigned int const nr = rhsType.getNumDimensions();
        if (!checkCondition(nl == 2 || nr == 2, "lhsType.getNumDimensions() == 2 || rhsType.getNumDimensions() == 2",
                            __LINE__))
            return;
        bool const staticRow = lhsType.isRowVector() && !lhsType.dimensionIsDynamic(0);
        bool const staticColumn =
            nr == 1 || (nr == 2 && isKnownOne(rhsType.getSymbolicDimension(1)) && !rhsType.dimensionIsDynamic(1));
        if (staticRow && staticColumn) {
            // the inner product of a row and a column
            propType.setMatrix(false);
        } else if (nl == 2 && nr == 1) {
            newShape(propType, 1);
            copyDimension(propType, 0, lhsType, 0);
            if (propType.dimensionIsDynamic(0))
                propType.setDynamicSizes(BVCG::DynamicSizes(composeMatrixDimension(lhsType, 0)));
        } else {
            if (!checkCondition(nr > 1, "rhsType.getNumDimensions() > 1", __LINE__)) return;
            newShape(propType, 2);
            copyDimension(propType, 0, lhsType, 0);
            copyDimension(propType, 1, rhsType, 1);
            if (propType.isDynamic())
                propType.setDynamicSizes(BVCG::concat(BVCG::DynamicSizes(composeMatrixDimension(lhsType, 0)),
                                                      BVCG::DynamicSizes(composeMatrixDimension(rhsType, 1))));
        }
    } else if (lhsType.isMatrix()) {
        propType.setMatrixPrms(lhsType);
    } else if (rhsType.isMatrix()) {
        propType.setMatrixPrms(rhsType);
    } else {
        propType.setMatrix(false);
    }
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::propMatTranspose(CG::Node* aNode, KIVCGType& propType) {
    KIVCGType inputType = newType();
    if (!propInput(aNode, 0, inputType)) return;
    if (!checkCondition(!inputType.isPointer(), "!inType.isPointer()", __LINE__)) return;
    if (inputType.isMatrix()) {
        if (!checkCondition(inputType.getNumDimensions() <= 2, "inType.getNumDimensions() <= 2", __LINE__)) return;
        // a vector is a column
        if (inputType.getNumDimensions() == 1) inputType.addTrailing1s(1);
        if (!checkCondition(inputType.getNumDimensions() == 2, "inType.getNumDimensions() == 2", __LINE__)) return;
        swapFirstTwoDimensions(inputType);
        if (inputType.isDynamic() && inputType.dynamicSizesValid())
            inputType.setDynamicSizes(inputType.dynamicSizes().transpose());
    }
    propType = inputType;
    // the transpose of a row is a plain vector
    if (propType.getNumDimensions() == 2 && isKnownOne(propType.getSymbolicDimension(1)) &&
        !propType.dimensionIsDynamic(1))
        propType.setNumDimensions(1);
    cg_node_set_output_type(aNode, propType.convert());
}

// ---------------------------------------------------------------- range vectors

void PropagateSizes::propMatVec(CG::Node* aNode, KIVCGType& propType) {
    CG::VectorExpr* vec = CG::VectorExpr::cast(aNode);
    assertCondition(vec != nullptr, "CG::VectorExpr::isa(node)", __LINE__);
    // start, step, end: the end's type is left in propType
    for (unsigned int port = 0; port < 3; ++port)
        if (!propInput(aNode, port, propType)) return;
    CG::SymbolicSize* const n = vec->getSymbolicNumElements();
    CG::Type* const current = currentType(aNode);
    if (n->isSize64Unknown()) {
        // a vector of the length the range has at run time
        propType.convert(current);
        if (!propType.isMatrix()) {
            newShape(propType, 1);
            propType.setDimension(0, n);
        } else {
            propType.setNumDimensions(1);
        }
        propType.setColMajor(true);
        propType.setDimensionIsDynamic(0, true);
        propType.setDynamicSizes(BVCG::DynamicSizes(computeVecExprLength(vec)));
    } else if (CG::MatrixType::isa(current)) {
        propType.convert(current);
    } else {
        // symbolic sizes are one object per value: identity is equality
        CG::SymbolicSizeFactory sizes(context());
        if (n != sizes.size64(0) && n != sizes.size64(1)) {
            newShape(propType, 1);
            propType.setDimension(0, n);
        }
    }
    cg_node_set_output_type(aNode, propType.convert());
}

CG::Expr* PropagateSizes::computeVecExprLength(CG::VectorExpr* vec) {
    CG::Type* const index = fFacade->indexT();
    CG::ConstExpr* const stepNode = CG::ConstExpr::cast(vec->step());
    CG::QuasiNumericConst* const step = stepNode ? CG::QuasiNumericConst::cast(stepNode->constant()) : nullptr;
    if (step && step->fitsInDouble() && step->fxpValue().toDouble() == 1.0) {
        // (end - start) + 1
        CG::Expr* difference = nodeFact().minusExpr(fFacade->cloneE(vec->end()), fFacade->cloneE(vec->start()), index);
        return nodeFact().addExpr(difference, fFacade->indexE(1), index);
    }
    // ((end - start) / step) + 1, the quotient rounded down
    CG::Expr* difference = nodeFact().minusExpr(fFacade->cloneE(vec->end()), fFacade->cloneE(vec->start()),
                                                currentType(vec->end()));
    CG::MathModes floor;
    floor.overflow = CG::OverflowMode::None;
    floor.rounding = 3;
    CG::Expr* quotient =
        fFacade->divisionE(difference, fFacade->cloneE(vec->step()), context()->sharedModes(floor), index);
    return fFacade->addE(quotient, fFacade->indexE(1), nullptr, index);
}

// ---------------------------------------------------------------- reshapes and expansions

void PropagateSizes::propReshape(CG::Node* aNode, KIVCGType& propType) {
    KIVCGType declared = newType();
    declared.convert(currentType(aNode));
    if (!propInput(aNode, 0, propType)) return;
    propType.setMatrixPrms(declared);
    if (propType.isMatrix() && propType.isDynamic())
        convertDimsExpr(CG::MatrixReshapeExpr::cast(aNode)->dimensionsExpr(), propType);
    KIVCGType dimsType = newType();
    if (!propInput(aNode, 1, dimsType)) return;
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::propMatExpand(CG::Node* aNode, KIVCGType& propType) {
    propMatExpandRefVal(aNode, propType, false);
}

void PropagateSizes::propMatExpandRef(CG::Node* aNode, KIVCGType& propType) {
    propMatExpandRefVal(aNode, propType, true);
}

// The operand's element type and pointer level in the node's shape.
void PropagateSizes::propMatExpandRefVal(CG::Node* aNode, KIVCGType& propType, bool isRef) {
    KIVCGType inputType = newType();
    if (!propInput(aNode, 0, inputType)) return;
    propType.convert(currentType(aNode));
    if (!checkCondition(propType.isMatrix(), "propType.isMatrix()", __LINE__)) return;
    if (isRef && !checkCondition(propType.getMatrixSize() == 1, "propType.getMatrixSize() == 1", __LINE__)) return;
    // an expansion to a run-time size takes its sizes from that operand (an
    // expansion to its type's shape has none)
    if (propType.isDynamic() && CG::MatrixExpandExpr::isa(aNode) && aNode->inData(1))
        convertDimsExpr(aNode->inData(1), propType);
    if (!checkCondition(!(inputType.isVoid() || inputType.isUnTyped() || inputType.isMatrix()),
                        "!(inType.isVoid() || inType.isUnTyped() || inType.isMatrix())", __LINE__) ||
        !checkCondition(inputType.isPointer() == isRef, "inType.isPointer() == isRef", __LINE__))
        return;
    inputType.setMatrixPrms(propType);
    propType = inputType;
    cg_node_set_output_type(aNode, propType.convert());
}

// ---------------------------------------------------------------- dimensions and reductions

void PropagateSizes::propMatDims(CG::Node* aNode, KIVCGType& propType) {
    propType.resetType();
    KIVCGType inputType = newType();
    if (!propInput(aNode, 0, inputType)) return;
    unsigned int const n = inputType.getNumDimensions();
    // a vector of n sizes, or a place holding one
    propType.convert(fFacade->indexT());
    newShape(propType, 1);
    propType.setDimension(0, static_cast<int>(n));
    propType.setPointerLevel(inputType.pointerLevel());
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::propMatAllAny(CG::Node* aNode, KIVCGType& propType) {
    if (!propInput(aNode, 0, propType)) return;
    if (!checkCondition(!propType.isUnDefined() && !propType.isPointer(),
                        "!propType.isUnDefined() && !propType.isPointer()", __LINE__))
        return;
    propType.resetBaseType();
    propType.setMatrix(false);
    propType.setComplex(false);
    propType.setComplexLow(false);
    propType.setBoolean(true);
    cg_node_set_output_type(aNode, propType.convert());
}

// Without a rule of its own the element count would take its operand's
// shape, as an unhandled kind does.
void PropagateSizes::propMatNumel(CG::Node* aNode, KIVCGType& propType) {
    KIVCGType inputType = newType();
    if (!propInput(aNode, 0, inputType)) return;
    propType.convert(currentType(aNode));
    cg_node_set_output_type(aNode, propType.convert());
}

}  // namespace KIVCG
