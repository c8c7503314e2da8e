// Tag handlers and the context's registry of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_tags.hpp"
#include "support/category_tag.hpp"
#include "support/failure.hpp"

namespace {

using testhost::CategoryTag;
using testhost::failureMessage;

class OtherHandler final : public CG::TagHandler {
public:
    int category() const override { return 11; }
};

class Tags : public ::testing::Test {
protected:
    ~Tags() override { cg_ctx_destroy(ctx); }
    CG::TagHandlerForBrenvik* newHandler() { return ctx->pool0().make<CG::TagHandlerForBrenvik>(ctx); }

    CG_Ctx* ctx = cg_ctx_create();
};

TEST_F(Tags, TheRegistryKeepsOneHandlerPerCategory) {
    CG::TagHandlerRegistry* registry = cg_ctx_handler_registry(ctx);
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->handler(11), nullptr);

    CG::TagHandlerForBrenvik* h = newHandler();
    cg_ctx_register_handler(ctx, h);
    EXPECT_EQ(registry->handler(11), h);
    EXPECT_EQ(CG::TagHandlerForBrenvik::cast(registry->handler(11)), h);
    EXPECT_EQ(registry->handler(3), nullptr);

    EXPECT_EQ(failureMessage([&] { cg_ctx_register_handler(ctx, newHandler()); }),
              "a tag handler of this category is already registered");
    EXPECT_EQ(registry->handler(11), h);
    EXPECT_EQ(failureMessage([&] { cg_ctx_register_handler(ctx, nullptr); }), "handler != 0");
    EXPECT_EQ(failureMessage([] { cg_ctx_handler_registry(nullptr); }), "ctx != 0");

    // each context has its own registry
    CG_Ctx* other = cg_ctx_create();
    EXPECT_EQ(cg_ctx_handler_registry(other)->handler(11), nullptr);
    cg_ctx_destroy(other);
}

TEST_F(Tags, AHandlerOfAnotherClassDoesNotNarrow) {
    OtherHandler* h = ctx->pool0().make<OtherHandler>();
    cg_ctx_register_handler(ctx, h);
    CG::TagHandler* found = cg_ctx_handler_registry(ctx)->handler(11);
    EXPECT_EQ(found, h);
    EXPECT_EQ(CG::TagHandlerForBrenvik::cast(found), nullptr);
    EXPECT_FALSE(CG::TagHandlerForBrenvik::isa(found));
    EXPECT_EQ(CG::TagHandlerForBrenvik::cast(nullptr), nullptr);
}

TEST_F(Tags, AnObjectCarriesOneTagPerCategory) {
    CG::TagHandlerForBrenvik* h = newHandler();
    CG_Obj first;
    CG_Obj second;
    CategoryTag a(11);
    CategoryTag b(3);
    CategoryTag c(11);

    EXPECT_EQ(h->getTag(&first, 11), nullptr);
    h->putTag(&first, &a);
    h->putTag(&first, &b);
    EXPECT_EQ(h->getTag(&first, 11), &a);
    EXPECT_EQ(h->getTag(&first, 3), &b);
    EXPECT_EQ(h->getTag(&second, 11), nullptr);

    h->putTag(&first, &c);
    EXPECT_EQ(h->getTag(&first, 11), &c);
    EXPECT_EQ(h->getTag(&first, 3), &b);
    h->putTag(&second, &a);
    EXPECT_EQ(h->getTag(&second, 11), &a);
    EXPECT_EQ(h->getTag(&first, 11), &c);

    EXPECT_EQ(failureMessage([&] { h->putTag(nullptr, &a); }), "object != 0");
    EXPECT_EQ(failureMessage([&] { h->putTag(&first, nullptr); }), "tag != 0");
    EXPECT_EQ(h->getTag(nullptr, 11), nullptr);
    EXPECT_EQ(failureMessage([] { CG::TagHandlerForBrenvik(nullptr); }), "ctx != 0");
}

