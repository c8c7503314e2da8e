// The code constructor: revision check, math modes, insertion, typing and
// construction into a function.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <map>

#include "kiv/kiv_control_structure.hpp"
#include "platform/cg_except.hpp"
#include "support/test_host.hpp"

namespace {

using KIV::Ublk_CodeCtor_Impl;
using testhost::HostCodeCtor;
using testhost::HostTest;

std::string const kIncompatible =
    "The U-block is incompatible with the version of Quorvex that you are running.  To use the U-block with this "
    "version of Quorvex, you must re-qmod it.";

// The message and source of the check that f fails.
template <class F>
std::string checkFailure(F&& f, std::string* file = nullptr) {
    // Other exception types pass through and fail the test. Without a failure, *file keeps its old
    // value and the returned text matches none of the expected messages.
    try {
        f();
    } catch (CG::AssertionFailure const& e) {
        if (file) *file = e.file();
        return e.what();
    }
    return "<no failure>";
}

TEST_F(HostTest, InterfaceRevisionIsChecked) {
    struct {
        int apiRev, interfaceVersion;
        // {0, 3} is wrong in both numbers but reports apiRev, so that check comes first. With
        // apiRev 1, both the older interface 1 and the newer 3 are refused; the accepted pair is 1
        // and 2.
        std::string message;
    } const cases[] = {{2, 2, "apiRev == 1"}, {0, 3, "apiRev == 1"}, {1, 3, kIncompatible}, {1, 1, kIncompatible}};
    for (auto const& c : cases) {
        std::string file;
        EXPECT_EQ(checkFailure([&] { HostCodeCtor cc(host.facade(), false, c.apiRev, c.interfaceVersion); }, &file),
                  c.message);
        EXPECT_EQ(file, "kiv_api\\codeconstructor_impl");
    }
    EXPECT_NO_THROW(HostCodeCtor(host.facade(), false, 1, 2));
}

class MathModesTest : public HostTest {
protected:
    // The base class is built first, so host exists when these initializers run. cc and f work on
    // the same facade: tests change modes through one and observe them through the other.
    HostCodeCtor cc{host.facade()};
    CG::FixptConstructionFacade& f = *host.facade();
};

TEST_F(MathModesTest, OverflowModesMapToTheIr) {
    cc.setOverflowMode(FXP_OVERFLOW_WRAP);
    EXPECT_EQ(f.overflowMode(), CG::OverflowMode::Wrap);
    EXPECT_EQ(cc.getOverflowMode(), FXP_OVERFLOW_WRAP);
    cc.setOverflowMode(FXP_OVERFLOW_SATURATE);
    EXPECT_EQ(f.overflowMode(), CG::OverflowMode::Saturate);
    EXPECT_EQ(cc.getOverflowMode(), FXP_OVERFLOW_SATURATE);
    // The mapping is not one to one: the facade's None has no counterpart of its own and reads
    // back as wrap.
    f.setOverflowMode(CG::OverflowMode::None);
    EXPECT_EQ(cc.getOverflowMode(), FXP_OVERFLOW_WRAP);
}

TEST_F(MathModesTest, ModesOutsideTheMappingFail) {
    // Starts from saturate, so that a refused call which still wrote something would show up
    // below.
    f.setOverflowMode(CG::OverflowMode::Saturate);
    EXPECT_EQ(checkFailure([&] { cc.setOverflowMode(static_cast<fxpModeOverflow_tag>(2)); }), "false");
    EXPECT_EQ(f.overflowMode(), CG::OverflowMode::Saturate) << "a refused mode changes nothing";
    // Written straight into the facade, which accepts the value; the failure is expected from the
    // getter's translation.
    f.setOverflowMode(static_cast<CG::OverflowMode>(3));
    EXPECT_EQ(checkFailure([&] { cc.getOverflowMode(); }), "false");
}

TEST_F(MathModesTest, SwitchingOffKeepsTheUsersModesAside) {
    EXPECT_TRUE(cc.useMathModes(true)) << "already on";
    cc.setRoundingMode(FXP_ROUND_FLOOR);
    cc.setOverflowMode(FXP_OVERFLOW_SATURATE);

    // The result is the state before the call, not the new one: on gives true here, and the
    // repeated call further down gives false.
    EXPECT_TRUE(cc.useMathModes(false));
    // While the modes are off the facade holds this fixed pair, whatever the user chose.
    EXPECT_EQ(f.roundingMode(), 4);
    EXPECT_EQ(f.overflowMode(), CG::OverflowMode::None);
    EXPECT_EQ(cc.getRoundingMode(), FXP_ROUND_FLOOR) << "getters read the saved modes";
    EXPECT_EQ(cc.getOverflowMode(), FXP_OVERFLOW_SATURATE);

    cc.setRoundingMode(FXP_ROUND_CONVERGENT);
    EXPECT_EQ(cc.getRoundingMode(), FXP_ROUND_CONVERGENT);
    EXPECT_EQ(f.roundingMode(), 4) << "the facade keeps the fixed modes";
    // A second switch-off must not save the facade's fixed modes over the user's. The convergent
    // mode expected at the end would be lost if it did.
    EXPECT_FALSE(cc.useMathModes(false));

    EXPECT_FALSE(cc.useMathModes(true));
    // The rounding mode changed while off comes back in its newer value, the overflow mode in the
    // one set before switching off.
    EXPECT_EQ(f.roundingMode(), FXP_ROUND_CONVERGENT);
    EXPECT_EQ(f.overflowMode(), CG::OverflowMode::Saturate);
}

// A type checker that counts how often it is asked.
class CountingChecker : public CG::TypeChecker {
public:
    // Counts first and then defers to the base checker, so typing itself works as usual.
    CG::Type* expectedType(CG::Expr* e) override {
        ++asked[e];
        return CG::TypeChecker::expectedType(e);
    }
    std::map<CG::Expr*, int> asked;
};

TEST_F(HostTest, RecursiveTypingTypesEachExpressionOncePerConstruction) {
    CountingChecker checker;
    // The facade carries the counting checker, so the code constructor built on it asks this one.
    CG::FixptConstructionFacade f(host.fcn(), &checker, nullptr);
    HostCodeCtor cc(&f, true);
    CG::Expr* a = f.sint32E(1);
    CG::Expr* b = f.sint32E(2);
    // The null type leaves the sum untyped, so a type found on it later must come from the
    // checker.
    CG::Expr* sum = f.nodeFactory().binaryExpr(CG::OP::ADD, a, b, nullptr);
    // a is typed alone first. Typing sum then visits b and sum but skips a, and the repeated call
    // visits nothing, which leaves each count at 1.
    cc.propagateType(a);
    cc.propagateType(sum);
    cc.propagateType(sum);
    EXPECT_EQ(checker.asked[a], 1);
    EXPECT_EQ(checker.asked[b], 1);
    EXPECT_EQ(checker.asked[sum], 1);
    EXPECT_EQ(sum->type(), cg_ctx_type(host.ctx(), CG::CG_INT32)) << "the type checker types the untyped sum";

    // An empty construction is enough to clear the set of expressions already typed, so sum is
    // asked about once more.
    cc.constructFcn(host.fcn(), [] { return 1; });
    cc.propagateType(sum);
    EXPECT_EQ(checker.asked[sum], 2) << "a construction starts with an empty set";
}

// A place looked up before its neighbours went in still inserts its own
// expression once, whether its block of addresses was made meanwhile or not.
TEST(ExprSetTest, APlaceFoundEarlierInsertsOnce) {
    // The buffer just supplies distinct, aligned addresses; no expression is built in it, and the
    // pointers serve as keys.
    alignas(8) static char memory[1 << 17];
    auto at = [](std::size_t offset) { return reinterpret_cast<CG::Expr const*>(memory + offset); };
    KIV::ExprSet set;
    // Taken while the set is empty, so it is out of date by the time it is used, after 72 has gone
    // in.
    KIV::ExprSet::Place const early = set.place(at(64));
    EXPECT_FALSE(early.holds());
    set.insert(at(72));
    set.insert(at(64), early);
    // Inserts the same address again through a fresh place; the set must recognise the duplicate.
    set.insert(at(64), set.place(at(64)));
    // 65536 bytes from the start of the buffer, far from the addresses at 64 and 72.
    set.insert(at(1 << 16));
    EXPECT_TRUE(set.contains(at(64)));
    EXPECT_TRUE(set.contains(at(72)));
    EXPECT_TRUE(set.contains(at(1 << 16)));
    // A close neighbour that was never inserted, so finding nearby addresses must not spill over
    // to it.
    EXPECT_FALSE(set.contains(at(80)));
    // Four inserts, three different addresses: 64, 72 and 65536.
    EXPECT_EQ(set.size(), 3u);
    set.clear();
    EXPECT_FALSE(set.contains(at(64)));
    EXPECT_EQ(set.size(), 0u);
}

TEST_F(HostTest, NonRecursiveTypingAsksEveryTime) {
    CountingChecker checker;
    CG::FixptConstructionFacade f(host.fcn(), &checker, nullptr);
    // With false, no record of typed expressions saves a question, and the operands are left to
    // the caller.
    HostCodeCtor cc(&f, false);
    CG::Expr* sum = f.nodeFactory().binaryExpr(CG::OP::ADD, f.sint32E(1), f.sint32E(2), nullptr);
    cc.propagateType(sum);
    cc.propagateType(sum);
    EXPECT_EQ(checker.asked[sum], 2);
    // The map has an entry for each expression asked about; a single entry means that the two
    // literals never reached the checker.
    EXPECT_EQ(checker.asked.size(), 1u) << "inputs are not visited";
}

TEST_F(HostTest, StatementsLandInOrderBeforeTheEnd) {
    HostCodeCtor cc(host.facade());
    cc.constructFcn(host.fcn(), [&] {
        // cc is the active constructor while the callback runs, without the test activating it.
        EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), &cc);
        cc.comment("first");
        cc.appendStmt(host.facade()->exprS(host.facade()->sint32E(7)));
        // The empty region is printed as the statement 0; between the literal and the last
        // comment.
        cc.appendRegion(cc.noopR());
        cc.comment("last");
        return 1;
    });
    EXPECT_EQ(host.print(),
              "function f(double u1, int32 u2) -> (double y1)\n"
              "{\n"
              "  // first\n"
              "  7;\n"
              "  0;\n"
              "  // last\n"
              "}\n");
    EXPECT_EQ(cc.numControlStructures(), 0u);
}

