// The test host: an IR context with a module and one function, a facade on
// it, a code-generation context over a small data-type table and a host code
// constructor that is not built-in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/codeconstructor_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/value_impl.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"

namespace testhost {

// Host data-type ids of the test table.
// Id 9 names no type; id 10, the type of constant shift amounts and range
// bounds, is int32.
enum DataTypeId {
    DT_DOUBLE = 0,
    DT_SINGLE,
    DT_INT8,
    DT_UINT8,
    DT_INT16,
    DT_UINT16,
    DT_INT32,
    DT_UINT32,
    DT_BOOLEAN,
    DT_AMOUNT = 10
};

class TestCodeGenContext : public KIV::CodeGenContext {
public:
    explicit TestCodeGenContext(CG_Ctx* ctx) : fCtx(ctx) {}
    CG::Type* typeForDataTypeId(int id) override;
    void registerHeaderFile(char const* header) override { fHeaders.push_back(header ? header : ""); }
    std::vector<std::string> const& headers() const { return fHeaders; }

private:
    CG_Ctx* fCtx;
    std::vector<std::string> fHeaders;
};

// A block's code constructor as a host makes it: inputs and outputs are the
// function's parameters.
class HostCodeCtor : public KIV::Ublk_CodeCtor_Impl {
public:
    HostCodeCtor(CG::FixptConstructionFacade* facade, bool recursive = false, int apiRev = 1, int interfaceVersion = 2)
        : Ublk_CodeCtor_Impl(nullptr, facade, facade->fcn()->fcnScope(), recursive, apiRev, interfaceVersion) {}
    bool isBuiltinConstruction() const override { return false; }
    KIV::Ublk_Value_Impl input(int index) override;
    KIV::Ublk_Reference_Impl getOutput(int index) override;
    int numInputs() const override { return static_cast<int>(facade()->fcn()->numInputs()); }
    int numOutputs() const override { return static_cast<int>(facade()->fcn()->numOutputs()); }
};

// Context, module scope and the function
//   function f(double u1, int32 u2) -> (double y1)
// with a facade on it.
class TestHost {
public:
    TestHost();
    ~TestHost();
    TestHost(TestHost const&) = delete;
    TestHost& operator=(TestHost const&) = delete;

    CG_Ctx* ctx() const { return fCtx; }
    CG::Scope* module() const { return fModule; }
    CG::Fcn* fcn() const { return fFcn; }
    CG::FixptConstructionFacade* facade() const { return fFacade; }
    TestCodeGenContext& context() { return fContext; }

    // Another function in the module, with no parameters.
    CG::Fcn* addFcn(char const* name);

    // Runs the size-propagation pass over every function of the module and
    // adds a test failure, with the failed check and the function's print,
    // when it raises.  The pass rewrites the functions: call it after the
    // test's own assertions on them.  Nothing is run after
    // skipPropagation(), which a test building an ill-formed function on
    // purpose calls (with a comment saying what is ill-formed).
    void expectPropagates();
    void skipPropagation() { fPropagate = false; }
    std::string print() const { return CG::printFcn(fFcn); }
    std::string print(CG::Fcn* f) const { return CG::printFcn(f); }

private:
    CG_Ctx* fCtx;
    CG::Scope* fModule;
    CG::Fcn* fFcn;
    CG::FixptConstructionFacade* fFacade;
    TestCodeGenContext fContext;
    bool fPropagate = true;
};

// Clears the last error and checks that the process-wide pointers are
// back to null after each test; then, unless the test failed, the functions
// it built must propagate (host.expectPropagates()).
class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TestHost host;
};

}  // namespace testhost
