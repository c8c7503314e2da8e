// Functions by name (intrinsics, library algorithms, the target function
// library), declared functions, effects, and call nodes with their printing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_functions.hpp"
#include "platform/cg_print.hpp"
#include "support/failure.hpp"

namespace {

using testhost::failureMessage;

using CG::Expr;
using CG::Fcn;
using CG::Type;
using Types = std::vector<Type*>;

// A module with g(int32 a, double b) -> (double y) and a facade on g.
class Functions : public ::testing::Test {
protected:
    // Inputs and outputs go in between start and end, since ending the creation is what gives the
    // function its type. Both ctx and module are ready here because member initializers run before
    // this body. Googletest builds a new fixture for each test, so functions and types may be
    // compared by address within one test but not across tests.
    Functions() {
        fcn = CG::cg_fcn_create_start2(module, "g");
        va = CG::cg_fcn_create_add_input(fcn, "a", int32);
        vb = CG::cg_fcn_create_add_input(fcn, "b", dbl);
        CG::cg_fcn_create_add_output(fcn, "y", dbl);
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
    }
    // The facade goes first because it was built on a function that belongs to ctx.
    ~Functions() override {
        delete f;
        cg_ctx_destroy(ctx);
    }

    // Gives a static matrix type with a single dimension of n, so vec(dbl, 3) is a vector of three
    // doubles. The size is passed by address from a local, which is enough for the length of the
    // call.
    Type* vec(Type* element, int64_t n) {
        CG::Size64 s(n);
        return f->staticMatrixT(element, &s, 1);
    }
    // An empty results list passes a count of 0, which leaves the result type open instead of
    // asking for a function without a result. A list holding a null entry has a count of 1 and
    // leaves the type open too, as the MAX case with {nullptr} shows.
    Fcn* intrinsic(int id, Types args, Types results, CG::MathModes const* modes = nullptr,
                   CG::FcnLookupInfo* info = nullptr) {
        return CG::IntrinsicFcn::lookup(ctx, id, args.data(), static_cast<unsigned>(args.size()), results.data(),
                                        static_cast<unsigned>(results.size()), modes, info);
    }
    Fcn* library(int id, Types args, Types results) {
        return CG::LibraryFcn::lookup(ctx, id, args.data(), static_cast<unsigned>(args.size()), results.data(),
                                      static_cast<unsigned>(results.size()), nullptr, nullptr);
    }
    // The facade lives only for this one lookup, while tests go on using the function it returns,
    // so the result must not depend on t. The 0 is the lookup mode, and a test below shows that
    // mode 1 is refused.
    Fcn* tfl(char const* name, Types args, Types results, CG::FcnLookupInfo* info = nullptr) {
        CG::CoreTflFacade t(f->cfg(), nullptr);
        return t.getConceptualFcn(name, args.data(), static_cast<unsigned>(args.size()), results.data(),
                                  static_cast<unsigned>(results.size()), 0, info);
    }
    // No parameter names are passed, so the printer falls back on in1, in2 and out1. The function
    // is declared in module and stays there after the local factory is gone.
    Fcn* prototype(char const* name, Types args, Types results) {
        CG::ConstFactory cf(ctx, module);
        return cf.createPrototype(ctx->internString(name), args.data(), nullptr, static_cast<unsigned>(args.size()),
                                  results.data(), nullptr, static_cast<unsigned>(results.size()));
    }
    // The declaration as the printer shows it.
    static std::string decl(Fcn* fn) { return fn ? CG::printFcn(fn) : "<none>"; }
    // The value of b.
    Expr* b() { return f->derefE(f->varE(vb)); }

