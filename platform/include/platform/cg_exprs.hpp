// Expression node classes for matrix access, dereferences and symbolic sizes.
#pragma once

#include "platform/cg_ir.hpp"

namespace CG {

// A subscripted matrix element: port 0 the matrix, ports 1.. the indices.
// Kind 1095 reads the element, 1030 designates it.
class CG_API MatrixSubExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && (n->op() == OP::MATRIX_VAL || n->op() == OP::MATRIX_REF); }
    static MatrixSubExpr* cast(Node* n) { return isa(n) ? static_cast<MatrixSubExpr*>(n) : nullptr; }
    Expr* matrix() const { return inData(0); }
    unsigned numDimensions() const { return numInData() - 1; }
    Expr* subscript(unsigned i) const { return inData(i + 1); }
};

class CG_API MatrixRefExpr : public MatrixSubExpr {
public:
    static bool isa(Node const* n) { return n && n->op() == OP::MATRIX_REF; }
    static MatrixRefExpr* cast(Node* n) { return isa(n) ? static_cast<MatrixRefExpr*>(n) : nullptr; }
};

// A matrix made from a scalar: 1082 with the target type's shape, 1081 with
// a run-time size operand.
class CG_API MatrixExpandExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && (n->op() == OP::MATRIX_EXPAND || n->op() == OP::MATRIX_FILL); }
    static MatrixExpandExpr* cast(Node* n) { return isa(n) ? static_cast<MatrixExpandExpr*>(n) : nullptr; }
};

// The object an address designates (kind 1041): port 0 the address.
class CG_API DerefExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && n->op() == OP::DEREF; }
    static DerefExpr* cast(Node* n) { return isa(n) ? static_cast<DerefExpr*>(n) : nullptr; }
    Expr* operand() const { return inData(0); }
};

// A named symbolic size used as a value (kind 1106).
class CG_API SymbolicSizeExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && n->op() == OP::SYMBOLIC_SIZE; }
    static SymbolicSizeExpr* cast(Node* n) { return isa(n) ? static_cast<SymbolicSizeExpr*>(n) : nullptr; }
    SymbolicSize* size() const { return fSize; }

private:
    friend class NodeFactory;
    SymbolicSizeExpr(Cfg* cfg, Type* t, SymbolicSize* s) : Expr(OP::SYMBOLIC_SIZE, cfg, t, nullptr, 0), fSize(s) {}
    SymbolicSize* fSize;
};

}  // namespace CG
