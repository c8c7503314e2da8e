// The IR's nodes and their ports: Node, the expression base Expr with the
// fixed-point modes of an operation, and the leaf expressions (ConstExpr,
// VarExpr, SizeofExpr).  The operation nodes are in cg_exprs.hpp,
// cg_op_exprs.hpp and cg_call_exprs.hpp, the statements in cg_cfg.hpp.
//
// Node model.  A node has numbered in-data ports, each holding an
// expression, and at most one consumer: the node (and port) whose input it
// is.  Statements are nodes too, so the expression of an expression
// statement has the statement as its consumer.  Rewrites go through
// Node::setInData (which keeps both directions in step) and Expr::swap;
// a node taken out of use is marked for deletion and dropped from the
// graph's node list by Cfg::makeCompact.
#pragma once

#include <cstdint>

#include "platform/cg_ops.hpp"
#include "platform/cg_pool.hpp"
#include "platform/cg_symbols.hpp"

namespace CG {

class Type;
class Var;
class Expr;
class Cfg;

enum class OverflowMode : int32_t { None = 0, Saturate = 1, Wrap = 2 };

// Fixed-point modes of an arithmetic operation.
struct MathModes {
    OverflowMode overflow = OverflowMode::None;
    int32_t rounding = 4;
    bool breakOnOverflow = false;
    bool breakOnPrecisionLoss = false;
    bool operator==(MathModes const& o) const {
        return overflow == o.overflow && rounding == o.rounding && breakOnOverflow == o.breakOnOverflow &&
               breakOnPrecisionLoss == o.breakOnPrecisionLoss;
    }
};

// ---------------------------------------------------------------- nodes

class CG_API Node : public CG_Obj {
public:
    // Node flags of the IR library.
    static constexpr uint32_t kMarkedForDeletion = 0x1;
    static constexpr uint32_t kReplaced = 0x200000;

    OP op() const { return static_cast<OP>(fTypeOp >> kTagShift); }
    char const* opName() const { return CG::opName(op()); }
    Type* type() const { return pointerOf<Type>(fTypeOp); }
    void setType(Type* t) { fTypeOp = tagged(t, fTypeOp >> kTagShift); }
    Cfg* cfg() const { return pointerOf<Cfg>(fCfgIdx); }

    unsigned numInData() const { return fNumIn; }
    Expr* inData(unsigned i) const { return i < fNumIn ? ports()[i] : nullptr; }
    // Puts e on port p of n; e's consumer becomes n, and the previous
    // input of the port loses its consumer.
    static void setInData(Node* n, unsigned p, Expr* e);

    // The consumer of e and the port where it uses e.
    static Node* outData(Node const* e) { return e->out(); }
    // The number of consumers: 1 for an expression in use, else 0.
    unsigned numOutData() const { return out() ? 1u : 0u; }
    static unsigned outDataDstIndex(Node const* e) { return e->outIdx(); }

    void markForDeletion() {
        setFlags(kMarkedForDeletion);
        markCfgDirty();
    }
    bool isMarkedForDeletion() const { return hasFlags(kMarkedForDeletion); }
    void markCfgDirty();

    bool isStmt() const { return opIsStmt(op()); }

protected:
    friend class NodeFactory;
    friend class Expr;
    // A node of n ports is made by the factory in one block with them: the
    // ports come first, the node right after them.
    Node(OP op, Cfg* cfg, Type* t, unsigned n) : fNumIn(n), fTypeOp(tagged(t, op)), fCfgIdx(tagged(cfg, 0)) {}
    Expr** ports() const { return reinterpret_cast<Expr**>(const_cast<Node*>(this)) - fNumIn; }
    static void fillNewPort(Node* n, unsigned p, Expr* x);

    // The header is four words: the flags and the input count, then three
    // pointers that each carry 16 more bits in their top bits, which a user
    // space address leaves clear (it lies below 2^47): the operation with
    // the type, and the consumer's port (its high and low halves) with the
    // graph and the consumer.
    static constexpr unsigned kTagShift = 48;
    static constexpr uint64_t kPointerMask = (uint64_t{1} << kTagShift) - 1;
    template <class T>
    static T* pointerOf(uint64_t word) {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(word & kPointerMask));
    }
    template <class T>
    static uint64_t tagged(T* p, uint64_t tag) {
        uint64_t const address = reinterpret_cast<uintptr_t>(p);
        if (address & ~kPointerMask) untaggableAddress();
        return address | (tag << kTagShift);
    }
    [[noreturn]] static void untaggableAddress();
    Node* out() const { return pointerOf<Node>(fOutIdx); }
    unsigned outIdx() const {
        return static_cast<unsigned>((fCfgIdx >> kTagShift) << 16 | (fOutIdx >> kTagShift));
    }
    void setOut(Node* consumer, unsigned port) {
        fOutIdx = tagged(consumer, port & 0xFFFFu);
        fCfgIdx = (fCfgIdx & kPointerMask) | (static_cast<uint64_t>(port >> 16) << kTagShift);
    }
    // the port stays as it was, as the consumer goes
    void clearOut() { fOutIdx &= ~kPointerMask; }

