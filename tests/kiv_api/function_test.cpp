// Function handles: finding or declaring a function by name, calls with
// their argument adaptation and their statements, the multi-output call,
// the function's attributes, function families, and the C entries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kiv/function_impl.hpp"
#include "kiv/functionfamily_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv_api/value_fixture.hpp"
#include "platform/cg_call_exprs.hpp"
#include "platform/cg_functions.hpp"
#include "support/root_structure.hpp"
#include "ublk/ublk.h"

namespace {

using namespace valuetest;
using KIV::Ublk_Function_Impl;
using KIV::Ublk_Reference_Impl;

// The source name that expectFailure demands of each failure it checks. Failures of function
// handles carry it as well as those of function families, so a refusal raised deeper down, in the
// IR, would not match.
std::string const kSrc = "kiv_api\\functionfamily_impl";

// A host code constructor with a root structure, so that appended
// statements land in the test host's function before its end.
class Functions : public testhost::RootStructureTest<ValueFixture> {
protected:
    CG::FixptConstructionFacade* f() const { return host.facade(); }
    Ublk_Type_Impl i32() const { return type(CG::CG_INT32); }
    Ublk_Type_Impl voidT() const { return Ublk_Type_Impl::voidType(); }
    // Reads of the host function's two inputs, u1 a double and u2 an int32. Passing u2 to a double
    // parameter therefore makes the argument's cast visible in the printed text.
    Ublk_Value_Impl u1() const { return Ublk_Value_Impl(f()->derefE(f()->varE(host.fcn()->input(0)))); }
    Ublk_Value_Impl u2() const { return Ublk_Value_Impl(f()->derefE(f()->varE(host.fcn()->input(1)))); }
    Ublk_Value_Impl local(char const* name, Ublk_Type_Impl const& t) const {
        return Ublk_Value_Impl(f()->derefE(f()->varE(f()->localV(name, t.getType()))));
    }
    // The handle's constructor wants an array of pointers, so p points at the elements of args,
    // which outlive the call. With a null factory the name is looked up first and declared only if
    // nothing fits; with a factory it is declared at once.
    static Ublk_Function_Impl byName(char const* name, Ublk_Type_Impl const& ret,
                                     std::vector<Ublk_Type_Impl> const& args, char const* header = nullptr,
                                     CG::ConstFactory* factory = nullptr) {
        std::vector<Ublk_Type_Impl const*> p;
        for (auto const& a : args) p.push_back(&a);
        return Ublk_Function_Impl(name, header, ret, p.data(), static_cast<unsigned>(p.size()), factory);
    }
    // A function of the module with the given parameters and no body, whose
    // effects nobody described.
    CG::Fcn* moduleFcn(char const* name, std::vector<Ublk_Type_Impl> const& in,
                       std::vector<Ublk_Type_Impl> const& out) const {
        CG::Fcn* g = CG::cg_fcn_create_start2(host.module(), name);
        // The count is read before the parameter is added, so names run from in1 and out1 upwards,
        // as they do for declared prototypes.
        for (auto const& t : in)
            CG::cg_fcn_create_add_input(g, ("in" + std::to_string(g->numInputs() + 1)).c_str(), t.getType());
        for (auto const& t : out)
            CG::cg_fcn_create_add_output(g, ("out" + std::to_string(g->numOutputs() + 1)).c_str(), t.getType());
        CG::cg_fcn_create_end(g, false);
        return g;
    }
    // The statements appended to the test host's function, one a line.
    std::string appended() const {
        // Cuts out what stands between the opening brace line and the last closing one; the 2
        // skips the brace and its line break. A body of one call gives "  tmp = myFcn(u1);\n", and
        // an untouched function gives an empty string. Searching for the last brace keeps nested
        // blocks whole.
        std::string const all = host.print();
        std::size_t const open = all.find("{\n") + 2;
        return all.substr(open, all.rfind("}\n") - open);
    }
    // The source of the end edge is the statement appended last, so this is meant for use after a
    // call that did append one.
    CG::ExprStmt* lastStmt() const { return CG::ExprStmt::cast(host.fcn()->cfg()->endEdge()->src()); }
    // Looks in the module's own scope only. A null result thus shows that a function was found
    // elsewhere and not declared anew.
    CG::Symbol* declared(char const* name) const {
        return host.module()->lookupLocal(cg_string_create(host.ctx(), name));
    }
};

// Checks the failure's origin as well as its text. The last argument labels the table row in the
// test output.
template <class F>
void expectFailure(F&& f, std::string const& message, char const* what = "") {
    Failure fl = failureOf(std::forward<F>(f));
    EXPECT_EQ(fl.message, message) << what;
    EXPECT_EQ(fl.file, kSrc) << what;
}

// The statuses of reads, writes and breakpoints, in that order.
std::vector<int> effects(CG::Fcn const* g) {
    return {g->effectStatus(CG::FcnEffect::ReadsGlobalData), g->effectStatus(CG::FcnEffect::WritesGlobalData),
            g->effectStatus(CG::FcnEffect::Breakpoint)};
}

// What nobody has described is taken to happen: all three effects count as certain. That makes a
// function stateful, so its calls become statements, whereas a function with none of them is
// called inside expressions.
std::vector<int> const kAssumed = {CG::EFFECT_CERTAIN, CG::EFFECT_CERTAIN, CG::EFFECT_CERTAIN};
std::vector<int> const kNone = {CG::EFFECT_NONE, CG::EFFECT_NONE, CG::EFFECT_NONE};

// ---------------------------------------------------------------- finding by name

TEST_F(Functions, ProvidedFunctionsAreFoundAndKeepTheirOwnAttributes) {
    CG::Scope* intrinsics = host.ctx()->intrinsicScope();
    CG::Scope* library = host.ctx()->libraryScope();
    CG::Scope* tfl = host.ctx()->tflScope();
    Ublk_Type_Impl const v4 = KIV::vectorOf(dbl(), 4, FIXED_DIMS_MODE);
    Ublk_Type_Impl const voidPtr = KIV::pointerTo(voidT());
    // Each row names the scope that must supply the function and the name it has there. The two
    // can differ: "sin" asked for in single precision finds "sinf".
    struct {
        char const* name;
        Ublk_Type_Impl ret;
        std::vector<Ublk_Type_Impl> args;
        CG::Scope* scope;
        char const* found;
    } const cases[] = {
        {"abs", dbl(), {dbl()}, intrinsics, "abs"},
        {"max", i32(), {i32(), i32()}, intrinsics, "max"},
        {"sort", v4, {v4}, library, "sort"},
        // a size-typed algorithm is found by the host's size type (id 6)
        // before its full signature is looked at
        {"memset", voidT(), {voidPtr, i32(), type(CG::CG_INT16)}, library, "memset"},
        {"sin", dbl(), {dbl()}, tfl, "sin"},
        {"sin", type(CG::CG_SINGLE), {type(CG::CG_SINGLE)}, tfl, "sinf"},
    };
    for (auto const& c : cases) {
        Ublk_Function_Impl const fn = byName(c.name, c.ret, c.args);
        CG::Fcn* g = fn.cgirFcn();
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_EQ(g->scope(), c.scope) << c.name;
        EXPECT_STREQ(cg_string_toascii(g->name()), c.found) << c.name;
        EXPECT_EQ(fn.isInTfl(), c.scope == tfl) << c.name;
        // A function that was found must not also be declared in the module.
        EXPECT_EQ(declared(c.name), nullptr) << c.name;
        EXPECT_FALSE(g->storesAddr()) << c.name;
        EXPECT_FALSE(g->isGlobalIndependent()) << c.name;
        EXPECT_EQ(effects(g), kNone) << c.name;
        EXPECT_EQ(fn.inputTypes().size(), c.args.size()) << c.name;
        // A void return type still counts as one output type, as the memset row shows. Wrapping an
        // IR function without outputs gives none instead, which matters for the output count in
        // callAndAssignOutput.
        EXPECT_EQ(fn.outputTypes().size(), 1u) << c.name;
    }
    Ublk_Function_Impl const memset = byName("memset", voidT(), {voidPtr, i32(), type(CG::CG_INT16)});
    // The handle was asked for with an int16 length, but the function found takes an int32. The
    // handle's types and those of its IR function can therefore differ.
    EXPECT_EQ(Ublk_Type_Impl(memset.cgirFcn()->inputType(2)), i32());
}

TEST_F(Functions, AnUnknownNameOrSignatureDeclaresAPrototype) {
    // The printed form shows how the signature is carried over: parameters are named by position,
    // and a void return type gives no output at all.
    struct {
        char const* name;
        Ublk_Type_Impl ret;
        std::vector<Ublk_Type_Impl> args;
        char const* printed;
    } const cases[] = {
        {"myFcn", dbl(), {dbl(), i32()}, "function myFcn(double in1, int32 in2) -> (double out1);\n"},
        {"logIt", voidT(), {}, "function logIt();\n"},
        // known names whose signature no table has
        {"sqrt", i32(), {i32()}, "function sqrt(int32 in1) -> (int32 out1);\n"},
        {"sin", dbl(), {dbl(), dbl()}, "function sin(double in1, double in2) -> (double out1);\n"},
    };
    for (auto const& c : cases) {
        Ublk_Function_Impl const fn = byName(c.name, c.ret, c.args);
        CG::Fcn* g = fn.cgirFcn();
        EXPECT_EQ(host.print(g), c.printed);
        // declared beside the function being built
        ASSERT_NE(declared(c.name), nullptr) << c.name;
        EXPECT_EQ(declared(c.name)->constant(), g) << c.name;
        for (unsigned i = 0; i < g->numInputs(); ++i) EXPECT_TRUE(g->inputVar(i)->isReadOnly()) << c.name;
        // A prototype gets the cautious attributes: it may keep addresses and have every effect
        // checked here. Functions that were found keep their own attributes, as the test before
        // this one shows.
        EXPECT_TRUE(g->isGlobalIndependent()) << c.name;
        EXPECT_TRUE(g->storesAddr()) << c.name;
        EXPECT_EQ(effects(g), kAssumed) << c.name;
        EXPECT_FALSE(g->isExtern()) << c.name;
        EXPECT_FALSE(g->isCalledInQsc()) << c.name;
        EXPECT_FALSE(fn.isInTfl()) << c.name;
    }
    // the same declaration again is the same function
    EXPECT_EQ(byName("myFcn", dbl(), {dbl(), i32()}).cgirFcn(), byName("myFcn", dbl(), {dbl(), i32()}).cgirFcn());
    EXPECT_TRUE(host.context().headers().empty());
}

TEST_F(Functions, AFactoryDeclaresAnExternFunctionWithoutLookingUp) {
    CG::ConstFactory factory(host.ctx(), host.module());
    // Without the factory, "abs" with this signature would be the intrinsic. With it the tables
    // are passed over and the module receives an extern function of that name.
    Ublk_Function_Impl const fn = byName("abs", dbl(), {dbl()}, "abs.h", &factory);
    CG::Fcn* g = fn.cgirFcn();
    EXPECT_EQ(g->scope(), host.module());
    EXPECT_EQ(host.print(g), "function abs(double in1) -> (double out1);\n");
    EXPECT_TRUE(g->isExtern());
    EXPECT_TRUE(g->isCalledInQsc());
    EXPECT_TRUE(g->storesAddr());
    EXPECT_EQ(effects(g), kAssumed);
    // only a prototype is made read-only and global-independent
    EXPECT_FALSE(g->inputVar(0)->isReadOnly());
    EXPECT_FALSE(g->isGlobalIndependent());
    EXPECT_EQ(fn.headerFile(), "abs.h");
}

TEST_F(Functions, WrappingAnIrFunctionTakesItsParameterTypes) {
    CG::Fcn* g = moduleFcn("two", {dbl(), i32()}, {i32(), dbl()});
    Ublk_Function_Impl const fn = Ublk_Function_Impl::fromCGFcn(g);
    EXPECT_EQ(fn.cgirFcn(), g);
    // Wrapping takes no code constructor as an argument; the handle belongs to the one active at
    // the time.
    EXPECT_EQ(fn.getCodeCtor(), &cc);
    EXPECT_EQ(fn.headerFile(), "");
    ASSERT_EQ(fn.inputTypes().size(), 2u);
    ASSERT_EQ(fn.outputTypes().size(), 2u);
    EXPECT_EQ(fn.inputTypes()[0], dbl());
    EXPECT_EQ(fn.inputTypes()[1], i32());
    EXPECT_EQ(fn.outputTypes()[0], i32());
    EXPECT_EQ(fn.outputTypes()[1], dbl());

    // copies carry every field
    Ublk_Function_Impl copy = byName("myFcn", dbl(), {dbl()}, "my.h");
    copy = fn;
    EXPECT_EQ(copy.cgirFcn(), g);
    EXPECT_EQ(copy.headerFile(), "");
    EXPECT_EQ(copy.inputTypes().size(), 2u);
    Ublk_Function_Impl const named(byName("myFcn", dbl(), {dbl()}, "my.h"));
    EXPECT_EQ(named.headerFile(), "my.h");
    EXPECT_EQ(named.outputTypes().size(), 1u);
}

// ---------------------------------------------------------------- calls

TEST_F(Functions, AStatelessCallLivesOnlyInTheExpressionThatUsesIt) {
    Ublk_Function_Impl const fn = byName("abs", dbl(), {dbl()});
    // The function has no effects, so the value holds the call expression itself. Nothing is
    // appended, and a result that nobody uses would leave no trace in the function.
    Ublk_Value_Impl const r = fn(u1());
    EXPECT_EQ(appended(), "");
    EXPECT_EQ(typeName(r), "double");
    EXPECT_EQ(print(r), "abs(u1)");
}

TEST_F(Functions, AStatefulCallWithoutResultIsAppendedAsAStatement) {
    Ublk_Function_Impl const fn = byName("logIt", voidT(), {dbl(), i32()});
    // There is no result to hold the call, so each call becomes a statement of its own, in calling
    // order. Arguments are converted parameter by parameter: in the second call u2 is cast for the
    // double and passed as it is for the int32.
    fn(u1(), u2());
    fn(u2(), u2());
    EXPECT_EQ(appended(), "  logIt(u1, u2);\n  logIt(cast<double>(u2), u2);\n");
}

TEST_F(Functions, AStatefulCallWithAResultIsAssignedToANewLocal) {
    Ublk_Function_Impl const fn = byName("myFcn", dbl(), {dbl()});
    // A call with effects must run once and at this point. It is therefore stored in a new local,
    // and the returned value reads that local instead of containing the call.
    Ublk_Value_Impl const r = fn(u1());
    EXPECT_EQ(appended(), "  tmp = myFcn(u1);\n");
    ASSERT_NE(r.var(), nullptr);
    EXPECT_EQ(Ublk_Type_Impl(r.var()->type()), dbl());
    // using the result twice reads the local twice, the call stays one
    EXPECT_EQ(print(r + r), "tmp + tmp");
    EXPECT_EQ(appended(), "  tmp = myFcn(u1);\n");
}

TEST_F(Functions, ACallTheInsertionPointRefusesDeclaresNoLocal) {
    Ublk_Function_Impl const fn = byName("myFcn", dbl(), {dbl()});
    // A switch without a case has no place for statements, so the call must fail. The place has to
    // be checked before the local is made, or the name "tmp" would already be taken when the call
    // after cgDefault needs it.
    cc.cgBeginSwitch(Ublk_Value_Impl(i32(), 3, nullptr));
    EXPECT_EQ(failureOf([&] { fn(u1()); }).message,
              "You have attempted to add a statement to a 'switch' block without first creating at least one case "
              "within the switch.  You must call cgCase or cgDefault before adding statements to a switch.");
    cc.cgDefault();
    Ublk_Value_Impl const r = fn(u1());
    ASSERT_NE(r.var(), nullptr);
    EXPECT_STREQ(cg_string_toascii(r.var()->name()), "tmp") << "the refused call declared no local";
}

TEST_F(Functions, CallsBelongToTheFunctionsCodeConstructor) {
    testhost::HostCodeCtor other{host.facade()};
    Ublk_Function_Impl const fn = byName("myFcn", dbl(), {dbl()});
    // This reads the same input as u1 does and differs only in its owner, so the refusal rests on
    // the code constructor and not on the expression.
    Ublk_Value_Impl const theirs(&other, f()->derefE(f()->varE(host.fcn()->input(0))));
    Ublk_Reference_Impl const theirOutput(host.fcn()->output(0), &other);
    Ublk_Value_Impl const* args[] = {&theirs};
    Ublk_Reference_Impl const* outs[] = {&theirOutput};
    Ublk_Value_Impl const mine = u1();
    Ublk_Value_Impl const* myArgs[] = {&mine};
    EXPECT_EQ(failureOf([&] { fn(theirs); }).message, "Argument 1 of the call belongs to another code constructor.");
    // Here both the input and the output are foreign, and the input is the one reported. The next
    // call passes an input of its own, so the check of the outputs is reached.
    EXPECT_EQ(failureOf([&] { fn.callAndAssignOutput(args, 1, outs, 1); }).message,
              "Input 1 of the call belongs to another code constructor.");
    EXPECT_EQ(failureOf([&] { fn.callAndAssignOutput(myArgs, 1, outs, 1); }).message,
              "Output 1 of the call belongs to another code constructor.");
    EXPECT_EQ(appended(), "");
    // called while another code constructor is active, the call still goes
    // into the function's own
    KIV::CodeCtorActivator otherActive(&other);
    Ublk_Value_Impl const r = fn(mine);
    EXPECT_EQ(r.getCodeCtor(), &cc);
    EXPECT_EQ(appended(), "  tmp = myFcn(u1);\n");
}

TEST_F(Functions, ArgumentsAreAdaptedToTheirParameters) {
    Ublk_Type_Impl const unsized = KIV::unsizedVectorOf(dbl());
    Ublk_Type_Impl const dynamic = KIV::matrixOf(dbl(), 2, 3, VARIABLE_DIMS_MODE);
    // Scalars are converted to the parameter's type, and pointers stay as they are. For a
    // parameter of unknown length a 2x3 matrix becomes a vector of its 6 elements, a 2x2 int32
    // matrix is cast first and then reshaped to double[4], and a scalar is expanded to one
    // element. Vectors and matrices of variable size pass unchanged.
    struct {
        Ublk_Type_Impl parameter;
        Ublk_Value_Impl argument;
        char const* call;  // printed, with the callee called g
        char const* argumentType;
    } const cases[] = {
        {dbl(), u2(), "g(cast<double>(u2))", "double"},
        {dbl(), u1(), "g(u1)", "double"},
        // a pointer goes through as it is, whatever it points to
        {KIV::pointerTo(dbl()), local("p", KIV::pointerTo(i32())), "g(p)", "int32*"},
        // a parameter of unknown length takes the elements as a vector
        {unsized, local("m", KIV::matrixOf(dbl(), 2, 3, FIXED_DIMS_MODE)), "g(reshape(m, numel(m)))", "double[6]"},
        {unsized, local("k", KIV::matrixOf(i32(), 2, 2, FIXED_DIMS_MODE)),
         "g(reshape(cast<double[2x2]>(k), numel(k)))", "double[4]"},
        {unsized, local("w", KIV::vectorOf(dbl(), 5, FIXED_DIMS_MODE)), "g(w)", "double[5]"},
        {unsized, u1(), "g(matrixExpand(u1))", "double[1]"},
        {unsized, local("d", dynamic), "g(d)", "double[<=2x<=3]"},
    };
    int n = 0;
    for (auto const& c : cases) {
        // Each row declares its own function, g0, g1 and so on, because declaring one name with
        // different parameter types is a conflict. The name is shortened to "g" again before the
        // comparison.
        std::string const name = "g" + std::to_string(n++);
        Ublk_Function_Impl const fn = byName(name.c_str(), dbl(), {c.parameter});
        // Without this the call would be stored in a local, and the expression read below would be
        // that local and not the call under test.
        fn.setPure(true);
        CG::Expr* e = fn(c.argument).getExpr();
        std::string printed = CG::printExpr(e);
        printed.replace(0, name.size(), "g");
        EXPECT_EQ(printed, c.call);
        auto* call = CG::CallExpr::cast(e);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(CG::printType(call->input(0)->type()), c.argumentType) << c.call;
    }
    EXPECT_EQ(appended(), "");
}

TEST_F(Functions, EveryCallRegistersTheHeaderFile) {
    Ublk_Function_Impl const withHeader = byName("abs", dbl(), {dbl()}, "my_abs.h");
    Ublk_Function_Impl const without = byName("logIt", voidT(), {dbl()}, nullptr);
    // Making a handle registers nothing, even with a header given. Each call then adds the header
    // again without removing duplicates, also for a stateless call whose result is dropped.
    EXPECT_TRUE(host.context().headers().empty());
    withHeader(u1());
    without(u1());
    withHeader(u1());
    EXPECT_EQ(host.context().headers(), (std::vector<std::string>{"my_abs.h", "my_abs.h"}));
}

TEST_F(Functions, RefusedCallsAppendAndRegisterNothing) {
    // This handle has a header, so a refused call that registered it too early would show in the
    // check at the end.
    Ublk_Function_Impl const one = byName("logIt", voidT(), {dbl()}, "log.h");
    Ublk_Function_Impl const twoOutputs = Ublk_Function_Impl::fromCGFcn(moduleFcn("two", {dbl()}, {dbl(), dbl()}));
    Ublk_Function_Impl const noOutput = Ublk_Function_Impl::fromCGFcn(moduleFcn("none", {dbl()}, {}));
    Ublk_Value_Impl const a = u1();
    Ublk_Value_Impl const* args[] = {&a, &a};
    Ublk_Reference_Impl const y(host.fcn()->output(0), &cc);
    Ublk_Reference_Impl const* outs[] = {&y, &y};
    // The call operator accepts at most one output, while callAndReturnOutput needs exactly one.
    // Counts are checked as passed, not by the arrays behind them: args holds two entries, yet a
    // count of 0 or 2 is refused for a function of one input. The rows with a missing array or a
    // null entry use a matching count, so that the count is not what stops them.
    struct {
        std::function<void()> call;
        char const* message;
    } const cases[] = {
        {[&] { one(); }, "The number of function arguments was different than expected."},
        {[&] { one(a, a); }, "The number of function arguments was different than expected."},
        {[&] { one.callAndReturnOutput(args, 0); }, "The number of function arguments was different than expected."},
        {[&] { twoOutputs(a); }, "fOutputTypes.size() <= 1"},
        {[&] { twoOutputs.callAndReturnOutput(args, 1); }, "fOutputTypes.size() == 1"},
        {[&] { noOutput.callAndReturnOutput(args, 1); }, "fOutputTypes.size() == 1"},
        {[&] { one.callAndAssignOutput(args, 2, outs, 1); },
         "The number of function input arguments was different than expected."},
        {[&] { one.callAndAssignOutput(args, 1, outs, 0); },
         "The number of function output arguments was different than expected."},
        {[&] { twoOutputs.callAndAssignOutput(args, 1, outs, 1); },
         "The number of function output arguments was different than expected."},
        {[&] { one(nullptr, 1); }, "The call has no array of arguments (count 1)."},
        {[&] {
             Ublk_Value_Impl const* holes[] = {nullptr};
             one(holes, 1);
         },
         "Argument 1 of the call is null."},
        {[&] { one.callAndAssignOutput(args, 1, nullptr, 1); }, "The call has no array of outputs (count 1)."},
        {[&] { byName(nullptr, dbl(), {}); }, "A function needs a name; none was given."},
        {[&] { Ublk_Function_Impl(nullptr); }, "A function handle cannot be made from a null IR function."},
        {[&] { Ublk_Function_Impl("h", nullptr, dbl(), nullptr, 2); },
         "The function has no array of argument types (count 2)."},
    };
    for (auto const& c : cases) expectFailure(c.call, c.message, c.message);
    EXPECT_EQ(appended(), "");
    EXPECT_TRUE(host.context().headers().empty());

    // A wrapped function takes the active code constructor as its owner, so it must be refused
    // when there is none. The activation is set up again afterwards, as the fixture had it.
    active.reset();
    expectFailure([&] { Ublk_Function_Impl::fromCGFcn(host.fcn()); }, "No code constructor is active.");
    active.emplace(&cc);
}

TEST_F(Functions, ScratchArraysGoBackWhenTheIrRefuses) {
    MemPool& pool = host.ctx()->pool0();
    // Declares g with a double parameter, so that the later attempt with an int32 conflicts with
    // it.
    byName("g", dbl(), {dbl()});
    Ublk_Type_Impl const voidPtr = KIV::pointerTo(voidT());
    // found by its size type with three parameters, declared here with two:
    // the IR refuses every call
    Ublk_Function_Impl const memcpy2 = byName("memcpy", voidT(), {voidPtr, voidPtr});
    // Both arguments are built before the pool is measured, so the later comparisons count only
    // what the failing declaration and the failing call take. Each failure must bring the pool
    // back to exactly that size.
    Ublk_Value_Impl const p = local("p", voidPtr);
    Ublk_Value_Impl const q = local("q", voidPtr);
    std::size_t const before = pool.bytesInUse();
    Failure const conflict = failureOf([&] { byName("g", dbl(), {i32()}); });
    EXPECT_EQ(conflict.message, "conflicting declaration of 'g'");
    EXPECT_EQ(pool.bytesInUse(), before);
    Failure const refused = failureOf([&] { memcpy2(p, q); });
    EXPECT_EQ(refused.message, "the number of arguments differs from the function's inputs");
    EXPECT_EQ(pool.bytesInUse(), before);
}

// ---------------------------------------------------------------- assigning outputs

TEST_F(Functions, AMatrixOutputIsWrittenThroughItsAddress) {
    Ublk_Type_Impl const v3 = KIV::vectorOf(dbl(), 3, FIXED_DIMS_MODE);
    Ublk_Function_Impl const fill = byName("fill", v3, {dbl()}, "fill.h");
    Ublk_Reference_Impl const y(f()->localV("y", v3.getType()), &cc);
    Ublk_Value_Impl const a = u2();
    Ublk_Value_Impl const* in[] = {&a};
    Ublk_Reference_Impl const* out[] = {&y};
    // A matrix result is not assigned. The output's address is passed after the inputs, and the
    // whole call becomes one statement, with the input still cast to its parameter's type.
    fill.callAndAssignOutput(in, 1, out, 1);
    // a variable's address is the variable itself
    EXPECT_EQ(appended(), "  fill(cast<double>(u2), y);\n");
    auto* call = CG::MultiOutputCallExpr::cast(lastStmt()->expr());
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(call->outputsByAddress());
    EXPECT_EQ(call->numOutputs(), 1u);
    EXPECT_EQ(host.context().headers(), std::vector<std::string>{"fill.h"});

    // several outputs, whatever their types
    Ublk_Function_Impl const split = Ublk_Function_Impl::fromCGFcn(moduleFcn("split", {dbl()}, {dbl(), i32()}));
    // Both outputs are scalars, yet they go by address as well: with more than one output there is
    // no single result to assign.
    Ublk_Reference_Impl const lo(f()->localV("lo", dbl().getType()), &cc);
    Ublk_Reference_Impl const hi(f()->localV("hi", i32().getType()), &cc);
    Ublk_Reference_Impl const* outs[] = {&lo, &hi};
    split.callAndAssignOutput(in, 1, outs, 2);
    EXPECT_EQ(appended(), "  fill(cast<double>(u2), y);\n  split(cast<double>(u2), lo, hi);\n");
    call = CG::MultiOutputCallExpr::cast(lastStmt()->expr());
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(call->outputsByAddress());
    EXPECT_EQ(call->numOutputs(), 2u);
}

TEST_F(Functions, AScalarOutputIsAssigned) {
    Ublk_Function_Impl const fn = byName("g", dbl(), {dbl()});
    // A pure function's call can stand directly on the right of the assignment. The stateful one
    // below goes through a local first, which gives the two statements "tmp = h(u1)" and "y1 =
    // tmp".
    fn.setPure(true);
    Ublk_Reference_Impl const y(host.fcn()->output(0), &cc);
    Ublk_Value_Impl const a = u1();
    Ublk_Value_Impl const* in[] = {&a};
    Ublk_Reference_Impl const* out[] = {&y};
    fn.callAndAssignOutput(in, 1, out, 1);
    EXPECT_EQ(appended(), "  y1 = g(u1);\n");

    Ublk_Function_Impl const stateful = byName("h", dbl(), {dbl()});
    stateful.callAndAssignOutput(in, 1, out, 1);
    EXPECT_EQ(appended(), "  y1 = g(u1);\n  tmp = h(u1);\n  y1 = tmp;\n");
}

TEST_F(Functions, WithoutOutputsOnlyAStatefulCallLeavesATrace) {
    // Wrapped functions are used here because their list of output types is really empty, so a
    // null array with a count of 0 is accepted. A function declared by name with a void return
    // type counts one output and would refuse this.
    Ublk_Function_Impl const pure = Ublk_Function_Impl::fromCGFcn(moduleFcn("quiet", {dbl()}, {}));
    pure.setPure(true);
    Ublk_Function_Impl const stateful = Ublk_Function_Impl::fromCGFcn(moduleFcn("loud", {dbl()}, {}));
    Ublk_Value_Impl const a = u1();
    Ublk_Value_Impl const* in[] = {&a};
    pure.callAndAssignOutput(in, 1, nullptr, 0);
    EXPECT_EQ(appended(), "");
    stateful.callAndAssignOutput(in, 1, nullptr, 0);
    EXPECT_EQ(appended(), "  loud(u1);\n");
}

// ---------------------------------------------------------------- attributes

TEST_F(Functions, PurityAndAddressStorageChangeTheIrFunction) {
    Ublk_Function_Impl const fn = byName("logIt", voidT(), {dbl()});
    CG::Fcn* g = fn.cgirFcn();
    // The change is made on the IR function and not only in the handle, so whoever else uses that
    // function sees it too. It also takes effect for later calls only: the next one leaves no
    // statement.
    fn.setPure(true);
    EXPECT_EQ(effects(g), kNone);
    // Writing through arguments is not among the three effects that the helper lists, so it is
    // checked separately.
    EXPECT_EQ(g->effectStatus(CG::FcnEffect::WritesThroughArgs), CG::EFFECT_NONE);
    fn(u1());
    EXPECT_EQ(appended(), "");
    // Taking purity back sets the effects to assumed again, and calls become statements once more.
    fn.setPure(false);
    EXPECT_EQ(effects(g), kAssumed);
    fn(u1());
    EXPECT_EQ(appended(), "  logIt(u1);\n");

    fn.setStoresAddress(false);
    EXPECT_FALSE(g->storesAddr());
    fn.setStoresAddress(true);
    EXPECT_TRUE(g->storesAddr());
}

TEST_F(Functions, TheTargetLibraryIsAskedForConceptualFunctions) {
    Ublk_Function_Impl const fn = byName("abs", dbl(), {dbl()});
    Ublk_Type_Impl const single = type(CG::CG_SINGLE);
    // The name to look up is the argument, not the handle's own "abs". The types choose the
    // variant, here the single precision one.
    CG::Fcn* sinf = fn.tflFcn("sin", {single}, {"x"}, {single}, {"y"});
    ASSERT_NE(sinf, nullptr);
    EXPECT_STREQ(cg_string_toascii(sinf->name()), "sinf");
    EXPECT_EQ(sinf->scope(), cg_c_tfl(host.ctx()));
    // An empty list of outputs does not prevent a match, but a list that does not fit does, as
    // with the two outputs for "sin" below. A failed search returns null and does not declare
    // anything in its place.
    EXPECT_EQ(fn.tflFcn("atan2", {dbl(), dbl()}, {}, {}, {})->numInputs(), 2u);
    EXPECT_EQ(fn.tflFcn("sin", {i32()}, {}, {i32()}, {}), nullptr);
    EXPECT_EQ(fn.tflFcn("sin", {dbl()}, {}, {dbl(), dbl()}, {}), nullptr);
    EXPECT_EQ(fn.tflFcn("nothing", {dbl()}, {}, {dbl()}, {}), nullptr);
}

// ---------------------------------------------------------------- families

TEST(FunctionFamily, HoldsItsName) {
    KIV::Ublk_FunctionFamily_Impl const a("filters");
    // A null name is stored as an empty string, so name() can be read without a null check.
    KIV::Ublk_FunctionFamily_Impl b(nullptr);
    EXPECT_STREQ(b.name(), "");
    b = a;
    EXPECT_STREQ(b.name(), "filters");
    EXPECT_STREQ(KIV::Ublk_FunctionFamily_Impl(a).name(), "filters");
}

// ---------------------------------------------------------------- C entries

TEST_F(Functions, CEntriesReachTheFunctionHandle) {
    Ublk_Type_Impl const d = dbl();
    Ublk_Type const* args[] = {&d};
    Ublk_Function* sin = Ublk_Function_ctor_c_c_T_T_sz("sin", "math.h", &d, args, 1);
    ASSERT_NE(sin, nullptr) << Ublk_getLastError();
    // The entry returns 1 for success and delivers its answer through the pointer; -1 shows that
    // the answer was really written.
    int inTfl = -1;
    EXPECT_EQ(Ublk_Function_isInTfl(&inTfl, sin), 1);
    EXPECT_EQ(inTfl, 1);
    EXPECT_EQ(Ublk_Function_cgirFcn(sin)->scope(), cg_c_tfl(host.ctx()));

    Ublk_Value_Impl const a = u1();
    Ublk_Value const* in[] = {&a};
    // The returned value belongs to the caller and is released with Ublk_Value_dtor. A failed call
    // gives null, as with the count of 0 below, and leaves its message in Ublk_getLastError.
    Ublk_Value* r = Ublk_Function_op_fnCall_V_sz(sin, in, 1);
    ASSERT_NE(r, nullptr) << Ublk_getLastError();
    EXPECT_EQ(print(*r), "sin(u1)");
    Ublk_Value_dtor(r);
    EXPECT_EQ(host.context().headers(), std::vector<std::string>{"math.h"});
    EXPECT_EQ(Ublk_Function_op_fnCall_V_sz(sin, in, 0), nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "The number of function arguments was different than expected.");

    // A null array of argument types is accepted here because the count is 0.
    Ublk_Function* declared = Ublk_Function_ctor_c_c_T_T_sz("myFcn", nullptr, &d, nullptr, 0);
    ASSERT_NE(declared, nullptr) << Ublk_getLastError();
    EXPECT_EQ(Ublk_Function_isInTfl(&inTfl, declared), 1);
    EXPECT_EQ(inTfl, 0);
    CG::Fcn* g = Ublk_Function_cgirFcn(declared);
    EXPECT_EQ(Ublk_Function_setStoresAddr_b(declared, 0), 1);
    EXPECT_FALSE(g->storesAddr());
    // The flag is a C integer, and a 2 must count as true just as a 1 does.
    EXPECT_EQ(Ublk_Function_setPure_b(declared, 2), 1);
    EXPECT_EQ(effects(g), kNone);
    EXPECT_EQ(Ublk_Function_setPure_b(declared, 0), 1);
    EXPECT_EQ(effects(g), kAssumed);

    // A copy is a handle of its own on the same IR function. Assigning to it redirects only the
    // copy, so each handle needs its own destructor call; the null one at the end is accepted.
    Ublk_Function* copy = Ublk_Function_cctor(declared);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Ublk_Function_cgirFcn(copy), g);
    EXPECT_EQ(Ublk_Function_op_assign(copy, sin), 1);
    EXPECT_EQ(Ublk_Function_cgirFcn(copy), Ublk_Function_cgirFcn(sin));
    Ublk_Function* wrapped = Ublk_Function_fromCGFcn_F(g);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->inputTypes().size(), 0u);
    Ublk_Function_dtor(wrapped);
    Ublk_Function_dtor(copy);
    Ublk_Function_dtor(declared);
    Ublk_Function_dtor(sin);
    Ublk_Function_dtor(nullptr);
}

