#include "pass_checks.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bvcg/bvcg_taint_tag.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "platform/host_except.hpp"

#ifndef OVC_PASS_SOURCE_DIR
#error "OVC_PASS_SOURCE_DIR names the directory of the pass's sources"
#endif

namespace passcheck {

namespace {

// The source name every check of the pass reports.
constexpr char kPassSource[] = "utils\\kivcg_prop";

// ------------------------------------------------------------------ the pass's checked conditions
//
// Each call checkCondition(condition, text, __LINE__) in the pass's files:
// the text is the string literals of its second argument (adjacent ones
// joined; a choice between two literals gives two texts), the line that of
// the __LINE__ token.

struct Source {
    std::string text;
    std::size_t pos = 0;
    int line = 1;
};

// Skips a string or character literal starting at s.pos (its quote).
std::string readLiteral(Source& s) {
    char const quote = s.text[s.pos++];
    std::string out;
    while (s.pos < s.text.size() && s.text[s.pos] != quote) {
        char c = s.text[s.pos++];
        if (c == '\\' && s.pos < s.text.size()) {
            char const e = s.text[s.pos++];
            c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        if (c == '\n') ++s.line;
        out += c;
    }
    ++s.pos;
    return out;
}

void addCall(Source& s, std::vector<CheckedCondition>& out) {
    // s.pos is just after the opening parenthesis
    int depth = 0;
    unsigned arg = 0;
    std::vector<std::string> texts;
    bool joining = false;  // the last token was a literal of the text argument
    int line = -1;
    while (s.pos < s.text.size()) {
        char const c = s.text[s.pos];
        if (c == '"' || c == '\'') {
            std::string const lit = readLiteral(s);
            if (c == '"' && arg == 1) {
                if (joining)
                    texts.back() += lit;
                else
                    texts.push_back(lit);
                joining = true;
            }
            continue;
        }
        if (c == '\n') ++s.line;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++s.pos;
            continue;
        }
        joining = false;
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) break;
            --depth;
        }
        if (c == ',' && depth == 0) ++arg;
        if (arg == 2 && s.text.compare(s.pos, 8, "__LINE__") == 0) line = s.line;
        ++s.pos;
    }
    for (std::string const& t : texts) out.push_back({t, line});
}

std::vector<CheckedCondition> readConditions() {
    std::vector<CheckedCondition> out;
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(OVC_PASS_SOURCE_DIR, ec), end; !ec && it != end; it.increment(ec)) {
        std::string const name = it->path().filename().string();
        if (name.rfind("kivcg_prop", 0) != 0 || it->path().extension() != ".cpp") continue;
        std::ifstream in(it->path());
        Source s;
        s.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        static char const kCall[] = "checkCondition(";
        while (s.pos < s.text.size()) {
            char const c = s.text[s.pos];
            if (c == '"' || c == '\'') {
                readLiteral(s);
                continue;
            }
            if (c == '/' && s.text.compare(s.pos, 2, "//") == 0) {
                s.pos = s.text.find('\n', s.pos);
                if (s.pos == std::string::npos) break;
                continue;
            }
            if (c == '\n') ++s.line;
            // a call, not the definition (PropagateSizes::checkCondition)
            if (s.text.compare(s.pos, sizeof kCall - 1, kCall) == 0 &&
                (s.pos < 2 || s.text.compare(s.pos - 2, 2, "::") != 0)) {
                s.pos += sizeof kCall - 1;
                addCall(s, out);
                continue;
            }
            ++s.pos;
        }
    }
    return out;
}

std::vector<CheckedCondition> const& conditions() {
    static std::vector<CheckedCondition> const all = [] {
        std::vector<CheckedCondition> c = readConditions();
        // the pass has dozens; none read means the sources were not found
        if (c.size() < 20) {
            std::fprintf(stderr, "pass fuzz: %zu checked conditions read from %s\n", c.size(), OVC_PASS_SOURCE_DIR);
            std::abort();
        }
        return c;
    }();
    return all;
}

// ------------------------------------------------------------------ the graph

// Every node reachable from the statements, each with the node and port
// holding it; a problem when one is held twice.
struct Reach {
    std::vector<CG::Node*> nodes;
    std::string problem;
};

