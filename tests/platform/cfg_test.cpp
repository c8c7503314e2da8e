// Statement insertion, regions, statement iteration and compaction of the
// control-flow graph.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "support/failure.hpp"

namespace {

using CG::Edge;
using CG::Expr;
using CG::Node;
using CG::Region;
using CG::SeseStmt;
using Labels = std::vector<std::string>;
using testhost::failureMessage;

// A function g(int32 x) with an empty body and a facade on it.  Statements
// are comments named by their text, so orders read as lists of names.
class CfgTest : public ::testing::Test {
protected:
    // The member initialisers have already made the context and the module scope when this body
    // runs. The input is added between the start and the end call, and the graph is taken from the
    // function once it has been ended.
    CfgTest() {
        fcn = CG::cg_fcn_create_start2(module, "g");
        vx = CG::cg_fcn_create_add_input(fcn, "x", cg_ctx_type(ctx, CG::CG_INT32));
        CG::cg_fcn_create_end(fcn);
        facade = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
        cfg = fcn->cfg();
    }
    // The facade was built on a function that lives in ctx, so it is deleted before the context is
    // destroyed.
    ~CfgTest() override {
        delete facade;
        cg_ctx_destroy(ctx);
    }

    // The new statement is not linked anywhere yet: its in edge is null until it is inserted or
    // wrapped in a region.
    SeseStmt* stmt(char const* name) { return facade->commentS(name); }
    // x's place: a leaf node where only the graph's shape matters
    Expr* x() { return facade->varE(vx); }
    // The first name opens the block and the others are appended behind it, in the order given. An
    // empty list gives a null pointer, not an empty block.
    CG::BasicBlockRegion* block(std::initializer_list<char const*> names) {
        CG::BasicBlockRegion* r = nullptr;
        for (char const* n : names) {
            if (!r)
                r = facade->basicBlockR(stmt(n));
            else
                r->append(facade->pool(), stmt(n));
        }
        return r;
    }

    // Statements other than comments are named after their operation, which is where "if",
    // "while", "switch" and "exprStmt" in the expected lists come from. The const_cast is there
    // because the cast helper is handed a non-const pointer; nothing is changed through it.
    static std::string label(SeseStmt const* s) {
        if (auto* c = CG::CommentStmt::cast(const_cast<SeseStmt*>(s))) return c->text();
        return s->opName();
    }

    // The statements from entry up to exit, checking that every statement
    // and edge on the way agree on their links.
    static Labels chain(Edge const* entry, Edge const* exit) {
        // If entry and exit are the same edge the loop does not run and the list is empty, which
        // is how an empty graph reads.
        Labels out;
        Edge const* e = entry;
        // The guard turns links that run in a circle into a test failure where the loop would
        // otherwise hang. The failures are non-fatal ones because gtest's fatal assertions cannot
        // be used in a function that returns a value.
        for (int guard = 0; e != exit; ++guard) {
            SeseStmt* s = e->dst();
            if (!s || guard > 1000) {
                ADD_FAILURE() << "chain does not reach its exit edge after " << out.size() << " statements";
                break;
            }
            // The statement was reached through the target of e, so its own in edge has to be e
            // again. The check on the source after the step does the same for the out edge, so a
            // half-updated link shows up at the statement next to it.
            EXPECT_EQ(s->inEdge(), e) << "at " << label(s);
            out.push_back(label(s));
            e = s->outEdge();
            if (!e) {
                ADD_FAILURE() << label(s) << " has no out edge";
                break;
            }
            EXPECT_EQ(e->src(), s) << "after " << label(s);
        }
        return out;
    }
    // For regions that stand alone or serve as the body of a compound statement: their boundary
    // edges are open, with no source in front and no target behind. A region spliced into a longer
    // chain fails these checks, because its entry edge then has a source.
    Labels body(Region const* r) {
        EXPECT_EQ(r->entryEdge()->src(), nullptr);
        EXPECT_EQ(r->exitEdge()->dst(), nullptr);
        return chain(r->entryEdge(), r->exitEdge());
    }
    // The outermost chain, bounded by the start and end statements where a body has open edges.
    // Neither of the two is in the result, and bodies are not entered: a compound statement counts
    // as one label.
    Labels top() {
        EXPECT_EQ(cfg->startEdge()->src(), cfg->startStmt());
        EXPECT_EQ(cfg->endEdge()->dst(), cfg->endStmt());
        return chain(cfg->startEdge(), cfg->endEdge());
    }
    // Unlike chain(), this goes wherever the iterator goes, so statements inside bodies are listed
    // too. The size limit ends a walk that would never be done.
    static Labels walk(CG::StmtIterator it) {
        Labels out;
        for (; !it.done() && out.size() < 1000; ++it) out.push_back(label(*it));
        return out;
    }

