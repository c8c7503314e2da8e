/*
 * Implements the operators and the typed arithmetic on block values, together with the C entries
 * that expose them. A C entry unwraps its handles inside newHandleEntry() and calls the C++
 * overload that fits its mix of values and constants; that overload gives a constant a type and
 * builds an expression node. The untyped operators leave the result type to the node builder. The
 * typed functions take it from the caller, and sums pass through an intermediate type as well.
 * Variants with rounding and overflow modes apply them for the length of one operation.
 */
#include "kiv/operators.hpp"

#include <cstdint>

#include "kiv/shape_ops.hpp"
#include "kiv/value_impl.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "kiv_api/value_nodes.hpp"
#include "platform/cg_except.hpp"
#include "platform/fxp_analysis.hpp"
#include "platform/fxp_block.hpp"

namespace KIV {

namespace {

char const kSrc[] = "kiv_api\\value_impl";

[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// The host's data type of constant shift amounts.
int const kShiftAmountDataTypeId = 10;
// The host's boolean data type.
int const kBooleanDataTypeId = 8;
// Object flag of a conditional expression built by a block.
uint32_t const kConditionalFlags = 128;

// The caller passes its own line number, so a failure is reported at the place that was given the
// wrong operation and not in this helper.
void requireSumOp(CG::OP op, int line) {
    if (op != CG::OP::ADD && op != CG::OP::MINUS) fail(line, "op == CG::OP::ADD || op == CG::OP::MINUS");
}

// A constant operand as a value of t, converted as constants always are
// (round to nearest, saturate), never by the block's modes.
Ublk_Value_Impl valueOf(Ublk_Type_Impl const& t, Ublk_Constant_Impl const& c) { return Ublk_Value_Impl(t, c, nullptr); }

// The given modes for one operation: set through the code constructor, so
// that they reach the facade, or the modes it keeps for the user while math
// modes are off; both are as before afterwards, whether the operation
// succeeded or not.
template <class F>
Ublk_Value_Impl withModes(Ublk_Value_Impl const& owner, fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow,
                          F&& operation) {
    // The owner supplies the code constructor whose modes change, so callers pass an operand that
    // is a value: the left one as a rule, the right one when the left is a constant.
    Ublk_CodeCtor_Impl* codeCtor = owner.getCodeCtor();
    // Has to stand before the two setters; created after them, it would save the very modes it is
    // there to undo.
    MathModesRestorer restore(codeCtor);
    codeCtor->setRoundingMode(rounding);
    codeCtor->setOverflowMode(overflow);
    // The result is complete before restore goes out of scope, so everything inside the operation,
    // the casts of a sum included, is built under the given modes.
    return operation();
}

// Whether intermediate holds every value of selected.
bool covers(fxpDataTypeProp const& intermediate, fxpDataTypeProp const& selected) {
    return intermediate.dataTypeMode == selected.dataTypeMode &&
           intermediate.fixedExponent == selected.fixedExponent &&
           intermediate.slopeAdjustmentFactor == selected.slopeAdjustmentFactor &&
           intermediate.bias == selected.bias && intermediate.wordLength >= selected.wordLength &&
           (intermediate.isSigned != 0 || selected.isSigned == 0);
}

// The real or imaginary part of a complex dividend, which must be real: a
// part that is still complex would have the division split it again
// without end.
Ublk_Value_Impl realPart(Ublk_Value_Impl const& part) {
    if (part.type().isComplex()) fail(__LINE__, "The parts of a complex dividend must be real.");
    return part;
}

// Divides a complex value by a real one part by part: (6 + 4i) / 2 becomes 4 / 2 = 2 for the
// imaginary part and 6 / 2 = 3 for the real part, joined to 3 + 2i. The recursion goes one level
// deep, because realPart() lets only real parts through and these take the direct path to a DIV
// node. A complex divisor is refused before anything is built.
Ublk_Value_Impl divide(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) {
    if (b.type().isComplex()) fail(__LINE__, "Division by a complex number is not supported.");
    if (!a.type().isComplex()) return binaryNode(CG::OP::DIV, a, b);
    // the imaginary quotient first: it takes b's own expression
    Ublk_Value_Impl im = divide(realPart(a.imag()), b);
    Ublk_Value_Impl re = divide(realPart(a.real()), b);
    return complex(re, im);
}

// The counterpart of divide() for a result type chosen by the caller. Both quotients of a complex
// dividend get the same type, since result is passed on unchanged to each of them.
Ublk_Value_Impl typedDivide(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& result) {
    if (b.type().isComplex()) fail(__LINE__, "Division by a complex number is not supported.");
    // The node receives the scalar type of result, not result itself. The untyped divide() omits
    // this argument and leaves the type to binaryNode().
    if (!a.type().isComplex()) return binaryNode(CG::OP::DIV, a, b, result.scalarType().getType());
    // The real quotient is built first here, the reverse of divide(). The order decides which
    // quotient is the first user of b, so the two functions cannot be merged without settling
    // that.
    Ublk_Value_Impl re = typedDivide(realPart(a.real()), b, result);
    Ublk_Value_Impl im = typedDivide(realPart(a.imag()), b, result);
    return complex(re, im);
}

Ublk_Value_Impl typedMultiply(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& result) {
    // Complex operands are not split up as they are for a division; they go into the one node
    // whole. A constant factor arrives here already converted to the scalar type of result: for an
    // integer result, mult(x, 2.6, result) multiplies by 3, not by 2.6 with rounding afterwards.
    return binaryNode(CG::OP::MUL, a, b, result.scalarType().getType());
}

}  // namespace

// ---------------------------------------------------------------- untyped operators

// A constant takes the scalar type of the value it meets; met by a numeric
// scalar, it goes into the node without a value of its own.
#define KIV_BINARY_OPERATOR(op, code)                                                           \
    Ublk_Value_Impl operator op(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) {         \
        return binaryNode(code, a, b);                                                          \
    }                                                                                           \
    Ublk_Value_Impl operator op(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b) {      \
        Ublk_CodeCtor_Impl* owner = nullptr;                                                    \
        if (CG::Expr* k = scalarLiteralFor(a, b, owner))                                        \
            return literalNode(code, a, k, owner, false);                                       \
        return a op valueOf(a.type().scalarType(), b);                                          \
    }                                                                                           \
    Ublk_Value_Impl operator op(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b) {      \
        Ublk_CodeCtor_Impl* owner = nullptr;                                                    \
        if (CG::Expr* k = scalarLiteralFor(b, a, owner))                                        \
            return literalNode(code, b, k, owner, true);                                        \
        return valueOf(b.type().scalarType(), a) op b;                                          \
    }
// Each of these lines defines three overloads: value with value, value with constant and constant
// with value. Two constants have no overload, as neither would supply a type or a code
// constructor. The last argument of literalNode() tells that the constant stands on the left,
// which matters wherever the operands cannot be swapped: 5 - x is not x - 5. A constant that goes
// through valueOf() is fitted to the type it meets, so 200 added to a matrix of int8 counts as
// 127, and 2.6 as 3.
KIV_BINARY_OPERATOR(+, CG::OP::ADD)
KIV_BINARY_OPERATOR(-, CG::OP::MINUS)
KIV_BINARY_OPERATOR(*, CG::OP::MUL)
KIV_BINARY_OPERATOR(%, CG::OP::REM)
KIV_BINARY_OPERATOR(==, CG::OP::EQ)
KIV_BINARY_OPERATOR(!=, CG::OP::NE)
KIV_BINARY_OPERATOR(<, CG::OP::LT)
KIV_BINARY_OPERATOR(<=, CG::OP::LE)
KIV_BINARY_OPERATOR(>, CG::OP::GT)
KIV_BINARY_OPERATOR(>=, CG::OP::GE)
KIV_BINARY_OPERATOR(&, CG::OP::BIT_AND)
KIV_BINARY_OPERATOR(|, CG::OP::BIT_OR)
KIV_BINARY_OPERATOR(^, CG::OP::BIT_XOR)
#undef KIV_BINARY_OPERATOR

Ublk_Value_Impl operator/(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) { return divide(a, b); }
// Division stands outside the macro because a complex dividend has to be split by divide(). The
// constant takes the scalar type of the dividend, so dividing an integer value by 2.6 divides it
// by 3.
Ublk_Value_Impl operator/(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b) {
    return divide(a, valueOf(a.type().scalarType(), b));
}
// Here the type comes from the divisor, the one operand that has a type. A complex divisor is
// still refused, by the check in divide().
Ublk_Value_Impl operator/(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b) {
    return divide(valueOf(b.type().scalarType(), a), b);
}

Ublk_Value_Impl operator<<(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) {
    return binaryNode(CG::OP::SHL, a, b);
}
// Unlike the constants of the arithmetic operators, a shift amount does not take the type of the
// value it meets. It is a count of bits, and the scaling of a could distort it: if a is stored in
// steps of 2, its type cannot hold an amount of 3. The separate type keeps the amount independent
// of a.
Ublk_Value_Impl operator<<(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b) {
    return binaryNode(CG::OP::SHL, a, valueOf(Ublk_Type_Impl(kShiftAmountDataTypeId), b));
}
Ublk_Value_Impl operator>>(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) {
    return binaryNode(CG::OP::SHR, a, b);
}
// The amount gets the same separate type as in a left shift, for the same reason. There is no form
// with a constant on the left for either direction.
Ublk_Value_Impl operator>>(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b) {
    return binaryNode(CG::OP::SHR, a, valueOf(Ublk_Type_Impl(kShiftAmountDataTypeId), b));
}
// An overloaded && does not short-circuit in C++: both operands have been built as values before
// this function is entered, and both go into the node. Code that relies on the right side being
// skipped while the block is built would be wrong. The same holds for ||.
Ublk_Value_Impl operator&&(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) {
    return binaryNode(CG::OP::LOG_AND, a, b);
}
Ublk_Value_Impl operator||(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) {
    return binaryNode(CG::OP::LOG_OR, a, b);
}

Ublk_Value_Impl operator-(Ublk_Value_Impl const& v) { return unaryNode(CG::OP::NEGATE, v); }
// Adds no node: the result is the operand itself, with its type unchanged.
Ublk_Value_Impl operator+(Ublk_Value_Impl const& v) { return v; }
Ublk_Value_Impl operator!(Ublk_Value_Impl const& v) { return unaryNode(CG::OP::LOG_NOT, v); }
Ublk_Value_Impl operator~(Ublk_Value_Impl const& v) { return unaryNode(CG::OP::BIT_NOT, v); }

Ublk_Value_Impl conditionalExpression(Ublk_Value_Impl const& condition, Ublk_Value_Impl const& a,
                                      Ublk_Value_Impl const& b) {
    Ublk_Value_Impl r = ternaryNode(CG::OP::CONDITIONAL, condition, a, b);
    // The flags go on the node that r already holds, reached through getRawExpr(), before r is
    // returned and can become part of a larger expression.
    r.getRawExpr()->setFlags(kConditionalFlags);
    return r;
}

// A matrix reduces to one truth value; a scalar is true when it is not zero.
Ublk_Value_Impl all(Ublk_Value_Impl const& v) {
    // Has three outcomes. A matrix gets a reduction node; a scalar of exactly the boolean type is
    // returned as it is, without a node; any other scalar is compared with 0, so that 3 gives
    // true. The matrix test comes first, since a comparison with 0 would work on the elements and
    // not reduce them.
    Ublk_Type_Impl t = v.type();
    if (t.isMatrix()) return unaryNode(CG::OP::ALL, v);
    if (t == Ublk_Type_Impl(kBooleanDataTypeId)) return v;
    return v != Ublk_Constant_Impl(0);
}

Ublk_Value_Impl any(Ublk_Value_Impl const& v) {
    // Differs from all() only for matrices: for the elements 1, 0 and 2, all() gives false and
    // any() gives true. For a scalar the two build the same thing.
    Ublk_Type_Impl t = v.type();
    if (t.isMatrix()) return unaryNode(CG::OP::ANY, v);
    if (t == Ublk_Type_Impl(kBooleanDataTypeId)) return v;
    return v != Ublk_Constant_Impl(0);
}

// The matrix product has an operation code of its own; operator * builds a MUL node instead, for
// matrices too.
Ublk_Value_Impl mmult(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) { return binaryNode(CG::OP::MATMUL, a, b); }

Ublk_Value_Impl dot(Ublk_Value_Impl const&, Ublk_Value_Impl const&) { fail(__LINE__, "not yet implemented"); }

// ---------------------------------------------------------------- typed arithmetic

Ublk_Value_Impl applyArithmeticOp(CG::OP op, Ublk_Value_Impl const& a, Ublk_Value_Impl const& b,
                                  Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result) {
    // Works in three stages: both operands are cast to the scaling of the intermediate type, the
    // sum is formed there, and the sum is cast to the result type. Between the last two,
    // saturation is dropped where the analysis shows that it cannot take effect. The operands must
    // share a code constructor, because the node and both casts belong to a single block.
    if (a.getCodeCtor() != b.getCodeCtor()) fail(__LINE__, "a.getCodeCtor() == b.getCodeCtor()");
    requireSumOp(op, __LINE__);
    // each operand keeps its own bias and takes everything else from the
    // intermediate scalar type
    Ublk_Type_Impl s = intermediate.scalarType();
    // The types are read from the operands as given, before the casts below, because the
    // saturation check is asked about the original inputs.
    Ublk_Type_Impl ta = a.type();
    Ublk_Type_Impl tb = b.type();
    // Leaving each bias alone means that the cast changes only slope and size. Take an
    // intermediate slope of 0.5, biases 10 and 5 for the operands and 15 for the result. The real
    // values 12 and 6 are then stored as (12 - 10) / 0.5 = 4 and (6 - 5) / 0.5 = 2. Their sum 18
    // is stored as (18 - 15) / 0.5 = 6, which is just 4 + 2.
    Ublk_Value_Impl ca = cast(s.withBias(ta.bias()), a);
    Ublk_Value_Impl cb = cast(s.withBias(tb.bias()), b);
    Ublk_Type_Impl w = s.withBias(result.bias());
    Ublk_Value_Impl x = binaryNode(op, ca, cb, w.getType());
    // saturation cannot occur when the intermediate type covers every sum of
    // the operands' types
    CG::Expr* node = x.getRawExpr();
    // Only a saturating node is touched; other overflow modes stay as they are, and the analysis
    // is not even run for them. Two int8 operands add up to between -256 and 254: a 16-bit signed
    // intermediate type of the same scaling holds that range, an 8-bit one does not and has to
    // keep its saturation.
    if (node->overflowMode() == CG::OverflowMode::Saturate && !x.couldSaturationOccur(op, ta, tb, w))
        node->setOverflowMode(CG::OverflowMode::None);
    // The change to the result type comes last, after the whole sum exists in the intermediate
    // type. Casting the operands straight to a narrow result type could cut off values whose sum
    // would still have fitted: in int8, 200 - 100 needs the 200 to survive until the subtraction.
    return cast(result.scalarType(), x);
}

bool Ublk_Value_Impl::couldSaturationOccur(CG::OP op, Ublk_Type_Impl const& a, Ublk_Type_Impl const& b,
                                           Ublk_Type_Impl const& intermediate) const {
    // Asks the fixed-point library which intermediate type it would select for this sum and
    // compares the answer with the type actually in use. The value it is called on serves only to
    // reach the code constructor, with its context and modes; the operands are described by their
    // types alone. The answer true means that saturation has to stay.
    Ublk_CodeCtor_Impl* codeCtor = getCodeCtor();
    CG_Ctx* ctx = codeCtor->facade()->context();
    requireSumOp(op, __LINE__);

    fxpBlockProperties properties;
    fxpBlockProp_SetQmod(&properties, "Ublk_Value_Impl::optimizeSaturation");
    // the host's production hardware, an embedded target taking the IR
    // context's word lengths
    fxpProdHardware hardware = getFxpCoreClientInterface(&properties)->getProdHardware();
    // An ASIC description is set up afresh. For other devices the word lengths come from the
    // context, so that the analysis counts with the sizes the code is generated for.
    if (hardware.getHWDeviceType() == fxpProdHardware::kAsicDevice) {
        hardware.createAsicDevice();
    } else {
        hardware.setProdHW(ctx->getEmbeddedHWWordLengths());
        hardware.setHWDeviceType(fxpProdHardware::kEmbeddedDevice);
    }
    // The changes above were made to a local copy. They have to be written back before the
    // selection below, which receives these properties; otherwise it would work with the hardware
    // as first read.
    getFxpClientPropBase(&properties)->setProdHardware(hardware);

    fxpDataTypeProp w{};
    fxpDataTypeProp inputs[2] = {};
    // Without a fixed-point description of all three types there is nothing to analyse. The
    // cautious answer is true, which leaves the node saturating.
    if (!intermediate.getFxpDtProp(&w) || !a.getFxpDtProp(&inputs[0]) || !b.getFxpDtProp(&inputs[1])) return true;

    // One sign for each input, 0 for an added one and 1 for a subtracted one: a + b gives {0, 0}
    // and a - b gives {0, 1}. The first operand is added in both cases.
    int32_t const signs[2] = {0, op == CG::OP::MINUS ? 1 : 0};
    // These are the modes in force at the moment of the call. Inside withModes() they are the ones
    // passed for this operation, so the same types can lead to a different answer under different
    // modes.
    fxpOpChoices const choices{static_cast<int32_t>(codeCtor->getRoundingMode()),
                               static_cast<int32_t>(codeCtor->getOverflowMode()), 0};
    bool outFlag = false;
    fxpDataTypeProp selected{};
    char const* errmsg = fxpSelectSumBlockIntermediateDataType(getFxpClientProp(&properties), &selected, &w, inputs,
                                                               signs, 2, &choices, &outFlag);
    // The library reports an error through a message and success through null. An error ends the
    // operation; it is not treated as a sum that might saturate.
    if (errmsg) fail(__LINE__, "errmsg == 0");
    // Either condition is enough to keep saturation. The flag starts as false, so if the library
    // leaves it alone, the comparison of the two types decides.
    return outFlag || !covers(w, selected);
}

// A constant operand of a sum takes the intermediate scalar type, one of a
// product or quotient the result's scalar type.
#define KIV_TYPED_SUM(name, code)                                                                                  \
    Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& intermediate, \
                         Ublk_Type_Impl const& result) {                                                          \
        return applyArithmeticOp(code, a, b, intermediate, result);                                               \
    }                                                                                                             \
    Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b,                                   \
                         Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result) {                      \
        return applyArithmeticOp(code, a, valueOf(intermediate.scalarType(), b), intermediate, result);           \
    }                                                                                                             \
    Ublk_Value_Impl name(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b,                                   \
                         Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result) {                      \
        return applyArithmeticOp(code, valueOf(intermediate.scalarType(), a), b, intermediate, result);           \
    }                                                                                                             \
    Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& intermediate, \
                         Ublk_Type_Impl const& result, fxpModeRounding_tag r, fxpModeOverflow_tag o) {            \
        return withModes(a, r, o, [&] { return name(a, b, intermediate, result); });                              \
    }                                                                                                             \
    Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b,                                   \
                         Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result, fxpModeRounding_tag r, \
                         fxpModeOverflow_tag o) {                                                                 \
        return withModes(a, r, o, [&] { return name(a, b, intermediate, result); });                              \
    }                                                                                                             \
    Ublk_Value_Impl name(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b,                                   \
                         Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result, fxpModeRounding_tag r, \
                         fxpModeOverflow_tag o) {                                                                 \
        return withModes(b, r, o, [&] { return name(a, b, intermediate, result); });                              \
    }
