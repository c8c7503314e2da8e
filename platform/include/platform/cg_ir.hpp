// The IR: constants, variables, scopes, functions, expression and statement
// nodes, the control-flow graph and its regions.
//
// Every object lives in a pool of its context and is never destroyed one by
// one, so the classes here hold only trivially destructible members.
//
// Node model.  A node has numbered in-data ports, each holding an
// expression, and at most one consumer: the node (and port) whose input it
// is.  Statements are nodes too, so the expression of an expression
// statement has the statement as its consumer.  Rewrites go through
// Node::setInData (which keeps both directions in step) and Expr::swap;
// a node taken out of use is marked for deletion and dropped from the
// graph's node list by Cfg::makeCompact.
//
// Control flow.  Statements are single-entry single-exit and are joined by
// edges into chains.  A region is a chain with a dangling entry edge (no
// source) and a dangling exit edge (no target) until it is inserted.
// Compound statements (if, while, switch) hold their bodies as regions.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cg_ops.hpp"
#include "platform/cg_types.hpp"
#include "platform/cg_unique.hpp"

namespace FXP {
class DataValue;
}

namespace CG {

class Expr;
class SeseStmt;
class TagHandlerRegistry;
class Cfg;
class Fcn;
class Region;
class Edge;
class TypeChecker;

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

// ---------------------------------------------------------------- constants

enum class ConstKind : uint8_t { QuasiNumeric, String, Function, Enum, Zero, Null, Complex, Matrix };

class CG_API Const : public CG_Obj {
public:
    // Selects how the IR treats a constant when it folds and emits it; the
    // construction interface always passes (1, 0).
    struct Predicate {
        uint32_t first = 1;
        uint32_t second = 0;
        Predicate() = default;
        Predicate(uint32_t a, uint32_t b) : first(a), second(b) {}
    };

