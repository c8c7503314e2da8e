/*
 * Builds the IR of a current function piece by piece: expression nodes, constants, statement
 * regions, local variables and types, each request passed on to the node, constant or type
 * factory, the function's scope or the context. Math modes are attached as a node is made, from
 * the facade's own setting for casts and from the caller for arithmetic. A node may be built while
 * its type is still untyped; the type checker then derives one from the operator and the inputs.
 * The fixed-point part turns type properties into types and modes into short names.
 */
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace CG {

TypeChecker::~TypeChecker() = default;

// A typed expression with two inputs goes through givenType, and other typed ones return their own
// type at once. An untyped expression must belong to a graph, because the graph's context supplies
// both the tests on the inputs and the CG_UNKNOWN type returned when operatorType finds nothing.
Type* TypeChecker::expectedType(Expr* e) {
    if (!e) client_assertion_failed("platform\\cg_typecheck", __LINE__, "e != 0");
    Type* t = e->type();
    CG_Ctx* ctx = e->cfg() ? e->cfg()->context() : nullptr;
    // (a typed expression keeps its type but for the shape of a sum or
    // product of matrices)
    if (!isUntyped(t, ctx)) return e->numInData() == 2 ? givenType(e, t) : t;
    if (!ctx) client_assertion_failed("platform\\cg_typecheck", __LINE__, "expression without a graph");
    // the common case of operatorType, an elementwise operation of two
    // inputs of one type, without the call
    if (e->numInData() == 2 && opInfo(e->op()).typing == OpTyping::Elementwise) {
        Expr* a = e->inData(0);
        Expr* b = e->inData(1);
        // Comparing pointers is enough here: two inputs that share one int32 type give that type
        // back. Inputs that are missing, untyped or of different types fall through to
        // operatorType.
        if (a && b && a->type() == b->type() && !isUntyped(a->type(), ctx)) return a->type();
    }
    Type* r = operatorType(e);
    return r ? r : cg_ctx_type(ctx, CG_UNKNOWN);
}

// ---------------------------------------------------------------- constants

QuasiNumericConst* ConstFactory::quasiNumericBits(Type* t, uint64_t bits, String* name, Const::Predicate p) {
    // (made in place: the constant is not copied into the pool)
    auto* c = Const::place<QuasiNumericConst>(fCtx, fCtx->pool0(), t, name, name ? fScope : nullptr, p, bits);
    // A constant is entered in the scope only under a name; an unnamed one was also placed with a
    // null scope, so the two steps agree.
    if (name && fScope) fScope->addConst(c);
    return c;
}

// The sign is extended through the upper word, so -1 becomes 64 one bits while 5 stays 5.
QuasiNumericConst* ConstFactory::int32Const(int32_t v) {
    return quasiNumericBits(cg_ctx_type(fCtx, CG_INT32), static_cast<uint64_t>(static_cast<int64_t>(v)));
}

// Unlike int32Const this leaves the upper word zero: -1 becomes 0x00000000ffffffff.
QuasiNumericConst* ConstFactory::targetIntConst(int64_t v) {
    // the compact bits of a 32-bit int: the low word of v
    return quasiNumericBits(TypeFactory(fCtx).targetIntType(), static_cast<uint64_t>(v) & 0xffffffffu);
}

// ---------------------------------------------------------------- facade

SimpleConstructionFacade::SimpleConstructionFacade(Fcn* fcn, TypeChecker* checker, MathModes const* modes)
    : fFcn(fcn),
      fCtx(fcn->context()),
      fChecker(checker ? checker : fcn->context()->typeChecker()),
      fModes(modes ? *modes : MathModes()),
      fNodes(fcn->context(), fcn->cfg()),
      fConsts(fcn->context(), fcn->scope()),
      fTypes(fcn->context(), fcn->scope()) {}

SimpleConstructionFacade::~SimpleConstructionFacade() = default;

// Both members have to change together: the node factory puts new nodes into the graph it was
// given, while localV takes its scope from fFcn. A null function leaves the factory without a
// graph, and localV can't be called until a function is set again.
void SimpleConstructionFacade::setCurrentConstructionFcn(Fcn* f) {
    fFcn = f;
    fNodes.setCfg(f ? f->cfg() : nullptr);
}

MathModes const* SimpleConstructionFacade::internMathModesSlow() { return fCtx->sharedModes(fModes); }

ConstExpr* SimpleConstructionFacade::sint32E(int32_t v) { return constE(fConsts.int32Const(v)); }

// The cast takes the facade's current modes in interned form, whereas multiplyE, addE and
// divisionE use the modes pointer of their caller.
Expr* SimpleConstructionFacade::castE(Expr* e, Type* t) {
    Expr* c = fNodes.castExpr(e, t);
    c->setMathModes(internMathModes());
    return c;
}

Expr* SimpleConstructionFacade::multiplyE(Expr* a, Expr* b, MathModes const* modes, Type* t) {
    Expr* p = fNodes.binaryExpr(OP::MUL, a, b, t);
    p->setMathModes(modes);
    return p;
}

Expr* SimpleConstructionFacade::addE(Expr* a, Expr* b, MathModes const* modes, Type* t) {
    Expr* s = fNodes.binaryExpr(OP::ADD, a, b, t);
    s->setMathModes(modes);
    return s;
}

Expr* SimpleConstructionFacade::divisionE(Expr* a, Expr* b, MathModes const* modes, Type* t) {
    Expr* q = fNodes.binaryExpr(OP::DIV, a, b, t);
    q->setMathModes(modes);
    return q;
}

DerefExpr* SimpleConstructionFacade::derefE(Expr* place) {
    if (!place) client_assertion_failed("platform\\cg_facade", __LINE__, "place != 0");
    // what the address points to, a variable node being the address of its
    // variable (left to the type checker while the address is untyped)
    Type* p = place->type();
    while (RenamedType::isa(p)) p = RenamedType::cast(p)->renamed();
    // Renamed types were stripped first, so a renamed pointer still yields its target type.
    // Anything that is not a pointer gives null, which leaves the node untyped.
    Type* t = PointerType::isa(p) ? PointerType::cast(p)->base() : nullptr;
    return static_cast<DerefExpr*>(fNodes.unaryExpr(OP::DEREF, place, t));
}

// The assignment node has the type of the value, not of the target, and no conversion is inserted;
// a caller that needs one wraps the value in castE first.
AssignExpr* SimpleConstructionFacade::assignE(Expr* target, Expr* value) {
    if (!target || !value) client_assertion_failed("platform\\cg_facade", __LINE__, "target && value");
    return static_cast<AssignExpr*>(fNodes.binaryExpr(OP::ASSIGN, target, value, value->type()));
}

CommentStmt* SimpleConstructionFacade::commentS(char const* text) { return fNodes.commentStmt(text); }

// As in the other region builders below, the statement is made first and then wrapped in a region
// of the matching kind, so the caller gets a region and not the bare statement.
Region* SimpleConstructionFacade::ifR(Expr* cond, Region* thenR, Region* elseR) {
    return fNodes.regionOf(RegionKind::If, fNodes.ifStmt(cond, thenR, elseR));
}

Region* SimpleConstructionFacade::whileR(Expr* cond, Region* body) {
    return fNodes.regionOf(RegionKind::While, fNodes.whileStmt(cond, body));
}

Region* SimpleConstructionFacade::forR(Expr* index, Expr* range, Region* body) {
    return fNodes.regionOf(RegionKind::For, fNodes.forEntryStmt(index, range, body));
}

Region* SimpleConstructionFacade::switchR(Expr* cond, Expr* const* labels, Region* const* bodies, unsigned n,
                                          Region* dflt) {
    return fNodes.regionOf(RegionKind::Switch, fNodes.switchStmt(cond, labels, bodies, n, dflt));
}

// The name is a wish: a null or empty one becomes "tmp", and uniqueName may alter it, so use the
// returned variable and don't look it up by the name passed in.
Var* SimpleConstructionFacade::localV(char const* name, Type* t) {
    Scope* s = fFcn->fcnScope();
    return s->createVar(s->uniqueName(name && *name ? name : "tmp"), t, VarKind::Local);
}

Type* SimpleConstructionFacade::staticMatrixT(Type* element, Size64 const* sizes, unsigned n) {
    return fTypes.matrixType(element, sizes, n, true, nullptr);
}

// The length is given as the raw form of the unknown size, so the type fixes the element and the
// column-major layout but not the number of elements.
Type* SimpleConstructionFacade::staticUnknownMatrixT(Type* element) {
    return fTypes.colMajorVectorType(element, Size64::unknown().raw(), nullptr);
}

Type* SimpleConstructionFacade::pointerT(Type* target) { return fCtx->pointerType(target, nullptr, nullptr); }

Type* SimpleConstructionFacade::complexT(ScalarType* element) { return fCtx->complexType(element, nullptr, nullptr); }

Type* FixptConstructionFacade::fxpDtProp2T(fxpDataTypeProp const* prop) {
    if (!prop) client_assertion_failed("platform\\cg_facade", __LINE__, "prop != 0");
    // Trivial scaling means the real value equals the stored integer, so a built-in integer type
    // will do. A signed 16-bit word with exponent 0, slope 1 and bias 0 takes this path; the same
    // word with exponent -8, or a 12-bit word, becomes a fixed-point type.
    if (prop->dataTypeMode == FXP_DT_FIXED && prop->fixedExponent == 0 && prop->slopeAdjustmentFactor == 1.0 &&
        prop->bias == 0.0) {
        int wl = prop->wordLength;
        if (wl == 8 || wl == 16 || wl == 32 || wl == 64) return context()->integerType(prop->isSigned != 0, wl);
    }
    return cg_type_fixed_point_create_from_dtprop(context(), nullptr, nullptr, prop);
}

char const* FixptConstructionFacade::overflowModeShortName(OverflowMode o) {
    switch (o) {
        // None shares the name of Wrap, so the short name can't be used to tell these two modes
        // apart.
        case OverflowMode::None:
        case OverflowMode::Wrap: return "wrap";
        case OverflowMode::Saturate: return "sat";
    }
    client_assertion_failed("platform\\cg_facade", __LINE__, "unknown overflow mode");
}

char const* FixptConstructionFacade::roundingModeShortName(int32_t rounding) {
    switch (rounding) {
        case FXP_ROUND_ZERO: return "zero";
        case FXP_ROUND_NEAR: return "near";
        case FXP_ROUND_CEIL: return "ceil";
        case FXP_ROUND_FLOOR: return "floor";
        case FXP_ROUND_SIMPLEST: return "simplest";
        case FXP_ROUND_ROUND: return "round";
        case FXP_ROUND_CONVERGENT: return "conv";
        default: break;
    }
    // No return follows, so the assertion must not come back; a new rounding mode needs a case
    // above before it can be named here.
    client_assertion_failed("platform\\cg_facade", __LINE__, "unknown rounding mode");
}

}  // namespace CG
