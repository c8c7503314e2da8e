// Fixed-point block properties and data-type names.
#pragma once

#include <cstddef>
#include <string>

#include "host/host_types.h"
#include "platform/cg_pool.hpp"
#include "platform/fxp_analysis.hpp"

// The properties of the block a fixed-point operation is made for: its
// label and its client properties (platform/fxp_analysis.hpp).
class CG_API fxpBlockProperties {
public:
    std::string const& qmod() const { return fQmod; }
    void setQmod(char const* q) { fQmod = q ? q : ""; }
    fxpClientProp& clientProp() { return fClientProp; }

private:
    std::string fQmod;
    fxpClientProp fClientProp;
};

CG_API void fxpBlockProp_SetQmod(fxpBlockProperties* props, char const* qmod);

// Writes the name of the data type into buf (at most size-1 characters and a
// NUL): "double", "single", "boolean", "int8" .. "uint64" for plain integers,
// otherwise "sfix16_En3", "ufix8_E2", "sfix16_S0.5_B1" and so on.
CG_API void fxpDataTypeNameCreate(char* buf, std::size_t size, fxpBlockProperties const* props,
                                  fxpDataTypeProp const* dt);
