// Generated functions: their names, the functions they create and the
// calls of them, the body built inline at the caller, callAndReturnOutput,
// the refusals, generators that fail, the built-in generator of a
// construction the host drives, and the C entries.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "kiv/fragmentconstructor_impl.hpp"
#include "kiv/function_impl.hpp"
#include "kiv/functionfamily_impl.hpp"
#include "kiv/generatedfunction_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv_api/value_fixture.hpp"
#include "platform/cg_print.hpp"
#include "support/root_structure.hpp"
#include "ublk/ublk.h"

namespace {

using namespace valuetest;
using KIV::Ublk_CodeCtor_Impl;
using KIV::Ublk_FunctionFamily_Impl;
using KIV::Ublk_Function_Impl;
using KIV::Ublk_GeneratedFunction_Impl;
using KIV::Ublk_GeneratedFunction_VTable;
using KIV::Ublk_Reference_Impl;

std::string const kSrc = "kiv_api\\generatedfunction_impl";

// What a generator does, reached through the outer object as a block would
// reach its own data.
struct Body {
    std::function<int()> build;
    int runs = 0;
};

int runBody(KIV::CodeConstructor* outer) {
    Body* b = reinterpret_cast<Body*>(outer);
    ++b->runs;
    return b->build();
}

KIV::CodeConstructor* outerOf(Body& b) { return reinterpret_cast<KIV::CodeConstructor*>(&b); }

// The host's code constructor, active with a root structure at the end of
// the test host's function f(double u1, int32 u2) -> (double y1).
class GeneratedFunctions : public testhost::RootStructureTest<ValueFixture> {
protected:
    CG::FixptConstructionFacade* f() const { return host.facade(); }
    Ublk_Type_Impl i32() const { return type(CG::CG_INT32); }
    Ublk_Value_Impl u1() { return cc.input(0); }
    Ublk_Value_Impl u2() { return cc.input(1); }
    Ublk_Reference_Impl y1() { return cc.getOutput(0); }

    // A generated function whose generator runs body.
    Ublk_GeneratedFunction_Impl& make(std::function<int()> body) {
        fBody.build = std::move(body);
        fGf.emplace(&fTable, outerOf(fBody), 1, 2);
        return *fGf;
    }
    Ublk_GeneratedFunction_Impl& gf() { return *fGf; }
    int runs() const { return fBody.runs; }

    // y = in0 of the generated function that is active
    static int copyBody() {
        Ublk_CodeCtor_Impl* g = Ublk_CodeCtor_Impl::getActiveCodeCtor();
        g->getOutput(0) = g->input(0);
        return 1;
    }
    // y = in0 + in1 of the generated function that is active
    static int sumBody() {
        Ublk_CodeCtor_Impl* g = Ublk_CodeCtor_Impl::getActiveCodeCtor();
        g->getOutput(0) = g->input(0) + g->input(1);
        return 1;
    }

    // The function of the module declared under name.
    CG::Fcn* declared(std::string const& name) const {
        CG::Symbol* s = host.module()->lookupLocal(cg_string_create(host.ctx(), name.c_str()));
        return s ? CG::Fcn::cast(CG::cg_const(s)) : nullptr;
    }
    void TearDown() override {
        fGf.reset();
        RootStructureTest::TearDown();
    }