    ConstKind constKind() const { return fConstKind; }
    Predicate predicate() const { return fPredicate; }
    void setPredicate(Predicate p) { fPredicate = p; }
    Type* type() const { return fType; }
    String* name() const { return fName; }
    Scope* scope() const { return fScope; }
    CG_Ctx* context() const { return fCtx; }
    // The pool the constant's objects live in (a function's graph and
    // nodes among them): its context's.
    MemPool& pool() const;

protected:
    Const(CG_Ctx* c, ConstKind k, Type* t, String* n, Scope* s)
        : fCtx(c), fConstKind(k), fType(t), fName(n), fScope(s) {}
    CG_Ctx* fCtx;
    ConstKind fConstKind;
    Type* fType;
    String* fName;
    Scope* fScope;
    Predicate fPredicate;
};

// A numeric, boolean or character literal.  The value is kept in the compact
// layout of its type: little-endian two's complement in a 64-bit container
// for integers, the IEEE bits for single and double, 0 or 1 for booleans.
class CG_API QuasiNumericConst : public Const {
public:
    static bool isa(Const const* c) { return c && c->constKind() == ConstKind::QuasiNumeric; }
    static QuasiNumericConst* cast(Const* c) { return isa(c) ? static_cast<QuasiNumericConst*>(c) : nullptr; }
    uint64_t bits() const { return fBits; }
    int64_t int64Value() const { return static_cast<int64_t>(fBits); }
    double doubleValue() const;
    // The value as a fixed-point library value of the constant's data type;
    // a character literal has none and fails.
    FXP::DataValue fxpValue() const;
    // Whether the value is exactly a double: a floating value always, an
    // integer or a fixed-point value of plain binary scaling (no slope
    // adjustment, no bias) whose stored integer is within 2^53 in
    // magnitude; a character literal never.
    bool fitsInDouble() const;

private:
    friend class ConstFactory;
    QuasiNumericConst(CG_Ctx* c, Type* t, String* n, Scope* s, uint64_t bits)
        : Const(c, ConstKind::QuasiNumeric, t, n, s), fBits(bits) {}
    uint64_t fBits;
};

// ---------------------------------------------------------------- variables

enum class VarKind : uint8_t { Input, Output, Local, Global };

class CG_API Var : public CG_Obj {
public:
    String* name() const { return fName; }
    Type* type() const { return fType; }
    Scope* scope() const { return fScope; }
    VarKind varKind() const { return fKind; }
    // A read-only variable is never written by the code that uses it: the
    // parameters of a declared function, whose body the generated code
    // does not see, are so marked.
    bool isReadOnly() const { return fReadOnly; }
    void setReadOnly(bool readOnly) { fReadOnly = readOnly; }

private:
    friend class Scope;
    friend void cg_var_set_type(Var* v, Type* t);
    Var(String* n, Type* t, Scope* s, VarKind k) : fName(n), fType(t), fScope(s), fKind(k) {}
    String* fName;
    Type* fType;
    Scope* fScope;
    VarKind fKind;
    bool fReadOnly = false;
};

// Gives a variable another type; expressions already made of it keep theirs.
CG_API void cg_var_set_type(Var* v, Type* t);

// ---------------------------------------------------------------- scopes

enum SymbolKind : int { SYM_TYPE = 1, SYM_CONST = 2, SYM_VAR = 3 };

class CG_API Symbol {
public:
    int kind() const { return fKind; }
    String* name() const { return fName; }
    Symbol* next() const { return fNext; }
    Const* constant() const { return fKind == SYM_CONST ? static_cast<Const*>(fObject) : nullptr; }
    Var* variable() const { return fKind == SYM_VAR ? static_cast<Var*>(fObject) : nullptr; }
    Type* type() const { return fKind == SYM_TYPE ? static_cast<Type*>(fObject) : nullptr; }

private:
    friend class Scope;
    Symbol(int k, String* n, void* o, Scope* s) : fKind(k), fName(n), fObject(o), fScope(s) {}
    int fKind;
    // where the search for a unique name made from this one resumes; no
    // suffix below it is free, since symbols are never removed
    unsigned fNextSuffix = 0;
    String* fName;
    void* fObject;
    Scope* fScope;
    Symbol* fNext = nullptr;
};

// A scope of types, constants, variables and functions.  Symbols are kept in
// the order they were added; nested scopes too, as a list of children.
class CG_API Scope : public CG_Obj {
public:
    CG_Ctx* context() const { return fCtx; }
    Scope* parent() const { return fParent; }
    Symbol* firstSymbol() const { return fFirst; }
    Scope* firstChild() const { return fFirstChild; }
    Scope* nextSibling() const { return fNextSibling; }

    Symbol* addConst(Const* c);
    Symbol* addType(String* name, Type* t);
    Var* createVar(String* name, Type* t, VarKind k);
    // A name not yet used in this scope, made from base ("x", "x_1", ...).
    String* uniqueName(char const* base);
    // The symbol of the given name in this scope, or null.
    Symbol* lookupLocal(String* name) const;

private:
    friend class ::CG_Ctx;
    Scope(CG_Ctx* c, Scope* parent) : fCtx(c), fParent(parent) {}
    Symbol* add(int kind, String* name, void* object);
    struct SymbolSlot {
        String const* name;
        Symbol* symbol;
    };
    void bind(Symbol* s);
    void tableInsert(Symbol* s);
    SymbolSlot* slotOf(String const* name) const;
    CG_Ctx* fCtx;
    Scope* fParent;
    // A name bound in one scope only finds its symbol through the name
    // itself; once a second scope binds it, every scope that binds it keeps
    // it in its table: open addressing on the name's address, from the
    // context's pool.  The last symbol added under a name is the one found.
    SymbolSlot* fTable = nullptr;
    uint32_t fTableCap = 0;
    uint32_t fTableCount = 0;
    Symbol* fFirst = nullptr;
    Symbol* fLast = nullptr;
    Scope* fFirstChild = nullptr;
    Scope* fLastChild = nullptr;
    Scope* fNextSibling = nullptr;
};

// ---------------------------------------------------------------- nodes

class CG_API Node : public CG_Obj {
public:
    // Node flags of the IR library.
    static constexpr uint32_t kMarkedForDeletion = 0x1;
    static constexpr uint32_t kReplaced = 0x200000;

