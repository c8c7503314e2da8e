// Tag handlers and the context's registry of them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <string>
#include <typeinfo>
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
    CG::Region* r = f.ifR(f.derefE(f.varE(x)), f.basicBlockR(f.commentS("then")), nullptr);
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
    EXPECT_EQ(CG::getSourceLocationTag(a)->kind(), 12);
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

// ---------------------------------------------------------------- generic tags

// A generic tag holding a note.  The note lives on the heap, so a store
// that did not destroy its tags would leak (the sanitizer build tells), and
// the live count shows it in every build.
class NoteTag final : public CG::GenericTagCategory<NoteTag, 0> {
public:
    NoteTag() { ++live; }
    NoteTag(NoteTag const& o) : CG::GenericTagCategory<NoteTag, 0>(o), note(o.note) { ++live; }
    ~NoteTag() override { --live; }
    CG::StringBuffer toPrettyPrintString() const override {
        CG::StringBuffer b;
        b.appendFormat("note %s", note.c_str());
        return b;
    }
    GenericTag* clone(MemPool* pool) const override { return pool->make<NoteTag>(*this); }

    std::string note = "a note long enough to live on the heap, not in the string itself";
    static int live;
};
int NoteTag::live = 0;

// A second category, to tell categories apart on one object.
class MarkTag final : public CG::GenericTagCategory<MarkTag, 0> {
public:
    CG::StringBuffer toPrettyPrintString() const override { return CG::StringBuffer(); }
    GenericTag* clone(MemPool* pool) const override { return pool->make<MarkTag>(*this); }
};

// A category whose pool gives no memory for its tags.
class BarrenTag final : public CG::GenericTagCategory<BarrenTag, 0> {
public:
    CG::StringBuffer toPrettyPrintString() const override { return CG::StringBuffer(); }
    GenericTag* clone(MemPool*) const override { return nullptr; }
};

class GenericTags : public Tags {
protected:
    GenericTags() { NoteTag::registerCategory(ctx); }
    // an IR object of the context
    CG_Obj* object(CG_Ctx* c = nullptr) { return (c ? c : ctx)->pool0().make<CG_Obj>(); }
    // the notes of the category's tags in c, by object
    static std::map<CG_Obj const*, std::string> pairs(CG_Ctx* c) {
        std::map<CG_Obj const*, std::string> out;
        for (CG::MapIterator it = NoteTag::iterator(c); !it.done(); ++it)
            out[it.object()] = static_cast<NoteTag*>(it.tag())->note;
        return out;
    }
};

TEST_F(GenericTags, ACategoryIsKeyedByItsClassAndRegisteredPerContext) {
    CG::GenericTag::CategoryHashEntry* note = NoteTag::getCategory();
    EXPECT_EQ(note, CG::GenericTag::getHashedCategory(typeid(NoteTag).name()));
    EXPECT_NE(note, MarkTag::getCategory());
    EXPECT_EQ(MarkTag::getCategory(), CG::GenericTag::getHashedCategory(typeid(MarkTag).name()));
    EXPECT_EQ(failureMessage([] { CG::GenericTag::getHashedCategory(""); }), "name != 0");

    EXPECT_TRUE(NoteTag::categoryIsRegistered(ctx));
    EXPECT_FALSE(MarkTag::categoryIsRegistered(ctx));
    EXPECT_EQ(failureMessage([&] { NoteTag::registerCategory(ctx); }),
              "the tag category is already registered in the context");
    EXPECT_EQ(failureMessage([] { NoteTag::categoryIsRegistered(nullptr); }), "ctx != 0");

    // a category registered nowhere: getTag fails, getTagIfReg is null
    CG_Obj* o = object();
    EXPECT_EQ(failureMessage([&] { MarkTag::getTag(o); }), "the tag category is registered in no context");
    EXPECT_EQ(MarkTag::getTagIfReg(o), nullptr);
    EXPECT_EQ(failureMessage([&] { MarkTag::getOrCreateTag(o); }),
              "the tag category is not registered in the context of the object");
    EXPECT_EQ(MarkTag::getPool(ctx), nullptr);
    EXPECT_EQ(MarkTag::numberOfTags(ctx), 0u);
    EXPECT_TRUE(MarkTag::iterator(ctx).done());

    // each context registers for itself
    CG_Ctx* other = cg_ctx_create();
    EXPECT_FALSE(NoteTag::categoryIsRegistered(other));
    NoteTag::registerCategory(other);
    EXPECT_TRUE(NoteTag::categoryIsRegistered(other));
    NoteTag::unregisterCategory(other);
    EXPECT_FALSE(NoteTag::categoryIsRegistered(other));
    NoteTag::unregisterCategory(other);  // no longer registered: nothing to do
    cg_ctx_destroy(other);
}

