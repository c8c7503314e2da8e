// First types for untyped nodes: the pre-pass over a whole function, the
// type checker of generated functions, and the two failures of the operand
// search with their fixed source lines.
//
// The nodes of a case are built untyped through the node factory (a null
// type), as a code generator builds them before any typing; the typed
// print of the body shows what each node got.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bvcg/bvcg_taint_tag.hpp"
#include "kiv/codeconstructor_impl.hpp"
#include "kiv/operators.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/value_impl.hpp"
#include "kivcg/kivcg_prop_types.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_print.hpp"
#include "platform/cg_type_api.hpp"
#include "support/failure.hpp"

namespace {

using CG::Expr;
using CG::OP;
using CG::Type;

// function g(boolean b, double x, double y, int8 a, boolean[3] bv,
//            double[3] v, untyped u, S s) where S is struct { double f },
// and h() -> (double o1, double o2) to call.
class Fn {
public:
    Fn() : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)) {
        dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
        int8 = cg_ctx_type(ctx, CG::CG_INT8);
        boolean = cg_ctx_type(ctx, CG::CG_BOOLEAN);
        CG::TypeFactory types(module);
        CG::StructTypeBuilder sb = types.structTypeBuilder();
        sb.addField("f", dbl);
        structS = sb.create("S");
        fcn = CG::cg_fcn_create_start2(module, "g");
        std::vector<std::pair<char const*, Type*>> const inputs = {
            {"b", boolean},          {"x", dbl},
            {"y", dbl},              {"a", int8},
            {"bv", vec(boolean, 3)}, {"v", vec(dbl, 3)},
            {"u", cg_ctx_type(ctx, CG::CG_UNTYPED)},
            {"s", structS}};
        for (auto const& in : inputs) fVars[in.first] = CG::cg_fcn_create_add_input(fcn, in.first, in.second);
        CG::cg_fcn_create_end(fcn);
        callee = CG::cg_fcn_create_start2(module, "h");
        CG::cg_fcn_create_add_output(callee, "o1", dbl);
        CG::cg_fcn_create_add_output(callee, "o2", dbl);
        CG::cg_fcn_create_end(callee);
        f = std::make_unique<CG::FixptConstructionFacade>(fcn, nullptr, nullptr);
    }
    ~Fn() {
        f.reset();
        cg_ctx_destroy(ctx);
    }
    Fn(Fn const&) = delete;
    Fn& operator=(Fn const&) = delete;

    Type* vec(Type* element, int64_t n) {
        CG::Size64 const size(n);
        return CG::TypeFactory(module).matrixType(element, &size, 1, true, nullptr);
    }
    Type* ptr(Type* target) { return ctx->pointerType(target, nullptr, nullptr); }

    CG::NodeFactory& nf() { return f->nodeFactory(); }
    CG::Var* var(char const* name) { return fVars.at(name); }
    // The place of a variable (typed, as the factory makes it) and an
    // untyped read of it.
    Expr* place(char const* name) { return f->varE(var(name)); }
    Expr* read(char const* name) { return nf().derefExpr(place(name), nullptr); }
    // An untyped operator node.
    Expr* op(OP code, std::vector<Expr*> const& in) {
        return nf().opExpr(code, in.data(), static_cast<unsigned>(in.size()), nullptr);
    }
    // A call of h writing o1 and o2 to x and y: it yields no value.
    Expr* multiOutputCall() {
        Expr* outputs[2] = {place("x"), place("y")};
        return nf().multiOutputCallExpr(f->constE(callee), nullptr, 0, outputs, 2, 1);
    }

    CG::SeseStmt* stmt(Expr* e) {
        CG::SeseStmt* s = f->exprS(e);
        f->cfg()->insertStmt(f->cfg()->endEdge(), s);
        return s;
    }
    std::string body() const {
        std::string out;
        for (CG::StmtIterator it(fcn->cfg()); !it.done(); ++it) out += CG::printStmt(*it, 0, CG::PrintMode::Typed);
        return out;
    }

    CG_Ctx* ctx;
    CG::Scope* module;
    Type *dbl, *int8, *boolean;
    CG::StructType* structS;
    CG::Fcn* fcn;
    CG::Fcn* callee;
    std::unique_ptr<CG::FixptConstructionFacade> f;

private:
    std::map<std::string, CG::Var*> fVars;
};

// The failure of a call: message, source name and line.
struct Failure {
    std::string message;
    std::string file;
    int line;
};