// Each line defines six overloads: three mixes of value and constant, each with and without modes.
// The ones with modes call the shorter overload of the same name from a lambda, which withModes()
// runs before it returns, so capturing the arguments by reference is sound. A constant is
// converted to the intermediate scalar type, under the fixed rules of valueOf() and not under the
// modes passed: with a step of 0.25 and no bias, 0.3 becomes 0.25 before the sum is formed.
KIV_TYPED_SUM(add, CG::OP::ADD)
KIV_TYPED_SUM(subtract, CG::OP::MINUS)
#undef KIV_TYPED_SUM

#define KIV_TYPED_PRODUCT(name, impl)                                                                             \
    Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& result) {    \
        return impl(a, b, result);                                                                               \
    }                                                                                                            \
    Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b, Ublk_Type_Impl const& result) { \
        return impl(a, valueOf(result.scalarType(), b), result);                                                 \
    }                                                                                                            \
    Ublk_Value_Impl name(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& result) { \
        return impl(valueOf(result.scalarType(), a), b, result);                                                 \
    }                                                                                                            \
    Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& result,      \
                         fxpModeRounding_tag r, fxpModeOverflow_tag o) {                                         \
        return withModes(a, r, o, [&] { return name(a, b, result); });                                           \
    }                                                                                                            \
    Ublk_Value_Impl name(Ublk_Value_Impl const& a, Ublk_Constant_Impl const& b, Ublk_Type_Impl const& result,   \
                         fxpModeRounding_tag r, fxpModeOverflow_tag o) {                                         \
        return withModes(a, r, o, [&] { return name(a, b, result); });                                           \
    }                                                                                                            \
    Ublk_Value_Impl name(Ublk_Constant_Impl const& a, Ublk_Value_Impl const& b, Ublk_Type_Impl const& result,   \
                         fxpModeRounding_tag r, fxpModeOverflow_tag o) {                                         \
        return withModes(b, r, o, [&] { return name(a, b, result); });                                           \
    }