    Ublk_GeneratedFunction_VTable fTable{&runBody};
    Body fBody;
    std::optional<Ublk_GeneratedFunction_Impl> fGf;
};

template <class F>
void expectFailure(F&& f, std::string const& message, char const* what = "") {
    Failure fl = failureOf(std::forward<F>(f));
    EXPECT_EQ(fl.message, message) << what;
    EXPECT_EQ(fl.file, kSrc) << what;
}

// ---------------------------------------------------------------- names

TEST_F(GeneratedFunctions, NameComesFromFamilyModesAndTypesInIndexOrder) {
    Ublk_FunctionFamily_Impl sat("sat");
    Ublk_FunctionFamily_Impl unnamed("");
    Ublk_Type_Impl const q15 = fixpt(16, 15);
    struct {
        Ublk_FunctionFamily_Impl* family;
        char const* fullName;
        char const* expected;
    } const cases[] = {
        {nullptr, nullptr, "f_wrapfloor_double_int32_sfix16_En15"},
        {&sat, nullptr, "sat_wrapfloor_double_int32_sfix16_En15"},
        {&unnamed, nullptr, "f_wrapfloor_double_int32_sfix16_En15"},
        {&sat, "saturate_it", "saturate_it"},
        {nullptr, "", "f_wrapfloor_double_int32_sfix16_En15"},
    };
    for (auto const& c : cases) {
        Ublk_GeneratedFunction_Impl g(&fTable, nullptr, 1, 2);
        // input 1 is declared first; the names of the arguments do not count
        g.setInput(1, u2(), "b", i32());
        g.setOutput(0, y1(), "c", q15);
        g.setInput(0, u1(), "a", dbl());
        if (c.family) g.setFamily(c.family);
        g.setFullName(c.fullName);
        EXPECT_EQ(g.formatName(), c.expected);
    }
}

// ---------------------------------------------------------------- out of line

TEST_F(GeneratedFunctions, OutOfLineCreatesASharedCoreFunctionAndCallsIt) {
    Ublk_GeneratedFunction_Impl& g = make(sumBody);
    g.setInput(1, u2(), "b", dbl());
    g.setInput(0, u1(), "a", dbl());
    g.setOutput(0, y1(), "y", dbl());
    EXPECT_EQ(g.numInputs(), 2);
    EXPECT_EQ(g.numOutputs(), 1);
    g.callAndAssignOutput();

    CG::Fcn* fcn = declared("f_wrapfloor_double_double_double");
    ASSERT_NE(fcn, nullptr);
    // input 0 is the first parameter although input 1 was declared first
    EXPECT_EQ(host.print(fcn),
              "function f_wrapfloor_double_double_double(double a, double b) -> (double y)\n{\n  y = a + b;\n}\n");
    EXPECT_TRUE(fcn->cfg()->isCore());
    EXPECT_FALSE(fcn->cfg()->isChained());
    EXPECT_TRUE(fcn->isShared());
    // a function whose effects nobody described is called once, into a local
    EXPECT_EQ(body(), "  tmp = f_wrapfloor_double_double_double(u1, cast<double>(u2));\n  y1 = tmp;\n");
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(f()->fcn(), host.fcn()) << "the facades build into the caller again";
    EXPECT_EQ(g.facade()->fcn(), host.fcn());
    EXPECT_EQ(g.numControlStructures(), 0u);
}

TEST_F(GeneratedFunctions, FunctionCreatesANewFunctionEachTime) {
    Ublk_GeneratedFunction_Impl& g = make([] {
        Ublk_CodeCtor_Impl::getActiveCodeCtor()->comment("body");
        return 1;
    });
    g.setFullName("helper");
    Ublk_Function_Impl const a = g.function();
    Ublk_Function_Impl const b = g.function();
    EXPECT_NE(a.cgirFcn(), b.cgirFcn());
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(host.print(b.cgirFcn()), "function helper()\n{\n  // body\n}\n");
    EXPECT_EQ(a.getCodeCtor(), &cc) << "the handle calls from the caller";
}

// ---------------------------------------------------------------- inline

TEST_F(GeneratedFunctions, InlineBuildsAtTheCallerWithTheActualArguments) {
    Ublk_GeneratedFunction_Impl& g = make(sumBody);
    g.setInline(true);
    g.setInput(0, u1(), "a", dbl());
    g.setInput(1, u2(), "b", i32());
    g.setOutput(0, y1(), "y", dbl());
    cc.comment("before");
    cc.cgBeginIf(u1() > Ublk_Value_Impl(dbl(), 0.0, nullptr));
    g.callAndAssignOutput();
    cc.cgEndIf();
    cc.comment("after");
    // the actual arguments stand for the inputs as they are
    EXPECT_EQ(body(), "  // before\n  if (u1 > 0.0) {\n    y1 = u1 + u2;\n  }\n  // after\n");
    EXPECT_EQ(declared("f_wrapfloor_double_int32_double"), nullptr) << "no function is created inline";
    EXPECT_EQ(g.numControlStructures(), 0u) << "the generated function has its own state back";
}

// ---------------------------------------------------------------- callAndReturnOutput

TEST_F(GeneratedFunctions, CallAndReturnOutputTwiceInEitherForm) {
    for (bool inlined : {false, true}) {
        Ublk_GeneratedFunction_Impl& g = make([] {
            Ublk_CodeCtor_Impl* a = Ublk_CodeCtor_Impl::getActiveCodeCtor();
            a->getOutput(0) = a->input(0) * a->input(0);
            return 1;
        });
        g.setInline(inlined);
        g.setInput(0, u1(), "x", dbl());
        Ublk_Value_Impl const first = g.callAndReturnOutput("square", dbl());
        EXPECT_EQ(g.numOutputs(), 0) << inlined;
        EXPECT_FALSE(g.hasOutput(0)) << inlined;
        Ublk_Value_Impl const second = g.callAndReturnOutput("square", dbl());
        EXPECT_EQ(g.numOutputs(), 0) << inlined;
        y1() = first + second;
    }
    EXPECT_EQ(body(),
              "  tmp = f_wrapfloor_double_double(u1);\n  tmp_1 = f_wrapfloor_double_double(u1);\n  y1 = tmp + tmp_1;\n"
              "  tmp_2 = u1 * u1;\n  tmp_3 = u1 * u1;\n  y1 = tmp_2 + tmp_3;\n");
    // the second function has the one output of its own call only
    EXPECT_EQ(host.print(declared("f_wrapfloor_double_double")),
              "function f_wrapfloor_double_double(double x) -> (double square)\n{\n  square = x * x;\n}\n");
}

// ---------------------------------------------------------------- declarations

TEST_F(GeneratedFunctions, TheFirstDeclarationOfAnIndexStays) {
    Ublk_GeneratedFunction_Impl& g = make([] {
        Ublk_CodeCtor_Impl* a = Ublk_CodeCtor_Impl::getActiveCodeCtor();
        a->getOutput(0) = a->input(2);
        return 1;
    });
    EXPECT_FALSE(g.hasInput(2));
    g.setInput(2, u1(), "first", dbl());
    EXPECT_TRUE(g.hasInput(2));
    EXPECT_FALSE(g.hasInput(0));
    g.setInput(2, u2(), "second", i32());
    g.setOutput(0, y1(), "y", dbl());
    g.setOutput(0, y1(), "z", i32());
    EXPECT_EQ(g.numInputs(), 1);
    EXPECT_EQ(g.formatName(), "f_wrapfloor_double_double");
    g.setFullName("once");
    EXPECT_EQ(host.print(g.function().cgirFcn()), "function once(double first) -> (double y)\n{\n  y = first;\n}\n");
    g.callAndAssignOutput();
    EXPECT_EQ(body(), "  tmp = once(u1);\n  y1 = tmp;\n") << "the first actual argument stays too";
}

TEST_F(GeneratedFunctions, TakesTheCallersMathModes) {
    cc.setOverflowMode(FXP_OVERFLOW_SATURATE);
    cc.setRoundingMode(FXP_ROUND_ZERO);
    Ublk_GeneratedFunction_Impl g(&fTable, nullptr, 1, 2);
    EXPECT_EQ(g.getOverflowMode(), FXP_OVERFLOW_SATURATE);
    EXPECT_EQ(g.getRoundingMode(), FXP_ROUND_ZERO);
    EXPECT_EQ(g.formatName(), "f_wrapfloor") << "the name has modes of its own";
}

// ---------------------------------------------------------------- refusals

// Each refusal leaves the generated function as it was: a correct use
// afterwards works.
TEST_F(GeneratedFunctions, RefusalsLeaveTheGeneratedFunctionUsable) {
    Ublk_GeneratedFunction_Impl& g = make(sumBody);
    expectFailure([&] { g.isBuiltinConstruction(); }, "isBuiltinConstruction() called for generated function.");
    expectFailure([&] { g.input(0); }, "The GeneratedFunction does not have an input with the specified index.");
    expectFailure([&] { g.getOutput(1); }, "The GeneratedFunction does not have an output with the specified index.");
    g.setInput(0, u1(), "a", dbl());
    g.setInput(1, u1(), "b", dbl());
    expectFailure([&] { g.input(0); },
                  "The inputs and outputs of a generated function that is not inline exist only while its generator "
                  "runs.",
                  "outside its generator");
    expectFailure([&] { g.callAndReturnOutput("y", KIV::unsizedVectorOf(dbl())); },
                  "GeneratedFunction::callAndReturnOutput does not support unsized matrices.  You may wish to use "
                  "GeneratedFunction::setOutput and GeneratedFunction::callAndAssignOutput instead.");
    EXPECT_EQ(g.numOutputs(), 0);

    // a table without a generator is refused before anything is built
    fTable.cgGenerate = nullptr;
    std::string const noGenerator =
        "The generated function has no generator: its callback table is null or its cgGenerate was never set "
        "(Ublk_set_GF_cgGenerate).";
    expectFailure([&] { g.callAndReturnOutput("y", dbl()); }, noGenerator);
    g.setInline(true);
    expectFailure([&] { g.callAndReturnOutput("y", dbl()); }, noGenerator, "inline");
    g.setInline(false);
    EXPECT_EQ(g.numOutputs(), 0);
    EXPECT_EQ(declared("f_wrapfloor_double_double_double"), nullptr);
    EXPECT_EQ(body(), "");
    Ublk_GeneratedFunction_Impl none(nullptr, nullptr, 1, 2);
    expectFailure([&] { none.function(); }, noGenerator, "null table");

    fTable.cgGenerate = &runBody;
    g.setOutput(0, y1(), "y", dbl());
    expectFailure([&] { g.callAndReturnOutput("y", dbl()); },
                  "When calling GeneratedFunction::callAndReturnOutput, you must not previously have specified any "
                  "outputs with the setOutput function.");
    g.callAndAssignOutput();
    EXPECT_EQ(body(), "  tmp = f_wrapfloor_double_double_double(u1, u1);\n  y1 = tmp;\n");
}

// Inline, the actual arguments become operands of the code being built, so
// they must belong to the code constructor it is built into.
TEST_F(GeneratedFunctions, InlineArgumentsOfAnotherCodeConstructorAreRefused) {
    testhost::HostCodeCtor other(host.facade());
    Ublk_GeneratedFunction_Impl& g = make(copyBody);
    g.setInline(true);
    g.setInput(0, Ublk_Value_Impl(&other, f()->sint32E(1)), "x", i32());
    expectFailure([&] { g.callAndReturnOutput("y", i32()); },
                  "Input 0 of the generated function belongs to another code constructor than the one it is built "
                  "into.");
    Ublk_GeneratedFunction_Impl& h = make(copyBody);
    h.setInline(true);
    h.setInput(0, u1(), "x", dbl());
    h.setOutput(3, Ublk_Reference_Impl(host.fcn()->output(0), &other), "y", dbl());
    expectFailure([&] { h.callAndAssignOutput(); },
                  "Output 3 of the generated function belongs to another code constructor than the one it is built "
                  "into.");
    EXPECT_EQ(runs(), 0);
    EXPECT_EQ(host.print(host.fcn()), "function f(double u1, int32 u2) -> (double y1)\n{\n}\n");
    EXPECT_EQ(CG::printFcn(host.fcn(), true), "function f(double u1, int32 u2) -> (double y1)\n{\n}\n")
        << "no local is declared";
}

TEST_F(GeneratedFunctions, AGeneratorCannotUseItsOwnFunction) {
    std::string const recursion =
        "A generated function cannot be used by its own generator: the generation would not end.";
    for (bool inlined : {false, true}) {
        Ublk_GeneratedFunction_Impl& g = make([&] {
            expectFailure([&] { gf().callAndAssignOutput(); }, recursion);
            expectFailure([&] { gf().function(); }, recursion);
            return 1;
        });
        g.setInline(inlined);
        g.callAndAssignOutput();
        EXPECT_EQ(runs(), inlined ? 2 : 1);
    }
}

// ---------------------------------------------------------------- failing generators

// A generator that fails, or leaves a block open, makes the use fail with
// its message; the caller's structures are as they were, the generated
// function has its own state back and can be used again.
TEST_F(GeneratedFunctions, AFailingGeneratorLeavesTheCallerAsItWas) {
    struct {
        std::function<int()> body;
        char const* message;  // null: no last error
    } const cases[] = {
        {[] {
             Ublk_setLastError_c("the body failed");
             return 0;
         },
         "the body failed"},
        {[] { return 0; }, nullptr},
        {[this] {
             Ublk_CodeCtor_Impl* a = Ublk_CodeCtor_Impl::getActiveCodeCtor();
             a->cgBeginIf(a->input(0) > Ublk_Value_Impl(dbl(), 0.0, nullptr));
             a->comment("left open");
             return 1;
         },
         "One or more control structures has not been properly terminated."},
    };
    for (bool inlined : {false, true}) {
        for (auto const& c : cases) {
            Ublk_GeneratedFunction_Impl& g = make(c.body);
            g.setInline(inlined);
            g.setInput(0, u1(), "a", dbl());
            g.setOutput(0, y1(), "y", dbl());
            cc.cgBeginWhile(u1() > Ublk_Value_Impl(dbl(), 1.0, nullptr));
            std::size_t const open = cc.numControlStructures();
            Ublk_setLastError_c(nullptr);
            EXPECT_EQ(Ublk_GF_callAndAssignOutput(&g), 0);
            char const* e = Ublk_getLastError();
            EXPECT_EQ(std::string(e ? e : "<none>"), c.message ? c.message : "<none>") << inlined;
            EXPECT_EQ(cc.numControlStructures(), open) << inlined;
            EXPECT_EQ(g.numControlStructures(), 0u) << inlined;
            EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), &cc);
            EXPECT_EQ(g.facade()->fcn(), host.fcn());
            // usable again, with a generator that works
            fBody.build = copyBody;
            ASSERT_EQ(Ublk_GF_callAndAssignOutput(&g), 1) << Ublk_getLastError();
            cc.cgEndWhile();
        }
    }
    // the block left open is discarded with what it held; an out-of-line
    // failure leaves only the function it created
    EXPECT_EQ(body(),
              "  while (u1 > 1.0) {\n    tmp = f_wrapfloor_double_double(u1);\n    y1 = tmp;\n  }\n"
              "  while (u1 > 1.0) {\n    tmp_1 = f_wrapfloor_double_double(u1);\n    y1 = tmp_1;\n  }\n"
              "  while (u1 > 1.0) {\n    tmp_2 = f_wrapfloor_double_double(u1);\n    y1 = tmp_2;\n  }\n"
              "  while (u1 > 1.0) {\n    y1 = u1;\n  }\n"
              "  while (u1 > 1.0) {\n    y1 = u1;\n  }\n"
              "  while (u1 > 1.0) {\n    y1 = u1;\n  }\n");
}