template <class F>
Failure failureOf(F&& f) {
    try {
        f();
    } catch (CG::AssertionFailure const& e) {
        return {e.what(), e.file(), e.line()};
    }
    return {"<no failure>", "", 0};
}

// ================================================================ the pre-pass

struct Case {
    char const* what;
    std::function<void(Fn&)> build;  // the statements of g's body
    char const* after;               // the body after PropTypesPreCore
};

TEST(PropTypesPreCore, TypesUntypedNodesFromTheirOperands) {
    Case const cases[] = {
        {"the first operand that yields a type wins, whatever the operator's typing rule says",
         [](Fn& g) { g.stmt(g.op(OP::ADD, {g.read("a"), g.read("x")})); }, "(a:int8 + x:double):int8;\n"},
        {"a negated boolean vector is an 8-bit integer vector of its length",
         [](Fn& g) { g.stmt(g.op(OP::NEGATE, {g.read("bv")})); }, "(-bv:boolean[3]):int8[3];\n"},
        {"a relational operand is a scalar boolean, so its negation a scalar 8-bit integer",
         [](Fn& g) { g.stmt(g.op(OP::NEGATE, {g.op(OP::LT, {g.read("v"), g.read("x")})})); },
         "(-(v:double[3] < x:double):boolean):int8;\n"},
        {"a boolean variable reached directly gives its type as it is: no negation rule",
         [](Fn& g) { g.stmt(g.op(OP::NEGATE, {g.place("b")})); }, "(-b:boolean*):boolean;\n"},
        {"a conditional takes its true value's type; its condition is not consulted",
         [](Fn& g) { g.stmt(g.op(OP::CONDITIONAL, {g.read("x"), g.read("a"), g.read("y")})); },
         "(x:double ? a:int8 : y:double):int8;\n"},
        {"a true value that yields nothing usable gives way to the false value",
         [](Fn& g) { g.stmt(g.op(OP::CONDITIONAL, {g.read("b"), g.read("u"), g.read("a")})); },
         "(b:boolean ? u:<no type> : a:int8):int8;\n"},
        {"a typed node keeps its type, and so does its typed operand",
         [](Fn& g) {
             Expr* sum = g.op(OP::ADD, {g.f->derefE(g.place("x")), g.read("y")});
             sum->setType(g.int8);
             g.stmt(sum);
         },
         "(x:double + y:double):int8;\n"},
        {"a member reference becomes a pointer to its type, an untyped one a pointer to the untyped type",
         [](Fn& g) {
             CG::String* field = g.ctx->internString("f");
             g.stmt(g.nf().structMemberReferenceExpr(g.place("s"), field, g.dbl));
             g.stmt(g.nf().structMemberReferenceExpr(g.place("s"), field, nullptr));
         },
         "s.f:double*;\ns.f:untyped*;\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Fn g;
        c.build(g);
        Failure const failure = failureOf([&] { KIVCG::PropTypesPreCore(g.fcn); });
        EXPECT_EQ(failure.message, "<no failure>");
        EXPECT_EQ(g.body(), c.after);
    }
}

TEST(PropTypesPreCore, ASecondCallMakesMemberReferencesPointersToPointers) {
    Fn g;
    Expr* member = g.nf().structMemberReferenceExpr(g.place("s"), g.ctx->internString("f"), g.dbl);
    g.stmt(member);
    KIVCG::PropTypesPreCore(g.fcn);
    KIVCG::PropTypesPreCore(g.fcn);
    EXPECT_EQ(member->type(), g.ptr(g.ptr(g.dbl)));
}

// The graph of a freshly built function is compacted when its node list is
// asked for: what no statement uses is left alone.
TEST(PropTypesPreCore, TypesTheNodesOfTheStatementsOnly) {
    Fn g;
    g.stmt(g.op(OP::NEGATE, {g.read("a")}));
    CG::SeseStmt* dropped = g.stmt(g.op(OP::NEGATE, {g.read("x")}));
    dropped->markForDeletion();
    Expr* unused = g.op(OP::NEGATE, {g.read("y")});
    KIVCG::PropTypesPreCore(g.fcn);
    EXPECT_EQ(g.body(), "(-a:int8):int8;\n");
    EXPECT_EQ(unused->type(), nullptr);
    EXPECT_EQ(dropped->inData(0)->type(), nullptr);
}

// A graph changed after its list was built (a statement added) is compacted
// again: the new statement's nodes are typed too.
TEST(PropTypesPreCore, AGraphChangedSinceItsListWasBuiltIsTypedWhole) {
    Fn g;
    g.stmt(g.op(OP::NEGATE, {g.read("a")}));
    g.fcn->cfg()->nodes();
    EXPECT_FALSE(g.fcn->cfg()->isDirty());
    g.stmt(g.op(OP::NEGATE, {g.read("bv")}));
    KIVCG::PropTypesPreCore(g.fcn);
    EXPECT_EQ(g.body(), "(-a:int8):int8;\n(-bv:boolean[3]):int8[3];\n");
}

TEST(PropTypesPreCore, AFunctionWithoutAGraphIsRefused) {
    Fn g;
    CG::Fcn* declared = CG::cg_fcn_create_start2(g.module, "e");
    CG::cg_fcn_create_end(declared, false);
    Failure const failure = failureOf([&] { KIVCG::PropTypesPreCore(declared); });
    EXPECT_EQ(failure.message, "PropTypesPreCore needs a function with a control-flow graph.");
    EXPECT_EQ(failure.file, "utils\\kivcg_prop_types");
}

// A search down an untyped expression keeps its own stack.
TEST(PropTypesPreCore, AMillionDeepUntypedExpressionIsTyped) {
    Fn g;
    Expr* e = g.read("bv");
    for (int i = 0; i < 1000000; ++i) e = g.op(OP::NEGATE, {e});
    g.stmt(e);
    KIVCG::PropTypesPreCore(g.fcn);
    EXPECT_EQ(e->type(), g.vec(g.int8, 3));
}

// ================================================================ the failures

struct FailureCase {
    char const* what;
    std::function<void(Fn&)> build;
    char const* message;
    int line;
};

TEST(KIVSetTypeRecursive, FailsAtItsFixedLines) {
    FailureCase const cases[] = {
        {"a node without operands", [](Fn& g) { g.stmt(g.nf().sizeofExpr(g.dbl, nullptr)); },
         "KIVSetTypeRecursive::Never get here\n", 110},
        {"no operand yields a usable type",
         [](Fn& g) { g.stmt(g.op(OP::CONDITIONAL, {g.read("b"), g.read("u"), g.read("u")})); },
         "KIVSetTypeRecursive::Never get here\n", 110},
        {"an operand that yields no value", [](Fn& g) { g.stmt(g.op(OP::NEGATE, {g.multiOutputCall()})); },
         "KIVSetTypeRecursive::Unhandled CG_Obj type\n", 107},
    };
    for (FailureCase const& c : cases) {
        SCOPED_TRACE(c.what);
        Fn g;
        c.build(g);
        Failure const failure = failureOf([&] { KIVCG::PropTypesPreCore(g.fcn); });
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.file, "utils\\kivcg_prop_types");
        EXPECT_EQ(failure.line, c.line);
    }
}

