// The type model: uniquing, printing, structural comparison, copies,
// fixed-point types, containers, lowered complex types, matrices, symbolic
// sizes and their ranges, enumerations and structures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_type_api.hpp"
#include "support/failure.hpp"

namespace {

using testhost::failureMessage;

using CG::MatrixType;
using CG::Scope;
using CG::Size64;
using CG::SymbolicSize;
using CG::Type;

class TypeModel : public ::testing::Test {
protected:
    ~TypeModel() override { cg_ctx_destroy(ctx); }

    CG::String* s(char const* text) { return ctx->internString(text); }
    SymbolicSize* size(int64_t n) { return sizes.size64(n); }
    Type* matrix(Type* base, std::initializer_list<int64_t> dims, bool colMajor = true) {
        std::vector<Size64> d;
        for (int64_t n : dims) d.push_back(Size64::createFromRaw(n));
        return types.matrixType(base, d.data(), static_cast<unsigned>(d.size()), colMajor, nullptr);
    }
    Type* dynamicMatrix(Type* base, std::initializer_list<int64_t> bounds, std::initializer_list<bool> dynamic) {
        std::vector<Size64> d;
        for (int64_t n : bounds) d.push_back(Size64(n));
        bool flags[8] = {};
        std::size_t i = 0;
        for (bool b : dynamic) flags[i++] = b;
        return types.dynamicMatrixType(base, d.data(), flags, static_cast<unsigned>(d.size()), true, nullptr);
    }
    Type* symbolicMatrix(Type* base, std::initializer_list<SymbolicSize*> dims) {
        std::vector<SymbolicSize*> d(dims);
        return types.customStaticMatrixType(base, d.data(), static_cast<unsigned>(d.size()), true, nullptr, false,
                                            false);
    }
    Type* structure(char const* name, std::initializer_list<std::pair<char const*, Type*>> members,
                    Scope* scope = nullptr, char const* tag = nullptr) {
        CG::StructTypeBuilder* b = cg_type_struct_create_start(ctx);
        for (auto const& m : members) cg_type_struct_create_add_member(b, s(m.first), m.second, false);
        return cg_type_struct_create_end(b, name ? s(name) : nullptr, scope, tag ? s(tag) : nullptr);
    }
    Type* enumeration(char const* name, std::initializer_list<std::pair<char const*, int>> elements,
                      Type* base = nullptr, Scope* scope = nullptr) {
        CG::EnumTypeBuilder b(ctx, &ctx->pool0(), name ? s(name) : nullptr, scope);
        b.setBaseType(base);
        int i = 0;
        for (auto const& e : elements) {
            CG::EnumTypeElement el(s(e.first), i++, e.second);
            b.addElement(&el);
        }
        return b.create();
    }
    static fxpDataTypeProp fixpt(bool isSigned, int wl, int exponent, double slope = 1.0, double bias = 0.0) {
        return fxpDataTypeProp{FXP_DT_FIXED, isSigned ? 1 : 0, wl, exponent, slope, bias};
    }

    CG_Ctx* ctx = cg_ctx_create();
    Scope* scopeA = ctx->createScope(nullptr);
    Scope* scopeB = ctx->createScope(nullptr);
    CG::TypeFactory types{ctx};
    CG::SymbolicSizeFactory sizes{ctx};
    Type* dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
    Type* sgl = cg_ctx_type(ctx, CG::CG_SINGLE);
    Type* i8 = cg_ctx_type(ctx, CG::CG_INT8);
    Type* i16 = cg_ctx_type(ctx, CG::CG_INT16);
    Type* u8 = cg_ctx_type(ctx, CG::CG_UINT8);
    Type* boolean = cg_ctx_type(ctx, CG::CG_BOOLEAN);
};

// ---------------------------------------------------------------- uniquing

TEST_F(TypeModel, SameParametersGiveTheSameObjectAndNamesAndScopesDistinguish) {
    fxpDataTypeProp fx = fixpt(true, 16, -3);
    struct Case {
        char const* what;
        std::function<Type*(CG::String*, Scope*)> make;
    };
    Case const cases[] = {
        {"complex", [&](CG::String* n, Scope* sc) { return ctx->complexType(dbl, n, sc); }},
        {"pointer", [&](CG::String* n, Scope* sc) { return ctx->pointerType(i8, n, sc); }},
        {"renamed", [&](CG::String* n, Scope* sc) { return ctx->renamedType(dbl, n, sc); }},
        {"fixed point", [&](CG::String* n, Scope* sc) { return cg_type_fixed_point_create_from_dtprop(ctx, n, sc, &fx); }},
        {"unknown", [&](CG::String* n, Scope* sc) { return ctx->unknownType(n, sc, -1); }},
        {"matrix",
         [&](CG::String* n, Scope* sc) {
             SymbolicSize* d[] = {size(2), size(3)};
             return ctx->matrixType(dbl, d, nullptr, 2, true, false, n, sc);
         }},
        {"structure",
         [&](CG::String* n, Scope* sc) {
             CG::StructMember m[] = {{s("a"), dbl, false}};
             return ctx->structType(m, 1, n, sc, nullptr, CG::StructFlavor::Plain);
         }},
        {"enumeration",
         [&](CG::String* n, Scope* sc) {
             CG::EnumTypeElement e[] = {{s("RED"), 0, 1}, {s("GREEN"), 1, 2}};
             return ctx->enumType(e, 2, nullptr, 0, false, n, sc);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Type* t = c.make(s("T"), scopeA);
        EXPECT_EQ(c.make(s("T"), scopeA), t);
        EXPECT_NE(c.make(s("U"), scopeA), t);
        EXPECT_NE(c.make(nullptr, scopeA), t);
        EXPECT_NE(c.make(s("T"), scopeB), t);
        EXPECT_EQ(t->scope(), scopeA);
        EXPECT_STREQ(t->declaredName()->text(), "T");
        // no scope is the context's default scope
        Type* d = c.make(nullptr, nullptr);
        EXPECT_EQ(d->scope(), ctx->defaultScope());
        EXPECT_EQ(c.make(nullptr, ctx->defaultScope()), d);
    }
}

// An unnamed layer is one object however it is asked for, and belongs to
// the scope of its part; named types and structures keep theirs.
TEST_F(TypeModel, UnnamedLayersAreUniquedByStructureAndBelongToTheirParts) {
    CG::Fcn* f = CG::cg_fcn_create_start2(scopeA, "f");
    CG::cg_fcn_create_end(f);
    CG::FixptConstructionFacade facade(f, nullptr, nullptr);
    CG::TypeFactory moduleTypes(scopeA);
    Size64 const d34[] = {Size64(3), Size64(4)};
    SymbolicSize* s34[] = {size(3), size(4)};
    Type* m = moduleTypes.matrixType(dbl, d34, 2, true, nullptr);
    EXPECT_EQ(types.matrixType(dbl, d34, 2, true, nullptr), m);
    EXPECT_EQ(facade.staticMatrixT(dbl, d34, 2), m);
    EXPECT_EQ(ctx->matrixType(dbl, s34, nullptr, 2, true, false, nullptr, scopeB), m);
    EXPECT_EQ(m->scope(), ctx->defaultScope()) << "a matrix of double belongs to no scope";

    Type* inA = structure("S", {{"a", dbl}}, scopeA);
    fxpDataTypeProp const fx = fixpt(true, 16, -3);
    struct Case {
        char const* what;
        std::function<Type*(Scope*)> make;
        Type* part;  // whose scope the layer belongs to; null: the default scope
    };
    Case const cases[] = {
        {"matrix of double", [&](Scope* sc) { return CG::TypeFactory(ctx, sc).matrixType(dbl, d34, 2, true, nullptr); },
         nullptr},
        {"matrix of a structure", [&](Scope* sc) { return ctx->matrixType(inA, s34, nullptr, 2, true, false, nullptr, sc); },
         inA},
        {"dynamic matrix",
         [&](Scope* sc) {
             bool const dyn[] = {true, false};
             return CG::TypeFactory(ctx, sc).dynamicMatrixType(inA, d34, dyn, 2, true, nullptr);
         },
         inA},
        {"pointer", [&](Scope* sc) { return cg_type_pointer_create(ctx, nullptr, sc, inA); }, inA},
        {"pointer to a matrix", [&](Scope* sc) { return cg_type_pointer_create(ctx, nullptr, sc, m); }, nullptr},
        {"complex", [&](Scope* sc) { return cg_type_complex_create(ctx, nullptr, sc, dbl); }, nullptr},
        {"fixed point", [&](Scope* sc) { return cg_type_fixed_point_create_from_dtprop(ctx, nullptr, sc, &fx); }, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Type* t = c.make(nullptr);
        EXPECT_EQ(c.make(scopeA), t);
        EXPECT_EQ(c.make(scopeB), t);
        EXPECT_EQ(t->scope(), c.part ? c.part->scope() : ctx->defaultScope());
    }
    EXPECT_EQ(facade.pointerT(m), cg_type_pointer_create(ctx, nullptr, scopeA, m));
    EXPECT_EQ(facade.fxpDtProp2T(&fx), cg_type_fixed_point_create_from_dtprop(ctx, nullptr, scopeB, &fx));
    // the lowered complex form is a layer over its part too
    EXPECT_EQ(cg_type_complex_low_create(inA, true)->scope(), scopeA);
    EXPECT_EQ(cg_type_complex_low_create(dbl, true)->scope(), ctx->defaultScope());

    // a structure and a renamed type are declarations: their scope is part of what they are
    EXPECT_NE(structure(nullptr, {{"a", dbl}}, scopeA), structure(nullptr, {{"a", dbl}}, scopeB));
    EXPECT_EQ(structure(nullptr, {{"a", dbl}}, scopeA)->scope(), scopeA);
    EXPECT_NE(ctx->renamedType(dbl, nullptr, scopeA), ctx->renamedType(dbl, nullptr, scopeB));
}

TEST_F(TypeModel, AMatrixAskedForInTurnWithOthersIsTheSameObject) {
    // each shape asked for again after the others, over the same base
    Type* const m23 = matrix(dbl, {2, 3});
    Type* const m32 = matrix(dbl, {3, 2});
    Type* const rowMajor = matrix(dbl, {2, 3}, false);
    Type* const dyn = dynamicMatrix(dbl, {2, 3}, {false, true});
    Type* const dynBoth = dynamicMatrix(dbl, {2, 3}, {true, true});
    Type* const fewer = matrix(dbl, {2});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(matrix(dbl, {2, 3}), m23);
        EXPECT_EQ(matrix(dbl, {2}), fewer);
        EXPECT_EQ(matrix(dbl, {2, 3}), m23);
        EXPECT_EQ(dynamicMatrix(dbl, {2, 3}, {true, true}), dynBoth);
        EXPECT_EQ(dynamicMatrix(dbl, {2, 3}, {false, true}), dyn);
        EXPECT_EQ(matrix(dbl, {2, 3}, false), rowMajor);
        EXPECT_EQ(matrix(dbl, {3, 2}), m32);
        EXPECT_NE(matrix(sgl, {2, 3}), m23) << "another base";
    }
    std::set<Type*> const distinct = {m23, m32, rowMajor, dyn, dynBoth, fewer};
    EXPECT_EQ(distinct.size(), 6u);
    // a named matrix of the shape is another type, and the unnamed one stays
    Size64 const d23[] = {Size64(2), Size64(3)};
    Type* const named = types.matrixType(dbl, d23, 2, true, "M23");
    EXPECT_NE(named, m23);
    EXPECT_EQ(matrix(dbl, {2, 3}), m23);
    EXPECT_EQ(types.matrixType(dbl, d23, 2, true, "M23"), named);
}

TEST_F(TypeModel, LayersAndParametersDistinguishTypes) {
    EXPECT_NE(ctx->complexType(dbl, nullptr, nullptr), ctx->complexType(sgl, nullptr, nullptr));
    EXPECT_NE(matrix(dbl, {2, 3}), matrix(dbl, {3, 2}));
    EXPECT_NE(matrix(dbl, {2, 3}), matrix(dbl, {2, 3}, false));
    EXPECT_NE(matrix(dbl, {2, 3}), dynamicMatrix(dbl, {2, 3}, {false, false}));
    EXPECT_NE(dynamicMatrix(dbl, {2, 3}, {false, true}), dynamicMatrix(dbl, {2, 3}, {true, false}));
    EXPECT_EQ(dynamicMatrix(dbl, {2, 3}, {false, true}), dynamicMatrix(dbl, {2, 3}, {false, true}));
    EXPECT_NE(structure(nullptr, {{"a", dbl}}), structure(nullptr, {{"b", dbl}}));
    EXPECT_NE(structure(nullptr, {{"a", dbl}}, nullptr, "t"), structure(nullptr, {{"a", dbl}}));
    EXPECT_NE(enumeration("E", {{"A", 1}}), enumeration("E", {{"A", 2}}));
    EXPECT_NE(enumeration("E", {{"A", 1}}), enumeration("E", {{"A", 1}}, i8));
    EXPECT_EQ(enumeration("E", {{"A", 1}}, i8), enumeration("E", {{"A", 1}}, i8));
    Type* args[] = {i8, dbl};
    EXPECT_EQ(ctx->functionType(dbl, args, 2), ctx->functionType(dbl, args, 2));
    EXPECT_NE(ctx->functionType(dbl, args, 2), ctx->functionType(dbl, args, 1));
    EXPECT_NE(cg_type_custom_bv_create(ctx, "C", nullptr, 4), cg_type_custom_bv_create(ctx, "C", nullptr, 5));
    EXPECT_NE(cg_type_custom_bv_create(ctx, "C", nullptr, 4), cg_type_unknown_create(ctx, "C", nullptr, false, false));
    // a bias of -0 is the bias 0
    fxpDataTypeProp p = fixpt(true, 16, -3, 1.0, 0.0);
    fxpDataTypeProp q = fixpt(true, 16, -3, 1.0, -0.0);
    EXPECT_EQ(cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &p),
              cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &q));
    // a scaled double is not the fixed-point word of the same scaling
    fxpDataTypeProp scaled = p;
    scaled.dataTypeMode = FXP_DT_SCALED_DOUBLE;
    Type* sd = cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &scaled);
    EXPECT_NE(sd, cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &p));
    EXPECT_EQ(CG::FixptType::cast(sd)->prop().dataTypeMode, FXP_DT_SCALED_DOUBLE);
}