TEST_F(GeneratedFunctions, NoneCanBeCreatedWhileAnotherGenerates) {
    Ublk_CodeCtor* nested = nullptr;
    make([&] {
        nested = Ublk_create_GF_Impl(&fTable, nullptr, 1, 2);
        return nested ? 1 : 0;
    });
    EXPECT_EQ(Ublk_GF_callAndAssignOutput(&gf()), 0);
    EXPECT_EQ(nested, nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "isBuiltinConstruction() called for generated function.");
}

// One made before may be used by another's generator: inline, its body
// goes into the function the other one builds.
TEST_F(GeneratedFunctions, OneMadeBeforeBuildsInsideAnothersFunction) {
    Body innerBody{[] {
        Ublk_CodeCtor_Impl::getActiveCodeCtor()->getOutput(0) = Ublk_CodeCtor_Impl::getActiveCodeCtor()->input(0);
        return 1;
    }};
    Ublk_GeneratedFunction_Impl inner(&fTable, outerOf(innerBody), 1, 2);
    inner.setInline(true);
    Ublk_GeneratedFunction_Impl& outer = make([&] {
        Ublk_CodeCtor_Impl* a = Ublk_CodeCtor_Impl::getActiveCodeCtor();
        Ublk_Reference_Impl const t = a->createLocal(dbl(), "t");
        inner.setInput(0, a->input(0), "x", dbl());
        inner.setOutput(0, t, "y", dbl());
        inner.callAndAssignOutput();
        a->getOutput(0) = Ublk_Value_Impl(t) * Ublk_Value_Impl(t);
        return 1;
    });
    outer.setFullName("outer");
    outer.setInput(0, u1(), "a", dbl());
    outer.setOutput(0, y1(), "y", dbl());
    outer.callAndAssignOutput();
    EXPECT_EQ(host.print(declared("outer")),
              "function outer(double a) -> (double y)\n{\n  t = a;\n  y = t * t;\n}\n");
    EXPECT_EQ(inner.facade()->fcn(), host.fcn());
}

