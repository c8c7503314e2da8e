// Tag handlers: the objects that keep which tags IR objects carry.  A
// context keeps one handler per category in its registry.
#pragma once

#include <unordered_map>

#include "platform/cg_ir.hpp"

namespace CG {
class TagHandler;
}

// Registers h under its category.  The context does not take the handler
// over: it should live in one of its pools.  A second handler for a
// category already registered fails.
CG_API void cg_ctx_register_handler(CG_Ctx* ctx, CG::TagHandler* h);

namespace CG {

// A handler of the tags of one category.  Handlers live in a context pool
// and are never destroyed one by one, so they hold only trivially
// destructible members.
class CG_API TagHandler {
public:
    // The category the handler is registered under.
    virtual int category() const = 0;

protected:
    TagHandler() = default;
    ~TagHandler() = default;
};

// A table of the tags IR objects carry, at most one per object and tag
// category: open addressing on (object, category), growing in the context's
// base pool.
class CG_API ObjectTagTable {
public:
    explicit ObjectTagTable(CG_Ctx* ctx) : fCtx(ctx) {}
    // Replaces the object's earlier tag of the same category.
    void put(CG_Obj const* object, int category, Tag* tag);
    // The tag of the category that object carries, or null.
    Tag* get(CG_Obj const* object, int category) const;

private:
    struct Entry {
        CG_Obj const* object;
        int category;
        Tag* tag;
    };
    Entry* slot(CG_Obj const* object, int category) const;
    void grow();
    CG_Ctx* fCtx;
    Entry* fTable = nullptr;  // capacity a power of two
    std::size_t fCapacity = 0;
    std::size_t fSize = 0;
};

// The handler of category 11.  It keeps, for each IR object, at most one
// tag per tag category: putting a tag replaces the object's earlier tag of
// the same category.  The tags themselves belong to whoever made them.
class CG_API TagHandlerForBrenvik : public TagHandler {
public:
    static constexpr int kCategory = 11;

    // The table grows in ctx's base pool.
    explicit TagHandlerForBrenvik(CG_Ctx* ctx);
    int category() const override { return kCategory; }
    static bool isa(TagHandler const* h) { return cast(const_cast<TagHandler*>(h)) != nullptr; }
    static TagHandlerForBrenvik* cast(TagHandler* h) { return dynamic_cast<TagHandlerForBrenvik*>(h); }

    // Attaches tag to object.  A null object or tag fails.
    void putTag(CG_Obj const* object, Tag* tag);
    // The tag of the category that object carries, or null.
    Tag* getTag(CG_Obj const* object, int category) const { return fTags.get(object, category); }

private:
    ObjectTagTable fTags;
};

// ---------------------------------------------------------------- source locations

// Where in the model a node's code comes from: the path of a block
// ("model/Controller/Gain").  A node carries its locations as one tag, the
// newest, linked to the ones it was given before; the first it was given is
// its oldest.  Tags are never changed once made, so nodes share them: a
// node made for another one carries that node's very tag.
class CG_API SourceLocationTag final : public Tag {
public:
    static constexpr int kCategory = 12;
    int category() const override { return kCategory; }
    String* location() const { return fLocation; }
    char const* text() const { return cg_string_toascii(fLocation); }
    // The location given before this one, or null.
    SourceLocationTag const* older() const { return fOlder; }
    // The first location of the chain.
    SourceLocationTag const* oldest() const { return fOldest ? fOldest : this; }

private:
    friend class SourceLocationTagHandler;
    SourceLocationTag(String* location, SourceLocationTag const* older)
        : fLocation(location), fOlder(older), fOldest(older ? older->oldest() : nullptr) {}
    String* fLocation;
    SourceLocationTag const* fOlder;
    SourceLocationTag const* fOldest;  // null when this is the oldest
};

// The handler of source location tags (category 12).  The IR library
// registers it in a context the first time a node there is given a
// location.
class CG_API SourceLocationTagHandler final : public TagHandler {
public:
    static constexpr int kCategory = SourceLocationTag::kCategory;
    explicit SourceLocationTagHandler(CG_Ctx* ctx) : fCtx(ctx), fTags(ctx) {}
    int category() const override { return kCategory; }
    static SourceLocationTagHandler* cast(TagHandler* h) { return dynamic_cast<SourceLocationTagHandler*>(h); }
    // The handler of ctx; null when no node there has a location yet.
    static SourceLocationTagHandler* find(CG_Ctx* ctx);
    // The handler of ctx, registered now if needed.
    static SourceLocationTagHandler* of(CG_Ctx* ctx);

    // The newest location of object, or null.
    SourceLocationTag const* get(CG_Obj const* object) const {
        return static_cast<SourceLocationTag const*>(fTags.get(object, kCategory));
    }
    // Gives object tag as its locations (the chain a node shares with
    // another); a null tag leaves the object as it is.
    void share(CG_Obj const* object, SourceLocationTag const* tag);
    // Adds location as the newest location of object.
    SourceLocationTag const* add(CG_Obj const* object, String* location);

private:
    CG_Ctx* fCtx;
    ObjectTagTable fTags;
};

// Adds location as the newest source location of n, which must belong to a
// graph ("node->cfg() != 0"); a null or empty text fails "location != 0".
CG_API SourceLocationTag const* addSourceLocationTag(Node* n, char const* location);
// The newest and the oldest source location of n; null when it has none (a
// node outside a graph has none).
CG_API SourceLocationTag const* getSourceLocationTag(Node const* n);
CG_API SourceLocationTag const* getOldestSourceLocationTag(Node const* n);

// While one is alive, every node the IR library makes in the node's context
// carries the node's source locations, so that code made to rewrite or
// extend a node is reported where the node is.  Propagators nest: the
// innermost one gives its node's locations.  A node without locations
// gives none (the nodes made meanwhile have none either).
class CG_API TagCreatorSourceLocationPropagator {
public:
    explicit TagCreatorSourceLocationPropagator(Node const* node);
    ~TagCreatorSourceLocationPropagator() { fpActive = fPrevious; }
    TagCreatorSourceLocationPropagator(TagCreatorSourceLocationPropagator const&) = delete;
    TagCreatorSourceLocationPropagator& operator=(TagCreatorSourceLocationPropagator const&) = delete;

    // The innermost live propagator, or null.
    static TagCreatorSourceLocationPropagator const* active() { return fpActive; }
    // Gives made, a node just made in ctx, the locations of this
    // propagator's node (the node factory calls it).
    void tagCreated(CG_Ctx* ctx, Node const* made) const {
        if (fTag && ctx == fCtx) fHandler->share(made, fTag);
    }

private:
    CG_Ctx* fCtx = nullptr;
    SourceLocationTagHandler* fHandler = nullptr;
    SourceLocationTag const* fTag = nullptr;
    TagCreatorSourceLocationPropagator const* fPrevious;
    static TagCreatorSourceLocationPropagator const* fpActive;
};

// The handlers of a context by category.
class CG_API TagHandlerRegistry {
public:
    // The handler registered for category, or null.
    TagHandler* handler(int category) const;

private:
    friend void ::cg_ctx_register_handler(CG_Ctx*, CG::TagHandler*);
    std::unordered_map<int, TagHandler*> fHandlers;
};

}  // namespace CG

CG_API CG::TagHandlerRegistry* cg_ctx_handler_registry(CG_Ctx* ctx);