Reach reachable(CG::Fcn* aFcn) {
    Reach r;
    CG::Cfg* cfg = aFcn->cfg();
    if (!cfg) return r;
    std::unordered_map<CG::Node*, std::pair<CG::Node*, unsigned>> holder;
    std::vector<CG::Node*> pending;
    auto fail = [&r](std::string const& what) {
        if (r.problem.empty()) r.problem = what;
    };
    for (CG::StmtIterator it(cfg); !it.done(); ++it) {
        CG::SeseStmt* s = *it;
        if (s->isMarkedForDeletion())
            fail(std::string("a reachable ") + s->opName() + " statement is marked for deletion");
        r.nodes.push_back(s);
        pending.push_back(s);
        while (!pending.empty()) {
            CG::Node* n = pending.back();
            pending.pop_back();
            for (unsigned i = 0; i < n->numInData(); ++i) {
                CG::Expr* in = n->inData(i);
                if (!in) continue;
                auto const held = holder.emplace(in, std::make_pair(n, i));
                if (!held.second) {
                    fail(std::string("a ") + in->opName() + " node is the input of two ports (" +
                         held.first->second.first->opName() + " port " + std::to_string(held.first->second.second) +
                         ", " + n->opName() + " port " + std::to_string(i) + ")");
                    continue;
                }
                if (CG::Node::outData(in) != n || CG::Node::outDataDstIndex(in) != i)
                    fail(std::string("the consumer of a ") + in->opName() + " node is not the " + n->opName() +
                         " node holding it at port " + std::to_string(i));
                if (in->isMarkedForDeletion())
                    fail(std::string("a reachable ") + in->opName() + " node is marked for deletion");
                r.nodes.push_back(in);
                pending.push_back(in);
            }
        }
    }
    return r;
}

// ------------------------------------------------------------------ running the pass

enum class Outcome { Completed, CheckedCondition, Assertion, HostError };

struct Result {
    Outcome outcome = Outcome::Completed;
    std::string message;
    int line = 0;
};

char const* stageName(bool aTaint) { return aTaint ? "taint mode" : "ordinary pass"; }

Result runPass(CG::Fcn* aFcn, bool aTaint, Options const& aOptions) {
    Result r;
    try {
        KIVCG::PropagateSizes pass(aFcn, aOptions.recurseOnInputs, nullptr, aTaint);
        pass.apply();
    } catch (CG::AssertionFailure const& e) {
        r.message = e.what();
        r.line = e.line();
        r.outcome = e.file() == kPassSource && isCheckedCondition(e.what(), e.line()) ? Outcome::CheckedCondition
                                                                                      : Outcome::Assertion;
    } catch (fl::except::IException const& e) {
        r.outcome = Outcome::HostError;
        r.message = e.getMessageText();
    } catch (std::exception const& e) {
        finding(stageName(aTaint), std::string("an exception escaped the pass: ") + e.what());
    } catch (...) {
        finding(stageName(aTaint), "an exception of no known kind escaped the pass");
    }
    if (aOptions.trace)
        std::fprintf(stderr, "%s: %s%s%s\n", stageName(aTaint),
                     r.outcome == Outcome::Completed          ? "went through"
                     : r.outcome == Outcome::CheckedCondition ? "stopped by a checked condition: "
                     : r.outcome == Outcome::Assertion        ? "stopped by an assertion: "
                                                              : "stopped by a host error: ",
                     r.message.c_str(), r.line ? (" (line " + std::to_string(r.line) + ")").c_str() : "");
    return r;
}

std::string graphProblemOf(CG::Fcn* aFcn, Reach const& r);
std::string payloadProblemOf(Reach const& r);

void checkGraph(char const* aStage, CG::Fcn* aFcn) {
    Reach const r = reachable(aFcn);
    std::string const problem = graphProblemOf(aFcn, r);
    if (!problem.empty()) finding(aStage, problem);
    std::string const payload = payloadProblemOf(r);
    if (!payload.empty()) finding(aStage, payload);
}

std::string typedPrint(CG::Fcn* aFcn) { return CG::printFcn(aFcn, false, CG::PrintMode::Typed); }

bool hasTag(CG::Node const* n) { return BVCG::TaintTag::getTagIfReg(n) != nullptr; }

