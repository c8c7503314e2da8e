/*
 * Builds control-flow regions inside a function by keeping a stack of open control structures, and
 * offers the operations to C callers. A construction pushes a root structure and runs a callback;
 * the cgBegin calls push nested blocks, statements go to the block on top, and merging a finished
 * block hands its region to the one beneath. The stack and the set of expressions already typed
 * sit in a state object that copies of the constructor share. Insertion needs a construction in
 * progress, and the callback must leave the stack as deep as it found it. The extern "C" functions
 * forward to the constructor object they are given.
 */
#include "kiv/codeconstructor_impl.hpp"

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/throw_exception.hpp>
#include <memory>
#include <stdexcept>

#include "kiv/error_reporting.hpp"
#include "kiv/kiv_control_structure.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/type_impl.hpp"
#include "kiv/value_impl.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "platform/cg_except.hpp"

namespace KIV {

namespace {
char const kSrc[] = "kiv_api\\codeconstructor_impl";

// The line comes in as a parameter because __LINE__ written here would name this helper instead of
// the failing check. Being noreturn, it lets a switch end in a failing default without a return
// value or an assignment after it.
[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// Pops structures from the back while more than n remain.
void unwindTo(Ublk_CodeCtor_Impl::State& s, std::size_t n) {
    while (s.stack.size() > n) s.stack.pop_back();
}
}  // namespace

// ---------------------------------------------------------------- expression sets

void ExprSet::insert(CG::Expr const* e) {
    // The address itself is the key: its high part picks a region, and a bit in that region's
    // bitmap stands for 8 bytes, so a 64-bit word spans 512. At offset 0x248 (584) the word is 584
    // >> 9 = 1 and the bit is (584 >> 3) & 63 = 73 & 63 = 9. Two expressions starting in the same
    // 8-byte cell would count as one, so they must not share a cell.
    std::uintptr_t const a = reinterpret_cast<std::uintptr_t>(e);
    uint64_t* bits = bitsOf(a >> kRegionShift);
    if (!bits) bits = addRegion(a >> kRegionShift);
    uint64_t& word = bits[(a & kRegionMask) >> 9];
    uint64_t const bit = uint64_t(1) << ((a >> 3) & 63);
    // Leaving early on a duplicate keeps fCount a count of distinct expressions.
    if (word & bit) return;
    word |= bit;
    ++fCount;
}

// Adds a bitmap for a region the table does not have yet. There is no duplicate check here, so
// insert calls it only after bitsOf found nothing. The table is probed linearly and a key of 0
// marks a free slot, which is why keys are stored as region + 1: region 0 would otherwise look
// free.
uint64_t* ExprSet::addRegion(std::uintptr_t region) {
    // Keeping the table at most half full guarantees a free slot, without which the probe loops
    // would not end. The size starts at 16 and doubles, so it stays a power of two, as the size -
    // 1 mask requires. With 8 regions in 16 slots, the ninth gives 2 * 9 = 18 > 16 and the table
    // grows to 32.
    if (2 * (fNumRegions + 1) > fRegions.size()) {
        std::vector<Region> old(fRegions.empty() ? 16 : 2 * fRegions.size(), Region{0, nullptr});
        // After the swap fRegions is the larger, empty table and old holds the former entries,
        // which must be placed again because probing now wraps at the new size. Only the bitmap
        // pointers are copied; the bitmaps keep their addresses.
        old.swap(fRegions);
        for (Region const& r : old) {
            if (!r.key) continue;
            // The stored key is one too high, so 1 comes off to get the region number back.
            std::size_t i = slotOf(r.key - 1);
            while (fRegions[i].key) i = (i + 1) & (fRegions.size() - 1);
            fRegions[i] = r;
        }
    }
    // The smart pointer holds the bitmap until the slot takes it over; from then on the table owns
    // it and clear has to delete it. The trailing parentheses zero the words, so a new region
    // starts without members.
    std::unique_ptr<uint64_t[]> bits(new uint64_t[kWordsPerRegion]());
    std::size_t i = slotOf(region);
    while (fRegions[i].key) i = (i + 1) & (fRegions.size() - 1);
    fRegions[i] = Region{region + 1, bits.release()};
    ++fNumRegions;
    // This is a copy of the entry, not a pointer to its slot, so it stays usable when the table
    // grows later.
    fLast = fRegions[i];
    return fLast.bits;
}

// Free slots hold null, on which delete[] does nothing. Swapping with an empty vector gives the
// table's memory back too, so the next region added starts again from 16 slots.
void ExprSet::clear() {
    for (Region const& r : fRegions) delete[] r.bits;
    std::vector<Region>().swap(fRegions);
    fNumRegions = 0;
    fCount = 0;
    // Has to be reset along with the table, or it would still point to a bitmap that was just
    // deleted.
    fLast = Region{0, nullptr};
}

// Plain static members: one set of pointers for the whole process, shared by all constructors and
// threads, and null until something sets them.
Ublk_CodeCtor_Impl* Ublk_CodeCtor_Impl::fpActiveCodeCtor = nullptr;
Ublk_CodeCtor_Impl* Ublk_CodeCtor_Impl::fpRootCodeCtor = nullptr;
CodeGenContext* Ublk_CodeCtor_Impl::fpActiveContext = nullptr;

CodeGenContext::~CodeGenContext() = default;

// Math modes start switched on, so the facade's own modes are the live ones and fSavedMathModes is
// just an initial copy. Construction succeeds only with apiRev 1 and interfaceVersion 2.
Ublk_CodeCtor_Impl::Ublk_CodeCtor_Impl(CodeConstructor* outer, CG::FixptConstructionFacade* facade, CG::Scope* scope,
                                       bool recursiveTypePropagation, int apiRev, int interfaceVersion)
    : fState(boost::make_shared<State>(scope->context(), scope)),
      fFacade(facade),
      fUseMathModes(true),
      fSavedMathModes(facade->mathModes()),
      fOuter(outer),
      fRecursiveTypePropagation(recursiveTypePropagation),
      fCurrentTag(nullptr) {
    if (apiRev != 1) fail(__LINE__, "apiRev == 1");
    if (interfaceVersion != 2)
        fail(__LINE__,
             "The U-block is incompatible with the version of Quorvex that you are running.  To use the U-block "
             "with this version of Quorvex, you must re-qmod it.");
}

// Copies share the state; only the last one clears it, so destroying a copy
// leaves the original's construction in place.
Ublk_CodeCtor_Impl::~Ublk_CodeCtor_Impl() {
    if (fState.use_count() == 1) clearState();
}

// ---------------------------------------------------------------- insertion

ControlStructure& Ublk_CodeCtor_Impl::activeControlStructure() const {
    // outside a construction there is nowhere to insert
    if (fState->stack.empty())
        fail(__LINE__, "No construction is in progress: there is no control structure to insert into.");
    // The back of the stack is the innermost open block.
    return *fState->stack.back();
}

void Ublk_CodeCtor_Impl::appendStmt(CG::SeseStmt* s) { activeControlStructure().appendStmt(s); }
void Ublk_CodeCtor_Impl::appendRegion(CG::Region* r) { activeControlStructure().appendRegion(r); }

void Ublk_CodeCtor_Impl::comment(char const* text) {
    // The target is looked up first, so that without an open construction the call fails before a
    // comment statement is created.
    ControlStructure& target = activeControlStructure();
    target.appendStmt(fFacade->commentS(text));
}

void Ublk_CodeCtor_Impl::createAssertion(Ublk_Value_Impl const&) { fail(__LINE__, "not yet implemented"); }

// Wraps the constant 0 as an expression statement in a basic block, which gives callers a real
// region that has no effect.
CG::Region* Ublk_CodeCtor_Impl::noopR() { return fFacade->basicBlockR(fFacade->exprS(fFacade->sint32E(0))); }

// Unlike the append methods, this does not look at the stack of open blocks; it makes the variable
// and returns a reference tied to this constructor, without inserting a statement itself.
Ublk_Reference_Impl Ublk_CodeCtor_Impl::createLocal(Ublk_Type_Impl const& type, char const* name) {
    return Ublk_Reference_Impl(fFacade->localV(name, type.getType()), this);
}

void Ublk_CodeCtor_Impl::pushControlStructure(boost::shared_ptr<ControlStructure> const& s) {
    fState->stack.push_back(s);
}

// The structure below is asked first: a block it refuses stays open and
// whole, so a failed end changes nothing.
void Ublk_CodeCtor_Impl::mergeActiveControlStructure() {
    auto& stack = fState->stack;
    // With a single structure on the stack there is none beneath it to ask.
    if (stack.size() > 1) stack[stack.size() - 2]->checkAcceptsInsertion();
    // The region is fetched before the pop because the stack may hold the last reference to the
    // structure. After the pop, activeControlStructure means the parent, so the append lands one
    // level up: an if closed inside a while goes to the while. A null region leaves the parent as
    // it was.
    CG::Region* r = activeControlStructure().getRegion();
    stack.pop_back();
    if (r) activeControlStructure().appendRegion(r);
}

// ---------------------------------------------------------------- block operations

// A structure whose constructor refuses its arguments is never pushed.
void Ublk_CodeCtor_Impl::cgBeginIf(Ublk_Value_Impl const& condition) {
    pushControlStructure(boost::make_shared<IfControlStructure>(this, condition));
}
// Goes to whichever structure is innermost, with no check here that it is an if. The structure's
// own handler decides what a call that does not fit, such as cgElse inside an open while, leads
// to. The other middle and end calls work the same way.
void Ublk_CodeCtor_Impl::cgElseIf(Ublk_Value_Impl const& condition) { activeControlStructure().onElseIf(condition); }
void Ublk_CodeCtor_Impl::cgElse() { activeControlStructure().onElse(); }
// None of the cgEnd methods pops the stack itself; closing the block is left to the structure's
// handler. A block still open when the callback returns is caught in constructIntoCurrentFcn.
void Ublk_CodeCtor_Impl::cgEndIf() { activeControlStructure().onEndIf(); }

void Ublk_CodeCtor_Impl::cgBeginWhile(Ublk_Value_Impl const& condition) {
    pushControlStructure(boost::make_shared<WhileControlStructure>(this, condition));
}
void Ublk_CodeCtor_Impl::cgEndWhile() { activeControlStructure().onEndWhile(); }
// The overload that really pushes the loop; the others fill in or convert arguments and end up
// here. Note the order: step comes before end.
void Ublk_CodeCtor_Impl::cgBeginFor(Ublk_Reference_Impl const& var, Ublk_Value_Impl const& start,
                                    Ublk_Value_Impl const& step, Ublk_Value_Impl const& end) {
    pushControlStructure(boost::make_shared<ForControlStructure>(this, var, start, step, end));
}
// Supplies a step of 1 in the loop variable's own type.
void Ublk_CodeCtor_Impl::cgBeginFor(Ublk_Reference_Impl const& var, Ublk_Value_Impl const& start,
                                    Ublk_Value_Impl const& end) {
    cgBeginFor(var, start, Ublk_Value_Impl(var.type(), 1, nullptr).boundTo(this), end);
}
// Constant bounds are turned into values of the loop variable's type. With two constants the call
// passes through the value overload, which adds the step of 1, and then reaches the one that
// pushes.
void Ublk_CodeCtor_Impl::cgBeginFor(Ublk_Reference_Impl const& var, Ublk_Constant_Impl const& start,
                                    Ublk_Constant_Impl const& end) {
    Ublk_Type_Impl t = var.type();
    cgBeginFor(var, Ublk_Value_Impl(t, start, nullptr).boundTo(this), Ublk_Value_Impl(t, end, nullptr).boundTo(this));
}
void Ublk_CodeCtor_Impl::cgBeginFor(Ublk_Reference_Impl const& var, Ublk_Constant_Impl const& start,
                                    Ublk_Value_Impl const& end) {
    cgBeginFor(var, Ublk_Value_Impl(var.type(), start, nullptr).boundTo(this), end);
}
void Ublk_CodeCtor_Impl::cgBeginFor(Ublk_Reference_Impl const& var, Ublk_Value_Impl const& start,
                                    Ublk_Constant_Impl const& end) {
    cgBeginFor(var, start, Ublk_Value_Impl(var.type(), end, nullptr).boundTo(this));
}
void Ublk_CodeCtor_Impl::cgEndFor() { activeControlStructure().onEndFor(); }

void Ublk_CodeCtor_Impl::cgBeginSwitch(Ublk_Value_Impl const& condition) {
    pushControlStructure(boost::make_shared<SwitchControlStructure>(this, condition));
}
void Ublk_CodeCtor_Impl::cgCase(Ublk_Constant_Impl const& label) { activeControlStructure().onCase(label); }
void Ublk_CodeCtor_Impl::cgCase(Ublk_Value_Impl const& label) { activeControlStructure().onCase(label); }
void Ublk_CodeCtor_Impl::cgDefault() { activeControlStructure().onDefault(); }
void Ublk_CodeCtor_Impl::cgEndSwitch() { activeControlStructure().onEndSwitch(); }

void Ublk_CodeCtor_Impl::cgBeginDoWhile() { fail(__LINE__, "cgBeginDoWhile is not implemented"); }
void Ublk_CodeCtor_Impl::cgEndDoWhile(Ublk_Value_Impl const&) { fail(__LINE__, "cgEndDoWhile is not implemented"); }

// ---------------------------------------------------------------- math modes

fxpModeRounding_tag Ublk_CodeCtor_Impl::getRoundingMode() const {
    // While math modes are off the facade holds neutral settings, so the modes the user chose are
    // read from the saved copy instead.
    return static_cast<fxpModeRounding_tag>(fUseMathModes ? fFacade->roundingMode() : fSavedMathModes.rounding);
}

// While math modes are off, a change is only noted in the saved copy and reaches the facade when
// useMathModes(true) puts that copy back.
void Ublk_CodeCtor_Impl::setRoundingMode(fxpModeRounding_tag m) {
    if (fUseMathModes)
        fFacade->setRoundingMode(m);
    else
        fSavedMathModes.rounding = m;
}

fxpModeOverflow_tag Ublk_CodeCtor_Impl::getOverflowMode() const {
    CG::OverflowMode o = fUseMathModes ? fFacade->overflowMode() : fSavedMathModes.overflow;
    // Three internal values map to two public ones: 0 and 2 both read as wrap, so a caller cannot
    // tell them apart. The switch is on the integer, so a value outside 0 to 2 ends in the
    // failure.
    switch (static_cast<int>(o)) {
        case 0: return FXP_OVERFLOW_WRAP;
        case 1: return FXP_OVERFLOW_SATURATE;
        case 2: return FXP_OVERFLOW_WRAP;
        default: fail(__LINE__, "false");
    }
}

void Ublk_CodeCtor_Impl::setOverflowMode(fxpModeOverflow_tag m) {
    CG::OverflowMode o;
    // The mode is translated before anything is stored, so a value other than 0 or 1 fails with
    // the facade and the saved copy untouched.
    switch (static_cast<int>(m)) {
        case 0: o = CG::OverflowMode::Wrap; break;
        case 1: o = CG::OverflowMode::Saturate; break;
        default: fail(__LINE__, "false");
    }
    if (fUseMathModes)
        fFacade->setOverflowMode(o);
    else
        fSavedMathModes.overflow = o;
}

bool Ublk_CodeCtor_Impl::useMathModes(bool on) {
    bool old = fUseMathModes;
    // Repeating the current setting must do nothing: a second switch-off would save the neutral
    // modes over the user's. The old flag is returned so that a caller can put it back later.
    if (on == old) return old;
    if (on) {
        fFacade->setMathModes(fSavedMathModes);
    } else {
        // Saving has to come before the two resets that overwrite the facade. For example, with
        // saturate active, switching off saves saturate and gives the facade None; a
        // setOverflowMode to wrap then alters only the saved copy, and switching on again installs
        // wrap.
        fSavedMathModes = fFacade->mathModes();
        fFacade->setOverflowMode(CG::OverflowMode::None);
        fFacade->setRoundingMode(FXP_ROUND_SIMPLEST);
    }
    fUseMathModes = on;
    return old;
}

// ---------------------------------------------------------------- typing

void Ublk_CodeCtor_Impl::propagateTypeRecursively(CG::Expr* e) {
    // Operands are typed before the expression that uses them, and the set makes sure shared ones
    // are handled once. For an add whose two operands are the same node x, x is typed for the
    // first operand, skipped for the second, and then the add is typed. The operand links must not
    // form a cycle, since an expression enters the set only after its operands are done.
    ExprSet::Place const at = fState->typed.place(e);
    if (at.holds()) return;
    // (an operand typed already is passed over here, without a call)
    for (unsigned i = 0; i < e->numInData(); ++i) {
        CG::Expr* in = e->inData(i);
        if (in && !fState->typed.contains(in)) propagateTypeRecursively(in);
    }
    propagateTypeNonRecursively(e);
    // Marked last, so an expression whose typing was cut short by an exception is not taken for
    // finished and a later call tries it again.
    fState->typed.insert(e, at);
}

CG::ConstFactory& Ublk_CodeCtor_Impl::constFactory(bool named) {
    // Named constants come from the factory in the shared state, unnamed ones from the facade's.
    return named ? fState->constFactory : fFacade->constFactory();
}

CG::QuasiNumericConst* Ublk_CodeCtor_Impl::ublkQuasiNumericC(FXP::DataValue const& value, char const* name) {
    CG::Type* t = fFacade->fxpDtProp2T(&value.prop());
    // A null name means an unnamed constant, and the same null test picks the factory below, so
    // the two choices cannot disagree.
    CG::String* n = name ? cg_string_create(fFacade->context(), name) : nullptr;
    return constFactory(name != nullptr)
        .quasiNumericConst(CG::QuasiNumericType::cast(t), value, n, &CG::ConstFactory::defaultMathMode,
                           CG::Const::Predicate(1, 0));
}

// ---------------------------------------------------------------- construction

void Ublk_CodeCtor_Impl::constructFcn(CG::Fcn* fcn, Callback const& callback) {
    // Starts from nothing: typing marks and open structures left in the shared state are dropped.
    // To build into a function that is already under construction, constructIntoCurrentFcn is the
    // one to use, as it keeps what is on the stack.
    clearState();
    // The root is the bottom of the stack and is given the end edge of the function's control flow
    // graph. It must be there before the callback runs, because constructIntoCurrentFcn refuses an
    // empty stack.
    pushControlStructure(boost::make_shared<RootControlStructure>(this, fcn, fcn->cfg()->endEdge()));
    try {
        constructIntoCurrentFcn(Callback(callback));
    } catch (...) {
        // The root is removed on failure as well as on success, so no structure tied to this
        // function stays behind.
        popBack();
        throw;
    }
    popBack();
}

void Ublk_CodeCtor_Impl::constructIntoCurrentFcn(Callback const& callback) {
    CodeCtorActivator active(this);
    // The depth at entry is the mark for both the balance check and the unwinding, which lets this
    // run on top of blocks that are already open.
    std::size_t n = fState->stack.size();
    if (n == 0) fail(__LINE__, "numControlStructures > 0");
    if (callback.empty()) boost::throw_exception(boost::bad_function_call());
    try {
        // A callback signals failure by returning 0, with the reason left as the last error text.
        // The text is copied before the error is cleared, then travels on as an exception.
        if (callback() == 0) {
            std::string text = lastErrorText();
            clearLastError();
            throw std::runtime_error(text);
        }
        // With a depth of 1 at entry, a callback that begins an if and never ends it returns with
        // depth 2 and fails here.
        if (fState->stack.size() != n)
            fail(__LINE__, "One or more control structures has not been properly terminated.");
    } catch (...) {
        // Drops blocks the callback left open, for whatever exception got here, so the caller
        // finds its own blocks on top again. It only removes; a stack already shorter than n is
        // not refilled.
        unwindTo(*fState, n);
        throw;
    }
}

// Accepts an empty stack, because constructFcn also calls this after a failure, when the callback
// may already have taken the root off.
void Ublk_CodeCtor_Impl::popBack() {
    if (!fState->stack.empty()) fState->stack.pop_back();
}

void Ublk_CodeCtor_Impl::clearState() {
    // The typing marks are addresses, so they must not outlive the construction: a new expression
    // at a reused address would pass for typed. The structures are then released from the
    // innermost outwards.
    fState->typed.clear();
    while (!fState->stack.empty()) fState->stack.pop_back();
}

}  // namespace KIV

// ---------------------------------------------------------------- C entries

using namespace KIV::barrier;
using KIV::Ublk_CodeCtor_Impl;

extern "C" {

// The pattern for the status entries: the body runs as a lambda inside statusEntry, and arg turns
// a C handle into the implementation object. __func__ is passed from outside the lambda because
// inside it would name the lambda's call operator, not this entry.
UBLK_API int Ublk_Block_createAssertion_V(Ublk_CodeCtor* self, Ublk_Value const* condition) {
    return statusEntry(__func__, [&] { arg(self, "self").createAssertion(arg(condition, "condition")); });
}

UBLK_API int Ublk_Block_comment_c(Ublk_CodeCtor* self, char const* text) {
    return statusEntry(__func__, [&] { arg(self, "self").comment(text); });
}

UBLK_API int Ublk_Block_setRoundingMode_MR(Ublk_CodeCtor* self, fxpModeRounding_tag mode) {
    return statusEntry(__func__, [&] { arg(self, "self").setRoundingMode(mode); });
}

UBLK_API int Ublk_Block_setOverflowMode_MO(Ublk_CodeCtor* self, fxpModeOverflow_tag mode) {
    return statusEntry(__func__, [&] { arg(self, "self").setOverflowMode(mode); });
}

// The return value is taken up by the status, so the mode itself goes back through out.
UBLK_API int Ublk_CodeCtor_getRoundingMode(fxpModeRounding_tag* out, Ublk_CodeCtor const* self) {
    return resultEntry(__func__, out, [&] { return arg(self, "self").getRoundingMode(); });
}

UBLK_API int Ublk_CodeCtor_getOverflowMode(fxpModeOverflow_tag* out, Ublk_CodeCtor const* self) {
    return resultEntry(__func__, out, [&] { return arg(self, "self").getOverflowMode(); });
}

UBLK_API int Ublk_CodeCtor_numInputs(int* out, Ublk_CodeCtor const* self) {
    return resultEntry(__func__, out, [&] { return arg(self, "self").numInputs(); });
}

UBLK_API int Ublk_CodeCtor_numOutputs(int* out, Ublk_CodeCtor const* self) {
    return resultEntry(__func__, out, [&] { return arg(self, "self").numOutputs(); });
}

// What goes to out is the setting from before the call, so a C caller can keep it and hand it back
// to restore the old state.
UBLK_API bool Ublk_CodeCtor_useMathModes_b(bool* out, Ublk_CodeCtor* self, bool on) {
    return resultEntry<bool>(__func__, out, [&] { return arg(self, "self").useMathModes(on); });
}

// The cgir entries and cgAttachTagNextStmt call the object directly, without a status wrapper or
// arg, so self must point to a live constructor.
UBLK_API void Ublk_Block_cgirAppendStmt(Ublk_CodeCtor* self, Ublk_cgSeseStmt* stmt) { self->cgirAppendStmt(stmt); }

UBLK_API void Ublk_Block_cgirAppendRegion(Ublk_CodeCtor* self, Ublk_cgRegion* region) {
    self->cgirAppendRegion(region);
}

UBLK_API void Ublk_Block_cgAttachTagNextStmt(Ublk_CodeCtor* self, Ublk_cgTag* tag) { self->cgAttachTagNextStmt(tag); }

UBLK_API Ublk_cgFacade* Ublk_Block_cgirFacade(Ublk_CodeCtor* self) { return self->cgirFacade(); }

UBLK_API void Ublk_Block_dtor(Ublk_CodeCtor* self) { dtorEntry(self); }

UBLK_API int Ublk_Block_cgBeginIf_V(Ublk_CodeCtor* self, Ublk_Value const* condition) {
    return statusEntry(__func__, [&] { arg(self, "self").cgBeginIf(arg(condition, "condition")); });
}

UBLK_API int Ublk_Block_cgElseIf_V(Ublk_CodeCtor* self, Ublk_Value const* condition) {
    return statusEntry(__func__, [&] { arg(self, "self").cgElseIf(arg(condition, "condition")); });
}

UBLK_API int Ublk_Block_cgElse(Ublk_CodeCtor* self) {
    return statusEntry(__func__, [&] { arg(self, "self").cgElse(); });
}

UBLK_API int Ublk_Block_cgEndIf(Ublk_CodeCtor* self) {
    return statusEntry(__func__, [&] { arg(self, "self").cgEndIf(); });
}

UBLK_API int Ublk_Block_cgBeginWhile_V(Ublk_CodeCtor* self, Ublk_Value const* condition) {
    return statusEntry(__func__, [&] { arg(self, "self").cgBeginWhile(arg(condition, "condition")); });
}

UBLK_API int Ublk_Block_cgEndWhile(Ublk_CodeCtor* self) {
    return statusEntry(__func__, [&] { arg(self, "self").cgEndWhile(); });
}

// C has no overloading, so the suffix spells out the argument kinds: R for a reference, C for a
// constant, V for a value. The unwrapped argument types then select the matching C++ cgBeginFor
// overload.
UBLK_API int Ublk_Block_cgBeginFor_R_C_C(Ublk_CodeCtor* self, Ublk_Reference const* var, Ublk_Constant const* start,
                                         Ublk_Constant const* end) {
    return statusEntry(
        __func__, [&] { arg(self, "self").cgBeginFor(arg(var, "var"), arg(start, "start"), arg(end, "end")); });
}

UBLK_API int Ublk_Block_cgBeginFor_R_C_V(Ublk_CodeCtor* self, Ublk_Reference const* var, Ublk_Constant const* start,
                                         Ublk_Value const* end) {
    return statusEntry(
        __func__, [&] { arg(self, "self").cgBeginFor(arg(var, "var"), arg(start, "start"), arg(end, "end")); });
}

UBLK_API int Ublk_Block_cgBeginFor_R_V_C(Ublk_CodeCtor* self, Ublk_Reference const* var, Ublk_Value const* start,
                                         Ublk_Constant const* end) {
    return statusEntry(
        __func__, [&] { arg(self, "self").cgBeginFor(arg(var, "var"), arg(start, "start"), arg(end, "end")); });
}

UBLK_API int Ublk_Block_cgBeginFor_R_V_V(Ublk_CodeCtor* self, Ublk_Reference const* var, Ublk_Value const* start,
                                         Ublk_Value const* end) {
    return statusEntry(
        __func__, [&] { arg(self, "self").cgBeginFor(arg(var, "var"), arg(start, "start"), arg(end, "end")); });
}

UBLK_API int Ublk_Block_cgBeginFor_R_V_V_V(Ublk_CodeCtor* self, Ublk_Reference const* var, Ublk_Value const* start,
                                           Ublk_Value const* step, Ublk_Value const* end) {
    // The step sits between start and end here too, in the same order as the C++ overload.
    return statusEntry(__func__, [&] {
        arg(self, "self").cgBeginFor(arg(var, "var"), arg(start, "start"), arg(step, "step"), arg(end, "end"));
    });
}

UBLK_API int Ublk_Block_cgEndFor(Ublk_CodeCtor* self) {
    return statusEntry(__func__, [&] { arg(self, "self").cgEndFor(); });
}

UBLK_API int Ublk_Block_cgBeginSwitch_V(Ublk_CodeCtor* self, Ublk_Value const* condition) {
    return statusEntry(__func__, [&] { arg(self, "self").cgBeginSwitch(arg(condition, "condition")); });
}

UBLK_API int Ublk_Block_cgCase_V(Ublk_CodeCtor* self, Ublk_Value const* label) {
    return statusEntry(__func__, [&] { arg(self, "self").cgCase(arg(label, "label")); });
}

UBLK_API int Ublk_Block_cgCase_C(Ublk_CodeCtor* self, Ublk_Constant const* label) {
    return statusEntry(__func__, [&] { arg(self, "self").cgCase(arg(label, "label")); });
}

UBLK_API int Ublk_Block_cgDefault(Ublk_CodeCtor* self) {
    return statusEntry(__func__, [&] { arg(self, "self").cgDefault(); });
}

UBLK_API int Ublk_Block_cgEndSwitch(Ublk_CodeCtor* self) {
    return statusEntry(__func__, [&] { arg(self, "self").cgEndSwitch(); });
}

UBLK_API int Ublk_Block_cgBeginDoWhile(Ublk_CodeCtor* self) {
    return statusEntry(__func__, [&] { arg(self, "self").cgBeginDoWhile(); });
}

UBLK_API int Ublk_Block_cgEndDoWhile_V(Ublk_CodeCtor* self, Ublk_Value const* condition) {
    return statusEntry(__func__, [&] { arg(self, "self").cgEndDoWhile(arg(condition, "condition")); });
}

UBLK_API Ublk_Value* Ublk_Block_input_i(Ublk_CodeCtor* self, int index) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").input(index); });
}

UBLK_API Ublk_Reference* Ublk_Block_output_i(Ublk_CodeCtor* self, int index) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").getOutput(index); });
}

// createLocal returns its reference by value, so the wrapper has to give it storage that outlives
// the call before C can receive a pointer. There is no status code here; the handle is the only
// result.
UBLK_API Ublk_Reference* Ublk_Block_createLocal_T_c(Ublk_CodeCtor* self, Ublk_Type const* type, char const* name) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").createLocal(arg(type, "type"), name); });
}
}
