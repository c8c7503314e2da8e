/*
 * Builds and edits the graph of expressions and statements, and keeps its flat node list. The
 * factory carves nodes out of the context's pool, with their ports in front of them, and setInData
 * keeps the link from a port to its input and the link back in step. Statements are chained by
 * edges, and regions are stretches of that chain between an entry and an exit edge. Edits mark the
 * graph dirty; makeCompact or a finished CompactingWalk then walks the statements, bodies
 * included, and lists each one after its expressions.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_tags.hpp"

namespace CG {

namespace {

char const kSrc[] = "platform\\cg_ir";

// The work list of a walk over an expression: an expression may be a
// million nodes deep, far deeper than the stack, so walks keep their own.
// Most expressions are shallow, and their walk allocates nothing.
template <class T>
class WalkStack {
public:
    bool empty() const { return fSize == 0; }
    T& back() { return at(fSize - 1); }
    void push(T const& v) {
        // Popping leaves the spill vector alone, so this may also shrink it to the size now
        // needed; what is cut off was already popped. Growing can move the spilled elements, so a
        // reference from back() must not be used after a push.
        if (fSize >= kInline) fSpill.resize(fSize + 1 - kInline);
        at(fSize++) = v;
    }
    T pop() {
        T v = back();
        --fSize;
        return v;
    }

private:
    static constexpr std::size_t kInline = 32;
    T& at(std::size_t i) { return i < kInline ? fInline[i] : fSpill[i - kInline]; }
    T fInline[kInline];
    std::vector<T> fSpill;
    std::size_t fSize = 0;
};

}  // namespace

double QuasiNumericConst::doubleValue() const {
    if (FloatType::isa(fType)) {
        if (static_cast<FloatType*>(fType)->isDouble()) {
            double d;
            std::memcpy(&d, &fBits, sizeof d);
            return d;
        }
        float f;
        // A single keeps its pattern in the low 32 bits, and copying through an integer of that
        // size works on either byte order.
        uint32_t b = static_cast<uint32_t>(fBits);
        std::memcpy(&f, &b, sizeof f);
        return f;
    }
    if (IntegerType::isa(fType) && !static_cast<IntegerType*>(fType)->isSigned())
        return static_cast<double>(fBits);
    // Signed integers must be stored sign-extended to 64 bits: an int8 of -1 held as 0xFF would
    // read as 255. Magnitudes beyond 2^53 may be rounded.
    return static_cast<double>(static_cast<int64_t>(fBits));
}

// ---------------------------------------------------------------- nodes

void Node::setInData(Node* n, unsigned p, Expr* e) {
    if (p >= n->fNumIn) client_assertion_failed(kSrc, __LINE__, "port < numInData()");
    Expr** ports = n->ports();
    Expr* old = ports[p];
    if (old == e) return;
    // The back link is cleared only if it names this very port, since the old input may already
    // count another place as its own.
    if (old && old->out() == n && old->outIdx() == p) old->clearOut();
    if (e) {
        // an expression has one consumer: leaving its old place empties it
        if (Node* was = e->out(); was && was->ports()[e->outIdx()] == e) was->ports()[e->outIdx()] = nullptr;
        e->setOut(n, p);
    }
    ports[p] = e;
    n->markCfgDirty();
}

// Node::setInData for port p of a node just made, whose ports are all
// empty: x only leaves its old place (the caller marks the graph).
inline void Node::fillNewPort(Node* n, unsigned p, Expr* x) {
    if (Node* was = x->out(); was && was->ports()[x->outIdx()] == x) was->ports()[x->outIdx()] = nullptr;
    x->setOut(n, p);
    n->ports()[p] = x;
}

void Node::markCfgDirty() {
    // Dirty means that the flat node list no longer matches the graph. A node outside any graph
    // has no list to invalidate.
    if (Cfg* g = cfg()) g->markDirty();
}

void Node::untaggableAddress() {
    client_assertion_failed(kSrc, __LINE__, "address < 2^48");
}

void cg_node_set_output_type(Node* n, Type* t) { n->setType(t); }
void cg_node_mark_for_deletion(Node* n) { n->markForDeletion(); }

void Expr::swap(Expr* other) {
    if (other == this) return;
    // All four links are read first, because detaching wipes them.
    Node* myOut = out();
    unsigned myIdx = outIdx();
    Node* otherOut = other->out();
    unsigned otherIdx = other->outIdx();
    // detach both, then put each where the other was
    if (myOut) myOut->ports()[myIdx] = nullptr;
    if (otherOut) otherOut->ports()[otherIdx] = nullptr;
    clearOut();
    other->clearOut();
    // If one expression is the direct consumer of the other, it cannot be put into its own port.
    // Swapping x with its consumer f(x) puts x where f was, and leaves f detached with that port
    // empty.
    if (myOut && myOut != other) Node::setInData(myOut, myIdx, other);
    if (otherOut && otherOut != this) Node::setInData(otherOut, otherIdx, this);
}

void Expr::refuseModes() { client_assertion_failed(kSrc, __LINE__, "a variable node carries no fixed-point modes"); }

void Expr::setMathModes(MathModes const& m) {
    if (!cfg()) client_assertion_failed(kSrc, __LINE__, "expression without a graph");
    // The modes pass through the context's sharedModes, which is why the expression has to belong
    // to a graph.
    setMathModes(cfg()->context()->sharedModes(m));
}

void Expr::setOverflowMode(OverflowMode o) {
    MathModes const* now = mathModes();
    // Equal modes are a reason to stop only if the node has modes of its own; otherwise they are
    // still recorded explicitly.
    if (overflowMode() == o && now) return;
    // A changed copy is made because nodes may point to the same modes: cloneExpr hands the
    // original's pointer to the copy.
    MathModes m = now ? *now : MathModes();
    m.overflow = o;
    setMathModes(m);
}

bool CastExpr::isDmtConversion() const {
    Expr* in = operand();
    return op() == OP::CAST && DynamicMatrixType::isa(type()) && in && DynamicMatrixType::isa(in->type());
}

namespace {

// The value of a numeric constant.
bool constantValue(Expr const* e, double* v) {
    auto* c = ConstExpr::cast(const_cast<Expr*>(e));
    auto* q = c ? QuasiNumericConst::cast(c->constant()) : nullptr;
    auto* t = q ? QuasiNumericType::cast(q->type()) : nullptr;
    if (!t) return false;
    unsigned char b[8];
    // The bytes are laid out lowest first, independent of the host's byte order.
    for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(q->bits() >> (8 * k));
    *v = FXP::DataValue::fromCompact(t->fxpType(), b).toDouble();
    return true;
}

}  // namespace

SymbolicSize* VectorExpr::getSymbolicNumElements() const {
    if (!cfg()) client_assertion_failed(kSrc, __LINE__, "cfg() != 0");
    SymbolicSizeFactory sizes(cfg()->context());
    double first, by, last;
    bool constStart = constantValue(start(), &first);
    bool constStep = constantValue(step(), &by);
    // The short-circuit order matters here and in the symbolic case below: first, by and last hold
    // a value only after their constantValue call succeeded.
    if (constStart && constStep && constantValue(end(), &last)) {
        double d = (last - first) / by;
        // counts past 2^53 are not exact in a double
        if (by == 0 || !(d < 9007199254740992.0)) return sizes.size64(Size64::unknown());
        // The step leads away from the end, as in 5:1:1, so the vector is empty.
        if (d < 0) return sizes.size64(0);
        // a step that is not a whole number may miss the end by a few ulps
        double whole = std::round(d);
        // In 0:0.1:0.3 the quotient is 2.9999999999999996, close enough to 3 to count 4 elements,
        // where rounding down alone would give 3. In 1:2:6 it is 2.5, far from whole, so it drops
        // to 2 and gives the 3 elements 1, 3 and 5.
        if (std::fabs(d - whole) > 4 * std::numeric_limits<double>::epsilon() * d) whole = std::floor(d);
        return sizes.size64(static_cast<int64_t>(whole) + 1);
    }
    auto* sym = SymbolicSizeExpr::cast(const_cast<Expr*>(end()));
    // Only 1:1:n has exactly n elements, so any other start or step leaves the count unknown.
    if (sym && constStart && first == 1 && constStep && by == 1) return sym->size();
    return sizes.size64(Size64::unknown());
}

// ---------------------------------------------------------------- factory

namespace {

// The block of a node: the words that go before it (its ports last), then
// the node itself, whose place is returned.  Most nodes have a few words,
// cleared here one by one.
inline __attribute__((always_inline)) void* carveNode(MemPool& pool, unsigned words, std::size_t nodeBytes) {
    auto* block = static_cast<Expr**>(pool.alloc(sizeof(Expr*) * words + nodeBytes));
    // The words must be null before the node is used: code that fills ports takes a non-null port
    // for a linked input.
    switch (words) {
        case 4: block[3] = nullptr; [[fallthrough]];
        case 3: block[2] = nullptr; [[fallthrough]];
        case 2: block[1] = nullptr; [[fallthrough]];
        case 1: block[0] = nullptr; [[fallthrough]];
        case 0: break;
        default: std::memset(static_cast<void*>(block), 0, sizeof(Expr*) * words);
    }
    return block + words;
}

}  // namespace

void* NodeFactory::nodeBlock(unsigned words, std::size_t nodeBytes) {
    return carveNode(fCtx->pool0(), words, nodeBytes);
}

template <class N, bool Attributed, class... A>
inline __attribute__((always_inline)) N* NodeFactory::make(unsigned numPorts, A&&... a) {
    static_assert(alignof(N) <= MemPool::kAlign, "pool blocks are aligned to 8 bytes");
    void* place = carveNode(fCtx->pool0(), wordsBefore<N, Attributed>(numPorts), sizeof(N));
    N* n = new (place) N(std::forward<A>(a)...);
    // a node made to rewrite or extend another is reported where that is
    if (auto const* p = TagCreatorSourceLocationPropagator::active()) p->tagCreated(fCtx, n);
    return n;
}

ConstExpr* NodeFactory::constExpr(Const* c) { return make<ConstExpr>(0, fCfg, c); }
// a variable node is the variable's place: of a pointer to its type
VarExpr* NodeFactory::varExpr(Var* v) {
    if (!v) client_assertion_failed(kSrc, __LINE__, "v != 0");
    // A variable without a type yields a node without one, rather than a pointer to nothing.
    return make<VarExpr>(0, fCfg, v, v->type() ? fCtx->pointerType(v->type(), nullptr, nullptr) : nullptr);
}
SizeofExpr* NodeFactory::sizeofExpr(Type* arg, Type* t) { return make<SizeofExpr>(0, fCfg, arg, t); }

// Null entries of in leave their ports empty. An expression can occupy just one port, so passing
// the same one twice leaves it in the later port and empties the earlier; a second use needs
// cloneExpr.
Expr* NodeFactory::opExpr(OP op, Expr* const* in, unsigned n, Type* t) {
    if (n && !in) client_assertion_failed(kSrc, __LINE__, "in != 0");
    // a member node is always a StructMemberExpr, so that its class can be
    // told by its operation; made here it has no field
    Expr* e;
    if (opIsA(op, NodeView::StructMemberExpr))
        e = make<StructMemberExpr>(n, op, fCfg, t, n, nullptr);
    else if (Expr::opHasAttribute(op))
        e = make<Expr, true>(n, op, fCfg, t, n);
    else
        e = make<Expr>(n, op, fCfg, t, n);
    bool filled = false;
    for (unsigned i = 0; i < n; ++i)
        if (in[i]) {
            Node::fillNewPort(e, i, in[i]);
            filled = true;
        }
    // A node made without inputs has moved nothing and sits in no statement yet, so the node list
    // stays valid.
    if (filled) e->markCfgDirty();
    return e;
}

Expr* NodeFactory::unaryExpr(OP op, Expr* a, Type* t) { return opExpr(op, &a, 1, t); }
Expr* NodeFactory::binaryExpr(OP op, Expr* a, Expr* b, Type* t) {
    Expr* in[2] = {a, b};
    return opExpr(op, in, 2, t);
}
Expr* NodeFactory::ternaryExpr(OP op, Expr* a, Expr* b, Expr* c, Type* t) {
    Expr* in[3] = {a, b, c};
    return opExpr(op, in, 3, t);
}

Expr* NodeFactory::castExpr(Expr* e, Type* t) { return unaryExpr(OP::CAST, e, t); }

StructMemberExpr* NodeFactory::memberExpr(OP op, Expr* s, String* fieldName, Type* t) {
    if (!fieldName) client_assertion_failed(kSrc, __LINE__, "fieldName != 0");
    auto* e = make<StructMemberExpr>(1, op, fCfg, t, 1u, fieldName);
    if (s) Node::setInData(e, 0, s);
    return e;
}

MemberValExpr* NodeFactory::structMemberValueExpr(Expr* s, String* fieldName, Type* t) {
    return static_cast<MemberValExpr*>(memberExpr(OP::MEMBER_VAL, s, fieldName, t));
}

MemberRefExpr* NodeFactory::structMemberReferenceExpr(Expr* s, String* fieldName, Type* t) {
    return static_cast<MemberRefExpr*>(memberExpr(OP::MEMBER_REF, s, fieldName, t));
}

Expr* NodeFactory::matrixDimsRefExpr(Expr* m, Type* t) { return unaryExpr(OP::MATRIX_DIMS_REF, m, t); }

Expr* NodeFactory::reinterpretCastExpr(Expr* e, Type* t, bool changeContainer) {
    Expr* r = unaryExpr(OP::REINTERPRET_CAST, e, t);
    // The attribute records the choice as 1 or 0; matrixCatExpr below keeps its dimension in the
    // same way.
    r->setAttribute(changeContainer ? 1 : 0);
    return r;
}

Expr* NodeFactory::matrixCatExpr(int dimension, Expr* const* in, unsigned n, Type* t) {
    if (dimension < 0) client_assertion_failed(kSrc, __LINE__, "dimension >= 0");
    Expr* e = opExpr(OP::MATRIX_CAT, in, n, t);
    e->setAttribute(dimension);
    return e;
}

// Copies the whole tree under e; the returned root has no consumer yet. The original stays linked
// as it was, because each input is cloned rather than moved.
Expr* NodeFactory::cloneExpr(Expr* e) {
    if (!e) return nullptr;
    // A node of x's class with x's operation, type, modes, attribute and
    // flags, and empty ports.
    auto shell = [this](Expr* x) {
        Expr* c;
        if (auto* k = ConstExpr::cast(x)) {
            c = constExpr(k->constant());
        } else if (auto* v = VarExpr::cast(x)) {
            c = varExpr(v->var());
        } else if (auto* z = SizeofExpr::cast(x)) {
            c = sizeofExpr(z->typeArg(), z->type());
        } else if (auto* size = SymbolicSizeExpr::cast(x)) {
            c = make<SymbolicSizeExpr>(0, fCfg, x->type(), size->size());
        } else if (auto* call = AbstractCallExpr::cast(x)) {
            c = cloneCall(call);
        } else {
            // What is left must be an operator expression; statements own regions and edges that
            // this copy would not reproduce.
            if (x->isStmt()) client_assertion_failed(kSrc, __LINE__, "Expr::isa(e)");
            unsigned const n = x->numInData();
            if (auto* m = StructMemberExpr::cast(x))
                c = make<StructMemberExpr>(n, x->op(), fCfg, x->type(), n, m->fieldName());
            else
                c = Expr::opHasAttribute(x->op()) ? make<Expr, true>(n, x->op(), fCfg, x->type(), n)
                                                  : make<Expr>(n, x->op(), fCfg, x->type(), n);
        }
        // Some factory calls choose a type themselves, such as the pointer type in varExpr, so the
        // original's type is set over it.
        c->setType(x->type());
        if (MathModes const* m = x->mathModes()) c->setMathModes(m);
        c->setAttribute(x->opAttribute());
        // The copy starts out live even if the original is about to be deleted; otherwise the next
        // compaction would drop it.
        c->setFlags(x->flags() & ~Node::kMarkedForDeletion);
        return c;
    };
    // each node is made before its inputs, which fill its ports in order
    Expr* root = shell(e);
    if (e->numInData() == 0) return root;
    WalkStack<std::pair<Expr*, Expr*>> work;  // (original, copy)
    work.push({e, root});
    while (!work.empty()) {
        std::pair<Expr*, Expr*> const w = work.pop();
        for (unsigned i = 0; i < w.first->numInData(); ++i)
            if (Expr* in = w.first->inData(i)) {
                Expr* c = shell(in);
                Node::setInData(w.second, i, c);
                // Leaves are finished once made, so only nodes with ports go on the work list.
                if (in->numInData()) work.push({in, c});
            }
    }
    return root;
}

ExprStmt* NodeFactory::exprStmt(Expr* e) {
    ExprStmt* s = make<ExprStmt>(1, OP::EXPR_STMT, fCfg, nullptr, 1u);
    if (e) {
        Node::fillNewPort(s, 0, e);
        s->markCfgDirty();
    }
    return s;
}

CommentStmt* NodeFactory::commentStmt(char const* text) {
    // The text is copied into the pool, so the caller's buffer need not outlive the call.
    return make<CommentStmt>(0, fCfg, fCtx->pool0().strdup(text ? text : ""));
}

IfStmt* NodeFactory::ifStmt(Expr* cond, Region* thenR, Region* elseR) {
    IfStmt* s = make<IfStmt>(1, OP::IF_STMT, fCfg, nullptr, 1u);
    Node::setInData(s, 0, cond);
    // Either region may be null; the statement walks skip a missing one.
    s->fThen = thenR;
    s->fElse = elseR;
    return s;
}

WhileStmt* NodeFactory::whileStmt(Expr* cond, Region* body) {
    WhileStmt* s = make<WhileStmt>(1, OP::WHILE_STMT, fCfg, nullptr, 1u);
    Node::setInData(s, 0, cond);
    s->fBody = body;
    return s;
}

ForEntryStmt* NodeFactory::forEntryStmt(Expr* index, Expr* range, Region* body) {
    ForEntryStmt* s = make<ForEntryStmt>(2, OP::FOR_ENTRY_STMT, fCfg, nullptr, 2u);
    Node::setInData(s, 0, index);
    Node::setInData(s, 1, range);
    s->fBody = body;
    return s;
}

SwitchStmt* NodeFactory::switchStmt(Expr* cond, Expr* const* labels, Region* const* bodies, unsigned n,
                                    Region* dflt) {
    // Port 0 holds the condition and port i + 1 the label of body i, so a switch with 3 cases has
    // 4 ports.
    SwitchStmt* s = make<SwitchStmt>(n + 1, OP::SWITCH_STMT, fCfg, nullptr, n + 1);
    Node::setInData(s, 0, cond);
    s->fBodies = fCtx->pool0().allocArray<Region*>(n);
    for (unsigned i = 0; i < n; ++i) {
        Node::setInData(s, i + 1, labels[i]);
        s->fBodies[i] = bodies[i];
    }
    s->fDefault = dflt;
    return s;
}

SeseStmt* NodeFactory::boundaryStmt(OP op) { return make<SeseStmt>(0, op, fCfg, nullptr, 0u); }

Edge* NodeFactory::link(SeseStmt* from, SeseStmt* to) {
    // Either end may be null: an edge without a source opens a region that stands alone, and one
    // without a target closes it.
    Edge* e = fCtx->pool0().make<Edge>(Edge(from, to));
    if (from) from->fOutEdge = e;
    if (to) to->fInEdge = e;
    return e;
}

Region* NodeFactory::regionOf(RegionKind k, SeseStmt* s) {
    Edge* in = link(nullptr, s);
    Edge* out = link(s, nullptr);
    return fCtx->pool0().make<Region>(Region(k, in, out));
}

BasicBlockRegion* NodeFactory::basicBlockRegion(SeseStmt* s) {
    return static_cast<BasicBlockRegion*>(regionOf(RegionKind::BasicBlock, s));
}

// ---------------------------------------------------------------- regions

void Region::concatRegion(Region* r) {
    if (!r || r == this) return;
    SeseStmt* first = r->firstStmt();
    fExit->fDst = first;
    first->fInEdge = fExit;
    fExit = r->fExit;
    // Two basic blocks in a row still form one; any other pairing becomes a sequence.
    if (!(fKind == RegionKind::BasicBlock && r->fKind == RegionKind::BasicBlock)) fKind = RegionKind::Sequence;
    first->markCfgDirty();
}

void BasicBlockRegion::append(MemPool& pool, SeseStmt* s) {
    // The old exit edge now leads to s and a new open edge takes its role, so as in concatRegion
    // nothing may follow this block yet.
    Edge* exit = fExit;
    exit->fDst = s;
    s->fInEdge = exit;
    Edge* e = pool.make<Edge>(Edge(s, nullptr));
    s->fOutEdge = e;
    fExit = e;
    s->markCfgDirty();
}

// ---------------------------------------------------------------- graph

Edge* Cfg::newEdge(SeseStmt* s, SeseStmt* d) { return fCtx->pool0().make<Edge>(Edge(s, d)); }

void Cfg::insertStmt(Edge* e, SeseStmt* s) {
    if (!e || !s) client_assertion_failed(kSrc, __LINE__, "edge && stmt");
    SeseStmt* a = e->fSrc;
    SeseStmt* b = e->fDst;
    // The edge e keeps its far end, so a region that holds e as its boundary stays valid. From a
    // -e-> b comes a -n-> s -e-> b, and repeated insertions at e end up in call order.
    if (a) {
        Edge* n = newEdge(a, s);
        a->fOutEdge = n;
        s->fInEdge = n;
        e->fSrc = s;
        s->fOutEdge = e;
    } else {
        // Without a source, e is an entry edge and must stay in front. Further insertions at e
        // therefore come out in reverse order.
        e->fDst = s;
        s->fInEdge = e;
        Edge* n = newEdge(s, b);
        s->fOutEdge = n;
        if (b) b->fInEdge = n;
    }
    fDirty = true;
    ++fChainEdits;
}

void Cfg::insertRegion(Edge* e, Region* r) {
    if (!e || !r) client_assertion_failed(kSrc, __LINE__, "edge && region");
    SeseStmt* a = e->fSrc;
    SeseStmt* b = e->fDst;
    SeseStmt* first = r->firstStmt();
    SeseStmt* last = r->lastStmt();
    // As in insertStmt, e remains the boundary edge. The region's entry or exit edge on the other
    // side becomes the joint, and e replaces the one at its own side, so r still spans its
    // statements afterwards.
    if (a) {
        Edge* en = r->fEntry;
        en->fSrc = a;
        a->fOutEdge = en;
        e->fSrc = last;
        last->fOutEdge = e;
        r->fExit = e;
    } else {
        e->fDst = first;
        first->fInEdge = e;
        Edge* ex = r->fExit;
        ex->fDst = b;
        if (b) b->fInEdge = ex;
        r->fEntry = e;
    }
    fDirty = true;
    ++fChainEdits;
}

namespace {

// Where a walk over an expression stands: the node and its next port.
struct Visit {
    Expr* e;
    unsigned next;
};

// Appends e to out after its inputs, inputs in port order; a node marked
// for deletion is left out with its inputs.
void collectExpr(MemPool& pool, PoolVector<Node*>& out, Expr* e, WalkStack<Visit>& work) {
    if (!e || e->isMarkedForDeletion()) return;
    work.push({e, 0});
    while (!work.empty()) {
        Visit& v = work.back();
        if (v.next == v.e->numInData()) {
            out.push_back(pool, v.e);
            work.pop();
            continue;
        }
        // The port counter moves on before the push, since v may dangle afterwards.
        Expr* in = v.e->inData(v.next++);
        if (in && !in->isMarkedForDeletion()) work.push({in, 0});
    }
}

// Appends the expressions of s, each after its inputs, then s.
void collectStmt(MemPool& pool, PoolVector<Node*>& out, SeseStmt* s, WalkStack<Visit>& work) {
    // Bodies are not collected here; their statements come up separately in the statement walk.
    for (unsigned i = 0; i < s->numInData(); ++i) collectExpr(pool, out, s->inData(i), work);
    out.push_back(pool, s);
}

// Notes the statements in the bodies of s, nested ones included.
void collectBodies(SeseStmt* s, std::unordered_set<SeseStmt*>& out) {
    auto add = [&out](Region* r) {
        // The iterator accepts a null region and goes into nested bodies by itself.
        for (StmtIterator it(r); !it.done(); ++it) out.insert(*it);
    };
    if (auto* i = IfStmt::cast(s)) {
        add(i->thenRegion());
        add(i->elseRegion());
    } else if (auto* w = WhileStmt::cast(s)) {
        add(w->body());
    } else if (auto* f = ForEntryStmt::cast(s)) {
        add(f->body());
    } else if (auto* sw = SwitchStmt::cast(s)) {
        for (unsigned k = 0; k < sw->numCases(); ++k) add(sw->body(k));
        add(sw->defaultRegion());
    }
}

}  // namespace

// Takes a statement marked for deletion out of its chain, keeping the
// boundary edges of the region it sits in.  The only statement of a body
// stays: a body is never empty.
bool Cfg::unlink(SeseStmt* s) {
    Edge* in = s->fInEdge;
    Edge* out = s->fOutEdge;
    SeseStmt* prev = in->fSrc;
    SeseStmt* next = out->fDst;
    // With a predecessor the outgoing edge survives, which may be a region's exit; without one the
    // incoming edge survives, which is then the entry. Either way the region's boundary pointers
    // still hold.
    if (prev) {
        out->fSrc = prev;
        prev->fOutEdge = out;
    } else if (next) {
        in->fDst = next;
        next->fInEdge = in;
    } else {
        return false;
    }
    return true;
}

void Cfg::makeCompact() {
    MemPool& pool = fCtx->pool0();
    fNodes.clear();
    std::unordered_set<SeseStmt*> dropped;  // in the bodies of statements taken out
    WalkStack<Visit> work;
    StmtIterator it(this);
    while (!it.done()) {
        SeseStmt* s = *it;
        // The iterator has to move on while s is still in the chain. This step also queues the
        // bodies of s, so their statements turn up even if s is then removed.
        ++it;
        // These statements went out with an enclosing statement, though the iterator still
        // delivers them.
        if (dropped.count(s)) continue;
        // A marked statement that is alone in its body cannot be unlinked, and falls through to be
        // listed like any other.
        if (s->isMarkedForDeletion() && unlink(s)) {
            collectBodies(s, dropped);
            continue;
        }
        collectStmt(pool, fNodes, s, work);
    }
    fDirty = false;
    // Counting this as a chain edit makes a CompactingWalk that is under way discard its own list.
    ++fChainEdits;
}

// The list being built is the graph's old one, emptied: the graph is dirty
// until the walk is over.
CompactingWalk::CompactingWalk(Cfg* cfg) : fCfg(cfg), fChainEdits(cfg->fChainEdits) {
    std::swap(fNodes, cfg->fNodes);
    fNodes.clear();
    cfg->fDirty = true;
}

CompactingWalk::~CompactingWalk() {
    // A walk given up before finish returns its list to the pool; the graph keeps the dirty mark
    // set by the constructor.
    if (!fDone) fNodes.release(fCfg->fCtx->pool0());
}

// Records the expressions of s as they are now, so call it after the last change to s, and in the
// order in which StmtIterator visits the statements.
void CompactingWalk::add(SeseStmt* s) {
    if (fWhole) return;
    if (s->isMarkedForDeletion()) {
        // Taking a statement out needs the full pass, so finish will call makeCompact and further
        // collecting is pointless.
        fWhole = true;
        return;
    }
    WalkStack<Visit> work;
    collectStmt(fCfg->fCtx->pool0(), fNodes, s, work);
}

void CompactingWalk::finish() {
    // A second call does nothing, which also keeps the destructor from releasing a list that was
    // handed over.
    if (fDone) return;
    fDone = true;
    MemPool& pool = fCfg->fCtx->pool0();
    // If statements were inserted or another compaction ran since the constructor, the collected
    // order may be stale and the list is rebuilt from the chain.
    if (fWhole || fCfg->fChainEdits != fChainEdits) {
        fNodes.release(pool);
        fCfg->makeCompact();
        return;
    }
    std::swap(fNodes, fCfg->fNodes);
    fNodes.release(pool);
    fCfg->fDirty = false;
    // Any other walk begun earlier holds an outdated list, and the new count makes it rebuild.
    ++fCfg->fChainEdits;
}

// ---------------------------------------------------------------- iteration

StmtIterator::StmtIterator(Cfg* cfg) {
    // The start and end statements only bound the graph and are not visited; a graph with nothing
    // between them yields an iterator that is done at once.
    SeseStmt* first = cfg->startStmt()->outEdge()->dst();
    fStop = cfg->endStmt();
    fCur = first == fStop ? nullptr : first;
}

StmtIterator::StmtIterator(Region* r)
    : fCur(r ? r->firstStmt() : nullptr), fStop(r ? r->exitEdge()->dst() : nullptr) {}

void StmtIterator::enter(SeseStmt* s) {
    // bodies are visited before the statement after s; push in reverse
    auto pushRegion = [this](Region* r) {
        if (r) fResume.push_back(r->firstStmt());
    };
    if (auto* i = IfStmt::cast(s)) {
        pushRegion(i->elseRegion());
        pushRegion(i->thenRegion());
    } else if (auto* w = WhileStmt::cast(s)) {
        pushRegion(w->body());
    } else if (auto* f = ForEntryStmt::cast(s)) {
        pushRegion(f->body());
    } else if (auto* sw = SwitchStmt::cast(s)) {
        pushRegion(sw->defaultRegion());
        // Counting down makes case 0 the last pushed and so the first visited, with the default
        // region after all cases.
        for (unsigned k = sw->numCases(); k-- > 0;) pushRegion(sw->body(k));
    }
}

StmtIterator& StmtIterator::operator++() {
    if (!fCur) return *this;
    SeseStmt* next = fCur->outEdge() ? fCur->outEdge()->dst() : nullptr;
    if (next == fStop) next = nullptr;
    // The follower goes on the stack before the bodies, so it comes off after them. For an if
    // statement followed by N, the stack holds N, else, then, and the then branch is taken first.
    if (next) fResume.push_back(next);
    enter(fCur);
    // Nothing left to resume means that the walk is over; a null current statement marks the end,
    // and further increments have no effect.
    if (fResume.empty()) {
        fCur = nullptr;
    } else {
        fCur = fResume.back();
        fResume.pop_back();
    }
    return *this;
}

}  // namespace CG