TEST_F(TypeModel, MissingPartsAreRefused) {
    SymbolicSize* none[] = {size(2), nullptr};
    struct Case {
        char const* message;
        std::function<void()> f;
    };
    Case const cases[] = {
        {"base != 0", [&] { cg_type_complex_create(ctx, nullptr, nullptr, nullptr); }},
        {"base != 0", [&] { ctx->complexType(nullptr, nullptr, nullptr); }},
        {"base != 0", [&] { ctx->pointerType(nullptr, nullptr, nullptr); }},
        {"t != 0", [&] { cg_type_renamed_create(ctx, "R", nullptr, nullptr); }},
        {"base != 0", [&] { cg_type_complex_low_create(nullptr, true); }},
        {"base != 0", [&] { cg_type_matrix_create_start(ctx, nullptr); }},
        {"dims[i] != 0", [&] { types.customStaticMatrixType(dbl, none, 2, true, nullptr, false, false); }},
        {"type != 0", [&] { types.structTypeBuilder().addField("a", nullptr); }},
        {"scope != 0", [&] { CG::TypeFactory f(static_cast<Scope*>(nullptr)); }},
        {"t != 0", [&] { cg_obj_ctx(nullptr); }},
    };
    for (Case const& c : cases) EXPECT_EQ(failureMessage(c.f), c.message);
}

// ---------------------------------------------------------------- printing

TEST_F(TypeModel, PrintedForms) {
    SymbolicSize* n = sizes.idSize("N");
    fxpDataTypeProp fx = fixpt(true, 16, -3);
    fxpDataTypeProp big = fixpt(false, 100, 0);
    Type* args[] = {i8, dbl};
    struct Case {
        Type* t;
        char const* printed;
    };
    Case const cases[] = {
        {ctx->complexType(dbl, nullptr, nullptr), "complex<double>"},
        {ctx->pointerType(ctx->pointerType(i8, nullptr, nullptr), nullptr, nullptr), "int8**"},
        {cg_type_renamed_create(ctx, "MyDouble", nullptr, dbl), "MyDouble"},
        {cg_type_renamed_create(ctx, nullptr, nullptr, dbl), "double"},
        {matrix(dbl, {2, 3}), "double[2x3]"},
        {matrix(dbl, {-1}), "double[?]"},
        {matrix(dbl, {2, 3}, false), "double[2x3] row-major"},
        {dynamicMatrix(i16, {2, 10}, {false, true}), "int16[2x<=10]"},
        {dynamicMatrix(i16, {2, 10}, {false, false}), "int16[2x10] dynamic"},
        {symbolicMatrix(dbl, {n, sizes.addSize(n, size(2), true)}), "double[Nx(N + 2)]"},
        {matrix(ctx->complexType(sgl, nullptr, nullptr), {4}), "complex<single>[4]"},
        {structure(nullptr, {{"a", dbl}, {"b", i8}}), "struct{double a, int8 b}"},
        {structure("S", {{"a", dbl}}), "S"},
        {cg_type_complex_low_create(sgl, true), "lowered_complex<single>"},
        {types.multiWordTypeBuilder(fpir_DtProp2ContainerCgType(ctx, &big)), "multiword{uint64[2] chunks}"},
        {ctx->functionType(cg_ctx_type(ctx, CG::CG_VOID), args, 2), "fcn(int8, double) -> void"},
        {cg_type_numeric_container_type(ctx, 1, 16), "container_int16"},
        {cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &fx), "sfix16_En3"},
        {cg_type_fixed_point_create_from_dtprop(ctx, s("Q"), nullptr, &fx), "Q"},
        {enumeration("Color", {{"RED", 0}}), "Color"},
        {enumeration(nullptr, {{"RED", 0}}), "enum"},
        {cg_type_unknown_create(ctx, "Handle", nullptr, false, false), "Handle"},
    };
    for (Case const& c : cases) {
        ASSERT_NE(c.t, nullptr) << c.printed;
        EXPECT_EQ(c.t->toString(), c.printed);
        EXPECT_STREQ(c.t->name(), c.printed);
        EXPECT_EQ(c.t->name(), c.t->name()) << "the printed form is computed once";
    }
}

