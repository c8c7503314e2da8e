// Operation codes of IR nodes and what the IR knows of each.  The numbers
// are fixed: code generators and their passes dispatch on them.  Every fact
// stands in the table cg_ops.def; what follows is made from its rows, at
// compile time.
#pragma once

#include <cstdint>

#include "platform/cg_pool.hpp"

namespace CG {

enum OP : uint16_t {
#define CG_OP(code, enumerator, name, view, print, symbol, typing) enumerator = code,
#include "platform/cg_ops.def"
};

// The node classes a node may be viewed as (their isa and cast read it).
enum class NodeView : uint8_t {
#define CG_NODE_VIEW(view, parent) view,
#include "platform/cg_ops.def"
};

// How the printer writes a node (see cg_ops.def).
enum class OpPrint : uint8_t { ByClass, Named, NamedType, NamedAttr, Infix, Prefix, Select };

// The rule the type checker types an untyped node by (documented with
// TypeChecker, cg_facade.hpp).
enum class OpTyping : uint8_t {
    None,             // no rule: the unknown type
    Elementwise,      // + - * / % & | ^
    Shift,            // << >>
    Boolean,          // == != < <= > >= && ||
    BooleanNot,       // !
    Operand,          // unary -, ~, conj
    Select,           // c ? a : b
    Reduce,           // all, any
    MatrixProduct,    // matrix product
    Transpose,        // transpose
    Complex,          // complex(re, im)
    Concat,           // concatenation along the node's dimension
    Element,          // subscript read
    ElementPlace,     // subscript designation
    Dims,             // run-time dimensions
    DimsPlace,        // dimension designation
    Field,            // field read
    Deref,            // dereference
    Range,            // range vector
    Call,             // call
    MultiOutputCall,  // call with several outputs
};

// One row of the table.
struct OpInfo {
    OP code;
    char const* name;  // null for a code outside the table
    NodeView view;
    OpPrint print;
    char const* symbol;
    OpTyping typing;
    uint64_t lineage;  // one bit for the view and for each class it derives from
};

namespace op_table {

constexpr NodeView kParent[] = {
#define CG_NODE_VIEW(view, parent) NodeView::parent,
#include "platform/cg_ops.def"
};
static_assert(sizeof kParent / sizeof kParent[0] <= 64, "a view's lineage is a 64-bit set");

constexpr uint64_t bit(NodeView v) { return uint64_t(1) << static_cast<unsigned>(v); }
constexpr uint64_t lineage(NodeView v) {
    NodeView p = kParent[static_cast<unsigned>(v)];
    return p == v ? bit(v) : bit(v) | lineage(p);
}

inline constexpr OpInfo kRows[] = {
#define CG_OP(code, enumerator, name, view, print, symbol, typing)                                      \
    {OP::enumerator, name, NodeView::view, OpPrint::print, symbol, OpTyping::typing, lineage(NodeView::view)},
#include "platform/cg_ops.def"
};
constexpr unsigned kNumRows = sizeof kRows / sizeof kRows[0];
constexpr unsigned kFirstCode = kRows[0].code;
constexpr unsigned kLastCode = kRows[kNumRows - 1].code;
static_assert(kNumRows < 255, "rows are numbered in a byte");

constexpr bool ascending() {
    for (unsigned i = 1; i < kNumRows; ++i)
        if (kRows[i - 1].code >= kRows[i].code) return false;
    return true;
}
static_assert(ascending(), "the rows of cg_ops.def stand in ascending order of code, each code once");

// The row of each code from the first to the last, 255 for a code without
// one.
struct RowOfCode {
    uint8_t row[kLastCode - kFirstCode + 1];
};
constexpr RowOfCode makeRowOfCode() {
    RowOfCode r{};
    for (uint8_t& x : r.row) x = 255;
    for (unsigned i = 0; i < kNumRows; ++i) r.row[kRows[i].code - kFirstCode] = static_cast<uint8_t>(i);
    return r;
}
inline constexpr RowOfCode kRowOfCode = makeRowOfCode();

// What a code outside the table is taken for: an expression printed by its
// number, which no rule types.
inline constexpr OpInfo kOutside = {OP(0), nullptr, NodeView::Expr, OpPrint::Named, "", OpTyping::None,
                                    lineage(NodeView::Expr)};

}  // namespace op_table

// The number of rows of the table; the row number of a code outside it.
constexpr unsigned kNumOpRows = op_table::kNumRows;

// The row of op in the table, in the order of cg_ops.def: 0 to
// kNumOpRows - 1, kNumOpRows for a code outside the table.
constexpr unsigned opRow(OP op) {
    unsigned i = static_cast<unsigned>(op) - op_table::kFirstCode;
    if (i > op_table::kLastCode - op_table::kFirstCode) return kNumOpRows;
    uint8_t r = op_table::kRowOfCode.row[i];
    return r == 255 ? kNumOpRows : r;
}

// The facts of op; for a code outside the table those of op_table::kOutside.
constexpr OpInfo const& opInfo(OP op) {
    unsigned r = opRow(op);
    return r < kNumOpRows ? op_table::kRows[r] : op_table::kOutside;
}

// Whether a node of op is viewed as v or as a class derived from v.
constexpr bool opIsA(OP op, NodeView v) { return (opInfo(op).lineage & op_table::bit(v)) != 0; }
constexpr bool opIsStmt(OP op) { return opIsA(op, NodeView::SeseStmt); }

// The printed name of an operation ("add", "if", ...); "op<N>" for a code
// outside the table, a text that stays valid until the next such call.
CG_API char const* opName(OP op);

}  // namespace CG
