#include <cstdio>

#include "platform/cg_ops.hpp"

namespace CG {

char const* opName(OP op) {
    if (char const* name = opInfo(op).name) return name;
    // codes without a row print as their number; the text stays valid
    // until the next such call
    static thread_local char buf[16];
    std::snprintf(buf, sizeof buf, "op%u", static_cast<unsigned>(op));
    return buf;
}

}  // namespace CG
