// The type handle: constructors, value semantics, queries, derivations, the
// free functions and the C entries.
#include "support/failure.hpp"
#include "support/handles.hpp"
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kiv/error_reporting.hpp"
#include "kiv/type_impl.hpp"
#include "platform/cg_except.hpp"
#include "support/test_host.hpp"
#include "ublk/ublk.h"

namespace {

using KIV::Ublk_Type_Impl;
using testhost::HostCodeCtor;

using testhost::Failure;
using testhost::failureOf;
using testhost::TypePtr;

// The file text that failures raised by the type handle code must carry. The doubled backslash is
// one character in the string, so the comparison with Failure::file is against kiv_api, one
// backslash, type_impl.
std::string const kSrc = "kiv_api\\type_impl";

// A host code constructor that is active, under the test host's
// code-generation context, for the whole test.
class TypeHandle : public testhost::HostTest {
protected:
    // The base fixture goes first because the context activator takes its context from the host.
    // From here on a test body can build handles, since both the code constructor and the context
    // that construction looks up are active.
    void SetUp() override {
        HostTest::SetUp();
        activate(&cc);
        context.emplace(&host.context());
    }
    // Undoes SetUp in reverse, so both activators end while the host is still up. Tests may
    // already have reset either one; resetting an empty optional does nothing.
    void TearDown() override {
        context.reset();
        active.reset();
        HostTest::TearDown();
    }
    // Switches the active code constructor in the middle of a test. The old activator is destroyed
    // before the new one is built, so two activations never overlap.
    void activate(KIV::Ublk_CodeCtor_Impl* c) {
        active.reset();
        active.emplace(c);
    }

    // Returns a std::string so that EXPECT_EQ on the result compares text. Tests that call
    // t.name() directly inside EXPECT_EQ compare the addresses of the cached text instead.
    static std::string name(Ublk_Type_Impl const& t) { return t.name(); }
    Ublk_Type_Impl dbl() const { return Ublk_Type_Impl(testhost::DT_DOUBLE); }
    Ublk_Type_Impl i8() const { return Ublk_Type_Impl(testhost::DT_INT8); }
    // The fraction length is passed as a negative exponent: fixpt(16, 4) has fixedExponent -4, a
    // step of 1/16, and is named sfix16_En4. The properties live on the stack and need to last
    // only for the constructor call.
    Ublk_Type_Impl fixpt(int wordLength, int fractionBits, double bias = 0.0) const {
        fxpDataTypeProp p{FXP_DT_FIXED, 1, wordLength, -fractionBits, 1.0, bias};
        return Ublk_Type_Impl(&p);
    }
    // A structure named S with a single int8 field. It serves as the type that has no scalar type,
    // which the complex and scalar replacement tests depend on.
    Ublk_Type_Impl structure() const {
        CG::StructTypeBuilder b = CG::TypeFactory(host.ctx()).structTypeBuilder();
        b.addField("a", cg_ctx_type(host.ctx(), CG::CG_INT8));
        return Ublk_Type_Impl(b.create("S"));
    }
    // A one-dimensional double matrix whose size is the symbol N. It goes through the IR builder
    // directly because the matrix() helper below takes only numeric dimensions.
    Ublk_Type_Impl symbolic() const {
        CG::MatrixTypeBuilder* b = cg_type_matrix_create_start(host.ctx(), cg_ctx_type(host.ctx(), CG::CG_DOUBLE));
        cg_type_matrix_create_add_symbolic_dimension(b, CG::SymbolicSizeFactory(host.ctx()).idSize("N", 1, 8), false);
        return Ublk_Type_Impl(cg_type_matrix_create_end(b, nullptr, nullptr));
    }
    // modes as the 32-bit values a C caller passes, any value allowed
    static Ublk_Type_Impl matrix(Ublk_Type_Impl const& e, std::vector<int32_t> dims,
                                 std::vector<int32_t> const& modes = {}) {
        // dims is taken by value because the descriptor wants a writable pointer; the copy lives
        // until matrixOf returns. The width is left at 0, and the results do not depend on it: a
        // {2, 3} matrix still reports a width of 6.
        DimsInfo_tag d{0, static_cast<int32_t>(dims.size()), dims.data(), nullptr};
        // No modes become a null pointer, which gives fixed dimensions. Otherwise callers pass one
        // mode per dimension, and the cast lets values such as -1, which are not enumerators, get
        // through unchanged.
        return KIV::matrixOf(e, d, modes.empty() ? nullptr : reinterpret_cast<DimensionsMode_T const*>(modes.data()));
    }

