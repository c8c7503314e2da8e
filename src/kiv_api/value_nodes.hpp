// Building operator nodes from values: the operands' code constructors are
// checked, their expressions taken in argument order, the facade's math
// modes attached and the node wrapped in a new value.
#pragma once

#include "kiv/value_impl.hpp"

namespace KIV {

// A binary node; a null type leaves it to the IR's type checker.
Ublk_Value_Impl binaryNode(CG::OP op, Ublk_Value_Impl const& a, Ublk_Value_Impl const& b,
                           CG::Type* type = nullptr);
Ublk_Value_Impl unaryNode(CG::OP op, Ublk_Value_Impl const& v);
Ublk_Value_Impl ternaryNode(CG::OP op, Ublk_Value_Impl const& a, Ublk_Value_Impl const& b,
                            Ublk_Value_Impl const& c);

}  // namespace KIV
