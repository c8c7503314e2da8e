#include "kiv/fragmentconstructor_impl.hpp"

#include <boost/make_shared.hpp>

#include "kiv/kiv_control_structure.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/value_impl.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "platform/cg_except.hpp"

namespace KIV {

namespace {
char const kSrc[] = "kiv_api\\fragmentconstructor_impl";
}

// The base makes the revision checks before any pointer is set; the three
// activators set their pointers in order and, should pushing the root fail,
// restore them in reverse as members, so a failure leaves nothing set.
Ublk_FragmentCtor_Impl::Ublk_FragmentCtor_Impl(CodeConstructor* outer, CG::FixptConstructionFacade* facade,
                                               CodeGenContext* context, CG::Edge* edge, int apiRev,
                                               int interfaceVersion)
    : Ublk_CodeCtor_Impl(outer, facade, facade->fcn()->fcnScope(), false, apiRev, interfaceVersion),
      fContextActivator(context),
      fRootSetter(this),
      fCodeCtorActivator(this) {
    pushControlStructure(boost::make_shared<RootControlStructure>(this, facade->fcn(), edge));
}

// Open structures are discarded with the root; the activators then restore
// the active code constructor, the root and the context, in that order.
Ublk_FragmentCtor_Impl::~Ublk_FragmentCtor_Impl() {
    if (isLastHolderOfState()) clearState();
}

Ublk_Value_Impl Ublk_FragmentCtor_Impl::input(int) {
    client_assertion_failed(kSrc, __LINE__, "FragmentConstructors do not have inputs.");
}

Ublk_Reference_Impl Ublk_FragmentCtor_Impl::getOutput(int) {
    client_assertion_failed(kSrc, __LINE__, "FragmentConstructors do not have outputs.");
}

}  // namespace KIV

using namespace KIV::barrier;

extern "C" UBLK_API Ublk_CodeCtor* Ublk_create_FragmentCtor_Impl(Ublk_Outer* outer, Ublk_cgFacade* facade,
                                                                 Ublk_CodeGenContext* context, Ublk_cgEdge* edge,
                                                                 int apiRev, int interfaceVersion) {
    return newHandleEntry(__func__, [&]() -> Ublk_CodeCtor* {
        return new KIV::Ublk_FragmentCtor_Impl(outer, &arg(facade, "facade"), context, &arg(edge, "edge"), apiRev,
                                               interfaceVersion);
    });
}
