// The system's own exceptions.
#pragma once

#include "host/host_types.h"
#include "ovcgir/export.hpp"
#include "platform/host_except.hpp"

namespace KIVCG {

// A handler for this type also catches Exception_Unsupported_DataType, and one for the host's
// InternalException_DEPRECATED catches both.
class KIV_API KIVCG_Exception : public Orvane::System::InternalException_DEPRECATED {
public:
    KIVCG_Exception() = default;
    KIVCG_Exception(KIVCG_Exception const&) = default;
    // Defined out of line, so that the vtable and type information have one home and handlers in
    // other libraries match the same type.
    ~KIVCG_Exception() override;
};

// A data type that an operation cannot serve.
class KIV_API Exception_Unsupported_DataType : public KIVCG_Exception {
public:
    explicit Exception_Unsupported_DataType(fxpDataTypeProp const& dataType) : fDataType(dataType) {}
    Exception_Unsupported_DataType(Exception_Unsupported_DataType const&) = default;
    ~Exception_Unsupported_DataType() override;
    fxpDataTypeProp getDataType() const { return fDataType; }

private:
    fxpDataTypeProp fDataType;
};

}  // namespace KIVCG
