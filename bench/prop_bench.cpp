// The cost of size propagation over a function built through the C entry
// points, N statements long:
//
// BM_PropagateBroadcast, statement k:
//   t = (A + s) * M;
// with A and M 3-by-4 matrices and s a scalar read afresh: the sum applies
// the scalar to every element and takes A's shape, the product reconciles
// two matrices.  This is the nearest the elementwise rules come to adding a
// 1-by-4 row to a 3-by-4 matrix and multiplying by a 3-by-1 column: a
// matrix meets another matrix only at its own element count (one of fewer
// dimensions is reshaped), a scalar meets any shape.  (Through the C
// entries a 3-by-4 matrix plus a vector of 12 is left untyped by the
// construction's type checker, and the assignment then takes the sum for a
// scalar, which the pass refuses.)
//
// BM_PropagateMix, statement k, in turn:
//   c = cat(1, A, A * A(2, 3));              a subscript, a concatenation
//   f = single(A) + single(B(k % 12));       casts, a subscript of a vector
//   e = D * D(1) + double(e(0));             dynamic vectors
// with B a vector of 12 and D and e vectors of at most 12 elements.
//
// Each iteration builds the function in a context of its own (untimed) and
// times KIVCG::KIVPropagateSizes over the module alone.  The operator nodes
// are counted in the graph before the pass: every expression node but the
// leaves (variables, constants), the reads of variables and the assignments.
// ns_per_op divides the pass's time by them; ns_per_node by all nodes of
// the graph, statements included.
//
// "--memory N" prints what the pass itself takes on each function of N
// statements: the scratch pool's reserve at the end of the pass (it only
// grows) and its peak in use, and the growth of the context's pool (the
// nodes and types the rewrites add), each per node of the graph.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench_host.hpp"
#include "bench_support.hpp"
#include "kiv/codeconstructor_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/value_impl.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "ublk/ublk.h"

namespace {

using bench::BenchCodeCtor;
using bench::BenchContext;
using bench::Host;
using bench::DT_DOUBLE;
using bench::DT_SINGLE;

// Handles the C entries give back, released in reverse order.
class Handles {
public:
    ~Handles() {
        for (int i = fCount; i-- > 0;) fDtor[i](fHandle[i]);
    }
    Ublk_Type* keep(Ublk_Type* t) {
        return add(t, [](void* p) { Ublk_Type_dtor(static_cast<Ublk_Type*>(p)); });
    }
    Ublk_Value* keep(Ublk_Value* v) {
        return add(v, [](void* p) { Ublk_Value_dtor(static_cast<Ublk_Value*>(p)); });
    }
    Ublk_Constant* keep(Ublk_Constant* c) {
        return add(c, [](void* p) { Ublk_Constant_dtor(static_cast<Ublk_Constant*>(p)); });
    }
    Ublk_Reference* keep(Ublk_Reference* r) {
        return add(r, [](void* p) { Ublk_Reference_dtor(static_cast<Ublk_Reference*>(p)); });
    }
    bool ok() const { return fOk; }

private:
    template <class T>
    T* add(T* h, void (*dtor)(void*)) {
        if (!h || fCount == kMax) {
            fOk = false;
            return h;
        }
        fHandle[fCount] = h;
        fDtor[fCount++] = dtor;
        return h;
    }
    static constexpr int kMax = 32;
    void* fHandle[kMax] = {};
    void (*fDtor[kMax])(void*) = {};
    int fCount = 0;
    bool fOk = true;
};

// The places every statement uses, made once per function.
struct Places {
    Handles h;
    Ublk_Type* dbl;
    Ublk_Type* sgl;
    Ublk_Type* m34;
    Ublk_Type* m34s;
    Ublk_Type* m38;
    Ublk_Type* v12;
    Ublk_Type* d12;
    Ublk_Reference* a;
    Ublk_Reference* b;
    Ublk_Reference* m;
    Ublk_Reference* d;
    Ublk_Reference* t;
    Ublk_Reference* c;
    Ublk_Reference* f;
    Ublk_Reference* e;