// ---------------------------------------------------------------- built-in construction

struct HostBody : KIV::CodeConstructor {
    std::function<void()> build;
    void constructBody() override { build(); }
};

// Under a construction the host drives, the host's object builds the body
// whatever table the block gives, and its errors reach the host unchanged.
TEST_F(GeneratedFunctions, UnderAFragmentTheHostsObjectBuildsTheBody) {
    CG::Fcn* target = host.addFcn("step");
    CG::FixptConstructionFacade facade(target, nullptr, nullptr);
    Ublk_CodeCtor* frag =
        Ublk_create_FragmentCtor_Impl(nullptr, &facade, &host.context(), target->cfg()->endEdge(), 1, 2);
    ASSERT_NE(frag, nullptr);
    HostBody hostBody;
    hostBody.build = [] { Ublk_CodeCtor_Impl::getActiveCodeCtor()->comment("built by the host"); };
    Ublk_CodeCtor* g = Ublk_create_GF_Impl(&fTable, &hostBody, 1, 2);
    ASSERT_NE(g, nullptr) << Ublk_getLastError();
    EXPECT_EQ(Ublk_GF_setFullName_c(g, "hosted"), 1);
    EXPECT_EQ(Ublk_GF_callAndAssignOutput(g), 1) << Ublk_getLastError();
    EXPECT_EQ(fBody.runs, 0) << "the block's table is not used";
    EXPECT_EQ(host.print(declared("hosted")), "function hosted()\n{\n  // built by the host\n}\n");
    EXPECT_EQ(host.print(target), "function step()\n{\n  hosted();\n}\n");

    hostBody.build = [] { client_assertion_failed("host", 1, "the host's check"); };
    EXPECT_EQ(failureOf([&] { Ublk_GF_callAndAssignOutput(g); }).message, "the host's check");
    EXPECT_EQ(Ublk_CodeCtor_Impl::getActiveCodeCtor(), frag);
    Ublk_Block_dtor(g);
    Ublk_Block_dtor(frag);
}