KIV_TYPED_PRODUCT(mult, typedMultiply)
KIV_TYPED_PRODUCT(div, typedDivide)
#undef KIV_TYPED_PRODUCT

}  // namespace KIV

// ---------------------------------------------------------------- C entries

using namespace KIV::barrier;

extern "C" {

// Makes three C functions for an operator; the letters V and C in their names tell value from
// constant, in operand order. The name is passed as __func__ outside the lambda, because inside it
// __func__ would name the lambda's own call operator. The handles are unwrapped inside the lambda,
// so that a failure in arg() arises within newHandleEntry(), just like one from the operator.
#define UBLK_BINARY_ENTRIES(name, op)                                                            \
    UBLK_API Ublk_Value* Ublk_op_##name##_V_V(Ublk_Value const* a, Ublk_Value const* b) {       \
        return newHandleEntry(__func__, [&] { return arg(a, "a") op arg(b, "b"); });           \
    }                                                                                          \
    UBLK_API Ublk_Value* Ublk_op_##name##_V_C(Ublk_Value const* a, Ublk_Constant const* b) {    \
        return newHandleEntry(__func__, [&] { return arg(a, "a") op arg(b, "b"); });           \
    }                                                                                          \
    UBLK_API Ublk_Value* Ublk_op_##name##_C_V(Ublk_Constant const* a, Ublk_Value const* b) {    \
        return newHandleEntry(__func__, [&] { return arg(a, "a") op arg(b, "b"); });           \
    }