    // Has to stay declared before module, whose initialiser uses it; members are initialised in
    // the order of their declaration.
    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Fcn* fcn = nullptr;
    CG::Var* vx = nullptr;
    CG::SimpleConstructionFacade* facade = nullptr;
    CG::Cfg* cfg = nullptr;
};

// ---------------------------------------------------------------- insertion

TEST_F(CfgTest, NewGraphLinksStartToEnd) {
    // With no statement in between, a single edge is both the start edge and the end edge. The
    // first insertion splits it in two.
    EXPECT_EQ(cfg->startEdge(), cfg->endEdge());
    EXPECT_EQ(cfg->startStmt()->op(), CG::OP::START_STMT);
    EXPECT_EQ(cfg->endStmt()->op(), CG::OP::END_STMT);
    EXPECT_EQ(top(), Labels{});
    EXPECT_EQ(cfg->fcn(), fcn);
    EXPECT_FALSE(cfg->isDirty());
}

TEST_F(CfgTest, InsertAtTheEndEdgeKeepsOrderAndTheEdgeStaysBeforeTheEnd) {
    // The edge is remembered to show that its identity survives. An inserted statement takes the
    // given edge as its out edge and gets a new edge in front, so after A and B the end edge runs
    // from B to the end statement and the same position can be used again for C.
    Edge* end = cfg->endEdge();
    for (char const* n : {"A", "B", "C"}) {
        SeseStmt* s = stmt(n);
        cfg->insertStmt(cfg->endEdge(), s);
        EXPECT_EQ(cfg->endEdge(), end);
        EXPECT_EQ(s->outEdge(), end);
        EXPECT_EQ(end->src(), s);
        EXPECT_EQ(end->dst(), cfg->endStmt());
    }
    EXPECT_EQ(top(), (Labels{"A", "B", "C"}));
    EXPECT_TRUE(cfg->isDirty());
}

TEST_F(CfgTest, InsertAtAnEdgeWithSourcePlacesTheStatementBeforeItsTarget) {
    cfg->insertStmt(cfg->endEdge(), stmt("A"));
    SeseStmt* b = stmt("B");
    cfg->insertStmt(cfg->endEdge(), b);

    // between two statements: the edge keeps B as target
    Edge* ab = b->inEdge();
    SeseStmt* m = stmt("M");
    // Before this ab runs from A to B. Afterwards ab runs from M to B and a new edge joins A to M,
    // so whoever held ab as the edge in front of B still has the right one.
    cfg->insertStmt(ab, m);
    EXPECT_EQ(m->outEdge(), ab);
    EXPECT_EQ(ab->dst(), b);

    // at the start edge: first statement
    cfg->insertStmt(cfg->startEdge(), stmt("S"));
    EXPECT_EQ(top(), (Labels{"S", "A", "M", "B"}));
}

TEST_F(CfgTest, InsertAtABodyEntryEdgeKeepsTheBoundaryEdgesOfTheBody) {
    CG::BasicBlockRegion* thenR = block({"X", "Y"});
    cfg->insertRegion(cfg->endEdge(), facade->ifR(x(), thenR, nullptr));
    // This edge has no source, and that reverses the rule for insertion: the edge stays in front
    // of the new statement and not behind it. Otherwise the entry edge known to the region would
    // end up between W and X, and W would be outside the body.
    Edge* entry = thenR->entryEdge();
    Edge* exit = thenR->exitEdge();

    SeseStmt* w = stmt("W");
    cfg->insertStmt(entry, w);
    EXPECT_EQ(thenR->entryEdge(), entry);
    EXPECT_EQ(thenR->exitEdge(), exit);
    EXPECT_EQ(thenR->firstStmt(), w);
    EXPECT_EQ(entry->dst(), w);
    EXPECT_EQ(body(thenR), (Labels{"W", "X", "Y"}));

    // the next insertion goes at W's out edge, as a builder appending does
    cfg->insertStmt(w->outEdge(), stmt("V"));
    // and at the exit edge of the body: last statement
    cfg->insertStmt(thenR->exitEdge(), stmt("Z"));
    // The exit edge does have a source, so the usual rule applies to it: Z goes in front, and the
    // edge remains the last one of the body with its target still null.
    EXPECT_EQ(thenR->exitEdge(), exit);
    EXPECT_EQ(label(thenR->lastStmt()), "Z");
    EXPECT_EQ(body(thenR), (Labels{"W", "V", "X", "Y", "Z"}));
    // Five statements were put into the body, yet the outer chain is unchanged, since a body hangs
    // off its compound statement and is not linked into the chain around it.
    EXPECT_EQ(top(), Labels{"if"});
}

TEST_F(CfgTest, InsertRegionThenContinueAtItsExitEdge) {
    cfg->insertStmt(cfg->endEdge(), stmt("S0"));
    CG::BasicBlockRegion* r = block({"A", "B"});
    Edge* rEntry = r->entryEdge();

    // After the splice the region's entry edge is the link from S0 to A, and its exit edge is the
    // graph's end edge. The region therefore no longer has open boundary edges, and body() cannot
    // be used on it from here on.
    cfg->insertRegion(cfg->endEdge(), r);
    EXPECT_EQ(top(), (Labels{"S0", "A", "B"}));
    EXPECT_EQ(r->entryEdge(), rEntry);
    EXPECT_EQ(label(rEntry->src()), "S0");
    EXPECT_EQ(r->exitEdge(), cfg->endEdge());
    EXPECT_EQ(label(r->exitEdge()->src()), "B");

    // Both names for the position work: C goes in through the region's exit edge, the loop after
    // it through the graph's end edge. The region has to be asked for its exit edge after the
    // insertion, not before.
    cfg->insertStmt(r->exitEdge(), stmt("C"));
    Region* loop = facade->whileR(x(), block({"L"}));
    cfg->insertRegion(cfg->endEdge(), loop);
    EXPECT_EQ(loop->exitEdge(), cfg->endEdge());
    cfg->insertStmt(loop->exitEdge(), stmt("D"));
    EXPECT_EQ(top(), (Labels{"S0", "A", "B", "C", "while", "D"}));
    EXPECT_TRUE(cfg->isDirty());
}

TEST_F(CfgTest, InsertRegionAtABodyEntryEdge) {
    CG::BasicBlockRegion* loopBody = block({"X"});
    cfg->insertRegion(cfg->endEdge(), facade->whileR(x(), loopBody));
    Edge* entry = loopBody->entryEdge();
    Edge* exit = loopBody->exitEdge();

    CG::BasicBlockRegion* r = block({"P", "Q"});
    // The entry edge has no source, so it stays the entry of the loop body and becomes the entry
    // of r as well: the two regions now share it. The exit edge of r is an inner edge, from Q to
    // X.
    cfg->insertRegion(entry, r);
    EXPECT_EQ(loopBody->entryEdge(), entry);
    EXPECT_EQ(loopBody->exitEdge(), exit);
    EXPECT_EQ(r->entryEdge(), entry);
    EXPECT_EQ(label(r->exitEdge()->src()), "Q");
    EXPECT_EQ(label(r->exitEdge()->dst()), "X");

    // Since that edge has a source, R lands in front of X, directly behind Q.
    cfg->insertStmt(r->exitEdge(), stmt("R"));
    EXPECT_EQ(body(loopBody), (Labels{"P", "Q", "R", "X"}));
    EXPECT_EQ(top(), Labels{"while"});
}

// The arguments are checked before any link is touched. That is why the lines after the refusals
// can expect an empty graph that is not dirty, a statement without an in edge and a region whose
// boundary edges are still open.
TEST_F(CfgTest, InsertionRefusesNullArguments) {
    SeseStmt* a = stmt("A");
    CG::BasicBlockRegion* r = block({"B"});
    EXPECT_EQ(failureMessage([&] { cfg->insertStmt(nullptr, a); }), "edge && stmt");
    EXPECT_EQ(failureMessage([&] { cfg->insertStmt(cfg->endEdge(), nullptr); }), "edge && stmt");
    EXPECT_EQ(failureMessage([&] { cfg->insertRegion(nullptr, r); }), "edge && region");
    EXPECT_EQ(failureMessage([&] { cfg->insertRegion(cfg->endEdge(), nullptr); }), "edge && region");
    EXPECT_EQ(top(), Labels{});
    EXPECT_EQ(a->inEdge(), nullptr);
    EXPECT_EQ(body(r), Labels{"B"});
    EXPECT_FALSE(cfg->isDirty());
}

// ---------------------------------------------------------------- regions

TEST_F(CfgTest, BasicBlockAppendExtendsTheBlockAtItsEnd) {
    CG::BasicBlockRegion* r = block({"A"});
    Edge* entry = r->entryEdge();
    r->append(facade->pool(), stmt("B"));
    SeseStmt* c = stmt("C");
    r->append(facade->pool(), c);
    EXPECT_EQ(r->entryEdge(), entry);
    EXPECT_EQ(r->lastStmt(), c);
    // The entry edge is compared with the pointer saved earlier, but the exit edge is asked for
    // anew and expected to be the out edge of whatever was appended last.
    EXPECT_EQ(r->exitEdge(), c->outEdge());
    EXPECT_EQ(r->regionKind(), CG::RegionKind::BasicBlock);
    EXPECT_EQ(body(r), (Labels{"A", "B", "C"}));
}

TEST_F(CfgTest, ConcatRegionAppendsTheOtherRegion) {
    struct Case {
        bool leftBlock, rightBlock;
        CG::RegionKind kind;
    };
    // Two basic blocks joined are still straight-line code and stay a basic block. As soon as one
    // side is a compound region the left one turns into a sequence, in place: the pointer l stays
    // valid and just reports another kind.
    Case const cases[] = {
        {true, true, CG::RegionKind::BasicBlock},
        {true, false, CG::RegionKind::Sequence},
        {false, true, CG::RegionKind::Sequence},
        {false, false, CG::RegionKind::Sequence},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.leftBlock ? "block" : "if") + " + " + (c.rightBlock ? "block" : "while"));
        Region* l = c.leftBlock ? static_cast<Region*>(block({"A", "B"})) : facade->ifR(x(), block({"T"}), nullptr);
        Region* r = c.rightBlock ? static_cast<Region*>(block({"C"})) : facade->whileR(x(), block({"W"}));
        // All four are read before the join, because afterwards l answers for both parts: its
        // front must still be that of the left region, its end that of the right one.
        Edge* entry = l->entryEdge();
        SeseStmt* first = l->firstStmt();
        Edge* rExit = r->exitEdge();
        SeseStmt* rLast = r->lastStmt();

