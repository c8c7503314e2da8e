// A small host: it declares the step function of a filter, runs the C block
// inside a construction of that function, lets a short fragment close the
// step, and prints the finished functions (the step and the helper function
// the block generates) twice: as plain code, then with every expression's
// type and every operator's math modes.  What the block prints with
// Ublk_prettyPrint_V comes first.
//
// After construction the host runs the size-propagation pass: over the step
// and, to show what it does with matrices, over a small function of double
// matrices that a second block builds, printing it typed before and after.
// Last, taint mode diagnoses a third block that makes a deliberate shape
// mistake, in a module of its own so that the rest stays sound: the host
// attaches the block's path to the statements it built, and prints what
// the diagnosis finds for each tainted statement.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "demo_block.h"
#include "kiv/codeconstructor_impl.hpp"
#include "kiv/error_reporting.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/value_impl.hpp"
#include "kiv/version.h"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "platform/cg_tags.hpp"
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

// Runs a block inside a construction of the facade's function; false with
// the last error set when it fails.
bool runBlock(CG::FixptConstructionFacade& facade, DemoContext& context, int (*block)(Ublk_CodeCtor*)) {
    KIV::ContextActivator active(&context);
    DemoCodeCtor cc(&facade);
    try {
        cc.constructFcn(facade.fcn(), [&cc, block] { return block(&cc); });
    } catch (...) {
        KIV::setErrorInfoFromActiveException_internal();
        return false;
    }
    return true;
}

// Runs the filter block, then a fragment that closes the step; false with
// the last error set when either fails.
bool buildStep(CG::FixptConstructionFacade& facade, DemoContext& context) {
    if (!runBlock(facade, context, filter_block_construct)) return false;
    Ublk_CodeCtor* frag = Ublk_create_FragmentCtor_Impl(nullptr, &facade, &context, facade.cfg()->endEdge(),
                                                        UBLK_API_REV, UBLK_INTERFACE_VERSION);
    bool ok = frag && Ublk_Block_comment_c(frag, "end of step");
    Ublk_Block_dtor(frag);
    return ok;
}

// Every function of the module that has a body, in the order they were
// declared, a blank line between two.
std::string printedFunctions(CG::Scope* module, CG::PrintMode mode) {
    std::string text;
    for (CG::Symbol* s = module->firstSymbol(); s; s = s->next()) {
        CG::Fcn* f = CG::Fcn::cast(s->constant());
        if (!f || !f->cfg()) continue;
        if (!text.empty()) text += "\n";
        text += CG::printFcn(f, true, mode);
    }
    return text;
}

void printFunctions(CG::Scope* module, CG::PrintMode mode) {
    std::fputs(printedFunctions(module, mode).c_str(), stdout);
}

// A module of one function, built by block; null with the error shown when
// the block fails.
CG::Fcn* buildSmall(CG::Fcn* fcn, DemoContext& context, int (*block)(Ublk_CodeCtor*)) {
    CG::FixptConstructionFacade facade(fcn, nullptr, nullptr);
    if (runBlock(facade, context, block)) return fcn;
    char const* error = Ublk_getLastError();
    std::fprintf(stderr, "the block failed: %s\n", error ? error : "(no message)");
    return nullptr;
}

// The size-propagation pass over the step's module, then over a function of
// matrices:
//   shapes(double[1x4] a, double[4x1] b, double s) -> (double p, double[1x4] r)
bool showPass(CG_Ctx* ctx, CG::Scope* stepModule, DemoContext& context) {
    std::string const before = printedFunctions(stepModule, CG::PrintMode::Typed);
    KIVCG::KIVPropagateSizes(stepModule, nullptr);
    std::string const after = printedFunctions(stepModule, CG::PrintMode::Typed);
    if (after == before) {
        std::printf("\n// the size-propagation pass over the step and its helper leaves their typed print as it was\n");
    } else {
        std::printf("\n// the step and its helper typed after the size-propagation pass\n");
        std::fputs(after.c_str(), stdout);
    }

    CG::TypeFactory types(ctx);
    CG::Type* real = cg_ctx_type(ctx, CG::CG_DOUBLE);
    CG::Size64 const row[2] = {CG::Size64(1), CG::Size64(4)};
    CG::Size64 const column[2] = {CG::Size64(4), CG::Size64(1)};
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Fcn* fcn = CG::cg_fcn_create_start2(module, "shapes");
    CG::cg_fcn_create_add_input(fcn, "a", types.colMajorMatrixType(real, row, 2, nullptr));
    CG::cg_fcn_create_add_input(fcn, "b", types.colMajorMatrixType(real, column, 2, nullptr));
    CG::cg_fcn_create_add_input(fcn, "s", real);
    CG::cg_fcn_create_add_output(fcn, "p", real);
    CG::cg_fcn_create_add_output(fcn, "r", types.colMajorMatrixType(real, row, 2, nullptr));
    CG::cg_fcn_create_end(fcn);
    if (!buildSmall(fcn, context, shapes_block_construct)) return false;
    std::printf("\n// a block of matrices: a matrix product and a scalar expanded over a row, before the pass\n");
    std::fputs(CG::printFcn(fcn, true, CG::PrintMode::Typed).c_str(), stdout);
    KIVCG::KIVPropagateSizes(module, nullptr);
    std::printf("\n// after the pass\n");
    std::fputs(CG::printFcn(fcn, true, CG::PrintMode::Typed).c_str(), stdout);
    return true;
}

// Taint mode over a block that assigns a 1-by-4 value, read as 1-by-3, to
// a 1-by-3 local:
//   mistake(double[1x4] a)
// The construction attaches no source locations to nodes, so the host
// gives each statement the block built the block's path in the model.
bool showDiagnosis(CG_Ctx* ctx, DemoContext& context) {
    CG::Size64 const row[2] = {CG::Size64(1), CG::Size64(4)};
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Fcn* fcn = CG::cg_fcn_create_start2(module, "mistake");
    CG::Type* real = cg_ctx_type(ctx, CG::CG_DOUBLE);
    CG::cg_fcn_create_add_input(fcn, "a", CG::TypeFactory(ctx).colMajorMatrixType(real, row, 2, nullptr));
    CG::cg_fcn_create_end(fcn);
    if (!buildSmall(fcn, context, mistake_block_construct)) return false;
    for (CG::StmtIterator it(fcn->cfg()); !it.done(); ++it) CG::addSourceLocationTag(*it, "demo/ShapeMistake");
    std::printf("\n// a block with a shape mistake, built in a module of its own\n");
    std::fputs(CG::printFcn(fcn, true, CG::PrintMode::Typed).c_str(), stdout);
    std::printf("\n// what taint mode finds there, statement by statement\n");
    std::vector<KIVCG::TaintDiagnosis> const found = KIVCG::TaintModuleAndDiagnose(module, nullptr);
    if (found.empty()) std::printf("nothing tainted\n");
    for (KIVCG::TaintDiagnosis const& d : found)
        std::printf("tainted:   %s\nfailed:    %s\nbuilt by:  %s\n", d.code.c_str(), d.condition.c_str(),
                    d.location.empty() ? "|Unknown block|" : d.location.c_str());
    return true;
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
    try {
        if (status == 0 && !(showPass(ctx, module, context) && showDiagnosis(ctx, context))) status = 1;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "the pass failed: %s\n", e.what());
        status = 1;
    }
    cg_ctx_destroy(ctx);
    return status;
}
