// Parameters and attributes of functions, declared functions, effects, and
// the tables of functions the IR provides by name.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_functions.hpp"

namespace CG {

namespace {

char const kSrc[] = "platform\\cg_fcn";

// Follows a chain of renamed types to the type underneath. The predicates below rely on it, so a
// renamed double counts as a float for them.
Type* plain(Type* t) {
    while (RenamedType::isa(t)) t = RenamedType::cast(t)->renamed();
    return t;
}

// Null is not void, which lets callers tell a result that is absent from one declared void.
bool isVoid(Type* t) { return t && plain(t)->kind() == TypeKind::Void; }
bool isFloat(Type* t) { return FloatType::isa(plain(t)); }
bool isInteger(Type* t) { return IntegerType::isa(plain(t)); }
bool isNumber(Type* t) {
    Type* p = plain(t);
    return IntegerType::isa(p) || FloatType::isa(p) || FixptType::isa(p);
}
// Only integers and fixed-point types can be signed words; a float answers false although it holds
// negative values.
bool isSignedWord(Type* t) {
    Type* p = plain(t);
    if (auto* i = IntegerType::cast(p)) return i->isSigned();
    if (auto* f = FixptType::cast(p)) return f->prop().isSigned != 0;
    return false;
}

// The semicolon ends each pointer, so the texts of two neighbouring pointers can't run together
// and make different type lists look alike. Keys hold addresses and are therefore good for the
// running process only.
void keyPtr(std::string& k, void const* p) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%p;", p);
    k += buf;
}

void checkTypes(Type* const* types, unsigned n, char const* what) {
    // A null array is accepted as long as the count is zero.
    if (n && !types) client_assertion_failed(kSrc, __LINE__, what);
    for (unsigned i = 0; i < n; ++i)
        if (!types[i]) client_assertion_failed(kSrc, __LINE__, what);
}

// A result given by a caller fits when there is none to check or it is
// the expected type (compared by fits); more than one result never fits.
template <class Fits>
bool resultFits(Type* const* results, unsigned numResults, Fits fits) {
    if (numResults > 1) return false;
    if (numResults == 0 || !results || !results[0]) return true;
    return fits(results[0]);
}

// Compares by identity, so a renamed form of the expected type does not fit. Lookups that accept
// renamed types pass their own comparison to resultFits.
bool resultIs(Type* const* results, unsigned numResults, Type* expected) {
    return resultFits(results, numResults, [expected](Type* t) { return t == expected; });
}

// What a provided function is made of.
struct Provided {
    Scope* scope;
    char const* name;
    Type* const* args;
    unsigned numArgs;
    Type* result;  // null or void: no output
    // Raised to a certain effect in provide; set for memcpy and memset, which store through their
    // pointer argument.
    bool writesThroughArgs;
};

// The provided function of the key, made on first request.
Fcn* provide(CG_Ctx* ctx, std::string const& key, Provided const& p) {
    // A hit returns the earlier function without looking at p, so the key must tell apart
    // everything in p that can vary: the name and the types that differ between instances.
    if (void* found = ctx->findInterned(key)) return static_cast<Fcn*>(found);
    Fcn* f = cg_fcn_create_start2(p.scope, p.name);
    for (unsigned i = 0; i < p.numArgs; ++i)
        cg_fcn_create_add_input(f, ("in" + std::to_string(i + 1)).c_str(), p.args[i]);
    // Null and void results both give a function without outputs, for which resultType reports
    // void.
    if (p.result && !isVoid(p.result)) cg_fcn_create_add_output(f, "out1", p.result);
    cg_fcn_create_end(f, false);
    // Clearing comes first because it overwrites each effect; in the other order the write through
    // the arguments would be lost and memcpy would look free of effects to isStateful.
    EffectTools::markAllEffects(f, EFFECT_NONE);
    if (p.writesThroughArgs) EffectTools::setWritesThroughArgs(f, EFFECT_CERTAIN);
    // Interned once it is complete, so that a later request with the same key gets the finished
    // function.
    ctx->intern(key, f);
    return f;
}

void setKnown(FcnLookupInfo* info, bool known) {
    // The caller may pass no info. When it does, nameKnown separates an unknown name from a known
    // name whose types don't fit, as both return null.
    if (info) info->nameKnown = known;
}

// Returns the position in the table, so "ceil" in the intrinsic names gives 5. A null name and a
// name not in the table both give the caller's none value; the comparison is case-sensitive.
template <std::size_t N>
int numberOf(char const* const (&names)[N], char const* name, int none) {
    if (!name) return none;
    for (std::size_t i = 0; i < N; ++i)
        if (std::strcmp(names[i], name) == 0) return static_cast<int>(i);
    return none;
}

// The position is the intrinsic's number: fromName returns it, and lookup uses it both as an index
// here and in a switch over the Intrinsic constants. Reordering the names means renumbering those
// constants.
char const* const kIntrinsicNames[] = {"abs", "sqrt", "min", "max", "floor", "ceil"};
// Ordered like the AlgorithmIntrinsic constants, for the same reason.
char const* const kAlgorithmNames[] = {"sort", "cumsum", "memcpy", "memset"};

}  // namespace

