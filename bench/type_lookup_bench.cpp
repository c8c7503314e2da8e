// The cost of finding a type that exists: the size-propagation pass turns
// a type description into an IR type at least once per node, so asking
// for a 3-by-4 matrix, a pointer to it or a fixed-point type again must
// cost tens of nanoseconds.
//
// Each benchmark asks for the same type over and over in a context that
// already holds N other types (matrices of other sizes), so that the lookup
// runs in a table of realistic size; BM_FindMatrixAmong asks in turn for
// 1024 different matrices of such a table, which the caches do not all
// hold at once.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/cg_ir.hpp"
#include "platform/cg_type_api.hpp"

namespace {

// A context with n matrices of double besides the ones asked for.
struct Types {
    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Type* dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
    CG::TypeFactory moduleTypes{module};

    explicit Types(int64_t n) {
        CG::TypeFactory f(ctx);
        for (int64_t i = 0; i < n; ++i) {
            CG::Size64 const d[] = {CG::Size64(5 + i % 1000), CG::Size64(5 + i / 1000)};
            f.matrixType(dbl, d, 2, true, nullptr);
        }
    }
    ~Types() { cg_ctx_destroy(ctx); }
    Types(Types const&) = delete;
    Types& operator=(Types const&) = delete;
};

CG::Size64 const k34[] = {CG::Size64(3), CG::Size64(4)};

// Through a factory of another scope than the one that made it: one object.
void BM_FindMatrix(benchmark::State& state) {
    Types t(state.range(0));
    CG::Type* made = CG::TypeFactory(t.ctx).matrixType(t.dbl, k34, 2, true, nullptr);
    for (auto _ : state) {
        CG::Type* m = t.moduleTypes.matrixType(t.dbl, k34, 2, true, nullptr);
        benchmark::DoNotOptimize(m);
    }
    if (t.moduleTypes.matrixType(t.dbl, k34, 2, true, nullptr) != made) state.SkipWithError("not uniqued");
}

// The same from symbolic sizes already at hand, as the pass has them.
void BM_FindMatrixOfSymbolicSizes(benchmark::State& state) {
    Types t(state.range(0));
    CG::SymbolicSizeFactory sizes(t.ctx);
    CG::SymbolicSize* dims[] = {sizes.size64(3), sizes.size64(4)};
    for (auto _ : state) {
        CG::Type* m = t.moduleTypes.customStaticMatrixType(t.dbl, dims, 2, true, nullptr, false, false);
        benchmark::DoNotOptimize(m);
    }
}

void BM_FindPointer(benchmark::State& state) {
    Types t(state.range(0));
    CG::Type* m = t.moduleTypes.matrixType(t.dbl, k34, 2, true, nullptr);
    for (auto _ : state) {
        CG::Type* p = cg_type_pointer_create(t.ctx, nullptr, t.module, m);
        benchmark::DoNotOptimize(p);
    }
}

void BM_FindFixedPoint(benchmark::State& state) {
    Types t(state.range(0));
    fxpDataTypeProp const prop{FXP_DT_FIXED, 1, 16, -7, 1.0, 0.0};
    for (auto _ : state) {
        CG::Type* f = cg_type_fixed_point_create_from_dtprop(t.ctx, nullptr, t.module, &prop);
        benchmark::DoNotOptimize(f);
    }
}

void BM_FindMatrixAmong(benchmark::State& state) {
    Types t(state.range(0));
    std::vector<CG::Size64> wanted;
    for (int64_t i = 0; i < 1024; ++i) {
        int64_t const k = i * (state.range(0) / 1024);
        wanted.push_back(CG::Size64(5 + k % 1000));
        wanted.push_back(CG::Size64(5 + k / 1000));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        CG::Type* m = t.moduleTypes.matrixType(t.dbl, &wanted[2 * i], 2, true, nullptr);
        benchmark::DoNotOptimize(m);
        i = (i + 1) & 1023;
    }
}

}  // namespace

BENCHMARK(BM_FindMatrix)->Arg(0)->Arg(100000);
BENCHMARK(BM_FindMatrixOfSymbolicSizes)->Arg(0)->Arg(100000);
BENCHMARK(BM_FindPointer)->Arg(0)->Arg(100000);
BENCHMARK(BM_FindFixedPoint)->Arg(0)->Arg(100000);
BENCHMARK(BM_FindMatrixAmong)->Arg(100000);

BENCHMARK_MAIN();
