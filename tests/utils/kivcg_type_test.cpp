// The type descriptor: analysis and synthesis of IR types, the matrix
// parameters and their invariants, the element count, the fixed-point
// record, printing and the failed checks.
#include "support/failure.hpp"
#include "support/test_host.hpp"
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bvcg/bvcg_dynamicsizes.hpp"
#include "kivcg/kivcg_type.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/fxp.hpp"

namespace {

using CG::Size64;
using CG::SymbolicSize;
using CG::Type;
using KIVCG::KIVCGType;

// A type of a kind the descriptor has no flag for.
class OddType final : public Type {
public:
    // The number is cast straight to the kind enumeration, so a test can pick values such as 18 or
    // 23 that the analysis has no branch for. The interned name and the text from print agree, so
    // the refusal message reads 'odd' whichever of the two it is built from.
    OddType(CG_Ctx* ctx, int kind)
        : Type(ctx, static_cast<CG::TypeKind>(kind), nullptr, ctx->internString("odd")) {}
    void print(std::string& out) const override { out += "odd"; }
};

// Gives the descriptor tests short makers for IR types, a reader for the printed form and access
// to the pool whose use is counted. gtest builds a new object of this class for each test, so the
// members below are set up again every time.
class TypeDescriptor : public ::testing::Test {
protected:
    Type* builtin(int id) const { return cg_ctx_type(ctx, id); }
    Type* complex(Type* t) const { return cg_type_complex_create(ctx, nullptr, nullptr, t); }
    Type* pointer(Type* t, CG::Scope* scope = nullptr) const { return cg_type_pointer_create(ctx, nullptr, scope, t); }
    // Equal numbers give the same size object. ShapeQueries relies on this when it compares size
    // pointers, for example size(6) with the element count of a 2 by 3 matrix.
    SymbolicSize* size(int64_t n) const { return CG::SymbolicSizeFactory(ctx).size64(Size64(n)); }
    // A matrix of the given sizes; a negative size is unknown.
    Type* matrix(Type* e, std::initializer_list<int64_t> dims, bool colMajor = true, CG::Scope* scope = nullptr) const {
        std::vector<Size64> s;
        // The test is d < 0, so 0 stays a known size and only negative entries turn into the
        // unknown size. {2, -1} on int8 gives the type that prints as s8(2,-1).
        for (int64_t d : dims) s.push_back(d < 0 ? Size64::unknown() : Size64(d));
        return CG::TypeFactory(ctx, scope).matrixType(e, s.data(), static_cast<unsigned>(s.size()), colMajor, nullptr);
    }
    // The vector is taken by value because the factory is handed a plain pointer to its elements;
    // a const reference would only give a pointer to const.
    Type* symbolicMatrix(Type* e, std::vector<SymbolicSize*> dims) const {
        return CG::TypeFactory(ctx).customStaticMatrixType(e, dims.data(), static_cast<unsigned>(dims.size()), true,
                                                           nullptr, false, false);
    }
    Type* dynamicMatrix(Type* e, std::vector<int64_t> bounds, std::vector<bool> dynamic) const {
        std::vector<Size64> s;
        for (int64_t d : bounds) s.push_back(Size64(d));
        // std::vector<bool> packs its flags and has no bool array to point at, so they are copied
        // into a real one. The factory receives only the count of bounds, so dynamic must hold at
        // least as many entries as bounds.
        std::unique_ptr<bool[]> flags(new bool[dynamic.size()]);
        for (std::size_t i = 0; i < dynamic.size(); ++i) flags[i] = dynamic[i];
        return CG::TypeFactory(ctx).dynamicMatrixType(e, s.data(), flags.get(), static_cast<unsigned>(s.size()), true,
                                                      nullptr);
    }
    Type* fixpt(bool isSigned, int wordLength, int exponent, int mode = FXP_DT_FIXED) const {
        // With slope 1.0 and bias 0.0 the scaling is a plain power of two. 16 signed bits with
        // exponent -4 print as sfix16_En4, 8 unsigned bits with exponent 2 as ufix8_E2. The mode
        // is passed through, so FXP_DT_SCALED_DOUBLE changes the print to flts16_En4 while sign,
        // length and exponent stay.
        fxpDataTypeProp p{mode, isSigned ? 1 : 0, wordLength, exponent, 1.0, 0.0};
        return cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &p);
    }
    Type* structOf(char const* name, Type* member) const {
        // The builder goes through a fixed order: start, add the members, then end, which names
        // the structure and returns the finished type. One member is enough here because the
        // descriptor holds a structure whole, as its base type.
        CG::StructTypeBuilder* b = cg_type_struct_create_start(ctx);
        cg_type_struct_create_add_member(b, ctx->internString("a"), member, false);
        return cg_type_struct_create_end(b, ctx->internString(name), module, nullptr);
    }
    Type* enumOf(char const* name) const {
        CG::EnumTypeElement e[2] = {{ctx->internString("RED"), 0, 0}, {ctx->internString("GREEN"), 1, 1}};
        return ctx->enumType(e, 2, nullptr, 0, false, ctx->internString(name), module);
    }
    static std::string printed(KIVCGType const& d) {
        ::testing::internal::CaptureStdout();
        // print0 writes to standard output, so the text is caught by gtest's capture. gtest allows
        // one capture at a time; each must be ended by GetCapturedStdout before the next one
        // begins.
        d.print0();
        return ::testing::internal::GetCapturedStdout();
    }
    // The tests compare bytesInUse of this pool before and after an action. It is also the pool
    // handed to descriptors that are made empty rather than from a type.
    MemPool& pool() const { return *cg_ctx_pool0(ctx); }

