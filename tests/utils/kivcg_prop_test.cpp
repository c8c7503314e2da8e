// Size propagation: the driver (statement walk, dispatch, default rules,
// entry points) and the operand rewrites and dimension expressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bvcg/bvcg_dynamicsizes.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "support/failure.hpp"

namespace {

using CG::Expr;
using CG::OP;
using CG::SeseStmt;
using CG::Size64;
using KIVCG::KIVCGType;
using KIVCG::PropagateSizes;
using testhost::failureMessage;
using testhost::failureOf;

// A context and a module with the function
//   function r()
// with a facade on it; statements are added at its end.
struct Env {
    // The initialisers run in the order the fields are declared, so ctx must stay ahead of module,
    // which is created from it.
    Env() : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)) {
        fcn = CG::cg_fcn_create_start2(module, "r");
        // Ending the function with the default argument gives it a graph, which the facade and the
        // add functions below need. A prototype, ended with false further down, has none.
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
    }
    // The order matters. As a member, pass would only be destroyed after this body, when the
    // context it works in is already gone, so it is reset by hand first. The facade follows, and
    // the context goes last.
    ~Env() {
        pass.reset();
        delete f;
        cg_ctx_destroy(ctx);
    }
    // The destructor deletes f and destroys ctx through plain pointers, so a copy would release
    // both a second time.
    Env(Env const&) = delete;
    Env& operator=(Env const&) = delete;

    // The pass over r, made on first use.
    PropagateSizes& prop(bool recurseOnInputs = true) {
        // The argument counts only on the call that makes the pass. Later calls return the same
        // pass whatever they ask for, so a test that wants a pass without recursion must say
        // prop(false) on its first use.
        if (!pass) pass = std::make_unique<PropagateSizes>(fcn, recurseOnInputs, nullptr, false);
        return *pass;
    }

    CG::Type* t(int id) { return cg_ctx_type(ctx, id); }
    // Wraps plain numbers as sizes, one for each dimension: {2, 3} gives the type printed as
    // double[2x3] when the element is double.
    CG::Type* mat(CG::Type* element, std::vector<int64_t> const& sizes) {
        std::vector<Size64> s;
        for (int64_t n : sizes) s.push_back(Size64(n));
        return f->staticMatrixT(element, s.data(), static_cast<unsigned>(s.size()));
    }
    // A dynamic matrix with these upper bounds; a negative one is an unknown
    // bound.  Every dimension is dynamic.
    CG::Type* dyn(CG::Type* element, std::vector<int64_t> const& bounds) {
        // The factory takes a bare pointer and a count, so the sizes are gathered in a vector that
        // lives until the call returns.
        std::vector<Size64> s;
        for (int64_t n : bounds) s.push_back(n < 0 ? Size64::unknown() : Size64(n));
        // Eight flags bound this helper to eight dimensions, as the factory is told to read one
        // flag for each bound. The test of long products needs far more and builds its type
        // without this helper.
        bool flags[8] = {true, true, true, true, true, true, true, true};
        return f->typeFactory().dynamicMatrixType(element, s.data(), flags, static_cast<unsigned>(s.size()), true,
                                                  nullptr);
    }
    // The dimensions are symbolic sizes, not numbers, so {M, N} prints as double[MxN].
    CG::Type* sym(CG::Type* element, std::vector<CG::SymbolicSize*> const& dims) {
        return f->typeFactory().customStaticMatrixType(element, dims.data(), static_cast<unsigned>(dims.size()), true,
                                                       nullptr, false, false);
    }
    // A size known only by name. As an expression it prints like a value, N:int32.
    CG::SymbolicSize* named(char const* name) { return CG::SymbolicSizeFactory(ctx).idSize(name); }

    // The value of a new local.
    Expr* read(char const* name, CG::Type* type) { return f->derefE(f->varE(f->localV(name, type))); }
    // Makes a node of any kind over any inputs, none included, which lets a test build nodes the
    // facade has no maker for. Without a type argument the node starts untyped, so a type printed
    // later is one the pass gave it.
    Expr* node(OP op, std::vector<Expr*> const& in, CG::Type* type = nullptr) {
        return f->nodeFactory().opExpr(op, in.data(), static_cast<unsigned>(in.size()), type);
    }
    // Inserting on the end edge keeps the statements in the order of the calls. The statement is
    // returned because the rewrites are addressed through it, either as an operand, s->inData(0),
    // or as a statement and a port number.
    SeseStmt* add(SeseStmt* s) {
        f->cfg()->insertStmt(f->cfg()->endEdge(), s);
        return s;
    }
    void add(CG::Region* r) { f->cfg()->insertRegion(f->cfg()->endEdge(), r); }
    SeseStmt* stmt(Expr* e) { return add(f->exprS(e)); }

    // The body of r, typed, one statement a line.
    std::string body() {
        // Each printed statement ends in a semicolon and a newline, which is why the expected
        // texts below do too.
        std::string out;
        for (CG::StmtIterator it(fcn->cfg()); !it.done(); ++it) out += CG::printStmt(*it, 0, CG::PrintMode::Typed);
        return out;
    }

    CG_Ctx* ctx;
    CG::Scope* module;
    CG::Fcn* fcn;
    // Owned here and deleted by the destructor before the context.
    CG::SimpleConstructionFacade* f;
    // Stays empty until prop() is first called, so the statements can be built before the pass
    // exists.
    std::unique_ptr<PropagateSizes> pass;
};

std::string typed(Expr* e) { return CG::printExpr(e, CG::PrintMode::Typed); }

// Finds the symbol whose constant is this very function, comparing pointers and not names. The
// result is null if the module holds no such symbol. The callers hand it on unchecked, so they
// must pass a function created in that module.
CG::Symbol* symbolOf(CG::Scope* module, CG::Fcn* fcn) {
    for (CG::Symbol* s = module->firstSymbol(); s; s = s->next())
        if (s->constant() == fcn) return s;
    return nullptr;
}

// ================================================================ driver