// The type that arg() returns for each handle selects the overload, so one macro body serves all
// three mixes. The operators live in namespace KIV and the entries do not; they are found through
// the namespace of their operand types. A new operator needs its C++ overloads for all three mixes
// before it can be listed here.
UBLK_BINARY_ENTRIES(plus, +)
UBLK_BINARY_ENTRIES(minus, -)
UBLK_BINARY_ENTRIES(times, *)
UBLK_BINARY_ENTRIES(divide, /)
UBLK_BINARY_ENTRIES(modulo, %)
UBLK_BINARY_ENTRIES(equals, ==)
UBLK_BINARY_ENTRIES(notEqual, !=)
UBLK_BINARY_ENTRIES(lessThan, <)
UBLK_BINARY_ENTRIES(lessThanOrEq, <=)
UBLK_BINARY_ENTRIES(greaterThan, >)
UBLK_BINARY_ENTRIES(greaterThanOrEq, >=)
UBLK_BINARY_ENTRIES(bitwiseAND, &)
UBLK_BINARY_ENTRIES(bitwiseOR, |)
UBLK_BINARY_ENTRIES(bitwiseExclusiveOR, ^)
#undef UBLK_BINARY_ENTRIES

UBLK_API Ublk_Value* Ublk_op_plus_V(Ublk_Value const* v) {
    // The value behind the new handle is the operand's own, as unary plus builds no node.
    return newHandleEntry(__func__, [&] { return +arg(v, "v"); });
}
UBLK_API Ublk_Value* Ublk_op_minus_V(Ublk_Value const* v) {
    return newHandleEntry(__func__, [&] { return -arg(v, "v"); });
}
// The shifts are written out because the macro would also ask for a constant on the left, and no
// such operator exists.
UBLK_API Ublk_Value* Ublk_op_shiftLeft_V_V(Ublk_Value const* a, Ublk_Value const* b) {
    return newHandleEntry(__func__, [&] { return arg(a, "a") << arg(b, "b"); });
}
// The constant handle selects the overload that gives the shift amount its own type, whatever the
// type of a.
UBLK_API Ublk_Value* Ublk_op_shiftLeft_V_C(Ublk_Value const* a, Ublk_Constant const* b) {
    return newHandleEntry(__func__, [&] { return arg(a, "a") << arg(b, "b"); });
}
UBLK_API Ublk_Value* Ublk_op_shiftRight_V_V(Ublk_Value const* a, Ublk_Value const* b) {
    return newHandleEntry(__func__, [&] { return arg(a, "a") >> arg(b, "b"); });
}
UBLK_API Ublk_Value* Ublk_op_shiftRight_V_C(Ublk_Value const* a, Ublk_Constant const* b) {
    return newHandleEntry(__func__, [&] { return arg(a, "a") >> arg(b, "b"); });
}
// Like the shifts, the logical operators lack some overloads: they take two values and no
// constants. Both handles are unwrapped in every case, so a bad right operand is noticed whatever
// the left one is.
UBLK_API Ublk_Value* Ublk_op_logicalAND_V_V(Ublk_Value const* a, Ublk_Value const* b) {
    return newHandleEntry(__func__, [&] { return arg(a, "a") && arg(b, "b"); });
}
UBLK_API Ublk_Value* Ublk_op_logicalOR_V_V(Ublk_Value const* a, Ublk_Value const* b) {
    return newHandleEntry(__func__, [&] { return arg(a, "a") || arg(b, "b"); });
}
UBLK_API Ublk_Value* Ublk_op_NOT_V(Ublk_Value const* v) {
    return newHandleEntry(__func__, [&] { return !arg(v, "v"); });
}
UBLK_API Ublk_Value* Ublk_op_complement_V(Ublk_Value const* v) {
    return newHandleEntry(__func__, [&] { return ~arg(v, "v"); });
}