// Whether a node below n (n included) is tagged.
bool holdsTagged(CG::Node* n) {
    std::vector<CG::Node*> pending{n};
    while (!pending.empty()) {
        CG::Node* x = pending.back();
        pending.pop_back();
        if (hasTag(x)) return true;
        for (unsigned i = 0; i < x->numInData(); ++i)
            if (x->inData(i)) pending.push_back(x->inData(i));
    }
    return false;
}

// Whether taint mode run twice over the function made again tags, the
// second time, a node it had not tagged the first time, with the checked
// condition aText of line aLine: then that check fails at a node the first
// taint run never reached (one its own rewrites made, say), not at a
// tagged node.
bool taintAgainTagsAnew(Rebuild const& aRebuild, Options const& aOptions, std::string const& aText, int aLine) {
    bool tagged = false;
    aRebuild([&](CG::Fcn* fcn) {
        runPass(fcn, true, aOptions);
        std::unordered_set<CG_Obj const*> before;
        for (CG::MapIterator it = BVCG::TaintTag::iterator(fcn->context()); !it.done(); ++it)
            before.insert(it.object());
        runPass(fcn, true, aOptions);
        for (CG::MapIterator it = BVCG::TaintTag::iterator(fcn->context()); !it.done(); ++it) {
            BVCG::TaintingPayload const& p = static_cast<BVCG::TaintTag const*>(it.tag())->payload();
            if (!before.count(it.object()) && static_cast<int>(p.line()) == aLine && aText == p.checkText()) tagged = true;
        }
    });
    return tagged;
}

// The ordinary pass after a taint run that went through failed a checked
// condition: a finding when it failed in an input of the statement (the
// expression of an expression statement, the condition of an if, the
// condition or a label of a switch) that holds a tagged node, unless taint
// mode run again tags a node anew with the same check (the failure is then
// at a node the first taint run did not reach, see taintAgainTagsAnew).
// The statement (and, in a switch, the port) it failed at is found by
// running the statement rules one statement at a time over the function
// made again; a switch's ports one at a time, as its rule does.
void attribute(Rebuild const& aRebuild, Options const& aOptions, Result const& aFailure) {
    if (!aRebuild) return;
    std::string failedText;
    std::string failedAt;
    int failedLine = 0;
    aRebuild([&](CG::Fcn* fcn) {
        {
            KIVCG::PropagateSizes taint(fcn, aOptions.recurseOnInputs, nullptr, true);
            taint.apply();
        }
        KIVCG::PropagateSizes pass(fcn, aOptions.recurseOnInputs, nullptr, false);
        KIVCG::KIVCGType type(pass.context(), pass.getPool());
        for (CG::StmtIterator it(fcn->cfg()); !it.done(); ++it) {
            CG::SeseStmt* s = *it;
            if (s->op() != CG::OP::IF_STMT && s->op() != CG::OP::SWITCH_STMT && s->op() != CG::OP::EXPR_STMT) continue;
            unsigned port = 0;
            try {
                if (s->op() == CG::OP::SWITCH_STMT) {
                    for (; port < s->numInData(); ++port)
                        if (s->inData(port)) pass.propRHS(s->inData(port), type);
                } else {
                    pass.propNode(s, type);
                }
            } catch (CG::AssertionFailure const& e) {
                // the failure is for tagged nodes when the input it failed
                // in holds one; one that holds none taint mode went through
                // or did not reach (the second pass over it may see what
                // the first one made differently, see the header)
                CG::Expr* in = s->op() == CG::OP::SWITCH_STMT ? s->inData(port) : s->inData(0);
                if (in && holdsTagged(in)) {
                    failedText = e.what();
                    failedLine = e.line();
                    failedAt = std::string(s->opName()) + " statement: " + CG::printStmt(s, 0, CG::PrintMode::Typed);
                }
                return;
            } catch (fl::except::IException const&) {
                return;
            }
        }
        finding("ordinary pass after taint mode", "the checked condition '" + aFailure.message + "' (line " +
                                                      std::to_string(aFailure.line) +
                                                      ") failed outside the statement rules");
    });
    if (!failedAt.empty() && !taintAgainTagsAnew(aRebuild, aOptions, failedText, failedLine))
        finding("ordinary pass after taint mode", "the checked condition '" + failedText + "' (line " +
                                                      std::to_string(failedLine) + ") failed in an input of tagged nodes of a " +
                                                      failedAt);
}

}  // namespace