    explicit Places(Ublk_CodeCtor* cc)
        : dbl(h.keep(Ublk_Type_ctor_DT(DT_DOUBLE))),
          sgl(h.keep(Ublk_Type_ctor_DT(DT_SINGLE))),
          m34(h.keep(Ublk_matrixOf_T_sz_sz_DM(dbl, 3, 4, FIXED_DIMS_MODE))),
          m34s(h.keep(Ublk_matrixOf_T_sz_sz_DM(sgl, 3, 4, FIXED_DIMS_MODE))),
          m38(h.keep(Ublk_matrixOf_T_sz_sz_DM(dbl, 3, 8, FIXED_DIMS_MODE))),
          v12(h.keep(Ublk_vectorOf_T_sz_DM(dbl, 12, FIXED_DIMS_MODE))),
          d12(h.keep(Ublk_vectorOf_T_sz_DM(dbl, 12, VARIABLE_DIMS_MODE))),
          a(h.keep(Ublk_Block_createLocal_T_c(cc, m34, "A"))),
          b(h.keep(Ublk_Block_createLocal_T_c(cc, v12, "B"))),
          m(h.keep(Ublk_Block_createLocal_T_c(cc, m34, "M"))),
          d(h.keep(Ublk_Block_createLocal_T_c(cc, d12, "D"))),
          t(h.keep(Ublk_Block_createLocal_T_c(cc, m34, "t"))),
          c(h.keep(Ublk_Block_createLocal_T_c(cc, m38, "c"))),
          f(h.keep(Ublk_Block_createLocal_T_c(cc, m34s, "f"))),
          e(h.keep(Ublk_Block_createLocal_T_c(cc, d12, "e"))) {}
};

// t = (A + s) * M
bool broadcastStatement(Ublk_CodeCtor* cc, Places const& p) {
    Handles h;
    Ublk_Value* a = h.keep(Ublk_Value_ctor_R(p.a));
    Ublk_Value* m = h.keep(Ublk_Value_ctor_R(p.m));
    Ublk_Value* s = h.ok() ? h.keep(Ublk_Block_input_i(cc, 0)) : nullptr;
    Ublk_Value* sum = h.ok() ? h.keep(Ublk_op_plus_V_V(a, s)) : nullptr;
    Ublk_Value* product = h.ok() ? h.keep(Ublk_op_times_V_V(sum, m)) : nullptr;
    return h.ok() && Ublk_Reference_op_assign_V(p.t, product);
}

// c = cat(1, A, A * A(2, 3))
bool catStatement(Places const& p) {
    Handles h;
    Ublk_Constant* two = h.keep(Ublk_Constant_ctor_i(2));
    Ublk_Constant* three = h.keep(Ublk_Constant_ctor_i(3));
    Ublk_Value* a = h.keep(Ublk_Value_ctor_R(p.a));
    Ublk_Value* a2 = h.keep(Ublk_Value_ctor_R(p.a));
    Ublk_Value* a3 = h.keep(Ublk_Value_ctor_R(p.a));
    Ublk_Value* x = h.ok() ? h.keep(Ublk_Value_op_fnCall_C_C(a3, two, three)) : nullptr;
    Ublk_Value* scaled = h.ok() ? h.keep(Ublk_op_times_V_V(a2, x)) : nullptr;
    Ublk_Value const* parts[] = {a, scaled};
    Ublk_Value* cat = h.ok() ? h.keep(Ublk_cat_i_V_sz(1, parts, 2)) : nullptr;
    return h.ok() && Ublk_Reference_op_assign_V(p.c, cat);
}

// f = single(A) + single(B(k % 12))
bool castStatement(Places const& p, long k) {
    Handles h;
    Ublk_Constant* index = h.keep(Ublk_Constant_ctor_i(static_cast<int>(k % 12)));
    Ublk_Value* a = h.keep(Ublk_Value_ctor_R(p.a));
    Ublk_Value* b = h.keep(Ublk_Value_ctor_R(p.b));
    Ublk_Value* cast = h.ok() ? h.keep(Ublk_cast_T_V(p.m34s, a)) : nullptr;
    Ublk_Value* element = h.ok() ? h.keep(Ublk_Value_op_subscript_C(b, index)) : nullptr;
    Ublk_Value* narrow = h.ok() ? h.keep(Ublk_cast_T_V(p.sgl, element)) : nullptr;
    Ublk_Value* sum = h.ok() ? h.keep(Ublk_op_plus_V_V(cast, narrow)) : nullptr;
    return h.ok() && Ublk_Reference_op_assign_V(p.f, sum);
}

// e = D * D(1) + double(e(0)), the cast to the type e(0) has
bool dynamicStatement(Places const& p) {
    Handles h;
    Ublk_Constant* zero = h.keep(Ublk_Constant_ctor_i(0));
    Ublk_Constant* one = h.keep(Ublk_Constant_ctor_i(1));
    Ublk_Value* d = h.keep(Ublk_Value_ctor_R(p.d));
    Ublk_Value* d2 = h.keep(Ublk_Value_ctor_R(p.d));
    Ublk_Value* e = h.keep(Ublk_Value_ctor_R(p.e));
    Ublk_Value* first = h.ok() ? h.keep(Ublk_Value_op_subscript_C(d2, one)) : nullptr;
    Ublk_Value* scaled = h.ok() ? h.keep(Ublk_op_times_V_V(d, first)) : nullptr;
    Ublk_Value* last = h.ok() ? h.keep(Ublk_Value_op_subscript_C(e, zero)) : nullptr;
    Ublk_Value* wide = h.ok() ? h.keep(Ublk_cast_T_V(p.dbl, last)) : nullptr;
    Ublk_Value* sum = h.ok() ? h.keep(Ublk_op_plus_V_V(scaled, wide)) : nullptr;
    return h.ok() && Ublk_Reference_op_assign_V(p.e, sum);
}

int buildBroadcast(Ublk_CodeCtor* cc, long n) {
    Places p(cc);
    if (!p.h.ok()) return 0;
    for (long k = 0; k < n; ++k)
        if (!broadcastStatement(cc, p)) return 0;
    return 1;
}

int buildMix(Ublk_CodeCtor* cc, long n) {
    Places p(cc);
    if (!p.h.ok()) return 0;
    for (long k = 0; k < n; ++k) {
        bool const ok = k % 3 == 0 ? catStatement(p) : k % 3 == 1 ? castStatement(p, k) : dynamicStatement(p);
        if (!ok) return 0;
    }
    return 1;
}

// The function of n statements, built through the C entries.
template <int (*Body)(Ublk_CodeCtor*, long)>
std::unique_ptr<Host> build(long n) {
    auto host = std::make_unique<Host>(std::initializer_list<char const*>{"s"});
    KIV::ContextActivator active(host->context.get());
    BenchCodeCtor cc(host->facade.get());
    try {
        cc.constructFcn(host->fcn, [&cc, n] { return Body(&cc, n); });
    } catch (...) {
        return nullptr;
    }
    return host;
}

// What the graph holds before the pass.
struct Census {
    long nodes = 0;
    long operators = 0;
};

Census census(CG::Fcn* fcn) {
    Census c;
    for (CG::Node* node : fcn->cfg()->nodes()) {
        ++c.nodes;
        if (!CG::Expr::cast(node)) continue;
        switch (node->op()) {
            case CG::OP::VAR:
            case CG::OP::CONST:
            case CG::OP::DEREF:
            case CG::OP::ASSIGN: break;
            default: ++c.operators;
        }
    }
    return c;
}

bool propagate(Host& host) {
    try {
        KIVCG::KIVPropagateSizes(host.module, nullptr);
    } catch (...) {
        return false;
    }
    return true;
}

template <int (*Body)(Ublk_CodeCtor*, long)>
void runPass(benchmark::State& state) {
    long const n = state.range(0);
    {
        // an untimed first pass, which also tells whether the function
        // propagates at all
        auto host = build<Body>(n);
        if (!host || !propagate(*host)) {
            state.SkipWithError("the function does not build or propagate");
            return;
        }
    }
    double totalNs = 0;
    Census c;
    for (auto _ : state) {
        auto host = build<Body>(n);
        if (!host) {
            state.SkipWithError("the build failed");
            return;
        }
        c = census(host->fcn);
        auto const t0 = std::chrono::steady_clock::now();
        bool const ok = propagate(*host);
        auto const t1 = std::chrono::steady_clock::now();
        double const ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.SetIterationTime(ns * 1e-9);
        totalNs += ns;
        if (!ok) {
            state.SkipWithError("the pass failed");
            return;
        }
    }
    double const perPass = totalNs / static_cast<double>(state.iterations());
    state.SetComplexityN(n);
    state.counters["operators"] = static_cast<double>(c.operators);
    state.counters["nodes"] = static_cast<double>(c.nodes);
    state.counters["ns_per_op"] = perPass / static_cast<double>(c.operators);
    state.counters["ns_per_node"] = perPass / static_cast<double>(c.nodes);
}

void BM_PropagateBroadcast(benchmark::State& state) { runPass<buildBroadcast>(state); }
void BM_PropagateMix(benchmark::State& state) { runPass<buildMix>(state); }

void sizes(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(10)
        ->Range(1000, 1000000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
}

BENCHMARK(BM_PropagateBroadcast)->Apply(sizes);
BENCHMARK(BM_PropagateMix)->Apply(sizes);

// The pass's own memory on the function of n statements, run as
// KIVPropagateSizes runs it, by a pass object of the function's own: the
// scratch pool (its reserve at the end, which only grows, and its peak in
// use) and the growth of the context's pool, where the nodes and types the
// rewrites add go, each per node of the graph before the pass.
template <int (*Body)(Ublk_CodeCtor*, long)>
bool memory(long n, char const* prefix) {
    auto host = build<Body>(n);
    if (!host) return false;
    Census const c = census(host->fcn);
    MemPool* nodesPool = cg_ctx_pool0(host->ctx);
    double const inUseBefore = static_cast<double>(nodesPool->bytesInUse());
    double const reservedBefore = static_cast<double>(nodesPool->bytesReserved());
    double scratchReserved = 0;
    double scratchPeak = 0;
    try {
        KIVCG::PropagateSizes pass(cg_const(host->module->firstSymbol()), true, nullptr, false);
        pass.apply();
        scratchReserved = static_cast<double>(pass.getPool()->bytesReserved());
        scratchPeak = static_cast<double>(pass.getPool()->peakBytesInUse());
    } catch (...) {
        return false;
    }
    double const nodes = static_cast<double>(c.nodes);
    std::printf("%snodes %ld\n", prefix, c.nodes);
    std::printf("%soperators %ld\n", prefix, c.operators);
    std::printf("%sscratch_reserved_B_per_node %.2f\n", prefix, scratchReserved / nodes);
    std::printf("%sscratch_peak_B_per_node %.2f\n", prefix, scratchPeak / nodes);
    std::printf("%sadded_inuse_B_per_node %.2f\n", prefix,
                (static_cast<double>(nodesPool->bytesInUse()) - inUseBefore) / nodes);
    std::printf("%sadded_reserved_B_per_node %.2f\n", prefix,
                (static_cast<double>(nodesPool->bytesReserved()) - reservedBefore) / nodes);
    return true;
}

// The typed function of n statements after the pass, to look at.
template <int (*Body)(Ublk_CodeCtor*, long)>
int show(long n) {
    auto host = build<Body>(n);
    if (!host) return 1;
    std::printf("%s", CG::printFcn(host->fcn, false, CG::PrintMode::Typed).c_str());
    bool const ok = propagate(*host);
    std::printf("----\n%s", CG::printFcn(host->fcn, false, CG::PrintMode::Typed).c_str());
    return ok ? 0 : 1;
}

}  // namespace

// "--memory N": the memory probe; "--show broadcast|mix N": the function
// before and after the pass; anything else runs the benchmarks.
int main(int argc, char** argv) {
    bench::keepFreedMemory();
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) {
        long const n = std::atol(argv[2]);
        return memory<buildBroadcast>(n, "") && memory<buildMix>(n, "mix_") ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--show") == 0)
        return std::strcmp(argv[2], "mix") == 0 ? show<buildMix>(std::atol(argv[3]))
                                                : show<buildBroadcast>(std::atol(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
