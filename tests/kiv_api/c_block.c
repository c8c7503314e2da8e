/*
 * Drives the C entries from inside a host construction and hands what it saw back through plain
 * structs and return codes. cblock_construct and cblock_bad_overflow return 0 at the first failing
 * entry, while cblock_null_handles runs all its checks and returns the number of mismatches, so 0
 * is its success. The functions that make handles release them at a common exit, whether or not
 * the work succeeded. For generated functions, control goes from cblock_generate through makeTwice
 * to a table whose callback is twiceBody, which finds its own block through a Twice.
 */
#include "c_block.h"

#include <string.h>

int cblock_construct(Ublk_CodeCtor* cc, CBlockReport* report) {
    bool prev = false;
    if (!Ublk_Block_comment_c(cc, "written in C")) return 0;
    if (!Ublk_CodeCtor_numInputs(&report->numInputs, cc)) return 0;
    if (!Ublk_CodeCtor_numOutputs(&report->numOutputs, cc)) return 0;
    /* Both modes are set before they are read back, and before the math modes are switched off, so
       the report shows the values set here. */
    if (!Ublk_Block_setRoundingMode_MR(cc, FXP_ROUND_FLOOR)) return 0;
    if (!Ublk_Block_setOverflowMode_MO(cc, FXP_OVERFLOW_SATURATE)) return 0;
    if (!Ublk_CodeCtor_getRoundingMode(&report->rounding, cc)) return 0;
    if (!Ublk_CodeCtor_getOverflowMode(&report->overflow, cc)) return 0;
    /* previousUse receives the state before the switch, which is true as long as nobody turned the
       modes off earlier. */
    if (!Ublk_CodeCtor_useMathModes_b(&report->previousUse, cc, false)) return 0;
    /* Set while the modes are off: the getter below must still report it, and it comes into force
       when they are switched on again. */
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

int cblock_types(CBlockTypes* out) {
    static Ublk_EnumConstant const colors[] = {{"RED", 0}, {"GREEN", 1}, {"BLUE", 2}};
    static Ublk_EnumConstant const other[] = {{"ON", 1}};
    /* Signed, 16 bits, exponent -15, slope 1 and bias 0; the test expects the name sfix16_En15 for
       it. */
    fxpDataTypeProp const q15 = {FXP_DT_FIXED, 1, 16, -15, 1.0, 0.0};
    int ok = 0;
    Ublk_Type* f = Ublk_Type_ctor_fxpDT(&q15);
    Ublk_Type* d = Ublk_Type_ctor_DT(0);
    /* The matrix is built from d, so a failed d must not be passed on; m then stays NULL and fails
       the check below. */
    Ublk_Type* m = d ? Ublk_matrixOf_T_sz_sz_DM(d, 2, 3, FIXED_DIMS_MODE) : NULL;
    Ublk_Type* e = Ublk_Type_ctor_EC_sz("Color", colors, 3);
    Ublk_Type* e2 = Ublk_Type_ctor_EC_sz("Switch", other, 1);
    /* The handles are tested first, so no query runs on a null one. The chain stops at the first
       failure, and the fields of out after that point keep their old values. */
    if (f && m && e && e2 && Ublk_Type_name(&out->fixpt, f) && Ublk_Type_name(&out->matrix, m) &&
        Ublk_Type_name(&out->enumeration, e) && Ublk_Type_isMatrix(&out->isMatrix, m) &&
        Ublk_Type_staticDimsInfo(&out->dims, m) && Ublk_op_equals_T_T(&out->enumsEqual, e, e2))
        ok = 1;
    /* Reached on success and failure alike, so some of these handles may be NULL. The matrix goes
       before its element type. */
    Ublk_Type_dtor(e2);
    Ublk_Type_dtor(e);
    Ublk_Type_dtor(m);
    Ublk_Type_dtor(d);
    Ublk_Type_dtor(f);
    return ok;
}

int cblock_bad_overflow(Ublk_CodeCtor* cc) {
    if (!Ublk_Block_comment_c(cc, "before the failure")) return 0;
    /* 5 is neither wrap nor saturate; the cast gets it past the compiler so that the entry itself
       has to refuse it. */
    if (!Ublk_Block_setOverflowMode_MO(cc, (fxpModeOverflow_tag)5)) return 0;
    return 1;
}

/* True only if the call returned 0 and the last error is exactly this message. The call is
   evaluated as an argument, so it has already run when the error is read. */
static int failsWith(int result, char const* message) {
    char const* e = Ublk_getLastError();
    return result == 0 && e != NULL && strcmp(e, message) == 0;
}

int cblock_null_handles(void) {
    /* Each check adds 1 when its call did not fail as expected, so one mismatch does not hide
       later ones. */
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
    /* Entries that return a handle report failure as NULL; comparing with NULL turns that into the
       0 failsWith expects. */
    bad += !failsWith(Ublk_Block_input_i(NULL, 0) != NULL, "Ublk_Block_input_i: the argument 'self' is a null handle.");
    bad += !failsWith(Ublk_Block_output_i(NULL, 0) != NULL,
                      "Ublk_Block_output_i: the argument 'self' is a null handle.");
    /* Both arguments are null, yet the message names 'out': the target is checked before the
       block. */
    bad += !failsWith(Ublk_CodeCtor_getOverflowMode(NULL, NULL),
                      "Ublk_CodeCtor_getOverflowMode: the argument 'out' is a null handle.");
    {
        char const* name = NULL;
        /* 5 is neither 0 nor 1, so any answer written by the failing call would show. */
        int32_t yes = 5;
        bad += !failsWith(Ublk_Type_name(&name, NULL), "Ublk_Type_name: the argument 'self' is a null handle.");
        bad += !failsWith(Ublk_Type_isMatrix(&yes, NULL), "Ublk_Type_isMatrix: the argument 'self' is a null handle.");
        bad += !failsWith(Ublk_complex_T(NULL) != NULL, "Ublk_complex_T: the argument 'self' is a null handle.");
        bad += !(name == NULL && yes == 5);
        /* Only the null result is checked here, not the error text. */
        bad += Ublk_Type_cgirType(NULL) != NULL;
        Ublk_Type_dtor(NULL);
    }
    bad += !(n == 0 && r == FXP_ROUND_NEAR && b == false); /* targets untouched */
    Ublk_Block_dtor(NULL);
    Ublk_Value_dtor(NULL);
    Ublk_Reference_dtor(NULL);
    return bad;
}

/* What the generator of cblock_generate reaches through its outer object. */
typedef struct Twice {
    /* Filled in after creation, because the block is created with a pointer to this struct. It
       must be set before the generator runs. */
    Ublk_CodeCtor* gf;
    int fail;
} Twice;

/* outer is the Twice given to makeTwice, cast back. Returning 0 after setting the last error is
   how a generator reports its failure. */
static int twiceBody(Ublk_Outer* outer) {
    Twice const* t = (Twice const*)outer;
    Ublk_Value* x = NULL;
    Ublk_Value* sum = NULL;
    Ublk_Reference* y = NULL;
    int ok = 0;
    if (t->fail) {
        Ublk_setLastError_c("twice: refused");
        return 0;
    }
    /* The chain stops at the first null handle, leaving the later ones NULL for the releases
       below. */
    if ((x = Ublk_Block_input_i(t->gf, 0)) && (sum = Ublk_op_plus_V_V(x, x)) && (y = Ublk_Block_output_i(t->gf, 0)))
        ok = Ublk_Reference_op_assign_V(y, sum);
    Ublk_Reference_dtor(y);
    Ublk_Value_dtor(sum);
    Ublk_Value_dtor(x);
    return ok;
}

/* A generated function of input x = u whose generator is twiceBody. */
static Ublk_CodeCtor* makeTwice(Ublk_GF_VTable const* table, Twice* t, Ublk_Value const* u, Ublk_Type const* d,
                                bool inlined) {
    /* On success the caller owns g. If a setup step fails, g is released here and the caller gets
       NULL, so it has nothing to clean up. */
    Ublk_CodeCtor* g = Ublk_create_GF_Impl(table, (Ublk_Outer*)t, UBLK_API_REV, UBLK_INTERFACE_VERSION);
    if (g && Ublk_GF_setInline_b(g, inlined) && Ublk_GF_setInput_i_V_c_T(g, 0, u, "x", d)) return g;
    Ublk_Block_dtor(g);
    return NULL;
}

int cblock_generate(Ublk_CodeCtor* cc, int failInline) {
    /* Both structs have to stay alive while their blocks can still call the generator, hence
       locals of the function that also destroys the blocks. */
    Twice outOfLine = {NULL, 0};
    Twice inlined = {NULL, 0};
    Ublk_GF_VTable* table = Ublk_new_GF_VTable();
    Ublk_FunctionFamily* family = Ublk_FunctionFamily_ctor_c("twice");
    Ublk_Value* u = Ublk_Block_input_i(cc, 0);
    Ublk_Reference* y = Ublk_Block_output_i(cc, 0);
    Ublk_Type* d = Ublk_Type_ctor_DT(0);
    Ublk_Value* local = NULL;
    /* Starts at -1 so that the later test for 1 proves the entry wrote an answer. */
    int declared = -1;
    int ok = table && family && u && y && d;
    if (ok) Ublk_set_GF_cgGenerate(table, twiceBody);
    /* y = twice_wrapfloor_double_double(u) */
    ok = ok && (outOfLine.gf = makeTwice(table, &outOfLine, u, d, false)) != NULL &&
         Ublk_GF_setFamily_FF(outOfLine.gf, family) && Ublk_GF_setOutput_i_R_c_T(outOfLine.gf, 0, y, "y", d) &&
         Ublk_GF_hasOutput_i(&declared, outOfLine.gf, 0) && declared == 1 && Ublk_GF_callAndAssignOutput(outOfLine.gf);
    /* y = u + u, through a new local */
    inlined.fail = failInline;
    /* Skipped if the out-of-line part failed. With failInline set, twiceBody refuses, so the call
       yields no local and ok becomes 0. */
    ok = ok && (inlined.gf = makeTwice(table, &inlined, u, d, true)) != NULL &&
         (local = Ublk_GF_callAndReturnOutput_c_T(inlined.gf, "y", d)) != NULL && Ublk_Reference_op_assign_V(y, local);
    /* The generated functions go before the values, type, family and table they were set up with. */
    Ublk_Block_dtor(inlined.gf);
    Ublk_Block_dtor(outOfLine.gf);
    Ublk_Value_dtor(local);
    Ublk_Type_dtor(d);
    Ublk_Reference_dtor(y);
    Ublk_Value_dtor(u);
    Ublk_FunctionFamily_dtor(family);
    Ublk_delete_GF_VTable(table);
    return ok;
}
