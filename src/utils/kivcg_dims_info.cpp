// Dimension descriptions, and the conversion of the host's symbolic
// dimensions into IR symbolic sizes.
#include "kivcg/kivcg_dims_info.hpp"

#include <climits>
#include <string>
#include <vector>

#include "platform/bv_symbolic.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_ir.hpp"

namespace KIVCG {

namespace {
// Answers questions about how many dimensions a type has and how large they are, and turns
// symbolic dimensions into IR sizes. The description classes share one interface: the simple ones
// answer from constants or a stored width, another reads a dimension record, and the symbolic one
// looks everything up in a table by id. A symbolic dimension reads as a plain integer only when
// its expression is an integer constant. To keep the whole expression, SymbolicDim2SymbolicSize
// walks it with a stack-based visitor and returns the one size left on the stack.
char const kSrc[] = "utils\\kivcg_type";
}

// ---------------------------------------------------------------- base

KIVCGDimsInfo::~KIVCGDimsInfo() = default;
// These defaults describe one dimension of width 1 with nothing symbolic about it; a kind of
// description that differs must override each answer that does not fit.
int KIVCGDimsInfo::getNumDimensions() const { return 1; }
bool KIVCGDimsInfo::hasSymbolicDimension() const { return false; }
BVTypeSys::SymbolicDimsTable const* KIVCGDimsInfo::getSymbolicDimsTable() const { return nullptr; }
int KIVCGDimsInfo::getSymbolicDimension(int) const { return 0; }
int KIVCGDimsInfo::getWidth() const { return 1; }
bool KIVCGDimsInfo::isVariable() const { return false; }

// ---------------------------------------------------------------- plain forms

int KIVCGScalarDims::getDimension(int elIdx) const {
    if (!(elIdx < 1)) client_assertion_failed(kSrc, __LINE__, "elIdx < 1");
    return 1;
}

// The single dimension is the whole width, so a width of 4 gives 4 for index 0.
int KIVCGFlatDims::getDimension(int elIdx) const {
    if (!(elIdx < 1)) client_assertion_failed(kSrc, __LINE__, "elIdx < 1");
    return fWidth;
}

int KIVCGDimsInfoImpl::getNumDimensions() const {
    if (!fDims) client_assertion_failed(kSrc, __LINE__, "The dimension record is null.");
    return fDims->numDims;
}

// Only the record and its array are checked here, not i: the caller must keep i within 0 to
// getNumDimensions() - 1.
int KIVCGDimsInfoImpl::getDimension(int i) const {
    if (!fDims || !fDims->dims)
        client_assertion_failed(kSrc, __LINE__, "The dimension record or its array of sizes is null.");
    return fDims->dims[i];
}

int KIVCGDimsInfoImpl::getWidth() const {
    if (!fDims) client_assertion_failed(kSrc, __LINE__, "The dimension record is null.");
    return fDims->width;
}

// ---------------------------------------------------------------- symbolic

int KIVCGSymbolicDims::getNumDimensions() const { return fTable->getSymbolicDims(fId).getNumDimensions(); }

// The result is the id of the dimension's entry in the table, not its size; getDimension turns
// that id into a number.
int KIVCGSymbolicDims::getSymbolicDimension(int i) const {
    return fTable->getSymbolicDims(fId).getDimension(i).getId();
}

// A known integer size, or -1.  An integer that an int cannot hold is no
// usable plain size either; its symbolic size stays exact.
int KIVCGSymbolicDims::getDimension(int i) const {
    // Expressions are looked up one above the dimension id, so dimension id 4 reads expression 5.
    // The conversion at the end of the file uses the same offset, and the two must stay in step.
    BV::SymbolicExpr const* e = fTable->getSymbolicExpr(getSymbolicDimension(i) + 1);
    if (!BV::SymbolicIntValue::isa(e)) return -1;
    int64_t const v = static_cast<BV::SymbolicIntValue const*>(e)->getValue();
    // The range is tested on the 64-bit value before narrowing: 3000000000 gives -1 instead of a
    // wrapped int.
    return v < INT_MIN || v > INT_MAX ? -1 : static_cast<int>(v);
}

// Symbolic dimensions have no single width to report, so a caller must go through the dimensions
// instead.
int KIVCGSymbolicDims::getWidth() const {
    client_assertion_failed(kSrc, __LINE__, "should not invoke KIVCGSymbolicDims::getWidth");
    return -1;
}

// ---------------------------------------------------------------- symbolic sizes

// Evaluates a symbolic expression bottom-up on a stack of sizes: each
// supported node pops its operands and pushes its size.
class SymbolicExpr2SymbolicSize : public BV::SymbolicExprVisitor {
public:
    // The printer is built from the table parameter, not from fTable: members are initialized in
    // declaration order and fPrinter is declared first, so fTable is not yet set at that point.
    SymbolicExpr2SymbolicSize(CG_Ctx* ctx, BVTypeSys::SymbolicDimsTable const* table)
        : fCtx(ctx),
          fFactory(ctx),
          fPrinter(table->getExprTable(), BV::SymbolicExprPrinter::Predicate::instance()),
          fTable(table) {}