// ---------------------------------------------------------------- parameters

Var* Fcn::inputVar(unsigned i) const {
    if (i >= numInputs()) client_assertion_failed(kSrc, __LINE__, "i < numInputs()");
    return fInputs[i];
}

Var* Fcn::outputVar(unsigned i) const {
    if (i >= numOutputs()) client_assertion_failed(kSrc, __LINE__, "i < numOutputs()");
    return fOutputs[i];
}

Type* Fcn::inputType(unsigned i) const { return inputVar(i)->type(); }
Type* Fcn::outputType(unsigned i) const { return outputVar(i)->type(); }

// Void stands for several outputs as well as for none, so check numOutputs before taking void to
// mean that nothing is returned.
Type* Fcn::resultType() const { return numOutputs() == 1 ? fOutputs[0]->type() : cg_ctx_type(context(), CG_VOID); }

void cg_fcn_called_in_qsc(Fcn* fcn) {
    if (!fcn) client_assertion_failed(kSrc, __LINE__, "fcn != 0");
    fcn->fCalledInQsc = true;
}

// ---------------------------------------------------------------- effects

void EffectTools::set(Fcn* fcn, FcnEffect e, int status) {
    if (!fcn) client_assertion_failed(kSrc, __LINE__, "fcn != 0");
    // Checked before the status is narrowed to a byte, so an odd value is reported and not cut
    // down to something that looks valid.
    if (status != EFFECT_UNKNOWN && status != EFFECT_NONE && status != EFFECT_POSSIBLE && status != EFFECT_CERTAIN)
        client_assertion_failed(kSrc, __LINE__, "unknown effect status");
    fcn->fEffects[static_cast<unsigned>(e)] = static_cast<uint8_t>(status);
}

void EffectTools::markAllEffects(Fcn* fcn, int status) {
    for (unsigned e = 0; e < kNumFcnEffects; ++e) set(fcn, static_cast<FcnEffect>(e), status);
}

void EffectTools::setReadsGlobalData(Fcn* fcn, int status) { set(fcn, FcnEffect::ReadsGlobalData, status); }
void EffectTools::setWritesGlobalData(Fcn* fcn, int status) { set(fcn, FcnEffect::WritesGlobalData, status); }
void EffectTools::setBreakpointEffect(Fcn* fcn, int status) { set(fcn, FcnEffect::Breakpoint, status); }
void EffectTools::setWritesThroughArgs(Fcn* fcn, int status) { set(fcn, FcnEffect::WritesThroughArgs, status); }

// Answers false only when every effect is known not to happen. A single unknown, possible or
// certain effect is enough for true, and the scan stops there.
bool EffectTools::isStateful(Fcn const* fcn) {
    if (!fcn) client_assertion_failed(kSrc, __LINE__, "fcn != 0");
    for (unsigned e = 0; e < kNumFcnEffects; ++e) {
        int s = fcn->effectStatus(static_cast<FcnEffect>(e));
        // unknown is not known to be harmless; the may-happen bit covers
        // possible and certain effects
        if (s == EFFECT_UNKNOWN || (s & (EFFECT_POSSIBLE ^ EFFECT_NONE))) return true;
    }
    return false;
}

// ---------------------------------------------------------------- declared functions

Fcn* ConstFactory::externFcn(char const* name, Type* const* argTypes, String* const* argNames, unsigned numArgs,
                             Type* const* resultTypes, String* const* resultNames, unsigned numResults) {
    return declareFcn(name, argTypes, argNames, numArgs, resultTypes, resultNames, numResults, true);
}