TEST_F(GenericTags, NoCategoryNoPrototypeAndNoMemoryForATagAreRefused) {
    CG_Obj* o = object();
    EXPECT_EQ(failureMessage([&] { CG::GenericTag::registerCategory(ctx, nullptr, 0); }), "prototype != 0");
    struct Case {
        char const* what;
        std::function<void()> f;
    } const cases[] = {
        {"getTag", [&] { CG::GenericTag::getTag(nullptr, o); }},
        {"getTagIfReg", [&] { CG::GenericTag::getTagIfReg(nullptr, o); }},
        {"getOrCreateTag", [&] { CG::GenericTag::getOrCreateTag(nullptr, o, nullptr); }},
        {"clearTag", [&] { CG::GenericTag::clearTag(nullptr, o); }},
        {"categoryIsRegistered", [&] { CG::GenericTag::categoryIsRegistered(ctx, nullptr); }},
        {"clearCategory", [&] { CG::GenericTag::clearCategory(ctx, nullptr); }},
        {"numberOfTags", [&] { CG::GenericTag::numberOfTags(ctx, nullptr); }},
    };
    for (Case const& c : cases) EXPECT_EQ(failureMessage(c.f), "category != 0") << c.what;

    // a clone the pool could not hold leaves the object without a tag
    BarrenTag::registerCategory(ctx);
    EXPECT_EQ(failureMessage([&] { BarrenTag::getOrCreateTag(o); }), "the pool of the tag category gives no memory");
    EXPECT_EQ(BarrenTag::getTag(o), nullptr);
    EXPECT_EQ(BarrenTag::numberOfTags(ctx), 0u);
    BarrenTag::unregisterCategory(ctx);
}

TEST_F(GenericTags, GetOrCreateClonesThePrototypeIntoTheCategorysPool) {
    CG_Obj* a = object();
    CG_Obj* b = object();
    EXPECT_EQ(NoteTag::getTag(a), nullptr);
    EXPECT_FALSE(NoteTag::hasTag(a));

    bool created = false;
    auto* ta = static_cast<NoteTag*>(CG::GenericTag::getOrCreateTag(NoteTag::getCategory(), a, &created));
    EXPECT_TRUE(created);
    EXPECT_EQ(ta->note, NoteTag().note);  // the prototype's
    EXPECT_EQ(ta->kind(), CG::GenericTag::kKind);
    EXPECT_EQ(ta->category(), NoteTag::getCategory());
    EXPECT_TRUE(NoteTag::getPool(ctx)->owns(ta));
    EXPECT_FALSE(ctx->pool0().owns(ta));
    ta->note = "first";
    EXPECT_EQ(CG::GenericTag::getOrCreateTag(NoteTag::getCategory(), a, &created), ta);
    EXPECT_FALSE(created);
    EXPECT_EQ(NoteTag::getTag(a), ta);
    EXPECT_TRUE(NoteTag::hasTag(a));
    EXPECT_STREQ(NoteTag::getTag(a)->toPrettyPrintString().text(), "note first");

    NoteTag* tb = NoteTag::getOrCreateTag(b);
    EXPECT_NE(tb, ta);
    tb->note = "second";
    // one tag per category: another category's tag on a is its own
    MarkTag::registerCategory(ctx);
    EXPECT_NE(static_cast<CG::GenericTag*>(MarkTag::getOrCreateTag(a)), static_cast<CG::GenericTag*>(ta));
    EXPECT_EQ(NoteTag::getTag(a), ta);
    EXPECT_EQ(MarkTag::numberOfTags(ctx), 1u);

    EXPECT_EQ(NoteTag::numberOfTags(ctx), 2u);
    EXPECT_EQ(pairs(ctx), (std::map<CG_Obj const*, std::string>{{a, "first"}, {b, "second"}}));
    EXPECT_EQ(failureMessage([] { NoteTag::getOrCreateTag(nullptr); }), "object != 0");
    EXPECT_EQ(NoteTag::getTag(nullptr), nullptr);
    MarkTag::unregisterCategory(ctx);
}