    // This refers to the visitor's own stack, so it must not be used after the visitor is gone.
    std::vector<CG::SymbolicSize*>& operands() { return fOperands; }

    // The operators refused from here on end the conversion at the first one met; none of them
    // leaves a placeholder on the stack.
    void visitCallN(BV::SymbolicCall const&) override { unsupported("f(...)"); }
    void visitCall2(BV::SymbolicCall const&) override { unsupported("f(..,..)"); }
    void visitCall1(BV::SymbolicCall const&) override { unsupported("f(..)"); }
    void visitCall0(BV::SymbolicCall const&) override { unsupported("f()"); }
    void visitIndexN(BV::SymbolicIndex const&) override { unsupported("[...]"); }
    void visitIndex3(BV::SymbolicIndex const&) override { unsupported("[..,..,..]"); }
    void visitIndex2(BV::SymbolicIndex const&) override { unsupported("[..,..]"); }
    void visitShiftRight(BV::SymbolicBinaryOp const&) override { unsupported(">>"); }
    void visitShiftLeft(BV::SymbolicBinaryOp const&) override { unsupported("<<"); }
    void visitBitNot(BV::SymbolicUnaryOp const&) override { unsupported("~"); }
    void visitBitXor(BV::SymbolicBinaryOp const&) override { unsupported("^"); }
    void visitBitOr(BV::SymbolicBinaryOp const&) override { unsupported("|"); }
    void visitBitAnd(BV::SymbolicBinaryOp const&) override { unsupported("&"); }
    void visitNot(BV::SymbolicUnaryOp const&) override { unsupported("!"); }
    void visitOr(BV::SymbolicBinaryOp const&) override { unsupported("||"); }
    void visitAnd(BV::SymbolicBinaryOp const&) override { unsupported("&&"); }
    void visitGreaterEqual(BV::SymbolicBinaryOp const&) override { unsupported(">="); }
    void visitGreater(BV::SymbolicBinaryOp const&) override { unsupported(">"); }
    void visitLessEqual(BV::SymbolicBinaryOp const&) override { unsupported("<="); }
    void visitLess(BV::SymbolicBinaryOp const&) override { unsupported("<"); }
    void visitNotEqual(BV::SymbolicBinaryOp const&) override { unsupported("!="); }
    void visitEqual(BV::SymbolicBinaryOp const&) override { unsupported("=="); }

    // An operation with no IR counterpart becomes a named size spelled as
    // the expression.
    void visitBinaryOp(BV::SymbolicBinaryOp const& e) override {
        // Both operands are dropped because the printed text of the whole node already covers
        // them. Leaving them would put three sizes where the parent node expects one.
        pop();
        pop();
        // The printed std::string dies at the end of this statement, so the name given to the
        // factory comes from the IR string instead.
        CG::String* text = cg_string_create(fCtx, fPrinter.print(e).c_str());
        fOperands.push_back(fFactory.idSize(text->text()));
    }

    void visitDivide(BV::SymbolicBinaryOp const&) override {
        // The right operand was pushed last and so comes off first. For 12 / 4 the stack holds 12,
        // 4: right becomes 4 and left 12. Swapping the two pops would build 4 / 12, and would
        // reverse a subtraction in the same way.
        CG::SymbolicSize* right = pop();
        CG::SymbolicSize* left = pop();
        fOperands.push_back(fFactory.divisionSize(left, right, true));
    }