// ---------------------------------------------------------------- comparison

TEST_F(TypeModel, StructuralEqualsWithAndWithoutNames) {
    Type* myDouble = cg_type_renamed_create(ctx, "MyDouble", nullptr, dbl);
    fxpDataTypeProp fx = fixpt(true, 16, -3);
    struct Case {
        char const* what;
        Type* a;
        Type* b;
        bool withoutNames;
        bool withNames;
    };
    Case const cases[] = {
        {"a type and itself", dbl, dbl, true, true},
        {"named and unnamed structure", structure("S", {{"a", dbl}}, scopeA), structure(nullptr, {{"a", dbl}}), true,
         false},
        {"same structure in two scopes", structure("S", {{"a", dbl}}, scopeA), structure("S", {{"a", dbl}}, scopeB),
         true, true},
        {"structure tags do not count", structure("S", {{"a", dbl}}, nullptr, "t"), structure("S", {{"a", dbl}}), true,
         true},
        {"member names count", structure(nullptr, {{"a", dbl}}), structure(nullptr, {{"b", dbl}}), false, false},
        {"member types count", structure(nullptr, {{"a", dbl}}), structure(nullptr, {{"a", sgl}}), false, false},
        {"names inside layers", matrix(structure("S", {{"a", dbl}}), {2}), matrix(structure("T", {{"a", dbl}}), {2}),
         true, false},
        {"two renamings of double", myDouble, cg_type_renamed_create(ctx, "Other", nullptr, dbl), true, false},
        {"a renaming is not its type", myDouble, dbl, false, false},
        {"matrix shapes", matrix(dbl, {2, 3}), matrix(dbl, {3, 2}), false, false},
        {"static and dynamic", matrix(dbl, {2, 3}), dynamicMatrix(dbl, {2, 3}, {false, false}), false, false},
        {"dynamic flags", dynamicMatrix(dbl, {2, 3}, {true, false}), dynamicMatrix(dbl, {2, 3}, {false, true}), false,
         false},
        {"matrix element types", matrix(dbl, {2}), matrix(sgl, {2}), false, false},
        {"fixed point in two scopes", cg_type_fixed_point_create_from_dtprop(ctx, s("F"), scopeA, &fx),
         cg_type_fixed_point_create_from_dtprop(ctx, s("F"), scopeB, &fx), true, true},
        {"unknown types are their names", cg_type_unknown_create(ctx, "A", nullptr, false, false),
         cg_type_unknown_create(ctx, "B", nullptr, false, false), false, false},
        {"enumerations by elements", enumeration("E", {{"A", 1}}), enumeration("F", {{"A", 1}}), true, false},
        {"enumeration values", enumeration("E", {{"A", 1}}), enumeration("E", {{"A", 2}}), false, false},
        {"signedness", i8, u8, false, false},
        {"container and plain integer", cg_type_numeric_container_type(ctx, 1, 8), i8, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a->equals(c.b, 0, 0, 0, 0, 0, 0), c.withoutNames);
        EXPECT_EQ(c.b->equals(c.a, 0, 0, 0, 0, 0, 0), c.withoutNames);
        EXPECT_EQ(c.a->equals(c.b, 0, 0, 1, 0, 0, 0), c.withNames);
        EXPECT_EQ(cg_type_equals_type(c.a, c.b), c.withNames) << "equal types are equal in any scope";
    }
    EXPECT_FALSE(dbl->equals(nullptr, 0, 0, 0, 0, 0, 0));
}

TEST_F(TypeModel, EqualsIgnoringEnumerations) {
    Type* e = enumeration("E", {{"A", 1}});
    Type* f = enumeration("F", {{"B", 7}, {"C", 8}}, i8);
    struct Case {
        char const* what;
        Type* a;
        Type* b;
        bool equal;
    };
    Case const cases[] = {
        {"two enumerations", e, f, true},
        {"an enumeration and an integer", e, i8, false},
        {"matrices of enumerations", matrix(e, {2, 3}), matrix(f, {2, 3}), true},
        {"matrices of other shapes", matrix(e, {2, 3}), matrix(f, {3, 2}), false},
        {"row- and column-major", matrix(e, {2, 3}), matrix(f, {2, 3}, false), false},
        {"static and dynamic", matrix(e, {2}), dynamicMatrix(f, {2}, {false}), false},
        {"dynamic flags", dynamicMatrix(e, {2}, {true}), dynamicMatrix(f, {2}, {false}), false},
        {"complex and pointer layers", ctx->pointerType(ctx->complexType(e, nullptr, nullptr), nullptr, nullptr),
         ctx->pointerType(ctx->complexType(f, nullptr, nullptr), nullptr, nullptr), true},
        {"named layers", ctx->complexType(e, s("CE"), nullptr), ctx->complexType(f, nullptr, nullptr), false},
        {"layers in other scopes", ctx->pointerType(e, nullptr, scopeA), ctx->pointerType(f, nullptr, scopeB), true},
        {"other element types", matrix(dbl, {2}), matrix(sgl, {2}), false},
        {"a type and itself", matrix(dbl, {2}), matrix(dbl, {2}), true},
        {"structures are not looked into", structure(nullptr, {{"a", e}}), structure(nullptr, {{"a", f}}), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cg_type_equals_type_ignore_enums(c.a, c.b), c.equal);
        EXPECT_EQ(cg_type_equals_type_ignore_enums(c.b, c.a), c.equal);
    }
    EXPECT_FALSE(cg_type_equals_type_ignore_enums(dbl, nullptr));
    EXPECT_TRUE(cg_type_equals_type_ignore_enums(nullptr, nullptr));
}

// ---------------------------------------------------------------- copies