    // Declaration order matters from here on: members are initialized from top to bottom, and
    // module and the types below all read ctx. Moving ctx down would make them use an
    // uninitialized pointer.
    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    Type* int16 = cg_ctx_type(ctx, CG::CG_INT16);
    Type* int32 = cg_ctx_type(ctx, CG::CG_INT32);
    Type* uint8 = cg_ctx_type(ctx, CG::CG_UINT8);
    Type* dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
    Type* sgl = cg_ctx_type(ctx, CG::CG_SINGLE);
    Type* boolean = cg_ctx_type(ctx, CG::CG_BOOLEAN);
    Type* voidT = cg_ctx_type(ctx, CG::CG_VOID);
    Fcn* fcn = nullptr;
    CG::Var* va = nullptr;
    CG::Var* vb = nullptr;
    CG::SimpleConstructionFacade* f = nullptr;
};

// ---------------------------------------------------------------- names

TEST_F(Functions, NamesGiveTheirNumbersAndOthersTheNoneNumber) {
    // Each name has an expected number in both tables. A name of one table must give NONE in the
    // other, and "sin" gives NONE in both because it is found through the target function library
    // instead.
    struct Case {
        char const* name;
        int intrinsic;
        int algorithm;
    };
    using I = CG::Intrinsic;
    using A = CG::AlgorithmIntrinsic;
    // "Abs" next to "abs" pins down that the match is case sensitive.
    Case const cases[] = {
        {"abs", I::ABS, A::NONE},     {"sqrt", I::SQRT, A::NONE},     {"min", I::MIN, A::NONE},
        {"max", I::MAX, A::NONE},     {"floor", I::FLOOR, A::NONE},   {"ceil", I::CEIL, A::NONE},
        {"sort", I::NONE, A::SORT},   {"cumsum", I::NONE, A::CUMSUM}, {"memcpy", I::NONE, A::MEMCPY},
        {"memset", I::NONE, A::MEMSET}, {"sin", I::NONE, A::NONE},    {"Abs", I::NONE, A::NONE},
        {"", I::NONE, A::NONE},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(I::fromName(c.name), c.intrinsic) << c.name;
        // The overload for interned strings must agree with the one for plain characters.
        EXPECT_EQ(I::fromName(ctx->internString(c.name)), c.intrinsic) << c.name;
        EXPECT_EQ(A::fromName(c.name), c.algorithm) << c.name;
    }
    // The cast picks the overload, since a bare nullptr would fit both pointer types. The expected
    // values are written as numbers, so a change in what is returned for null shows up here even
    // if the named constants move along with it.
    EXPECT_EQ(I::fromName(static_cast<char const*>(nullptr)), 44);
    EXPECT_EQ(A::fromName(static_cast<CG::String const*>(nullptr)), 86);
}

// ---------------------------------------------------------------- intrinsics

TEST_F(Functions, IntrinsicsMatchTheirArgumentAndResultTypes) {
    using I = CG::Intrinsic;
    // An empty results list leaves the result open, so only the arguments decide the match.
    struct Case {
        int id;
        Types args;
        Types results;
        char const* declaration;  // null: no match
    };
    // Types must match exactly and nothing is converted: MAX of a double and an int32 finds no
    // function, nor does ABS of a double with a single result. When the result is left open it
    // follows the argument, so ABS of int16 declares an int16 out1. A void result is a mismatch
    // here, because an intrinsic does return a value.
    Case const cases[] = {
        {I::ABS, {dbl}, {dbl}, "function abs(double in1) -> (double out1);\n"},
        {I::ABS, {int16}, {}, "function abs(int16 in1) -> (int16 out1);\n"},
        {I::ABS, {boolean}, {boolean}, nullptr},
        {I::ABS, {dbl}, {sgl}, nullptr},
        {I::ABS, {dbl}, {voidT}, nullptr},
        {I::ABS, {dbl, dbl}, {dbl}, nullptr},
        {I::ABS, {vec(dbl, 3)}, {}, nullptr},
        {I::SQRT, {sgl}, {sgl}, "function sqrt(single in1) -> (single out1);\n"},
        {I::SQRT, {int32}, {int32}, nullptr},
        {I::CEIL, {dbl}, {dbl}, "function ceil(double in1) -> (double out1);\n"},
        {I::MIN, {int32, int32}, {int32}, "function min(int32 in1, int32 in2) -> (int32 out1);\n"},
        {I::MAX, {dbl, dbl}, {nullptr}, "function max(double in1, double in2) -> (double out1);\n"},
        {I::MAX, {dbl, int32}, {dbl}, nullptr},
        {I::MIN, {dbl}, {dbl}, nullptr},
        {I::MIN, {dbl, dbl}, {dbl, dbl}, nullptr},
        {17, {dbl}, {dbl}, nullptr},  // an IR intrinsic this table does not implement
    };
    for (Case const& c : cases) {
        Fcn* fn = intrinsic(c.id, c.args, c.results);
        SCOPED_TRACE(testing::Message() << "intrinsic " << c.id << " with " << c.args.size() << " arguments");
        if (!c.declaration) {
            EXPECT_EQ(fn, nullptr) << decl(fn);
            continue;
        }
        // The fatal form is needed because the lines below dereference fn. It leaves the whole
        // test, so later cases do not run after a failure here.
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(decl(fn), c.declaration);
        // Intrinsics belong to a scope of the context, not to the module that asks for them, and
        // they have no graph because there is no body to hold.
        EXPECT_EQ(fn->scope(), ctx->intrinsicScope());
        EXPECT_EQ(fn->cfg(), nullptr);
        EXPECT_FALSE(CG::EffectTools::isStateful(fn));
        // A second lookup with the same signature must return the same object. Other tests rely on
        // this when they compare functions by address.
        EXPECT_EQ(intrinsic(c.id, c.args, c.results), fn) << "asked again";
    }
}

// The absolute value of the lowest int16, -32768, would be 32768, one more than the highest value
// 32767. That is why the overflow mode matters for signed words, and why two different functions
// stand behind the one intrinsic number.
TEST_F(Functions, SaturationSelectsTheSaturatingAbsOfSignedWordsOnly) {
    CG::MathModes sat;
    sat.overflow = CG::OverflowMode::Saturate;
    CG::MathModes wrap;
    wrap.overflow = CG::OverflowMode::Wrap;

    Fcn* plain = intrinsic(CG::Intrinsic::ABS, {int16}, {int16}, &wrap);
    Fcn* saturating = intrinsic(CG::Intrinsic::ABS, {int16}, {int16}, &sat);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(saturating, nullptr);
    EXPECT_STREQ(cg_string_toascii(plain->name()), "abs");
    EXPECT_STREQ(cg_string_toascii(saturating->name()), "abs_sat");
    // With no modes given, the lookup yields the same function as with wrapping overflow.
    EXPECT_EQ(intrinsic(CG::Intrinsic::ABS, {int16}, {int16}), plain);

    // nothing to saturate for unsigned words, floating types or min and max
    EXPECT_EQ(intrinsic(CG::Intrinsic::ABS, {uint8}, {}, &sat), intrinsic(CG::Intrinsic::ABS, {uint8}, {}));
    // Comparing the two lookups by address proves that the mode is ignored, not merely that both
    // results look alike when printed.
    EXPECT_EQ(intrinsic(CG::Intrinsic::ABS, {dbl}, {}, &sat), intrinsic(CG::Intrinsic::ABS, {dbl}, {}));
    EXPECT_EQ(intrinsic(CG::Intrinsic::MIN, {int16, int16}, {}, &sat),
              intrinsic(CG::Intrinsic::MIN, {int16, int16}, {}));
}

// A failed lookup returns null for two reasons, and info tells them apart: the name exists but has
// no version for these types, or the name is not known at all. The same info serves four lookups
// in a row and alternates between true and false, so each lookup has to write the flag anew.
TEST_F(Functions, LookupInfoTellsAKnownNameFromAnUnknownOne) {
    CG::FcnLookupInfo info;
    EXPECT_EQ(intrinsic(CG::Intrinsic::SQRT, {int32}, {}, nullptr, &info), nullptr);
    EXPECT_TRUE(info.nameKnown);
    EXPECT_EQ(intrinsic(17, {dbl}, {}, nullptr, &info), nullptr);
    EXPECT_FALSE(info.nameKnown);
    EXPECT_EQ(tfl("sin", {int32}, {}, &info), nullptr);
    EXPECT_TRUE(info.nameKnown);
    EXPECT_EQ(tfl("tan", {dbl}, {}, &info), nullptr);
    EXPECT_FALSE(info.nameKnown);
}

// ---------------------------------------------------------------- library

TEST_F(Functions, SizeTypedAlgorithmsByTheTypeOfTheirCount) {
    // This overload takes just the type of the count and fills in the rest of the signature
    // itself.
    Fcn* copy = CG::LibraryFcn::lookup(ctx, CG::AlgorithmIntrinsic::MEMCPY, int32, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(decl(copy), "function memcpy(void* in1, void* in2, int32 in3);\n");
    EXPECT_EQ(copy->scope(), ctx->libraryScope());
    Fcn* set = CG::LibraryFcn::lookup(ctx, CG::AlgorithmIntrinsic::MEMSET, uint8, nullptr);
    // Only the last parameter follows the requested type: with uint8 the count becomes uint8,
    // while the fill value stays int32.
    EXPECT_EQ(decl(set), "function memset(void* in1, int32 in2, uint8 in3);\n");
    // they write through their destination, so a call of them must stay
    EXPECT_TRUE(CG::EffectTools::isStateful(copy));
    // The effect is recorded as certain for memory reached through the arguments and as none for
    // global data, so the two kinds are kept apart.
    EXPECT_EQ(copy->effectStatus(CG::FcnEffect::WritesThroughArgs), CG::EFFECT_CERTAIN);
    EXPECT_EQ(copy->effectStatus(CG::FcnEffect::WritesGlobalData), CG::EFFECT_NONE);

    // A double cannot serve as a count, and SORT has no count parameter, so neither can be found
    // by a count type alone.
    EXPECT_EQ(CG::LibraryFcn::lookup(ctx, CG::AlgorithmIntrinsic::MEMCPY, dbl, nullptr), nullptr);
    EXPECT_EQ(CG::LibraryFcn::lookup(ctx, CG::AlgorithmIntrinsic::SORT, int32, nullptr), nullptr);
    EXPECT_EQ(CG::LibraryFcn::lookup(ctx, 40, int32, nullptr), nullptr);

    // the full signature finds the same instance
    Type* voidPtr = f->pointerT(voidT);
    // A void result and an empty result list mean the same here, as the function has no output.
    // Asking for an int32 result below finds nothing.
    EXPECT_EQ(library(CG::AlgorithmIntrinsic::MEMCPY, {voidPtr, voidPtr, int32}, {voidT}), copy);
    EXPECT_EQ(library(CG::AlgorithmIntrinsic::MEMCPY, {voidPtr, voidPtr, int32}, {}), copy);
    EXPECT_EQ(library(CG::AlgorithmIntrinsic::MEMCPY, {voidPtr, voidPtr, int32}, {int32}), nullptr);
    // A double* is not taken for a void*, although C would convert it. The caller has to cast its
    // arguments first, or the lookup fails.
    EXPECT_EQ(library(CG::AlgorithmIntrinsic::MEMCPY, {f->pointerT(dbl), voidPtr, int32}, {}), nullptr);
    EXPECT_EQ(library(CG::AlgorithmIntrinsic::MEMSET, {voidPtr, voidPtr, int32}, {}), nullptr);
}

// These algorithms have no size-typed form, so the vector type itself has to be part of the
// lookup, and the result has the same type as the input.
TEST_F(Functions, VectorAlgorithmsByTheirFullSignature) {
    Type* v5 = vec(dbl, 5);
    Type* i5 = vec(int32, 5);
    Fcn* sorted = library(CG::AlgorithmIntrinsic::SORT, {v5}, {v5});
    ASSERT_NE(sorted, nullptr);
    EXPECT_EQ(sorted->inputType(0), v5);
    EXPECT_EQ(sorted->outputType(0), v5);
    // The sorted vector comes back as a value and nothing is written through an argument, unlike
    // with memcpy, so such a call has no effect that would force it to stay.
    EXPECT_FALSE(CG::EffectTools::isStateful(sorted));
    EXPECT_NE(library(CG::AlgorithmIntrinsic::SORT, {i5}, {}), nullptr);
    EXPECT_NE(library(CG::AlgorithmIntrinsic::CUMSUM, {v5}, {v5}), nullptr);

    // Two dimensions are refused, and so are a plain scalar, a result with another element type,
    // and boolean elements.
    CG::Size64 twoByThree[2] = {CG::Size64(2), CG::Size64(3)};
    Type* m23 = f->staticMatrixT(dbl, twoByThree, 2);
    EXPECT_EQ(library(CG::AlgorithmIntrinsic::SORT, {m23}, {}), nullptr);
    EXPECT_EQ(library(CG::AlgorithmIntrinsic::SORT, {dbl}, {}), nullptr);
    EXPECT_EQ(library(CG::AlgorithmIntrinsic::SORT, {v5}, {i5}), nullptr);
    EXPECT_EQ(library(CG::AlgorithmIntrinsic::SORT, {vec(boolean, 5)}, {}), nullptr);
    // integer sums could overflow
    EXPECT_EQ(library(CG::AlgorithmIntrinsic::CUMSUM, {i5}, {}), nullptr);
}

// ---------------------------------------------------------------- target function library

TEST_F(Functions, TflGivesTheImplementationForTheArgumentTypes) {
    struct Case {
        char const* name;
        Types args;
        Types results;
        char const* implementation;  // null: no match
    };
    // A renamed double must be treated as the double beneath it, so lookups have to look through
    // the new name before comparing types.
    Type* real = ctx->renamedType(dbl, ctx->internString("real_T"), module);
    // The name asked for is the mathematical one, and the argument type picks the implementation:
    // "sin" gives sin for double and sinf for single. Mixed arguments, as in atan2 of a double and
    // a single, match neither version. A null name gives no match instead of a failure.
    Case const cases[] = {
        {"sin", {dbl}, {dbl}, "sin"},
        {"sin", {sgl}, {sgl}, "sinf"},
        {"sin", {real}, {real}, "sin"},
        {"cos", {sgl}, {}, "cosf"},
        {"exp", {dbl}, {nullptr}, "exp"},
        {"atan2", {sgl, sgl}, {sgl}, "atan2f"},
        {"sin", {int32}, {int32}, nullptr},
        {"sin", {dbl}, {sgl}, nullptr},
        {"sin", {dbl}, {dbl, dbl}, nullptr},
        {"atan2", {dbl, sgl}, {dbl}, nullptr},
        {"atan2", {dbl}, {dbl}, nullptr},
        {"abs", {dbl}, {dbl}, nullptr},
        {nullptr, {dbl}, {dbl}, nullptr},
    };
    for (Case const& c : cases) {
        Fcn* fn = tfl(c.name, c.args, c.results);
        SCOPED_TRACE(c.name ? c.name : "(null)");
        if (!c.implementation) {
            EXPECT_EQ(fn, nullptr) << decl(fn);
            continue;
        }
        ASSERT_NE(fn, nullptr);
        EXPECT_STREQ(cg_string_toascii(fn->name()), c.implementation);
        // The functions found sit in the scope of the library itself, so they are neither in the
        // module nor among the intrinsics.
        EXPECT_EQ(fn->scope(), cg_c_tfl(ctx));
        EXPECT_EQ(fn->numInputs(), c.args.size());
        EXPECT_FALSE(CG::EffectTools::isStateful(fn));
    }
    // Both spellings of the type lead to one object, so code that compares callees by address sees
    // no difference between them.
    EXPECT_EQ(tfl("sin", {real}, {}), tfl("sin", {dbl}, {}));
    EXPECT_EQ(decl(tfl("atan2", {dbl, dbl}, {})), "function atan2(double in1, double in2) -> (double out1);\n");
}

TEST_F(Functions, TflRefusesOtherLookupModesAndAMissingGraph) {
    CG::CoreTflFacade t(f->cfg(), nullptr);
    // With null as its second argument, the facade works in the context's own pool.
    EXPECT_EQ(t.pool(), &ctx->pool0());
    Type* args[1] = {dbl};
    // A failed check reports the text of its condition, so the expected strings here must change
    // together with the conditions.
    EXPECT_EQ(failureMessage([&] { t.getConceptualFcn("sin", args, 1, nullptr, 0, 1, nullptr); }), "lookupMode == 0");
    EXPECT_EQ(failureMessage([] { CG::CoreTflFacade(nullptr, nullptr); }), "cfg != 0");
}

// ---------------------------------------------------------------- effects

TEST_F(Functions, EffectsDecideWhetherAFunctionIsStateful) {
    // nothing is known of a function nobody described
    EXPECT_TRUE(CG::EffectTools::isStateful(fcn));
    // Every effect is cleared first, so that in the loop below a single effect at a time decides
    // the answer.
    CG::EffectTools::markAllEffects(fcn, CG::EFFECT_NONE);
    EXPECT_FALSE(CG::EffectTools::isStateful(fcn));

    using Setter = void (*)(Fcn*, int);
    struct Case {
        Setter set;
        CG::FcnEffect effect;
    };
    Case const cases[] = {
        {CG::EffectTools::setReadsGlobalData, CG::FcnEffect::ReadsGlobalData},
        {CG::EffectTools::setWritesGlobalData, CG::FcnEffect::WritesGlobalData},
        {CG::EffectTools::setBreakpointEffect, CG::FcnEffect::Breakpoint},
        {CG::EffectTools::setWritesThroughArgs, CG::FcnEffect::WritesThroughArgs},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.effect));
        // Any status other than none makes the function stateful, even when the effect is merely
        // possible or unknown. A call may be dropped or moved only if the absence of effects is
        // established.
        for (int status : {CG::EFFECT_POSSIBLE, CG::EFFECT_CERTAIN, CG::EFFECT_UNKNOWN}) {
            c.set(fcn, status);
            EXPECT_EQ(fcn->effectStatus(c.effect), status);
            EXPECT_TRUE(CG::EffectTools::isStateful(fcn)) << status;
        }
        // Clearing the effect again brings the function back to stateless, which the next case
        // needs as its starting point.
        c.set(fcn, CG::EFFECT_NONE);
        EXPECT_FALSE(CG::EffectTools::isStateful(fcn));
    }