    // Members are initialised in the order they are declared. The host has to come first, then
    // ctx, which is taken from it, and then the types, since builtin() reads ctx. Moving ctx below
    // the types would make them use an unset pointer.
    testhost::TestHost host;
    CG_Ctx* ctx = host.ctx();
    CG::Scope* module = host.module();
    Type* dbl = builtin(CG::CG_DOUBLE);
    Type* sgl = builtin(CG::CG_SINGLE);
    Type* i8 = builtin(CG::CG_INT8);
    Type* i16 = builtin(CG::CG_INT16);
    Type* i32 = builtin(CG::CG_INT32);
    Type* boolean = builtin(CG::CG_BOOLEAN);
};

// ---------------------------------------------------------------- analysis and synthesis

// Each row: the IR type, the descriptor's print and whether synthesis gives
// the very object back (unnamed types and types held unchanged) or an equal
// one (a renamed type, rebuilt without its scope).
TEST_F(TypeDescriptor, AnalysisThenSynthesisGivesTheTypeBack) {
    CG::SymbolicSizeFactory sizes(ctx);
    // N is a named size without a constant value, and N + 2 is an expression over it. Both print
    // as -1, yet synthesis must give back the same symbolic types, so the descriptor has to keep
    // the size object and not just the number it prints.
    SymbolicSize* n = sizes.idSize("N");
    SymbolicSize* nPlus2 = sizes.addSize(n, size(2), true);
    Type* args[1] = {dbl};
    // A word of 100 bits is wider than the 64-bit integers among the builtin types, which makes it
    // a case for the multi-word type built from its container type on the next line.
    fxpDataTypeProp wide{FXP_DT_FIXED, 0, 100, 0, 1.0, 0.0};
    Type* multiWord = CG::TypeFactory(ctx).multiWordTypeBuilder(fpir_DtProp2ContainerCgType(ctx, &wide));
    Type* sfix16 = fixpt(true, 16, -4);
    Type* point = structOf("Point", dbl);
    Type* color = enumOf("Color");
    struct Row {
        char const* what;
        Type* type;
        char const* print;
        bool same;
    } const rows[] = {
        {"double", dbl, "dbl", true},
        {"single", sgl, "flt", true},
        {"int8", i8, "s8", true},
        {"int16", i16, "s16", true},
        {"int32", i32, "s32", true},
        {"int64", builtin(CG::CG_INT64), "s64", true},
        {"uint8", builtin(CG::CG_UINT8), "u8", true},
        {"uint16", builtin(CG::CG_UINT16), "u16", true},
        {"uint32", builtin(CG::CG_UINT32), "u32", true},
        {"uint64", builtin(CG::CG_UINT64), "u64", true},
        {"int12", cg_type_numeric(ctx, 1, 12), "s12", true},
        {"boolean", boolean, "bool", true},
        {"char", builtin(CG::CG_CHAR), "", true},
        {"string", builtin(CG::CG_STRING), "", true},
        {"void", builtin(CG::CG_VOID), "", true},
        {"QSC integer", builtin(CG::CG_QSC_INT), "", true},
        {"untyped", builtin(CG::CG_UNTYPED), "untyped", true},
        {"unknown", builtin(CG::CG_UNKNOWN), "unknown", true},
        {"error", builtin(CG::CG_ERROR), "error", true},
        {"custom type", cg_type_custom_bv_create(ctx, "Custom", module, 7), "unknown", true},
        {"structure", point, "", true},
        {"enumeration", color, "", true},
        {"function type", ctx->functionType(dbl, args, 1), "", true},
        {"multi-word emulation", multiWord, "", true},
        {"fixed point", sfix16, "sfix16_En4", true},
        {"unsigned fixed point", fixpt(false, 8, 2), "ufix8_E2", true},
        {"scaled double", fixpt(true, 16, -4, FXP_DT_SCALED_DOUBLE), "flts16_En4", true},
        {"complex double", complex(dbl), "cdbl", true},
        {"complex int16", complex(i16), "cs16", true},
        {"complex fixed point", complex(sfix16), "csfix16_En4", true},
        {"lowered complex", cg_type_complex_low_create(sgl, true), "flt", true},
        {"lowered complex structure", cg_type_complex_low_create(point, true), "", true},
        {"pointer", pointer(i8), "*s8", true},
        {"pointer to pointer", pointer(pointer(i8)), "**s8", true},
        {"pointer to structure", pointer(point), "*", true},
        {"pointer to complex", pointer(complex(sgl)), "*cflt", true},
        {"pointer to matrix", pointer(matrix(dbl, {3, 4})), "*dbl(3,4)", true},
        {"renamed double", cg_type_renamed_create(ctx, "MyDouble", module, dbl), "dbl", false},
        {"pointer to renamed", pointer(cg_type_renamed_create(ctx, "MyInt", nullptr, i16)), "*s16", true},
        {"static matrix", matrix(dbl, {3, 4}), "dbl(3,4)", true},
        {"row-major matrix", matrix(sgl, {2, 3}, false), "flt(2,3)", true},
        {"vector", matrix(i32, {5}), "s32(5)", true},
        {"matrix of unknown size", matrix(i8, {2, -1}), "s8(2,-1)", true},
        {"matrix of complex", matrix(complex(i16), {3, 10}), "cs16(3,10)", true},
        {"matrix of fixed point", matrix(sfix16, {4}), "sfix16_En4(4)", true},
        {"matrix of structures", matrix(point, {2}), "(2)", true},
        {"matrix of enumerations", matrix(color, {2, 2}), "(2,2)", true},
        {"matrix of lowered complex", matrix(cg_type_complex_low_create(dbl, true), {3}), "dbl(3)", true},
        {"matrix of renamed", matrix(cg_type_renamed_create(ctx, "MyInt", nullptr, i16), {3}), "s16(3)", true},
        {"symbolic matrix", symbolicMatrix(dbl, {n, size(3)}), "dbl(-1,3)", true},
        {"compound symbolic matrix", symbolicMatrix(i16, {nPlus2}), "s16(-1)", true},
        {"dynamic matrix", dynamicMatrix(complex(i16), {3, 10}, {false, true}), "cs16$(3,:10)", true},
        {"fully dynamic matrix", dynamicMatrix(dbl, {4, 5}, {true, true}), "dbl$(:4,:5)", true},
        {"dynamic matrix of fixed size", dynamicMatrix(dbl, {2, 5}, {false, false}), "dbl$(2,5)", true},
        {"matrix of pointers", matrix(pointer(dbl), {3}), "unknown(3)", true},
        {"dynamic matrix of pointers", dynamicMatrix(pointer(i8), {6}, {true}), "unknown$(:6)", true},
        {"pointer to matrix of pointers", pointer(matrix(pointer(dbl), {3})), "*unknown(3)", true},
        // unnamed layers made in a scope are the types made without one
        {"matrix made in a module scope", matrix(dbl, {3, 4}, true, module), "dbl(3,4)", true},
        {"pointer made in a module scope", pointer(i16, module), "*s16", true},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.what);
        KIVCGType d(r.type);
        EXPECT_EQ(printed(d), r.print);
        // convert has two directions: with a type as argument it analyses that type into the
        // descriptor, and without one it builds a type from what the descriptor holds. The
        // constructor above did the first, this call does the second.
        Type* back = d.convert();
        if (r.same)
            EXPECT_EQ(back, r.type) << back->toString() << " for " << r.type->toString();
        else {
            // Only the double renamed in the module scope comes here. The descriptor keeps the
            // name but not the scope, so a different object results, equal by content. Aliases
            // made with a null scope come back as the same object, as AnalysisRecordsTheLayers
            // shows for Inner.
            EXPECT_NE(back, r.type);
            EXPECT_TRUE(cg_type_equals_type(back, r.type)) << back->toString() << " for " << r.type->toString();
        }
        // a copy describes the same type
        KIVCGType copy(d);
        EXPECT_EQ(copy.convert(), back);
    }
}

