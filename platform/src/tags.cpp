/*
 * Attaches tags to objects from the outside, in hash tables keyed by object address and category.
 * Handlers for fixed categories sit in the context's registry; the one for source locations links
 * a new tag to the one it replaces. Generic categories are named at run time: a category has a
 * process-wide entry that lists its stores, one per context, while the context's registry owns
 * those stores. A category must be registered in a context before a tag can be created there, and
 * registry and list have to be changed together.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>

#include "platform/cg_cfg.hpp"
#include "platform/cg_ctx.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_tags.hpp"

namespace CG {

namespace {

char const kSrc[] = "platform\\cg_tags";

std::size_t hashOf(CG_Obj const* object, int category) {
    return std::hash<void const*>()(object) * 31u ^ std::hash<int>()(category);
}

}  // namespace

// The slot of (object, category), or the empty slot where it would go.
ObjectTagTable::Entry* ObjectTagTable::slot(CG_Obj const* object, int category) const {
    // The mask works because the capacity is a power of two: 16 at first, then doubled. The loop
    // ends only at a match or an empty slot, so the table must be allocated and have at least one
    // slot free.
    std::size_t mask = fCapacity - 1;
    for (std::size_t i = hashOf(object, category) & mask;; i = (i + 1) & mask) {
        Entry* e = fTable + i;
        if (!e->object || (e->object == object && e->category == category)) return e;
    }
}

ObjectTagTable::ObjectTagTable(CG_Ctx* ctx) : fPool(ctx ? &ctx->pool0() : nullptr) {}

// Homes depend on the capacity, so the entries are placed anew through slot(), which already sees
// the bigger table. The new array must come with null objects, because a null object is what marks
// a slot as empty.
void ObjectTagTable::grow() {
    Entry* old = fTable;
    std::size_t oldCapacity = fCapacity;
    fCapacity = fCapacity ? fCapacity * 2 : 16;
    fTable = fPool->allocArray<Entry>(fCapacity);
    for (std::size_t i = 0; i < oldCapacity; ++i)
        if (old[i].object) *slot(old[i].object, old[i].category) = old[i];
    fPool->freeArray(old, oldCapacity);
}

// A tag already there for the pair is replaced, not destroyed. object must not be null, or its
// slot would still count as empty. With 16 slots the ninth tag makes the table grow to 32; this
// comes before slot() because growing moves the entries.
void ObjectTagTable::put(CG_Obj const* object, int category, Tag* tag) {
    // at most half full, so probing stays short and always ends
    if (2 * (fSize + 1) > fCapacity) grow();
    Entry* e = slot(object, category);
    if (!e->object) ++fSize;
    *e = Entry{object, category, tag};
}

Tag* ObjectTagTable::get(CG_Obj const* object, int category) const {
    if (!object || !fCapacity) return nullptr;
    Entry* e = slot(object, category);
    return e->object ? e->tag : nullptr;
}

// Hands the tag back without destroying it; that is up to the caller.
Tag* ObjectTagTable::erase(CG_Obj const* object, int category) {
    if (!object || !fCapacity) return nullptr;
    Entry* hole = slot(object, category);
    if (!hole->object) return nullptr;
    Tag* tag = hole->tag;
    --fSize;
    // Backward shift: an entry after the hole in its probe run moves into
    // it unless its own home lies cyclically in (hole, entry], so that no
    // later lookup stops at an empty slot before its entry.
    std::size_t const mask = fCapacity - 1;
    std::size_t h = static_cast<std::size_t>(hole - fTable);
    for (std::size_t i = (h + 1) & mask; fTable[i].object; i = (i + 1) & mask) {
        std::size_t home = hashOf(fTable[i].object, fTable[i].category) & mask;
        // With 16 slots, h = 14 and i = 1, an entry whose home is 15 or 0 stays, while one with
        // home 14 moves into the hole. The second form covers this case, where the run wraps past
        // the end of the table.
        bool stays = h <= i ? (h < home && home <= i) : (h < home || home <= i);
        if (stays) continue;
        fTable[h] = fTable[i];
        h = i;
    }
    fTable[h] = Entry{nullptr, 0, nullptr};
    return tag;
}

void ObjectTagTable::clear() {
    for (std::size_t i = 0; i < fCapacity; ++i) fTable[i] = Entry{nullptr, 0, nullptr};
    fSize = 0;
}

TagHandlerForBrenvik::TagHandlerForBrenvik(CG_Ctx* ctx) : fTags(ctx) {
    if (!ctx) client_assertion_failed(kSrc, __LINE__, "ctx != 0");
}

void TagHandlerForBrenvik::putTag(CG_Obj const* object, Tag* tag) {
    if (!object) client_assertion_failed(kSrc, __LINE__, "object != 0");
    if (!tag) client_assertion_failed(kSrc, __LINE__, "tag != 0");
    fTags.put(object, tag->kind(), tag);
}

// ---------------------------------------------------------------- source locations

TagCreatorSourceLocationPropagator const* TagCreatorSourceLocationPropagator::fpActive = nullptr;

SourceLocationTagHandler* SourceLocationTagHandler::find(CG_Ctx* ctx) {
    return ctx ? cast(ctx->handlerRegistry()->handler(kCategory)) : nullptr;
}

SourceLocationTagHandler* SourceLocationTagHandler::of(CG_Ctx* ctx) {
    if (SourceLocationTagHandler* h = find(ctx)) return h;
    auto* made = ctx->pool0().make<SourceLocationTagHandler>(ctx);
    cg_ctx_register_handler(ctx, made);
    return made;
}

// Gives the object a tag that other objects may hold as well. A null tag leaves the object's
// present one in place.
void SourceLocationTagHandler::share(CG_Obj const* object, SourceLocationTag const* tag) {
    // the table does not change tags; it only hands them back as they were
    if (tag) fTags.put(object, kCategory, const_cast<SourceLocationTag*>(tag));
}

SourceLocationTag const* SourceLocationTagHandler::add(CG_Obj const* object, String* location) {
    // get(object) is read before share() puts the new tag in, so the new tag is linked to the
    // former one and the history is kept.
    auto* tag = fCtx->pool0().make<SourceLocationTag>(SourceLocationTag(location, get(object)));
    share(object, tag);
    return tag;
}

SourceLocationTag const* addSourceLocationTag(Node* n, char const* location) {
    if (!n || !n->cfg()) client_assertion_failed(kSrc, __LINE__, "node->cfg() != 0");
    if (!location || !*location) client_assertion_failed(kSrc, __LINE__, "location != 0");
    CG_Ctx* ctx = n->cfg()->context();
    return SourceLocationTagHandler::of(ctx)->add(n, ctx->internString(location));
}

SourceLocationTag const* getSourceLocationTag(Node const* n) {
    SourceLocationTagHandler* h = n && n->cfg() ? SourceLocationTagHandler::find(n->cfg()->context()) : nullptr;
    return h ? h->get(n) : nullptr;
}

SourceLocationTag const* getOldestSourceLocationTag(Node const* n) {
    SourceLocationTag const* newest = getSourceLocationTag(n);
    return newest ? newest->oldest() : nullptr;
}

// Propagators nest: the one active so far is kept in fPrevious before this one takes its place,
// even when node is null or has no cfg. The node's tag is read once, here, so a location added to
// the node later does not show in fTag.
TagCreatorSourceLocationPropagator::TagCreatorSourceLocationPropagator(Node const* node) : fPrevious(fpActive) {
    if (node && node->cfg()) {
        fCtx = node->cfg()->context();
        fHandler = SourceLocationTagHandler::find(fCtx);
        fTag = fHandler ? fHandler->get(node) : nullptr;
    }
    fpActive = this;
}

// ---------------------------------------------------------------- generic tags

StringBuffer& StringBuffer::appendFormat(char const* format, ...) {
    va_list args;
    va_start(args, format);
    // The text is measured first and written second. A va_list is used up by one vsnprintf, so the
    // second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::size_t at = fText.size();
        // One extra character gives vsnprintf room for its closing null; the second resize cuts it
        // off again.
        fText.resize(at + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&fText[at], static_cast<std::size_t>(n) + 1, format, again);
        fText.resize(at + static_cast<std::size_t>(n));
    }
    va_end(again);
    return *this;
}

// An entry lives as long as the process, so the stores listed in it are borrowed: a store is owned
// by the registry of its context and must leave this list before it is destroyed.
struct GenericTag::CategoryHashEntry {
    std::string name;
    // the category's stores, one per context it is registered in
    std::vector<GenericCategoryStore*> stores;
};

// A category's tags in one context: their pool and their table.
class GenericCategoryStore {
public:
    // The prototype is kept by pointer and cloned for each new tag, so it must live as long as the
    // store can make tags.
    GenericCategoryStore(CG_Ctx* ctx, GenericTag::CategoryHashEntry* category, GenericTag const* prototype,
                         std::size_t chunkBytes)
        : fCtx(ctx),
          fCategory(category),
          fPrototype(prototype),
          fPool(chunkBytes ? chunkBytes : 64 * 1024),
          fTags(&fPool) {}
    // destroys the tags; their memory goes with the pool
    ~GenericCategoryStore() { destroyTags(); }
    GenericCategoryStore(GenericCategoryStore const&) = delete;
    GenericCategoryStore& operator=(GenericCategoryStore const&) = delete;

    CG_Ctx* context() const { return fCtx; }
    GenericTag::CategoryHashEntry* category() const { return fCategory; }
    MemPool* pool() { return &fPool; }
    ObjectTagTable& tags() { return fTags; }

    GenericTag* get(CG_Obj const* object) const { return static_cast<GenericTag*>(fTags.get(object, 0)); }
    // The object must not have a tag here yet: put() would replace it without running its
    // destructor, and destroyTags() could no longer reach it. getOrCreateTag looks for a tag first
    // for this reason.
    GenericTag* make(CG_Obj const* object) {
        GenericTag* tag = fPrototype->clone(&fPool);
        if (!tag) client_assertion_failed(kSrc, __LINE__, "the pool of the tag category gives no memory");
        fTags.put(object, 0, tag);
        return tag;
    }
    bool clear(CG_Obj const* object) {
        Tag* tag = fTags.erase(object, 0);
        if (tag) static_cast<GenericTag*>(tag)->~GenericTag();
        return tag != nullptr;
    }
    void clearAll() {
        // The tags have to be destroyed while the table can still reach them; emptying it
        // afterwards keeps them from being destroyed a second time.
        destroyTags();
        fTags.clear();
    }

private:
    void destroyTags() {
        for (MapIterator it(&fTags); !it.done(); ++it) it.tag()->~GenericTag();
    }
    CG_Ctx* fCtx;
    GenericTag::CategoryHashEntry* fCategory;
    GenericTag const* fPrototype;
    // Declared before fTags, which is built on its address. Members are destroyed in reverse
    // order, so the pool also outlasts the table.
    MemPool fPool;
    ObjectTagTable fTags;
};

namespace {

void checkCategory(GenericTag::CategoryHashEntry const* category) {
    if (!category) client_assertion_failed(kSrc, __LINE__, "category != 0");
}

// The store of category in ctx, or null.
GenericCategoryStore* storeIn(CG_Ctx* ctx, GenericTag::CategoryHashEntry const* category) {
    if (!ctx) client_assertion_failed(kSrc, __LINE__, "ctx != 0");
    checkCategory(category);
    for (GenericCategoryStore* s : category->stores)
        if (s->context() == ctx) return s;
    return nullptr;
}

// The store that holds the object's tag of category, or null.
GenericCategoryStore* storeOfTag(GenericTag::CategoryHashEntry const* category, CG_Obj const* object) {
    // The stores are asked in turn, because the arguments do not tell which context the object
    // belongs to.
    checkCategory(category);
    if (!object) return nullptr;
    for (GenericCategoryStore* s : category->stores)
        if (s->get(object)) return s;
    return nullptr;
}

}  // namespace

// A null table, or one with no array yet, gives an iterator with nothing to visit. The iterator
// points into the table's array, so a put or an erase during the walk can move entries from under
// it.
MapIterator::MapIterator(ObjectTagTable const* table) {
    if (table && table->fTable) {
        fAt = table->fTable;
        fEnd = table->fTable + table->fCapacity;
        skipEmpty();
    }
}

GenericTag* MapIterator::tag() const { return static_cast<GenericTag*>(fAt->tag); }

GenericTag::CategoryHashEntry* GenericTag::getHashedCategory(char const* name) {
    if (!name || !*name) client_assertion_failed(kSrc, __LINE__, "name != 0");
    // one entry per name for the life of the process
    static std::unordered_map<std::string, std::unique_ptr<CategoryHashEntry>> entries;
    // Entries are held by pointer, so their addresses stay fixed while the map grows and callers
    // may keep them.
    std::unique_ptr<CategoryHashEntry>& entry = entries[name];
    if (!entry) entry.reset(new CategoryHashEntry{name, {}});
    return entry.get();
}

void GenericTag::registerCategory(CG_Ctx* ctx, GenericTag const* prototype, std::size_t aChunkBytes) {
    if (!prototype) client_assertion_failed(kSrc, __LINE__, "prototype != 0");
    CategoryHashEntry* category = prototype->category();
    if (storeIn(ctx, category))
        client_assertion_failed(kSrc, __LINE__, "the tag category is already registered in the context");
    auto& stores = ctx->handlerRegistry()->fGenericStores;
    stores.emplace_back(new GenericCategoryStore(ctx, category, prototype, aChunkBytes));
    category->stores.push_back(stores.back().get());
}

void GenericTag::unregisterCategory(CG_Ctx* ctx, CategoryHashEntry* category) {
    GenericCategoryStore* store = storeIn(ctx, category);
    if (!store) return;
    // Out of the list first: erasing from the registry below destroys the store with its tags, and
    // after that the pointer may not be used.
    category->stores.erase(std::find(category->stores.begin(), category->stores.end(), store));
    auto& stores = ctx->handlerRegistry()->fGenericStores;
    stores.erase(std::find_if(stores.begin(), stores.end(), [&](auto const& s) { return s.get() == store; }));
}

bool GenericTag::categoryIsRegistered(CG_Ctx* ctx, CategoryHashEntry* category) {
    return storeIn(ctx, category) != nullptr;
}

void GenericTag::clearCategory(CG_Ctx* ctx, CategoryHashEntry* category) {
    if (GenericCategoryStore* store = storeIn(ctx, category)) store->clearAll();
}

void GenericTag::clearTag(CategoryHashEntry* category, CG_Obj const* object) {
    if (GenericCategoryStore* store = storeOfTag(category, object)) store->clear(object);
}

// Differs from getTagIfReg by demanding that the category is registered in at least one context.
// The object may still have no tag, which gives null.
GenericTag* GenericTag::getTag(CategoryHashEntry* category, CG_Obj const* object) {
    checkCategory(category);
    if (category->stores.empty())
        client_assertion_failed(kSrc, __LINE__, "the tag category is registered in no context");
    return getTagIfReg(category, object);
}

GenericTag* GenericTag::getTagIfReg(CategoryHashEntry* category, CG_Obj const* object) {
    GenericCategoryStore* store = storeOfTag(category, object);
    return store ? store->get(object) : nullptr;
}

GenericTag* GenericTag::getOrCreateTag(CategoryHashEntry* category, CG_Obj const* object, bool* aCreated) {
    if (!object) client_assertion_failed(kSrc, __LINE__, "object != 0");
    if (aCreated) *aCreated = false;
    if (GenericTag* tag = getTagIfReg(category, object)) return tag;
    // the store of the object's context: the only one there is, or the one
    // whose context's pools hold the object
    std::vector<GenericCategoryStore*> const& stores = category->stores;
    GenericCategoryStore* store = stores.size() == 1 ? stores.front() : nullptr;
    for (std::size_t i = 0; !store && i < stores.size(); ++i)
        if (stores[i]->context()->pool0().owns(object)) store = stores[i];
    if (!store)
        client_assertion_failed(kSrc, __LINE__, "the tag category is not registered in the context of the object");
    if (aCreated) *aCreated = true;
    return store->make(object);
}

MemPool* GenericTag::getPool(CG_Ctx* ctx, CategoryHashEntry* category) {
    GenericCategoryStore* store = storeIn(ctx, category);
    return store ? store->pool() : nullptr;
}

MapIterator GenericTag::iterator(CG_Ctx* ctx, CategoryHashEntry* category) {
    GenericCategoryStore* store = storeIn(ctx, category);
    return MapIterator(store ? &store->tags() : nullptr);
}

std::size_t GenericTag::numberOfTags(CG_Ctx* ctx, CategoryHashEntry* category) {
    GenericCategoryStore* store = storeIn(ctx, category);
    return store ? store->tags().size() : 0;
}

// ---------------------------------------------------------------- registry

TagHandlerRegistry::TagHandlerRegistry() = default;

// the context's generic stores go with it, each out of its category's list
TagHandlerRegistry::~TagHandlerRegistry() {
    // Category entries outlive the context, so a store left in a list would be a dangling pointer
    // there. The stores themselves are destroyed after this body, with the member fGenericStores.
    for (auto const& store : fGenericStores) {
        auto& list = store->category()->stores;
        list.erase(std::find(list.begin(), list.end(), store.get()));
    }
}

TagHandler* TagHandlerRegistry::handlerByMap(int category) const {
    auto it = fHandlers.find(category);
    return it == fHandlers.end() ? nullptr : it->second;
}

}  // namespace CG

CG::TagHandlerRegistry* cg_ctx_handler_registry(CG_Ctx* ctx) {
    if (!ctx) client_assertion_failed(CG::kSrc, __LINE__, "ctx != 0");
    return ctx->handlerRegistry();
}

void cg_ctx_register_handler(CG_Ctx* ctx, CG::TagHandler* h) {
    if (!ctx) client_assertion_failed(CG::kSrc, __LINE__, "ctx != 0");
    if (!h) client_assertion_failed(CG::kSrc, __LINE__, "handler != 0");
    auto& handlers = ctx->handlerRegistry()->fHandlers;
    // emplace leaves an existing handler in place and reports false, so a second handler cannot
    // take over a category.
    if (!handlers.emplace(h->category(), h).second)
        client_assertion_failed(CG::kSrc, __LINE__, "a tag handler of this category is already registered");
    CG::TagHandlerRegistry* r = ctx->handlerRegistry();
    // Handlers numbered from 0 to kDirect - 1 are also kept in an array by number. The map and the
    // array must agree, so a change to one has to be made in the other.
    if (h->category() >= 0 && h->category() < CG::TagHandlerRegistry::kDirect) r->fDirect[h->category()] = h;
}
