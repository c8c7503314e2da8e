// A constant: a typed literal that belongs to no code constructor.  It holds
// one fixed-point data value and is converted only when it meets a type.
#pragma once

#include "kiv/kiv_export.hpp"
#include "platform/fxp.hpp"

namespace KIV {

class KIV_API Ublk_Constant_Impl {
public:
    explicit Ublk_Constant_Impl(int v);
    FXP::DataValue const& getFXPDataValue() const { return fValue; }

private:
    FXP::DataValue fValue;
};

}  // namespace KIV
