#ifndef DEMO_BLOCK_H
#define DEMO_BLOCK_H

#include "ublk/ublk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the block's code into cc; 1 on success, 0 with the last error set. */
int demo_block_construct(Ublk_CodeCtor* cc);

#ifdef __cplusplus
}
#endif

#endif
