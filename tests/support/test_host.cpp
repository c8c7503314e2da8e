/*
 * Builds the IR that a test works on and checks it afterwards. The TestHost constructor makes a
 * context, a module scope and one finished function, then puts a facade on that function.
 * HostCodeCtor turns positional indexes into reads of the function's inputs and references to its
 * outputs. Once the test body is done, HostTest::TearDown looks at the process-wide pointers first
 * and then hands the module to expectPropagates, which has to come last because the pass rewrites
 * the functions.
 */
#include <gtest/gtest.h>

#include "support/test_host.hpp"

#include "kiv/error_reporting.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_except.hpp"

namespace testhost {

// The id indexes builtin directly, so the table must keep the order of DataTypeId, from DT_DOUBLE
// at 0 to DT_BOOLEAN at 8. DT_AMOUNT is 10 and is answered before the range check; 9 and negative
// ids give null.
CG::Type* TestCodeGenContext::typeForDataTypeId(int id) {
    static int const builtin[] = {CG::CG_DOUBLE, CG::CG_SINGLE, CG::CG_INT8,   CG::CG_UINT8,  CG::CG_INT16,
                                  CG::CG_UINT16, CG::CG_INT32,  CG::CG_UINT32, CG::CG_BOOLEAN};
    if (id == DT_AMOUNT) return cg_ctx_type(fCtx, CG::CG_INT32);
    if (id < 0 || id >= static_cast<int>(sizeof builtin / sizeof builtin[0])) return nullptr;
    return cg_ctx_type(fCtx, builtin[id]);
}

KIV::Ublk_Value_Impl HostCodeCtor::input(int index) {
    CG::Fcn* f = facade()->fcn();
    // The index is compared while still signed, so -1 fails here instead of becoming a huge
    // unsigned value in the cast below.
    if (index < 0 || index >= static_cast<int>(f->numInputs()))
        client_assertion_failed("tests\\test_host", __LINE__, "input index out of range");
    // an input's value is the read of its parameter
    return KIV::Ublk_Value_Impl(facade()->derefE(facade()->varE(f->input(static_cast<unsigned>(index)))));
}

KIV::Ublk_Reference_Impl HostCodeCtor::getOutput(int index) {
    CG::Fcn* f = facade()->fcn();
    if (index < 0 || index >= static_cast<int>(f->numOutputs()))
        client_assertion_failed("tests\\test_host", __LINE__, "output index out of range");
    return KIV::Ublk_Reference_Impl(f->output(static_cast<unsigned>(index)), this);
}

TestHost::TestHost()
    : fCtx(cg_ctx_create()), fModule(fCtx->createScope(nullptr)), fFcn(nullptr), fFacade(nullptr), fContext(fCtx) {
    fFcn = CG::cg_fcn_create_start2(fModule, "f");
    CG::cg_fcn_create_add_input(fFcn, "u1", cg_ctx_type(fCtx, CG::CG_DOUBLE));
    CG::cg_fcn_create_add_input(fFcn, "u2", cg_ctx_type(fCtx, CG::CG_INT32));
    CG::cg_fcn_create_add_output(fFcn, "y1", cg_ctx_type(fCtx, CG::CG_DOUBLE));
    CG::cg_fcn_create_end(fFcn);
    fFacade = new CG::FixptConstructionFacade(fFcn, nullptr, nullptr);
}

TestHost::~TestHost() {
    // The facade was built on a function of this context, so it goes while the context is still
    // alive.
    delete fFacade;
    cg_ctx_destroy(fCtx);
}

CG::Fcn* TestHost::addFcn(char const* name) {
    CG::Fcn* f = CG::cg_fcn_create_start2(fModule, name);
    CG::cg_fcn_create_end(f);
    return f;
}

void TestHost::expectPropagates() {
    if (!fPropagate) return;
    // what a failing test built need not be well formed
    if (::testing::Test::HasFailure()) return;
    try {
        KIVCG::KIVPropagateSizes(fModule, nullptr);
    } catch (...) {
        // the text of whatever was raised (an internal check, a host error)
        KIV::setErrorInfoFromActiveException_internal();
        // The text is copied before clearLastError drops it; clearing keeps the error from
        // reaching later code.
        std::string const message = KIV::lastErrorText();
        KIV::clearLastError();
        std::string functions;
        for (CG::Symbol* s = fModule->firstSymbol(); s; s = s->next())
            if (CG::Fcn* f = CG::Fcn::cast(s->constant()))
                if (f->cfg()) functions += CG::printFcn(f, true, CG::PrintMode::Typed);
        ADD_FAILURE() << "the functions the test built do not propagate: " << message << "\n" << functions;
    }
}

void HostTest::SetUp() { KIV::clearLastError(); }

void HostTest::TearDown() {
    EXPECT_EQ(KIV::Ublk_CodeCtor_Impl::getActiveCodeCtor(), nullptr);
    EXPECT_EQ(KIV::Ublk_CodeCtor_Impl::getRootCodeCtor(), nullptr);
    EXPECT_EQ(KIV::Ublk_CodeCtor_Impl::getActiveContext(), nullptr);
    host.expectPropagates();
}

}  // namespace testhost
