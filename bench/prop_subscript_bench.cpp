// The cost of size propagation over subscripts nested in each other's
// matrix operand:
//
//   v(i)(i)...(i)        block-level subscripts (2009) of a 1-by-8 row v by
//                        a vector i of 8 indices
//   A(i, j)(i, j)...     the IR's subscripts (1095) of an 8-by-8 matrix A
//                        by two vectors of 8 indices
//
// A block-level subscript works out its matrix operand and then the
// subscript of it, which works the operand out again as described; the
// second time takes the type the first gave, or the statement costs
// 2^depth.  Each block-level level also flattens the row it indexes and
// orients its result as a row, so the nest holds a reshape per level after
// the pass.  The time per node of the statement stays flat from depth 10 to
// depth 1000 when the pass is linear.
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

enum class Form { BlockLevel, TwoIndices };

struct Program {
    Program(Form form, int depth) : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)) {
        fcn = CG::cg_fcn_create_start2(module, "r");
        CG::cg_fcn_create_end(fcn);
        CG::SimpleConstructionFacade f(fcn, nullptr, nullptr);
        CG::Size64 const row[] = {CG::Size64(1), CG::Size64(8)};
        CG::Size64 const square[] = {CG::Size64(8), CG::Size64(8)};
        CG::Size64 const eight[] = {CG::Size64(8)};
        CG::Type* indices = f.staticMatrixT(f.sint32T(), eight, 1);
        CG::Var* i = f.localV("i", indices);
        CG::Var* j = f.localV("j", indices);
        // the matrix and each index are reads (a dereference of the
        // variable node); each level is the subscript and its index reads;
        // then the statement
        CG::Expr* e = f.derefE(f.varE(f.localV("m", f.staticMatrixT(f.doubleT(), form == Form::BlockLevel ? row : square, 2))));
        for (int level = 0; level < depth; ++level) {
            if (form == Form::BlockLevel) {
                CG::Expr* in[] = {e, f.derefE(f.varE(i))};
                e = f.nodeFactory().opExpr(CG::OP::KIV_MATRIX_VAL, in, 2, nullptr);
            } else {
                CG::Expr* in[] = {f.derefE(f.varE(i)), f.derefE(f.varE(j))};
                e = f.nodeFactory().matrixValExpr(e, in, 2, nullptr);
            }
        }
        result = e;
        fcn->cfg()->insertStmt(fcn->cfg()->endEdge(), f.exprS(e));
        nodes = 2 + depth * (form == Form::BlockLevel ? 3 : 5) + 1;
    }
    ~Program() { cg_ctx_destroy(ctx); }
    Program(Program const&) = delete;
    Program& operator=(Program const&) = delete;

    CG_Ctx* ctx;
    CG::Scope* module;
    CG::Fcn* fcn;
    CG::Expr* result = nullptr;
    int nodes = 0;
};

void propagate(Program& p) {
    KIVCG::PropagateSizes pass(p.fcn, true, nullptr, false);
    pass.apply();
}

// The statement's expression after the pass, typed.
std::string outcome(Program& p) {
    CG::ExprStmt* s = CG::ExprStmt::cast(p.fcn->cfg()->startEdge()->dst());
    return s && s->expr() ? CG::printType(s->expr()->type()) : std::string("<none>");
}

void run(benchmark::State& state, Form form, char const* expected) {
    int const depth = static_cast<int>(state.range(0));
    {
        // every level has the shape of the first
        Program p(form, depth);
        propagate(p);
        if (outcome(p) != expected) {
            state.SkipWithError(("the nest was typed " + outcome(p)).c_str());
            return;
        }
    }
    double totalNs = 0;
    int nodes = 0;
    for (auto _ : state) {
        Program p(form, depth);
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

// (the outermost block-level subscript's row is a reshape of its subscript)
void BM_PropagateNestedBlockLevelSubscripts(benchmark::State& state) {
    run(state, Form::BlockLevel, "double[1x8]");
}

void BM_PropagateNestedSubscripts(benchmark::State& state) { run(state, Form::TwoIndices, "double[8x8]"); }

void depths(benchmark::internal::Benchmark* b) {
    for (int d : {10, 30, 100, 300, 1000}) b->Arg(d);
    b->UseManualTime()->Complexity(benchmark::oN);
}

}  // namespace

BENCHMARK(BM_PropagateNestedBlockLevelSubscripts)->Apply(depths);
BENCHMARK(BM_PropagateNestedSubscripts)->Apply(depths);

BENCHMARK_MAIN();