    OP op() const { return fOp; }
    char const* opName() const { return CG::opName(fOp); }
    Type* type() const { return fType; }
    void setType(Type* t) { fType = t; }
    Cfg* cfg() const { return fCfg; }

    unsigned numInData() const { return fNumIn; }
    Expr* inData(unsigned i) const { return i < fNumIn ? fIn[i] : nullptr; }
    // Puts e on port p of n; e's consumer becomes n, and the previous
    // input of the port loses its consumer.
    static void setInData(Node* n, unsigned p, Expr* e);

    // The consumer of e and the port where it uses e.
    static Node* outData(Node const* e) { return e->fOut; }
    // The number of consumers: 1 for an expression in use, else 0.
    unsigned numOutData() const { return fOut ? 1u : 0u; }
    static unsigned outDataDstIndex(Node const* e) { return e->fOutIdx; }

    void markForDeletion() {
        setFlags(kMarkedForDeletion);
        markCfgDirty();
    }
    bool isMarkedForDeletion() const { return hasFlags(kMarkedForDeletion); }
    void markCfgDirty();

    bool isStmt() const { return opIsStmt(fOp); }

protected:
    friend class NodeFactory;
    friend class Expr;
    Node(OP op, Cfg* cfg, Type* t, Expr** in, unsigned n) : fOp(op), fType(t), fCfg(cfg), fIn(in), fNumIn(n) {}
    // ordered so that no padding falls between the members
    OP fOp;
    Type* fType;
    Cfg* fCfg;
    Expr** fIn;
    Node* fOut = nullptr;
    unsigned fNumIn;
    unsigned fOutIdx = 0;
};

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
    MathModes const* mathModes() const { return fModes; }
    void setMathModes(MathModes const* m) { fModes = m; }
    // Attaches a copy of m; the node must belong to a graph.
    void setMathModes(MathModes const& m);
    // The overflow mode of the attached modes; without modes, the mode
    // without saturation.
    OverflowMode overflowMode() const { return fModes ? fModes->overflow : OverflowMode::None; }
    // The attached modes with another overflow mode (the default modes when
    // none were attached); the node must belong to a graph.
    void setOverflowMode(OverflowMode o);

    // An integer argument of the operation that is not an input: the
    // dimension of a general concatenation, whether a reinterpretation may
    // change the container.  0 for every other operation.
    int32_t opAttribute() const { return fAttribute; }

protected:
    friend class NodeFactory;
    using Node::Node;
    MathModes const* fModes = nullptr;
    int32_t fAttribute = 0;
};

class CG_API ConstExpr : public Expr {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::ConstExpr); }
    static ConstExpr* cast(Node* n) { return isa(n) ? static_cast<ConstExpr*>(n) : nullptr; }
    Const* constant() const { return fConst; }

private:
    friend class NodeFactory;
    ConstExpr(Cfg* cfg, Const* c) : Expr(OP::CONST, cfg, c->type(), nullptr, 0), fConst(c) {}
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
    VarExpr(Cfg* cfg, Var* v, Type* t) : Expr(OP::VAR, cfg, t, nullptr, 0), fVar(v) {}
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
    SizeofExpr(Cfg* cfg, Type* arg, Type* t) : Expr(OP::SIZEOF, cfg, t, nullptr, 0), fTypeArg(arg) {}
    Type* fTypeArg;
};

// ---------------------------------------------------------------- statements

class CG_API SeseStmt : public Node {
public:
    static bool isa(Node const* n) { return n && n->isStmt(); }
    static SeseStmt* cast(Node* n) { return isa(n) ? static_cast<SeseStmt*>(n) : nullptr; }
    Edge* inEdge() const { return fInEdge; }
    Edge* outEdge() const { return fOutEdge; }

protected:
    friend class Cfg;
    friend class Region;
    friend class BasicBlockRegion;
    friend class NodeFactory;
    using Node::Node;
    Edge* fInEdge = nullptr;
    Edge* fOutEdge = nullptr;
};