    CG::EffectTools::setBreakpointEffect(fcn, 7);
    // Marking all effects replaces what was set one by one: the breakpoint status 7 from the line
    // before is gone, and the function is stateless again.
    CG::EffectTools::markAllEffects(fcn, 1);
    EXPECT_FALSE(CG::EffectTools::isStateful(fcn));

    EXPECT_EQ(failureMessage([&] { CG::EffectTools::setReadsGlobalData(fcn, 5); }), "unknown effect status");
    EXPECT_EQ(failureMessage([&] { CG::EffectTools::markAllEffects(fcn, 8); }), "unknown effect status");
    // The status is checked before it is stored, so the refused values 5 and 8 have left the
    // earlier one in place.
    EXPECT_EQ(fcn->effectStatus(CG::FcnEffect::ReadsGlobalData), CG::EFFECT_NONE);
    EXPECT_EQ(failureMessage([] { CG::EffectTools::markAllEffects(nullptr, 1); }), "fcn != 0");
    EXPECT_EQ(failureMessage([] { CG::EffectTools::isStateful(nullptr); }), "fcn != 0");
}

// ---------------------------------------------------------------- declared functions

TEST_F(Functions, PrototypesAreDeclaredInTheFactoryScopeWithoutABody) {
    Fcn* p = prototype("ext_filter", {dbl, f->pointerT(int32)}, {dbl});
    EXPECT_EQ(decl(p), "function ext_filter(double in1, int32* in2) -> (double out1);\n");
    EXPECT_EQ(p->scope(), module);
    EXPECT_EQ(p->cfg(), nullptr);
    EXPECT_FALSE(p->isExtern());
    // The declaration is bound by name in the scope itself, which is how a second declaration of
    // the same name finds the first.
    EXPECT_EQ(CG::cg_const(module->lookupLocal(ctx->internString("ext_filter"))), p);
    // Equal signatures share one function type, so comparing addresses is enough. The temporary
    // vector lives until the end of the full expression, so the pointer to its data stays valid
    // during the call.
    EXPECT_EQ(p->fcnType(), ctx->functionType(dbl, std::vector<Type*>{dbl, f->pointerT(int32)}.data(), 2));

    // a void result is no output
    Fcn* q = prototype("ext_reset", {}, {voidT});
    EXPECT_EQ(decl(q), "function ext_reset();\n");
    // The result type is still void even though the function has no output, so callers need not
    // handle a null type.
    EXPECT_EQ(q->resultType(), voidT);

    // declaring again: the same function for the same signature only
    EXPECT_EQ(prototype("ext_filter", {dbl, f->pointerT(int32)}, {dbl}), p);
    // A different number of arguments conflicts, and so does a different result type with equal
    // arguments. The name alone identifies the function, so there is no overloading within a
    // scope.
    EXPECT_EQ(failureMessage([&] { prototype("ext_filter", {dbl}, {dbl}); }), "conflicting declaration of 'ext_filter'");
    EXPECT_EQ(failureMessage([&] { prototype("ext_filter", {dbl, f->pointerT(int32)}, {sgl}); }),
              "conflicting declaration of 'ext_filter'");
    EXPECT_EQ(failureMessage([&] { prototype("ext_reset", {}, {dbl}); }), "conflicting declaration of 'ext_reset'");
    EXPECT_EQ(failureMessage([&] { prototype("g", {}, {}); }), "conflicting declaration of 'g'");
    // A matching prototype also returns a function that was created with a graph. Only the types
    // count: g calls its parameters a, b and y, while the prototype gives no names at all.
    EXPECT_EQ(prototype("g", {int32, dbl}, {dbl}), fcn);
}

