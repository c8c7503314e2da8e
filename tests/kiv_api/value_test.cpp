// Values: the shared representation, constants of every kind of type,
// matrix literals, raw fixed-point bytes, strings, scalar expansion,
// subscripts, real and imaginary parts, run-time sizes, the sizes of types
// as values, and the C entries.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/error_reporting.hpp"
#include "kiv_api/value_fixture.hpp"
#include "platform/cg_facade.hpp"
#include "ublk/ublk.h"

namespace {

using namespace valuetest;

// The file text carried by a Failure raised in the value code. Tests compare it along with the
// message, because a refusal from the type code carries a different text, as the test of type
// sizes shows with kiv_api\\type_impl. The doubled backslash is an escape for one character.
std::string const kSrc = "kiv_api\\value_impl";

// The helpers work only between SetUp and TearDown. Making a value needs an active code
// constructor, and the fixture activates cc in SetUp. The code constructor cc and the helper f()
// share the host's facade, so expressions built by hand here can be mixed with those that values
// build themselves.
class Values : public ValueFixture {
protected:
    CG::FixptConstructionFacade* f() const { return host.facade(); }
    // A value reading a new local of type t, printed as its name.
    Ublk_Value_Impl local(char const* name, Ublk_Type_Impl const& t) const {
        // The chain makes the variable, an expression naming it and a dereference that reads it.
        // The dereference is needed: var() finds a variable only through one, and a value over the
        // bare variable expression gives null. Names may repeat within a test, as the loop over
        // constant indices does with "u".
        return Ublk_Value_Impl(f()->derefE(f()->varE(f()->localV(name, t.getType()))));
    }
    // Rows come first, so matrix(e, 2, 3) prints as e[2x3], and a subscript on it takes the row
    // index before the column index. Both sizes are fixed, which makes constant indices into it
    // checkable.
    Ublk_Type_Impl matrix(Ublk_Type_Impl const& e, unsigned rows, unsigned cols) const {
        return KIV::matrixOf(e, rows, cols, FIXED_DIMS_MODE);
    }
    // 4-by-<=5 doubles: the second dimension varies at run time
    Ublk_Type_Impl dynamic() const {
        // dims and modes run in parallel: 4 is fixed, while 5 is the upper bound of a size known
        // at run time. The 20 in d is the element count at that bound, 4 * 5, and must follow any
        // change to dims. The type prints as double[4x<=5].
        int32_t dims[] = {4, 5};
        DimensionsMode_T modes[] = {FIXED_DIMS_MODE, VARIABLE_DIMS_MODE};
        DimsInfo_tag d{20, 2, dims, nullptr};
        return KIV::matrixOf(dbl(), d, modes);
    }
    CG::Scope* blockScope() const { return host.fcn()->fcnScope(); }
    // Returns null when the scope holds no such name. Tests rely on both results: a symbol shows
    // that a named constant was declared, and null shows that a refused or unnamed one left
    // nothing behind.
    CG::Symbol* declared(CG::Scope* s, char const* name) const {
        return s->lookupLocal(cg_string_create(host.ctx(), name));
    }
};

// ---------------------------------------------------------------- representation

TEST_F(Values, TheFirstConsumerGetsTheExpressionLaterOnesClones) {
    // The test keeps the raw pointer e so that it can tell the expression itself from a clone,
    // which prints the same. Comparing printed text alone would not separate the two.
    CG::Expr* e = f()->sint32E(5);
    Ublk_Value_Impl v(e);
    // The copy must be made before the first getExpr so that the test can show the shared state:
    // the use through before is seen by v, although v itself has not yet handed anything out.
    Ublk_Value_Impl before = v;  // a copy shares the representation
    EXPECT_EQ(v.getCodeCtor(), &cc);
    EXPECT_EQ(v.facade(), f());

    // both operands of a sum: the first is the expression, the second a clone
    CG::Expr* a = before.getExpr();
    // This is the second use of one representation, so it yields a clone. Both operands of the sum
    // then are separate nodes, with e at input 0 and another node at input 1, although both print
    // as 5.
    CG::Expr* b = v.getExpr();
    CG::Expr* sum = f()->binaryE(CG::OP::ADD, a, b, f()->sint32T());
    EXPECT_EQ(sum->inData(0), e);
    EXPECT_NE(sum->inData(1), e);
    EXPECT_EQ(CG::printExpr(sum), "5 + 5");
    // The temporary is a third handle on the same representation, made after the expression was
    // used. It gets a clone too, so the used state belongs to the representation and not to the
    // handle.
    CG::Expr* later = Ublk_Value_Impl(v).getExpr();
    EXPECT_NE(later, e);
    EXPECT_EQ(CG::Node::outData(later), nullptr) << "a clone is free for its consumer";
}

// Release has two conditions for handing out the expression itself: the handle is the last holder,
// and the expression has not been used yet. The three parts below cover both conditions met, a
// second holder, and an earlier use.
TEST_F(Values, ReleaseHandsOutTheExpressionOnlyToTheLastHolder) {
    CG::Expr* e = f()->sint32E(1);
    Ublk_Value_Impl only(e);
    EXPECT_EQ(only.releaseCGExpr(), e);
    EXPECT_TRUE(only.isReleased());
    // After a release the handle is spent even though the object still exists. Asking it for an
    // expression is a reported failure and not a null result, unlike a second release through the
    // C entry, which returns null.
    Failure used = failureOf([&] { only.getExpr(); });
    EXPECT_EQ(used.message, "The value has been released.");
    EXPECT_EQ(used.file, kSrc);

    CG::Expr* g = f()->sint32E(2);
    Ublk_Value_Impl shared(g);
    Ublk_Value_Impl copy = shared;
    // Here copy still holds the representation, so shared gets a clone. Releasing it does not
    // count as a use of g: the first getExpr of copy below still returns g itself.
    CG::Expr* clone = shared.releaseCGExpr();
    EXPECT_NE(clone, g);
    EXPECT_EQ(CG::printExpr(clone), "2");
    EXPECT_TRUE(shared.isReleased());
    EXPECT_EQ(copy.getExpr(), g) << "the copy still hands out the expression itself";

    // the last holder of a used expression gets a clone
    Ublk_Value_Impl last(f()->sint32E(3));
    // The use comes before the release. The handle is the only holder, but its expression already
    // went to a consumer, and handing it out again would give one node to two of them.
    CG::Expr* first = last.getExpr();
    EXPECT_NE(last.releaseCGExpr(), first);
}

TEST_F(Values, TypeVarAndTheOwnersOfAValue) {
    CG::Var* u1 = host.fcn()->input(0);
    // var() recognises one form only: a dereference directly over a variable expression. The two
    // checks after it each break one half of that form, first by leaving out the dereference, then
    // by dereferencing a constant.
    Ublk_Value_Impl read(f()->unaryE(CG::OP::DEREF, f()->varE(u1), u1->type()));
    EXPECT_EQ(read.var(), u1);
    EXPECT_EQ(Ublk_Value_Impl(f()->varE(u1)).var(), nullptr) << "no dereference";
    EXPECT_EQ(Ublk_Value_Impl(f()->unaryE(CG::OP::DEREF, f()->sint32E(0), u1->type())).var(), nullptr);
    EXPECT_EQ(typeName(read), "double");

    // a new expression is typed at once by the code constructor's facade
    struct Int16Checker : CG::TypeChecker {
        // This checker answers with t for whatever expression it is asked about. A member of a
        // local class cannot use the test's this pointer or its local variables, so the type is
        // stored in t from outside before the facade is used.
        CG::Type* t = nullptr;
        CG::Type* expectedType(CG::Expr*) override { return t; }
    } checker;
    checker.t = builtin(CG::CG_INT16);
    CG::FixptConstructionFacade typing(host.fcn(), &checker, nullptr);
    testhost::HostCodeCtor typed{&typing};
    {
        // For this block typed takes over from cc, and the value made inside remembers typed. The
        // transpose is created with a null type, so the int16 that the value reports can only come
        // from the checker behind the typing facade.
        KIV::CodeCtorActivator on(&typed);
        Ublk_Value_Impl v(typing.unaryE(CG::OP::TRANSPOSE, typing.sint32E(0), nullptr));
        EXPECT_EQ(v.type().getType(), builtin(CG::CG_INT16));
        EXPECT_EQ(v.getCodeCtor(), &typed);
    }

    // The address of an int serves as a distinct pointer value that is only compared here. Note
    // the order: read was made before setOuter, so the outer code constructor is looked up through
    // cc at the time of the call and not stored in the value when it is made.
    int outer = 0;
    cc.setOuter(reinterpret_cast<KIV::CodeConstructor*>(&outer));
    EXPECT_EQ(read.getOuterCodeCtor(), reinterpret_cast<KIV::CodeConstructor*>(&outer));

    // With no activator left, a value made from an expression alone is refused. The second check
    // names &cc explicitly, so it gets past the need for an active one and fails on the null
    // expression instead. TearDown resets the optional again, which does nothing when it is empty.
    active.reset();
    EXPECT_EQ(failureOf([&] { Ublk_Value_Impl v(f()->sint32E(1)); }).message, "No code constructor is active.");
    EXPECT_EQ(failureOf([&] { Ublk_Value_Impl v(&cc, nullptr); }).message,
              "A value cannot be made from a null expression.");
}

// ---------------------------------------------------------------- constants

TEST_F(Values, LiteralsOfEveryCTypeBecomeConstantsOfTheType) {
    // The suffixes and casts in the table choose the constructor overload, so removing one tests a
    // different overload. The plain char '\x80' is expected as -128, read as signed, while the
    // unsigned char 201 keeps its value. 1ULL << 63 must come out positive, near 9.22e18, which a
    // detour through a signed 64-bit integer would turn negative.
    Ublk_Type_Impl d = dbl();
    struct {
        Ublk_Value_Impl v;
        char const* printed;
    } const cases[] = {
        {Ublk_Value_Impl(d, static_cast<signed char>(-4), nullptr), "-4.0"},
        {Ublk_Value_Impl(d, '\x80', nullptr), "-128.0"},
        {Ublk_Value_Impl(d, static_cast<unsigned char>(201), nullptr), "201.0"},
        {Ublk_Value_Impl(d, static_cast<short>(-7), nullptr), "-7.0"},
        {Ublk_Value_Impl(d, static_cast<unsigned short>(7), nullptr), "7.0"},
        {Ublk_Value_Impl(d, 2, nullptr), "2.0"},
        {Ublk_Value_Impl(d, 3u, nullptr), "3.0"},
        {Ublk_Value_Impl(d, -5L, nullptr), "-5.0"},
        {Ublk_Value_Impl(d, 5UL, nullptr), "5.0"},
        {Ublk_Value_Impl(d, 1LL << 40, nullptr), "1099511627776.0"},
        {Ublk_Value_Impl(d, 1ULL << 63, nullptr), "9.223372036854776e+18"},
        {Ublk_Value_Impl(d, 0.5f, nullptr), "0.5"},
        {Ublk_Value_Impl(d, 2.0, nullptr), "2.0"},
        {Ublk_Value_Impl(d, true, nullptr), "1.0"},
        {Ublk_Value_Impl(d, Ublk_Constant_Impl(-1.5), nullptr), "-1.5"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(typeName(c.v), "double") << c.printed;
        EXPECT_EQ(c.v.getCodeCtor(), &cc);
        // The cast requires the literal to be converted to double when the value is made: the
        // expression is a constant of the target type, not a conversion wrapped around a constant
        // of the C type.
        CG::ConstExpr* k = CG::ConstExpr::cast(c.v.getExpr());
        ASSERT_NE(k, nullptr) << c.printed;
        EXPECT_EQ(CG::printExpr(k), c.printed);
        EXPECT_EQ(k->constant()->predicate().first, 1u);
        EXPECT_EQ(k->constant()->predicate().second, 0u);
    }
}

// The value is built with the renamed type int_T, yet its expression has the int32 type
// underneath. Code that compares the expression's type with the type passed in therefore sees a
// difference for renamed scalars.
TEST_F(Values, ALiteralOfARenamedScalarIsAConstantOfTheTypeItRenames) {
    CG::Type* intT = cg_type_renamed_create(host.ctx(), "int_T", nullptr, builtin(CG::CG_INT32));
    Ublk_Value_Impl v(Ublk_Type_Impl(intT), 7, nullptr);
    CG::Expr* e = v.getExpr();
    EXPECT_EQ(CG::printExpr(e), "7");
    EXPECT_EQ(e->type(), builtin(CG::CG_INT32));
}

TEST_F(Values, ANamedConstantIsDeclaredInTheBlocksScopeAnUnnamedOneNowhere) {
    // With a name, the constant becomes a symbol of the block's function scope and the value
    // prints as that name. The number is then found only through the symbol, which is why the test
    // reads 2.0 from the constant and not from the printed text.
    Ublk_Value_Impl named(dbl(), 2.0, "K");
    EXPECT_EQ(print(named), "K");
    CG::Symbol* k = declared(blockScope(), "K");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(CG::QuasiNumericConst::cast(k->constant())->doubleValue(), 2.0);

    Ublk_Value_Impl unnamed(dbl(), 3.0, nullptr);
    // Without a name the constant has neither name nor scope, and its expression refers to it
    // directly. Such a constant prints as its number instead of a name.
    CG::ConstExpr* u = CG::ConstExpr::cast(unnamed.getExpr());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->constant()->name(), nullptr);
    EXPECT_EQ(u->constant()->scope(), nullptr);
    EXPECT_EQ(declared(blockScope(), ""), nullptr);
    EXPECT_EQ(declared(host.module(), ""), nullptr);

    Ublk_Value_Impl text("hello", "GREETING");
    EXPECT_EQ(print(text), "GREETING");
    CG::Symbol* g = declared(blockScope(), "GREETING");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(CG::printConst(g->constant()), "GREETING");
}

TEST_F(Values, ConstantsOfStructuresPointersAndEnumerations) {
    // Structures and pointers accept one literal, zero, whatever C type it comes in: the int 0
    // gives {0} and the double 0.0 gives NULL. The pointer to double is tested separately because
    // its target is numeric, and a conversion to that target would produce 0.0 instead of NULL.
    Ublk_Type_Impl s = structure();
    Ublk_Value_Impl zero(s, 0, nullptr);
    EXPECT_EQ(print(zero), "{0}");
    EXPECT_EQ(typeName(zero), "S");
    Ublk_Type_Impl p = KIV::pointerTo(s);
    Ublk_Value_Impl null(p, 0.0, nullptr);
    EXPECT_EQ(print(null), "NULL");
    EXPECT_EQ(typeName(null), "S*");
    Ublk_Type_Impl pd = KIV::pointerTo(dbl());
    Ublk_Value_Impl nullDouble(pd, 0, nullptr);
    EXPECT_EQ(print(nullDouble), "NULL") << "a pointer to a number is no number";
    EXPECT_EQ(typeName(nullDouble), "double*");

    // An enumeration literal is matched by value after rounding. 3.6 becomes 4, which both WARM
    // and HOT have, and WARM is chosen. 2 lies between the elements and is refused further down
    // instead of being moved to a neighbour.
    Ublk_Type_Impl c = color();
    EXPECT_EQ(print(Ublk_Value_Impl(c, 1, nullptr)), "RED");
    EXPECT_EQ(print(Ublk_Value_Impl(c, 4, nullptr)), "WARM") << "the lower of two equal elements";
    EXPECT_EQ(print(Ublk_Value_Impl(c, 3.6, nullptr)), "WARM") << "read as the nearest integer";

    // Each entry delays its construction in a callable, so the failure happens inside failureOf in
    // the loop and not while the table is built. The callables capture s, p, pd and c by
    // reference, so those must stay alive until the loop ends.
    struct {
        char const* what;
        std::function<void()> make;
        char const* message;
    } const refused[] = {
        {"non-zero structure", [&] { Ublk_Value_Impl(s, 1, nullptr); }, "cannot create non-zero structure value"},
        {"non-null pointer", [&] { Ublk_Value_Impl(p, 0.25, nullptr); },
         "cannot create non-NULL literal pointer value"},
        {"non-null pointer to a number", [&] { Ublk_Value_Impl(pd, 1, nullptr); },
         "cannot create non-NULL literal pointer value"},
        {"raw bytes for a pointer", [&] { Ublk_Value_Impl::fromFxpValue(pd, &pd, nullptr); }, "success"},
        {"no element", [&] { Ublk_Value_Impl(c, 2, nullptr); }, "Value does not exist in enumerated type."},
        {"string type", [&] { Ublk_Value_Impl(Ublk_Type_Impl::stringType(), 0, nullptr); },
         "Constructing a Value of this type is not supported."},
        {"char type", [&] { Ublk_Value_Impl(type(CG::CG_CHAR), 65, nullptr); },
         "Constructing a Value of this type is not supported."},
        {"dynamic matrix", [&] { Ublk_Value_Impl(dynamic(), 0, nullptr); },
         "allowScalarToDynamicExpansion || !destinationType.isDynamicMatrix()"},
        // refused before its constant is made, so the name stays free
        {"named, dynamic matrix", [&] { Ublk_Value_Impl(dynamic(), 1.5, "lit"); },
         "allowScalarToDynamicExpansion || !destinationType.isDynamicMatrix()"},
        {"named, complex dynamic matrix", [&] { Ublk_Value_Impl(KIV::complex(dynamic()), 1.5, "lit"); },
         "allowScalarToDynamicExpansion || !destinationType.isDynamicMatrix()"},
    };
    for (auto const& r : refused) {
        Failure fl = failureOf(r.make);
        EXPECT_EQ(fl.message, r.message) << r.what;
        EXPECT_EQ(fl.file, kSrc) << r.what;
    }
    EXPECT_EQ(declared(blockScope(), "lit"), nullptr);
}

TEST_F(Values, ComplexConstantsTakeAZeroImaginaryPart) {
    Ublk_Value_Impl z(KIV::complex(dbl()), 2.5, nullptr);
    EXPECT_EQ(print(z), "complex(2.5, 0.0)");
    EXPECT_EQ(typeName(z), "complex<double>");
    // The real part is converted to the element type before the complex constant is formed: 300
    // does not fit int8 and saturates at 127. The zero imaginary part takes the same type and so
    // prints as 0, not 0.0.
    Ublk_Value_Impl sat(KIV::complex(type(CG::CG_INT8)), 300, nullptr);
    EXPECT_EQ(print(sat), "complex(127, 0)");
    // The name goes to the complex scalar, not to the matrix. The expansion to 2x1 is applied to
    // the constant Z afterwards, so the matrix value itself prints as matrixExpand(Z) and has no
    // symbol of its own.
    Ublk_Value_Impl m(matrix(KIV::complex(type(CG::CG_SINGLE)), 2, 1), 1.5, "Z");
    EXPECT_EQ(print(m), "matrixExpand(Z)");
    EXPECT_EQ(typeName(m), "complex<single>[2x1]");
    ASSERT_NE(declared(blockScope(), "Z"), nullptr);
    EXPECT_EQ(CG::printConst(declared(blockScope(), "Z")->constant()), "Z");
}

TEST_F(Values, ALiteralForAMatrixTypeIsTheScalarExpandedToItsShape) {
    Ublk_Value_Impl v(matrix(dbl(), 3, 1), 2.0, nullptr);
    // The expression is taken once and kept in e, because its parts are examined several times.
    // The matrix type sits on the expansion node, while the input stays a scalar double constant.
    CG::Expr* e = v.getExpr();
    EXPECT_EQ(e->op(), CG::OP::MATRIX_EXPAND);
    EXPECT_STREQ(e->type()->name(), "double[3x1]");
    ASSERT_NE(CG::ConstExpr::cast(e->inData(0)), nullptr);
    EXPECT_EQ(CG::printExpr(e->inData(0)), "2.0");
    EXPECT_EQ(e->inData(0)->type(), builtin(CG::CG_DOUBLE));

    // Conversion comes before expansion: 300 saturates to the int8 value 127 once, and that
    // constant is then spread over both elements. The unsized vector below gives no element count,
    // and its literal ends up with one element.
    Ublk_Value_Impl sat(matrix(type(CG::CG_INT8), 1, 2), 300, nullptr);
    EXPECT_EQ(print(sat), "matrixExpand(127)");
    EXPECT_EQ(typeName(sat), "int8[1x2]");
    Ublk_Value_Impl unsized(KIV::unsizedVectorOf(dbl()), 1, nullptr);
    EXPECT_EQ(print(unsized), "matrixExpand(1.0)");
    EXPECT_EQ(typeName(unsized), "double[1]");
}

TEST_F(Values, ScalarExpansion) {
    Ublk_Value_Impl scalar(dbl(), 4.0, nullptr);
    // The destination is 4x<=5. The fixed size 4 is kept and the varying one becomes 1, so the
    // result has the static type double[4x1], not the type asked for. The second argument permits
    // this; with false the same call is refused below.
    Ublk_Value_Impl single = scalar.expandScalarTo(dynamic(), true);
    EXPECT_EQ(typeName(single), "double[4x1]") << "1 where the size varies";
    EXPECT_EQ(print(single), "matrixExpand(4.0)");

    Ublk_Value_Impl s2(dbl(), 5.0, nullptr);
    EXPECT_EQ(failureOf([&] { s2.expandScalarTo(dynamic(), false); }).message,
              "allowScalarToDynamicExpansion || !destinationType.isDynamicMatrix()");
    // nothing to do: a non-matrix destination, a value that is a matrix
    CG::Expr* e = f()->sint32E(1);
    // expandScalarTo returns the value unchanged when there is nothing to expand, without
    // comparing types or shapes: an int32 stays int32 for a double destination, and a 2x2 matrix
    // stays 2x2 for a 3x3 one. A caller that needs matching shapes must check them separately.
    Ublk_Value_Impl same = Ublk_Value_Impl(e).expandScalarTo(dbl(), true);
    EXPECT_EQ(same.getExpr(), e);
    Ublk_Value_Impl m = local("m", matrix(dbl(), 2, 2));
    EXPECT_EQ(print(m.expandScalarTo(matrix(dbl(), 3, 3), true)), "m");
}

TEST_F(Values, MatrixLiterals) {
    // The four constants exercise conversion to int8 element by element: 2.5 rounds to 3, 300
    // saturates at 127, and 1 and -3 fit as they are. The same array is reused below as doubles,
    // where 2.5 and 300 survive unchanged.
    std::vector<Ublk_Constant_Impl> four = {Ublk_Constant_Impl(1), Ublk_Constant_Impl(2.5), Ublk_Constant_Impl(-3),
                                            Ublk_Constant_Impl(300)};
    Ublk_Value_Impl v(type(CG::CG_INT8), four, nullptr);
    EXPECT_EQ(typeName(v), "int8[4]") << "a non-matrix type gives a vector";
    EXPECT_EQ(print(v), "{1, 3, -3, 127}");

    // This overload takes pointers to constants and a count. The array must hold at least that
    // many entries, and one constant may appear more than once, as warm does in the enumeration
    // literal below.
    Ublk_Constant_Impl const* p[] = {&four[0], &four[1], &four[2], &four[3]};
    Ublk_Value_Impl m(matrix(dbl(), 2, 2), p, 4, "M");
    EXPECT_EQ(print(m), "M");
    EXPECT_EQ(typeName(m), "double[2x2]");
    ASSERT_NE(declared(blockScope(), "M"), nullptr);
    auto* k = CG::StaticMatrixConst::cast(declared(blockScope(), "M")->constant());
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->numElements(), 4u);
    // Comparing element i with constant i fixes the order: constants are stored in the linear
    // order in which they are given, with no rearrangement into rows and columns.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(k->elementDoubleValue(i), four[i].getFXPDataValue().toDouble()) << "linear order, element " << i;

