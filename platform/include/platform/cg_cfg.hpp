// The IR's statements, edges, regions and graph: SeseStmt and the statement
// classes, Edge, the region kinds, Cfg and StmtIterator.
//
// Control flow.  Statements are single-entry single-exit and are joined by
// edges into chains.  A region is a chain with a dangling entry edge (no
// source) and a dangling exit edge (no target) until it is inserted.
// Compound statements (if, while, switch) hold their bodies as regions.
#pragma once

#include <vector>

#include "platform/cg_nodes.hpp"
#include "platform/cg_pool.hpp"

namespace CG {

class Fcn;
class Region;
class Edge;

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
    CommentStmt(Cfg* cfg, char const* text) : SeseStmt(OP::COMMENT_STMT, cfg, nullptr, 0), fText(text) {}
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
    friend class CompactingWalk;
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
    // bumped by each change of the chain of statements and each rebuild of
    // the list
    uint32_t fChainEdits = 0;
};

// Rebuilds the node list of a graph along a walk over its statements: each
// statement's nodes are listed as soon as the walk is done with it, while
// they are at hand, rather than in a walk of their own once it is over.
// The walk visits the statements in StmtIterator's order and hands each
// one over (add) when it is done with it; finish() then leaves the list
// makeCompact would build.  The walk may change the statement it is at
// (its expressions), never one it has handed over.  A statement marked for
// deletion, a statement inserted, or the graph compacted on the way makes
// finish() compact the graph as a whole instead.  A walk left before
// finish() (by an exception) leaves the graph dirty.
class CG_API CompactingWalk {
public:
    explicit CompactingWalk(Cfg* cfg);
    ~CompactingWalk();
    CompactingWalk(CompactingWalk const&) = delete;
    CompactingWalk& operator=(CompactingWalk const&) = delete;
    void add(SeseStmt* s);
    void finish();

private:
    Cfg* fCfg;
    PoolVector<Node*> fNodes;
    uint32_t fChainEdits;
    bool fWhole = false;
    bool fDone = false;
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

}  // namespace CG
