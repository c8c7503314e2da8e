#include "graph_checks.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_set>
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
// statements too), in the order of a node list: statement by statement,
// each expression after its inputs, inputs in port order; the first fault
// of the links on the way, or empty.  A node held by two ports fails the
// check of its consumer at one of them, and so does a node on a cycle
// reached from a statement, before the walk comes round to it again.
// (Graphs of a million nodes are walked several times a program: no
// hash table of them all.)
std::string walk(CG::Fcn* f, std::vector<CG::Node*>& reached) {
    reached.clear();
    CG::Cfg* graph = f->cfg();
    if (!graph) return "";
    struct Visit {
        CG::Node* n;
        unsigned next;
    };
    std::vector<Visit> pending;
    std::size_t statement = 0;
    for (CG::StmtIterator it(graph); !it.done(); ++it, ++statement) {
        CG::SeseStmt* s = *it;
        auto where = [&] { return "statement " + std::to_string(statement) + " " + describe(s); };
        if (s->isMarkedForDeletion()) return where() + " is marked for deletion";
        pending.assign(1, Visit{s, 0});
        while (!pending.empty()) {
            Visit& v = pending.back();
            if (v.next == v.n->numInData()) {
                reached.push_back(v.n);
                pending.pop_back();
                continue;
            }
            CG::Node* n = v.n;
            unsigned const i = v.next++;
            CG::Expr* in = n->inData(i);
            if (!in) continue;
            Place const here{n, i};
            if (CG::Node::outData(in) != n || CG::Node::outDataDstIndex(in) != i) {
                CG::Node* c = CG::Node::outData(in);
                return where() + ": " + describePlace(in, here) + " has " +
                       (c ? "the consumer " + describe(c) + " at port " + std::to_string(CG::Node::outDataDstIndex(in))
                          : std::string("no consumer"));
            }
            if (in->isMarkedForDeletion()) return where() + ": " + describePlace(in, here) + " is marked for deletion";
            pending.push_back(Visit{in, 0});
        }
    }
    return "";
}

// A reached node as the fault texts name it: with its place, when it has one.
std::string describeReached(CG::Node const* n) {
    CG::Node* consumer = CG::Node::outData(n);
    return consumer ? describePlace(n, Place{consumer, CG::Node::outDataDstIndex(n)}) : describe(n);
}

// The tagged nodes among those reached, in their order (the pass tags
// nodes only; tags are few).
template <class F>
void forEachTaggedReached(CG::Fcn* f, std::vector<CG::Node*> const& reached, F&& aDo) {
    CG_Ctx* ctx = f->context();
    if (!BVCG::TaintTag::categoryIsRegistered(ctx) || BVCG::TaintTag::numberOfTags(ctx) == 0) return;
    std::unordered_set<CG_Obj const*> tagged;
    for (CG::MapIterator it = BVCG::TaintTag::iterator(ctx); !it.done(); ++it) tagged.insert(it.object());
    for (CG::Node* n : reached)
        if (tagged.count(n)) aDo(n);
}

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

namespace {

bool isTagged(CG::Node const* n) { return BVCG::TaintTag::getTagIfReg(n) != nullptr; }

// Whether every reached tagged node that is the input of an expression has
// a tagged consumer.
std::string coverFault(CG::Fcn* f, std::vector<CG::Node*> const& reached) {
    std::string fault;
    forEachTaggedReached(f, reached, [&](CG::Node* n) {
        CG::Node* consumer = CG::Node::outData(n);
        if (fault.empty() && consumer && !consumer->isStmt() && !isTagged(consumer))
            fault = "the tagged " + describeReached(n) + " has a consumer without a tag";
    });
    return fault;
}

}  // namespace

std::string graphFault(CG::Fcn* f, bool cover) {
    std::vector<CG::Node*> reached;
    std::string fault = walk(f, reached);
    if (fault.empty() && cover) fault = coverFault(f, reached);
    if (!fault.empty() || !f->cfg()) return fault;
    CG::Cfg* graph = f->cfg();
    // (asking a dirty graph for its list would rebuild it: only a list that
    // says it is up to date is compared)
    if (graph->isDirty()) return "";
    std::vector<CG::Node*> listed(graph->nodes().begin(), graph->nodes().end());
    if (listed == reached) return "";
    // other nodes, or the same in another order
    std::sort(listed.begin(), listed.end());
    std::sort(reached.begin(), reached.end());
    if (listed == reached) return "";
    auto const twice = std::adjacent_find(listed.begin(), listed.end());
    if (twice != listed.end()) return "the node list holds " + describe(*twice) + " twice";
    for (CG::Node* n : listed)
        if (!std::binary_search(reached.begin(), reached.end(), n))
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
    return fault.empty() ? coverFault(f, reached) : fault;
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
    std::unordered_set<CG::Node const*> still;
    forEachTaggedReached(f, reached, [&](CG::Node* n) { still.insert(n); });
    for (auto const& t : before) {
        // (only the types of the tagged nodes still in the graph are
        // compared; whether one may leave it is not checked here)
        if (!still.count(t.first)) continue;
        if (t.first->type() != t.second)
            return "the tagged " + describeReached(t.first) + " changed its type in the ordinary pass";
    }
    return "";
}

}  // namespace ublkfuzz
