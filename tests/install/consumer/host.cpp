// A host that opens a fragment at the end of a function and prints it.
#include <cstdio>

#include <kiv/codeconstructor_impl.hpp>
#include <platform/cg_facade.hpp>
#include <platform/cg_print.hpp>
#include <ublk/ublk.h>

// Defined in C, so it needs C linkage here for the names to match at link time.
extern "C" int consumer_block(Ublk_CodeCtor* cc);

namespace {
struct Context : KIV::CodeGenContext {
    CG::Type* typeForDataTypeId(int) override { return nullptr; }
    void registerHeaderFile(char const*) override {}
};
}  // namespace

int main() {
    CG_Ctx* ctx = cg_ctx_create();
    CG::Fcn* f = CG::cg_fcn_create_start2(ctx->createScope(nullptr), "step");
    CG::cg_fcn_create_end(f);
    int ok = 0;
    {
        CG::FixptConstructionFacade facade(f, nullptr, nullptr);
        Context context;
        // The fragment inserts at the end edge of f's flow graph, so what the block adds comes at
        // the end of the function.
        Ublk_CodeCtor* frag = Ublk_create_FragmentCtor_Impl(nullptr, &facade, &context, f->cfg()->endEdge(),
                                                            UBLK_API_REV, UBLK_INTERFACE_VERSION);
        ok = frag && consumer_block(frag);
        // Runs even when creation returned null, and before facade and context, which the fragment
        // was given, leave scope.
        Ublk_Block_dtor(frag);
    }
    // f was made in a scope of ctx, so it has to be printed before ctx is destroyed.
    std::fputs(CG::printFcn(f).c_str(), stdout);
    cg_ctx_destroy(ctx);
    return ok ? 0 : 1;
}
