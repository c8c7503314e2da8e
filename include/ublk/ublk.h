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
class CodeConstructor;
class CodeGenContext;
}  // namespace KIV
typedef KIV::Ublk_CodeCtor_Impl Ublk_CodeCtor;
typedef KIV::Ublk_Value_Impl Ublk_Value;
typedef KIV::Ublk_Reference_Impl Ublk_Reference;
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
