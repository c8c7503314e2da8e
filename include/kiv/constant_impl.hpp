// A constant: a typed literal that belongs to no code constructor.  It holds
// one fixed-point data value, the number together with the type it was
// written in, and is converted only when it meets a type.
#pragma once

#include "kiv/handle_cache.hpp"
#include "ovcgir/export.hpp"
#include "platform/fxp.hpp"

namespace KIV {

class Ublk_Type_Impl;

class KIV_API Ublk_Constant_Impl {
public:
    KIV_CACHED_ALLOCATION(Ublk_Constant_Impl)

public:
    // One constructor per literal type; each reads the argument's own bytes
    // in the compact layout of its data type.  The constructors are explicit
    // so that a number never turns into a constant behind a caller's back.
    explicit Ublk_Constant_Impl(signed char v);   // int8
    explicit Ublk_Constant_Impl(char v);          // int8: characters are signed
    explicit Ublk_Constant_Impl(unsigned char v); // uint8
    explicit Ublk_Constant_Impl(short v);         // int16
    explicit Ublk_Constant_Impl(unsigned short v);
    explicit Ublk_Constant_Impl(int v);           // int32
    explicit Ublk_Constant_Impl(unsigned int v);
    // long is 32 bits wide in the authoring interface.  Where the compiler's
    // long is wider, a value outside the 32-bit range is refused rather than
    // cut down to its low word.
    explicit Ublk_Constant_Impl(long v);
    explicit Ublk_Constant_Impl(unsigned long v);
    explicit Ublk_Constant_Impl(long long v);     // int64
    explicit Ublk_Constant_Impl(unsigned long long v);
    explicit Ublk_Constant_Impl(float v);
    explicit Ublk_Constant_Impl(double v);
    explicit Ublk_Constant_Impl(bool v);

    // A constant of the type's numeric scalar type read from bytes in that
    // type's compact layout (platform/fxp.hpp).  A pointer, or a type whose
    // scalar type has no fixed-point properties, fails "success".
    static Ublk_Constant_Impl fromFxpValue(Ublk_Type_Impl const& type, void const* bytes);

    FXP::DataValue const& getFXPDataValue() const { return fValue; }

    Ublk_Constant_Impl(Ublk_Constant_Impl const&) = default;
    Ublk_Constant_Impl& operator=(Ublk_Constant_Impl const&) = default;
    ~Ublk_Constant_Impl() = default;

private:
    Ublk_Constant_Impl(Ublk_Type_Impl const& type, void const* bytes);

    FXP::DataValue fValue;
};

}  // namespace KIV
