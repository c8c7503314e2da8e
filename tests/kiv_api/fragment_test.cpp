// Fragment constructors: code added at an edge of a function the host builds.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "kiv/fragmentconstructor_impl.hpp"
#include "kiv/kiv_control_structure.hpp"
#include "platform/cg_except.hpp"
#include "support/failure.hpp"
#include "support/test_host.hpp"
#include "ublk/ublk.h"

namespace {

using KIV::Ublk_CodeCtor_Impl;
using testhost::HostTest;
using testhost::failureOf;

// Builds fragments at an edge of the host's function and checks them in two ways: which code
// constructor, root and context are registered, and what the function prints afterwards. A
// fragment from create() lives until it is passed to Ublk_Block_dtor, while one declared on the
// stack ends with its scope. Several tests depend on that moment, because the end of a fragment
// puts the earlier registrations back and drops structures still open.
class FragmentTest : public HostTest {
protected:
    CG::FixptConstructionFacade& f = *host.facade();
    CG::Edge* end() { return host.fcn()->cfg()->endEdge(); }
    // Only the revision varies here; the interface version is the current one. A refused creation
    // shows as a null result, with the reason in Ublk_getLastError.
    Ublk_CodeCtor* create(CG::Edge* edge, int apiRev = UBLK_API_REV) {
        return Ublk_create_FragmentCtor_Impl(nullptr, &f, &host.context(), edge, apiRev, UBLK_INTERFACE_VERSION);
    }
};

TEST_F(FragmentTest, IsActiveRootAndContextWhileItLives) {
    // Something else is registered first in all three places, so the checks after the block can
    // tell restoring the former values from merely clearing them to null.
    testhost::HostCodeCtor outer(&f);
    testhost::TestCodeGenContext otherContext(host.ctx());
    KIV::CodeCtorActivator a(&outer);
    KIV::RootCodeCtorSetter r(&outer);
    KIV::ContextActivator c(&otherContext);
    {
        KIV::Ublk_FragmentCtor_Impl frag(nullptr, &f, &host.context(), end(), 1, 2);
        EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), &frag);
        EXPECT_EQ(Ublk_CodeCtor_Impl::getRootCodeCtor(), &frag);
        EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveContext(), &host.context());
        EXPECT_TRUE(frag.isBuiltinConstruction());
    }
    // The fragment ended with the block above, so its destructor must have put back all three
    // former values.
    EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), &outer);
    EXPECT_EQ(Ublk_CodeCtor_Impl::getRootCodeCtor(), &outer);
    EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveContext(), &otherContext);
}

TEST_F(FragmentTest, CommentsGoInOrderJustBeforeTheEdge) {
    CG::Cfg* g = host.fcn()->cfg();
    g->insertStmt(end(), f.exprS(f.sint32E(1)));
    CG::SeseStmt* two = f.exprS(f.sint32E(2));
    g->insertStmt(end(), two);
    // The edge into the second statement lies between "1;" and "2;". Each comment must land after
    // the ones already added there and still before "2;", which gives a, b, c and not the reverse.
    Ublk_CodeCtor* frag = create(two->inEdge());
    ASSERT_NE(frag, nullptr);
    EXPECT_EQ(Ublk_Block_comment_c(frag, "a"), 1);
    EXPECT_EQ(Ublk_Block_comment_c(frag, "b"), 1);
    EXPECT_EQ(Ublk_Block_comment_c(frag, "c"), 1);
    Ublk_Block_dtor(frag);
    EXPECT_EQ(host.print(), "function f(double u1, int32 u2) -> (double y1)\n{\n  1;\n  // a\n  // b\n  // c\n  2;\n}\n");
}

TEST_F(FragmentTest, HasNoInputsOrOutputs) {
    Ublk_CodeCtor* frag = create(end());
    // Starting from -1 proves that the entry wrote the 0 itself; the returned 1 only reports
    // success.
    int n = -1;
    EXPECT_EQ(Ublk_CodeCtor_numInputs(&n, frag), 1);
    EXPECT_EQ(n, 0);
    n = -1;
    EXPECT_EQ(Ublk_CodeCtor_numOutputs(&n, frag), 1);
    EXPECT_EQ(n, 0);
    struct {
        std::function<void()> call;
        char const* message;
    } const cases[] = {
        {[&] { frag->input(0); }, "FragmentConstructors do not have inputs."},
        {[&] { frag->getOutput(0); }, "FragmentConstructors do not have outputs."},
        // a built-in construction lets the check through the entry unchanged
        {[&] { Ublk_Block_input_i(frag, 0); }, "FragmentConstructors do not have inputs."},
        {[&] { Ublk_Block_output_i(frag, 0); }, "FragmentConstructors do not have outputs."},
    };
    // The lambdas hold frag by reference, so the fragment may be destroyed only after this loop.
    // The last two cases call C entries, yet the exception itself must arrive here and not a
    // stored error text.
    for (auto const& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no failure for: " << c.message;
        } catch (CG::AssertionFailure const& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.file(), "kiv_api\\fragmentconstructor_impl");
        }
    }
    Ublk_Block_dtor(frag);
}

