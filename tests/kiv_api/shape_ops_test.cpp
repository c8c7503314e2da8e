// Shape and conversion operations: casts and their dimension rules, the
// singleton expansion of a scalar, reinterpretation, reshapes,
// concatenation, transposition, complex values, range vectors, and the C
// entries.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kiv/error_reporting.hpp"
#include "kiv/shape_ops.hpp"
#include "kiv_api/value_fixture.hpp"
#include "platform/cg_facade.hpp"
#include "ublk/ublk.h"

namespace {

using namespace valuetest;

// Source name that expectFailure compares exactly, backslash included. The two checks that mix
// code constructors go through failureOf directly and compare the message alone.
std::string const kSrc = "kiv_api\\value_impl";

// The test host's table with the host's type 10 (constant range bounds)
// added as int16, a type no other operand here has.
class ShapeContext : public KIV::CodeGenContext {
public:
    // Keeps a reference and a raw pointer without owning either, so the base context and the CG
    // context must outlive this object.
    ShapeContext(KIV::CodeGenContext& base, CG_Ctx* ctx) : fBase(base), fCtx(ctx) {}
    // Intercepts id 10 alone and passes other ids to the base table. Because int16 is otherwise
    // absent from the range vector operands, an int16 operand there proves that the bound's type
    // was looked up by id 10 and not taken from the constant.
    CG::Type* typeForDataTypeId(int id) override {
        return id == 10 ? cg_ctx_type(fCtx, CG::CG_INT16) : fBase.typeForDataTypeId(id);
    }
    // Forwarded unchanged, so headers still register with the host's own context while this one is
    // in front of it.
    void registerHeaderFile(char const* header) override { fBase.registerHeaderFile(header); }

private:
    KIV::CodeGenContext& fBase;
    CG_Ctx* fCtx;
};

// Fixture for the shape tests. It puts the int16 context on top of the base fixture's setup and
// offers builders for named locals and for types written as text, which keeps the expectation
// tables short.
class Shapes : public ValueFixture {
protected:
    void SetUp() override {
        // The base goes first, so the shape context is activated after whatever the base arranges.
        // TearDown undoes the two in reverse order.
        ValueFixture::SetUp();
        shapeContext.emplace(&withType10);
    }
    void TearDown() override {
        // Ends the activation explicitly. Left to the destructor, it would still be in force while
        // the base fixture tears down.
        shapeContext.reset();
        ValueFixture::TearDown();
    }

    CG::FixptConstructionFacade* f() const { return host.facade(); }
    // Wraps a dereference of a fresh local variable, which prints as the bare name. Expected
    // strings can therefore say "transpose(m)", and a result that is the untouched value has DEREF
    // as its top node.
    Ublk_Value_Impl local(char const* name, Ublk_Type_Impl const& t) const {
        return Ublk_Value_Impl(f()->derefE(f()->varE(f()->localV(name, t.getType()))));
    }
    // A shape as the IR prints it: "2x3", "1x<=3x1" (<= marks a variable
    // dimension, ? an unknown size), or "scalar"; of doubles unless told.
    Ublk_Type_Impl shape(std::string const& text, Ublk_Type_Impl const& element) const {
        // Returns the element type itself, with no matrix around it. Without this test the word
        // would reach std::stoi below, which throws on text that is not a number.
        if (text == "scalar") return element;
        std::vector<int32_t> dims;
        std::vector<DimensionsMode_T> modes;
        std::istringstream in(text);
        // Splits at each 'x', so "1x<=3x1" yields "1", "<=3" and "1". The text may not contain
        // spaces or an 'x' for other purposes.
        for (std::string d; std::getline(in, d, 'x');) {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            // For "<=3" the mark is cut off, the size read is 3 and the mode is variable.
            bool const variable = d.rfind("<=", 0) == 0;
            if (variable) d = d.substr(2);
            // An unknown size is stored as -1 and, without a "<=" mark, in fixed mode: "?" gives
            // dims {-1} with one fixed entry. dims and modes grow together, so entry i of one
            // describes entry i of the other.
            dims.push_back(d == "?" ? -1 : std::stoi(d));
            modes.push_back(variable ? VARIABLE_DIMS_MODE : FIXED_DIMS_MODE);
        }
        // The info only points into dims, and modes is passed as a bare pointer too. Both vectors
        // have to stay alive and unresized until matrixOf returns.
        DimsInfo_tag info{0, static_cast<int32_t>(dims.size()), dims.data(), nullptr};
        return KIV::matrixOf(element, info, modes.data());
    }
    Ublk_Type_Impl shape(std::string const& text) const { return shape(text, dbl()); }
    // r printed with the local v called name: locals made in a loop are
    // numbered apart.
    static std::string printAs(Ublk_Value_Impl const& r, CG::Var const* v, std::string const& name) {
        std::string out = print(r);
        // The name is read back from the variable because the facade may have given it another
        // than the one asked for.
        std::string const own = cg_string_toascii(v->name());
        // The search resumes behind the inserted text. When the variable's own name already equals
        // the wanted one, starting again at the same position would find it forever. The
        // replacement is purely textual: a one-letter own name also matches inside words such as
        // "matrixExpand", which does no harm only while both names are the same.
        for (std::size_t at = out.find(own); at != std::string::npos; at = out.find(own, at + name.size()))
            out.replace(at, own.size(), name);
        return out;
    }

