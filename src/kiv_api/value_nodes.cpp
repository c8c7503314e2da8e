/*
 * Turns API operands into expression nodes and wraps each node as a new value. The builders with
 * several operands first compare code constructors by address, then work through one facade, taken
 * from the first operand in argument order, so the check must come before the node is made. The
 * reshape check stands apart: it builds nothing and only accepts or refuses a pair of types.
 */
#include "kiv_api/value_nodes.hpp"

#include <string>

#include "platform/cg_except.hpp"

namespace KIV {

namespace {
char const kSrc[] = "kiv_api\\value_impl";

// Every builder here returns through this helper, because a node wrapped directly would lack the
// facade's math modes.
Ublk_Value_Impl withModes(CG::FixptConstructionFacade* f, CG::Expr* node) {
    node->setMathModes(f->internMathModes());
    return Ublk_Value_Impl(node);
}

void requireSameCodeCtor(Ublk_CodeCtor_Impl const* a, Ublk_CodeCtor_Impl const* b) {
    if (a != b) client_assertion_failed(kSrc, __LINE__, "arg1.getCodeCtor() == arg2.getCodeCtor()");
}
}  // namespace

Ublk_Value_Impl binaryNode(CG::OP op, Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, CG::Type* type) {
    requireSameCodeCtor(a.getCodeCtor(), b.getCodeCtor());
    CG::FixptConstructionFacade* f = a.facade();
    CG::Expr* x = a.getExpr();
    CG::Expr* y = b.getExpr();
    return withModes(f, f->binaryE(op, x, y, type));
}

Ublk_Value_Impl literalNode(CG::OP op, Ublk_Value_Impl const& v, CG::Expr* literal, Ublk_CodeCtor_Impl* owner,
                            bool literalFirst) {
    // The order matters for operators that do not commute: with a subtraction, literalFirst gives
    // literal - v, otherwise v - literal.
    if (literalFirst) {
        requireSameCodeCtor(owner, v.getCodeCtor());
        CG::FixptConstructionFacade* f = owner->facade();
        return withModes(f, f->binaryE(op, literal, v.getExpr(), nullptr));
    }
    requireSameCodeCtor(v.getCodeCtor(), owner);
    CG::FixptConstructionFacade* f = v.facade();
    return withModes(f, f->binaryE(op, v.getExpr(), literal, nullptr));
}

Ublk_Value_Impl unaryNode(CG::OP op, Ublk_Value_Impl const& v) {
    CG::FixptConstructionFacade* f = v.facade();
    return withModes(f, f->unaryE(op, v.getExpr(), nullptr));
}

Ublk_Value_Impl ternaryNode(CG::OP op, Ublk_Value_Impl const& a, Ublk_Value_Impl const& b, Ublk_Value_Impl const& c) {
    Ublk_CodeCtor_Impl* codeCtor = a.getCodeCtor();
    // Only a's facade is used below, so b and c must both belong to its constructor.
    if (codeCtor != b.getCodeCtor() || codeCtor != c.getCodeCtor())
        client_assertion_failed(kSrc, __LINE__, "codeCtor == arg2.getCodeCtor() && codeCtor == arg3.getCodeCtor()");
    CG::FixptConstructionFacade* f = a.facade();
    CG::Expr* x = a.getExpr();
    CG::Expr* y = b.getExpr();
    CG::Expr* z = c.getExpr();
    return withModes(f, f->nodeFactory().ternaryExpr(op, x, y, z, nullptr));
}

void requireSameStaticWidth(char const* source, Ublk_Type_Impl const& from, Ublk_Type_Impl const& to) {
    // Element counts are asked for only once both types are known to be static. Shape is ignored:
    // 2x3 to 6x1 passes with 6 elements each, while 2x3 to 2x2 is refused as 6 against 4.
    if (from.isDynamicMatrix() || to.isDynamicMatrix()) return;
    CG::Size64 const a = from.staticNumElements();
    CG::Size64 const b = to.staticNumElements();
    if (!a.isKnown() || !b.isKnown() || a == b) return;
    std::string const text = "A static matrix of " + std::to_string(a.raw()) +
                             " elements cannot be reshaped to a static matrix of " + std::to_string(b.raw()) +
                             " elements.";
    client_assertion_failed(source, __LINE__, text.c_str());
}

}  // namespace KIV
