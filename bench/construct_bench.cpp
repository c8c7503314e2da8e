// The cost of construction through the C entry points, paid inside a host
// code constructor's construction callback: N statements
//   double t = (a + b) * c_k;
// with a and b the block's two double inputs and c_k a literal of its own,
// and after every 1000th statement the counted loop for i in 0..10: x += 1.
//
// BM_Construct reads the inputs afresh for each statement; BM_ConstructShared
// reads them once, so that every statement after the first takes a clone of
// their expressions, and places the statements in nested if/else blocks.
// BM_ConstructGenerated builds BM_Construct's statements in the body of a
// function the block generates, where each new expression is typed by the
// size-propagation rule of its kind.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_host.hpp"
#include "bench_support.hpp"
#include "kiv/codeconstructor_impl.hpp"
#include "kiv/generatedfunction_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/value_impl.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "ublk/ublk.h"

namespace {

using bench::BenchCodeCtor;
using bench::BenchContext;
using bench::Host;
using bench::DT_DOUBLE;
using bench::DT_INT32;

// The handles a block keeps for the whole build.
struct Common {
    Ublk_Type* dbl;
    Ublk_Type* i32;
    Ublk_Reference* x;
    Ublk_Reference* i;
    Ublk_Constant* zero;
    Ublk_Constant* ten;
    Ublk_Constant* one;
    explicit Common(Ublk_CodeCtor* cc)
        : dbl(Ublk_Type_ctor_DT(DT_DOUBLE)),
          i32(Ublk_Type_ctor_DT(DT_INT32)),
          x(Ublk_Block_createLocal_T_c(cc, dbl, "x")),
          i(Ublk_Block_createLocal_T_c(cc, i32, "i")),
          zero(Ublk_Constant_ctor_i(0)),
          ten(Ublk_Constant_ctor_i(bench::kLoopCount)),
          one(Ublk_Constant_ctor_d(1.0)) {}
    ~Common() {
        Ublk_Constant_dtor(one);
        Ublk_Constant_dtor(ten);
        Ublk_Constant_dtor(zero);
        Ublk_Reference_dtor(i);
        Ublk_Reference_dtor(x);
        Ublk_Type_dtor(i32);
        Ublk_Type_dtor(dbl);
    }
    Common(Common const&) = delete;
    Common& operator=(Common const&) = delete;
    bool ok() const { return dbl && i32 && x && i && zero && ten && one; }

