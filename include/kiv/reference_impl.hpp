// A reference: an lvalue of the code being built.  It holds a value whose
// expression denotes the location (a variable, a designated element or
// field, a designated size vector, or any address) and the code constructor
// that owns the location and receives the statements its assignments make.
//
// A reference never holds a value expression: reading it builds a fresh
// read each time, writing appends an assignment at the code constructor's
// insertion point.  Every operation is const, the assignments included:
// they change the code being built, not the reference.
#pragma once

#include "kiv/handle_cache.hpp"
#include "kiv/value_impl.hpp"

namespace KIV {

class Ublk_FieldAccessProxy_Impl;

class KIV_API Ublk_Reference_Impl {
public:
    KIV_CACHED_ALLOCATION(Ublk_Reference_Impl)

public:
    // The address value is made for codeCtor, whichever code constructor is
    // active, so that a host may hand out references outside a
    // construction callback.
    Ublk_Reference_Impl(CG::Expr* address, Ublk_CodeCtor_Impl* codeCtor);
    // The location of a variable.
    Ublk_Reference_Impl(CG::Var* variable, Ublk_CodeCtor_Impl* codeCtor);
    // Copies share the address value's representation.
    Ublk_Reference_Impl(Ublk_Reference_Impl const&) = default;
    Ublk_Reference_Impl(Ublk_Reference_Impl&&) noexcept = default;
    ~Ublk_Reference_Impl() = default;

    // The location's address as a value (a copy of the address value).
    Ublk_Value_Impl pointer() const { return fAddress; }
    // The type of what the reference reads.
    Ublk_Type_Impl type() const;
    Ublk_CodeCtor_Impl* getCodeCtor() const { return fCodeCtor; }
    CG::FixptConstructionFacade* facade() const { return fCodeCtor->facade(); }
    CodeConstructor* getOuterCodeCtor() const { return fCodeCtor->getOuter(); }

    // Assignment: the value, converted to the reference's type and shape,
    // is written by one statement.  The value must belong to this
    // reference's code constructor.  A constant takes the reference's type
    // (a dynamic matrix gets a one-element value of its type).
    void operator=(Ublk_Value_Impl const& value) const;
    void operator=(Ublk_Reference_Impl const& other) const;
    void operator=(Ublk_Constant_Impl const& constant) const;

    // r op= x is r = r op x, the result converted back to r's type.
#define KIV_COMPOUND_ASSIGNMENT(op)                             \
    void operator op(Ublk_Value_Impl const& value) const;       \
    void operator op(Ublk_Constant_Impl const& constant) const;
    KIV_COMPOUND_ASSIGNMENT(+=)
    KIV_COMPOUND_ASSIGNMENT(-=)
    KIV_COMPOUND_ASSIGNMENT(*=)
    KIV_COMPOUND_ASSIGNMENT(/=)
    KIV_COMPOUND_ASSIGNMENT(%=)
    KIV_COMPOUND_ASSIGNMENT(>>=)
    KIV_COMPOUND_ASSIGNMENT(<<=)
    KIV_COMPOUND_ASSIGNMENT(&=)
    KIV_COMPOUND_ASSIGNMENT(|=)
    KIV_COMPOUND_ASSIGNMENT(^=)
#undef KIV_COMPOUND_ASSIGNMENT

    // Prefix forms add or subtract the int 1 in one statement.  Postfix
    // forms first copy the contents into a new local "prev" and yield the
    // value read from it.
    void operator++() const;
    void operator--() const;
    Ublk_Value_Impl operator++(int) const;
    Ublk_Value_Impl operator--(int) const;

    // A reference to an element; a non-matrix reference is returned itself,
    // the indices unused (a pointer is refused).  Every index must belong to
    // this reference's code constructor.
    Ublk_Reference_Impl subscript(Ublk_Value_Impl const* const* indices, unsigned int count) const;
    Ublk_Reference_Impl operator[](Ublk_Value_Impl::Index const& i) const;
    Ublk_Reference_Impl operator()(Ublk_Value_Impl::Index const& i) const;
    Ublk_Reference_Impl operator()(Ublk_Value_Impl::Index const& i, Ublk_Value_Impl::Index const& j) const;
    Ublk_Reference_Impl operator()(Ublk_Value_Impl::Index const& i, Ublk_Value_Impl::Index const& j,
                                   Ublk_Value_Impl::Index const& k) const;

    // A reference to a field of a structure, by a dotted path or by a path
    // resolved before for this reference's type.
    Ublk_Reference_Impl field(char const* name) const;
    Ublk_Reference_Impl field(Ublk_FieldAccessProxy_Impl const& aField) const;

    // The value operations of the same name on the contents.
    Ublk_Value_Impl real() const;
    Ublk_Value_Impl imag() const;
    Ublk_Value_Impl dynamicSize() const;
    Ublk_Value_Impl dynamicWidth() const;

    // Writes the run-time size of a dynamic matrix: one entry per dimension.
    void setDynamicSize(Ublk_Value_Impl const& newSize) const;

private:
    friend class Ublk_Value_Impl;
    // A new expression that reads the location.
    CG::Expr* derefE() const;
    // A value checked and converted for this place; nothing is appended.
    Ublk_Value_Impl converted(Ublk_Value_Impl const& newValue) const;
    // Appends the assignment of a converted value.
    void write(Ublk_Value_Impl const& convertedValue) const;
    void assign(Ublk_Value_Impl const& newValue) const;
    // x++ and x--: the contents copied into a new local "prev", then
    // stepped, then read from prev.
    Ublk_Value_Impl postStep(Ublk_Value_Impl const& stepped) const;

    Ublk_CodeCtor_Impl* fCodeCtor;
    Ublk_Value_Impl fAddress;
};

// The same storage with type's shape: statically, or with a run-time size.
// A scalar location is first seen as a matrix of ones (see
// viewScalarAsMatrix); a matrix of one element as a scalar is its element 0.
KIV_API Ublk_Reference_Impl reshape(Ublk_Type_Impl const& type, Ublk_Reference_Impl const& reference);
KIV_API Ublk_Reference_Impl reshape(Ublk_Type_Impl const& type, Ublk_Value_Impl const& size,
                                    Ublk_Reference_Impl const& reference);
// A scalar location seen as a static matrix type whose dimensions are all 1.
KIV_API Ublk_Reference_Impl viewScalarAsMatrix(Ublk_Type_Impl const& destinationType,
                                               Ublk_Reference_Impl const& scalarRef);
// The location a pointer value points to.
KIV_API Ublk_Reference_Impl operator*(Ublk_Value_Impl const& pointer);
KIV_API Ublk_Value_Impl addressOf(Ublk_Reference_Impl const& reference);

}  // namespace KIV