TEST_F(TypeDescriptor, AnalysisRecordsTheLayers) {
    // The complex layer lies outside the matrix in one type and inside it in the other. Both
    // analyses end in the same flags and sizes, so the nesting order is lost, and synthesis gives
    // the form with the complex elements for either input.
    KIVCGType m(complex(matrix(sgl, {2, 3})));
    KIVCGType cm(matrix(complex(sgl), {2, 3}));
    for (KIVCGType const* d : {&m, &cm}) {
        EXPECT_TRUE(d->isSingle());
        EXPECT_TRUE(d->isComplex());
        ASSERT_TRUE(d->isMatrix());
        EXPECT_EQ(d->getNumDimensions(), 2u);
        EXPECT_EQ(d->getDimension(0), 2);
        EXPECT_EQ(d->getDimension(1), 3);
        EXPECT_FALSE(d->isDynamic());
        EXPECT_TRUE(d->isNumeric());
    }
    // synthesis builds the complex layer first, then the matrix
    EXPECT_EQ(m.convert(), matrix(complex(sgl), {2, 3}));

    // The outer pointers are only counted; the sign and the bit count describe the int8 at the end
    // of the chain.
    KIVCGType p(pointer(pointer(i8)));
    EXPECT_EQ(p.pointerLevel(), 2);
    EXPECT_TRUE(p.isSigned());
    EXPECT_EQ(p.getNumIntegerBits(), 8);

    // pointerLevel counts the pointers around the matrix. A pointer used as the element type has
    // no place in that count, so it is held whole as the base type, the kind becomes unknown, and
    // the double behind the pointer isn't reported.
    Type* toDouble = pointer(dbl);
    KIVCGType mp(matrix(toDouble, {3}));
    EXPECT_EQ(mp.getBaseType(), toDouble);
    EXPECT_TRUE(mp.isUnknown());
    EXPECT_EQ(mp.pointerLevel(), 0);
    EXPECT_FALSE(mp.isDouble());

    // A dynamic matrix type can have no dynamic dimension at all. The count of 0 can't tell it
    // from a static matrix, so a separate requirement is recorded; isDynamic answers true because
    // of it, and synthesis can return the dynamic form.
    KIVCGType fixed(dynamicMatrix(dbl, {2, 5}, {false, false}));
    EXPECT_TRUE(fixed.getRequireDynamicMatrixType());
    EXPECT_TRUE(fixed.isDynamic());
    EXPECT_EQ(fixed.getMatrixTypePrms().getNumDynamicDims(), 0);

    // the last renaming of a chain names the descriptor
    KIVCGType r(cg_type_renamed_create(ctx, "Outer", nullptr, cg_type_renamed_create(ctx, "Inner", nullptr, dbl)));
    EXPECT_TRUE(r.isRenamedType());
    EXPECT_STREQ(r.getRenamedTypeName(), "Inner");
    EXPECT_EQ(r.convert(), cg_type_renamed_create(ctx, "Inner", nullptr, dbl));

    // kinds held as a base type
    Type* point = structOf("Point", dbl);
    KIVCGType s(point);
    EXPECT_TRUE(s.isStruct());
    EXPECT_EQ(s.getBaseType(), point);
    EXPECT_FALSE(s.isNumeric());
    KIVCGType v(builtin(CG::CG_VOID));
    EXPECT_TRUE(v.isUnDefined());
}

