// A value: an rvalue of the code being built, one IR expression with the
// code constructor it was built for.  Copies share one representation; the
// first consumer receives the expression itself, later ones a clone, so the
// expression enters the IR exactly once.
#pragma once

#include <boost/shared_ptr.hpp>

#include "kiv/codeconstructor_impl.hpp"

namespace KIV {

class KIV_API Ublk_Value_Impl {
public:
    struct SharedRepresentation {
        Ublk_CodeCtor_Impl* codeCtor;
        CG::Expr* expr;
        bool used;
    };

    // The new value from an expression, for the active code constructor;
    // the expression is typed at once.
    explicit Ublk_Value_Impl(CG::Expr* e);
    static Ublk_Value_Impl fromCGExpr(CG::Expr* e) { return Ublk_Value_Impl(e); }
    // The same for a given code constructor (the reading value of a
    // reference belongs to the reference's code constructor).
    Ublk_Value_Impl(Ublk_CodeCtor_Impl* codeCtor, CG::Expr* e);

    // The expression for one consumer: itself the first time, a clone after.
    CG::Expr* getExpr() const;
    // The expression without handing it out.
    CG::Expr* peekExpr() const { return fRep->expr; }
    Ublk_CodeCtor_Impl* getCodeCtor() const { return fRep->codeCtor; }
    CG::FixptConstructionFacade* facade() const { return fRep->codeCtor->facade(); }
    CodeConstructor* getOuterCodeCtor() const { return fRep->codeCtor->getOuter(); }

private:
    boost::shared_ptr<SharedRepresentation> fRep;
};

}  // namespace KIV
