/* A block written in C against the authoring interface only: one step of a
 * saturating fixed-point moving-average filter.
 *
 *   acc = sum of weights(k) * u[k] over the four samples, saturating in a
 *         32-bit accumulator of 30 fraction bits;
 *   y   = the newest sample (FILTER_BYPASS) or acc (FILTER_AVERAGE and any
 *         other mode), each limited to +-LIMIT by a helper function the
 *         block generates, or the held output (FILTER_HOLD);
 *   state.last = y, state.peak = max(state.peak, |y|), ++state.count. */
#include "demo_block.h"

#include <stddef.h>

#define NUM_SAMPLES 4
#define LIMIT 0.875

/* The host's FilterMode, element by element. */
enum { FILTER_BYPASS = 0, FILTER_AVERAGE = 1, FILTER_HOLD = 2 };

/* Every handle the step makes is kept here and released once at the end,
 * so that each construction line can stop at the first failure. */
typedef struct Handles {
    Ublk_Type* types[8];
    Ublk_Constant* constants[16];
    Ublk_Value* values[32];
    Ublk_Reference* references[16];
    Ublk_Function* functions[4];
    unsigned numTypes, numConstants, numValues, numReferences, numFunctions;
} Handles;

static void full(void) { Ublk_setLastError_c("filter block: too many handles for one step"); }

static Ublk_Type* keepT(Handles* h, Ublk_Type* t) {
    if (t && h->numTypes == sizeof h->types / sizeof h->types[0]) {
        Ublk_Type_dtor(t);
        full();
        return NULL;
    }
    if (t) h->types[h->numTypes++] = t;
    return t;
}

static Ublk_Constant* keepC(Handles* h, Ublk_Constant* c) {
    if (c && h->numConstants == sizeof h->constants / sizeof h->constants[0]) {
        Ublk_Constant_dtor(c);
        full();
        return NULL;
    }
    if (c) h->constants[h->numConstants++] = c;
    return c;
}

static Ublk_Value* keepV(Handles* h, Ublk_Value* v) {
    if (v && h->numValues == sizeof h->values / sizeof h->values[0]) {
        Ublk_Value_dtor(v);
        full();
        return NULL;
    }
    if (v) h->values[h->numValues++] = v;
    return v;
}

static Ublk_Reference* keepR(Handles* h, Ublk_Reference* r) {
    if (r && h->numReferences == sizeof h->references / sizeof h->references[0]) {
        Ublk_Reference_dtor(r);
        full();
        return NULL;
    }
    if (r) h->references[h->numReferences++] = r;
    return r;
}

static Ublk_Function* keepF(Handles* h, Ublk_Function* f) {
    if (f && h->numFunctions == sizeof h->functions / sizeof h->functions[0]) {
        Ublk_Function_dtor(f);
        full();
        return NULL;
    }
    if (f) h->functions[h->numFunctions++] = f;
    return f;
}

static void releaseAll(Handles* h) {
    while (h->numFunctions) Ublk_Function_dtor(h->functions[--h->numFunctions]);
    while (h->numReferences) Ublk_Reference_dtor(h->references[--h->numReferences]);
    while (h->numValues) Ublk_Value_dtor(h->values[--h->numValues]);
    while (h->numConstants) Ublk_Constant_dtor(h->constants[--h->numConstants]);
    while (h->numTypes) Ublk_Type_dtor(h->types[--h->numTypes]);
}

/* The types of the step.  The product of a weight and a sample is exact in
 * Q30.  Each running sum is formed in the target's 64-bit word, where it
 * cannot overflow (so the addition itself needs no saturation), and
 * saturates only when it is cast back to the 32-bit accumulator. */
typedef struct Types {
    Ublk_Type* sample; /* sfix16_En15 */
    Ublk_Type* acc;    /* sfix32_En30 */
    Ublk_Type* wide;   /* sfix64_En30 */
    Ublk_Type* index;  /* int32 */
    Ublk_Type* coeffs; /* sfix16_En15[1x4] */
} Types;

static int makeTypes(Handles* h, Types* t) {
    fxpDataTypeProp const q15 = {FXP_DT_FIXED, 1, 16, -15, 1.0, 0.0};
    fxpDataTypeProp const q30 = {FXP_DT_FIXED, 1, 32, -30, 1.0, 0.0};
    fxpDataTypeProp const q30x64 = {FXP_DT_FIXED, 1, 64, -30, 1.0, 0.0};
    return (t->sample = keepT(h, Ublk_Type_ctor_fxpDT(&q15))) && (t->acc = keepT(h, Ublk_Type_ctor_fxpDT(&q30))) &&
           (t->wide = keepT(h, Ublk_Type_ctor_fxpDT(&q30x64))) && (t->index = keepT(h, Ublk_Type_ctor_DT(6))) &&
           (t->coeffs = keepT(h, Ublk_matrixOf_T_sz_sz_DM(t->sample, 1, NUM_SAMPLES, FIXED_DIMS_MODE)));
}

