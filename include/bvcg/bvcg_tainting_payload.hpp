// What a failed checked condition of size propagation leaves behind in
// taint mode: the condition's text, the source file and the line of the
// check.  The payload owns neither string: both are static texts.
#pragma once

#include "ovcgir/export.hpp"

namespace BVCG {

class KIV_API TaintingPayload {
public:
    TaintingPayload() = default;
    TaintingPayload(char const* aCheckText, char const* aFile, unsigned int aLine)
        : fCheckText(aCheckText), fFile(aFile), fLine(aLine) {}

    char const* checkText() const { return fCheckText; }
    char const* file() const { return fFile; }
    unsigned int line() const { return fLine; }

    friend void swap(TaintingPayload& a, TaintingPayload& b) {
        TaintingPayload t = a;
        a = b;
        b = t;
    }

private:
    char const* fCheckText = nullptr;
    char const* fFile = nullptr;
    unsigned int fLine = 0;
};

}  // namespace BVCG
