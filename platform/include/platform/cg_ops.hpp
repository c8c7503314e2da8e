// Operation codes of IR nodes.  The numbers are fixed: code generators and
// their passes dispatch on them.
#pragma once

#include <cstdint>

#include "platform/cg_pool.hpp"

namespace CG {

enum OP : uint16_t {
    // statements
    START_STMT = 1001,
    END_STMT = 1002,
    IF_STMT = 1003,
    SWITCH_STMT = 1004,
    CALL = 1005,
    MULTI_OUTPUT_CALL = 1006,
    WHILE_STMT = 1007,
    FOR_ENTRY_STMT = 1008,
    ASSIGN = 1009,
    // expressions
    CONDITIONAL = 1011,
    LOG_OR = 1012,
    LOG_AND = 1013,
    BIT_OR = 1014,
    BIT_XOR = 1015,
    BIT_AND = 1016,
    EQ = 1017,
    NE = 1018,
    LT = 1019,
    LE = 1020,
    GT = 1021,
    GE = 1022,
    SHL = 1023,
    SHR = 1024,
    ADD = 1027,
    MINUS = 1028,
    MATRIX_REF = 1030,
    MUL = 1031,
    DIV = 1032,
    REM = 1033,
    LOG_NOT = 1034,
    BIT_NOT = 1035,
    NEGATE = 1040,
    DEREF = 1041,
    CAST = 1042,
    MEMBER_REF = 1043,
    SIZEOF = 1044,
    REINTERPRET_CAST = 1066,
    CHECK = 1067,
    EXPR_STMT = 1070,
    COMMENT_STMT = 1071,
    COMPLEX = 1072,
    COMPLEX_REAL = 1073,
    COMPLEX_IMAG = 1074,
    CONJ = 1075,
    HORZCAT = 1076,
    VERTCAT = 1077,
    TRANSPOSE = 1078,
    MATMUL = 1079,
    RANGE_VECTOR = 1080,
    MATRIX_FILL = 1081,
    MATRIX_EXPAND = 1082,
    MATRIX_EXPAND_REF = 1083,
    ALL = 1084,
    ANY = 1085,
    MATRIX_DIMS = 1086,
    MATRIX_DIMS_REF = 1087,
    RESHAPE = 1088,
    RESHAPE_REF = 1089,
    MATRIX_CAT = 1090,
    MATRIX_NUMEL = 1091,
    CONST = 1093,
    VAR = 1094,
    MATRIX_VAL = 1095,
    MEMBER_VAL = 1096,
    NULL_PTR = 1099,
    VIRTUAL_ASSIGN = 1103,
    IGNORED = 1105,
    SYMBOLIC_SIZE = 1106,
    INIT_SIGNAL = 2007,
    KIV_MATRIX_REF = 2008,
    KIV_MATRIX_VAL = 2009,
    VECTOR_CAT = 2010
};

// The printed name of an operation ("add", "if", ...); "op<N>" for a code
// without one.
CG_API char const* opName(OP op);

}  // namespace CG
