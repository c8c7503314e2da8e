// Size propagation: the pass that gives every expression node of a function
// its type and shape (static, symbolic or run-time sizes), rewrites
// operands where the shapes demand it, and cleans up shape operations that
// turned out redundant.
//
// The pass walks the statements of the function's graph in order; each node
// kind has one rule (prop...), found by its operation code in a dense
// table.  A rule first propagates into the node's inputs (propRHS for a
// value, propLHS for a place), then works out the node's type as a
// KIVCGType, rewrites the node's input ports where needed and sets the
// node's output type.
//
// Conventions every rule keeps:
//   - an input is reached through propInput / propPlaceInput, which say
//     false once a tainting payload is present: the rule then returns at
//     once, leaving its node unchanged (a rule that goes on after a failed
//     input, as an assignment does with its value, calls propRHS itself);
//   - a checked condition goes through checkCondition (a failure stops the
//     pass, or in taint mode becomes the payload and the rule returns), a
//     plain one through assertCondition (a failure in every mode);
//   - a new input on a port is built through wrapPort / wrapUse, which take
//     the consumer and the port before the new input is made (making a node
//     around an expression moves the expression out of its port);
//   - trace texts go to a trace that does nothing.
//
// The rule families live in files of their own beside the driver
// (src/utils/kivcg_prop*.cpp); every check they make reports the source name
// utils\kivcg_prop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bvcg/bvcg_tainting_payload.hpp"
#include "kivcg/kivcg_type.hpp"
#include "ovcgir/export.hpp"
#include "platform/cg_facade.hpp"

namespace KIVCG {

class KIV_API PropagateSizes {
public:
    class Kit;

    // aFcn must be a function constant; the pass builds through a facade of
    // its own on it (the context's type checker, no math modes) and keeps a
    // scratch pool in its context for its lifetime.
    PropagateSizes(CG::Const* aFcn, bool aRecurseOnInputs, CG::Scope* aCustomCodeScope, bool aTaintMode);
    // The same, the facade and the pool lent by aKit (see Kit).
    PropagateSizes(CG::Const* aFcn, bool aRecurseOnInputs, CG::Scope* aCustomCodeScope, bool aTaintMode, Kit& aKit);
    ~PropagateSizes();
    PropagateSizes(PropagateSizes const&) = delete;
    PropagateSizes& operator=(PropagateSizes const&) = delete;

    // Runs the pass once over the function; a function without a graph is
    // left alone.
    void apply();

    CG::Cfg* cfg() const { return fFacade->cfg(); }
    CG_Ctx* context() const { return fFacade->context(); }
    CG::SimpleConstructionFacade* facade() const { return fFacade; }
    CG::NodeFactory& nodeFact() const { return fFacade->nodeFactory(); }
    MemPool* getPool() const { return fPool; }
    bool getRecurseOnInputs() const { return fRecurseOnInputs; }
    bool haveTaintingPayload() const { return fTaintingPayload.has_value(); }

    // ------------------------------------------------------------ taint mode and custom code
    // (src/utils/kivcg_prop_taint.cpp)

    // The payload of the last failed checked condition (taint mode).
    void setTaintingPayload(char const* aText, char const* aFile, unsigned int aLine);
    void clearTaintingPayload() { fTaintingPayload.reset(); }
    // Whether the node carries a taint tag: a tainted node is never
    // propagated again.
    bool isTainted(CG::Node const* aNode) const;
    // Tags the node with a copy of the present payload (a node tainted
    // twice keeps the later one).
    void markAsTainted(CG::Node* aNode) const;
    // Whether e's type, e's variable or constant, or anything below e
    // belongs to the custom-code scope.
    bool containsCustomCode(CG::Expr* e);

    // ------------------------------------------------------------ dispatch

    // The rule of the node's kind.
    void propNode(CG::Node* aNode, KIVCGType& propType);
    // A node used as a value: the way every rule reaches its inputs.
    void propRHS(CG::Node* aNode, KIVCGType& propType);
    // A node used as a place; the result is a pointer to the place.
    void propLHS(CG::Node* aNode, KIVCGType& propType);

    // ------------------------------------------------------------ operand rewrites

