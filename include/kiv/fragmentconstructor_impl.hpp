// A code constructor that adds a fragment of code at an edge of a function
// the host is building.  For its whole life it is the active and the root
// code constructor and holds the active code-generation context.
#pragma once

#include "kiv/codeconstructor_impl.hpp"

namespace KIV {

class KIV_API Ublk_FragmentCtor_Impl : public Ublk_CodeCtor_Impl {
public:
    Ublk_FragmentCtor_Impl(CodeConstructor* outer, CG::FixptConstructionFacade* facade, CodeGenContext* context,
                           CG::Edge* edge, int apiRev, int interfaceVersion);
    Ublk_FragmentCtor_Impl(Ublk_FragmentCtor_Impl const&) = default;
    Ublk_FragmentCtor_Impl& operator=(Ublk_FragmentCtor_Impl const&) = default;
    ~Ublk_FragmentCtor_Impl() override;

    bool isBuiltinConstruction() const override { return true; }
    Ublk_Value_Impl input(int index) override;
    Ublk_Reference_Impl getOutput(int index) override;
    int numInputs() const override { return 0; }
    int numOutputs() const override { return 0; }

private:
    ContextActivator fContextActivator;
    RootCodeCtorSetter fRootSetter;
    CodeCtorActivator fCodeCtorActivator;
};

}  // namespace KIV