// The descriptor's pool gets back every block of a dropped descriptor, and a
// refused type leaves neither a block nor a change behind.
TEST_F(TypeDescriptor, ParameterBlocksGoBackToThePool) {
    // A matrix of fixed-point elements makes the descriptor take both kinds of parameter block, so
    // the byte counts below cover the two together.
    Type* t = matrix(fixpt(true, 16, -4), {3, 4});
    KIVCGType{t};  // makes the sizes the analysis uses
    std::size_t const before = pool().bytesInUse();
    {
        KIVCGType d(t);
        EXPECT_GT(pool().bytesInUse(), before);
        KIVCGType copy(d);
        // Clearing a flag on the original must leave the blocks of the copy alone. If the two
        // shared them, the checks on copy would fail or the blocks would go back to the pool twice
        // at the end of the scope.
        d.setMatrix(false);
        d.setFixPoint(false);
        EXPECT_TRUE(copy.isMatrix());
        EXPECT_TRUE(copy.isFixPoint());
    }
    EXPECT_EQ(pool().bytesInUse(), before);

    OddType odd(ctx, 18);
    // The refused kind sits below a pointer and a matrix, so the analysis has already met two
    // acceptable layers when it fails. A descriptor changed layer by layer would be left with
    // pointerLevel 1 and the matrix flag set; the checks below expect neither.
    Type* refused = pointer(matrix(&odd, {2, 3}));
    (void)odd.name();  // the IR keeps the printed name once made
    KIVCGType d(complex(i16));
    std::size_t const kept = pool().bytesInUse();
    testhost::Failure f = testhost::failureOf([&] { d.convert(refused); });
    EXPECT_EQ(f.message, "KIVCGType::convert(CGType *) unhandled type 'odd'");
    EXPECT_EQ(f.file, "utils\\kivcg_prop");
    EXPECT_EQ(pool().bytesInUse(), kept);
    EXPECT_FALSE(d.isMatrix());
    EXPECT_EQ(d.pointerLevel(), 0);
    EXPECT_EQ(d.convert(), complex(i16));
}

// A descriptor analysed again describes the new type alone: nothing of the
// matrix or fixed-point parameters it had stays, whether its blocks are
// filled again or given back, and a refused type leaves the old ones whole.
TEST_F(TypeDescriptor, AnalysingAgainDescribesTheNewTypeAlone) {
    // Differs from narrow in every respect that could linger: three dimensions against two,
    // fixed-point elements against doubles, and a dynamic matrix type of fixed sizes against a
    // static one.
    Type* wide = dynamicMatrix(fixpt(true, 16, -4), {4, 5, 6}, {false, false, false});
    Type* narrow = matrix(dbl, {2, 3});
    KIVCGType d(wide);
    // The run-time sizes must have one entry for each dimension, here three; another count is
    // refused, as FailedChecks shows with three sizes on a matrix of two dimensions.
    d.setDynamicSizes(BVCG::DynamicSizes::ones(3));
    ASSERT_TRUE(d.getRequireDynamicMatrixType());
    ASSERT_TRUE(d.dynamicSizesValid());
    OddType odd(ctx, 18);
    Type* refused = pointer(matrix(&odd, {7}));
    (void)odd.name();
    std::size_t const held = pool().bytesInUse();
    EXPECT_EQ(testhost::failureOf([&] { d.convert(refused); }).message,
              "KIVCGType::convert(CGType *) unhandled type 'odd'");
    // Three dimensions are still there, although the refused type had a matrix layer with the
    // single dimension 7.
    EXPECT_EQ(d.getNumDimensions(), 3u);
    EXPECT_TRUE(d.dynamicSizesValid());
    EXPECT_TRUE(d.isFixPoint());
    EXPECT_EQ(pool().bytesInUse(), held);

    d.convert(narrow);
    EXPECT_FALSE(d.isFixPoint());
    EXPECT_EQ(d.getNumDimensions(), 2u);
    EXPECT_EQ(d.getDimension(1), 3);
    EXPECT_FALSE(d.getRequireDynamicMatrixType());
    EXPECT_FALSE(d.dynamicSizesValid());
    EXPECT_FALSE(d.isDynamic());
    EXPECT_TRUE(d.getMatrixTypePrms().dynDimsConsistentWithKinds());
    EXPECT_EQ(d.convert(), narrow);
    // the type made once is made again only while nothing changed
    KIVCGType copy(d);
    EXPECT_EQ(copy.convert(), narrow);
    // This change goes through the parameter object, not through a setter of the descriptor, and
    // after a type has already been made. convert must still notice it; a remembered result
    // returned here would be the column-major matrix.
    copy.getMatrixTypePrms().setColMajor(false);
    EXPECT_EQ(copy.convert(), matrix(dbl, {2, 3}, false));
    copy.setDimension(1, 5);
    EXPECT_EQ(copy.convert(), matrix(dbl, {2, 5}, false));
    copy.setColMajor(true);
    // One dynamic dimension is enough to turn the static matrix into a dynamic one. The row-major
    // order set above is reversed first, because dynamicMatrix() makes column-major types and the
    // comparison is by pointer.
    copy.setDimensionIsDynamic(0, true);
    EXPECT_EQ(copy.convert(), dynamicMatrix(dbl, {2, 5}, {true, false}));
    // The double flag has to be cleared as well as the single one set: convert refuses a
    // descriptor that carries two of the numeric kinds.
    copy.setDouble(false);
    copy.setSingle(true);
    EXPECT_EQ(copy.convert(), dynamicMatrix(builtin(CG::CG_SINGLE), {2, 5}, {true, false}));
    copy.addTrailing1s(1);
    EXPECT_EQ(copy.getNumDimensions(), 3u);
    EXPECT_EQ(d.convert(), narrow);

    // Here a dimension really is dynamic, so the type is dynamic by its sizes and the separate
    // requirement stays off. The wide type, with no dynamic dimension, is the case that needs it.
    Type* partly = dynamicMatrix(dbl, {8, 9}, {true, false});
    d.convert(partly);
    EXPECT_EQ(d.getMatrixTypePrms().getNumDynamicDims(), 1);
    EXPECT_TRUE(d.dimensionIsDynamic(0));
    EXPECT_FALSE(d.getRequireDynamicMatrixType());
    EXPECT_EQ(d.convert(), partly);

    // Going to a scalar and back to the wide type covers both ways of handling the blocks: they
    // are dropped when the new type has no use for them and must be complete again when it has.
    d.convert(i16);
    EXPECT_FALSE(d.isMatrix());
    EXPECT_EQ(d.convert(), i16);
    d.convert(wide);
    EXPECT_TRUE(d.getRequireDynamicMatrixType());
    EXPECT_EQ(d.convert(), wide);
}