    // A non-boolean type becomes boolean (shape and complexity stay) and the
    // operand at the port is cast to it.
    void optInsertBooleanCastOnPort(KIVCGType& type, CG::Node* aNode, int aPort);
    // Makes the operand at the port complex: a lowered complex is read as
    // complex, anything else becomes the real part of complex(x, 0).
    void insertComplexNodeOnPort(KIVCGType& type, CG::Node* aNode, int aPort);
    // Makes the real operand of a two-input node complex when the other is.
    void optInsertComplexNode(CG::Node* aNode, KIVCGType& lhsType, KIVCGType& rhsType);
    // e expanded to a matrix of element's element type in shape's shape.
    CG::Expr* createMatrixExpand(KIVCGType const& shape, KIVCGType const& element, CG::Expr* e);
    // The operand at the port expanded to shape; valueType takes the shape.
    void insertMatrixExpandOnPort(KIVCGType& shape, KIVCGType& valueType, CG::Node* aNode, int aPort);
    // A reshape to type's shape between e and its consumer (of e's operand
    // when e is a reshape itself).
    void insertNDReshape(CG::Expr* e, KIVCGType const& type);
    // e flattened to one dimension; type becomes the flat type.
    void insert1DReshape(CG::Expr* e, KIVCGType& type);
    // Reconciles the shapes of the two matrix operands of a node.
    void optInsertReshape(CG::Node* aNode, KIVCGType& lhsType, KIVCGType& rhsType);
    // Reshapes the operand at the port from fromType to toType's shape.
    void optInsertReshapeOnPort(CG::Node* aNode, int aPort, KIVCGType& fromType, KIVCGType const& toType);
    // Gives an index range of unknown length the length of dimension d of
    // the matrix it indexes (d == -1: the element count).
    void tightenIndexRange(CG::Node* aIndex, KIVCGType& indexType, KIVCGType const& matrixType, int d);
    void tightenNodeType(CG::Node* aNode, KIVCGType& type, int aSize);

    // ------------------------------------------------------------ dimension expressions

    CG::Expr* getMatrixDimSizeExpr(KIVCGType const& type, unsigned int d);
    CG::Expr* composeMatrixDimension(KIVCGType const& type, unsigned int d);
    CG::Expr* composeMatrixSize(KIVCGType const& type);
    CG::Expr* composeMatrixUpperBoundDimensions(KIVCGType const& type);
    CG::Expr* composeStaticMatrixDimensions(KIVCGType const& type);
    CG::Expr* composeDynamicMatrixDimensions(KIVCGType const& type);
    // Run-time sizes of a matrix type from the dimensions operand of an
    // expansion or reshape.
    void convertDimsExpr(CG::Expr* dims, KIVCGType& type);
    // Run-time sizes of a dynamic matrix type read from the node's value.
    void convertDynamicDims(CG::Node* aNode, KIVCGType& type);

    // ------------------------------------------------------------ clean-up and size limit

    // The clean-up phase of apply: one walk over the graph's nodes, each
    // with the rewrite of its kind (under a source location propagator on
    // the node), and a compaction when anything was rewritten.
    void cleanUp();
    // The rewrites: 1 when the node was rewritten, 0 when it was left as it
    // was.  A cast whose operand has its type, a transpose of a non-matrix
    // and its consumer takes the operand; a subscript of a non-matrix and a
    // single-input concatenation give way to their operand.
    int optRemoveCast(CG::Expr* aCast);
    int optRemoveCat(CG::Expr* aCat);
    int optRemoveMatTranspose(CG::Expr* aTranspose);
    int optRemoveMatrixSubExpr(CG::MatrixSubExpr* aSub);
    // A matrix product with a scalar operand becomes elementwise.
    int optReplaceMatMul(CG::Expr* aMatMul);
    // A range of one element becomes its start, except as a loop's range.
    int optReplaceMatrixVector(CG::VectorExpr* aRange);
    // A horizontal, vertical or vector concatenation becomes a general one
    // (a vector concatenation along dimension 1).
    void replaceMatVHCat(CG::Expr* aCat);
    // A block-level subscript (2008, 2009) becomes the IR's element
    // designation or read, of the same type.
    void replaceKivcgMatrixRefVal(CG::Expr* aNode);
    // Raises the host error "KIV:codeGen" / "IndexError" when the node's
    // matrix (or the matrix it points to) has more elements than the index
    // type counts, unless BVFEAT_AllowUnsafeOversizedMatrices is 1.
    void enforceMatrixSizeConstraint(CG::Node* aNode) const;

    // ------------------------------------------------------------ rules
    // Each rule family declares its rules here and adds its rows to the
    // dispatch table (src/utils/kivcg_prop_rules.def).

    typedef void (PropagateSizes::*Rule)(CG::Node* aNode, KIVCGType& propType);

    // ------------------------------------------------------------ expression rules
    // (src/utils/kivcg_prop_expr.cpp)