TEST(PropDriver, TheStatementPhaseVisitsIfSwitchAndExpressionStatementsOnly) {
    // Each function holds one node that must never reach the pass, under a
    // statement of one kind: only the three kinds the pass handles reach it,
    // and bodies are walked whatever their statement.
    struct Case {
        char const* name;
        std::function<void(Env&)> build;
        char const* message;  // null: the pass runs through
    };
    // The probe of this test: propRHS refuses this kind as soon as it meets it, so a failure
    // naming op2001 shows that the walk reached the node, and a run without failure shows that it
    // was passed over.
    auto unexpected = [](Env& e) { return e.node(OP::OP_2001, {}, e.t(CG::CG_INT32)); };
    // A body with nothing in it for the pass to work on, so that the outcome depends on the
    // condition alone.
    auto comment = [](Env& e) { return e.f->basicBlockR(e.f->commentS("body")); };
    Case const cases[] = {
        {"expression statement", [&](Env& e) { e.stmt(unexpected(e)); },
         "KIVCG::propRHS - Unexpected node type 'op2001' encountered"},
        {"if statement", [&](Env& e) { e.add(e.f->ifR(unexpected(e), comment(e), nullptr)); },
         "KIVCG::propRHS - Unexpected node type 'op2001' encountered"},
        {"switch statement",
         [&](Env& e) {
             // The labels and bodies are passed as arrays with a count. With a single case, the
             // addresses of two locals serve as arrays of length 1, and the null at the end stands
             // where a default body would go.
             Expr* label = e.f->sint32E(1);
             CG::Region* body = comment(e);
             e.add(e.f->switchR(unexpected(e), &label, &body, 1, nullptr));
         },
         "KIVCG::propRHS - Unexpected node type 'op2001' encountered"},
        {"while statement", [&](Env& e) { e.add(e.f->whileR(unexpected(e), comment(e))); }, nullptr},
        {"comment", [&](Env& e) { e.add(e.f->commentS("nothing to do")); }, nullptr},
        {"expression statement in a while body",
         [&](Env& e) {
             // The condition and the body hold different refused kinds. The message names op1102,
             // from the body, and not op2001, from the condition, so one case shows both that the
             // body of a while is walked and that its condition is not visited.
             CG::Region* body = e.f->basicBlockR(e.f->exprS(e.node(OP::OP_1102, {}, e.t(CG::CG_INT32))));
             e.add(e.f->whileR(unexpected(e), body));
         },
         "KIVCG::propRHS - Unexpected node type 'op1102' encountered"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Env e;
        c.build(e);
        // Printed before the pass runs, so that the cases expected to run through can also show
        // that the function was left as it was, types included.
        std::string const before = CG::printFcn(e.fcn, false, CG::PrintMode::Typed);
        // prop() is called inside the lambda, so a failure while making the pass would be caught
        // and compared like one raised by apply().
        testhost::Failure const failure = failureOf([&] { e.prop().apply(); });
        if (c.message) {
            EXPECT_EQ(failure.message, c.message);
            EXPECT_EQ(failure.file, "utils\\kivcg_prop");
        } else {
            EXPECT_EQ(failure.message, "<no failure>");
            EXPECT_EQ(CG::printFcn(e.fcn, false, CG::PrintMode::Typed), before);
        }
    }
}

TEST(PropDriver, KindsThatMustNeverReachThePassAreRefusedByName) {
    OP const kinds[] = {OP::OP_1046, OP::OP_1102, OP::OP_1134, OP::OP_1135, OP::OP_1136, OP::OP_1137,
                        OP::OP_1138, OP::OP_1139, OP::OP_1140, OP::OP_1141, OP::OP_2001};
    for (OP op : kinds) {
        Env e;
        // The node is handed straight to propRHS and is in no statement, so the refusal tested
        // here belongs to the dispatch on the kind and not to the statement walk.
        Expr* n = e.node(op, {}, e.t(CG::CG_DOUBLE));
        KIVCGType propType(e.t(CG::CG_INT8));
        // The expected name comes from opName, so the list of kinds above can change without a
        // table of messages to keep in step.
        EXPECT_EQ(failureMessage([&] { e.prop().propRHS(n, propType); }),
                  std::string("KIVCG::propRHS - Unexpected node type '") + CG::opName(op) + "' encountered");
    }
}

TEST(PropDriver, AnIgnoredNodeKeepsItsTypeAndLeavesThePropagatedTypeAlone) {
    Env e;
    // Its type, double, differs from the int8 propagated into it, so a change in either direction
    // would show in the two checks that follow.
    Expr* ignored = e.node(OP::IGNORED, {}, e.t(CG::CG_DOUBLE));
    KIVCGType propType(e.t(CG::CG_INT8));
    e.prop().propRHS(ignored, propType);
    EXPECT_EQ(ignored->type(), e.t(CG::CG_DOUBLE));
    EXPECT_EQ(propType.convert(), e.t(CG::CG_INT8));

    // a default rule over ignored inputs gives its node the type it was given
    Expr* unhandled = e.node(OP::SIZEOF, {e.node(OP::IGNORED, {}), e.node(OP::IGNORED, {})});
    // The int8 goes into the first input and comes back unchanged, then does the same with the
    // second, so it is what the node ends up with. The inputs, made without a type, print as
    // unknown.
    e.prop().propRHS(unhandled, propType);
    EXPECT_EQ(typed(unhandled), "sizeof(ignored():unknown, ignored():unknown):int8");
    KIVCGType placeType(e.t(CG::CG_INT16));
    Expr* place = e.node(OP::SIZEOF, {e.node(OP::IGNORED, {})});
    // The same holds on the side of places. With int16 passed in, a result of int16 cannot be left
    // over from the int8 used above.
    e.prop().propLHS(place, placeType);
    EXPECT_EQ(typed(place), "sizeof(ignored():unknown):int16");
}

TEST(PropDriver, AnUnhandledNodeVisitsItsInputsInPortOrderAndTakesTheTypeOfTheLast) {
    {
        // the first input is propagated first, and stops the pass
        Env e;
        // Both inputs would stop the pass, each with its own message. The one reported is
        // therefore the one visited first, here op1046 on port 0.
        Expr* n = e.node(OP::SIZEOF, {e.node(OP::OP_1046, {}), e.node(OP::OP_2001, {})});
        KIVCGType propType(e.ctx, cg_ctx_pool0(e.ctx));
        EXPECT_EQ(failureMessage([&] { e.prop().propRHS(n, propType); }),
                  "KIVCG::propRHS - Unexpected node type 'op1046' encountered");
    }
    {
        // without recursion each input is taken with its present type; an
        // input without one is given the unknown type first
        Env e;
        Expr* n = e.node(OP::SIZEOF, {e.read("a", e.t(CG::CG_INT8)), e.read("b", e.t(CG::CG_DOUBLE))});
        KIVCGType propType(e.ctx, cg_ctx_pool0(e.ctx));
        // This is the first use of prop in this Env and so fixes the pass as one that does not
        // recurse. The inputs are int8 and then double, and the node takes double, the type of the
        // last.
        e.prop(false).propNode(n, propType);
        EXPECT_EQ(typed(n), "sizeof(a:int8, b:double):double");
        Expr* m = e.node(OP::SIZEOF, {e.read("c", e.t(CG::CG_INT8)), e.node(OP::OP_1036, {})});
        // Despite the default argument this is still the pass made with false above. The untyped
        // op1036 input is thus not propagated but given the unknown type, and being the last input
        // it passes that type to the node.
        e.prop().propNode(m, propType);
        EXPECT_EQ(typed(m), "sizeof(c:int8, op1036():unknown):unknown");
    }
}

TEST(PropDriver, AnUnhandledNodeWithoutInputsKeepsItsOwnType) {
    // as a value after a statement of another type, and as the place of an
    // assignment: a null pointer constant, whose kind has no place rule
    Env e;
    // A shape unlike int16, the type of the node under test, so that a type carried over from the
    // statement before would be visible.
    CG::Type* row = e.mat(e.t(CG::CG_DOUBLE), {1, 3});
    Expr* before = e.read("a", row);
    Expr* value = e.node(OP::SIZEOF, {}, e.t(CG::CG_INT16));
    // The place of the assignment is a constant that points to double[1x3] and has no inputs, so
    // propagation falls to the default rule for places, which has no input to take a type from.
    Expr* nowhere = e.f->constE(e.f->constFactory().nullConst(e.f->pointerT(row), nullptr));
    Expr* assign = e.f->assignE(nowhere, e.read("b", row));
    e.add(e.f->exprS(before));
    e.add(e.f->exprS(value));
    e.add(e.f->exprS(assign));
    EXPECT_EQ(failureMessage([&] { e.prop().apply(); }), "<no failure>");
    // The first statement propagates double[1x3]. If that type were still at work in the second,
    // this node would print with it instead of its own int16.
    EXPECT_EQ(typed(value), "sizeof():int16");
    EXPECT_EQ(typed(assign), "*(NULL:double[1x3]*) = b:double[1x3]");
}

TEST(PropDriver, TheModuleEntryPointPassesOverFunctionConstantsOnlyInListOrder) {
    Env e;
    // A module apart from the one Env made, so that its symbol list holds just what this test puts
    // there, in this order.
    CG::Scope* module = e.ctx->createScope(nullptr);
    // a function of the module whose one statement holds a node of kind op
    auto fcnWith = [&](char const* name, OP op) {
        CG::Fcn* fcn = CG::cg_fcn_create_start2(module, name);
        CG::cg_fcn_create_end(fcn);
        // The facade is needed only while the statement is built and goes away on return. The
        // function remains, and the tests below look it up among the module's symbols.
        CG::SimpleConstructionFacade f(fcn, nullptr, nullptr);
        Expr* n = f.nodeFactory().opExpr(op, nullptr, 0, e.t(CG::CG_INT32));
        fcn->cfg()->insertStmt(fcn->cfg()->endEdge(), f.exprS(n));
        return fcn;
    };
    // symbols that are not function constants come first and are skipped:
    // a type, a variable, a named constant; a function without a graph is
    // returned from at once
    module->addType(e.ctx->internString("T"), e.t(CG::CG_INT8));
    module->createVar(e.ctx->internString("g"), e.t(CG::CG_DOUBLE), CG::VarKind::Global);
    CG::ConstFactory(e.ctx, module).quasiNumericBits(e.t(CG::CG_INT32), 7, e.ctx->internString("K"));
    // Ended with false, it has no graph. It comes before the two functions with refused nodes, so
    // the module walk has to get past it to reach them.
    CG::Fcn* prototype = CG::cg_fcn_create_start2(module, "p");
    CG::cg_fcn_create_end(prototype, false);
    fcnWith("first", OP::OP_1046);
    // Both functions would fail. The message naming op1046 shows that the first in the list is
    // handled first and that its failure ends the walk before this one.
    CG::Fcn* later = fcnWith("later", OP::OP_2001);
    testhost::Failure const failure = failureOf([&] { KIVCG::KIVPropagateSizes(module, nullptr); });
    EXPECT_EQ(failure.message, "KIVCG::propRHS - Unexpected node type 'op1046' encountered");
    EXPECT_EQ(failure.file, "utils\\kivcg_prop");

    // one function symbol, not filtered
    EXPECT_EQ(failureMessage([&] { KIVCG::KIVPropagateSizes(symbolOf(module, later), nullptr); }),
              "KIVCG::propRHS - Unexpected node type 'op2001' encountered");
    // The symbol of a function without a graph is accepted when given directly too, and the call
    // returns without a failure.
    EXPECT_EQ(failureMessage([&] { KIVCG::KIVPropagateSizes(symbolOf(module, prototype), nullptr); }),
              "<no failure>");
    // a module of functions the pass runs through, and no module
    CG::Scope* quiet = e.ctx->createScope(nullptr);
    // One function with an empty graph and one with no graph, so a module with nothing to
    // propagate also runs to its end.
    CG::cg_fcn_create_end(CG::cg_fcn_create_start2(quiet, "q"));
    CG::cg_fcn_create_end(CG::cg_fcn_create_start2(quiet, "q2"), false);
    EXPECT_EQ(failureMessage([&] { KIVCG::KIVPropagateSizes(quiet, nullptr); }), "<no failure>");
    // The cast picks the overload that takes a module. A bare null would fit the overload that
    // takes a symbol just as well, and the call would not compile.
    EXPECT_EQ(failureMessage([&] { KIVCG::KIVPropagateSizes(static_cast<CG::Scope*>(nullptr), nullptr); }),
              "<no failure>");
}

TEST(PropDriver, APassIsMadeOnAFunctionConstantWithAScratchPoolOfItsOwn) {
    Env e;
    // A constant, but of an integer, so the constructor has to look at what kind of constant it
    // gets. The null tried after it draws the same message.
    CG::Const* k = CG::ConstFactory(e.ctx, e.module).int32Const(3);
    EXPECT_EQ(failureMessage([&] { PropagateSizes p(k, true, nullptr, false); }), "The size propagation pass needs a function constant.");
    EXPECT_EQ(failureMessage([&] { PropagateSizes p(nullptr, true, nullptr, false); }), "The size propagation pass needs a function constant.");
    PropagateSizes& p = e.prop();
    EXPECT_EQ(p.nodeFact().cfg(), e.fcn->cfg());
    // Compared with the context's first pool: what the pass allocates from its own pool is kept
    // apart from it.
    EXPECT_NE(p.getPool(), cg_ctx_pool0(e.ctx));
}

// The statement walk lists each statement's nodes as it goes: the pass
// leaves the list a compaction of its result builds, rewrites made on the
// way (a reshape inserted, a real part dropped) and bodies included.  A
// pass that fails leaves the graph to be compacted when its list is asked
// for.
TEST(PropDriver, ThePassLeavesTheNodeListOfItsResult) {
    // Copies the node pointers into a vector, so a list taken now can still be compared after the
    // graph has been compacted again.
    auto list = [](CG::Cfg* g) { return std::vector<CG::Node*>(g->nodes().begin(), g->nodes().end()); };
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "passing");
        Env e;
        CG::Type* dbl = e.t(CG::CG_DOUBLE);
        // Adding double[6] to double[2x3] makes the pass insert a reshape of x. Each call builds
        // new nodes and new locals, so the three statements that use it share nothing.
        auto sum = [&] {
            return e.f->binaryE(OP::ADD, e.read("x", e.mat(dbl, {6})), e.read("y", e.mat(dbl, {2, 3})), nullptr);
        };
        e.stmt(sum());
        // The real part of a value that is already real is dropped by the pass. Together with the
        // inserted reshapes, the node list has to follow both an added and a removed node.
        e.stmt(e.node(OP::COMPLEX_REAL, {e.read("d", dbl)}));
        e.add(e.f->ifR(e.f->sint32E(1), e.f->basicBlockR(e.f->exprS(sum())), e.f->basicBlockR(e.f->commentS("no"))));
        e.add(e.f->whileR(e.f->sint32E(0), e.f->basicBlockR(e.f->exprS(sum()))));
        // Placed last, so the rewrites of the earlier statements are already made when the pass
        // fails, and the graph is left changed halfway through the walk.
        if (fails) e.stmt(e.node(OP::OP_2001, {}, e.t(CG::CG_INT32)));
        // Asking for the list also brings it up to date before the pass runs, so the state checked
        // afterwards is the pass's own doing.
        ASSERT_FALSE(list(e.fcn->cfg()).empty());

        testhost::Failure const failure = failureOf([&] { e.prop().apply(); });
        EXPECT_EQ(failure.message,
                  fails ? "KIVCG::propRHS - Unexpected node type 'op2001' encountered" : "<no failure>");
        // This has to be read before the list is asked for on the next line, since asking compacts
        // a dirty graph and would hide the difference between the two runs.
        EXPECT_EQ(e.fcn->cfg()->isDirty(), fails);
        // After a passing run this is the list the walk itself left. The explicit compaction that
        // follows must give the same nodes in the same order.
        std::vector<CG::Node*> const left = list(e.fcn->cfg());
        e.fcn->cfg()->makeCompact();
        EXPECT_EQ(left, list(e.fcn->cfg()));
        if (!fails) {
            std::string const body = e.body();
            // These two checks show that the rewrites took place. Without them the comparison of
            // lists would also hold for a pass that changed nothing.
            EXPECT_NE(body.find("reshape(x:double[6]"), std::string::npos) << body;
            EXPECT_EQ(body.find("real"), std::string::npos) << body;
        }
    }
}