TEST_F(Functions, CEntriesRefuseNullHandles) {
    Ublk_Function_Impl function = byName("abs", dbl(), {dbl()});
    Ublk_Function* fn = &function;
    KIV::Ublk_FunctionFamily_Impl family("filters");
    // This value must survive the refused Ublk_Function_isInTfl call, which shows that a failing
    // entry does not touch its output.
    int out = 7;
    // Some entries report failure with a null pointer and others with 0. The negation in each
    // lambda turns both into true, so one loop can check them all.
    struct {
        std::function<bool()> failed;
        char const* message;
    } const cases[] = {
        {[&] { return !Ublk_Function_ctor_c_c_T_T_sz("g", nullptr, nullptr, nullptr, 0); },
         "Ublk_Function_ctor_c_c_T_T_sz: the argument 'returnType' is a null handle."},
        {[&] { return !Ublk_Function_fromCGFcn_F(nullptr); },
         "Ublk_Function_fromCGFcn_F: the argument 'fcn' is a null handle."},
        {[&] { return !Ublk_Function_cctor(nullptr); }, "Ublk_Function_cctor: the argument 'self' is a null handle."},
        {[&] { return !Ublk_Function_op_assign(nullptr, fn); },
         "Ublk_Function_op_assign: the argument 'target' is a null handle."},
        {[&] { return !Ublk_Function_op_assign(fn, nullptr); },
         "Ublk_Function_op_assign: the argument 'source' is a null handle."},
        {[&] { return !Ublk_Function_isInTfl(&out, nullptr); },
         "Ublk_Function_isInTfl: the argument 'self' is a null handle."},
        {[&] { return !Ublk_Function_op_fnCall_V_sz(nullptr, nullptr, 0); },
         "Ublk_Function_op_fnCall_V_sz: the argument 'self' is a null handle."},
        {[&] { return !Ublk_Function_setPure_b(nullptr, 1); },
         "Ublk_Function_setPure_b: the argument 'self' is a null handle."},
        {[&] { return !Ublk_Function_setStoresAddr_b(nullptr, 1); },
         "Ublk_Function_setStoresAddr_b: the argument 'self' is a null handle."},
        {[&] { return !Ublk_FunctionFamily_cctor(nullptr); },
         "Ublk_FunctionFamily_cctor: the argument 'self' is a null handle."},
        {[&] { return !Ublk_FunctionFamily_op_assign(nullptr, &family); },
         "Ublk_FunctionFamily_op_assign: the argument 'target' is a null handle."},
        {[&] { return !Ublk_FunctionFamily_op_assign(&family, nullptr); },
         "Ublk_FunctionFamily_op_assign: the argument 'source' is a null handle."},
    };
    for (auto const& c : cases) {
        EXPECT_TRUE(c.failed()) << c.message;
        // The last error is read right after each call, before the next refusal can replace it.
        EXPECT_STREQ(Ublk_getLastError(), c.message);
    }
    EXPECT_EQ(out, 7);
    // This entry returns the function pointer itself, so null is its answer to a null handle.
    EXPECT_EQ(Ublk_Function_cgirFcn(nullptr), nullptr);
}

TEST(FunctionFamily, CEntries) {
    Ublk_FunctionFamily* a = Ublk_FunctionFamily_ctor_c("filters");
    Ublk_FunctionFamily* b = Ublk_FunctionFamily_ctor_c(nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name(), "");
    // The target comes first and the source second, so the unnamed family takes over the name
    // "filters".
    EXPECT_EQ(Ublk_FunctionFamily_op_assign(b, a), 1);
    EXPECT_STREQ(b->name(), "filters");
    Ublk_FunctionFamily* c = Ublk_FunctionFamily_cctor(a);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name(), "filters");
    Ublk_FunctionFamily_dtor(c);
    Ublk_FunctionFamily_dtor(b);
    Ublk_FunctionFamily_dtor(a);
    Ublk_FunctionFamily_dtor(nullptr);
}

}  // namespace
