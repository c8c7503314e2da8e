// A small host: it builds a function, opens a fragment at its end edge, lets
// the C block describe its code there, and prints the function and the
// values the block had printed.
#include <cstdio>
#include <sstream>

#include "demo_block.h"
#include "kiv/codeconstructor_impl.hpp"
#include "kiv/version.h"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"

namespace {

// The host's data-type table: id 0 double, 1 single, 8 boolean, 11 the
// structure AverageState { double sum; int32 count; }.
class DemoContext : public KIV::CodeGenContext {
public:
    explicit DemoContext(CG_Ctx* ctx) : fCtx(ctx) {}
    CG::Type* typeForDataTypeId(int id) override {
        switch (id) {
            case 0: return cg_ctx_type(fCtx, CG::CG_DOUBLE);
            case 1: return cg_ctx_type(fCtx, CG::CG_SINGLE);
            case 8: return cg_ctx_type(fCtx, CG::CG_BOOLEAN);
            case 11: return averageState();
            default: return nullptr;
        }
    }
    void registerHeaderFile(char const*) override {}

private:
    CG::Type* averageState() {
        if (!fAverageState) {
            CG::StructTypeBuilder b = CG::TypeFactory(fCtx).structTypeBuilder();
            b.addField("sum", cg_ctx_type(fCtx, CG::CG_DOUBLE));
            b.addField("count", cg_ctx_type(fCtx, CG::CG_INT32));
            fAverageState = b.create("AverageState");
        }
        return fAverageState;
    }
    CG_Ctx* fCtx;
    CG::Type* fAverageState = nullptr;
};

}  // namespace

int main() {
    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Type* dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);

    CG::Fcn* fcn = CG::cg_fcn_create_start2(module, "moving_average_step");
    CG::cg_fcn_create_add_input(fcn, "u", dbl);
    CG::cg_fcn_create_add_output(fcn, "y", dbl);
    CG::cg_fcn_create_end(fcn);

    int status = 0;
    // the block has values printed; the host collects them and shows them
    // after the function
    std::ostringstream values;
    cg_pp_set_stream(&values);
    {
        CG::FixptConstructionFacade facade(fcn, nullptr, nullptr);
        DemoContext context(ctx);
        // the host's own code first, then the block's fragment before the end
        facade.cfg()->insertStmt(facade.cfg()->endEdge(), facade.commentS("host: begin step"));
        Ublk_CodeCtor* frag = Ublk_create_FragmentCtor_Impl(nullptr, &facade, &context, facade.cfg()->endEdge(),
                                                            UBLK_API_REV, UBLK_INTERFACE_VERSION);
        if (!frag) {
            std::fprintf(stderr, "fragment refused: %s\n", Ublk_getLastError());
            status = 1;
        } else {
            if (!demo_block_construct(frag)) {
                std::fprintf(stderr, "block failed: %s\n", Ublk_getLastError());
                status = 1;
            }
            Ublk_Block_dtor(frag);
        }
        std::printf("ovcgir-construct %s (built %s)\n\n", libovcgir_construct_version, libovcgir_construct_build_date);
        std::fputs(CG::printFcn(fcn).c_str(), stdout);
    }
    cg_pp_set_stream(nullptr);
    std::printf("\nvalues the block built:\n%s", values.str().c_str());
    cg_ctx_destroy(ctx);
    return status;
}