TEST_F(HostTest, ConstructFcnSwitchesTheFacadeAndBack) {
    // A second function besides the one the facade starts with, so that a switch can be observed.
    CG::Fcn* g = host.addFcn("g");
    HostCodeCtor cc(host.facade());
    cc.constructFcn(g, [&] {
        EXPECT_EQ(host.facade()->fcn(), g);
        cc.comment("in g");
        return 1;
    });
    // Afterwards the facade must point to the first function again, or later code would go into g.
    EXPECT_EQ(host.facade()->fcn(), host.fcn());
    EXPECT_EQ(host.print(g), "function g()\n{\n  // in g\n}\n");
}

TEST_F(HostTest, UnterminatedStructuresAreDiscarded) {
    HostCodeCtor cc(host.facade());
    // constructIntoCurrentFcn does not push a root of its own and refuses an empty stack, so the
    // test puts one there.
    cc.pushControlStructure(boost::make_shared<KIV::RootControlStructure>(&cc, host.fcn(), host.fcn()->cfg()->endEdge()));
    std::string file;
    std::string msg = checkFailure(
        [&] {
            cc.constructIntoCurrentFcn([&] {
                // Left on the stack on purpose. The callback returns normally, so the error comes
                // from the check made after it.
                cc.pushControlStructure(boost::make_shared<KIV::BasicBlockControlStructure>(&cc));
                cc.comment("never merged");
                return 1;
            });
        },
        &file);
    EXPECT_EQ(msg, "One or more control structures has not been properly terminated.");
    EXPECT_EQ(file, "kiv_api\\codeconstructor_impl");
    // Only the structure pushed inside the callback is dropped; the root that was there before the
    // call stays.
    EXPECT_EQ(cc.numControlStructures(), 1u);
    EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), nullptr);
    // The comment went into the basic block, which was discarded unmerged, so nothing of it
    // reaches the function.
    EXPECT_EQ(host.print(), "function f(double u1, int32 u2) -> (double y1)\n{\n}\n");
}