// ================================================================ rewrites

// A rewrite applied to a function; its result is the typed body of r after
// it, or what the case prints of its own.
struct RewriteCase {
    // Used as the trace text, so a failed check tells which case it came from.
    char const* name;
    std::function<std::string(Env&)> run;
    // Compared with the whole result, so an extra statement or a changed type anywhere in it fails
    // the case.
    char const* expected;
};

void runCases(std::vector<RewriteCase> const& cases) {
    for (RewriteCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a context of its own, so cases may reuse names such as x or N and cannot
        // see one another's statements or pass.
        Env e;
        // Declared outside the lambda so that it outlives the guarded call. If the case fails it
        // stays empty, and both checks below then report.
        std::string result;
        testhost::Failure const failure = failureOf([&] { result = c.run(e); });
        EXPECT_EQ(failure.message, "<no failure>");
        EXPECT_EQ(result, c.expected);
    }
}

struct FailureCase {
    char const* name;
    std::function<void(Env&)> run;
    // The full message. For the rewrites it is the text of the condition that did not hold, so
    // rewording such a condition in the pass also means changing the case.
    char const* message;
};

void runFailures(std::vector<FailureCase> const& cases) {
    for (FailureCase const& c : cases) {
        SCOPED_TRACE(c.name);
        Env e;
        // A case that runs through gives the text <no failure>, which matches no entry, so an
        // expected failure that does not happen is reported as well.
        testhost::Failure const failure = failureOf([&] { c.run(e); });
        EXPECT_EQ(failure.message, c.message);
    }
}