TEST_F(TypeModel, CopyIntoAnotherScopeKeepsTheTypeAndItsName) {
    fxpDataTypeProp fx = fixpt(false, 12, -4, 1.0, 2.0);
    Type* sized = enumeration("Color", {{"RED", 1}, {"BLUE", 2}}, i8, scopeA);
    CG::EnumTypeTools::markCEnum(sized);
    bool const lastDynamic[] = {false, true};
    Type* originals[] = {
        cg_type_fixed_point_create_from_dtprop(ctx, s("F"), scopeA, &fx),
        ctx->complexType(dbl, s("Cplx"), scopeA),
        ctx->pointerType(i8, s("P"), scopeA),
        ctx->renamedType(dbl, s("MyDouble"), scopeA),
        ctx->matrixType(dbl, std::vector<SymbolicSize*>{size(2), sizes.idSize("N")}.data(), nullptr, 2, false, false,
                        s("M"), scopeA),
        ctx->matrixType(dbl, std::vector<SymbolicSize*>{size(4), size(5)}.data(), lastDynamic, 2, true, true, s("D"),
                        scopeA),
        structure("S", {{"a", dbl}, {"b", i8}}, scopeA, "S_tag"),
        sized,
        cg_type_custom_bv_create(ctx, "Custom", scopeA, 7),
    };
    for (Type* t : originals) {
        SCOPED_TRACE(t->toString());
        Type* c = t->copy(nullptr, scopeB, nullptr, nullptr, nullptr);
        EXPECT_NE(c, t);
        EXPECT_EQ(c->scope(), scopeB);
        EXPECT_EQ(c->kind(), t->kind());
        EXPECT_EQ(c->declaredName(), t->declaredName());
        EXPECT_EQ(c->toString(), t->toString());
        EXPECT_TRUE(c->equals(t, 0, 0, 1, 0, 0, 0));
        EXPECT_EQ(t->copy(nullptr, scopeB, nullptr, nullptr, nullptr), c) << "copies are uniqued too";
        EXPECT_EQ(c->copy(nullptr, t->scope(), nullptr, nullptr, nullptr), t) << "and a copy back is the original";
    }
    // another name replaces the declared one
    Type* renamed = originals[0]->copy(nullptr, scopeB, s("G"), nullptr, nullptr);
    EXPECT_EQ(renamed->toString(), "G");
    EXPECT_TRUE(renamed->equals(originals[0], 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(renamed->equals(originals[0], 0, 0, 1, 0, 0, 0));
    // what the type carries besides its parameters stays with it
    EXPECT_TRUE(CG::EnumType::cast(sized->copy(nullptr, scopeB, nullptr, nullptr, nullptr))->isCEnum());
    EXPECT_EQ(cg_type_struct_tag(originals[6]->copy(nullptr, scopeB, nullptr, nullptr, nullptr)),
              cg_type_struct_tag(originals[6]));
    EXPECT_EQ(CG::UnknownType::cast(originals[8]->copy(nullptr, scopeB, nullptr, nullptr, nullptr))->customId(), 7);
    // the builtin leaves exist once per context, and an unnamed layer is
    // where its parts are whatever scope is asked for
    EXPECT_EQ(dbl->copy(nullptr, scopeB, nullptr, nullptr, nullptr), dbl);
    EXPECT_EQ(i8->copy(ctx, nullptr, nullptr, nullptr, nullptr), i8);
    Type* layer = ctx->pointerType(structure("S", {{"a", dbl}}, scopeA), nullptr, nullptr);
    EXPECT_EQ(layer->copy(nullptr, scopeB, nullptr, nullptr, nullptr), layer);
    EXPECT_EQ(layer->copy(nullptr, scopeB, s("Named"), nullptr, nullptr)->scope(), scopeB);
}

TEST_F(TypeModel, CopyRefusesAnotherContext) {
    CG_Ctx* other = cg_ctx_create();
    Type* t = ctx->complexType(dbl, nullptr, nullptr);
    EXPECT_EQ(failureMessage([&] { t->copy(other, nullptr, nullptr, nullptr, nullptr); }), "ctx == 0 || ctx == context()");
    EXPECT_EQ(failureMessage([&] { t->copy(nullptr, other->defaultScope(), nullptr, nullptr, nullptr); }),
              "scope->context() == context()");
    cg_ctx_destroy(other);
}

// ---------------------------------------------------------------- fixed point

TEST_F(TypeModel, FixedPointPropertiesRoundTrip) {
    fxpDataTypeProp const cases[] = {
        fixpt(true, 16, -3),           fixpt(false, 1, 0),         fixpt(true, 7, 2, 1.25, -0.5),
        fixpt(false, 33, -40, 0.75),   fixpt(true, 64, 0, 1.0, 3), fixpt(false, 24, 5, 1.0, 1e9),
    };
    int const containers[] = {16, 8, 8, 64, 64, 32};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        fxpDataTypeProp const& p = cases[i];
        SCOPED_TRACE(p.wordLength);
        Type* t = cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &p);
        ASSERT_TRUE(CG::FixptType::isa(t));
        EXPECT_EQ(cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &p), t);
        FXP::DataType params(p);
        EXPECT_EQ(cg_type_fixed_point_from_params(ctx, nullptr, nullptr, &params), t);
        EXPECT_EQ(cg_type_fixed_point_nbits(t), p.wordLength);
        EXPECT_EQ(cg_type_nbits(t), p.wordLength);

        fxpDataTypeProp back{};
        ASSERT_TRUE(cg_type_try_2_fxpDtpProp(&back, t));
        EXPECT_EQ(back.dataTypeMode, FXP_DT_FIXED);
        EXPECT_EQ(back.isSigned, p.isSigned);
        EXPECT_EQ(back.wordLength, p.wordLength);
        EXPECT_EQ(back.fixedExponent, p.fixedExponent);
        EXPECT_EQ(back.slopeAdjustmentFactor, p.slopeAdjustmentFactor);
        EXPECT_EQ(back.bias, p.bias);
        EXPECT_EQ(cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &back), t);

        // the word is stored in the container integer of its width
        auto* c = CG::IntegerType::cast(cg_type_fixed_point_base(t));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->numBits(), containers[i]);
        EXPECT_EQ(c->isSigned(), p.isSigned != 0);
        EXPECT_TRUE(c->isContainer());
        EXPECT_EQ(fpir_DtProp2ContainerCgType(ctx, &p), c);
    }
    // a signedness flag other than 1 is signed all the same
    fxpDataTypeProp two = fixpt(true, 16, -3);
    two.isSigned = 2;
    EXPECT_EQ(cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &two),
              cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &cases[0]));
}

TEST_F(TypeModel, FloatingAndBooleanPropertiesAndOtherTypes) {
    struct Case {
        int mode;
        Type* type;
        int wordLength;
    };
    Case const cases[] = {{FXP_DT_DOUBLE, dbl, 64}, {FXP_DT_SINGLE, sgl, 32}, {FXP_DT_BOOLEAN, boolean, 1}};
    for (Case const& c : cases) {
        fxpDataTypeProp p{c.mode, 1, 0, 0, 1.0, 0.0};
        EXPECT_EQ(cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &p), c.type);
        EXPECT_EQ(fpir_DtProp2ContainerCgType(ctx, &p), c.type);
        fxpDataTypeProp back{};
        ASSERT_TRUE(cg_type_try_2_fxpDtpProp(&back, c.type));
        EXPECT_EQ(back.dataTypeMode, c.mode);
        EXPECT_EQ(back.wordLength, c.wordLength);
    }
    fxpDataTypeProp back{};
    ASSERT_TRUE(cg_type_try_2_fxpDtpProp(&back, u8));
    EXPECT_EQ(back.dataTypeMode, FXP_DT_FIXED);
    EXPECT_EQ(back.isSigned, 0);
    EXPECT_EQ(back.wordLength, 8);
    EXPECT_EQ(back.fixedExponent, 0);
    EXPECT_EQ(back.slopeAdjustmentFactor, 1.0);
    EXPECT_EQ(cg_type_fixed_point_base(u8), u8);

    // types without fixed-point properties leave the record untouched
    fxpDataTypeProp untouched = fixpt(true, 5, 5);
    Type* const others[] = {cg_ctx_type(ctx, CG::CG_STRING), cg_ctx_type(ctx, CG::CG_CHAR),
                            enumeration("E", {{"A", 0}}), ctx->complexType(dbl, nullptr, nullptr), matrix(dbl, {2})};
    for (Type* t : others) {
        EXPECT_FALSE(cg_type_try_2_fxpDtpProp(&untouched, t)) << t->toString();
        EXPECT_EQ(untouched.wordLength, 5);
    }
    EXPECT_FALSE(cg_type_try_2_fxpDtpProp(nullptr, dbl));
}

TEST_F(TypeModel, FixedPointWordLengthsAndNames) {
    for (int wl : {0, -3, 65}) {
        fxpDataTypeProp p = fixpt(true, wl, 0);
        EXPECT_EQ(failureMessage([&] { cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &p); }),
                  "Word lengths from 1 to 64 bits are supported.")
            << wl;
    }
    EXPECT_EQ(failureMessage([&] { cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, nullptr); }), "prop != 0");
    // a mode the host does not define is no scaled word either
    for (int mode : {-1, 5}) {
        fxpDataTypeProp p = fixpt(true, 16, 0);
        p.dataTypeMode = mode;
        EXPECT_EQ(failureMessage([&] { cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &p); }),
                  "prop.dataTypeMode == FXP_DT_FIXED")
            << mode;
    }

    struct Name {
        bool isSigned;
        int wl;
        double bias;
        double slope;
        int exponent;
        bool scaledDouble;
        char const* text;
    };
    Name const names[] = {
        {true, 16, 0.0, 1.0, -3, false, "sfix16_En3"},      {false, 8, 0.0, 1.0, 0, false, "uint8"},
        {true, 7, -0.5, 1.25, 2, false, "sfix7_E2_S1.25_B-0.5"}, {true, 16, 0.0, 1.0, -3, true, "flts16_En3"},
        {false, 32, 0.0, 1.0, 0, true, "fltu32"},
    };
    for (Name const& n : names) {
        char buf[CG_FXP_NAME_MAX];
        cg_type_fixed_point_name_from_properties(buf, n.isSigned, n.wl, n.bias, n.slope, n.exponent, n.scaledDouble);
        EXPECT_STREQ(buf, n.text);
    }
    // the name of the properties is the printed form of their type
    fxpDataTypeProp p = fixpt(true, 7, 2, 1.25, -0.5);
    EXPECT_EQ(cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &p)->toString(), "sfix7_E2_S1.25_B-0.5");
}

// ---------------------------------------------------------------- containers