TEST_F(HostTest, FailingCallbackRestoresStackAndActiveConstructor) {
    HostCodeCtor outer(host.facade());
    HostCodeCtor cc(host.facade());
    // Makes another constructor active beforehand, so the test can tell restoring the previous one
    // from merely resetting to null.
    KIV::CodeCtorActivator active(&outer);
    EXPECT_THROW(cc.constructFcn(host.fcn(),
                                 [&] {
                                     cc.pushControlStructure(boost::make_shared<KIV::BasicBlockControlStructure>(&cc));
                                     throw std::runtime_error("boom");
                                     // Never reached, but it gives the lambda the return type int
                                     // instead of void.
                                     return 1;
                                 }),
                 std::runtime_error);
    // constructFcn pushed the root itself, so unlike constructIntoCurrentFcn with a root from
    // outside, it leaves nothing behind.
    EXPECT_EQ(cc.numControlStructures(), 0u) << "the root is removed as well";
    EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), &outer);
}

TEST_F(HostTest, ConstructingNeedsAStructure) {
    HostCodeCtor cc(host.facade());
    // The stack is checked before the callback counts for anything, and the failure leaves no
    // constructor active.
    EXPECT_EQ(checkFailure([&] { cc.constructIntoCurrentFcn([] { return 1; }); }), "numControlStructures > 0");
    EXPECT_EQ(checkFailure([&] { cc.comment("nowhere"); }),
              "No construction is in progress: there is no control structure to insert into.");
    EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), nullptr);
}

