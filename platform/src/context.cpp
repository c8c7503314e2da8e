#include <string>
#include <unordered_map>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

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
    std::unordered_map<int, CG::IntegerType*> integers;  // key: bits * 2 + signed
    std::unordered_map<ScopeKey, CG::Symbol*, ScopeKeyHash> symbols;
    CG::Type* builtins[32] = {};
};

CG_Ctx::CG_Ctx() : fImpl(new Impl), fTypeChecker(new CG::TypeChecker) {}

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

CG::IntegerType* CG_Ctx::integerType(bool isSigned, int bits) {
    if (bits <= 0) client_assertion_failed("platform\\cg_types", __LINE__, "bits > 0");
    int key = bits * 2 + (isSigned ? 1 : 0);
    auto it = fImpl->integers.find(key);
    if (it != fImpl->integers.end()) return it->second;
    auto* t = fPool0.make<CG::IntegerType>(
        CG::IntegerType(this, isSigned ? CG::TypeKind::SignedInt : CG::TypeKind::UnsignedInt, bits));
    fImpl->integers.emplace(key, t);
    return t;
}

CG::Type* CG_Ctx::builtinType(int id) {
    if (id < 1 || id >= 32) client_assertion_failed("platform\\cg_types", __LINE__, "unknown builtin type id");
    CG::Type*& slot = fImpl->builtins[id];
    if (slot) return slot;
    using K = CG::TypeKind;
    switch (id) {
        case CG::CG_VOID: slot = fPool0.make<CG::PlainType>(CG::PlainType(this, K::Void)); break;
        case CG::CG_SINGLE: slot = fPool0.make<CG::FloatType>(CG::FloatType(this, K::Single)); break;
        case CG::CG_DOUBLE: slot = fPool0.make<CG::FloatType>(CG::FloatType(this, K::Double)); break;
        case CG::CG_INT8: slot = integerType(true, 8); break;
        case CG::CG_INT16: slot = integerType(true, 16); break;
        case CG::CG_INT32: slot = integerType(true, 32); break;
        case CG::CG_INT64: slot = integerType(true, 64); break;
        case CG::CG_UINT8: slot = integerType(false, 8); break;
        case CG::CG_UINT16: slot = integerType(false, 16); break;
        case CG::CG_UINT32: slot = integerType(false, 32); break;
        case CG::CG_UINT64: slot = integerType(false, 64); break;
        case CG::CG_BOOLEAN: slot = fPool0.make<CG::BoolType>(CG::BoolType(this)); break;
        case CG::CG_CHAR: slot = fPool0.make<CG::CharType>(CG::CharType(this)); break;
        case CG::CG_STRING: slot = fPool0.make<CG::PlainType>(CG::PlainType(this, K::String)); break;
        case CG::CG_UNTYPED: slot = fPool0.make<CG::PlainType>(CG::PlainType(this, K::Untyped)); break;
        case CG::CG_UNKNOWN: slot = fPool0.make<CG::PlainType>(CG::PlainType(this, K::Unknown)); break;
        case CG::CG_ERROR: slot = fPool0.make<CG::PlainType>(CG::PlainType(this, K::Error)); break;
        case CG::CG_QSC_INT:
            slot = fPool0.make<CG::IntegerType>(CG::IntegerType(this, K::QSCInt, 32));
            break;
        default: client_assertion_failed("platform\\cg_types", __LINE__, "unknown builtin type id");
    }
    return slot;
}

CG::Scope* CG_Ctx::createScope(CG::Scope* parent) { return fPool0.make<CG::Scope>(CG::Scope(this, parent)); }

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

CG::Type* cg_ctx_type(CG_Ctx* ctx, int id) { return ctx->builtinType(id); }
CG::IntegerType* cg_ctx_integer_type(CG_Ctx* ctx, bool isSigned, int bits) { return ctx->integerType(isSigned, bits); }

namespace CG {

// ---------------------------------------------------------------- types

char const* Type::name() const {
    if (!fName) {
        std::string s;
        print(s);
        fName = fCtx->pool0().strdup(s.c_str());
    }
    return fName;
}

std::string Type::toString() const { return name(); }

bool ScalarType::isa(Type const* t) {
    return BoolType::isa(t) || CharType::isa(t) || IntegerType::isa(t) || FloatType::isa(t);
}

void BoolType::print(std::string& out) const { out += "boolean"; }
void CharType::print(std::string& out) const { out += "char"; }
void IntegerType::print(std::string& out) const {
    if (fKind == TypeKind::QSCInt) {
        out += "qsc_int";
        return;
    }
    out += isSigned() ? "int" : "uint";
    out += std::to_string(fBits);
}
void FloatType::print(std::string& out) const { out += isDouble() ? "double" : "single"; }

bool PlainType::isa(Type const* t) {
    if (!t) return false;
    switch (t->kind()) {
        case TypeKind::Void:
        case TypeKind::String:
        case TypeKind::Unknown:
        case TypeKind::Untyped:
        case TypeKind::Error: return true;
        default: return false;
    }
}

void PlainType::print(std::string& out) const {
    switch (fKind) {
        case TypeKind::Void: out += "void"; break;
        case TypeKind::String: out += "string"; break;
        case TypeKind::Unknown: out += "unknown"; break;
        case TypeKind::Untyped: out += "untyped"; break;
        default: out += "error"; break;
    }
}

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
    for (unsigned i = 1; lookupLocal(s); ++i) {
        std::string n = std::string(base) + "_" + std::to_string(i);
        s = fCtx->internString(n.c_str());
    }
    return s;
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
    if (withBody) fcn->fCfg = fcn->context()->createCfg(fcn);
}

bool cg_const_is_function(Const const* c) { return Fcn::isa(c); }
Const* cg_const(Symbol const* s) { return s ? s->constant() : nullptr; }

}  // namespace CG
