/* A block written in C against the authoring interface only: it describes
 * its code into whatever code constructor the host hands it. */
#include "demo_block.h"

int demo_block_construct(Ublk_CodeCtor* cc) {
    int inputs = 0;
    if (!Ublk_Block_comment_c(cc, "moving average: y = mean of the last 4 samples of u")) return 0;
    if (!Ublk_CodeCtor_numInputs(&inputs, cc)) return 0;
    /* arithmetic saturates and rounds to nearest unless a block says otherwise */
    if (!Ublk_Block_setOverflowMode_MO(cc, FXP_OVERFLOW_SATURATE)) return 0;
    if (!Ublk_Block_setRoundingMode_MR(cc, FXP_ROUND_NEAR)) return 0;
    if (!Ublk_Block_comment_c(cc, "state update follows")) return 0;
    return 1;
}
