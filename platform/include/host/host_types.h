/* Host records shared by the C authoring interface and the C++ libraries.
 * Valid C99 and C++. */
#ifndef OVCGIR_HOST_TYPES_H
#define OVCGIR_HOST_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Rounding modes of fixed-point arithmetic. */
typedef enum fxpModeRounding_tag {
    FXP_ROUND_ZERO = 0,       /* toward zero */
    FXP_ROUND_NEAR = 1,       /* to nearest, ties toward +inf */
    FXP_ROUND_CEIL = 2,       /* toward +inf */
    FXP_ROUND_FLOOR = 3,      /* toward -inf */
    FXP_ROUND_SIMPLEST = 4,   /* whichever is cheapest for the target */
    FXP_ROUND_ROUND = 5,      /* to nearest, ties away from zero */
    FXP_ROUND_CONVERGENT = 6, /* to nearest, ties to even */
    FXP_ROUND_MODE_LIMIT_ = 0x7fffffff /* keeps the enumeration 32-bit wide */
} fxpModeRounding_tag;

/* Overflow modes of fixed-point arithmetic. */
typedef enum fxpModeOverflow_tag {
    FXP_OVERFLOW_WRAP = 0,
    FXP_OVERFLOW_SATURATE = 1,
    FXP_OVERFLOW_MODE_LIMIT_ = 0x7fffffff /* keeps the enumeration 32-bit wide */
} fxpModeOverflow_tag;

/* How an fxpDataTypeProp is to be read. */
typedef enum fxpDataTypeMode_tag {
    FXP_DT_FIXED = 0,         /* two's complement word with slope and bias scaling */
    FXP_DT_SCALED_DOUBLE = 1, /* a double holding the stored value of a scaled word, unrounded */
    FXP_DT_SINGLE = 2,        /* IEEE single */
    FXP_DT_DOUBLE = 3,        /* IEEE double */
    FXP_DT_BOOLEAN = 4        /* one byte, 0 or 1 */
} fxpDataTypeMode_tag;

/* The host's record of a numeric data type.  A fixed-point value v stands
 * for slopeAdjustmentFactor * 2^fixedExponent * v + bias. */
typedef struct fxpDataTypeProp {
    int32_t dataTypeMode; /* fxpDataTypeMode_tag */
    int32_t isSigned;
    int32_t wordLength;
    int32_t fixedExponent;
    double slopeAdjustmentFactor;
    double bias;
} fxpDataTypeProp;

/* The host's dimension record. */
typedef struct DimsInfo_tag {
    int32_t width;   /* total number of elements */
    int32_t numDims;
    int32_t* dims;   /* numDims sizes */
    void* reserved;  /* never read; set to null when filled */
} DimsInfo_tag;

/* Per-dimension mode: fixed or variable size. */
typedef enum DimensionsMode_T {
    FIXED_DIMS_MODE = 0,
    VARIABLE_DIMS_MODE = 1,
    DIMS_MODE_LIMIT_ = 0x7fffffff /* keeps the enumeration 32-bit wide */
} DimensionsMode_T;

#ifdef __cplusplus
}
#endif

#endif
