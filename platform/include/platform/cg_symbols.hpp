// The IR's constants, variables, scopes and symbols: Const and the plain
// numeric constant (the other constants are in cg_consts.hpp), Var, Symbol
// and Scope.  Like every IR object they live in a pool of their context and
// hold only trivially destructible members.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "platform/cg_pool.hpp"

namespace FXP {
class DataValue;
}

namespace CG {

class Type;
class Var;
class Fcn;
class Scope;

// ---------------------------------------------------------------- constants

enum class ConstKind : uint8_t { QuasiNumeric, String, Function, Enum, Zero, Null, Complex, Matrix };

class CG_API Const : public CG_Obj {
public:
    // Selects how the IR treats a constant when it folds and emits it; the
    // construction interface always passes (1, 0).
    struct Predicate {
        uint32_t first = 1;
        uint32_t second = 0;
        Predicate() = default;
        Predicate(uint32_t a, uint32_t b) : first(a), second(b) {}
    };

    ConstKind constKind() const { return fConstKind; }
    Predicate predicate() const { return fHasExtras ? extras()->predicate : Predicate(); }
    Type* type() const { return fType; }
    String* name() const { return fHasExtras ? extras()->name : nullptr; }
    Scope* scope() const { return fHasExtras ? extras()->scope : nullptr; }
    CG_Ctx* context() const;
    // The pool the constant's objects live in (a function's graph and
    // nodes among them): its context's.
    MemPool& pool() const;

protected:
    friend class ConstFactory;
    friend Fcn* cg_fcn_create_start2(Scope*, char const*);
    Const(ConstKind k, Type* t) : fConstKind(k), fType(t) {}
    // Makes a constant of kind T and type t in place in the pool of ctx,
    // with its name, scope and predicate.  Most constants are literals
    // that have none of the three and reach their context through their
    // type: for the others, a record of the three and the context is placed
    // before the constant in its block.
    template <class T, class Ty, class... A>
    static T* place(CG_Ctx* ctx, MemPool& pool, Ty* t, String* n, Scope* s, Predicate p, A&&... args) {
        bool const extra = !t || n || s || p.first != 1 || p.second != 0;
        char* at = static_cast<char*>(pool.alloc(sizeof(T) + (extra ? sizeof(Extras) : 0)));
        if (extra) {
            new (at) Extras{n, s, p, ctx};
            at += sizeof(Extras);
        }
        T* c = new (at) T(t, std::forward<A>(args)...);
        c->fHasExtras = extra;
        return c;
    }
    struct Extras {
        String* name;
        Scope* scope;
        Predicate predicate;
        CG_Ctx* context;
    };
    Extras* extras() const { return reinterpret_cast<Extras*>(const_cast<Const*>(this)) - 1; }
    // the kind and the mark of the record beside the flags, in one word
    ConstKind fConstKind;
    bool fHasExtras = false;
    Type* fType;
};
static_assert(sizeof(Const) == 16, "a constant's header is two words");

// A numeric, boolean or character literal.  The value is kept in the compact
// layout of its type: little-endian two's complement in a 64-bit container
// for integers, the IEEE bits for single and double, 0 or 1 for booleans.
class CG_API QuasiNumericConst : public Const {
public:
    static bool isa(Const const* c) { return c && c->constKind() == ConstKind::QuasiNumeric; }
    static QuasiNumericConst* cast(Const* c) { return isa(c) ? static_cast<QuasiNumericConst*>(c) : nullptr; }
    uint64_t bits() const { return fBits; }
    int64_t int64Value() const { return static_cast<int64_t>(fBits); }
    double doubleValue() const;
    // The value as a fixed-point library value of the constant's data type;
    // a character literal has none and fails.
    FXP::DataValue fxpValue() const;
    // Whether the value is exactly a double: a floating value always, an
    // integer or a fixed-point value of plain binary scaling (no slope
    // adjustment, no bias) whose stored integer is within 2^53 in
    // magnitude; a character literal never.
    bool fitsInDouble() const;

private:
    friend class Const;
    friend class ConstFactory;
    QuasiNumericConst(Type* t, uint64_t bits) : Const(ConstKind::QuasiNumeric, t), fBits(bits) {}
    uint64_t fBits;
};

// ---------------------------------------------------------------- symbols

enum SymbolKind : int { SYM_TYPE = 1, SYM_CONST = 2, SYM_VAR = 3 };

class CG_API Symbol {
public:
    int kind() const { return fKind; }
    String* name() const { return fName; }
    Symbol* next() const { return fNext; }
    Const* constant() const { return fKind == SYM_CONST ? static_cast<Const*>(object()) : nullptr; }
    Var* variable() const;
    Type* type() const { return fKind == SYM_TYPE ? static_cast<Type*>(object()) : nullptr; }

private:
    friend class Scope;
    friend class Var;
    Symbol(int k, String* n, Scope* s) : fKind(k), fName(n), fScope(s) {}
    // The object that a symbol of a type or a constant names is in the
    // word after the symbol, in the same block (Scope::add).  A variable's
    // symbol is the variable's own first part and has no such word.
    void* object() const { return *reinterpret_cast<void* const*>(this + 1); }
    int fKind;
    // where the search for a unique name made from this one resumes; no
    // suffix below it is free, since symbols are never removed
    unsigned fNextSuffix = 0;
    String* fName;
    Scope* fScope;
    Symbol* fNext = nullptr;
};

// ---------------------------------------------------------------- variables

enum class VarKind : uint8_t { Input, Output, Local, Global };

// A variable begins with its own entry in its scope, which holds its name
// and scope (Scope::createVar makes the variable, and so the entry, in one
// block).
class CG_API Var : private Symbol, public CG_Obj {
public:
    String* name() const { return fName; }
    Type* type() const { return fType; }
    Scope* scope() const { return fScope; }
    VarKind varKind() const { return fVarKind; }
    // A read-only variable is never written by the code that uses it: the
    // parameters of a declared function, whose body the generated code
    // does not see, are so marked.
    bool isReadOnly() const { return fReadOnly; }
    void setReadOnly(bool readOnly) { fReadOnly = readOnly; }
    Var(Var const&) = delete;
    Var& operator=(Var const&) = delete;

private:
    friend class Scope;
    friend class Symbol;
    friend void cg_var_set_type(Var* v, Type* t);
    Var(String* n, Type* t, Scope* s, VarKind k) : Symbol(SYM_VAR, n, s), fVarKind(k), fType(t) {}
    // the kind and the mark beside the flags, in the same word
    VarKind fVarKind;
    bool fReadOnly = false;
    Type* fType;
};
static_assert(sizeof(Var) == 48, "a variable is its symbol and two words");

inline Var* Symbol::variable() const {
    return fKind == SYM_VAR ? static_cast<Var*>(const_cast<Symbol*>(this)) : nullptr;
}

// Gives a variable another type; expressions already made of it keep theirs.
CG_API void cg_var_set_type(Var* v, Type* t);

// ---------------------------------------------------------------- scopes

// A scope of types, constants, variables and functions.  Symbols are kept in
// the order they were added; nested scopes too, as a list of children.
class CG_API Scope : public CG_Obj {
public:
    CG_Ctx* context() const { return fCtx; }
    Scope* parent() const { return fParent; }
    Symbol* firstSymbol() const { return fFirst; }
    Scope* firstChild() const { return fFirstChild; }
    Scope* nextSibling() const { return fNextSibling; }

