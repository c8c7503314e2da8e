#include <string>
#include <unordered_map>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_tags.hpp"
#include "platform/fxp_analysis.hpp"

namespace {

struct ScopeKey {
    CG::Scope const* scope;
    CG::String const* name;
    bool operator==(ScopeKey const& o) const { return scope == o.scope && name == o.name; }
};
struct ScopeKeyHash {
    std::size_t operator()(ScopeKey const& k) const {
        return std::hash<void const*>()(k.scope) * 31u ^ std::hash<void const*>()(k.name);
    }
};

}  // namespace

struct CG_Ctx::Impl {
    std::unordered_map<std::string, CG::String*> strings;
    std::unordered_map<ScopeKey, CG::Symbol*, ScopeKeyHash> symbols;
    std::unordered_map<ScopeKey, unsigned, ScopeKeyHash> nameSuffixes;
    std::unordered_map<std::string, void*> interned;
    fxpHWWordLengths embeddedWords;
    CG::TagHandlerRegistry handlers;
};

CG_Ctx::CG_Ctx() : fImpl(new Impl), fTypeChecker(new CG::TypeChecker), fDefaultScope(nullptr) {
    fDefaultScope = createScope(nullptr);
    fIntrinsicScope = createScope(nullptr);
    fLibraryScope = createScope(nullptr);
    fTflScope = createScope(nullptr);
}

CG::TagHandlerRegistry* CG_Ctx::handlerRegistry() const { return &fImpl->handlers; }

void* CG_Ctx::findInterned(std::string const& key) const {
    auto it = fImpl->interned.find(key);
    return it == fImpl->interned.end() ? nullptr : it->second;
}

void CG_Ctx::intern(std::string const& key, void* object) { fImpl->interned.emplace(key, object); }

CG_Ctx::~CG_Ctx() {
    delete fTypeChecker;
    delete fImpl;
}

CG::String* CG_Ctx::internString(char const* text) {
    auto it = fImpl->strings.find(text);
    if (it != fImpl->strings.end()) return it->second;
    std::size_t n = std::strlen(text);
    auto* s = fPool0.make<CG::String>(CG::String(fPool0.strdup(text), n));
    fImpl->strings.emplace(text, s);
    return s;
}

CG::Scope* CG_Ctx::createScope(CG::Scope* parent) {
    auto* s = fPool0.make<CG::Scope>(CG::Scope(this, parent));
    if (parent) {
        if (parent->fLastChild)
            parent->fLastChild->fNextSibling = s;
        else
            parent->fFirstChild = s;
        parent->fLastChild = s;
    }
    return s;
}

CG::Cfg* CG_Ctx::createCfg(CG::Fcn* fcn) {
    auto* g = fPool0.make<CG::Cfg>(CG::Cfg(this, fcn));
    CG::NodeFactory nf(this, g);
    g->fStart = nf.boundaryStmt(CG::OP::START_STMT);
    g->fEnd = nf.boundaryStmt(CG::OP::END_STMT);
    nf.link(g->fStart, g->fEnd);
    return g;
}

CG::Symbol* CG_Ctx::lookup(CG::Scope const* s, CG::String const* name) const {
    auto it = fImpl->symbols.find(ScopeKey{s, name});
    return it == fImpl->symbols.end() ? nullptr : it->second;
}

void CG_Ctx::bind(CG::Scope const* s, CG::String const* name, CG::Symbol* sym) {
    fImpl->symbols[ScopeKey{s, name}] = sym;
}

unsigned& CG_Ctx::uniqueNameSuffix(CG::Scope const* s, CG::String const* base) {
    return fImpl->nameSuffixes[ScopeKey{s, base}];
}

fxpHWWordLengths CG_Ctx::getEmbeddedHWWordLengths() const { return fImpl->embeddedWords; }

void CG_Ctx::setEmbeddedHWWordLengths(fxpHWWordLengths const& w) {
    if (w.charBits <= 0 || w.shortBits <= 0 || w.intBits <= 0 || w.longBits <= 0 || w.longLongBits <= 0)
        client_assertion_failed("platform\\cg_ctx", __LINE__, "word lengths must be positive");
    fImpl->embeddedWords = w;
}

CG_Ctx* cg_ctx_create() { return new CG_Ctx; }
void cg_ctx_destroy(CG_Ctx* ctx) { delete ctx; }