    Ublk_Constant_Impl const red(1), warm(4);
    Ublk_Constant_Impl const* e[] = {&warm, &red, &warm};
    EXPECT_EQ(print(Ublk_Value_Impl(color(), e, 3, nullptr)), "{WARM, RED, WARM}");
    Ublk_Value_Impl empty(type(CG::CG_INT32), std::vector<Ublk_Constant_Impl>{}, nullptr);
    EXPECT_EQ(typeName(empty), "int32[0]");
    EXPECT_EQ(print(empty), "{}");

    Ublk_Constant_Impl const* withNull[] = {&red, nullptr};
    // The count must equal the width of the matrix type: 2-by-3 needs 6 constants and gets 4. The
    // enumeration case fails at its second constant, since 2.5 is near neither 1 nor 4. Messages
    // about a constant count from one, so the null at index 1 of withNull is reported as constant
    // 2.
    struct {
        char const* what;
        std::function<void()> make;
        char const* message;
    } const refused[] = {
        {"4 for 2-by-3", [&] { Ublk_Value_Impl(matrix(dbl(), 2, 3), p, 4, nullptr); },
         "realMatrixType.staticWidth() == numElements"},
        // 2^32 elements: the count's low 32 bits alone would pass for none
        {"none for 65536-by-65536", [&] { Ublk_Value_Impl(matrix(dbl(), 65536, 65536), p, 0, nullptr); },
         "realMatrixType.staticWidth() == numElements"},
        {"structure elements", [&] { Ublk_Value_Impl(structure(), p, 1, nullptr); },
         "Constructing a Value of this type is not supported."},
        {"pointer elements", [&] { Ublk_Value_Impl(KIV::pointerTo(dbl()), p, 1, nullptr); },
         "Constructing a Value of this type is not supported."},
        {"no enumeration element", [&] { Ublk_Value_Impl(color(), p, 2, nullptr); },
         "Value does not exist in enumerated type."},
        {"dynamic matrix", [&] { Ublk_Value_Impl(KIV::vectorOf(dbl(), 2, VARIABLE_DIMS_MODE), p, 2, nullptr); },
         "A matrix literal needs a static matrix type."},
        {"null array", [&] { Ublk_Value_Impl(dbl(), nullptr, 2, nullptr); },
         "The matrix literal has no array of constants (count 2)."},
        {"null element", [&] { Ublk_Value_Impl(dbl(), withNull, 2, nullptr); },
         "Constant 2 of the matrix literal is null."},
    };
    for (auto const& r : refused) {
        Failure fl = failureOf(r.make);
        EXPECT_EQ(fl.message, r.message) << r.what;
        EXPECT_EQ(fl.file, kSrc) << r.what;
    }
}