    // Arithmetic, bitwise and shift operators: the node's element type in
    // the operands' common shape, complex when either operand is.
    void propBinOP(CG::Node* aNode, KIVCGType& propType);
    // Unary operators: the node's element type in the operand's shape and
    // complexity.
    void propUnaryOP(CG::Node* aNode, KIVCGType& propType);
    // Comparisons: a real boolean in the operands' common shape.
    void propRel(CG::Node* aNode, KIVCGType& propType);
    // Logical and, or: boolean operands (cast where needed), a boolean result.
    void propLog(CG::Node* aNode, KIVCGType& propType);
    // c ? a : b: a's type in the shape of the operand of most dimensions.
    void propLogCond(CG::Node* aNode, KIVCGType& propType);
    // Logical not: the boolean of the operand's shape.
    void propNot(CG::Node* aNode, KIVCGType& propType);
    // Conversions and reinterpretations.
    void propCast(CG::Node* aNode, KIVCGType& propType);
    // complex(re, im), its real and imaginary parts, its conjugate.
    void propComplex(CG::Node* aNode, KIVCGType& propType);
    void propComplexRealImag(CG::Node* aNode, KIVCGType& propType);
    void propConjugate(CG::Node* aNode, KIVCGType& propType);
    // Leaves: a constant has its type; a variable denotes its place, a
    // pointer to the variable's type.
    void propConstNode(CG::Node* aNode, KIVCGType& propType);
    void propVarNode(CG::Node* aNode, KIVCGType& propType);
    // The contents of a place: one pointer level less.
    void propDeref(CG::Node* aNode, KIVCGType& propType);
    // A structure member as a place (a pointer to it) and as a value.
    void propMemberRef(CG::Node* aNode, KIVCGType& propType);
    void propMemberVal(CG::Node* aNode, KIVCGType& propType);
    // The null pointer: a pointer to void.
    void propNULL(CG::Node* aNode, KIVCGType& propType);

    // The shape of an elementwise operation of two operands: two matrices
    // are reconciled (reshapes) and a dimension stays dynamic only where it
    // is dynamic in both; a scalar against a matrix takes the matrix's shape
    // and is left as it is.
    void propagateBinaryOperatorDims(CG::Node* aNode, KIVCGType& propType, KIVCGType& lhsType,
                                     KIVCGType& rhsType);
    // The one of a and b with more dimensions (a scalar has none); a on a tie.
    KIVCGType& maxNDims(KIVCGType& a, KIVCGType& b);

    // ------------------------------------------------------------ matrix rules
    // (src/utils/kivcg_prop_matrix.cpp)

    // Element subscripting: one index reads the matrix flat (the result has
    // the index's shape), several give one dimension per index up to the
    // last matrix index.  The result keeps input 0's element type and
    // pointer level.  aMatrixType, when given, is the type input 0 was
    // propagated to already: it is taken instead of a second walk of it.
    void propMatRefVal(CG::Node* aNode, KIVCGType& propType, bool isRef, KIVCGType const* aMatrixType = nullptr);
    void propMatRef(CG::Node* aNode, KIVCGType& propType);
    void propMatVal(CG::Node* aNode, KIVCGType& propType);
    // Block-level subscripting: as above, the result oriented as the row or
    // column vector it indexes, then replaced by the IR's own node.
    void propKivcgMatRefVal(CG::Node* aNode, KIVCGType& propType, bool isRef);
    void propKivcgMatRef(CG::Node* aNode, KIVCGType& propType);
    void propKivcgMatVal(CG::Node* aNode, KIVCGType& propType);
    void propMatMul(CG::Node* aNode, KIVCGType& propType);
    // m-by-n gives n-by-m; a vector of n a 1-by-n row, a row a vector.
    void propMatTranspose(CG::Node* aNode, KIVCGType& propType);
    // A range vector: its element count where the operands tell it, else a
    // dynamic vector of the run-time length.
    void propMatVec(CG::Node* aNode, KIVCGType& propType);
    CG::Expr* computeVecExprLength(CG::VectorExpr* vec);
    // The declared shape of the reshape over input 0's element type.
    void propReshape(CG::Node* aNode, KIVCGType& propType);
    // A scalar (or, as a place, a place of one) in the node's shape.
    void propMatExpandRefVal(CG::Node* aNode, KIVCGType& propType, bool isRef);
    void propMatExpand(CG::Node* aNode, KIVCGType& propType);
    void propMatExpandRef(CG::Node* aNode, KIVCGType& propType);
    // A static vector of index values, one per dimension of input 0.
    void propMatDims(CG::Node* aNode, KIVCGType& propType);
    // all, any: a real boolean scalar.
    void propMatAllAny(CG::Node* aNode, KIVCGType& propType);
    // numel: the node's own type, an index value, whatever its operand's
    // shape.
    void propMatNumel(CG::Node* aNode, KIVCGType& propType);