        l->concatRegion(r);
        EXPECT_EQ(l->regionKind(), c.kind);
        EXPECT_EQ(l->entryEdge(), entry);
        EXPECT_EQ(l->firstStmt(), first);
        EXPECT_EQ(l->exitEdge(), rExit);
        EXPECT_EQ(l->lastStmt(), rLast);
        // For block + while this gives A, B, while; for if + block it gives if, C. Compound
        // regions add a single label, whatever their bodies hold.
        Labels expected = c.leftBlock ? Labels{"A", "B"} : Labels{"if"};
        expected.push_back(c.rightBlock ? "C" : "while");
        EXPECT_EQ(body(l), expected);
    }
}

TEST_F(CfgTest, ConcatRegionWithNothingOrItselfChangesNothing) {
    CG::BasicBlockRegion* r = block({"A", "B"});
    Edge* exit = r->exitEdge();
    // Null stands for an empty right-hand side. The region joined to itself has to be left alone
    // as well, or B would lead back to A and the body would lose its exit.
    r->concatRegion(nullptr);
    r->concatRegion(r);
    EXPECT_EQ(r->exitEdge(), exit);
    EXPECT_EQ(r->regionKind(), CG::RegionKind::BasicBlock);
    EXPECT_EQ(body(r), (Labels{"A", "B"}));
}