Fcn* ConstFactory::createPrototype(String* name, Type* const* argTypes, String* const* argNames, unsigned numArgs,
                                   Type* const* resultTypes, String* const* resultNames, unsigned numResults) {
    // A null String is turned into a null name, which declareFcn then rejects with its own
    // message.
    return declareFcn(name ? name->text() : nullptr, argTypes, argNames, numArgs, resultTypes, resultNames,
                      numResults, false);
}

// Declares a function in the factory's scope or returns the one already declared there with the
// same types. Void results are dropped on the way, so positions in resultTypes and among the
// outputs can differ; j counts the former and k the latter.
Fcn* ConstFactory::declareFcn(char const* name, Type* const* argTypes, String* const* argNames, unsigned numArgs,
                              Type* const* resultTypes, String* const* resultNames, unsigned numResults,
                              bool isExtern) {
    if (!name || !*name) client_assertion_failed(kSrc, __LINE__, "a declared function needs a name");
    if (!fScope) client_assertion_failed(kSrc, __LINE__, "scope != 0");
    checkTypes(argTypes, numArgs, "every argument type must be given");
    checkTypes(resultTypes, numResults, "every result type must be given");
    // The results int32 and void count as one output, which is the number to compare with an
    // earlier declaration.
    unsigned numOutputs = 0;
    for (unsigned j = 0; j < numResults; ++j)
        if (!isVoid(resultTypes[j])) ++numOutputs;

    // Only this scope is searched, so the same name in an enclosing scope is no conflict.
    if (Symbol* s = fScope->lookupLocal(fCtx->internString(name))) {
        Fcn* f = Fcn::cast(s->constant());
        // A symbol that is not a function leaves f null and ends in the conflict message.
        bool same = f && f->numInputs() == numArgs && f->numOutputs() == numOutputs;
        for (unsigned i = 0; same && i < numArgs; ++i) same = f->inputType(i) == argTypes[i];
        // k moves on only at a result that is not void. For the results void and int32, the int32
        // at j = 1 is compared with output 0.
        for (unsigned j = 0, k = 0; same && j < numResults; ++j)
            if (!isVoid(resultTypes[j])) same = f->outputType(k++) == resultTypes[j];
        // Argument names and isExtern take no part in the comparison; the existing function is
        // returned as it was first declared.
        if (same) return f;
        client_assertion_failed(kSrc, __LINE__, ("conflicting declaration of '" + std::string(name) + "'").c_str());
    }

    Fcn* f = cg_fcn_create_start2(fScope, name);
    for (unsigned i = 0; i < numArgs; ++i) {
        std::string n = argNames && argNames[i] ? argNames[i]->text() : "in" + std::to_string(i + 1);
        cg_fcn_create_add_input(f, n.c_str(), argTypes[i]);
    }
    for (unsigned j = 0, k = 0; j < numResults; ++j) {
        if (isVoid(resultTypes[j])) continue;
        // Advanced before the name is built, so default names start at "out1" and leave no gap for
        // a void result.
        ++k;
        std::string n = resultNames && resultNames[j] ? resultNames[j]->text() : "out" + std::to_string(k);
        cg_fcn_create_add_output(f, n.c_str(), resultTypes[j]);
    }
    f->fExtern = isExtern;
    cg_fcn_create_end(f, false);
    return f;
}

// ---------------------------------------------------------------- intrinsics

int Intrinsic::fromName(char const* name) { return numberOf(kIntrinsicNames, name, NONE); }
int Intrinsic::fromName(String const* name) { return fromName(name ? name->text() : nullptr); }