TEST_F(TypeModel, ContainersAndMultiWordEmulation) {
    struct Case {
        int wl;
        int bits;
    };
    Case const cases[] = {{1, 8}, {8, 8}, {9, 16}, {17, 32}, {33, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 256}};
    CG::IntegerType* largest = types.targetUlargestIntType();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.wl);
        for (int isSigned : {0, 1}) {
            fxpDataTypeProp p = fixpt(isSigned != 0, c.wl, 0);
            Type* t = fpir_DtProp2ContainerCgType(ctx, &p);
            EXPECT_EQ(t, cg_type_numeric_container_type(ctx, isSigned, c.bits));
            EXPECT_NE(t, cg_type_numeric(ctx, isSigned, c.bits));
            EXPECT_EQ(cg_type_nbits(t), c.bits);
            EXPECT_EQ(isSigned ? cg_type_signed_nbits(t) : cg_type_unsigned_nbits(t), c.bits);
            EXPECT_EQ(isSigned ? cg_type_unsigned_nbits(t) : cg_type_signed_nbits(t), -1);

            // containers wider than the target's largest integer are emulated by words
            if (cg_type_nbits(t) <= cg_type_nbits(largest)) continue;
            CG::StructType* m = types.multiWordTypeBuilder(t);
            EXPECT_TRUE(cg_type_is_multi_word_emul_type(m));
            EXPECT_TRUE(CG::CoreAnalysisFacade::isLoweredMultiWord(m));
            EXPECT_FALSE(cg_type_is_complex_lo(m));
            ASSERT_EQ(cg_type_struct_nmembers(m), 1u);
            Type* chunks = cg_type_struct_member_type_i(m, 0);
            EXPECT_EQ(MatrixType::cast(chunks)->base(), largest);
            EXPECT_EQ(MatrixType::cast(chunks)->numElements(), Size64(c.bits / 64));
            EXPECT_EQ(types.multiWordTypeBuilder(t), m);
        }
    }
    EXPECT_FALSE(cg_type_is_multi_word_emul_type(structure(nullptr, {{"chunks", matrix(largest, {2})}})));
    for (int wl : {0, 65536}) {
        fxpDataTypeProp p = fixpt(true, wl, 0);
        EXPECT_EQ(failureMessage([&] { fpir_DtProp2ContainerCgType(ctx, &p); }),
                  "Word lengths from 1 to 65535 bits are supported.")
            << wl;
    }
}

// ---------------------------------------------------------------- complex

TEST_F(TypeModel, ComplexAndLoweredComplex) {
    Type* c = cg_type_complex_create(ctx, nullptr, nullptr, sgl);
    Type* lo = cg_type_complex_low_create(sgl, true);
    EXPECT_EQ(cg_type_complex_low_create(sgl, false), lo);
    EXPECT_NE(cg_type_complex_low_create(dbl, true), lo);

    EXPECT_TRUE(cg_type_is_complex_hi(c));
    EXPECT_FALSE(cg_type_is_complex_lo(c));
    EXPECT_TRUE(cg_type_is_complex_lo(lo));
    EXPECT_TRUE(cg_type_is_lowered_complex_struct(lo));
    EXPECT_FALSE(cg_type_is_complex_hi(lo));
    EXPECT_TRUE(cg_type_is_struct(lo));
    for (Type* t : {c, lo}) {
        EXPECT_TRUE(cg_type_is_complex_any(t));
        EXPECT_EQ(cg_type_complex_base_any(t), sgl);
    }
    EXPECT_EQ(cg_type_complex_base(c), sgl);
    EXPECT_EQ(cg_type_complex_base_lo(lo), sgl);
    EXPECT_EQ(cg_type_complex_base(sgl), sgl);
    EXPECT_EQ(cg_type_complex_base_lo(sgl), sgl);

    // the lowered form is a structure of a real and an imaginary part
    ASSERT_EQ(cg_type_struct_nmembers(lo), 2u);
    EXPECT_STREQ(cg_type_struct_member_name_i(lo, 0)->text(), "re");
    EXPECT_STREQ(cg_type_struct_member_name_i(lo, 1)->text(), "im");
    EXPECT_EQ(cg_type_struct_member_type_i(lo, 1), sgl);
    // but a structure that merely looks like it is none
    Type* lookalike = structure(nullptr, {{"re", sgl}, {"im", sgl}});
    EXPECT_NE(lookalike, lo);
    EXPECT_FALSE(cg_type_is_complex_any(lookalike));

    EXPECT_TRUE(CG::TypeTools::isComplexOrComplexMatrix(c));
    EXPECT_TRUE(CG::TypeTools::isComplexOrComplexMatrix(lo));
    EXPECT_TRUE(CG::TypeTools::isComplexOrComplexMatrix(matrix(c, {3})));
    EXPECT_TRUE(CG::TypeTools::isComplexOrComplexMatrix(matrix(lo, {3})));
    EXPECT_FALSE(CG::TypeTools::isComplexOrComplexMatrix(matrix(sgl, {3})));
    EXPECT_FALSE(CG::TypeTools::isComplexOrComplexMatrix(ctx->pointerType(c, nullptr, nullptr)));
}

// ---------------------------------------------------------------- matrices

TEST_F(TypeModel, StaticMatrices) {
    auto* m = CG::StaticMatrixType::cast(matrix(i16, {3, 4}));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(MatrixType::isa(m));
    EXPECT_FALSE(CG::DynamicMatrixType::isa(m));
    EXPECT_EQ(m->base(), i16);
    EXPECT_EQ(cg_type_matrix_base_type(m), i16);
    EXPECT_EQ(cg_type_matrix_ndims(m), 2u);
    EXPECT_EQ(cg_type_matrix_dimension_size(m, 1), Size64(4));
    EXPECT_EQ(cg_type_matrix_dimension_symbolic_size(m, 0), size(3));
    EXPECT_FALSE(cg_type_matrix_dimension_is_dynamic(m, 0));
    EXPECT_TRUE(cg_type_matrix_is_col_maj(m));
    EXPECT_FALSE(cg_type_matrix_is_col_maj(matrix(i16, {3, 4}, false)));
    EXPECT_FALSE(m->hasSymbolicDimensions());
    EXPECT_EQ(m->numElements(), Size64(12));
    EXPECT_EQ(m->symbolicNumElements(), size(12));

    Size64* d = m->dimensions(ctx->pool0());
    EXPECT_EQ(d[0], Size64(3));
    EXPECT_EQ(d[1], Size64(4));
    ctx->pool0().freeArray(d, 2);

    // one unknown size makes the count unknown, a zero size makes it 0
    auto* u = MatrixType::cast(matrix(i16, {2, -1, 3}));
    EXPECT_TRUE(u->numElements().isUnknown());
    EXPECT_TRUE(u->symbolicNumElements()->isSize64Unknown());
    EXPECT_FALSE(u->hasSymbolicDimensions());
    EXPECT_EQ(MatrixType::cast(matrix(i16, {2, 0, 3}))->numElements(), Size64(0));
    EXPECT_EQ(MatrixType::cast(matrix(i16, {}))->numElements(), Size64(1));

    // symbolic sizes
    SymbolicSize* n = sizes.idSize("N", 1, 10);
    auto* sm = MatrixType::cast(symbolicMatrix(i16, {n, size(3)}));
    EXPECT_TRUE(sm->hasSymbolicDimensions());
    EXPECT_TRUE(sm->numElements().isUnknown());
    EXPECT_TRUE(cg_type_matrix_dimension_size(sm, 0).isUnknown());
    EXPECT_EQ(cg_type_matrix_dimension_symbolic_size(sm, 0), n);
    EXPECT_EQ(sm->symbolicNumElements(), sizes.multiplySize(n, size(3), true));
    EXPECT_EQ(sm->symbolicNumElements()->toString(), "(N * 3)");

    // the factory's forms and the step-by-step builder meet in one type
    CG::MatrixTypeBuilder* b = cg_type_matrix_create_start(ctx, i16);
    cg_type_matrix_create_add_symbolic_dimension(b, size(3), false);
    cg_type_matrix_create_add_symbolic_dimension(b, size(4), false);
    EXPECT_EQ(cg_type_matrix_create_end(b, nullptr, nullptr), m);
    Size64 sz[] = {Size64(3), Size64(4)};
    EXPECT_EQ(types.colMajorMatrixType(i16, sz, 2, nullptr), m);
    SymbolicSize* ssz[] = {size(3), size(4)};
    EXPECT_EQ(types.customStaticMatrixType(i16, ssz, 2, true, nullptr, false, false), m);
    EXPECT_EQ(types.colMajorVectorType(i16, 5, nullptr), matrix(i16, {5}));
    EXPECT_EQ(types.colMajorVectorType(i16, -1, nullptr), matrix(i16, {-1}));
}