TEST_F(CfgTest, CompoundRegionsStandForTheirStatement) {
    Region* i = facade->ifR(x(), block({"T"}), block({"E"}));
    Region* w = facade->whileR(x(), block({"W"}));
    Expr* one = facade->sint32E(1);
    Region* caseBody = block({"K"});
    Region* s = facade->switchR(x(), &one, &caseBody, 1, nullptr);
    ASSERT_TRUE(CG::IfRegion::isa(i));
    ASSERT_TRUE(CG::WhileRegion::isa(w));
    ASSERT_TRUE(CG::SwitchRegion::isa(s));
    EXPECT_EQ(CG::IfRegion::cast(i)->ifStmt(), i->firstStmt());
    EXPECT_EQ(i->firstStmt(), i->lastStmt());
    EXPECT_EQ(label(i->firstStmt()), "if");
    EXPECT_EQ(CG::WhileRegion::cast(w)->whileStmt(), w->firstStmt());
    CG::SwitchStmt* sw = CG::SwitchRegion::cast(s)->switchStmt();
    EXPECT_EQ(sw->numCases(), 1u);
    // Compared by pointer: the statement refers to the label expression and the body region that
    // were passed in, not to copies of them.
    EXPECT_EQ(sw->label(0), one);
    EXPECT_EQ(sw->body(0), caseBody);
    EXPECT_EQ(sw->defaultRegion(), nullptr);
    // A cast to the wrong kind gives null and does not fail, so cast can serve as a test and an
    // access in one.
    EXPECT_EQ(CG::WhileRegion::cast(i), nullptr);
    EXPECT_EQ(CG::BasicBlockRegion::cast(s), nullptr);
}

// ---------------------------------------------------------------- iteration

// c1
// if (x) { t1; while (x) { w1 } t2 } else { e1 }
// switch (x) { case 1: k1  case 2: k2a; if (x) { n1 } k2b  default: d1 }
// while (x) { if (x) { i1 } else { i2 } }
// c2
class Iteration : public CfgTest {
protected:
    Iteration() {
        Expr* labels[] = {facade->sint32E(1), facade->sint32E(2)};
        Region* k2 = block({"k2a"});
        // The region starts as the block k2a and grows by joins into a sequence with an if in the
        // middle, so that the iterator has to come back out of a nested body and go on with k2b.
        k2->concatRegion(facade->ifR(x(), block({"n1"}), nullptr));
        k2->concatRegion(block({"k2b"}));
        // Runs in parallel to labels: the body at index 0 belongs to case 1, the one at index 1 to
        // case 2.
        Region* bodies[] = {block({"k1"}), k2};

        thenR = block({"t1"});
        thenR->concatRegion(facade->whileR(x(), block({"w1"})));
        thenR->concatRegion(block({"t2"}));

        // Every insertion is at the end edge, so the graph gets its statements in the order in
        // which they are written here.
        cfg->insertStmt(cfg->endEdge(), stmt("c1"));
        cfg->insertRegion(cfg->endEdge(), facade->ifR(x(), thenR, block({"e1"})));
        cfg->insertRegion(cfg->endEdge(), facade->switchR(x(), labels, bodies, 2, block({"d1"})));
        cfg->insertRegion(cfg->endEdge(),
                          facade->whileR(x(), facade->ifR(x(), block({"i1"}), block({"i2"}))));
        cfg->insertStmt(cfg->endEdge(), stmt("c2"));
    }
    Region* thenR = nullptr;
};