    void visitMultiply(BV::SymbolicBinaryOp const&) override {
        CG::SymbolicSize* right = pop();
        CG::SymbolicSize* left = pop();
        fOperands.push_back(fFactory.multiplySize(left, right, true));
    }

    // Only the one-operand form is refused: -n fails here, while 0 - n goes through visitMinus.
    void visitUnaryMinus(BV::SymbolicUnaryOp const&) override { unsupported("unary minus"); }

    void visitMinus(BV::SymbolicBinaryOp const&) override {
        CG::SymbolicSize* right = pop();
        CG::SymbolicSize* left = pop();
        fOperands.push_back(fFactory.minusSize(left, right, true));
    }

    void visitPlus(BV::SymbolicBinaryOp const&) override {
        CG::SymbolicSize* right = pop();
        CG::SymbolicSize* left = pop();
        fOperands.push_back(fFactory.addSize(left, right, true));
    }

    void visitDoubleValue(BV::SymbolicDoubleValue const&) override { unsupported("double value"); }

    // A negative value fails the known-size check of the size itself.
    void visitIntValue(BV::SymbolicIntValue const& e) override {
        // A leaf pops nothing and adds one entry for its parent to consume.
        fOperands.push_back(fFactory.size64(CG::Size64(e.getValue())));
    }

    void visitSymbol(BV::SymbolicSymbol const& e) override {
        // Symbol ids sit one above the ids getRange takes, the reverse of the + 1 used to look up
        // an expression: symbol 5 has range 4.
        std::pair<int64_t, int64_t> const range = fTable->getRange(e.getId() - 1);
        CG::String* name = fCtx->cgString(e.getName().c_str());
        fOperands.push_back(
            fFactory.idSize(name->text(), static_cast<double>(range.first), static_cast<double>(range.second)));
    }

private:
    [[noreturn]] void unsupported(char const* opText) {
        std::string const msg = std::string("The symbolic dimension operator '") + opText +
                                "' cannot be converted to a symbolic size.";
        client_assertion_failed(kSrc, __LINE__, msg.c_str());
    }

    // The bottom-up walk has always pushed the operands of a node before
    // the node; an empty stack would mean a broken walk.
    CG::SymbolicSize* pop() {
        if (fOperands.empty())
            client_assertion_failed(kSrc, __LINE__,
                                    "A symbolic dimension expression has an operator without its operands.");
        CG::SymbolicSize* s = fOperands.back();
        fOperands.pop_back();
        return s;
    }

    CG_Ctx* fCtx;
    CG::SymbolicSizeFactory fFactory;
    BV::SymbolicExprPrinter fPrinter;
    BVTypeSys::SymbolicDimsTable const* fTable;
    // Holds the sizes of finished subexpressions that no parent has consumed yet, the most recent
    // at the back.
    std::vector<CG::SymbolicSize*> fOperands;
};

CG::SymbolicSize* SymbolicDim2SymbolicSize::operator()(int id) {
    if (!fCtx)
        client_assertion_failed(kSrc, __LINE__, "Symbolic dimensions cannot be converted without an IR context.");
    // A new visitor for each call starts with an empty stack, so nothing is carried over from an
    // earlier conversion.
    SymbolicExpr2SymbolicSize visitor(fCtx, fTable);
    fTable->getSymbolicExpr(id + 1)->accept(visitor, fTable->getExprTable());
    std::vector<CG::SymbolicSize*>& operands = visitor.operands();
    // A leaf adds one entry and a binary operator replaces two with one, so a full walk ends with
    // a single size. For (a + b) * 2 the depth runs 1, 2, 1, 2, 1. Two or more left would mean an
    // operand was never consumed.
    if (!(operands.size() < 2U)) client_assertion_failed(kSrc, __LINE__, "fOperands.size() < 2U");
    // A walk that pushed nothing gives null, which the caller has to be ready for.
    if (operands.empty()) return nullptr;
    CG::SymbolicSize* s = operands.back();
    operands.pop_back();
    return s;
}

}  // namespace KIVCG
