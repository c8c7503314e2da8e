// Tags and tag handlers: the Tag base of what IR objects carry, and the
// handlers that keep which tags IR objects carry.  A context keeps one
// handler per category in its registry.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/cg_nodes.hpp"
#include "platform/cg_pool.hpp"

namespace CG {
class TagHandler;
class GenericCategoryStore;
}

// Registers h under its category.  The context does not take the handler
// over: it should live in one of its pools.  A second handler for a
// category already registered fails.
CG_API void cg_ctx_register_handler(CG_Ctx* ctx, CG::TagHandler* h);

namespace CG {

// A tag attached to IR objects; its first virtual operation gives the
// category number (the handler a tag of that kind goes to).
class CG_API Tag {
public:
    virtual int kind() const = 0;

protected:
    ~Tag() = default;
};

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
    // The table grows in ctx's base pool, or in pool.
    explicit ObjectTagTable(CG_Ctx* ctx);
    explicit ObjectTagTable(MemPool* pool) : fPool(pool) {}
    // Replaces the object's earlier tag of the same category.
    void put(CG_Obj const* object, int category, Tag* tag);
    // The tag of the category that object carries, or null.
    Tag* get(CG_Obj const* object, int category) const;
    // Takes the object's tag of the category out of the table: the tag, or
    // null when it had none.
    Tag* erase(CG_Obj const* object, int category);
    // Empties the table; its storage stays for the tags to come.
    void clear();
    std::size_t size() const { return fSize; }

private:
    friend class MapIterator;
    struct Entry {
        CG_Obj const* object;
        int category;
        Tag* tag;
    };
    Entry* slot(CG_Obj const* object, int category) const;
    void grow();
    MemPool* fPool;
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
    int kind() const override { return kCategory; }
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

// ---------------------------------------------------------------- generic tags

// A text built piece by piece (the pretty print of a tag).
class CG_API StringBuffer {
public:
    // Appends the text that format and the arguments give, as printf does.
    StringBuffer& appendFormat(char const* format, ...) __attribute__((format(printf, 2, 3)));
    char const* text() const { return fText.c_str(); }
    std::size_t length() const { return fText.size(); }

private:
    std::string fText;
};

class GenericTag;

// The (object, tag) pairs of one generic tag category in one context, in
// no particular order.  Adding or clearing tags of the category while a
// walk is under way leaves the walk undefined.
class CG_API MapIterator {
public:
    bool done() const { return fAt == fEnd; }
    MapIterator& operator++() {
        ++fAt;
        skipEmpty();
        return *this;
    }
    CG_Obj const* object() const { return fAt->object; }
    GenericTag* tag() const;

private:
    friend class GenericTag;
    friend class GenericCategoryStore;
    // over the entries of table; no table, no pairs
    explicit MapIterator(ObjectTagTable const* table);
    void skipEmpty() {
        while (fAt != fEnd && !fAt->object) ++fAt;
    }
    ObjectTagTable::Entry const* fAt = nullptr;
    ObjectTagTable::Entry const* fEnd = nullptr;
};

// A tag of a category that a library defines for itself and registers in
// the contexts it tags objects of (GenericTagCategory below gives a tag
// class its category).  A category is keyed by a name, one entry per name
// in the process.  Registered in a context, it has a store there: a pool of
// its own, where the category's prototype is cloned for every object that
// gets a tag, and the table of (object, tag).  An object carries at most one
// tag per category.  Tags live as long as the context or until cleared;
// clearing destroys a tag, and its memory goes with the pool (when the
// category is unregistered or the context destroyed).
//
// The operations that take an object and no context find the object's tag
// in the stores of the category's contexts.  A tag made for an object goes
// to the store of the object's context: the context whose pools hold the
// object, or the one context the category is registered in.
class CG_API GenericTag : public Tag {
public:
    // The kind of every generic tag (the category number of Tag).
    static constexpr int kKind = 13;
    // A category, made on first use of its name and kept until exit.
    struct CategoryHashEntry;