// ================================================================ the type checker

// A checker on g's facade, asked directly as the facade's typing asks it.
class Checker : public ::testing::Test {
protected:
    std::string typed(Expr* e) const { return CG::printExpr(e, CG::PrintMode::Typed); }
    Fn g;
    KIVCG::KIVCGTypeChecker checker{g.f.get()};
};

TEST_F(Checker, AnUntypedRelationalNodeIsBooleanThenTakesItsRuleShape) {
    Expr* lt = g.op(OP::LT, {g.f->derefE(g.place("v")), g.f->derefE(g.place("x"))});
    Type* t = checker.expectedType(lt);
    EXPECT_EQ(t, g.vec(g.boolean, 3));
    EXPECT_EQ(typed(lt), "(v:double[3] < x:double):boolean[3]");
}

TEST_F(Checker, ATypedNodeStillGetsItsRule) {
    Expr* sum = g.op(OP::ADD, {g.f->derefE(g.place("v")), g.f->derefE(g.place("x"))});
    sum->setType(g.int8);
    EXPECT_EQ(checker.expectedType(sum), g.vec(g.int8, 3));
}

TEST_F(Checker, OnlyTheExpressionItselfIsLookedAt) {
    // the rule reads the operands' present types: an untyped operand below
    // a typed one is not entered
    Expr* inner = g.op(OP::NEGATE, {g.read("a")});
    Expr* outer = g.op(OP::NEGATE, {inner});
    inner->setType(g.dbl);
    Expr* deep = inner->inData(0);
    EXPECT_EQ(checker.expectedType(outer), g.dbl);
    EXPECT_EQ(deep->type(), nullptr);
}

