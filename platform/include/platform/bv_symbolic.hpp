// Symbolic expressions of the host (expression nodes owned by an expression
// table, a visitor over them and a printer) and the host's table of symbolic
// dimensions built on them.
//
// Expression ids count from 1 in their table.  Dimension ids of the
// dimensions table count from 0: dimension d is expression d + 1, and the
// range of the symbol with expression id e is range e - 1.
//
// Queries with an id the table does not hold raise a host error
// (fl::except::PlainException).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cg_pool.hpp"

namespace BV {

class SymbolicExprTable;
class SymbolicExprVisitor;

// One kind per visit operation of SymbolicExprVisitor, in the same order.
enum class SymbolicExprKind : uint8_t {
    CallN,
    Call2,
    Call1,
    Call0,
    IndexN,
    Index3,
    Index2,
    ShiftRight,
    ShiftLeft,
    BitNot,
    BitXor,
    BitOr,
    BitAnd,
    Not,
    Or,
    And,
    GreaterEqual,
    Greater,
    LessEqual,
    Less,
    NotEqual,
    Equal,
    BinaryOp,  // a binary operation with its own operator text
    Divide,
    Multiply,
    UnaryMinus,
    Minus,
    Plus,
    DoubleValue,
    IntValue,
    Symbol
};

class CG_API SymbolicExpr {
public:
    SymbolicExpr(SymbolicExpr const&) = delete;
    SymbolicExpr& operator=(SymbolicExpr const&) = delete;
    virtual ~SymbolicExpr();

    int getId() const { return fId; }
    SymbolicExprKind getKind() const { return fKind; }
    // Ids of the operands in the owning table, in order.
    std::vector<int> const& getOperands() const { return fOperands; }

    // Walks the expression: operands before the node for a bottom-up
    // visitor, after it otherwise.  Operands are looked up in aTable.
    void accept(SymbolicExprVisitor& aVisitor, SymbolicExprTable const& aTable) const;

protected:
    SymbolicExpr(int id, SymbolicExprKind kind, std::vector<int> operands)
        : fId(id), fKind(kind), fOperands(std::move(operands)) {}

private:
    int fId;
    SymbolicExprKind fKind;
    std::vector<int> fOperands;
};

// f(a, b, ...): Call0, Call1, Call2 by the number of arguments, CallN for
// three or more.
class CG_API SymbolicCall : public SymbolicExpr {
public:
    SymbolicCall(int id, std::string name, std::vector<int> const& args);
    std::string const& getName() const { return fName; }

private:
    std::string fName;
};

// a[i, j, ...]: the first operand is the indexed expression.  Index2 and
// Index3 for two and three indices, IndexN for any other number.
class CG_API SymbolicIndex : public SymbolicExpr {
public:
    SymbolicIndex(int id, int base, std::vector<int> const& indices);
};

// ~a, !a, -a.
class CG_API SymbolicUnaryOp : public SymbolicExpr {
public:
    SymbolicUnaryOp(int id, SymbolicExprKind kind, int operand) : SymbolicExpr(id, kind, {operand}) {}
};

// a op b; the operator text is the printed form of the operator.
class CG_API SymbolicBinaryOp : public SymbolicExpr {
public:
    SymbolicBinaryOp(int id, SymbolicExprKind kind, std::string opText, int lhs, int rhs)
        : SymbolicExpr(id, kind, {lhs, rhs}), fOpText(std::move(opText)) {}
    std::string const& getOpText() const { return fOpText; }

private:
    std::string fOpText;
};

class CG_API SymbolicDoubleValue : public SymbolicExpr {
public:
    SymbolicDoubleValue(int id, double v) : SymbolicExpr(id, SymbolicExprKind::DoubleValue, {}), fValue(v) {}
    double getValue() const { return fValue; }

private:
    double fValue;
};

class CG_API SymbolicIntValue : public SymbolicExpr {
public:
    SymbolicIntValue(int id, int64_t v) : SymbolicExpr(id, SymbolicExprKind::IntValue, {}), fValue(v) {}
    int64_t getValue() const { return fValue; }
    static bool isa(SymbolicExpr const* e) { return e && e->getKind() == SymbolicExprKind::IntValue; }

private:
    int64_t fValue;
};

class CG_API SymbolicSymbol : public SymbolicExpr {
public:
    SymbolicSymbol(int id, std::string name) : SymbolicExpr(id, SymbolicExprKind::Symbol, {}), fName(std::move(name)) {}
    std::string const& getName() const { return fName; }

private:
    std::string fName;
};

// Owns its expressions.  Every add returns the new expression's id; the
// operands must already be in the table, so expressions never form cycles.
class CG_API SymbolicExprTable {
public:
    SymbolicExprTable();
    ~SymbolicExprTable();
    SymbolicExprTable(SymbolicExprTable const&) = delete;
    SymbolicExprTable& operator=(SymbolicExprTable const&) = delete;

    int addInt(int64_t v);
    int addDouble(double v);
    int addSymbol(std::string name);
    // Kind BitNot, Not or UnaryMinus.
    int addUnary(SymbolicExprKind kind, int operand);
    // Any binary kind but BinaryOp, printed with its usual operator.
    int addBinary(SymbolicExprKind kind, int lhs, int rhs);
    // A binary operation of kind BinaryOp printed as "lhs opText rhs".
    int addBinaryOp(std::string opText, int lhs, int rhs);
    int addCall(std::string name, std::vector<int> const& args);
    int addIndex(int base, std::vector<int> const& indices);