TEST(PropRewrites, ReshapesToAShape) {
    runCases({
        {"a static 2-by-3 shape takes the constant column of its sizes",
         [](Env& e) {
             SeseStmt* s = e.stmt(e.read("b", e.mat(e.t(CG::CG_DOUBLE), {6})));
             // The operand in the statement is replaced in place, which is why the body printed
             // next already shows the reshape around b.
             e.prop().insertNDReshape(s->inData(0), KIVCGType(e.mat(e.t(CG::CG_DOUBLE), {2, 3})));
             return e.body();
         },
         "reshape(b:double[6], {2, 3}:int32[2]):double[2x3];\n"},
        {"a one-dimensional 6-vector takes the index constant 6",
         [](Env& e) {
             SeseStmt* s = e.stmt(e.read("a", e.mat(e.t(CG::CG_DOUBLE), {2, 3})));
             // With one dimension the size operand is the plain scalar 6, not a column with a
             // single entry.
             e.prop().insertNDReshape(s->inData(0), KIVCGType(e.mat(e.t(CG::CG_DOUBLE), {6})));
             return e.body();
         },
         "reshape(a:double[2x3], 6:int32):double[6];\n"},
        {"a reshape is not reshaped again: its operand is",
         [](Env& e) {
             Expr* b = e.read("b", e.mat(e.t(CG::CG_DOUBLE), {6}));
             // The statement starts out with a reshape over b. Afterwards there is still one
             // reshape, with b directly under it and the new sizes, where a nested pair would
             // print two.
             SeseStmt* s = e.stmt(e.f->binaryE(OP::RESHAPE, b, e.f->indexE(6), e.mat(e.t(CG::CG_DOUBLE), {6})));
             e.prop().insertNDReshape(s->inData(0), KIVCGType(e.mat(e.t(CG::CG_DOUBLE), {3, 2})));
             return e.body();
         },
         "reshape(b:double[6], {3, 2}:int32[2]):double[3x2];\n"},
        {"a dynamic shape with valid run-time sizes takes their size expression",
         [](Env& e) {
             Expr* n = e.read("n", e.t(CG::CG_INT32));
             Expr* m = e.read("m", e.t(CG::CG_INT32));
             SeseStmt* s = e.stmt(e.read("b", e.dyn(e.t(CG::CG_DOUBLE), {20})));
             KIVCGType to(e.dyn(e.t(CG::CG_DOUBLE), {4, 5}));
             // The bounds 4 and 5 stay in the type, while the operand is built from n and m, the
             // sizes at run time. The printed result shows both: vertcat(n, m) as the operand and
             // double[<=4x<=5] as the type.
             to.setDynamicSizes(BVCG::DynamicSizes(std::vector<Expr*>{n, m}));
             e.prop().insertNDReshape(s->inData(0), to);
             return e.body();
         },
         "reshape(b:double[<=20], vertcat(n:int32, m:int32):int32[2]):double[<=4x<=5];\n"},
        {"a dynamic shape without run-time sizes takes its upper bounds",
         [](Env& e) {
             SeseStmt* s = e.stmt(e.read("b", e.dyn(e.t(CG::CG_DOUBLE), {20})));
             // No run-time sizes are set on this type, so the bounds are the only sizes there are
             // to build the operand from.
             e.prop().insertNDReshape(s->inData(0), KIVCGType(e.dyn(e.t(CG::CG_DOUBLE), {4, 5})));
             return e.body();
         },
         "reshape(b:double[<=20], {4, 5}:int32[2]):double[<=4x<=5];\n"},
        {"a symbolic shape takes its sizes' expressions",
         [](Env& e) {
             CG::SymbolicSize* n = e.named("N");
             SeseStmt* s = e.stmt(e.read("b", e.sym(e.t(CG::CG_DOUBLE), {n})));
             // Neither size is a number, so the operand is a concatenation of two expressions,
             // where a static shape would give a constant column.
             e.prop().insertNDReshape(s->inData(0), KIVCGType(e.sym(e.t(CG::CG_DOUBLE), {e.named("M"), n})));
             return e.body();
         },
         "reshape(b:double[N], vertcat(M:int32, N:int32):int32[2]):double[MxN];\n"},
        {"a place is reshaped through its address",
         [](Env& e) {
             SeseStmt* s = e.stmt(e.read("p", e.f->pointerT(e.mat(e.t(CG::CG_DOUBLE), {6}))));
             KIVCGType to(e.mat(e.t(CG::CG_DOUBLE), {2, 3}));
             // Raising the pointer level turns the target from double[2x3] into a pointer to it.
             // That selects reshapeRef and keeps both the operand and the result addresses.
             to.incPointerLevel();
             e.prop().insertNDReshape(s->inData(0), to);
             return e.body();
         },
         "reshapeRef(p:double[6]*, {2, 3}:int32[2]):double[2x3]*;\n"},
        {"flattening a 2-by-3 value gives its element count and a 6-vector",
         [](Env& e) {
             SeseStmt* s = e.stmt(e.read("a", e.mat(e.t(CG::CG_DOUBLE), {2, 3})));
             KIVCGType type(e.mat(e.t(CG::CG_DOUBLE), {2, 3}));
             // The type is changed by the call. It goes in as double[2x3] and comes out as
             // double[6], carrying the count 2 * 3 = 6 as its size, so a caller must not go on
             // using it as the old shape.
             e.prop().insert1DReshape(s->inData(0), type);
             return e.body() + CG::printType(type.convert(), CG::PrintMode::Typed) + " " +
                    typed(type.dynamicSizes().sizeExpr(e.prop().nodeFact()));
         },
         "reshape(a:double[2x3], 6:int32):double[6];\ndouble[6] 6:int32"},
        {"flattening a dynamic matrix multiplies its run-time sizes",
         [](Env& e) {
             Expr* n = e.read("n", e.t(CG::CG_INT32));
             Expr* m = e.read("m", e.t(CG::CG_INT32));
             SeseStmt* s = e.stmt(e.read("a", e.dyn(e.t(CG::CG_DOUBLE), {4, 5})));
             KIVCGType type(e.dyn(e.t(CG::CG_DOUBLE), {4, 5}));
             type.setDynamicSizes(BVCG::DynamicSizes(std::vector<Expr*>{n, m}));
             // The two products are separate: the bounds give 4 * 5 = 20 in the type, and the
             // run-time sizes give n * m as the operand.
             e.prop().insert1DReshape(s->inData(0), type);
             return e.body() + CG::printType(type.convert(), CG::PrintMode::Typed);
         },
         "reshape(a:double[<=4x<=5], (n:int32 * m:int32):int32):double[<=20];\ndouble[<=20]"},
    });
}