    // Built with the fixture object, before SetUp runs. It is declared ahead of the activator that
    // points at it, so it is also destroyed after it.
    ShapeContext withType10{host.context(), host.ctx()};
    // Optional so that the activation can start in SetUp and stop in TearDown, and need not last
    // as long as the fixture object.
    std::optional<KIV::ContextActivator> shapeContext;
};

// Runs the callable through failureOf and requires both the exact message and the source file. The
// checks are EXPECTs, so one wrong row in a table does not hide the rows after it; the label tells
// which row it was.
template <class F>
void expectFailure(F&& f, char const* message, char const* what = "") {
    Failure fl = failureOf(std::forward<F>(f));
    EXPECT_EQ(fl.message, message) << what;
    EXPECT_EQ(fl.file, kSrc) << what;
}

// ---------------------------------------------------------------- cast: dimensions

TEST_F(Shapes, CastAdaptsDimensionsOrRefusesTheShape) {
    char const* const kStatic = "A cast cannot change the dimensions of a static matrix.";
    char const* const kOverflow =
        "When casting an object to a dynamic matrix type, the object must provably not overflow the dimensions of "
        "the dynamic matrix type.";
    // Rows pair a source shape with a target. Equal static widths reshape (2*3 = 3*2), while 9
    // elements into 6 are refused. Against a variable dimension the source's size must fit the
    // bound: 5 fails for "<=4", but for "<=8" it passes and the result's bound becomes 5. An
    // unsized or scalar target leaves the matrix as it is. A scalar expands to a static matrix,
    // but cast refuses to expand it to a dynamic one.
    struct {
        char const* source;
        char const* destination;
        char const* expr;  // the result printed, or the message
        char const* type;  // the result's type; null for a failure
    } const cases[] = {
        {"2x3", "2x3", "x", "double[2x3]"},
        // same static width: a plain static reshape
        {"2x3", "3x2", "reshape(x, {3, 2})", "double[3x2]"},
        {"3x1", "1x3x1", "reshape(x, {1, 3, 1})", "double[1x3x1]"},
        // a leading one added before 3 <= 3 and 1 == 1
        {"3x1", "1x<=3x1", "reshape(x, {1, 3, 1})", "double[1x<=3x1]"},
        {"3x3", "2x3", kStatic, nullptr},
        {"5", "<=4", kOverflow, nullptr},
        // the upper bound shrinks to the source's size
        {"5", "<=8", "reshape(x, {5})", "double[<=5]"},
        {"2x2x3", "4x4", "nSrcDims <= nDestDims", nullptr},
        {"3x2", "1x1x<=8", "nSrcDims - iSrcDim <= nDestDims - iDestDim", nullptr},
        {"3", "<=3x2", "iDestDim == nDestDims", nullptr},
        // a trailing variable dimension holds one
        {"3", "3x<=4", "reshape(x, {3, 1})", "double[3x<=1]"},
        // common leading ones are kept and counted as source sizes
        {"1x3", "1x<=4", "reshape(x, {1, 3})", "double[1x<=3]"},
        // a dynamic source: its run-time size between runs of ones
        {"<=3", "1x<=5", "reshape(x, matrixCat<0>(matrixExpand(1), matrixDims(x)))", "double[1x<=3]"},
        {"<=3", "1x<=4x<=2", "reshape(x, matrixCat<0>(matrixExpand(1), matrixDims(x), matrixExpand(1)))",
         "double[1x<=3x<=1]"},
        {"<=3", "<=5", "x", "double[<=3]"},
        // a variable dimension is never a one: it may be empty at run time
        {"<=3", "1x3", kStatic, nullptr},
        {"<=1x3", "1x3", "nSrcDims - iSrcDim <= nDestDims - iDestDim", nullptr},
        {"2x3", "?", "x", "double[2x3]"},
        {"2x3", "scalar", "x", "double[2x3]"},
        {"scalar", "2x2", "matrixExpand(x)", "double[2x2]"},
        {"scalar", "<=4", "allowScalarToDynamicExpansion || !destinationType.isDynamicMatrix()", nullptr},
    };
    for (auto const& c : cases) {
        std::string const what = std::string(c.source) + " to " + c.destination;
        // The variable is kept apart from the value because printAs needs its generated name to
        // turn the output back into "x".
        CG::Var* v = f()->localV("x", shape(c.source).getType());
        Ublk_Value_Impl const x(f()->derefE(f()->varE(v)));
        Ublk_Type_Impl const t = shape(c.destination);
        // A null type marks a refusal, and the expr column then holds the expected message and not
        // a printed expression.
        if (!c.type) {
            expectFailure([&] { KIV::cast(t, x); }, c.expr, what.c_str());
            continue;
        }
        Ublk_Value_Impl r = KIV::cast(t, x);
        // Type and text are both needed: for "5" to "<=8" the text shows only the size {5}, while
        // the type shows that the dimension stayed variable with a tighter bound.
        EXPECT_EQ(typeName(r), c.type) << what;
        EXPECT_EQ(printAs(r, v, "x"), c.expr) << what;
    }
}

TEST_F(Shapes, ACastThatChangesNothingIsTheValueItself) {
    // the same type; a dynamic type that already fits; an unsized target
    for (auto const& [source, destination] :
         {std::pair{"2x2", "2x2"}, std::pair{"<=3", "<=5"}, std::pair{"2x3", "?"}}) {
        // The node is remembered before it is wrapped, so the next check can compare pointers. A
        // redundant cast or reshape node around the value would fail it even if its type were
        // right.
        CG::Expr* e = f()->derefE(f()->varE(f()->localV("x", shape(source).getType())));
        // Identity also means that the source's type survives: the "<=3" value cast to "<=5" still
        // has the bound 3.
        EXPECT_EQ(KIV::cast(shape(destination), Ublk_Value_Impl(e)).getExpr(), e) << source << " to " << destination;
    }
}

// ---------------------------------------------------------------- cast: elements and complexity

TEST_F(Shapes, CastConvertsElementsThenAddsAnImaginaryPart) {
    CG::Expr* xe = f()->derefE(f()->varE(f()->localV("x", dbl().getType())));
    Ublk_Value_Impl const x(xe);
    // Set before the cast is built, since the mode is picked up from the facade when the node is
    // made. A later change would not show whether the cast attached it.
    f()->setOverflowMode(CG::OverflowMode::Saturate);
    Ublk_Value_Impl const i16 = KIV::cast(type(CG::CG_INT16), x);
    // Fetched once and reused, so the text, the operand and the mode checked below belong to the
    // same node.
    CG::Expr* c = i16.getExpr();
    EXPECT_EQ(CG::printExpr(c), "cast<int16>(x)");
    EXPECT_EQ(c->inData(0), xe) << "one cast node on the value itself";
    EXPECT_EQ(c->overflowMode(), CG::OverflowMode::Saturate) << "the cast carries the facade's modes";

    Ublk_Value_Impl const y = local("y", dbl());
    // The elements are double on both sides, so only the imaginary part is added. The real operand
    // has to be y itself, without a cast in between.
    Ublk_Value_Impl const z = KIV::cast(KIV::complex(dbl()), y);
    CG::Expr* ze = z.getExpr();
    EXPECT_EQ(ze->op(), CG::OP::COMPLEX);
    EXPECT_EQ(CG::printExpr(ze), "complex(y, 0.0)") << "no cast: the element types agree";
    EXPECT_EQ(ze->inData(1)->type(), builtin(CG::CG_DOUBLE)) << "a double zero";
    EXPECT_EQ(typeName(z), "complex<double>");

    // a real target keeps a complex value complex
    Ublk_Value_Impl const w = local("w", KIV::complex(type(CG::CG_INT16)));
    Ublk_Value_Impl const wd = KIV::cast(dbl(), w);
    EXPECT_EQ(print(wd), "cast<complex<double>>(w)");
    EXPECT_EQ(typeName(wd), "complex<double>");

    // all three at once: elements, an imaginary part, then the shape
    Ublk_Value_Impl const m = local("m", shape("2x3", type(CG::CG_INT16)));
    // Read the expected text from the inside out to see the order: int16[2x3] is cast to
    // double[2x3], a zero imaginary part is added, and only then are the 6 elements reshaped to
    // {3, 2}. The cast and the complex step thus work in the source's shape.
    Ublk_Value_Impl const mc = KIV::cast(shape("3x2", KIV::complex(dbl())), m);
    EXPECT_EQ(print(mc), "reshape(complex(cast<double[2x3]>(m), 0.0), {3, 2})");
    EXPECT_EQ(typeName(mc), "complex<double>[3x2]");
}

// A matrix of structures has no scalar type below its shape: the element
// conversion takes the structure, and the shape is left to the later steps.
TEST_F(Shapes, CastOfStructuresConvertsNoShape) {
    Ublk_Value_Impl const s = local("s", structure());
    // The element step has nothing to convert here, yet the dimension rules still apply: the
    // scalar is refused for a dynamic matrix exactly as a double would be.
    expectFailure([&] { KIV::cast(shape("<=4x1", structure()), s); },
                  "allowScalarToDynamicExpansion || !destinationType.isDynamicMatrix()",
                  "a scalar structure to a dynamic matrix of them");
    Ublk_Value_Impl const e = KIV::cast(shape("2x2", structure()), s);
    EXPECT_EQ(print(e), "matrixExpand(s)") << "no cast below the expansion";
    // The bound of 4 equals the 4 elements of the target, but the vector may hold fewer at run
    // time. Matching numbers alone are therefore not enough for a static target.
    Ublk_Value_Impl const v = local("v", shape("<=4", structure()));
    expectFailure([&] { KIV::cast(shape("4x1", structure()), v); },
                  "A cast cannot change the dimensions of a static matrix.", "a dynamic vector to a static column");
}

TEST_F(Shapes, ExpandScalarToSingletonDynamicMatrix) {
    Ublk_Value_Impl const s(dbl(), 4.0, nullptr);
    // The fixed 4 is kept and the variable dimension is cut from a bound of 5 to 1, so the scalar
    // fills 4*1 = 4 elements. This is the explicit way to do what cast refuses for a dynamic
    // target.
    Ublk_Value_Impl const r = KIV::expandScalarToSingletonDynamicMatrix(shape("4x<=5"), s);
    EXPECT_EQ(typeName(r), "double[4x<=1]") << "one element where the dimension varies";
    EXPECT_EQ(print(r), "reshape(matrixExpand(4.0), {4, 1})");

    // One condition covers both preconditions, so the two calls break one half each: first a
    // target without a variable dimension, then a value that is already a matrix.
    char const* const kMessage = "destinationType.isDynamicMatrix() && !sourceValue.type().isMatrix()";
    expectFailure([&] { KIV::expandScalarToSingletonDynamicMatrix(shape("4x5"), s); }, kMessage, "static type");
    Ublk_Value_Impl const m = local("m", shape("2"));
    expectFailure([&] { KIV::expandScalarToSingletonDynamicMatrix(shape("<=4"), m); }, kMessage, "matrix value");
}

// ---------------------------------------------------------------- reinterpret

TEST_F(Shapes, ReinterpretReadsTheSameBits) {
    Ublk_Value_Impl const m = local("m", shape("2x2", type(CG::CG_UINT16)));
    // The target is a scalar type although the value is a matrix. The result takes int16 from the
    // target and 2x2 from the value, so callers need not build a matrix type.
    Ublk_Value_Impl const r = KIV::reinterpret(type(CG::CG_INT16), m);
    CG::Expr* e = r.getExpr();
    EXPECT_EQ(CG::printExpr(e), "reinterpretCast<int16[2x2]>(m)") << "element by element, keeping the shape";
    // ASSERT, because the next line uses the node as a CastExpr and must not run on another kind.
    ASSERT_TRUE(CG::CastExpr::isa(e));
    EXPECT_TRUE(CG::CastExpr::cast(e)->changesContainer());

    Ublk_Value_Impl const u = local("u", type(CG::CG_UINT16));
    // Both sides are 16 bits wide; the target merely reads the lowest 4 as a fraction. The bits
    // stay and their numeric meaning changes.
    EXPECT_EQ(print(KIV::reinterpret(fixpt(16, 4), u)), "reinterpretCast<sfix16_En4>(u)");

    // Reinterpreting to the type the value already has must add no node, hence the pointer
    // comparison.
    CG::Expr* ve = f()->derefE(f()->varE(f()->localV("v", builtin(CG::CG_INT16))));
    EXPECT_EQ(KIV::reinterpret(type(CG::CG_INT16), Ublk_Value_Impl(ve)).getExpr(), ve);
}

// ---------------------------------------------------------------- reshape

TEST_F(Shapes, ReshapeOfMatricesAndScalars) {
    Ublk_Value_Impl const n = local("n", shape("1", Ublk_Type_Impl::intType()));
    Ublk_Value_Impl const m = local("m", shape("2x3"));
    // The target asks for int8 elements but the value holds doubles, and the result is
    // double[<=6]. Reshape takes the shape alone from the type and never converts elements, so a
    // caller who wants int8 needs a cast as well.
    Ublk_Value_Impl const r = KIV::reshape(shape("<=6", type(CG::CG_INT8)), n, m);
    CG::Expr* e = r.getExpr();
    EXPECT_EQ(e->op(), CG::OP::RESHAPE);
    EXPECT_EQ(CG::printExpr(e), "reshape(m, n)") << "the matrix, then the size";
    EXPECT_STREQ(e->type()->name(), "double[<=6]") << "the value's element type in the type's shape";

    // a dynamic value is reshaped even to its own type: its size is new
    Ublk_Value_Impl const d = local("d", shape("<=6"));
    EXPECT_EQ(print(KIV::reshape(shape("<=6"), n, d)), "reshape(d, n)");

    EXPECT_EQ(print(KIV::reshape(shape("3x2"), m)), "reshape(m, {3, 2})") << "the static size of the type";
    // Counterpart to the dynamic case above: with a static type equal to the value's own there is
    // nothing left to say about its size, so the same node comes back.
    CG::Expr* same = f()->derefE(f()->varE(f()->localV("same", shape("3x2").getType())));
    EXPECT_EQ(KIV::reshape(shape("3x2"), Ublk_Value_Impl(same)).getExpr(), same);

    // A matrix of width 1 can become a scalar, and this is done by reading element 0, not by a
    // reshape node. The 2x1 matrix below has width 2, so picking one element would drop the other
    // and the call is refused.
    Ublk_Value_Impl const one = local("one", shape("1x1"));
    Ublk_Value_Impl const element = KIV::reshape(dbl(), one);
    EXPECT_EQ(print(element), "matrixVal(one, 0)");
    EXPECT_EQ(typeName(element), "double");
    expectFailure([&] { KIV::reshape(dbl(), local("two", shape("2x1"))); },
                  "A matrix cannot be reshaped to a scalar, unless the matrix has a width of 1.");

    Ublk_Value_Impl const s = local("s", type(CG::CG_INT8));
    // A scalar has no elements to rearrange, so giving it a matrix type repeats it to the size n.
    // The elements stay int8 although the type was written with doubles.
    Ublk_Value_Impl const fill = KIV::reshape(shape("2x2"), n, s);
    EXPECT_EQ(fill.getExpr()->op(), CG::OP::MATRIX_FILL) << "a dynamic fill, not a reshape";
    EXPECT_EQ(print(fill), "matrixFill(s, n)");
    EXPECT_EQ(typeName(fill), "int8[2x2]");
    // With a scalar on both sides the size operand is dropped and the value is returned as it is.
    // Not even int8 to double is converted, in line with the rule that reshape keeps element
    // types.
    CG::Expr* se = f()->derefE(f()->varE(f()->localV("t", builtin(CG::CG_INT8))));
    EXPECT_EQ(KIV::reshape(dbl(), n, Ublk_Value_Impl(se)).getExpr(), se) << "a scalar for a scalar type";
}

TEST_F(Shapes, ReshapeRefusesPointersAndTheTwoArgumentFormDynamicTypes) {
    char const* const kPointer =
        "Reshaping a pointer is not allowed.  You can, however, dereference the pointer and reshape the resulting "
        "Reference.";
    Ublk_Value_Impl const p = local("p", KIV::pointerTo(dbl()));
    Ublk_Value_Impl const m = local("m", shape("2x2"));
    Ublk_Value_Impl const n = local("n", shape("2", Ublk_Type_Impl::intType()));
    // The four calls put the pointer on the value side and on the type side, for the form with a
    // size and the form without. An otherwise valid operand fills the other side, so the pointer
    // is what gets refused.
    expectFailure([&] { KIV::reshape(shape("2x2"), n, p); }, kPointer, "pointer value");
    expectFailure([&] { KIV::reshape(KIV::pointerTo(dbl()), n, m); }, kPointer, "pointer type");
    expectFailure([&] { KIV::reshape(shape("4"), p); }, kPointer, "two arguments, pointer value");
    expectFailure([&] { KIV::reshape(KIV::pointerTo(dbl()), m); }, kPointer, "two arguments, pointer type");
    // Without a size operand the only source for the size is the type, and "<=4" gives a bound but
    // no actual size. A dynamic target needs the form that takes a size.
    expectFailure([&] { KIV::reshape(shape("<=4"), m); },
                  "The two-argument form of reshape does not support dynamic matrices.");
}

TEST_F(Shapes, ReshapeRefusesToChangeTheElementCountOfAStaticMatrix) {
    Ublk_Value_Impl const m = local("m", shape("2x3"));
    Ublk_Value_Impl const n = local("n", shape("2", Ublk_Type_Impl::intType()));
    // The counts are the products of the dimensions: 2*3 = 6 for m and 4*2 = 8 for the target.
    // Passing a run-time size does not lift the check, because both counts are already known from
    // the types.
    char const* const kSixToEight =
        "A static matrix of 6 elements cannot be reshaped to a static matrix of 8 elements.";
    expectFailure([&] { KIV::reshape(shape("4x2"), m); }, kSixToEight, "two arguments");
    expectFailure([&] { KIV::reshape(shape("4x2"), n, m); }, kSixToEight, "with a size");
    // The C entry takes a pointer to the type, so a heap copy is made and left to the smart
    // pointer to release.
    TypePtr const t(new Ublk_Type_Impl(shape("4x2")));
    // A failing C entry returns null and leaves its text behind. The next line must read it before
    // another entry can replace it.
    EXPECT_FALSE(ValuePtr(Ublk_reshape_T_V(t.get(), &m)));
    EXPECT_STREQ(Ublk_getLastError(), kSixToEight);
    // the count of a dynamic shape is known only at run time
    EXPECT_EQ(print(KIV::reshape(shape("<=8"), n, m)), "reshape(m, n)");
    // Here the value is the dynamic side: up to 8 elements into a static 6 is accepted, since the
    // real count may be 6.
    EXPECT_EQ(print(KIV::reshape(shape("6"), n, local("d", shape("<=8")))), "reshape(d, n)");
}

TEST_F(Shapes, CastBetweenSymbolicShapesOfEqualWidthIsAReshape) {
    CG::SymbolicSizeFactory sf(ctx());
    CG::SymbolicSize* const N = sf.idSize("N", 1, 8);
    CG::SymbolicSize* const M = sf.idSize("M", 1, 8);
    // Builds a matrix type of doubles from symbolic sizes. The vector is taken by value because
    // the factory wants a pointer to mutable entries, and that pointer is good only during the
    // call.
    auto sym = [&](std::vector<CG::SymbolicSize*> dims) {
        return Ublk_Type_Impl(CG::TypeFactory(ctx()).customStaticMatrixType(
            builtin(CG::CG_DOUBLE), dims.data(), static_cast<unsigned>(dims.size()), true, nullptr, false, false));
    };
    char const* const kStatic = "A cast cannot change the dimensions of a static matrix.";
    // Widths are compared as products, not dimension by dimension: {2, N, 3} and {N, 6} both come
    // to 6N and so may be reshaped. N and M are created with the same numbers but remain different
    // symbols, so 3N and 3M are not provably equal and the cast is refused.
    struct {
        std::vector<CG::SymbolicSize*> source;
        std::vector<CG::SymbolicSize*> destination;
        char const* message;  // null: a reshape
        char const* type;     // the reshape's type
    } const cases[] = {
        {{N, sf.size64(3)}, {sf.size64(3), N}, nullptr, "double[3xN]"},
        {{sf.size64(2), N, sf.size64(3)}, {N, sf.size64(6)}, nullptr, "double[Nx6]"},
        {{N, sf.size64(3)}, {sf.multiplySize(N, sf.size64(3), true)}, nullptr, "double[(N * 3)]"},
        // a width provably different, or not provably equal
        {{N, sf.size64(3)}, {sf.size64(2), N}, kStatic, nullptr},
        {{N, sf.size64(3)}, {sf.size64(3), M}, kStatic, nullptr},
    };
    for (auto const& c : cases) {
        Ublk_Type_Impl const s = sym(c.source);
        Ublk_Type_Impl const t = sym(c.destination);
        std::string const what = std::string(s.name()) + " to " + t.name();
        CG::Var* v = f()->localV("x", s.getType());
        Ublk_Value_Impl const x(f()->derefE(f()->varE(v)));
        // The message decides here, unlike in the table of plain shapes where a null type marks
        // the failure.
        if (c.message) {
            expectFailure([&] { KIV::cast(t, x); }, c.message, what.c_str());
            continue;
        }
        Ublk_Value_Impl r = KIV::cast(t, x);
        EXPECT_EQ(typeName(r), c.type) << what;
        CG::Expr* e = r.getExpr();
        EXPECT_EQ(e->op(), CG::OP::RESHAPE) << what;
        // The reshape's input is the dereferenced local directly, so no cast node was put between
        // them although the symbolic types differ.
        EXPECT_EQ(e->inData(0)->op(), CG::OP::DEREF) << what << ": of the value itself";
    }
}

// ---------------------------------------------------------------- concatenation

TEST_F(Shapes, Cat) {
    Ublk_Value_Impl const a = local("a", shape("2x2"));
    Ublk_Value_Impl const b = local("b", shape("2x1"));
    Ublk_Value_Impl const* ab[] = {&a, &b};
    // Joining along dimension 1 adds the columns, 2 + 1 = 3, while the 2 rows are shared.
    Ublk_Value_Impl const c = KIV::cat(1, ab, 2);
    EXPECT_EQ(print(c), "matrixCat<1>(a, b)");
    EXPECT_EQ(typeName(c), "double[2x3]");
    Ublk_Value_Impl const l = KIV::cat(0, std::list<Ublk_Value_Impl>{b, a});
    EXPECT_EQ(print(l), "matrixCat<0>(b, a)") << "list order";

    // Keeps the node so that the single-input case can be checked by identity: there is nothing to
    // join, so no matrixCat node may appear.
    CG::Expr* e = f()->derefE(f()->varE(f()->localV("o", shape("2").getType())));
    Ublk_Value_Impl const only(e);
    Ublk_Value_Impl const* one[] = {&only};
    EXPECT_EQ(KIV::cat(1, one, 1).getExpr(), e) << "a single input is the result";

    // The array itself is valid; the count of 0 alone causes the refusal. The list form reaches
    // the same condition when it is empty.
    expectFailure([&] { KIV::cat(1, ab, 0); }, "numInputs > 0");
    expectFailure([&] { KIV::cat(1, std::list<Ublk_Value_Impl>{}); }, "numInputs > 0", "empty list");

    // refusals leave the inputs unused
    CG::Expr* ie = f()->derefE(f()->varE(f()->localV("i", shape("2", type(CG::CG_INT8)).getType())));
    // Saved along with the int8 node above, so that after all the refusals the values can be shown
    // to still hand out their original expressions.
    CG::Expr* de = f()->derefE(f()->varE(f()->localV("d", shape("2").getType())));
    Ublk_Value_Impl const i(ie);
    Ublk_Value_Impl const d(de);
    Ublk_Value_Impl const* mixed[] = {&d, &i};
    expectFailure([&] { KIV::cat(0, mixed, 2); }, "All inputs to cat() must have the same element type.");
    Ublk_Value_Impl const* dd[] = {&d, &d};
    expectFailure([&] { KIV::cat(-1, dd, 2); },
                  "cat() cannot concatenate along dimension -1: dimensions count from 0.");
    // one new dimension at most: a far one would cost in proportion to its number
    expectFailure([&] { KIV::cat(3, dd, 2); }, "A concatenation adds at most one dimension to its inputs.");
    // The largest int32 value must get the same answer as 3. A limit check that added one to the
    // dimension in 32 bits would overflow here.
    expectFailure([&] { KIV::cat(2147483647, dd, 2); }, "A concatenation adds at most one dimension to its inputs.");
    // The gap is at index 1 and the message calls it input 2: inputs are counted from 1 in the
    // text, while dimensions count from 0.
    Ublk_Value_Impl const* holes[] = {&d, nullptr};
    expectFailure([&] { KIV::cat(0, holes, 2); }, "Input 2 of cat() is null.");
    EXPECT_EQ(d.getExpr(), de);
    EXPECT_EQ(i.getExpr(), ie);
    EXPECT_EQ(print(KIV::cat(2, dd, 2)), "matrixCat<2>(d, d)") << "a new trailing dimension is allowed";
}

TEST_F(Shapes, HorzcatAndVertcat) {
    Ublk_Value_Impl const a = local("a", shape("2x2"));
    Ublk_Value_Impl const b = local("b", shape("2x2"));
    // Set after the operands exist but before the join, so the mode found on the result node was
    // attached by horzcat.
    f()->setOverflowMode(CG::OverflowMode::Saturate);
    Ublk_Value_Impl const h = KIV::horzcat(a, b);
    CG::Expr* he = h.getExpr();
    EXPECT_EQ(CG::printExpr(he), "horzcat(a, b)");
    EXPECT_STREQ(he->type()->name(), "double[2x4]");
    EXPECT_EQ(he->overflowMode(), CG::OverflowMode::Saturate);
    Ublk_Value_Impl const v = KIV::vertcat(a, b);
    EXPECT_EQ(print(v), "vertcat(a, b)");
    EXPECT_EQ(typeName(v), "double[4x2]");

    // Shares the facade with the host, so the two values differ in their code constructor and not
    // in how their expressions are built.
    testhost::HostCodeCtor other{host.facade()};
    // Optional because the value has to be created inside the block, while the other constructor
    // is active, and used after it.
    std::optional<Ublk_Value_Impl> theirs;
    {
        KIV::CodeCtorActivator on(&other);
        theirs.emplace(Ublk_Value_Impl(f()->derefE(f()->varE(f()->localV("c", shape("2x2").getType())))));
    }
    // Both shapes would join without trouble, so the differing constructors are the reason for the
    // refusal. Only the message is compared.
    EXPECT_EQ(failureOf([&] { KIV::horzcat(a, *theirs); }).message, "arg1.getCodeCtor() == arg2.getCodeCtor()");
}

// ---------------------------------------------------------------- transpose, conj, complex

TEST_F(Shapes, TransposeAndConj) {
    Ublk_Value_Impl const m = local("m", shape("2x3"));
    Ublk_Value_Impl const t = KIV::transpose(m);
    EXPECT_EQ(print(t), "transpose(m)");
    EXPECT_EQ(typeName(t), "double[3x2]");
    // A scalar comes back as the same node, whereas conj below always builds one, even for a real
    // int8.
    CG::Expr* s = f()->derefE(f()->varE(f()->localV("s", builtin(CG::CG_DOUBLE))));
    EXPECT_EQ(KIV::transpose(Ublk_Value_Impl(s)).getExpr(), s) << "a scalar is its own transpose";

    Ublk_Value_Impl const z = local("z", KIV::complex(dbl()));
    Ublk_Value_Impl const c = KIV::conj(z);
    EXPECT_EQ(print(c), "conj(z)");
    EXPECT_EQ(typeName(c), "complex<double>");
    EXPECT_EQ(print(KIV::conj(local("r", type(CG::CG_INT8)))), "conj(r)") << "any type";
}

TEST_F(Shapes, ComplexFromRealParts) {
    Ublk_Value_Impl const a = local("a", dbl());
    Ublk_Value_Impl const b = local("b", dbl());
    f()->setOverflowMode(CG::OverflowMode::Saturate);
    Ublk_Value_Impl const z = KIV::complex(a, b);
    CG::Expr* ze = z.getExpr();
    EXPECT_EQ(CG::printExpr(ze), "complex(a, b)");
    EXPECT_STREQ(ze->type()->name(), "complex<double>");
    EXPECT_EQ(ze->overflowMode(), CG::OverflowMode::Saturate) << "the facade's modes are attached";
    Ublk_Value_Impl const m = local("m", shape("2x2", type(CG::CG_INT8)));
    // The scalar imaginary part is combined with a 2x2 real part and the result takes the matrix
    // shape, so the operands' shapes may differ as long as both are int8 underneath.
    EXPECT_EQ(typeName(KIV::complex(m, local("k", type(CG::CG_INT8)))), "complex<int8>[2x2]")
        << "only the scalar types must agree";

    Ublk_Value_Impl const z2 = local("z2", KIV::complex(dbl()));
    // The second row hides the complex type inside a matrix, so the check has to look below the
    // shape. In the last row both parts have the same type and pass the agreement rule; they are
    // refused for being boolean.
    struct {
        Ublk_Type_Impl re;
        Ublk_Type_Impl im;
        char const* message;
    } const refused[] = {
        {KIV::complex(dbl()), dbl(), "The inputs to complex() must be real numbers."},
        {dbl(), shape("2", KIV::complex(dbl())), "The inputs to complex() must be real numbers."},
        {type(CG::CG_INT8), type(CG::CG_INT16),
         "The real and imaginary inputs to complex() must have the same scalar type."},
        {type(CG::CG_BOOLEAN), type(CG::CG_BOOLEAN), "Complex booleans are not supported."},
    };
    for (auto const& r : refused) {
        Ublk_Value_Impl const re = local("re", r.re);
        Ublk_Value_Impl const im = local("im", r.im);
        expectFailure([&] { KIV::complex(re, im); }, r.message, r.message);
    }
}

// ---------------------------------------------------------------- range vectors

TEST_F(Shapes, RangeVectors) {
    // The constants are given as an int, a double and an unsigned on purpose. All three must end
    // up in the one type found under id 10, so they print alike as 1, 2 and 10.
    Ublk_Constant_Impl const one(1), two(2.0), ten(10u);
    Ublk_Value_Impl const r = KIV::vector(one, two, ten);
    CG::Expr* e = r.getExpr();
    EXPECT_EQ(e->op(), CG::OP::RANGE_VECTOR);
    EXPECT_EQ(CG::printExpr(e), "rangeVector(1, 2, 10)");
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(e->inData(i)->type(), builtin(CG::CG_INT16)) << "operand " << i << " is in the host's type 10";

    Ublk_Value_Impl const x = local("x", type(CG::CG_SINGLE));
    // With a value as the end, the constants follow its type and not id 10: for a single, 1 and
    // 2.0 become 1.0F and 2.0F, and for the uint8 below they become 1U and 2U.
    Ublk_Value_Impl const rx = KIV::vector(one, two, x);
    CG::Expr* xe = rx.getExpr();
    EXPECT_EQ(CG::printExpr(xe), "rangeVector(1.0F, 2.0F, x)");
    EXPECT_EQ(xe->inData(0)->type(), builtin(CG::CG_SINGLE));
    EXPECT_EQ(xe->inData(1)->type(), builtin(CG::CG_SINGLE));
    EXPECT_EQ(print(KIV::vector(one, two, local("n", type(CG::CG_UINT8)))), "rangeVector(1U, 2U, n)");

    char const* const kMessage = "Arguments to the vector() function must be integer or floating-point scalars.";
    // The third type has double elements, which would be allowed, and is refused for being a
    // matrix. The other two are scalars of a kind that is not accepted.
    for (Ublk_Type_Impl const& t : {type(CG::CG_BOOLEAN), fixpt(16, 4), shape("3")})
        expectFailure([&] { KIV::vector(one, two, local("y", t)); }, kMessage, t.name());

    testhost::HostCodeCtor other{host.facade()};
    std::optional<Ublk_Value_Impl> theirs;
    {
        KIV::CodeCtorActivator on(&other);
        // An int32 scalar would be a valid end, so the type rule cannot be what fails; the
        // constructor it was made under is.
        theirs.emplace(Ublk_Value_Impl(f()->derefE(f()->varE(f()->localV("z", builtin(CG::CG_INT32))))));
    }
    EXPECT_EQ(failureOf([&] { KIV::vector(one, two, *theirs); }).message,
              "codeCtor == arg2.getCodeCtor() && codeCtor == arg3.getCodeCtor()");
}

// ---------------------------------------------------------------- C entries

TEST_F(Shapes, CEntriesBuildValues) {
    Ublk_Type_Impl const i16 = type(CG::CG_INT16);
    Ublk_Type_Impl const m32 = shape("3x2");
    Ublk_Type_Impl const dyn = shape("<=4");
    Ublk_Value_Impl const x = local("x", dbl());
    Ublk_Value_Impl const m = local("m", shape("2x3"));
    Ublk_Value_Impl const n = local("n", shape("2", Ublk_Type_Impl::intType()));
    Ublk_Value_Impl const* in[] = {&m, &m};
    Ublk_Constant_Impl const one(1), two(2), three(3);
    // Lambdas have distinct types, so std::function lets them share one table. It also delays the
    // calls until the loop, where each result goes straight to an owner.
    struct {
        std::function<Ublk_Value*()> entry;
        char const* expr;
    } const cases[] = {
        {[&] { return Ublk_cast_T_V(&i16, &x); }, "cast<int16>(x)"},
        {[&] { return Ublk_reinterpret_T_V(&i16, &x); }, "reinterpretCast<int16>(x)"},
        {[&] { return Ublk_reshape_T_V(&m32, &m); }, "reshape(m, {3, 2})"},
        {[&] { return Ublk_reshape_T_V_V(&m32, &n, &m); }, "reshape(m, n)"},
        {[&] { return Ublk_cat_i_V_sz(1, in, 2); }, "matrixCat<1>(m, m)"},
        {[&] { return Ublk_transpose_V(&m); }, "transpose(m)"},
        {[&] { return Ublk_complex_V_V(&x, &x); }, "complex(x, x)"},
        {[&] { return Ublk_conj_V(&x); }, "conj(x)"},
        {[&] { return Ublk_vector_C_C_C(&one, &two, &three); }, "rangeVector(1, 2, 3)"},
        {[&] { return Ublk_vector_C_C_V(&one, &two, &x); }, "rangeVector(1.0, 2.0, x)"},
        {[&] { return Ublk_expandScalarToSingletonDynamicMatrix_T_V(&dyn, &x); },
         "reshape(matrixExpand(x), {1})"},
    };
    for (auto const& c : cases) {
        // The entry returns an owning handle; the smart pointer releases it at the end of each
        // round, also when a check fails.
        ValuePtr v(c.entry());
        // ASSERT, since the next line dereferences the handle. On failure the stored error text is
        // added to say why the entry gave nothing.
        ASSERT_NE(v, nullptr) << c.expr << ": " << Ublk_getLastError();
        EXPECT_EQ(print(*v), c.expr);
    }
}

TEST_F(Shapes, CEntriesReportFailuresAndNullHandles) {
    Ublk_Type_Impl const t = dbl();
    Ublk_Type_Impl const dyn = shape("<=4");
    Ublk_Value_Impl const v = local("v", dbl());
    Ublk_Value_Impl const b = local("b", type(CG::CG_BOOLEAN));
    Ublk_Constant_Impl const k(1);
    Ublk_Value_Impl const* holes[] = {&v, nullptr};
    // The first rows show that errors of the C++ functions pass through a C entry with their text
    // unchanged. For cat, a null array with count 0 is reported as having no inputs, and with
    // count 2 as a missing array. The remaining rows null one argument at a time, so the message
    // must name the entry and exactly that argument.
    struct {
        std::function<Ublk_Value*()> entry;
        char const* message;
    } const cases[] = {
        {[&] { return Ublk_cast_T_V(&dyn, &v); },
         "allowScalarToDynamicExpansion || !destinationType.isDynamicMatrix()"},
        {[&] { return Ublk_complex_V_V(&b, &b); }, "Complex booleans are not supported."},
        {[&] { return Ublk_cat_i_V_sz(0, nullptr, 0); }, "numInputs > 0"},
        {[&] { return Ublk_cat_i_V_sz(0, nullptr, 2); }, "cat() has no array of inputs (count 2)."},
        {[&] { return Ublk_cat_i_V_sz(0, holes, 2); }, "Input 2 of cat() is null."},
        {[&] { return Ublk_cast_T_V(nullptr, &v); }, "Ublk_cast_T_V: the argument 'type' is a null handle."},
        {[&] { return Ublk_cast_T_V(&t, nullptr); }, "Ublk_cast_T_V: the argument 'value' is a null handle."},
        {[&] { return Ublk_reinterpret_T_V(nullptr, &v); },
         "Ublk_reinterpret_T_V: the argument 'type' is a null handle."},
        {[&] { return Ublk_reinterpret_T_V(&t, nullptr); },
         "Ublk_reinterpret_T_V: the argument 'value' is a null handle."},
        {[&] { return Ublk_reshape_T_V(nullptr, &v); }, "Ublk_reshape_T_V: the argument 'type' is a null handle."},
        {[&] { return Ublk_reshape_T_V(&t, nullptr); }, "Ublk_reshape_T_V: the argument 'value' is a null handle."},
        {[&] { return Ublk_reshape_T_V_V(nullptr, &v, &v); },
         "Ublk_reshape_T_V_V: the argument 'type' is a null handle."},
        {[&] { return Ublk_reshape_T_V_V(&t, nullptr, &v); },
         "Ublk_reshape_T_V_V: the argument 'size' is a null handle."},
        {[&] { return Ublk_reshape_T_V_V(&t, &v, nullptr); },
         "Ublk_reshape_T_V_V: the argument 'value' is a null handle."},
        {[&] { return Ublk_transpose_V(nullptr); }, "Ublk_transpose_V: the argument 'value' is a null handle."},
        {[&] { return Ublk_complex_V_V(nullptr, &v); }, "Ublk_complex_V_V: the argument 're' is a null handle."},
        {[&] { return Ublk_complex_V_V(&v, nullptr); }, "Ublk_complex_V_V: the argument 'im' is a null handle."},
        {[&] { return Ublk_conj_V(nullptr); }, "Ublk_conj_V: the argument 'value' is a null handle."},
        {[&] { return Ublk_vector_C_C_C(nullptr, &k, &k); }, "Ublk_vector_C_C_C: the argument 'c1' is a null handle."},
        {[&] { return Ublk_vector_C_C_C(&k, nullptr, &k); }, "Ublk_vector_C_C_C: the argument 'c2' is a null handle."},
        {[&] { return Ublk_vector_C_C_C(&k, &k, nullptr); }, "Ublk_vector_C_C_C: the argument 'c3' is a null handle."},
        {[&] { return Ublk_vector_C_C_V(nullptr, &k, &v); }, "Ublk_vector_C_C_V: the argument 'c1' is a null handle."},
        {[&] { return Ublk_vector_C_C_V(&k, nullptr, &v); }, "Ublk_vector_C_C_V: the argument 'c2' is a null handle."},
        {[&] { return Ublk_vector_C_C_V(&k, &k, nullptr); }, "Ublk_vector_C_C_V: the argument 'x' is a null handle."},
        {[&] { return Ublk_expandScalarToSingletonDynamicMatrix_T_V(nullptr, &v); },
         "Ublk_expandScalarToSingletonDynamicMatrix_T_V: the argument 'type' is a null handle."},
        {[&] { return Ublk_expandScalarToSingletonDynamicMatrix_T_V(&dyn, nullptr); },
         "Ublk_expandScalarToSingletonDynamicMatrix_T_V: the argument 'value' is a null handle."},
    };
    for (auto const& c : cases) {
        // Clears the text of the previous round, so a row cannot pass on a message that its own
        // entry did not set.
        KIV::clearLastError();
        // Wrapping the result means that a value returned against expectation is still released.
        EXPECT_EQ(ValuePtr(c.entry()), nullptr) << c.message;
        EXPECT_STREQ(Ublk_getLastError(), c.message);
    }
}

}  // namespace
