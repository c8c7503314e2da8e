// Expression node classes of operators, conversions, reshapes and
// concatenations.  They are views of nodes made by the node factory: isa
// tells by the operation code, cast narrows.
#pragma once

#include "platform/cg_ir.hpp"

namespace CG {

// A conversion (1042) or a reinterpretation of the same bits (1066); port 0
// is the operand, the node's type the target.
class CG_API CastExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::CastExpr); }
    static CastExpr* cast(Node* n) { return isa(n) ? static_cast<CastExpr*>(n) : nullptr; }
    Expr* operand() const { return inData(0); }
    bool isReinterpretation() const { return op() == OP::REINTERPRET_CAST; }
    // A reinterpretation that may put the bits into another container.
    bool changesContainer() const { return isReinterpretation() && opAttribute() != 0; }
    // A conversion of the elements of a dynamic matrix into another dynamic
    // matrix type: the run-time sizes stay those of the operand.
    bool isDmtConversion() const;
};

// a + b (1027).
class CG_API AddExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::AddExpr); }
    static AddExpr* cast(Node* n) { return isa(n) ? static_cast<AddExpr*>(n) : nullptr; }
};

// a == b (1017) and a != b (1018).
class CG_API EqualExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::EqualExpr); }
    static EqualExpr* cast(Node* n) { return isa(n) ? static_cast<EqualExpr*>(n) : nullptr; }
};

class CG_API NotEqualExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::NotEqualExpr); }
    static NotEqualExpr* cast(Node* n) { return isa(n) ? static_cast<NotEqualExpr*>(n) : nullptr; }
};

// A reshape to the node's type with a run-time size: of a value (1088) or of
// a place (1089, through its address).  Port 0 is the matrix, port 1 the
// dimensions.
class CG_API MatrixReshapeExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::MatrixReshapeExpr); }
    static MatrixReshapeExpr* cast(Node* n) { return isa(n) ? static_cast<MatrixReshapeExpr*>(n) : nullptr; }
    Expr* matrix() const { return inData(0); }
    Expr* dimensionsExpr() const { return inData(1); }
};

// A concatenation of its inputs along a zero-based dimension: horizontal
// (1076, dimension 1), vertical (1077, dimension 0) or general (1090, the
// dimension it was made with).
class CG_API AbstractMatrixCatExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::AbstractMatrixCatExpr); }
    static AbstractMatrixCatExpr* cast(Node* n) { return isa(n) ? static_cast<AbstractMatrixCatExpr*>(n) : nullptr; }
    int dimension() const {
        switch (op()) {
            case OP::HORZCAT: return 1;
            case OP::VERTCAT: return 0;
            default: return opAttribute();
        }
    }
};

// The range vector start, start + step, ... up to end (1080): ports 0, 1
// and 2 are start, step and end.
class CG_API VectorExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::VectorExpr); }
    static VectorExpr* cast(Node* n) { return isa(n) ? static_cast<VectorExpr*>(n) : nullptr; }
    Expr* start() const { return inData(0); }
    Expr* step() const { return inData(1); }
    Expr* end() const { return inData(2); }
    // The number of elements as far as the operands tell it: with numeric
    // constants floor((end - start) / step) + 1, 0 for a range that runs
    // the wrong way; with start and step the constant 1 and a symbolic size
    // as end, that size; otherwise (a zero step too) the unknown size.
    SymbolicSize* getSymbolicNumElements() const;
};

class CG_API MatrixCatExpr : public AbstractMatrixCatExpr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::MatrixCatExpr); }
    static MatrixCatExpr* cast(Node* n) { return isa(n) ? static_cast<MatrixCatExpr*>(n) : nullptr; }
};

}  // namespace CG