// Makes six C functions that mirror the six C++ overloads: T_T stands for the two types and MR_MO
// for the two modes. The intermediate type comes before the result type throughout. Both have the
// same C type, so the compiler would not notice if they were exchanged, and the sum would then be
// formed in the wrong one.
#define UBLK_TYPED_SUM_ENTRIES(name)                                                                               \
    UBLK_API Ublk_Value* Ublk_##name##_V_V_T_T(Ublk_Value const* a, Ublk_Value const* b,                          \
                                               Ublk_Type const* intermediate, Ublk_Type const* result) {          \
        return newHandleEntry(__func__, [&] {                                                                    \
            return KIV::name(arg(a, "a"), arg(b, "b"), arg(intermediate, "intermediate"), arg(result, "result")); \
        });                                                                                                      \
    }                                                                                                            \
    UBLK_API Ublk_Value* Ublk_##name##_V_C_T_T(Ublk_Value const* a, Ublk_Constant const* b,                       \
                                               Ublk_Type const* intermediate, Ublk_Type const* result) {          \
        return newHandleEntry(__func__, [&] {                                                                    \
            return KIV::name(arg(a, "a"), arg(b, "b"), arg(intermediate, "intermediate"), arg(result, "result")); \
        });                                                                                                      \
    }                                                                                                            \
    UBLK_API Ublk_Value* Ublk_##name##_C_V_T_T(Ublk_Constant const* a, Ublk_Value const* b,                       \
                                               Ublk_Type const* intermediate, Ublk_Type const* result) {          \
        return newHandleEntry(__func__, [&] {                                                                    \
            return KIV::name(arg(a, "a"), arg(b, "b"), arg(intermediate, "intermediate"), arg(result, "result")); \
        });                                                                                                      \
    }                                                                                                            \
    UBLK_API Ublk_Value* Ublk_##name##_V_V_T_T_MR_MO(Ublk_Value const* a, Ublk_Value const* b,                    \
                                                     Ublk_Type const* intermediate, Ublk_Type const* result,      \
                                                     fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow) { \
        return newHandleEntry(__func__, [&] {                                                                    \
            return KIV::name(arg(a, "a"), arg(b, "b"), arg(intermediate, "intermediate"), arg(result, "result"),  \
                             rounding, overflow);                                                                \
        });                                                                                                      \
    }                                                                                                            \
    UBLK_API Ublk_Value* Ublk_##name##_V_C_T_T_MR_MO(Ublk_Value const* a, Ublk_Constant const* b,                 \
                                                     Ublk_Type const* intermediate, Ublk_Type const* result,      \
                                                     fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow) { \
        return newHandleEntry(__func__, [&] {                                                                    \
            return KIV::name(arg(a, "a"), arg(b, "b"), arg(intermediate, "intermediate"), arg(result, "result"),  \
                             rounding, overflow);                                                                \
        });                                                                                                      \
    }                                                                                                            \
    UBLK_API Ublk_Value* Ublk_##name##_C_V_T_T_MR_MO(Ublk_Constant const* a, Ublk_Value const* b,                 \
                                                     Ublk_Type const* intermediate, Ublk_Type const* result,      \
                                                     fxpModeRounding_tag rounding, fxpModeOverflow_tag overflow) { \
        return newHandleEntry(__func__, [&] {                                                                    \
            return KIV::name(arg(a, "a"), arg(b, "b"), arg(intermediate, "intermediate"), arg(result, "result"),  \
                             rounding, overflow);                                                                \
        });                                                                                                      \
    }