    // The expression of that id; a host error for an id not in the table.
    SymbolicExpr const* get(int id) const;
    int size() const { return static_cast<int>(fExprs.size()); }

private:
    int add(std::unique_ptr<SymbolicExpr> e);
    void checkOperand(int id) const;
    int nextId() const { return size() + 1; }
    std::vector<std::unique_ptr<SymbolicExpr>> fExprs;
};

// One visit operation per expression kind.  SymbolicExpr::accept drives the
// walk; a visitor only reacts to each node.
class CG_API SymbolicExprVisitor {
public:
    virtual ~SymbolicExprVisitor();
    virtual bool isBottomUpVistor() const { return true; }
    virtual void visitCallN(SymbolicCall const& e) = 0;
    virtual void visitCall2(SymbolicCall const& e) = 0;
    virtual void visitCall1(SymbolicCall const& e) = 0;
    virtual void visitCall0(SymbolicCall const& e) = 0;
    virtual void visitIndexN(SymbolicIndex const& e) = 0;
    virtual void visitIndex3(SymbolicIndex const& e) = 0;
    virtual void visitIndex2(SymbolicIndex const& e) = 0;
    virtual void visitShiftRight(SymbolicBinaryOp const& e) = 0;
    virtual void visitShiftLeft(SymbolicBinaryOp const& e) = 0;
    virtual void visitBitNot(SymbolicUnaryOp const& e) = 0;
    virtual void visitBitXor(SymbolicBinaryOp const& e) = 0;
    virtual void visitBitOr(SymbolicBinaryOp const& e) = 0;
    virtual void visitBitAnd(SymbolicBinaryOp const& e) = 0;
    virtual void visitNot(SymbolicUnaryOp const& e) = 0;
    virtual void visitOr(SymbolicBinaryOp const& e) = 0;
    virtual void visitAnd(SymbolicBinaryOp const& e) = 0;
    virtual void visitGreaterEqual(SymbolicBinaryOp const& e) = 0;
    virtual void visitGreater(SymbolicBinaryOp const& e) = 0;
    virtual void visitLessEqual(SymbolicBinaryOp const& e) = 0;
    virtual void visitLess(SymbolicBinaryOp const& e) = 0;
    virtual void visitNotEqual(SymbolicBinaryOp const& e) = 0;
    virtual void visitEqual(SymbolicBinaryOp const& e) = 0;
    virtual void visitBinaryOp(SymbolicBinaryOp const& e) = 0;
    virtual void visitDivide(SymbolicBinaryOp const& e) = 0;
    virtual void visitMultiply(SymbolicBinaryOp const& e) = 0;
    virtual void visitUnaryMinus(SymbolicUnaryOp const& e) = 0;
    virtual void visitMinus(SymbolicBinaryOp const& e) = 0;
    virtual void visitPlus(SymbolicBinaryOp const& e) = 0;
    virtual void visitDoubleValue(SymbolicDoubleValue const& e) = 0;
    virtual void visitIntValue(SymbolicIntValue const& e) = 0;
    virtual void visitSymbol(SymbolicSymbol const& e) = 0;
};

// Prints expressions of one table as C-like text: N + 2, (N + 2) * M,
// f(N, 3), A[N, 1], -N.
class CG_API SymbolicExprPrinter {
public:
    // Decides where the printer puts parentheses.
    class CG_API Predicate {
    public:
        virtual ~Predicate();
        // Whether an operand of an operator node is printed in parentheses;
        // the standard predicate parenthesises operands that are operator
        // nodes themselves.
        virtual bool parenthesize(SymbolicExpr const& aOperand, SymbolicExpr const& aParent) const;
        static Predicate const& instance();
    };

    SymbolicExprPrinter(SymbolicExprTable const& aTable, Predicate const& aPredicate)
        : fTable(&aTable), fPredicate(&aPredicate) {}
    std::string print(SymbolicExpr const& aExpr) const;

private:
    SymbolicExprTable const* fTable;
    Predicate const* fPredicate;
};

}  // namespace BV

namespace BVTypeSys {

// A dimension of an entry: its id in the dimensions table.
class CG_API SymbolicDim {
public:
    explicit SymbolicDim(int id) : fId(id) {}
    int getId() const { return fId; }

private:
    int fId;
};

// An entry of the dimensions table: a list of dimension ids.
class CG_API SymbolicDims {
public:
    explicit SymbolicDims(std::vector<int> dims) : fDims(std::move(dims)) {}
    int getNumDimensions() const { return static_cast<int>(fDims.size()); }
    // A host error for i outside 0 .. getNumDimensions() - 1.
    SymbolicDim getDimension(int i) const;

private:
    std::vector<int> fDims;
};

class CG_API SymbolicDimsTable {
public:
    SymbolicDimsTable() = default;
    SymbolicDimsTable(SymbolicDimsTable const&) = delete;
    SymbolicDimsTable& operator=(SymbolicDimsTable const&) = delete;

    // The expressions of the dimensions; build them here.
    BV::SymbolicExprTable& getExprTable() { return fExprs; }
    BV::SymbolicExprTable const& getExprTable() const { return fExprs; }

    // A symbol with its value range; returns its expression id.
    int addSymbol(std::string name, int64_t lower, int64_t upper);
    // The dimension id of an expression.
    static int dimensionOf(int exprId) { return exprId - 1; }
    // A new entry; returns its id (entries count from 0).
    int addEntry(std::vector<int> dimIds);

    // Host errors for ids the table does not hold.
    SymbolicDims const& getSymbolicDims(int id) const;
    BV::SymbolicExpr const* getSymbolicExpr(int n) const { return fExprs.get(n); }
    std::pair<int64_t, int64_t> getRange(int i) const;

private:
    BV::SymbolicExprTable fExprs;
    std::vector<std::optional<std::pair<int64_t, int64_t>>> fRanges;  // by expression id - 1
    std::vector<SymbolicDims> fEntries;
};

}  // namespace BVTypeSys
