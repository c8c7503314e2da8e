// A host code constructor that is active, under the test host's
// code-generation context, for the whole test; with the types that the
// constant and value suites build on.
#pragma once

#include "support/failure.hpp"
#include "support/handles.hpp"
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kiv/constant_impl.hpp"
#include "kiv/type_impl.hpp"
#include "kiv/value_impl.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_print.hpp"
#include "support/test_host.hpp"

namespace valuetest {

using KIV::Ublk_Constant_Impl;
using KIV::Ublk_Type_Impl;
using KIV::Ublk_Value_Impl;

using testhost::Failure;
using testhost::failureOf;
using testhost::ProxyPtr;
using testhost::ReferencePtr;
using testhost::TypePtr;
using testhost::ValuePtr;

class ValueFixture : public testhost::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        active.emplace(&cc);
        context.emplace(&host.context());
    }
    void TearDown() override {
        context.reset();
        active.reset();
        HostTest::TearDown();
    }

    CG_Ctx* ctx() const { return host.ctx(); }
    CG::Type* builtin(int id) const { return cg_ctx_type(host.ctx(), id); }
    Ublk_Type_Impl type(int id) const { return Ublk_Type_Impl(builtin(id)); }
    Ublk_Type_Impl dbl() const { return type(CG::CG_DOUBLE); }
    Ublk_Type_Impl fixpt(int wordLength, int fractionBits, bool isSigned = true) const {
        fxpDataTypeProp p{FXP_DT_FIXED, isSigned ? 1 : 0, wordLength, -fractionBits, 1.0, 0.0};
        return Ublk_Type_Impl(&p);
    }
    Ublk_Type_Impl structure() const {
        CG::StructTypeBuilder b = CG::TypeFactory(host.ctx()).structTypeBuilder();
        b.addField("a", builtin(CG::CG_INT8));
        return Ublk_Type_Impl(b.create("S"));
    }
    // RED = 1, WARM = 4, HOT = 4: two elements of one value
    Ublk_Type_Impl color() const {
        KIV::EnumConstant const e[] = {{"RED", 1}, {"WARM", 4}, {"HOT", 4}};
        return Ublk_Type_Impl("Color", e, 3);
    }
    // N-by-3 doubles, N a named size
    Ublk_Type_Impl symbolic(bool dynamic = false) const {
        CG::SymbolicSizeFactory sf(host.ctx());
        CG::SymbolicSize* dims[] = {sf.idSize("N", 1, 8), sf.size64(3)};
        bool dyn[] = {dynamic, false};
        CG::TypeFactory tf(host.ctx());
        return Ublk_Type_Impl(dynamic ? tf.customDynamicMatrixType(builtin(CG::CG_DOUBLE), dims, dyn, 2, true, nullptr,
                                                                   false, false)
                                      : tf.customStaticMatrixType(builtin(CG::CG_DOUBLE), dims, 2, true, nullptr,
                                                                  false, false));
    }

    // The printed expression of a value and the printed name of its type.
    // Printing takes the expression for a consumer, as any use does.
    static std::string print(Ublk_Value_Impl const& v) { return CG::printExpr(v.getExpr()); }
    static std::string typeName(Ublk_Value_Impl const& v) { return v.type().name(); }

    testhost::HostCodeCtor cc{host.facade()};
    std::optional<KIV::CodeCtorActivator> active;
    std::optional<KIV::ContextActivator> context;
};

}  // namespace valuetest
