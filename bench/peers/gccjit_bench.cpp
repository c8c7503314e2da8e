// The same function built with GCC's JIT C interface, construction only:
//   double f(double a, double b) { double t_k = (a + b) * c_k; ... }
// each t_k a local of its own, and after every 1000th statement the loop
// for i in 0..10: x += 1 as blocks of its own.  The interface does not make
// local names unique, so the program names them t_0, t_1, ...
#include <libgccjit.h>

#include <cstdio>

#include "../bench_support.hpp"

namespace {

// Puts up a bare signature, fills in the function body through the handles kept here, then drops
// it all by releasing the context. The context owns the types, params, blocks and rvalues, so none
// of them is freed on its own and none may be used after the release. The timed run calls setup,
// build and teardown in that order for each iteration and clocks build alone; the memory probe
// goes through them once.
struct Work {
    gcc_jit_context* ctx;
    gcc_jit_function* fcn;
    gcc_jit_param* a;
    gcc_jit_param* b;
};

Work setup() {
    Work w{};
    w.ctx = gcc_jit_context_acquire();
    gcc_jit_type* dbl = gcc_jit_context_get_type(w.ctx, GCC_JIT_TYPE_DOUBLE);
    w.a = gcc_jit_context_new_param(w.ctx, nullptr, dbl, "a");
    w.b = gcc_jit_context_new_param(w.ctx, nullptr, dbl, "b");
    gcc_jit_param* params[2] = {w.a, w.b};
    w.fcn = gcc_jit_context_new_function(w.ctx, nullptr, GCC_JIT_FUNCTION_EXPORTED, dbl, "f", 2, params, 0);
    return w;
}

// No call is checked on its own: the context records the first error, and the result is read from
// there once at the end.
bool build(Work& w, long n) {
    gcc_jit_context* c = w.ctx;
    gcc_jit_type* dbl = gcc_jit_context_get_type(c, GCC_JIT_TYPE_DOUBLE);
    gcc_jit_type* i32 = gcc_jit_context_get_type(c, GCC_JIT_TYPE_INT);
    gcc_jit_rvalue* pa = gcc_jit_param_as_rvalue(w.a);
    gcc_jit_rvalue* pb = gcc_jit_param_as_rvalue(w.b);
    gcc_jit_block* block = gcc_jit_function_new_block(w.fcn, "entry");
    gcc_jit_lvalue* x = gcc_jit_function_new_local(w.fcn, nullptr, dbl, "x");
    gcc_jit_lvalue* i = gcc_jit_function_new_local(w.fcn, nullptr, i32, "i");
    gcc_jit_rvalue* zero = gcc_jit_context_zero(c, i32);
    gcc_jit_rvalue* ten = gcc_jit_context_new_rvalue_from_int(c, i32, bench::kLoopCount);
    gcc_jit_rvalue* oneI = gcc_jit_context_one(c, i32);
    gcc_jit_rvalue* oneD = gcc_jit_context_new_rvalue_from_double(c, dbl, 1.0);
    char name[32];
    for (long k = 0; k < n; ++k) {
        // The library copies the name, so one buffer serves every local; "t_" and the longest
        // 64-bit long take 22 characters and the terminator.
        std::snprintf(name, sizeof name, "t_%ld", k);
        gcc_jit_lvalue* t = gcc_jit_function_new_local(w.fcn, nullptr, dbl, name);
        // The sum is a new node for each statement, while the parameter rvalues pa and pb are made
        // once and shared by all of them.
        gcc_jit_rvalue* sum = gcc_jit_context_new_binary_op(c, nullptr, GCC_JIT_BINARY_OP_PLUS, dbl, pa, pb);
        gcc_jit_rvalue* product = gcc_jit_context_new_binary_op(
            c, nullptr, GCC_JIT_BINARY_OP_MULT, dbl, sum, gcc_jit_context_new_rvalue_from_double(c, dbl, bench::literal(k)));
        gcc_jit_block_add_assignment(block, nullptr, t, product);
        // k counts from 0, so the first loop follows k = 999; n = 2500 gives two loops and n = 999
        // none.
        if ((k + 1) % bench::kLoopEvery == 0) {
            gcc_jit_block* cond = gcc_jit_function_new_block(w.fcn, "for_cond");
            gcc_jit_block* body = gcc_jit_function_new_block(w.fcn, "for_body");
            gcc_jit_block* after = gcc_jit_function_new_block(w.fcn, "for_end");
            // All loops share i, which the previous one leaves at 10; without this reset a later
            // loop would run no pass.
            gcc_jit_block_add_assignment(block, nullptr, i, zero);
            // A jump terminates its block, so the reset has to be added before it.
            gcc_jit_block_end_with_jump(block, nullptr, cond);
            // The test is made ahead of the body, so the body runs for i = 0 to 9.
            gcc_jit_rvalue* test =
                gcc_jit_context_new_comparison(c, nullptr, GCC_JIT_COMPARISON_LT, gcc_jit_lvalue_as_rvalue(i), ten);
            gcc_jit_block_end_with_conditional(cond, nullptr, test, body, after);
            gcc_jit_block_add_assignment_op(body, nullptr, x, GCC_JIT_BINARY_OP_PLUS, oneD);
            gcc_jit_block_add_assignment_op(body, nullptr, i, GCC_JIT_BINARY_OP_PLUS, oneI);
            gcc_jit_block_end_with_jump(body, nullptr, cond);
            // The old block is terminated, so the following statements, or the final return, must
            // go into the loop's exit block.
            block = after;
        }
    }
    // Closes whichever block is still open: the entry block when no loop was built, otherwise the
    // exit block of the last loop.
    gcc_jit_block_end_with_return(block, nullptr, gcc_jit_lvalue_as_rvalue(x));
    return gcc_jit_context_get_first_error(c) == nullptr;
}

void teardown(Work& w, long, benchmark::State*) { gcc_jit_context_release(w.ctx); }

void BM_GccJit(benchmark::State& state) { bench::runWarm(state, setup, build, teardown); }
BENCHMARK(BM_GccJit)->Apply(bench::sizes);

}  // namespace

int main(int argc, char** argv) { return bench::main(argc, argv, setup, build, teardown); }
