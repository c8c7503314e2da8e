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

int demo_block_construct(Ublk_CodeCtor* cc) {
    int inputs = 0;
    if (!Ublk_Block_comment_c(cc, "moving average: y = mean of the last 4 samples of u")) return 0;
    if (!Ublk_CodeCtor_numInputs(&inputs, cc)) return 0;
    if (!nameTypes(cc)) return 0;
    /* arithmetic saturates and rounds to nearest unless a block says otherwise */
    if (!Ublk_Block_setOverflowMode_MO(cc, FXP_OVERFLOW_SATURATE)) return 0;
    if (!Ublk_Block_setRoundingMode_MR(cc, FXP_ROUND_NEAR)) return 0;
    if (!Ublk_Block_comment_c(cc, "state update follows")) return 0;
    return 1;
}