TEST_F(Checker, AnExpressionWithoutAnOutputHasNoExpectedType) {
    EXPECT_EQ(checker.expectedType(g.multiOutputCall()), nullptr);
}

TEST_F(Checker, AFailedRuleLeavesTheFirstType) {
    // a variable's place is a pointer: no operand of a sum
    Expr* sum = g.op(OP::ADD, {g.place("x"), g.f->derefE(g.place("y"))});
    testhost::Failure const failure = testhost::failureOf([&] { checker.expectedType(sum); });
    EXPECT_EQ(failure.message, "!(lhsType.isUnDefined() || lhsType.isPointer())");
    EXPECT_EQ(failure.file, "utils\\kivcg_prop");
    // the variable operand gave its declared type
    EXPECT_EQ(sum->type(), g.dbl);
    // the failed call left nothing behind: the next one types as usual
    Expr* next = g.op(OP::ADD, {g.f->derefE(g.place("v")), g.f->derefE(g.place("x"))});
    EXPECT_EQ(checker.expectedType(next), g.vec(g.dbl, 3));
}

// The rule runs on the expression itself, not through the way to an
// operand: a taint tag on the expression (which makes an operand keep its
// type) does not stop it.  Its first type is x's, its rule's v's shape.
TEST_F(Checker, ATaintedExpressionStillGetsItsRule) {
    Expr* sum = g.op(OP::ADD, {g.f->derefE(g.place("x")), g.f->derefE(g.place("v"))});
    BVCG::TaintTag::registerCategory(g.ctx);
    BVCG::TaintTag::getOrCreateTag(sum);
    EXPECT_EQ(checker.expectedType(sum), g.vec(g.dbl, 3));
}

// Each call's pass finds the taint category in the context, or registers
// it: a category taken away between two calls is there again after the
// second.  So it is after a call whose rule the types tell (a read of a
// double), for which no pass is made.
TEST_F(Checker, EachCallRegistersTheTaintCategoryWhenItIsMissing) {
    Expr* neg = g.op(OP::NEGATE, {g.f->derefE(g.place("x"))});
    Expr* read = g.f->derefE(g.place("y"));
    EXPECT_FALSE(BVCG::TaintTag::categoryIsRegistered(g.ctx));
    checker.expectedType(neg);
    EXPECT_TRUE(BVCG::TaintTag::categoryIsRegistered(g.ctx));
    for (Expr* e : {neg, read}) {
        BVCG::TaintTag::unregisterCategory(g.ctx);
        checker.expectedType(e);
        EXPECT_TRUE(BVCG::TaintTag::categoryIsRegistered(g.ctx));
    }
}

TEST_F(Checker, TypesTheFunctionItsFacadeBuildsAtTheTime) {
    // a facade that builds into another function for a while (a body
    // built inline at its caller): the checker follows it
    CG::Fcn* other = CG::cg_fcn_create_start2(g.module, "k");
    CG::Var* w = CG::cg_fcn_create_add_input(other, "w", g.vec(g.dbl, 3));
    CG::cg_fcn_create_end(other);
    g.f->setCurrentConstructionFcn(other);
    Expr* neg = g.op(OP::NEGATE, {g.f->derefE(g.f->varE(w))});
    EXPECT_EQ(checker.expectedType(neg), g.vec(g.dbl, 3));
    EXPECT_EQ(neg->cfg(), other->cfg());
    g.f->setCurrentConstructionFcn(g.fcn);
}

// Typing one expression again and again takes nothing from the function's
// pool: the descriptor of each call gives its parameters back.
TEST_F(Checker, RepeatedTypingTakesNoMemory) {
    Expr* sum = g.op(OP::ADD, {g.f->derefE(g.place("v")), g.f->derefE(g.place("v"))});
    checker.expectedType(sum);
    std::size_t const inUse = g.f->pool().bytesInUse();
    for (int i = 0; i < 100; ++i) checker.expectedType(sum);
    EXPECT_EQ(g.f->pool().bytesInUse(), inUse);
}

// ================================================================ rules told by the types

// What typing e comes to: its type printed, or the failure's message.
template <class Typing>
std::string outcome(Expr* e, Typing&& typing) {
    try {
        Type* t = typing(e);
        return t ? CG::printType(t) : "<null>";
    } catch (CG::AssertionFailure const& f) {
        return std::string("failure: ") + f.what();
    }
}

