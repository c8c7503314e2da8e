// Factories and construction facades: the one way nodes, statements and
// regions are made.
#pragma once

#include <iosfwd>
#include <type_traits>

#include "platform/cg_call_exprs.hpp"
#include "platform/cg_consts.hpp"
#include "platform/cg_exprs.hpp"
#include "platform/cg_op_exprs.hpp"
#include "platform/cg_type_api.hpp"

namespace CG {

// Gives an expression the type the IR's typing rules expect of it.
//
// A node built with a type keeps it, but for an elementwise operation of
// + - * / % & | ^ built with a scalar type over a matrix operand: that type
// is the element type, in the operands' common shape (a typed sum of two
// matrices is a matrix).  A node built without one (or with the builtin
// unknown type, or an untyped one) is typed from the present types of its
// inputs; the inputs are not typed on the way.
//
// Element types of two operands:
//   - equal types keep their type;
//   - a complex operand makes the result complex, of the common type of the
//     element types, which must be a number;
//   - double wins over every other number, then single;
//   - between integer and fixed-point types the longer word wins; on equal
//     words the unsigned one, then the first operand;
//   - a boolean gives way to any other number;
//   - for + and -, a pointer with an integer stays the pointer;
//   - any other mix (characters, enumerations, structures ...) has no
//     common type.
// Shapes of elementwise operations: scalars stay scalars, a scalar against
// a matrix gives the matrix's shape, two matrices must have one shape, but
// a static vector against a static matrix of more dimensions and as many
// elements gives the matrix's shape (size propagation reshapes the vector).
// A result with a shape is an unnamed matrix type.
//
// Operations (the typing column of cg_ops.def gives each code its rule):
//   + - * / % & | ^         the common element type, in the common shape
//   << >>                   the left operand's element type, in the common
//                           shape
//   == != < <= > >= && ||   boolean, in the common shape (the element types
//                           need not have a common type)
//   !                       boolean, in the operand's shape
//   unary -, ~, conj        the operand's type
//   c ? a : b               the common type of a and b, in their common
//                           shape; c is not looked at
//   all, any                a boolean scalar
//   matrix product          m-by-k times k-by-n gives m-by-n of the common
//                           element type (dynamic in a dimension where the
//                           operand is); a scalar factor acts elementwise
//   transpose               m-by-n gives n-by-m, a vector of n a 1-by-n row;
//                           a scalar stays
//   complex(re, im)         complex of the common element type (a number,
//                           not a boolean), in the common shape
//   concatenation           along its dimension the sizes add, every other
//                           dimension must agree; a scalar counts as 1-by-1
//                           and missing dimensions as 1; dynamic where an
//                           input is
//   subscript               the matrix's element type; a designation
//                           (1030) of a matrix behind a pointer gives a
//                           pointer to the element
//   run-time dimensions     a vector of index values, one per dimension
//   dereference             the pointed-to type (a variable node is made
//                           typed, as a pointer to its variable)
//   field read              the type of the field of that name; a member
//                           node made without a field name gives none
//   dimension designation   a pointer to the run-time dimensions (one index
//                           value per dimension) of the matrix its address
//                           (a variable node, for instance) designates
//   range vector            the common type of its three operands; the
//                           length is left to size propagation
//   call                    the result type of the callee's function type
//   multi-output call       void
// Any other operation, a missing input, an input whose type is not known or
// operands the rules above do not combine give the unknown type.
class CG_API TypeChecker {
public:
    virtual ~TypeChecker();
    virtual Type* expectedType(Expr* e);
    // The type the rules above give e from its inputs, or null when they
    // give none.  e's own type is not looked at.
    static Type* operatorType(Expr* e);
    // The type of e, built with the type t: t, or t as element type in the
    // shape of e's operands (the exception above).
    static Type* givenType(Expr* e, Type* t);
    // Whether t gives an expression no type yet: none, the untyped type, or
    // the context's unknown type.
    static bool isUntyped(Type const* t, CG_Ctx* ctx) {
        return !t || t->kind() == TypeKind::Untyped || (ctx && t == ctx->builtinType(CG_UNKNOWN));
    }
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
    QuasiNumericConst* quasiNumericBits(Type* t, uint64_t bits, String* name = nullptr,
                                        Const::Predicate p = Const::Predicate());
    QuasiNumericConst* int32Const(int32_t v);
    // A literal of the target's int type (TypeFactory::targetIntType).
    QuasiNumericConst* targetIntConst(int64_t v);