TEST_F(Functions, ExternFunctionsKeepTheGivenParameterNames) {
    CG::ConstFactory cf(ctx, module);
    Type* args[2] = {int32, dbl};
    // A null entry leaves just that parameter unnamed. It gets the default name for its position
    // counted from one, so the second argument prints as in2.
    CG::String* argNames[2] = {ctx->internString("count"), nullptr};
    Type* results[1] = {sgl};
    CG::String* resultNames[1] = {ctx->internString("gain")};
    Fcn* e = cf.externFcn("lut_gain", args, argNames, 2, results, resultNames, 1);
    EXPECT_EQ(decl(e), "function lut_gain(int32 count, double in2) -> (single gain);\n");
    EXPECT_TRUE(e->isExtern());
    EXPECT_FALSE(e->isCalledInQsc());
    // This mark is separate from being extern and stays off until it is set explicitly.
    CG::cg_fcn_called_in_qsc(e);
    EXPECT_TRUE(e->isCalledInQsc());

    EXPECT_EQ(failureMessage([&] { cf.externFcn("", args, nullptr, 2, results, nullptr, 1); }),
              "a declared function needs a name");
    EXPECT_EQ(failureMessage([&] { cf.createPrototype(nullptr, args, nullptr, 2, results, nullptr, 1); }),
              "a declared function needs a name");
    Type* missing[2] = {int32, nullptr};
    EXPECT_EQ(failureMessage([&] { cf.externFcn("h", missing, nullptr, 2, results, nullptr, 1); }),
              "every argument type must be given");
    // The refused declaration must leave nothing behind, otherwise a later correct declaration of
    // h would meet a half-made one.
    EXPECT_EQ(module->lookupLocal(ctx->internString("h")), nullptr);
    EXPECT_EQ(failureMessage([&] { CG::ConstFactory(ctx, nullptr).externFcn("h", args, nullptr, 2, results, nullptr, 1); }),
              "scope != 0");
    EXPECT_EQ(failureMessage([] { CG::cg_fcn_called_in_qsc(nullptr); }), "fcn != 0");
}