TEST_F(Iteration, CompoundBeforeBodiesAndBodiesBeforeTheNextStatement) {
    EXPECT_EQ(top(), (Labels{"c1", "if", "switch", "while", "c2"}));
    // The five statements of the outer chain become nineteen, because the iterator goes into the
    // bodies: the then part before the else part, the cases in order and the default last. c2
    // comes after the innermost statement of the while before it.
    EXPECT_EQ(walk(CG::StmtIterator(cfg)),
              (Labels{"c1", "if", "t1", "while", "w1", "t2", "e1", "switch", "k1", "k2a", "if", "n1", "k2b", "d1",
                      "while", "if", "i1", "i2", "c2"}));
}

TEST_F(Iteration, OverABodyRegion) {
    // The walk ends where the region ends. It does not run on into e1 or the switch, although the
    // region is part of a larger graph.
    EXPECT_EQ(walk(CG::StmtIterator(thenR)), (Labels{"t1", "while", "w1", "t2"}));
}

TEST_F(CfgTest, IterationOfNothing) {
    CG::StmtIterator it(cfg);
    EXPECT_TRUE(it.done());
    // Stepping an iterator that is already done is allowed and leaves it done.
    ++it;
    EXPECT_TRUE(it.done());
    // A null region, such as a missing else part, iterates like an empty one. The cast picks the
    // constructor, since a bare nullptr would fit the one taking a graph as well.
    EXPECT_TRUE(CG::StmtIterator(static_cast<Region*>(nullptr)).done());
}

// ---------------------------------------------------------------- compaction

TEST_F(CfgTest, NodeListPutsExpressionsAfterTheirInputsAndStatementsAfterTheirExpressions) {
    CG::NodeFactory& nf = facade->nodeFactory();
    CG::Type* int32 = facade->sint32T();
    Expr* a = x();
    Expr* b = facade->sint32E(2);
    Expr* n = nf.unaryExpr(CG::OP::NEGATE, b, int32);
    Expr* sum = nf.binaryExpr(CG::OP::ADD, a, n, int32);
    SeseStmt* s1 = facade->exprS(sum);

    Expr* ca = x();
    Expr* cb = facade->sint32E(0);
    Expr* cond = nf.binaryExpr(CG::OP::LT, ca, cb, facade->booleanT());
    Expr* inner = x();
    // The input of t is a separate node and not part of the condition, which lets the expected
    // list show on which side of the if statement it appears.
    SeseStmt* t = facade->exprS(inner);
    SeseStmt* e = stmt("e");
    Region* ifR = facade->ifR(cond, facade->basicBlockR(t), facade->basicBlockR(e));
    SeseStmt* c = stmt("c");

    cfg->insertStmt(cfg->endEdge(), s1);
    cfg->insertRegion(cfg->endEdge(), ifR);
    cfg->insertStmt(cfg->endEdge(), c);
    ASSERT_TRUE(cfg->isDirty());
    cfg->makeCompact();
    EXPECT_FALSE(cfg->isDirty());

    // For x + -2 the left input a comes first, then 2 before its negation, then the sum, then the
    // statement using it. The if statement follows its condition but precedes its bodies, so inner
    // and t come after it, and the statement behind the if comes last.
    std::vector<Node*> const expected = {a, b, n, sum, s1, ca, cb, cond, ifR->firstStmt(), inner, t, e, c};
    std::vector<Node*> const got(cfg->nodes().begin(), cfg->nodes().end());
    EXPECT_EQ(got, expected);

    // rebuilt, not appended to
    cfg->makeCompact();
    EXPECT_EQ(std::vector<Node*>(cfg->nodes().begin(), cfg->nodes().end()), expected);
}

TEST_F(CfgTest, CompactionDropsMarkedStatementsAndExpressions) {
    CG::NodeFactory& nf = facade->nodeFactory();
    CG::Type* int32 = facade->sint32T();
    Expr* a = x();
    Expr* gone = nf.unaryExpr(CG::OP::NEGATE, x(), int32);
    Expr* sum = nf.binaryExpr(CG::OP::ADD, a, gone, int32);
    SeseStmt* keep = facade->exprS(sum);
    // Marking changes no links. The node is dropped when the graph is compacted, and the unmarked
    // sum above it stays in the list although it loses an input.
    gone->markForDeletion();

    Expr* deadExpr = x();
    SeseStmt* dead = facade->exprS(deadExpr);
    // Marked before it is inserted: insertion still links it in, and compaction takes it out again
    // together with deadExpr, which carries no mark of its own.
    dead->markForDeletion();
    SeseStmt* last = stmt("last");

    cfg->insertStmt(cfg->endEdge(), keep);
    cfg->insertStmt(cfg->endEdge(), dead);
    cfg->insertStmt(cfg->endEdge(), last);
    cfg->makeCompact();

    EXPECT_EQ(top(), (Labels{"exprStmt", "last"}));
    // Both neighbours have been joined over the gap, so no edge leads to the dropped statement any
    // more.
    EXPECT_EQ(keep->outEdge()->dst(), last);
    // the marked expression goes with its inputs
    EXPECT_EQ(std::vector<Node*>(cfg->nodes().begin(), cfg->nodes().end()), (std::vector<Node*>{a, sum, keep, last}));
}

