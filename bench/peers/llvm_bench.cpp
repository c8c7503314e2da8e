// The same function built with LLVM's C interface, construction only:
//   double f(double a, double b) { double t_k = (a + b) * c_k; ... }
// each t_k a stack slot of the entry block stored once, and after every
// 1000th statement the loop for i in 0..10: x += 1 as blocks of its own.
#include <llvm-c/Core.h>

#include "../bench_support.hpp"

namespace {

// Creates a module with one empty function, appends instructions to it through a builder that
// lives only as long as one build, and then disposes of module and context. The handles here are
// what passes from setup to build and on to teardown; types and constants belong to the context
// and are not released singly. Clocking covers build alone, including the making and disposal of
// the builder.
struct Work {
    LLVMContextRef ctx;
    LLVMModuleRef module;
    LLVMValueRef fcn;
};

Work setup() {
    Work w{};
    w.ctx = LLVMContextCreate();
    w.module = LLVMModuleCreateWithNameInContext("m", w.ctx);
    LLVMTypeRef dbl = LLVMDoubleTypeInContext(w.ctx);
    LLVMTypeRef params[2] = {dbl, dbl};
    w.fcn = LLVMAddFunction(w.module, "f", LLVMFunctionType(dbl, params, 2, 0));
    return w;
}

bool build(Work& w, long n) {
    LLVMContextRef c = w.ctx;
    LLVMTypeRef dbl = LLVMDoubleTypeInContext(c);
    LLVMTypeRef i32 = LLVMInt32TypeInContext(c);
    LLVMBuilderRef b = LLVMCreateBuilderInContext(c);
    LLVMBasicBlockRef block = LLVMAppendBasicBlockInContext(c, w.fcn, "entry");
    LLVMPositionBuilderAtEnd(b, block);
    LLVMValueRef pa = LLVMGetParam(w.fcn, 0);
    LLVMValueRef pb = LLVMGetParam(w.fcn, 1);
    LLVMValueRef x = LLVMBuildAlloca(b, dbl, "x");
    LLVMValueRef i = LLVMBuildAlloca(b, i32, "i");
    LLVMValueRef zero = LLVMConstInt(i32, 0, 0);
    LLVMValueRef ten = LLVMConstInt(i32, bench::kLoopCount, 0);
    LLVMValueRef oneI = LLVMConstInt(i32, 1, 0);
    LLVMValueRef oneD = LLVMConstReal(dbl, 1.0);
    for (long k = 0; k < n; ++k) {
        // The slot goes where the builder stands: in the entry block for k = 0 to 999, then in the
        // latest for.end block. LLVM makes the repeated name "t" unique within the function.
        LLVMValueRef t = LLVMBuildAlloca(b, dbl, "t");
        LLVMValueRef sum = LLVMBuildFAdd(b, pa, pb, "");
        // The operands are function parameters, so the builder cannot fold the sum or the product
        // to a constant and both become instructions.
        LLVMValueRef product = LLVMBuildFMul(b, sum, LLVMConstReal(dbl, bench::literal(k)), "");
        LLVMBuildStore(b, product, t);
        if ((k + 1) % bench::kLoopEvery == 0) {
            LLVMBasicBlockRef cond = LLVMAppendBasicBlockInContext(c, w.fcn, "for.cond");
            LLVMBasicBlockRef body = LLVMAppendBasicBlockInContext(c, w.fcn, "for.body");
            LLVMBasicBlockRef after = LLVMAppendBasicBlockInContext(c, w.fcn, "for.end");
            LLVMBuildStore(b, zero, i);
            LLVMBuildBr(b, cond);
            // The builder has one insertion point, so it must be moved before each block is
            // filled; a block ends with its branch.
            LLVMPositionBuilderAtEnd(b, cond);
            // i lives in memory, so the test loads it again on each pass and no phi node is
            // needed.
            LLVMValueRef iv = LLVMBuildLoad2(b, i32, i, "");
            LLVMBuildCondBr(b, LLVMBuildICmp(b, LLVMIntSLT, iv, ten, ""), body, after);
            LLVMPositionBuilderAtEnd(b, body);
            LLVMBuildStore(b, LLVMBuildFAdd(b, LLVMBuildLoad2(b, dbl, x, ""), oneD, ""), x);
            LLVMBuildStore(b, LLVMBuildAdd(b, LLVMBuildLoad2(b, i32, i, ""), oneI, ""), i);
            LLVMBuildBr(b, cond);
            // Later statements continue in the exit block, since the block they were in already
            // ends with a branch.
            LLVMPositionBuilderAtEnd(b, after);
        }
    }
    LLVMBuildRet(b, LLVMBuildLoad2(b, dbl, x, ""));
    LLVMDisposeBuilder(b);
    // The module is not verified here, so true says only that the construction ran to its end.
    return true;
}

void teardown(Work& w, long, benchmark::State*) {
    // The module goes first because it belongs to the context, whose disposal would destroy it and
    // leave this handle dangling.
    LLVMDisposeModule(w.module);
    LLVMContextDispose(w.ctx);
}

void BM_LlvmC(benchmark::State& state) { bench::runWarm(state, setup, build, teardown); }
BENCHMARK(BM_LlvmC)->Apply(bench::sizes);

}  // namespace

int main(int argc, char** argv) { return bench::main(argc, argv, setup, build, teardown); }