TEST_F(TypeModel, DynamicMatrices) {
    auto* m = CG::DynamicMatrixType::cast(dynamicMatrix(dbl, {4, 5}, {false, true}));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(MatrixType::isa(m));
    EXPECT_FALSE(CG::StaticMatrixType::isa(m));
    EXPECT_FALSE(cg_type_matrix_dimension_is_dynamic(m, 0));
    EXPECT_TRUE(cg_type_matrix_dimension_is_dynamic(m, 1));
    EXPECT_EQ(m->dimensionUpperBoundSize(1), Size64(5));
    EXPECT_EQ(m->maxNumberOfElements(), Size64(20));
    EXPECT_FALSE(m->isDynamicDimensions()[0]);
    EXPECT_TRUE(m->isDynamicDimensions()[1]);
    Size64* bounds = m->upperBoundDimensions(ctx->pool0());
    EXPECT_EQ(bounds[0], Size64(4));
    EXPECT_EQ(bounds[1], Size64(5));
    ctx->pool0().freeArray(bounds, 2);

    // a dynamic matrix need not have a dynamic dimension
    auto* fixed = CG::DynamicMatrixType::cast(dynamicMatrix(dbl, {4, 5}, {false, false}));
    ASSERT_NE(fixed, nullptr);
    EXPECT_FALSE(cg_type_matrix_dimension_is_dynamic(fixed, 0) || cg_type_matrix_dimension_is_dynamic(fixed, 1));

    // the builder keeps the flags only for a dynamic matrix
    CG::MatrixTypeBuilder* b = cg_type_matrix_create_start(ctx, dbl);
    cg_type_matrix_create_add_symbolic_dimension(b, size(4), false);
    cg_type_matrix_create_add_symbolic_dimension(b, size(5), true);
    cg_type_matrix_set_dynamic(b);
    EXPECT_EQ(cg_type_matrix_create_end(b, nullptr, nullptr), m);
    b = cg_type_matrix_create_start(ctx, dbl);
    cg_type_matrix_create_add_symbolic_dimension(b, size(4), true);
    cg_type_matrix_create_set_col_maj(b, false);
    Type* s = cg_type_matrix_create_end(b, nullptr, nullptr);
    EXPECT_EQ(s, matrix(dbl, {4}, false));
    EXPECT_FALSE(cg_type_matrix_dimension_is_dynamic(s, 0));
    SymbolicSize* dims[] = {size(4), size(5)};
    bool flags[] = {false, true};
    EXPECT_EQ(types.customDynamicMatrixType(dbl, dims, flags, 2, true, nullptr, false, false), m);
}

TEST_F(TypeModel, MatrixQueriesRefuseWhatIsNoMatrixDimension) {
    Type* m = matrix(dbl, {2, 3});
    struct Case {
        char const* message;
        std::function<void()> f;
    };
    Case const cases[] = {
        {"i < cg_type_matrix_ndims(t)", [&] { cg_type_matrix_dimension_size(m, 2); }},
        {"i < cg_type_matrix_ndims(t)", [&] { cg_type_matrix_dimension_symbolic_size(m, 7); }},
        {"i < cg_type_matrix_ndims(t)", [&] { cg_type_matrix_dimension_is_dynamic(m, 2); }},
        {"CG::MatrixType::isa(t)", [&] { cg_type_matrix_dimension_size(dbl, 0); }},
        {"CG::MatrixType::isa(t)", [&] { cg_type_matrix_is_col_maj(nullptr); }},
    };
    for (Case const& c : cases) EXPECT_EQ(failureMessage(c.f), c.message);
    EXPECT_EQ(cg_type_matrix_ndims(dbl), 0u);
    EXPECT_EQ(cg_type_matrix_base_type(dbl), dbl);
}

TEST_F(TypeModel, ReplaceBaseTypeKeepsShapeFlagsAndName) {
    Type* dyn = dynamicMatrix(dbl, {4, 5}, {false, true});
    Type* r = CG::replace_base_type(dyn, i8);
    EXPECT_EQ(r, dynamicMatrix(i8, {4, 5}, {false, true}));
    EXPECT_EQ(CG::replace_base_type(matrix(dbl, {2, 3}, false), i8), matrix(i8, {2, 3}, false));
    Type* named = types.matrixType(dbl, std::vector<Size64>{Size64(2)}.data(), 1, true, "V2");
    Type* n = CG::replace_base_type(named, sgl);
    EXPECT_EQ(n->declaredName(), named->declaredName());
    EXPECT_EQ(MatrixType::cast(n)->base(), sgl);
    EXPECT_EQ(CG::replace_base_type(dbl, i8), i8);
}

// ---------------------------------------------------------------- sizes

TEST_F(TypeModel, Size64CountsAndUnknown) {
    EXPECT_TRUE(Size64().isUnknown());
    EXPECT_TRUE(Size64::unknown().isUnknown());
    EXPECT_EQ(Size64::createFromRaw(-1).raw(), -1);
    EXPECT_TRUE(Size64::createFromRaw(-1).isUnknown());
    EXPECT_TRUE(Size64::createFromRaw(-5).isUnknown()) << "no negative count";
    EXPECT_EQ(Size64::createFromRaw(-5), Size64::unknown());
    EXPECT_EQ(Size64::createFromRaw(7), Size64(7));
    EXPECT_EQ(Size64(3).plus(Size64(4)), Size64(7));
    EXPECT_EQ(Size64(3).multiply(Size64(4)), Size64(12));
    EXPECT_TRUE(Size64(3).plus(Size64::unknown()).isUnknown());
    EXPECT_TRUE(Size64::unknown().multiply(Size64(0)).isUnknown());
    int64_t const big = int64_t(1) << 62;
    EXPECT_TRUE(Size64(big).multiply(Size64(4)).isUnknown()) << "too large for 64 bits";
    EXPECT_TRUE(Size64(big).plus(Size64(big)).plus(Size64(big)).isUnknown());
    EXPECT_EQ(Size64(big).plus(Size64(big - 1)).toInt(), INT64_MAX);
    EXPECT_EQ(Size64(7).toString(), "7");
    EXPECT_EQ(Size64::unknown().toString(), "?");
    EXPECT_EQ(failureMessage([] { Size64(-1); }), "!isLessThanZero(aSize)");
    EXPECT_EQ(failureMessage([] { Size64::unknown().toInt(); }), "!isUnknown()");
}

TEST_F(TypeModel, SymbolicSizesFoldAndAreUniqued) {
    SymbolicSize* n = sizes.idSize("N");
    SymbolicSize* m = sizes.idSize("M");
    SymbolicSize* unk = sizes.size64(Size64::unknown());
    using F = SymbolicSize* (CG::SymbolicSizeFactory::*)(SymbolicSize*, SymbolicSize*, bool);
    F const add = &CG::SymbolicSizeFactory::addSize;
    F const minus = &CG::SymbolicSizeFactory::minusSize;
    F const mul = &CG::SymbolicSizeFactory::multiplySize;
    F const div = &CG::SymbolicSizeFactory::divisionSize;
    struct Case {
        F op;
        SymbolicSize* a;
        SymbolicSize* b;
        bool simplify;
        char const* printed;
    };
    Case const cases[] = {
        {add, size(3), size(4), true, "7"},      {add, size(3), size(4), false, "(3 + 4)"},
        {add, n, size(0), true, "N"},            {add, size(0), n, true, "N"},
        {add, n, size(0), false, "(N + 0)"},     {add, n, size(2), true, "(N + 2)"},
        {add, unk, size(2), true, "?"},          {add, n, unk, true, "(N + ?)"},
        {minus, size(5), size(3), true, "2"},    {minus, size(3), size(3), true, "0"},
        {minus, size(3), size(5), true, "(3 - 5)"}, {minus, n, size(0), true, "N"},
        {minus, size(0), n, true, "(0 - N)"},    {minus, unk, size(1), true, "?"},
        {mul, size(3), size(4), true, "12"},     {mul, size(1), n, true, "N"},
        {mul, n, size(1), true, "N"},            {mul, n, m, true, "(N * M)"},
        {mul, unk, size(3), true, "?"},          {mul, size(0), n, true, "(0 * N)"},
        {div, size(12), size(4), true, "3"},     {div, size(7), size(2), true, "(7 / 2)"},
        {div, size(7), size(0), true, "(7 / 0)"}, {div, n, size(1), true, "N"},
        {div, size(1), n, true, "(1 / N)"},      {div, unk, size(2), true, "?"},
        {div, sizes.multiplySize(n, m, true), size(2), true, "((N * M) / 2)"},
    };
    for (Case const& c : cases) {
        SymbolicSize* r = (sizes.*c.op)(c.a, c.b, c.simplify);
        EXPECT_EQ(r->toString(), c.printed);
        EXPECT_EQ((sizes.*c.op)(c.a, c.b, c.simplify), r) << c.printed << ": one object per distinct size";
    }
    EXPECT_TRUE(sizes.addSize(unk, size(2), true)->isSize64Unknown());
    EXPECT_EQ(sizes.addSize(size(3), size(4), true), size(7));
    EXPECT_NE(sizes.addSize(size(3), size(4), false), size(7));
    EXPECT_EQ(sizes.addSize(n, m, true)->left(), n);
    EXPECT_EQ(sizes.addSize(n, m, true)->sizeKind(), CG::SymbolicSizeKind::Add);
    EXPECT_NE(sizes.addSize(n, m, true), sizes.addSize(m, n, true));
    EXPECT_TRUE(sizes.multiplySize(size(int64_t(1) << 40), size(int64_t(1) << 40), true)->isSize64Unknown());

    // plain and named sizes
    EXPECT_EQ(size(3), sizes.size64(Size64(3)));
    EXPECT_EQ(unk, sizes.size64(Size64::createFromRaw(-9)));
    EXPECT_TRUE(unk->isSize64() && unk->isSize64Unknown());
    EXPECT_FALSE(size(3)->isSize64Unknown());
    EXPECT_FALSE(n->isSize64());
    EXPECT_EQ(sizes.idSize("N"), n);
    EXPECT_EQ(sizes.idSize("N", 0, CG::SymbolicSizeRange::posInf()), n);
    EXPECT_NE(sizes.idSize("N", 1, 10), n);
    EXPECT_EQ(sizes.idSize("N", 1, 10), sizes.idSize("N", 1, 10));
    EXPECT_STREQ(n->name()->text(), "N");

    struct Refused {
        char const* message;
        std::function<void()> f;
    };
    Refused const refused[] = {
        {"a != 0 && b != 0", [&] { sizes.addSize(nullptr, n, true); }},
        {"a != 0 && b != 0", [&] { sizes.minusSize(n, nullptr, false); }},
        {"a != 0 && b != 0", [&] { sizes.multiplySize(nullptr, nullptr, true); }},
        {"a != 0 && b != 0", [&] { sizes.divisionSize(n, nullptr, true); }},
        {"lower <= upper", [&] { sizes.idSize("K", 5, 4); }},
        {"lower <= upper", [&] { sizes.idSize("K", 0, std::nan("")); }},
        {"s != 0", [] { CG::TypeTools::getSymbolicSizeRange(nullptr); }},
    };
    for (Refused const& r : refused) EXPECT_EQ(failureMessage(r.f), r.message);
}

