#include "kiv/kiv_control_structure.hpp"

#include "kiv/constant_impl.hpp"
#include "kiv/value_impl.hpp"
#include "platform/cg_except.hpp"

namespace KIV {

namespace {
char const kSrc[] = "kiv_api\\kiv_control_structure";
[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }
}  // namespace

// ---------------------------------------------------------------- base

ControlStructure::~ControlStructure() = default;

void ControlStructure::onElseIf(Ublk_Value_Impl const&) {
    fail(__LINE__,
         "A cgElseIf statement cannot be used here.  Control flow is not currently in an 'if' or 'elseIf' block.");
}

void ControlStructure::onElse() {
    fail(__LINE__,
         "A cgElse statement cannot be used here.  Control flow is not currently in an 'if' or 'elseIf' block.");
}

void ControlStructure::onEndIf() {
    fail(__LINE__,
         "A cgEndIf statement cannot be used here.  Control flow is not currently in an 'if' or 'elseIf' block.");
}

void ControlStructure::onEndWhile() {
    fail(__LINE__, "A cgEndWhile statement cannot be used here.  Control flow is not currently in a 'while' loop block.");
}

void ControlStructure::onEndFor() {
    fail(__LINE__, "A cgEndFor statement cannot be used here.  Control flow is not currently in a 'for' loop block.");
}

void ControlStructure::onCase(Ublk_Constant_Impl const&) {
    fail(__LINE__, "A cgCase statement cannot be used here.  Control flow is not currently in a 'switch' block.");
}

void ControlStructure::onCase(Ublk_Value_Impl const&) { onCase(Ublk_Constant_Impl(0)); }

void ControlStructure::onDefault() {
    fail(__LINE__, "A cgDefault statement cannot be used here.  Control flow is not currently in a 'switch' block.");
}

void ControlStructure::onEndSwitch() {
    fail(__LINE__, "A cgEndSwitch statement cannot be used here.  Control flow is not currently in a 'switch' block.");
}

void ControlStructure::onEndTask(bool special) {
    if (special)
        fail(__LINE__,
             "A cgEndCodeForSpecialSampleHit statement cannot be used here.  Control flow is not currently in a "
             "special sample block.");
    fail(__LINE__,
         "A cgEndCodeForSampleHit statement cannot be used here.  Control flow is not currently in a task block.");
}

// ---------------------------------------------------------------- root

RootControlStructure::RootControlStructure(Ublk_CodeCtor_Impl* codeCtor, CG::Fcn* fcn, CG::Edge* edge)
    : fCodeCtor(codeCtor), fPreviousFcn(codeCtor->facade()->fcn()), fInsertionEdge(edge) {
    if (fcn != fPreviousFcn) codeCtor->facade()->setCurrentConstructionFcn(fcn);
}

RootControlStructure::~RootControlStructure() { restorePreviousFcn(); }

void RootControlStructure::restorePreviousFcn() {
    CG::FixptConstructionFacade* f = fCodeCtor->facade();
    if (f->fcn() != fPreviousFcn) f->setCurrentConstructionFcn(fPreviousFcn);
}

void RootControlStructure::appendStmt(CG::SeseStmt* s) {
    fCodeCtor->facade()->cfg()->insertStmt(fInsertionEdge, s);
    fInsertionEdge = s->outEdge();
}

void RootControlStructure::appendRegion(CG::Region* r) {
    fCodeCtor->facade()->cfg()->insertRegion(fInsertionEdge, r);
    fInsertionEdge = r->exitEdge();
}

CG::Region* RootControlStructure::getRegion() {
    restorePreviousFcn();
    return nullptr;
}

// ---------------------------------------------------------------- basic blocks

BasicBlockControlStructure::~BasicBlockControlStructure() = default;

void BasicBlockControlStructure::appendStmt(CG::SeseStmt* s) {
    CG::FixptConstructionFacade* f = fCodeCtor->facade();
    if (!fCurrentBasicBlock)
        fCurrentBasicBlock = f->basicBlockR(s);
    else
        fCurrentBasicBlock->append(f->pool(), s);
}

void BasicBlockControlStructure::flush() {
    if (fRegion && fCurrentBasicBlock)
        fRegion->concatRegion(fCurrentBasicBlock);
    else if (!fRegion)
        fRegion = fCurrentBasicBlock;
    fCurrentBasicBlock = nullptr;
}

void BasicBlockControlStructure::appendRegion(CG::Region* r) {
    flush();
    if (!fRegion)
        fRegion = r;
    else if (r)
        fRegion->concatRegion(r);
}

CG::Region* BasicBlockControlStructure::getRegion() {
    flush();
    if (!fRegion) fRegion = fCodeCtor->noopR();
    return fRegion;
}

}  // namespace KIV
