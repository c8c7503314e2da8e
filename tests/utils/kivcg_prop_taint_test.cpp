// Size propagation in taint mode: the taint tag and its payload, the pass's
// taint and custom-code members, the taint and custom-code steps of
// propRHS, taint mode over a module followed by an ordinary pass, and the
// diagnosis a host shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "bvcg/bvcg_taint_tag.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "platform/cg_tags.hpp"
#include "platform/host_services.hpp"
#include "support/failure.hpp"

namespace {

using BVCG::TaintingPayload;
using BVCG::TaintTag;
using CG::Expr;
using CG::OP;
using CG::Size64;
using KIVCG::KIVCGType;
using KIVCG::PropagateSizes;
using testhost::failureMessage;
using testhost::failureOf;

char const kBinaryCheck[] = "!(rhsType.isUnDefined() || rhsType.isPointer())";
char const kSizeCheck[] =
    "lhsType.getMatrixSize() == rhsType.getMatrixSize() || lhsType.getMatrixSize() == -1 || "
    "rhsType.getMatrixSize() == -1";

// A context and a module with the function
//   function r()
// with a facade on it; statements are added at its end.
struct Env {
    Env() : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)) {
        fcn = CG::cg_fcn_create_start2(module, "r");
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
    }
    ~Env() {
        delete f;
        cg_ctx_destroy(ctx);  // with the tags still in it
    }
    Env(Env const&) = delete;
    Env& operator=(Env const&) = delete;

    CG::Type* t(int id) { return cg_ctx_type(ctx, id); }
    CG::Type* mat(CG::Type* element, std::vector<int64_t> const& sizes) {
        std::vector<Size64> s;
        for (int64_t n : sizes) s.push_back(Size64(n));
        return f->staticMatrixT(element, s.data(), static_cast<unsigned>(s.size()));
    }
    // The value of a new local.
    Expr* read(char const* name, CG::Type* type) { return f->derefE(f->varE(f->localV(name, type))); }
    // The place of a new local (a pointer, which no arithmetic takes).
    Expr* place(char const* name, CG::Type* type) { return f->varE(f->localV(name, type)); }
    Expr* node(OP op, std::vector<Expr*> const& in, CG::Type* type) {
        return f->nodeFactory().opExpr(op, in.data(), static_cast<unsigned>(in.size()), type);
    }
    Expr* add(Expr* a, Expr* b) { return node(OP::ADD, {a, b}, t(CG::CG_INT32)); }
    Expr* neg(Expr* a) { return node(OP::NEGATE, {a}, t(CG::CG_INT32)); }
    // A node that stops any pass that reaches it.
    Expr* unexpected() { return node(OP::OP_2001, {}, t(CG::CG_INT32)); }
    CG::SeseStmt* stmt(Expr* e) {
        CG::SeseStmt* s = f->exprS(e);
        f->cfg()->insertStmt(f->cfg()->endEdge(), s);
        return s;
    }

    // The body of r, typed, one statement a line.
    std::string body() {
        std::string out;
        for (CG::StmtIterator it(fcn->cfg()); !it.done(); ++it) out += CG::printStmt(*it, 0, CG::PrintMode::Typed);
        return out;
    }

    CG_Ctx* ctx;
    CG::Scope* module;
    CG::Fcn* fcn;
    CG::SimpleConstructionFacade* f;
};

// The check text a node's taint tag carries; "-" for a node without one.
std::string taint(CG::Node const* n) {
    TaintTag const* tag = TaintTag::getTagIfReg(n);
    if (!tag) return "-";
    return tag->payload().checkText() ? tag->payload().checkText() : "<null>";
}

// ================================================================ the tag and its payload