TEST_F(TypeDescriptor, KindsWithoutAFlagAreRefusedByName) {
    // The descriptor is built inside the lambda, so the refusal comes out of the constructor. The
    // kind is streamed after the check to tell which of the three numbers failed.
    for (int kind : {0, 18, 23}) {
        OddType odd(ctx, kind);
        EXPECT_EQ(testhost::failureMessage([&] { KIVCGType d(&odd); }),
                  "KIVCGType::convert(CGType *) unhandled type 'odd'")
            << kind;
    }
}

TEST_F(TypeDescriptor, ANullTypeIsRefused) {
    KIVCGType d(complex(i16));
    EXPECT_EQ(testhost::failureMessage([&] { d.convert(static_cast<CG::Type*>(nullptr)); }),
              "KIVCGType::convert was given a null type.");
    // The null type is refused before anything is changed, so the descriptor still describes
    // complex int16.
    EXPECT_EQ(d.convert(), complex(i16));
}

// ---------------------------------------------------------------- matrix parameters

TEST_F(TypeDescriptor, ResizingKeepsTheDynamicCountAndTheRunTimeSizes) {
    CG::Var* v = host.facade()->localV("dims", matrix(i32, {3}));
    BVCG::DynamicSizes const e(host.facade()->derefE(host.facade()->varE(v)));
    // Only the last dimension is dynamic. Cutting the matrix down to one dimension drops it, so
    // the count must fall from 1 to 0; a count left at 1 would no longer agree with the flags.
    KIVCGType d(dynamicMatrix(dbl, {2, 3, 4}, {false, false, true}));
    d.setDynamicSizes(e);
    EXPECT_EQ(d.getMatrixTypePrms().getNumDynamicDims(), 1);

    // the first size of the three is kept
    d.setNumDimensions(1);
    EXPECT_EQ(d.getMatrixTypePrms().getNumDynamicDims(), 0);
    // The remaining run-time sizes must be the first entry of e, not its last. They are
    // expressions, so they are compared through their printed form.
    EXPECT_EQ(BVCG::debugStringify(d.dynamicSizes()), BVCG::debugStringify(e.slice(0, 1)));

    // growing appends dimensions of known size 0, not dynamic, each with a
    // run-time size of one
    d.setNumDimensions(3);
    EXPECT_EQ(d.getDimension(2), 0);
    EXPECT_FALSE(d.dimensionIsDynamic(2));
    // One size kept from e and two added ones make three, which again matches the number of
    // dimensions.
    EXPECT_EQ(d.dynamicSizes().ndims(), 3u);

    // Without dimensions there is nothing for run-time sizes to describe, and they become invalid
    // rather than an empty valid list.
    d.setNumDimensions(0);
    EXPECT_FALSE(d.dynamicSizesValid());
    EXPECT_EQ(d.getMatrixTypePrms().getNumDynamicDims(), 0);
}

TEST_F(TypeDescriptor, AMatrixOfManyDimensionsKeepsEveryDynamicFlag) {
    // the construction interface makes such types (a concatenation along a
    // far dimension); each flag set is checked without a walk over them all
    unsigned const n = 100000;
    std::vector<int64_t> bounds(n, 2);
    std::vector<bool> dynamic(n);
    // Every even index is dynamic, which makes n / 2 = 50000 of them. The last two dimensions
    // therefore differ: 99998 is dynamic, 99999 is not.
    for (unsigned i = 0; i < n; i += 2) dynamic[i] = true;
    KIVCGType d(dynamicMatrix(dbl, bounds, dynamic));
    EXPECT_EQ(d.getMatrixTypePrms().getNumDynamicDims(), int(n / 2));
    EXPECT_TRUE(d.dimensionIsDynamic(n - 2));
    EXPECT_FALSE(d.dimensionIsDynamic(n - 1));
    EXPECT_TRUE(d.getMatrixTypePrms().dynDimsConsistentWithKinds());
    // past the last dimension the change is refused and undone
    EXPECT_EQ(testhost::failureOf([&] { d.setDimensionIsDynamic(n, true); }).message, "dynDimsConsistentWithKinds()");
    EXPECT_EQ(d.getMatrixTypePrms().getNumDynamicDims(), int(n / 2));
    EXPECT_TRUE(d.getMatrixTypePrms().dynDimsConsistentWithKinds());
    EXPECT_EQ(d.convert(), dynamicMatrix(dbl, bounds, dynamic));
}