TEST_F(CfgTest, CompactionKeepsTheBoundaryEdgesOfABody) {
    CG::BasicBlockRegion* r = block({"X", "Y", "Z"});
    SeseStmt* xs = r->firstStmt();
    SeseStmt* zs = r->lastStmt();
    cfg->insertRegion(cfg->endEdge(), facade->whileR(x(), r));
    Edge* entry = r->entryEdge();
    Edge* exit = r->exitEdge();
    // The first and the last statement are chosen because they touch the boundary edges.
    // Compaction has to move those edges on to Y and not throw them away with X and Z, or the
    // region would point at edges outside its own chain.
    xs->markForDeletion();
    zs->markForDeletion();

    cfg->makeCompact();
    EXPECT_EQ(r->entryEdge(), entry);
    EXPECT_EQ(r->exitEdge(), exit);
    EXPECT_EQ(body(r), Labels{"Y"});
    EXPECT_EQ(walk(CG::StmtIterator(cfg)), (Labels{"while", "Y"}));
    // Looks for the two statements by pointer, since the list also contains the loop, its
    // condition and Y.
    for (Node* n : cfg->nodes()) {
        EXPECT_NE(n, xs);
        EXPECT_NE(n, zs);
    }
}

TEST_F(CfgTest, CompactionKeepsTheOnlyStatementOfABody) {
    struct Case {
        std::initializer_list<char const*> names;
        Labels left;
    };
    Case const cases[] = {
        {{"only"}, {"only"}},
        {{"p", "q"}, {"q"}},  // all marked: one stays
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.left[0]);
        CG::BasicBlockRegion* r = block(c.names);
        Region* loop = facade->whileR(x(), r);
        // Marking leaves the links intact, so the out edges can be followed meanwhile. The loop
        // ends at the exit edge of the body, whose target is null.
        for (SeseStmt* s = r->firstStmt(); s; s = s->outEdge()->dst()) s->markForDeletion();
        cfg->insertRegion(cfg->endEdge(), loop);

        cfg->makeCompact();
        EXPECT_EQ(body(r), c.left);
        // The survivor carries a deletion mark like the others, yet it must be in the node list,
        // or the list and the body would disagree. The list is searched and not compared as a
        // whole because the second case adds to the graph of the first.
        SeseStmt* kept = r->firstStmt();
        bool listed = false;
        for (Node* n : cfg->nodes()) listed = listed || n == kept;
        EXPECT_TRUE(listed);
    }
}

TEST_F(CfgTest, CompactionOfAMarkedCompoundStatementDropsItsBodies) {
    Expr* one = facade->sint32E(1);
    Region* caseBody = block({"k1"});
    Region* loopBody = block({"w1"});
    // A compound statement inside a body that is dropped: n1 has to disappear too, although it is
    // two levels below the marked statement.
    loopBody->concatRegion(facade->ifR(x(), block({"n1"}), nullptr));
    Region* const compounds[] = {
        facade->ifR(x(), block({"t1", "t2"}), block({"e1"})),
        facade->whileR(x(), loopBody),
        facade->switchR(x(), &one, &caseBody, 1, block({"d1"})),
    };
    for (Region* r : compounds) {
        SeseStmt* compound = r->firstStmt();
        SCOPED_TRACE(label(compound));
        // The condition, or for the switch the value it selects on. It is fetched while the
        // statement is still intact, to check later that it left the list along with it.
        Expr* cond = compound->inData(0);
        cfg->insertStmt(cfg->endEdge(), stmt("a"));
        cfg->insertRegion(cfg->endEdge(), r);
        cfg->insertStmt(cfg->endEdge(), stmt("b"));
        compound->markForDeletion();

        cfg->makeCompact();
        Labels listed;
        for (Node* n : cfg->nodes()) {
            EXPECT_NE(n, cond);
            // Expressions give null here and are skipped, which leaves the statements in list
            // order.
            if (auto* s = SeseStmt::cast(n)) listed.push_back(label(s));
        }
        EXPECT_EQ(listed, top());
        // The outer chain, the node list and a walk into the bodies can agree only if no body is
        // left anywhere.
        EXPECT_EQ(listed, walk(CG::StmtIterator(cfg)));
    }
    EXPECT_EQ(top(), (Labels{"a", "b", "a", "b", "a", "b"}));
}

// ---------------------------------------------------------------- the node list