TEST(TaintPayload, PrettyPrintsFileLineAndCheckWithNullTextsEmpty) {
    struct Case {
        TaintingPayload payload;
        char const* printed;
    };
    Case const cases[] = {
        {TaintingPayload(), "Tainted :0<br>\n  <br>\n"},
        {TaintingPayload("x > 0", "utils\\kivcg_prop", 42), "Tainted utils\\kivcg_prop:42<br>\n  x > 0<br>\n"},
        {TaintingPayload(nullptr, "f", 7), "Tainted f:7<br>\n  <br>\n"},
        {TaintingPayload("c", nullptr, 3), "Tainted :3<br>\n  c<br>\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_STREQ(c.payload.toPrettyPrintString().text(), c.printed);
        EXPECT_STREQ(TaintTag(c.payload).toPrettyPrintString().text(), c.printed);
    }

    TaintingPayload a("a", "fa", 1);
    TaintingPayload b("b", "fb", 2);
    BVCG::swap(a, b);
    EXPECT_STREQ(a.checkText(), "b");
    EXPECT_STREQ(a.file(), "fb");
    EXPECT_EQ(a.line(), 2u);
    EXPECT_STREQ(b.checkText(), "a");
    EXPECT_EQ(b.line(), 1u);
}

TEST(TaintTagCategory, IsKeyedByTheTagClassAndClonesCopyThePayload) {
    EXPECT_EQ(TaintTag::getCategory(), CG::GenericTag::getHashedCategory(typeid(TaintTag).name()));
    TaintTag tag(TaintingPayload("check", "file", 9));
    EXPECT_EQ(tag.category(), TaintTag::getCategory());
    EXPECT_EQ(tag.kind(), CG::GenericTag::kKind);

    MemPool pool;
    auto* copy = static_cast<TaintTag*>(tag.clone(&pool));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(pool.owns(copy));
    EXPECT_STREQ(copy->toPrettyPrintString().text(), "Tainted file:9<br>\n  check<br>\n");
    EXPECT_EQ(tag.clone(nullptr), nullptr);  // no pool, no memory
    copy->~TaintTag();

    TaintTag other;
    other = tag;
    EXPECT_STREQ(other.payload().checkText(), "check");
    other.setPayload(TaintingPayload());
    EXPECT_EQ(TaintTag(other).payload().file(), nullptr);
}

// ================================================================ the pass's members

TEST(TaintMembers, APassRegistersTheCategoryOnceInItsContext) {
    Env e;
    EXPECT_FALSE(TaintTag::categoryIsRegistered(e.ctx));
    {
        PropagateSizes first(e.fcn, true, nullptr, false);
        EXPECT_TRUE(TaintTag::categoryIsRegistered(e.ctx));
        PropagateSizes second(e.fcn, true, nullptr, true);  // registered already: harmless
    }
    // the tags outlive the passes: they are the context's
    EXPECT_TRUE(TaintTag::categoryIsRegistered(e.ctx));
    EXPECT_EQ(failureMessage([&] { TaintTag::registerCategory(e.ctx); }),
              "the tag category is already registered in the context");
}

TEST(TaintMembers, MarkingCopiesThePresentPayloadAndTheLaterOneWins) {
    Env e;
    Expr* x = e.read("x", e.t(CG::CG_INT32));
    PropagateSizes pass(e.fcn, true, nullptr, true);
    EXPECT_FALSE(pass.haveTaintingPayload());
    EXPECT_FALSE(pass.isTainted(x));
    EXPECT_EQ(failureOf([&] { pass.markAsTainted(x); }).message,
              "A node is tainted only with the payload of a failed check.");
    EXPECT_FALSE(pass.isTainted(x));

    pass.setTaintingPayload("first", "f1", 1);
    EXPECT_TRUE(pass.haveTaintingPayload());
    pass.markAsTainted(x);
    pass.setTaintingPayload("second", "f2", 2);
    pass.markAsTainted(x);
    pass.clearTaintingPayload();
    EXPECT_FALSE(pass.haveTaintingPayload());
    EXPECT_TRUE(pass.isTainted(x));
    EXPECT_STREQ(TaintTag::getTag(x)->toPrettyPrintString().text(), "Tainted f2:2<br>\n  second<br>\n");
    EXPECT_EQ(TaintTag::numberOfTags(e.ctx), 1u);
    EXPECT_FALSE(pass.isTainted(x->inData(0)));
}

TEST(TaintMembers, CustomCodeIsATypeVariableOrConstantOfTheScopeAnywhereBelow) {
    Env e;
    CG::Scope* custom = e.ctx->createScope(e.module);
    CG::Type* int32 = e.t(CG::CG_INT32);
    auto customVar = [&] {
        return e.f->derefE(e.f->varE(custom->createVar(e.ctx->internString("cv"), int32, CG::VarKind::Global)));
    };
    auto customConst = [&] {
        return e.f->constE(CG::ConstFactory(e.ctx, custom).quasiNumericBits(int32, 5, e.ctx->internString("k")));
    };
    CG::Type* customType = e.ctx->renamedType(int32, e.ctx->internString("myint"), custom);
    struct Case {
        char const* name;
        Expr* e;
        bool custom;
    };
    Case const cases[] = {
        {"a read of a variable of the scope", customVar(), true},
        {"a constant of the scope", customConst(), true},
        {"a node of a type of the scope", e.node(OP::NEGATE, {e.read("a", int32)}, customType), true},
        {"deep below, the last input", e.neg(e.neg(e.add(e.read("b", int32), e.neg(customVar())))), true},
        {"ordinary code", e.add(e.read("c", int32), e.f->sint32E(1)), false},
        {"a local of the function", e.read("d", int32), false},
        {"no expression", nullptr, false},
    };
    PropagateSizes pass(e.fcn, true, custom, false);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pass.containsCustomCode(c.e), c.custom);
    }
    // a pass without a custom-code scope finds none
    PropagateSizes plain(e.fcn, true, nullptr, false);
    EXPECT_FALSE(plain.containsCustomCode(e.add(e.read("g", int32), e.read("h", int32))));
}

