// Building operator nodes from values: the operands' code constructors are
// checked, their expressions taken in argument order, the facade's math
// modes attached and the node wrapped in a new value.
#pragma once

#include "kiv/value_impl.hpp"

namespace KIV {

// A binary node; a null type leaves it to the IR's type checker.
Ublk_Value_Impl binaryNode(CG::OP op, Ublk_Value_Impl const& a, Ublk_Value_Impl const& b,
                           CG::Type* type = nullptr);
// A binary node of a value and a literal made by scalarLiteralFor, the
// literal first or second; its owner is checked as a value's would be.
Ublk_Value_Impl literalNode(CG::OP op, Ublk_Value_Impl const& v, CG::Expr* literal, Ublk_CodeCtor_Impl* owner,
                            bool literalFirst);
Ublk_Value_Impl unaryNode(CG::OP op, Ublk_Value_Impl const& v);
Ublk_Value_Impl ternaryNode(CG::OP op, Ublk_Value_Impl const& a, Ublk_Value_Impl const& b,
                            Ublk_Value_Impl const& c);

// The constant node of c in the type of v when that is a numeric scalar,
// as the value of that type made from c would hold it (converted once, as
// constants are), with the active code constructor as its owner; null,
// with nothing made, for any other type or with no code constructor
// active.
CG::Expr* scalarLiteralFor(Ublk_Value_Impl const& v, Ublk_Constant_Impl const& c, Ublk_CodeCtor_Impl*& owner);

// Refuses, as a check of source, a reshape between two static matrix types
// whose element counts are known and differ: the generated code would read
// or write past the smaller one.  A count known only at run time is left
// to the run-time size.
void requireSameStaticWidth(char const* source, Ublk_Type_Impl const& from, Ublk_Type_Impl const& to);

}  // namespace KIV
