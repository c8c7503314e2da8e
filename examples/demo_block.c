/* A block written in C against the authoring interface only: it describes
 * its code into whatever code constructor the host hands it. */
#include "demo_block.h"

#include <stdio.h>

/* Writes "label: <name of t>" as a comment; 0 when t is null or an entry
 * fails. */
static int commentType(Ublk_CodeCtor* cc, char const* label, Ublk_Type const* t) {
    char text[128];
    char const* name = NULL;
    if (!t || !Ublk_Type_name(&name, t)) return 0;
    snprintf(text, sizeof text, "%s: %s", label, name);
    return Ublk_Block_comment_c(cc, text);
}

/* The types the block works in: the samples as a signed 16-bit fraction,
 * a 2-by-3 window of doubles, and the state of its filter. */
static int nameTypes(Ublk_CodeCtor* cc) {
    static Ublk_EnumConstant const states[] = {{"FILLING", 0}, {"RUNNING", 1}, {"HELD", 2}};
    fxpDataTypeProp const sample = {FXP_DT_FIXED, 1, 16, -15, 1.0, 0.0};
    int ok;
    Ublk_Type* q15 = Ublk_Type_ctor_fxpDT(&sample);
    Ublk_Type* dbl = Ublk_Type_ctor_DT(0);
    Ublk_Type* window = dbl ? Ublk_matrixOf_T_sz_sz_DM(dbl, 2, 3, FIXED_DIMS_MODE) : NULL;
    Ublk_Type* state = Ublk_Type_ctor_EC_sz("FilterState", states, 3);
    ok = commentType(cc, "sample type", q15) && commentType(cc, "window type", window) &&
         commentType(cc, "state type", state);
    Ublk_Type_dtor(state);
    Ublk_Type_dtor(window);
    Ublk_Type_dtor(dbl);
    Ublk_Type_dtor(q15);
    return ok;
}

/* Has the host's printer show "label (type): expression" and releases v; 0
 * when v is null or an entry fails. */
static int showValue(char const* label, Ublk_Value* v) {
    char text[128];
    char const* name = NULL;
    Ublk_Type* t = v ? Ublk_Value_type(v) : NULL;
    int ok = t && Ublk_Type_name(&name, t);
    if (ok) {
        snprintf(text, sizeof text, "%s (%s):", label, name);
        ok = Ublk_prettyPrint_V(v, text);
    }
    Ublk_Type_dtor(t);
    Ublk_Value_dtor(v);
    return ok;
}

/* The values the filter starts from: an empty history (0.0 expanded to a
 * column of 3), its weights (a literal of 4 constants) and the output gain
 * 0.5 given as the raw bytes of a signed 16-bit fraction. */
static int buildValues(void) {
    fxpDataTypeProp const sample = {FXP_DT_FIXED, 1, 16, -15, 1.0, 0.0};
    unsigned char const half[] = {0x00, 0x40}; /* 0x4000 * 2^-15, little-endian */
    Ublk_Type* dbl = Ublk_Type_ctor_DT(0);
    Ublk_Type* column = dbl ? Ublk_matrixOf_T_sz_sz_DM(dbl, 3, 1, FIXED_DIMS_MODE) : NULL;
    Ublk_Type* q15 = Ublk_Type_ctor_fxpDT(&sample);
    Ublk_Constant* quarter = Ublk_Constant_ctor_d(0.25);
    Ublk_Constant const* weights[4];
    int ok, i;
    for (i = 0; i < 4; ++i) weights[i] = quarter;
    ok = column && q15 && quarter && showValue("history", Ublk_Value_ctor_T_d_c(column, 0.0, NULL)) &&
         showValue("weights", Ublk_Value_ctor_T_C_sz_c(dbl, weights, 4, NULL)) &&
         showValue("gain", Ublk_Value_fromFxpValue_T_v(q15, half, NULL));
    Ublk_Constant_dtor(quarter);
    Ublk_Type_dtor(q15);
    Ublk_Type_dtor(column);
    Ublk_Type_dtor(dbl);
    return ok;
}

/* Arithmetic on the values: a saturating sum of two samples through a
 * 17-bit intermediate type, the comparison of that sum with the gain, and
 * the weights cast to a 2-by-2 matrix (a reshape, the counts agreeing). */
