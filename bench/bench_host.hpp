// The host side the construction and propagation benchmarks share: a
// code-generation context of the data-type ids the blocks use, and the
// block's code constructor, whose inputs and outputs are the parameters of
// the function being built.
#pragma once

#include <initializer_list>
#include <memory>

#include "kiv/codeconstructor_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/value_impl.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace bench {

enum { DT_DOUBLE = 0, DT_SINGLE = 1, DT_INT32 = 6, DT_AMOUNT = 10 };

class BenchContext : public KIV::CodeGenContext {
public:
    explicit BenchContext(CG_Ctx* ctx) : fCtx(ctx) {}
    CG::Type* typeForDataTypeId(int id) override {
        switch (id) {
            case DT_DOUBLE: return cg_ctx_type(fCtx, CG::CG_DOUBLE);
            case DT_SINGLE: return cg_ctx_type(fCtx, CG::CG_SINGLE);
            case DT_INT32:
            case DT_AMOUNT: return cg_ctx_type(fCtx, CG::CG_INT32);
            default: return nullptr;
        }
    }
    void registerHeaderFile(char const*) override {}

private:
    CG_Ctx* fCtx;
};

class BenchCodeCtor : public KIV::Ublk_CodeCtor_Impl {
public:
    explicit BenchCodeCtor(CG::FixptConstructionFacade* facade)
        : Ublk_CodeCtor_Impl(nullptr, facade, facade->fcn()->fcnScope(), false, 1, 2) {}
    bool isBuiltinConstruction() const override { return false; }
    KIV::Ublk_Value_Impl input(int index) override {
        CG::Fcn* f = facade()->fcn();
        if (index < 0 || index >= numInputs())
            client_assertion_failed("bench\\host", __LINE__, "input index out of range");
        // an input's value is the read of its parameter
        return KIV::Ublk_Value_Impl(facade()->derefE(facade()->varE(f->input(static_cast<unsigned>(index)))));
    }
    KIV::Ublk_Reference_Impl getOutput(int index) override {
        CG::Fcn* f = facade()->fcn();
        if (index < 0 || index >= numOutputs())
            client_assertion_failed("bench\\host", __LINE__, "output index out of range");
        return KIV::Ublk_Reference_Impl(f->output(static_cast<unsigned>(index)), this);
    }
    int numInputs() const override { return static_cast<int>(facade()->fcn()->numInputs()); }
    int numOutputs() const override { return static_cast<int>(facade()->fcn()->numOutputs()); }
};

// A context with the empty function f(double inputs...) -> (double y) in a
// module of its own, the facade that builds it and the host context.
struct Host {
    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = nullptr;
    CG::Fcn* fcn = nullptr;
    std::unique_ptr<CG::FixptConstructionFacade> facade;
    std::unique_ptr<BenchContext> context;

    explicit Host(std::initializer_list<char const*> inputs) {
        module = ctx->createScope(nullptr);
        fcn = CG::cg_fcn_create_start2(module, "f");
        for (char const* name : inputs) CG::cg_fcn_create_add_input(fcn, name, cg_ctx_type(ctx, CG::CG_DOUBLE));
        CG::cg_fcn_create_add_output(fcn, "y", cg_ctx_type(ctx, CG::CG_DOUBLE));
        CG::cg_fcn_create_end(fcn);
        facade = std::make_unique<CG::FixptConstructionFacade>(fcn, nullptr, nullptr);
        context = std::make_unique<BenchContext>(ctx);
    }
    ~Host() {
        facade.reset();
        cg_ctx_destroy(ctx);
    }
    Host(Host const&) = delete;
    Host& operator=(Host const&) = delete;
};

}  // namespace bench
