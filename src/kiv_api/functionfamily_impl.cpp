/*
 * Lets C callers create, copy, assign and destroy function families through handles, with the C++
 * work run inside the barrier helpers.
 */
#include "kiv/functionfamily_impl.hpp"

#include "kiv_api/ublk_barrier.hpp"

using namespace KIV::barrier;
using KIV::Ublk_FunctionFamily_Impl;

extern "C" {

// The lambda yields a family by value; newHandleEntry makes the returned handle from it.
UBLK_API Ublk_FunctionFamily* Ublk_FunctionFamily_ctor_c(char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_FunctionFamily_Impl(name); });
}

UBLK_API Ublk_FunctionFamily* Ublk_FunctionFamily_cctor(Ublk_FunctionFamily const* self) {
    return newHandleEntry(__func__, [&] { return Ublk_FunctionFamily_Impl(arg(self, "self")); });
}

// Assigns into the family behind an existing handle, so no new handle results.
UBLK_API int Ublk_FunctionFamily_op_assign(Ublk_FunctionFamily* target, Ublk_FunctionFamily const* source) {
    return statusEntry(__func__, [&] { arg(target, "target") = arg(source, "source"); });
}

UBLK_API void Ublk_FunctionFamily_dtor(Ublk_FunctionFamily* self) { dtorEntry(self); }

}  // extern "C"
