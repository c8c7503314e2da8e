// What a failed checked condition of size propagation leaves behind in
// taint mode: the condition's text, the source file and the line of the
// check.  The payload owns neither string: both are static texts.
#pragma once

#include "ovcgir/export.hpp"
#include "platform/cg_tags.hpp"

namespace BVCG {

class KIV_API TaintingPayload {
public:
    // all three fields zero
    TaintingPayload() = default;
    TaintingPayload(char const* aCheckText, char const* aFile, unsigned int aLine)
        : fCheckText(aCheckText), fFile(aFile), fLine(aLine) {}
    TaintingPayload(TaintingPayload const&) = default;
    TaintingPayload& operator=(TaintingPayload const&) = default;
    ~TaintingPayload() = default;

    char const* checkText() const { return fCheckText; }
    char const* file() const { return fFile; }
    unsigned int line() const { return fLine; }

    // "Tainted <file>:<line><br>\n  <check text><br>\n", a null text printing
    // as the empty one.
    CG::StringBuffer toPrettyPrintString() const;

private:
    char const* fCheckText = nullptr;
    char const* fFile = nullptr;
    unsigned int fLine = 0;
};

// Exchanges the three fields.
KIV_API void swap(TaintingPayload& a, TaintingPayload& b);

}  // namespace BVCG
