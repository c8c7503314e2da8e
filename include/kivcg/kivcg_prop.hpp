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

#include "bvcg/bvcg_tainting_payload.hpp"
#include "kivcg/kivcg_type.hpp"
#include "ovcgir/export.hpp"
#include "platform/cg_facade.hpp"

namespace KIVCG {

class KIV_API PropagateSizes {
public:
    // aFcn must be a function constant; the pass builds through a facade of
    // its own on it (the context's type checker, no math modes) and keeps a
    // scratch pool in its context for its lifetime.
    PropagateSizes(CG::Const* aFcn, bool aRecurseOnInputs, CG::Scope* aCustomCodeScope, bool aTaintMode);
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

    void setTaintingPayload(char const* aText, char const* aFile, unsigned int aLine);
    void clearTaintingPayload() { fTaintingPayload.reset(); }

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
};

// Propagates sizes over every function constant of the module scope, in
// list order, each by its own pass object.
KIV_API void KIVPropagateSizes(CG::Scope* aModule, CG::Scope* aCustomCodeScope);
// The same for one function symbol.
KIV_API void KIVPropagateSizes(CG::Symbol* aFcnSymbol, CG::Scope* aCustomCodeScope);

}  // namespace KIVCG