TEST_F(TypeModel, SymbolicSizeRangesByIntervalArithmetic) {
    double const inf = CG::SymbolicSizeRange::posInf();
    SymbolicSize* n = sizes.idSize("N", 1, 10);
    SymbolicSize* m = sizes.idSize("M", 2, 5);
    SymbolicSize* u = sizes.idSize("U");
    SymbolicSize* z = sizes.idSize("Z", 0, 4);
    struct Case {
        SymbolicSize* s;
        double lo;
        double hi;
    };
    Case const cases[] = {
        {size(7), 7, 7},
        {sizes.size64(Size64::unknown()), 0, inf},
        {n, 1, 10},
        {u, 0, inf},
        {sizes.idSize("K", -3, 4), 0, 4},  // no negative sizes
        {sizes.addSize(n, m, true), 3, 15},
        {sizes.addSize(n, u, true), 1, inf},
        {sizes.minusSize(n, m, true), 0, 8},
        {sizes.minusSize(size(20), n, true), 10, 19},
        {sizes.minusSize(size(10), u, true), 0, 10},
        {sizes.minusSize(u, n, true), 0, inf},
        {sizes.multiplySize(n, m, true), 2, 50},
        {sizes.multiplySize(n, u, true), 0, inf},
        {sizes.multiplySize(size(0), u, true), 0, 0},
        {sizes.divisionSize(n, m, true), 0, 5},
        {sizes.divisionSize(size(100), n, true), 10, 100},
        {sizes.divisionSize(n, u, true), 0, 10},
        {sizes.divisionSize(u, m, true), 0, inf},
        {sizes.divisionSize(size(12), z, true), 3, 12},
        {sizes.divisionSize(n, size(0), true), 0, inf},
        {sizes.divisionSize(size(0), m, false), 0, 0},
        {sizes.addSize(size(3), size(4), false), 7, 7},
        {sizes.multiplySize(sizes.addSize(n, size(1), true), m, true), 4, 55},
    };
    for (Case const& c : cases) {
        CG::SymbolicSizeRange r = CG::TypeTools::getSymbolicSizeRange(c.s);
        EXPECT_EQ(r.first, c.lo) << c.s->toString();
        EXPECT_EQ(r.second, c.hi) << c.s->toString();
    }
    // the range bounds the element count of a symbolic matrix
    auto* sm = MatrixType::cast(symbolicMatrix(cg_ctx_type(ctx, CG::CG_INT32), {n, m}));
    EXPECT_EQ(CG::TypeTools::getSymbolicSizeRange(sm->symbolicNumElements()).second, 50);
}

TEST_F(TypeModel, SymbolicSizesAreEqualWhenTheSameAndUnequalWhenTheirRangesPart) {
    SymbolicSize* n = sizes.idSize("N", 1, 10);
    SymbolicSize* unk = sizes.size64(Size64::unknown());
    enum { T, F, U };
    struct Case {
        SymbolicSize* a;
        SymbolicSize* b;
        int expected;
    };
    Case const cases[] = {
        {size(4), size(4), T},
        {size(4), size(5), F},
        {n, n, T},
        {sizes.multiplySize(n, size(2), true), sizes.multiplySize(n, size(2), true), T},
        {unk, unk, T},
        {n, sizes.idSize("M", 1, 10), U},
        {n, size(3), U},
        {n, size(11), F},
        {sizes.addSize(n, size(20), true), n, F},
        {unk, size(3), U},
    };
    for (Case const& c : cases) {
        CG::TriBool const r = CG::TypeTools::isEqual(c.a, c.b);
        int const got = r.isTrue() ? T : r.isFalse() ? F : U;
        EXPECT_EQ(got, c.expected) << c.a->toString() << " == " << c.b->toString();
        EXPECT_EQ(r.isTrue() + r.isFalse() + r.isUnknown(), 1);
    }
    EXPECT_EQ(failureMessage([&] { CG::TypeTools::isEqual(n, nullptr); }), "a != 0 && b != 0");
}

// ---------------------------------------------------------------- enumerations

TEST_F(TypeModel, EnumerationBuilderAndTools) {
    CG::EnumTypeBuilder b(ctx, &ctx->pool0(), s("Color"), scopeA);
    b.setDefaultElement(1);
    b.setAddPrefix(true);
    b.setBaseType(i8);
    char const* names[] = {"RED", "GREEN", "BLUE"};
    int const values[] = {-1, 5, 6};
    for (int i = 0; i < 3; ++i) {
        CG::EnumTypeElement e(s(names[i]), i, values[i]);
        b.addElement(&e);
    }
    auto* e = CG::EnumType::cast(b.create());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->numElements(), 3u);
    EXPECT_STREQ(e->element(2).name()->text(), "BLUE");
    EXPECT_EQ(e->element(2).index(), 2);
    EXPECT_EQ(e->elementValue(0), -1);
    EXPECT_EQ(e->baseType(), i8);
    EXPECT_EQ(e->defaultElement(), 1);
    EXPECT_TRUE(e->addPrefix());
    EXPECT_EQ(e->scope(), scopeA);
    EXPECT_TRUE(CG::ScalarType::isa(e));
    EXPECT_FALSE(CG::QuasiNumericType::isa(e));
    EXPECT_EQ(b.create(), e) << "the same definition is the same type";

    // a storage type makes the enumeration sized; the C mark is separate
    EXPECT_TRUE(CG::EnumTypeTools::isSizedEnum(e));
    EXPECT_FALSE(e->isCEnum());
    CG::EnumTypeTools::markCEnum(e);
    EXPECT_TRUE(e->isCEnum());
    EXPECT_FALSE(CG::EnumTypeTools::isSizedEnum(i8));
    CG::EnumTypeTools::markCEnum(i8);  // no enumeration: nothing to mark

    // lowering gives the storage type, renamed after the enumeration on request,
    // and declares one constant per element once
    CG::EnumTypeTools::LowerToStorage plain(e, &ctx->pool0());
    EXPECT_EQ(plain.lower(), i8);
    CG::EnumTypeTools::LowerToStorage lowering(e, &ctx->pool0());
    lowering.setUseEnumTypeName(true);
    Type* lowered = lowering.lower();
    EXPECT_TRUE(cg_type_is_renamed(lowered));
    EXPECT_EQ(cg_type_unrenamed_type(lowered), i8);
    EXPECT_EQ(lowered->toString(), "Color");
    EXPECT_EQ(lowered->scope(), scopeA);
    lowering.createCanonicalConstants(lowered);
    lowering.createCanonicalConstants(lowered);
    int count = 0;
    for (CG::Symbol* sym = scopeA->firstSymbol(); sym; sym = sym->next()) ++count;
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        CG::Symbol* sym = scopeA->lookupLocal(s(names[i]));
        ASSERT_NE(sym, nullptr) << names[i];
        auto* c = CG::QuasiNumericConst::cast(sym->constant());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->type(), lowered);
        EXPECT_EQ(c->int64Value(), values[i]);
    }

    // without a storage type the enumeration stays as it is
    Type* unsized = enumeration("Plain", {{"A", 0}});
    EXPECT_FALSE(CG::EnumTypeTools::isSizedEnum(unsized));
    EXPECT_EQ(CG::EnumTypeTools::LowerToStorage(unsized, &ctx->pool0()).lower(), unsized);
    EXPECT_EQ(cg_type_fixedsize(unsized), Size64(4));
    EXPECT_EQ(cg_type_fixedsize(e), Size64(1));
    EXPECT_EQ(cg_type_fixedsize(enumeration("Wide", {{"A", 0}}, cg_ctx_type(ctx, CG::CG_UINT32))), Size64(4));
}