// The checker against the rule run by a pass of its own on a twin of each
// expression (built alike, separately), over types the descriptor gives
// back as they are (where the checker needs no pass) and types it does not.
class CheckerAgainstRule : public ::testing::Test {
protected:
    Type* byRule(Expr* e) {
        KIVCG::PropagateSizes pass(g.fcn, false, nullptr, false);
        KIVCG::KIVCGType propType(g.ctx, &g.fcn->pool());
        pass.propNode(e, propType);
        return e->type();
    }
    // Builds an expression twice and types one by the checker, the other
    // by the rule; both must come to the same, which is returned.
    std::string both(std::function<Expr*()> const& build) {
        std::string const checked = outcome(build(), [&](Expr* e) { return checker.expectedType(e); });
        std::string const ruled = outcome(build(), [&](Expr* e) { return byRule(e); });
        EXPECT_EQ(checked, ruled);
        return checked;
    }
    Expr* readOf(CG::Var* v) { return g.f->derefE(g.f->varE(v)); }

    Fn g;
    KIVCG::KIVCGTypeChecker checker{g.f.get()};
};

TEST_F(CheckerAgainstRule, VariablesReadsConstantsAndOperatorsOfEachType) {
    CG::Scope* s = g.module;
    fxpDataTypeProp const sfix{FXP_DT_FIXED, 1, 16, -4, 1.0, 0.0};
    struct TypeCase {
        char const* what;
        Type* type;
        bool scalar;  // a constant and a sum of it exist
    };
    std::vector<TypeCase> const types = {
        {"double", g.dbl, true},
        {"single", cg_ctx_type(g.ctx, CG::CG_SINGLE), true},
        {"boolean", g.boolean, true},
        {"int8", g.int8, true},
        {"uint16", cg_ctx_type(g.ctx, CG::CG_UINT16), true},
        {"uint64", cg_ctx_type(g.ctx, CG::CG_UINT64), true},
        {"int13", cg_type_numeric(g.ctx, 1, 13), true},
        // the descriptor makes the plain integer of a container's bits
        {"container int16", g.ctx->integerType(true, 16, true), true},
        {"renamed double", g.ctx->renamedType(g.dbl, cg_string_create(g.ctx, "real_T"), s), true},
        {"fixed point", g.ctx->fixptType(sfix, nullptr, nullptr), true},
        {"complex double", g.ctx->complexType(g.dbl, nullptr, nullptr), false},
        {"double[3]", g.vec(g.dbl, 3), false},
        {"boolean[3]", g.vec(g.boolean, 3), false},
    };
    for (TypeCase const& c : types) {
        SCOPED_TRACE(c.what);
        CG::Var* v = g.f->localV("v", c.type);
        both([&] { return g.f->varE(v); });
        both([&] { return readOf(v); });
        if (!c.scalar) continue;
        both([&] { return g.f->constE(g.f->constFactory().quasiNumericBits(c.type, 1)); });
        // operators of its own type, and with another type either way
        for (OP code : {OP::ADD, OP::MUL, OP::SHL}) {
            both([&] {
                Expr* e = g.op(code, {readOf(v), readOf(v)});
                e->setType(c.type);
                return e;
            });
            both([&] {
                Expr* e = g.op(code, {readOf(v), g.f->derefE(g.place("x"))});
                e->setType(g.int8);
                return e;
            });
            both([&] {
                Expr* e = g.op(code, {g.f->derefE(g.place("a")), readOf(v)});
                e->setType(c.type);
                return e;
            });
        }
    }
}

// The expected results themselves, where the types tell them.
TEST_F(CheckerAgainstRule, PlainScalarsKeepTheirTypes) {
    CG::Var* i = g.f->localV("i", cg_ctx_type(g.ctx, CG::CG_INT32));
    EXPECT_EQ(both([&] { return g.f->varE(i); }), "int32*");
    EXPECT_EQ(both([&] { return readOf(i); }), "int32");
    // an untyped operator takes its first operand's type, then its rule
    EXPECT_EQ(outcome(g.op(OP::MINUS, {readOf(i), g.f->derefE(g.place("x"))}),
                      [&](Expr* e) { return checker.expectedType(e); }),
              "int32");
    Expr* typed = g.op(OP::DIV, {g.f->derefE(g.place("x")), readOf(i)});
    typed->setType(g.boolean);
    EXPECT_EQ(outcome(typed, [&](Expr* e) { return checker.expectedType(e); }), "boolean");
    // a read of a pointer's place is a pointer, one level below
    CG::Var* p = g.f->localV("p", g.ptr(g.dbl));
    EXPECT_EQ(both([&] { return readOf(p); }), "double*");
}

