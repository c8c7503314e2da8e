// The C interface driven by a block compiled as C99.
#include <gtest/gtest.h>

#include "c_block.h"
#include "kiv/error_reporting.hpp"
#include "support/test_host.hpp"

namespace {

using testhost::HostCodeCtor;
using testhost::HostTest;

// Runs a C block inside a host construction, as the host's barrier would.
int runBlock(HostCodeCtor& cc, CG::Fcn* fcn, boost::function<int()> const& block) {
    // The block's own result is not looked at here. A block that returns 0 has to come out of
    // constructFcn as an exception to be counted as a failure.
    try {
        cc.constructFcn(fcn, block);
        return 1;
    } catch (...) {
        // Has to run inside the handler, since it reads the active exception; it makes the message
        // available to Ublk_getLastError.
        KIV::setErrorInfoFromActiveException_internal();
        return 0;
    }
}

TEST_F(HostTest, CBlockBuildsThroughTheEntries) {
    HostCodeCtor cc(host.facade());
    CBlockReport report{};
    ASSERT_EQ(runBlock(cc, host.fcn(), [&] { return cblock_construct(&cc, &report); }), 1) << Ublk_getLastError();
    EXPECT_EQ(report.numInputs, 2);
    EXPECT_EQ(report.numOutputs, 1);
    EXPECT_EQ(report.rounding, FXP_ROUND_FLOOR);
    EXPECT_EQ(report.overflow, FXP_OVERFLOW_SATURATE);
    EXPECT_TRUE(report.previousUse);
    EXPECT_EQ(report.roundingWhileOff, FXP_ROUND_ZERO);
    // The block set floor, switched the modes off, set zero and switched them on again, so zero is
    // the saved mode that comes into force.
    EXPECT_EQ(host.facade()->roundingMode(), FXP_ROUND_ZERO) << "switching back on restores the saved modes";
    EXPECT_EQ(host.print(),
              "function f(double u1, int32 u2) -> (double y1)\n{\n  // written in C\n  // done\n}\n");
}

TEST_F(HostTest, CBlockFailureReachesTheHost) {
    HostCodeCtor cc(host.facade());
    EXPECT_EQ(runBlock(cc, host.fcn(), [&] { return cblock_bad_overflow(&cc); }), 0);
    // The text of the failed check behind the refused mode; it survives the trip through the C
    // block and the host's exception.
    EXPECT_STREQ(Ublk_getLastError(), "false");
    EXPECT_EQ(cc.numControlStructures(), 0u);
}

TEST_F(HostTest, CBlockNamesTypes) {
    HostCodeCtor cc(host.facade());
    // The type constructors take no block handle, so the context to create types in is made active
    // around the call.
    KIV::ContextActivator context(&host.context());
    CBlockTypes types{};
    ASSERT_EQ(runBlock(cc, host.fcn(), [&] { return cblock_types(&types); }), 1) << Ublk_getLastError();
    EXPECT_STREQ(types.fixpt, "sfix16_En15");
    EXPECT_STREQ(types.matrix, "double[2x3]");
    EXPECT_STREQ(types.enumeration, "Color");
    EXPECT_EQ(types.isMatrix, 1);
    // width is the total number of elements, 2 * 3 = 6.
    EXPECT_EQ(types.dims.width, 6);
    ASSERT_EQ(types.dims.numDims, 2);
    EXPECT_EQ(types.dims.dims[0], 2);
    EXPECT_EQ(types.dims.dims[1], 3);
    // Color has three constants and Switch has one, yet the comparison yields 1.
    EXPECT_EQ(types.enumsEqual, 1);
}

TEST_F(HostTest, CBlockGeneratesAFunctionOutOfLineAndInline) {
    HostCodeCtor cc(host.facade());
    KIV::ContextActivator context(&host.context());
    ASSERT_EQ(runBlock(cc, host.fcn(), [&] { return cblock_generate(&cc, 0); }), 1) << Ublk_getLastError();
    // tmp takes the result of the out-of-line call. The inline version leaves no call: x is
    // replaced by u1, and tmp_1 holds the sum. Both are assigned to y1, in that order.
    EXPECT_EQ(host.print(),
              "function f(double u1, int32 u2) -> (double y1)\n{\n  tmp = twice_wrapfloor_double_double(u1);\n"
              "  y1 = tmp;\n  tmp_1 = u1 + u1;\n  y1 = tmp_1;\n}\n");
    // The out-of-line call also adds a function to the module, found by the name that appears in
    // the printed call.
    CG::Symbol* s = host.module()->lookupLocal(cg_string_create(host.ctx(), "twice_wrapfloor_double_double"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(host.print(CG::Fcn::cast(CG::cg_const(s))),
              "function twice_wrapfloor_double_double(double x) -> (double y)\n{\n  y = x + x;\n}\n");
}

TEST_F(HostTest, CBlockGeneratorFailureReachesTheHost) {
    HostCodeCtor cc(host.facade());
    KIV::ContextActivator context(&host.context());
    EXPECT_EQ(runBlock(cc, host.fcn(), [&] { return cblock_generate(&cc, 1); }), 0);
    // The generator's own message must arrive unchanged, not be replaced by that of an outer
    // entry.
    EXPECT_STREQ(Ublk_getLastError(), "twice: refused");
    EXPECT_EQ(cc.numControlStructures(), 0u);
}

TEST_F(HostTest, CBlockNullHandlesFailCleanly) { EXPECT_EQ(cblock_null_handles(), 0) << Ublk_getLastError(); }

}  // namespace
