// The size-propagation pass: its lifetime, the statement walk, the dispatch
// from node kind to rule with the default rules, the conventions every rule
// goes through, and the entry points over a module or one function.
#include "kivcg/kivcg_prop.hpp"

#include <cstdint>
#include <memory>
#include <string>

#include "bvcg/bvcg_taint_tag.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_tags.hpp"
#include "utils/kivcg_prop_internal.hpp"

namespace KIVCG {

using prop::kSrc;

namespace {

[[noreturn]] void fail(int aLine, char const* aMessage) { client_assertion_failed(kSrc, aLine, aMessage); }

// A kit keeps a pool that took no more than this from the system (its
// first chunk); one that grew beyond is replaced.
constexpr std::size_t kKeptPoolBytes = 128 * 1024;

// A graph is built statement after statement, each statement's nodes made
// before it: those of the next statement mostly lie between this one and
// that one.  They are fetched while this one is propagated, when the two
// are close enough for that to be likely.
constexpr std::uintptr_t kPrefetchSpan = 4096;

void prefetchNextStmt(CG::SeseStmt* aStmt) {
    CG::Edge* out = aStmt->outEdge();
    CG::SeseStmt* next = out ? out->dst() : nullptr;
    if (!next) return;
    std::uintptr_t const from = reinterpret_cast<std::uintptr_t>(aStmt);
    std::uintptr_t const to = reinterpret_cast<std::uintptr_t>(next);
    if (to <= from || to - from > kPrefetchSpan) return;
    for (std::uintptr_t line = from + 64; line <= to + 64; line += 64)
        __builtin_prefetch(reinterpret_cast<void const*>(line));
}

}  // namespace

// ---------------------------------------------------------------- lifetime

PropagateSizes::PropagateSizes(CG::Const* aFcn, bool aRecurseOnInputs, CG::Scope* aCustomCodeScope, bool aTaintMode)
    : fFacade(nullptr),
      fCustomCodeScope(aCustomCodeScope),
      fPool(nullptr),
      fRecurseOnInputs(aRecurseOnInputs),
      fTaintMode(aTaintMode),
      fKit(nullptr) {
    CG::Fcn* fcn = CG::Fcn::cast(aFcn);
    if (!fcn) fail(__LINE__, "The size propagation pass needs a function constant.");
    std::unique_ptr<CG::SimpleConstructionFacade> facade(
        new CG::SimpleConstructionFacade(fcn, fcn->context()->typeChecker(), nullptr));
    fPool = cg_pool_create_(fcn->context());
    fFacade = facade.release();
    // the context's tag store keeps the taint tags of every pass run there
    if (!BVCG::TaintTag::categoryIsRegistered(fcn->context())) BVCG::TaintTag::registerCategory(fcn->context());
}

PropagateSizes::PropagateSizes(CG::Const* aFcn, bool aRecurseOnInputs, CG::Scope* aCustomCodeScope, bool aTaintMode,
                               Kit& aKit)
    : fFacade(nullptr),
      fCustomCodeScope(aCustomCodeScope),
      fPool(nullptr),
      fRecurseOnInputs(aRecurseOnInputs),
      fTaintMode(aTaintMode),
      fKit(nullptr) {
    CG::Fcn* fcn = CG::Fcn::cast(aFcn);
    if (!fcn) fail(__LINE__, "The size propagation pass needs a function constant.");
    CG_Ctx* ctx = fcn->context();
    // (before the kit is lent: nothing may fail once it is)
    // (the category entry is the same for the whole process: it is asked
    // for once)
    static CG::GenericTag::CategoryHashEntry* const taint = BVCG::TaintTag::getCategory();
    if (!CG::GenericTag::categoryIsRegistered(ctx, taint)) BVCG::TaintTag::registerCategory(ctx);
    if (!aKit.fLent && aKit.fFacade && aKit.fFacade->fcn() == fcn && aKit.fPool && aKit.fPoolCtx == ctx) {
        // the common case: the kit was last lent for this function
        // (no rule changes the modes; a pass's own facade has none)
        aKit.fFacade->setMathModes(CG::MathModes());
        aKit.fLent = true;
        fKit = &aKit;
        fFacade = aKit.fFacade;
        fPool = aKit.fPool;
    } else if (aKit.fLent) {
        // a pass made while another works on the kit makes its own
        std::unique_ptr<CG::SimpleConstructionFacade> facade(
            new CG::SimpleConstructionFacade(fcn, fcn->context()->typeChecker(), nullptr));
        fPool = cg_pool_create_(fcn->context());
        fFacade = facade.release();
    } else {
        aKit.lend(fcn);
        fKit = &aKit;
        fFacade = aKit.fFacade;
        fPool = aKit.fPool;
    }
}

PropagateSizes::~PropagateSizes() {
    if (fKit) {
        fTaintingPayload.reset();
        fKit->giveBack();
        return;
    }
    cg_pool_destroy(fFacade->context(), fPool);
    fTaintingPayload.reset();
    delete fFacade;
}

// ---------------------------------------------------------------- kits

PropagateSizes::Kit::~Kit() {
    if (fPool) cg_pool_destroy(fPoolCtx, fPool);
    delete fFacade;
}

void PropagateSizes::Kit::lend(CG::Fcn* fcn) {
    CG_Ctx* ctx = fcn->context();
    if (!fFacade || fFacade->fcn() != fcn || fFacade->context() != ctx) {
        std::unique_ptr<CG::SimpleConstructionFacade> facade(
            new CG::SimpleConstructionFacade(fcn, ctx->typeChecker(), nullptr));
        delete fFacade;
        fFacade = facade.release();
    }
    // (no rule changes the modes; a pass's own facade has none)
    fFacade->setMathModes(CG::MathModes());
    if (fPool && fPoolCtx != ctx) {
        cg_pool_destroy(fPoolCtx, fPool);
        fPool = nullptr;
    }
    if (!fPool) {
        fPool = cg_pool_create_(ctx);
        fPoolCtx = ctx;
    }
    fLent = true;
}

// Scratch work gives its blocks back to the pool's free lists, where the
// next pass finds them as if they had never been taken.  A block still
// held, or blocks the free lists do not keep (large ones, which made the
// pool grow), would outlive the pass: the pool goes then.
void PropagateSizes::Kit::giveBack() {
    fLent = false;
    if (fPool->bytesInUse() != 0 || fPool->bytesReserved() > kKeptPoolBytes) {
        cg_pool_destroy(fPoolCtx, fPool);
        fPool = nullptr;
    }
}

// ---------------------------------------------------------------- the pass

void PropagateSizes::apply() {
    CG::Cfg* graph = cfg();
    if (!graph) return;
    // (only taint mode tags nodes: without a tag at the start there is none
    // to find until the end)
    struct Untagged {
        bool& flag;
        ~Untagged() { flag = false; }
    } untagged{fUntagged};
    fUntagged = !fTaintMode && BVCG::TaintTag::numberOfTags(context()) == 0;
    KIVCGType propType(context(), fPool);
    // each statement once, in the graph's order; no fixed point is sought.
    // The graph is compacted on the way: a statement's nodes are listed
    // once the rules are done with it, while they are still in the cache
    // (no rule changes a statement other than its own).
    CG::CompactingWalk listed(graph);
    for (CG::StmtIterator it(graph); !it.done(); ++it) {
        CG::SeseStmt* s = *it;
        prefetchNextStmt(s);
        switch (s->op()) {
            case CG::OP::IF_STMT:
            case CG::OP::SWITCH_STMT:
            case CG::OP::EXPR_STMT:
                clearTaintingPayload();
                propNode(s, propType);
                break;
            default: break;
        }
        listed.add(s);
    }
    listed.finish();
    // the clean-up rewrites, while propType is alive
    cleanUp();
}

// ---------------------------------------------------------------- dispatch

// The tables are made at compile time from the IR's table of operation
// codes: one entry per row of it, indexed by CG::opRow, and one more for the
// codes outside it; each entry is the rule of the pass's rows for that code,
// or the default rule.
struct PropagateSizes::DispatchTables {
    struct Row {
        CG::OP code;
        Rule rule;
    };
    // the rows of the rule files; a last row without a rule closes each list
    static constexpr Row kValueRows[] = {
#define PROP_RULE(enumerator, rule) {CG::OP::enumerator, &PropagateSizes::rule},
#include "utils/kivcg_prop_rules.def"
        {CG::OP(0), nullptr}};
    static constexpr Row kPlaceRows[] = {
#define PROP_PLACE_RULE(enumerator, rule) {CG::OP::enumerator, &PropagateSizes::rule},
#include "utils/kivcg_prop_rules.def"
        {CG::OP(0), nullptr}};