    // The virtual operations, in slot order after the kind.
    int kind() const final { return kKind; }
    virtual ~GenericTag() = default;
    virtual StringBuffer toPrettyPrintString() const = 0;
    // A copy of this tag in pool; null when the pool gives no memory.
    virtual GenericTag* clone(MemPool* pool) const = 0;
    virtual CategoryHashEntry* category() const = 0;

    // The category of name (not null, not empty).
    static CategoryHashEntry* getHashedCategory(char const* name);
    // Registers prototype's category in ctx, with prototype as the tag its
    // tags are cloned from; aChunkBytes is the chunk size of the category's
    // pool, 0 for the pool's default.  The prototype must outlive the
    // registration.  A category registered in ctx already fails.
    static void registerCategory(CG_Ctx* ctx, GenericTag const* prototype, std::size_t aChunkBytes);
    // Destroys the category's tags in ctx with its store; a category not
    // registered there is left as it is.
    static void unregisterCategory(CG_Ctx* ctx, CategoryHashEntry* category);
    static bool categoryIsRegistered(CG_Ctx* ctx, CategoryHashEntry* category);
    // Destroys every tag of the category in ctx.
    static void clearCategory(CG_Ctx* ctx, CategoryHashEntry* category);
    // Destroys the object's tag of the category, if it has one.
    static void clearTag(CategoryHashEntry* category, CG_Obj const* object);
    // The object's tag of the category, or null; a category registered in
    // no context fails.
    static GenericTag* getTag(CategoryHashEntry* category, CG_Obj const* object);
    // The same, null when the category is registered in no context.
    static GenericTag* getTagIfReg(CategoryHashEntry* category, CG_Obj const* object);
    // The object's tag of the category, made from the prototype when it has
    // none (*aCreated, when given, tells which).  The object's context must
    // have the category registered.
    static GenericTag* getOrCreateTag(CategoryHashEntry* category, CG_Obj const* object, bool* aCreated);
    // The category's pool in ctx (where its tags live), the pairs and the
    // number of its tags there; null, none and 0 when it is not registered.
    static MemPool* getPool(CG_Ctx* ctx, CategoryHashEntry* category);
    static MapIterator iterator(CG_Ctx* ctx, CategoryHashEntry* category);
    static std::size_t numberOfTags(CG_Ctx* ctx, CategoryHashEntry* category);

protected:
    GenericTag() = default;
    GenericTag(GenericTag const&) = default;
    GenericTag& operator=(GenericTag const&) = default;
};

// The category of the tag class T (N tells apart categories of one class):
// its entry, keyed by T's name as run-time type information states it,
// made on first use and kept, and a prototype T made on first registration
// and destroyed at exit.  The static operations forward to GenericTag's with
// the category.  A library that defines a category instantiates and exports
// it once (explicitly), so that the entry and the prototype are its own.
template <class T, int N>
class CG_API GenericTagCategory : public GenericTag {
public:
    GenericTagCategory() = default;
    // nothing of the category is copied: the tag class copies its fields
    GenericTagCategory(GenericTagCategory const&) : GenericTag() {}
    GenericTagCategory& operator=(GenericTagCategory const&) { return *this; }
    ~GenericTagCategory() override = default;

    GenericTag* clone(MemPool* pool) const override = 0;
    CategoryHashEntry* category() const override { return getCategory(); }

