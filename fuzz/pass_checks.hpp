// What a fuzz harness checks when it runs size propagation over a function
// it built: taint mode, then an ordinary pass, then the typed print, with
// the invariants of each stage.  A broken invariant is reported on stderr
// ("pass fuzz finding: ...") and aborts the process, so that libFuzzer
// keeps the input.
//
// The invariants:
//   - taint mode lets no checked condition of the pass escape as a failure;
//     only a plain assertion (CG::AssertionFailure) may stop it;
//   - the ordinary pass stops, if at all, by a failure of the pass's checks
//     or a host error of the size limit;
//   - after each stage the graph is well formed: each input's consumer is
//     the node that holds it, at the port that holds it, no node is the
//     input of two ports, no node marked for deletion is reachable, and the
//     compacted node list is the set of reachable nodes;
//   - every tagged node's payload names a checked condition of the pass
//     (its text and line, under the pass's source name);
//   - after a taint run that went through, the ordinary pass raises no
//     checked condition for a tagged node: it fails, if at all, in an
//     input of a statement (an expression statement's expression, the
//     condition of an if, the condition or a label of a switch) that holds
//     no tagged node.
// Not checked: that the ordinary pass raises nothing in an input taint
// mode went through.  It holds for well-formed functions, but the second
// pass over an input sees what the first one made of it, and of an
// ill-formed input the first pass may make what the rules refuse (a
// condition of the void type cast to boolean, say, whose cast the second
// pass refuses).  Inputs taint mode did not reach (the labels of a switch
// after the one it failed in) may fail for the first time.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace CG {
class Fcn;
}

namespace passcheck {

// The texts of the pass's checked conditions, read once from the copy of
// the pass's sources that the build made (the directory given at build
// time); each with the line of its check, or -1 when the check does not
// pass __LINE__.
struct CheckedCondition {
    std::string text;
    int line;
};
std::vector<CheckedCondition> const& checkedConditions();
bool isCheckedCondition(char const* aText, int aLine);

// Reports the broken invariant and aborts.
[[noreturn]] void finding(char const* aStage, std::string const& aWhat);

// What is broken in the function's graph, "" when it is well formed.
std::string graphProblem(CG::Fcn* aFcn);
// The first tagged node whose payload names no checked condition, "" when
// there is none.
std::string payloadProblem(CG::Fcn* aFcn);
// The number of tagged nodes reachable from the function's statements.
unsigned numTagged(CG::Fcn* aFcn);

// Makes the same function again, in a context of its own, and hands it to
// aUse; the function and its context are gone afterwards.
using Rebuild = std::function<void(std::function<void(CG::Fcn*)> const& aUse)>;

struct Options {
    // the passes' recurseOnInputs
    bool recurseOnInputs = true;
    // with a trace, each stage's outcome and the typed prints on stderr
    bool trace = false;
};

// Runs the three stages over aFcn with every check above.  aRebuild makes
// the function again; it is called only to tell in which statement an
// ordinary pass after taint mode failed.
void runStages(CG::Fcn* aFcn, Rebuild const& aRebuild, Options const& aOptions);

}  // namespace passcheck
