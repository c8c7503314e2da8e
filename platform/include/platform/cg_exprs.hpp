// Expression node classes for matrix access, structure fields,
// dereferences, assignments and symbolic sizes.
#pragma once

#include "platform/cg_ir.hpp"

namespace CG {

// A subscripted matrix element: port 0 the matrix, ports 1.. the indices.
// Kind 1095 reads the element, 1030 designates it.
class CG_API MatrixSubExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::MatrixSubExpr); }
    static MatrixSubExpr* cast(Node* n) { return isa(n) ? static_cast<MatrixSubExpr*>(n) : nullptr; }
    Expr* matrix() const { return inData(0); }
    unsigned numDimensions() const { return numInData() - 1; }
    Expr* subscript(unsigned i) const { return inData(i + 1); }
};

class CG_API MatrixRefExpr : public MatrixSubExpr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::MatrixRefExpr); }
    static MatrixRefExpr* cast(Node* n) { return isa(n) ? static_cast<MatrixRefExpr*>(n) : nullptr; }
};

// A matrix made from a scalar: 1082 with the target type's shape, 1081 with
// a run-time size operand.
class CG_API MatrixExpandExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::MatrixExpandExpr); }
    static MatrixExpandExpr* cast(Node* n) { return isa(n) ? static_cast<MatrixExpandExpr*>(n) : nullptr; }
};

// The contents of a place (kind 1041): port 0 is an address, whose target
// it reads, of the pointed-to type.  On a variable node (the variable's
// place, see VarExpr) it reads the variable's value.
class CG_API DerefExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::DerefExpr); }
    static DerefExpr* cast(Node* n) { return isa(n) ? static_cast<DerefExpr*>(n) : nullptr; }
    Expr* operand() const { return inData(0); }
};

// A field of a structure: port 0 the structure, the field's name an
// argument of the node.  Kind 1096 reads the field of a structure value;
// 1043 designates the field of a structure place (a variable, a designated
// field or element, or the address of a structure) and is of a pointer to
// the field's type.
class CG_API StructMemberExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::StructMemberExpr); }
    static StructMemberExpr* cast(Node* n) { return isa(n) ? static_cast<StructMemberExpr*>(n) : nullptr; }
    Expr* structure() const { return inData(0); }
    // Null for a member node made without a field (NodeFactory::opExpr).
    String* fieldName() const { return fFieldName; }

protected:
    friend class NodeFactory;
    StructMemberExpr(OP op, Cfg* cfg, Type* t, unsigned n, String* field)
        : Expr(op, cfg, t, n), fFieldName(field) {}
    String* fFieldName;
};

class CG_API MemberValExpr : public StructMemberExpr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::MemberValExpr); }
    static MemberValExpr* cast(Node* n) { return isa(n) ? static_cast<MemberValExpr*>(n) : nullptr; }
};

class CG_API MemberRefExpr : public StructMemberExpr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::MemberRefExpr); }
    static MemberRefExpr* cast(Node* n) { return isa(n) ? static_cast<MemberRefExpr*>(n) : nullptr; }
};

// target = value (1009): port 0 designates the place written, port 1 is the
// value written.
class CG_API AssignExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::AssignExpr); }
    static AssignExpr* cast(Node* n) { return isa(n) ? static_cast<AssignExpr*>(n) : nullptr; }
    Expr* target() const { return inData(0); }
    Expr* value() const { return inData(1); }
};

// A named symbolic size used as a value (kind 1106).
class CG_API SymbolicSizeExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::SymbolicSizeExpr); }
    static SymbolicSizeExpr* cast(Node* n) { return isa(n) ? static_cast<SymbolicSizeExpr*>(n) : nullptr; }
    SymbolicSize* size() const { return fSize; }

private:
    friend class NodeFactory;
    SymbolicSizeExpr(Cfg* cfg, Type* t, SymbolicSize* s) : Expr(OP::SYMBOLIC_SIZE, cfg, t, 0), fSize(s) {}
    SymbolicSize* fSize;
};

}  // namespace CG