// Finds the intrinsic by number, checks the types, then gets the shared function from provide.
// Null means an unknown number or types that don't fit; a null type in the list is an assertion
// instead.
Fcn* IntrinsicFcn::lookup(CG_Ctx* ctx, int intrinsic, Type* const* argTypes, unsigned numArgs,
                          Type* const* resultTypes, unsigned numResults, MathModes const* modes, FcnLookupInfo* info) {
    if (!ctx) client_assertion_failed(kSrc, __LINE__, "ctx != 0");
    checkTypes(argTypes, numArgs, "every argument type must be given");
    bool known = intrinsic >= 0 && intrinsic < static_cast<int>(sizeof kIntrinsicNames / sizeof *kIntrinsicNames);
    setKnown(info, known);
    // Has to come before the switch and the table access, which both take the number as valid.
    if (!known) return nullptr;

    bool fits;
    switch (intrinsic) {
        // ABS takes integers, floats and fixed-point types, while SQRT, FLOOR and CEIL take floats
        // alone.
        case Intrinsic::ABS: fits = numArgs == 1 && isNumber(argTypes[0]); break;
        case Intrinsic::SQRT:
        case Intrinsic::FLOOR:
        case Intrinsic::CEIL: fits = numArgs == 1 && isFloat(argTypes[0]); break;
        // Covers MIN and MAX, which need two numbers of the identical type. A new intrinsic
        // without a case of its own would be held to this rule.
        default: fits = numArgs == 2 && isNumber(argTypes[0]) && argTypes[0] == argTypes[1]; break;
    }
    // The result type is that of the first argument. The test on fits comes first, as it
    // guarantees that there is a first argument.
    if (!fits || !resultIs(resultTypes, numResults, argTypes[0])) return nullptr;

    char const* name = kIntrinsicNames[intrinsic];
    // The most negative word has no positive counterpart: in 8 bits, -128 would need 128 but the
    // largest value is 127. Saturating abs therefore gets a name of its own, and since the name is
    // in the key, a function of its own. Unsigned and float arguments keep the plain one.
    if (intrinsic == Intrinsic::ABS && modes && modes->overflow == OverflowMode::Saturate && isSignedWord(argTypes[0]))
        name = "abs_sat";
    // The prefixes FI, FL and FT keep intrinsics, library algorithms and target functions apart
    // among the interned keys.
    std::string key = std::string("FI") + name + ";";
    for (unsigned i = 0; i < numArgs; ++i) keyPtr(key, argTypes[i]);
    return provide(ctx, key, Provided{ctx->intrinsicScope(), name, argTypes, numArgs, argTypes[0], false});
}

// ---------------------------------------------------------------- library algorithms

int AlgorithmIntrinsic::fromName(char const* name) { return numberOf(kAlgorithmNames, name, NONE); }
int AlgorithmIntrinsic::fromName(String const* name) { return fromName(name ? name->text() : nullptr); }

namespace {

bool isSizeTyped(int algorithm) {
    return algorithm == AlgorithmIntrinsic::MEMCPY || algorithm == AlgorithmIntrinsic::MEMSET;
}

// memcpy or memset with a byte count of type sizeType.
Fcn* sizeTypedInstance(CG_Ctx* ctx, int algorithm, Type* sizeType) {
    Type* voidPtr = ctx->pointerType(cg_ctx_type(ctx, CG_VOID), nullptr, nullptr);
    // The second argument is the source pointer for memcpy and the int32 fill value for memset.
    Type* second = algorithm == AlgorithmIntrinsic::MEMCPY ? voidPtr : cg_ctx_type(ctx, CG_INT32);
    Type* args[3] = {voidPtr, second, sizeType};
    char const* name = kAlgorithmNames[algorithm];
    std::string key = std::string("FL") + name + ";";
    // The size type is the one argument type that varies, so with the name it identifies the
    // instance.
    keyPtr(key, sizeType);
    return provide(ctx, key, Provided{ctx->libraryScope(), name, args, 3, nullptr, true});
}

}  // namespace

// Serves memcpy and memset only. For sort or cumsum it returns null but still reports the name as
// known, since those need the overload with argument types.
Fcn* LibraryFcn::lookup(CG_Ctx* ctx, int algorithm, Type* sizeType, FcnLookupInfo* info) {
    if (!ctx) client_assertion_failed(kSrc, __LINE__, "ctx != 0");
    bool known = algorithm >= 0 && algorithm < static_cast<int>(sizeof kAlgorithmNames / sizeof *kAlgorithmNames);
    setKnown(info, known);
    if (!known || !isSizeTyped(algorithm) || !isInteger(sizeType)) return nullptr;
    return sizeTypedInstance(ctx, algorithm, sizeType);
}