// ---------------------------------------------------------------- C entries

TEST_F(GeneratedFunctions, EntriesCheckTheirHandles) {
    struct {
        std::function<bool()> call;
        char const* message;
    } const cases[] = {
        {[&] { return Ublk_GF_setInline_b(&cc, true) != 0; },
         "The code constructor given is not a generated function."},
        {[] { return Ublk_GF_setInline_b(nullptr, true) != 0; },
         "Ublk_GF_setInline_b: the argument 'self' is a null handle."},
        {[] {
             int out = 0;
             return Ublk_GF_hasOutput_i(&out, nullptr, 0) != 0;
         },
         "Ublk_GF_hasOutput_i: the argument 'self' is a null handle."},
        {[] { return Ublk_GF_callAndReturnOutput_c_T(nullptr, "y", nullptr) != nullptr; },
         "Ublk_GF_callAndReturnOutput_c_T: the argument 'self' is a null handle."},
        {[] { return Ublk_create_GF_Impl(nullptr, nullptr, 2, 2) != nullptr; }, "apiRev == 1"},
        {[] { return Ublk_create_GF_Impl(nullptr, nullptr, 1, 3) != nullptr; },
         "The U-block is incompatible with the version of Quorvex that you are running.  To use the U-block with "
         "this version of Quorvex, you must re-qmod it."},
    };
    for (auto const& c : cases) {
        EXPECT_FALSE(c.call()) << c.message;
        EXPECT_STREQ(Ublk_getLastError(), c.message);
    }
    Ublk_CodeCtor* g = Ublk_create_GF_Impl(nullptr, nullptr, 1, 2);
    EXPECT_EQ(Ublk_GF_setFamily_FF(g, nullptr), 0);
    EXPECT_STREQ(Ublk_getLastError(), "Ublk_GF_setFamily_FF: the argument 'family' is a null handle.");
    int has = 7;
    EXPECT_EQ(Ublk_GF_hasInput_i(&has, g, 0), 1);
    EXPECT_EQ(has, 0);
    Ublk_Block_dtor(g);
    {
        KIV::CodeCtorActivator none(nullptr);
        EXPECT_EQ(Ublk_create_GF_Impl(nullptr, nullptr, 1, 2), nullptr);
        EXPECT_STREQ(Ublk_getLastError(), "A generated function needs an active code constructor; none is active.");
    }
    Ublk_GF_VTable* table = Ublk_new_GF_VTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->cgGenerate, nullptr);
    Ublk_set_GF_cgGenerate(table, &runBody);
    EXPECT_EQ(table->cgGenerate, &runBody);
    Ublk_delete_GF_VTable(table);
    Ublk_delete_GF_VTable(nullptr);
}

}  // namespace
