// Taint mode of size propagation: the taint tag and its payload, the pass's
// taint and custom-code members, the taint entry point over a module and
// the diagnosis a host shows of what taint mode found.
#include <string>
#include <vector>

#include "bvcg/bvcg_taint_tag.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_print.hpp"
#include "platform/cg_tags.hpp"
#include "utils/kivcg_prop_internal.hpp"

// The category's entry and prototype live here, once for the process.
template class CG::GenericTagCategory<BVCG::TaintTag, 0>;

namespace BVCG {

namespace {

// A payload's text as printed: the empty text for none.
char const* ascii(char const* aText) { return aText ? aText : ""; }

}  // namespace

// ---------------------------------------------------------------- payload

CG::StringBuffer TaintingPayload::toPrettyPrintString() const {
    CG::StringBuffer out;
    out.appendFormat("Tainted %s:%d<br>\n  %s<br>\n", ascii(fFile), static_cast<int>(fLine), ascii(fCheckText));
    return out;
}

void swap(TaintingPayload& a, TaintingPayload& b) {
    TaintingPayload t = a;
    a = b;
    b = t;
}

// ---------------------------------------------------------------- tag

TaintTag::TaintTag(TaintTag const& aOther) : CG::GenericTagCategory<TaintTag, 0>(aOther), fPayload(aOther.fPayload) {}

TaintTag& TaintTag::operator=(TaintTag const& aOther) {
    fPayload = aOther.fPayload;
    return *this;
}

TaintTag::~TaintTag() = default;

CG::StringBuffer TaintTag::toPrettyPrintString() const { return fPayload.toPrettyPrintString(); }

CG::GenericTag* TaintTag::clone(MemPool* aPool) const {
    void* memory = aPool ? aPool->alloc(sizeof(TaintTag)) : nullptr;
    return memory ? new (memory) TaintTag(*this) : nullptr;
}

}  // namespace BVCG

namespace KIVCG {

// ---------------------------------------------------------------- the pass's members

void PropagateSizes::setTaintingPayload(char const* aText, char const* aFile, unsigned int aLine) {
    fTaintingPayload = BVCG::TaintingPayload(aText, aFile, aLine);
}

bool PropagateSizes::isTainted(CG::Node const* aNode) const {
    return !fUntagged && BVCG::TaintTag::getTag(aNode) != nullptr;
}

void PropagateSizes::markAsTainted(CG::Node* aNode) const {
    assertCondition(haveTaintingPayload(), "A node is tainted only with the payload of a failed check.", __LINE__);
    BVCG::TaintTag::getOrCreateTag(aNode)->setPayload(*fTaintingPayload);
}

bool PropagateSizes::containsCustomCode(CG::Expr* e) {
    CG::Scope* const custom = fCustomCodeScope;
    auto isCustom = [custom](CG::Node* n) {
        if (n->type() && n->type()->scope() == custom) return true;
        if (CG::VarExpr* v = CG::VarExpr::cast(n)) return v->var()->scope() == custom;
        if (n->op() == CG::OP::CONST) return CG::ConstExpr::cast(n)->constant()->scope() == custom;
        return false;
    };
    if (!e) return false;
    // depth first, inputs in port order, up to the first hit (iterative: an
    // expression may be very deep); pending[0, top) are the nodes to look at
    PoolVector<CG::Node*> pending;
    pending.push_back(*fPool, e);
    std::size_t top = 1;
    bool found = false;
    while (!found && top > 0) {
        CG::Node* n = pending[--top];
        found = isCustom(n);
        // last port first onto the stack, so that port 0 comes off first
        for (unsigned i = n->numInData(); !found && i-- > 0;) {
            CG::Node* input = n->inData(i);
            if (!input) continue;
            if (top == pending.size()) {
                pending.push_back(*fPool, input);
            } else {
                pending[top] = input;
            }
            ++top;
        }
    }
    pending.release(*fPool);
    return found;
}

// ---------------------------------------------------------------- entry points

namespace {

// The function constants of a module scope, in list order.
template <class F>
void forEachFunction(CG::Scope* aModule, F&& aDo) {
    if (!aModule) return;
    for (CG::Symbol* s = aModule->firstSymbol(); s; s = s->next())
        if (s->kind() == CG::SYM_CONST && cg_const_is_function(cg_const(s))) aDo(cg_const(s));
}

}  // namespace

void TaintModule(CG::Scope* aModule, CG::Scope* aCustomCodeScope) {
    forEachFunction(aModule, [&](CG::Const* fcn) {
        // a pass object per function, gone before the next one
        PropagateSizes pass(fcn, true, aCustomCodeScope, true);
        pass.apply();
    });
}

namespace {

// The first tainted node below the statement, depth first in port order:
// the outermost one, as every node above a tainted one up to the
// statement is tainted too.  Null when there is none.
CG::Expr* outermostTainted(CG::SeseStmt* aStmt) {
    std::vector<CG::Expr*> pending;
    for (unsigned i = aStmt->numInData(); i-- > 0;)
        if (aStmt->inData(i)) pending.push_back(aStmt->inData(i));
    while (!pending.empty()) {
        CG::Expr* n = pending.back();
        pending.pop_back();
        if (BVCG::TaintTag::getTagIfReg(n)) return n;
        for (unsigned i = n->numInData(); i-- > 0;)
            if (n->inData(i)) pending.push_back(n->inData(i));
    }
    return nullptr;
}

}  // namespace

std::vector<TaintDiagnosis> TaintModuleAndDiagnose(CG::Scope* aModule, CG::Scope* aCustomCodeScope) {
    TaintModule(aModule, aCustomCodeScope);
    std::vector<TaintDiagnosis> found;
    forEachFunction(aModule, [&](CG::Const* c) {
        CG::Fcn* fcn = CG::Fcn::cast(c);
        if (!fcn->cfg()) return;
        for (CG::StmtIterator it(fcn->cfg()); !it.done(); ++it) {
            CG::Expr* node = outermostTainted(*it);
            if (!node) continue;
            BVCG::TaintingPayload const& payload = BVCG::TaintTag::getTag(node)->payload();
            CG::SourceLocationTag const* where = CG::getOldestSourceLocationTag(node);
            if (!where) where = CG::getOldestSourceLocationTag(*it);
            found.push_back(
                TaintDiagnosis{fcn, *it, node, CG::printExpr(node), payload.checkText() ? payload.checkText() : "",
                               payload.file() ? payload.file() : "", payload.line(), where ? where->text() : ""});
        }
    });
    return found;
}

}  // namespace KIVCG
