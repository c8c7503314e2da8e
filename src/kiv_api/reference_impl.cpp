/*
 * Models a place in generated code as an address expression paired with the code constructor that
 * owns the code being built. A read builds an expression from that address. A write brings the
 * value to the place's type and appends an assignment statement. Compound operators and pre-steps
 * are a read, a binary operation and an assign, while post-steps also save the old contents in a
 * local first. Subscripts, fields and reshapes make further references whose address is built on
 * the first one, so they can be read and written in the same way. The C entries at the end unwrap
 * their handles and forward to these methods.
 */
#include "kiv/reference_impl.hpp"

#include <string>
#include <typeinfo>

#include "kiv/constant_impl.hpp"
#include "kiv/fieldaccessproxy_impl.hpp"
#include "kiv/kiv_control_structure.hpp"
#include "kiv/operators.hpp"
#include "kiv/shape_ops.hpp"
#include "kiv/type_impl.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "kiv_api/value_nodes.hpp"
#include "kivcg/kivcg_prop_types.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace KIV {

namespace {

// Reported together with the line number by fail(), and also handed to the shared shape checks
// called from here.
char const kSrc[] = "kiv_api\\reference_impl";

// Being noreturn, it ends a check without a return statement: the code after each guard may rely
// on the condition having held.
[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// Shared by both forms of reshape, since each has to refuse a pointer itself.
char const kPointerReshape[] =
    "Reshaping a pointer is not allowed.  You can, however, dereference the pointer and reshape the resulting "
    "Reference.";

// Runs while the member initializers are evaluated, so both nulls are refused before the address
// is stored. The code constructor is checked first because the variable node is made by its
// facade.
CG::Expr* variableAddress(CG::Var* variable, Ublk_CodeCtor_Impl* codeCtor) {
    if (!codeCtor) fail(__LINE__, "A reference needs a code constructor; none was given.");
    if (!variable) fail(__LINE__, "A reference cannot be made to a null variable.");
    return codeCtor->facade()->varE(variable);
}

// The read of a place that nothing else holds: its parts move into the
// read.  A designated element is read from the matrix's contents with the
// same subscripts; a designated field from the structure's read.
CG::Expr* readPlace(Ublk_CodeCtor_Impl* codeCtor, CG::Expr* place) {
    CG::FixptConstructionFacade* f = codeCtor->facade();
    // The matrix operand is itself an address, so dereferencing it gives the whole contents, from
    // which the value node picks the element.
    if (CG::MatrixRefExpr* m = CG::MatrixRefExpr::cast(place)) {
        CG::Expr* matrix = f->derefE(m->matrix());
        unsigned const n = m->numDimensions();
        // The subscripts are gathered in a scratch array because the factory takes them as a
        // pointer and a count.
        ScratchArray<CG::Expr*> subscripts(f->pool(), n);
        for (unsigned i = 0; i < n; ++i) subscripts[i] = m->subscript(i);
        return f->nodeFactory().matrixValExpr(matrix, subscripts.data(), n, nullptr);
    }
    if (CG::MemberRefExpr* s = CG::MemberRefExpr::cast(place)) {
        // Nested fields recurse outwards: for a.b.c, the read of c first builds the read of a.b,
        // which first builds the read of a. Each level then adds one member value node around the
        // inner read.
        CG::Expr* structure = readPlace(codeCtor, s->structure());
        // the field is looked up in the structure's type
        codeCtor->propagateType(structure);
        return f->nodeFactory().structMemberValueExpr(structure, s->fieldName(), nullptr);
    }
    // Any other address ends the recursion and is dereferenced whole.
    return f->derefE(place);
}

}  // namespace

// ---------------------------------------------------------------- construction

Ublk_Reference_Impl::Ublk_Reference_Impl(CG::Expr* address, Ublk_CodeCtor_Impl* codeCtor)
    : fCodeCtor(codeCtor), fAddress(codeCtor, address) {}

Ublk_Reference_Impl::Ublk_Reference_Impl(CG::Var* variable, Ublk_CodeCtor_Impl* codeCtor)
    : fCodeCtor(codeCtor), fAddress(codeCtor, variableAddress(variable, codeCtor)) {}

// ---------------------------------------------------------------- reading

CG::Expr* Ublk_Reference_Impl::derefE() const {
    // The raw expression is only inspected and cloned here. The plain dereference below makes the
    // address an operand of the new node and so asks for it through getExpr().
    CG::Expr* address = fAddress.getRawExpr();
    // a designated element or field is taken apart by its read: a copy is,
    // so that the address itself stays whole for the assignments
    if (CG::MatrixRefExpr::isa(address) || CG::MemberRefExpr::isa(address))
        return readPlace(fCodeCtor, facade()->cloneE(address));
    return facade()->derefE(fAddress.getExpr());
}

// A read of a variable takes the variable's type when it has one and the
// context's own checker types the read; that type is given without building
// the read (an assignment needs the type, and the read would be garbage).
// So does a read the propagating checker types from the place's type alone,
// when typing the read would not change the variable's node either (it is
// the one the variable's type makes).
Ublk_Type_Impl Ublk_Reference_Impl::type() const {
    CG::Expr* address = fAddress.getRawExpr();
    CG::FixptConstructionFacade* f = facade();
    // a variable node is of a pointer to the variable's type
    CG::VarExpr* v = CG::VarExpr::cast(address);
    // Null unless the address is a variable node typed as a pointer. Both shortcuts below test it
    // first, so elements, fields and computed addresses go on to the general case.
    CG::PointerType* p = v ? CG::PointerType::cast(address->type()) : nullptr;
    if (p && !CG::TypeChecker::isUntyped(p->base(), f->context()) && f->typeChecker() == f->context()->typeChecker())
        return Ublk_Type_Impl(p->base());
    // typeid matches the exact class only, so a checker derived from this one does not take the
    // shortcut and its own typing rules still apply.
    CG::TypeChecker const& checker = *f->typeChecker();
    if (p && typeid(checker) == typeid(KIVCG::KIVCGTypeChecker) && v->var()->type() == p->base() &&
        f->pointerT(p->base()) == p)
        if (CG::Type* read = KIVCG::KIVCGTypeChecker::knownReadType(p)) return Ublk_Type_Impl(read);
    // The general case builds a read and asks it for its type, so each call may create nodes. That
    // is why the methods below keep the result in a local when they need it more than once.
    return Ublk_Value_Impl(*this).type();
}

// These four read the contents first and work on that value, so each result is a value and not a
// place to write to. Changing a dynamic size goes through setDynamicSize().
Ublk_Value_Impl Ublk_Reference_Impl::real() const { return Ublk_Value_Impl(*this).real(); }
Ublk_Value_Impl Ublk_Reference_Impl::imag() const { return Ublk_Value_Impl(*this).imag(); }
Ublk_Value_Impl Ublk_Reference_Impl::dynamicSize() const { return Ublk_Value_Impl(*this).dynamicSize(); }
Ublk_Value_Impl Ublk_Reference_Impl::dynamicWidth() const { return Ublk_Value_Impl(*this).dynamicWidth(); }

// ---------------------------------------------------------------- writing

Ublk_Value_Impl Ublk_Reference_Impl::converted(Ublk_Value_Impl const& newValue) const {
    // The constructors are compared by identity: a value built for one code constructor cannot be
    // used in the code of another. Unlike assign(), this calls cast() even when the types already
    // agree, and it appends no statement.
    if (fCodeCtor != newValue.getCodeCtor()) fail(__LINE__, "fCodeCtor == newValue.getCodeCtor()");
    return cast(type(), newValue);
}

// The common path for the assignment and compound operators. The owner check comes before type(),
// which may build a read, so a foreign value is refused before any node is made for it.
void Ublk_Reference_Impl::assign(Ublk_Value_Impl const& newValue) const {
    if (fCodeCtor != newValue.getCodeCtor()) fail(__LINE__, "fCodeCtor == newValue.getCodeCtor()");
    Ublk_Type_Impl const own = type();
    // a value of the reference's own type is written as it is (its IR type
    // compared without a type handle; an untyped one is refused by type())
    CG::Type* const given = newValue.getRawExpr()->type();
    if ((given ? given : newValue.type().getType()) == own.getType())
        write(newValue);
    else
        write(cast(own, newValue));
}

// Checks neither the type nor the code constructor. Callers must pass a value that already has the
// reference's type and comes from the same constructor, as assign() and postStep() do.
void Ublk_Reference_Impl::write(Ublk_Value_Impl const& convertedValue) const {
    CG::Expr* value = convertedValue.getExpr();
    CG::Expr* target = fAddress.getExpr();
    CG::FixptConstructionFacade* f = facade();
    CG::AssignExpr* a = f->assignE(target, value);
    // the facade's shared copy of its modes, as the node's graph would give
    // it (a node without a graph is refused there)
    if (a->cfg())
        a->setMathModes(f->internMathModes());
    else
        a->setMathModes(f->mathModes());
    // The math modes are set on the assignment before it is wrapped in a statement and appended,
    // so the statement enters the code complete.
    fCodeCtor->appendStmt(f->exprS(a));
}

// The assignment operators are const because they change the contents of the place in the
// generated code, not the address held by this object.
void Ublk_Reference_Impl::operator=(Ublk_Value_Impl const& value) const { assign(value); }

// Copies contents and does not rebind: after a = b, a still names its own place. Copy
// construction, in contrast, makes a second reference to the same place. postStep() relies on both
// meanings.
void Ublk_Reference_Impl::operator=(Ublk_Reference_Impl const& other) const { assign(Ublk_Value_Impl(other)); }

void Ublk_Reference_Impl::operator=(Ublk_Constant_Impl const& constant) const {
    // Kept in a local since it is needed up to three times below and type() may build a read on
    // each call.
    Ublk_Type_Impl const own = type();
    // a constant cannot be expanded to a run-time size: it becomes the
    // value of one element per fixed block instead
    if (own.isDynamicMatrix())
        assign(expandScalarToSingletonDynamicMatrix(own, Ublk_Value_Impl(own.elementType(), constant, nullptr)));
    else
        assign(Ublk_Value_Impl(own, constant, nullptr));
}

// Each operator reads the place, applies the binary operator and assigns the result, so the result
// is cast back when its type differs from the place's. If an int8 place plus an int32 value gives
// an int32 sum, that sum is cast to int8 before the write.
#define KIV_COMPOUND_ASSIGNMENT(op, binary)                                                  \
    void Ublk_Reference_Impl::operator op(Ublk_Value_Impl const& value) const {              \
        assign(Ublk_Value_Impl(*this) binary value);                                         \
    }                                                                                        \
    void Ublk_Reference_Impl::operator op(Ublk_Constant_Impl const& constant) const {        \
        assign(Ublk_Value_Impl(*this) binary constant);                                      \
    }
// The pairs must match, as the first argument names the member and the second does the arithmetic.
// Each line defines two members, one for a value and one for a constant.
KIV_COMPOUND_ASSIGNMENT(+=, +)
KIV_COMPOUND_ASSIGNMENT(-=, -)
KIV_COMPOUND_ASSIGNMENT(*=, *)
KIV_COMPOUND_ASSIGNMENT(/=, /)
KIV_COMPOUND_ASSIGNMENT(%=, %)
KIV_COMPOUND_ASSIGNMENT(>>=, >>)
KIV_COMPOUND_ASSIGNMENT(<<=, <<)
KIV_COMPOUND_ASSIGNMENT(&=, &)
KIV_COMPOUND_ASSIGNMENT(|=, |)
KIV_COMPOUND_ASSIGNMENT(^=, ^)
#undef KIV_COMPOUND_ASSIGNMENT

void Ublk_Reference_Impl::operator++() const { assign(Ublk_Value_Impl(*this) + Ublk_Constant_Impl(1)); }

// The prefix forms return nothing; a caller that needs the new contents reads the reference again.
void Ublk_Reference_Impl::operator--() const { assign(Ublk_Value_Impl(*this) - Ublk_Constant_Impl(1)); }

// The argument is only an expression for the stepped contents; nothing is stored in the place
// until postStep() writes it.
Ublk_Value_Impl Ublk_Reference_Impl::operator++(int) const {
    return postStep(Ublk_Value_Impl(*this) + Ublk_Constant_Impl(1));
}

Ublk_Value_Impl Ublk_Reference_Impl::operator--(int) const {
    return postStep(Ublk_Value_Impl(*this) - Ublk_Constant_Impl(1));
}

// The new contents are made and converted, and the insertion point asked,
// before "prev" is declared, so that a refused step (a value of another
// code constructor, a type without arithmetic, a switch before its first
// case) declares and appends nothing.
Ublk_Value_Impl Ublk_Reference_Impl::postStep(Ublk_Value_Impl const& stepped) const {
    // With 5 in the place, next stands for 5 + 1. Saving to prev leaves the place unchanged, so
    // next still reads 5 when the write runs; the place then holds 6 and the returned value reads
    // 5 from prev.
    Ublk_Value_Impl const next = converted(stepped);
    fCodeCtor->activeControlStructure().checkAcceptsInsertion();
    // The old contents need a variable of their own: a read of this place, used after the write,
    // would give the new contents.
    Ublk_Reference_Impl const prev = fCodeCtor->createLocal(type(), "prev");
    prev = *this;
    // Uses write() and not assign() because converted() has already checked the owner and cast the
    // value.
    write(next);
    return Ublk_Value_Impl(prev);
}

void Ublk_Reference_Impl::setDynamicSize(Ublk_Value_Impl const& newSize) const {
    Ublk_Type_Impl const myType = type();
    if (!myType.isDynamicMatrix()) fail(__LINE__, "myType.isDynamicMatrix()");
    // One size is needed per dimension, and their number must be known statically: a
    // two-dimensional matrix takes a two-element value, and one or three elements are refused.
    // isKnown() is tested before raw() so that an unknown count is not compared as a number.
    CG::Size64 const n = newSize.type().staticNumElements();
    if (!n.isKnown() || n.raw() != static_cast<int64_t>(myType.ndims()))
        fail(__LINE__, "myType.ndims() == newSize.type().staticWidth()");
    CG::Expr* address = fAddress.getExpr();
    // The dimensions are treated as a place of their own, so the assignment below gets the same
    // owner check, cast and statement as any other. It writes the sizes and does not rebind the
    // reference.
    Ublk_Reference_Impl const sizes(facade()->nodeFactory().matrixDimsRefExpr(address, nullptr), fCodeCtor);
    sizes = newSize;
}

// ---------------------------------------------------------------- parts

Ublk_Reference_Impl Ublk_Reference_Impl::subscript(Ublk_Value_Impl const* const* indices, unsigned int count) const {
    // Gives the address of the chosen part and reads nothing; derefE() later takes such an address
    // apart to build the read.
    Ublk_Type_Impl const own = type();
    // A non-matrix is its own only part, so the same reference comes back and the indices are not
    // looked at: subscripting a scalar with 0 or with 5 gives that scalar. A pointer is refused
    // instead, because the caller might expect it to be followed.
    if (!own.isMatrix()) {
        if (own.isPointer())
            fail(__LINE__, "Accessing a matrix through a pointer to its first element is not supported.");
        return *this;
    }
    // A null array is accepted only with a count of zero. Past this point the loops may index it
    // freely.
    if (count > 0 && !indices)
        fail(__LINE__, ("The subscript has no array of indices (count " + std::to_string(count) + ").").c_str());
    // every index is checked before any expression is handed out
    for (unsigned int i = 0; i < count; ++i) {
        if (!indices[i]) fail(__LINE__, ("Index " + std::to_string(i + 1) + " of the subscript is null.").c_str());
        if (fCodeCtor != indices[i]->getCodeCtor()) fail(__LINE__, "codeCtor == indices[i]->getCodeCtor()");
    }
    // Needs non-null entries, which the loop above has made sure of, and runs before the
    // expressions are taken, so a refused subscript leaves the indices unused.
    Ublk_Value_Impl::checkSubscript(kSrc, own, indices, count);
    CG::FixptConstructionFacade* f = facade();
    ScratchArray<CG::Expr*> in(f->pool(), count);
    for (unsigned int i = 0; i < count; ++i) in[i] = indices[i]->getExpr();
    CG::Expr* address = fAddress.getExpr();
    return Ublk_Reference_Impl(f->nodeFactory().matrixRefExpr(address, in.data(), count, nullptr), fCodeCtor);
}

// Index accepts a constant as well as a value, which is how reshape() below can subscript with a
// constant 0.
Ublk_Reference_Impl Ublk_Reference_Impl::operator[](Ublk_Value_Impl::Index const& i) const { return (*this)(i); }

Ublk_Reference_Impl Ublk_Reference_Impl::operator()(Ublk_Value_Impl::Index const& i) const {
    // Holds pointers only. The indices belong to the caller's arguments, which live until the call
    // has returned.
    Ublk_Value_Impl const* in[] = {&i.value()};
    return subscript(in, 1);
}

Ublk_Reference_Impl Ublk_Reference_Impl::operator()(Ublk_Value_Impl::Index const& i,
                                                    Ublk_Value_Impl::Index const& j) const {
    Ublk_Value_Impl const* in[] = {&i.value(), &j.value()};
    return subscript(in, 2);
}

Ublk_Reference_Impl Ublk_Reference_Impl::operator()(Ublk_Value_Impl::Index const& i, Ublk_Value_Impl::Index const& j,
                                                    Ublk_Value_Impl::Index const& k) const {
    Ublk_Value_Impl const* in[] = {&i.value(), &j.value(), &k.value()};
    return subscript(in, 3);
}

// Makes a proxy for this one access from the reference's current type and lets it find the field.
Ublk_Reference_Impl Ublk_Reference_Impl::field(char const* name) const {
    return Ublk_FieldAccessProxy_Impl(type(), name).field(*this);
}

Ublk_Reference_Impl Ublk_Reference_Impl::field(Ublk_FieldAccessProxy_Impl const& aField) const {
    // A proxy made beforehand is bound to one aggregate type, so it may be used only on a
    // reference of exactly that type.
    if (type() != aField.getAggregateType()) fail(__LINE__, "type() == aField.getAggregateType()");
    return aField.field(*this);
}

// ---------------------------------------------------------------- free functions

Ublk_Reference_Impl operator*(Ublk_Value_Impl const& pointer) {
    // The pointer's expression becomes the address of the new reference as it is; nothing is read.
    // The reshaping functions below use this to turn a computed address back into a reference.
    if (!pointer.type().isPointer()) fail(__LINE__, "pointer.type().isPointer()");
    Ublk_CodeCtor_Impl* codeCtor = pointer.getCodeCtor();
    return Ublk_Reference_Impl(pointer.getExpr(), codeCtor);
}

Ublk_Value_Impl addressOf(Ublk_Reference_Impl const& reference) { return reference.pointer(); }

Ublk_Reference_Impl viewScalarAsMatrix(Ublk_Type_Impl const& destinationType, Ublk_Reference_Impl const& scalarRef) {
    // Dynamic matrices are refused because the loop below compares each dimension with a fixed
    // size of 1.
    if (!destinationType.isMatrix() || destinationType.isDynamicMatrix())
        fail(__LINE__, "destinationType.isMatrix() && !destinationType.isDynamicMatrix()");
    if (scalarRef.type().isMatrix()) fail(__LINE__, "!scalarRef.type().isMatrix()");
    CG::MatrixType const* destMatrixType = CG::MatrixType::cast(destinationType.getType());
    // A scalar supplies one element, so every dimension must be 1: a 1 by 1 matrix passes and a 1
    // by 2 matrix is refused.
    for (unsigned i = 0; i < destMatrixType->numDimensions(); ++i)
        if (destMatrixType->dimension(i) != CG::Size64(1))
            fail(__LINE__, "destMatrixType->dimensionUpperBoundSize(i) == 1");
    Ublk_Value_Impl const address = scalarRef.pointer();
    // Works on the address and not on the contents. The result is typed as a pointer to the
    // matrix, which the dereference below requires.
    CG::Expr* view = scalarRef.facade()->unaryE(CG::OP::MATRIX_EXPAND_REF, address.getExpr(),
                                                pointerTo(destinationType).getType());
    return *Ublk_Value_Impl(scalarRef.getCodeCtor(), view);
}

Ublk_Reference_Impl reshape(Ublk_Type_Impl const& type, Ublk_Reference_Impl const& reference) {
    // With no size argument the size comes from the type, so a type whose size is known only at
    // run time has to use the three-argument form.
    if (type.isDynamicMatrix()) fail(__LINE__, "The two-argument form of reshape does not support dynamic matrices.");
    // a pointer is refused before its (empty) static size is made
    if (type.isPointer()) fail(__LINE__, kPointerReshape);
    return reshape(type, type.staticSize(), reference);
}

Ublk_Reference_Impl reshape(Ublk_Type_Impl const& type, Ublk_Value_Impl const& size,
                            Ublk_Reference_Impl const& reference) {
    Ublk_Type_Impl const own = reference.type();
    if (own.isPointer() || type.isPointer()) fail(__LINE__, kPointerReshape);
    // Only the shape of the requested type counts; the element type comes from the reference.
    // Asking for a 2 by 3 matrix of double over six int32 elements gives a 2 by 3 matrix of int32.
    Ublk_Type_Impl const m = type.withElementTypeOf(own);
    // An equal static type means there is nothing to do, and the size is ignored. Equal dynamic
    // types go on, because the size argument may still give other run-time dimensions.
    if (own == m && !own.isDynamicMatrix()) return reference;
    if (own.isMatrix()) {
        if (!m.isMatrix()) {
            if (own.staticWidth() != 1)
                fail(__LINE__, "A matrix cannot be reshaped to a scalar, unless the matrix has a width of 1.");
            // A matrix of width 1 has a single element, so element 0 is the scalar.
            return reference[Ublk_Constant_Impl(0)];
        }
        // A reshape rearranges elements without adding or dropping any: a static width of 6 can
        // become 2 by 3 but not 2 by 4.
        requireSameStaticWidth(kSrc, own, m);
        Ublk_Value_Impl const address = reference.pointer();
        CG::Expr* dims = size.getExpr();
        CG::Expr* a = address.getExpr();
        // Combines the address and the new dimensions into a pointer to the reshaped type, so the
        // result is again a place that can be assigned.
        CG::Expr* reshaped =
            reference.facade()->binaryE(CG::OP::RESHAPE_REF, a, dims, pointerTo(m).getType());
        return *Ublk_Value_Impl(reference.getCodeCtor(), reshaped);
    }
    if (!m.isMatrix()) return reference;
    // a scalar location is first a static matrix of ones, then reshaped
    Ublk_Type_Impl const view =
        m.isDynamicMatrix() ? matrixOf(m.elementType(), m.staticDimsInfo(), nullptr) : m;
    // Recurses at most once, as the view is a matrix. For a static m the view already has type m
    // and comes back unchanged; for a dynamic m the second pass takes the matrix branch and
    // applies the size. A static m with a dimension other than 1 is refused while the view is
    // made.
    return reshape(m, size, viewScalarAsMatrix(view, reference));
}

}  // namespace KIV

