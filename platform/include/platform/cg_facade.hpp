// Factories and construction facades: the one way nodes, statements and
// regions are made.
#pragma once

#include "platform/cg_type_api.hpp"

namespace CG {

// Gives an expression the type the IR's typing rules expect of it.
class CG_API TypeChecker {
public:
    virtual ~TypeChecker();
    // The IR library's rule: a node keeps the type it was built with; a
    // node built without one is of the unknown type.
    virtual Type* expectedType(Expr* e);
};

class CG_API ConstFactory {
public:
    ConstFactory(CG_Ctx* ctx, Scope* scope) : fCtx(ctx), fScope(scope) {}
    CG_Ctx* context() const { return fCtx; }
    Scope* scope() const { return fScope; }
    // A literal of an integer, boolean, character or floating type with the
    // given compact bits; a non-null name declares it in the factory's scope.
    QuasiNumericConst* quasiNumericBits(Type* t, uint64_t bits, String* name = nullptr);
    QuasiNumericConst* int32Const(int32_t v);

private:
    CG_Ctx* fCtx;
    Scope* fScope;
};

class CG_API NodeFactory {
public:
    NodeFactory(CG_Ctx* ctx, Cfg* cfg) : fCtx(ctx), fCfg(cfg) {}
    CG_Ctx* context() const { return fCtx; }
    Cfg* cfg() const { return fCfg; }
    void setCfg(Cfg* c) { fCfg = c; }

    ConstExpr* constExpr(Const* c);
    VarExpr* varExpr(Var* v);
    // An operator node with the given inputs; a null type leaves the typing
    // to the type checker.
    Expr* opExpr(OP op, Expr* const* in, unsigned n, Type* t);
    Expr* unaryExpr(OP op, Expr* a, Type* t);
    Expr* binaryExpr(OP op, Expr* a, Expr* b, Type* t);
    Expr* ternaryExpr(OP op, Expr* a, Expr* b, Expr* c, Type* t);
    // A deep copy of e with no consumer.
    Expr* cloneExpr(Expr* e);

    ExprStmt* exprStmt(Expr* e);
    CommentStmt* commentStmt(char const* text);
    IfStmt* ifStmt(Expr* cond, Region* thenR, Region* elseR);
    WhileStmt* whileStmt(Expr* cond, Region* body);
    SwitchStmt* switchStmt(Expr* cond, Expr* const* labels, Region* const* bodies, unsigned n, Region* dflt);

    BasicBlockRegion* basicBlockRegion(SeseStmt* s);
    Region* regionOf(RegionKind k, SeseStmt* s);

    // Graph plumbing for the graph itself.
    SeseStmt* boundaryStmt(OP op);
    Edge* link(SeseStmt* from, SeseStmt* to);

private:
    template <class N, class... A>
    N* make(A&&... a);
    Expr** ports(unsigned n);
    CG_Ctx* fCtx;
    Cfg* fCfg;
};

// Builds IR into the current construction function.  Expressions end in E,
// statements in S, regions in R, types in T.
class CG_API SimpleConstructionFacade {
public:
    // A null type checker means the context's; null modes mean overflow 0 and
    // rounding 4.
    SimpleConstructionFacade(Fcn* fcn, TypeChecker* checker, MathModes const* modes);
    virtual ~SimpleConstructionFacade();
    SimpleConstructionFacade(SimpleConstructionFacade const&) = delete;
    SimpleConstructionFacade& operator=(SimpleConstructionFacade const&) = delete;

    Fcn* fcn() const { return fFcn; }
    void setCurrentConstructionFcn(Fcn* f);
    Cfg* cfg() const { return fFcn ? fFcn->cfg() : nullptr; }
    CG_Ctx* context() const { return fCtx; }
    MemPool& pool() const { return fCtx->pool0(); }
    TypeChecker* typeChecker() const { return fChecker; }
    NodeFactory& nodeFactory() { return fNodes; }
    ConstFactory& constFactory() { return fConsts; }

    MathModes const& mathModes() const { return fModes; }
    void setMathModes(MathModes const& m) { fModes = m; }
    int32_t roundingMode() const { return fModes.rounding; }
    void setRoundingMode(int32_t r) { fModes.rounding = r; }
    OverflowMode overflowMode() const { return fModes.overflow; }
    void setOverflowMode(OverflowMode o) { fModes.overflow = o; }
    // A copy of the current modes in the pool, for attaching to a node.
    MathModes const* internMathModes();

    // types
    TypeFactory& typeFactory() { return fTypes; }
    Type* voidT() { return cg_ctx_type(fCtx, CG_VOID); }
    Type* doubleT() { return cg_ctx_type(fCtx, CG_DOUBLE); }
    Type* sint32T() { return cg_ctx_type(fCtx, CG_INT32); }
    Type* booleanT() { return cg_ctx_type(fCtx, CG_BOOLEAN); }
    Type* staticMatrixT(Type* element, Size64 const* sizes, unsigned n);
    // A one-dimensional matrix of unknown length.
    Type* staticUnknownMatrixT(Type* element);
    Type* pointerT(Type* target);
    Type* complexT(ScalarType* element);

    // expressions
    ConstExpr* constE(Const* c) { return fNodes.constExpr(c); }
    VarExpr* varE(Var* v) { return fNodes.varExpr(v); }
    ConstExpr* sint32E(int32_t v);
    Expr* cloneE(Expr* e) { return fNodes.cloneExpr(e); }

    // statements
    ExprStmt* exprS(Expr* e) { return fNodes.exprStmt(e); }
    CommentStmt* commentS(char const* text);

    // regions
    BasicBlockRegion* basicBlockR(SeseStmt* s) { return fNodes.basicBlockRegion(s); }
    Region* ifR(Expr* cond, Region* thenR, Region* elseR);
    Region* whileR(Expr* cond, Region* body);
    Region* switchR(Expr* cond, Expr* const* labels, Region* const* bodies, unsigned n, Region* dflt);

    // variables
    Var* localV(char const* name, Type* t);

private:
    Fcn* fFcn;
    CG_Ctx* fCtx;
    TypeChecker* fChecker;
    MathModes fModes;
    NodeFactory fNodes;
    ConstFactory fConsts;
    TypeFactory fTypes;
};

// Adds the fixed-point side of construction.
class CG_API FixptConstructionFacade : public SimpleConstructionFacade {
public:
    using SimpleConstructionFacade::SimpleConstructionFacade;
    // The IR type of fixed-point properties: the builtin double, single and
    // boolean types, the builtin integers for unscaled words of 8, 16, 32 and
    // 64 bits, a fixed-point type otherwise.
    Type* fxpDtProp2T(fxpDataTypeProp const* prop);
};

}  // namespace CG