TEST_F(Values, FixedPointConstantsFromRawBytesAreNeitherConvertedNorExpanded) {
    // The low byte comes first, so the stored integer is 0x0028, or 40, and with 4 fraction bits
    // it stands for 40 / 16 = 2.5.
    unsigned char const bytes[] = {0x28, 0x00};  // 40 * 2^-4
    Ublk_Type_Impl fx = fixpt(16, 4);
    // A 2x2 type is passed on purpose. Unlike the literal constructors, fromFxpValue takes only
    // the element type from it and returns a scalar, so a caller who wants a matrix has to expand
    // the result.
    Ublk_Value_Impl v = Ublk_Value_Impl::fromFxpValue(matrix(fx, 2, 2), bytes, nullptr);
    EXPECT_EQ(typeName(v), "sfix16_En4");
    EXPECT_EQ(v.type().getType(), fx.getType());
    EXPECT_EQ(print(v), "2.5");

    Ublk_Value_Impl named = Ublk_Value_Impl::fromFxpValue(fx, bytes, "Q");
    EXPECT_EQ(print(named), "Q");
    ASSERT_NE(declared(blockScope(), "Q"), nullptr);

    Failure fl = failureOf([&] { Ublk_Value_Impl::fromFxpValue(structure(), bytes, nullptr); });
    EXPECT_EQ(fl.message, "success");
    EXPECT_EQ(fl.file, kSrc);
}