// ---------------------------------------------------------------- C entries

using namespace KIV::barrier;
using KIV::Ublk_Reference_Impl;
using KIV::Ublk_Value_Impl;

extern "C" {

// Copies the reference and not the contents: the new handle names the same place. In these entries
// the argument checks sit inside the lambda, so they run within the entry helper and not before
// it.
UBLK_API Ublk_Reference* Ublk_Reference_cctor(Ublk_Reference const* self) {
    return newHandleEntry(__func__, [&] { return Ublk_Reference_Impl(arg(self, "self")); });
}
UBLK_API void Ublk_Reference_dtor(Ublk_Reference* self) { dtorEntry(self); }
UBLK_API Ublk_Type* Ublk_Reference_type(Ublk_Reference const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").type(); });
}
// The return value is taken up by the status, so the result goes out through the pointer.
UBLK_API int Ublk_Reference_getCodeCtor(Ublk_Outer** out, Ublk_Reference const* self) {
    return resultEntry(__func__, out, [&] { return arg(self, "self").getOuterCodeCtor(); });
}
// Generates an assignment of contents; the handle self keeps naming its own place.
UBLK_API int Ublk_Reference_op_assign(Ublk_Reference const* self, Ublk_Reference const* other) {
    return statusEntry(__func__, [&] { arg(self, "self") = arg(other, "other"); });
}
UBLK_API int Ublk_Reference_op_assign_V(Ublk_Reference const* self, Ublk_Value const* value) {
    return statusEntry(__func__, [&] { arg(self, "self") = arg(value, "value"); });
}
UBLK_API int Ublk_Reference_op_assign_C(Ublk_Reference const* self, Ublk_Constant const* constant) {
    return statusEntry(__func__, [&] { arg(self, "self") = arg(constant, "constant"); });
}

// Makes a _V entry for a value and a _C entry for a constant. __func__ is expanded inside the
// generated function, so it gives that entry's full name.
#define KIV_COMPOUND_ENTRIES(name, op)                                                                   \
    UBLK_API int Ublk_Reference_op_##name##_V(Ublk_Reference const* self, Ublk_Value const* value) {     \
        return statusEntry(__func__, [&] { arg(self, "self") op arg(value, "value"); });                 \
    }                                                                                                    \
    UBLK_API int Ublk_Reference_op_##name##_C(Ublk_Reference const* self, Ublk_Constant const* constant) { \
        return statusEntry(__func__, [&] { arg(self, "self") op arg(constant, "constant"); });           \
    }