TEST_F(Functions, ParametersByPositionAreChecked) {
    EXPECT_EQ(fcn->inputVar(1), vb);
    EXPECT_EQ(fcn->inputType(0), int32);
    EXPECT_EQ(fcn->outputType(0), dbl);
    EXPECT_EQ(fcn->resultType(), dbl);
    // Positions count from zero, so with two inputs the first bad index is 2, and with one output
    // it is 1.
    EXPECT_EQ(failureMessage([&] { fcn->inputVar(2); }), "i < numInputs()");
    EXPECT_EQ(failureMessage([&] { fcn->outputType(1); }), "i < numOutputs()");

    // the type a function gets when its creation ends
    CG::FunctionType* t = fcn->fcnType();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->returnType(), dbl);
    ASSERT_EQ(t->numArgs(), 2u);
    EXPECT_EQ(t->arg(0), int32);
    EXPECT_EQ(t->arg(1), dbl);
    Fcn* two = CG::cg_fcn_create_start2(module, "two");
    // Until creation ends there is no function type, so code that reads it has to allow for null.
    EXPECT_EQ(two->fcnType(), nullptr);
    CG::cg_fcn_create_add_output(two, "p", dbl);
    CG::cg_fcn_create_add_output(two, "q", dbl);
    CG::cg_fcn_create_end(two);
    // One return type cannot describe two outputs, so the type says void and the outputs have to
    // be read from the function itself.
    EXPECT_EQ(two->fcnType()->returnType(), voidT);
}

