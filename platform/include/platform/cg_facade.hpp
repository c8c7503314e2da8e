// Factories and construction facades: the one way nodes, statements and
// regions are made.
#pragma once

#include <iosfwd>

#include "platform/cg_consts.hpp"
#include "platform/cg_exprs.hpp"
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
    // Round to nearest, saturate: the modes of constant conversions.
    static MathModes const defaultMathMode;

    ConstFactory(CG_Ctx* ctx, Scope* scope) : fCtx(ctx), fScope(scope) {}
    CG_Ctx* context() const { return fCtx; }
    Scope* scope() const { return fScope; }

    // A non-null name declares the constant in the factory's scope.
    // v is converted to t under modes when its data type differs from t's.
    QuasiNumericConst* quasiNumericConst(QuasiNumericType* t, FXP::DataValue const& v, String* name,
                                         MathModes const* modes, Const::Predicate p);
    EnumConst* enumConst(EnumType* t, int index, String* name, Const::Predicate p);
    // The zero of t: a number for quasi-numeric types, zero parts for complex
    // types, an all-zero aggregate otherwise.
    Const* createConst0(Type* t);
    NullConst* nullConst(Type* pointerType, String* name);
    ComplexConst* complexConst(ComplexType* t, FXP::DataValue const& re, FXP::DataValue const& im, String* name,
                               Const::Predicate p);
    StaticMatrixConst* createConst(StaticMatrixValueCG* value, String* name, Const::Predicate p);
    StringConst* stringConst(String* text, String* name);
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
    // sizeof(arg), of type t.
    SizeofExpr* sizeofExpr(Type* arg, Type* t);
    // An operator node with the given inputs; a null type leaves the typing
    // to the type checker.
    Expr* opExpr(OP op, Expr* const* in, unsigned n, Type* t);
    Expr* unaryExpr(OP op, Expr* a, Type* t);
    Expr* binaryExpr(OP op, Expr* a, Expr* b, Type* t);
    Expr* ternaryExpr(OP op, Expr* a, Expr* b, Expr* c, Type* t);
    // A deep copy of e with no consumer.
    Expr* cloneExpr(Expr* e);

    // matrices: element read (1095) and designation (1030), expansion of a
    // scalar to a run-time size (1081), run-time dimensions (1086) and
    // element count
    Expr* matrixValExpr(Expr* m, Expr* const* indices, unsigned n, Type* t);
    Expr* matrixRefExpr(Expr* m, Expr* const* indices, unsigned n, Type* t);
    Expr* matrixExpandExpr(Expr* scalar, Expr* size, Type* t);
    Expr* matrixDimsValExpr(Expr* m, Type* t);
    Expr* matrixNumelValExpr(Expr* m);
    // A column of index values (vertical concatenation, 1077).
    Expr* matrixVcatExpr(Expr* const* in, unsigned n, Type* t);
    // The expression of a symbolic size, of the index type: plain sizes as
    // constants, named sizes as size nodes (1106), compound sizes as sums,
    // differences, products and quotients of those.
    Expr* symbolicSizeExpr(SymbolicSize* s);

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
    // A static matrix of n dimensions, each of size 1.
    Type* staticSingletonMatrixT(Type* element, unsigned n);
    Type* indexT() { return fTypes.indexType(); }
    Type* targetIntT() { return fTypes.targetIntType(); }

    // expressions
    ConstExpr* constE(Const* c) { return fNodes.constExpr(c); }
    VarExpr* varE(Var* v) { return fNodes.varExpr(v); }
    ConstExpr* sint32E(int32_t v);
    // A constant of the index type.
    ConstExpr* indexE(int64_t v);
    Expr* cloneE(Expr* e) { return fNodes.cloneExpr(e); }
    Expr* unaryE(OP op, Expr* a, Type* t) { return fNodes.unaryExpr(op, a, t); }
    Expr* binaryE(OP op, Expr* a, Expr* b, Type* t) { return fNodes.binaryExpr(op, a, b, t); }
    // The real and imaginary parts of a complex expression.
    Expr* complexRealE(Expr* e);
    Expr* complexImagE(Expr* e);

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

namespace ExprTools {
// The run-time dimensions of a static matrix type with symbolic sizes: a
// column of its dimension sizes' expressions, of the index type.
CG_API Expr* dimsValExprOfStaticSymMatrixType(StaticMatrixType* t, NodeFactory& nf);
}  // namespace ExprTools

}  // namespace CG

// Pretty-prints an expression, after text, to the stream set with
// cg_pp_set_stream; with none set, nothing is written.
CG_API void cg_pp_expr_ez(CG::Expr const* e, char const* text);
CG_API void cg_pp_set_stream(std::ostream* out);
