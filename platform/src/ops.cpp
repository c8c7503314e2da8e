#include <cstdio>

#include "platform/cg_ops.hpp"

namespace CG {

char const* opName(OP op) {
    switch (op) {
        case START_STMT: return "start";
        case END_STMT: return "end";
        case IF_STMT: return "if";
        case SWITCH_STMT: return "switch";
        case CALL: return "call";
        case MULTI_OUTPUT_CALL: return "multiOutputCall";
        case WHILE_STMT: return "while";
        case FOR_ENTRY_STMT: return "forEntry";
        case ASSIGN: return "assign";
        case CONDITIONAL: return "conditional";
        case LOG_OR: return "logOr";
        case LOG_AND: return "logAnd";
        case BIT_OR: return "bitOr";
        case BIT_XOR: return "bitXor";
        case BIT_AND: return "bitAnd";
        case EQ: return "eq";
        case NE: return "ne";
        case LT: return "lt";
        case LE: return "le";
        case GT: return "gt";
        case GE: return "ge";
        case SHL: return "shl";
        case SHR: return "shr";
        case ADD: return "add";
        case MINUS: return "minus";
        case MATRIX_REF: return "matrixRef";
        case MUL: return "mul";
        case DIV: return "div";
        case REM: return "rem";
        case LOG_NOT: return "logNot";
        case BIT_NOT: return "bitNot";
        case NEGATE: return "negate";
        case DEREF: return "deref";
        case CAST: return "cast";
        case MEMBER_REF: return "memberRef";
        case SIZEOF: return "sizeof";
        case REINTERPRET_CAST: return "reinterpretCast";
        case CHECK: return "check";
        case EXPR_STMT: return "exprStmt";
        case COMMENT_STMT: return "comment";
        case COMPLEX: return "complex";
        case COMPLEX_REAL: return "real";
        case COMPLEX_IMAG: return "imag";
        case CONJ: return "conj";
        case HORZCAT: return "horzcat";
        case VERTCAT: return "vertcat";
        case TRANSPOSE: return "transpose";
        case MATMUL: return "matmul";
        case RANGE_VECTOR: return "rangeVector";
        case MATRIX_FILL: return "matrixFill";
        case MATRIX_EXPAND: return "matrixExpand";
        case MATRIX_EXPAND_REF: return "matrixExpandRef";
        case ALL: return "all";
        case ANY: return "any";
        case MATRIX_DIMS: return "matrixDims";
        case MATRIX_DIMS_REF: return "matrixDimsRef";
        case RESHAPE: return "reshape";
        case RESHAPE_REF: return "reshapeRef";
        case MATRIX_CAT: return "matrixCat";
        case MATRIX_NUMEL: return "numel";
        case CONST: return "const";
        case VAR: return "var";
        case MATRIX_VAL: return "matrixVal";
        case MEMBER_VAL: return "memberVal";
        case NULL_PTR: return "null";
        case VIRTUAL_ASSIGN: return "virtualAssign";
        case IGNORED: return "ignored";
        case SYMBOLIC_SIZE: return "symbolicSize";
        case INIT_SIGNAL: return "initSignal";
        case KIV_MATRIX_REF: return "kivMatrixRef";
        case KIV_MATRIX_VAL: return "kivMatrixVal";
        case VECTOR_CAT: return "vectorCat";
    }
    // codes without a name of their own print as their number; the text
    // stays valid until the next such call
    static thread_local char buf[16];
    std::snprintf(buf, sizeof buf, "op%u", static_cast<unsigned>(op));
    return buf;
}

}  // namespace CG
