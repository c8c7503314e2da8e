/*
 * Builds the call nodes of the IR in one flat port layout: the callee at in-data port 0, the
 * arguments after it, and in a multi-output call the output expressions after the inputs. Both
 * builders check their operands first, then compare the counts with the callee's parameters where
 * the callee is a constant function, and only then place the node and fill its ports. cloneCall
 * places a node of the same shape for cloneExpr to fill, and callE wraps a Fcn in a constant and
 * goes through callExpr.
 */
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace CG {

namespace {

char const kSrc[] = "platform\\cg_ir";

// Null means an indirect call: the callee is not a constant, or is a constant but no function. The
// builders then skip the count check, as no signature is known.
Fcn* fcnOf(Expr* callee) {
    auto* k = ConstExpr::cast(callee);
    return k ? Fcn::cast(k->constant()) : nullptr;
}

// A null array is accepted when n is 0, so a call without arguments needs no dummy array.
void checkOperands(Expr* callee, Expr* const* in, unsigned n) {
    if (!callee) client_assertion_failed(kSrc, __LINE__, "callee != 0");
    if (n && !in) client_assertion_failed(kSrc, __LINE__, "args != 0");
    for (unsigned i = 0; i < n; ++i)
        if (!in[i]) client_assertion_failed(kSrc, __LINE__, "every argument of a call must be given");
}

}  // namespace

Fcn* AbstractCallExpr::calleeFcnOrNull() const { return fcnOf(callee()); }

CallExpr* NodeFactory::callExpr(Expr* callee, Expr* const* args, unsigned n, Type* t) {
    checkOperands(callee, args, n);
    if (Fcn* f = fcnOf(callee); f && f->numInputs() != n)
        client_assertion_failed(kSrc, __LINE__, "the number of arguments differs from the function's inputs");
    // One port more than arguments: 3 arguments give 4 ports, with args[2] in port 3.
    CallExpr* c = place<CallExpr>(n + 1, OP::CALL, fCfg, t, n + 1, n);
    Node::setInData(c, 0, callee);
    for (unsigned i = 0; i < n; ++i) Node::setInData(c, i + 1, args[i]);
    return c;
}

MultiOutputCallExpr* NodeFactory::multiOutputCallExpr(Expr* callee, Expr* const* inputs, unsigned numInputs,
                                                      Expr* const* outputs, unsigned numOutputs,
                                                      int outputsByAddress) {
    checkOperands(callee, inputs, numInputs);
    checkOperands(callee, outputs, numOutputs);
    if (Fcn* f = fcnOf(callee); f && (f->numInputs() != numInputs || f->numOutputs() != numOutputs))
        client_assertion_failed(kSrc, __LINE__,
                                "the numbers of inputs and outputs differ from the function's parameters");
    // With 2 inputs and 1 output n is 4: callee in port 0, inputs in 1 and 2, output in 3.
    // numInputs goes to the node as well, since the port count alone cannot tell where the outputs
    // start.
    unsigned n = 1 + numInputs + numOutputs;
    MultiOutputCallExpr* c =
        place<MultiOutputCallExpr, true>(n, OP::MULTI_OUTPUT_CALL, fCfg, cg_ctx_type(fCtx, CG_VOID), n, numInputs);
    c->setAttribute(outputsByAddress ? 1 : 0);
    Node::setInData(c, 0, callee);
    for (unsigned i = 0; i < numInputs; ++i) Node::setInData(c, 1 + i, inputs[i]);
    for (unsigned j = 0; j < numOutputs; ++j) Node::setInData(c, 1 + numInputs + j, outputs[j]);
    return c;
}

// A call of e's class with empty ports; cloneExpr copies what every node
// carries and fills the ports with copies of e's inputs.
Expr* NodeFactory::cloneCall(AbstractCallExpr* e) {
    unsigned n = e->numInData();
    AbstractCallExpr* c;
    if (CallExpr::isa(e))
        c = place<CallExpr>(n, OP::CALL, fCfg, e->type(), n, e->numInputs());
    else
        c = place<MultiOutputCallExpr, true>(n, OP::MULTI_OUTPUT_CALL, fCfg, e->type(), n, e->numInputs());
    c->setElementwise(e->isElementwise());
    return c;
}

CallExpr* SimpleConstructionFacade::callE(Fcn* fcn, Expr* const* args, unsigned numArgs, bool typed) {
    if (!fcn) client_assertion_failed("platform\\cg_facade", __LINE__, "fcn != 0");
    if (fcn->numOutputs() > 1) client_assertion_failed("platform\\cg_facade", __LINE__, "fcn->numOutputs() <= 1");
    // checked before the callee node is made, so a refused call leaves nothing
    if (numArgs != fcn->numInputs())
        client_assertion_failed(kSrc, __LINE__, "the number of arguments differs from the function's inputs");
    // With typed false the call node gets a null type instead of the function's result type.
    return fNodes.callExpr(constE(fcn), args, numArgs, typed ? fcn->resultType() : nullptr);
}

}  // namespace CG
