// First types for untyped nodes, before or while sizes are propagated.
//
// Size propagation starts from the IR type every node has.  Two services
// give an untyped node a first type, found by looking through its operands
// (the first operand that yields a type wins, and operands are typed on the
// way):
//   - KIVCGTypeChecker, the type checker a generated function installs in
//     its own facade: each expression the code constructor types gets a
//     first type from its operands, then the size-propagation rule of its
//     kind, run on it alone;
//   - PropTypesPreCore, which a code generator may call on a whole function
//     (nothing in this library does): structure member references become
//     pointers, and every untyped node gets a first type.
//
// "Untyped" means what the IR's type checker means by it
// (CG::TypeChecker::isUntyped): no type, the untyped type, or the context's
// unknown type, which the IR's typing rules and the pass give a node they
// cannot type.
//
// Operands.  An operand that is a variable or a constant yields its
// declared type (CG::Var::type, CG::Const::type) as it is, typed or not,
// and ends the search at once: neither the node's type nor the negation
// rule below is applied then.  A variable node stands for the variable
// itself here, not for its node type (a pointer to the variable, the place
// it denotes): a read of a variable is a dereference of the variable node,
// so the dereference takes the variable's type, one pointer level below
// its operand's node type, as its rule wants.  Any other operand is a node
// looked through in turn; a conditional's condition is never consulted, so
// it takes the type of its true value, else of its false value.  A logical
// or relational operator is boolean whatever its operands are, and a
// negation of a boolean operand becomes a signed 8-bit integer of the
// operand's shape.
//
// Outputs.  An expression yields one output, its value; a statement none,
// and neither does a multi-output call, whose results go to the places
// among its operands (its own value is void).  A node without an output is
// never given a type here, and as an operand it is refused.
//
// Both services report their failures through client_assertion_failed with
// the source name utils\kivcg_prop_types.
#pragma once

#include "kivcg/kivcg_prop.hpp"
#include "ovcgir/export.hpp"
#include "platform/cg_facade.hpp"

namespace KIVCG {

// The type checker of a generated function's facade.  It types the
// expressions of the function that facade (not owned; the checker must not
// outlive it) is building at the time of the call.  Each call that runs a
// rule works with a size-propagation pass of its own (a rule whose result
// the types tell needs none, see expectedType); the facade and the scratch
// pool such a pass builds through are lent by a kit the checker keeps from
// call to call, which gives each pass a facade and a pool as new (see
// PropagateSizes::Kit), so that the many small passes of a construction do
// not each make and free them.  Copies share the facade, not the kit.
class KIV_API KIVCGTypeChecker : public CG::TypeChecker {
public:
    explicit KIVCGTypeChecker(CG::SimpleConstructionFacade* aFacade) : fFacade(aFacade) {}
    KIVCGTypeChecker(KIVCGTypeChecker const& aOther) : CG::TypeChecker(aOther), fFacade(aOther.fFacade) {}
    KIVCGTypeChecker& operator=(KIVCGTypeChecker const& aOther) {
        fFacade = aOther.fFacade;
        return *this;
    }
    ~KIVCGTypeChecker() override;

    // The type e should have.  An untyped e is first given the type its
    // operands yield; then the size-propagation rule of e's kind works out
    // e's type and shape from the present types of its operands (they are
    // not entered), may rewrite e's operands and sets e's type.  The result
    // is e's type then, or null when e has no output.  No propagation state
    // survives the call, only the types set.  A check of the rule that
    // fails is an internal failure; e keeps the first type it was given.
    //
    // Where the rule's result is plain from the types alone, no pass is
    // made: a variable, a constant, a dereference or an arithmetic,
    // bitwise or shift operator whose types (e's and its operands') are
    // plain scalars (the context's double, single or boolean, or an
    // integer other than a fixed-point container) gets the type the rule
    // would give it, which is the one the descriptor is made from.  The
    // taint category is registered then as the pass would register it.
    CG::Type* expectedType(CG::Expr* e) override;

    // The type this checker gives a dereference of a place of type
    // aPlaceType, when the type alone tells it (a pointer to a plain
    // scalar: the scalar); null otherwise.  A reader may take it without
    // building the dereference.
    static CG::Type* knownReadType(CG::Type* aPlaceType);

    CG::SimpleConstructionFacade* facade() const { return fFacade; }

private:
    // The rule of e's kind run by a pass of its own on fcn.
    void runRule(CG::Expr* e, CG::Fcn* fcn);

    CG::SimpleConstructionFacade* fFacade;
    PropagateSizes::Kit fKit;
};

// Types the untyped nodes of aFcn's graph in place, which must exist:
// first every structure member reference becomes a pointer to its present
// type (a member reference without a type a pointer to the untyped type);
// then every untyped node with one output gets the type its operands yield.
// A second call makes member references pointers to pointers.
//
// The nodes are those of the graph's node list: on a graph changed since
// the list was built (a freshly built one, for instance) asking for the list
// compacts the graph first, so the list holds exactly the nodes of the
// function's statements, each after its operands; a statement marked for
// deletion is taken out of the graph then, and a node marked for deletion
// or used by no statement is not in the list and keeps its type.
KIV_API void PropTypesPreCore(CG::Fcn* aFcn);

}  // namespace KIVCG