TEST_F(TypeDescriptor, LeadingAndTrailingOnes) {
    // a dims expression of two sizes, so that the order of the run-time
    // sizes shows
    CG::Var* v = host.facade()->localV("dims", matrix(i32, {2}));
    BVCG::DynamicSizes const e(host.facade()->derefE(host.facade()->varE(v)));

    KIVCGType d(dynamicMatrix(dbl, {4, 5}, {false, true}));
    d.setDynamicSizes(e);
    // The new ones go in front, so 4 and 5 move from positions 0 and 1 to 2 and 3 and the dynamic
    // flag must move along with the 5. Adding ones makes no dimension dynamic, so the count stays
    // 1.
    d.addLeading1s(2);
    EXPECT_EQ(printed(d), "dbl$(1,1,4,:5)");
    EXPECT_EQ(d.getMatrixTypePrms().getNumDynamicDims(), 1);
    // The run-time sizes must be extended at the same end as the dimensions: two ones, then the
    // two sizes of e. Adding them at the back would give the same number of entries in an order
    // that fits other dimensions.
    EXPECT_EQ(BVCG::debugStringify(d.dynamicSizes()),
              BVCG::debugStringify(BVCG::concat(BVCG::DynamicSizes::ones(2), e)));

    d.addTrailing1s(1);
    EXPECT_EQ(printed(d), "dbl$(1,1,4,:5,1)");
    EXPECT_EQ(BVCG::debugStringify(d.dynamicSizes()),
              BVCG::debugStringify(BVCG::concat(BVCG::concat(BVCG::DynamicSizes::ones(2), e),
                                                BVCG::DynamicSizes::ones(1))));

    // A static matrix without run-time sizes takes the same path: a vector of 4 becomes the 4 by 1
    // matrix, with no sizes to extend.
    KIVCGType col(matrix(dbl, {4}));
    col.addTrailing1s(1);
    EXPECT_EQ(printed(col), "dbl(4,1)");
    EXPECT_EQ(col.convert(), matrix(dbl, {4, 1}));
}

TEST_F(TypeDescriptor, ElementCountFitsInAnIntOrIsUnknown) {
    SymbolicSize* n = CG::SymbolicSizeFactory(ctx).idSize("N");
    // 2147483648 is one more than INT_MAX. The 64-bit size holds it, but a result of type int
    // can't.
    SymbolicSize* big = size(int64_t{1} << 31);
    SymbolicSize* unknown = CG::SymbolicSizeFactory(ctx).size64(Size64::unknown());
    struct Row {
        std::vector<SymbolicSize*> dims;
        // The largest product that still fits is 65535 * 32768 = 2147450880. One step further,
        // 65536 * 32768 is 2147483648 and 46341 * 46341 is 2147488281, both above INT_MAX =
        // 2147483647, so the count is -1, the same answer as for an unknown or a named size.
        int count;
    } const rows[] = {
        {{size(2), size(3)}, 6},
        {{size(2), unknown, size(3)}, -1},
        {{size(2), size(0), size(3)}, 0},
        {{size(2), n}, -1},
        {{}, 1},
        {{size(INT_MAX)}, INT_MAX},
        {{size(65535), size(32768)}, 65535 * 32768},
        // products past the int range: a 32-bit product wraps to 0 or to a
        // negative count
        {{size(65536), size(65536)}, -1},
        {{size(65536), size(32768)}, -1},
        {{size(46341), size(46341)}, -1},
        {{big}, -1},
        // an empty dimension still makes the count 0
        {{size(65536), size(65536), size(0)}, 0},
    };
    for (Row const& r : rows) {
        KIVCGType d(ctx, &pool());
        // The matrix flag comes first, because setNumDimensions refuses a descriptor that isn't a
        // matrix. The dimensions it makes have size 0 and are then replaced one by one by the
        // sizes of the row.
        d.setMatrix(true);
        d.setNumDimensions(static_cast<unsigned>(r.dims.size()));
        for (unsigned i = 0; i < r.dims.size(); ++i) d.setDimension(i, r.dims[i]);
        EXPECT_EQ(d.getMatrixSize(), r.count) << printed(d);
    }
    // A scalar counts as one element, and so does a matrix with no dimensions in the rows above.
    EXPECT_EQ(KIVCGType(dbl).getMatrixSize(), 1);

    // a size past the int range reads as unknown
    KIVCGType d(ctx, &pool());
    d.setMatrix(true);
    d.setDimension(0, big);
    EXPECT_EQ(d.getDimension(0), -1);
    // A negative number isn't stored as given: it makes the size unknown, which reads back as -1
    // and not as -5.
    d.setDimension(0, -5);
    EXPECT_TRUE(d.dimensionHasUnknownSize(0));
    EXPECT_EQ(d.getDimension(0), -1);
}

TEST_F(TypeDescriptor, ShapeQueries) {
    struct Row {
        Type* type;
        // A matrix with one dimension counts as a column, and 1 by 1 is a row and a column at
        // once. With three dimensions, as in 1 by 1 by 4, neither holds, although only one size
        // differs from 1. A scalar is neither and is not refused.
        bool row, col, rowOrCol;
    } const rows[] = {
        {matrix(dbl, {4}), false, true, true},
        {matrix(dbl, {1, 4}), true, false, true},
        {matrix(dbl, {4, 1}), false, true, true},
        {matrix(dbl, {1, 1}), true, true, true},
        {matrix(dbl, {2, 3}), false, false, false},
        {matrix(dbl, {1, 1, 4}), false, false, false},
        {dbl, false, false, false},
    };
    for (Row const& r : rows) {
        KIVCGType d(r.type);
        SCOPED_TRACE(r.type->toString());
        EXPECT_EQ(d.isRowVector(), r.row);
        EXPECT_EQ(d.isColVector(), r.col);
        EXPECT_EQ(d.isRowOrColVector(), r.rowOrCol);
    }
    KIVCGType a(matrix(dbl, {2, 3}));
    // Only the sizes and their order decide. Element type, complex layer and dynamic flags may
    // differ, while 3 by 2 and 2 by 3 by 1 are other shapes, the latter in spite of its equal
    // element count.
    EXPECT_TRUE(a.hasSameShape(KIVCGType(matrix(complex(i8), {2, 3}))));
    EXPECT_TRUE(a.hasSameShape(KIVCGType(dynamicMatrix(sgl, {2, 3}, {false, true}))));
    EXPECT_FALSE(a.hasSameShape(KIVCGType(matrix(dbl, {3, 2}))));
    EXPECT_FALSE(a.hasSameShape(KIVCGType(matrix(dbl, {2, 3, 1}))));

    SymbolicSize* n = CG::SymbolicSizeFactory(ctx).idSize("N");
    KIVCGType s(symbolicMatrix(dbl, {n, size(3)}));
    // Size objects are shared, so the product can be compared by pointer with one made separately.
    // Where all sizes are constants the product is folded, 2 * 3 into the constant 6.
    EXPECT_EQ(s.getMatrixSymbolicSize(), CG::SymbolicSizeFactory(ctx).multiplySize(n, size(3), true));
    EXPECT_EQ(a.getMatrixSymbolicSize(), size(6));
    EXPECT_EQ(KIVCGType(dbl).getMatrixSymbolicSize(), size(1));
}

