/*
 * The code stores symbolic expressions as nodes in a table, walks and prints them, and keeps sets
 * of symbolic dimensions with the ranges of their symbols. A node holds the ids of its operands
 * rather than pointers, so walking or printing needs the table that the ids belong to. The add
 * functions check operands before they append, so operands must be added first and a node cannot
 * refer to itself or to a later one. Expression ids start at 1, while dimension positions,
 * dimension entries and range positions start at 0. Failed lookups and wrong operator kinds are
 * thrown as host errors.
 */
#include "platform/bv_symbolic.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/host_except.hpp"

namespace {
// Bad queries of the host's tables are host errors.
[[noreturn]] void hostError(std::string text) { throw fl::except::PlainException(std::move(text)); }
}  // namespace

namespace BV {

namespace {

// The range test relies on the order in which the enumerators are declared: an operator kind
// declared outside ShiftRight to Plus would be printed without parentheses and refused by
// addUnary's counterpart for two operands.
bool isOperator(SymbolicExprKind k) { return k >= SymbolicExprKind::ShiftRight && k <= SymbolicExprKind::Plus; }

bool isUnary(SymbolicExprKind k) {
    return k == SymbolicExprKind::BitNot || k == SymbolicExprKind::Not || k == SymbolicExprKind::UnaryMinus;
}

// Gives null for a kind without a fixed text, BinaryOp among them, whose text is kept in the node.
// Minus and UnaryMinus share "-", so the text alone does not identify the kind.
char const* operatorText(SymbolicExprKind k) {
    switch (k) {
        case SymbolicExprKind::ShiftRight: return ">>";
        case SymbolicExprKind::ShiftLeft: return "<<";
        case SymbolicExprKind::BitNot: return "~";
        case SymbolicExprKind::BitXor: return "^";
        case SymbolicExprKind::BitOr: return "|";
        case SymbolicExprKind::BitAnd: return "&";
        case SymbolicExprKind::Not: return "!";
        case SymbolicExprKind::Or: return "||";
        case SymbolicExprKind::And: return "&&";
        case SymbolicExprKind::GreaterEqual: return ">=";
        case SymbolicExprKind::Greater: return ">";
        case SymbolicExprKind::LessEqual: return "<=";
        case SymbolicExprKind::Less: return "<";
        case SymbolicExprKind::NotEqual: return "!=";
        case SymbolicExprKind::Equal: return "==";
        case SymbolicExprKind::Divide: return "/";
        case SymbolicExprKind::Multiply: return "*";
        case SymbolicExprKind::UnaryMinus: return "-";
        case SymbolicExprKind::Minus: return "-";
        case SymbolicExprKind::Plus: return "+";
        default: return nullptr;
    }
}

SymbolicExprKind callKind(std::size_t n) {
    return n == 0 ? SymbolicExprKind::Call0
           : n == 1 ? SymbolicExprKind::Call1
           : n == 2 ? SymbolicExprKind::Call2
                    : SymbolicExprKind::CallN;
}

// Counts the indices without the base. A single index has no kind of its own: a[i] is IndexN,
// while a[i, j] is Index2.
SymbolicExprKind indexKind(std::size_t n) {
    return n == 2 ? SymbolicExprKind::Index2 : n == 3 ? SymbolicExprKind::Index3 : SymbolicExprKind::IndexN;
}

// The casts are unchecked and hold only while each kind is paired with its node class, as the add
// functions pair them. Each lambda casts only when its case is chosen. A kind that has no case
// here is passed over silently.
void dispatch(SymbolicExpr const& e, SymbolicExprVisitor& v) {
    auto call = [&e]() -> SymbolicCall const& { return static_cast<SymbolicCall const&>(e); };
    auto index = [&e]() -> SymbolicIndex const& { return static_cast<SymbolicIndex const&>(e); };
    auto unary = [&e]() -> SymbolicUnaryOp const& { return static_cast<SymbolicUnaryOp const&>(e); };
    auto binary = [&e]() -> SymbolicBinaryOp const& { return static_cast<SymbolicBinaryOp const&>(e); };
    switch (e.getKind()) {
        case SymbolicExprKind::CallN: return v.visitCallN(call());
        case SymbolicExprKind::Call2: return v.visitCall2(call());
        case SymbolicExprKind::Call1: return v.visitCall1(call());
        case SymbolicExprKind::Call0: return v.visitCall0(call());
        case SymbolicExprKind::IndexN: return v.visitIndexN(index());
        case SymbolicExprKind::Index3: return v.visitIndex3(index());
        case SymbolicExprKind::Index2: return v.visitIndex2(index());
        case SymbolicExprKind::ShiftRight: return v.visitShiftRight(binary());
        case SymbolicExprKind::ShiftLeft: return v.visitShiftLeft(binary());
        case SymbolicExprKind::BitNot: return v.visitBitNot(unary());
        case SymbolicExprKind::BitXor: return v.visitBitXor(binary());
        case SymbolicExprKind::BitOr: return v.visitBitOr(binary());
        case SymbolicExprKind::BitAnd: return v.visitBitAnd(binary());
        case SymbolicExprKind::Not: return v.visitNot(unary());
        case SymbolicExprKind::Or: return v.visitOr(binary());
        case SymbolicExprKind::And: return v.visitAnd(binary());
        case SymbolicExprKind::GreaterEqual: return v.visitGreaterEqual(binary());
        case SymbolicExprKind::Greater: return v.visitGreater(binary());
        case SymbolicExprKind::LessEqual: return v.visitLessEqual(binary());
        case SymbolicExprKind::Less: return v.visitLess(binary());
        case SymbolicExprKind::NotEqual: return v.visitNotEqual(binary());
        case SymbolicExprKind::Equal: return v.visitEqual(binary());
        case SymbolicExprKind::BinaryOp: return v.visitBinaryOp(binary());
        case SymbolicExprKind::Divide: return v.visitDivide(binary());
        case SymbolicExprKind::Multiply: return v.visitMultiply(binary());
        case SymbolicExprKind::UnaryMinus: return v.visitUnaryMinus(unary());
        case SymbolicExprKind::Minus: return v.visitMinus(binary());
        case SymbolicExprKind::Plus: return v.visitPlus(binary());
        case SymbolicExprKind::DoubleValue: return v.visitDoubleValue(static_cast<SymbolicDoubleValue const&>(e));
        case SymbolicExprKind::IntValue: return v.visitIntValue(static_cast<SymbolicIntValue const&>(e));
        case SymbolicExprKind::Symbol: return v.visitSymbol(static_cast<SymbolicSymbol const&>(e));
    }
}

// Puts the base at operand 0 and the indices from operand 1 on; the printer relies on this layout
// when it prints an index expression.
std::vector<int> withBase(int base, std::vector<int> const& indices) {
    std::vector<int> ops;
    ops.reserve(indices.size() + 1);
    ops.push_back(base);
    ops.insert(ops.end(), indices.begin(), indices.end());
    return ops;
}

// The shortest text that reads back as the same double.
std::string formatDouble(double v) {
    // Room for the longest result at 17 digits, such as -2.2250738585072014e-308 with 24
    // characters and its NUL.
    char buf[40];
    // Seventeen significant digits are enough for every finite double, so the loop ends with a
    // text that reads back exactly. For 0.25, one digit gives 0.2, which differs, and two give
    // 0.25. A NaN equals nothing, so it runs through all precisions and keeps the last text.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- nodes

SymbolicExpr::~SymbolicExpr() = default;

// Iterative, so that deep expressions do not exhaust the call stack.
void SymbolicExpr::accept(SymbolicExprVisitor& aVisitor, SymbolicExprTable const& aTable) const {
    bool const bottomUp = aVisitor.isBottomUpVistor();
    // A node whose operands are still being walked, with the position of the operand to enter
    // next.
    struct Frame {
        SymbolicExpr const* expr;
        std::size_t next;
    };
    // Top-down visits a node when it is pushed, bottom-up when it is popped. For a + b the orders
    // are plus, a, b and a, b, plus. Visited nodes are not remembered, so an operand used twice is
    // visited twice, along with everything below it.
    std::vector<Frame> stack;
    stack.push_back({this, 0});
    if (!bottomUp) dispatch(*this, aVisitor);
    while (!stack.empty()) {
        SymbolicExpr const* e = stack.back().expr;
        std::size_t const next = stack.back().next;
        if (next < e->fOperands.size()) {
            // Advance the parent before pushing the operand: afterwards back() is the operand's
            // frame, and the push may have moved the stack's storage.
            ++stack.back().next;
            SymbolicExpr const* op = aTable.get(e->fOperands[next]);
            if (!bottomUp) dispatch(*op, aVisitor);
            stack.push_back({op, 0});
        } else {
            // Popping drops only the frame; e points to the node itself and can still be visited.
            stack.pop_back();
            if (bottomUp) dispatch(*e, aVisitor);
        }
    }
}

SymbolicCall::SymbolicCall(int id, std::string name, std::vector<int> const& args)
    : SymbolicExpr(id, callKind(args.size()), args), fName(std::move(name)) {}

SymbolicIndex::SymbolicIndex(int id, int base, std::vector<int> const& indices)
    : SymbolicExpr(id, indexKind(indices.size()), withBase(base, indices)) {}

// ---------------------------------------------------------------- table

SymbolicExprTable::SymbolicExprTable() = default;
SymbolicExprTable::~SymbolicExprTable() = default;

// Ids run from 1 to size(), so 0 and negative ids are refused, and id 1 is found at position 0.
// The table keeps ownership of the node returned.
SymbolicExpr const* SymbolicExprTable::get(int id) const {
    if (id < 1 || id > size()) hostError("The symbolic expression " + std::to_string(id) + " is not in the table.");
    return fExprs[static_cast<std::size_t>(id - 1)].get();
}

// Called for the throw alone; the node found is dropped.
void SymbolicExprTable::checkOperand(int id) const { get(id); }

// The new size is the id of the node just appended, so it must agree with the id the node was
// built with. Callers therefore take nextId() in the same statement, with no other addition in
// between.
int SymbolicExprTable::add(std::unique_ptr<SymbolicExpr> e) {
    fExprs.push_back(std::move(e));
    return size();
}

int SymbolicExprTable::addInt(int64_t v) { return add(std::make_unique<SymbolicIntValue>(nextId(), v)); }

int SymbolicExprTable::addDouble(double v) { return add(std::make_unique<SymbolicDoubleValue>(nextId(), v)); }

// Names are not looked up first: adding the same name twice makes two symbols with different ids.
int SymbolicExprTable::addSymbol(std::string name) {
    return add(std::make_unique<SymbolicSymbol>(nextId(), std::move(name)));
}

int SymbolicExprTable::addUnary(SymbolicExprKind kind, int operand) {
    if (!isUnary(kind)) hostError("Not a unary symbolic operator.");
    checkOperand(operand);
    return add(std::make_unique<SymbolicUnaryOp>(nextId(), kind, operand));
}

int SymbolicExprTable::addBinary(SymbolicExprKind kind, int lhs, int rhs) {
    // BinaryOp is refused because it has no fixed text; addBinaryOp takes that text from the
    // caller. Letting it through would pass a null text to the node.
    if (!isOperator(kind) || isUnary(kind) || kind == SymbolicExprKind::BinaryOp)
        hostError("Not a binary symbolic operator.");
    // Both operands are checked before anything is appended, so a failure leaves the table as it
    // was.
    checkOperand(lhs);
    checkOperand(rhs);
    return add(std::make_unique<SymbolicBinaryOp>(nextId(), kind, operatorText(kind), lhs, rhs));
}

int SymbolicExprTable::addBinaryOp(std::string opText, int lhs, int rhs) {
    checkOperand(lhs);
    checkOperand(rhs);
    return add(std::make_unique<SymbolicBinaryOp>(nextId(), SymbolicExprKind::BinaryOp, std::move(opText), lhs, rhs));
}

// An empty argument list is allowed and makes a Call0, printed as the name followed by "()".
int SymbolicExprTable::addCall(std::string name, std::vector<int> const& args) {
    for (int a : args) checkOperand(a);
    return add(std::make_unique<SymbolicCall>(nextId(), std::move(name), args));
}

int SymbolicExprTable::addIndex(int base, std::vector<int> const& indices) {
    checkOperand(base);
    for (int i : indices) checkOperand(i);
    return add(std::make_unique<SymbolicIndex>(nextId(), base, indices));
}

// ---------------------------------------------------------------- visitor

SymbolicExprVisitor::~SymbolicExprVisitor() = default;

// ---------------------------------------------------------------- printer

SymbolicExprPrinter::Predicate::~Predicate() = default;

// Ignores precedence and the parent, so the grouping is always explicit: a + b * c prints as a +
// (b * c). Calls, index expressions, symbols and constants get no parentheses, not even negative
// constants.
bool SymbolicExprPrinter::Predicate::parenthesize(SymbolicExpr const& aOperand, SymbolicExpr const&) const {
    return isOperator(aOperand.getKind());
}

SymbolicExprPrinter::Predicate const& SymbolicExprPrinter::Predicate::instance() {
    static Predicate const standard;
    return standard;
}

// Emits into one string in order, from a stack of pending pieces, so that
// the work is linear in the printed text and needs no recursion.
std::string SymbolicExprPrinter::print(SymbolicExpr const& aExpr) const {
    // One of the three pointers is set. The texts are not copied, so the nodes that own them must
    // stay alive until printing ends.
    struct Piece {
        SymbolicExpr const* expr;  // null for a piece of text
        std::string const* text;
        char const* literal;
    };
    std::string out;
    std::vector<Piece> pending;
    auto text = [&pending](char const* s) { pending.push_back({nullptr, nullptr, s}); };
    auto operand = [&](int id, SymbolicExpr const& parent, bool canParenthesize) {
        SymbolicExpr const* op = fTable->get(id);
        bool const paren = canParenthesize && fPredicate->parenthesize(*op, parent);
        // pushed in reverse
        if (paren) text(")");
        // The closing parenthesis went on first and the opening one follows, so they come off the
        // stack as "(", operand, ")".
        pending.push_back({op, nullptr, nullptr});
        if (paren) text("(");
    };
    // The pieces of a list "open a, b, c close" pushed in reverse.
    auto list = [&](std::vector<int> const& ids, std::size_t first, SymbolicExpr const& parent, char const* open,
                    char const* close) {
        text(close);
        // Counting i one above the position keeps the unsigned index from wrapping below zero when
        // first is 0. For operands base, i, j with first 1, the pushes are "]", j, ", ", i, "[",
        // which come off as [i, j].
        for (std::size_t i = ids.size(); i > first; --i) {
            // List items are already set apart by commas and brackets, so the predicate is not
            // asked about them.
            operand(ids[i - 1], parent, false);
            if (i - 1 > first) text(", ");
        }
        text(open);
    };

    pending.push_back({&aExpr, nullptr, nullptr});
    while (!pending.empty()) {
        // Copied before the pop, since the pushes below reuse its place on the stack.
        Piece const p = pending.back();
        pending.pop_back();
        if (!p.expr) {
            if (p.text)
                out += *p.text;
            else
                out += p.literal;
            continue;
        }
        SymbolicExpr const& e = *p.expr;
        auto const& ops = e.getOperands();
        SymbolicExprKind const k = e.getKind();
        if (k == SymbolicExprKind::IntValue) {
            out += std::to_string(static_cast<SymbolicIntValue const&>(e).getValue());
        } else if (k == SymbolicExprKind::DoubleValue) {
            out += formatDouble(static_cast<SymbolicDoubleValue const&>(e).getValue());
        } else if (k == SymbolicExprKind::Symbol) {
            out += static_cast<SymbolicSymbol const&>(e).getName();
        } else if (k <= SymbolicExprKind::Call0) {
            // This branch and the next compare kinds by order: the call kinds must be declared
            // first, then the index kinds, ahead of the operators.
            list(ops, 0, e, "(", ")");
            // Pushed last so that the name is written before its argument list.
            pending.push_back({nullptr, &static_cast<SymbolicCall const&>(e).getName(), nullptr});
        } else if (k <= SymbolicExprKind::Index2) {
            list(ops, 1, e, "[", "]");
            // The base may need parentheses, as in (a + b)[i].
            operand(ops[0], e, true);
        } else if (isUnary(k)) {
            operand(ops[0], e, true);
            text(operatorText(k));
        } else {
            // The right operand goes on first because the stack reverses the order. For a minus
            // whose right side is b * c, the output is a - (b * c).
            operand(ops[1], e, true);
            text(" ");
            pending.push_back({nullptr, &static_cast<SymbolicBinaryOp const&>(e).getOpText(), nullptr});
            text(" ");
            operand(ops[0], e, true);
        }
    }
    return out;
}

}  // namespace BV

// ---------------------------------------------------------------- dimensions table

namespace BVTypeSys {

// The position counts from 0, but the dimension returned wraps the id stored there.
SymbolicDim SymbolicDims::getDimension(int i) const {
    if (i < 0 || i >= getNumDimensions())
        hostError("The symbolic dimension " + std::to_string(i) + " is not in the entry.");
    return SymbolicDim(fDims[static_cast<std::size_t>(i)]);
}

int SymbolicDimsTable::addSymbol(std::string name, int64_t lower, int64_t upper) {
    int const id = fExprs.addSymbol(std::move(name));
    // Ranges are kept by expression position, id - 1. Ids only grow, so this never drops a range,
    // and positions skipped since the last symbol become empty. If two constants come first, the
    // symbol gets id 3, and its range goes to position 2 with 0 and 1 left empty.
    fRanges.resize(static_cast<std::size_t>(id));
    fRanges[static_cast<std::size_t>(id - 1)] = std::make_pair(lower, upper);
    return id;
}

// Returns the entry's position, counted from 0, which getSymbolicDims takes. The dimension ids are
// stored without being looked up here.
int SymbolicDimsTable::addEntry(std::vector<int> dimIds) {
    fEntries.emplace_back(std::move(dimIds));
    return static_cast<int>(fEntries.size()) - 1;
}

SymbolicDims const& SymbolicDimsTable::getSymbolicDims(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= fEntries.size())
        hostError("The symbolic dimensions entry " + std::to_string(id) + " is not in the table.");
    return fEntries[static_cast<std::size_t>(id)];
}

std::pair<int64_t, int64_t> SymbolicDimsTable::getRange(int i) const {
    // Takes the position, one less than the expression id, which is why the message adds 1. The
    // bounds are tested before the slot is read; an expression past the last symbol and one with
    // an empty slot fail alike.
    if (i < 0 || static_cast<std::size_t>(i) >= fRanges.size() || !fRanges[static_cast<std::size_t>(i)])
        hostError("The symbolic expression " + std::to_string(i + 1) + " has no range.");
    return *fRanges[static_cast<std::size_t>(i)];
}

}  // namespace BVTypeSys
