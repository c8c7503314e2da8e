// The control-structure base, the root structure and basic-block collection.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <functional>

#include "kiv/constant_impl.hpp"
#include "kiv/kiv_control_structure.hpp"
#include "platform/cg_except.hpp"
#include "support/test_host.hpp"

namespace {

using testhost::HostCodeCtor;
using testhost::HostTest;

// Both cc and f work on the facade of the host in the base fixture, so statements built through f
// fit the structures that write through cc. A statement from stmt(v) prints as the bare number,
// which lets the listings show order by value.
class ControlStructureTest : public HostTest {
protected:
    HostCodeCtor cc{host.facade()};
    CG::FixptConstructionFacade& f = *host.facade();
    CG::Cfg* cfg() { return host.fcn()->cfg(); }
    CG::SeseStmt* stmt(int v) { return f.exprS(f.sint32E(v)); }
};

TEST_F(ControlStructureTest, BaseRefusesEveryBlockOperation) {
    // The calls go through the base type to a root structure, which is no if, loop, switch or task
    // block, so each of them has to raise.
    KIV::RootControlStructure root(&cc, host.fcn(), cfg()->endEdge());
    KIV::ControlStructure& s = root;
    KIV::CodeCtorActivator active(&cc);
    KIV::Ublk_Value_Impl v(f.sint32E(1));
    struct {
        std::function<void()> call;
        char const* message;
    } const cases[] = {
        {[&] { s.onElseIf(v); },
         "A cgElseIf statement cannot be used here.  Control flow is not currently in an 'if' or 'elseIf' block."},
        {[&] { s.onElse(); },
         "A cgElse statement cannot be used here.  Control flow is not currently in an 'if' or 'elseIf' block."},
        {[&] { s.onEndIf(); },
         "A cgEndIf statement cannot be used here.  Control flow is not currently in an 'if' or 'elseIf' block."},
        {[&] { s.onEndWhile(); },
         "A cgEndWhile statement cannot be used here.  Control flow is not currently in a 'while' loop block."},
        {[&] { s.onEndFor(); },
         "A cgEndFor statement cannot be used here.  Control flow is not currently in a 'for' loop block."},
        {[&] { s.onCase(KIV::Ublk_Constant_Impl(3)); },
         "A cgCase statement cannot be used here.  Control flow is not currently in a 'switch' block."},
        {[&] { s.onCase(v); },
         "A cgCase statement cannot be used here.  Control flow is not currently in a 'switch' block."},
        {[&] { s.onDefault(); },
         "A cgDefault statement cannot be used here.  Control flow is not currently in a 'switch' block."},
        {[&] { s.onEndSwitch(); },
         "A cgEndSwitch statement cannot be used here.  Control flow is not currently in a 'switch' block."},
        {[&] { s.onEndTask(true); },
         "A cgEndCodeForSpecialSampleHit statement cannot be used here.  Control flow is not currently in a "
         "special sample block."},
        {[&] { s.onEndTask(false); },
         "A cgEndCodeForSampleHit statement cannot be used here.  Control flow is not currently in a task block."},
    };
    // ADD_FAILURE records and carries on, so one operation that wrongly succeeds does not hide the
    // results of those after it.
    for (auto const& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no failure for: " << c.message;
        } catch (CG::AssertionFailure const& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.file(), "kiv_api\\kiv_control_structure");
        }
    }
}

TEST_F(ControlStructureTest, RootInsertsInOrderBeforeItsEdge) {
    CG::SeseStmt* before = stmt(1);
    // Statement 1 goes in first and the edge in front of it is taken afterwards. What the root
    // appends there lands before 1 although it is added later, so 2 to 6 print first and 1 last.
    cfg()->insertStmt(cfg()->endEdge(), before);
    CG::Edge* edge = before->inEdge();  // the point between start and 1
    {
        KIV::RootControlStructure root(&cc, host.fcn(), edge);
        root.appendStmt(stmt(2));
        root.appendStmt(stmt(3));
        CG::Region* r = f.basicBlockR(stmt(4));
        // Two joined blocks check that a region goes in whole and in its own order, between 3 and
        // 6.
        r->concatRegion(f.basicBlockR(stmt(5)));
        root.appendRegion(r);
        root.appendStmt(stmt(6));
        // A root has no region to hand on: the result is null, and the appended statements show up
        // in the function itself.
        EXPECT_EQ(root.getRegion(), nullptr);
    }
    EXPECT_EQ(host.print(),
              "function f(double u1, int32 u2) -> (double y1)\n"
              "{\n  2;\n  3;\n  4;\n  5;\n  6;\n  1;\n}\n");
}

