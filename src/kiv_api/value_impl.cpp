#include "kiv/value_impl.hpp"

#include <boost/make_shared.hpp>

#include "kiv/constant_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "platform/cg_except.hpp"

namespace KIV {

namespace {
Ublk_CodeCtor_Impl* requireActiveCodeCtor() {
    Ublk_CodeCtor_Impl* c = Ublk_CodeCtor_Impl::getActiveCodeCtor();
    if (!c) client_assertion_failed("kiv_api\\value_impl", __LINE__, "No code constructor is active.");
    return c;
}
}  // namespace

Ublk_Value_Impl::Ublk_Value_Impl(CG::Expr* e) : Ublk_Value_Impl(requireActiveCodeCtor(), e) {}

Ublk_Value_Impl::Ublk_Value_Impl(Ublk_CodeCtor_Impl* codeCtor, CG::Expr* e)
    : fRep(boost::make_shared<SharedRepresentation>(SharedRepresentation{codeCtor, e, false})) {
    codeCtor->propagateType(e);
}

CG::Expr* Ublk_Value_Impl::getExpr() const {
    if (!fRep->used) {
        fRep->used = true;
        return fRep->expr;
    }
    return facade()->cloneE(fRep->expr);
}

Ublk_Reference_Impl::Ublk_Reference_Impl(CG::Expr* address, Ublk_CodeCtor_Impl* codeCtor)
    : fCodeCtor(codeCtor), fAddress(address) {}

Ublk_Reference_Impl::Ublk_Reference_Impl(CG::Var* variable, Ublk_CodeCtor_Impl* codeCtor)
    : fCodeCtor(codeCtor), fAddress(codeCtor->facade()->varE(variable)) {}

Ublk_Constant_Impl::Ublk_Constant_Impl(int v)
    : fValue(FXP::DataValue::fromCompact(FXP::DataType::intT(true, 32), &v)) {}

}  // namespace KIV

extern "C" {
UBLK_API void Ublk_Value_dtor(Ublk_Value* self) { KIV::barrier::dtorEntry(self); }
UBLK_API void Ublk_Reference_dtor(Ublk_Reference* self) { KIV::barrier::dtorEntry(self); }
}