class CG_API ExprStmt : public SeseStmt {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::ExprStmt); }
    static ExprStmt* cast(Node* n) { return isa(n) ? static_cast<ExprStmt*>(n) : nullptr; }
    Expr* expr() const { return inData(0); }

private:
    friend class NodeFactory;
    using SeseStmt::SeseStmt;
};

class CG_API CommentStmt : public SeseStmt {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::CommentStmt); }
    static CommentStmt* cast(Node* n) { return isa(n) ? static_cast<CommentStmt*>(n) : nullptr; }
    char const* text() const { return fText; }

private:
    friend class NodeFactory;
    CommentStmt(Cfg* cfg, char const* text) : SeseStmt(OP::COMMENT_STMT, cfg, nullptr, nullptr, 0), fText(text) {}
    char const* fText;
};

// if (cond) then else; the else region may be null.
class CG_API IfStmt : public SeseStmt {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::IfStmt); }
    static IfStmt* cast(Node* n) { return isa(n) ? static_cast<IfStmt*>(n) : nullptr; }
    Expr* condition() const { return inData(0); }
    Region* thenRegion() const { return fThen; }
    Region* elseRegion() const { return fElse; }

private:
    friend class NodeFactory;
    using SeseStmt::SeseStmt;
    Region* fThen = nullptr;
    Region* fElse = nullptr;
};

// while (cond) body.
class CG_API WhileStmt : public SeseStmt {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::WhileStmt); }
    static WhileStmt* cast(Node* n) { return isa(n) ? static_cast<WhileStmt*>(n) : nullptr; }
    Expr* condition() const { return inData(0); }
    Region* body() const { return fBody; }

private:
    friend class NodeFactory;
    using SeseStmt::SeseStmt;
    Region* fBody = nullptr;
};

// The entry of a counted loop: for (index = range) body, the body run once
// for each element of the range, the index taking the element's value.
// Port 0 designates the index, port 1 is the range (a range vector).
class CG_API ForEntryStmt : public SeseStmt {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::ForEntryStmt); }
    static ForEntryStmt* cast(Node* n) { return isa(n) ? static_cast<ForEntryStmt*>(n) : nullptr; }
    Expr* index() const { return inData(0); }
    Expr* range() const { return inData(1); }
    Region* body() const { return fBody; }

private:
    friend class NodeFactory;
    using SeseStmt::SeseStmt;
    Region* fBody = nullptr;
};

// switch (cond) { case label_i: body_i ... default: }; port 0 is the
// condition, ports 1..n the labels.
class CG_API SwitchStmt : public SeseStmt {
public:
    static bool isa(Node const* n) { return n && opIsA(n->op(), NodeView::SwitchStmt); }
    static SwitchStmt* cast(Node* n) { return isa(n) ? static_cast<SwitchStmt*>(n) : nullptr; }
    Expr* condition() const { return inData(0); }
    unsigned numCases() const { return numInData() - 1; }
    Expr* label(unsigned i) const { return inData(i + 1); }
    Region* body(unsigned i) const { return fBodies[i]; }
    Region* defaultRegion() const { return fDefault; }

private:
    friend class NodeFactory;
    using SeseStmt::SeseStmt;
    Region** fBodies = nullptr;
    Region* fDefault = nullptr;
};

// ---------------------------------------------------------------- control flow

class CG_API Edge {
public:
    SeseStmt* src() const { return fSrc; }
    SeseStmt* dst() const { return fDst; }

private:
    friend class Cfg;
    friend class Region;
    friend class BasicBlockRegion;
    friend class NodeFactory;
    Edge(SeseStmt* s, SeseStmt* d) : fSrc(s), fDst(d) {}
    SeseStmt* fSrc;
    SeseStmt* fDst;
};

enum class RegionKind : uint8_t { BasicBlock, Sequence, If, While, Switch, For };

class CG_API Region {
public:
    RegionKind regionKind() const { return fKind; }
    Edge* entryEdge() const { return fEntry; }
    Edge* exitEdge() const { return fExit; }
    SeseStmt* firstStmt() const { return fEntry->dst(); }
    SeseStmt* lastStmt() const { return fExit->src(); }
    // Appends the statements of r after those of this region; r is used up.
    void concatRegion(Region* r);

protected:
    friend class Cfg;
    friend class NodeFactory;
    Region(RegionKind k, Edge* entry, Edge* exit) : fKind(k), fEntry(entry), fExit(exit) {}
    RegionKind fKind;
    Edge* fEntry;
    Edge* fExit;
};

