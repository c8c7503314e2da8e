// First types for untyped nodes: the operand search, the type pre-pass over
// a whole function and the type checker of generated functions.
#include "kivcg/kivcg_prop_types.hpp"

#include <vector>

#include "bvcg/bvcg_taint_tag.hpp"
#include "kivcg/cg_type_helper.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "kivcg/kivcg_type.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_ops.hpp"
#include "platform/cg_tags.hpp"

namespace KIVCG {

namespace {

char const kSrc[] = "utils\\kivcg_prop_types";

// The two failures of the operand search report fixed lines of this source.
constexpr int kLineUnhandledOperand = 107;
constexpr int kLineNoType = 110;
char const kUnhandledOperand[] = "KIVSetTypeRecursive::Unhandled CG_Obj type\n";
char const kNoType[] = "KIVSetTypeRecursive::Never get here\n";

// What the search is asked in one context.
struct Typing {
    explicit Typing(CG_Ctx* aCtx) : ctx(aCtx) {}
    // Whether t gives a node a type, as CG::TypeChecker::isUntyped has it:
    // not null, not of the untyped kind, not the context's unknown type
    // (which is looked up only for a type of the unknown kind).
    bool usable(CG::Type const* t) const {
        return t && t->kind() != CG::TypeKind::Untyped &&
               (t->kind() != CG::TypeKind::Unknown || t != cg_ctx_type(ctx, CG::CG_UNKNOWN));
    }
    CG_Ctx* ctx;
};

// An expression yields its value; a multi-output call writes its results
// through the places among its operands and yields nothing itself.
unsigned numOutputs(CG::Node const* n) { return CG::Expr::isa(n) && !CG::MultiOutputCallExpr::isa(n) ? 1u : 0u; }

// Logical and relational operators are boolean whatever their operands.
bool isBooleanOperator(CG::OP op) {
    switch (op) {
        case CG::OP::LOG_OR:
        case CG::OP::LOG_AND:
        case CG::OP::EQ:
        case CG::OP::NE:
        case CG::OP::LT:
        case CG::OP::LE:
        case CG::OP::GT:
        case CG::OP::GE:
        case CG::OP::LOG_NOT: return true;
        default: return false;
    }
}

// A node whose operands are being looked through.
struct Search {
    CG::Node* node;
    unsigned next;     // the next port to look at
    CG::Type* found;   // what the last operand looked through yielded
};

// The searches under way, innermost last.  The search is a walk down the
// untyped part of an expression, which may be very deep: it keeps its own
// stack, the first levels of it without allocating.
class SearchStack {
public:
    SearchStack() = default;
    SearchStack(SearchStack const&) = delete;
    SearchStack& operator=(SearchStack const&) = delete;
    bool empty() const { return fSize == 0; }
    Search& back() { return fSize <= kLocal ? fLocal[fSize - 1] : fMore[fSize - kLocal - 1]; }
    void push(Search const& s) {
        if (fSize < kLocal)
            fLocal[fSize] = s;
        else
            fMore.push_back(s);
        ++fSize;
    }
    void pop() {
        if (fSize > kLocal) fMore.pop_back();
        --fSize;
    }

private:
    static constexpr unsigned kLocal = 16;
    Search fLocal[kLocal];
    std::vector<Search> fMore;
    unsigned fSize = 0;
};

// What settles a node without a look at its operands: a usable type of its
// own, the boolean of a logical or relational operator, and the failure of
// a node without operands.  True when aResult is the node's result.
bool settledAtOnce(CG::Node* aNode, Typing const& ty, CG::Type*& aResult) {
    if (ty.usable(aNode->type())) {
        aResult = aNode->type();
        return true;
    }
    // (the operator's own type is left to its rule)
    if (isBooleanOperator(aNode->op())) {
        aResult = cg_ctx_type(ty.ctx, CG::CG_BOOLEAN);
        return true;
    }
    if (aNode->numInData() == 0) {
        client_assertion_failed(kSrc, kLineNoType, kNoType);
        aResult = nullptr;
        return true;
    }
    return false;
}

// The end of a node's search: the type found becomes the node's (a negated
// boolean an 8-bit integer of its shape); with none the node yields none.
CG::Type* settle(Search const& s, Typing const& ty) {
    CG::Type* t = s.found;
    if (!ty.usable(t)) {
        client_assertion_failed(kSrc, kLineNoType, kNoType);
        return nullptr;
    }
    if (s.node->op() == CG::OP::NEGATE && cgTypeIsBoolBased(t))
        t = replaceBaseType(t, cg_ctx_type(ty.ctx, CG::CG_INT8));
    cg_node_set_output_type(s.node, t);
    return t;
}

// Goes on through s's operands from port s.next.  The result is the
// operand to be searched before s can go on (its port passed already), or
// null when s's search is over: aResult is then the declared type of a
// variable or constant operand (aDeclared) or s.found is what s yields.
CG::Node* lookThrough(Search& s, Typing const& ty, CG::Type*& aResult, bool& aDeclared) {
    aDeclared = false;
    while (s.next < s.node->numInData()) {
        unsigned const port = s.next++;
        CG::Expr* operand = s.node->inData(port);
        if (!operand) continue;
        if (auto* v = CG::VarExpr::cast(operand)) {
            aResult = v->var()->type();
            aDeclared = true;
            return nullptr;
        }
        if (auto* c = CG::ConstExpr::cast(operand)) {
            aResult = c->constant()->type();
            aDeclared = true;
            return nullptr;
        }
        if (numOutputs(operand) == 0) {
            client_assertion_failed(kSrc, kLineUnhandledOperand, kUnhandledOperand);
            continue;
        }
        if (s.node->op() == CG::OP::CONDITIONAL && port == 0) continue;
        CG::Type* t = nullptr;
        if (!settledAtOnce(operand, ty, t)) return operand;
        s.found = t;
        if (ty.usable(t)) return nullptr;
    }
    return nullptr;
}

// The type of aNode found through its operands, or null; the nodes looked
// through on the way are typed too.  The search of a node goes through its
// ports in order: a variable or constant operand gives the node's result
// at once, its declared type whatever it is, and the node is left as it
// is; a node operand is searched in turn (a conditional's condition
// excepted), and the first that yields a usable type settles the node.
//
// Every operand here is an expression node: the IR has no bare variable
// or constant in a port.  "A variable" is a variable expression
// (CG::VarExpr) and its type is the variable's declared one,
// CG::Var::type(), not the node's own type (a pointer to the variable, the
// place it denotes); "a constant" is a constant expression (CG::ConstExpr)
// and its type CG::Const::type().  Any other expression is a node looked
// through: with one output (an expression other than a multi-output call)
// it is searched in turn; without one it is the operand the search cannot
// handle.
CG::Type* KIVSetTypeRecursive(CG::Node* aNode, Typing const& ty) {
    CG::Type* result = nullptr;
    if (settledAtOnce(aNode, ty, result)) return result;
    // most searches end one level down, without a stack
    Search top{aNode, 0, nullptr};
    bool declared = false;
    CG::Node* enter = lookThrough(top, ty, result, declared);
    if (!enter) return declared ? result : settle(top, ty);
    SearchStack stack;
    stack.push(top);
    stack.push({enter, 0, nullptr});
    for (;;) {
        Search& s = stack.back();
        enter = lookThrough(s, ty, result, declared);
        if (enter) {
            stack.push({enter, 0, nullptr});
            continue;
        }
        if (!declared) result = settle(s, ty);
        stack.pop();
        if (stack.empty()) return result;
        // back in the node that looked at this one
        Search& consumer = stack.back();
        consumer.found = result;
        if (ty.usable(result)) consumer.next = consumer.node->numInData();
    }
}

// ---------------------------------------------------------------- rules told at once

// A scalar type the descriptor gives back as it is: the context's double,
// single or boolean, or an integer that is not a fixed-point container (the
// descriptor records a container's sign and bits only, and makes the plain
// integer of them).  Types are uniqued: a context has one double, one
// single and one boolean type, and one plain integer of each sign and
// bit count, the ones the descriptor makes.
bool isPlainScalar(CG::Type* t, CG_Ctx* ctx) {
    if (!t || t->context() != ctx) return false;
    switch (t->kind()) {
        case CG::TypeKind::Double:
        case CG::TypeKind::Single:
        case CG::TypeKind::Boolean: return true;
        case CG::TypeKind::SignedInt:
        case CG::TypeKind::UnsignedInt: return !static_cast<CG::IntegerType*>(t)->isContainer();
        default: return false;
    }
}

// The type of a read of a place of type aPlaceType when the type alone
// tells it (a pointer to a plain scalar of ctx: the scalar); null otherwise.
CG::Type* readTypeOf(CG::Type* aPlaceType, CG_Ctx* ctx) {
    auto* p = CG::PointerType::cast(aPlaceType);
    return p && isPlainScalar(p->base(), ctx) ? p->base() : nullptr;
}

// The rules whose result over plain scalars is known without running them.
enum class QuickRule : unsigned char { None, Variable, Constant, Dereference, BinaryOperator };

constexpr bool sameText(char const* a, char const* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr QuickRule quickRuleNamed(char const* rule) {
    return sameText(rule, "propVarNode")     ? QuickRule::Variable
           : sameText(rule, "propConstNode") ? QuickRule::Constant
           : sameText(rule, "propDeref")     ? QuickRule::Dereference
           : sameText(rule, "propBinOP")     ? QuickRule::BinaryOperator
                                             : QuickRule::None;
}

// The quick rule of each row of the IR's table of operation codes, made
// from the pass's own dispatch rows, so that a kind given another rule
// there loses its quick one here.
struct QuickRules {
    QuickRule row[CG::kNumOpRows + 1];
};

constexpr QuickRules makeQuickRules() {
    struct Row {
        CG::OP code;
        QuickRule rule;
    };
    constexpr Row rows[] = {
#define PROP_RULE(enumerator, rule) {CG::OP::enumerator, quickRuleNamed(#rule)},
#include "utils/kivcg_prop_rules.def"
        {CG::OP(0), QuickRule::None}};
    QuickRules q{};
    for (Row const& r : rows) {
        unsigned const at = CG::opRow(r.code);
        if (at < CG::kNumOpRows) q.row[at] = r.rule;
    }
    return q;
}

constexpr QuickRules kQuickRules = makeQuickRules();

// The type the rule of e's kind gives e, when the plain scalar types of e
// and of the operands it reads tell it at once: then the rule's checks
// hold, it rewrites nothing, and the descriptor gives back the types it is
// made from.  Null when the pass has to run.
//   - a variable's node is the unnamed pointer to the variable's type;
//   - a constant's node is of the constant's type;
//   - a dereference is one pointer level below its operand's type;
//   - an arithmetic, bitwise or shift operator over two plain scalars
//     keeps its own type (its element type; neither operand is a matrix,
//     a pointer or complex).
CG::Type* quickRuleResult(CG::Expr* e, CG_Ctx* ctx) {
    switch (kQuickRules.row[CG::opRow(e->op())]) {
        case QuickRule::Variable: {
            auto* v = CG::VarExpr::cast(e);
            CG::Type* t = v ? v->var()->type() : nullptr;
            return isPlainScalar(t, ctx) ? ctx->pointerType(t, nullptr, nullptr) : nullptr;
        }
        case QuickRule::Constant: {
            auto* c = CG::ConstExpr::cast(e);
            CG::Type* t = c ? c->constant()->type() : nullptr;
            return isPlainScalar(t, ctx) ? t : nullptr;
        }
        case QuickRule::Dereference: {
            CG::Expr* place = e->numInData() == 1 ? e->inData(0) : nullptr;
            return place ? readTypeOf(place->type(), ctx) : nullptr;
        }
        case QuickRule::BinaryOperator: {
            if (e->numInData() != 2) return nullptr;
            CG::Expr* lhs = e->inData(0);
            CG::Expr* rhs = e->inData(1);
            bool const plain = lhs && rhs && isPlainScalar(e->type(), ctx) && isPlainScalar(lhs->type(), ctx) &&
                               isPlainScalar(rhs->type(), ctx);
            return plain ? e->type() : nullptr;
        }
        case QuickRule::None: break;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the pre-pass

void PropTypesPreCore(CG::Fcn* aFcn) {
    CG::Cfg* graph = aFcn ? aFcn->cfg() : nullptr;
    if (!graph) client_assertion_failed(kSrc, __LINE__, "PropTypesPreCore needs a function with a control-flow graph.");
    CG_Ctx* ctx = graph->context();
    Typing const ty(ctx);
    // Asking for the list compacts a changed graph first.  Neither walk
    // changes the graph (types are not part of it), so the list stays as it
    // is until both are over.
    PoolVector<CG::Node*> const& nodes = graph->nodes();
    // a member reference without a type has the untyped one
    CG::Type* untyped = cg_ctx_type(ctx, CG::CG_UNTYPED);
    for (CG::Node* n : nodes) {
        if (numOutputs(n) != 1 || n->op() != CG::OP::MEMBER_REF) continue;
        cg_node_set_output_type(n, cg_type_pointer_create(ctx, nullptr, nullptr, n->type() ? n->type() : untyped));
    }
    // each node comes after its operands, so most searches end one level
    // down
    for (CG::Node* n : nodes) {
        if (numOutputs(n) != 1 || ty.usable(n->type())) continue;
        CG::Type* t = KIVSetTypeRecursive(n, ty);
        if (ty.usable(t)) cg_node_set_output_type(n, t);
    }
}

// ---------------------------------------------------------------- the type checker

KIVCGTypeChecker::~KIVCGTypeChecker() = default;

CG::Type* KIVCGTypeChecker::expectedType(CG::Expr* e) {
    if (!e) client_assertion_failed(kSrc, __LINE__, "e != 0");
    CG::Fcn* fcn = fFacade->fcn();
    if (!fcn) client_assertion_failed(kSrc, __LINE__, "The facade of the type checker builds no function.");
    CG_Ctx* ctx = fcn->context();
    // what making the pass does first: the taint category is registered in
    // the context if it is not yet there (the category entry is the same
    // for the whole process)
    static CG::GenericTag::CategoryHashEntry* const taint = BVCG::TaintTag::getCategory();
    if (!CG::GenericTag::categoryIsRegistered(ctx, taint)) BVCG::TaintTag::registerCategory(ctx);
    unsigned const outputs = numOutputs(e);
    if (outputs == 1) {
        Typing const ty(ctx);
        if (!ty.usable(e->type())) {
            CG::Type* t = KIVSetTypeRecursive(e, ty);
            if (ty.usable(t)) cg_node_set_output_type(e, t);
        }
        // a rule whose result the types tell needs no pass: it is what the
        // pass would set
        if (CG::Type* t = quickRuleResult(e, ctx)) {
            cg_node_set_output_type(e, t);
            return e->type();
        }
    }
    runRule(e, fcn);
    return outputs >= 1 ? e->type() : nullptr;
}

// (apart, so that a call that needs no pass does not make room for one)
__attribute__((noinline)) void KIVCGTypeChecker::runRule(CG::Expr* e, CG::Fcn* fcn) {
    // a pass that reads each operand's present type, outside taint mode
    PropagateSizes pass(fcn, false, nullptr, false, fKit);
    // (a new descriptor is a reset one; it is reset again when it goes,
    // before the pass)
    KIVCGType propType(fcn->context(), &fcn->pool());
    // the rule of e's kind on e alone: no taint, custom-code or size-limit
    // step applies to it
    pass.propNode(e, propType);
}

CG::Type* KIVCGTypeChecker::knownReadType(CG::Type* aPlaceType) {
    return aPlaceType ? readTypeOf(aPlaceType, aPlaceType->context()) : nullptr;
}

}  // namespace KIVCG
