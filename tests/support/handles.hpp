// Owners of the C interface's handles, for suites that call the entries.
#pragma once

#include <memory>

#include "ublk/ublk.h"

namespace testhost {

template <class H, void (*Dtor)(H*)>
struct HandleDeleter {
    void operator()(H* h) const { Dtor(h); }
};

using TypePtr = std::unique_ptr<Ublk_Type, HandleDeleter<Ublk_Type, Ublk_Type_dtor>>;
using ValuePtr = std::unique_ptr<Ublk_Value, HandleDeleter<Ublk_Value, Ublk_Value_dtor>>;
using ReferencePtr = std::unique_ptr<Ublk_Reference, HandleDeleter<Ublk_Reference, Ublk_Reference_dtor>>;
using ProxyPtr =
    std::unique_ptr<Ublk_FieldAccessProxy, HandleDeleter<Ublk_FieldAccessProxy, Ublk_FieldAccessProxy_dtor>>;

}  // namespace testhost