    // (the closing row is never looked at)
    template <std::size_t N>
    static constexpr Rule ruleOf(Row const (&aRows)[N], CG::OP aCode, Rule aDefault) {
        for (std::size_t i = 0; i + 1 < N; ++i)
            if (aRows[i].code == aCode) return aRows[i].rule;
        return aDefault;
    }

    // a kind has at most one row in each table
    template <std::size_t N>
    static constexpr bool distinct(Row const (&aRows)[N]) {
        for (std::size_t i = 0; i + 1 < N; ++i)
            for (std::size_t j = i + 1; j + 1 < N; ++j)
                if (aRows[i].code == aRows[j].code) return false;
        return true;
    }

    static Rule const kValue[CG::kNumOpRows + 1];
    static Rule const kPlace[CG::kNumOpRows + 1];
};

// (made once the class is complete: the rules are its members)
PropagateSizes::Rule const PropagateSizes::DispatchTables::kValue[CG::kNumOpRows + 1] = {
#define CG_OP(code, enumerator, name, view, print, symbol, typing) \
    ruleOf(kValueRows, CG::OP::enumerator, &PropagateSizes::propUnhandled),
#include "platform/cg_ops.def"
    &PropagateSizes::propUnhandled};

PropagateSizes::Rule const PropagateSizes::DispatchTables::kPlace[CG::kNumOpRows + 1] = {
#define CG_OP(code, enumerator, name, view, print, symbol, typing) \
    ruleOf(kPlaceRows, CG::OP::enumerator, &PropagateSizes::propUnhandledPlace),
#include "platform/cg_ops.def"
    &PropagateSizes::propUnhandledPlace};

void PropagateSizes::propNode(CG::Node* aNode, KIVCGType& propType) {
    static_assert(DispatchTables::distinct(DispatchTables::kValueRows) &&
                      DispatchTables::distinct(DispatchTables::kPlaceRows),
                  "a node kind has one row in each dispatch table");
    (this->*DispatchTables::kValue[CG::opRow(aNode->op())])(aNode, propType);
}

CG::Type* PropagateSizes::currentType(CG::Node* aNode) const {
    if (!aNode->type()) aNode->setType(cg_ctx_type(context(), CG::CG_UNKNOWN));
    return aNode->type();
}

void PropagateSizes::propRHS(CG::Node* aNode, KIVCGType& propType) {
    if (!fRecurseOnInputs) {
        // the node's present type; only the run-time sizes of a dynamic
        // matrix make nodes here, and a tainted node keeps its type as it is
        propType.convert(currentType(aNode));
        if (propType.isMatrix() && propType.isDynamic() && !isTainted(aNode)) {
            CG::TagCreatorSourceLocationPropagator location(aNode);
            convertDynamicDims(aNode, propType);
        }
        return;
    }
    // nodes made now inherit aNode's source location
    CG::TagCreatorSourceLocationPropagator location(aNode);
    CG::Type* current = currentType(aNode);
    // a tainted node keeps its type and is not entered again
    if (isTainted(aNode)) {
        propType.convert(current);
        return;
    }
    // custom code not typed yet is left as it is
    if (fCustomCodeScope) {
        propType.convert(current);
        if (propType.isUnknown() && containsCustomCode(CG::Expr::cast(aNode))) return;
    }
    propNode(aNode, propType);
    if (!fTaintMode) {
        enforceMatrixSizeConstraint(aNode);
        return;
    }
    // a check failed in here: the node is tainted with it, and so will be
    // each node above it on the way back up
    if (haveTaintingPayload()) {
        markAsTainted(aNode);
        propType.convert(currentType(aNode));
    }
}

void PropagateSizes::propLHS(CG::Node* aNode, KIVCGType& propType) {
    // a place is tainted as a value is: a place whose check failed carries
    // the tag as well as the nodes above it, and is taken as it is later
    if (!fRecurseOnInputs || isTainted(aNode)) {
        propType.convert(currentType(aNode));
        return;
    }
    (this->*DispatchTables::kPlace[CG::opRow(aNode->op())])(aNode, propType);
    if (fTaintMode && haveTaintingPayload()) {
        markAsTainted(aNode);
        propType.convert(currentType(aNode));
    }
}

// ---------------------------------------------------------------- driver rows

void PropagateSizes::propIgnored(CG::Node*, KIVCGType&) {}

void PropagateSizes::propUnexpected(CG::Node* aNode, KIVCGType&) {
    std::string const message =
        std::string("KIVCG::propRHS - Unexpected node type '") + aNode->opName() + "' encountered";
    fail(__LINE__, message.c_str());
}

// An unhandled kind takes the type of its last input.  One without inputs
// keeps its own type: the descriptor it is handed holds what the caller
// left there (another statement's type, or no type at all).
void PropagateSizes::propUnhandled(CG::Node* aNode, KIVCGType& propType) {
    prop::trace("WARNING in KIVCG::propRHS - Unhandled node type '%s'\n", aNode->opName());
    if (aNode->numInData() == 0) propType.convert(currentType(aNode));
    for (unsigned int i = 0; i < aNode->numInData(); ++i)
        if (!propInput(aNode, i, propType)) return;
    cg_node_set_output_type(aNode, propType.convert());
}

void PropagateSizes::propUnhandledPlace(CG::Node* aNode, KIVCGType& propType) {
    prop::trace("WARNING in KIVCG::propLHS - Unhandled node type '%s'\n", aNode->opName());
    if (aNode->numInData() == 0) propType.convert(currentType(aNode));
    for (unsigned int i = 0; i < aNode->numInData(); ++i)
        if (!propInput(aNode, i, propType)) return;
    cg_node_set_output_type(aNode, propType.convert());
}

// ---------------------------------------------------------------- conventions

bool PropagateSizes::propInput(CG::Node* aNode, unsigned int aPort, KIVCGType& aType) {
    if (haveTaintingPayload()) return false;
    CG::Expr* input = aNode->inData(aPort);
    assertCondition(input != nullptr, "An input port of the node is empty.", __LINE__);
    // the next input is fetched while this one is propagated
    if (aPort + 1 < aNode->numInData()) __builtin_prefetch(aNode->inData(aPort + 1));
    propRHS(input, aType);
    return !haveTaintingPayload();
}

bool PropagateSizes::propPlaceInput(CG::Node* aNode, unsigned int aPort, KIVCGType& aType) {
    if (haveTaintingPayload()) return false;
    CG::Expr* input = aNode->inData(aPort);
    assertCondition(input != nullptr, "An input port of the node is empty.", __LINE__);
    propLHS(input, aType);
    return !haveTaintingPayload();
}

bool PropagateSizes::checkCondition(bool aHolds, char const* aText, int aLine) {
    if (aHolds) return true;
    if (!fTaintMode) fail(aLine, aText);
    setTaintingPayload(aText, kSrc, static_cast<unsigned int>(aLine));
    return false;
}

void PropagateSizes::assertCondition(bool aHolds, char const* aText, int aLine) const {
    if (!aHolds) fail(aLine, aText);
}

// ---------------------------------------------------------------- entry points

void KIVPropagateSizes(CG::Scope* aModule, CG::Scope* aCustomCodeScope) {
    if (!aModule) return;
    for (CG::Symbol* s = aModule->firstSymbol(); s; s = s->next()) {
        if (s->kind() != CG::SYM_CONST || !cg_const_is_function(cg_const(s))) continue;
        // a pass object per function, gone before the next one (or with the
        // failure that stops the walk)
        PropagateSizes pass(cg_const(s), true, aCustomCodeScope, false);
        pass.apply();
    }
}

void KIVPropagateSizes(CG::Symbol* aFcnSymbol, CG::Scope* aCustomCodeScope) {
    PropagateSizes pass(cg_const(aFcnSymbol), true, aCustomCodeScope, false);
    pass.apply();
}

}  // namespace KIVCG