// ---------------------------------------------------------------- calls

TEST_F(Functions, CallsHaveTheCalleeOnPortZeroAndPrintByName) {
    Fcn* mx = intrinsic(CG::Intrinsic::MAX, {dbl, dbl}, {dbl});
    Expr* sum = f->binaryE(CG::OP::ADD, b(), b(), dbl);
    Expr* args[2] = {b(), sum};
    CG::CallExpr* c = f->callE(mx, args, 2, true);
    EXPECT_EQ(c->op(), CG::OP::CALL);
    EXPECT_EQ(c->type(), dbl);
    EXPECT_EQ(c->calleeFcnOrNull(), mx);
    // The inputs of a call are its arguments without the callee, so argument i sits on port i + 1.
    // Here sum is input 1, but the link from sum back to the call names port 2. Mixing up the two
    // countings would hit the wrong operand.
    EXPECT_EQ(c->numInputs(), 2u);
    EXPECT_EQ(c->input(1), sum);
    // An index past the last argument gives null here, whereas the parameters of a function fail a
    // check when asked for a bad position.
    EXPECT_EQ(c->input(2), nullptr);
    EXPECT_EQ(CG::Node::outData(sum), c);
    EXPECT_EQ(CG::Node::outDataDstIndex(sum), 2u);
    EXPECT_TRUE(CG::AbstractCallExpr::isa(c));
    EXPECT_EQ(CG::MultiOutputCallExpr::cast(c), nullptr);
    EXPECT_FALSE(c->isElementwise());
    // The comma already separates the arguments, so the sum needs no parentheses of its own.
    EXPECT_EQ(CG::printExpr(c), "max(b, b + b)");

    // nested calls and calls among operators
    Expr* inner[2] = {b(), f->constE(f->constFactory().quasiNumericBits(dbl, 0))};
    Expr* outer[2] = {f->callE(mx, inner, 2, true), b()};
    // A call binds tighter than any binary operator, so it prints bare as the left side of the
    // product.
    Expr* scaled = f->binaryE(CG::OP::MUL, f->callE(mx, outer, 2, true), b(), dbl);
    EXPECT_EQ(CG::printExpr(scaled), "max(max(b, 0.0), b) * b");

    // untyped, the type checker gives the result type, whatever the
    // arguments' types are
    Expr* again[2] = {f->nodeFactory().unaryExpr(CG::OP::NEGATE, b(), nullptr), b()};
    // With false as the last argument the node keeps a null type. The type checker can still work
    // it out from the callee's output, even though the negated argument has no type either.
    CG::CallExpr* u = f->callE(mx, again, 2, false);
    EXPECT_EQ(u->type(), nullptr);
    EXPECT_EQ(f->typeChecker()->expectedType(u), dbl);

    // a call of a function without output is of the void type, as a statement
    Fcn* reset = prototype("reset", {}, {voidT});
    // A null argument array is fine as long as the count is 0. With a count above 0 the node
    // factory refuses it, as tested below.
    CG::CallExpr* r = f->callE(reset, nullptr, 0, true);
    EXPECT_EQ(r->type(), voidT);
    EXPECT_EQ(CG::printStmt(f->exprS(r)), "reset();\n");
}

