// Expression node classes of function calls.  Port 0 holds the callee,
// normally a constant of the function called; the arguments follow.
#pragma once

#include "platform/cg_ir.hpp"

namespace CG {

class CG_API AbstractCallExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::AbstractCallExpr); }
    static AbstractCallExpr* cast(Node* n) { return isa(n) ? static_cast<AbstractCallExpr*>(n) : nullptr; }

    Expr* callee() const { return inData(0); }
    // The function the callee names, or null when the callee is not a
    // function constant (a rewrite may have replaced it).
    Fcn* calleeFcnOrNull() const;
    unsigned numInputs() const { return fNumInputs; }
    // Input i, or null past the inputs.
    Expr* input(unsigned i) const { return i < fNumInputs ? inData(i + 1) : nullptr; }
    // An elementwise call applies its scalar function to each element of
    // its matrix arguments.  Calls are made plain; size propagation decides.
    bool isElementwise() const { return fElementwise; }
    void setElementwise(bool elementwise) { fElementwise = elementwise; }

protected:
    friend class NodeFactory;
    AbstractCallExpr(OP op, Cfg* cfg, Type* t, unsigned n, unsigned numInputs)
        : Expr(op, cfg, t, n), fNumInputs(numInputs) {}
    unsigned fNumInputs;
    bool fElementwise = false;
};

// A call with at most one output, which is the value of the node (1005).
class CG_API CallExpr : public AbstractCallExpr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::CallExpr); }
    static CallExpr* cast(Node* n) { return isa(n) ? static_cast<CallExpr*>(n) : nullptr; }

private:
    friend class NodeFactory;
    using AbstractCallExpr::AbstractCallExpr;
};

// A call that writes several outputs (1006): after the inputs come the
// outputs, one port each.  The node itself is of the void type.
class CG_API MultiOutputCallExpr : public AbstractCallExpr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::MultiOutputCallExpr); }
    static MultiOutputCallExpr* cast(Node* n) { return isa(n) ? static_cast<MultiOutputCallExpr*>(n) : nullptr; }
    unsigned numOutputs() const { return numInData() - 1 - fNumInputs; }
    // Output j, or null past the outputs.
    Expr* output(unsigned j) const { return j < numOutputs() ? inData(1 + fNumInputs + j) : nullptr; }
    // Whether the outputs are the addresses of the places written, or the
    // places themselves.
    bool outputsByAddress() const { return opAttribute() != 0; }

private:
    friend class NodeFactory;
    using AbstractCallExpr::AbstractCallExpr;
};

}  // namespace CG
