// The taint tag: what size propagation in taint mode leaves on a node whose
// checked condition failed, and on every node containing it.  A generic tag
// of a category of its own, registered in each context the pass runs in;
// the tag store of the context owns the tags.
#pragma once

#include "bvcg/bvcg_tainting_payload.hpp"
#include "ovcgir/export.hpp"
#include "platform/cg_tags.hpp"

namespace BVCG {

class KIV_API TaintTag : public CG::GenericTagCategory<TaintTag, 0> {
public:
    // A default payload: the category's prototype.
    TaintTag() = default;
    explicit TaintTag(TaintingPayload const& aPayload) : fPayload(aPayload) {}
    TaintTag(TaintTag const& aOther);
    TaintTag& operator=(TaintTag const& aOther);

    // The virtual operations, in slot order after the kind.
    ~TaintTag() override;
    // The payload's pretty print.
    CG::StringBuffer toPrettyPrintString() const override;
    // A new tag in aPool with a copy of the payload; null when the pool
    // gives no memory.
    CG::GenericTag* clone(MemPool* aPool) const override;

    TaintingPayload const& payload() const { return fPayload; }
    void setPayload(TaintingPayload const& aPayload) { fPayload = aPayload; }

private:
    TaintingPayload fPayload;
};

}  // namespace BVCG

// The category's entry and prototype are this library's (instantiated and
// exported once, in its taint source).
extern template class CG::GenericTagCategory<BVCG::TaintTag, 0>;