TEST_F(TypeDescriptor, AssignmentCopiesIntoItsOwnBlocks) {
    KIVCGType a(dynamicMatrix(fixpt(true, 16, -4), {3, 10}, {false, true}));
    a.setComplex(true);
    a.setDynamicSizes(BVCG::DynamicSizes::ones(2));
    // The target starts with a pointer level of 1 and without blocks, so the assignment has to
    // reset the level to 0 and take new blocks as well as copy values.
    KIVCGType b(i8);
    b.incPointerLevel();
    b = a;
    EXPECT_EQ(b.convert(), a.convert());
    EXPECT_EQ(b.pointerLevel(), 0);
    EXPECT_EQ(b.getFixPointNumBits(), 16);
    EXPECT_TRUE(b.dynamicSizesValid());
    EXPECT_NE(&b.getMatrixTypePrms(), &a.getMatrixTypePrms());

    // Both kinds of parameters are changed in b after the assignment. The source must keep a
    // static first dimension and its 16 bits, which fails if a block is shared.
    b.setDimensionIsDynamic(0, true);
    b.setFixPointParams(FXP::DataType::intT(false, 8));
    EXPECT_FALSE(a.dimensionIsDynamic(0));
    EXPECT_EQ(a.getFixPointNumBits(), 16);

    KIVCGType& self = b;
    // Assigning a descriptor to itself must not drop its blocks before copying from them; the flag
    // set on dimension 0 just above has to survive.
    b = self;
    EXPECT_TRUE(b.dimensionIsDynamic(0));

    // merging the demand for a dynamic matrix type
    KIVCGType fixedDyn(dynamicMatrix(dbl, {2}, {false}));
    KIVCGType plain(matrix(dbl, {2}));
    // A source that isn't a matrix brings no demand and is accepted. The other way round, merging
    // into a scalar, is refused, as FailedChecks shows.
    plain.mergeRequireDynamicMatrixType(KIVCGType(dbl));
    EXPECT_FALSE(plain.getRequireDynamicMatrixType());
    plain.mergeRequireDynamicMatrixType(fixedDyn);
    EXPECT_TRUE(plain.getRequireDynamicMatrixType());
    // With the demand merged in, a matrix with no dynamic dimension is built as the dynamic type
    // of fixed size 2.
    EXPECT_EQ(plain.convert(), fixedDyn.convert());
}

// ---------------------------------------------------------------- fixed point

TEST_F(TypeDescriptor, FixedPointRecordAndItsContainer) {
    // The slope 1.25 and the bias 0.5 are exact in binary, so the getters can be compared with
    // EXPECT_EQ without a tolerance.
    fxpDataTypeProp p{FXP_DT_FIXED, 1, 12, -3, 1.25, 0.5};
    Type* t = cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &p);
    KIVCGType d(pointer(complex(matrix(t, {3}))));
    ASSERT_TRUE(d.isFixPoint());
    EXPECT_EQ(d.getFixPointNumBits(), 12);
    EXPECT_EQ(d.getFixPointExponent(), -3);
    EXPECT_EQ(d.getFixPointSlope(), 1.25);
    EXPECT_EQ(d.getFixPointBias(), 0.5);
    EXPECT_TRUE(d.getFixPointIsSigned());
    EXPECT_FALSE(d.getFixPointIsScaledDouble());
    EXPECT_TRUE(KIVCGType(fixpt(true, 16, -4, FXP_DT_SCALED_DOUBLE)).getFixPointIsScaledDouble());

    // the container keeps the layers around it, not the renaming
    KIVCGType s(pointer(matrix(complex(cg_type_renamed_create(ctx, "Q", nullptr, t)), {3})));
    // The record asks for 12 signed bits and the integer that holds them has 16, so the print
    // becomes s16. Pointer, complex and matrix layers stay around it, giving *cs16(3).
    s.stripFixPointType();
    EXPECT_FALSE(s.isFixPoint());
    EXPECT_FALSE(s.isRenamedType());
    EXPECT_EQ(printed(s), "*cs16(3)");
    EXPECT_EQ(s.getNumIntegerBits(), 16);

    KIVCGType plain(i16);
    plain.stripFixPointType();
    EXPECT_EQ(plain.convert(), i16);

    KIVCGType other(ctx, &pool());
    // Only the fixed-point record is taken from d. Its pointer, complex and matrix layers stay
    // behind, so the result is t itself.
    other.setFixPointPrms(d);
    EXPECT_EQ(other.convert(), t);
    // A source without a fixed-point record clears the one in the target; it isn't ignored.
    other.setFixPointPrms(KIVCGType(dbl));
    EXPECT_FALSE(other.isFixPoint());
}

// ---------------------------------------------------------------- printing

