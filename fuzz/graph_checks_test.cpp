// The checks the opcode machine makes after the pass: each one holds on a
// sound function and on what taint mode really tags, and each one reports
// the fault it is there for.
#include "graph_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bvcg/bvcg_taint_tag.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_tags.hpp"

namespace {

using CG::Expr;
using CG::OP;

// A module with the function r, whose body is
//   -(c + (d + &v))   the inner sum adds a place: its check fails
//   a + b             sound
struct Env {
    Env() : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)) {
        fcn = CG::cg_fcn_create_start2(module, "r");
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
        inner = add(read("d"), f->varE(f->localV("v", int32())));
        outer = add(read("c"), inner);
        failing = node(OP::NEGATE, {outer});
        sound = add(read("a"), read("b"));
        stmt(failing);
        stmt(sound);
    }
    ~Env() {
        delete f;
        cg_ctx_destroy(ctx);
    }
    Env(Env const&) = delete;
    Env& operator=(Env const&) = delete;

    CG::Type* int32() { return cg_ctx_type(ctx, CG::CG_INT32); }
    Expr* read(char const* name) { return f->derefE(f->varE(f->localV(name, int32()))); }
    Expr* node(OP op, std::vector<Expr*> const& in) {
        return f->nodeFactory().opExpr(op, in.data(), static_cast<unsigned>(in.size()), int32());
    }
    Expr* add(Expr* a, Expr* b) { return node(OP::ADD, {a, b}); }
    void stmt(Expr* e) { f->cfg()->insertStmt(f->cfg()->endEdge(), f->exprS(e)); }

    CG_Ctx* ctx;
    CG::Scope* module;
    CG::Fcn* fcn;
    CG::SimpleConstructionFacade* f;
    Expr* inner;
    Expr* outer;
    Expr* failing;
    Expr* sound;
};

TEST(GraphChecks, HoldOnASoundFunctionAndOnWhatTaintModeTags) {
    Env e;
    EXPECT_EQ(ublkfuzz::graphFault(e.fcn), "");
    EXPECT_EQ(ublkfuzz::functionsOf(e.module), std::vector<CG::Fcn*>{e.fcn});

    KIVCG::TaintModule(e.module, nullptr);
    ASSERT_NE(BVCG::TaintTag::getTagIfReg(e.failing), nullptr);
    // the payload's text and line are found in the table made from the sources
    BVCG::TaintingPayload const& p = BVCG::TaintTag::getTag(e.failing)->payload();
    EXPECT_TRUE(ublkfuzz::isCheckedCondition(p.file(), p.line(), p.checkText()));
    EXPECT_FALSE(ublkfuzz::isCheckedCondition(p.file(), p.line() + 1, p.checkText()));
    EXPECT_FALSE(ublkfuzz::isCheckedCondition("utils\\other", p.line(), p.checkText()));
    // a text the mode chooses: both alternatives are one call
    unsigned line = 1;
    while (line < 100000 && ublkfuzz::checkedConditionCall(ublkfuzz::kPassSource, line, "dims_expr != NULL") < 0)
        ++line;
    EXPECT_GE(ublkfuzz::checkedConditionCall(ublkfuzz::kPassSource, line, "dims_expr != 0"), 0);
    EXPECT_EQ(ublkfuzz::checkedConditionCall(ublkfuzz::kPassSource, line, "dims_expr != 0"),
              ublkfuzz::checkedConditionCall(ublkfuzz::kPassSource, line, "dims_expr != NULL"));
    EXPECT_NE(ublkfuzz::checkedConditionCall(p.file(), p.line(), p.checkText()),
              ublkfuzz::checkedConditionCall(ublkfuzz::kPassSource, line, "dims_expr != 0"));
    EXPECT_EQ(ublkfuzz::graphFault(e.fcn), "");
    EXPECT_EQ(ublkfuzz::tagFault(e.ctx), "");
    EXPECT_EQ(ublkfuzz::taintCoverFault(e.fcn), "");

    ublkfuzz::TaggedTypes const tagged = ublkfuzz::taggedTypes(e.fcn);
    EXPECT_EQ(tagged.size(), 3u);
    KIVCG::KIVPropagateSizes(e.module, nullptr);
    EXPECT_EQ(ublkfuzz::graphFault(e.fcn), "");
    EXPECT_EQ(ublkfuzz::taggedTypesFault(e.fcn, tagged), "");
}

TEST(GraphChecks, ReportTheFaultEachIsThereFor) {
    {
        Env e;
        e.inner->markForDeletion();
        EXPECT_EQ(ublkfuzz::graphFault(e.fcn),
                  "statement 0 'exprStmt': 'add' (input 1 of 'add') is marked for deletion");
    }
    {
        Env e;
        KIVCG::TaintModule(e.module, nullptr);
        // a text of the pass, but not on the line the payload names
        BVCG::TaintingPayload made("!(rhsType.isUnDefined() || rhsType.isPointer())", ublkfuzz::kPassSource, 1);
        BVCG::TaintTag::getOrCreateTag(e.sound)->setPayload(made);
        EXPECT_EQ(ublkfuzz::tagFault(e.ctx),
                  "a taint tag names no checked condition: \"!(rhsType.isUnDefined() || rhsType.isPointer())\" "
                  "at utils\\kivcg_prop:1");
        BVCG::TaintTag::getOrCreateTag(e.sound)->setPayload(BVCG::TaintingPayload());
        EXPECT_EQ(ublkfuzz::tagFault(e.ctx), "a taint tag names no checked condition: \"(null)\" at (null):0");
    }
    {
        Env e;
        KIVCG::TaintModule(e.module, nullptr);
        // a tag below a node without one
        BVCG::TaintTag::clearTag(e.outer);
        EXPECT_EQ(ublkfuzz::taintCoverFault(e.fcn), "the tagged 'add' (input 1 of 'add') has a consumer without a tag");
    }
    {
        Env e;
        KIVCG::TaintModule(e.module, nullptr);
        ublkfuzz::TaggedTypes const tagged = ublkfuzz::taggedTypes(e.fcn);
        e.outer->setType(cg_ctx_type(e.ctx, CG::CG_INT16));
        EXPECT_EQ(ublkfuzz::taggedTypesFault(e.fcn, tagged),
                  "the tagged 'add' (input 0 of 'negate') changed its type in the ordinary pass");
    }
}

}  // namespace
