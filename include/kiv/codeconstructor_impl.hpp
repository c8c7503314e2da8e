// The code constructor: the object through which authoring code builds IR
// into one function, with its insertion point, math modes and the
// process-wide active and root constructors.
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/host_types.h"
#include "ovcgir/export.hpp"
#include "platform/cg_facade.hpp"

namespace KIV {

class CodeConstructor;  // the host's or block's own object; opaque here
class ControlStructure;
class Ublk_Value_Impl;
class Ublk_Reference_Impl;
class Ublk_Constant_Impl;
class Ublk_Type_Impl;

// The code generator's side of a construction.
class KIV_API CodeGenContext {
public:
    CodeGenContext() = default;
    CodeGenContext(CodeGenContext const&) = default;
    CodeGenContext& operator=(CodeGenContext const&) = default;
    // The IR type of a host data-type id.
    virtual CG::Type* typeForDataTypeId(int dataTypeId) = 0;
    // Records that the generated code needs this header.
    virtual void registerHeaderFile(char const* headerFile) = 0;
    virtual ~CodeGenContext();
};

// A set of expressions by address.  Expressions are made one after another
// in their context's pool, so the ones that typing a new expression asks
// about (the expression and its operands, made just before it) lie close
// together: the set keeps one bit per 8-byte word of each 64 KiB of
// address space that holds a member, so that a question is a bit test in
// the block of bits the last question used, mostly, and the set costs a
// sixty-fourth of the memory its members lie in.
class KIV_API ExprSet {
public:
    ExprSet() = default;
    ~ExprSet() { clear(); }
    ExprSet(ExprSet const&) = delete;
    ExprSet& operator=(ExprSet const&) = delete;

    bool contains(CG::Expr const* e) const { return place(e).holds(); }
    // e must not be null.
    void insert(CG::Expr const* e);

    // The bit of an expression: a question then an insertion of the same
    // expression look it up once.  The word is null while no member lies
    // near the expression; a place stays good until the set is cleared.
    struct Place {
        uint64_t* word;
        uint64_t bit;
        bool holds() const { return word && (*word & bit); }
    };
    Place place(CG::Expr const* e) const {
        std::uintptr_t const a = reinterpret_cast<std::uintptr_t>(e);
        uint64_t* bits = bitsOf(a >> kRegionShift);
        return Place{bits ? bits + ((a & kRegionMask) >> 9) : nullptr, uint64_t(1) << ((a >> 3) & 63)};
    }
    // Inserts e, whose place p is (found before e's operands were inserted:
    // a word found then is still e's).
    void insert(CG::Expr const* e, Place p) {
        if (!p.word) return insert(e);
        if (*p.word & p.bit) return;
        *p.word |= p.bit;
        ++fCount;
    }
    std::size_t size() const { return fCount; }
    // Empties the set and gives its memory back.
    void clear();

private:
    static constexpr unsigned kRegionShift = 16;
    static constexpr std::uintptr_t kRegionMask = (std::uintptr_t(1) << kRegionShift) - 1;
    static constexpr std::size_t kWordsPerRegion = (std::size_t(1) << kRegionShift) / 8 / 64;
    struct Region {
        std::uintptr_t key;  // address >> kRegionShift, plus one (0: a free slot)
        uint64_t* bits;
    };
    uint64_t* bitsOf(std::uintptr_t region) const {
        if (region + 1 == fLast.key) return fLast.bits;
        if (fRegions.empty()) return nullptr;
        for (std::size_t i = slotOf(region);; i = (i + 1) & (fRegions.size() - 1)) {
            Region const& r = fRegions[i];
            if (r.key == region + 1) {
                fLast = r;
                return r.bits;
            }
            if (!r.key) return nullptr;
        }
    }
    std::size_t slotOf(std::uintptr_t region) const {
        return static_cast<std::size_t>((region * 0x9e3779b97f4a7c15ull) >> 32) & (fRegions.size() - 1);
    }
    uint64_t* addRegion(std::uintptr_t region);
    std::vector<Region> fRegions;  // open addressing, a power of two of slots, at most half taken
    std::size_t fNumRegions = 0;
    std::size_t fCount = 0;
    mutable Region fLast = {0, nullptr};  // the region of the last question
};

class KIV_API Ublk_CodeCtor_Impl {
public:
    typedef boost::function<int()> Callback;

    struct State {
        State(CG_Ctx* ctx, CG::Scope* scope) : constFactory(ctx, scope) {}
        std::deque<boost::shared_ptr<ControlStructure>> stack;
        // Expressions already typed by recursive propagation; only membership
        // is asked, so a hash set keeps each question constant time.
        ExprSet typed;
        CG::ConstFactory constFactory;  // for named constants
    };