/* The weights of the average as a named 1-by-4 matrix constant, oldest
 * sample first; they add up to 1. */
static Ublk_Value* makeWeights(Handles* h, Types const* t) {
    static double const w[NUM_SAMPLES] = {0.125, 0.25, 0.25, 0.375};
    Ublk_Constant const* literal[NUM_SAMPLES];
    int k;
    for (k = 0; k < NUM_SAMPLES; ++k)
        if (!(literal[k] = keepC(h, Ublk_Constant_ctor_d(w[k])))) return NULL;
    return keepV(h, Ublk_Value_ctor_T_C_sz_c(t->coeffs, literal, NUM_SAMPLES, "weights"));
}

/* acc = 0; for (k = 0; k < 4; k++) acc = sat(acc + weights(0, k) * u[k]);
 * the block shows the product it builds through the host's printer */
static int accumulate(Ublk_CodeCtor* cc, Handles* h, Types const* t, Ublk_Value const* u, Ublk_Reference** accOut) {
    Ublk_Value *weights, *kv, *w, *uk, *product, *sum, *accv;
    Ublk_Reference *acc, *k;
    Ublk_Constant *zero, *end;
    if (!(weights = makeWeights(h, t))) return 0;
    if (!(zero = keepC(h, Ublk_Constant_ctor_i(0))) || !(end = keepC(h, Ublk_Constant_ctor_i(NUM_SAMPLES)))) return 0;
    if (!(acc = keepR(h, Ublk_Block_createLocal_T_c(cc, t->acc, "acc"))) || !Ublk_Reference_op_assign_C(acc, zero))
        return 0;
    if (!(k = keepR(h, Ublk_Block_createLocal_T_c(cc, t->index, "k"))) ||
        !Ublk_Block_cgBeginFor_R_C_C(cc, k, zero, end))
        return 0;
    if (!(kv = keepV(h, Ublk_Value_ctor_R(k))) || !(w = keepV(h, Ublk_Value_op_fnCall_C_V(weights, zero, kv))) ||
        !(uk = keepV(h, Ublk_Value_op_subscript_V(u, kv))) ||
        !(product = keepV(h, Ublk_mult_V_V_T(w, uk, t->acc))) ||
        !Ublk_prettyPrint_V(product, "weight * sample =") || !(accv = keepV(h, Ublk_Value_ctor_R(acc))) ||
        !(sum = keepV(h, Ublk_add_V_V_T_T(accv, product, t->wide, t->acc))) || !Ublk_Reference_op_assign_V(acc, sum))
        return 0;
    if (!Ublk_Block_cgEndFor(cc)) return 0;
    *accOut = acc;
    return 1;
}

/* The saturating helper, generated by the block: y = x limited to +-LIMIT.
 * Its generator reaches the generated function through the outer object
 * and builds
 *   if (x > LIMIT) y = LIMIT; else if (x < -LIMIT) y = -LIMIT; else y = x
 * out of line into a function of its own, or inline where it is used. */
typedef struct Limiter {
    Ublk_CodeCtor* gf;
} Limiter;

static int limitBody(Ublk_Outer* outer) {
    Ublk_CodeCtor* gf = ((Limiter const*)outer)->gf;
    Handles h = {{NULL}, {NULL}, {NULL}, {NULL}, {NULL}, 0, 0, 0, 0, 0};
    Ublk_Constant *high, *low;
    Ublk_Value *x, *above, *below;
    Ublk_Reference* y;
    int ok = (high = keepC(&h, Ublk_Constant_ctor_d(LIMIT))) && (low = keepC(&h, Ublk_Constant_ctor_d(-LIMIT))) &&
             (x = keepV(&h, Ublk_Block_input_i(gf, 0))) && (y = keepR(&h, Ublk_Block_output_i(gf, 0))) &&
             (above = keepV(&h, Ublk_op_greaterThan_V_C(x, high))) &&
             (below = keepV(&h, Ublk_op_lessThan_V_C(x, low))) && Ublk_Block_cgBeginIf_V(gf, above) &&
             Ublk_Reference_op_assign_C(y, high) && Ublk_Block_cgElseIf_V(gf, below) &&
             Ublk_Reference_op_assign_C(y, low) && Ublk_Block_cgElse(gf) && Ublk_Reference_op_assign_V(y, x) &&
             Ublk_Block_cgEndIf(gf);
    releaseAll(&h);
    return ok;
}