TEST_F(HostTest, CopiesShareTheStack) {
    HostCodeCtor cc(host.facade());
    cc.constructFcn(host.fcn(), [&] {
        // The copy works on the same stack of structures, so its comment lands in the construction
        // cc started and both report the same depth.
        HostCodeCtor copy(cc);
        copy.comment("through the copy");
        EXPECT_EQ(copy.numControlStructures(), cc.numControlStructures());
        return 1;
    });
    // destroying the copy inside the callback left the construction intact
    EXPECT_EQ(host.print(), "function f(double u1, int32 u2) -> (double y1)\n{\n  // through the copy\n}\n");
}

TEST_F(HostTest, AssertionsAreNotAvailable) {
    HostCodeCtor cc(host.facade());
    KIV::CodeCtorActivator active(&cc);
    KIV::Ublk_Value_Impl v(host.facade()->sint32E(1));
    EXPECT_EQ(checkFailure([&] { cc.createAssertion(v); }), "not yet implemented");
}

TEST_F(HostTest, ConstantFactories) {
    HostCodeCtor cc(host.facade());
    // Compares addresses: false must give the facade's own factory and true the one kept in the
    // constructor's state, not equal copies.
    EXPECT_EQ(&cc.constFactory(false), &host.facade()->constFactory());
    EXPECT_EQ(&cc.constFactory(true), &cc.state().constFactory);
    // Constants from the state's factory belong to the scope of the function under construction.
    EXPECT_EQ(cc.constFactory(true).scope(), host.fcn()->fcnScope());
}

}  // namespace