    static CategoryHashEntry* getCategory();
    static void registerCategory(CG_Ctx* ctx);
    static void unregisterCategory(CG_Ctx* ctx);
    static bool categoryIsRegistered(CG_Ctx* ctx);
    static void clearAllTags(CG_Ctx* ctx);
    static void clearTag(CG_Obj const* object);
    static T* getTag(CG_Obj const* object);
    static T* getTagIfReg(CG_Obj const* object);
    static T* getOrCreateTag(CG_Obj const* object);
    static bool hasTag(CG_Obj const* object);
    static MemPool* getPool(CG_Ctx* ctx);
    static MapIterator iterator(CG_Ctx* ctx);
    static std::size_t numberOfTags(CG_Ctx* ctx);

private:
    static T const* prototype();
};

template <class T, int N>
GenericTag::CategoryHashEntry* GenericTagCategory<T, N>::getCategory() {
    static CategoryHashEntry* const entry = GenericTag::getHashedCategory(typeid(T).name());
    return entry;
}

template <class T, int N>
T const* GenericTagCategory<T, N>::prototype() {
    static std::unique_ptr<T const> const made(new T());
    return made.get();
}

template <class T, int N>
void GenericTagCategory<T, N>::registerCategory(CG_Ctx* ctx) {
    GenericTag::registerCategory(ctx, prototype(), 0);
}

template <class T, int N>
void GenericTagCategory<T, N>::unregisterCategory(CG_Ctx* ctx) {
    GenericTag::unregisterCategory(ctx, getCategory());
}

template <class T, int N>
bool GenericTagCategory<T, N>::categoryIsRegistered(CG_Ctx* ctx) {
    return GenericTag::categoryIsRegistered(ctx, getCategory());
}

template <class T, int N>
void GenericTagCategory<T, N>::clearAllTags(CG_Ctx* ctx) {
    GenericTag::clearCategory(ctx, getCategory());
}

template <class T, int N>
void GenericTagCategory<T, N>::clearTag(CG_Obj const* object) {
    GenericTag::clearTag(getCategory(), object);
}

// (the store holds clones of the prototype, a T)
template <class T, int N>
T* GenericTagCategory<T, N>::getTag(CG_Obj const* object) {
    return static_cast<T*>(GenericTag::getTag(getCategory(), object));
}

template <class T, int N>
T* GenericTagCategory<T, N>::getTagIfReg(CG_Obj const* object) {
    return static_cast<T*>(GenericTag::getTagIfReg(getCategory(), object));
}

template <class T, int N>
T* GenericTagCategory<T, N>::getOrCreateTag(CG_Obj const* object) {
    return static_cast<T*>(GenericTag::getOrCreateTag(getCategory(), object, nullptr));
}

template <class T, int N>
bool GenericTagCategory<T, N>::hasTag(CG_Obj const* object) {
    return getTag(object) != nullptr;
}

template <class T, int N>
MemPool* GenericTagCategory<T, N>::getPool(CG_Ctx* ctx) {
    return GenericTag::getPool(ctx, getCategory());
}

template <class T, int N>
MapIterator GenericTagCategory<T, N>::iterator(CG_Ctx* ctx) {
    return GenericTag::iterator(ctx, getCategory());
}

template <class T, int N>
std::size_t GenericTagCategory<T, N>::numberOfTags(CG_Ctx* ctx) {
    return GenericTag::numberOfTags(ctx, getCategory());
}

// ---------------------------------------------------------------- registry

// The handlers of a context by category, and the stores of the generic
// tag categories registered there, which go, tags and all, with the
// context.
class CG_API TagHandlerRegistry {
public:
    TagHandlerRegistry();
    ~TagHandlerRegistry();
    TagHandlerRegistry(TagHandlerRegistry const&) = delete;
    TagHandlerRegistry& operator=(TagHandlerRegistry const&) = delete;

    // The handler registered for category, or null.
    TagHandler* handler(int category) const {
        return category >= 0 && category < kDirect ? fDirect[category] : handlerByMap(category);
    }

private:
    friend void ::cg_ctx_register_handler(CG_Ctx*, CG::TagHandler*);
    friend class GenericTag;
    TagHandler* handlerByMap(int category) const;
    // the handlers of the small categories are also found by index: every
    // node the size-propagation pass enters asks for one
    static constexpr int kDirect = 64;
    TagHandler* fDirect[kDirect] = {};
    std::unordered_map<int, TagHandler*> fHandlers;
    std::vector<std::unique_ptr<GenericCategoryStore>> fGenericStores;
};

}  // namespace CG

CG_API CG::TagHandlerRegistry* cg_ctx_handler_registry(CG_Ctx* ctx);