TEST(PropRewrites, ReconcilesTheShapesOfTwoOperands) {
    // lhs + rhs, the reconciliation applied to the operands' types
    auto sum = [](Env& e, CG::Type* lhs, CG::Type* rhs) {
        // The sum is typed like its left operand, and reconciling the operands does not change
        // that. This is why the first case still prints double[6] around two operands of shape 2
        // by 3: giving the node its own type is a separate step.
        Expr* n = e.f->binaryE(OP::ADD, e.read("x", lhs), e.read("y", rhs), lhs);
        e.stmt(n);
        KIVCGType lt(lhs), rt(rhs);
        // Both types are updated along with the operands, so they are printed after the body to
        // show that each still agrees with the operand it describes.
        e.prop().optInsertReshape(n, lt, rt);
        return e.body() + CG::printType(lt.convert(), CG::PrintMode::Typed) + " " +
               CG::printType(rt.convert(), CG::PrintMode::Typed);
    };
    runCases({
        {"a vector on the left takes the shape on the right",
         [&](Env& e) { return sum(e, e.mat(e.t(CG::CG_DOUBLE), {6}), e.mat(e.t(CG::CG_DOUBLE), {2, 3})); },
         "(reshape(x:double[6], {2, 3}:int32[2]):double[2x3] + y:double[2x3]):double[6];\ndouble[2x3] double[2x3]"},
        {"a vector on the right takes the shape on the left",
         [&](Env& e) { return sum(e, e.mat(e.t(CG::CG_DOUBLE), {2, 3}), e.mat(e.t(CG::CG_INT8), {6})); },
         "(x:double[2x3] + reshape(y:int8[6], {2, 3}:int32[2]):int8[2x3]):double[2x3];\ndouble[2x3] int8[2x3]"},
        {"as many elements in other shapes: both are read flat",
         [&](Env& e) { return sum(e, e.mat(e.t(CG::CG_DOUBLE), {2, 3}), e.mat(e.t(CG::CG_DOUBLE), {3, 2})); },
         "(reshape(x:double[2x3], 6:int32):double[6] + reshape(y:double[3x2], 6:int32):double[6]):double[2x3];\n"
         "double[6] double[6]"},
        {"other element counts of equal size: the right takes the left's shape",
         [&](Env& e) {
             // Both shapes hold 2N elements, but as N-by-2 and 2-by-N. There is no number to
             // flatten them to, unlike 2-by-3 and 3-by-2, which both become vectors of 6. The
             // right operand is given the left's sizes, N and 2, instead.
             CG::SymbolicSize* n = e.named("N");
             CG::SymbolicSize* two = CG::SymbolicSizeFactory(e.ctx).size64(2);
             return sum(e, e.sym(e.t(CG::CG_DOUBLE), {n, two}), e.sym(e.t(CG::CG_DOUBLE), {two, n}));
         },
         "(x:double[Nx2] + reshape(y:double[2xN], vertcat(N:int32, 2:int32):int32[2]):double[Nx2]):"
         "double[Nx2];\ndouble[Nx2] double[Nx2]"},
        {"the same shape is left alone",
         [&](Env& e) { return sum(e, e.mat(e.t(CG::CG_DOUBLE), {2, 3}), e.mat(e.t(CG::CG_INT8), {2, 3})); },
         "(x:double[2x3] + y:int8[2x3]):double[2x3];\ndouble[2x3] int8[2x3]"},
        {"dynamic operands of equal rank are left alone",
         [&](Env& e) { return sum(e, e.dyn(e.t(CG::CG_DOUBLE), {4, 5}), e.dyn(e.t(CG::CG_DOUBLE), {5, 4})); },
         "(x:double[<=4x<=5] + y:double[<=5x<=4]):double[<=4x<=5];\ndouble[<=4x<=5] double[<=5x<=4]"},
    });
    // The same set-up as sum above, but with nothing to print, as these calls are expected to
    // fail.
    auto sumOf = [](Env& e, CG::Type* lhs, CG::Type* rhs) {
        Expr* n = e.f->binaryE(OP::ADD, e.read("x", lhs), e.read("y", rhs), lhs);
        e.stmt(n);
        KIVCGType lt(lhs), rt(rhs);
        e.prop().optInsertReshape(n, lt, rt);
    };
    // Which check fails depends on the sizes. 6 against 4 elements stops at the count. The last
    // two pairs hold 6 elements on each side and so get past it, to fail because the operand with
    // fewer dimensions has two of them and not one.
    runFailures({
        {"a scalar operand",
         [&](Env& e) { sumOf(e, e.t(CG::CG_DOUBLE), e.mat(e.t(CG::CG_DOUBLE), {2})); },
         "lhsType.isMatrix() && rhsType.isMatrix()"},
        {"other element counts",
         [&](Env& e) { sumOf(e, e.mat(e.t(CG::CG_DOUBLE), {2, 3}), e.mat(e.t(CG::CG_DOUBLE), {4})); },
         "lhsType.isDynamic() || rhsType.isDynamic() || lhsType.getMatrixSize() == -1 || "
         "rhsType.getMatrixSize() == -1 || lhsType.getMatrixSize() == rhsType.getMatrixSize()"},
        {"fewer dimensions on the left, but not one",
         [&](Env& e) { sumOf(e, e.mat(e.t(CG::CG_DOUBLE), {2, 3}), e.mat(e.t(CG::CG_DOUBLE), {1, 2, 3})); },
         "lhsType.getNumDimensions() == 1"},
        {"fewer dimensions on the right, but not one",
         [&](Env& e) { sumOf(e, e.mat(e.t(CG::CG_DOUBLE), {1, 2, 3}), e.mat(e.t(CG::CG_DOUBLE), {3, 2})); },
         "rhsType.getNumDimensions() == 1"},
    });
}

TEST(PropRewrites, ReshapesAnOperandOnItsPort) {
    auto onPort = [](Env& e, CG::Type* from, CG::Type* to) {
        SeseStmt* s = e.stmt(e.read("x", from));
        KIVCGType ft(from);
        // Only the operand is adapted here: its type is updated, while the port's type is a
        // temporary that gives the wanted shape. In reconciling two operands, by contrast, either
        // side may change.
        e.prop().optInsertReshapeOnPort(s, 0, ft, KIVCGType(to));
        return e.body() + CG::printType(ft.convert(), CG::PrintMode::Typed);
    };
    runCases({
        {"a static vector takes the shape of the port",
         [&](Env& e) { return onPort(e, e.mat(e.t(CG::CG_DOUBLE), {6}), e.mat(e.t(CG::CG_DOUBLE), {3, 2})); },
         "reshape(x:double[6], {3, 2}:int32[2]):double[3x2];\ndouble[3x2]"},
        {"more dimensions than the port's stay",
         [&](Env& e) { return onPort(e, e.mat(e.t(CG::CG_DOUBLE), {3, 2}), e.mat(e.t(CG::CG_DOUBLE), {6})); },
         "x:double[3x2];\ndouble[3x2]"},
        {"dynamic matrices of equal rank stay",
         [&](Env& e) { return onPort(e, e.dyn(e.t(CG::CG_DOUBLE), {4, 5}), e.dyn(e.t(CG::CG_DOUBLE), {2, 2})); },
         "x:double[<=4x<=5];\ndouble[<=4x<=5]"},
        {"a scalar is not a matter for a reshape",
         [&](Env& e) { return onPort(e, e.t(CG::CG_DOUBLE), e.mat(e.t(CG::CG_DOUBLE), {2, 2})); },
         "x:double;\ndouble"},
    });
    // The checks come in order, so each pair is chosen to pass the earlier ones. The vector of 4
    // against 2-by-3 fails on 4 against 6 elements, while 2-by-3 against 1-by-2-by-3 has 6 on both
    // sides and fails on the rank.
    runFailures({
        {"a dynamic matrix to a static port",
         [&](Env& e) { onPort(e, e.dyn(e.t(CG::CG_DOUBLE), {4}), e.mat(e.t(CG::CG_DOUBLE), {4})); },
         "(fromType.isDynamic() && toType.isDynamic()) || (!fromType.isDynamic() && !toType.isDynamic())"},
        {"dynamic matrices of other ranks",
         [&](Env& e) { onPort(e, e.dyn(e.t(CG::CG_DOUBLE), {4}), e.dyn(e.t(CG::CG_DOUBLE), {2, 2})); },
         "fromType.getNumDimensions() == toType.getNumDimensions()"},
        {"static matrices of other sizes",
         [&](Env& e) { onPort(e, e.mat(e.t(CG::CG_DOUBLE), {4}), e.mat(e.t(CG::CG_DOUBLE), {2, 3})); },
         "fromType.getMatrixSize() == toType.getMatrixSize()"},
        {"fewer dimensions, but not one",
         [&](Env& e) { onPort(e, e.mat(e.t(CG::CG_DOUBLE), {2, 3}), e.mat(e.t(CG::CG_DOUBLE), {1, 2, 3})); },
         "fromType.getNumDimensions() == 1"},
        {"a reshape to a scalar",
         [&](Env& e) {
             SeseStmt* s = e.stmt(e.read("x", e.t(CG::CG_DOUBLE)));
             // There is no shape to take from a scalar, so this is refused here, although the
             // variant on a port leaves a scalar operand alone.
             e.prop().insertNDReshape(s->inData(0), KIVCGType(e.t(CG::CG_DOUBLE)));
         },
         "matrixType.isMatrix()"},
    });
}

