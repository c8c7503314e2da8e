/*
 * Builds the regions of nested control blocks: if, while, counted loop and switch. While a block
 * is open, its statements and regions gather in basic-block bodies; the handler that ends it asks
 * the code constructor to merge it, and getRegion() turns the gathered parts into one region
 * through the facade. The base class refuses the block keywords, and each kind of block overrides
 * just those it accepts. The root works differently: it keeps no body and inserts straight into an
 * existing graph, at an edge that moves along with the insertions.
 */
#include "kiv/kiv_control_structure.hpp"

#include "kiv/constant_impl.hpp"
#include "kiv/value_impl.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_tags.hpp"
#include "platform/cg_type_api.hpp"

namespace KIV {

namespace {
char const kSrc[] = "kiv_api\\kiv_control_structure";
[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// The type a chain of renamings stands for: a renamed type (the host's
// int_T, say) counts, loops and switches as the type it renames.
CG::Type* plainOf(CG::Type* t) {
    while (cg_type_is_renamed(t)) t = cg_type_unrenamed_type(t);
    return t;
}

bool isScalar(Ublk_Type_Impl const& t) { return CG::ScalarType::isa(plainOf(t.cgirType())); }

// What a switch may dispatch on, for conditions and labels alike; a matrix
// by its element type.
bool isSwitchable(Ublk_Type_Impl const& t) {
    // Renaming can sit on the matrix type and again on its element type, so both levels are
    // unwrapped; without the second call a matrix of a renamed integer type would be refused.
    CG::Type* e = plainOf(t.cgirType());
    if (CG::MatrixType* m = CG::MatrixType::cast(e)) e = plainOf(m->base());
    return CG::IntegerType::isa(e) || CG::EnumType::isa(e) || CG::BoolType::isa(e) || CG::CharType::isa(e);
}

// A structure keeps the values it is given until its block ends; one of
// another code constructor would be cloned through that constructor, which
// may be gone by then, into a function that is not this one.
Ublk_Value_Impl const& own(Ublk_CodeCtor_Impl* codeCtor, Ublk_Value_Impl const& v) {
    // The reference is handed back so that the check can sit inside a member initializer or an
    // argument, ahead of the place that stores the value.
    if (v.getCodeCtor() != codeCtor) fail(__LINE__, "A block operation cannot use a value of another code constructor.");
    return v;
}

// The context's handler of if-region tags, made and registered on first
// use; null when the facade has no context.
CG::TagHandlerForBrenvik* ifTagHandler(CG::FixptConstructionFacade* f) {
    CG_Ctx* ctx = f->context();
    if (!ctx) return nullptr;
    CG::TagHandler* h = cg_ctx_handler_registry(ctx)->handler(CG::TagHandlerForBrenvik::kCategory);
    if (CG::TagHandlerForBrenvik* found = CG::TagHandlerForBrenvik::cast(h)) return found;
    CG::TagHandlerForBrenvik* made = ctx->pool0().make<CG::TagHandlerForBrenvik>(ctx);
    cg_ctx_register_handler(ctx, made);
    return made;
}
}  // namespace

// ---------------------------------------------------------------- base

ControlStructure::~ControlStructure() = default;

// The base version of each keyword handler is a refusal, and fail() does not return. A keyword
// becomes legal in a block only because that block's class overrides its handler.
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

// The 0 merely stands in for the label, since the call is expected to end in the refusal above. A
// class that accepts cases has to override both overloads: with just the constant one, a label
// given as a value would arrive there as 0.
void ControlStructure::onCase(Ublk_Value_Impl const&) { onCase(Ublk_Constant_Impl(0)); }

void ControlStructure::onDefault() {
    fail(__LINE__, "A cgDefault statement cannot be used here.  Control flow is not currently in a 'switch' block.");
}

void ControlStructure::onEndSwitch() {
    fail(__LINE__, "A cgEndSwitch statement cannot be used here.  Control flow is not currently in a 'switch' block.");
}

// The flag chooses the message and nothing else; both ways end in fail().
void ControlStructure::onEndTask(bool special) {
    if (special)
        fail(__LINE__,
             "A cgEndCodeForSpecialSampleHit statement cannot be used here.  Control flow is not currently in a "
             "special sample block.");
    fail(__LINE__,
         "A cgEndCodeForSampleHit statement cannot be used here.  Control flow is not currently in a task block.");
}

// Accepts by default. The switch overrides this, because before its first case it has no body that
// could take a statement.
void ControlStructure::checkAcceptsInsertion() {}

// ---------------------------------------------------------------- root

RootControlStructure::RootControlStructure(Ublk_CodeCtor_Impl* codeCtor, CG::Fcn* fcn, CG::Edge* edge)
    : fCodeCtor(codeCtor), fPreviousFcn(codeCtor->facade()->fcn()), fInsertionEdge(edge) {
    // fPreviousFcn was read in the initializer list, before this call. Read afterwards, it would
    // hold fcn itself and there would be nothing to go back to.
    if (fcn != fPreviousFcn) codeCtor->facade()->setCurrentConstructionFcn(fcn);
}

// Covers a root that is destroyed without getRegion() having been called. After getRegion() the
// functions already match and the second restore does nothing.
RootControlStructure::~RootControlStructure() { restorePreviousFcn(); }

void RootControlStructure::restorePreviousFcn() {
    CG::FixptConstructionFacade* f = fCodeCtor->facade();
    if (f->fcn() != fPreviousFcn) f->setCurrentConstructionFcn(fPreviousFcn);
}

void RootControlStructure::appendStmt(CG::SeseStmt* s) {
    fCodeCtor->facade()->cfg()->insertStmt(fInsertionEdge, s);
    // The insertion point moves on to the edge that leaves the new statement, so that appending s1
    // and then s2 puts s2 on the out edge of s1. Without this step the order of later insertions
    // would no longer follow the order of the calls.
    fInsertionEdge = s->outEdge();
}

void RootControlStructure::appendRegion(CG::Region* r) {
    fCodeCtor->facade()->cfg()->insertRegion(fInsertionEdge, r);
    fInsertionEdge = r->exitEdge();
}

// The statements are already in the graph by now, so there is no region to hand over and the
// result is null. What remains is to give the facade its earlier function back.
CG::Region* RootControlStructure::getRegion() {
    restorePreviousFcn();
    return nullptr;
}

// ---------------------------------------------------------------- basic blocks

BasicBlockControlStructure::~BasicBlockControlStructure() = default;

// Consecutive statements share one open basic block, which the first of them creates. It stays
// outside fRegion until flush() joins it.
void BasicBlockControlStructure::appendStmt(CG::SeseStmt* s) {
    CG::FixptConstructionFacade* f = fCodeCtor->facade();
    if (!fCurrentBasicBlock)
        fCurrentBasicBlock = f->basicBlockR(s);
    else
        fCurrentBasicBlock->append(f->pool(), s);
}

// Closes the open basic block. If there is a region already, the block is joined to its end; if
// not, the block becomes the region, which stays null when there is no block either.
void BasicBlockControlStructure::flush() {
    if (fRegion && fCurrentBasicBlock)
        fRegion->concatRegion(fCurrentBasicBlock);
    else if (!fRegion)
        fRegion = fCurrentBasicBlock;
    // Cleared so that the next statement opens a new block. Otherwise it would be added to a block
    // that already lies ahead of whatever region is appended in between.
    fCurrentBasicBlock = nullptr;
}

void BasicBlockControlStructure::appendRegion(CG::Region* r) {
    // Pending statements have to go in first to keep the order of the calls: statement a, region
    // R, statement b must come out as block(a), R, block(b). A null region adds nothing, but still
    // closes the open block.
    flush();
    if (!fRegion)
        fRegion = r;
    else if (r)
        fRegion->concatRegion(r);
}

CG::Region* BasicBlockControlStructure::getRegion() {
    flush();
    // An empty body becomes a no-op region. That is why the if and the switch test isEmpty()
    // before they ask for an else or default part, which they want to be null when it has no
    // content. The region is kept, so a second call returns the same one.
    if (!fRegion) fRegion = fCodeCtor->noopR();
    return fRegion;
}

// ---------------------------------------------------------------- if

IfControlStructure::IfControlStructure(Ublk_CodeCtor_Impl* codeCtor, Ublk_Value_Impl const& condition)
    : fCodeCtor(codeCtor), fElseBody(codeCtor), fActiveBody(nullptr) {
    // The opening condition takes the same path as later elseIf conditions. Until this call
    // fActiveBody is null and nothing can be appended.
    addBranch(own(codeCtor, condition));
}

IfControlStructure::~IfControlStructure() = default;

void IfControlStructure::addBranch(Ublk_Value_Impl const& condition) {
    fBranches.emplace_back(condition, fCodeCtor);
    // Taken after the insertion, so that the pointer refers to the branch as stored in the
    // container. It has to be set anew for each branch.
    fActiveBody = &fBranches.back().body;
}

void IfControlStructure::appendStmt(CG::SeseStmt* s) { fActiveBody->appendStmt(s); }
void IfControlStructure::appendRegion(CG::Region* r) { fActiveBody->appendRegion(r); }

void IfControlStructure::onElseIf(Ublk_Value_Impl const& condition) {
    // The active body doubles as the state of the block: once it is the else body, a further
    // elseIf or else is refused. The condition's owner is checked before addBranch() runs, so a
    // refused condition adds no branch.
    if (fActiveBody == &fElseBody) fail(__LINE__, "fActiveBody != &fElseBody");
    addBranch(own(fCodeCtor, condition));
}

void IfControlStructure::onElse() {
    if (fActiveBody == &fElseBody) fail(__LINE__, "fActiveBody != &fElseBody");
    fActiveBody = &fElseBody;
}

void IfControlStructure::onEndIf() { fCodeCtor->mergeActiveControlStructure(); }

CG::Region* IfControlStructure::getRegion() {
    CG::FixptConstructionFacade* f = fCodeCtor->facade();
    // A tag of category 11 set before the block waits for the first if
    // region built.  Its handler is found (or registered) before any branch
    // is consumed, so a refusal there leaves the block as it was.
    CG::Tag* tag = fCodeCtor->cgGetCurrentTag();
    bool tagPending = tag && tag->kind() == CG::TagHandlerForBrenvik::kCategory;
    CG::TagHandlerForBrenvik* handler = tagPending ? ifTagHandler(f) : nullptr;

    // built from the last branch to the first, each the else part of the one before
    CG::Region* r = fElseBody.isEmpty() ? nullptr : fElseBody.getRegion();
    // For if (a) A, elseIf (b) B, else E, the first round builds ifR(b, B, E) and the second
    // ifR(a, A, that region). A pending tag therefore goes to the if of b when that round yields
    // an if region; when it does not, the tag waits for the next round.
    while (!fBranches.empty()) {
        Branch& b = fBranches.back();
        CG::Expr* condition = b.condition.getExpr();
        r = f->ifR(condition, b.body.getRegion(), r);
        if (tagPending && CG::IfRegion::isa(r)) {
            // Done even when the handler is null, so without a context the tag is used up and
            // recorded nowhere.
            fCodeCtor->cgAttachTagNextStmt(nullptr);
            tagPending = false;
            if (handler) handler->putTag(CG::IfRegion::cast(r)->ifStmt(), tag);
        }
        // Must come last in the round, as b refers to the element removed here. The loop empties
        // fBranches, so the block can be built just once.
        fBranches.pop_back();
    }
    return r;
}

// ---------------------------------------------------------------- while

WhileControlStructure::WhileControlStructure(Ublk_CodeCtor_Impl* codeCtor, Ublk_Value_Impl const& condition)
    : fCodeCtor(codeCtor), fCondition(own(codeCtor, condition)), fBody(codeCtor) {
    // Checked when the loop is opened, before any body has been gathered, and not left until
    // getRegion().
    if (!isScalar(fCondition.type())) fail(__LINE__, "The condition of a 'while' loop must be scalar.");
}

WhileControlStructure::~WhileControlStructure() = default;

void WhileControlStructure::appendStmt(CG::SeseStmt* s) { fBody.appendStmt(s); }
void WhileControlStructure::appendRegion(CG::Region* r) { fBody.appendRegion(r); }

CG::Region* WhileControlStructure::getRegion() {
    // Taken in a statement of its own, which puts it ahead of the body's region. Inside the call
    // below the order would be open, since C++ does not fix the order in which function arguments
    // are evaluated.
    CG::Expr* condition = fCondition.getExpr();
    return fCodeCtor->facade()->whileR(condition, fBody.getRegion());
}

void WhileControlStructure::onEndWhile() { fCodeCtor->mergeActiveControlStructure(); }

// ---------------------------------------------------------------- counted loop

namespace {
// The loop's own test and increment use overflow mode 0 and rounding mode 4
// whatever the user's modes; those come back on every way out.
class FixedLoopModes {
public:
    explicit FixedLoopModes(CG::FixptConstructionFacade* f) : fFacade(f), fSaved(f->mathModes()) {
        f->setRoundingMode(FXP_ROUND_SIMPLEST);
        f->setOverflowMode(CG::OverflowMode::None);
    }
    ~FixedLoopModes() { fFacade->setMathModes(fSaved); }
    // A copy would set the saved modes a second time from its own destructor, possibly over modes
    // chosen since.
    FixedLoopModes(FixedLoopModes const&) = delete;
    FixedLoopModes& operator=(FixedLoopModes const&) = delete;

private:
    CG::FixptConstructionFacade* fFacade;
    CG::MathModes fSaved;
};
}  // namespace

// The checks come before the start assignment, so a refused loop appends
// nothing.  The assignment goes to the enclosing structure: this one is not
// on the stack yet.
ForControlStructure::ForControlStructure(Ublk_CodeCtor_Impl* codeCtor, Ublk_Reference_Impl const& var,
                                         Ublk_Value_Impl const& start, Ublk_Value_Impl const& step,
                                         Ublk_Value_Impl const& end)
    : fCodeCtor(codeCtor),
      fVar(var),
      fStart(own(codeCtor, start)),
      fStep(own(codeCtor, step)),
      fEnd(own(codeCtor, end)),
      fBody(codeCtor) {
    if (fVar.getCodeCtor() != codeCtor)
        fail(__LINE__, "A block operation cannot use a reference of another code constructor.");
    if (!isScalar(fVar.type()) || !isScalar(fStart.type()) || !isScalar(fStep.type()) || !isScalar(fEnd.type()))
        fail(__LINE__, "The arguments of cgBeginFor() must be scalar.");
    // This assignment runs under the user's rounding and overflow modes; the fixed ones apply to
    // the increment and the test alone.
    fVar = fStart;
}

ForControlStructure::~ForControlStructure() = default;

void ForControlStructure::appendStmt(CG::SeseStmt* s) { fBody.appendStmt(s); }
void ForControlStructure::appendRegion(CG::Region* r) { fBody.appendRegion(r); }

// Adds the increment as the last statement of the body and then merges the loop. The order
// matters: after the merge, the increment would no longer land in this body. getRegion() sets the
// fixed modes for itself, so the test does not depend on being reached from here.
void ForControlStructure::onEndFor() {
    FixedLoopModes fixed(fCodeCtor->facade());
    fVar += fStep;  // into the body: this structure is still the active one
    fCodeCtor->mergeActiveControlStructure();
}

CG::Region* ForControlStructure::getRegion() {
    FixedLoopModes fixed(fCodeCtor->facade());
    // The end is exclusive and is tested before each pass: start 0, step 1 and end 3 run the body
    // with 0, 1 and 2 and leave the variable at 3. With start equal to end the body does not run.
    // The comparison is less-than whatever the step.
    Ublk_Value_Impl test = Ublk_Value_Impl(fVar) < fEnd;
    CG::Expr* condition = test.getExpr();
    return fCodeCtor->facade()->whileR(condition, fBody.getRegion());
}

// ---------------------------------------------------------------- switch

SwitchControlStructure::SwitchControlStructure(Ublk_CodeCtor_Impl* codeCtor, Ublk_Value_Impl const& condition)
    : fCodeCtor(codeCtor), fCondition(own(codeCtor, condition)), fDefaultBody(codeCtor), fInDefault(false) {
    if (!isSwitchable(fCondition.type())) fail(__LINE__, "The switch condition must have an integer or enum type.");
}

SwitchControlStructure::~SwitchControlStructure() = default;

// Finds the body that receives the next statement: the default body after cgDefault, otherwise
// that of the case opened last. With neither, there is nowhere to put it and the call fails.
BasicBlockControlStructure& SwitchControlStructure::target() {
    if (fInDefault) return fDefaultBody;
    if (fCases.empty())
        fail(__LINE__,
             "You have attempted to add a statement to a 'switch' block without first creating at least one case "
             "within the switch.  You must call cgCase or cgDefault before adding statements to a switch.");
    return fCases.back().body;
}

// Calls target() only for its refusal, which lets a caller find out that an insertion is
// impossible before it attempts one.
void SwitchControlStructure::checkAcceptsInsertion() { target(); }

void SwitchControlStructure::appendStmt(CG::SeseStmt* s) { target().appendStmt(s); }
void SwitchControlStructure::appendRegion(CG::Region* r) { target().appendRegion(r); }

void SwitchControlStructure::onCase(Ublk_Value_Impl const& label) {
    if (!isSwitchable(label.type())) fail(__LINE__, "The case label must have an integer or enum type.");
    // A case may follow the default. Statements then go to the new case, and a later cgDefault
    // continues the same default body, as there is just one.
    fInDefault = false;
    fCases.emplace_back(own(fCodeCtor, label), fCodeCtor);
}

// A constant label takes the condition's element type.
void SwitchControlStructure::onCase(Ublk_Constant_Impl const& label) {
    // The label is built in the element type because the condition may be a matrix. It is bound to
    // this code constructor before the other overload checks its owner with own().
    onCase(Ublk_Value_Impl(fCondition.type().elementType(), label, nullptr).boundTo(fCodeCtor));
}

void SwitchControlStructure::onDefault() { fInDefault = true; }

void SwitchControlStructure::onEndSwitch() { fCodeCtor->mergeActiveControlStructure(); }

// Hands the cases over as two parallel arrays in the order in which they were opened, so labels[i]
// belongs to bodies[i]. The count may be 0, for a switch with a default alone. A case without
// statements still gets a no-op region, whereas a default without statements is passed as null,
// just as if cgDefault had not been used.
CG::Region* SwitchControlStructure::getRegion() {
    CG::FixptConstructionFacade* f = fCodeCtor->facade();
    std::size_t n = fCases.size();
    ScratchArray<CG::Expr*> labels(f->pool(), n);
    ScratchArray<CG::Region*> bodies(f->pool(), n);
    for (std::size_t i = 0; i < n; ++i) {
        labels[i] = fCases[i].label.getExpr();
        bodies[i] = fCases[i].body.getRegion();
    }
    CG::Region* dflt = fDefaultBody.isEmpty() ? nullptr : fDefaultBody.getRegion();
    CG::Expr* condition = fCondition.getExpr();
    return f->switchR(condition, labels.data(), bodies.data(), static_cast<unsigned>(n), dflt);
}

}  // namespace KIV