/* y = limit(x) where the block stands: out of line a call of the helper
 * limit_wrapfloor_<x's type>_<y's type>, which the call returns; inline the
 * helper's body, writing y itself. */
static int limit(Ublk_Value const* x, Ublk_Type const* xType, Ublk_Reference const* y,
                 Ublk_Type const* yType, bool inlined) {
    Limiter limiter = {NULL};
    Ublk_GF_VTable* table = Ublk_new_GF_VTable();
    Ublk_FunctionFamily* family = Ublk_FunctionFamily_ctor_c("limit");
    Ublk_Value* result = NULL;
    int ok = table && family;
    if (ok) Ublk_set_GF_cgGenerate(table, limitBody);
    ok = ok && (limiter.gf = Ublk_create_GF_Impl(table, (Ublk_Outer*)&limiter, UBLK_API_REV, UBLK_INTERFACE_VERSION)) &&
         Ublk_GF_setFamily_FF(limiter.gf, family) && Ublk_GF_setInline_b(limiter.gf, inlined) &&
         Ublk_GF_setInput_i_V_c_T(limiter.gf, 0, x, "x", xType);
    if (ok && inlined)
        ok = Ublk_GF_setOutput_i_R_c_T(limiter.gf, 0, y, "y", yType) && Ublk_GF_callAndAssignOutput(limiter.gf);
    else if (ok)
        ok = (result = Ublk_GF_callAndReturnOutput_c_T(limiter.gf, "y", yType)) &&
             Ublk_Reference_op_assign_V(y, result);
    Ublk_Value_dtor(result);
    Ublk_Block_dtor(limiter.gf);
    Ublk_FunctionFamily_dtor(family);
    Ublk_delete_GF_VTable(table);
    return ok;
}

/* switch (mode): the newest sample, the held output, or the average; the
 * sample and the average are limited to +-LIMIT, the sample by the helper
 * inline, the average by a call of it.  FILTER_AVERAGE is the default, so
 * that an unknown mode still filters. */
static int chooseOutput(Ublk_CodeCtor* cc, Handles* h, Types const* t, Ublk_Value const* u, Ublk_Value const* mode,
                        Ublk_Reference const* acc, Ublk_Reference const* y, Ublk_Reference const* state) {
    Ublk_Constant *bypass, *hold, *newest;
    Ublk_Value *sample, *stateValue, *held, *average;
    if (!(bypass = keepC(h, Ublk_Constant_ctor_i(FILTER_BYPASS))) ||
        !(hold = keepC(h, Ublk_Constant_ctor_i(FILTER_HOLD))) ||
        !(newest = keepC(h, Ublk_Constant_ctor_i(NUM_SAMPLES - 1))))
        return 0;
    if (!Ublk_Block_cgBeginSwitch_V(cc, mode)) return 0;
    if (!Ublk_Block_cgCase_C(cc, bypass) || !(sample = keepV(h, Ublk_Value_op_subscript_C(u, newest))) ||
        !limit(sample, t->sample, y, t->sample, true))
        return 0;
    if (!Ublk_Block_cgCase_C(cc, hold) || !(stateValue = keepV(h, Ublk_Value_ctor_R(state))) ||
        !(held = keepV(h, Ublk_Value_field_c(stateValue, "last"))))
        return 0;
    if (!Ublk_Reference_op_assign_V(y, held)) return 0;
    if (!Ublk_Block_cgDefault(cc) || !(average = keepV(h, Ublk_Value_ctor_R(acc))) ||
        !limit(average, t->acc, y, t->sample, false))
        return 0;
    return Ublk_Block_cgEndSwitch(cc);
}

/* state.last = y; state.peak = max(state.peak, abs(y)); ++state.count */
static int updateState(Handles* h, Types const* t, Ublk_Reference const* y, Ublk_Reference const* state) {
    Ublk_Type const* one[1];
    Ublk_Type const* two[2];
    Ublk_Function *absF, *maxF;
    Ublk_Reference *last, *peak, *count;
    Ublk_Value *yv, *magnitude, *peakv, *larger;
    Ublk_Value const* args[2];
    one[0] = t->sample;
    two[0] = t->sample;
    two[1] = t->sample;
    if (!(absF = keepF(h, Ublk_Function_ctor_c_c_T_T_sz("abs", NULL, t->sample, one, 1))) ||
        !(maxF = keepF(h, Ublk_Function_ctor_c_c_T_T_sz("max", NULL, t->sample, two, 2))))
        return 0;
    if (!(last = keepR(h, Ublk_Reference_field_c(state, "last"))) || !Ublk_Reference_op_assign(last, y)) return 0;
    if (!(peak = keepR(h, Ublk_Reference_field_c(state, "peak"))) || !(yv = keepV(h, Ublk_Value_ctor_R(y))))
        return 0;
    args[0] = yv;
    if (!(magnitude = keepV(h, Ublk_Function_op_fnCall_V_sz(absF, args, 1))) ||
        !(peakv = keepV(h, Ublk_Value_ctor_R(peak))))
        return 0;
    args[0] = peakv;
    args[1] = magnitude;
    if (!(larger = keepV(h, Ublk_Function_op_fnCall_V_sz(maxF, args, 2))) || !Ublk_Reference_op_assign_V(peak, larger))
        return 0;
    return (count = keepR(h, Ublk_Reference_field_c(state, "count"))) && Ublk_Reference_op_preincrement(count);
}