TEST_F(Values, QuasiNumericConstantsOfTheCodeConstructorKeepTheirDataType) {
    // Read with the low byte first this is 0xfff0, which is -16 in signed 16-bit form, and -16 /
    // 16 gives the -1.0 printed below. The constant keeps the fixed-point type of its data even
    // though the value is a whole number.
    unsigned char const bytes[] = {0xf0, 0xff};  // -16 * 2^-4
    fxpDataTypeProp const p{FXP_DT_FIXED, 1, 16, -4, 1.0, 0.0};
    FXP::DataValue d = FXP::DataValue::fromCompact(FXP::DataType(p), bytes);
    CG::QuasiNumericConst* c = cc.ublkQuasiNumericC(d, nullptr);
    EXPECT_TRUE(CG::FixptType::isa(c->type()));
    EXPECT_EQ(CG::printConst(c), "-1.0");
    EXPECT_EQ(c->scope(), nullptr);
    // The type follows the data: an int constant gives int32. Naming decides the scope as it does
    // for values, so SEVEN belongs to the block scope while the unnamed constant above has none.
    CG::QuasiNumericConst* n = cc.ublkQuasiNumericC(Ublk_Constant_Impl(7).getFXPDataValue(), "SEVEN");
    EXPECT_EQ(n->type(), builtin(CG::CG_INT32));
    EXPECT_EQ(n->int64Value(), 7);
    EXPECT_EQ(n->scope(), blockScope());
    EXPECT_EQ(n->predicate().first, 1u);
}

