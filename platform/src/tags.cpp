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

TagHandlerForBrenvik::TagHandlerForBrenvik(CG_Ctx* ctx) : fCtx(ctx) {
    if (!ctx) client_assertion_failed(kSrc, __LINE__, "ctx != 0");
}

// The slot of (object, category), or the empty slot where it would go.
TagHandlerForBrenvik::Entry* TagHandlerForBrenvik::slot(CG_Obj const* object, int category) const {
    std::size_t mask = fCapacity - 1;
    for (std::size_t i = hashOf(object, category) & mask;; i = (i + 1) & mask) {
        Entry* e = fTable + i;
        if (!e->object || (e->object == object && e->category == category)) return e;
    }
}

void TagHandlerForBrenvik::grow() {
    Entry* old = fTable;
    std::size_t oldCapacity = fCapacity;
    fCapacity = fCapacity ? fCapacity * 2 : 16;
    fTable = fCtx->pool0().allocArray<Entry>(fCapacity);
    for (std::size_t i = 0; i < oldCapacity; ++i)
        if (old[i].object) *slot(old[i].object, old[i].category) = old[i];
    fCtx->pool0().freeArray(old, oldCapacity);
}

void TagHandlerForBrenvik::putTag(CG_Obj const* object, Tag* tag) {
    if (!object) client_assertion_failed(kSrc, __LINE__, "object != 0");
    if (!tag) client_assertion_failed(kSrc, __LINE__, "tag != 0");
    // at most half full, so probing stays short and always ends
    if (2 * (fSize + 1) > fCapacity) grow();
    int category = tag->category();
    Entry* e = slot(object, category);
    if (!e->object) ++fSize;
    *e = Entry{object, category, tag};
}

Tag* TagHandlerForBrenvik::getTag(CG_Obj const* object, int category) const {
    if (!object || !fCapacity) return nullptr;
    Entry* e = slot(object, category);
    return e->object ? e->tag : nullptr;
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