TEST_F(CfgTest, TheNodeListOfAChangedGraphIsRebuiltWhenAskedFor) {
    CG::NodeFactory& nf = facade->nodeFactory();
    CG::Type* int32 = facade->sint32T();
    Expr* a = x();
    Expr* neg = nf.unaryExpr(CG::OP::NEGATE, a, int32);
    SeseStmt* s = facade->exprS(neg);
    cfg->insertStmt(cfg->endEdge(), s);
    // Nobody calls makeCompact() here: asking for the nodes of a dirty graph compacts it first,
    // and the graph is clean afterwards.
    EXPECT_EQ(std::vector<Node*>(cfg->nodes().begin(), cfg->nodes().end()), (std::vector<Node*>{a, neg, s}));
    EXPECT_FALSE(cfg->isDirty());

    // a port set, then a node marked for deletion
    Expr* b = x();
    Node::setInData(neg, 0, b);
    // A new input on an expression makes the graph dirty just as an inserted statement does. In
    // the rebuilt list b stands where a was, as nothing uses a any more.
    EXPECT_TRUE(cfg->isDirty());
    EXPECT_EQ(std::vector<Node*>(cfg->nodes().begin(), cfg->nodes().end()), (std::vector<Node*>{b, neg, s}));
    Expr* c = x();
    // The swap puts c in the place of neg as the input of s, so neg can then be marked without
    // taking anything out of the statement.
    neg->swap(c);
    neg->markForDeletion();
    EXPECT_EQ(std::vector<Node*>(cfg->nodes().begin(), cfg->nodes().end()), (std::vector<Node*>{c, s}));
    // a statement appended to a block already in the graph
    auto* r = CG::BasicBlockRegion::cast(block({"p"}));
    cfg->insertRegion(cfg->endEdge(), r);
    EXPECT_EQ(cfg->nodes().size(), 3u);
    // The append goes through the region and not through the graph, yet the graph has to notice
    // it. The count goes from three (c, s, p) to four.
    r->append(facade->pool(), stmt("q"));
    EXPECT_EQ(cfg->nodes().size(), 4u);
}

// A walk that lists each statement once it is done with it, changing only
// the statement it is at, leaves the list compaction builds.
TEST_F(CfgTest, ACompactingWalkListsWhatCompactionWould) {
    CG::NodeFactory& nf = facade->nodeFactory();
    CG::Type* int32 = facade->sint32T();
    Expr* a = x();
    Expr* neg = nf.unaryExpr(CG::OP::NEGATE, a, int32);
    SeseStmt* s1 = facade->exprS(neg);
    Expr* cond = x();
    Expr* inner = x();
    SeseStmt* t = facade->exprS(inner);
    SeseStmt* e = stmt("e");
    Region* ifR = facade->ifR(cond, facade->basicBlockR(t), facade->basicBlockR(e));
    Expr* gone = nf.unaryExpr(CG::OP::NEGATE, x(), int32);
    Expr* kept = x();
    Expr* sum = nf.binaryExpr(CG::OP::ADD, kept, gone, int32);
    SeseStmt* s2 = facade->exprS(sum);
    SeseStmt* c = stmt("c");
    cfg->insertStmt(cfg->endEdge(), s1);
    cfg->insertRegion(cfg->endEdge(), ifR);
    cfg->insertStmt(cfg->endEdge(), s2);
    cfg->insertStmt(cfg->endEdge(), c);
    // Three nodes for s1, five for the if with its bodies, five for s2 and one for c. Two of them,
    // gone and its input, are missing from the expected twelve.
    ASSERT_EQ(cfg->nodes().size(), 14u);  // a list to start from

    Expr* b = x();
    {
        CG::CompactingWalk listed(cfg);
        for (CG::StmtIterator it(cfg); !it.done(); ++it) {
            // each statement changed while the walk is at it
            if (*it == s1) Node::setInData(neg, 0, b);
            if (*it == s2) gone->markForDeletion();
            // Handed over after its changes, because from then on the walk counts the statement as
            // listed; b and the mark on gone have to be in place by now.
            listed.add(*it);
        }
        // Makes the collected list the graph's own and clears the dirty flag.
        listed.finish();
    }
    EXPECT_FALSE(cfg->isDirty());
    std::vector<Node*> const expected = {b, neg, s1, cond, ifR->firstStmt(), inner, t, e, kept, sum, s2, c};
    EXPECT_EQ(std::vector<Node*>(cfg->nodes().begin(), cfg->nodes().end()), expected);
    // A whole compaction must arrive at the same list, in the same order, as the one put together
    // on the way.
    cfg->makeCompact();
    EXPECT_EQ(std::vector<Node*>(cfg->nodes().begin(), cfg->nodes().end()), expected);
}

