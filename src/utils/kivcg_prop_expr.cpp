// Size propagation rules of scalar-style expressions: arithmetic, bitwise,
// shift, relational and logical operators, the conditional expression,
// casts, complex values and their parts, constants, variables,
// dereferences, structure members and the null pointer.
#include "kivcg/kivcg_prop.hpp"

#include "platform/cg_except.hpp"
#include "platform/cg_type_api.hpp"
#include "platform/host_services.hpp"
#include "utils/kivcg_prop_internal.hpp"

namespace KIVCG {

namespace {

// The flag "AllowCastPointerToMatrixPointer" (on above 0): its value is read
// on every cast, so that a change applies from the next cast on.
bool castPointerToMatrixPointerAllowed() {
    // The lookup runs once, on the first call, and its result is kept even when it is null; only
    // the value is read anew each time.
    static BvFeature* const flag = BvFeature::find("AllowCastPointerToMatrixPointer");
    // A flag that was not found counts as on; a value of 0 or below switches the permission off.
    return !flag || flag->value() > 0;
}

}  // namespace

// ---------------------------------------------------------------- shape helpers

void PropagateSizes::propagateBinaryOperatorDims(CG::Node* aNode, KIVCGType& propType, KIVCGType& lhsType,
                                                 KIVCGType& rhsType) {
    // The rule sets only the shape of propType, so a caller settles the element type before the
    // call and any change of complexity or base type after it.
    bool const lhsMatrix = lhsType.isMatrix();
    bool const rhsMatrix = rhsType.isMatrix();
    if (lhsMatrix && rhsMatrix) {
        // This comes before the shape is copied, because the result's shape is taken from lhsType
        // alone.
        optInsertReshape(aNode, lhsType, rhsType);
        propType.setMatrixPrms(lhsType);
        propType.setRequireDynamicMatrixType(lhsType.getRequireDynamicMatrixType() ||
                                             rhsType.getRequireDynamicMatrixType());
        // a dimension known statically in one operand is static in the result
        unsigned int const n = propType.getNumDimensions();
        // The flags are combined with a logical and: (dynamic, dynamic) against (dynamic, static)
        // gives (dynamic, static). A dimension that the right operand lacks counts as static.
        for (unsigned int i = 0; i < n; ++i)
            propType.setDimensionIsDynamic(i, lhsType.dimensionIsDynamic(i) && i < rhsType.getNumDimensions() &&
                                                  rhsType.dimensionIsDynamic(i));
    } else if (lhsMatrix) {
        propType.setMatrixPrms(lhsType);
    } else if (rhsMatrix) {
        // the scalar applies to every element, as it is
        propType.setMatrixPrms(rhsType);
    } else {
        propType.setMatrix(false);
    }
}

// Returns one of the two arguments by reference, not a copy. The comparison is strict, so a tie
// keeps a, and a b that is not a matrix is never chosen.
KIVCGType& PropagateSizes::maxNDims(KIVCGType& a, KIVCGType& b) {
    return b.isMatrix() && a.getNumDimensions() < b.getNumDimensions() ? b : a;
}

// ---------------------------------------------------------------- operators

void PropagateSizes::propBinOP(CG::Node* aNode, KIVCGType& propType) {
    // When a check or an input fails, the rule returns before the output type is set, so callers
    // must not take propType as a finished result.
    if (!checkCondition(aNode->numInData() == 2, "node->numInData() == 2", __LINE__)) return;
    // the node's own type gives the element type of the result
    propType.convert(currentType(aNode));
    KIVCGType lhsType = newType();
    KIVCGType rhsType = newType();
    if (!propInput(aNode, 0, lhsType) || !propInput(aNode, 1, rhsType)) return;
    // Pointers are refused on either side, so pointer arithmetic does not get its type from this
    // rule.
    if (!checkCondition(!(lhsType.isUnDefined() || lhsType.isPointer()),
                        "!(lhsType.isUnDefined() || lhsType.isPointer())", __LINE__) ||
        !checkCondition(!(rhsType.isUnDefined() || rhsType.isPointer()),
                        "!(rhsType.isUnDefined() || rhsType.isPointer())", __LINE__))
        return;
    propagateBinaryOperatorDims(aNode, propType, lhsType, rhsType);
    // This overrides the complexity that came with the node's own type: a real operand combined
    // with a complex one gives a complex result, whatever the node said before.
    propType.setComplex(lhsType.isComplex() || rhsType.isComplex());
    cg_node_set_output_type(aNode, propType.convert());
}

// The element type comes from the node, the shape and both complexity marks from the operand.
void PropagateSizes::propUnaryOP(CG::Node* aNode, KIVCGType& propType) {
    if (!checkCondition(aNode->numInData() == 1, "node->numInData() == 1", __LINE__)) return;
    propType.convert(currentType(aNode));
    // The node's own type is the only source of the element type here, so it has to be usable
    // before the operand is even looked at.
    if (!checkCondition(!propType.isUnDefined() && !propType.isUnTyped(),
                        "!propType.isUnDefined() && !propType.isUnTyped()", __LINE__))
        return;
    KIVCGType inputType = newType();
    if (!propInput(aNode, 0, inputType)) return;
    // the element type stays the node's
    propType.setComplex(inputType.isComplex());
    propType.setComplexLow(inputType.isComplexLow());
    propType.setMatrixPrms(inputType);
    cg_node_set_output_type(aNode, propType.convert());
}

// Gives a boolean in the operands' common shape. The operands' element types matter only for the
// checks and for matching their complexity.
void PropagateSizes::propRel(CG::Node* aNode, KIVCGType& propType) {
    if (!checkCondition(aNode->numInData() == 2, "node->numInData() == 2", __LINE__)) return;
    KIVCGType lhsType = newType();
    KIVCGType rhsType = newType();
    if (!propInput(aNode, 0, lhsType) || !propInput(aNode, 1, rhsType)) return;
    // Only a pair of pointers takes this branch. One pointer against a plain value goes to the
    // other branch, which refuses it on whichever side it stands.
    if (lhsType.isPointer() && rhsType.isPointer()) {
        // pointers are only compared for identity, and only of one type
        CG::Type* lhsCGType = aNode->inData(0)->type();
        CG::Type* rhsCGType = aNode->inData(1)->type();
        // An ordering such as less-than between two pointers fails here, and so does an equality
        // test between pointers of different types.
        if (!checkCondition((CG::EqualExpr::isa(aNode) || CG::NotEqualExpr::isa(aNode)) &&
                                cg_type_equals_type(lhsCGType, rhsCGType),
                            "(CG::EqualExpr::isa(node) || CG::NotEqualExpr::isa(node)) && "
                            "cg_type_equals_type(lhsCGType, rhsCGType)",
                            __LINE__))
            return;
    } else if (!checkCondition(!(lhsType.isUnDefined() || lhsType.isPointer()),
                               "!(lhsType.isUnDefined() || lhsType.isPointer())", __LINE__) ||
               !checkCondition(!(rhsType.isUnDefined() || rhsType.isPointer()),
                               "!(rhsType.isUnDefined() || rhsType.isPointer())", __LINE__)) {
        return;
    }
    // Runs before propType is copied from lhsType, so whatever this call changes in the first
    // operand's type reaches the result's shape as well.
    optInsertComplexNode(aNode, lhsType, rhsType);
    propType.assign(lhsType);
    propagateBinaryOperatorDims(aNode, propType, lhsType, rhsType);
    // The copied element type has to be cleared before the boolean mark is set, otherwise the
    // result would still carry the first operand's base type.
    propType.resetBaseType();
    propType.setBoolean(true);
    // Comparing complex values still yields a plain boolean, so both marks copied from the first
    // operand are cleared, which propLog does not do.
    propType.setComplex(false);
    propType.setComplexLow(false);
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::propLog(CG::Node* aNode, KIVCGType& propType) {
    if (!checkCondition(aNode->numInData() == 2, "node->numInData() == 2", __LINE__)) return;
    KIVCGType lhsType = newType();
    KIVCGType rhsType = newType();
    if (!propInput(aNode, 0, lhsType) || !propInput(aNode, 1, rhsType)) return;
    if (!checkCondition(!(lhsType.isUnDefined() || lhsType.isPointer()),
                        "!(lhsType.isUnDefined() || lhsType.isPointer())", __LINE__) ||
        !checkCondition(!(rhsType.isUnDefined() || rhsType.isPointer()),
                        "!(rhsType.isUnDefined() || rhsType.isPointer())", __LINE__))
        return;
    // Each cast belongs to one input edge, hence the port numbers. Both casts precede the
    // complexity matching and the shape rule, which work on the types as the casts leave them.
    optInsertBooleanCastOnPort(lhsType, aNode, 0);
    optInsertBooleanCastOnPort(rhsType, aNode, 1);
    optInsertComplexNode(aNode, lhsType, rhsType);
    propType.assign(lhsType);
    propagateBinaryOperatorDims(aNode, propType, lhsType, rhsType);
    // the complexity of the first operand stays
    propType.resetBaseType();
    propType.setBoolean(true);
    cg_node_set_output_type(aNode, propType.convert());
}

// The element type and complexity come from the true value, the shape from whichever of the three
// operands has the most dimensions.
void PropagateSizes::propLogCond(CG::Node* aNode, KIVCGType& propType) {
    if (!checkCondition(aNode->numInData() == 3, "node->numInData() == 3", __LINE__)) return;
    KIVCGType condType = newType();
    KIVCGType trueType = newType();
    KIVCGType falseType = newType();
    if (!propInput(aNode, 0, condType) || !propInput(aNode, 1, trueType) || !propInput(aNode, 2, falseType)) return;
    // The condition must already be boolean: unlike propLog and propNot, this rule inserts no cast
    // for it. All three operands must be values, so a choice between two pointers is refused.
    if (!checkCondition(!(condType.isUnDefined() || condType.isPointer()),
                        "!(condType.isUnDefined() || condType.isPointer())", __LINE__) ||
        !checkCondition(!(trueType.isUnDefined() || trueType.isPointer()),
                        "!(trueType.isUnDefined() || trueType.isPointer())", __LINE__) ||
        !checkCondition(!(falseType.isUnDefined() || falseType.isPointer()),
                        "!(falseType.isUnDefined() || falseType.isPointer())", __LINE__) ||
        !checkCondition(condType.isBoolean(), "condType.isBoolean()", __LINE__))
        return;
    // Exactly one branch is complex here, and the real one gets the conversion. With a real true
    // value and a complex false value, port 1 is changed; in the opposite case it is port 2.
    if (trueType.isComplex() != falseType.isComplex()) {
        if (falseType.isComplex())
            insertComplexNodeOnPort(trueType, aNode, 1);
        else
            insertComplexNodeOnPort(falseType, aNode, 2);
    }
    // Holds after an insertion only if the call also updated the type it was handed. The result
    // copies the true value's type alone, so a remaining difference would mistype the false value.
    if (!checkCondition(trueType.isComplex() == falseType.isComplex(), "trueType.isComplex() == falseType.isComplex()",
                        __LINE__))
        return;
    // the operand of most dimensions gives the shape; ties go to the
    // condition, then to the true value
    propType.assign(trueType);
    // The inner call settles true against false, the outer one sets the condition against that
    // winner. With 1, 2 and 3 dimensions the false value gives the shape; with 2, 1 and 2 the
    // inner call picks the false value, but the tie then goes to the condition.
    propType.setMatrixPrms(maxNDims(condType, maxNDims(trueType, falseType)));
    if (propType.isMatrix()) {
        // a one-dimensional operand is laid out in the result's dimensions
        optInsertReshapeOnPort(aNode, 0, condType, propType);
        optInsertReshapeOnPort(aNode, 1, trueType, propType);
        optInsertReshapeOnPort(aNode, 2, falseType, propType);
    }
    cg_node_set_output_type(aNode, propType.convert());
}

// The operand's type is read straight into propType, which then becomes the result. Nothing else
// here makes it boolean, so the rule depends on the cast helper updating the type it is given.
void PropagateSizes::propNot(CG::Node* aNode, KIVCGType& propType) {
    if (!propInput(aNode, 0, propType)) return;
    if (!checkCondition(!(propType.isUnDefined() || propType.isPointer()),
                        "!(propType.isUnDefined() || propType.isPointer())", __LINE__))
        return;
    // a boolean of the operand's shape, the operand cast to it
    optInsertBooleanCastOnPort(propType, aNode, 0);
    cg_node_set_output_type(aNode, propType.convert());
}

// ---------------------------------------------------------------- casts

void PropagateSizes::propCast(CG::Node* aNode, KIVCGType& propType) {
    // the target type of the cast
    propType.convert(currentType(aNode));
    // The target supplies the element type and pointer level. The operand may replace the target's
    // shape and, unless both are pointers, its complexity.
    KIVCGType inputType = newType();
    if (!propInput(aNode, 0, inputType)) return;
    // An undefined operand type is let through only for a void pointer, the type propNULL gives,
    // so a null pointer can be cast to another pointer type.
    if (!checkCondition((inputType.isVoid() && inputType.isPointer()) || !inputType.isUnDefined(),
                        "(inputType.isVoid() && inputType.isPointer()) || !inputType.isUnDefined()", __LINE__) ||
        !checkCondition(!(propType.isUnTyped() || propType.isFunction()),
                        "!(propType.isUnTyped() || propType.isFunction())", __LINE__))
        return;
    // The shape of the result from a matrix operand: false when a check
    // failed.  Each branch that settles the shape goes on to the complexity.
    auto shapeOfMatrixOperand = [&]() -> bool {
        // A matrix target that is not column-major is turned into a column-major one, provided the
        // operand is column-major. This is done first so that the branches below see the final
        // layout.
        if (propType.isMatrix() && !propType.isColMajor()) {
            if (!checkCondition(inputType.isColMajor(), "inputType.isColMajor()", __LINE__)) return false;
            propType.setColMajor(true);
        }
        // Casting a 3x4 integer matrix to plain double gives a 3x4 matrix of double. A pointer to
        // a matrix is excluded, since casting it converts no elements.
        if (!propType.isMatrix() && !inputType.isPointer()) {
            // an elementwise conversion
            propType.setMatrixPrms(inputType);
            return true;
        }
        // For two static vectors the operand's length wins without a comparison: a target of
        // length 4 and an operand of length 6 give 6. The size check further down is not reached.
        if (propType.isMatrix() && propType.getNumDimensions() == 1 && inputType.getNumDimensions() == 1 &&
            !propType.isDynamic() && !inputType.isDynamic()) {
            propType.setMatrixPrms(inputType);
            return true;
        }
        CG::CastExpr* cast = CG::CastExpr::cast(aNode);
        // Such conversions skip the checks on equal dynamic state and element count below.
        if (cast && cast->isDmtConversion()) {
            // the run-time sizes stay the operand's; sizes of another
            // dimension count (a transpose that dropped a trailing one,
            // say) bring the operand's dimensions with them, as an
            // elementwise conversion does
            if (propType.getNumDimensions() != inputType.getNumDimensions())
                propType.setMatrixPrms(inputType);
            else
                propType.setDynamicSizes(inputType.dynamicSizes());
            return true;
        }
        // What remains without a target matrix is a pointer to a matrix cast to something
        // unshaped; the target stays as declared.
        if (!propType.isMatrix()) return true;
        // A size of -1 means unknown and matches any count. A static 2x6 operand fits a 3x4
        // target, as both hold 12 elements, but not a 3x5 one with 15.
        if (!checkCondition(propType.isDynamic() == inputType.isDynamic(),
                            "propType.isDynamic() == inputType.isDynamic()", __LINE__) ||
            !checkCondition(propType.getMatrixSize() == inputType.getMatrixSize() || propType.getMatrixSize() == -1 ||
                                inputType.getMatrixSize() == -1,
                            "propType.getMatrixSize() == inputType.getMatrixSize() || propType.getMatrixSize() == -1 "
                            "|| inputType.getMatrixSize() == -1",
                            __LINE__))
            return false;
        // The check above made both sides equally dynamic, so the operand's shape can stand in for
        // the target's, its run-time sizes included.
        if (propType.isDynamic()) {
            propType.setMatrixPrms(inputType);
        } else if (!propType.hasSameShape(inputType)) {
            // the operand is laid out in the target's shape first
            inputType.setMatrixPrms(propType);
            // For a 2x6 operand and a 3x4 target, inputType now has the operand's element type in
            // shape 3x4. The reshape therefore only rearranges, and converting the elements is
            // left to the cast.
            insertNDReshape(aNode->inData(0), inputType);
        }
        return !haveTaintingPayload();
    };
    // Covers a matrix operand first, then an unshaped operand with a matrix target. If neither
    // side is a matrix there is no shape to settle.
    if (inputType.isMatrix()) {
        if (!shapeOfMatrixOperand()) return;
    } else if (propType.isMatrix()) {
        // With the permission on, the matrix survives only between two pointers, and a
        // one-dimensional matrix of size 1 is still dropped. With it off, a pointer target loses a
        // one-dimensional shape of known length, 4 for instance, but keeps one of unknown length
        // or of more dimensions.
        if (castPointerToMatrixPointerAllowed()) {
            // a pointer may be cast to a pointer to a matrix
            if (!(propType.isPointer() && inputType.isPointer())) propType.setMatrix(false);
            if (propType.isMatrix() && propType.getNumDimensions() == 1 && propType.getDimension(0) == 1)
                propType.setMatrix(false);
        } else if (!propType.isPointer()) {
            propType.setMatrix(false);
        } else if (propType.getNumDimensions() == 1 && !propType.dimensionHasUnknownSize(0)) {
            // a pointer to a vector of known length points to its first element
            propType.setMatrix(false);
        }
    }
    // A cast between pointers keeps the target's complexity. Otherwise the operand's replaces it,
    // so complex cast to double stays complex. Where one side is marked complex and the other
    // complex-low, neither branch applies and the target's marks stand.
    if (!(propType.isPointer() && inputType.isPointer())) {
        if (!propType.isComplexLow() && !inputType.isComplexLow())
            propType.setComplex(inputType.isComplex());
        else if (!propType.isComplex() && !inputType.isComplex())
            propType.setComplexLow(inputType.isComplexLow());
    }
    cg_node_set_output_type(aNode, propType.convert());
}

// ---------------------------------------------------------------- complex values

void PropagateSizes::propComplex(CG::Node* aNode, KIVCGType& propType) {
    KIVCGType lhsType = newType();
    KIVCGType rhsType = newType();
    if (!propInput(aNode, 0, lhsType) || !propInput(aNode, 1, rhsType)) return;
    // Both parts must be real values, because the result is marked complex as a whole below.
    if (!checkCondition(!(lhsType.isUnDefined() || lhsType.isPointer()),
                        "!(lhsType.isUnDefined() || lhsType.isPointer())", __LINE__) ||
        !checkCondition(!(rhsType.isUnDefined() || rhsType.isPointer()),
                        "!(rhsType.isUnDefined() || rhsType.isPointer())", __LINE__) ||
        !checkCondition(!(lhsType.isComplex() || rhsType.isComplex()), "!(lhsType.isComplex() || rhsType.isComplex())",
                        __LINE__))
        return;
    // the element type is the real part's
    propType.assign(lhsType);
    // The parts may differ in shape: a scalar real part with a 3x4 imaginary part gives a 3x4
    // result with the real part's element type.
    propagateBinaryOperatorDims(aNode, propType, lhsType, rhsType);
    propType.setComplex(true);
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::propComplexRealImag(CG::Node* aNode, KIVCGType& propType) {
    if (!propInput(aNode, 0, propType)) return;
    if (!checkCondition(!(propType.isUnDefined() || propType.isPointer()),
                        "!(propType.isUnDefined() || propType.isPointer())", __LINE__))
        return;
    CG::Expr* input = aNode->inData(0);
    // Only the real part has this shortcut. Taking the imaginary part of a real double goes on to
    // the check for a complex operand and fails there.
    if (aNode->op() == CG::OP::COMPLEX_REAL && CG::DoubleType::isa(input->type())) {
        // the real part of a real double is the value itself
        CG::Expr* node = CG::Expr::cast(aNode);
        // The node gives way to its operand, so no output type is set on it. propType already
        // holds the operand's type, which is what the caller needs.
        node->swap(input);
        node->markForDeletion();
        return;
    }
    if (!checkCondition(propType.isComplex(), "propType.isComplex()", __LINE__)) return;
    propType.setComplex(false);
    cg_node_set_output_type(aNode, propType.convert());
}

// The type passes through unchanged, and a real operand is accepted too.
void PropagateSizes::propConjugate(CG::Node* aNode, KIVCGType& propType) {
    if (!propInput(aNode, 0, propType)) return;
    if (!checkCondition(!(propType.isUnDefined() || propType.isPointer()),
                        "!(propType.isUnDefined() || propType.isPointer())", __LINE__))
        return;
    cg_node_set_output_type(aNode, propType.convert());
}

// ---------------------------------------------------------------- leaves

void PropagateSizes::propConstNode(CG::Node* aNode, KIVCGType& propType) {
    // The type is read from the constant itself, not from the type the node currently has.
    propType.convert(CG::ConstExpr::cast(aNode)->constant()->type());
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::propVarNode(CG::Node* aNode, KIVCGType& propType) {
    CG::Var* var = CG::VarExpr::cast(aNode)->var();
    prop::trace("VAR(%s): ", cg_string_toascii(var->name()));
    // a variable node denotes the variable's place
    propType.convert(fFacade->pointerT(var->type()));
    cg_node_set_output_type(aNode, propType.convert());
    // A variable's shape comes from its declared type, not from a propagated operand, so its
    // run-time dimensions are converted here, as the member rules do. propDeref passes its
    // operand's shape on and makes no such call.
    convertDynamicDims(aNode, propType);
}

// ---------------------------------------------------------------- places and members

void PropagateSizes::propDeref(CG::Node* aNode, KIVCGType& propType) {
    if (!checkCondition(aNode->op() == CG::OP::DEREF, "node->op() == CG::OP::DEREF", __LINE__)) return;
    if (!propInput(aNode, 0, propType)) return;
    if (!checkCondition(propType.isPointer(), "propType.isPointer()", __LINE__)) return;
    // Exactly one level is removed: a pointer of level 2 becomes level 1, and level 1 becomes the
    // value itself. The shape stays as the operand had it.
    propType.decPointerLevel();
    cg_node_set_output_type(aNode, propType.convert());
}

namespace {

// The IR type of the member of the structure described by aStructType.
CG::Type* memberType(KIVCGType const& aStructType, CG::StructMemberExpr* aMember, int aLine) {
    auto* aggregate = CG::AggregateType::cast(aStructType.getBaseType());
    // An index of -1 stands for a base type that is no aggregate as well as for a member without a
    // name, so the single test below catches both along with a negative lookup result.
    int const index = aggregate && aMember->fieldName() ? aggregate->fieldIndex(aMember->fieldName()) : -1;
    // The caller passes its own line, so the report points at the rule that asked. The return
    // below uses the aggregate and the index untested and relies on this call not coming back.
    if (index < 0) client_assertion_failed(prop::kSrc, aLine, "The structure has no member of that name.");
    return aggregate->fieldType(static_cast<unsigned int>(index));
}

}  // namespace

void PropagateSizes::propMemberRef(CG::Node* aNode, KIVCGType& propType) {
    // the structure's place: a pointer to the structure
    if (!propPlaceInput(aNode, 0, propType)) return;
    // The pointer belongs to the structure's place, not to the member, so it is dropped before the
    // member is looked up.
    propType.setPointerLevel(0);
    CG::Type* member = memberType(propType, CG::StructMemberExpr::cast(aNode), __LINE__);
    // Clears what is left of the structure's type, so that nothing of it mixes with the member's.
    propType.resetType();
    propType.convert(member);
    // The result is again a place: a member of type double gives a pointer to double.
    // propMemberVal omits this step because it yields the member's value.
    propType.incPointerLevel();
    cg_node_set_output_type(aNode, propType.convert());
    convertDynamicDims(aNode, propType);
}

void PropagateSizes::propMemberVal(CG::Node* aNode, KIVCGType& propType) {
    if (!propInput(aNode, 0, propType)) return;
    CG::Type* member = memberType(propType, CG::StructMemberExpr::cast(aNode), __LINE__);
    propType.resetType();
    propType.convert(member);
    cg_node_set_output_type(aNode, propType.convert());
    convertDynamicDims(aNode, propType);
}

// The result does not depend on the node's current type: it is a pointer of level 1 to void,
// without shape or complexity.
void PropagateSizes::propNULL(CG::Node* aNode, KIVCGType& propType) {
    propType.resetBaseType();
    propType.setMatrix(false);
    propType.setComplex(false);
    propType.setComplexLow(false);
    propType.setVoid(true);
    propType.setPointerLevel(1);
    cg_node_set_output_type(aNode, propType.convert());
}

}  // namespace KIVCG
