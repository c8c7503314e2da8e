// Operators on values: untyped operators typed by the IR, and typed
// fixed-point sums, products and quotients with their saturation analysis.
#pragma once

#include "host/host_types.h"
#include "ovcgir/export.hpp"
#include "platform/cg_ops.hpp"

namespace KIV {

// Forward declarations are enough here, even for the results returned by value, because nothing in
// this header needs a complete type. Code that calls one of these functions needs the full
// definitions of the classes it passes and receives.
class Ublk_Value_Impl;
class Ublk_Type_Impl;
class Ublk_Constant_Impl;

// Binary operators in their three operand forms.
#define KIV_BINARY_OPERATOR(op)                      \
    KIV_API Ublk_Value_Impl operator op(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b);   \
    KIV_API Ublk_Value_Impl operator op(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b);   \
    KIV_API Ublk_Value_Impl operator op(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b);
// Each use declares three overloads, and at least one operand in each is a value; there is no form
// for two constants. The comparisons return an Ublk_Value_Impl as well, so a == b stands for a
// comparison of the operands and does not tell whether two handles are the same. C++ precedence
// still holds: a & b == c groups as a & (b == c), so masks need parentheses.
KIV_BINARY_OPERATOR(+)
KIV_BINARY_OPERATOR(-)
KIV_BINARY_OPERATOR(*)
KIV_BINARY_OPERATOR(/)
KIV_BINARY_OPERATOR(%)
KIV_BINARY_OPERATOR(==)
KIV_BINARY_OPERATOR(!=)
KIV_BINARY_OPERATOR(<)
KIV_BINARY_OPERATOR(<=)
KIV_BINARY_OPERATOR(>)
KIV_BINARY_OPERATOR(>=)
KIV_BINARY_OPERATOR(&)
KIV_BINARY_OPERATOR(|)
KIV_BINARY_OPERATOR(^)
#undef KIV_BINARY_OPERATOR

// A constant shift amount is expressed in the host's type 10.
KIV_API Ublk_Value_Impl operator<<(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b);
// The constant can only be the shift amount: unlike the operators above, the shifts have no form
// with a constant on the left.
KIV_API Ublk_Value_Impl operator<<(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b);
KIV_API Ublk_Value_Impl operator>>(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b);
KIV_API Ublk_Value_Impl operator>>(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b);
// An overloaded && or || does not short-circuit. Both operands are built before the call, so a
// statement appended while building b, such as the copy a postfix ++ on a reference makes, is
// there whatever a yields at run time.
KIV_API Ublk_Value_Impl operator&&(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b);
KIV_API Ublk_Value_Impl operator||(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b);

KIV_API Ublk_Value_Impl operator-(Ublk_Value_Impl const& v);
KIV_API Ublk_Value_Impl operator+(Ublk_Value_Impl const& v);
// The result is a value of the code being built, not a bool for the generator's own control flow.
KIV_API Ublk_Value_Impl operator!(Ublk_Value_Impl const& v);
KIV_API Ublk_Value_Impl operator~(Ublk_Value_Impl const& v);

// A function, since C++ does not let ?: be overloaded. As with any call, a and b are both built
// before it runs.
KIV_API Ublk_Value_Impl conditionalExpression(Ublk_Value_Impl const& condition, Ublk_Value_Impl const& a, Ublk_Value_Impl const& b);
KIV_API Ublk_Value_Impl all(Ublk_Value_Impl const& v);
KIV_API Ublk_Value_Impl any(Ublk_Value_Impl const& v);
KIV_API Ublk_Value_Impl mmult(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b);
KIV_API Ublk_Value_Impl dot(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b);

// Typed arithmetic; the forms with modes use them for this one operation.
#define KIV_TYPED_SUM(name)                                                                          \
    KIV_API Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result);                 \
    KIV_API Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b, Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result);                 \
    KIV_API Ublk_Value_Impl name(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result);                 \
    KIV_API Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result, fxpModeRounding_tag r, \
                   fxpModeOverflow_tag o);                                                           \
    KIV_API Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b, Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result, fxpModeRounding_tag r, \
                   fxpModeOverflow_tag o);                                                           \
    KIV_API Ublk_Value_Impl name(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result, fxpModeRounding_tag r, \
                   fxpModeOverflow_tag o);
// The intermediate type comes before the result type, and as both are Ublk_Type_Impl, swapping
// them still compiles. For example, 100 + 100 gives 200 in a signed 16-bit intermediate, which a
// signed 8-bit result cannot hold; saturating gives 127 there and wrapping gives -56. Rounding and
// overflow modes are given together or not at all. The products and quotients below take no
// intermediate type, so their third argument is already the result type.
KIV_TYPED_SUM(add)
KIV_TYPED_SUM(subtract)
#undef KIV_TYPED_SUM

#define KIV_TYPED_PRODUCT(name)                                                                         \
    KIV_API Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& result);                                           \
    KIV_API Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b, Ublk_Type_Impl const& result);                                           \
    KIV_API Ublk_Value_Impl name(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& result);                                           \
    KIV_API Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& result, fxpModeRounding_tag r, fxpModeOverflow_tag o); \
    KIV_API Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b, Ublk_Type_Impl const& result, fxpModeRounding_tag r, fxpModeOverflow_tag o); \
    KIV_API Ublk_Value_Impl name(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& result, fxpModeRounding_tag r, fxpModeOverflow_tag o);
KIV_TYPED_PRODUCT(mult)
KIV_TYPED_PRODUCT(div)
#undef KIV_TYPED_PRODUCT

// The typed sum or difference (op ADD or MINUS) through the intermediate type.
KIV_API Ublk_Value_Impl applyArithmeticOp(CG::OP op, Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result);

}  // namespace KIV