TEST_F(TypeDescriptor, PrintTypeUsesTheNotation) {
    struct Row {
        Type* type;
        char const* print;
    } const rows[] = {
        {builtin(CG::CG_UINT8), "u8"},
        {matrix(boolean, {4}), "bool(4)"},
        {dynamicMatrix(complex(i16), {3, 10}, {false, true}), "cs16$(3,:10)"},
        {pointer(pointer(matrix(dbl, {2, 2}))), "**dbl(2,2)"},
    };
    for (Row const& r : rows) {
        ::testing::internal::CaptureStdout();
        // The first call may still make objects that the context keeps, so the pool is measured
        // only after it. From then on each call must return what it took.
        KIVCG::KIVCGPrintType(r.type);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.print);
        // printing again takes nothing more from the pool
        std::size_t const before = pool().bytesInUse();
        ::testing::internal::CaptureStdout();
        KIVCG::KIVCGPrintType(r.type);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.print);
        EXPECT_EQ(pool().bytesInUse(), before);
    }
    KIVCGType none(ctx, &pool());
    // A matrix without dimensions and without an element kind prints only its empty brackets.
    none.setMatrix(true);
    EXPECT_EQ(printed(none), "()");
}

// ---------------------------------------------------------------- failed checks

TEST_F(TypeDescriptor, FailedChecks) {
    KIVCGType scalar(dbl);
    KIVCGType m(matrix(dbl, {2, 3}));
    // The kinds are checked in convert, not in the setters, so two flags are set on an empty
    // descriptor and then a type is asked for. Each check tests one kind against those after it in
    // the order double, single, signed, unsigned, boolean, which is why the expected texts grow
    // shorter.
    auto withFlags = [&](std::function<void(KIVCGType&)> set) {
        KIVCGType d(ctx, &pool());
        set(d);
        return d.convert();
    };
    struct Row {
        char const* message;
        // The calls are stored and run later in the loop. They capture by reference and use scalar
        // and m again and again, so a refused call that left a change behind would disturb the
        // rows after it.
        std::function<void()> call;
    } const rows[] = {
        {"isMatrix()", [&] { scalar.getDimension(0); }},
        {"isMatrix()", [&] { scalar.setNumDimensions(2); }},
        {"isMatrix()", [&] { scalar.addLeading1s(1); }},
        {"isMatrix()", [&] { scalar.addTrailing1s(1); }},
        {"isMatrix()", [&] { scalar.isDynamic(); }},
        {"isMatrix()", [&] { scalar.dynamicSizes(); }},
        {"isMatrix()", [&] { scalar.setDynamicSizes(BVCG::DynamicSizes()); }},
        {"isMatrix()", [&] { scalar.isColMajor(); }},
        {"isMatrix()", [&] { scalar.mergeRequireDynamicMatrixType(m); }},
        {"isFixPoint()", [&] { scalar.getFixPointSlope(); }},
        {"isFixPoint()", [&] { scalar.getFixPointIsScaledDouble(); }},
        {"isFixPoint()", [&] { scalar.setFixPointParams(FXP::DataType::intT(true, 8)); }},
        {"nBits > -1", [&] { scalar.setNumIntegerBits(-1); }},
        {"dynDimsConsistentWithKinds()", [&] { m.setDimensionIsDynamic(5, true); }},
        {"!fDynamicSizes.valid() || fDynamicSizes.ndims() == getNumDims()",
         [&] { m.setDynamicSizes(BVCG::DynamicSizes::ones(3)); }},
        {"isMatrix() && kivCGType.isMatrix()", [&] { m.hasSameShape(scalar); }},
        {"isMatrix() && kivCGType.isMatrix()", [&] { scalar.hasSameShape(m); }},
        // a dynamic matrix type of fixed size over a static matrix type
        {"!isDynamic() || wasDynamicConstr", [&] { KIVCGType(dynamicMatrix(matrix(dbl, {4}), {2}, {false})); }},
        {"!(isSingle() || isSigned() || isUnsigned() || isBoolean())", [&] {
             withFlags([](KIVCGType& d) {
                 d.setDouble(true);
                 d.setBoolean(true);
             });
         }},
        {"!(isSigned() || isUnsigned() || isBoolean())", [&] {
             withFlags([](KIVCGType& d) {
                 d.setSingle(true);
                 d.setSigned(true);
             });
         }},
        {"!(isUnsigned() || isBoolean())", [&] {
             withFlags([](KIVCGType& d) {
                 d.setSigned(true);
                 d.setUnsigned(true);
             });
         }},
        {"!(isBoolean())", [&] {
             withFlags([](KIVCGType& d) {
                 d.setUnsigned(true);
                 d.setBoolean(true);
             });
         }},
        {"baseType != 0", [&] { withFlags([](KIVCGType&) {}); }},
        {"baseType != 0", [&] { withFlags([](KIVCGType& d) { d.setStruct(true); }); }},
    };
    for (Row const& r : rows) {
        testhost::Failure f = testhost::failureOf(r.call);
        EXPECT_EQ(f.message, r.message);
        EXPECT_EQ(f.file, "utils\\kivcg_prop") << r.message;
    }
    // the refused changes left the parameters as they were
    EXPECT_EQ(m.getMatrixTypePrms().getNumDynamicDims(), 0);
    EXPECT_FALSE(m.dynamicSizesValid());
    EXPECT_TRUE(m.getMatrixTypePrms().dynDimsConsistentWithKinds());

    // indices past the arrays are the arrays' own check
    testhost::Failure f = testhost::failureOf([&] { m.getDimension(2); });
    EXPECT_EQ(f.message, "aIndex>=0 && aIndex<fSize");
    EXPECT_EQ(f.file, "utils\\kivcg_prop");
}

}  // namespace