TEST_F(Functions, CallsRefuseWhatTheFunctionCannotTake) {
    Fcn* mx = intrinsic(CG::Intrinsic::MAX, {dbl, dbl}, {dbl});
    Expr* one[1] = {b()};
    EXPECT_EQ(failureMessage([&] { f->callE(mx, one, 1, true); }),
              "the number of arguments differs from the function's inputs");
    // The count is checked before any argument is attached, so after a refusal the node has no
    // user and can go into another call.
    EXPECT_EQ(CG::Node::outData(one[0]), nullptr);
    EXPECT_EQ(failureMessage([&] { f->callE(nullptr, one, 1, true); }), "fcn != 0");
    Expr* withHole[2] = {b(), nullptr};
    EXPECT_EQ(failureMessage([&] { f->callE(mx, withHole, 2, true); }), "every argument of a call must be given");

    Fcn* two = CG::cg_fcn_create_start2(module, "two");
    CG::cg_fcn_create_add_output(two, "p", dbl);
    CG::cg_fcn_create_add_output(two, "q", dbl);
    CG::cg_fcn_create_end(two, false);
    // A plain call has one value at most, so a function with two outputs needs the multi-output
    // form.
    EXPECT_EQ(failureMessage([&] { f->callE(two, nullptr, 0, true); }), "fcn->numOutputs() <= 1");
    EXPECT_EQ(failureMessage([&] { f->nodeFactory().callExpr(nullptr, nullptr, 0, nullptr); }), "callee != 0");
    // a count of arguments without the arguments
    CG::NodeFactory& nf = f->nodeFactory();
    Expr* callee = nf.constExpr(mx);
    EXPECT_EQ(failureMessage([&] { nf.callExpr(callee, nullptr, 2, dbl); }), "args != 0");
    // A missing input array and a missing output array both report the same condition text, so the
    // message does not tell which one was absent.
    EXPECT_EQ(failureMessage([&] { nf.multiOutputCallExpr(callee, nullptr, 2, one, 1, 0); }), "args != 0");
    EXPECT_EQ(failureMessage([&] { nf.multiOutputCallExpr(callee, one, 1, nullptr, 1, 0); }), "args != 0");
    // The same callee and argument were offered to several failing calls. Both must still be
    // without a user, which shows that no refusal happened halfway through building a node.
    EXPECT_EQ(CG::Node::outData(callee), nullptr);
    EXPECT_EQ(CG::Node::outData(one[0]), nullptr);
}

TEST_F(Functions, MultiOutputCallsTakeInputsThenOutputs) {
    Fcn* split = prototype("split", {dbl}, {dbl, int32});
    ASSERT_EQ(split->numOutputs(), 2u);
    CG::NodeFactory& nf = f->nodeFactory();
    Expr* in[1] = {b()};
    // the outputs' places: the target of the address b holds, and a
    Expr* out[2] = {nf.unaryExpr(CG::OP::DEREF, b(), nullptr), f->varE(va)};
    // The callee comes first, then the inputs, then the outputs, and the final 1 says that the
    // outputs are passed by address. The results are stored in the given places, which is why the
    // call itself has the void type.
    CG::MultiOutputCallExpr* m = nf.multiOutputCallExpr(nf.constExpr(split), in, 1, out, 2, 1);
    EXPECT_EQ(m->op(), CG::OP::MULTI_OUTPUT_CALL);
    EXPECT_EQ(m->type(), voidT);
    EXPECT_EQ(m->numInputs(), 1u);
    EXPECT_EQ(m->numOutputs(), 2u);
    EXPECT_EQ(m->input(0), in[0]);
    // Outputs have their own index starting at zero, so output 1 is the third argument in print
    // when there is one input.
    EXPECT_EQ(m->output(1), out[1]);
    EXPECT_EQ(m->output(2), nullptr);
    EXPECT_TRUE(m->outputsByAddress());
    EXPECT_EQ(m->calleeFcnOrNull(), split);
    // The two kinds of call do not cast to each other. Code that must handle both has to go
    // through the abstract call class.
    EXPECT_EQ(CG::CallExpr::cast(m), nullptr);
    EXPECT_EQ(CG::printStmt(f->exprS(m)), "split(b, *b, a);\n");
    EXPECT_EQ(f->typeChecker()->operatorType(m), voidT);

    Expr* in2[1] = {b()};
    Expr* outs[1] = {f->varE(va)};
    // The split between inputs and outputs has to fit the function: one input and one output are
    // too few for a function with two outputs.
    EXPECT_EQ(failureMessage([&] { nf.multiOutputCallExpr(nf.constExpr(split), in2, 1, outs, 1, 1); }),
              "the numbers of inputs and outputs differ from the function's parameters");
    EXPECT_FALSE(nf.multiOutputCallExpr(nf.constExpr(split), in2, 1, out, 2, 0)->outputsByAddress());
}

