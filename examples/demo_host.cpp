// A small host: it declares the step function of a filter, runs the C block
// inside a construction of that function, lets a short fragment close the
// step, and prints the finished functions (the step and the helper function
// the block generates) twice: as plain code, then with every expression's
// type and every operator's math modes.  What the block prints with
// Ublk_prettyPrint_V comes first.
#include <cstdio>
#include <iostream>

#include "demo_block.h"
#include "kiv/codeconstructor_impl.hpp"
#include "kiv/error_reporting.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/value_impl.hpp"
#include "kiv/version.h"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "platform/cg_type_api.hpp"

namespace {

// The host's data-type table:
//   0 double, 6 int32, 8 boolean, 10 int32 (shift amounts and range bounds),
//   11 the structure FilterState { sfix16_En15 last; sfix16_En15 peak;
//      int32 count; },
//   12 the enumeration FilterMode { FILTER_BYPASS, FILTER_AVERAGE,
//      FILTER_HOLD }.
// Each type is made once, on first request.
class DemoContext : public KIV::CodeGenContext {
public:
    explicit DemoContext(CG_Ctx* ctx) : fCtx(ctx) {}
    CG::Type* typeForDataTypeId(int id) override {
        switch (id) {
            case 0: return cg_ctx_type(fCtx, CG::CG_DOUBLE);
            case 6:
            case 10: return cg_ctx_type(fCtx, CG::CG_INT32);
            case 8: return cg_ctx_type(fCtx, CG::CG_BOOLEAN);
            case 11: return filterState();
            case 12: return filterMode();
            default: return nullptr;
        }
    }
    void registerHeaderFile(char const*) override {}

    // The samples: a signed 16-bit fraction.
    CG::Type* sample() {
        fxpDataTypeProp const q15 = {FXP_DT_FIXED, 1, 16, -15, 1.0, 0.0};
        return cg_type_fixed_point_create_from_dtprop(fCtx, nullptr, nullptr, &q15);
    }
    CG::Type* filterState() {
        if (!fFilterState) {
            CG::StructTypeBuilder b = CG::TypeFactory(fCtx).structTypeBuilder();
            b.addField("last", sample());
            b.addField("peak", sample());
            b.addField("count", cg_ctx_type(fCtx, CG::CG_INT32));
            fFilterState = b.create("FilterState");
        }
        return fFilterState;
    }
    CG::Type* filterMode() {
        if (!fFilterMode) {
            char const* const names[] = {"FILTER_BYPASS", "FILTER_AVERAGE", "FILTER_HOLD"};
            CG::EnumTypeElement elements[3] = {{nullptr, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}};
            CG::EnumTypeElement const* list[3];
            for (int i = 0; i < 3; ++i) {
                elements[i] = CG::EnumTypeElement(cg_string_create(fCtx, names[i]), i, i);
                list[i] = &elements[i];
            }
            fFilterMode = CG::TypeFactory(fCtx).enumType(list, 3, cg_string_create(fCtx, "FilterMode"), nullptr,
                                                         false, 0);
        }
        return fFilterMode;
    }

private:
    CG_Ctx* fCtx;
    CG::Type* fFilterState = nullptr;
    CG::Type* fFilterMode = nullptr;
};

// The block's code constructor: its inputs and outputs are the parameters
// of the function being built.
class DemoCodeCtor : public KIV::Ublk_CodeCtor_Impl {
public:
    explicit DemoCodeCtor(CG::FixptConstructionFacade* facade)
        : Ublk_CodeCtor_Impl(nullptr, facade, facade->fcn()->fcnScope(), false, UBLK_API_REV,
                             UBLK_INTERFACE_VERSION) {}
    bool isBuiltinConstruction() const override { return false; }
    KIV::Ublk_Value_Impl input(int index) override {
        CG::Fcn* f = facade()->fcn();
        if (index < 0 || index >= numInputs())
            client_assertion_failed("examples\\demo_host", __LINE__, "input index out of range");
        // an input's value is the read of its parameter
        return KIV::Ublk_Value_Impl(facade()->derefE(facade()->varE(f->input(static_cast<unsigned>(index)))));
    }
    KIV::Ublk_Reference_Impl getOutput(int index) override {
        CG::Fcn* f = facade()->fcn();
        if (index < 0 || index >= numOutputs())
            client_assertion_failed("examples\\demo_host", __LINE__, "output index out of range");
        return KIV::Ublk_Reference_Impl(f->output(static_cast<unsigned>(index)), this);
    }
    int numInputs() const override { return static_cast<int>(facade()->fcn()->numInputs()); }
    int numOutputs() const override { return static_cast<int>(facade()->fcn()->numOutputs()); }
};

// Runs the block inside a construction of the facade's function, then a
// fragment that closes the step; false with the last error set when either
// fails.
bool buildStep(CG::FixptConstructionFacade& facade, DemoContext& context) {
    {
        KIV::ContextActivator active(&context);
        DemoCodeCtor cc(&facade);
        try {
            cc.constructFcn(facade.fcn(), [&cc] { return filter_block_construct(&cc); });
        } catch (...) {
            KIV::setErrorInfoFromActiveException_internal();
            return false;
        }
    }
    Ublk_CodeCtor* frag = Ublk_create_FragmentCtor_Impl(nullptr, &facade, &context, facade.cfg()->endEdge(),
                                                        UBLK_API_REV, UBLK_INTERFACE_VERSION);
    bool ok = frag && Ublk_Block_comment_c(frag, "end of step");
    Ublk_Block_dtor(frag);
    return ok;
}

// Every function of the module that has a body, in the order they were
// declared, a blank line between two.
void printFunctions(CG::Scope* module, CG::PrintMode mode) {
    bool first = true;
    for (CG::Symbol* s = module->firstSymbol(); s; s = s->next()) {
        CG::Fcn* f = CG::Fcn::cast(s->constant());
        if (!f || !f->cfg()) continue;
        if (!first) std::printf("\n");
        std::fputs(CG::printFcn(f, true, mode).c_str(), stdout);
        first = false;
    }
}

}  // namespace