MemPool* cg_pool_create_(CG_Ctx*) { return new MemPool; }
void cg_pool_destroy(CG_Ctx*, MemPool* pool) { delete pool; }
MemPool* cg_ctx_pool0(CG_Ctx* ctx) { return &ctx->pool0(); }

CG::String* cg_string_create(CG_Ctx* ctx, char const* text) { return ctx->internString(text ? text : ""); }
char const* cg_string_toascii(CG::String const* s) { return s ? s->text() : ""; }
int cg_strcmp(CG::String const* a, CG::String const* b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return std::strcmp(a->text(), b->text());
}


namespace CG {

// ---------------------------------------------------------------- scopes

Symbol* Scope::add(int kind, String* name, void* object) {
    auto* s = fCtx->pool0().make<Symbol>(Symbol(kind, name, object));
    if (fLast)
        fLast->fNext = s;
    else
        fFirst = s;
    fLast = s;
    if (name) fCtx->bind(this, name, s);
    return s;
}

Symbol* Scope::addConst(Const* c) { return add(SYM_CONST, c->name(), c); }
Symbol* Scope::addType(String* name, Type* t) { return add(SYM_TYPE, name, t); }

Var* Scope::createVar(String* name, Type* t, VarKind k) {
    auto* v = fCtx->pool0().make<Var>(Var(name, t, this, k));
    add(SYM_VAR, name, v);
    return v;
}

Symbol* Scope::lookupLocal(String* name) const { return fCtx->lookup(this, name); }

String* Scope::uniqueName(char const* base) {
    String* s = fCtx->internString(base);
    if (!lookupLocal(s)) return s;
    // The search resumes where the last one for this base ended, so that n
    // names from one base cost n probes in all, not n^2/2.
    unsigned& next = fCtx->uniqueNameSuffix(this, s);
    std::string n(base);
    n += '_';
    std::size_t const stem = n.size();
    for (unsigned i = next ? next : 1;; ++i) {
        n.resize(stem);
        n += std::to_string(i);
        String* candidate = fCtx->internString(n.c_str());
        if (!lookupLocal(candidate)) {
            next = i;
            return candidate;
        }
    }
}

// ---------------------------------------------------------------- functions

Fcn* cg_fcn_create_start2(Scope* scope, char const* name) {
    CG_Ctx* ctx = scope->context();
    Scope* local = ctx->createScope(scope);
    auto* f = ctx->pool0().make<Fcn>(Fcn(ctx, ctx->internString(name), scope, local));
    scope->addConst(f);
    return f;
}

Var* cg_fcn_create_add_input(Fcn* fcn, char const* name, Type* type) {
    if (!fcn->fOpen) client_assertion_failed("platform\\cg_fcn", __LINE__, "function creation already ended");
    CG_Ctx* ctx = fcn->context();
    Var* v = fcn->fLocalScope->createVar(ctx->internString(name), type, VarKind::Input);
    fcn->fInputs.push_back(ctx->pool0(), v);
    return v;
}

Var* cg_fcn_create_add_output(Fcn* fcn, char const* name, Type* type) {
    if (!fcn->fOpen) client_assertion_failed("platform\\cg_fcn", __LINE__, "function creation already ended");
    CG_Ctx* ctx = fcn->context();
    Var* v = fcn->fLocalScope->createVar(ctx->internString(name), type, VarKind::Output);
    fcn->fOutputs.push_back(ctx->pool0(), v);
    return v;
}

void cg_fcn_create_end(Fcn* fcn, bool withBody) {
    if (!fcn->fOpen) client_assertion_failed("platform\\cg_fcn", __LINE__, "function creation already ended");
    fcn->fOpen = false;
    CG_Ctx* ctx = fcn->context();
    ScratchArray<Type*> inputs(ctx->pool0(), fcn->numInputs());
    for (unsigned i = 0; i < fcn->numInputs(); ++i) inputs[i] = fcn->input(i)->type();
    fcn->fType = ctx->functionType(fcn->resultType(), inputs.data(), fcn->numInputs());
    if (withBody) fcn->fCfg = ctx->createCfg(fcn);
}

Scope* cg_fcn_local_scope(Fcn const* fcn) { return fcn->fcnScope(); }

void cg_var_set_type(Var* v, Type* t) { v->fType = t; }

bool cg_const_is_function(Const const* c) { return Fcn::isa(c); }
Const* cg_const(Symbol const* s) { return s ? s->constant() : nullptr; }

}  // namespace CG