static int compute(Ublk_CodeCtor* cc) {
    fxpDataTypeProp const sample = {FXP_DT_FIXED, 1, 16, -15, 1.0, 0.0};
    fxpDataTypeProp const wide = {FXP_DT_FIXED, 1, 17, -15, 1.0, 0.0};
    unsigned char const threeQuarters[] = {0x00, 0x60}, half[] = {0x00, 0x40};
    Ublk_Type* q15 = Ublk_Type_ctor_fxpDT(&sample);
    Ublk_Type* q15x17 = Ublk_Type_ctor_fxpDT(&wide);
    Ublk_Type* dbl = Ublk_Type_ctor_DT(0);
    Ublk_Type* square = dbl ? Ublk_matrixOf_T_sz_sz_DM(dbl, 2, 2, FIXED_DIMS_MODE) : NULL;
    Ublk_Constant* quarter = Ublk_Constant_ctor_d(0.25);
    Ublk_Constant const* weights[4];
    Ublk_Value *a = NULL, *b = NULL, *gain = NULL, *sum = NULL, *w = NULL;
    int ok, i;
    for (i = 0; i < 4; ++i) weights[i] = quarter;
    ok = q15 && q15x17 && square && quarter && (a = Ublk_Value_fromFxpValue_T_v(q15, threeQuarters, NULL)) &&
         (b = Ublk_Value_fromFxpValue_T_v(q15, half, NULL)) && (gain = Ublk_Value_fromFxpValue_T_v(q15, half, NULL)) &&
         Ublk_Block_setOverflowMode_MO(cc, FXP_OVERFLOW_SATURATE) &&
         (sum = Ublk_add_V_V_T_T(a, b, q15x17, q15)) && showValue("saturating sum", Ublk_Value_cctor(sum)) &&
         showValue("sum above the gain", Ublk_op_greaterThan_V_V(sum, gain)) &&
         (w = Ublk_Value_ctor_T_C_sz_c(dbl, weights, 4, NULL)) && showValue("weights as 2x2", Ublk_cast_T_V(square, w));
    Ublk_Value_dtor(w);
    Ublk_Value_dtor(sum);
    Ublk_Value_dtor(gain);
    Ublk_Value_dtor(b);
    Ublk_Value_dtor(a);
    Ublk_Constant_dtor(quarter);
    Ublk_Type_dtor(square);
    Ublk_Type_dtor(dbl);
    Ublk_Type_dtor(q15x17);
    Ublk_Type_dtor(q15);
    return ok;
}

/* The state update: a local accumulator takes a sample (the fixed-point
 * value cast to double) plus the quarter weight (a compound assignment), the
 * sum field of a local of the host's structure AverageState (type id 11)
 * takes the accumulator, and the field count is incremented after its old
 * value was kept (a postfix increment, through a local "prev"). */
static int writeResults(Ublk_CodeCtor* cc) {
    fxpDataTypeProp const sample = {FXP_DT_FIXED, 1, 16, -15, 1.0, 0.0};
    unsigned char const threeQuarters[] = {0x00, 0x60};
    Ublk_Type* q15 = Ublk_Type_ctor_fxpDT(&sample);
    Ublk_Type* dbl = Ublk_Type_ctor_DT(0);
    Ublk_Type* averageState = Ublk_Type_ctor_DT(11);
    Ublk_Constant* quarter = Ublk_Constant_ctor_d(0.25);
    Ublk_Reference *acc = NULL, *state = NULL, *sum = NULL, *count = NULL;
    Ublk_Value *u = NULL, *before = NULL;
    int ok = q15 && dbl && averageState && quarter && (acc = Ublk_Block_createLocal_T_c(cc, dbl, "acc")) &&
             (u = Ublk_Value_fromFxpValue_T_v(q15, threeQuarters, NULL)) && Ublk_Reference_op_assign_V(acc, u) &&
             Ublk_Reference_op_addAssign_C(acc, quarter) &&
             (state = Ublk_Block_createLocal_T_c(cc, averageState, "state")) &&
             (sum = Ublk_Reference_field_c(state, "sum")) && Ublk_Reference_op_assign(sum, acc) &&
             (count = Ublk_Reference_field_c(state, "count")) &&
             (before = Ublk_Reference_op_postincrement(count)) && showValue("count before the step", before);
    Ublk_Reference_dtor(count);
    Ublk_Reference_dtor(sum);
    Ublk_Reference_dtor(state);
    Ublk_Reference_dtor(acc);
    Ublk_Value_dtor(u);
    Ublk_Constant_dtor(quarter);
    Ublk_Type_dtor(averageState);
    Ublk_Type_dtor(dbl);
    Ublk_Type_dtor(q15);
    return ok;
}

int demo_block_construct(Ublk_CodeCtor* cc) {
    int inputs = 0;
    if (!Ublk_Block_comment_c(cc, "moving average: y = mean of the last 4 samples of u")) return 0;
    if (!Ublk_CodeCtor_numInputs(&inputs, cc)) return 0;
    if (!nameTypes(cc)) return 0;
    if (!buildValues()) return 0;
    if (!compute(cc)) return 0;
    /* arithmetic saturates and rounds to nearest unless a block says otherwise */
    if (!Ublk_Block_setOverflowMode_MO(cc, FXP_OVERFLOW_SATURATE)) return 0;
    if (!Ublk_Block_setRoundingMode_MR(cc, FXP_ROUND_NEAR)) return 0;
    if (!Ublk_Block_comment_c(cc, "state update follows")) return 0;
    if (!writeResults(cc)) return 0;
    return 1;
}
