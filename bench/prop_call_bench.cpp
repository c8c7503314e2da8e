// The cost of size propagation over calls nested in each other's argument:
//
//   y = f(f(...f(x)...))
//
// with f a function of one double and x a 2-by-2 matrix, so that every call
// is elementwise.  The call rule goes over its arguments twice (once to
// type them, once to fit them to the elementwise shape); the second pass
// must not walk the argument again, or the statement costs 2^depth.  The
// time per node of the statement stays flat from depth 1 to depth 30 when
// the pass is linear.
//
// Each iteration builds the function in a context of its own (untimed) and
// times one pass over it (the pass's construction, apply, destruction).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"

namespace {

struct Program {
    explicit Program(int depth) : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)) {
        fcn = CG::cg_fcn_create_start2(module, "r");
        CG::cg_fcn_create_end(fcn);
        CG::SimpleConstructionFacade f(fcn, nullptr, nullptr);
        CG::Type* dbl = f.doubleT();
        CG::Size64 const dims[] = {CG::Size64(2), CG::Size64(2)};
        CG::Type* matrix = f.staticMatrixT(dbl, dims, 2);
        CG::Fcn* g = CG::ConstFactory(ctx, module).externFcn("f", &dbl, nullptr, 1, &dbl, nullptr, 1);
        // x: a read (a dereference of the variable node); each call: the call
        // and its callee; the assignment, its target and the statement
        CG::Expr* e = f.derefE(f.varE(f.localV("x", matrix)));
        for (int i = 0; i < depth; ++i) e = f.callE(g, &e, 1, true);
        CG::Expr* target = f.varE(f.localV("y", matrix));
        fcn->cfg()->insertStmt(fcn->cfg()->endEdge(), f.exprS(f.assignE(target, e)));
        nodes = 2 + 2 * depth + 3;
    }
    ~Program() { cg_ctx_destroy(ctx); }
    Program(Program const&) = delete;
    Program& operator=(Program const&) = delete;

    CG_Ctx* ctx;
    CG::Scope* module;
    CG::Fcn* fcn;
    int nodes = 0;
};

void propagate(Program& p) {
    KIVCG::PropagateSizes pass(p.fcn, true, nullptr, false);
    pass.apply();
}

void BM_PropagateNestedElementwiseCalls(benchmark::State& state) {
    int const depth = static_cast<int>(state.range(0));
    {
        // the result is the elementwise one at every level
        Program p(depth);
        propagate(p);
        std::string const body = CG::printFcn(p.fcn, false, CG::PrintMode::Typed);
        std::size_t expanded = 0;
        for (std::size_t at = body.find("matrixExpand("); at != std::string::npos;
             at = body.find("matrixExpand(", at + 1))
            ++expanded;
        if (expanded != static_cast<std::size_t>(depth)) {
            state.SkipWithError("a call was not made elementwise");
            return;
        }
    }
    double totalNs = 0;
    int nodes = 0;
    for (auto _ : state) {
        Program p(depth);
        nodes = p.nodes;
        auto const t0 = std::chrono::steady_clock::now();
        propagate(p);
        auto const t1 = std::chrono::steady_clock::now();
        double const ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.SetIterationTime(ns * 1e-9);
        totalNs += ns;
    }
    state.SetComplexityN(depth);
    state.counters["nodes"] = nodes;
    state.counters["ns_per_node"] = totalNs / static_cast<double>(state.iterations()) / nodes;
}

}  // namespace

BENCHMARK(BM_PropagateNestedElementwiseCalls)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->Arg(16)
    ->Arg(20)
    ->Arg(25)
    ->Arg(30)
    ->UseManualTime()
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