static int step(Ublk_CodeCtor* cc, Handles* h) {
    Types t;
    Ublk_Value *u, *mode;
    Ublk_Reference *y, *state, *acc = NULL;
    int inputs = 0, outputs = 0;
    if (!Ublk_CodeCtor_numInputs(&inputs, cc) || !Ublk_CodeCtor_numOutputs(&outputs, cc)) return 0;
    if (inputs != 2 || outputs != 2) {
        Ublk_setLastError_c("filter block: expects the inputs u and mode and the outputs y and state");
        return 0;
    }
    /* the sums saturate; conversions to the sample round to nearest */
    if (!Ublk_Block_setOverflowMode_MO(cc, FXP_OVERFLOW_SATURATE) ||
        !Ublk_Block_setRoundingMode_MR(cc, FXP_ROUND_NEAR) || !makeTypes(h, &t))
        return 0;
    if (!(u = keepV(h, Ublk_Block_input_i(cc, 0))) || !(mode = keepV(h, Ublk_Block_input_i(cc, 1))) ||
        !(y = keepR(h, Ublk_Block_output_i(cc, 0))) || !(state = keepR(h, Ublk_Block_output_i(cc, 1))))
        return 0;
    return Ublk_Block_comment_c(cc, "weighted average of the last 4 samples, saturating") &&
           accumulate(cc, h, &t, u, &acc) && chooseOutput(cc, h, &t, u, mode, acc, y, state) &&
           updateState(h, &t, y, state);
}

int filter_block_construct(Ublk_CodeCtor* cc) {
    Handles h = {{NULL}, {NULL}, {NULL}, {NULL}, {NULL}, 0, 0, 0, 0, 0};
    int ok = step(cc, &h);
    releaseAll(&h);
    return ok;
}

/* p = a * b; r = s (the function's types are double matrices) */
int shapes_block_construct(Ublk_CodeCtor* cc) {
    Handles h = {{NULL}, {NULL}, {NULL}, {NULL}, {NULL}, 0, 0, 0, 0, 0};
    Ublk_Value *a, *b, *s, *product;
    Ublk_Reference *p, *r;
    int ok = (a = keepV(&h, Ublk_Block_input_i(cc, 0))) && (b = keepV(&h, Ublk_Block_input_i(cc, 1))) &&
             (s = keepV(&h, Ublk_Block_input_i(cc, 2))) && (p = keepR(&h, Ublk_Block_output_i(cc, 0))) &&
             (r = keepR(&h, Ublk_Block_output_i(cc, 1))) && (product = keepV(&h, Ublk_mmult_V_V(a, b))) &&
             Ublk_Reference_op_assign_V(p, product) && Ublk_Reference_op_assign_V(r, s);
    releaseAll(&h);
    return ok;
}

/* double[1x3] z; z = the bits of a, which is 1-by-4, read as a 1-by-3 value */
int mistake_block_construct(Ublk_CodeCtor* cc) {
    Handles h = {{NULL}, {NULL}, {NULL}, {NULL}, {NULL}, 0, 0, 0, 0, 0};
    Ublk_Type *real, *three;
    Ublk_Value *a, *v;
    Ublk_Reference* z;
    int ok = (real = keepT(&h, Ublk_Type_ctor_DT(0))) &&
             (three = keepT(&h, Ublk_matrixOf_T_sz_sz_DM(real, 1, 3, FIXED_DIMS_MODE))) &&
             (a = keepV(&h, Ublk_Block_input_i(cc, 0))) &&
             (z = keepR(&h, Ublk_Block_createLocal_T_c(cc, three, "z"))) &&
             (v = keepV(&h, Ublk_reinterpret_T_V(three, a))) && Ublk_Reference_op_assign_V(z, v);
    releaseAll(&h);
    return ok;
}