    Symbol* addConst(Const* c);
    Symbol* addType(String* name, Type* t);
    Var* createVar(String* name, Type* t, VarKind k);
    // A name not yet used in this scope, made from base ("x", "x_1", ...).
    String* uniqueName(char const* base);
    // The symbol of the given name in this scope, or null.
    Symbol* lookupLocal(String* name) const;

private:
    friend class ::CG_Ctx;
    Scope(CG_Ctx* c, Scope* parent) : fCtx(c), fParent(parent) {}
    Symbol* add(int kind, String* name, void* object);
    // Puts a symbol made elsewhere (a variable's own) at the end of the
    // scope and binds its name.
    Symbol* link(Symbol* s);
    struct SymbolSlot {
        String const* name;
        Symbol* symbol;
    };
    void bind(Symbol* s);
    void tableInsert(Symbol* s);
    SymbolSlot* slotOf(String const* name) const;
    CG_Ctx* fCtx;
    Scope* fParent;
    // A name bound in one scope only finds its symbol through the name
    // itself; once a second scope binds it, every scope that binds it keeps
    // it in its table: open addressing on the name's address, from the
    // context's pool.  The last symbol added under a name is the one found.
    SymbolSlot* fTable = nullptr;
    uint32_t fTableCap = 0;
    uint32_t fTableCount = 0;
    Symbol* fFirst = nullptr;
    Symbol* fLast = nullptr;
    Scope* fFirstChild = nullptr;
    Scope* fLastChild = nullptr;
    Scope* fNextSibling = nullptr;
    // the base of the last unique name made here, so that a run of names
    // from one base interns it once
    String* fLastBase = nullptr;
};

// The constant of a symbol; null for a symbol of another kind.
CG_API Const* cg_const(Symbol const* s);

}  // namespace CG
