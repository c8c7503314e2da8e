/* The authoring interface of custom blocks.  Valid C99 and C++.
 *
 * Forms of entry points:
 *   - new-handle entries return a new heap handle owned by the caller
 *     (release it with the dtor entry of its class), or null after a
 *     failure;
 *   - status entries return 1 after success and 0 after a failure; an entry
 *     with a result writes it through its first argument, which a failure
 *     leaves unwritten;
 *   - plain entries have no barrier.
 * After a failure Ublk_getLastError gives the message; a successful call
 * never clears it.  A null handle given to a new-handle or status entry fails
 * with a message naming the entry and the argument.
 *
 * Under a construction the host drives itself (a fragment constructor), host
 * errors and standard exceptions leave the entry points unchanged so that the
 * host's own handlers see them.
 *
 * Data-type ids (the DT of an entry's name) are the host's own numbers: rows
 * of the host's data-type table, which the host's code-generation context of
 * the construction in progress turns into IR types; an id the table does not
 * name fails.  The library gives no id a meaning but asks the host for three:
 * "the host's type 10" is the type of constant shift amounts and of the
 * bounds of a range vector of three constants (Ublk_vector_C_C_C); id 8 is
 * the boolean type; id 6 is the type by which a library function is looked
 * up.  A host whose blocks shift by constants, build range vectors of
 * constants, take all or any of a scalar, build complex values or call
 * library functions must name types for these ids (the worked example:
 * int32 for 6 and 10, boolean for 8).
 *
 * Indices count from 0: inputs, outputs, elements and dimensions alike.  One
 * index on a matrix of two or more dimensions is a linear index: it counts
 * the elements in the matrix's element order, column by column for the
 * column-major matrices that the type entries make (element k of a 2-by-3
 * matrix is row k % 2, column k / 2).  Two or three indices pick the element
 * by row, column and page. */
#ifndef OVCGIR_UBLK_H
#define OVCGIR_UBLK_H

#include <stdbool.h>
#include <stddef.h>

#include "host/host_types.h"

#if defined(__GNUC__)
#define UBLK_API __attribute__((visibility("default")))
#else
#define UBLK_API
#endif