    unsigned fNumIn;
    uint64_t fTypeOp;      // the type, the operation in the top bits
    uint64_t fCfgIdx;      // the graph, the consumer's port's high half on top
    uint64_t fOutIdx = 0;  // the consumer, the port's low half on top
};
static_assert(sizeof(Node) == 32, "a node's header is four words");

CG_API void cg_node_set_output_type(Node* n, Type* t);
CG_API void cg_node_mark_for_deletion(Node* n);

class CG_API Expr : public Node {
public:
    static bool isa(Node const* n) { return n && !n->isStmt(); }
    static Expr* cast(Node* n) { return isa(n) ? static_cast<Expr*>(n) : nullptr; }

    // Exchanges the places of this expression and other in the graph: other
    // takes this one's consumer port.  When one of them was an input of the
    // other, that port is left empty.
    void swap(Expr* other);

    // The fixed-point modes of the operation; null when none are attached.
    // The modes object may be shared with clones, so it is never changed in
    // place: the setters attach a copy from the pool of the node's context.
    // A variable node is no operation and carries none: its modes are
    // always null, and only null may be attached to it.
    MathModes const* mathModes() const { return hasModes(op()) ? *modesSlot() : nullptr; }
    void setMathModes(MathModes const* m) {
        if (hasModes(op()))
            *modesSlot() = m;
        else if (m)
            refuseModes();
    }
    // Attaches a copy of m; the node must belong to a graph.
    void setMathModes(MathModes const& m);
    // The overflow mode of the attached modes; without modes, the mode
    // without saturation.
    OverflowMode overflowMode() const {
        MathModes const* m = mathModes();
        return m ? m->overflow : OverflowMode::None;
    }
    // The attached modes with another overflow mode (the default modes when
    // none were attached); the node must belong to a graph.
    void setOverflowMode(OverflowMode o);

    // An integer argument of the operation that is not an input: the
    // dimension of a general concatenation, whether a reinterpretation may
    // change the container, whether a call with several outputs takes their
    // addresses.  0 for every other operation.
    int32_t opAttribute() const { return opHasAttribute(op()) ? *attributeSlot() : 0; }
    // The operations with such an argument; the factory keeps it in the
    // word before their modes, so that no other node pays for it.
    static constexpr bool opHasAttribute(OP op) {
        return op == OP::MATRIX_CAT || op == OP::REINTERPRET_CAST || op == OP::MULTI_OUTPUT_CALL;
    }

protected:
    friend class NodeFactory;
    using Node::Node;
    // An expression's block, from its start: the attribute's word (when
    // its operation has one), the modes' word (but for a variable node),
    // the ports, then the node.
    static constexpr bool hasModes(OP op) { return op != OP::VAR; }
    [[noreturn]] static void refuseModes();
    MathModes const** modesSlot() const { return static_cast<MathModes const**>(static_cast<void*>(ports() - 1)); }
    int32_t* attributeSlot() const { return static_cast<int32_t*>(static_cast<void*>(ports() - 2)); }
    void setAttribute(int32_t a) {
        if (opHasAttribute(op())) *attributeSlot() = a;
    }
};

class CG_API ConstExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::ConstExpr); }
    static ConstExpr* cast(Node* n) { return isa(n) ? static_cast<ConstExpr*>(n) : nullptr; }
    Const* constant() const { return fConst; }

private:
    friend class NodeFactory;
    ConstExpr(Cfg* cfg, Const* c) : Expr(OP::CONST, cfg, c->type(), 0), fConst(c) {}
    Const* fConst;
};

// A variable node denotes the variable's place, never its value: it is of a
// pointer to the variable's type from the moment it is made, as size
// propagation types it too.  Its value is read by a dereference of it
// (SimpleConstructionFacade::derefE), of the variable's type; an assignment
// writes the place its target designates, so a variable node stands there
// as it is.  In every other position it is the variable's address (the
// output place of a call, the operand of a designation of an element, a
// field or the dimensions).  The printer tells these roles by the node's
// position, not by its type: a read and the place both print as the name.
class CG_API VarExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::VarExpr); }
    static VarExpr* cast(Node* n) { return isa(n) ? static_cast<VarExpr*>(n) : nullptr; }
    Var* var() const { return fVar; }

private:
    friend class NodeFactory;
    VarExpr(Cfg* cfg, Var* v, Type* t) : Expr(OP::VAR, cfg, t, 0), fVar(v) {}
    Var* fVar;
};

// sizeof(T): the storage size of a type; the type is an argument of the
// node, not an input.
class CG_API SizeofExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::SizeofExpr); }
    static SizeofExpr* cast(Node* n) { return isa(n) ? static_cast<SizeofExpr*>(n) : nullptr; }
    Type* typeArg() const { return fTypeArg; }
    void setTypeArg(Type* t) { fTypeArg = t; }

private:
    friend class NodeFactory;
    SizeofExpr(Cfg* cfg, Type* arg, Type* t) : Expr(OP::SIZEOF, cfg, t, 0), fTypeArg(arg) {}
    Type* fTypeArg;
};

}  // namespace CG