TEST(PropRewrites, ConvertsOperandsToBooleanComplexAndMatrixForms) {
    runCases({
        {"a non-boolean operand is cast to boolean in its shape",
         [](Env& e) {
             SeseStmt* s = e.stmt(e.read("v", e.mat(e.t(CG::CG_INT8), {3})));
             KIVCGType type(e.mat(e.t(CG::CG_INT8), {3}));
             // The type is passed along with the port and comes back as boolean[3]: the element
             // changes and the shape stays.
             e.prop().optInsertBooleanCastOnPort(type, s, 0);
             return e.body() + CG::printType(type.convert(), CG::PrintMode::Typed);
         },
         "cast{wrap,simplest}(v:int8[3]):boolean[3];\nboolean[3]"},
        {"a boolean operand stays",
         [](Env& e) {
             SeseStmt* s = e.stmt(e.read("v", e.t(CG::CG_BOOLEAN)));
             KIVCGType type(e.t(CG::CG_BOOLEAN));
             // Nothing is inserted for an operand that is boolean already, so asking for the cast
             // on any operand leaves no extra node behind.
             e.prop().optInsertBooleanCastOnPort(type, s, 0);
             return e.body();
         },
         "v:boolean;\n"},
        {"an int8 operand becomes complex(operand, 0) with an int8 zero",
         [](Env& e) {
             SeseStmt* s = e.stmt(e.read("v", e.t(CG::CG_INT8)));
             KIVCGType type(e.t(CG::CG_INT8));
             // The zero has the operand's own element type, int8, so the result is complex<int8>
             // and no conversion comes in.
             e.prop().insertComplexNodeOnPort(type, s, 0);
             return e.body() + CG::printType(type.convert(), CG::PrintMode::Typed);
         },
         "complex(v:int8, 0:int8):complex<int8>;\ncomplex<int8>"},
        {"a matrix operand takes a scalar zero",
         [](Env& e) {
             SeseStmt* s = e.stmt(e.read("v", e.mat(e.t(CG::CG_DOUBLE), {2})));
             KIVCGType type(e.mat(e.t(CG::CG_DOUBLE), {2}));
             // The zero stays a scalar even though the operand is a vector, and the result takes
             // the vector's shape, complex<double>[2].
             e.prop().insertComplexNodeOnPort(type, s, 0);
             return e.body();
         },
         "complex(v:double[2], 0.0:double):complex<double>[2];\n"},
        {"a lowered complex operand is read as complex",
         [](Env& e) {
             // A lowered complex value holds both parts already, so it is reread as complex<int16>
             // and gets no zero part.
             CG::Type* lowered = cg_type_complex_low_create(e.t(CG::CG_INT16), true);
             SeseStmt* s = e.stmt(e.read("w", lowered));
             KIVCGType type(lowered);
             e.prop().insertComplexNodeOnPort(type, s, 0);
             return e.body();
         },
         "reinterpretCast(w:lowered_complex<int16>):complex<int16>;\n"},
        {"the real operand of a mixed pair becomes complex",
         [](Env& e) {
             CG::Type* z = e.f->complexT(CG::ScalarType::cast(e.t(CG::CG_DOUBLE)));
             Expr* n = e.f->binaryE(OP::ADD, e.read("x", e.t(CG::CG_DOUBLE)), e.read("z", z), z);
             e.stmt(n);
             KIVCGType lt(e.t(CG::CG_DOUBLE)), rt(z);
             // Only x is wrapped, since z is complex already. The second sum has the complex
             // operand on the left, which shows that either side can be the one converted.
             e.prop().optInsertComplexNode(n, lt, rt);
             Expr* m = e.f->binaryE(OP::ADD, e.read("z2", z), e.read("k", e.t(CG::CG_INT8)), z);
             e.stmt(m);
             // The int8 operand becomes complex<int8> next to a complex<double>. This step makes
             // both operands complex but does not bring their element types together.
             KIVCGType lt2(z), rt2(e.t(CG::CG_INT8));
             e.prop().optInsertComplexNode(m, lt2, rt2);
             return e.body();
         },
         "(complex(x:double, 0.0:double):complex<double> + z:complex<double>):complex<double>;\n"
         "(z2:complex<double> + complex(k:int8, 0:int8):complex<int8>):complex<double>;\n"},
        {"a scalar is expanded to the shape of the port",
         [](Env& e) {
             SeseStmt* s = e.stmt(e.read("v", e.t(CG::CG_INT8)));
             // Only the dimensions of this type are used. Its element is double, yet the expanded
             // value prints as int8[2x3], keeping the element of the scalar.
             KIVCGType shape(e.mat(e.t(CG::CG_DOUBLE), {2, 3}));
             KIVCGType value(e.t(CG::CG_INT8));
             e.prop().insertMatrixExpandOnPort(shape, value, s, 0);
             return e.body() + CG::printType(value.convert(), CG::PrintMode::Typed);
         },
         "matrixExpand(v:int8):int8[2x3];\nint8[2x3]"},
    });
    // The insertion refuses an operand that is complex, so a caller has to test for that first, as
    // the optional form for a pair of operands above does by wrapping just the real one.
    runFailures({
        {"a complex operand made complex again",
         [](Env& e) {
             CG::Type* z = e.f->complexT(CG::ScalarType::cast(e.t(CG::CG_DOUBLE)));
             SeseStmt* s = e.stmt(e.read("z", z));
             KIVCGType type(z);
             e.prop().insertComplexNodeOnPort(type, s, 0);
         },
         "!numericType.isComplex()"},
    });
}