    // Functions declared in the factory's scope without a body: an extern
    // one is defined outside the generated code, a prototype is only
    // declared.  Names of parameters may be null (then in1, in2, ... and
    // out1, ...); a result of the void type declares no output.  Declaring
    // a name again with the same signature gives the function declared
    // before; a different signature, or a symbol of that name that is not a
    // function, fails.
    Fcn* externFcn(char const* name, Type* const* argTypes, String* const* argNames, unsigned numArgs,
                   Type* const* resultTypes, String* const* resultNames, unsigned numResults);
    Fcn* createPrototype(String* name, Type* const* argTypes, String* const* argNames, unsigned numArgs,
                         Type* const* resultTypes, String* const* resultNames, unsigned numResults);

private:
    Fcn* declareFcn(char const* name, Type* const* argTypes, String* const* argNames, unsigned numArgs,
                    Type* const* resultTypes, String* const* resultNames, unsigned numResults, bool isExtern);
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
    // The place of v: of a pointer to v's type (see VarExpr).
    VarExpr* varExpr(Var* v);
    // sizeof(arg), of type t.
    SizeofExpr* sizeofExpr(Type* arg, Type* t);
    // An operator node with the given inputs; a null type leaves the typing
    // to the type checker.
    Expr* opExpr(OP op, Expr* const* in, unsigned n, Type* t);
    Expr* unaryExpr(OP op, Expr* a, Type* t);
    Expr* binaryExpr(OP op, Expr* a, Expr* b, Type* t);
    // a + b and a - b of type t, without math modes.
    Expr* addExpr(Expr* a, Expr* b, Type* t) { return binaryExpr(OP::ADD, a, b, t); }
    Expr* minusExpr(Expr* a, Expr* b, Type* t) { return binaryExpr(OP::MINUS, a, b, t); }
    Expr* ternaryExpr(OP op, Expr* a, Expr* b, Expr* c, Type* t);
    // A conversion of e to t (1042).
    Expr* castExpr(Expr* e, Type* t);
    // The bits of e read as t (1066); changeContainer allows t to be stored
    // in another container than e's type.
    Expr* reinterpretCastExpr(Expr* e, Type* t, bool changeContainer);
    // The concatenation of n inputs along a zero-based dimension (1090); a
    // negative dimension fails "dimension >= 0".
    Expr* matrixCatExpr(int dimension, Expr* const* in, unsigned n, Type* t);
    // A deep copy of e with no consumer.
    Expr* cloneExpr(Expr* e);

    // A call (1005) of the function callee designates with n arguments, of
    // type t.  When callee is a function constant, n must be its number of
    // inputs.  A null callee or argument fails.
    CallExpr* callExpr(Expr* callee, Expr* const* args, unsigned n, Type* t);
    // A call writing several outputs (1006), of the void type: the inputs,
    // then the outputs; outputsByAddress non-zero says the outputs are the
    // addresses of the places written.  A function constant as callee must
    // take that many inputs and outputs.
    MultiOutputCallExpr* multiOutputCallExpr(Expr* callee, Expr* const* inputs, unsigned numInputs,
                                             Expr* const* outputs, unsigned numOutputs, int outputsByAddress);