// The first argument becomes part of an exported symbol, for example
// Ublk_Reference_op_addAssign_V, so its spelling must stay as it is for existing callers to link.
KIV_COMPOUND_ENTRIES(addAssign, +=)
KIV_COMPOUND_ENTRIES(subtrAssign, -=)
KIV_COMPOUND_ENTRIES(multAssign, *=)
KIV_COMPOUND_ENTRIES(divAssign, /=)
KIV_COMPOUND_ENTRIES(modAssign, %=)
KIV_COMPOUND_ENTRIES(rshifAssign, >>=)
KIV_COMPOUND_ENTRIES(lshifAssign, <<=)
KIV_COMPOUND_ENTRIES(bwANDAssign, &=)
KIV_COMPOUND_ENTRIES(bwORAssign, |=)
KIV_COMPOUND_ENTRIES(bwXORAssign, ^=)
#undef KIV_COMPOUND_ENTRIES

UBLK_API int Ublk_Reference_op_preincrement(Ublk_Reference const* self) {
    return statusEntry(__func__, [&] { ++arg(self, "self"); });
}
UBLK_API int Ublk_Reference_op_predecrement(Ublk_Reference const* self) {
    return statusEntry(__func__, [&] { --arg(self, "self"); });
}
// Returns a handle to the contents before the step, whereas the prefix entries return only a
// status.
UBLK_API Ublk_Value* Ublk_Reference_op_postincrement(Ublk_Reference const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")++; });
}
UBLK_API Ublk_Value* Ublk_Reference_op_postdecrement(Ublk_Reference const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")--; });
}

