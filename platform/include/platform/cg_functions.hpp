// Functions the IR provides by name: intrinsics, library algorithms and the
// target function library (TFL); and the effects of functions.
//
// A lookup gives a function declared without a body in the scope of its
// kind (CG_Ctx::intrinsicScope, libraryScope, tflScope), made on first
// request and the same object for the same request afterwards, or null
// when the table has nothing that fits.  Provided functions are pure: every
// effect has the status EFFECT_NONE, except that library algorithms writing
// through their pointer arguments have that effect EFFECT_CERTAIN.
#pragma once

#include "platform/cg_ir.hpp"

namespace CG {

// What a lookup found out, for a caller that wants to tell why it failed.
struct FcnLookupInfo {
    // The table knows the name (or number), whatever the types.
    bool nameKnown = false;
};

// Intrinsic numbers.  Numbers below NONE are intrinsics of the IR; the
// ones not listed here have no implementation in this table.
class CG_API Intrinsic {
public:
    enum Id : int { ABS = 0, SQRT = 1, MIN = 2, MAX = 3, FLOOR = 4, CEIL = 5, NONE = 44 };
    // The number of an intrinsic name ("abs", "sqrt", "min", "max",
    // "floor", "ceil"); NONE for any other name and for null.
    static int fromName(char const* name);
    static int fromName(String const* name);
};

class CG_API IntrinsicFcn {
public:
    // The intrinsic for the argument and result types:
    //   abs(x)            x a scalar integer, floating or fixed-point type
    //   sqrt, floor, ceil a scalar floating type
    //   min(a, b), max    two equal scalar integer, floating or fixed-point
    //                     types
    // The result, when one is given (numResults 1, a non-null type), must
    // be the argument's type.  Under a saturating overflow mode the abs of a
    // signed integer or fixed-point type is its saturating variant
    // "abs_sat", since the most negative value has no positive counterpart;
    // modes change nothing else and may be null.
    static Fcn* lookup(CG_Ctx* ctx, int intrinsic, Type* const* argTypes, unsigned numArgs, Type* const* resultTypes,
                       unsigned numResults, MathModes const* modes, FcnLookupInfo* info);
};

// Numbers of library algorithms; numbers below NONE are algorithms of the
// IR's library.
class CG_API AlgorithmIntrinsic {
public:
    enum Id : int { SORT = 0, CUMSUM = 1, MEMCPY = 2, MEMSET = 3, NONE = 86 };
    // The number of an algorithm name ("sort", "cumsum", "memcpy",
    // "memset"); NONE for any other name and for null.
    static int fromName(char const* name);
    static int fromName(String const* name);
};

class CG_API LibraryFcn {
public:
    // The instance of a size-typed algorithm for the integer type of its
    // byte count:
    //   memcpy(void* dst, void* src, T n)
    //   memset(void* dst, int32 value, T n)
    // Both write through dst.  Other algorithms need their full signature
    // and give null here, as does a size type that is not an integer.
    static Fcn* lookup(CG_Ctx* ctx, int algorithm, Type* sizeType, FcnLookupInfo* info);
    // The algorithm for a full signature:
    //   sort(x), cumsum(x)  x a static matrix of one dimension; sort of an
    //                       integer or floating element type, cumsum of a
    //                       floating one (so that it cannot overflow); the
    //                       result x's type
    //   memcpy, memset      the signature above, with T the last argument's
    //                       type; no result, or a void one
    // A given result must fit as said.  None of these algorithms can
    // overflow, so the modes select nothing; they may be null.
    static Fcn* lookup(CG_Ctx* ctx, int algorithm, Type* const* argTypes, unsigned numArgs, Type* const* resultTypes,
                       unsigned numResults, MathModes const* modes, FcnLookupInfo* info);
};

// The target function library: the target's implementations of conceptual
// functions, declared in the context's TFL scope under the implementation's
// name.
//   sin(double) -> double  "sin"     sin(single) -> single  "sinf"
//   cos                    "cos"                            "cosf"
//   exp                    "exp"                            "expf"
//   atan2(double, double)  "atan2"   atan2(single, single)  "atan2f"
class CG_API CoreTflFacade {
public:
    // The library of cfg's context.  Scratch memory would come from pool,
    // or the context's base pool when it is null; this table needs none.
    CoreTflFacade(Cfg* cfg, MemPool* pool);
    MemPool* pool() const { return fPool; }
    // The implementation of the conceptual function name for the argument
    // types, or null.  Renamed types match what they rename.  A result,
    // when one is given (numResults 1, a non-null type), must match too;
    // more than one result matches nothing.  Lookup mode 0 (by conceptual
    // name) is the only one; any other fails.
    Fcn* getConceptualFcn(char const* name, Type* const* argTypes, unsigned numArgs, Type* const* resultTypes,
                          unsigned numResults, int lookupMode, FcnLookupInfo* info);

private:
    Cfg* fCfg;
    MemPool* fPool;
};

// Effects of functions (FcnEffect, EffectStatus in cg_fcn.hpp).  A status
// other than EFFECT_UNKNOWN, EFFECT_NONE, EFFECT_POSSIBLE and
// EFFECT_CERTAIN fails, as does a null function.
class CG_API EffectTools {
public:
    static void markAllEffects(Fcn* fcn, int status);
    static void setReadsGlobalData(Fcn* fcn, int status);
    static void setWritesGlobalData(Fcn* fcn, int status);
    static void setBreakpointEffect(Fcn* fcn, int status);
    static void setWritesThroughArgs(Fcn* fcn, int status);
    // A call of a stateful function cannot be dropped, repeated or moved:
    // some effect may happen, or is not known.
    static bool isStateful(Fcn const* fcn);

private:
    static void set(Fcn* fcn, FcnEffect e, int status);
};

}  // namespace CG

// The scope of the context's target function library.
CG_API CG::Scope* cg_c_tfl(CG_Ctx* ctx);
