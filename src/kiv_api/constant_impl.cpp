/*
 * Turns C++ literals, or raw bytes described by a type, into constants that each hold one FXP data
 * value, and offers them to C callers as handles. The literal constructors pair their argument
 * with a fixed data type and share one helper that passes on the value's address; long and
 * unsigned long are narrowed to 32 bits before that. A constant made from a type and bytes takes
 * its data type from the type's numeric properties instead. The C entries at the end run these
 * constructors inside newHandleEntry.
 */
#include "kiv/constant_impl.hpp"

#include <cstdint>
#include <limits>
#include <new>

#include "kiv/type_impl.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "platform/cg_except.hpp"

namespace KIV {

namespace {

char const kSrc[] = "kiv_api\\constant_impl";

// T must be exactly as wide as t says. Only the address of v is passed on, with no size beside it,
// so a mismatch would have the wrong bytes read as the value.
template <class T>
FXP::DataValue literal(FXP::DataType const& t, T v) {
    return FXP::DataValue::fromCompact(t, &v);
}

// The word a long literal stands for.  The interface's long is 32 bits; a
// wider long of this compiler must hold a 32-bit value, or the literal would
// silently become another number.
int32_t long32(long v) {
    // Both limits are included: -2147483648 and 2147483647 pass, 2147483648 is refused. Where long
    // itself has 32 bits the condition is never true.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        client_assertion_failed(kSrc, __LINE__, "The value of a long constant must fit in 32 bits.");
    return static_cast<int32_t>(v);
}

uint32_t ulong32(unsigned long v) {
    // 4294967295 passes and 4294967296 is refused. Where unsigned long has 64 bits, a caller's -1
    // arrives as 18446744073709551615 and is refused too.
    if (v > std::numeric_limits<uint32_t>::max())
        client_assertion_failed(kSrc, __LINE__, "The value of an unsigned long constant must fit in 32 bits.");
    return static_cast<uint32_t>(v);
}

// The helper literal depends on these sizes. long is left out on purpose: its size differs between
// platforms, and long32 and ulong32 hand over a 32-bit word in its place.
static_assert(sizeof(signed char) == 1 && sizeof(short) == 2 && sizeof(int) == 4 && sizeof(long long) == 8 &&
                  sizeof(float) == 4 && sizeof(double) == 8 && sizeof(bool) == 1,
              "the literal types have the sizes of their data types");

}  // namespace

Ublk_Constant_Impl::Ublk_Constant_Impl(signed char v) : fValue(literal(FXP::DataType::intT(true, 8), v)) {}
// Plain char becomes a signed 8-bit value even where the compiler's char is unsigned. The bits are
// kept, so the byte 0xFF then stands for -1.
Ublk_Constant_Impl::Ublk_Constant_Impl(char v) : fValue(literal(FXP::DataType::intT(true, 8), v)) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(unsigned char v) : fValue(literal(FXP::DataType::intT(false, 8), v)) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(short v) : fValue(literal(FXP::DataType::intT(true, 16), v)) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(unsigned short v) : fValue(literal(FXP::DataType::intT(false, 16), v)) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(int v) : fValue(literal(FXP::DataType::intT(true, 32), v)) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(unsigned int v) : fValue(literal(FXP::DataType::intT(false, 32), v)) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(long v) : fValue(literal(FXP::DataType::intT(true, 32), long32(v))) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(unsigned long v)
    : fValue(literal(FXP::DataType::intT(false, 32), ulong32(v))) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(long long v) : fValue(literal(FXP::DataType::intT(true, 64), v)) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(unsigned long long v)
    : fValue(literal(FXP::DataType::intT(false, 64), v)) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(float v) : fValue(literal(FXP::DataType::singleT(), v)) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(double v) : fValue(literal(FXP::DataType::doubleT(), v)) {}
Ublk_Constant_Impl::Ublk_Constant_Impl(bool v) : fValue(literal(FXP::DataType::booleanT(), v)) {}

namespace {
// A pointer has no numeric scalar type, though the type helpers would peel
// it down to what it points to.
FXP::DataValue fromTypeAndBytes(Ublk_Type_Impl const& type, void const* bytes) {
    fxpDataTypeProp properties{};
    // The pointer test comes first because getFxpDtProp alone would accept a pointer and describe
    // what it points to. Past this line the properties are filled in.
    if (type.isPointer() || !type.getFxpDtProp(&properties)) client_assertion_failed(kSrc, __LINE__, "success");
    // The bytes are read in the layout of the type just described, so the caller must supply a
    // whole value of that type.
    return FXP::DataValue::fromCompact(FXP::DataType(properties), bytes);
}
}  // namespace

Ublk_Constant_Impl::Ublk_Constant_Impl(Ublk_Type_Impl const& type, void const* bytes)
    : fValue(fromTypeAndBytes(type, bytes)) {}

Ublk_Constant_Impl Ublk_Constant_Impl::fromFxpValue(Ublk_Type_Impl const& type, void const* bytes) {
    return Ublk_Constant_Impl(type, bytes);
}

}  // namespace KIV

// ---------------------------------------------------------------- C entries

using namespace KIV::barrier;
using KIV::Ublk_Constant_Impl;

extern "C" {

UBLK_API Ublk_Constant* Ublk_Constant_ctor_sc(signed char v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_c(char v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_uc(unsigned char v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_s(short v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_us(unsigned short v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_i(int v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_b(int v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_ui(unsigned int v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_l(long v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_ul(unsigned long v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_ll(int64_t v) {
    // On platforms where int64_t is long, an uncast v would select the long constructor, which
    // makes a 32-bit constant and refuses 5000000000. The cast keeps the constant 64 bits wide
    // everywhere.
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(static_cast<long long>(v)); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_ull(uint64_t v) {
    // As for the signed entry, the cast keeps uint64_t away from the 32-bit unsigned long
    // constructor.
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(static_cast<unsigned long long>(v)); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_f(float v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_ctor_d(double v) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl(v); });
}
UBLK_API Ublk_Constant* Ublk_Constant_fromFxpValue_T_v(Ublk_Type const* type, void const* bytes) {
    return newHandleEntry(__func__, [&] { return Ublk_Constant_Impl::fromFxpValue(arg(type, "type"), bytes); });
}
// A null handle gives null, and so does running out of memory, because of std::nothrow. No error
// text is stored here in either case.
UBLK_API Ublk_Constant* Ublk_Constant_cctor(Ublk_Constant const* self) {
    return self ? new (std::nothrow) Ublk_Constant_Impl(*self) : nullptr;
}
UBLK_API void Ublk_Constant_dtor(Ublk_Constant* self) { dtorEntry(self); }
}
