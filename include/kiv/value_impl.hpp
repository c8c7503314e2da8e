// A value: an rvalue of the code being built, one IR expression with the
// code constructor it was built for.  Copies share one representation; the
// first consumer receives the expression itself, later ones a clone, so the
// expression enters the IR exactly once.
#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "kiv/handle_cache.hpp"
#include "kiv/codeconstructor_impl.hpp"
#include "kiv/constant_impl.hpp"
#include "kiv/operators.hpp"
#include "kiv/type_impl.hpp"

namespace KIV {

class Ublk_Reference_Impl;
class Ublk_FieldAccessProxy_Impl;

class KIV_API Ublk_Value_Impl {
public:
    KIV_CACHED_ALLOCATION(Ublk_Value_Impl)

public:
    struct SharedRepresentation {
        Ublk_CodeCtor_Impl* codeCtor;
        CG::Expr* expr;
        bool used;
    };

    class Index;

    // Literals of type.  The literal is made a constant of its own data
    // type, then converted to type's scalar type (round to nearest,
    // saturate) and expanded to type's shape.  A non-null name declares the
    // constant in the code constructor's scope.
    Ublk_Value_Impl(Ublk_Type_Impl const& type, signed char v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, char v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, unsigned char v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, short v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, unsigned short v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, int v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, unsigned int v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, long v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, unsigned long v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, long long v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, unsigned long long v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, float v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, double v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, bool v, char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, Ublk_Constant_Impl const& constant, char const* name);
    // A matrix constant of count elements, element i being the i-th in the
    // IR's linear order.  A non-matrix type gives a vector of that type.
    Ublk_Value_Impl(Ublk_Type_Impl const& type, Ublk_Constant_Impl const* const* constants, unsigned int count,
                    char const* name);
    Ublk_Value_Impl(Ublk_Type_Impl const& type, std::vector<Ublk_Constant_Impl> const& constants, char const* name);
    // A string constant.
    Ublk_Value_Impl(char const* text, char const* name);
    // A constant of type's data type read from bytes in its compact layout,
    // neither converted nor expanded.
    static Ublk_Value_Impl fromFxpValue(Ublk_Type_Impl const& type, void const* bytes, char const* name);

    // The new value from an expression, for the active code constructor;
    // the expression is typed at once.
    explicit Ublk_Value_Impl(CG::Expr* e);
    static Ublk_Value_Impl fromCGExpr(CG::Expr* e) { return Ublk_Value_Impl(e); }
    // The same for a given code constructor (the reading value of a
    // reference belongs to the reference's code constructor).
    Ublk_Value_Impl(Ublk_CodeCtor_Impl* codeCtor, CG::Expr* e);
    // The current contents of a reference: a fresh read of its location,
    // for the reference's code constructor whichever one is active.
    explicit Ublk_Value_Impl(Ublk_Reference_Impl const& reference);

    Ublk_Value_Impl(Ublk_Value_Impl const&) = default;
    Ublk_Value_Impl& operator=(Ublk_Value_Impl const&) = default;
    // a temporary hands its representation over without touching the count
    Ublk_Value_Impl(Ublk_Value_Impl&&) noexcept = default;
    Ublk_Value_Impl& operator=(Ublk_Value_Impl&&) noexcept = default;
    ~Ublk_Value_Impl() = default;

    // The expression for one consumer: itself the first time, a clone after.
    CG::Expr* getExpr() const {
        SharedRepresentation& r = rep();
        if (r.used) return cloneExpr();
        r.used = true;
        return r.expr;
    }
    // The expression for a caller that takes it away; the handle is empty
    // afterwards and may only be destroyed.  The expression itself when this
    // handle is the only holder, a clone otherwise.
    CG::Expr* releaseCGExpr();
    bool isReleased() const { return !fRep; }
    // The variable the value reads (*x of a variable x), or null.
    CG::Var* var() const;
    Ublk_Type_Impl type() const;
    Ublk_CodeCtor_Impl* getCodeCtor() const { return rep().codeCtor; }
    // This value, or one of codeCtor holding its expression: for values a
    // code constructor makes for itself while another one is active.
    Ublk_Value_Impl boundTo(Ublk_CodeCtor_Impl* codeCtor) const;
    CG::FixptConstructionFacade* facade() const { return rep().codeCtor->facade(); }
    CodeConstructor* getOuterCodeCtor() const { return rep().codeCtor->getOuter(); }

    // Element access; a non-matrix value is returned itself, the indices
    // unused.  Every index must belong to this value's code constructor.
    Ublk_Value_Impl subscript(Ublk_Value_Impl const* const* indices, unsigned int count) const;
    Ublk_Value_Impl operator[](Index const& i) const;
    Ublk_Value_Impl operator()(Index const& i) const;
    Ublk_Value_Impl operator()(Index const& i, Index const& j) const;
    Ublk_Value_Impl operator()(Index const& i, Index const& j, Index const& k) const;

