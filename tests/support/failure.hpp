// The source name and message of the internal check that a call fails.
#pragma once

#include <string>
#include <utility>

#include "platform/cg_except.hpp"

namespace testhost {

struct Failure {
    std::string file;
    std::string message;
};

template <class F>
Failure failureOf(F&& f) {
    try {
        f();
    } catch (CG::AssertionFailure const& e) {
        return {e.file(), e.what()};
    }
    return {"", "<no failure>"};
}

// The message alone.
template <class F>
std::string failureMessage(F&& f) {
    return failureOf(std::forward<F>(f)).message;
}

}  // namespace testhost
