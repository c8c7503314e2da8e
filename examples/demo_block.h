#ifndef DEMO_BLOCK_H
#define DEMO_BLOCK_H

#include "ublk/ublk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds one step of a saturating moving-average filter into cc.
 *
 * The block expects two inputs and two outputs:
 *   input 0   u      sfix16_En15[4], the last four samples, oldest first
 *   input 1   mode   the host's enumeration (data type 12) of
 *                    FILTER_BYPASS, FILTER_AVERAGE and FILTER_HOLD
 *   output 0  y      sfix16_En15, the filtered sample
 *   output 1  state  the host's structure (data type 11) with the fields
 *                    last, peak (sfix16_En15) and count (int32), which
 *                    the host keeps from one step to the next
 *
 * 1 on success, 0 with the last error set. */
int filter_block_construct(Ublk_CodeCtor* cc);

#ifdef __cplusplus
}
#endif

#endif