TEST_F(GenericTags, ClearingDestroysTagsAndLeavesTheOthers) {
    int const before = NoteTag::live;
    std::vector<CG_Obj*> objects;
    for (int i = 0; i < 1000; ++i) {
        objects.push_back(object());
        NoteTag::getOrCreateTag(objects.back())->note = std::to_string(i);
    }
    EXPECT_EQ(NoteTag::live, before + 1000);
    // every other one cleared: the ones left are still found, in a table
    // that lost entries from the middle of its probe runs
    for (std::size_t i = 0; i < objects.size(); i += 2) NoteTag::clearTag(objects[i]);
    NoteTag::clearTag(objects[0]);  // cleared already: nothing to do
    EXPECT_EQ(NoteTag::live, before + 500);
    EXPECT_EQ(NoteTag::numberOfTags(ctx), 500u);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        NoteTag* t = NoteTag::getTag(objects[i]);
        if (i % 2 == 0) {
            EXPECT_EQ(t, nullptr);
        } else {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->note, std::to_string(i));
        }
    }
    EXPECT_EQ(pairs(ctx).size(), 500u);
    // a cleared object gets a new tag from the prototype
    EXPECT_EQ(NoteTag::getOrCreateTag(objects[0])->note, NoteTag().note);

    NoteTag::clearAllTags(ctx);
    EXPECT_EQ(NoteTag::live, before);
    EXPECT_EQ(NoteTag::numberOfTags(ctx), 0u);
    EXPECT_TRUE(NoteTag::iterator(ctx).done());
    EXPECT_EQ(NoteTag::getTag(objects[1]), nullptr);
    EXPECT_TRUE(NoteTag::categoryIsRegistered(ctx));
}

// Tags live in their object's context and go with it.
TEST_F(GenericTags, TagsGoToTheObjectsContextAndDieWithIt) {
    int const before = NoteTag::live;
    CG_Ctx* other = cg_ctx_create();
    NoteTag::registerCategory(other);
    CG_Obj* here = object();
    CG_Obj* there = object(other);
    NoteTag::getOrCreateTag(here)->note = "here";
    NoteTag::getOrCreateTag(there)->note = "there";
    EXPECT_EQ(pairs(ctx), (std::map<CG_Obj const*, std::string>{{here, "here"}}));
    EXPECT_EQ(pairs(other), (std::map<CG_Obj const*, std::string>{{there, "there"}}));
    EXPECT_TRUE(NoteTag::getPool(other)->owns(NoteTag::getTag(there)));
    // an object of neither context
    CG_Obj loose;
    EXPECT_EQ(failureMessage([&] { NoteTag::getOrCreateTag(&loose); }),
              "the tag category is not registered in the context of the object");

    // destroyed with a tag in it: the tag is destroyed, the other context's
    // stays, and the category is left registered where it was
    cg_ctx_destroy(other);
    EXPECT_EQ(NoteTag::live, before + 1);
    EXPECT_EQ(NoteTag::getTag(here)->note, "here");
    EXPECT_EQ(NoteTag::getOrCreateTag(&loose)->note, NoteTag().note);  // one context left: it is that one's
    EXPECT_EQ(NoteTag::numberOfTags(ctx), 2u);
}

// The fixture's context goes with tags still in it (and the sanitizer build
// shows nothing of them leaks).
TEST(GenericTagStore, AContextDestroyedWithTagsInItDestroysThem) {
    CG_Ctx* ctx = cg_ctx_create();
    NoteTag::registerCategory(ctx);
    int const before = NoteTag::live;  // the prototype's made by now
    for (int i = 0; i < 100; ++i) NoteTag::getOrCreateTag(ctx->pool0().make<CG_Obj>());
    EXPECT_EQ(NoteTag::live, before + 100);
    cg_ctx_destroy(ctx);
    EXPECT_EQ(NoteTag::live, before);
    // the registration went with it too (a new context may take its address)
    CG_Ctx* fresh = cg_ctx_create();
    EXPECT_FALSE(NoteTag::categoryIsRegistered(fresh));
    cg_ctx_destroy(fresh);
}

TEST(StringBuffer, AppendsFormattedText) {
    CG::StringBuffer b;
    EXPECT_STREQ(b.text(), "");
    b.appendFormat("%s:%d", "f", 7).appendFormat("%s", "");
    b.appendFormat("<%s>", std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(b.text()), "f:7<" + std::string(300, 'x') + ">");
    EXPECT_EQ(b.length(), 305u);
}

}  // namespace