TEST_F(Tags, ManyObjectsKeepTheirTagsAsTheTableGrows) {
    CG::TagHandlerForBrenvik* h = newHandler();
    std::vector<CG_Obj> objects(1000);
    std::vector<CategoryTag> tags;
    for (int i = 0; i < 5; ++i) tags.emplace_back(i);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        h->putTag(&objects[i], &tags[i % 5]);
        h->putTag(&objects[i], &tags[(i + 1) % 5]);
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        int c = static_cast<int>(i % 5);
        int d = static_cast<int>((i + 1) % 5);
        EXPECT_EQ(h->getTag(&objects[i], c), &tags[c]);
        EXPECT_EQ(h->getTag(&objects[i], d), &tags[d]);
        EXPECT_EQ(h->getTag(&objects[i], (d + 1) % 5), nullptr);
    }
}

// The path a tag takes onto an if region: the handler of category 11 is
// found or made and registered, and the tag goes onto the region's if
// statement.
TEST_F(Tags, AnIfRegionIsTaggedThroughItsIfStatement) {
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Fcn* fcn = CG::cg_fcn_create_start2(module, "g");
    CG::Var* x = CG::cg_fcn_create_add_input(fcn, "x", cg_ctx_type(ctx, CG::CG_BOOLEAN));
    CG::cg_fcn_create_end(fcn);
    CG::SimpleConstructionFacade f(fcn, nullptr, nullptr);
    CG::Region* r = f.ifR(f.varE(x), f.basicBlockR(f.commentS("then")), nullptr);
    CG::IfRegion* ifRegion = CG::IfRegion::cast(r);
    ASSERT_NE(ifRegion, nullptr);

    auto handler = [&] {
        CG::TagHandlerForBrenvik* h =
            CG::TagHandlerForBrenvik::cast(cg_ctx_handler_registry(ctx)->handler(CG::TagHandlerForBrenvik::kCategory));
        if (!h) {
            h = newHandler();
            cg_ctx_register_handler(ctx, h);
        }
        return h;
    };
    CategoryTag tag(11);
    handler()->putTag(ifRegion->ifStmt(), &tag);
    CG::TagHandlerForBrenvik* h = handler();
    EXPECT_EQ(h->getTag(ifRegion->ifStmt(), 11), &tag);
    EXPECT_EQ(h->getTag(ifRegion->ifStmt()->condition(), 11), nullptr);
}

// ---------------------------------------------------------------- source locations

// A function g(int32 x) with a facade on it; n() makes a node of the graph.
class SourceLocations : public Tags {
protected:
    SourceLocations() {
        fcn = CG::cg_fcn_create_start2(module, "g");
        x = CG::cg_fcn_create_add_input(fcn, "x", cg_ctx_type(ctx, CG::CG_INT32));
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
    }
    ~SourceLocations() override { delete f; }

    CG::Expr* n() { return f->varE(x); }
    // The texts of n's locations, newest first, "" for none.
    static std::string locations(CG::Node const* node) {
        std::string out;
        for (CG::SourceLocationTag const* t = CG::getSourceLocationTag(node); t; t = t->older())
            out += std::string(out.empty() ? "" : " < ") + t->text();
        return out;
    }
    static std::string oldest(CG::Node const* node) {
        CG::SourceLocationTag const* t = CG::getOldestSourceLocationTag(node);
        return t ? t->text() : "";
    }

    CG::Scope* module = ctx->createScope(nullptr);
    CG::Fcn* fcn = nullptr;
    CG::Var* x = nullptr;
    CG::SimpleConstructionFacade* f = nullptr;
};

TEST_F(SourceLocations, ANodeKeepsItsLocationsNewestFirstAndTheFirstIsTheOldest) {
    CG::Expr* a = n();
    EXPECT_EQ(CG::getSourceLocationTag(a), nullptr);
    EXPECT_EQ(CG::getOldestSourceLocationTag(a), nullptr);
    EXPECT_EQ(cg_ctx_handler_registry(ctx)->handler(CG::SourceLocationTag::kCategory), nullptr);

    CG::addSourceLocationTag(a, "m/Sub/Gain");
    CG::addSourceLocationTag(a, "m/Sub");
    EXPECT_EQ(locations(a), "m/Sub < m/Sub/Gain");
    EXPECT_EQ(oldest(a), "m/Sub/Gain");
    EXPECT_EQ(CG::getSourceLocationTag(a)->category(), 12);
    // the handler was registered by the first location
    EXPECT_NE(CG::SourceLocationTagHandler::cast(cg_ctx_handler_registry(ctx)->handler(12)), nullptr);
    EXPECT_EQ(locations(n()), "");

    CG::NodeFactory outside(ctx, nullptr);
    CG::Expr* loose = outside.varExpr(x);
    EXPECT_EQ(failureMessage([&] { CG::addSourceLocationTag(loose, "m/A"); }), "node->cfg() != 0");
    EXPECT_EQ(failureMessage([&] { CG::addSourceLocationTag(a, ""); }), "location != 0");
    EXPECT_EQ(failureMessage([&] { CG::addSourceLocationTag(a, nullptr); }), "location != 0");
    EXPECT_EQ(CG::getOldestSourceLocationTag(loose), nullptr);
    EXPECT_EQ(CG::getOldestSourceLocationTag(nullptr), nullptr);
}