// What the walk cannot account for makes it compact the graph as a whole;
// a walk left unfinished leaves the graph dirty.
TEST_F(CfgTest, ACompactingWalkFallsBackToAWholeCompaction) {
    struct Case {
        char const* name;
        // called at the second statement, before it is handed over; true
        // when the walk is finished
        std::function<bool(SeseStmt* second)> atSecond;
        Labels listed;
    };
    Case const cases[] = {
        {"a statement marked for deletion",
         [](SeseStmt* second) {
             second->markForDeletion();
             return true;
         },
         {"p", "r"}},
        {"a statement inserted behind the walk",
         [this](SeseStmt* second) {
             // The new statement goes between p and q. The walk has already handed over p and is
             // at q, so the iterator will not come past it.
             cfg->insertStmt(second->inEdge(), stmt("new"));
             return true;
         },
         {"p", "new", "q", "r"}},
        {"the list asked for on the way",
         [this](SeseStmt*) {
             EXPECT_EQ(cfg->nodes().size(), 3u);
             return true;
         },
         {"p", "q", "r"}},
        {"the walk left before it is over", [](SeseStmt*) { return false; }, {"p", "q", "r"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        cfg->insertRegion(cfg->endEdge(), block({"p", "q", "r"}));
        ASSERT_EQ(cfg->nodes().size(), 3u);
        bool finished = true;
        {
            CG::CompactingWalk listed(cfg);
            for (CG::StmtIterator it(cfg); !it.done(); ++it) {
                // The callback runs at q alone, before q is handed over. If it returns false the
                // loop is left without finish(), and the walk object goes out of scope half done.
                if (label(*it) == "q" && !c.atSecond(*it)) {
                    finished = false;
                    break;
                }
                listed.add(*it);
            }
            if (finished) listed.finish();
        }
        EXPECT_EQ(cfg->isDirty(), !finished);
        Labels listed;
        // The graph holds nothing but comment statements here, so the cast does not give null. For
        // the walk that was left early, this call is also what compacts the graph.
        for (Node* n : cfg->nodes()) listed.push_back(label(SeseStmt::cast(n)));
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(listed, top());
        // the next case starts from an empty body
        for (Node* n : cfg->nodes()) n->markForDeletion();
        // Statements of the outer chain can all go, unlike those of a loop body, where one is
        // kept.
        cfg->makeCompact();
        ASSERT_EQ(cfg->nodes().size(), 0u);
    }
}

// Walks keep their own work lists: an expression far deeper than the
// stack is compacted, cloned and printed.
TEST_F(CfgTest, AMillionDeepExpressionIsCompactedClonedAndPrinted) {
    constexpr unsigned kDepth = 1000000;
    CG::NodeFactory& nf = facade->nodeFactory();
    CG::Type* int32 = facade->sint32T();
    Expr* place = x();
    Expr* leaf = facade->derefE(place);
    Expr* e = leaf;
    for (unsigned i = 0; i < kDepth; ++i) e = nf.unaryExpr(CG::OP::NEGATE, e, int32);
    SeseStmt* s = facade->exprS(e);
    cfg->insertStmt(cfg->endEdge(), s);

    PoolVector<Node*> const& list = cfg->nodes();
    // The variable place, its dereference, a million negations and the statement. The place has
    // index 0, the dereference 1, the negations 2 to kDepth + 1 and the statement kDepth + 2.
    ASSERT_EQ(list.size(), kDepth + 3);
    EXPECT_EQ(list[0], place);
    EXPECT_EQ(list[1], leaf);
    EXPECT_EQ(list[kDepth + 1], e);
    EXPECT_EQ(list[kDepth + 2], s);

    Expr* copy = nf.cloneExpr(e);
    // The root of the copy has no user yet, while the original is still the input of s.
    EXPECT_EQ(Node::outData(copy), nullptr);
    EXPECT_EQ(Node::outData(e), s) << "the original keeps its place";
    unsigned depth = 0;
    Expr* n = copy;
    // Counts with a loop, as a recursive check would exhaust the stack itself. The limit stops one
    // past the expected depth, so a copy that is too deep fails the comparison.
    for (; n->op() == CG::OP::NEGATE && depth <= kDepth; n = n->inData(0)) ++depth;
    EXPECT_EQ(depth, kDepth);
    ASSERT_TRUE(CG::DerefExpr::isa(n));
    // The copy goes all the way down: its leaf is another node. The variable it names is shared,
    // though.
    EXPECT_NE(n, leaf);
    ASSERT_TRUE(CG::VarExpr::isa(n->inData(0)));
    EXPECT_EQ(CG::VarExpr::cast(n->inData(0))->var(), vx);

    // -(-(...x)), plain and typed
    EXPECT_EQ(CG::printStmt(s), std::string(kDepth, '-') + "x;\n");
    std::string typed;
    // In typed form an operator is put in parentheses with its type behind them, so two negations
    // read (-(-x:int32):int32):int32.
    for (unsigned i = 0; i < kDepth; ++i) typed += "(-";
    typed += "x:int32";
    for (unsigned i = 0; i < kDepth; ++i) typed += "):int32";
    // Compared inside EXPECT_TRUE so that a mismatch prints a short message and not two strings of
    // several megabytes.
    EXPECT_TRUE(CG::printExpr(copy, CG::PrintMode::Typed) == typed) << "the typed print differs";

    // an operator chain the other way: ((x + 1) + 1) + ..., each operand
    // in parentheses
    Expr* sum = facade->derefE(x());
    for (unsigned i = 0; i < kDepth; ++i) sum = nf.binaryExpr(CG::OP::ADD, sum, facade->sint32E(1), int32);
    // The outermost sum has no parentheses, hence one pair fewer than there are additions. With a
    // depth of two the text is (x + 1) + 1.
    std::string plain(kDepth - 1, '(');
    plain += "x";
    for (unsigned i = 0; i < kDepth; ++i) plain += i + 1 < kDepth ? " + 1)" : " + 1";
    EXPECT_TRUE(CG::printExpr(sum) == plain) << "the plain print differs";
}

}  // namespace