class CG_API BasicBlockRegion : public Region {
public:
    static bool isa(Region const* r) { return r && r->regionKind() == RegionKind::BasicBlock; }
    static BasicBlockRegion* cast(Region* r) { return isa(r) ? static_cast<BasicBlockRegion*>(r) : nullptr; }
    // Appends one statement at the end of the block.
    void append(MemPool& pool, SeseStmt* s);
};

class CG_API IfRegion : public Region {
public:
    static bool isa(Region const* r) { return r && r->regionKind() == RegionKind::If; }
    static IfRegion* cast(Region* r) { return isa(r) ? static_cast<IfRegion*>(r) : nullptr; }
    // The IR object the region stands for: its if statement.
    IfStmt* ifStmt() const { return static_cast<IfStmt*>(firstStmt()); }
};

class CG_API WhileRegion : public Region {
public:
    static bool isa(Region const* r) { return r && r->regionKind() == RegionKind::While; }
    static WhileRegion* cast(Region* r) { return isa(r) ? static_cast<WhileRegion*>(r) : nullptr; }
    WhileStmt* whileStmt() const { return static_cast<WhileStmt*>(firstStmt()); }
};

class CG_API SwitchRegion : public Region {
public:
    static bool isa(Region const* r) { return r && r->regionKind() == RegionKind::Switch; }
    static SwitchRegion* cast(Region* r) { return isa(r) ? static_cast<SwitchRegion*>(r) : nullptr; }
    SwitchStmt* switchStmt() const { return static_cast<SwitchStmt*>(firstStmt()); }
};

// The control-flow graph of a function: a chain from a start statement to
// an end statement, compound statements holding their bodies.
class CG_API Cfg {
public:
    Fcn* fcn() const { return fFcn; }
    CG_Ctx* context() const { return fCtx; }
    SeseStmt* startStmt() const { return fStart; }
    SeseStmt* endStmt() const { return fEnd; }
    Edge* startEdge() const { return fStart->outEdge(); }
    // The edge into the end of the function.
    Edge* endEdge() const { return fEnd->inEdge(); }

    // Places s at edge e.  An edge with a source keeps its target: s comes
    // just before it, and e becomes s's out edge.  The entry edge of a
    // region body keeps its region: s becomes the first statement.
    void insertStmt(Edge* e, SeseStmt* s);
    // Places the statements of r at e in the same way; afterwards r's exit
    // edge is the edge after its last statement.
    void insertRegion(Edge* e, Region* r);

    // Rebuilds the node list from the statements, in statement order and
    // each expression after its inputs, leaving out nodes marked for
    // deletion and statements so marked.
    void makeCompact();
    // The node list, never stale: a graph is dirty once it changed since
    // the list was built (a statement or region inserted, a port set, a
    // node marked for deletion, markDirty), and asking for the list of a
    // dirty graph compacts it first.  The list is rebuilt in place, so a
    // walk over it that changes the graph asks for it again only once the
    // walk is over.
    PoolVector<Node*> const& nodes() {
        if (fDirty) makeCompact();
        return fNodes;
    }
    bool isDirty() const { return fDirty; }
    void markDirty() { fDirty = true; }

    // Marks that later passes of the IR read; construction only sets them.
    // A core graph belongs to code the generator builds itself, not to a
    // template; a chained graph may be spliced into the graphs that call
    // it.  A new graph is not core and is chained.
    bool isCore() const { return fCore; }
    void markCore() { fCore = true; }
    bool isChained() const { return fChained; }
    void markChained(bool chained) { fChained = chained; }

private:
    friend class ::CG_Ctx;
    Cfg(CG_Ctx* c, Fcn* f) : fCtx(c), fFcn(f) {}
    Edge* newEdge(SeseStmt* s, SeseStmt* d);
    bool unlink(SeseStmt* s);
    CG_Ctx* fCtx;
    Fcn* fFcn;
    SeseStmt* fStart = nullptr;
    SeseStmt* fEnd = nullptr;
    PoolVector<Node*> fNodes;
    bool fDirty = false;
    bool fCore = false;
    bool fChained = true;
};

