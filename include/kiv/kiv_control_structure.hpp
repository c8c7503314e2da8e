// Control structures: the open blocks on a code constructor's stack.  The
// back of the stack receives statements and regions; ending a block builds
// its region and appends it to the structure below.
#pragma once

#include <deque>

#include "kiv/codeconstructor_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/value_impl.hpp"

namespace KIV {

class KIV_API ControlStructure {
public:
    virtual ~ControlStructure();
    virtual void appendStmt(CG::SeseStmt* s) = 0;
    virtual void appendRegion(CG::Region* r) = 0;
    virtual CG::Region* getRegion() = 0;
    virtual void onElseIf(Ublk_Value_Impl const& condition);
    virtual void onElse();
    virtual void onEndIf();
    virtual void onEndWhile();
    virtual void onEndFor();
    virtual void onCase(Ublk_Constant_Impl const& label);
    virtual void onCase(Ublk_Value_Impl const& label);
    virtual void onDefault();
    virtual void onEndSwitch();
    virtual void onEndTask(bool special);
    // Refuses, before anything is built or consumed for it, a statement or
    // region this structure could not take now; by default all are taken.
    virtual void checkAcceptsInsertion();
};

// The bottom of the stack: inserts straight into the function's graph.
class KIV_API RootControlStructure : public ControlStructure {
public:
    RootControlStructure(Ublk_CodeCtor_Impl* codeCtor, CG::Fcn* fcn, CG::Edge* edge);
    ~RootControlStructure() override;
    void appendStmt(CG::SeseStmt* s) override;
    void appendRegion(CG::Region* r) override;
    CG::Region* getRegion() override;
    CG::Edge* insertionEdge() const { return fInsertionEdge; }

private:
    void restorePreviousFcn();
    Ublk_CodeCtor_Impl* fCodeCtor;
    CG::Fcn* fPreviousFcn;
    CG::Edge* fInsertionEdge;
};

// Collects the statements of a body: consecutive statements share a basic
// block, a region appended in between closes it.
class KIV_API BasicBlockControlStructure : public ControlStructure {
public:
    explicit BasicBlockControlStructure(Ublk_CodeCtor_Impl* codeCtor)
        : fCodeCtor(codeCtor), fRegion(nullptr), fCurrentBasicBlock(nullptr) {}
    ~BasicBlockControlStructure() override;
    void appendStmt(CG::SeseStmt* s) override;
    void appendRegion(CG::Region* r) override;
    CG::Region* getRegion() override;
    bool isEmpty() const { return !fRegion && !fCurrentBasicBlock; }

private:
    void flush();
    Ublk_CodeCtor_Impl* fCodeCtor;
    CG::Region* fRegion;
    CG::BasicBlockRegion* fCurrentBasicBlock;
};

// if / else-if / else.  Each branch collects its own body; ending the block
// chains the branches into nested if regions, the last one's else part
// being the else body when that received anything.
class KIV_API IfControlStructure : public ControlStructure {
public:
    IfControlStructure(Ublk_CodeCtor_Impl* codeCtor, Ublk_Value_Impl const& condition);
    IfControlStructure(IfControlStructure const&) = delete;
    IfControlStructure& operator=(IfControlStructure const&) = delete;
    ~IfControlStructure() override;
    void appendStmt(CG::SeseStmt* s) override;
    void appendRegion(CG::Region* r) override;
    CG::Region* getRegion() override;
    void onElseIf(Ublk_Value_Impl const& condition) override;
    void onElse() override;
    void onEndIf() override;

private:
    struct Branch {
        Branch(Ublk_Value_Impl const& c, Ublk_CodeCtor_Impl* codeCtor) : condition(c), body(codeCtor) {}
        Ublk_Value_Impl condition;
        BasicBlockControlStructure body;
    };
    void addBranch(Ublk_Value_Impl const& condition);

    Ublk_CodeCtor_Impl* fCodeCtor;
    // a deque keeps the bodies where they are while branches are added
    std::deque<Branch> fBranches;
    BasicBlockControlStructure fElseBody;
    BasicBlockControlStructure* fActiveBody;
};

class KIV_API WhileControlStructure : public ControlStructure {
public:
    WhileControlStructure(Ublk_CodeCtor_Impl* codeCtor, Ublk_Value_Impl const& condition);
    ~WhileControlStructure() override;
    void appendStmt(CG::SeseStmt* s) override;
    void appendRegion(CG::Region* r) override;
    CG::Region* getRegion() override;
    void onEndWhile() override;

private:
    Ublk_CodeCtor_Impl* fCodeCtor;
    Ublk_Value_Impl fCondition;
    BasicBlockControlStructure fBody;
};

// The counted loop: var = start before the loop, while (var < end) { body;
// var += step; }.  Its own test and increment use the fixed math modes, so
// the user's modes never change how the loop counts.
class KIV_API ForControlStructure : public ControlStructure {
public:
    ForControlStructure(Ublk_CodeCtor_Impl* codeCtor, Ublk_Reference_Impl const& var, Ublk_Value_Impl const& start,
                        Ublk_Value_Impl const& step, Ublk_Value_Impl const& end);
    ~ForControlStructure() override;
    void appendStmt(CG::SeseStmt* s) override;
    void appendRegion(CG::Region* r) override;
    CG::Region* getRegion() override;
    void onEndFor() override;

private:
    Ublk_CodeCtor_Impl* fCodeCtor;
    Ublk_Reference_Impl fVar;
    Ublk_Value_Impl fStart;
    Ublk_Value_Impl fStep;
    Ublk_Value_Impl fEnd;
    BasicBlockControlStructure fBody;
};

// switch with cases and a default.  cgCase and cgDefault move freely between
// the bodies; a return to the default appends after what it already holds.
class KIV_API SwitchControlStructure : public ControlStructure {
public:
    SwitchControlStructure(Ublk_CodeCtor_Impl* codeCtor, Ublk_Value_Impl const& condition);
    SwitchControlStructure(SwitchControlStructure const&) = delete;
    SwitchControlStructure& operator=(SwitchControlStructure const&) = delete;
    ~SwitchControlStructure() override;
    void appendStmt(CG::SeseStmt* s) override;
    void appendRegion(CG::Region* r) override;
    CG::Region* getRegion() override;
    void onCase(Ublk_Constant_Impl const& label) override;
    void onCase(Ublk_Value_Impl const& label) override;
    void onDefault() override;
    void onEndSwitch() override;
    void checkAcceptsInsertion() override;

private:
    struct Case {
        Case(Ublk_Value_Impl const& l, Ublk_CodeCtor_Impl* codeCtor) : label(l), body(codeCtor) {}
        Ublk_Value_Impl label;
        BasicBlockControlStructure body;
    };
    BasicBlockControlStructure& target();

    Ublk_CodeCtor_Impl* fCodeCtor;
    Ublk_Value_Impl fCondition;
    std::deque<Case> fCases;
    BasicBlockControlStructure fDefaultBody;
    bool fInDefault;
};

}  // namespace KIV
