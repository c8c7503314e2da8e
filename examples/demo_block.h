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

/* Two small blocks of double matrices, for the size-propagation pass.
 *
 * shapes_block_construct expects the inputs a (double[1x4]), b (double[4x1])
 * and s (double) and the outputs p (double) and r (double[1x4]), and builds
 *   p = a * b   (a matrix product: 1-by-4 times 4-by-1)
 *   r = s       (the scalar s expanded over the row)
 *
 * mistake_block_construct expects the input a (double[1x4]) and builds
 * with a deliberate shape mistake, the bits of the 1-by-4 a read as a
 * 1-by-3 value
 *   double[1x3] z;  z = reinterpretCast<double[1x3]>(a);
 * which the construction takes as written and the pass refuses: the two
 * shapes differ in their number of elements.
 *
 * Each 1 on success, 0 with the last error set. */
int shapes_block_construct(Ublk_CodeCtor* cc);
int mistake_block_construct(Ublk_CodeCtor* cc);

#ifdef __cplusplus
}
#endif

#endif
