// A named group of generated functions.
#pragma once

#include <string>

#include "ovcgir/export.hpp"

namespace KIV {

class KIV_API Ublk_FunctionFamily_Impl {
public:
    // A null name is taken as the empty one.
    explicit Ublk_FunctionFamily_Impl(char const* name) : fName(name ? name : "") {}
    Ublk_FunctionFamily_Impl(Ublk_FunctionFamily_Impl const&) = default;
    Ublk_FunctionFamily_Impl& operator=(Ublk_FunctionFamily_Impl const&) = default;
    ~Ublk_FunctionFamily_Impl() = default;

    char const* name() const { return fName.c_str(); }

private:
    std::string fName;
};

}  // namespace KIV