// ================================================================ propRHS

// A tainted node is taken as it is in every later pass: its type is kept and
// its inputs are not visited (one of them would stop the pass).
TEST(TaintPropRHS, ATaintedNodeKeepsItsTypeAndItsInputsAreNotVisited) {
    Env e;
    Expr* n = e.add(e.read("x", e.t(CG::CG_INT32)), e.unexpected());
    n->setType(e.t(CG::CG_DOUBLE));
    {
        PropagateSizes tagging(e.fcn, true, nullptr, true);
        tagging.setTaintingPayload("earlier", "f", 1);
        tagging.markAsTainted(n);
    }
    e.stmt(n);
    PropagateSizes pass(e.fcn, true, nullptr, false);
    KIVCGType propType(e.ctx, pass.getPool());
    pass.propRHS(n, propType);
    EXPECT_EQ(n->type(), e.t(CG::CG_DOUBLE));
    EXPECT_TRUE(propType.isDouble());
    EXPECT_EQ(n->inData(0)->type(), e.t(CG::CG_INT32));
    // the whole pass over the function too
    KIVCG::KIVPropagateSizes(e.module, nullptr);
    EXPECT_EQ(n->type(), e.t(CG::CG_DOUBLE));
}

// With a custom-code scope, an untyped node that reaches custom code is left
// untouched; typed custom code and untyped ordinary code are propagated.
TEST(TaintPropRHS, UntypedCustomCodeIsLeftAlone) {
    Env e;
    CG::Scope* custom = e.ctx->createScope(e.module);
    CG::Type* int32 = e.t(CG::CG_INT32);
    CG::Var* v = custom->createVar(e.ctx->internString("cv"), int32, CG::VarKind::Global);
    Expr* untypedCustom = e.node(OP::ADD, {e.f->derefE(e.f->varE(v)), e.unexpected()}, nullptr);
    Expr* typedCustom = e.neg(e.f->derefE(e.f->varE(v)));
    Expr* untypedPlain = e.node(OP::ADD, {e.read("x", int32), e.unexpected()}, nullptr);

    PropagateSizes pass(e.fcn, true, custom, false);
    KIVCGType propType(e.ctx, pass.getPool());
    pass.propRHS(untypedCustom, propType);
    EXPECT_TRUE(propType.isUnknown());
    EXPECT_EQ(untypedCustom->type(), e.t(CG::CG_UNKNOWN));  // the IR's unknown: still untyped
    EXPECT_EQ(untypedCustom->inData(1)->op(), OP::OP_2001);

    pass.propRHS(typedCustom, propType);
    EXPECT_EQ(typedCustom->type(), int32);
    EXPECT_FALSE(propType.isUnknown());
    // untyped, but no custom code: propagated, so its inputs are reached
    EXPECT_EQ(failureMessage([&] { pass.propRHS(untypedPlain, propType); }),
              "KIVCG::propRHS - Unexpected node type 'op2001' encountered");

    // taint mode and a later ordinary pass leave it alone, and raise nothing
    e.stmt(untypedCustom);
    EXPECT_EQ(failureOf([&] {
                  KIVCG::TaintModule(e.module, custom);
                  KIVCG::KIVPropagateSizes(e.module, custom);
              }).message,
              "<no failure>");
    EXPECT_EQ(untypedCustom->type(), e.t(CG::CG_UNKNOWN));
    EXPECT_EQ(taint(untypedCustom), "-");
}