// A pointer is no operand of an arithmetic operator, whichever way its
// type is made.
TEST_F(CheckerAgainstRule, APointerOperandIsRefusedAsTheRuleRefusesIt) {
    EXPECT_EQ(both([&] {
                  Expr* e = g.op(OP::ADD, {g.f->derefE(g.place("x")), g.place("y")});
                  e->setType(g.dbl);
                  return e;
              }),
              "failure: !(rhsType.isUnDefined() || rhsType.isPointer())");
}

// ================================================================ in a construction

// A code constructor whose facade has the checker, typing every new
// expression children first, as a generated function's does.
class CheckedCodeCtor : public KIV::Ublk_CodeCtor_Impl {
public:
    explicit CheckedCodeCtor(CG::FixptConstructionFacade* facade)
        : Ublk_CodeCtor_Impl(nullptr, facade, facade->fcn()->fcnScope(), true, 1, 2) {}
    bool isBuiltinConstruction() const override { return false; }
    KIV::Ublk_Value_Impl input(int index) override {
        return KIV::Ublk_Value_Impl(facade()->derefE(facade()->varE(facade()->fcn()->input(unsigned(index)))));
    }
    KIV::Ublk_Reference_Impl getOutput(int) override { return KIV::Ublk_Reference_Impl(static_cast<CG::Var*>(nullptr), this); }
    int numInputs() const override { return int(facade()->fcn()->numInputs()); }
    int numOutputs() const override { return 0; }
};

// g built by a code constructor whose facade's checker is the propagating one.
struct CheckedConstruction {
    Fn g;
    KIVCG::KIVCGTypeChecker checker{nullptr};
    CG::FixptConstructionFacade facade{g.fcn, &checker, nullptr};
    CheckedCodeCtor cc{&facade};
    CheckedConstruction() { checker = KIVCG::KIVCGTypeChecker(&facade); }
};

TEST(KIVCGTypeChecker, TypesEachExpressionOfAConstructionByItsRule) {
    CheckedConstruction c;
    Fn& g = c.g;
    CheckedCodeCtor& cc = c.cc;
    Expr* both = nullptr;
    cc.constructFcn(g.fcn, [&] {
        // x && b: the rule of a logical operator casts its operands to
        // boolean, as the IR's own typing does not
        KIV::Ublk_Value_Impl const value = cc.input(1) && cc.input(0);
        both = value.getExpr();
        return 1;
    });
    EXPECT_EQ(CG::printExpr(both, CG::PrintMode::Typed),
              "(cast{wrap,simplest}(x:double):boolean &&{wrap,simplest} b:boolean):boolean");
}

// The type of a reference to a local, as the checker's facade has it, is
// the type the read of the local gets from the checker, whether the type
// alone tells it (a plain scalar: no read is built for it) or the read is
// built and typed.
TEST(KIVCGTypeChecker, AReferenceHasTheTypeOfItsReadByTheChecker) {
    CheckedConstruction c;
    Fn& g = c.g;
    CheckedCodeCtor& cc = c.cc;
    fxpDataTypeProp const ufix{FXP_DT_FIXED, 0, 8, -2, 1.0, 0.0};
    std::vector<Type*> const types = {g.dbl,
                                      g.int8,
                                      cg_ctx_type(g.ctx, CG::CG_UINT32),
                                      g.boolean,
                                      g.ctx->integerType(false, 8, true),
                                      g.ctx->renamedType(g.dbl, cg_string_create(g.ctx, "real_T"), g.module),
                                      g.ctx->fixptType(ufix, nullptr, nullptr),
                                      g.vec(g.dbl, 3)};
    cc.constructFcn(g.fcn, [&] {
        for (Type* t : types) {
            SCOPED_TRACE(CG::printType(t));
            KIV::Ublk_Reference_Impl const local = cc.createLocal(KIV::Ublk_Type_Impl(t), "r");
            Type* const told = local.type().getType();
            EXPECT_EQ(told, KIV::Ublk_Value_Impl(local).type().getType());
        }
        return 1;
    });
}

}  // namespace