TEST_F(Values, StringConstants) {
    Ublk_Value_Impl s("say \"hi\"", nullptr);
    EXPECT_EQ(print(s), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(typeName(s), "string");
}

// ---------------------------------------------------------------- accessors

TEST_F(Values, Subscripts) {
    Ublk_Value_Impl m = local("m", matrix(dbl(), 2, 3));
    Ublk_Value_Impl i = local("i", Ublk_Type_Impl::sizeType());
    // The index is written as the double 2.0 but reaches the matrix as 2 of the size type.
    // Constants used as indices are converted first, so they have the same type as a run-time
    // index such as i.
    Ublk_Value_Impl e = m(i, Ublk_Constant_Impl(2.0));
    CG::Expr* x = e.getExpr();
    EXPECT_EQ(x->op(), CG::OP::MATRIX_VAL);
    EXPECT_EQ(CG::printExpr(x), "matrixVal(m, i, 2)");
    EXPECT_EQ(x->inData(2)->type(), Ublk_Type_Impl::sizeType().getType()) << "a constant index is an index value";
    EXPECT_EQ(print(m[Ublk_Constant_Impl(0)]), "matrixVal(m, 0)") << "m was used: a clone";
    // The 12 is the element count 2 * 3 * 2 and must agree with the dimensions. The cube is needed
    // because a matrix takes at most as many indices as it has dimensions.
    int32_t cubeDims[] = {2, 3, 2};
    Ublk_Value_Impl cube = local("cube", KIV::matrixOf(dbl(), DimsInfo_tag{12, 3, cubeDims, nullptr}, nullptr));
    EXPECT_EQ(print(cube(i, i, i)), "matrixVal(cube, i, i, i)");

    // a scalar is its own element, the indices unused
    CG::Expr* sx = f()->sint32E(9);
    Ublk_Value_Impl scalar(sx);
    Ublk_Value_Impl fresh = local("j", Ublk_Type_Impl::sizeType());
    Ublk_Value_Impl const* one[] = {&fresh};
    EXPECT_EQ(scalar.subscript(one, 1).getExpr(), sx);
    EXPECT_EQ(CG::Node::outData(fresh.getExpr()), nullptr);

    // an index of another code constructor is refused before anything is used
    Ublk_Value_Impl m2 = local("m2", matrix(dbl(), 2, 2));
    Ublk_Value_Impl mine = local("k", Ublk_Type_Impl::sizeType());
    // Input 0 of the dereference is the variable expression, from which the variable is recovered.
    // Building a new dereference over it gives m2copy a separate, unused representation that still
    // prints as m2.
    CG::Expr* m2x = m2.getExpr();  // the next use of m2 is a clone
    Ublk_Value_Impl m2copy(f()->derefE(f()->varE(CG::VarExpr::cast(m2x->inData(0))->var())));
    // The second code constructor shares the host's facade, so the refusal below depends on which
    // code constructor made the index, not on where its expression was built. The optional lets
    // the foreign value outlive the short activation in which it has to be made.
    testhost::HostCodeCtor other{host.facade()};
    std::optional<Ublk_Value_Impl> theirs;
    {
        KIV::CodeCtorActivator on(&other);
        theirs.emplace(Ublk_Value_Impl(f()->sint32E(0)));
    }
    // The valid index stands first and the foreign one second. A check that looked at the first
    // index alone, or that ran while the indices were being used one after another, would already
    // have touched mine before failing.
    Ublk_Value_Impl const* mixed[] = {&mine, &*theirs};
    Failure fl = failureOf([&] { m2copy.subscript(mixed, 2); });
    EXPECT_EQ(fl.message, "codeCtor == indices[i]->getCodeCtor()");
    EXPECT_EQ(fl.file, kSrc);
    EXPECT_EQ(CG::Node::outData(mine.getExpr()), nullptr);
    EXPECT_EQ(print(m2copy), "m2");

    Ublk_Value_Impl ptr = local("p", KIV::pointerTo(dbl()));
    EXPECT_EQ(failureOf([&] { ptr(Ublk_Constant_Impl(0)); }).message,
              "Accessing a matrix through a pointer to its first element is not supported.");
}

TEST_F(Values, ConstantIndicesOutsideStaticDimensionsAreRefused) {
    Ublk_Value_Impl const i = local("i", Ublk_Type_Impl::sizeType());
    using C = Ublk_Constant_Impl;
    // Indices are zero-based, but messages count index positions and dimensions from one: on 1x4
    // the second index may be 0 to 3, so 4 is reported as index 2 outside dimension 2. A single
    // index is checked against all elements, so 2x4 allows 0 to 7. The member named matrix does
    // not hide the helper, which the initialisers call outside the struct.
    struct {
        char const* what;
        Ublk_Type_Impl matrix;
        std::function<Ublk_Value_Impl(Ublk_Value_Impl const&)> element;
        char const* message;  // null: accepted
    } const cases[] = {
        {"u(0,4) on 1x4", matrix(dbl(), 1, 4), [](auto const& u) { return u(C(0), C(4)); },
         "Index 2 (value 4) is outside dimension 2 of size 4."},
        {"u(-1,0) on 1x4", matrix(dbl(), 1, 4), [](auto const& u) { return u(C(-1), C(0)); },
         "Index 1 (value -1) is outside dimension 1 of size 1."},
        {"u(0,3) on 1x4", matrix(dbl(), 1, 4), [](auto const& u) { return u(C(0), C(3)); }, nullptr},
        {"a constant value as index", matrix(dbl(), 1, 4),
         [](auto const& u) { return u(C(0), Ublk_Value_Impl(Ublk_Type_Impl::sizeType(), 7, nullptr)); },
         "Index 2 (value 7) is outside dimension 2 of size 4."},
        // one index is a linear index into all the elements
        {"u[7] on 2x4", matrix(dbl(), 2, 4), [](auto const& u) { return u[C(7)]; }, nullptr},
        {"u[8] on 2x4", matrix(dbl(), 2, 4), [](auto const& u) { return u[C(8)]; },
         "Index 1 (value 8) is outside the 8 elements of the matrix."},
        {"u(-1) on 2x4", matrix(dbl(), 2, 4), [](auto const& u) { return u(C(-1)); },
         "Index 1 (value -1) is outside the 8 elements of the matrix."},
        {"three indices on 1x4", matrix(dbl(), 1, 4), [](auto const& u) { return u(C(0), C(0), C(0)); },
         "A matrix of 2 dimensions takes at most 2 indices; 3 were given."},
        {"three run-time indices on 1x4", matrix(dbl(), 1, 4), [&](auto const& u) { return u(i, i, i); },
         "A matrix of 2 dimensions takes at most 2 indices; 3 were given."},
        // run-time indices, variable and symbolic dimensions are left alone
        {"u(0,9) on 4x<=5", dynamic(), [](auto const& u) { return u(C(0), C(9)); }, nullptr},
        {"u[99] on 4x<=5", dynamic(), [](auto const& u) { return u[C(99)]; }, nullptr},
        {"u(4,0) on 4x<=5", dynamic(), [](auto const& u) { return u(C(4), C(0)); },
         "Index 1 (value 4) is outside dimension 1 of size 4."},
        {"u(9,2) on Nx3", symbolic(), [](auto const& u) { return u(C(9), C(2)); }, nullptr},
        {"u[99] on Nx3", symbolic(), [](auto const& u) { return u[C(99)]; }, nullptr},
        {"u(0,3) on Nx3", symbolic(), [](auto const& u) { return u(C(0), C(3)); },
         "Index 2 (value 3) is outside dimension 2 of size 3."},
        {"u(i,i) on 1x4", matrix(dbl(), 1, 4), [&](auto const& u) { return u(i, i); }, nullptr},
    };
    for (auto const& c : cases) {
        // A new value for each case keeps one case's use of the matrix from affecting the next.
        // The index i is shared between cases instead, which works because later uses of it get
        // clones.
        Ublk_Value_Impl const u = local("u", c.matrix);
        if (c.message) {
            Failure const fl = failureOf([&] { c.element(u); });
            EXPECT_EQ(fl.message, c.message) << c.what;
            EXPECT_EQ(fl.file, kSrc) << c.what;
            EXPECT_EQ(CG::Node::outData(u.getExpr()), nullptr) << c.what << ": the matrix was not used";
        } else {
            // An accepted subscript must yield a real element access. This matters for cases such
            // as u(0,9) on 4x<=5, where 9 exceeds even the upper bound: varying dimensions are not
            // checked here, so the access is built as given.
            EXPECT_EQ(c.element(u).getExpr()->op(), CG::OP::MATRIX_VAL) << c.what;
        }
    }

    // through the C entries the refusal is the last error
    Ublk_Value_Impl const u = local("u", matrix(dbl(), 1, 4));
    Ublk_Constant_Impl const zero(0), four(4);
    // A C entry turns the failure into a null handle and stores its message as the last error. The
    // message has to be read before another entry fails and replaces it.
    EXPECT_FALSE(ValuePtr(Ublk_Value_op_fnCall_C_C(&u, &zero, &four)));
    EXPECT_STREQ(Ublk_getLastError(), "Index 2 (value 4) is outside dimension 2 of size 4.");
}

TEST_F(Values, RealAndImaginaryParts) {
    // real() returns the same unused expression, so its first getExpr gives rx. The zero from
    // imag() is built from the value's type and therefore prints as 0 for int32, while the double
    // matrix below gets 0.0.
    CG::Expr* rx = f()->sint32E(4);
    Ublk_Value_Impl real(rx);
    EXPECT_EQ(real.real().getExpr(), rx) << "a real value is its own real part";
    EXPECT_EQ(print(real.imag()), "0") << "a zero of its own type";

    Ublk_Value_Impl z = local("z", KIV::complex(dbl()));
    Ublk_Value_Impl re = z.real();
    EXPECT_EQ(print(re), "real(z)");
    EXPECT_EQ(typeName(re), "double");
    EXPECT_EQ(print(z.imag()), "imag(z)");

    // With static dimensions the zero imaginary part can be an expansion to the known shape
    // double[2x2], and the matrix itself does not appear in the result.
    Ublk_Value_Impl m = local("m", matrix(dbl(), 2, 2));
    Ublk_Value_Impl mi = m.imag();
    EXPECT_EQ(print(mi), "matrixExpand(0.0)");
    EXPECT_EQ(typeName(mi), "double[2x2]");

    // Here the shape is known only at run time, so the zeros are filled to matrixDims(d), and the
    // result keeps the varying type double[4x<=5]. An expansion would have fixed the second size
    // at 1, as the scalar expansion test shows.
    Ublk_Value_Impl d = local("d", dynamic());
    Ublk_Value_Impl di = d.imag();
    EXPECT_EQ(print(di), "matrixFill(0.0, matrixDims(d))");
    EXPECT_EQ(typeName(di), "double[4x<=5]");
}

TEST_F(Values, RunTimeSizes) {
    Ublk_Value_Impl d = local("d", dynamic());
    EXPECT_EQ(print(d.dynamicSize()), "matrixDims(d)");
    EXPECT_EQ(print(d.dynamicWidth()), "numel(d)");
    // The two queries treat a static matrix differently. dynamicSize folds to the constant {2, 3},
    // whereas dynamicWidth stays the expression numel(m) although the width 6 is known. Only a
    // scalar's width becomes a constant, 1, of the int type.
    Ublk_Value_Impl m = local("m", matrix(dbl(), 2, 3));
    Ublk_Value_Impl size = m.dynamicSize();
    EXPECT_EQ(print(size), "{2, 3}");
    EXPECT_EQ(typeName(size), "int32[2]");
    EXPECT_EQ(print(m.dynamicWidth()), "numel(m)");
    Ublk_Value_Impl one = Ublk_Value_Impl(dbl(), 2.0, nullptr).dynamicWidth();
    EXPECT_EQ(print(one), "1");
    EXPECT_EQ(one.type().getType(), Ublk_Type_Impl::intType().getType());
}

// ---------------------------------------------------------------- sizes of types

TEST_F(Values, TypeSizesAsValues) {
    // The result is a vector with one int32 per dimension, so a scalar gives an empty one. A named
    // size cannot be folded into a constant, and the sizes are then joined by vertcat(N, 3) at run
    // time.
    Ublk_Value_Impl s = matrix(dbl(), 2, 3).staticSize();
    EXPECT_EQ(print(s), "{2, 3}");
    EXPECT_EQ(typeName(s), "int32[2]");
    EXPECT_EQ(print(dbl().staticSize()), "{}") << "no dimensions";
    EXPECT_EQ(print(symbolic().staticSize()), "vertcat(N, 3)");
    EXPECT_EQ(failureOf([&] { symbolic(true).staticSize(); }).message,
              "The static size of a dynamic matrix with symbolic dimensions is not defined.");

    // The symbolic width is the product of the sizes: 2 * 3 folds to 6, while N * 3 stays an
    // expression. Results are of the size type, unlike the int32 elements of staticSize. A scalar
    // reports size 1 even for dimension 5, whereas a matrix refuses an index past its last
    // dimension.
    struct {
        Ublk_Value_Impl v;
        char const* printed;
    } const cases[] = {
        {dbl().symbolicWidth(), "1"},
        {matrix(dbl(), 2, 3).symbolicWidth(), "6"},
        {symbolic().symbolicWidth(), "N * 3"},
        {dbl().dimensionSymbolcSize(5), "1"},
        {symbolic().dimensionSymbolcSize(0), "N"},
        {symbolic().dimensionSymbolcSize(1), "3"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.v.type().getType(), Ublk_Type_Impl::sizeType().getType()) << c.printed;
        EXPECT_EQ(print(c.v), c.printed);
    }
    // For two dimensions the valid indices are 0 and 1. One past the end and a negative index are
    // refused with the same message, and the failure names the type code as its source because the
    // check belongs to the type.
    for (int idx : {2, -1}) {
        Failure fl = failureOf([&] { matrix(dbl(), 2, 3).dimensionSymbolcSize(idx); });
        EXPECT_EQ(fl.message, "idx < matrixType->numDimensions()") << idx;
        EXPECT_EQ(fl.file, "kiv_api\\type_impl");
    }
}

// ---------------------------------------------------------------- C entries

TEST_F(Values, CEntriesMakeValues) {
    // The C entries accept the addresses of these local objects as handles, so nothing here may be
    // passed to a destroy function. Only the handles that the entries return belong to the caller.
    Ublk_Type_Impl const d = dbl();
    Ublk_Type_Impl const m = matrix(dbl(), 3, 1);
    Ublk_Type_Impl const i8 = type(CG::CG_INT8);
    Ublk_Type_Impl const fx = fixpt(16, 4);
    Ublk_Constant_Impl const k(1.5);
    Ublk_Constant_Impl const* ks[] = {&k, &k, &k};
    unsigned char const bytes[] = {0x28, 0x00};
    // The int8 rows show that the C entries convert like the C++ constructors: 255 and -200
    // saturate at 127 and -128, and 1.5 rounds to 2. The 3x1 type m gives an expansion, and the
    // two raw bytes give 40 / 16 = 2.5.
    struct {
        Ublk_Value* h;
        char const* printed;
    } const cases[] = {
        {Ublk_Value_ctor_T_sc_c(&d, -1, nullptr), "-1.0"},
        {Ublk_Value_ctor_T_c_c(&i8, '\xff', nullptr), "-1"},
        {Ublk_Value_ctor_T_uc_c(&i8, 255, nullptr), "127"},
        {Ublk_Value_ctor_T_s_c(&d, 3, nullptr), "3.0"},
        {Ublk_Value_ctor_T_us_c(&d, 4, nullptr), "4.0"},
        {Ublk_Value_ctor_T_i_c(&d, 1, nullptr), "1.0"},
        {Ublk_Value_ctor_T_b_c(&d, 1, nullptr), "1.0"},
        {Ublk_Value_ctor_T_ui_c(&d, 6, nullptr), "6.0"},
        {Ublk_Value_ctor_T_l_c(&i8, -200, nullptr), "-128"},
        {Ublk_Value_ctor_T_ul_c(&d, 8, nullptr), "8.0"},
        {Ublk_Value_ctor_T_ll_c(&d, -9, nullptr), "-9.0"},
        {Ublk_Value_ctor_T_ull_c(&d, 11, nullptr), "11.0"},
        {Ublk_Value_ctor_T_f_c(&d, 0.25f, nullptr), "0.25"},
        {Ublk_Value_ctor_T_d_c(&m, 2.0, nullptr), "matrixExpand(2.0)"},
        {Ublk_Value_ctor_T_C_d_c(&i8, &k, nullptr), "2"},
        {Ublk_Value_ctor_T_C_sz_c(&d, ks, 3, nullptr), "{1.5, 1.5, 1.5}"},
        {Ublk_Value_ctor_c_c("txt", nullptr), "\"txt\""},
        {Ublk_Value_fromFxpValue_T_v(&fx, bytes, nullptr), "2.5"},
        {Ublk_Value_fromCGExpr(f()->sint32E(12)), "12"},
    };
    for (auto const& c : cases) {
        ValuePtr h(c.h);
        ASSERT_NE(h, nullptr) << c.printed << ": " << Ublk_getLastError();
        EXPECT_EQ(print(*h), c.printed);
        EXPECT_EQ(h->getCodeCtor(), &cc);
    }
    // b and i are one constructor
    ValuePtr b(Ublk_Value_ctor_T_b_c(&i8, 1, nullptr));
    ValuePtr i(Ublk_Value_ctor_T_i_c(&i8, 1, nullptr));
    EXPECT_EQ(b->type().getType(), i->type().getType());
    EXPECT_EQ(CG::QuasiNumericConst::cast(CG::ConstExpr::cast(b->getExpr())->constant())->bits(),
              CG::QuasiNumericConst::cast(CG::ConstExpr::cast(i->getExpr())->constant())->bits());
}

TEST_F(Values, CEntriesDeriveValues) {
    Ublk_Value_Impl const mv = local("m", matrix(dbl(), 2, 3));
    Ublk_Value_Impl const iv = local("i", Ublk_Type_Impl::sizeType());
    Ublk_Value_Impl const zv = local("z", KIV::complex(dbl()));
    int32_t cubeDims[] = {2, 3, 2};
    Ublk_Value_Impl const cv = local("cube", KIV::matrixOf(dbl(), DimsInfo_tag{12, 3, cubeDims, nullptr}, nullptr));
    Ublk_Constant_Impl const one(1);
    Ublk_Value const* m = &mv;
    Ublk_Value const* cube = &cv;
    Ublk_Value const* i = &iv;
    Ublk_Constant const* c = &one;
    Ublk_Value const* idx[] = {i, i};
    Ublk_Type_Impl const mt = mv.type();
    // The letters after op_fnCall give the kind of each index in order, V for a value and C for a
    // constant, and the printed indices show that none is swapped. All handles are made before the
    // loop prints them, so many share the one representation of m and rely on later uses getting
    // clones.
    struct {
        Ublk_Value* h;
        char const* printed;
    } const cases[] = {
        {Ublk_Value_cctor(m), "m"},
        {Ublk_Value_subscript_V_sz(m, idx, 2), "matrixVal(m, i, i)"},
        {Ublk_Value_op_subscript_V(m, i), "matrixVal(m, i)"},
        {Ublk_Value_op_subscript_C(m, c), "matrixVal(m, 1)"},
        {Ublk_Value_op_fnCall_V(m, i), "matrixVal(m, i)"},
        {Ublk_Value_op_fnCall_C(m, c), "matrixVal(m, 1)"},
        {Ublk_Value_op_fnCall_V_V(m, i, i), "matrixVal(m, i, i)"},
        {Ublk_Value_op_fnCall_V_C(m, i, c), "matrixVal(m, i, 1)"},
        {Ublk_Value_op_fnCall_C_V(m, c, i), "matrixVal(m, 1, i)"},
        {Ublk_Value_op_fnCall_C_C(m, c, c), "matrixVal(m, 1, 1)"},
        {Ublk_Value_op_fnCall_V_V_V(cube, i, i, i), "matrixVal(cube, i, i, i)"},
        {Ublk_Value_op_fnCall_V_V_C(cube, i, i, c), "matrixVal(cube, i, i, 1)"},
        {Ublk_Value_op_fnCall_V_C_V(cube, i, c, i), "matrixVal(cube, i, 1, i)"},
        {Ublk_Value_op_fnCall_V_C_C(cube, i, c, c), "matrixVal(cube, i, 1, 1)"},
        {Ublk_Value_op_fnCall_C_V_V(cube, c, i, i), "matrixVal(cube, 1, i, i)"},
        {Ublk_Value_op_fnCall_C_V_C(cube, c, i, c), "matrixVal(cube, 1, i, 1)"},
        {Ublk_Value_op_fnCall_C_C_V(cube, c, c, i), "matrixVal(cube, 1, 1, i)"},
        {Ublk_Value_op_fnCall_C_C_C(cube, c, c, c), "matrixVal(cube, 1, 1, 1)"},
        {Ublk_Value_real(&zv), "real(z)"},
        {Ublk_Value_imag(&zv), "imag(z)"},
        {Ublk_Value_dynamicSize(m), "{2, 3}"},
        {Ublk_Value_dynamicWidth(m), "numel(m)"},
        {Ublk_Type_symbolicWidth(&mt), "6"},
        {Ublk_Type_dimensionSymbolcSize(&mt, 1), "3"},
    };
    for (auto const& x : cases) {
        ValuePtr h(x.h);
        ASSERT_NE(h, nullptr) << x.printed << ": " << Ublk_getLastError();
        EXPECT_EQ(print(*h), x.printed);
    }

    // The type handle is owned by the caller and needs its own destroy function. Its name is read
    // while the handle is still held.
    std::unique_ptr<Ublk_Type, void (*)(Ublk_Type*)> t(Ublk_Value_type(m), Ublk_Type_dtor);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name(), "double[2x3]");
    int outer = 0;
    cc.setOuter(reinterpret_cast<KIV::CodeConstructor*>(&outer));
    Ublk_Outer* o = nullptr;
    // The result is written through the first argument and the return value 1 reports success. The
    // failure test below shows the other outcome, a return of 0 with the pointer left as it was.
    EXPECT_EQ(Ublk_Value_getCodeCtor(&o, m), 1);
    EXPECT_EQ(o, reinterpret_cast<Ublk_Outer*>(&outer));
}