    // A field of a structure value by a dotted path (state.filter.gain), or
    // by a path resolved before; the proxy must be one for this value's
    // type.
    Ublk_Value_Impl field(char const* name) const;
    Ublk_Value_Impl field(Ublk_FieldAccessProxy_Impl const& aField) const;

    // The real part (the value itself when it is real) and the imaginary
    // part (a zero of the value's shape when it is real).
    Ublk_Value_Impl real() const;
    Ublk_Value_Impl imag() const;
    // The run-time dimensions (the static size unless the type is a dynamic
    // matrix) and the run-time number of elements.
    Ublk_Value_Impl dynamicSize() const;
    Ublk_Value_Impl dynamicWidth() const;

    // A scalar value as a value of a matrix destination type (the scalar
    // expanded to its shape); anything else is returned itself.  A dynamic
    // destination gets a singleton static matrix, and only when allowed.
    Ublk_Value_Impl expandScalarTo(Ublk_Type_Impl const& destinationType, bool allowScalarToDynamicExpansion) const;
    // A scalar filled into a dynamic matrix of the run-time size given;
    // anything else, or a non-matrix destination, gives the scalar itself.
    static Ublk_Value_Impl dynamicFill(Ublk_Type_Impl const& destinationType, Ublk_Value_Impl const& size,
                                       Ublk_Value_Impl const& scalar);

private:
    Ublk_Value_Impl(Ublk_Type_Impl const& type, void const* bytes, char const* name);
    // A constant of type from a data value: converted, then expanded.
    static Ublk_Value_Impl fromDataValue(Ublk_Type_Impl const& type, FXP::DataValue const& value, char const* name);
    static Ublk_Value_Impl complexConstant(Ublk_Type_Impl const& type, FXP::DataValue const& re,
                                           FXP::DataValue const& im, char const* name);
    static Ublk_Value_Impl matrixConstant(Ublk_Type_Impl const& type, Ublk_Constant_Impl const* const* constants,
                                          unsigned int count, char const* name);
    static Ublk_Value_Impl matrixConstant(Ublk_Type_Impl const& type, std::vector<Ublk_Constant_Impl> const& constants,
                                          char const* name);
    static Ublk_Value_Impl fixedPointConstant(Ublk_Type_Impl const& type, void const* bytes, char const* name);

    // Whether the sum or difference (op ADD or MINUS) of an a and a b,
    // computed in intermediate by this value's node, could need saturation:
    // false only when intermediate holds every such sum.  A type without
    // fixed-point properties could always saturate.
    bool couldSaturationOccur(CG::OP op, Ublk_Type_Impl const& a, Ublk_Type_Impl const& b,
                              Ublk_Type_Impl const& intermediate) const;
    // The operators that change the node they have just built.
    friend Ublk_Value_Impl applyArithmeticOp(CG::OP op, Ublk_Value_Impl const& a, Ublk_Value_Impl const& b,
                                             Ublk_Type_Impl const& intermediate, Ublk_Type_Impl const& result);
    friend Ublk_Value_Impl conditionalExpression(Ublk_Value_Impl const& condition, Ublk_Value_Impl const& a,
                                                 Ublk_Value_Impl const& b);
    // A reference looks at the kind of its address expression.
    friend class Ublk_Reference_Impl;
    // An operator's literal operand looks at the type of the other.
    friend CG::Expr* scalarLiteralFor(Ublk_Value_Impl const& v, Ublk_Constant_Impl const& c,
                                      Ublk_CodeCtor_Impl*& owner);

    // Refuses, as a check of source, a subscript of a matrix type that
    // would reach outside the matrix: more indices than dimensions, or a
    // constant index outside a static dimension (a single index counts the
    // elements, when their number is static).  Run-time indices and
    // variable or symbolic dimensions are the generated code's to check.
    static void checkSubscript(char const* source, Ublk_Type_Impl const& matrix,
                               Ublk_Value_Impl const* const* indices, unsigned int count);

    SharedRepresentation& rep() const {
        if (!fRep) refuseReleased();
        return *fRep;
    }
    [[noreturn]] static void refuseReleased();
    // A clone of the expression, for a consumer after the first.
    CG::Expr* cloneExpr() const;
    // The expression itself, not handed out: for looking at, never for
    // putting into the IR.
    CG::Expr* getRawExpr() const { return rep().expr; }

    boost::shared_ptr<SharedRepresentation> fRep;
};

// An index of a subscript: a value, or a constant that becomes a value of
// the IR index type.  Both convert implicitly, so that every mix of values
// and constants reaches one operator.
class KIV_API Ublk_Value_Impl::Index {
public:
    Index(Ublk_Value_Impl const& v) : fValue(v) {}
    Index(Ublk_Constant_Impl const& c);
    Ublk_Value_Impl const& value() const { return fValue; }

private:
    Ublk_Value_Impl fValue;
};

}  // namespace KIV
