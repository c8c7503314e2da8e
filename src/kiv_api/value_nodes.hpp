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

// Refuses, as a check of source, a reshape between two static matrix types
// whose element counts are known and differ: the generated code would read
// or write past the smaller one.  A count known only at run time is left
// to the run-time size.
void requireSameStaticWidth(char const* source, Ublk_Type_Impl const& from, Ublk_Type_Impl const& to);

}  // namespace KIV
