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
 * host's own handlers see them. */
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
}  // namespace CG
namespace KIV {
class Ublk_CodeCtor_Impl;
class Ublk_Value_Impl;
class Ublk_Reference_Impl;
class Ublk_Type_Impl;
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
typedef KIV::Ublk_Type_Impl Ublk_Type;
typedef KIV::EnumConstant Ublk_EnumConstant;
typedef CG::Type Ublk_cgType;
typedef KIV::CodeConstructor Ublk_Outer;
typedef KIV::CodeGenContext Ublk_CodeGenContext;
typedef CG::SeseStmt Ublk_cgSeseStmt;
typedef CG::Region Ublk_cgRegion;
typedef CG::Tag Ublk_cgTag;
typedef CG::Edge Ublk_cgEdge;
typedef CG::FixptConstructionFacade Ublk_cgFacade;
extern "C" {
#else
typedef struct Ublk_CodeCtor Ublk_CodeCtor;
typedef struct Ublk_Value Ublk_Value;
typedef struct Ublk_Reference Ublk_Reference;
typedef struct Ublk_Type Ublk_Type;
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

/* ---- values and references ------------------------------------------------ */

/* Plain.  Destroys a value handle; null does nothing. */
UBLK_API void Ublk_Value_dtor(Ublk_Value* self);
/* Plain.  Destroys a reference handle; null does nothing. */
UBLK_API void Ublk_Reference_dtor(Ublk_Reference* self);

/* ---- types ---------------------------------------------------------------- *
 * Type handles name an IR type; they are made under the active code
 * constructor and are valid while its IR context exists.  Entries that write
 * 0 or 1 answer a yes-or-no question. */

/* New handle.  The type of a host data-type id. */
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
/* Status.  Whether the two types are equal, any two enumerations counting
 * as equal. */
UBLK_API int Ublk_op_equals_T_T(int32_t* out, Ublk_Type const* a, Ublk_Type const* b);
/* Status.  The negation of Ublk_op_equals_T_T. */
UBLK_API int Ublk_op_notEqual_T_T(int32_t* out, Ublk_Type const* a, Ublk_Type const* b);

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
