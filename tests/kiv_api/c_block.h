/* A test block written in C99 against the authoring interface only. */
#ifndef TEST_C_BLOCK_H
#define TEST_C_BLOCK_H

#include "ublk/ublk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the block saw while it ran. */
typedef struct CBlockReport {
    int numInputs;
    int numOutputs;
    fxpModeRounding_tag rounding;
    fxpModeOverflow_tag overflow;
    bool previousUse;
    int roundingWhileOff;
} CBlockReport;

/* What the block learnt about the types it named. */
typedef struct CBlockTypes {
    char const* fixpt;  /* names, owned by the IR context */
    char const* matrix;
    char const* enumeration;
    int32_t isMatrix;
    DimsInfo_tag dims;
    int32_t enumsEqual; /* two different enumerations compare equal */
} CBlockTypes;

/* Names a few types through the type entries; 1 on success, 0 after the
 * first failing entry.  Every handle it makes is released. */
int cblock_types(CBlockTypes* out);

/* Appends comments and plays with the math modes; 1 on success, 0 after the
 * first failing entry (its last error stays set). */
int cblock_construct(Ublk_CodeCtor* cc, CBlockReport* report);

/* Fails on purpose: an invalid overflow mode. */
int cblock_bad_overflow(Ublk_CodeCtor* cc);

/* Calls entries with null handles and checks each one fails; returns the
 * number of entries that did not fail as they should. */
int cblock_null_handles(void);

/* Generates twice(x) = x + x of the block's input 0: writes it out of line
 * to output 0 through a function of the family "twice", then inline into a
 * new local; 1 on success, 0 after the first failing entry.  failInline
 * makes the inline generator fail with "twice: refused", after which the
 * block returns 0. */
int cblock_generate(Ublk_CodeCtor* cc, int failInline);

#ifdef __cplusplus
}
#endif

#endif
