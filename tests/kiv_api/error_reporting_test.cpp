// The last error and the translation of every kind of exception.
#include <gtest/gtest.h>

#include <boost/function.hpp>
#include <functional>
#include <stdexcept>

#include "kiv/error_reporting.hpp"
#include "kiv/fragmentconstructor_impl.hpp"
#include "kiv/kivcg_exceptions.hpp"
#include "platform/cg_except.hpp"
#include "platform/host_services.hpp"
#include "support/test_host.hpp"
#include "ublk/ublk.h"

namespace {

using testhost::HostTest;

// Runs the translation on what thrower raises, as a barrier does.
std::string translate(std::function<void()> const& thrower) {
    try {
        thrower();
    } catch (...) {
        // The call works on the exception being handled, so it has to stay inside the handler.
        KIV::setErrorInfoFromActiveException_internal();
    }
    char const* e = Ublk_getLastError();
    // An unset last error is a null pointer, from which no std::string may be built; the marker
    // stands in for it.
    return e ? e : "<null>";
}

struct HostDiagnosed : fl::except::MessageException {
    HostDiagnosed() : MessageException("Test:id", "diagnosed text") {}
};
// This type and the next sit in the unnamed namespace, and the expected texts spell their names
// with it, so moving or renaming them changes those texts.
struct MyThrowable : Orvane::System::Throwable_DEPRECATED {};
struct MyIrError : CG::CGIR_Exception {};

struct Case {
    char const* what;
    std::function<void()> thrower;
    char const* expected;
};

TEST_F(HostTest, EveryKindOfExceptionBecomesItsText) {
    // The 1, 16 and -3 come back in the expected name sfix16_En3 as s, 16 and En3.
    fxpDataTypeProp sfix16 = {FXP_DT_FIXED, 1, 16, -3, 1.0, 0.0};
    // The IR error is static so that the thrown pointer stays valid after the lambda has ended. It
    // travels as a pointer to its base, yet the text names MyIrError, so the name comes from the
    // object's dynamic type.
    Case const cases[] = {
        {"host error with a diagnostic", [] { throw HostDiagnosed(); }, "diagnosed text"},
        {"host error without one", [] { throw fl::except::PlainException("plain host text"); }, "plain host text"},
        {"host exception by pointer", [] { throw new ::Exception("by pointer"); }, "by pointer"},
        {"host exception by reference", [] { throw ::Exception("by reference"); }, "by reference"},
        {"unsupported data type", [&] { throw KIVCG::Exception_Unsupported_DataType(sfix16); },
         "Unsupported data type: sfix16_En3"},
        {"standard exception", [] { throw std::runtime_error("std text"); }, "std text"},
        {"failed check", [] { client_assertion_failed("kiv_api\\x", 1, "apiRev == 1"); }, "apiRev == 1"},
        {"utility throwable", [] { throw MyThrowable(); },
         "U-block unhandled (anonymous namespace)::MyThrowable occurred."},
        {"system exception", [] { throw KIVCG::KIVCG_Exception(); },
         "U-block unhandled KIVCG::KIVCG_Exception occurred."},
        {"IR exception by pointer", [] { static MyIrError e; throw static_cast<CG::CGIR_Exception*>(&e); },
         "U-block unhandled (anonymous namespace)::MyIrError occurred."},
        {"anything else", [] { throw 42; }, "Unspecified error"},
    };
    // The last error is not cleared between cases. As every expected text is different, one left
    // over from the case before cannot pass.
    for (Case const& c : cases) EXPECT_EQ(translate(c.thrower), c.expected) << c.what;
}

TEST_F(HostTest, SettingTheLastError) {
    Ublk_setLastError_c("first");
    EXPECT_STREQ(Ublk_getLastError(), "first");
    Ublk_setLastError_c(nullptr);
    EXPECT_EQ(Ublk_getLastError(), nullptr);
    Ublk_setLastError_c("second");
    // An empty text counts as none: it removes "second" and reads back as null, not as an empty
    // string.
    Ublk_setLastError_c("");
    EXPECT_EQ(Ublk_getLastError(), nullptr);
}

// A fixture with a host code constructor driving a construction callback.
class CallbackTest : public HostTest {
protected:
    // Runs body inside constructFcn of a fresh host code constructor and
    // returns what the barrier of an entry around it would report.
    int runInEntry(boost::function<int()> const& body) {
        testhost::HostCodeCtor cc(host.facade());
        try {
            // A body returning 0 makes constructFcn raise, so control goes to the handler and the
            // result is 0; a normal return gives 1.
            cc.constructFcn(host.fcn(), body);
            return 1;
        } catch (...) {
            KIV::setErrorInfoFromActiveException_internal();
            return 0;
        }
    }
};

TEST_F(CallbackTest, FailureTextSurvivesTheCallback) {
    // The text moves from the last error into the exception that constructFcn raises for the 0,
    // and the handler in runInEntry writes it back.
    int ok = runInEntry([] {
        Ublk_setLastError_c("block said no");
        return 0;
    });
    EXPECT_EQ(ok, 0);
    EXPECT_STREQ(Ublk_getLastError(), "block said no");
}

TEST_F(CallbackTest, LastErrorIsClearedWhileTheFailureTravels) {
    testhost::HostCodeCtor cc(host.facade());
    Ublk_setLastError_c("travelling");
    try {
        cc.constructFcn(host.fcn(), [] { return 0; });
        FAIL() << "a failing callback must raise";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "travelling");
        // No translation has run at this point, so the text is held by the exception alone.
        EXPECT_EQ(Ublk_getLastError(), nullptr);
    }
}

