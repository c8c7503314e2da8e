// The one exception barrier of the C entry points.  Every new-handle and
// status entry is a single call of one of these templates with a lambda
// that dereferences its handles through arg() and calls the operation.
#pragma once

#include <new>
#include <type_traits>

#include "kiv/error_reporting.hpp"
#include "ublk/ublk.h"

namespace KIV {
namespace barrier {

// Raised by arg() for a null handle; the barrier names the entry and the
// argument in the last error.  It never reaches the translation table, so a
// null handle is refused the same way under every kind of construction.
struct NullHandle {
    char const* argument;
};

template <class T>
T& arg(T* p, char const* name) {
    if (!p) throw NullHandle{name};
    return *p;
}

void reportNullHandle(char const* entry, char const* argument);

// New-handle form.  An operation returning a pointer hands it out as the
// new handle; one returning a value is copied into a new heap handle.
template <class F>
auto newHandleEntry(char const* entry, F&& f) {
    using R = std::decay_t<decltype(f())>;
    using H = std::conditional_t<std::is_pointer_v<R>, std::remove_pointer_t<R>, R>;
    try {
        if constexpr (std::is_pointer_v<R>)
            return f();
        else
            return new (std::nothrow) H(f());
    } catch (NullHandle const& n) {
        reportNullHandle(entry, n.argument);
    } catch (...) {
        setErrorInfoFromActiveException_internal();
    }
    return static_cast<H*>(nullptr);
}

// Status form without a result.
template <class Status = int, class F>
Status statusEntry(char const* entry, F&& f) {
    try {
        f();
        return Status(1);
    } catch (NullHandle const& n) {
        reportNullHandle(entry, n.argument);
    } catch (...) {
        setErrorInfoFromActiveException_internal();
    }
    return Status(0);
}

// Status form with a result written through out; a failure leaves *out as
// it was.
template <class Status = int, class Out, class F>
Status resultEntry(char const* entry, Out* out, F&& f) {
    return statusEntry<Status>(entry, [&] {
        Out& target = arg(out, "out");
        Out r = static_cast<Out>(f());
        target = r;
    });
}

// Plain dtor form: null does nothing.
template <class T>
void dtorEntry(T* p) {
    delete p;
}

}  // namespace barrier
}  // namespace KIV