    // Declared before the activators, so it is destroyed after them: members go in reverse order,
    // and an activator never outlives the code constructor it was given.
    HostCodeCtor cc{host.facade()};
    // A second code constructor on the same facade. Making it active after some handles exist
    // shows whether a result was copied from an operand or newly made.
    HostCodeCtor other{host.facade()};
    // Optional, so that a test can end the activation, check the failure this causes and start it
    // again.
    std::optional<KIV::CodeCtorActivator> active;
    std::optional<KIV::ContextActivator> context;
};

// ---------------------------------------------------------------- construction

TEST_F(TypeHandle, ConstructorsAndStaticTypes) {
    // Pairs each way of making a handle with the name it must give. The handles are built while cc
    // is active, which is why the loop can expect &cc from every one of them.
    struct {
        Ublk_Type_Impl t;
        char const* name;
    } const cases[] = {
        {Ublk_Type_Impl(testhost::DT_INT16), "int16"},
        {Ublk_Type_Impl(testhost::DT_BOOLEAN), "boolean"},
        {Ublk_Type_Impl::fromCGType(cg_ctx_type(host.ctx(), CG::CG_CHAR)), "char"},
        {fixpt(16, 4), "sfix16_En4"},
        {fixpt(8, 0), "int8"},
        {Ublk_Type_Impl::intType(), "int32"},
        {Ublk_Type_Impl::sizeType(), "int32"},
        {Ublk_Type_Impl::qscIntType(), "qsc_int"},
        {Ublk_Type_Impl::stringType(), "string"},
        {Ublk_Type_Impl::voidType(), "void"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(name(c.t), c.name);
        EXPECT_EQ(c.t.getCodeCtor(), &cc);
        EXPECT_EQ(c.t.facade(), host.facade());
        // Both accessors must give the same IR type pointer.
        EXPECT_EQ(c.t.cgirType(), c.t.getType());
    }
    // These two checks mark the boundary between fixed-point and builtin types: 16 bits with 4
    // fraction bits stays a fixed-point IR type, while 8 bits with none becomes the context's own
    // int8, compared by pointer.
    EXPECT_TRUE(CG::FixptType::isa(fixpt(16, 4).getType()));
    EXPECT_EQ(fixpt(8, 0).getType(), cg_ctx_type(host.ctx(), CG::CG_INT8)) << "an unscaled byte is the builtin";
}

TEST_F(TypeHandle, ConstructionNeedsAnActiveCodeConstructorAndContext) {
    // Only the code constructor is missing here; the context stays active, so the message can come
    // from one cause alone.
    active.reset();
    Failure f = failureOf([] { Ublk_Type_Impl t(testhost::DT_DOUBLE); });
    EXPECT_EQ(f.message, "No code constructor is active.");
    EXPECT_EQ(f.file, kSrc);
    // The static factories have the same precondition as the constructors.
    EXPECT_EQ(failureOf([] { Ublk_Type_Impl::voidType(); }).message, "No code constructor is active.");

    // Now the other way round: the code constructor is back and the context is gone.
    activate(&cc);
    context.reset();
    EXPECT_EQ(failureOf([] { Ublk_Type_Impl t(testhost::DT_DOUBLE); }).message,
              "No code-generation context is active.");
    // With both active again, the remaining failures come from the arguments themselves: an id the
    // host does not know and a null IR type.
    context.emplace(&host.context());
    EXPECT_EQ(failureOf([] { Ublk_Type_Impl t(99); }).message, "No type for host data-type id 99.")
        << "the host has no type for the id";
    EXPECT_EQ(failureOf([] { Ublk_Type_Impl::fromCGType(nullptr); }).message,
              "A type handle cannot be made from a null IR type.");
}

TEST_F(TypeHandle, Enumerations) {
    // The limits are kept in 64 bits so that hi + 1 and lo - 1 below are real out-of-range values,
    // 2147483648 and -2147483649, and not a signed overflow.
    int64_t const lo = std::numeric_limits<int32_t>::min();
    int64_t const hi = std::numeric_limits<int32_t>::max();
    // Both ends of the 32-bit range are accepted. COLD has the smallest value but comes second,
    // which separates an element's index from its value.
    KIV::EnumConstant const colors[] = {{"RED", 0}, {"COLD", lo}, {"HOT", hi}};
    Ublk_Type_Impl t("Color", colors, 3);
    CG::EnumType* e = CG::EnumType::cast(t.getType());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(name(t), "Color");
    ASSERT_EQ(e->numElements(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_STREQ(e->element(i).name()->text(), colors[i].name);
        // The index follows the order of the array and not the values: COLD is at 1 although its
        // value is the lowest.
        EXPECT_EQ(e->element(i).index(), static_cast<int>(i));
        EXPECT_EQ(e->element(i).value(), colors[i].value);
    }
    // An enumeration made from constants alone has no base type.
    EXPECT_EQ(e->baseType(), nullptr);

    // a refused value leaves the pool as it was: the element array goes back
    MemPool& pool = host.facade()->pool();
    // One step past either end of the range must be refused.
    for (int64_t bad : {hi + 1, lo - 1}) {
        KIV::EnumConstant const out[] = {{"X", bad}};
        // Measured afresh for each bad value, so bytes kept by one refused construction cannot be
        // mistaken for those of another.
        std::size_t before = pool.bytesInUse();
        Failure f = failureOf([&] { Ublk_Type_Impl u("Color", out, 1); });
        EXPECT_EQ(f.message, "Enumerated constant value is out of range.");
        EXPECT_EQ(f.file, kSrc);
        EXPECT_EQ(pool.bytesInUse(), before);
    }
}

// ---------------------------------------------------------------- value semantics

TEST_F(TypeHandle, NameIsCachedAndTravelsWithCopies) {
    Ublk_Type_Impl t = matrix(dbl(), {2, 3});
    // This first call creates the cached text. It comes before the copy and the assignment,
    // because a handle can only pass on a text it already has.
    char const* first = t.name();
    EXPECT_STREQ(first, "double[2x3]");
    // This compares addresses: a second call must return the same text, not an equal one.
    EXPECT_EQ(t.name(), first);
    Ublk_Type_Impl copy = t;
    EXPECT_EQ(copy.name(), first);
    // Starts as a different type whose name was never asked for, so the text found after the
    // assignment can only come from t.
    Ublk_Type_Impl assigned = dbl();
    assigned = t;
    EXPECT_EQ(assigned.name(), first);
}

TEST_F(TypeHandle, OperandsReturnedUnchangedAreCopiesAndNewHandlesRecordTheActiveCodeCtor) {
    Ublk_Type_Impl d = dbl();
    Ublk_Type_Impl s = Ublk_Type_Impl::stringType();
    Ublk_Type_Impl c = KIV::complex(dbl());
    Ublk_Type_Impl m = matrix(dbl(), {3});
    // The operands above were made under cc. From here a result that reports &cc must be a copy of
    // its operand, and one that reports &other must be a new handle.
    activate(&other);

    // The operand is held by reference and the result by value. The named handles above outlive
    // the table, so the references stay valid.
    struct {
        char const* what;
        Ublk_Type_Impl const& operand;
        Ublk_Type_Impl result;
    } const copies[] = {
        {"matrixOf with no dimensions", d, matrix(d, {})},
        {"element type of a non-matrix", d, d.elementType()},
        {"withElementTypeOf the same element type", d, d.withElementTypeOf(dbl())},
        {"withScalarTypeOf the same scalar type", d, d.withScalarTypeOf(dbl())},
        {"withBias 0 without fixed-point properties", s, s.withBias(0.0)},
        {"complex of a complex type", c, KIV::complex(c)},
    };
    for (auto const& x : copies) {
        EXPECT_EQ(x.result.getCodeCtor(), &cc) << x.what;
        // Keeping the code constructor is not enough: an operand returned unchanged must also keep
        // the very same IR type pointer.
        EXPECT_EQ(x.result.getType(), x.operand.getType()) << x.what;
    }
    // a copy made after the first name() shares the cached text
    char const* dn = d.name();
    EXPECT_EQ(matrix(d, {}).name(), dn);
    EXPECT_EQ(d.elementType().name(), dn);

    // Each of these must build a handle even where the IR type is one that already exists, so each
    // records the code constructor active now.
    Ublk_Type_Impl fresh[] = {d.scalarType(), m.elementType(), KIV::pointerTo(d), KIV::complex(d)};
    for (auto const& f : fresh) EXPECT_EQ(f.getCodeCtor(), &other) << f.name();
    // An address comparison: the new handle has its own text, although the next line shows that it
    // reads the same as d's.
    EXPECT_NE(d.scalarType().name(), dn) << "scalarType is always a new handle";
    EXPECT_STREQ(d.scalarType().name(), "double");
}

// ---------------------------------------------------------------- queries

TEST_F(TypeHandle, Queries) {
    Ublk_Type_Impl d = dbl();
    // One row per kind of type, with an answer for every query, so a type that starts to answer
    // yes to a second question is noticed. An unknown dimension of -1 makes a matrix unsized even
    // beside a known one, and pointers, structures and complex vectors are not scalars, while an
    // enumeration is.
    struct {
        char const* what;
        Ublk_Type_Impl t;
        bool matrix, dynamic, symbolic, unsized, scalar, complex, pointer, structure;
        unsigned ndims;
    } const cases[] = {
        {"double", d, false, false, false, false, true, false, false, false, 0},
        {"2x3", matrix(d, {2, 3}), true, false, false, false, false, false, false, false, 2},
        {"dynamic", matrix(d, {2, 3}, {FIXED_DIMS_MODE, VARIABLE_DIMS_MODE}), true, true, false, false, false, false,
         false, false, 2},
        {"symbolic", symbolic(), true, false, true, false, false, false, false, false, 1},
        {"unsized", KIV::unsizedVectorOf(d), true, false, false, true, false, false, false, false, 1},
        {"unknown dimension", matrix(d, {-1, 4}), true, false, false, true, false, false, false, false, 2},
        {"complex vector", KIV::complex(matrix(d, {3})), true, false, false, false, false, true, false, false, 1},
        {"pointer", KIV::pointerTo(d), false, false, false, false, false, false, true, false, 0},
        {"structure", structure(), false, false, false, false, false, false, false, true, 0},
        {"enumeration", Ublk_Type_Impl("E", nullptr, 0), false, false, false, false, true, false, false, false, 0},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.t.isMatrix(), c.matrix) << c.what;
        EXPECT_EQ(c.t.isDynamicMatrix(), c.dynamic) << c.what;
        EXPECT_EQ(c.t.isSymbolicMatrix(), c.symbolic) << c.what;
        EXPECT_EQ(c.t.isUnsizedMatrix(), c.unsized) << c.what;
        EXPECT_EQ(c.t.isScalar(), c.scalar) << c.what;
        EXPECT_EQ(c.t.isComplex(), c.complex) << c.what;
        EXPECT_EQ(c.t.isPointer(), c.pointer) << c.what;
        EXPECT_EQ(c.t.isStructure(), c.structure) << c.what;
        // Anything that is not a matrix, a pointer included, has 0 dimensions.
        EXPECT_EQ(c.t.ndims(), c.ndims) << c.what;
    }
}

TEST_F(TypeHandle, StaticWidthAndDimsInfo) {
    Ublk_Type_Impl d = dbl();
    // A non-matrix counts as one element with no dimensions: width 1, numDims 0 and a null dims
    // pointer, which callers must not read.
    DimsInfo_tag s = d.staticDimsInfo();
    EXPECT_EQ(d.staticWidth(), 1u);
    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(s.numDims, 0);
    EXPECT_EQ(s.dims, nullptr);
    EXPECT_EQ(s.reserved, nullptr);

    // The width is the product of the dimensions, with variable ones taken at their upper bound: 4
    // x 5 gives 20. One unknown dimension makes the whole width -1, so {-1, 3} gives -1 and not
    // -3.
    struct {
        Ublk_Type_Impl t;
        int32_t width;
        std::vector<int32_t> dims;
    } const cases[] = {
        {matrix(d, {2, 3}), 6, {2, 3}},
        {matrix(d, {4, 5}, {VARIABLE_DIMS_MODE, FIXED_DIMS_MODE}), 20, {4, 5}},  // at the upper bounds
        {matrix(d, {-1, 3}), -1, {-1, 3}},
        {KIV::unsizedVectorOf(d), -1, {-1}},
    };
    for (auto const& c : cases) {
        DimsInfo_tag i = c.t.staticDimsInfo();
        EXPECT_EQ(i.width, c.width) << c.t.name();
        // staticWidth is unsigned, so an unknown width of -1 shows up as the largest unsigned
        // value. Callers must test for it before they use it as a count.
        EXPECT_EQ(c.t.staticWidth(), static_cast<unsigned>(c.width)) << c.t.name();
        ASSERT_EQ(i.numDims, static_cast<int32_t>(c.dims.size())) << c.t.name();
        // Compares the contents of the array that i.dims points to, while the handle it was asked
        // from is still alive.
        EXPECT_EQ(std::vector<int32_t>(i.dims, i.dims + i.numDims), c.dims) << c.t.name();
        EXPECT_EQ(i.reserved, nullptr);
    }
}

TEST_F(TypeHandle, FixedPointPropertiesAndBias) {
    fxpDataTypeProp p{};
    // A matrix reports the properties of its scalar type, so the exponent is -4 and the bias 1.5,
    // just as for fixpt(16, 4, 1.5) alone.
    EXPECT_TRUE(matrix(fixpt(16, 4, 1.5), {3}).getFxpDtProp(&p)) << "from the scalar type";
    EXPECT_EQ(p.wordLength, 16);
    EXPECT_EQ(p.fixedExponent, -4);
    EXPECT_EQ(p.bias, 1.5);
    EXPECT_EQ(matrix(fixpt(16, 4, 1.5), {3}).bias(), 1.5);
    EXPECT_EQ(dbl().bias(), 0.0);

    // Filled with sevens beforehand to show that a query returning false leaves the caller's
    // structure alone.
    fxpDataTypeProp untouched{FXP_DT_FIXED, 0, 7, 7, 7.0, 7.0};
    EXPECT_FALSE(Ublk_Type_Impl::stringType().getFxpDtProp(&untouched));
    EXPECT_EQ(untouched.wordLength, 7);
    // bias() does not fail for a type without fixed-point properties; it answers 0.
    EXPECT_EQ(Ublk_Type_Impl::stringType().bias(), 0.0);
}

// ---------------------------------------------------------------- matrices

TEST_F(TypeHandle, MatrixOf) {
    Ublk_Type_Impl d = dbl();
    // Plain integers, because the matrix() helper takes its modes as 32-bit values and the table
    // also needs a -1 among them.
    int32_t const F = FIXED_DIMS_MODE;
    int32_t const V = VARIABLE_DIMS_MODE;
    // A variable dimension prints its size as an upper bound, so {2, 3} with modes {F, V} is
    // double[2x<=3]. A mode that is neither fixed nor variable still makes the matrix dynamic, but
    // its sizes print plainly and the name ends in "dynamic".
    struct {
        Ublk_Type_Impl t;
        char const* name;
        bool dynamic;
    } const cases[] = {
        {matrix(d, {2, 3}), "double[2x3]", false},
        {matrix(d, {2, 3}, {F, F}), "double[2x3]", false},
        {matrix(d, {2, 3}, {F, V}), "double[2x<=3]", true},
        {matrix(d, {2, 3}, {F, -1}), "double[2x3] dynamic", true},
        {KIV::vectorOf(d, 5, FIXED_DIMS_MODE), "double[5]", false},
        {KIV::matrixOf(d, 2, 3, FIXED_DIMS_MODE), "double[2x3]", false},
        {KIV::matrixOf(d, 2, 3, VARIABLE_DIMS_MODE), "double[<=2x<=3]", true},
        {KIV::vectorOf(i8(), 4, VARIABLE_DIMS_MODE), "int8[<=4]", true},
        {KIV::unsizedVectorOf(d), "double[?]", false},
        {KIV::pointerTo(matrix(d, {2})), "double[2]*", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(name(c.t), c.name);
        EXPECT_EQ(c.t.isDynamicMatrix(), c.dynamic) << c.name;
        // The pointer row must skip the layout check: a pointer to a matrix is not a matrix
        // itself.
        if (c.t.isMatrix()) {
            EXPECT_TRUE(cg_type_matrix_is_col_maj(c.t.getType())) << c.name;
        }
    }
    // -1 reaches the IR as the raw value, the unknown size
    EXPECT_EQ(cg_type_matrix_dimension_size(matrix(d, {-1, 3}).getType(), 0).raw(), -1);

    // A negative count is refused. A count of zero is no failure: it gives back the element type,
    // as the copy test above relies on.
    DimsInfo_tag bad{0, -1, nullptr, nullptr};
    Failure f = failureOf([&] { KIV::matrixOf(d, bad, nullptr); });
    EXPECT_EQ(f.message, "dimensions.numDims > 0");
    EXPECT_EQ(f.file, kSrc);
}

// The result takes its shape from the handle the method is called on and its element type from the
// argument. The argument's own dimensions, such as the 7 below, are dropped.
TEST_F(TypeHandle, WithElementTypeOf) {
    Ublk_Type_Impl d = dbl();
    Ublk_Type_Impl i = i8();
    EXPECT_EQ(name(matrix(d, {2, 3}).withElementTypeOf(i)), "int8[2x3]");
    EXPECT_EQ(name(matrix(d, {2, 3}).withElementTypeOf(matrix(i, {7}))), "int8[2x3]") << "the other's element";
    EXPECT_EQ(name(matrix(d, {2, 3}, {FIXED_DIMS_MODE, VARIABLE_DIMS_MODE}).withElementTypeOf(i)), "int8[2x<=3]");
    EXPECT_EQ(name(d.withElementTypeOf(matrix(i, {7}))), "int8") << "a non-matrix takes the other's element type";
    EXPECT_EQ(name(symbolic().withElementTypeOf(i)), "int8[N]") << "a symbolic dimension keeps its name";
    // enumerations count as equal element types
    Ublk_Type_Impl e1("A", nullptr, 0);
    Ublk_Type_Impl e2("B", nullptr, 0);
    Ublk_Type_Impl me = matrix(e1, {2});
    // The result is the original matrix of A, not a matrix of B: the two element types count as
    // equal, so nothing is replaced.
    EXPECT_EQ(me.withElementTypeOf(e2).getType(), me.getType());
}

TEST_F(TypeHandle, WithScalarTypeOf) {
    // Complex and two-dimensional at once, to show that replacing the scalar type keeps both the
    // complexity and the shape around it.
    Ublk_Type_Impl cm = KIV::complex(matrix(dbl(), {3, 4}));
    EXPECT_EQ(name(cm), "complex<double>[3x4]");
    EXPECT_EQ(name(cm.withScalarTypeOf(Ublk_Type_Impl(testhost::DT_INT16))), "complex<int16>[3x4]");
    // The scalar type is found by going through the pointer and then the matrix, which ends at
    // int32.
    Ublk_Type_Impl indices = KIV::pointerTo(matrix(Ublk_Type_Impl::sizeType(), {2}));
    EXPECT_EQ(name(cm.withScalarTypeOf(indices)), "complex<int32>[3x4]");
    Ublk_Type_Impl untyped = Ublk_Type_Impl::fromCGType(cg_ctx_type(host.ctx(), CG::CG_UNTYPED));
    EXPECT_EQ(cm.withScalarTypeOf(untyped).getType(), cm.getType()) << "the untyped type replaces nothing";
    // elements without a scalar type: the structure stands for it, never the
    // whole matrix type of them
    Ublk_Type_Impl s = structure();
    // Only the structure is taken from the 2x2 argument; the length 3 belongs to the handle the
    // method is called on.
    EXPECT_EQ(name(matrix(dbl(), {3}).withScalarTypeOf(matrix(s, {2, 2}))), name(matrix(s, {3})));
    // A structure that is replaced by itself stays a single structure and does not turn into the
    // argument's 4x1 matrix.
    EXPECT_EQ(s.withScalarTypeOf(matrix(s, {4, 1})).getType(), s.getType());
    EXPECT_EQ(matrix(s, {4}).withScalarTypeOf(matrix(s, {4, 1})).getType(), matrix(s, {4}).getType());
}

TEST_F(TypeHandle, Complex) {
    // On a matrix, complex applies to the elements and leaves the shape alone. Applying it again
    // changes nothing, so complex types never nest.
    Ublk_Type_Impl c = KIV::complex(dbl());
    EXPECT_EQ(name(c), "complex<double>");
    // Read before complex is applied again, so that the unchanged result can share this text and
    // be compared by address.
    char const* cn = c.name();
    EXPECT_EQ(KIV::complex(c).name(), cn) << "already complex: unchanged";
    EXPECT_EQ(name(KIV::complex(KIV::complex(matrix(dbl(), {2})))), "complex<double>[2]");
    EXPECT_EQ(name(KIV::complex(matrix(Ublk_Type_Impl(testhost::DT_SINGLE), {3}))), "complex<single>[3]");
    // A structure has no scalar type to build the complex one from, so this fails, and the message
    // names the type.
    Failure f = failureOf([&] { KIV::complex(structure()); });
    EXPECT_EQ(f.message, "There is no complex type of S: it has no scalar type.");
}

TEST_F(TypeHandle, WithBias) {
    Ublk_Type_Impl m = matrix(fixpt(16, 4), {2});
    // The bias is changed in the scalar type and the matrix is built again around it, so the [2]
    // stays. Going back to 0 removes the _B2.5 part of the name.
    Ublk_Type_Impl b = m.withBias(2.5);
    EXPECT_EQ(name(b), "sfix16_En4_B2.5[2]");
    EXPECT_EQ(b.bias(), 2.5);
    EXPECT_EQ(name(b.withBias(0.0)), "sfix16_En4[2]");

    Ublk_Type_Impl s = Ublk_Type_Impl::stringType();
    // A type without fixed-point properties accepts only a bias of 0. NaN must be refused like
    // 2.5, because it compares unequal to 0.
    for (double bad : {2.5, std::nan("")}) {
        Failure f = failureOf([&] { s.withBias(bad); });
        EXPECT_EQ(f.message, "newBias == 0");
        EXPECT_EQ(f.file, kSrc);
    }
}

TEST_F(TypeHandle, EqualityIgnoresEnumerations) {
    Ublk_Type_Impl e1("A", nullptr, 0);
    Ublk_Type_Impl e2("B", nullptr, 0);
    EXPECT_TRUE(e1 == e2);
    // The rule also holds for enumerations used as matrix elements, but the shape still counts:
    // the next line differs in its dimension.
    EXPECT_TRUE(matrix(e1, {2}) == matrix(e2, {2}));
    EXPECT_FALSE(matrix(e1, {2}) == matrix(e2, {3}));
    EXPECT_TRUE(dbl() != Ublk_Type_Impl(testhost::DT_SINGLE));
    // The same type reached in two ways, by host id and by IR type, must compare equal.
    EXPECT_FALSE(dbl() != Ublk_Type_Impl::fromCGType(cg_ctx_type(host.ctx(), CG::CG_DOUBLE)));
}

// ---------------------------------------------------------------- C entries

std::string cName(Ublk_Type const* t) {
    char const* n = nullptr;
    if (!Ublk_Type_name(&n, t)) return std::string("<failed: ") + Ublk_getLastError() + ">";
    return n;
}

TEST_F(TypeHandle, CEntriesMakeHandles) {
    TypePtr d(Ublk_Type_ctor_DT(testhost::DT_DOUBLE));
    TypePtr i(Ublk_Type_ctor_DT(testhost::DT_INT8));
    Ublk_EnumConstant const ec[] = {{"ON", 1}, {"OFF", 0}};
    fxpDataTypeProp const fp{FXP_DT_FIXED, 1, 16, -4, 1.0, 0.0};
    // Made through a C entry and used as the operand of many rows below; TypePtr releases it at
    // the end of the test.
    TypePtr m(Ublk_matrixOf_T_sz_sz_DM(d.get(), 2, 3, FIXED_DIMS_MODE));
    int32_t dims[] = {4, 5};
    DimensionsMode_T modes[] = {FIXED_DIMS_MODE, VARIABLE_DIMS_MODE};
    // Passed as modes through a cast. Both dimensions are then neither fixed nor variable, which
    // gives double[4x5] dynamic.
    int32_t const odd[] = {-1, 2};  // not fixed, not variable
    // The width agrees with the dimensions, 4 x 5 = 20. The same descriptor is used three times,
    // with differing modes.
    DimsInfo_tag info{20, 2, dims, nullptr};
    // Each row owns a raw handle that the loop checks and then destroys. The size 9 given to
    // Ublk_unsizedVectorOf_T_sz_DM leaves no trace in the type: its name is double[?].
    struct {
        Ublk_Type* h;
        char const* name;
    } const cases[] = {
        {Ublk_Type_ctor_EC_sz("Switch", ec, 2), "Switch"},
        {Ublk_Type_ctor_fxpDT(&fp), "sfix16_En4"},
        {Ublk_Type_cctor(m.get()), "double[2x3]"},
        {Ublk_Type_fromCGType(cg_ctx_type(host.ctx(), CG::CG_CHAR)), "char"},
        {Ublk_Type_elementType(m.get()), "double"},
        {Ublk_Type_scalarType(m.get()), "double"},
        {Ublk_Type_withBias_d(d.get(), 0.0), "double"},
        {Ublk_Type_withElementTypeOf_T(m.get(), i.get()), "int8[2x3]"},
        {Ublk_Type_stringType(), "string"},
        {Ublk_Type_qscIntType(), "qsc_int"},
        {Ublk_Type_voidType(), "void"},
        {Ublk_complex_T(m.get()), "complex<double>[2x3]"},
        {Ublk_pointerTo_T(d.get()), "double*"},
        {Ublk_unsizedVectorOf_T_sz_DM(d.get(), 9, VARIABLE_DIMS_MODE), "double[?]"},
        {Ublk_vectorOf_T_sz_DM(i.get(), 5, FIXED_DIMS_MODE), "int8[5]"},
        {Ublk_matrixOf_T_DI_DM(d.get(), &info, modes), "double[4x<=5]"},
        {Ublk_matrixOf_T_DI_DM(d.get(), &info, nullptr), "double[4x5]"},
        {Ublk_matrixOf_T_DI_DM(d.get(), &info, reinterpret_cast<DimensionsMode_T const*>(odd)), "double[4x5] dynamic"},
    };
    for (auto const& c : cases) {
        // Checked before use, because an entry that fails returns null; the last error then gives
        // the reason.
        ASSERT_NE(c.h, nullptr) << c.name << ": " << Ublk_getLastError();
        EXPECT_EQ(cName(c.h), c.name);
        EXPECT_EQ(c.h->getCodeCtor(), &cc);
        Ublk_Type_dtor(c.h);
    }
    // The destructor entry must accept null without doing anything.
    Ublk_Type_dtor(nullptr);
}

TEST_F(TypeHandle, CEntriesAnswerQueries) {
    TypePtr d(Ublk_Type_ctor_DT(testhost::DT_DOUBLE));
    TypePtr m(Ublk_matrixOf_T_sz_sz_DM(d.get(), 2, 3, VARIABLE_DIMS_MODE));
    TypePtr c(Ublk_complex_T(d.get()));

    // name: the cached text, shared by a copy and by an assigned handle
    char const* n1 = nullptr;
    char const* n2 = nullptr;
    // Status entries return 1 on success and write their answer through the first argument. Here
    // the first name call creates the text that the copy and the assigned handle are expected to
    // share.
    ASSERT_EQ(Ublk_Type_name(&n1, m.get()), 1);
    TypePtr copy(Ublk_Type_cctor(m.get()));
    ASSERT_EQ(Ublk_Type_name(&n2, copy.get()), 1);
    EXPECT_EQ(n1, n2);
    // Starts as void, so that the type and the name found after the assignment must have come from
    // m.
    TypePtr target(Ublk_Type_voidType());
    EXPECT_EQ(Ublk_Type_op_assign(target.get(), m.get()), 1);
    EXPECT_EQ(Ublk_Type_cgirType(target.get()), m->getType());
    ASSERT_EQ(Ublk_Type_name(&n2, target.get()), 1);
    EXPECT_EQ(n1, n2);
    // This entry has no status to return, so a null handle simply gives a null type.
    EXPECT_EQ(Ublk_Type_cgirType(nullptr), nullptr);

    struct {
        char const* what;
        // These query entries share one signature, so a function pointer lets a single loop run
        // them all.
        int (*entry)(int32_t*, Ublk_Type const*);
        Ublk_Type const* t;
        int32_t expected;
    } const queries[] = {
        {"isMatrix", Ublk_Type_isMatrix, m.get(), 1},
        {"isMatrix", Ublk_Type_isMatrix, d.get(), 0},
        {"isDynamicMatrix", Ublk_Type_isDynamicMatrix, m.get(), 1},
        {"isSymbolicMatrix", Ublk_Type_isSymbolicMatrix, m.get(), 0},
        {"isComplex", Ublk_Type_isComplex, c.get(), 1},
        {"isComplex", Ublk_Type_isComplex, m.get(), 0},
        {"isStructure", Ublk_Type_isStructure, d.get(), 0},
    };
    for (auto const& q : queries) {
        // Neither 0 nor 1, so an entry that reports success without writing its answer is caught.
        int32_t out = -7;
        EXPECT_EQ(q.entry(&out, q.t), 1) << q.what;
        EXPECT_EQ(out, q.expected) << q.what;
    }
    // The fixture builds this type through the IR, so the handle is made with new and given to
    // TypePtr to own.
    TypePtr sym(new Ublk_Type_Impl(symbolic()));
    int32_t yes = 0;
    EXPECT_EQ(Ublk_Type_isSymbolicMatrix(&yes, sym.get()), 1);
    EXPECT_EQ(yes, 1);

    int32_t eq = -1;
    EXPECT_EQ(Ublk_op_equals_T_T(&eq, m.get(), copy.get()), 1);
    EXPECT_EQ(eq, 1);
    EXPECT_EQ(Ublk_op_notEqual_T_T(&eq, m.get(), d.get()), 1);
    EXPECT_EQ(eq, 1);
    EXPECT_EQ(Ublk_op_notEqual_T_T(&eq, m.get(), copy.get()), 1);
    EXPECT_EQ(eq, 0);

    // The reserved pointer starts out non-null only to show that the entry overwrites it; nothing
    // dereferences it.
    DimsInfo_tag info{0, 0, nullptr, reinterpret_cast<void*>(1)};
    EXPECT_EQ(Ublk_Type_staticDimsInfo(&info, m.get()), 1);
    // Both dimensions are variable, so this is the width at the upper bounds: 2 x 3 = 6.
    EXPECT_EQ(info.width, 6);
    ASSERT_EQ(info.numDims, 2);
    EXPECT_EQ(info.dims[0], 2);
    EXPECT_EQ(info.dims[1], 3);
    EXPECT_EQ(info.reserved, nullptr);

    fxpDataTypeProp const fp{FXP_DT_FIXED, 1, 16, -4, 1.0, -3.0};
    TypePtr f(Ublk_Type_ctor_fxpDT(&fp));
    double bias = 0;
    EXPECT_EQ(Ublk_Type_bias(&bias, f.get()), 1);
    EXPECT_EQ(bias, -3.0);
}

TEST_F(TypeHandle, CEntriesReportFailures) {
    // Failures reach a C caller as a null handle, with the reason available from
    // Ublk_getLastError.
    TypePtr s(Ublk_Type_stringType());
    EXPECT_EQ(Ublk_Type_withBias_d(s.get(), 2.5), nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "newBias == 0");

    // 2 to the power 40 fits the 64-bit field of the C structure but not the 32-bit range that
    // enumeration values must keep to.
    Ublk_EnumConstant const big[] = {{"BIG", int64_t(1) << 40}};
    EXPECT_EQ(Ublk_Type_ctor_EC_sz("E", big, 1), nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "Enumerated constant value is out of range.");

    TypePtr d(Ublk_Type_ctor_DT(testhost::DT_DOUBLE));
    DimsInfo_tag bad{1, -2, nullptr, nullptr};
    EXPECT_EQ(Ublk_matrixOf_T_DI_DM(d.get(), &bad, nullptr), nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "dimensions.numDims > 0");

    // Ends the activation while s and d still exist. They are destroyed after this point, so
    // releasing a handle has to work with no active code constructor.
    active.reset();
    EXPECT_EQ(Ublk_Type_ctor_DT(testhost::DT_DOUBLE), nullptr);
    EXPECT_STREQ(Ublk_getLastError(), "No code constructor is active.");
}

TEST_F(TypeHandle, CEntriesRefuseNullHandles) {
    TypePtr d(Ublk_Type_ctor_DT(testhost::DT_DOUBLE));
    Ublk_Type const* t = d.get();
    // The result targets start with recognisable values, which the checks after the loop expect to
    // find again. They are valid pointers, so in each row the null argument is the only thing to
    // refuse.
    char const* name = "untouched";
    double bias = 7;
    int32_t yes = 7;
    // Also passed as the dimensions in a row whose element is null. It claims 7 dimensions with a
    // null array, so the element must be refused before the array is read.
    DimsInfo_tag info{7, 7, nullptr, nullptr};
    // a new-handle entry fails with null, a status entry with 0
    auto handle = [](Ublk_Type* h) {
        Ublk_Type_dtor(h);
        return h == nullptr ? 0 : 1;
    };
    struct {
        // The lambdas capture locals and each has a type of its own, so std::function is needed to
        // hold them in one array.
        std::function<int()> call;
        // The text names both the entry and the argument, so a check that looks at the wrong
        // argument fails even though the call is refused.
        char const* message;
    } const cases[] = {
        {[&] { return handle(Ublk_Type_ctor_fxpDT(nullptr)); },
         "Ublk_Type_ctor_fxpDT: the argument 'properties' is a null handle."},
        {[&] { return handle(Ublk_Type_cctor(nullptr)); }, "Ublk_Type_cctor: the argument 'self' is a null handle."},
        {[&] { return Ublk_Type_op_assign(nullptr, t); },
         "Ublk_Type_op_assign: the argument 'target' is a null handle."},
        {[&] { return Ublk_Type_op_assign(d.get(), nullptr); },
         "Ublk_Type_op_assign: the argument 'source' is a null handle."},
        {[&] { return Ublk_Type_name(&name, nullptr); }, "Ublk_Type_name: the argument 'self' is a null handle."},
        {[&] { return Ublk_Type_name(nullptr, t); }, "Ublk_Type_name: the argument 'out' is a null handle."},
        {[&] { return Ublk_Type_bias(&bias, nullptr); }, "Ublk_Type_bias: the argument 'self' is a null handle."},
        {[&] { return Ublk_Type_isComplex(&yes, nullptr); },
         "Ublk_Type_isComplex: the argument 'self' is a null handle."},
        {[&] { return Ublk_Type_isDynamicMatrix(&yes, nullptr); },
         "Ublk_Type_isDynamicMatrix: the argument 'self' is a null handle."},
        {[&] { return Ublk_Type_isMatrix(&yes, nullptr); },
         "Ublk_Type_isMatrix: the argument 'self' is a null handle."},
        {[&] { return Ublk_Type_isStructure(&yes, nullptr); },
         "Ublk_Type_isStructure: the argument 'self' is a null handle."},
        {[&] { return Ublk_Type_isSymbolicMatrix(&yes, nullptr); },
         "Ublk_Type_isSymbolicMatrix: the argument 'self' is a null handle."},
        {[&] { return Ublk_Type_staticDimsInfo(&info, nullptr); },
         "Ublk_Type_staticDimsInfo: the argument 'self' is a null handle."},
        {[&] { return handle(Ublk_Type_elementType(nullptr)); },
         "Ublk_Type_elementType: the argument 'self' is a null handle."},
        {[&] { return handle(Ublk_Type_scalarType(nullptr)); },
         "Ublk_Type_scalarType: the argument 'self' is a null handle."},
        {[&] { return handle(Ublk_Type_withBias_d(nullptr, 0)); },
         "Ublk_Type_withBias_d: the argument 'self' is a null handle."},
        {[&] { return handle(Ublk_Type_withElementTypeOf_T(nullptr, t)); },
         "Ublk_Type_withElementTypeOf_T: the argument 'self' is a null handle."},
        {[&] { return handle(Ublk_Type_withElementTypeOf_T(t, nullptr)); },
         "Ublk_Type_withElementTypeOf_T: the argument 'other' is a null handle."},
        {[&] { return handle(Ublk_complex_T(nullptr)); }, "Ublk_complex_T: the argument 'self' is a null handle."},
        {[&] { return handle(Ublk_pointerTo_T(nullptr)); },
         "Ublk_pointerTo_T: the argument 'target' is a null handle."},
        {[&] { return handle(Ublk_unsizedVectorOf_T_sz_DM(nullptr, 1, FIXED_DIMS_MODE)); },
         "Ublk_unsizedVectorOf_T_sz_DM: the argument 'element' is a null handle."},
        {[&] { return handle(Ublk_vectorOf_T_sz_DM(nullptr, 1, FIXED_DIMS_MODE)); },
         "Ublk_vectorOf_T_sz_DM: the argument 'element' is a null handle."},
        {[&] { return handle(Ublk_matrixOf_T_sz_sz_DM(nullptr, 1, 1, FIXED_DIMS_MODE)); },
         "Ublk_matrixOf_T_sz_sz_DM: the argument 'element' is a null handle."},
        {[&] { return handle(Ublk_matrixOf_T_DI_DM(nullptr, &info, nullptr)); },
         "Ublk_matrixOf_T_DI_DM: the argument 'element' is a null handle."},
        {[&] { return handle(Ublk_matrixOf_T_DI_DM(t, nullptr, nullptr)); },
         "Ublk_matrixOf_T_DI_DM: the argument 'dims' is a null handle."},
        {[&] { return Ublk_op_equals_T_T(&yes, nullptr, t); },
         "Ublk_op_equals_T_T: the argument 'a' is a null handle."},
        {[&] { return Ublk_op_notEqual_T_T(&yes, t, nullptr); },
         "Ublk_op_notEqual_T_T: the argument 'b' is a null handle."},
    };
    for (auto const& c : cases) {
        // Clears the message of the previous row; otherwise an entry that failed without setting
        // its own could be judged by an old one.
        KIV::clearLastError();
        EXPECT_EQ(c.call(), 0) << c.message;
        EXPECT_STREQ(Ublk_getLastError(), c.message);
    }
    // failures leave the result targets as they were
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(bias, 7);
    EXPECT_EQ(yes, 7);
    EXPECT_EQ(info.width, 7);
}

}  // namespace