TEST_F(CallbackTest, SilentFailureGivesAnEmptyText) {
    // Clearing first makes sure the callback fails with no text to carry.
    Ublk_setLastError_c(nullptr);
    EXPECT_EQ(runInEntry([] { return 0; }), 0);
    EXPECT_EQ(Ublk_getLastError(), nullptr);
}

TEST_F(CallbackTest, NestedEntriesCarryTheInnermostText) {
    // an entry inside the callback fails; the block passes the failure on
    int ok = runInEntry([] { return Ublk_Block_comment_c(nullptr, "x"); });
    EXPECT_EQ(ok, 0);
    EXPECT_STREQ(Ublk_getLastError(), "Ublk_Block_comment_c: the argument 'self' is a null handle.");
}

TEST_F(CallbackTest, EmptyCallbackIsRefused) {
    // Calling an empty boost::function raises an exception with the text checked below, which
    // leaves constructFcn like other failures.
    EXPECT_EQ(runInEntry(boost::function<int()>()), 0);
    EXPECT_STREQ(Ublk_getLastError(), "call to empty boost::function");
}

TEST_F(HostTest, SuccessDoesNotClearTheLastError) {
    KIV::Ublk_FragmentCtor_Impl frag(nullptr, host.facade(), &host.context(), host.fcn()->cfg()->endEdge(), 1, 2);
    // Starting at -1 shows whether the target was written, since the successful call below stores
    // 0.
    int n = -1;
    EXPECT_EQ(Ublk_CodeCtor_numInputs(&n, nullptr), 0);
    std::string msg = Ublk_getLastError();
    EXPECT_EQ(msg, "Ublk_CodeCtor_numInputs: the argument 'self' is a null handle.");
    EXPECT_EQ(n, -1) << "a failure leaves the target unwritten";
    EXPECT_EQ(Ublk_CodeCtor_numInputs(&n, &frag), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(msg, Ublk_getLastError());
}

TEST_F(HostTest, BuiltinConstructionPassesHostAndStandardErrorsThrough) {
    // While this fragment constructor exists, host and standard errors leave translate as
    // exceptions, where the same kinds become texts in EveryKindOfExceptionBecomesItsText. The
    // translating call raises them again from inside its handler.
    KIV::Ublk_FragmentCtor_Impl frag(nullptr, host.facade(), &host.context(), host.fcn()->cfg()->endEdge(), 1, 2);
    Ublk_setLastError_c("before");
    EXPECT_THROW(translate([] { throw fl::except::PlainException("host"); }), fl::except::PlainException);
    EXPECT_THROW(translate([] { throw std::logic_error("std"); }), std::logic_error);
    EXPECT_STREQ(Ublk_getLastError(), "before") << "a passed-through error is not recorded";
    // the other kinds are still translated
    EXPECT_EQ(translate([] { throw ::Exception("host plain"); }), "host plain");
    EXPECT_EQ(translate([] { throw 1; }), "Unspecified error");
    // a null handle is refused with a failure result, not an exception
    EXPECT_EQ(Ublk_Block_createAssertion_V(&frag, nullptr), 0);
    EXPECT_STREQ(Ublk_getLastError(), "Ublk_Block_createAssertion_V: the argument 'condition' is a null handle.");
    // a check failing in an entry reaches the host as the exception itself
    KIV::Ublk_Value_Impl v(host.facade()->sint32E(1));
    // The entry returns no result here: the failed check passes through it, so the test has to
    // catch the exception itself.
    try {
        Ublk_Block_createAssertion_V(&frag, &v);
        FAIL() << "the check must pass through";
    } catch (CG::AssertionFailure const& e) {
        EXPECT_STREQ(e.what(), "not yet implemented");
        EXPECT_EQ(e.file(), "kiv_api\\codeconstructor_impl");
    }
}

}  // namespace