TEST_F(Functions, ClonesOfCallsKeepTheirClassAndShape) {
    Fcn* split = prototype("split", {dbl}, {dbl, int32});
    CG::NodeFactory& nf = f->nodeFactory();
    Expr* in[1] = {b()};
    Expr* out[2] = {f->varE(vb), f->varE(va)};
    CG::MultiOutputCallExpr* m = nf.multiOutputCallExpr(nf.constExpr(split), in, 1, out, 2, 1);
    // The clone is typed as a plain expression, so the cast proves that it kept its class and was
    // not rebuilt as an ordinary call.
    auto* mc = CG::MultiOutputCallExpr::cast(nf.cloneExpr(m));
    ASSERT_NE(mc, nullptr);
    EXPECT_NE(mc, m);
    EXPECT_EQ(mc->numInputs(), 1u);
    EXPECT_EQ(mc->numOutputs(), 2u);
    EXPECT_TRUE(mc->outputsByAddress());
    // The operands are copied too. Sharing them would give one node two users, while a node
    // records a single user and port.
    EXPECT_NE(mc->output(0), m->output(0));
    EXPECT_EQ(CG::printExpr(mc), "split(b, b, a)");

    Fcn* mn = intrinsic(CG::Intrinsic::MIN, {dbl, dbl}, {dbl});
    Expr* args[2] = {b(), b()};
    CG::CallExpr* c = f->callE(mn, args, 2, true);
    // The mark is off by default, so it must be set before cloning for the test to show that the
    // clone carries it over.
    c->setElementwise(true);
    auto* cc = CG::CallExpr::cast(nf.cloneExpr(c));
    ASSERT_NE(cc, nullptr);
    EXPECT_TRUE(cc->isElementwise());
    EXPECT_EQ(cc->type(), dbl);
    EXPECT_EQ(cc->calleeFcnOrNull(), mn);
    // The copied arguments point to the new call as their user, not to the one they were copied
    // from.
    EXPECT_EQ(CG::Node::outData(cc->input(0)), cc);
}

TEST_F(Functions, ACalleeThatIsNoFunctionConstantPrintsInParentheses) {
    Fcn* mn = intrinsic(CG::Intrinsic::MIN, {dbl, dbl}, {dbl});
    Expr* args[2] = {b(), b()};
    CG::CallExpr* c = f->callE(mn, args, 2, true);
    // a rewrite replaces the callee, as size propagation does for elementwise calls
    Expr* expanded = f->nodeFactory().unaryExpr(CG::OP::MATRIX_EXPAND, f->constE(mn), nullptr);
    // Port 0 holds the callee, so this swaps the function constant for an expression wrapped
    // around it and leaves both arguments in place.
    CG::Node::setInData(c, 0, expanded);
    // Only a function constant directly on port 0 counts as a known callee. The constant now lies
    // one level deeper, so callers must be ready for null.
    EXPECT_EQ(c->calleeFcnOrNull(), nullptr);
    EXPECT_EQ(CG::printExpr(c), "(matrixExpand(min))(b, b)");
}

// Unique names take the first free suffix of their base, also when other
// names of the same form were bound directly, before or after a search; each
// scope and each base counts on its own.
TEST_F(Functions, UniqueNamesTakeTheFirstFreeSuffixOfTheirBase) {
    CG::Scope* s = fcn->fcnScope();
    // Searching and binding are two steps, as uniqueName does not reserve what it returns. Leaving
    // out createVar would make every further search return the same name.
    auto take = [&](char const* base) {
        CG::String* n = s->uniqueName(base);
        s->createVar(n, dbl, CG::VarKind::Local);
        return std::string(cg_string_toascii(n));
    };
    auto bind = [&](char const* name) { s->createVar(ctx->internString(name), dbl, CG::VarKind::Local); };
    EXPECT_EQ(take("t"), "t");
    EXPECT_EQ(take("t"), "t_1");
    bind("t_3");
    // The gap below the directly bound t_3 is filled first. The next search then has to step over
    // t_3 and gives t_4.
    EXPECT_EQ(take("t"), "t_2");
    EXPECT_EQ(take("t"), "t_4");
    bind("t_5");
    bind("t_6");
    // After t_4 the names t_5 and t_6 are taken without a search, so the first free one is t_7.
    EXPECT_EQ(take("t"), "t_7");
    // The base is taken as it stands, even if it already ends in a number: t_1 is in use, so the
    // suffix is added to the whole of it and the number is not counted up to the next t.
    EXPECT_EQ(take("t_1"), "t_1_1");
    EXPECT_EQ(take("u"), "u");
    EXPECT_EQ(take("a"), "a_1");  // the input a is taken
    // A name searched for but not bound stays free for the next search.
    EXPECT_EQ(cg_string_toascii(s->uniqueName("t")), std::string("t_8"));
    EXPECT_EQ(take("t"), "t_8");
    // The module has no t of its own, and names in the function's scope do not count there, so the
    // bare base is still free.
    EXPECT_EQ(cg_string_toascii(module->uniqueName("t")), std::string("t"));

    std::vector<std::string> many;
    // The first name has no suffix, so 3000 names end at m_2999. A search that began at the base
    // each time would need about 4.5 million tries for this loop, so the scope has to remember
    // where it left off.
    for (int i = 0; i < 3000; ++i) many.push_back(take("m"));
    EXPECT_EQ(many.front(), "m");
    EXPECT_EQ(many[1], "m_1");
    EXPECT_EQ(many.back(), "m_2999");
}

// A new graph is neither core nor unchained until marked; a function's
// objects live in its context's pool.
TEST_F(Functions, GraphMarksAndTheFunctionsPool) {
    CG::Cfg* g = fcn->cfg();
    EXPECT_FALSE(g->isCore());
    EXPECT_TRUE(g->isChained());
    g->markCore();
    g->markChained(false);
    // The two marks are independent: taking away the chained mark leaves the core mark as it was,
    // and the chained mark can be set again afterwards.
    EXPECT_TRUE(g->isCore());
    EXPECT_FALSE(g->isChained());
    g->markChained(true);
    EXPECT_TRUE(g->isChained());
    EXPECT_EQ(&fcn->pool(), &ctx->pool0());
}

}  // namespace