    Ublk_CodeCtor_Impl(CodeConstructor* outer, CG::FixptConstructionFacade* facade, CG::Scope* scope,
                       bool recursiveTypePropagation, int apiRev, int interfaceVersion);
    Ublk_CodeCtor_Impl(Ublk_CodeCtor_Impl const&) = default;
    Ublk_CodeCtor_Impl& operator=(Ublk_CodeCtor_Impl const&) = default;

    virtual ~Ublk_CodeCtor_Impl();
    virtual bool isBuiltinConstruction() const = 0;
    virtual Ublk_Value_Impl input(int index) = 0;
    virtual Ublk_Reference_Impl getOutput(int index) = 0;
    virtual int numInputs() const = 0;
    virtual int numOutputs() const = 0;

    // accessors
    CG::FixptConstructionFacade* facade() const { return fFacade; }
    CG::FixptConstructionFacade* cgirFacade() const { return fFacade; }
    CodeConstructor* getOuter() const { return fOuter; }
    void setOuter(CodeConstructor* o) { fOuter = o; }
    CG::Tag* cgGetCurrentTag() const { return fCurrentTag; }
    void cgAttachTagNextStmt(CG::Tag* t) { fCurrentTag = t; }
    State& state() const { return *fState; }
    std::size_t numControlStructures() const { return fState->stack.size(); }

    // insertion into the active control structure
    void appendStmt(CG::SeseStmt* s);
    void cgirAppendStmt(CG::SeseStmt* s) { appendStmt(s); }
    void appendRegion(CG::Region* r);
    void cgirAppendRegion(CG::Region* r) { appendRegion(r); }
    void comment(char const* text);
    void createAssertion(Ublk_Value_Impl const& condition);
    CG::Region* noopR();

    // A new local variable of the type (named name, made unique in the
    // function's scope) and the reference to it; no statement is appended.
    Ublk_Reference_Impl createLocal(Ublk_Type_Impl const& type, char const* name);

    // control structures
    void pushControlStructure(boost::shared_ptr<ControlStructure> const& s);
    void mergeActiveControlStructure();
    ControlStructure& activeControlStructure() const;

    // block operations: begin pushes a structure, the others go to the
    // active one, which refuses what does not match it
    void cgBeginIf(Ublk_Value_Impl const& condition);
    void cgElseIf(Ublk_Value_Impl const& condition);
    void cgElse();
    void cgEndIf();
    void cgBeginWhile(Ublk_Value_Impl const& condition);
    void cgEndWhile();
    void cgBeginFor(Ublk_Reference_Impl const& var, Ublk_Value_Impl const& start, Ublk_Value_Impl const& step,
                    Ublk_Value_Impl const& end);
    // step 1 of var's type
    void cgBeginFor(Ublk_Reference_Impl const& var, Ublk_Value_Impl const& start, Ublk_Value_Impl const& end);
    // constants become values of var's type
    void cgBeginFor(Ublk_Reference_Impl const& var, Ublk_Constant_Impl const& start, Ublk_Constant_Impl const& end);
    void cgBeginFor(Ublk_Reference_Impl const& var, Ublk_Constant_Impl const& start, Ublk_Value_Impl const& end);
    void cgBeginFor(Ublk_Reference_Impl const& var, Ublk_Value_Impl const& start, Ublk_Constant_Impl const& end);
    void cgEndFor();
    void cgBeginSwitch(Ublk_Value_Impl const& condition);
    void cgCase(Ublk_Constant_Impl const& label);
    void cgCase(Ublk_Value_Impl const& label);
    void cgDefault();
    void cgEndSwitch();
    // do-while loops are not available: both always fail
    void cgBeginDoWhile();
    void cgEndDoWhile(Ublk_Value_Impl const& condition);

    // math modes
    fxpModeRounding_tag getRoundingMode() const;
    void setRoundingMode(fxpModeRounding_tag m);
    fxpModeOverflow_tag getOverflowMode() const;
    void setOverflowMode(fxpModeOverflow_tag m);
    bool useMathModes(bool on);

    // typing
    void propagateType(CG::Expr* e) {
        if (fRecursiveTypePropagation)
            propagateTypeRecursively(e);
        else
            propagateTypeNonRecursively(e);
    }

    // constants
    CG::ConstFactory& constFactory(bool named);
    // A numeric constant of the value's own data type, the value unchanged.
    // A non-null name declares it in this code constructor's scope; an
    // unnamed one goes to the facade's factory.
    CG::QuasiNumericConst* ublkQuasiNumericC(FXP::DataValue const& value, char const* name);

    // construction into a function
    void constructFcn(CG::Fcn* fcn, Callback const& callback);
    void constructIntoCurrentFcn(Callback const& callback);
    void clearState();

    // process-wide pointers
    static Ublk_CodeCtor_Impl* getActiveCodeCtor() { return fpActiveCodeCtor; }
    static void setActiveCodeCtor(Ublk_CodeCtor_Impl* c) { fpActiveCodeCtor = c; }
    static Ublk_CodeCtor_Impl* getRootCodeCtor() { return fpRootCodeCtor; }
    static void setRootCodeCtor(Ublk_CodeCtor_Impl* c) { fpRootCodeCtor = c; }
    static CodeGenContext* getActiveContext() { return fpActiveContext; }
    static void setActiveContext(CodeGenContext* c) { fpActiveContext = c; }