Fcn* LibraryFcn::lookup(CG_Ctx* ctx, int algorithm, Type* const* argTypes, unsigned numArgs, Type* const* resultTypes,
                        unsigned numResults, MathModes const*, FcnLookupInfo* info) {
    if (!ctx) client_assertion_failed(kSrc, __LINE__, "ctx != 0");
    checkTypes(argTypes, numArgs, "every argument type must be given");
    bool known = algorithm >= 0 && algorithm < static_cast<int>(sizeof kAlgorithmNames / sizeof *kAlgorithmNames);
    setKnown(info, known);
    if (!known) return nullptr;

    if (isSizeTyped(algorithm)) {
        if (numArgs != 3 || !isInteger(argTypes[2])) return nullptr;
        // A caller may leave the result out or give void; the provided function has no output.
        if (!resultFits(resultTypes, numResults, isVoid)) return nullptr;
        Fcn* f = sizeTypedInstance(ctx, algorithm, argTypes[2]);
        for (unsigned i = 0; i < 3; ++i)
            if (f->inputType(i) != argTypes[i]) return nullptr;
        return f;
    }

    // sort and cumsum of a vector
    auto* m = numArgs == 1 ? StaticMatrixType::cast(plain(argTypes[0])) : nullptr;
    if (!m || m->numDimensions() != 1) return nullptr;
    Type* element = m->base();
    // Sorting works on integers and floats, the cumulative sum on floats alone.
    bool fits = algorithm == AlgorithmIntrinsic::SORT ? isInteger(element) || isFloat(element) : isFloat(element);
    if (!fits || !resultIs(resultTypes, numResults, argTypes[0])) return nullptr;
    char const* name = kAlgorithmNames[algorithm];
    std::string key = std::string("FL") + name + ";";
    keyPtr(key, argTypes[0]);
    return provide(ctx, key, Provided{ctx->libraryScope(), name, argTypes, 1, argTypes[0], false});
}

// ---------------------------------------------------------------- target function library

namespace {

struct TflEntry {
    char const* name;
    int typeId;  // of every argument and of the result
    unsigned numArgs;
    // Becomes the name of the provided function: "sin" on CG_SINGLE is provided as "sinf".
    char const* implementation;
};

// One row per name and type. The implementation names must differ from row to row, because
// getConceptualFcn uses them alone as the key.
TflEntry const kTfl[] = {
    {"sin", CG_DOUBLE, 1, "sin"},     {"sin", CG_SINGLE, 1, "sinf"},     {"cos", CG_DOUBLE, 1, "cos"},
    {"cos", CG_SINGLE, 1, "cosf"},    {"exp", CG_DOUBLE, 1, "exp"},      {"exp", CG_SINGLE, 1, "expf"},
    {"atan2", CG_DOUBLE, 2, "atan2"}, {"atan2", CG_SINGLE, 2, "atan2f"},
};

}  // namespace

CoreTflFacade::CoreTflFacade(Cfg* cfg, MemPool* pool) : fCfg(cfg), fPool(pool) {
    if (!cfg) client_assertion_failed(kSrc, __LINE__, "cfg != 0");
    // Without a pool from the caller, the context's first pool is used; the graph was checked just
    // before, as it leads to that context.
    if (!fPool) fPool = &cfg->context()->pool0();
}

// Walks the table for a row whose name and types both match. Renamed argument and result types are
// accepted here, unlike in the intrinsic lookup.
Fcn* CoreTflFacade::getConceptualFcn(char const* name, Type* const* argTypes, unsigned numArgs,
                                     Type* const* resultTypes, unsigned numResults, int lookupMode,
                                     FcnLookupInfo* info) {
    if (lookupMode != 0) client_assertion_failed(kSrc, __LINE__, "lookupMode == 0");
    checkTypes(argTypes, numArgs, "every argument type must be given");
    setKnown(info, false);
    if (!name) return nullptr;
    CG_Ctx* ctx = fCfg->context();
    for (TflEntry const& e : kTfl) {
        if (std::strcmp(e.name, name) != 0) continue;
        // Set on the first row with this name, so it stays true when no row has fitting types.
        setKnown(info, true);
        Type* t = cg_ctx_type(ctx, e.typeId);
        bool fits = numArgs == e.numArgs && resultFits(resultTypes, numResults, [t](Type* r) { return plain(r) == t; });
        for (unsigned i = 0; fits && i < numArgs; ++i) fits = plain(argTypes[i]) == t;
        // Another row may have the right type: "sin" with a single argument fails on the CG_DOUBLE
        // row and succeeds on the next.
        if (!fits) continue;
        // The function is made with the plain type even when the caller's types are renamed, so
        // such callers share one instance. Two slots cover the largest argument count in the
        // table; a row with three arguments needs a longer array.
        Type* args[2] = {t, t};
        return provide(ctx, std::string("FT") + e.implementation,
                       Provided{ctx->tflScope(), e.implementation, args, e.numArgs, t, false});
    }
    return nullptr;
}

}  // namespace CG

CG::Scope* cg_c_tfl(CG_Ctx* ctx) {
    if (!ctx) client_assertion_failed("platform\\cg_fcn", __LINE__, "ctx != 0");
    return ctx->tflScope();
}
