// A reference: an lvalue of the code being built.  It holds a value whose
// expression denotes the location, and the code constructor that receives
// the statements its assignments make.
#pragma once

#include "kiv/value_impl.hpp"

namespace KIV {

class KIV_API Ublk_Reference_Impl {
public:
    Ublk_Reference_Impl(CG::Expr* address, Ublk_CodeCtor_Impl* codeCtor);
    Ublk_Reference_Impl(CG::Var* variable, Ublk_CodeCtor_Impl* codeCtor);

    Ublk_Value_Impl pointer() const { return fAddress; }
    Ublk_CodeCtor_Impl* getCodeCtor() const { return fCodeCtor; }
    CG::FixptConstructionFacade* facade() const { return fCodeCtor->facade(); }
    CodeConstructor* getOuterCodeCtor() const { return fCodeCtor->getOuter(); }

private:
    Ublk_CodeCtor_Impl* fCodeCtor;
    Ublk_Value_Impl fAddress;
};

}  // namespace KIV