    static Ublk_CodeCtor_Impl* fpActiveCodeCtor;
    static Ublk_CodeCtor_Impl* fpRootCodeCtor;
    static CodeGenContext* fpActiveContext;

protected:
    // True when no copy shares this code constructor's state.
    bool isLastHolderOfState() const { return fState.use_count() == 1; }

    // For its lifetime the code constructor works in the state of another
    // one (its structures, its typed expressions, its constant factory),
    // with its own state kept aside; it gets its own back when this is
    // destroyed, on leaving by an exception as well.  A construction inline
    // so builds at the other one's insertion point.
    class StateSwap {
    public:
        StateSwap(Ublk_CodeCtor_Impl* c, Ublk_CodeCtor_Impl const& other) : fCodeCtor(c), fKept(other.fState) {
            fCodeCtor->fState.swap(fKept);
        }
        StateSwap(StateSwap const&) = delete;
        StateSwap& operator=(StateSwap const&) = delete;
        ~StateSwap() { fCodeCtor->fState.swap(fKept); }

    private:
        Ublk_CodeCtor_Impl* fCodeCtor;
        boost::shared_ptr<State> fKept;
    };

private:
    friend class MathModesRestorer;
    void popBack();
    void propagateTypeNonRecursively(CG::Expr* e) {
        CG::Type* t = fFacade->typeChecker()->expectedType(e);
        if (t != e->type()) e->setType(t);
    }
    void propagateTypeRecursively(CG::Expr* e);

    boost::shared_ptr<State> fState;
    CG::FixptConstructionFacade* fFacade;
    bool fUseMathModes;
    CG::MathModes fSavedMathModes;
    CodeConstructor* fOuter;
    bool fRecursiveTypePropagation;
    CG::Tag* fCurrentTag;
};

// Each sets its process-wide pointer for a scope and restores the previous
// value when destroyed.
class KIV_API CodeCtorActivator {
public:
    explicit CodeCtorActivator(Ublk_CodeCtor_Impl* c) : fPrevious(Ublk_CodeCtor_Impl::getActiveCodeCtor()) {
        Ublk_CodeCtor_Impl::setActiveCodeCtor(c);
    }
    CodeCtorActivator(CodeCtorActivator const&) = default;
    CodeCtorActivator& operator=(CodeCtorActivator const&) = default;
    ~CodeCtorActivator() { Ublk_CodeCtor_Impl::setActiveCodeCtor(fPrevious); }

private:
    Ublk_CodeCtor_Impl* fPrevious;
};

class KIV_API RootCodeCtorSetter {
public:
    explicit RootCodeCtorSetter(Ublk_CodeCtor_Impl* c) : fPrevious(Ublk_CodeCtor_Impl::getRootCodeCtor()) {
        Ublk_CodeCtor_Impl::setRootCodeCtor(c);
    }
    RootCodeCtorSetter(RootCodeCtorSetter const&) = default;
    RootCodeCtorSetter& operator=(RootCodeCtorSetter const&) = default;
    ~RootCodeCtorSetter() { Ublk_CodeCtor_Impl::setRootCodeCtor(fPrevious); }

private:
    Ublk_CodeCtor_Impl* fPrevious;
};

// Saves the math modes of a code constructor, the facade's and the ones it
// keeps for the user while math modes are off, and puts both back when
// destroyed: a setter called under math modes off writes the kept ones.
class KIV_API MathModesRestorer {
public:
    explicit MathModesRestorer(Ublk_CodeCtor_Impl* c)
        : fCodeCtor(c), fFacadeModes(c->facade()->mathModes()), fSavedModes(c->fSavedMathModes) {}
    MathModesRestorer(MathModesRestorer const&) = delete;
    MathModesRestorer& operator=(MathModesRestorer const&) = delete;
    ~MathModesRestorer() {
        fCodeCtor->facade()->setMathModes(fFacadeModes);
        fCodeCtor->fSavedMathModes = fSavedModes;
    }

private:
    Ublk_CodeCtor_Impl* fCodeCtor;
    CG::MathModes fFacadeModes;
    CG::MathModes fSavedModes;
};

class KIV_API ContextActivator {
public:
    explicit ContextActivator(CodeGenContext* c) : fPrevious(Ublk_CodeCtor_Impl::getActiveContext()) {
        Ublk_CodeCtor_Impl::setActiveContext(c);
    }
    ContextActivator(ContextActivator const&) = default;
    ContextActivator& operator=(ContextActivator const&) = default;
    ~ContextActivator() { Ublk_CodeCtor_Impl::setActiveContext(fPrevious); }

private:
    CodeGenContext* fPrevious;
};

}  // namespace KIV