// Walks the statements of a graph, or of one region, in program order: a
// compound statement before its bodies, bodies in order (then, else; cases,
// default).  The start and end statements are not visited, nor anything
// after the region.
class CG_API StmtIterator {
public:
    explicit StmtIterator(Cfg* cfg);
    explicit StmtIterator(Region* r);
    bool done() const { return fCur == nullptr; }
    SeseStmt* operator*() const { return fCur; }
    StmtIterator& operator++();

private:
    void enter(SeseStmt* s);
    std::vector<SeseStmt*> fResume;  // statements to continue from
    SeseStmt* fCur = nullptr;
    SeseStmt* fStop = nullptr;
};

// ---------------------------------------------------------------- functions

// Creating a function: start it in a scope, add its inputs and outputs in
// order, end it.  A function ended without a body has no graph.  Ending it
// gives it its function type (see Fcn::fcnType).
CG_API Fcn* cg_fcn_create_start2(Scope* scope, char const* name);
CG_API Var* cg_fcn_create_add_input(Fcn* fcn, char const* name, Type* type);
CG_API Var* cg_fcn_create_add_output(Fcn* fcn, char const* name, Type* type);
CG_API void cg_fcn_create_end(Fcn* fcn, bool withBody = true);

// The effects a call may have beyond computing its outputs.  Each has a
// status (EffectStatus); CG::EffectTools reads and sets them.
enum class FcnEffect : uint8_t { ReadsGlobalData, WritesGlobalData, Breakpoint, WritesThroughArgs };
constexpr unsigned kNumFcnEffects = 4;

// Status of an effect: bit 1 says the status is known, bit 2 that the
// effect may happen, bit 4 that it happens on every call.  A function
// nobody described has every status unknown.
enum EffectStatus : int {
    EFFECT_UNKNOWN = 0,
    EFFECT_NONE = 1,      // known not to happen
    EFFECT_POSSIBLE = 3,  // may happen
    EFFECT_CERTAIN = 7    // happens
};

class CG_API Fcn : public Const {
public:
    static bool isa(Const const* c) { return c && c->constKind() == ConstKind::Function; }
    static Fcn* cast(Const* c) { return isa(c) ? static_cast<Fcn*>(c) : nullptr; }
    // The function's own scope (parameters and locals).
    Scope* fcnScope() const { return fLocalScope; }
    // The scope of the parameters.  Parameters and locals share one scope
    // here, so it is the same as the local scope.
    Scope* ioScope() const { return fLocalScope; }
    // A shared function is one that several modules use.
    bool isShared() const { return fShared; }
    void setShared(bool shared) { fShared = shared; }
    Cfg* cfg() const { return fCfg; }
    unsigned numInputs() const { return static_cast<unsigned>(fInputs.size()); }
    unsigned numOutputs() const { return static_cast<unsigned>(fOutputs.size()); }
    Var* input(unsigned i) const { return fInputs[i]; }
    Var* output(unsigned i) const { return fOutputs[i]; }
    // Checked forms: a position past the parameters fails.
    Var* inputVar(unsigned i) const;
    Var* outputVar(unsigned i) const;
    Type* inputType(unsigned i) const;
    Type* outputType(unsigned i) const;
    // The type a call of the function has: the type of its one output; void
    // with none, and with several (those are written through addresses by a
    // multi-output call).
    Type* resultType() const;
    // The function type of the input types and the result type; null until
    // the function's creation has ended.
    FunctionType* fcnType() const { return FunctionType::cast(fType); }