// ================================================================ taint mode over a module

// r() holds
//   -(a + b)            sound: a 1-by-3 matrix plus a scalar
//   -(c + (d + &v))     the inner sum adds a place: its check fails
//   -(a2 + b2)          sound
struct Mixed : Env {
    Mixed() {
        CG::Type* int32 = t(CG::CG_INT32);
        CG::Type* row = mat(int32, {1, 3});
        first = neg(add(read("a", row), read("b", int32)));
        c = read("c", int32);
        d = read("d", int32);
        v = place("v", int32);
        inner = add(d, v);
        outer = add(c, inner);
        failing = neg(outer);
        last = neg(add(read("a2", row), read("b2", int32)));
        stmt(first);
        stmt(failing);
        stmt(last);
    }
    Expr* first;
    Expr* c;
    Expr* d;
    Expr* v;
    Expr* inner;
    Expr* outer;
    Expr* failing;
    Expr* last;
};

TEST(TaintModule, AFailedCheckTagsItsNodeAndEveryNodeAboveUpToTheStatement) {
    Mixed m;
    KIVCG::TaintModule(m.module, nullptr);

    struct Row {
        char const* name;
        CG::Node const* node;
        char const* taint;
    };
    Row const rows[] = {
        {"the failing sum", m.inner, kBinaryCheck},
        {"the sum above it", m.outer, kBinaryCheck},
        {"the negation above that", m.failing, kBinaryCheck},
        {"the first operand, propagated before", m.c, "-"},
        {"the failing sum's first operand", m.d, "-"},
        {"the operand the check refused", m.v, "-"},
        {"the statement itself", CG::Node::outData(m.failing), "-"},
        {"a sound statement's expression", m.first, "-"},
        {"another sound one's", m.last, "-"},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(taint(r.node), r.taint);
    }
    TaintTag const* tag = TaintTag::getTag(m.failing);
    EXPECT_STREQ(tag->payload().file(), "utils\\kivcg_prop");
    EXPECT_GT(tag->payload().line(), 0u);
    EXPECT_EQ(TaintTag::numberOfTags(m.ctx), 3u);
}

TEST(TaintModule, ALaterOrdinaryPassTypesTheSoundStatementsAndLeavesTheTaintedOnes) {
    Mixed m;
    // without taint mode the same function stops at the check
    {
        Mixed plain;
        testhost::Failure failure = failureOf([&] { KIVCG::KIVPropagateSizes(plain.module, nullptr); });
        EXPECT_EQ(failure.message, kBinaryCheck);
        EXPECT_EQ(failure.file, "utils\\kivcg_prop");
    }
    KIVCG::TaintModule(m.module, nullptr);
    CG::Type* outerType = m.outer->type();
    CG::Type* failingType = m.failing->type();
    EXPECT_EQ(failureOf([&] { KIVCG::KIVPropagateSizes(m.module, nullptr); }).message, "<no failure>");
    EXPECT_EQ(m.outer->type(), outerType);
    EXPECT_EQ(m.failing->type(), failingType);
    // the sound statements have their shapes; the tainted one has the types
    // it was built with
    EXPECT_EQ(m.body(),
              "(-(a:int32[1x3] + b:int32):int32[1x3]):int32[1x3];\n"
              "(-(c:int32 + (d:int32 + v:int32*):int32):int32):int32;\n"
              "(-(a2:int32[1x3] + b2:int32):int32[1x3]):int32[1x3];\n");
    EXPECT_EQ(taint(m.failing), kBinaryCheck);
    EXPECT_EQ(TaintTag::numberOfTags(m.ctx), 3u);
}