    // matrices: element read (1095) and designation (1030), expansion of a
    // scalar to a run-time size (1081), run-time dimensions (1086) and
    // element count
    Expr* matrixValExpr(Expr* m, Expr* const* indices, unsigned n, Type* t);
    // m read at one index: a scalar index gives one element, a range
    // vector index the elements it ranges over.
    Expr* matrixValExpr(Expr* m, Expr* index, Type* t) { return matrixValExpr(m, &index, 1, t); }
    Expr* matrixRefExpr(Expr* m, Expr* const* indices, unsigned n, Type* t);
    Expr* matrixExpandExpr(Expr* scalar, Expr* size, Type* t);
    Expr* matrixDimsValExpr(Expr* m, Type* t);
    // The contents of the place (a variable or an address) e designates
    // (1041), of type t.
    DerefExpr* derefExpr(Expr* e, Type* t) { return static_cast<DerefExpr*>(unaryExpr(OP::DEREF, e, t)); }
    // The run-time dimensions of the matrix m designates, as a place to
    // write (1087).
    Expr* matrixDimsRefExpr(Expr* m, Type* t);
    Expr* matrixNumelValExpr(Expr* m);
    // structures: the field of that name of a structure value (1096), and
    // the designation of a field of the structure place s designates (1043).
    // A null field name fails "fieldName != 0".
    MemberValExpr* structMemberValueExpr(Expr* s, String* fieldName, Type* t);
    MemberRefExpr* structMemberReferenceExpr(Expr* s, String* fieldName, Type* t);
    // A column of index values (vertical concatenation, 1077).
    Expr* matrixVcatExpr(Expr* const* in, unsigned n, Type* t);
    // The range vector start, start + step, ... up to end (1080); its
    // inputs are start, step and end in that order.
    Expr* vectorExpr(Expr* start, Expr* end, Expr* step, Type* t) {
        return ternaryExpr(OP::RANGE_VECTOR, start, step, end, t);
    }
    // The expression of a symbolic size, of the index type: plain sizes as
    // constants, named sizes as size nodes (1106), compound sizes as sums,
    // differences, products and quotients of those.
    Expr* symbolicSizeExpr(SymbolicSize* s);

    ExprStmt* exprStmt(Expr* e);
    CommentStmt* commentStmt(char const* text);
    IfStmt* ifStmt(Expr* cond, Region* thenR, Region* elseR);
    WhileStmt* whileStmt(Expr* cond, Region* body);
    // for (index = range) body: index designates the loop's index.
    ForEntryStmt* forEntryStmt(Expr* index, Expr* range, Region* body);
    SwitchStmt* switchStmt(Expr* cond, Expr* const* labels, Region* const* bodies, unsigned n, Region* dflt);

    BasicBlockRegion* basicBlockRegion(SeseStmt* s);
    Region* regionOf(RegionKind k, SeseStmt* s);

    // Graph plumbing for the graph itself.
    SeseStmt* boundaryStmt(OP op);
    Edge* link(SeseStmt* from, SeseStmt* to);

private:
    // A node of numPorts empty ports, in one block with them, with the word
    // of its modes for an expression but a variable node, and with the word
    // of its attribute for an operation that has one (Attributed); make
    // also reports it to an active source-location propagator.
    template <class N, bool Attributed = false, class... A>
    N* make(unsigned numPorts, A&&... a);
    template <class N, bool Attributed = false, class... A>
    N* place(unsigned numPorts, A&&... a) {
        static_assert(alignof(N) <= MemPool::kAlign, "pool blocks are aligned to 8 bytes");
        return new (nodeBlock(wordsBefore<N, Attributed>(numPorts), sizeof(N))) N(std::forward<A>(a)...);
    }
    template <class N, bool Attributed>
    static constexpr unsigned wordsBefore(unsigned numPorts) {
        constexpr bool modes = std::is_base_of_v<Expr, N> && !std::is_same_v<N, VarExpr>;
        return numPorts + (modes ? 1u : 0u) + (Attributed ? 1u : 0u);
    }
    // The place of a node of the given size after the given number of
    // words (its ports and what goes before them), all left empty.
    void* nodeBlock(unsigned words, std::size_t nodeBytes);
    Expr* cloneCall(AbstractCallExpr* e);
    StructMemberExpr* memberExpr(OP op, Expr* s, String* fieldName, Type* t);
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
    // The current modes as the context's shared copy, for attaching to a
    // node (attached modes are never changed in place).
    MathModes const* internMathModes() {
        if (fInternedModes && *fInternedModes == fModes) return fInternedModes;
        return fInternedModes = internMathModesSlow();
    }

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
    // The place of v, of a pointer to v's type (see VarExpr).
    VarExpr* varE(Var* v) { return fNodes.varExpr(v); }
    // The contents of a place, of the pointed-to type: of a variable node
    // (varE) the variable's value, of any other address its target.
    DerefExpr* derefE(Expr* place);
    ConstExpr* sint32E(int32_t v);
    // A constant of the index type, and one of the target's int type.
    ConstExpr* indexE(int64_t v);
    ConstExpr* targetIntE(int64_t v) { return constE(fConsts.targetIntConst(v)); }
    Expr* cloneE(Expr* e) { return fNodes.cloneExpr(e); }
    Expr* unaryE(OP op, Expr* a, Type* t) { return fNodes.unaryExpr(op, a, t); }
    Expr* binaryE(OP op, Expr* a, Expr* b, Type* t) { return fNodes.binaryExpr(op, a, b, t); }
    // e converted to t; the conversion rounds and overflows by the current
    // modes, which it carries.
    Expr* castE(Expr* e, Type* t);
    // The complex value re + i*im, of type t.
    Expr* complexE(Expr* re, Expr* im, Type* t) { return fNodes.binaryExpr(OP::COMPLEX, re, im, t); }
    // e's bits read as t, in e's container; the second form may change the
    // container (a 16-bit word read as a type stored in 32 bits).
    Expr* fxpReInterpretE(Expr* e, Type* t) { return fNodes.reinterpretCastExpr(e, t, false); }
    Expr* fxpReInterpretWithContainerChangeE(Expr* e, Type* t) { return fNodes.reinterpretCastExpr(e, t, true); }
    // a * b and a + b of type t under the given modes (null: none).
    Expr* multiplyE(Expr* a, Expr* b, MathModes const* modes, Type* t);
    Expr* addE(Expr* a, Expr* b, MathModes const* modes, Type* t);
    // a / b of type t under the given modes (null: none).
    Expr* divisionE(Expr* a, Expr* b, MathModes const* modes, Type* t);
    // The real and imaginary parts of a complex expression.
    Expr* complexRealE(Expr* e);
    Expr* complexImagE(Expr* e);
    // A call of fcn with numArgs arguments (numArgs must be fcn's number of
    // inputs).  typed: the call takes fcn's result type at once (void when
    // it has no output); otherwise it is left to the type checker.  A
    // function with several outputs needs a multi-output call and fails.
    CallExpr* callE(Fcn* fcn, Expr* const* args, unsigned numArgs, bool typed);