// A line here yields names such as Ublk_add_V_C_T_T_MR_MO. The entries for products and quotients
// follow the same scheme with a single T, as those operations have no intermediate type.
UBLK_TYPED_SUM_ENTRIES(add)
UBLK_TYPED_SUM_ENTRIES(subtract)
#undef UBLK_TYPED_SUM_ENTRIES

#define UBLK_TYPED_PRODUCT_ENTRIES(name)                                                                          \
    UBLK_API Ublk_Value* Ublk_##name##_V_V_T(Ublk_Value const* a, Ublk_Value const* b, Ublk_Type const* result) { \
        return newHandleEntry(__func__, [&] { return KIV::name(arg(a, "a"), arg(b, "b"), arg(result, "result")); }); \
    }                                                                                                           \
    UBLK_API Ublk_Value* Ublk_##name##_V_C_T(Ublk_Value const* a, Ublk_Constant const* b,                       \
                                             Ublk_Type const* result) {                                         \
        return newHandleEntry(__func__, [&] { return KIV::name(arg(a, "a"), arg(b, "b"), arg(result, "result")); }); \
    }                                                                                                           \
    UBLK_API Ublk_Value* Ublk_##name##_C_V_T(Ublk_Constant const* a, Ublk_Value const* b,                       \
                                             Ublk_Type const* result) {                                         \
        return newHandleEntry(__func__, [&] { return KIV::name(arg(a, "a"), arg(b, "b"), arg(result, "result")); }); \
    }                                                                                                           \
    UBLK_API Ublk_Value* Ublk_##name##_V_V_T_MR_MO(Ublk_Value const* a, Ublk_Value const* b,                    \
                                                   Ublk_Type const* result, fxpModeRounding_tag rounding,       \
                                                   fxpModeOverflow_tag overflow) {                              \
        return newHandleEntry(__func__, [&] {                                                                   \
            return KIV::name(arg(a, "a"), arg(b, "b"), arg(result, "result"), rounding, overflow);              \
        });                                                                                                     \
    }                                                                                                           \
    UBLK_API Ublk_Value* Ublk_##name##_V_C_T_MR_MO(Ublk_Value const* a, Ublk_Constant const* b,                 \
                                                   Ublk_Type const* result, fxpModeRounding_tag rounding,       \
                                                   fxpModeOverflow_tag overflow) {                              \
        return newHandleEntry(__func__, [&] {                                                                   \
            return KIV::name(arg(a, "a"), arg(b, "b"), arg(result, "result"), rounding, overflow);              \
        });                                                                                                     \
    }                                                                                                           \
    UBLK_API Ublk_Value* Ublk_##name##_C_V_T_MR_MO(Ublk_Constant const* a, Ublk_Value const* b,                 \
                                                   Ublk_Type const* result, fxpModeRounding_tag rounding,       \
                                                   fxpModeOverflow_tag overflow) {                              \
        return newHandleEntry(__func__, [&] {                                                                   \
            return KIV::name(arg(a, "a"), arg(b, "b"), arg(result, "result"), rounding, overflow);              \
        });                                                                                                     \
    }
