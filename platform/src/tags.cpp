#include <functional>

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
    std::size_t mask = fCapacity - 1;
    for (std::size_t i = hashOf(object, category) & mask;; i = (i + 1) & mask) {
        Entry* e = fTable + i;
        if (!e->object || (e->object == object && e->category == category)) return e;
    }
}

void ObjectTagTable::grow() {
    Entry* old = fTable;
    std::size_t oldCapacity = fCapacity;
    fCapacity = fCapacity ? fCapacity * 2 : 16;
    fTable = fCtx->pool0().allocArray<Entry>(fCapacity);
    for (std::size_t i = 0; i < oldCapacity; ++i)
        if (old[i].object) *slot(old[i].object, old[i].category) = old[i];
    fCtx->pool0().freeArray(old, oldCapacity);
}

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

TagHandlerForBrenvik::TagHandlerForBrenvik(CG_Ctx* ctx) : fTags(ctx) {
    if (!ctx) client_assertion_failed(kSrc, __LINE__, "ctx != 0");
}

void TagHandlerForBrenvik::putTag(CG_Obj const* object, Tag* tag) {
    if (!object) client_assertion_failed(kSrc, __LINE__, "object != 0");
    if (!tag) client_assertion_failed(kSrc, __LINE__, "tag != 0");
    fTags.put(object, tag->category(), tag);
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

void SourceLocationTagHandler::share(CG_Obj const* object, SourceLocationTag const* tag) {
    // the table does not change tags; it only hands them back as they were
    if (tag) fTags.put(object, kCategory, const_cast<SourceLocationTag*>(tag));
}

SourceLocationTag const* SourceLocationTagHandler::add(CG_Obj const* object, String* location) {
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

TagCreatorSourceLocationPropagator::TagCreatorSourceLocationPropagator(Node const* node) : fPrevious(fpActive) {
    if (node && node->cfg()) {
        fCtx = node->cfg()->context();
        fHandler = SourceLocationTagHandler::find(fCtx);
        fTag = fHandler ? fHandler->get(node) : nullptr;
    }
    fpActive = this;
}

TagHandler* TagHandlerRegistry::handler(int category) const {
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
    if (!handlers.emplace(h->category(), h).second)
        client_assertion_failed(CG::kSrc, __LINE__, "a tag handler of this category is already registered");
}