TEST_F(FragmentTest, AWrongRevisionLeavesNothingSet) {
    testhost::HostCodeCtor outer(&f);
    {
        // Only the active code constructor is set beforehand, so the failed creation must leave it
        // in place and leave root and context at null.
        KIV::CodeCtorActivator a(&outer);
        EXPECT_EQ(create(end(), 0), nullptr);
        EXPECT_STREQ(Ublk_getLastError(), "apiRev == 1");
        EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), &outer);
        EXPECT_EQ(Ublk_CodeCtor_Impl::getRootCodeCtor(), nullptr);
        EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveContext(), nullptr);
    }
    // Revision 1 is accepted, so it is the interface version 7 that causes this refusal. The two
    // calls after it pass 1 and 2, both accepted, which leaves the null handle as the only reason.
    EXPECT_EQ(Ublk_create_FragmentCtor_Impl(nullptr, &f, &host.context(), end(), 1, 7), nullptr);
    EXPECT_STREQ(Ublk_getLastError(),
                 "The U-block is incompatible with the version of Quorvex that you are running.  To use the U-block "
                 "with this version of Quorvex, you must re-qmod it.");
    EXPECT_EQ(Ublk_create_FragmentCtor_Impl(nullptr, nullptr, &host.context(), end(), 1, 2), nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "Ublk_create_FragmentCtor_Impl: the argument 'facade' is a null handle.");
    EXPECT_EQ(Ublk_create_FragmentCtor_Impl(nullptr, &f, &host.context(), nullptr, 1, 2), nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "Ublk_create_FragmentCtor_Impl: the argument 'edge' is a null handle.");
}

TEST_F(FragmentTest, FragmentsNest) {
    Ublk_CodeCtor* outer = create(end());
    Ublk_Block_comment_c(outer, "outer 1");
    // Both fragments sit at the end edge, so the text comes out in the order of the calls,
    // whichever fragment makes them. They are destroyed in reverse order of creation, and the end
    // of the inner one makes the outer one active again.
    Ublk_CodeCtor* inner = create(end());
    EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), inner);
    Ublk_Block_comment_c(inner, "inner");
    Ublk_Block_dtor(inner);
    EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), outer);
    EXPECT_EQ(Ublk_CodeCtor_Impl::getRootCodeCtor(), outer);
    Ublk_Block_comment_c(outer, "outer 2");
    Ublk_Block_dtor(outer);
    Ublk_Block_dtor(nullptr);
    EXPECT_EQ(host.print(),
              "function f(double u1, int32 u2) -> (double y1)\n{\n  // outer 1\n  // inner\n  // outer 2\n}\n");
}

TEST_F(FragmentTest, OpenStructuresAreDiscarded) {
    {
        KIV::Ublk_FragmentCtor_Impl frag(nullptr, &f, &host.context(), end(), 1, 2);
        frag.comment("kept");
        // The pushed structure is never ended. Comments made from here on go into it and not into
        // the function, so they vanish with it when the fragment is destroyed, while "kept" was
        // already in place.
        frag.pushControlStructure(boost::make_shared<KIV::BasicBlockControlStructure>(&frag));
        frag.comment("dropped");
    }
    EXPECT_EQ(host.print(), "function f(double u1, int32 u2) -> (double y1)\n{\n  // kept\n}\n");
}

// Structures keep their conditions until their blocks end; a value of
// another code constructor is refused when given, so that nothing is cloned
// later through a constructor that may be gone.
TEST_F(FragmentTest, BlockOperationsRefuseValuesOfAnotherCodeConstructor) {
    using KIV::Ublk_Value_Impl;
    KIV::Ublk_FragmentCtor_Impl outer(nullptr, &f, &host.context(), end(), 1, 2);
    KIV::Ublk_Type_Impl const boolean(8), int32(6);
    // A null last argument ties a value to the code constructor active at that moment. These are
    // made before the inner fragment exists and so belong to the outer one.
    Ublk_Value_Impl const outerTrue(boolean, true, nullptr);
    Ublk_Value_Impl const outerOne(int32, 1, nullptr);
    KIV::Ublk_Reference_Impl const outerI = outer.createLocal(int32, "j");
    {
        KIV::Ublk_FragmentCtor_Impl inner(nullptr, &f, &host.context(), end(), 1, 2);
        KIV::Ublk_Reference_Impl const innerI = inner.createLocal(int32, "i");
        std::string const refused = "A block operation cannot use a value of another code constructor.";
        EXPECT_EQ(failureOf([&] { inner.cgBeginIf(outerTrue); }).message, refused);
        EXPECT_EQ(failureOf([&] { inner.cgBeginWhile(outerTrue); }).message, refused);
        EXPECT_EQ(failureOf([&] { inner.cgBeginSwitch(outerOne); }).message, refused);
        EXPECT_EQ(failureOf([&] { inner.cgBeginFor(innerI, outerOne, outerOne); }).message, refused);
        // The bounds are made here and belong to the inner fragment, so the foreign loop variable
        // alone causes the refusal, with a message about a reference.
        EXPECT_EQ(failureOf([&] { inner.cgBeginFor(outerI, Ublk_Value_Impl(int32, 0, nullptr), Ublk_Value_Impl(int32, 2, nullptr)); }).message,
                  "A block operation cannot use a reference of another code constructor.");
        // An accepted condition opens the block first, since cgElseIf needs an open one. Its
        // refusal must leave the block intact, so that cgEndIf can still close it.
        inner.cgBeginIf(Ublk_Value_Impl(boolean, true, nullptr));
        EXPECT_EQ(failureOf([&] { inner.cgElseIf(outerTrue); }).message, refused);
        inner.cgEndIf();
        // One structure remains from the fragment itself; the refused begin calls must not have
        // left any of theirs open.
        EXPECT_EQ(inner.numControlStructures(), 1u);
        // the outer one, while the inner one is active, makes its own labels
        outer.cgBeginSwitch(outerOne);
        outer.cgCase(KIV::Ublk_Constant_Impl(3));
        outer.cgEndSwitch();
        EXPECT_EQ(outer.numControlStructures(), 1u);
    }
}

}  // namespace