    // for i in 0..10: x += 1
    bool loop(Ublk_CodeCtor* cc) const {
        return Ublk_Block_cgBeginFor_R_C_C(cc, i, zero, ten) && Ublk_Reference_op_addAssign_C(x, one) &&
               Ublk_Block_cgEndFor(cc);
    }
};

// double t = (a + b) * c_k;
bool statement(Ublk_CodeCtor* cc, Common const& h, Ublk_Value const* a, Ublk_Value const* b, long k) {
    Ublk_Constant* c = Ublk_Constant_ctor_d(bench::literal(k));
    Ublk_Value* sum = Ublk_op_plus_V_V(a, b);
    Ublk_Value* product = sum && c ? Ublk_op_times_V_C(sum, c) : nullptr;
    Ublk_Reference* t = product ? Ublk_Block_createLocal_T_c(cc, h.dbl, "t") : nullptr;
    bool ok = t && Ublk_Reference_op_assign_V(t, product);
    Ublk_Reference_dtor(t);
    Ublk_Value_dtor(product);
    Ublk_Value_dtor(sum);
    Ublk_Constant_dtor(c);
    return ok;
}

// Statements k in [from, to), each read of the inputs its own, with the loop
// after every 1000th.
bool freshRun(Ublk_CodeCtor* cc, Common const& h, long from, long to) {
    for (long k = from; k < to; ++k) {
        Ublk_Value* a = Ublk_Block_input_i(cc, 0);
        Ublk_Value* b = Ublk_Block_input_i(cc, 1);
        bool ok = a && b && statement(cc, h, a, b, k);
        Ublk_Value_dtor(b);
        Ublk_Value_dtor(a);
        if (!ok) return false;
        if ((k + 1) % bench::kLoopEvery == 0 && !h.loop(cc)) return false;
    }
    return true;
}

int buildFresh(Ublk_CodeCtor* cc, long n) {
    Common h(cc);
    return h.ok() && freshRun(cc, h, 0, n);
}

// The statements in groups of 1000:
//   if (a < b) { if (a > c) { 250 } else { 250 } } else { 500 }
// and the loop after each group; a and b are read once for the whole build.
int buildShared(Ublk_CodeCtor* cc, long n) {
    Common h(cc);
    Ublk_Value* a = Ublk_Block_input_i(cc, 0);
    Ublk_Value* b = Ublk_Block_input_i(cc, 1);
    Ublk_Constant* limit = Ublk_Constant_ctor_d(0.25);
    bool ok = h.ok() && a && b && limit;
    auto run = [&](long from, long to) {
        for (long k = from; ok && k < to; ++k) ok = statement(cc, h, a, b, k);
    };
    for (long g = 0; ok && g < n; g += bench::kLoopEvery) {
        long const end = g + bench::kLoopEvery < n ? g + bench::kLoopEvery : n;
        long const quarter = g + (end - g) / 4;
        long const half = g + (end - g) / 2;
        Ublk_Value* outer = Ublk_op_lessThan_V_V(a, b);
        Ublk_Value* inner = Ublk_op_greaterThan_V_C(a, limit);
        ok = outer && inner && Ublk_Block_cgBeginIf_V(cc, outer) && Ublk_Block_cgBeginIf_V(cc, inner);
        run(g, quarter);
        ok = ok && Ublk_Block_cgElse(cc);
        run(quarter, half);
        ok = ok && Ublk_Block_cgEndIf(cc) && Ublk_Block_cgElse(cc);
        run(half, end);
        ok = ok && Ublk_Block_cgEndIf(cc);
        Ublk_Value_dtor(inner);
        Ublk_Value_dtor(outer);
        if (ok && end % bench::kLoopEvery == 0) ok = h.loop(cc);
    }
    Ublk_Constant_dtor(limit);
    Ublk_Value_dtor(b);
    Ublk_Value_dtor(a);
    return ok;
}

// ---------------------------------------------------------------- generated functions

// The block's generator: the statements of buildFresh built into the body
// of a generated function g(double a, double b), where every expression is
// typed by the propagating checker as it is made.
class Generator : public KIV::CodeConstructor {
public:
    explicit Generator(long n) : fN(n) {}
    // (the body of a construction the host drives itself; not this one)
    void constructBody() override {}
    Ublk_CodeCtor* fGf = nullptr;
    long fN;
};

int generateBody(Ublk_Outer* outer) {
    Generator* g = static_cast<Generator*>(outer);
    return buildFresh(g->fGf, g->fN);
}

// In the host's construction: g takes the block's inputs as its arguments
// and is called out of line, its body generated then.
int buildGenerated(Ublk_CodeCtor* cc, long n) {
    Generator body(n);
    Ublk_GF_VTable* table = Ublk_new_GF_VTable();
    Ublk_set_GF_cgGenerate(table, &generateBody);
    Ublk_Type* dbl = Ublk_Type_ctor_DT(DT_DOUBLE);
    Ublk_Value* a = Ublk_Block_input_i(cc, 0);
    Ublk_Value* b = Ublk_Block_input_i(cc, 1);
    body.fGf = table && dbl && a && b ? Ublk_create_GF_Impl(table, &body, 1, 2) : nullptr;
    bool const ok = body.fGf && Ublk_GF_setInput_i_V_c_T(body.fGf, 0, a, "a", dbl) &&
                    Ublk_GF_setInput_i_V_c_T(body.fGf, 1, b, "b", dbl) && Ublk_GF_callAndAssignOutput(body.fGf);
    Ublk_Block_dtor(body.fGf);
    Ublk_Value_dtor(b);
    Ublk_Value_dtor(a);
    Ublk_Type_dtor(dbl);
    Ublk_delete_GF_VTable(table);
    return ok;
}

struct Work {
    std::unique_ptr<Host> host;
};

Work setup() { return Work{std::make_unique<Host>(std::initializer_list<char const*>{"a", "b"})}; }

template <int (*Body)(Ublk_CodeCtor*, long)>
bool build(Work& w, long n) {
    KIV::ContextActivator active(w.host->context.get());
    BenchCodeCtor cc(w.host->facade.get());
    try {
        cc.constructFcn(w.host->fcn, [&cc, n] { return Body(&cc, n); });
    } catch (...) {
        return false;
    }
    return true;
}

// Records the pool of the context before it goes.
void teardown(Work& w, long n, benchmark::State* state) {
    if (state) {
        MemPool* pool = cg_ctx_pool0(w.host->ctx);
        state->counters["pool_inuse_B_per_stmt"] = static_cast<double>(pool->bytesInUse()) / static_cast<double>(n);
        state->counters["pool_reserved_B_per_stmt"] =
            static_cast<double>(pool->bytesReserved()) / static_cast<double>(n);
    }
    w.host.reset();
}

void BM_Construct(benchmark::State& state) { bench::runWarm(state, setup, build<buildFresh>, teardown); }
void BM_ConstructShared(benchmark::State& state) { bench::runWarm(state, setup, build<buildShared>, teardown); }
void BM_ConstructGenerated(benchmark::State& state) {
    bench::runWarm(state, setup, build<buildGenerated>, teardown);
}

BENCHMARK(BM_Construct)->Apply(bench::sizes);
BENCHMARK(BM_ConstructShared)->Apply(bench::sizes);
BENCHMARK(BM_ConstructGenerated)->Apply(bench::sizes);

}  // namespace

int main(int argc, char** argv) { return bench::main(argc, argv, setup, build<buildFresh>, teardown); }