    // The function may keep the address of an argument beyond the call, so
    // an argument's place must outlive it.
    bool storesAddr() const { return fStoresAddr; }
    void setStoreAddr(bool stores) { fStoresAddr = stores; }
    // A global-independent function uses no variable of the generated
    // code's global scope; it may be called from any module.
    bool isGlobalIndependent() const { return fGlobalIndependent; }
    void setGlobalIndependent(bool independent) { fGlobalIndependent = independent; }
    // Called from template-language code (cg_fcn_called_in_qsc).
    bool isCalledInQsc() const { return fCalledInQsc; }
    // Declared as defined outside the generated code (ConstFactory::externFcn).
    bool isExtern() const { return fExtern; }
    // The status of an effect (EffectStatus).
    int effectStatus(FcnEffect e) const { return fEffects[static_cast<unsigned>(e)]; }

private:
    friend Fcn* cg_fcn_create_start2(Scope*, char const*);
    friend Var* cg_fcn_create_add_input(Fcn*, char const*, Type*);
    friend Var* cg_fcn_create_add_output(Fcn*, char const*, Type*);
    friend void cg_fcn_create_end(Fcn*, bool);
    friend void cg_fcn_called_in_qsc(Fcn*);
    friend class EffectTools;
    friend class ConstFactory;
    Fcn(CG_Ctx* c, String* n, Scope* s, Scope* local) : Const(c, ConstKind::Function, nullptr, n, s), fLocalScope(local) {}
    Scope* fLocalScope;
    Cfg* fCfg = nullptr;
    PoolVector<Var*> fInputs;
    PoolVector<Var*> fOutputs;
    bool fOpen = true;
    bool fShared = false;
    bool fStoresAddr = false;
    bool fGlobalIndependent = false;
    bool fCalledInQsc = false;
    bool fExtern = false;
    uint8_t fEffects[kNumFcnEffects] = {};
};

// Marks fcn as called from template-language code.
CG_API void cg_fcn_called_in_qsc(Fcn* fcn);

// The scope of the function's locals.
CG_API Scope* cg_fcn_local_scope(Fcn const* fcn);


CG_API bool cg_const_is_function(Const const* c);
CG_API Const* cg_const(Symbol const* s);

// ---------------------------------------------------------------- tags

// A tag attached to IR objects; its first virtual operation gives the
// category number (the handler a tag of that kind goes to).
class CG_API Tag {
public:
    virtual int kind() const = 0;

protected:
    ~Tag() = default;
};

}  // namespace CG

// ---------------------------------------------------------------- context

struct fxpHWWordLengths;  // platform/fxp_analysis.hpp

class CG_API CG_Ctx {
public:
    CG_Ctx();
    ~CG_Ctx();
    CG_Ctx(CG_Ctx const&) = delete;
    CG_Ctx& operator=(CG_Ctx const&) = delete;

    MemPool& pool0() { return fPool0; }
    CG::String* internString(char const* text);
    // The same for a text of n characters (text[n] is its terminating 0).
    CG::String* internString(char const* text, std::size_t n);
    // The string of text, which is base's text, '_' and k in decimal (k > 0),
    // n characters: the same object internString gives for that text.
    // Numbered names are kept with their base, by number, so that making
    // many of them looks up no table of all strings.
    CG::String* numberedName(CG::String* base, unsigned k, char const* text, std::size_t n);
    CG::String* cgString(char const* text) { return internString(text); }
    CG::Scope* createScope(CG::Scope* parent);
    // The scope that types get when none is given.
    CG::Scope* defaultScope() const { return fDefaultScope; }
    CG::Cfg* createCfg(CG::Fcn* fcn);
    // The type checker that facades of this context use by default.
    CG::TypeChecker* typeChecker() const { return fTypeChecker; }

    // The scopes of the functions the IR itself provides: intrinsics,
    // library algorithms and the target function library (cg_c_tfl).
    CG::Scope* intrinsicScope() const { return fIntrinsicScope; }
    CG::Scope* libraryScope() const { return fLibraryScope; }
    CG::Scope* tflScope() const { return fTflScope; }
    // The tag handlers of this context, one per category (cg_tags.hpp).
    CG::TagHandlerRegistry* handlerRegistry() const;

    // The one pool copy of m that nodes share (modes attached to nodes are
    // never changed in place).
    CG::MathModes const* sharedModes(CG::MathModes const& m);

