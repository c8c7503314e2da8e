// The host feature flags this library registers when it is loaded; they are
// unregistered when it is unloaded.
#include "ovcgir/export.hpp"
#include "platform/host_services.hpp"

namespace {

BvFeature gAllowCastPointerToMatrixPointer("AllowCastPointerToMatrixPointer", "g1202836", __FILE__,
                                           "KIV Code Generation", 1202836, 1);

BvFeature gControlStorageTypeForEnums("ControlStorageTypeForEnums",
                                      "Allow users to control storage type for enumerated types", __FILE__,
                                      "Brenvik Engine", 982164, 1);

}  // namespace

KIV_API BvFeature* BVFEAT_ControlStorageTypeForEnums = &gControlStorageTypeForEnums;
