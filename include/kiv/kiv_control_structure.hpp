// Control structures: the open blocks on a code constructor's stack.  The
// back of the stack receives statements and regions; ending a block builds
// its region and appends it to the structure below.
#pragma once

#include "kiv/codeconstructor_impl.hpp"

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

}  // namespace KIV