    // Objects made once per context under a text key (the functions the
    // IR provides).
    void* findInterned(std::string const& key) const;
    void intern(std::string const& key, void* object);
    // Uniqued objects (types, symbolic sizes) by the typed key of their
    // parameters: the object of the key, or null; addUnique records the
    // object of a key that findUnique did not find.
    void* findUnique(CG::UniqueKey const& key) const;
    void addUnique(CG::UniqueKey const& key, void* object);

    // Type creation; each returns the one object of its parameters.  A null
    // scope means the default scope; an unnamed layer (matrix, pointer,
    // complex, fixed-point type) takes no scope but its parts' (cg_types.hpp).
    CG::Type* builtinType(int id) {
        CG::Type* known = static_cast<unsigned>(id) < kBuiltinSlots ? fBuiltins[id] : nullptr;
        return known ? known : makeBuiltinType(id);
    }
    CG::IntegerType* integerType(bool isSigned, int bits, bool container = false);
    CG::FixptType* fixptType(fxpDataTypeProp const& p, CG::String* name, CG::Scope* s);
    CG::ComplexType* complexType(CG::Type* base, CG::String* name, CG::Scope* s);
    CG::PointerType* pointerType(CG::Type* base, CG::String* name, CG::Scope* s);
    CG::RenamedType* renamedType(CG::Type* base, CG::String* name, CG::Scope* s);
    CG::MatrixType* matrixType(CG::Type* base, CG::SymbolicSize* const* dims, bool const* dynamicDims, unsigned n,
                               bool colMajor, bool dynamic, CG::String* name, CG::Scope* s);
    CG::StructType* structType(CG::StructMember const* members, unsigned n, CG::String* name, CG::Scope* s,
                               CG::String* tag, CG::StructFlavor flavor);
    CG::EnumType* enumType(CG::EnumTypeElement const* elements, unsigned n, CG::IntegerType* base, int defaultElement,
                           bool addPrefix, CG::String* name, CG::Scope* s);
    CG::UnknownType* unknownType(CG::String* name, CG::Scope* s, int customId);
    CG::FunctionType* functionType(CG::Type* ret, CG::Type* const* args, unsigned n);
    // The symbolic size of a small plain size made before, or null (the
    // short way of SymbolicSizeFactory::size64).
    CG::SymbolicSize* knownPlainSize(CG::Size64 s) const {
        return s.raw() + 1 < kPlainSizeSlots ? fPlainSizes[s.raw() + 1] : nullptr;
    }

    // The word lengths of the embedded target the code is generated for:
    // char 8, short 16, int 32, long 32 and long long 64 bits unless set
    // otherwise.
    fxpHWWordLengths getEmbeddedHWWordLengths() const;
    void setEmbeddedHWWordLengths(fxpHWWordLengths const& w);

    struct Impl;

private:
    template <class T>
    T* uniqued(CG::UniqueKey const& key, T&& proto);
    CG::Type* makeBuiltinType(int id);
    CG::String* existingString(char const* text, std::size_t n, std::size_t h, std::size_t* free,
                               bool* numbered) const;
    static constexpr unsigned kBuiltinSlots = 32;
    CG::Type* fBuiltins[kBuiltinSlots] = {};  // by builtin id, made on first use
    // The symbolic sizes of the plain sizes -1 (unknown) to 254, by size + 1,
    // made on first use: the sizes of most dimensions, found without a key
    // (SymbolicSizeFactory::size64 fills it).
    friend class CG::SymbolicSizeFactory;
    static constexpr int64_t kPlainSizeSlots = 256;
    CG::SymbolicSize* fPlainSizes[kPlainSizeSlots] = {};
    MemPool fPool0;
    Impl* fImpl;
    CG::TypeChecker* fTypeChecker;
    CG::Scope* fDefaultScope;
    CG::Scope* fIntrinsicScope;
    CG::Scope* fLibraryScope;
    CG::Scope* fTflScope;
};

CG_API CG_Ctx* cg_ctx_create();
CG_API void cg_ctx_destroy(CG_Ctx* ctx);