    // ------------------------------------------------------------ concatenation rules
    // (src/utils/kivcg_prop_concat.cpp)

    // Concatenation along a dimension (horizontal, vertical, general): the
    // sizes add along it; scalars count as one-element vectors and missing
    // dimensions as 1; a dynamic result gets the sum of the operands' sizes
    // as its run-time size.
    void propAbstractMatCat(CG::Node* aNode, KIVCGType& propType);
    // Vector concatenation: a row of as many elements as the operands have
    // together.
    void propVectorCat(CG::Node* aNode, KIVCGType& propType);
    // A scalar type becomes a one-element vector; a matrix stays.
    void turnScalarIntoVec(KIVCGType& type);
    // Reshapes each operand after the first whose sizes outside the
    // concatenated dimension are not the result's.
    void maybeAddCastForMCatOperandsIfDimsEqual(CG::Node* aNode, KIVCGType const& propType,
                                                std::vector<KIVCGType> const& operandTypes);
    // Outside the concatenated dimension propType keeps the smaller bound of
    // its own and restrictionType's (an unknown bound counts as smallest).
    void restrictCatDims(KIVCGType& propType, KIVCGType const& restrictionType, int catenationDimension) const;

    // ------------------------------------------------------------ statement and call rules
    // (src/utils/kivcg_prop_stmt.cpp)

    // if: a condition that is not boolean is cast to boolean.
    void propIf(CG::Node* aNode, KIVCGType& propType);
    // switch: the condition and the labels, in port order.
    void propSwitch(CG::Node* aNode, KIVCGType& propType);
    void propExprStmt(CG::Node* aNode, KIVCGType& propType);
    // target = value: the value is made complex, expanded or reshaped to
    // fit the target (or, for a dynamic target of another shape, the
    // target read flat); the assignment has the value's type.
    void propAssign(CG::Node* aNode, KIVCGType& propType);
    // The shapes of an assignment's matrix target and value reconciled;
    // false when a check failed.
    bool reconcileWithStaticTarget(CG::Node* aNode, KIVCGType& lhsType, KIVCGType& rhsType);
    bool reconcileWithDynamicTarget(CG::Node* aNode, KIVCGType& lhsType, KIVCGType& rhsType);
    // The first value of a signal: its target is a static place.
    void propInitSignal(CG::Node* aNode, KIVCGType& propType);
    // A place written by other means: the type it holds.
    void propVirtualAssign(CG::Node* aNode, KIVCGType& propType);
    // A call: its callee's result type, elementwise over matrix arguments
    // given for scalar parameters (the callee is then expanded to the
    // result's shape).
    void propCall(CG::Node* aNode, KIVCGType& propType);
    // A call writing several outputs: its inputs and outputs are typed, the
    // call keeps its type.
    void propMultiOutputCall(CG::Node* aNode, KIVCGType& propType);
    // A check: the type of what it checks (input 0).
    void propCheckNode(CG::Node* aNode, KIVCGType& propType);
    // A symbolic size: an index value, typed already.
    void propSymbolicSizeExprNode(CG::Node* aNode, KIVCGType& propType);

private:
    // driver rows
    void propIgnored(CG::Node* aNode, KIVCGType& propType);
    void propUnexpected(CG::Node* aNode, KIVCGType& propType);
    void propUnhandled(CG::Node* aNode, KIVCGType& propType);
    void propUnhandledPlace(CG::Node* aNode, KIVCGType& propType);

    // The dispatch tables of propNode and propLHS, by operation code.
    struct DispatchTables;

    // ------------------------------------------------------------ conventions

    // Propagates input aPort of aNode as a value (as a place) into aType;
    // false when a tainting payload is present, before or after: the rule
    // must then return at once.
    [[nodiscard]] bool propInput(CG::Node* aNode, unsigned int aPort, KIVCGType& aType);
    [[nodiscard]] bool propPlaceInput(CG::Node* aNode, unsigned int aPort, KIVCGType& aType);

    // A checked condition: true when it holds.  A failed one reports aText
    // as an internal failure; in taint mode it is stored as the tainting
    // payload instead and the result is false (the rule returns at once).
    [[nodiscard]] bool checkCondition(bool aHolds, char const* aText, int aLine);
    // A plain check: a failure is an internal failure in every mode.
    void assertCondition(bool aHolds, char const* aText, int aLine) const;