TEST_F(Values, CEntriesReleasePrintAndDestroy) {
    CG::Expr* e = f()->sint32E(3);
    Ublk_Value* h = Ublk_Value_fromCGExpr(e);
    Ublk_Value* copy = Ublk_Value_cctor(h);
    // Destroying h leaves copy as the only holder of an unused expression, which is the condition
    // for the release below to return e itself. With h still alive it would return a clone.
    Ublk_Value_dtor(h);
    EXPECT_EQ(Ublk_Value_releaseCGExpr(copy), e) << "a copy outlives the handle it was made from";
    EXPECT_EQ(Ublk_Value_releaseCGExpr(copy), nullptr) << "an empty handle";
    EXPECT_EQ(Ublk_Value_releaseCGExpr(nullptr), nullptr);
    // Releasing the expression empties the handle but does not free it, so it still has to be
    // destroyed once. A null handle is accepted and ignored.
    Ublk_Value_dtor(copy);
    Ublk_Value_dtor(nullptr);

    Ublk_Value_Impl const v(dbl(), 2.5, nullptr);
    std::ostringstream out;
    // The printer writes to this stream until another is set. It must be set back before out goes
    // out of scope, or later printing would use a destroyed stream. The call with the null handle
    // adds nothing, so out holds a single line.
    cg_pp_set_stream(&out);
    EXPECT_EQ(Ublk_prettyPrint_V(&v, "x ="), 1);
    EXPECT_EQ(Ublk_prettyPrint_V(nullptr, "x ="), 0);
    cg_pp_set_stream(nullptr);
    EXPECT_EQ(out.str(), "x = 2.5:double\n");
    EXPECT_STREQ(Ublk_getLastError(), "Ublk_prettyPrint_V: the argument 'self' is a null handle.");
}

