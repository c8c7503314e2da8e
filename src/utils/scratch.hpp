// Scratch memory that goes back on every path out of a call.  An array of
// scratch memory is a ScratchArray (platform/cg_pool.hpp), whatever pool it
// comes from.
#pragma once

#include <cstddef>

#include "platform/cg_ir.hpp"

namespace KIVCG {

// A scratch pool of a context, destroyed when it goes out of scope.
class ScratchPool {
public:
    explicit ScratchPool(CG_Ctx* ctx) : fCtx(ctx), fPool(cg_pool_create_(ctx)) {}
    ~ScratchPool() { cg_pool_destroy(fCtx, fPool); }
    ScratchPool(ScratchPool const&) = delete;
    ScratchPool& operator=(ScratchPool const&) = delete;
    MemPool* get() const { return fPool; }
    MemPool& operator*() const { return *fPool; }

private:
    CG_Ctx* fCtx;
    MemPool* fPool;
};

}  // namespace KIVCG