TEST_F(SourceLocations, NodesMadeUnderAPropagatorShareTheNodesLocations) {
    CG::Expr* a = n();
    CG::addSourceLocationTag(a, "m/A");
    CG::addSourceLocationTag(a, "m/A/inner");
    CG::Expr* b = n();
    CG::addSourceLocationTag(b, "m/B");
    CG::Expr* plain = n();

    CG::Expr *madeA, *madeB, *madeAgainA, *madeUnderPlain;
    CG::SeseStmt* stmtA;
    {
        CG::TagCreatorSourceLocationPropagator pa(a);
        EXPECT_EQ(CG::TagCreatorSourceLocationPropagator::active(), &pa);
        madeA = f->castE(n(), cg_ctx_type(ctx, CG::CG_DOUBLE));  // both the cast and its operand
        stmtA = f->exprS(f->sint32E(1));
        {
            CG::TagCreatorSourceLocationPropagator pb(b);
            madeB = n();
            {
                CG::TagCreatorSourceLocationPropagator pp(plain);
                madeUnderPlain = n();
            }
        }
        madeAgainA = n();
    }
    EXPECT_EQ(CG::TagCreatorSourceLocationPropagator::active(), nullptr);
    CG::Expr* after = n();

    // the very tag, so the chain and its oldest entry come along
    EXPECT_EQ(CG::getSourceLocationTag(madeA), CG::getSourceLocationTag(a));
    EXPECT_EQ(locations(madeA->inData(0)), "m/A/inner < m/A");
    EXPECT_EQ(oldest(madeA), "m/A");
    EXPECT_EQ(locations(stmtA), "m/A/inner < m/A");
    EXPECT_EQ(locations(stmtA->inData(0)), "m/A/inner < m/A");
    EXPECT_EQ(locations(madeB), "m/B");
    EXPECT_EQ(locations(madeUnderPlain), "");  // the innermost propagator gives none
    EXPECT_EQ(locations(madeAgainA), "m/A/inner < m/A");
    EXPECT_EQ(locations(after), "");

    // a location added to a node that shares a chain is its own
    CG::addSourceLocationTag(madeB, "m/B/rewrite");
    EXPECT_EQ(locations(madeB), "m/B/rewrite < m/B");
    EXPECT_EQ(locations(b), "m/B");
    EXPECT_EQ(oldest(madeB), "m/B");
}

TEST_F(SourceLocations, APropagatorLeavesNodesOfOtherContextsAlone) {
    CG::Expr* a = n();
    CG::addSourceLocationTag(a, "m/A");
    CG_Ctx* other = cg_ctx_create();
    CG::Fcn* g = CG::cg_fcn_create_start2(other->createScope(nullptr), "h");
    CG::Var* y = CG::cg_fcn_create_add_input(g, "y", cg_ctx_type(other, CG::CG_INT32));
    CG::cg_fcn_create_end(g);
    {
        CG::SimpleConstructionFacade fo(g, nullptr, nullptr);
        CG::TagCreatorSourceLocationPropagator pa(a);
        CG::Expr* there = fo.varE(y);
        EXPECT_EQ(CG::getSourceLocationTag(there), nullptr);
        EXPECT_EQ(cg_ctx_handler_registry(other)->handler(12), nullptr);
        // nor does a propagator on a node outside any graph tag anything
        CG::NodeFactory outside(ctx, nullptr);
        CG::TagCreatorSourceLocationPropagator loose(outside.varExpr(x));
        EXPECT_EQ(locations(n()), "");
    }
    cg_ctx_destroy(other);
}

}  // namespace