TEST(TaintModule, TheCleanUpLeavesTaggedNodesAlone) {
    // a matrix product of a scalar and a horizontal concatenation whose
    // operands fail their checks: the clean-up would make new, untagged
    // nodes of both (an elementwise product, a general concatenation),
    // which a later ordinary pass would enter and fail in
    Env e;
    Expr* product = e.node(OP::MATMUL, {e.place("p", e.t(CG::CG_DOUBLE)), e.read("s", e.t(CG::CG_DOUBLE))},
                           e.t(CG::CG_DOUBLE));
    Expr* refused = e.node(OP::CONJ, {e.place("q", e.t(CG::CG_DOUBLE))}, e.t(CG::CG_DOUBLE));
    Expr* cat = e.node(OP::HORZCAT, {refused, e.read("r", e.t(CG::CG_DOUBLE))}, e.mat(e.t(CG::CG_DOUBLE), {1, 2}));
    e.stmt(product);
    e.stmt(cat);
    KIVCG::TaintModule(e.module, nullptr);
    EXPECT_EQ(taint(product), "!lhsType.isUnDefined() && !lhsType.isPointer()");
    EXPECT_EQ(taint(cat), "!(propType.isUnDefined() || propType.isPointer())");
    std::string const tagged =
        "matmul(p:double*, s:double):double;\nhorzcat(conj(q:double*):double, r:double):double[1x2];\n";
    EXPECT_EQ(e.body(), tagged);
    EXPECT_EQ(failureMessage([&] { KIVCG::KIVPropagateSizes(e.module, nullptr); }), "<no failure>");
    EXPECT_EQ(e.body(), tagged);
}

// r() holds assignments to locals y, z (1-by-3) and to a place *c that is
// none (c is a number):
//   y = a + b           sound: a 1-by-3 plus a scalar
//   y = w               w is 1-by-4: the sizes differ
//   z = 2               sound: the scalar is expanded
//   *c = -k             the target fails; the value goes on and is tainted
struct Assignments : Env {
    Assignments() {
        CG::Type* int32 = t(CG::CG_INT32);
        CG::Type* row3 = mat(int32, {1, 3});
        CG::Var* y = f->localV("y", row3);
        sound = stmt(f->assignE(f->varE(y), add(read("a", row3), read("b", int32))));
        mismatch = assign(f->varE(y), read("w", mat(int32, {1, 4})));
        stmt(mismatch);
        expanded = stmt(f->assignE(f->varE(f->localV("z", row3)), f->sint32E(2)));
        c = read("c", int32);
        badTarget = node(OP::DEREF, {c}, int32);
        k = read("k", int32);
        value = neg(k);
        targetFails = assign(badTarget, value);
        stmt(targetFails);
    }
    // an assignment as it stands, whatever its operands
    Expr* assign(Expr* target, Expr* v) { return node(OP::ASSIGN, {target, v}, v->type()); }

    CG::SeseStmt* sound;
    Expr* mismatch;
    CG::SeseStmt* expanded;
    Expr* c;
    Expr* badTarget;
    Expr* k;
    Expr* value;
    Expr* targetFails;
};

TEST(TaintModule, AssignmentsTaintTheirFailingPartsAndTheRestIsTypedLater) {
    Assignments m;
    KIVCG::TaintModule(m.module, nullptr);
    struct Row {
        char const* name;
        CG::Node const* node;
        char const* taint;
    };
    Row const rows[] = {
        {"the assignment of sizes that differ", m.mismatch, kSizeCheck},
        {"its target", m.mismatch->inData(0), "-"},
        {"its value", m.mismatch->inData(1), "-"},
        {"the assignment whose target fails", m.targetFails, "propType.isPointer()"},
        {"that target", m.badTarget, "propType.isPointer()"},
        {"the target's operand", m.c, "-"},
        {"the value propagated after the failure", m.value, "propType.isPointer()"},
        {"the value's operand, never reached", m.k, "-"},
        {"a sound assignment", m.sound->inData(0), "-"},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(taint(r.node), r.taint);
    }
    EXPECT_EQ(failureOf([&] { KIVCG::KIVPropagateSizes(m.module, nullptr); }).message, "<no failure>");
    EXPECT_EQ(m.body(),
              "y:int32[1x3] = (a:int32[1x3] + b:int32):int32[1x3];\n"
              "y:int32[1x3] = w:int32[1x4];\n"
              "z:int32[1x3] = matrixExpand(2:int32):int32[1x3];\n"
              "*((*c:int32):int32) = (-k:int32):int32;\n");
    EXPECT_EQ(taint(m.mismatch), kSizeCheck);
}

// Taint mode does not apply the matrix size limit; an ordinary pass does.
TEST(TaintModule, TheSizeLimitIsNotAppliedInTaintMode) {
    Env e;
    // an ignored node keeps its type: its rule leaves it as it was
    Expr* big = e.node(OP::IGNORED, {}, e.mat(e.t(CG::CG_DOUBLE), {70000, 70000}));
    e.stmt(big);
    auto hostError = [](auto&& f) -> std::string {
        try {
            f();
        } catch (fl::except::MessageException const& x) {
            return x.messageId();
        }
        return "";
    };
    EXPECT_EQ(hostError([&] { KIVCG::TaintModule(e.module, nullptr); }), "");
    EXPECT_EQ(taint(big), "-");
    EXPECT_EQ(hostError([&] { KIVCG::KIVPropagateSizes(e.module, nullptr); }), "KIV:codeGen:IndexError");
}