TEST_F(ControlStructureTest, RootRestoresTheFacadesFunction) {
    CG::Fcn* g = host.addFcn("g");
    {
        KIV::RootControlStructure root(&cc, g, g->cfg()->endEdge());
        // While the root lives, the facade builds for g instead of the host's function; leaving
        // the scope puts the former one back.
        EXPECT_EQ(f.fcn(), g);
        root.appendStmt(stmt(1));
    }
    EXPECT_EQ(f.fcn(), host.fcn());
    KIV::RootControlStructure root(&cc, g, g->cfg()->endEdge());
    // This root is still alive at the next check, so the restoring must come from getRegion and
    // not from the destructor.
    root.getRegion();
    EXPECT_EQ(f.fcn(), host.fcn()) << "getRegion restores as well";
    EXPECT_EQ(host.print(g), "function g()\n{\n  1;\n}\n");
}

TEST_F(ControlStructureTest, EmptyBodyYieldsTheNoopRegion) {
    KIV::BasicBlockControlStructure body(&cc);
    EXPECT_TRUE(body.isEmpty());
    // With nothing appended, getRegion supplies a basic block holding the statement 0, so the
    // caller gets a region and not null. The call changes the body: isEmpty is true before it and
    // false after.
    CG::Region* r = body.getRegion();
    ASSERT_TRUE(CG::BasicBlockRegion::isa(r));
    EXPECT_EQ(CG::printRegion(r), "0;\n");
    EXPECT_FALSE(body.isEmpty());
}

TEST_F(ControlStructureTest, StatementsShareABlockUntilARegionComes) {
    KIV::BasicBlockControlStructure body(&cc);
    body.appendStmt(stmt(1));
    body.appendStmt(stmt(2));
    CG::Region* inner = f.basicBlockR(stmt(9));
    body.appendRegion(inner);
    body.appendStmt(stmt(3));
    CG::Region* r = body.getRegion();
    EXPECT_EQ(CG::printRegion(r), "1;\n2;\n9;\n3;\n");
    EXPECT_EQ(r->regionKind(), CG::RegionKind::BasicBlock) << "basic blocks concatenate into a basic block";

    KIV::BasicBlockControlStructure withIf(&cc);
    withIf.appendStmt(stmt(1));
    // An if region cannot be part of a basic block, so the same three steps now give a sequence:
    // 1, the if, then 3. The null stands for the absent else branch.
    withIf.appendRegion(f.ifR(f.sint32E(1), f.basicBlockR(stmt(2)), nullptr));
    withIf.appendStmt(stmt(3));
    CG::Region* seq = withIf.getRegion();
    EXPECT_EQ(seq->regionKind(), CG::RegionKind::Sequence);
    EXPECT_EQ(CG::printRegion(seq), "1;\nif (1) {\n  2;\n}\n3;\n");
}

TEST_F(ControlStructureTest, TwoCommentsMakeOneBasicBlock) {
    cc.pushControlStructure(boost::make_shared<KIV::BasicBlockControlStructure>(&cc));
    cc.comment("one");
    cc.comment("two");
    CG::Region* r = cc.activeControlStructure().getRegion();
    ASSERT_TRUE(CG::BasicBlockRegion::isa(r));
    EXPECT_EQ(CG::printRegion(r), "// one\n// two\n");
}

TEST_F(ControlStructureTest, MergeAppendsTheRegionBelow) {
    cc.constructFcn(host.fcn(), [&] {
        cc.comment("before");
        cc.pushControlStructure(boost::make_shared<KIV::BasicBlockControlStructure>(&cc));
        cc.comment("inside");
        // Merging takes the inner body off the stack and appends its region to the structure
        // below, so the next comment goes to the outer one again.
        cc.mergeActiveControlStructure();
        cc.comment("after");
        // A nonzero result reports success; constructFcn raises when the callback returns 0.
        return 1;
    });
    EXPECT_EQ(host.print(), "function f(double u1, int32 u2) -> (double y1)\n{\n  // before\n  // inside\n  // after\n}\n");
}

}  // namespace
