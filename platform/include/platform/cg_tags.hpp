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
    Tag* getTag(CG_Obj const* object, int category) const;

private:
    struct Entry {
        CG_Obj const* object;
        int category;
        Tag* tag;
    };
    Entry* slot(CG_Obj const* object, int category) const;
    void grow();
    CG_Ctx* fCtx;
    Entry* fTable = nullptr;  // open addressing, capacity a power of two
    std::size_t fCapacity = 0;
    std::size_t fSize = 0;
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
