// A tag of any category, for the tests of tag handlers and of the pending
// if tag.
#pragma once

#include "platform/cg_ir.hpp"

namespace testhost {

class CategoryTag final : public CG::Tag {
public:
    explicit CategoryTag(int c) : fCategory(c) {}
    int kind() const override { return fCategory; }

private:
    int fCategory;
};

}  // namespace testhost