#ifdef __cplusplus
namespace CG {
class Type;
class SeseStmt;
class Region;
class Tag;
class Edge;
class FixptConstructionFacade;
class Expr;
}  // namespace CG
namespace KIV {
class Ublk_CodeCtor_Impl;
class Ublk_Value_Impl;
class Ublk_Reference_Impl;
class Ublk_FieldAccessProxy_Impl;
class Ublk_Type_Impl;
class Ublk_Constant_Impl;
class CodeConstructor;
class CodeGenContext;
/* One entry of an enumeration definition; the same layout as the C struct
 * below. */
struct EnumConstant {
    char const* name;
    int64_t value;
};
}  // namespace KIV
typedef KIV::Ublk_CodeCtor_Impl Ublk_CodeCtor;
typedef KIV::Ublk_Value_Impl Ublk_Value;
typedef KIV::Ublk_Reference_Impl Ublk_Reference;
typedef KIV::Ublk_FieldAccessProxy_Impl Ublk_FieldAccessProxy;
typedef KIV::Ublk_Type_Impl Ublk_Type;
typedef KIV::Ublk_Constant_Impl Ublk_Constant;
typedef KIV::EnumConstant Ublk_EnumConstant;
typedef CG::Type Ublk_cgType;
typedef KIV::CodeConstructor Ublk_Outer;
typedef KIV::CodeGenContext Ublk_CodeGenContext;
typedef CG::SeseStmt Ublk_cgSeseStmt;
typedef CG::Region Ublk_cgRegion;
typedef CG::Tag Ublk_cgTag;
typedef CG::Edge Ublk_cgEdge;
typedef CG::FixptConstructionFacade Ublk_cgFacade;
typedef CG::Expr Ublk_cgExpr;
extern "C" {
#else
typedef struct Ublk_CodeCtor Ublk_CodeCtor;
typedef struct Ublk_Value Ublk_Value;
typedef struct Ublk_Reference Ublk_Reference;
typedef struct Ublk_FieldAccessProxy Ublk_FieldAccessProxy;
typedef struct Ublk_Type Ublk_Type;
typedef struct Ublk_Constant Ublk_Constant;
/* One entry of an enumeration definition: a name and its value, which must
 * fit in a signed 32-bit integer. */
typedef struct Ublk_EnumConstant {
    char const* name;
    int64_t value;
} Ublk_EnumConstant;
typedef struct Ublk_cgType Ublk_cgType;
typedef struct Ublk_Outer Ublk_Outer;
typedef struct Ublk_CodeGenContext Ublk_CodeGenContext;
typedef struct Ublk_cgSeseStmt Ublk_cgSeseStmt;
typedef struct Ublk_cgRegion Ublk_cgRegion;
typedef struct Ublk_cgTag Ublk_cgTag;
typedef struct Ublk_cgEdge Ublk_cgEdge;
typedef struct Ublk_cgFacade Ublk_cgFacade;
typedef struct Ublk_cgExpr Ublk_cgExpr;
#endif

/* The interface revision a block passes when it creates a code constructor. */
#define UBLK_API_REV 1
#define UBLK_INTERFACE_VERSION 2

/* ---- last error ---------------------------------------------------------- */

/* Plain.  Null when there is no last error; otherwise the library's copy of
 * the text, valid until the text next changes. */
UBLK_API char const* Ublk_getLastError(void);
/* Plain.  Null or "" clears the last error; other texts replace it. */
UBLK_API void Ublk_setLastError_c(char const* text);

/* ---- code constructor and blocks ------------------------------------------ */

/* Status.  Always fails: assertions are not available. */
UBLK_API int Ublk_Block_createAssertion_V(Ublk_CodeCtor* self, Ublk_Value const* condition);
/* Status.  Appends a comment statement at the insertion point. */
UBLK_API int Ublk_Block_comment_c(Ublk_CodeCtor* self, char const* text);
/* Status.  Sets the rounding mode of later arithmetic. */
UBLK_API int Ublk_Block_setRoundingMode_MR(Ublk_CodeCtor* self, fxpModeRounding_tag mode);
/* Status.  Sets the overflow mode of later arithmetic (wrap or saturate). */
UBLK_API int Ublk_Block_setOverflowMode_MO(Ublk_CodeCtor* self, fxpModeOverflow_tag mode);
/* Status.  Writes the current rounding mode to *out. */
UBLK_API int Ublk_CodeCtor_getRoundingMode(fxpModeRounding_tag* out, Ublk_CodeCtor const* self);
/* Status.  Writes the current overflow mode to *out. */
UBLK_API int Ublk_CodeCtor_getOverflowMode(fxpModeOverflow_tag* out, Ublk_CodeCtor const* self);
/* Status.  Writes the number of the block's inputs to *out. */
UBLK_API int Ublk_CodeCtor_numInputs(int* out, Ublk_CodeCtor const* self);
/* Status.  Writes the number of the block's outputs to *out. */
UBLK_API int Ublk_CodeCtor_numOutputs(int* out, Ublk_CodeCtor const* self);
/* Status returning true on success.  Switches the user's math modes on or off
 * and writes the previous setting to *out.  While off, arithmetic uses the
 * fixed modes and the setters change only the saved modes. */
UBLK_API bool Ublk_CodeCtor_useMathModes_b(bool* out, Ublk_CodeCtor* self, bool on);
/* Plain.  Appends an IR statement at the insertion point. */
UBLK_API void Ublk_Block_cgirAppendStmt(Ublk_CodeCtor* self, Ublk_cgSeseStmt* stmt);
/* Plain.  Appends an IR region at the insertion point. */
UBLK_API void Ublk_Block_cgirAppendRegion(Ublk_CodeCtor* self, Ublk_cgRegion* region);
/* Plain.  Sets the tag for the next if region built (null clears it). */
UBLK_API void Ublk_Block_cgAttachTagNextStmt(Ublk_CodeCtor* self, Ublk_cgTag* tag);
/* Plain.  The construction facade of the code constructor. */
UBLK_API Ublk_cgFacade* Ublk_Block_cgirFacade(Ublk_CodeCtor* self);
/* Plain.  Destroys a code constructor made by a create entry; null does
 * nothing. */
UBLK_API void Ublk_Block_dtor(Ublk_CodeCtor* self);
/* New handle.  The value of input index. */
UBLK_API Ublk_Value* Ublk_Block_input_i(Ublk_CodeCtor* self, int index);
/* New handle.  The reference of output index. */
UBLK_API Ublk_Reference* Ublk_Block_output_i(Ublk_CodeCtor* self, int index);

/* ---- control structures --------------------------------------------------- *
 * Structured control flow, one call at a time: a begin entry opens a block,
 * statements made afterwards go into it, and the matching end entry closes
 * it and places its region at the insertion point.  An entry that does not
 * match the open block fails and leaves the block open. */

/* Status.  Opens an if block on a condition. */
UBLK_API int Ublk_Block_cgBeginIf_V(Ublk_CodeCtor* self, Ublk_Value const* condition);
/* Status.  Opens an else-if branch of the open if block. */
UBLK_API int Ublk_Block_cgElseIf_V(Ublk_CodeCtor* self, Ublk_Value const* condition);
/* Status.  Opens the else branch of the open if block; at most once. */
UBLK_API int Ublk_Block_cgElse(Ublk_CodeCtor* self);
/* Status.  Closes the open if block; an else branch that received nothing is
 * left out. */
UBLK_API int Ublk_Block_cgEndIf(Ublk_CodeCtor* self);
/* Status.  Opens a while loop on a scalar condition. */
UBLK_API int Ublk_Block_cgBeginWhile_V(Ublk_CodeCtor* self, Ublk_Value const* condition);
/* Status.  Closes the open while loop. */
UBLK_API int Ublk_Block_cgEndWhile(Ublk_CodeCtor* self);
/* Status.  Opens a counted loop: var = start now, then the body while
 * var < end, var += step after each pass.  Each argument must be scalar;
 * constants take var's type, and the forms without a step count by 1. */
UBLK_API int Ublk_Block_cgBeginFor_R_C_C(Ublk_CodeCtor* self, Ublk_Reference const* var, Ublk_Constant const* start,
                                         Ublk_Constant const* end);
UBLK_API int Ublk_Block_cgBeginFor_R_C_V(Ublk_CodeCtor* self, Ublk_Reference const* var, Ublk_Constant const* start,
                                         Ublk_Value const* end);
UBLK_API int Ublk_Block_cgBeginFor_R_V_C(Ublk_CodeCtor* self, Ublk_Reference const* var, Ublk_Value const* start,
                                         Ublk_Constant const* end);
UBLK_API int Ublk_Block_cgBeginFor_R_V_V(Ublk_CodeCtor* self, Ublk_Reference const* var, Ublk_Value const* start,
                                         Ublk_Value const* end);
UBLK_API int Ublk_Block_cgBeginFor_R_V_V_V(Ublk_CodeCtor* self, Ublk_Reference const* var, Ublk_Value const* start,
                                           Ublk_Value const* step, Ublk_Value const* end);
/* Status.  Closes the open counted loop. */
UBLK_API int Ublk_Block_cgEndFor(Ublk_CodeCtor* self);
/* Status.  Opens a switch on an integer, enumerated, boolean or character
 * condition. */
UBLK_API int Ublk_Block_cgBeginSwitch_V(Ublk_CodeCtor* self, Ublk_Value const* condition);
/* Status.  Opens a case of the open switch; the label's type must be one a
 * switch accepts. */
UBLK_API int Ublk_Block_cgCase_V(Ublk_CodeCtor* self, Ublk_Value const* label);
/* Status.  Opens a case of the open switch; the constant takes the element
 * type of the switch condition. */
UBLK_API int Ublk_Block_cgCase_C(Ublk_CodeCtor* self, Ublk_Constant const* label);
/* Status.  Returns to the default body of the open switch, after what it
 * already holds. */
UBLK_API int Ublk_Block_cgDefault(Ublk_CodeCtor* self);
/* Status.  Closes the open switch; a default that received nothing is left
 * out. */
UBLK_API int Ublk_Block_cgEndSwitch(Ublk_CodeCtor* self);
/* Status.  Always fails: do-while loops are not available. */
UBLK_API int Ublk_Block_cgBeginDoWhile(Ublk_CodeCtor* self);
/* Status.  Always fails: do-while loops are not available. */
UBLK_API int Ublk_Block_cgEndDoWhile_V(Ublk_CodeCtor* self, Ublk_Value const* condition);

/* ---- types ---------------------------------------------------------------- *
 * Type handles name an IR type; they are made under the active code
 * constructor and are valid while its IR context exists.  Entries that write
 * 0 or 1 answer a yes-or-no question. */

/* New handle.  The type that the host's table gives a host data-type id
 * (see the head of this file). */
UBLK_API Ublk_Type* Ublk_Type_ctor_DT(int dataTypeId);
/* New handle.  A new enumerated type named name with count constants, in
 * order; a value outside the signed 32-bit range fails. */
UBLK_API Ublk_Type* Ublk_Type_ctor_EC_sz(char const* name, Ublk_EnumConstant const* constants, unsigned int count);
/* New handle.  The type of fixed-point properties. */
UBLK_API Ublk_Type* Ublk_Type_ctor_fxpDT(fxpDataTypeProp const* properties);
/* New handle.  A copy of self. */
UBLK_API Ublk_Type* Ublk_Type_cctor(Ublk_Type const* self);
/* Plain.  Destroys a type handle; null does nothing. */
UBLK_API void Ublk_Type_dtor(Ublk_Type* self);
/* Status.  Makes target a copy of source. */
UBLK_API int Ublk_Type_op_assign(Ublk_Type* target, Ublk_Type const* source);
/* New handle.  A handle on an IR type. */
UBLK_API Ublk_Type* Ublk_Type_fromCGType(Ublk_cgType* type);
/* Plain.  The IR type of self; null for a null handle. */
UBLK_API Ublk_cgType* Ublk_Type_cgirType(Ublk_Type const* self);
/* Status.  Writes the printed type to *out; the text lives as long as the IR
 * context. */
UBLK_API int Ublk_Type_name(char const** out, Ublk_Type const* self);
/* Status.  Writes the fixed-point bias of the scalar type to *out; 0 for a
 * type without fixed-point properties. */
UBLK_API int Ublk_Type_bias(double* out, Ublk_Type const* self);
/* Status.  Whether self is complex or a matrix of complex elements. */
UBLK_API int Ublk_Type_isComplex(int32_t* out, Ublk_Type const* self);
/* Status.  Whether self is a dynamic matrix. */
UBLK_API int Ublk_Type_isDynamicMatrix(int32_t* out, Ublk_Type const* self);
/* Status.  Whether self is a matrix, static or dynamic. */
UBLK_API int Ublk_Type_isMatrix(int32_t* out, Ublk_Type const* self);
/* Status.  Whether self is a structure. */
UBLK_API int Ublk_Type_isStructure(int32_t* out, Ublk_Type const* self);
/* Status.  Whether self is a matrix with symbolic dimensions. */
UBLK_API int Ublk_Type_isSymbolicMatrix(int32_t* out, Ublk_Type const* self);
/* Status.  Writes the shape of self: width 1 and numDims 0 for a non-matrix;
 * the dims array lives in the IR context and is never freed by the caller. */
UBLK_API int Ublk_Type_staticDimsInfo(DimsInfo_tag* out, Ublk_Type const* self);
/* New handle.  The element type of a matrix; a copy of self otherwise. */
UBLK_API Ublk_Type* Ublk_Type_elementType(Ublk_Type const* self);
/* New handle.  The innermost scalar type of self, or self when it has none. */
UBLK_API Ublk_Type* Ublk_Type_scalarType(Ublk_Type const* self);
/* New handle.  self with its fixed-point scalar type given another bias; a
 * type without fixed-point properties accepts only 0. */
UBLK_API Ublk_Type* Ublk_Type_withBias_d(Ublk_Type const* self, double bias);
/* New handle.  self's shape with the element type of other. */
UBLK_API Ublk_Type* Ublk_Type_withElementTypeOf_T(Ublk_Type const* self, Ublk_Type const* other);
/* New handle.  The string type. */
UBLK_API Ublk_Type* Ublk_Type_stringType(void);
/* New handle.  The integer type of the template language. */
UBLK_API Ublk_Type* Ublk_Type_qscIntType(void);
/* New handle.  The void type. */
UBLK_API Ublk_Type* Ublk_Type_voidType(void);
/* New handle.  The complex form of self, matrices keeping their shape. */
UBLK_API Ublk_Type* Ublk_complex_T(Ublk_Type const* self);
/* New handle.  A pointer to target. */
UBLK_API Ublk_Type* Ublk_pointerTo_T(Ublk_Type const* target);
/* New handle.  A vector of element of unknown length; n and mode are not
 * read. */
UBLK_API Ublk_Type* Ublk_unsizedVectorOf_T_sz_DM(Ublk_Type const* element, unsigned int n, DimensionsMode_T mode);
/* New handle.  A vector of n elements; a variable mode makes it dynamic. */
UBLK_API Ublk_Type* Ublk_vectorOf_T_sz_DM(Ublk_Type const* element, unsigned int n, DimensionsMode_T mode);
/* New handle.  A rows-by-cols matrix; a variable mode makes both dimensions
 * variable. */
UBLK_API Ublk_Type* Ublk_matrixOf_T_sz_sz_DM(Ublk_Type const* element, unsigned int rows, unsigned int cols,
                                            DimensionsMode_T mode);
/* New handle.  A matrix of the dimensions of *dims (numDims 0 gives a copy
 * of element); modes, one per dimension, may be null for all fixed. */
UBLK_API Ublk_Type* Ublk_matrixOf_T_DI_DM(Ublk_Type const* element, DimsInfo_tag const* dims,
                                         DimensionsMode_T const* modes);
/* New handle (a value).  The number of elements of self as an expression of
 * its symbolic size; the constant 1 for a non-matrix. */
UBLK_API Ublk_Value* Ublk_Type_symbolicWidth(Ublk_Type const* self);
/* New handle (a value).  The size of dimension idx of a matrix as an
 * expression of its symbolic size; 1 for a non-matrix, whatever idx.  An idx
 * that is negative or not below the number of dimensions fails with
 * "idx < matrixType->numDimensions()". */
UBLK_API Ublk_Value* Ublk_Type_dimensionSymbolcSize(Ublk_Type const* self, int idx);
/* Status.  Whether the two types are equal, any two enumerations counting
 * as equal. */
UBLK_API int Ublk_op_equals_T_T(int32_t* out, Ublk_Type const* a, Ublk_Type const* b);
/* Status.  The negation of Ublk_op_equals_T_T. */
UBLK_API int Ublk_op_notEqual_T_T(int32_t* out, Ublk_Type const* a, Ublk_Type const* b);

/* ---- constants ------------------------------------------------------------ *
 * A constant is a typed literal: a number and the data type it was written
 * in, nothing else.  It belongs to no code constructor, may be made before
 * any is active and outlives them all; it is converted only when it meets a
 * type (a value, a case label, an operand).  Each literal entry reads its
 * argument in the data type named: signed char, char (signed) and unsigned
 * char 8 bits, short 16, int 32, long 32, int64_t 64, float single, double
 * double.  A new-handle entry returns a constant owned by the caller
 * (release it with Ublk_Constant_dtor), or null with the last error set. */

/* New handle.  A signed 8-bit constant. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_sc(signed char v);
/* New handle.  A signed 8-bit constant: a byte of 0x80 or above is negative. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_c(char v);
/* New handle.  An unsigned 8-bit constant. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_uc(unsigned char v);
/* New handle.  A signed 16-bit constant. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_s(short v);
/* New handle.  An unsigned 16-bit constant. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_us(unsigned short v);
/* New handle.  A signed 32-bit constant. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_i(int v);
/* New handle.  The same signed 32-bit constant as Ublk_Constant_ctor_i, not
 * a boolean one. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_b(int v);
/* New handle.  An unsigned 32-bit constant. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_ui(unsigned int v);
/* New handle.  A signed 32-bit constant; where long is wider, a value outside
 * the 32-bit range fails and returns null rather than being cut down. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_l(long v);
/* New handle.  An unsigned 32-bit constant; where unsigned long is wider, a
 * value above 0xffffffff fails and returns null. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_ul(unsigned long v);
/* New handle.  A signed 64-bit constant. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_ll(int64_t v);
/* New handle.  An unsigned 64-bit constant. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_ull(uint64_t v);
/* New handle.  A single-precision constant. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_f(float v);
/* New handle.  A double-precision constant. */
UBLK_API Ublk_Constant* Ublk_Constant_ctor_d(double v);
/* New handle.  A constant of type's numeric scalar type read from bytes in
 * that type's compact layout (little-endian two's complement in the smallest
 * container of 8, 16, 32 or 64 bits; IEEE bits for single and double; one
 * byte for a boolean).  A type without fixed-point properties (structure,
 * pointer, enumeration) fails with "success". */
UBLK_API Ublk_Constant* Ublk_Constant_fromFxpValue_T_v(Ublk_Type const* type, void const* bytes);
/* Plain.  A new heap copy of self, owned by the caller and independent of
 * self; null for a null handle. */
UBLK_API Ublk_Constant* Ublk_Constant_cctor(Ublk_Constant const* self);
/* Plain.  Destroys a constant; null does nothing. */
UBLK_API void Ublk_Constant_dtor(Ublk_Constant* self);

/* ---- values --------------------------------------------------------------- *
 * A value is an rvalue of the code being built: one IR expression of the
 * code constructor that was active when it was made, which must be active
 * (and alive) while the value is used.  Copies share the expression; the
 * first use puts the expression itself into the IR, every later use a copy
 * of it.  A literal is read as a constant of its own C type, converted to
 * the scalar type of type (round to nearest, saturate: never the block's math
 * modes) and expanded to type's shape; a non-null name declares the constant
 * in the code constructor's scope.  Value handles are owned by the caller
 * (release them with Ublk_Value_dtor); a failing new-handle entry returns
 * null with the last error set and changes no handle given to it. */

/* New handle.  A constant of type from a signed char. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_sc_c(Ublk_Type const* type, signed char v, char const* name);
/* New handle.  A constant of type from a char (signed 8 bits). */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_c_c(Ublk_Type const* type, char v, char const* name);
/* New handle.  A constant of type from an unsigned char. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_uc_c(Ublk_Type const* type, unsigned char v, char const* name);
/* New handle.  A constant of type from a short. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_s_c(Ublk_Type const* type, short v, char const* name);
/* New handle.  A constant of type from an unsigned short. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_us_c(Ublk_Type const* type, unsigned short v, char const* name);
/* New handle.  A constant of type from an int. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_i_c(Ublk_Type const* type, int v, char const* name);
/* New handle.  The same as Ublk_Value_ctor_T_i_c: v is read as an int. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_b_c(Ublk_Type const* type, int v, char const* name);
/* New handle.  A constant of type from an unsigned int. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_ui_c(Ublk_Type const* type, unsigned int v, char const* name);
/* New handle.  A constant of type from a 32-bit long; a value outside the
 * 32-bit range fails. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_l_c(Ublk_Type const* type, long v, char const* name);
/* New handle.  A constant of type from a 32-bit unsigned long; a value above
 * 0xffffffff fails. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_ul_c(Ublk_Type const* type, unsigned long v, char const* name);
/* New handle.  A constant of type from a signed 64-bit integer. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_ll_c(Ublk_Type const* type, int64_t v, char const* name);
/* New handle.  A constant of type from an unsigned 64-bit integer. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_ull_c(Ublk_Type const* type, uint64_t v, char const* name);
/* New handle.  A constant of type from a float. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_f_c(Ublk_Type const* type, float v, char const* name);
/* New handle.  A constant of type from a double. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_d_c(Ublk_Type const* type, double v, char const* name);
/* New handle.  A constant of type from the constant (three arguments: the d
 * codes none).  Structures and pointers take only 0 (a zero structure, a
 * null pointer); enumerations take the value of one of their elements
 * (the first of equal ones); a dynamic matrix type fails. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_C_d_c(Ublk_Type const* type, Ublk_Constant const* constant, char const* name);
/* New handle.  A matrix constant of count elements of type's scalar type,
 * constants[i] being element i in the IR's linear element order; a
 * non-matrix type gives a vector of count elements.  A matrix type whose
 * element count is not count fails. */
UBLK_API Ublk_Value* Ublk_Value_ctor_T_C_sz_c(Ublk_Type const* type, Ublk_Constant const* const* constants,
                                             unsigned int count, char const* name);
/* New handle.  A string constant of text (null reads as the empty text). */
UBLK_API Ublk_Value* Ublk_Value_ctor_c_c(char const* text, char const* name);
/* New handle.  A copy of self sharing its expression. */
UBLK_API Ublk_Value* Ublk_Value_cctor(Ublk_Value const* self);
/* New handle.  A constant of type's scalar type read from bytes in its
 * compact layout (as Ublk_Constant_fromFxpValue_T_v), neither converted nor
 * expanded. */
UBLK_API Ublk_Value* Ublk_Value_fromFxpValue_T_v(Ublk_Type const* type, void const* bytes, char const* name);
/* New handle.  A value of an IR expression that has no consumer yet; it is
 * typed at once. */
UBLK_API Ublk_Value* Ublk_Value_fromCGExpr(Ublk_cgExpr* expr);
/* Plain.  Destroys a value handle; null does nothing.  The expression stays
 * in the IR's pools. */
UBLK_API void Ublk_Value_dtor(Ublk_Value* self);
/* Plain.  Hands the expression to the caller, who places it in the IR: the
 * expression itself when self is its only holder and it was never used, a
 * copy otherwise.  self is empty afterwards and may only be destroyed; null
 * for a null or empty handle. */
UBLK_API Ublk_cgExpr* Ublk_Value_releaseCGExpr(Ublk_Value* self);
/* New handle (a type).  The type of self. */
UBLK_API Ublk_Type* Ublk_Value_type(Ublk_Value const* self);
/* Status.  Writes the host object of self's code constructor to *out. */
UBLK_API int Ublk_Value_getCodeCtor(Ublk_Outer** out, Ublk_Value const* self);
/* New handle.  Element (indices[0], ..., indices[count-1]) of a matrix; a
 * non-matrix value is returned itself and the indices are not used; a
 * pointer fails.  Every index must belong to self's code constructor. */
UBLK_API Ublk_Value* Ublk_Value_subscript_V_sz(Ublk_Value const* self, Ublk_Value const* const* indices,
                                              unsigned int count);
/* New handle.  self[i]. */
UBLK_API Ublk_Value* Ublk_Value_op_subscript_V(Ublk_Value const* self, Ublk_Value const* i);
/* New handle.  self[i], the constant taken as an index value. */
UBLK_API Ublk_Value* Ublk_Value_op_subscript_C(Ublk_Value const* self, Ublk_Constant const* i);
/* New handle.  self(i), as Ublk_Value_subscript_V_sz with one index. */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V(Ublk_Value const* self, Ublk_Value const* i);
/* New handle.  self(i), the constant taken as an index value. */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C(Ublk_Value const* self, Ublk_Constant const* i);
/* New handle.  self(i, j); the same for the other mixes of values and
 * constants below, each constant taken as an index value. */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_V(Ublk_Value const* self, Ublk_Value const* i, Ublk_Value const* j);
/* New handle.  self(i, j). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_C(Ublk_Value const* self, Ublk_Value const* i, Ublk_Constant const* j);
/* New handle.  self(i, j). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_V(Ublk_Value const* self, Ublk_Constant const* i, Ublk_Value const* j);
/* New handle.  self(i, j). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_C(Ublk_Value const* self, Ublk_Constant const* i, Ublk_Constant const* j);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_V_V(Ublk_Value const* self, Ublk_Value const* i, Ublk_Value const* j,
                                               Ublk_Value const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_V_C(Ublk_Value const* self, Ublk_Value const* i, Ublk_Value const* j,
                                               Ublk_Constant const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_C_V(Ublk_Value const* self, Ublk_Value const* i, Ublk_Constant const* j,
                                               Ublk_Value const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_V_C_C(Ublk_Value const* self, Ublk_Value const* i, Ublk_Constant const* j,
                                               Ublk_Constant const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_V_V(Ublk_Value const* self, Ublk_Constant const* i, Ublk_Value const* j,
                                               Ublk_Value const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_V_C(Ublk_Value const* self, Ublk_Constant const* i, Ublk_Value const* j,
                                               Ublk_Constant const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_C_V(Ublk_Value const* self, Ublk_Constant const* i,
                                               Ublk_Constant const* j, Ublk_Value const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Value* Ublk_Value_op_fnCall_C_C_C(Ublk_Value const* self, Ublk_Constant const* i,
                                               Ublk_Constant const* j, Ublk_Constant const* k);
/* New handle.  The real part of a complex value; self itself otherwise. */
UBLK_API Ublk_Value* Ublk_Value_real(Ublk_Value const* self);
/* New handle.  The imaginary part of a complex value; a zero of self's type
 * and shape otherwise (for a dynamic matrix, zeros of its run-time size). */
UBLK_API Ublk_Value* Ublk_Value_imag(Ublk_Value const* self);
/* New handle.  The run-time dimensions of a dynamic matrix; the static size
 * of any other type (a target-integer vector constant). */
UBLK_API Ublk_Value* Ublk_Value_dynamicSize(Ublk_Value const* self);
/* New handle.  The run-time number of elements of a matrix; the target
 * integer 1 otherwise. */
UBLK_API Ublk_Value* Ublk_Value_dynamicWidth(Ublk_Value const* self);
/* Status (no result).  Prints text and self's expression through the IR
 * library's printer; this counts as a use of the expression.  The host
 * chooses where it prints (by default nowhere); the expression prints with
 * every type and math mode beside it: (a:int32 *{sat,floor} 3:int32):int32. */
UBLK_API int Ublk_prettyPrint_V(Ublk_Value const* self, char const* text);

/* ---- operators ------------------------------------------------------------ */

/* Operators build one IR node each and return a new value handle, or null
 * with the last error set.  Operands must belong to one code constructor.  A
 * constant operand takes the scalar type of the value it meets (a constant
 * shift amount the host's type 10), converted as constants always are.  The
 * node carries the block's current math modes; the _MR_MO forms use the
 * rounding and overflow modes given for that one operation only. */

/* New handle.  a + b. */
UBLK_API Ublk_Value* Ublk_op_plus_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a + b. */
UBLK_API Ublk_Value* Ublk_op_plus_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a + b. */
UBLK_API Ublk_Value* Ublk_op_plus_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  +v: a copy of v sharing its expression, no node. */
UBLK_API Ublk_Value* Ublk_op_plus_V(Ublk_Value const* v);
/* New handle.  a - b. */
UBLK_API Ublk_Value* Ublk_op_minus_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a - b. */
UBLK_API Ublk_Value* Ublk_op_minus_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a - b. */
UBLK_API Ublk_Value* Ublk_op_minus_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  -v. */
UBLK_API Ublk_Value* Ublk_op_minus_V(Ublk_Value const* v);
/* New handle.  a * b, element by element. */
UBLK_API Ublk_Value* Ublk_op_times_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a * b, element by element. */
UBLK_API Ublk_Value* Ublk_op_times_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a * b, element by element. */
UBLK_API Ublk_Value* Ublk_op_times_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a / b; a complex a gives complex(re(a) / b, im(a) / b); a complex b fails. */
UBLK_API Ublk_Value* Ublk_op_divide_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a / b, as Ublk_op_divide_V_V. */
UBLK_API Ublk_Value* Ublk_op_divide_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a / b, as Ublk_op_divide_V_V. */
UBLK_API Ublk_Value* Ublk_op_divide_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a % b. */
UBLK_API Ublk_Value* Ublk_op_modulo_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a % b. */
UBLK_API Ublk_Value* Ublk_op_modulo_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a % b. */
UBLK_API Ublk_Value* Ublk_op_modulo_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a == b. */
UBLK_API Ublk_Value* Ublk_op_equals_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a == b. */
UBLK_API Ublk_Value* Ublk_op_equals_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a == b. */
UBLK_API Ublk_Value* Ublk_op_equals_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a != b. */
UBLK_API Ublk_Value* Ublk_op_notEqual_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a != b. */
UBLK_API Ublk_Value* Ublk_op_notEqual_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a != b. */
UBLK_API Ublk_Value* Ublk_op_notEqual_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a < b. */
UBLK_API Ublk_Value* Ublk_op_lessThan_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a < b. */
UBLK_API Ublk_Value* Ublk_op_lessThan_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a < b. */
UBLK_API Ublk_Value* Ublk_op_lessThan_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a <= b. */
UBLK_API Ublk_Value* Ublk_op_lessThanOrEq_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a <= b. */
UBLK_API Ublk_Value* Ublk_op_lessThanOrEq_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a <= b. */
UBLK_API Ublk_Value* Ublk_op_lessThanOrEq_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a > b. */
UBLK_API Ublk_Value* Ublk_op_greaterThan_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a > b. */
UBLK_API Ublk_Value* Ublk_op_greaterThan_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a > b. */
UBLK_API Ublk_Value* Ublk_op_greaterThan_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a >= b. */
UBLK_API Ublk_Value* Ublk_op_greaterThanOrEq_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a >= b. */
UBLK_API Ublk_Value* Ublk_op_greaterThanOrEq_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a >= b. */
UBLK_API Ublk_Value* Ublk_op_greaterThanOrEq_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a & b. */
UBLK_API Ublk_Value* Ublk_op_bitwiseAND_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a & b. */
UBLK_API Ublk_Value* Ublk_op_bitwiseAND_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a & b. */
UBLK_API Ublk_Value* Ublk_op_bitwiseAND_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a | b. */
UBLK_API Ublk_Value* Ublk_op_bitwiseOR_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a | b. */
UBLK_API Ublk_Value* Ublk_op_bitwiseOR_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a | b. */
UBLK_API Ublk_Value* Ublk_op_bitwiseOR_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a ^ b. */
UBLK_API Ublk_Value* Ublk_op_bitwiseExclusiveOR_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a ^ b. */
UBLK_API Ublk_Value* Ublk_op_bitwiseExclusiveOR_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a ^ b. */
UBLK_API Ublk_Value* Ublk_op_bitwiseExclusiveOR_C_V(Ublk_Constant const* a, Ublk_Value const* b);
/* New handle.  a << b. */
UBLK_API Ublk_Value* Ublk_op_shiftLeft_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a << b, the constant b in the host's type 10. */
UBLK_API Ublk_Value* Ublk_op_shiftLeft_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a >> b. */
UBLK_API Ublk_Value* Ublk_op_shiftRight_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a >> b, the constant b in the host's type 10. */
UBLK_API Ublk_Value* Ublk_op_shiftRight_V_C(Ublk_Value const* a, Ublk_Constant const* b);
/* New handle.  a && b. */
UBLK_API Ublk_Value* Ublk_op_logicalAND_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  a || b. */
UBLK_API Ublk_Value* Ublk_op_logicalOR_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  !v. */
UBLK_API Ublk_Value* Ublk_op_NOT_V(Ublk_Value const* v);
/* New handle.  ~v. */
UBLK_API Ublk_Value* Ublk_op_complement_V(Ublk_Value const* v);
/* New handle.  a + b in intermediate's scalar type, operands keeping their bias, cast to result's scalar type.
 * Saturation is dropped when the intermediate type holds every sum of the operands' types. */
UBLK_API Ublk_Value* Ublk_add_V_V_T_T(Ublk_Value const* a, Ublk_Value const* b, Ublk_Type const* intermediate, Ublk_Type const* result);
/* New handle.  Ublk_add_V_V_T_T, the constant b in intermediate's scalar type. */
UBLK_API Ublk_Value* Ublk_add_V_C_T_T(Ublk_Value const* a, Ublk_Constant const* b, Ublk_Type const* intermediate, Ublk_Type const* result);
/* New handle.  Ublk_add_V_V_T_T, the constant a in intermediate's scalar type. */
UBLK_API Ublk_Value* Ublk_add_C_V_T_T(Ublk_Constant const* a, Ublk_Value const* b, Ublk_Type const* intermediate, Ublk_Type const* result);
/* New handle.  Ublk_add_V_V_T_T under the given modes. */
UBLK_API Ublk_Value* Ublk_add_V_V_T_T_MR_MO(Ublk_Value const* a, Ublk_Value const* b, Ublk_Type const* intermediate, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  Ublk_add_V_C_T_T under the given modes. */
UBLK_API Ublk_Value* Ublk_add_V_C_T_T_MR_MO(Ublk_Value const* a, Ublk_Constant const* b, Ublk_Type const* intermediate, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  Ublk_add_C_V_T_T under the given modes. */
UBLK_API Ublk_Value* Ublk_add_C_V_T_T_MR_MO(Ublk_Constant const* a, Ublk_Value const* b, Ublk_Type const* intermediate, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  a - b, as Ublk_add_V_V_T_T. */
UBLK_API Ublk_Value* Ublk_subtract_V_V_T_T(Ublk_Value const* a, Ublk_Value const* b, Ublk_Type const* intermediate, Ublk_Type const* result);
/* New handle.  a - b, the constant b in intermediate's scalar type. */
UBLK_API Ublk_Value* Ublk_subtract_V_C_T_T(Ublk_Value const* a, Ublk_Constant const* b, Ublk_Type const* intermediate, Ublk_Type const* result);
/* New handle.  a - b, the constant a in intermediate's scalar type. */
UBLK_API Ublk_Value* Ublk_subtract_C_V_T_T(Ublk_Constant const* a, Ublk_Value const* b, Ublk_Type const* intermediate, Ublk_Type const* result);
/* New handle.  Ublk_subtract_V_V_T_T under the given modes. */
UBLK_API Ublk_Value* Ublk_subtract_V_V_T_T_MR_MO(Ublk_Value const* a, Ublk_Value const* b, Ublk_Type const* intermediate, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  Ublk_subtract_V_C_T_T under the given modes. */
UBLK_API Ublk_Value* Ublk_subtract_V_C_T_T_MR_MO(Ublk_Value const* a, Ublk_Constant const* b, Ublk_Type const* intermediate, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  Ublk_subtract_C_V_T_T under the given modes. */
UBLK_API Ublk_Value* Ublk_subtract_C_V_T_T_MR_MO(Ublk_Constant const* a, Ublk_Value const* b, Ublk_Type const* intermediate, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  a * b of result's scalar type. */
UBLK_API Ublk_Value* Ublk_mult_V_V_T(Ublk_Value const* a, Ublk_Value const* b, Ublk_Type const* result);
/* New handle.  a * b of result's scalar type, the constant b in that type. */
UBLK_API Ublk_Value* Ublk_mult_V_C_T(Ublk_Value const* a, Ublk_Constant const* b, Ublk_Type const* result);
/* New handle.  a * b of result's scalar type, the constant a in that type. */
UBLK_API Ublk_Value* Ublk_mult_C_V_T(Ublk_Constant const* a, Ublk_Value const* b, Ublk_Type const* result);
/* New handle.  Ublk_mult_V_V_T under the given modes. */
UBLK_API Ublk_Value* Ublk_mult_V_V_T_MR_MO(Ublk_Value const* a, Ublk_Value const* b, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  Ublk_mult_V_C_T under the given modes. */
UBLK_API Ublk_Value* Ublk_mult_V_C_T_MR_MO(Ublk_Value const* a, Ublk_Constant const* b, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  Ublk_mult_C_V_T under the given modes. */
UBLK_API Ublk_Value* Ublk_mult_C_V_T_MR_MO(Ublk_Constant const* a, Ublk_Value const* b, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  a / b of result's scalar type; a complex a is divided part by part; a complex b fails. */
UBLK_API Ublk_Value* Ublk_div_V_V_T(Ublk_Value const* a, Ublk_Value const* b, Ublk_Type const* result);
/* New handle.  Ublk_div_V_V_T, the constant b in result's scalar type. */
UBLK_API Ublk_Value* Ublk_div_V_C_T(Ublk_Value const* a, Ublk_Constant const* b, Ublk_Type const* result);
/* New handle.  Ublk_div_V_V_T, the constant a in result's scalar type. */
UBLK_API Ublk_Value* Ublk_div_C_V_T(Ublk_Constant const* a, Ublk_Value const* b, Ublk_Type const* result);
/* New handle.  Ublk_div_V_V_T under the given modes. */
UBLK_API Ublk_Value* Ublk_div_V_V_T_MR_MO(Ublk_Value const* a, Ublk_Value const* b, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  Ublk_div_V_C_T under the given modes. */
UBLK_API Ublk_Value* Ublk_div_V_C_T_MR_MO(Ublk_Value const* a, Ublk_Constant const* b, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  Ublk_div_C_V_T under the given modes. */
UBLK_API Ublk_Value* Ublk_div_C_V_T_MR_MO(Ublk_Constant const* a, Ublk_Value const* b, Ublk_Type const* result, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow);
/* New handle.  Whether every element of a matrix is true; a boolean scalar itself; any other scalar v != 0. */
UBLK_API Ublk_Value* Ublk_all_V(Ublk_Value const* v);
/* New handle.  Whether any element of a matrix is true; a boolean scalar itself; any other scalar v != 0. */
UBLK_API Ublk_Value* Ublk_any_V(Ublk_Value const* v);
/* New handle.  condition ? a : b. */
UBLK_API Ublk_Value* Ublk_conditionalExpr_V_V_V(Ublk_Value const* condition, Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  The matrix product of a and b. */
UBLK_API Ublk_Value* Ublk_mmult_V_V(Ublk_Value const* a, Ublk_Value const* b);
/* New handle.  Always fails: the dot product is not available. */
UBLK_API Ublk_Value* Ublk_dot_V_V(Ublk_Value const* a, Ublk_Value const* b);

/* ---- shape operations ----------------------------------------------------- */

/* New handle.  value converted to type: its scalar type, then a zero
 * imaginary part for a complex type, then its shape.  A scalar is expanded;
 * two static matrices of one element count are reshaped; otherwise the
 * matrix keeps its dimensions, gains the leading and trailing ones of type,
 * and a dynamic type must provably hold it.  A scalar for a dynamic matrix
 * type fails (see Ublk_expandScalarToSingletonDynamicMatrix_T_V). */
UBLK_API Ublk_Value* Ublk_cast_T_V(Ublk_Type const* type, Ublk_Value const* value);
/* New handle.  The bits of value read as type; a scalar type reads a matrix
 * element by element.  value itself when the types are equal. */
UBLK_API Ublk_Value* Ublk_reinterpret_T_V(Ublk_Type const* type, Ublk_Value const* value);
/* New handle.  value with the static shape of type; a dynamic matrix type or
 * a pointer fails. */
UBLK_API Ublk_Value* Ublk_reshape_T_V(Ublk_Type const* type, Ublk_Value const* value);
/* New handle.  value with the shape of type and the run-time dimensions
 * size; a scalar is filled into that size, a matrix of one element becomes
 * that element for a non-matrix type; a pointer fails. */
UBLK_API Ublk_Value* Ublk_reshape_T_V_V(Ublk_Type const* type, Ublk_Value const* size, Ublk_Value const* value);
/* New handle.  The concatenation of count values (at least one) of one
 * element type along the zero-based dimension; a single value is returned
 * itself. */
UBLK_API Ublk_Value* Ublk_cat_i_V_sz(int dimension, Ublk_Value const* const* inputs, unsigned int count);
/* New handle.  The transpose of a matrix; any other value itself. */
UBLK_API Ublk_Value* Ublk_transpose_V(Ublk_Value const* value);
/* New handle.  re + i*im from two real values of one scalar type, not
 * boolean. */
UBLK_API Ublk_Value* Ublk_complex_V_V(Ublk_Value const* re, Ublk_Value const* im);
/* New handle.  The complex conjugate of value. */
UBLK_API Ublk_Value* Ublk_conj_V(Ublk_Value const* value);
/* New handle.  The range vector of three constants, each taken in the
 * host's data type 10. */
UBLK_API Ublk_Value* Ublk_vector_C_C_C(Ublk_Constant const* c1, Ublk_Constant const* c2, Ublk_Constant const* c3);
/* New handle.  The range vector of two constants and an integer or floating
 * scalar x, the constants taken in x's type. */
UBLK_API Ublk_Value* Ublk_vector_C_C_V(Ublk_Constant const* c1, Ublk_Constant const* c2, Ublk_Value const* x);
/* New handle.  A scalar as a one-element value of a dynamic matrix type:
 * one element where a dimension varies, the type's fixed sizes elsewhere. */
UBLK_API Ublk_Value* Ublk_expandScalarToSingletonDynamicMatrix_T_V(Ublk_Type const* type, Ublk_Value const* value);

/* ---- references ----------------------------------------------------------- *
 * A reference is a place of the code being built: a local variable, an
 * output, an element, a field or what a pointer points to.  It belongs to the
 * code constructor that made it; reading it builds a new read each time, and
 * every write appends one assignment at that code constructor's insertion
 * point.  A value written is first converted to the reference's type and
 * shape; a failing write appends nothing. */

/* New handle.  A copy of self. */
UBLK_API Ublk_Reference* Ublk_Reference_cctor(Ublk_Reference const* self);
/* Plain.  Destroys a reference handle; null does nothing. */
UBLK_API void Ublk_Reference_dtor(Ublk_Reference* self);
/* New handle (a type).  The type of what self reads. */
UBLK_API Ublk_Type* Ublk_Reference_type(Ublk_Reference const* self);
/* Status.  Writes the host object of self's code constructor to *out. */
UBLK_API int Ublk_Reference_getCodeCtor(Ublk_Outer** out, Ublk_Reference const* self);
/* Status (no result).  self = other's contents. */
UBLK_API int Ublk_Reference_op_assign(Ublk_Reference const* self, Ublk_Reference const* other);
/* Status (no result).  self = value; value must belong to self's code constructor. */
UBLK_API int Ublk_Reference_op_assign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = constant in self's type; a dynamic matrix gets one element per fixed block. */
UBLK_API int Ublk_Reference_op_assign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  self = self + value. */
UBLK_API int Ublk_Reference_op_addAssign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = self + constant, the constant in self's scalar type. */
UBLK_API int Ublk_Reference_op_addAssign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  self = self - value. */
UBLK_API int Ublk_Reference_op_subtrAssign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = self - constant. */
UBLK_API int Ublk_Reference_op_subtrAssign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  self = self * value, element by element. */
UBLK_API int Ublk_Reference_op_multAssign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = self * constant. */
UBLK_API int Ublk_Reference_op_multAssign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  self = self / value. */
UBLK_API int Ublk_Reference_op_divAssign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = self / constant. */
UBLK_API int Ublk_Reference_op_divAssign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  self = self % value. */
UBLK_API int Ublk_Reference_op_modAssign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = self % constant. */
UBLK_API int Ublk_Reference_op_modAssign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  self = self >> value. */
UBLK_API int Ublk_Reference_op_rshifAssign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = self >> constant, the amount in the host's type 10. */
UBLK_API int Ublk_Reference_op_rshifAssign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  self = self << value. */
UBLK_API int Ublk_Reference_op_lshifAssign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = self << constant, the amount in the host's type 10. */
UBLK_API int Ublk_Reference_op_lshifAssign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  self = self & value. */
UBLK_API int Ublk_Reference_op_bwANDAssign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = self & constant. */
UBLK_API int Ublk_Reference_op_bwANDAssign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  self = self | value. */
UBLK_API int Ublk_Reference_op_bwORAssign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = self | constant. */
UBLK_API int Ublk_Reference_op_bwORAssign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  self = self ^ value. */
UBLK_API int Ublk_Reference_op_bwXORAssign_V(Ublk_Reference const* self, Ublk_Value const* value);
/* Status (no result).  self = self ^ constant. */
UBLK_API int Ublk_Reference_op_bwXORAssign_C(Ublk_Reference const* self, Ublk_Constant const* constant);
/* Status (no result).  ++self: self = self + 1, one statement. */
UBLK_API int Ublk_Reference_op_preincrement(Ublk_Reference const* self);
/* Status (no result).  --self: self = self - 1, one statement. */
UBLK_API int Ublk_Reference_op_predecrement(Ublk_Reference const* self);
/* New handle (a value).  self++: copies self into a new local "prev", increments self, and reads prev. */
UBLK_API Ublk_Value* Ublk_Reference_op_postincrement(Ublk_Reference const* self);
/* New handle (a value).  self--: copies self into a new local "prev", decrements self, and reads prev. */
UBLK_API Ublk_Value* Ublk_Reference_op_postdecrement(Ublk_Reference const* self);
/* New handle.  Element (indices[0], ..., indices[count-1]) of a matrix place; a non-matrix self itself; a pointer fails. */
UBLK_API Ublk_Reference* Ublk_Reference_subscript_V_sz(Ublk_Reference const* self, Ublk_Value const* const* indices, unsigned int count);
/* New handle.  self[i]. */
UBLK_API Ublk_Reference* Ublk_Reference_op_subscript_V(Ublk_Reference const* self, Ublk_Value const* i);
/* New handle.  self[i], the constant taken as an index value. */
UBLK_API Ublk_Reference* Ublk_Reference_op_subscript_C(Ublk_Reference const* self, Ublk_Constant const* i);
/* New handle.  self(i). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_V(Ublk_Reference const* self, Ublk_Value const* i);
/* New handle.  self(i), the constant taken as an index value. */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_C(Ublk_Reference const* self, Ublk_Constant const* i);
/* New handle.  self(i, j). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_V_V(Ublk_Reference const* self, Ublk_Value const* i, Ublk_Value const* j);
/* New handle.  self(i, j). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_V_C(Ublk_Reference const* self, Ublk_Value const* i, Ublk_Constant const* j);
/* New handle.  self(i, j). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_C_V(Ublk_Reference const* self, Ublk_Constant const* i, Ublk_Value const* j);
/* New handle.  self(i, j). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_C_C(Ublk_Reference const* self, Ublk_Constant const* i, Ublk_Constant const* j);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_V_V_V(Ublk_Reference const* self, Ublk_Value const* i, Ublk_Value const* j, Ublk_Value const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_V_V_C(Ublk_Reference const* self, Ublk_Value const* i, Ublk_Value const* j, Ublk_Constant const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_V_C_V(Ublk_Reference const* self, Ublk_Value const* i, Ublk_Constant const* j, Ublk_Value const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_V_C_C(Ublk_Reference const* self, Ublk_Value const* i, Ublk_Constant const* j, Ublk_Constant const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_C_V_V(Ublk_Reference const* self, Ublk_Constant const* i, Ublk_Value const* j, Ublk_Value const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_C_V_C(Ublk_Reference const* self, Ublk_Constant const* i, Ublk_Value const* j, Ublk_Constant const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_C_C_V(Ublk_Reference const* self, Ublk_Constant const* i, Ublk_Constant const* j, Ublk_Value const* k);
/* New handle.  self(i, j, k). */
UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_C_C_C(Ublk_Reference const* self, Ublk_Constant const* i, Ublk_Constant const* j, Ublk_Constant const* k);
/* New handle.  The field of a structure place by a dotted path (state.filter.gain). */
UBLK_API Ublk_Reference* Ublk_Reference_field_c(Ublk_Reference const* self, char const* name);
/* New handle.  The field of a structure place by a path resolved for self's type. */
UBLK_API Ublk_Reference* Ublk_Reference_field_F(Ublk_Reference const* self, Ublk_FieldAccessProxy const* field);
/* New handle (a value).  The real part of self's contents. */
UBLK_API Ublk_Value* Ublk_Reference_real(Ublk_Reference const* self);
/* New handle (a value).  The imaginary part of self's contents (zeros of its shape when real). */
UBLK_API Ublk_Value* Ublk_Reference_imag(Ublk_Reference const* self);
/* New handle (a value).  The run-time dimensions of self's contents (the static size unless a dynamic matrix). */
UBLK_API Ublk_Value* Ublk_Reference_dynamicSize(Ublk_Reference const* self);
/* New handle (a value).  The run-time number of elements of self's contents. */
UBLK_API Ublk_Value* Ublk_Reference_dynamicWidth(Ublk_Reference const* self);
/* Status (no result).  Writes the run-time dimensions of a dynamic matrix place, one entry per dimension. */
UBLK_API int Ublk_Reference_setDynamicSize(Ublk_Reference const* self, Ublk_Value const* size);
/* New handle (a value).  The address of the place. */
UBLK_API Ublk_Value* Ublk_addressOf_R(Ublk_Reference const* reference);
/* New handle.  The place a pointer value points to; any other value fails. */
UBLK_API Ublk_Reference* Ublk_op_dereference_V(Ublk_Value const* pointer);
/* New handle (a value).  The current contents of the place. */
UBLK_API Ublk_Value* Ublk_Value_ctor_R(Ublk_Reference const* reference);
/* New handle.  The same storage with the static shape of type; a dynamic matrix type or a pointer fails. */
UBLK_API Ublk_Reference* Ublk_reshape_T_R(Ublk_Type const* type, Ublk_Reference const* reference);
/* New handle.  The same storage with the shape of type and the run-time dimensions size; a pointer fails. */
UBLK_API Ublk_Reference* Ublk_reshape_T_V_R(Ublk_Type const* type, Ublk_Value const* size, Ublk_Reference const* reference);
/* New handle.  A new local variable of type named name (made unique); no statement is appended. */
UBLK_API Ublk_Reference* Ublk_Block_createLocal_T_c(Ublk_CodeCtor* self, Ublk_Type const* type, char const* name);

/* ---- fields --------------------------------------------------------------- *
 * A field access proxy is a dotted path (state.filter.gain) resolved once
 * against a structure type: every part must name a field of the type the
 * previous part ended at.  It applies to any value or reference of that type. */

/* New handle.  The path name resolved against the structure type; an unknown or empty part fails. */
UBLK_API Ublk_FieldAccessProxy* Ublk_FieldAccessProxy_ctor_T_c(Ublk_Type const* type, char const* name);
/* Plain.  A new heap copy of self sharing its path; null for null. */
UBLK_API Ublk_FieldAccessProxy* Ublk_FieldAccessProxy_cctor(Ublk_FieldAccessProxy const* self);
/* Plain.  Destroys a proxy; null does nothing. */
UBLK_API void Ublk_FieldAccessProxy_dtor(Ublk_FieldAccessProxy* self);
/* New handle (a type).  The type of the path's last field. */
UBLK_API Ublk_Type* Ublk_FieldAccessProxy_getFieldType(Ublk_FieldAccessProxy const* self);
/* Status.  Makes target a copy of source. */
UBLK_API int Ublk_FieldAccessProxy_op_assign(Ublk_FieldAccessProxy* target, Ublk_FieldAccessProxy const* source);
/* New handle.  The field of a structure value by a dotted path. */
UBLK_API Ublk_Value* Ublk_Value_field_c(Ublk_Value const* self, char const* name);
/* New handle.  The field of a structure value by a path resolved for self's type. */
UBLK_API Ublk_Value* Ublk_Value_field_F(Ublk_Value const* self, Ublk_FieldAccessProxy const* field);

/* ---- functions ------------------------------------------------------------ *
 * A function handle names a callable IR function.  Made by name, it is the
 * intrinsic, library algorithm or target-library function of that name and
 * signature, or else a prototype declared with read-only inputs, callable
 * from any module, that may keep the address of an argument and is assumed
 * to read and write global data and to stop at breakpoints.  A call converts
 * each argument to its parameter type (a pointer passes unchanged; a matrix
 * for a one-dimensional parameter of unknown length becomes a vector of its
 * elements); a call of a function with effects is appended as a statement,
 * its result read back from a new local.  A function family is a named
 * group of generated functions. */
#ifdef __cplusplus
namespace CG {
class Fcn;
}  // namespace CG
namespace KIV {
class Ublk_Function_Impl;
class Ublk_FunctionFamily_Impl;
}  // namespace KIV
typedef KIV::Ublk_Function_Impl Ublk_Function;
typedef KIV::Ublk_FunctionFamily_Impl Ublk_FunctionFamily;
typedef CG::Fcn Ublk_cgFcn;
#else
typedef struct Ublk_Function Ublk_Function;
typedef struct Ublk_FunctionFamily Ublk_FunctionFamily;
typedef struct Ublk_cgFcn Ublk_cgFcn;
#endif

/* New handle.  The function name returning returnType from count arguments
 * of the types argTypes; headerFile, which may be null, is registered with
 * the code generator whenever the function is called. */
UBLK_API Ublk_Function* Ublk_Function_ctor_c_c_T_T_sz(char const* name, char const* headerFile,
                                                      Ublk_Type const* returnType, Ublk_Type const* const* argTypes,
                                                      unsigned int count);
/* New handle.  A handle on an IR function, with its parameter types. */
UBLK_API Ublk_Function* Ublk_Function_fromCGFcn_F(Ublk_cgFcn* fcn);
/* New handle.  A copy of self. */
UBLK_API Ublk_Function* Ublk_Function_cctor(Ublk_Function const* self);
/* Status.  Makes target a copy of source. */
UBLK_API int Ublk_Function_op_assign(Ublk_Function* target, Ublk_Function const* source);
/* Plain.  Destroys a function handle; null does nothing. */
UBLK_API void Ublk_Function_dtor(Ublk_Function* self);
/* Plain.  The IR function of self; null for a null handle. */
UBLK_API Ublk_cgFcn* Ublk_Function_cgirFcn(Ublk_Function const* self);
/* Status.  Writes 1 to *out when the function comes from the target
 * function library, 0 otherwise. */
UBLK_API int Ublk_Function_isInTfl(int* out, Ublk_Function const* self);
/* New handle.  The call of self with count arguments, exactly one per
 * parameter. */
UBLK_API Ublk_Value* Ublk_Function_op_fnCall_V_sz(Ublk_Function const* self, Ublk_Value const* const* args,
                                                  unsigned int count);
/* Status.  pure non-zero: the function has no effect at all; zero: it reads
 * and writes global data and may stop at a breakpoint. */
UBLK_API int Ublk_Function_setPure_b(Ublk_Function* self, int pure);
/* Status.  Whether the function may keep the address of an argument beyond
 * the call. */
UBLK_API int Ublk_Function_setStoresAddr_b(Ublk_Function* self, int stores);
/* New handle.  A family of that name; null is the empty name. */
UBLK_API Ublk_FunctionFamily* Ublk_FunctionFamily_ctor_c(char const* name);
/* New handle.  A copy of self. */
UBLK_API Ublk_FunctionFamily* Ublk_FunctionFamily_cctor(Ublk_FunctionFamily const* self);
/* Status.  Makes target a copy of source. */
UBLK_API int Ublk_FunctionFamily_op_assign(Ublk_FunctionFamily* target, Ublk_FunctionFamily const* source);
/* Plain.  Destroys a family handle; null does nothing. */
UBLK_API void Ublk_FunctionFamily_dtor(Ublk_FunctionFamily* self);

/* ---- generated functions -------------------------------------------------- *
 * A block can generate a function of its own.  It creates a generated
 * function while a code constructor is active, declares its inputs (each
 * with its actual argument) and outputs (each with the place its result
 * goes), and supplies a generator through a callback table.  The generator
 * receives the outer object given at creation and builds the body with the
 * ordinary entries on the generated function, which is a code constructor
 * too and is active while the generator runs: Ublk_Block_input_i and
 * Ublk_Block_output_i on it give the inputs and outputs.  Out of line, each
 * use creates a new function in the scope of the function being built,
 * named by the full name, or else by the family's name (f without one), the
 * modes "wrapfloor" and the type names of the inputs and outputs in index
 * order, joined by underscores; the generator builds its body and a call is
 * made where the block stands.  Inline, the generator builds right at the
 * insertion point of the code constructor that was active, each input being
 * its actual argument and each output its place.  A generator reports a
 * failure by returning 0 with the last error set; the use then fails with
 * that message, and blocks the generator left open are discarded.  Under a
 * construction the host drives itself, the host's built-in generator takes
 * the place of the table given.  A generated function cannot be created
 * while another one is generating.  Destroy it with Ublk_Block_dtor. */
#ifdef __cplusplus
namespace KIV {
struct Ublk_GeneratedFunction_VTable;
}  // namespace KIV
typedef KIV::Ublk_GeneratedFunction_VTable Ublk_GF_VTable;
#else
typedef struct Ublk_GF_VTable Ublk_GF_VTable;
#endif
/* Builds the body; non-zero on success, 0 after a failure whose message is
 * in the last error. */
typedef int (*Ublk_GF_Generator)(Ublk_Outer* outer);

/* New handle.  A callback table without a generator; null after a failure.
 * Release it with Ublk_delete_GF_VTable once no generated function uses
 * it. */
UBLK_API Ublk_GF_VTable* Ublk_new_GF_VTable(void);
/* Plain.  Sets the generator of the table; a null table does nothing. */
UBLK_API void Ublk_set_GF_cgGenerate(Ublk_GF_VTable* table, Ublk_GF_Generator generate);
/* Plain.  Frees the table; null does nothing. */
UBLK_API void Ublk_delete_GF_VTable(Ublk_GF_VTable* table);
/* New handle.  A generated function made on the function the active code
 * constructor builds, with its math modes; the table is kept, not owned,
 * and must hold a generator by the time the function is used. */
UBLK_API Ublk_CodeCtor* Ublk_create_GF_Impl(Ublk_GF_VTable const* table, Ublk_Outer* outer, int apiRev,
                                            int interfaceVersion);
/* Status.  The family whose name begins the function's name; it must
 * outlive self. */
UBLK_API int Ublk_GF_setFamily_FF(Ublk_CodeCtor* self, Ublk_FunctionFamily* family);
/* Status.  The function's name, used as it is; null or "" lets the library
 * name it. */
UBLK_API int Ublk_GF_setFullName_c(Ublk_CodeCtor* self, char const* name);
/* Status.  Whether the uses build the body inline. */
UBLK_API int Ublk_GF_setInline_b(Ublk_CodeCtor* self, bool on);
/* Status.  Declares input index, with the parameter name (null: in1, in2,
 * ... by position) and type, and value as its actual argument.  A second
 * declaration of an index changes nothing. */
UBLK_API int Ublk_GF_setInput_i_V_c_T(Ublk_CodeCtor* self, int index, Ublk_Value const* value, char const* name,
                                      Ublk_Type const* type);
/* Status.  Declares output index, with the parameter name (null: out1, ...)
 * and type, and ref as the place its result goes.  A second declaration of
 * an index changes nothing. */
UBLK_API int Ublk_GF_setOutput_i_R_c_T(Ublk_CodeCtor* self, int index, Ublk_Reference const* ref, char const* name,
                                       Ublk_Type const* type);
/* Status.  Writes 1 to *out when input index is declared, 0 otherwise. */
UBLK_API int Ublk_GF_hasInput_i(int* out, Ublk_CodeCtor const* self, int index);
/* Status.  Writes 1 to *out when output index is declared, 0 otherwise. */
UBLK_API int Ublk_GF_hasOutput_i(int* out, Ublk_CodeCtor const* self, int index);
/* New handle.  A function handle on a new function whose body the
 * generator builds. */
UBLK_API Ublk_Function* Ublk_GF_function(Ublk_CodeCtor* self);
/* Status.  Inline, builds the body in place; out of line, calls a new
 * function with the actual arguments and stores its results into the
 * declared places. */
UBLK_API int Ublk_GF_callAndAssignOutput(Ublk_CodeCtor* self);
/* New handle.  For a function declared without outputs: its one result, of
 * type (not an unsized matrix), as output 0 named name; inline, the body
 * writes a new local whose value is returned.  Afterwards the function has
 * no outputs again. */
UBLK_API Ublk_Value* Ublk_GF_callAndReturnOutput_c_T(Ublk_CodeCtor* self, char const* name, Ublk_Type const* type);

/* ---- fragments ------------------------------------------------------------ */

/* New handle.  A fragment constructor inserting at edge of the facade's
 * current function; it is the active and root code constructor until it is
 * destroyed with Ublk_Block_dtor.  Fragments nest: destroy the inner first. */
UBLK_API Ublk_CodeCtor* Ublk_create_FragmentCtor_Impl(Ublk_Outer* outer, Ublk_cgFacade* facade,
                                                      Ublk_CodeGenContext* context, Ublk_cgEdge* edge, int apiRev,
                                                      int interfaceVersion);

#ifdef __cplusplus
}
#endif

#endif
