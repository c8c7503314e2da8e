// The IR's functions: Fcn, its effects and the cg_fcn_* functions that
// create and describe one.  The functions the IR provides by name, and the
// tools that set effects, are in cg_functions.hpp.
#pragma once

#include <cstdint>

#include "platform/cg_pool.hpp"
#include "platform/cg_symbols.hpp"
#include "platform/cg_types.hpp"

namespace CG {

class Cfg;
class Fcn;

// Creating a function: start it in a scope, add its inputs and outputs in
// order, end it.  A function ended without a body has no graph.  Ending it
// gives it its function type (see Fcn::fcnType).
CG_API Fcn* cg_fcn_create_start2(Scope* scope, char const* name);
CG_API Var* cg_fcn_create_add_input(Fcn* fcn, char const* name, Type* type);
CG_API Var* cg_fcn_create_add_output(Fcn* fcn, char const* name, Type* type);
CG_API void cg_fcn_create_end(Fcn* fcn, bool withBody = true);

// The effects a call may have beyond computing its outputs.  Each has a
// status (EffectStatus); CG::EffectTools reads and sets them.
enum class FcnEffect : uint8_t { ReadsGlobalData, WritesGlobalData, Breakpoint, WritesThroughArgs };
constexpr unsigned kNumFcnEffects = 4;

// Status of an effect: bit 1 says the status is known, bit 2 that the
// effect may happen, bit 4 that it happens on every call.  A function
// nobody described has every status unknown.
enum EffectStatus : int {
    EFFECT_UNKNOWN = 0,
    EFFECT_NONE = 1,      // known not to happen
    EFFECT_POSSIBLE = 3,  // may happen
    EFFECT_CERTAIN = 7    // happens
};

class CG_API Fcn : public Const {
public:
    static bool isa(Const const* c) { return c && c->constKind() == ConstKind::Function; }
    static Fcn* cast(Const* c) { return isa(c) ? static_cast<Fcn*>(c) : nullptr; }
    // The function's own scope (parameters and locals).
    Scope* fcnScope() const { return fLocalScope; }
    // The scope of the parameters.  Parameters and locals share one scope
    // here, so it is the same as the local scope.
    Scope* ioScope() const { return fLocalScope; }
    // A shared function is one that several modules use.
    bool isShared() const { return fShared; }
    void setShared(bool shared) { fShared = shared; }
    Cfg* cfg() const { return fCfg; }
    unsigned numInputs() const { return static_cast<unsigned>(fInputs.size()); }
    unsigned numOutputs() const { return static_cast<unsigned>(fOutputs.size()); }
    Var* input(unsigned i) const { return fInputs[i]; }
    Var* output(unsigned i) const { return fOutputs[i]; }
    // Checked forms: a position past the parameters fails.
    Var* inputVar(unsigned i) const;
    Var* outputVar(unsigned i) const;
    Type* inputType(unsigned i) const;
    Type* outputType(unsigned i) const;
    // The type a call of the function has: the type of its one output; void
    // with none, and with several (those are written through addresses by a
    // multi-output call).
    Type* resultType() const;
    // The function type of the input types and the result type; null until
    // the function's creation has ended.
    FunctionType* fcnType() const { return FunctionType::cast(fType); }

    // The function may keep the address of an argument beyond the call, so
    // an argument's place must outlive it.
    bool storesAddr() const { return fStoresAddr; }
    void setStoreAddr(bool stores) { fStoresAddr = stores; }
    // A global-independent function uses no variable of the generated
    // code's global scope; it may be called from any module.
    bool isGlobalIndependent() const { return fGlobalIndependent; }
    void setGlobalIndependent(bool independent) { fGlobalIndependent = independent; }
    // Called from template-language code (cg_fcn_called_in_qsc).
    bool isCalledInQsc() const { return fCalledInQsc; }
    // Declared as defined outside the generated code (ConstFactory::externFcn).
    bool isExtern() const { return fExtern; }
    // The status of an effect (EffectStatus).
    int effectStatus(FcnEffect e) const { return fEffects[static_cast<unsigned>(e)]; }

private:
    friend Fcn* cg_fcn_create_start2(Scope*, char const*);
    friend Var* cg_fcn_create_add_input(Fcn*, char const*, Type*);
    friend Var* cg_fcn_create_add_output(Fcn*, char const*, Type*);
    friend void cg_fcn_create_end(Fcn*, bool);
    friend void cg_fcn_called_in_qsc(Fcn*);
    friend class EffectTools;
    friend class ConstFactory;
    friend class Const;
    Fcn(Type* t, Scope* local) : Const(ConstKind::Function, t), fLocalScope(local) {}
    Scope* fLocalScope;
    Cfg* fCfg = nullptr;
    PoolVector<Var*> fInputs;
    PoolVector<Var*> fOutputs;
    bool fOpen = true;
    bool fShared = false;
    bool fStoresAddr = false;
    bool fGlobalIndependent = false;
    bool fCalledInQsc = false;
    bool fExtern = false;
    uint8_t fEffects[kNumFcnEffects] = {};
};

// Marks fcn as called from template-language code.
CG_API void cg_fcn_called_in_qsc(Fcn* fcn);

// The scope of the function's locals.
CG_API Scope* cg_fcn_local_scope(Fcn const* fcn);

// Whether c is a function.
CG_API bool cg_const_is_function(Const const* c);

}  // namespace CG