    // target = value, of the value's type; target designates the place
    // written (a variable, a designated element or field, or an address).
    AssignExpr* assignE(Expr* target, Expr* value);

    // statements
    ExprStmt* exprS(Expr* e) { return fNodes.exprStmt(e); }
    CommentStmt* commentS(char const* text);

    // regions
    BasicBlockRegion* basicBlockR(SeseStmt* s) { return fNodes.basicBlockRegion(s); }
    Region* ifR(Expr* cond, Region* thenR, Region* elseR);
    Region* whileR(Expr* cond, Region* body);
    Region* forR(Expr* index, Expr* range, Region* body);
    Region* switchR(Expr* cond, Expr* const* labels, Region* const* bodies, unsigned n, Region* dflt);

    // variables
    Var* localV(char const* name, Type* t);

private:
    MathModes const* internMathModesSlow();
    Fcn* fFcn;
    CG_Ctx* fCtx;
    TypeChecker* fChecker;
    MathModes fModes;
    // the shared copy internMathModes gave last, while fModes still equals it
    MathModes const* fInternedModes = nullptr;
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
    // Short texts of the modes, for the names of generated functions:
    // "wrap" for both modes without saturation, "sat"; "zero", "near",
    // "ceil", "floor", "simplest", "round", "conv" for the rounding modes
    // 0 to 6.  Any other mode fails "unknown overflow mode" or "unknown
    // rounding mode".
    static char const* overflowModeShortName(OverflowMode o);
    static char const* roundingModeShortName(int32_t rounding);
};

namespace ExprTools {
// The run-time dimensions of a static matrix type with symbolic sizes: a
// column of its dimension sizes' expressions, of the index type.
CG_API Expr* dimsValExprOfStaticSymMatrixType(StaticMatrixType* t, NodeFactory& nf);
}  // namespace ExprTools

}  // namespace CG

// Pretty-prints an expression in the typed form of printExpr (every
// expression with its type and math modes), one line a call, after text
// and a blank when text is not empty, to the stream set with
// cg_pp_set_stream; with none set (null, the default), nothing is written.
// The host chooses the stream: a block's Ublk_prettyPrint_V goes there.
// There is one stream for the process; it must outlive its use.
CG_API void cg_pp_expr_ez(CG::Expr const* e, char const* text);
CG_API void cg_pp_set_stream(std::ostream* out);
