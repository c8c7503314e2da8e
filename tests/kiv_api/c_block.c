#include "c_block.h"

#include <string.h>

int cblock_construct(Ublk_CodeCtor* cc, CBlockReport* report) {
    bool prev = false;
    if (!Ublk_Block_comment_c(cc, "written in C")) return 0;
    if (!Ublk_CodeCtor_numInputs(&report->numInputs, cc)) return 0;
    if (!Ublk_CodeCtor_numOutputs(&report->numOutputs, cc)) return 0;
    if (!Ublk_Block_setRoundingMode_MR(cc, FXP_ROUND_FLOOR)) return 0;
    if (!Ublk_Block_setOverflowMode_MO(cc, FXP_OVERFLOW_SATURATE)) return 0;
    if (!Ublk_CodeCtor_getRoundingMode(&report->rounding, cc)) return 0;
    if (!Ublk_CodeCtor_getOverflowMode(&report->overflow, cc)) return 0;
    if (!Ublk_CodeCtor_useMathModes_b(&report->previousUse, cc, false)) return 0;
    if (!Ublk_Block_setRoundingMode_MR(cc, FXP_ROUND_ZERO)) return 0;
    {
        fxpModeRounding_tag r;
        if (!Ublk_CodeCtor_getRoundingMode(&r, cc)) return 0;
        report->roundingWhileOff = (int)r;
    }
    if (!Ublk_CodeCtor_useMathModes_b(&prev, cc, true)) return 0;
    if (!Ublk_Block_comment_c(cc, "done")) return 0;
    return 1;
}

int cblock_bad_overflow(Ublk_CodeCtor* cc) {
    if (!Ublk_Block_comment_c(cc, "before the failure")) return 0;
    if (!Ublk_Block_setOverflowMode_MO(cc, (fxpModeOverflow_tag)5)) return 0;
    return 1;
}

static int failsWith(int result, char const* message) {
    char const* e = Ublk_getLastError();
    return result == 0 && e != NULL && strcmp(e, message) == 0;
}

int cblock_null_handles(void) {
    int bad = 0;
    int n = 0;
    bool b = false;
    fxpModeRounding_tag r = FXP_ROUND_NEAR;
    bad += !failsWith(Ublk_Block_comment_c(NULL, "x"), "Ublk_Block_comment_c: the argument 'self' is a null handle.");
    bad += !failsWith(Ublk_CodeCtor_numInputs(&n, NULL),
                      "Ublk_CodeCtor_numInputs: the argument 'self' is a null handle.");
    bad += !failsWith(Ublk_CodeCtor_getRoundingMode(&r, NULL),
                      "Ublk_CodeCtor_getRoundingMode: the argument 'self' is a null handle.");
    bad += !failsWith(Ublk_CodeCtor_useMathModes_b(&b, NULL, true) ? 1 : 0,
                      "Ublk_CodeCtor_useMathModes_b: the argument 'self' is a null handle.");
    bad += !failsWith(Ublk_Block_setRoundingMode_MR(NULL, FXP_ROUND_NEAR),
                      "Ublk_Block_setRoundingMode_MR: the argument 'self' is a null handle.");
    bad += !failsWith(Ublk_Block_setOverflowMode_MO(NULL, FXP_OVERFLOW_WRAP),
                      "Ublk_Block_setOverflowMode_MO: the argument 'self' is a null handle.");
    bad += !failsWith(Ublk_Block_input_i(NULL, 0) != NULL, "Ublk_Block_input_i: the argument 'self' is a null handle.");
    bad += !failsWith(Ublk_Block_output_i(NULL, 0) != NULL,
                      "Ublk_Block_output_i: the argument 'self' is a null handle.");
    bad += !failsWith(Ublk_CodeCtor_getOverflowMode(NULL, NULL),
                      "Ublk_CodeCtor_getOverflowMode: the argument 'out' is a null handle.");
    bad += !(n == 0 && r == FXP_ROUND_NEAR && b == false); /* targets untouched */
    Ublk_Block_dtor(NULL);
    Ublk_Value_dtor(NULL);
    Ublk_Reference_dtor(NULL);
    return bad;
}