// ------------------------------------------------------------------ interface

std::vector<CheckedCondition> const& checkedConditions() { return conditions(); }

bool isCheckedCondition(char const* aText, int aLine) {
    if (!aText) return false;
    for (CheckedCondition const& c : conditions())
        if ((c.line < 0 || c.line == aLine) && c.text == aText) return true;
    return false;
}

void finding(char const* aStage, std::string const& aWhat) {
    std::fprintf(stderr, "pass fuzz finding: %s: %s\n", aStage, aWhat.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string graphProblem(CG::Fcn* aFcn) { return graphProblemOf(aFcn, reachable(aFcn)); }

std::string payloadProblem(CG::Fcn* aFcn) { return payloadProblemOf(reachable(aFcn)); }

namespace {

std::string graphProblemOf(CG::Fcn* aFcn, Reach const& r) {
    CG::Cfg* cfg = aFcn->cfg();
    if (!cfg) return "";
    if (!r.problem.empty()) return r.problem;
    // the compacted list: no node marked for deletion, and the expressions
    // reachable from the statements, no more and no fewer
    std::unordered_set<CG::Node*> listed;
    for (CG::Node* n : cfg->nodes()) {
        if (n->isMarkedForDeletion())
            return std::string("the compacted node list holds a ") + n->opName() + " node marked for deletion";
        if (CG::Expr::isa(n)) listed.insert(n);
    }
    std::size_t reachedExprs = 0;
    for (CG::Node* n : r.nodes) {
        if (!CG::Expr::isa(n)) continue;
        ++reachedExprs;
        if (!listed.count(n)) return std::string("a reachable ") + n->opName() + " node is not in the node list";
    }
    if (reachedExprs != listed.size()) return "the node list holds an expression that is not reachable";
    return "";
}

std::string payloadProblemOf(Reach const& r) {
    for (CG::Node* n : r.nodes) {
        BVCG::TaintTag const* tag = BVCG::TaintTag::getTagIfReg(n);
        if (!tag) continue;
        BVCG::TaintingPayload const& p = tag->payload();
        char const* text = p.checkText();
        if (!p.file() || std::strcmp(p.file(), kPassSource) != 0 ||
            !isCheckedCondition(text, static_cast<int>(p.line())))
            return std::string("a tagged ") + n->opName() + " node names no checked condition: '" +
                   (text ? text : "<null>") + "' at " + (p.file() ? p.file() : "<null>") + ":" +
                   std::to_string(p.line());
    }
    return "";
}

}  // namespace

unsigned numTagged(CG::Fcn* aFcn) {
    unsigned n = 0;
    for (CG::Node* x : reachable(aFcn).nodes) n += hasTag(x) ? 1 : 0;
    return n;
}

void runStages(CG::Fcn* aFcn, Rebuild const& aRebuild, Options const& aOptions) {
    // what the harness built must hold the invariants before any pass
    checkGraph("construction", aFcn);

    Result const taint = runPass(aFcn, true, aOptions);
    if (taint.outcome == Outcome::CheckedCondition)
        finding("taint mode", "the checked condition '" + taint.message + "' (line " + std::to_string(taint.line) +
                                  ") escaped as a failure");
    if (taint.outcome == Outcome::HostError) finding("taint mode", "a host error escaped: " + taint.message);
    checkGraph("taint mode", aFcn);
    if (aOptions.trace) {
        std::fprintf(stderr, "after taint mode (%u tagged):\n%s", numTagged(aFcn), typedPrint(aFcn).c_str());
        for (CG::Node* n : reachable(aFcn).nodes)
            if (BVCG::TaintTag const* tag = BVCG::TaintTag::getTagIfReg(n))
                std::fprintf(stderr, "tagged %s: %s (line %u)\n", n->opName(), tag->payload().checkText(),
                             tag->payload().line());
    }

    Result const ordinary = runPass(aFcn, false, aOptions);
    if (taint.outcome == Outcome::Completed && ordinary.outcome == Outcome::CheckedCondition)
        attribute(aRebuild, aOptions, ordinary);
    checkGraph("ordinary pass", aFcn);
    std::string const printed = typedPrint(aFcn);
    if (aOptions.trace) std::fprintf(stderr, "after the ordinary pass:\n%s", printed.c_str());
}

}  // namespace passcheck