int main() {
    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    DemoContext context(ctx);

    //   moving_average_step(sfix16_En15[4] u, FilterMode mode)
    //       -> (sfix16_En15 y, FilterState state)
    CG::Fcn* fcn = CG::cg_fcn_create_start2(module, "moving_average_step");
    CG::cg_fcn_create_add_input(fcn, "u", CG::TypeFactory(ctx).colMajorVectorType(context.sample(), 4, nullptr));
    CG::cg_fcn_create_add_input(fcn, "mode", context.filterMode());
    CG::cg_fcn_create_add_output(fcn, "y", context.sample());
    CG::cg_fcn_create_add_output(fcn, "state", context.filterState());
    CG::cg_fcn_create_end(fcn);

    std::printf("ovcgir-construct %s\n\n", libovcgir_construct_version);
    // The library prints nothing of its own: what a block shows with
    // Ublk_prettyPrint_V goes to the stream the host sets (none by default),
    // here standard output, which std::cout shares with printf.
    std::printf("// what the block shows with Ublk_prettyPrint_V\n");
    cg_pp_set_stream(&std::cout);
    int status = 0;
    {
        CG::FixptConstructionFacade facade(fcn, nullptr, nullptr);
        bool built = buildStep(facade, context);
        cg_pp_set_stream(nullptr);
        if (built) {
            std::printf("\n// the functions built: the step, then the helper the block generated\n");
            printFunctions(module, CG::PrintMode::Plain);
            std::printf("\n// the same with every expression's type and every operator's math modes\n");
            printFunctions(module, CG::PrintMode::Typed);
        } else {
            char const* error = Ublk_getLastError();
            std::fprintf(stderr, "the block failed: %s\n", error ? error : "(no message)");
            status = 1;
        }
    }
    cg_ctx_destroy(ctx);
    return status;
}