    // Replaces the operand at port aPort of aConsumer by what aBuild makes
    // of it.  The consumer and the port are taken first: building a node
    // around the operand moves the operand out of its port.
    template <class Build>
    CG::Expr* wrapPort(CG::Node* aConsumer, unsigned int aPort, Build&& aBuild) {
        CG::Expr* operand = aConsumer->inData(aPort);
        CG::Expr* replacement = aBuild(operand);
        CG::Node::setInData(aConsumer, aPort, replacement);
        return replacement;
    }
    // The same for the place where e is used.
    template <class Build>
    CG::Expr* wrapUse(CG::Expr* e, Build&& aBuild) {
        assertCondition(e && e->numOutData() == 1, "e->numOutData() == 1", __LINE__);
        return wrapPort(CG::Node::outData(e), CG::Node::outDataDstIndex(e), static_cast<Build&&>(aBuild));
    }

    // A descriptor in the function's context on the pass's pool.
    KIVCGType newType() const { return KIVCGType(context(), fPool); }
    // The node's IR output type, given the builtin unknown type first when
    // it has none.
    CG::Type* currentType(CG::Node* aNode) const;

private:
    CG::SimpleConstructionFacade* fFacade;
    CG::Scope* fCustomCodeScope;
    MemPool* fPool;
    bool fRecurseOnInputs;
    bool fTaintMode;
    std::optional<BVCG::TaintingPayload> fTaintingPayload;
    Kit* fKit;  // the lender of fFacade and fPool, or null when they are the pass's own
    // True while an ordinary apply works in a context that held no taint
    // tags when it began (only taint mode tags nodes): no node asked about
    // can be tainted then.
    bool fUntagged = false;
    // The matrix types enforceMatrixSizeConstraint found within the limit
    // last, by address.
    static constexpr unsigned kWithinSizeLimit = 8;
    mutable CG::MatrixType const* fWithinSizeLimit[kWithinSizeLimit] = {};
};

// What passes made one after another build through and keep their scratch
// work in, when making a facade and a pool for each would cost more than
// the pass itself (one pass per new expression, for instance).  A pass made
// on the kit borrows its facade and its pool and gives them back as it
// found them: the facade is the one the pass would make (on the pass's
// function, the context's type checker, no math modes; remade for another
// function), and the pool holds nothing once the pass is gone (a pool still
// holding something, or grown beyond its first chunk, is replaced by a new
// one).  So each pass works as on a facade and a pool of its own, and
// nothing of one pass survives into the next.  One pass at a time; the
// functions' context must outlive the kit.
class KIV_API PropagateSizes::Kit {
public:
    Kit() = default;
    ~Kit();
    Kit(Kit const&) = delete;
    Kit& operator=(Kit const&) = delete;

private:
    friend class PropagateSizes;
    // Ready for a pass over fcn.
    void lend(CG::Fcn* fcn);
    // Back from the pass.
    void giveBack();
    CG::SimpleConstructionFacade* fFacade = nullptr;
    MemPool* fPool = nullptr;
    CG_Ctx* fPoolCtx = nullptr;
    bool fLent = false;
};

// Propagates sizes over every function constant of the module scope, in
// list order, each by its own pass object.
KIV_API void KIVPropagateSizes(CG::Scope* aModule, CG::Scope* aCustomCodeScope);
// The same for one function symbol.
KIV_API void KIVPropagateSizes(CG::Symbol* aFcnSymbol, CG::Scope* aCustomCodeScope);

// ---------------------------------------------------------------- taint mode

// Propagates sizes in taint mode over every function constant of the
// module scope (null: none), in list order: a failed checked condition tags
// its node and the nodes containing it, up to the statement, instead of
// stopping, so that a later ordinary pass leaves that code alone.
KIV_API void TaintModule(CG::Scope* aModule, CG::Scope* aCustomCodeScope);

// What taint mode found in one statement, for a host to show.
struct TaintDiagnosis {
    CG::Fcn* function;
    CG::SeseStmt* statement;
    // the outermost tainted node of the statement, and its printed form
    CG::Expr* node;
    std::string code;
    // the checked condition that failed, with the source file and line of
    // the check
    std::string condition;
    std::string file;
    unsigned int line;
    // where in the model the node was built (its oldest source location,
    // else the statement's), "" when neither has one
    std::string location;
};

// Runs TaintModule, then reports each tainted statement of the module's
// functions, in list order and, within a function, in statement order.
KIV_API std::vector<TaintDiagnosis> TaintModuleAndDiagnose(CG::Scope* aModule, CG::Scope* aCustomCodeScope);

}  // namespace KIVCG
