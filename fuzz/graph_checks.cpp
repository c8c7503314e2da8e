#include "graph_checks.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "bvcg/bvcg_taint_tag.hpp"
#include "platform/cg_tags.hpp"

namespace ublkfuzz {

char const kPassSource[] = "utils\\kivcg_prop";

namespace {

struct CheckedCondition {
    int call;  // the call in the sources, one for each alternative of its text
    unsigned line;
    char const* text;
};

CheckedCondition const kCheckedConditions[] = {
#include "checked_conditions.inc"
};

// Where a reachable node was found: the node and port that hold it (a
// statement has none).
struct Place {
    CG::Node* consumer;
    unsigned port;
};

std::string describe(CG::Node const* n) { return std::string("'") + n->opName() + "'"; }

std::string describePlace(CG::Node const* n, Place const& p) {
    return describe(n) + " (input " + std::to_string(p.port) + " of " + describe(p.consumer) + ")";
}

// The nodes reachable from f's statements through their ports (the
// statements too), sorted; the first fault of the links on the way, or
// empty.  A node held by two ports fails the check of its consumer at one
// of them, and so does a node on a cycle reached from a statement, before
// the walk comes round to it again.  Big graphs are walked several times
// a program: sorted vectors, not hash tables.
std::string walk(CG::Fcn* f, std::vector<CG::Node*>& reached) {
    reached.clear();
    CG::Cfg* graph = f->cfg();
    if (!graph) return "";
    std::vector<CG::Node*> pending;
    std::size_t statement = 0;
    for (CG::StmtIterator it(graph); !it.done(); ++it, ++statement) {
        CG::SeseStmt* s = *it;
        auto where = [&] { return "statement " + std::to_string(statement) + " " + describe(s); };
        if (s->isMarkedForDeletion()) return where() + " is marked for deletion";
        reached.push_back(s);
        pending.assign(1, s);
        while (!pending.empty()) {
            CG::Node* n = pending.back();
            pending.pop_back();
            for (unsigned i = 0; i < n->numInData(); ++i) {
                CG::Expr* in = n->inData(i);
                if (!in) continue;
                Place const here{n, i};
                if (CG::Node::outData(in) != n || CG::Node::outDataDstIndex(in) != i) {
                    CG::Node* c = CG::Node::outData(in);
                    return where() + ": " + describePlace(in, here) + " has " +
                           (c ? "the consumer " + describe(c) + " at port " +
                                    std::to_string(CG::Node::outDataDstIndex(in))
                              : std::string("no consumer"));
                }
                if (in->isMarkedForDeletion())
                    return where() + ": " + describePlace(in, here) + " is marked for deletion";
                reached.push_back(in);
                pending.push_back(in);
            }
        }
    }
    std::sort(reached.begin(), reached.end());
    auto const twice = std::adjacent_find(reached.begin(), reached.end());
    if (twice != reached.end()) return describe(*twice) + " is reached twice";
    return "";
}

bool isReached(std::vector<CG::Node*> const& reached, CG::Node const* n) {
    return std::binary_search(reached.begin(), reached.end(), n,
                              [](CG::Node const* a, CG::Node const* b) { return std::less<CG::Node const*>()(a, b); });
}

// A reached node as the fault texts name it: with its place, when it has one.
std::string describeReached(CG::Node const* n) {
    CG::Node* consumer = CG::Node::outData(n);
    return consumer ? describePlace(n, Place{consumer, CG::Node::outDataDstIndex(n)}) : describe(n);
}

// The tagged nodes among those reached (the pass tags nodes only).
template <class F>
void forEachTaggedReached(CG::Fcn* f, std::vector<CG::Node*> const& reached, F&& aDo) {
    CG_Ctx* ctx = f->context();
    if (!BVCG::TaintTag::categoryIsRegistered(ctx)) return;
    for (CG::MapIterator it = BVCG::TaintTag::iterator(ctx); !it.done(); ++it) {
        CG::Node* n = static_cast<CG::Node*>(const_cast<CG_Obj*>(it.object()));
        if (isReached(reached, n)) aDo(n);
    }
}

bool isTagged(CG::Node const* n) { return BVCG::TaintTag::getTagIfReg(n) != nullptr; }

}  // namespace

int checkedConditionCall(char const* file, unsigned line, char const* text) {
    if (!file || !text || std::strcmp(file, kPassSource) != 0) return -1;
    for (CheckedCondition const& c : kCheckedConditions)
        if (c.line == line && std::strcmp(c.text, text) == 0) return c.call;
    return -1;
}

bool isCheckedCondition(char const* file, unsigned line, char const* text) {
    return checkedConditionCall(file, line, text) >= 0;
}

std::vector<CG::Fcn*> functionsOf(CG::Scope* module) {
    std::vector<CG::Fcn*> out;
    for (CG::Symbol* s = module ? module->firstSymbol() : nullptr; s; s = s->next())
        if (s->kind() == CG::SYM_CONST && cg_const_is_function(cg_const(s))) out.push_back(CG::Fcn::cast(cg_const(s)));
    return out;
}

std::string graphFault(CG::Fcn* f) {
    std::vector<CG::Node*> reached;
    std::string fault = walk(f, reached);
    if (!fault.empty() || !f->cfg()) return fault;
    CG::Cfg* graph = f->cfg();
    // (asking a dirty graph for its list would rebuild it: only a list that
    // says it is up to date is compared)
    if (graph->isDirty()) return "";
    std::vector<CG::Node*> listed(graph->nodes().begin(), graph->nodes().end());
    std::sort(listed.begin(), listed.end());
    auto const twice = std::adjacent_find(listed.begin(), listed.end());
    if (twice != listed.end()) return "the node list holds " + describe(*twice) + " twice";
    for (CG::Node* n : listed)
        if (!isReached(reached, n))
            return "the node list, not dirty, holds " + describe(n) + ", which is not reachable";
    for (CG::Node* n : reached)
        if (!std::binary_search(listed.begin(), listed.end(), n))
            return "the node list, not dirty, misses " + describeReached(n);
    return "";
}

std::string tagFault(CG_Ctx* ctx) {
    if (!BVCG::TaintTag::categoryIsRegistered(ctx)) return "";
    for (CG::MapIterator it = BVCG::TaintTag::iterator(ctx); !it.done(); ++it) {
        BVCG::TaintTag const* tag = static_cast<BVCG::TaintTag const*>(it.tag());
        BVCG::TaintingPayload const& p = tag->payload();
        if (!isCheckedCondition(p.file(), p.line(), p.checkText()))
            return std::string("a taint tag names no checked condition: \"") +
                   (p.checkText() ? p.checkText() : "(null)") + "\" at " + (p.file() ? p.file() : "(null)") + ":" +
                   std::to_string(p.line());
    }
    return "";
}

std::string taintCoverFault(CG::Fcn* f) {
    std::vector<CG::Node*> reached;
    std::string fault = walk(f, reached);
    if (!fault.empty()) return fault;
    forEachTaggedReached(f, reached, [&](CG::Node* n) {
        CG::Node* consumer = CG::Node::outData(n);
        if (fault.empty() && consumer && !consumer->isStmt() && !isTagged(consumer))
            fault = "the tagged " + describeReached(n) + " has a consumer without a tag";
    });
    return fault;
}

TaggedTypes taggedTypes(CG::Fcn* f) {
    std::vector<CG::Node*> reached;
    walk(f, reached);
    TaggedTypes out;
    forEachTaggedReached(f, reached, [&](CG::Node* n) { out.emplace_back(n, n->type()); });
    return out;
}

std::string taggedTypesFault(CG::Fcn* f, TaggedTypes const& before) {
    std::vector<CG::Node*> reached;
    std::string fault = walk(f, reached);
    if (!fault.empty()) return fault;
    for (auto const& t : before) {
        // (the clean-up phase may take a tagged node out, a cast to its own
        // type, say)
        if (!isReached(reached, t.first)) continue;
        if (t.first->type() != t.second)
            return "the tagged " + describeReached(t.first) + " changed its type in the ordinary pass";
    }
    return "";
}

}  // namespace ublkfuzz