UBLK_API Ublk_Reference* Ublk_Reference_subscript_V_sz(Ublk_Reference const* self, Ublk_Value const* const* indices,
                                                       unsigned int count) {
    // Only self is checked here; subscript() itself refuses a null array or a null entry and names
    // the position of the entry.
    return newHandleEntry(__func__, [&] { return arg(self, "self").subscript(indices, count); });
}
UBLK_API Ublk_Reference* Ublk_Reference_op_subscript_V(Ublk_Reference const* self, Ublk_Value const* i) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")[arg(i, "i")]; });
}
UBLK_API Ublk_Reference* Ublk_Reference_op_subscript_C(Ublk_Reference const* self, Ublk_Constant const* i) {
    return newHandleEntry(__func__, [&] { return arg(self, "self")[arg(i, "i")]; });
}

// self(i), self(i, j) and self(i, j, k) for every mix of value and constant
// indices: the letters name the kinds in order.
#define KIV_FNCALL1(A, TA)                                                                      \
    UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_##A(Ublk_Reference const* self, TA const* i) { \
        return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i")); });        \
    }
#define KIV_FNCALL2(A, TA, B, TB)                                                                         \
    UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_##A##_##B(Ublk_Reference const* self, TA const* i,  \
                                                                 TB const* j) {                            \
        return newHandleEntry(__func__, [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j")); });     \
    }
// The kinds are pasted into the name in argument order: V, C, V gives
// Ublk_Reference_op_fnCall_V_C_V, taking a value, a constant and a value.
#define KIV_FNCALL3(A, TA, B, TB, C, TC)                                                                       \
    UBLK_API Ublk_Reference* Ublk_Reference_op_fnCall_##A##_##B##_##C(Ublk_Reference const* self, TA const* i, \
                                                                      TB const* j, TC const* k) {               \
        return newHandleEntry(__func__,                                                                         \
                              [&] { return arg(self, "self")(arg(i, "i"), arg(j, "j"), arg(k, "k")); });       \
    }
// Two entries for one index, four for two and eight for three cover every mix. C has no
// overloading, so each mix needs a name of its own.
KIV_FNCALL1(V, Ublk_Value)
KIV_FNCALL1(C, Ublk_Constant)
KIV_FNCALL2(V, Ublk_Value, V, Ublk_Value)
KIV_FNCALL2(V, Ublk_Value, C, Ublk_Constant)
KIV_FNCALL2(C, Ublk_Constant, V, Ublk_Value)
KIV_FNCALL2(C, Ublk_Constant, C, Ublk_Constant)
KIV_FNCALL3(V, Ublk_Value, V, Ublk_Value, V, Ublk_Value)
KIV_FNCALL3(V, Ublk_Value, V, Ublk_Value, C, Ublk_Constant)
KIV_FNCALL3(V, Ublk_Value, C, Ublk_Constant, V, Ublk_Value)
KIV_FNCALL3(V, Ublk_Value, C, Ublk_Constant, C, Ublk_Constant)
KIV_FNCALL3(C, Ublk_Constant, V, Ublk_Value, V, Ublk_Value)
KIV_FNCALL3(C, Ublk_Constant, V, Ublk_Value, C, Ublk_Constant)
KIV_FNCALL3(C, Ublk_Constant, C, Ublk_Constant, V, Ublk_Value)
KIV_FNCALL3(C, Ublk_Constant, C, Ublk_Constant, C, Ublk_Constant)
#undef KIV_FNCALL1
#undef KIV_FNCALL2
#undef KIV_FNCALL3

UBLK_API Ublk_Reference* Ublk_Reference_field_c(Ublk_Reference const* self, char const* name) {
    // The name is a plain string and not a handle, so it is passed on without going through arg().
    return newHandleEntry(__func__, [&] { return arg(self, "self").field(name); });
}
UBLK_API Ublk_Reference* Ublk_Reference_field_F(Ublk_Reference const* self, Ublk_FieldAccessProxy const* aField) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").field(arg(aField, "field")); });
}
UBLK_API Ublk_Value* Ublk_Reference_real(Ublk_Reference const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").real(); });
}
UBLK_API Ublk_Value* Ublk_Reference_imag(Ublk_Reference const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").imag(); });
}
UBLK_API Ublk_Value* Ublk_Reference_dynamicSize(Ublk_Reference const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").dynamicSize(); });
}
UBLK_API Ublk_Value* Ublk_Reference_dynamicWidth(Ublk_Reference const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").dynamicWidth(); });
}
// The writing counterpart of the entry that returns the dynamic size; it generates an assignment
// to the matrix's dimensions.
UBLK_API int Ublk_Reference_setDynamicSize(Ublk_Reference const* self, Ublk_Value const* size) {
    return statusEntry(__func__, [&] { arg(self, "self").setDynamicSize(arg(size, "size")); });
}

UBLK_API Ublk_Value* Ublk_addressOf_R(Ublk_Reference const* reference) {
    return newHandleEntry(__func__, [&] { return KIV::addressOf(arg(reference, "reference")); });
}
UBLK_API Ublk_Reference* Ublk_op_dereference_V(Ublk_Value const* pointer) {
    // The star is the operator defined in namespace KIV, found through the type of its operand; it
    // refuses a value that is not a pointer.
    return newHandleEntry(__func__, [&] { return *arg(pointer, "pointer"); });
}
// Makes a value by reading the place, in contrast to the address-of entry, which gives the pointer
// to it.
UBLK_API Ublk_Value* Ublk_Value_ctor_R(Ublk_Reference const* reference) {
    return newHandleEntry(__func__, [&] { return Ublk_Value_Impl(arg(reference, "reference")); });
}
UBLK_API Ublk_Reference* Ublk_reshape_T_R(Ublk_Type const* type, Ublk_Reference const* reference) {
    return newHandleEntry(__func__, [&] { return KIV::reshape(arg(type, "type"), arg(reference, "reference")); });
}
// The form for dynamic types, where size supplies the run-time dimensions; the entry above refuses
// such types.
UBLK_API Ublk_Reference* Ublk_reshape_T_V_R(Ublk_Type const* type, Ublk_Value const* size,
                                            Ublk_Reference const* reference) {
    return newHandleEntry(__func__, [&] {
        return KIV::reshape(arg(type, "type"), arg(size, "size"), arg(reference, "reference"));
    });
}
}