// A reshape to a shape of unknown size has no dimensions operand: taint
// mode tags the assignment that needs one and leaves its value as it is;
// the later ordinary pass leaves it alone.
TEST(TaintModule, AReshapeToAShapeOfUnknownSizeIsTagged) {
    Env e;
    CG::Type* dbl = e.t(CG::CG_DOUBLE);
    Size64 const target[] = {Size64::unknown(), Size64(3)};
    Size64 const value[] = {Size64::unknown(), Size64::unknown()};
    Expr* v = e.read("v", e.f->staticMatrixT(dbl, value, 2));
    Expr* a = e.f->assignE(e.place("x", e.f->staticMatrixT(dbl, target, 2)), v);
    e.stmt(a);
    EXPECT_EQ(failureMessage([&] { KIVCG::TaintModule(e.module, nullptr); }), "<no failure>");
    EXPECT_EQ(taint(a), "dims_expr != NULL");
    EXPECT_EQ(taint(v), "-");
    EXPECT_EQ(failureMessage([&] { KIVCG::KIVPropagateSizes(e.module, nullptr); }), "<no failure>");
    EXPECT_EQ(e.body(), "x:double[?x3] = v:double[?x?];\n");
}

// Plain assertions stay plain: taint mode stops at them as an ordinary pass
// does.
TEST(TaintModule, APlainFailureStopsTaintModeToo) {
    Env e;
    e.stmt(e.neg(e.unexpected()));
    EXPECT_EQ(failureMessage([&] { KIVCG::TaintModule(e.module, nullptr); }),
              "KIVCG::propRHS - Unexpected node type 'op2001' encountered");
    KIVCG::TaintModule(nullptr, nullptr);  // no module, no work
}

// ================================================================ diagnosis

TEST(TaintDiagnosis, ReportsEachTaintedStatementWithItsCodeCheckAndBlock) {
    Mixed m;
    CG::addSourceLocationTag(m.failing, "model/Controller/Gain");
    CG::addSourceLocationTag(m.failing, "model/Controller/Gain/rewrite");
    CG::addSourceLocationTag(m.first, "model/Controller/Sum");
    std::vector<KIVCG::TaintDiagnosis> found = KIVCG::TaintModuleAndDiagnose(m.module, nullptr);
    ASSERT_EQ(found.size(), 1u);
    KIVCG::TaintDiagnosis const& d = found[0];
    EXPECT_EQ(d.function, m.fcn);
    EXPECT_EQ(d.statement, CG::Node::outData(m.failing));
    EXPECT_EQ(d.node, m.failing);
    EXPECT_EQ(d.code, "-(c + (d + v))");
    EXPECT_EQ(d.condition, kBinaryCheck);
    EXPECT_EQ(d.file, "utils\\kivcg_prop");
    EXPECT_EQ(d.line, TaintTag::getTag(m.inner)->payload().line());
    EXPECT_EQ(d.location, "model/Controller/Gain");  // the block that built it, not the rewrite

    EXPECT_TRUE(KIVCG::TaintModuleAndDiagnose(nullptr, nullptr).empty());
}

TEST(TaintDiagnosis, ListsTheTaintedStatementsInOrder) {
    Assignments m;
    CG::addSourceLocationTag(m.mismatch, "model/Shape");
    CG::addSourceLocationTag(CG::Node::outData(m.targetFails), "model/Deref");
    std::vector<KIVCG::TaintDiagnosis> found = KIVCG::TaintModuleAndDiagnose(m.module, nullptr);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].node, m.mismatch);
    EXPECT_EQ(found[0].code, "y = w");
    EXPECT_EQ(found[0].condition, kSizeCheck);
    EXPECT_EQ(found[0].location, "model/Shape");
    EXPECT_EQ(found[1].node, m.targetFails);
    EXPECT_EQ(found[1].code, "*(*c) = -k");
    EXPECT_EQ(found[1].condition, "propType.isPointer()");
    EXPECT_EQ(found[1].location, "model/Deref");  // the node has none: the statement's
}

}  // namespace