TEST(PropRewrites, TightensIndexRangesOfUnknownLength) {
    runCases({
        {"an offset added to a range, on a dimension of size 5",
         [](Env& e) {
             CG::Type* unknown = e.f->staticUnknownMatrixT(e.t(CG::CG_INT32));
             // The arguments are start, end and step, while the print puts the step second:
             // rangeVector(0, 1, n). The end is the local n, so the length cannot be read off the
             // node and the type starts as unknown.
             Expr* range = e.f->nodeFactory().vectorExpr(e.f->sint32E(0), e.read("n", e.t(CG::CG_INT32)),
                                                         e.f->sint32E(1), unknown);
             Expr* index = e.f->binaryE(OP::ADD, range, e.f->sint32E(2), unknown);
             e.stmt(index);
             KIVCGType indexType(unknown);
             // Dimensions count from 0, so 1 means the 5 in 3-by-5. The length is given to the
             // range under the addition as well as to the addition itself, which keeps their types
             // in agreement.
             e.prop().tightenIndexRange(index, indexType, KIVCGType(e.mat(e.t(CG::CG_DOUBLE), {3, 5})), 1);
             return e.body();
         },
         "(rangeVector(0:int32, 1:int32, n:int32):int32[5] + 2:int32):int32[5];\n"},
        {"a conversion of a range, by the element count",
         [](Env& e) {
             CG::Type* unknown = e.f->staticUnknownMatrixT(e.t(CG::CG_INT32));
             Expr* range = e.f->nodeFactory().vectorExpr(e.f->sint32E(0), e.read("n", e.t(CG::CG_INT32)),
                                                         e.f->sint32E(1), unknown);
             Expr* index = e.f->castE(range, e.f->staticUnknownMatrixT(e.t(CG::CG_INT16)));
             e.stmt(index);
             KIVCGType indexType(index->type());
             // With -1 in place of a dimension the bound is the element count, 3 * 2 = 6. The
             // conversion keeps its int16 element and takes only the length.
             e.prop().tightenIndexRange(index, indexType, KIVCGType(e.mat(e.t(CG::CG_DOUBLE), {3, 2})), -1);
             return e.body();
         },
         "cast{wrap,simplest}(rangeVector(0:int32, 1:int32, n:int32):int32[6]):int16[6];\n"},
        {"a range on a dimension past the matrix's last, which is of size 1",
         [](Env& e) {
             CG::Type* unknown = e.f->staticUnknownMatrixT(e.t(CG::CG_INT32));
             Expr* range = e.f->nodeFactory().vectorExpr(e.f->sint32E(0), e.read("n", e.t(CG::CG_INT32)),
                                                         e.f->sint32E(1), unknown);
             e.stmt(range);
             KIVCGType indexType(range->type());
             // The matrix has dimension 0 alone. Dimension 2 is past its end and counts as a size
             // of 1, so asking for it is valid and gives int32[1].
             e.prop().tightenIndexRange(range, indexType, KIVCGType(e.mat(e.t(CG::CG_DOUBLE), {4})), 2);
             return e.body();
         },
         "rangeVector(0:int32, 1:int32, n:int32):int32[1];\n"},
        {"a range of known length stays",
         [](Env& e) {
             // The end is included: 0 to 3 in steps of 1 makes four elements. The dimension has
             // size 5, so a range wrongly retyped would print int32[5].
             Expr* range = e.f->nodeFactory().vectorExpr(e.f->sint32E(0), e.f->sint32E(3), e.f->sint32E(1),
                                                         e.mat(e.t(CG::CG_INT32), {4}));
             e.stmt(range);
             KIVCGType indexType(range->type());
             e.prop().tightenIndexRange(range, indexType, KIVCGType(e.mat(e.t(CG::CG_DOUBLE), {5})), 0);
             return e.body();
         },
         "rangeVector(0:int32, 1:int32, 3:int32):int32[4];\n"},
    });
}

TEST(PropRewrites, BuildsDimensionExpressions) {
    runCases({
        {"the sizes of a non-matrix",
         [](Env& e) {
             // A value that is no matrix counts as one of size 1, so callers can ask for its sizes
             // without testing for a scalar first.
             KIVCGType scalar(e.t(CG::CG_DOUBLE));
             return typed(e.prop().composeMatrixDimension(scalar, 0)) + " " +
                    typed(e.prop().composeMatrixSize(scalar)) + " " +
                    typed(e.prop().composeMatrixUpperBoundDimensions(scalar));
         },
         "1:int32 1:int32 1:int32"},
        {"a dimension with run-time sizes, and one without",
         [](Env& e) {
             Expr* n = e.read("n", e.t(CG::CG_INT32));
             KIVCGType type(e.dyn(e.t(CG::CG_DOUBLE), {4, 5}));
             // This leaves the type mixed: dimension 0 is dynamic with bound 4, and dimension 1 is
             // static with size 5. The element count follows suit as n * 5.
             type.setDimensionIsDynamic(1, false);
             // a static dimension takes its size, not the run-time one
             type.setDynamicSizes(BVCG::DynamicSizes(std::vector<Expr*>{n, e.read("m", e.t(CG::CG_INT32))}));
             return typed(e.prop().getMatrixDimSizeExpr(type, 0)) + " " +
                    typed(e.prop().getMatrixDimSizeExpr(type, 1)) + " " + typed(e.prop().composeMatrixSize(type));
         },
         "n:int32 5:int32 (n:int32 * 5:int32):int32"},
        {"the element count of a static matrix is its symbolic size's expression",
         [](Env& e) {
             KIVCGType type(e.sym(e.t(CG::CG_DOUBLE), {e.named("N"), e.named("M")}));
             return typed(e.prop().composeMatrixSize(type));
         },
         "(N:int32 * M:int32):int32"},
        {"static and dynamic dimensions operands",
         [](Env& e) {
             KIVCGType type(e.dyn(e.t(CG::CG_DOUBLE), {4, 5}));
             // Taken while the type has no run-time sizes, so the dynamic form falls back on the
             // bounds and gives the same constant as the static form.
             std::string out = typed(e.prop().composeStaticMatrixDimensions(type)) + " " +
                               typed(e.prop().composeDynamicMatrixDimensions(type));
             // Once set, a size operand that is a whole column is returned as it is and not taken
             // apart into its two entries.
             type.setDynamicSizes(BVCG::DynamicSizes(e.read("d", e.mat(e.t(CG::CG_INT32), {2}))));
             return out + " " + typed(e.prop().composeDynamicMatrixDimensions(type));
         },
         "{4, 5}:int32[2] {4, 5}:int32[2] d:int32[2]"},
        {"the element count of a dynamic matrix: folded left up to 64 factors, in a balanced tree past them",
         [](Env& e) {
             // the expression's depth and its number of products
             auto shape = [](Expr* size) {
                 std::size_t depth = 0;
                 std::size_t products = 0;
                 // The walk keeps its own stack, so even a chain as deep as the number of factors
                 // can be measured without deep recursion. Each entry carries its depth, the root
                 // counting as 1.
                 std::vector<std::pair<CG::Node*, std::size_t>> pending{{size, 1}};
                 while (!pending.empty()) {
                     auto const [n, d] = pending.back();
                     pending.pop_back();
                     depth = std::max(depth, d);
                     if (n->op() == OP::MUL) ++products;
                     for (unsigned i = 0; i < n->numInData(); ++i) pending.push_back({n->inData(i), d + 1});
                 }
                 return std::to_string(depth) + "/" + std::to_string(products);
             };
             std::string out;
             // 64 factors folded to the left give a chain of 63 products, 64 deep with the last
             // factor. 65 factors in a balanced tree need 7 levels of products plus the leaf, so
             // 8. 65536 is 2 to the 16th, so 16 levels plus the leaf, 17. The number of products
             // is one less than the factors in each case.
             for (unsigned n : {64u, 65u, 65536u}) {
                 std::vector<Size64> bounds(n, Size64(2));
                 // The factory takes a pointer to bool, which std::vector<bool> cannot give
                 // because it does not store separate bool objects. A plain array is used instead.
                 std::unique_ptr<bool[]> dynamic(new bool[n]);
                 std::fill(dynamic.get(), dynamic.get() + n, true);
                 KIVCGType type(e.f->typeFactory().dynamicMatrixType(e.t(CG::CG_DOUBLE), bounds.data(), dynamic.get(),
                                                                     n, true, nullptr));
                 out += shape(e.prop().composeMatrixSize(type)) + " ";
             }
             return out;
         },
         "64/63 8/64 17/65535 "},
    });
}