TEST_F(TypeModel, EnumerationStorageMustBeAnInteger) {
    EXPECT_EQ(enumeration("E", {{"A", 0}}, dbl), nullptr);
    CG::EnumTypeElement a(s("A"), 0, 3);
    CG::EnumTypeElement const* elements[] = {&a};
    EXPECT_EQ(failureMessage([&] { types.enumType(elements, 1, s("E"), dbl, false, 0); }), "CG::IntegerType::isa(base)");
    Type* viaFactory = types.enumType(elements, 1, s("E"), i16, false, 0);
    EXPECT_EQ(viaFactory, enumeration("E", {{"A", 3}}, i16));
    EXPECT_EQ(types.enumType(elements, 1, s("E"), nullptr, false, 0), enumeration("E", {{"A", 3}}));
}

// ---------------------------------------------------------------- structures

TEST_F(TypeModel, StructureBuilderMembersPaddingAndTags) {
    CG::StructTypeBuilder b = CG::TypeFactory(scopeA).structTypeBuilder();
    b.addField("a", dbl);
    b.addField("b", i8);
    b.addField("bv_padding0", matrix(u8, {3}), true);
    CG::StructType* t = b.create("Bus", "Bus_tag");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->scope(), scopeA);
    EXPECT_STREQ(cg_type_struct_tag(t)->text(), "Bus_tag");
    EXPECT_EQ(cg_type_struct_nmembers(t), 3u);
    EXPECT_FALSE(cg_type_struct_member_is_padding_i(t, 1));
    EXPECT_TRUE(cg_type_struct_member_is_padding_i(t, 2));
    EXPECT_EQ(cg_type_struct_member_type_i(t, 2), matrix(u8, {3}));
    EXPECT_EQ(t->fieldIndex("b"), 1);
    EXPECT_EQ(t->fieldIndex("c"), -1);
    EXPECT_EQ(b.create("Bus", "Bus_tag"), t);

    // the step-by-step builder makes the same type
    CG::StructTypeBuilder* c = cg_type_struct_create_start(ctx);
    cg_type_struct_create_add_member(c, s("a"), dbl, false);
    cg_type_struct_create_add_member(c, s("b"), i8, false);
    cg_type_struct_create_add_member(c, s("bv_padding0"), matrix(u8, {3}), true);
    EXPECT_EQ(cg_type_struct_create_end(c, s("Bus"), scopeA, s("Bus_tag")), t);
    // padding counts
    CG::StructTypeBuilder d = CG::TypeFactory(scopeA).structTypeBuilder();
    d.addField("a", dbl);
    d.addField("b", i8);
    d.addField("bv_padding0", matrix(u8, {3}), false);
    EXPECT_NE(d.create("Bus", "Bus_tag"), t);

    // fields of an aggregate
    auto* agg = CG::AggregateType::cast(t);
    ASSERT_NE(agg, nullptr);
    EXPECT_EQ(agg->numFields(), 3u);
    EXPECT_EQ(agg->fieldIndex(s("b")), 1);
    EXPECT_EQ(agg->fieldIndex(s("x")), -1);
    EXPECT_EQ(agg->fieldType(0), dbl);
    EXPECT_STREQ(agg->fieldName(2)->text(), "bv_padding0");
    EXPECT_EQ(CG::AggregateType::cast(dbl), nullptr);
    EXPECT_TRUE(CG::AggregateType::isa(cg_type_complex_low_create(dbl, true)));

    // an anonymous structure without a tag
    Type* anon = structure(nullptr, {});
    EXPECT_EQ(cg_type_struct_nmembers(anon), 0u);
    EXPECT_EQ(cg_type_struct_tag(anon), nullptr);
    EXPECT_FALSE(cg_type_is_named(anon));

    struct Case {
        char const* message;
        std::function<void()> f;
    };
    Case const cases[] = {
        {"i < cg_type_struct_nmembers(t)", [&] { cg_type_struct_member_type_i(t, 3); }},
        {"i < cg_type_struct_nmembers(t)", [&] { cg_type_struct_member_name_i(anon, 0); }},
        {"i < cg_type_struct_nmembers(t)", [&] { cg_type_struct_member_is_padding_i(t, 9); }},
        {"i < numFields()", [&] { agg->fieldType(3); }},
        {"CG::StructType::isa(t)", [&] { cg_type_struct_nmembers(dbl); }},
        {"type != 0", [&] {
             CG::StructTypeBuilder* e = cg_type_struct_create_start(ctx);
             std::unique_ptr<CG::StructTypeBuilder> owner(e);
             cg_type_struct_create_add_member(e, s("a"), nullptr, false);
         }},
    };
    for (Case const& k : cases) EXPECT_EQ(failureMessage(k.f), k.message);
}

// ---------------------------------------------------------------- names and widths

TEST_F(TypeModel, NamedTypesAndStorage) {
    fxpDataTypeProp fx = fixpt(true, 16, -3);
    struct Case {
        Type* t;
        bool named;
    };
    Case const cases[] = {
        {dbl, true},
        {i8, true},
        {boolean, true},
        {cg_ctx_type(ctx, CG::CG_CHAR), true},
        {cg_ctx_type(ctx, CG::CG_VOID), true},
        {cg_ctx_type(ctx, CG::CG_QSC_INT), true},
        {cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &fx), true},
        {cg_type_renamed_create(ctx, "MyDouble", nullptr, dbl), true},
        {structure("S", {{"a", dbl}}), true},
        {enumeration("E", {{"A", 0}}), true},
        {ctx->complexType(dbl, nullptr, nullptr), false},
        {ctx->pointerType(dbl, nullptr, nullptr), false},
        {matrix(dbl, {2}), false},
        {structure(nullptr, {{"a", dbl}}), false},
        {enumeration(nullptr, {{"A", 0}}), false},
        {cg_ctx_type(ctx, CG::CG_UNKNOWN), false},
    };
    for (Case const& c : cases) EXPECT_EQ(cg_type_is_named(c.t), c.named) << c.t->toString();
    EXPECT_FALSE(cg_type_is_named(nullptr));
    EXPECT_TRUE(cg_type_is_void(cg_ctx_type(ctx, CG::CG_VOID)));
    EXPECT_FALSE(cg_type_is_void(ctx->pointerType(cg_ctx_type(ctx, CG::CG_VOID), nullptr, nullptr)));
    EXPECT_FALSE(cg_type_is_void(nullptr));

    EXPECT_TRUE(CG::DoubleType::isa(dbl));
    EXPECT_FALSE(CG::DoubleType::isa(sgl));
    EXPECT_EQ(CG::SingleType::cast(sgl), sgl);
    EXPECT_EQ(CG::SingleType::cast(dbl), nullptr);
    EXPECT_TRUE(CG::FloatType::isa(CG::DoubleType::cast(dbl)));

    // storage bytes of the kinds measured by storage, and the target's widths
    EXPECT_EQ(cg_type_fixedsize(boolean), Size64(1));
    EXPECT_EQ(cg_type_fixedsize(cg_ctx_type(ctx, CG::CG_CHAR)), Size64(1));
    EXPECT_EQ(cg_type_fixedsize(cg_ctx_type(ctx, CG::CG_VOID)), Size64(0));
    EXPECT_EQ(cg_type_fixedsize(cg_ctx_type(ctx, CG::CG_STRING)), Size64(cg_c_embedded_nPointerBits(ctx) / 8));
    EXPECT_TRUE(cg_type_fixedsize(dbl).isUnknown());
    EXPECT_EQ(cg_c_embedded_nDoubleBits(ctx), 64);
    EXPECT_EQ(cg_c_embedded_nSingleBits(ctx), 32);
    EXPECT_EQ(cg_c_embedded_nCharBits(ctx), 8);
    EXPECT_EQ(cg_c_embedded_nIntBits(ctx), cg_type_nbits(types.targetIntType()));
    EXPECT_EQ(cg_type_nbits(types.indexType()), 32);
    EXPECT_EQ(cg_type_nbits(types.targetUlargestIntType()), 64);
}

}  // namespace
