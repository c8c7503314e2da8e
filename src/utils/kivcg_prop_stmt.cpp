// Size propagation: the rules of statements (if, switch, expression
// statement), of assignments in their three forms (assignment, signal
// initialisation, virtual assignment), of calls with one or several
// outputs, of the check node and of symbolic sizes.
//
// Assignments and calls are where a value's shape meets one that is fixed
// already, the target's or the parameter's; the rules reconcile the two by
// complex promotion, scalar expansion, reshape or elementwise application.
#include <cstring>
#include <vector>

#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_except.hpp"

namespace KIVCG {

namespace {

bool isDynamicMatrix(KIVCGType const& t) { return t.isMatrix() && t.isDynamic(); }

// Dimensions 1 up to the last are all of size 1.
bool trailingDimsAreOnes(KIVCGType const& t) {
    for (unsigned int i = 1; i < t.getNumDimensions(); ++i)
        if (t.getDimension(i) != 1) return false;
    return true;
}

// The function a call calls.  An elementwise call's callee is the
// expansion of its function to the call's shape: it still names that
// function, so that a call propagated again finds its parameters.
CG::Fcn* calledFcn(CG::AbstractCallExpr* aCall) {
    if (CG::Fcn* fcn = aCall->calleeFcnOrNull()) return fcn;
    CG::Expr* callee = aCall->callee();
    if (callee && callee->op() == CG::OP::MATRIX_EXPAND)
        if (auto* k = CG::ConstExpr::cast(callee->inData(0))) return CG::Fcn::cast(k->constant());
    return nullptr;
}

// The IR type of parameter i.  A callee that names no function gives the
// parameters of its function type (or of the element of a matrix of them),
// and the unknown type when it has none.
CG::Type* parameterType(CG::Fcn* aFcn, CG::Expr* aCallee, unsigned int i, CG_Ctx* aCtx) {
    if (aFcn) return aFcn->inputType(i);
    CG::Type* t = aCallee->type();
    if (auto* m = CG::MatrixType::cast(t)) t = m->base();
    if (auto* f = CG::FunctionType::cast(t); f && i < f->numArgs()) return f->arg(i);
    return cg_ctx_type(aCtx, CG::CG_UNKNOWN);
}

// The functions whose parameters of the unknown type still make a call
// elementwise when a matrix is passed for them.
char const* const kElementwiseFcnNames[] = {
    "BvLibCGIRInlineSignFcn",     "BvLibCGIRInlineIsPositiveFcn", "BvLibCGIRZCFcn",
    "BvLibRegisterReadLocalDSM",  "BvLibRegisterWriteLocalDSM",   "BvLibRegisterReadGlobalDSM",
    "BvLibRegisterWriteGlobalDSM"};

bool isElementwiseByName(CG::Fcn* aFcn) {
    if (!aFcn || !aFcn->name()) return false;
    CG_Ctx* ctx = aFcn->context();
    for (char const* name : kElementwiseFcnNames)
        if (cg_strcmp(aFcn->name(), ctx->internString(name)) == 0) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- statements

void PropagateSizes::propIf(CG::Node* aNode, KIVCGType& propType) {
    if (!checkCondition(aNode->numInData() == 1, "node->numInData() == 1", __LINE__)) return;
    if (!propInput(aNode, 0, propType)) return;
    // the if statement itself has no type
    optInsertBooleanCastOnPort(propType, aNode, 0);
}

void PropagateSizes::propSwitch(CG::Node* aNode, KIVCGType& propType) {
    if (!checkCondition(aNode->numInData() >= 1, "numInData >= 1", __LINE__)) return;
    // the condition, then the labels
    for (unsigned int i = 0; i < aNode->numInData(); ++i)
        if (!propInput(aNode, i, propType)) return;
}

void PropagateSizes::propExprStmt(CG::Node* aNode, KIVCGType& propType) {
    if (!checkCondition(aNode->numInData() == 1, "node->numInData() == 1", __LINE__)) return;
    if (!propInput(aNode, 0, propType)) return;
}

// ---------------------------------------------------------------- assignments

void PropagateSizes::propAssign(CG::Node* aNode, KIVCGType& propType) {
    KIVCGType lhsType = newType();
    KIVCGType rhsType = newType();
    bool const targetTyped = propPlaceInput(aNode, 0, lhsType);
    // the value is propagated even when the target failed (in taint mode it
    // is then tainted with it)
    CG::Expr* value = aNode->inData(1);
    assertCondition(value != nullptr, "An input port of the node is empty.", __LINE__);
    propRHS(value, rhsType);
    if (!targetTyped || haveTaintingPayload()) return;

    if (!checkCondition(lhsType.isPointer(), "lhsType.isPointer()", __LINE__)) return;
    if (lhsType.isComplex() && !rhsType.isComplex()) insertComplexNodeOnPort(rhsType, aNode, 1);
    if (!checkCondition(lhsType.isComplex() == rhsType.isComplex(), "lhsType.isComplex() == rhsType.isComplex()",
                        __LINE__))
        return;
    // a place behind a pointer variable takes an address, which is no
    // matter for an expansion
    if (lhsType.isMatrix() && !rhsType.isMatrix() && lhsType.pointerLevel() < 2)
        insertMatrixExpandOnPort(lhsType, rhsType, aNode, 1);
    if (!checkCondition(lhsType.isMatrix() == rhsType.isMatrix() || lhsType.pointerLevel() > 1,
                        "lhsType.isMatrix() == rhsType.isMatrix() || lhsType.pointerLevel() > 1", __LINE__))
        return;

    // (an address written into a pointer variable may be no matrix: there
    // is no shape to reconcile)
    if (lhsType.isMatrix() && rhsType.isMatrix()) {
        if (!lhsType.isDynamic())
            reconcileWithStaticTarget(aNode, lhsType, rhsType);
        else
            reconcileWithDynamicTarget(aNode, lhsType, rhsType);
        if (haveTaintingPayload()) return;
    }

    // the type of the value as it now stands on the value port
    propType.convert(currentType(aNode->inData(1)));
    cg_node_set_output_type(aNode, propType.convert());
}

// A static target: a value of another shape with as many elements is
// reshaped to the target's shape.  A target whose last size is unknown
// takes any value as it is.
bool PropagateSizes::reconcileWithStaticTarget(CG::Node* aNode, KIVCGType& lhsType, KIVCGType& rhsType) {
    unsigned int const n = lhsType.getNumDimensions();
    if (n > 0 && lhsType.dimensionHasUnknownSize(n - 1)) return true;
    if (!checkCondition(!lhsType.isDynamic() && !rhsType.isDynamic(), "!lhsType.isDynamic() && !rhsType.isDynamic()",
                        __LINE__))
        return false;
    if (lhsType.hasSameShape(rhsType)) return true;
    if (!checkCondition(lhsType.getMatrixSize() == rhsType.getMatrixSize() || lhsType.getMatrixSize() == -1 ||
                            rhsType.getMatrixSize() == -1,
                        "lhsType.getMatrixSize() == rhsType.getMatrixSize() || lhsType.getMatrixSize() == -1 || "
                        "rhsType.getMatrixSize() == -1",
                        __LINE__))
        return false;
    rhsType.setMatrixPrms(lhsType);
    insertNDReshape(aNode->inData(1), rhsType);
    return !haveTaintingPayload();
}

// A dynamic target: the first case that applies.
//   1. as many dimensions: a static value is read with a dynamic matrix
//      type of its own shape, a dynamic one is left alone;
//   2. a static value of fewer dimensions is padded with trailing 1s to the
//      target's count and read with a dynamic matrix type;
//   3. a static value of more dimensions keeps its first dimensions up to
//      the target's count less one and has the rest folded into the last
//      (the target's count of dimensions, the same elements in the same
//      order), read with a dynamic matrix type: a one-dimensional target
//      takes the value flat, a value's trailing 1s drop out;
//   4. a one-dimensional target takes the value flat;
//   5. a target of size 1 beyond its first dimension, which is the value's
//      first, takes a value of fewer dimensions padded with trailing 1s;
//   6. otherwise the target is read flat.
// A dynamic value of more dimensions cannot be padded to the target's
// count: unless the target is one-dimensional, the target is read flat.
bool PropagateSizes::reconcileWithDynamicTarget(CG::Node* aNode, KIVCGType& lhsType, KIVCGType& rhsType) {
    unsigned int const nl = lhsType.getNumDimensions();
    unsigned int const nr = rhsType.getNumDimensions();
    bool const staticValue = !rhsType.isDynamic();
    // the value read with a dynamic matrix type in its (new) shape
    auto reshapeValueAsDynamic = [&] {
        rhsType.setRequireDynamicMatrixType(true);
        insertNDReshape(aNode->inData(1), rhsType);
    };
    if (nl == nr) {
        if (staticValue) reshapeValueAsDynamic();
    } else if (staticValue && nr < nl) {
        rhsType.addTrailing1s(nl - nr);
        reshapeValueAsDynamic();
    } else if (staticValue) {
        CG::SymbolicSizeFactory sizes(context());
        CG::SymbolicSize* folded = rhsType.getSymbolicDimension(nl - 1);
        for (unsigned int i = nl; i < nr; ++i)
            folded = sizes.multiplySize(folded, rhsType.getSymbolicDimension(i), true);
        rhsType.setNumDimensions(nl);
        rhsType.setDimension(nl - 1, folded);
        reshapeValueAsDynamic();
    } else if (nl == 1) {
        insert1DReshape(aNode->inData(1), rhsType);
    } else if (nr < nl && lhsType.getDimension(0) == rhsType.getDimension(0) && trailingDimsAreOnes(lhsType)) {
        rhsType.addTrailing1s(nl - nr);
        reshapeValueAsDynamic();
    } else {
        insert1DReshape(aNode->inData(0), lhsType);
    }
    return !haveTaintingPayload();
}

void PropagateSizes::propInitSignal(CG::Node* aNode, KIVCGType& propType) {
    KIVCGType lhsType = newType();
    KIVCGType rhsType = newType();
    if (!propPlaceInput(aNode, 0, lhsType)) return;
    if (!propInput(aNode, 1, rhsType)) return;
    // a signal's storage is static: its first value is given in its bounds
    if (isDynamicMatrix(lhsType)) {
        for (unsigned int i = 0; i < lhsType.getNumDimensions(); ++i) lhsType.setDimensionIsDynamic(i, false);
        assertCondition(!lhsType.isDynamic(), "!lhsType.isDynamic()", __LINE__);
    }
    if (!checkCondition(lhsType.isPointer(), "lhsType.isPointer()", __LINE__)) return;
    if (lhsType.isComplex() && !rhsType.isComplex()) insertComplexNodeOnPort(rhsType, aNode, 1);
    if (!checkCondition(lhsType.isComplex() == rhsType.isComplex(), "lhsType.isComplex() == rhsType.isComplex()",
                        __LINE__))
        return;
    if (lhsType.isMatrix() && !rhsType.isMatrix()) insertMatrixExpandOnPort(lhsType, rhsType, aNode, 1);
    if (!checkCondition(lhsType.isMatrix() == rhsType.isMatrix(), "lhsType.isMatrix() == rhsType.isMatrix()",
                        __LINE__))
        return;
    propType = rhsType;
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::propVirtualAssign(CG::Node* aNode, KIVCGType& propType) {
    CG::Expr* place = aNode->inData(0);
    assertCondition(place != nullptr, "An input port of the node is empty.", __LINE__);
    propLHS(place, propType);
    if (!checkCondition(propType.isPointer(), "propType.isPointer()", __LINE__)) return;
    propType.decPointerLevel();
    cg_node_set_output_type(aNode, propType.convert());
}

// ---------------------------------------------------------------- calls

// The arguments are propagated once.  The second pass over them, which
// reconciles them with the elementwise shape, reads the types the first
// pass worked out: those are the types a second walk would give (the first
// pass's rewrites are in them), and a walk per pass would cost 2^depth for
// calls nested in each other's arguments.
void PropagateSizes::propCall(CG::Node* aNode, KIVCGType& propType) {
    if (!checkCondition(aNode->op() == CG::OP::CALL, "node->op() == CG::OP::CALL", __LINE__)) return;
    CG::CallExpr* call = CG::CallExpr::cast(aNode);
    CG::Fcn* fcn = calledFcn(call);

    KIVCGType calleeType = newType();
    if (!propInput(aNode, 0, calleeType)) return;

    // the result: the callee's one output when it is known, else what the
    // call was typed
    propType.convert(currentType(aNode));
    auto* fcnType = CG::FcnType::cast(call->callee()->type());
    CG::Type* result = fcnType ? fcnType->returnType() : nullptr;
    if (result && !cg_type_is_void(result) && !CG::UnknownType::isa(result))
        propType.convert(result);
    else if (propType.isUnTyped())
        propType.convert(fFacade->voidT());

    bool elementwise = call->isElementwise();
    if (elementwise) propType.setMatrixPrms(calleeType);

    unsigned int const n = call->numInputs();
    std::vector<KIVCGType> argTypes;
    argTypes.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
        KIVCGType const paramType(parameterType(fcn, call->callee(), i, context()), fPool);
        argTypes.push_back(newType());
        KIVCGType& argType = argTypes.back();
        if (!propInput(aNode, i + 1, argType)) return;
        if (argType.isPointer()) continue;
        if (paramType.isComplex() && !argType.isComplexAny()) {
            CG::Expr* arg = call->input(i);
            insertComplexNodeOnPort(argType, CG::Node::outData(arg), static_cast<int>(CG::Node::outDataDstIndex(arg)));
        }
        // a matrix for a scalar parameter: the function is applied to each
        // element, when the parameter's type says what an element is (or the
        // function is known to be elementwise)
        if (argType.isMatrix() && !paramType.isMatrix() && !elementwise &&
            (!paramType.isUnknown() || isElementwiseByName(fcn))) {
            elementwise = true;
            propType.setMatrixPrms(argType);
        } else if (argType.isMatrix() && !paramType.isMatrix() && elementwise && !propType.isMatrix()) {
            // a call marked elementwise whose callee is no matrix takes its
            // shape from its first matrix argument
            propType.setMatrixPrms(argType);
        }
    }

    if (!elementwise) {
        if (isDynamicMatrix(propType)) propType.invalidateDynamicSizes();
    } else {
        call->setElementwise(true);
        // (a call marked elementwise over scalars has a scalar shape: its
        // callee stays as it is)
        if (!calleeType.isMatrix() && propType.isMatrix()) {
            wrapPort(aNode, 0, [&](CG::Expr* callee) { return createMatrixExpand(propType, calleeType, callee); });
            calleeType.setMatrixPrms(propType);
        }
        for (unsigned int i = 0; i < n; ++i) {
            KIVCGType const paramType(parameterType(fcn, call->callee(), i, context()), fPool);
            KIVCGType const& argType = argTypes[i];
            if (paramType.isPointer() || argType.isPointer()) continue;
            if (argType.isMatrix() && !paramType.isMatrix() &&
                argType.getNumDimensions() != propType.getNumDimensions()) {
                // the argument in the call's shape, its own elements
                KIVCGType reshaped(argType);
                reshaped.setMatrixPrms(propType);
                insertNDReshape(call->input(i), reshaped);
                if (haveTaintingPayload()) return;
            }
            KIVCGType const& fcnArgType = argType;
            KIVCGType const& fcnArgDefType = paramType;
            if (!checkCondition(
                    !fcnArgType.isMatrix() ||
                        CG::TypeTools::isEqual(fcnArgDefType.getMatrixSymbolicSize(),
                                               fcnArgType.getMatrixSymbolicSize())
                            .isTrue() ||
                        CG::TypeTools::isEqual(propType.getMatrixSymbolicSize(), fcnArgType.getMatrixSymbolicSize())
                            .isTrue(),
                    "!fcnArgType.isMatrix() || CG::TypeTools::isEqual(fcnArgDefType.getMatrixSymbolicSize(), "
                    "fcnArgType.getMatrixSymbolicSize()).isTrue() || "
                    "CG::TypeTools::isEqual(propType.getMatrixSymbolicSize(), "
                    "fcnArgType.getMatrixSymbolicSize()).isTrue()",
                    __LINE__))
                return;
            if (!checkCondition(!fcnArgType.isMatrix() || isDynamicMatrix(propType) == fcnArgType.isDynamic(),
                                "!fcnArgType.isMatrix() || propType.isDynamic() == fcnArgType.isDynamic()",
                                __LINE__))
                return;
        }
    }

    if (!checkCondition(!propType.isUnTyped(), "!propType.isUnTyped()", __LINE__)) return;
    aNode->setType(propType.convert());
}

void PropagateSizes::propMultiOutputCall(CG::Node* aNode, KIVCGType& propType) {
    CG::MultiOutputCallExpr* call = CG::MultiOutputCallExpr::cast(aNode);
    assertCondition(call != nullptr, "node->op() == CG::OP::MULTI_OUTPUT_CALL", __LINE__);
    for (unsigned int i = 0; i < call->numInputs(); ++i) {
        KIVCGType scratch = newType();
        if (!propInput(aNode, 1 + i, scratch)) return;
    }
    for (unsigned int j = 0; j < call->numOutputs(); ++j) {
        KIVCGType scratch = newType();
        if (!propPlaceInput(aNode, 1 + call->numInputs() + j, scratch)) return;
    }
    propType.convert(currentType(aNode));
}

// ---------------------------------------------------------------- checks and sizes

void PropagateSizes::propCheckNode(CG::Node* aNode, KIVCGType& propType) {
    if (!propInput(aNode, 0, propType)) return;
    for (unsigned int i = 1; i < aNode->numInData(); ++i) {
        KIVCGType scratch = newType();
        if (!propInput(aNode, i, scratch)) return;
    }
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::propSymbolicSizeExprNode(CG::Node* aNode, KIVCGType& propType) {
    if (!checkCondition(aNode->type() == facade()->indexT(), "node->type() == facade().indexT()", __LINE__)) return;
    propType.convert(aNode->type());
}

}  // namespace KIVCG
