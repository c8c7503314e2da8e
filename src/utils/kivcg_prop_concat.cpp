// Size propagation of concatenations: along a dimension (horizontal,
// vertical, general) and of vectors into a row.  Scalars count as
// one-element vectors, missing dimensions as 1; a dynamic result gets the
// sum of its operands' sizes as the run-time size of the concatenated
// dimension, and operands whose other sizes are not the result's are
// reshaped to them.
#include <algorithm>
#include <vector>

#include "kivcg/kivcg_prop.hpp"

namespace KIVCG {

namespace {

// Pads type with trailing ones up to n dimensions.
void padTo(KIVCGType& type, unsigned int n) {
    if (type.getNumDimensions() < n) type.addTrailing1s(n - type.getNumDimensions());
}

// A size that a reshape cannot tell apart from no reshape: unknown, empty
// or a single element.
bool isTrivialCount(CG::SymbolicSize const* s) {
    if (!s->isSize64()) return false;
    CG::Size64 const n = s->size64();
    return n.isUnknown() || n.raw() == 0 || n.raw() == 1;
}

}  // namespace

void PropagateSizes::turnScalarIntoVec(KIVCGType& type) {
    if (type.isMatrix()) return;
    type.setMatrix(true);
    type.setColMajor(true);
    type.setNumDimensions(1);
    type.setDimensionIsDynamic(0, false);
    type.setDimension(0, 1);
}

// ---------------------------------------------------------------- along a dimension

void PropagateSizes::propAbstractMatCat(CG::Node* aNode, KIVCGType& propType) {
    auto* cat = CG::AbstractMatrixCatExpr::cast(aNode);
    assertCondition(cat != nullptr, "The node is not a concatenation along a dimension.", __LINE__);
    unsigned int const c = static_cast<unsigned int>(cat->dimension());
    unsigned int const n = aNode->numInData();
    if (n == 1) {
        if (!propInput(aNode, 0, propType)) return;
        cg_node_set_output_type(aNode, propType.convert());
        return;
    }

    // (one type at least: a concatenation without operands stops at its
    // empty port 0)
    std::vector<KIVCGType> operandTypes;
    operandTypes.reserve(std::max(n, 1u));
    for (unsigned int i = 0; i < std::max(n, 1u); ++i) operandTypes.emplace_back(context(), fPool);

    if (!propInput(aNode, 0, operandTypes[0])) return;
    propType = operandTypes[0];
    turnScalarIntoVec(propType);
    assertCondition(propType.isMatrix(), "propType.isMatrix()", __LINE__);
    unsigned int m = std::max(propType.getNumDimensions(), c + 1);
    padTo(propType, m);

    // The run-time size of dimension c, the sum of the operands' sizes.  It
    // is begun with the first operand that makes the result dynamic: the
    // operands before it are static, and their sizes are propType's.
    CG::Expr* sum = nullptr;
    bool anyDynamic = false;
    bool catDimDynamic = false;
    CG::SymbolicSizeFactory sizes(context());
    for (unsigned int i = 1; i < n; ++i) {
        if (!propInput(aNode, i, operandTypes[i])) return;
        KIVCGType inputType(operandTypes[i]);
        turnScalarIntoVec(inputType);
        assertCondition(inputType.isMatrix(), "inputType.isMatrix()", __LINE__);
        m = std::max(m, inputType.getNumDimensions());
        padTo(propType, m);
        padTo(inputType, m);
        anyDynamic = anyDynamic || propType.isDynamic() || inputType.isDynamic();
        catDimDynamic = catDimDynamic || propType.dimensionIsDynamic(c) || inputType.dimensionIsDynamic(c);
        if (catDimDynamic || anyDynamic) {
            if (!sum) sum = getMatrixDimSizeExpr(propType, c);
            sum = fFacade->binaryE(CG::OP::ADD, sum, getMatrixDimSizeExpr(inputType, c), fFacade->indexT());
            if (anyDynamic) restrictCatDims(propType, inputType, static_cast<int>(c));
        }
        propType.setDimensionIsDynamic(c, catDimDynamic);
        propType.setDimension(
            c, sizes.addSize(propType.getSymbolicDimension(c), inputType.getSymbolicDimension(c), true));
    }

    if (anyDynamic) {
        propType.setRequireDynamicMatrixType(true);
        unsigned int const numDims = propType.getNumDimensions();
        std::vector<BVCG::DynamicSizes> runTime;
        runTime.reserve(numDims);
        for (unsigned int d = 0; d < numDims; ++d) {
            if (d == c) {
                runTime.push_back(BVCG::DynamicSizes(sum));
                continue;
            }
            // the first operand static in d gives the size; d stays dynamic
            // only when every operand is dynamic in it
            bool staticSomewhere = false;
            for (unsigned int j = 0; j < n && !staticSomewhere; ++j) {
                KIVCGType cur(operandTypes[j]);
                turnScalarIntoVec(cur);
                assertCondition(numDims >= cur.getNumDimensions(),
                                "propType.getNumDimensions() >= cur.getNumDimensions()", __LINE__);
                padTo(cur, numDims);
                if (cur.dimensionIsDynamic(d)) continue;
                propType.setDimension(d, cur.getSymbolicDimension(d));
                staticSomewhere = true;
            }
            propType.setDimensionIsDynamic(d, !staticSomewhere);
            if (propType.dynamicSizesValid()) {
                runTime.push_back(propType.dynamicSizes().slice(d, 1));
                continue;
            }
            CG::SymbolicSize* size = propType.getSymbolicDimension(d);
            CG::Expr* e = size->isSize64() ? fFacade->indexE(propType.getDimension(d))
                                           : nodeFact().symbolicSizeExpr(size);
            runTime.push_back(BVCG::DynamicSizes(e));
        }
        propType.setDynamicSizes(BVCG::DynamicSizes::concatAll(runTime));
    }

    maybeAddCastForMCatOperandsIfDimsEqual(aNode, propType, operandTypes);
    if (haveTaintingPayload()) return;
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::restrictCatDims(KIVCGType& propType, KIVCGType const& restrictionType,
                                     int catenationDimension) const {
    assertCondition(propType.isMatrix(), "propType.isMatrix()", __LINE__);
    assertCondition(restrictionType.isMatrix(), "restrictionType.isMatrix()", __LINE__);
    unsigned int const numDims = propType.getNumDimensions();
    assertCondition(numDims == restrictionType.getNumDimensions(), "numDims == restrictionType.getNumDimensions()",
                    __LINE__);
    assertCondition(catenationDimension >= 0 && static_cast<unsigned int>(catenationDimension) < numDims,
                    "catenationDimension < numDims", __LINE__);
    for (unsigned int d = 0; d < numDims; ++d) {
        if (d == static_cast<unsigned int>(catenationDimension)) continue;
        // -1, an unknown bound, is below every known one
        int const bound = restrictionType.getDimension(d);
        if (bound < propType.getDimension(d)) propType.setDimension(d, bound);
    }
}

void PropagateSizes::maybeAddCastForMCatOperandsIfDimsEqual(CG::Node* aNode, KIVCGType const& propType,
                                                            std::vector<KIVCGType> const& operandTypes) {
    auto* cat = CG::AbstractMatrixCatExpr::cast(aNode);
    assertCondition(cat != nullptr, "The node is not a concatenation along a dimension.", __LINE__);
    unsigned int const c = static_cast<unsigned int>(cat->dimension());
    unsigned int const n = aNode->numInData();
    std::vector<unsigned int> differing;
    // the result's sizes come from input 0 first: it is not looked at
    for (unsigned int i = 1; i < n && i < operandTypes.size(); ++i) {
        KIVCGType const& operandType = operandTypes[i];
        differing.clear();
        // symbolic sizes are one object per distinct size
        for (unsigned int d = 0; d < operandType.getNumDimensions(); ++d)
            if (d != c && operandType.getSymbolicDimension(d) != propType.getSymbolicDimension(d))
                differing.push_back(d);
        if (differing.empty()) continue;
        KIVCGType reshaped(operandType);
        for (unsigned int d : differing) reshaped.setDimension(d, propType.getSymbolicDimension(d));
        insertNDReshape(aNode->inData(i), reshaped);
        if (haveTaintingPayload()) return;
    }
}

// ---------------------------------------------------------------- vectors

void PropagateSizes::propVectorCat(CG::Node* aNode, KIVCGType& propType) {
    unsigned int const n = aNode->numInData();
    if (n == 1) {
        if (!propInput(aNode, 0, propType)) return;
        cg_node_set_output_type(aNode, propType.convert());
        return;
    }

    // (a concatenation without operands stops at its empty port 0)
    std::vector<KIVCGType> operandTypes;
    operandTypes.reserve(std::max(n, 1u));
    bool anyDynamic = false;
    for (unsigned int i = 0; i < std::max(n, 1u); ++i) {
        operandTypes.emplace_back(context(), fPool);
        if (!propInput(aNode, i, operandTypes[i])) return;
        anyDynamic = anyDynamic || (operandTypes[i].isMatrix() && operandTypes[i].isDynamic());
    }

    // a row: one row of the operands' elements
    propType = operandTypes[0];
    if (!propType.isMatrix()) {
        propType.setMatrix(true);
    } else if (propType.getNumDimensions() == 1) {
        // a vector lies along the row: its run-time size moves to dimension 1
        propType.addLeading1s(1);
    } else if (!propType.isRowVector()) {
        // the run-time sizes of another shape say nothing of the row's
        propType.invalidateDynamicSizes();
    }
    propType.setRequireDynamicMatrixType(anyDynamic);
    propType.setColMajor(true);
    propType.setNumDimensions(2);
    propType.setDimensionIsDynamic(0, false);
    propType.setDimension(0, 1);
    propType.setDimensionIsDynamic(1, anyDynamic);

    CG::SymbolicSizeFactory sizes(context());
    CG::SymbolicSize* total = sizes.size64(CG::Size64(0));
    for (unsigned int i = 0; i < n; ++i) {
        KIVCGType& operandType = operandTypes[i];
        CG::SymbolicSize* count = operandType.isMatrix() ? operandType.getMatrixSymbolicSize() : sizes.size64(1);
        if (operandType.isMatrix() && operandType.getNumDimensions() == 1) {
            operandType.addLeading1s(1);
            if (!isTrivialCount(count)) {
                insertNDReshape(aNode->inData(i), operandType);
                if (haveTaintingPayload()) return;
            }
        } else if (operandType.isMatrix() && !operandType.isRowVector() && !isTrivialCount(count)) {
            // a matrix of several rows (or dimensions) gives its elements,
            // flat, as a row: the general concatenation along dimension 1
            // that the vector concatenation becomes takes rows only
            if (operandType.isDynamic()) {
                insert1DReshape(aNode->inData(i), operandType);
                operandType.addLeading1s(1);
            } else {
                operandType.setNumDimensions(2);
                operandType.setDimension(0, sizes.size64(1));
                operandType.setDimension(1, count);
            }
            insertNDReshape(aNode->inData(i), operandType);
            if (haveTaintingPayload()) return;
        }
        total = sizes.addSize(total, count, true);
    }
    propType.setDimension(1, total);

    if (anyDynamic) {
        auto length = [&](KIVCGType const& t) {
            return t.isMatrix() ? getMatrixDimSizeExpr(t, 1) : static_cast<CG::Expr*>(fFacade->targetIntE(1));
        };
        CG::Expr* sum = length(operandTypes[0]);
        for (unsigned int i = 1; i < n; ++i)
            sum = fFacade->binaryE(CG::OP::ADD, sum, length(operandTypes[i]), fFacade->indexT());
        BVCG::DynamicSizes const rows = propType.dynamicSizesValid()
                                            ? propType.dynamicSizes().slice(0, 1)
                                            : BVCG::DynamicSizes(fFacade->indexE(propType.getDimension(0)));
        propType.setDynamicSizes(BVCG::DynamicSizes::concatAll({rows, BVCG::DynamicSizes(sum)}));
    }
    cg_node_set_output_type(aNode, propType.convert());
}

}  // namespace KIVCG