TEST(PropRewrites, AShapeWithAnUnknownSizeHasNoDimensionsOperand) {
    // no expression states an unknown size, alone or inside a product
    Env e;
    CG::SymbolicSizeFactory sizes(e.ctx);
    // A size that has a factor N but is unknown as a whole, to show that the search for unknown
    // sizes looks inside a product as well.
    CG::SymbolicSize* unknownTimesN = sizes.multiplySize(sizes.size64(Size64::unknown()), e.named("N"), false);
    // In the column case just one of the two sizes is unknown. That is enough to leave the whole
    // operand out, as no part of it is returned.
    struct {
        char const* name;
        KIVCGType type;
    } const cases[] = {
        {"a column of sizes", KIVCGType(e.dyn(e.t(CG::CG_DOUBLE), {-1, 3}))},
        {"one dimension", KIVCGType(e.dyn(e.t(CG::CG_DOUBLE), {-1}))},
        {"a symbolic shape", KIVCGType(e.sym(e.t(CG::CG_DOUBLE), {e.named("M"), unknownTimesN}))},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // It starts as null, so the null checks below say something only together with the check
        // that the call returned without a failure.
        Expr* dims = nullptr;
        EXPECT_EQ(failureMessage([&] { dims = e.prop().composeMatrixUpperBoundDimensions(c.type); }), "<no failure>");
        EXPECT_EQ(dims, nullptr);
        EXPECT_EQ(failureMessage([&] { dims = e.prop().composeDynamicMatrixDimensions(c.type); }), "<no failure>");
        EXPECT_EQ(dims, nullptr);
    }
    // the reshape to such a shape is refused by the check on its operand
    SeseStmt* s = e.stmt(e.read("b", e.mat(e.t(CG::CG_DOUBLE), {6})));
    // The functions above report an unknown size by returning null without failing, so whoever
    // uses their result has to check it. The reshape does so before it touches the operand, and
    // the body printed next is unchanged.
    EXPECT_EQ(failureMessage([&] { e.prop().insertNDReshape(s->inData(0), cases[0].type); }), "dims_expr != 0");
    EXPECT_EQ(e.body(), "b:double[6];\n");
}

TEST(PropRewrites, GivesRunTimeSizesFromADimensionsOperand) {
    // the run-time sizes, as the expression they give
    auto sizes = [](Env& e, KIVCGType const& t) { return typed(t.dynamicSizes().sizeExpr(e.prop().nodeFact())); };
    runCases({
        {"the constant [1; 4]",
         [&](Env& e) {
             KIVCGType type(e.dyn(e.t(CG::CG_DOUBLE), {1, 4}));
             // The bounds 1 and 4 come as a constant column and are split into one size for each
             // dimension. The first 10 characters of the debug text, up to the comma, are enough
             // to show how the size 1 is stored.
             e.prop().convertDimsExpr(e.prop().composeMatrixUpperBoundDimensions(type), type);
             // a size of 1 is a one, not an expression
             return sizes(e, type) + " " + BVCG::debugStringify(type.dynamicSizes()).substr(0, 10);
         },
         "vertcat(1:int32, 4:int32):int32[2] {Small 1, "},
        {"a scalar gives every dimension",
         [&](Env& e) {
             KIVCGType type(e.dyn(e.t(CG::CG_DOUBLE), {4, 4, 4}));
             // The rank comes from the type, as the operand is a single scalar: three dimensions
             // give n three times.
             e.prop().convertDimsExpr(e.read("n", e.t(CG::CG_INT32)), type);
             return sizes(e, type);
         },
         "vertcat(n:int32, n:int32, n:int32):int32[3]"},
        {"a concatenation of scalars gives one dimension each",
         [&](Env& e) {
             Expr* parts[] = {e.read("n", e.t(CG::CG_INT32)), e.read("m", e.t(CG::CG_INT32))};
             // The column has two parts for a type of rank 2. Asking for dimension 1 alone gives m
             // back directly, which shows that the parts were stored one by one.
             Expr* dims = e.f->nodeFactory().matrixVcatExpr(parts, 2, e.mat(e.t(CG::CG_INT32), {2}));
             KIVCGType type(e.dyn(e.t(CG::CG_DOUBLE), {4, 4}));
             e.prop().convertDimsExpr(dims, type);
             return sizes(e, type) + " " + typed(type.dynamicSizes().dimExpr(1, e.prop().nodeFact()));
         },
         "vertcat(n:int32, m:int32):int32[2] m:int32"},
        {"any other operand gives the sizes as a whole",
         [&](Env& e) {
             KIVCGType type(e.dyn(e.t(CG::CG_DOUBLE), {4, 4}));
             // A column whose entries cannot be seen in the expression is kept whole, so the size
             // expression is d itself.
             e.prop().convertDimsExpr(e.read("d", e.mat(e.t(CG::CG_INT32), {2})), type);
             return sizes(e, type);
         },
         "d:int32[2]"},
        {"a dynamic variable's sizes are read from the variable",
         [&](Env& e) {
             Expr* x = e.read("x", e.dyn(e.t(CG::CG_DOUBLE), {4, 5}));
             KIVCGType type(x->type());
             // For two dimensions the sizes are kept as the one operand matrixDims(x). For the
             // vector v that would be a column of a single entry, so entry 0 is read out of it and
             // the size is a scalar.
             e.prop().convertDynamicDims(x, type);
             Expr* v = e.read("v", e.dyn(e.t(CG::CG_DOUBLE), {7}));
             KIVCGType vt(v->type());
             e.prop().convertDynamicDims(v, vt);
             return sizes(e, type) + " " + sizes(e, vt);
         },
         "matrixDims(x:double[<=4x<=5]):int32[2] matrixVal(matrixDims(v:double[<=7]):int32[1], 0:int32):int32"},
        {"through a pointer, of what it points to",
         [&](Env& e) {
             Expr* p = e.read("p", e.f->pointerT(e.dyn(e.t(CG::CG_DOUBLE), {4, 5})));
             KIVCGType type(p->type());
             // The type is a pointer, so p is dereferenced first and the sizes are taken of the
             // matrix it points to, not of the address.
             e.prop().convertDynamicDims(p, type);
             return sizes(e, type);
         },
         "matrixDims((*p:double[<=4x<=5]*):double[<=4x<=5]):int32[2]"},
        {"a static matrix gets none",
         [&](Env& e) {
             Expr* x = e.read("x", e.mat(e.t(CG::CG_DOUBLE), {4, 5}));
             KIVCGType type(x->type());
             e.prop().convertDynamicDims(x, type);
             // The sizes of a static matrix are in its type, so none are set here. Code that wants
             // run-time sizes has to ask dynamicSizesValid() first.
             return std::string(type.dynamicSizesValid() ? "valid" : "invalid");
         },
         "invalid"},
        {"without recursion a value takes its run-time sizes with its type",
         [&](Env& e) {
             Expr* x = e.read("x", e.dyn(e.t(CG::CG_DOUBLE), {4}));
             KIVCGType type(e.ctx, cg_ctx_pool0(e.ctx));
             // With recursion off, the type and the sizes come from the node as it stands. The
             // type starts out empty, so all that is printed was filled in by this call.
             e.prop(false).propRHS(x, type);
             return sizes(e, type);
         },
         "matrixVal(matrixDims(x:double[<=4]):int32[1], 0:int32):int32"},
    });
    runFailures({
        {"a column of another length than the rank",
         [&](Env& e) {
             KIVCGType type(e.dyn(e.t(CG::CG_DOUBLE), {4, 4}));
             // Three entries for a matrix of rank 2. The length of the column is compared with the
             // rank before its sizes are taken.
             e.prop().convertDimsExpr(e.read("d", e.mat(e.t(CG::CG_INT32), {3})), type);
         },
         "num_dims == dims_matrix_type->numElements().toSizeT()"},
        {"a column of unknown length",
         [&](Env& e) {
             KIVCGType type(e.dyn(e.t(CG::CG_DOUBLE), {4, 4}));
             // An unknown length cannot be shown to equal the rank, so the same check refuses it,
             // and the column is not accepted on trust.
             e.prop().convertDimsExpr(e.read("d", e.dyn(e.t(CG::CG_INT32), {-1})), type);
         },
         "num_dims == dims_matrix_type->numElements().toSizeT()"},
    });
}

}  // namespace