UBLK_TYPED_PRODUCT_ENTRIES(mult)
UBLK_TYPED_PRODUCT_ENTRIES(div)
#undef UBLK_TYPED_PRODUCT_ENTRIES

UBLK_API Ublk_Value* Ublk_all_V(Ublk_Value const* v) {
    // A boolean scalar comes back as a new handle to an unchanged value; other operands lead to a
    // reduction or a comparison.
    return newHandleEntry(__func__, [&] { return KIV::all(arg(v, "v")); });
}
UBLK_API Ublk_Value* Ublk_any_V(Ublk_Value const* v) {
    return newHandleEntry(__func__, [&] { return KIV::any(arg(v, "v")); });
}
UBLK_API Ublk_Value* Ublk_conditionalExpr_V_V_V(Ublk_Value const* condition, Ublk_Value const* a, Ublk_Value const* b) {
    // Both alternatives exist as complete values by the time of this call. The choice between them
    // is part of the node and is not made here, so all three handles have to be valid whatever the
    // condition.
    return newHandleEntry(__func__, [&] {
        return KIV::conditionalExpression(arg(condition, "condition"), arg(a, "a"), arg(b, "b"));
    });
}
UBLK_API Ublk_Value* Ublk_mmult_V_V(Ublk_Value const* a, Ublk_Value const* b) {
    // Takes values only; a constant has to be turned into a value by the caller first.
    return newHandleEntry(__func__, [&] { return KIV::mmult(arg(a, "a"), arg(b, "b")); });
}
UBLK_API Ublk_Value* Ublk_dot_V_V(Ublk_Value const* a, Ublk_Value const* b) {
    return newHandleEntry(__func__, [&] { return KIV::dot(arg(a, "a"), arg(b, "b")); });
}
}