TEST_F(Values, CEntriesReportFailures) {
    Ublk_Type_Impl const s = structure();
    Ublk_Type_Impl const m23 = matrix(dbl(), 2, 3);
    Ublk_Type_Impl const dyn = dynamic();
    Ublk_Value_Impl const ptr = local("p", KIV::pointerTo(dbl()));
    Ublk_Constant_Impl const k(1);
    Ublk_Constant_Impl const* ks[] = {&k};
    // The pointer starts as null and is handed over through untouched, so the last case can show
    // that a failed getCodeCtor does not write to its result.
    Ublk_Outer* o = nullptr;
    Ublk_Outer** untouched = &o;
    // Null handles are checked before the operation starts: op_fnCall_V_C_V gets a pointer value
    // that cannot be subscripted, yet the message is about the null argument j. These messages
    // name the entry and the argument, while failures from deeper down pass through with their own
    // text.
    struct {
        std::function<bool()> failed;
        char const* message;
    } const cases[] = {
        {[&] { return !ValuePtr(Ublk_Value_ctor_T_i_c(&s, 1, nullptr)); }, "cannot create non-zero structure value"},
        {[&] { return !ValuePtr(Ublk_Value_ctor_T_d_c(&dyn, 1, nullptr)); },
         "allowScalarToDynamicExpansion || !destinationType.isDynamicMatrix()"},
        {[&] { return !ValuePtr(Ublk_Value_ctor_T_C_sz_c(&m23, ks, 1, nullptr)); },
         "realMatrixType.staticWidth() == numElements"},
        {[&] { return !ValuePtr(Ublk_Value_fromFxpValue_T_v(&s, ks, nullptr)); }, "success"},
        {[&] { return !ValuePtr(Ublk_Value_op_fnCall_C(&ptr, &k)); },
         "Accessing a matrix through a pointer to its first element is not supported."},
        {[&] { return !ValuePtr(Ublk_Type_dimensionSymbolcSize(&m23, 2)); }, "idx < matrixType->numDimensions()"},
        {[&] { return !ValuePtr(Ublk_Value_fromCGExpr(nullptr)); }, "A value cannot be made from a null expression."},
        {[&] { return !ValuePtr(Ublk_Value_ctor_T_i_c(nullptr, 1, nullptr)); },
         "Ublk_Value_ctor_T_i_c: the argument 'type' is a null handle."},
        {[&] { return !ValuePtr(Ublk_Value_ctor_T_C_d_c(&m23, nullptr, nullptr)); },
         "Ublk_Value_ctor_T_C_d_c: the argument 'constant' is a null handle."},
        {[&] { return !ValuePtr(Ublk_Value_op_fnCall_V_C_V(&ptr, &ptr, nullptr, &ptr)); },
         "Ublk_Value_op_fnCall_V_C_V: the argument 'j' is a null handle."},
        {[&] { return !ValuePtr(Ublk_Type_symbolicWidth(nullptr)); },
         "Ublk_Type_symbolicWidth: the argument 'self' is a null handle."},
        {[&] { return Ublk_Value_getCodeCtor(untouched, nullptr) == 0 && o == nullptr; },
         "Ublk_Value_getCodeCtor: the argument 'self' is a null handle."},
    };
    for (auto const& c : cases) {
        // Clearing comes first so that a message left by the previous case cannot satisfy the
        // comparison. The entry is called inside failed(), after the clearing, which is why the
        // table holds callables and not finished handles.
        KIV::clearLastError();
        EXPECT_TRUE(c.failed()) << c.message;
        EXPECT_STREQ(Ublk_getLastError(), c.message);
    }
}

}  // namespace
