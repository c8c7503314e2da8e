// Helpers over IR types: peeling layers off, rebuilding around another
// scalar type or in another scope, measuring, and removing renamed types.
#pragma once

#include "ovcgir/export.hpp"
#include "platform/cg_type_api.hpp"

namespace CG {

// One layer of t: the element of a complex, matrix, pointer or lowered
// complex; a fixed-point t gives its container when fixedPointToContainer.
KIV_API Type* cg_type_base_type_util(Type* t, bool fixedPointToContainer);
KIV_API Type* cg_type_base_type(Type* t);
KIV_API Type* cg_type_get_lowest_level_type(Type* t);
KIV_API Type* cg_type_get_scalar_numeric_type(Type* t);
KIV_API Type* cg_type_get_scalar_type(Type* t);
KIV_API Type* cg_replace_scalar_type(Type* t, Type* s);
KIV_API Type* cg_type_switch_scope(Type* t, Scope* scope);
KIV_API Size64 cg_type_size_in_bits(Type const* t);
KIV_API Size64 cg_max_type_size_in_bits(Type const* t);

}  // namespace CG

namespace KIVCG {

KIV_API int kivcg_type_nbits(CG::Type* t);
KIV_API bool cgTypeIsBoolBased(CG::Type* t);
KIV_API CG::Type* replaceBaseType(CG::Type* t, CG::Type* base);
KIV_API CG::Type* replaceBaseType(CG::Type* t, int builtinId);
KIV_API void removeRenamedTypes(CG::Scope const* scope, bool allFunctions);

}  // namespace KIVCG
