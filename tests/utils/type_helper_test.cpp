// Helpers over IR types: layers, rebuilding, scopes, sizes, bit counts,
// boolean-based types and the removal of renamed types.
#include "support/failure.hpp"
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kivcg/cg_type_helper.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace {

using CG::Size64;
using CG::Type;

using testhost::Failure;
using testhost::failureOf;

// Gives each test its own context and short helpers that build types in it. The tests compare
// types by address, so they rely on the context handing back the same object when a type is
// described twice in the same way; an expected type can then simply be built again next to the
// result.
class TypeHelpers : public ::testing::Test {
protected:
    // The context is what the fixture releases. Types, scopes and strings obtained from it are not
    // freed one by one, so none of them may be used after this point.
    ~TypeHelpers() override { cg_ctx_destroy(ctx); }

    Type* builtin(int id) const { return cg_ctx_type(ctx, id); }
    Type* complex(Type* t) const { return cg_type_complex_create(ctx, nullptr, nullptr, t); }
    Type* pointer(Type* t) const { return cg_type_pointer_create(ctx, nullptr, nullptr, t); }
    Type* matrix(Type* e, std::initializer_list<int64_t> dims) const {
        CG::TypeFactory f(ctx);
        std::vector<Size64> s;
        for (int64_t d : dims) s.push_back(Size64(d));
        return f.matrixType(e, s.data(), static_cast<unsigned>(s.size()), true, nullptr);
    }
    // The bounds are 2 and 5, and the flags make just the second one variable. The size tests
    // expect an unknown size for such a matrix from both size functions, even though the bound 5
    // is given.
    Type* dynamicMatrix(Type* e) const {
        CG::TypeFactory f(ctx);
        Size64 bounds[2] = {Size64(2), Size64(5)};
        bool dyn[2] = {false, true};
        return f.dynamicMatrixType(e, bounds, dyn, 2, true, nullptr);
    }
    // The single dimension takes its length from a symbolic size instead of a number. The false
    // marks it as not variable, so what is unknown here is the value of the symbol.
    Type* symbolicMatrix(Type* e, CG::SymbolicSize* n) const {
        CG::MatrixTypeBuilder* b = cg_type_matrix_create_start(ctx, e);
        cg_type_matrix_create_add_symbolic_dimension(b, n, false);
        return cg_type_matrix_create_end(b, nullptr, nullptr);
    }
    // Members are added in the order of the list. A null name or tag is passed on as null and not
    // interned as an empty string, which keeps an unnamed structure equal to another unnamed one
    // with the same members.
    Type* structOf(std::initializer_list<std::pair<char const*, Type*>> members, char const* name = nullptr,
                   CG::Scope* scope = nullptr, char const* tag = nullptr) const {
        CG::StructTypeBuilder* b = cg_type_struct_create_start(ctx);
        for (auto const& m : members) cg_type_struct_create_add_member(b, ctx->internString(m.first), m.second, false);
        return cg_type_struct_create_end(b, name ? ctx->internString(name) : nullptr, scope,
                                         tag ? ctx->internString(tag) : nullptr);
    }
    // A signed fixed-point type of the given word length and fraction bits.
    Type* fixpt(int wordLength, int fractionBits = 4, char const* name = nullptr, CG::Scope* scope = nullptr) const {
        // The property stores the number of fraction bits negated: 4 fraction bits are passed as
        // -4.
        fxpDataTypeProp p{FXP_DT_FIXED, 1, wordLength, -fractionBits, 1.0, 0.0};
        return cg_type_fixed_point_create_from_dtprop(ctx, name ? ctx->internString(name) : nullptr, scope, &p);
    }
    Type* renamed(char const* name, Type* t) const { return cg_type_renamed_create(ctx, name, nullptr, t); }

    // Must stay the first data member: members are initialized in order of declaration, and the
    // builtin() calls below read ctx.
    CG_Ctx* ctx = cg_ctx_create();
    Type* dbl = builtin(CG::CG_DOUBLE);
    Type* sgl = builtin(CG::CG_SINGLE);
    Type* i8 = builtin(CG::CG_INT8);
    Type* i16 = builtin(CG::CG_INT16);
    Type* i32 = builtin(CG::CG_INT32);
    Type* boolean = builtin(CG::CG_BOOLEAN);
    Type* chr = builtin(CG::CG_CHAR);
};

// ---------------------------------------------------------------- layers

TEST_F(TypeHelpers, OneLayerOfEachKind) {
    Type* lowered = cg_type_complex_low_create(sgl, false);
    Type* plain = structOf({{"a", i8}});
    // Pairs a type with what one peeling step must give. Structures and plain scalars give
    // themselves back, and that unchanged result is how a caller that peels repeatedly can tell it
    // has reached the end.
    struct {
        Type* t;
        Type* layer;
    } const cases[] = {
        {complex(dbl), dbl},   {matrix(i16, {3}), i16}, {dynamicMatrix(sgl), sgl}, {pointer(i32), i32},
        {lowered, sgl},        {plain, plain},          {i8, i8},                  {chr, chr},
        {renamed("M", matrix(dbl, {2})), dbl},  // a renamed matrix peels like the matrix
    };
    // For these types both functions agree. Fixed point is where the flag matters, so it has a
    // test of its own below.
    for (auto const& c : cases) {
        EXPECT_EQ(CG::cg_type_base_type_util(c.t, true), c.layer) << c.t->name();
        EXPECT_EQ(CG::cg_type_base_type(c.t), c.layer) << c.t->name();
    }
}

TEST_F(TypeHelpers, FixedPointGivesItsContainerOnlyWhenAsked) {
    Type* f = fixpt(12);
    EXPECT_EQ(CG::cg_type_base_type_util(f, false), f);
    // With the flag set, a signed 12-bit word gives the signed 16-bit container. The function
    // without a flag behaves as if it were set.
    Type* c = CG::cg_type_base_type_util(f, true);
    EXPECT_EQ(c, cg_type_numeric_container_type(ctx, 1, 16));
    EXPECT_EQ(CG::cg_type_base_type(f), c);
}

TEST_F(TypeHelpers, PeelingLoops) {
    // 20 bits do not fit a 16-bit container, so the lowest-level type expected below is the 32-bit
    // one.
    Type* f = fixpt(20);
    Type* fm = matrix(f, {2, 2});
    // Three layers over double: a pointer, a matrix and a complex type. One peeling step would
    // stop at the matrix, so reaching dbl shows that the helpers loop.
    Type* deep = pointer(matrix(complex(dbl), {4}));

    EXPECT_EQ(CG::cg_type_get_scalar_numeric_type(deep), dbl);
    EXPECT_EQ(CG::cg_type_get_lowest_level_type(deep), dbl);
    EXPECT_EQ(CG::cg_type_get_lowest_level_type(fm), cg_type_numeric_container_type(ctx, 1, 32));
    // For the same matrix, the scalar numeric type stops at the fixed-point type, while the
    // lowest-level type goes one step further, into its container.
    EXPECT_EQ(CG::cg_type_get_scalar_numeric_type(fm), f);
    EXPECT_EQ(CG::cg_type_get_lowest_level_type(i8), i8);

    EXPECT_EQ(CG::cg_type_get_scalar_type(deep), dbl);
    EXPECT_EQ(CG::cg_type_get_scalar_type(fm), f) << "a fixed-point type is scalar: no container step";
    EXPECT_EQ(CG::cg_type_get_scalar_type(i16), i16);
    Type* intT = renamed("int_T", i32);
    EXPECT_EQ(CG::cg_type_get_scalar_type(matrix(intT, {3})), intT) << "a renamed scalar is scalar";
}

TEST_F(TypeHelpers, ScalarTypeOfAChainWithoutOneIsTheTypeItself) {
    Type* s = structOf({{"a", i8}});
    // Peeling the pointer and the matrix ends at a structure, which is not scalar. The result must
    // then be the type passed in, so a caller cannot take a non-null result as proof that a scalar
    // was found.
    Type* p = pointer(matrix(s, {2}));
    EXPECT_EQ(CG::cg_type_get_scalar_type(p), p) << "not the innermost layer";
    EXPECT_EQ(CG::cg_type_get_scalar_type(builtin(CG::CG_VOID)), builtin(CG::CG_VOID));
}

TEST_F(TypeHelpers, NullTypesAreRefused) {
    // The three functions share one signature, which lets the list deduce a single function
    // pointer type. They fail through the same asserted condition, whereas the functions after the
    // loop report messages of their own.
    for (auto f : {CG::cg_type_get_lowest_level_type, CG::cg_type_get_scalar_numeric_type,
                   CG::cg_type_get_scalar_type}) {
        Failure e = failureOf([&] { f(nullptr); });
        EXPECT_EQ(e.message, "t != 0");
        EXPECT_EQ(e.file, "utils\\cg_type_helper");
    }
    EXPECT_EQ(failureOf([] { CG::cg_type_size_in_bits(nullptr); }).message,
              "cg_type_size_in_bits was given a null type.");
    // The literal 0 is an int, so it picks the overload that takes a host id and not the one that
    // takes a replacement type.
    EXPECT_EQ(failureOf([] { KIVCG::replaceBaseType(nullptr, 0); }).message, "replaceBaseType was given a null type.");
    EXPECT_EQ(failureOf([] { KIVCG::removeRenamedTypes(nullptr, true); }).message,
              "removeRenamedTypes was given a null scope.");
}

// ---------------------------------------------------------------- rebuilding

TEST_F(TypeHelpers, ReplaceScalarTypeKeepsComplexAndMatrixLayers) {
    // 3-by-4, row-major, second dimension variable
    auto make = [&](Type* element) {
        CG::MatrixTypeBuilder* b = cg_type_matrix_create_start(ctx, complex(element));
        CG::SymbolicSizeFactory sf(ctx);
        cg_type_matrix_create_add_symbolic_dimension(b, sf.size64(3), false);
        cg_type_matrix_create_add_symbolic_dimension(b, sf.size64(4), true);
        cg_type_matrix_create_set_col_maj(b, false);
        cg_type_matrix_set_dynamic(b);
        return cg_type_matrix_create_end(b, nullptr, nullptr);
    };
    Type* r = CG::cg_replace_scalar_type(make(sgl), i16);
    EXPECT_EQ(r, make(i16)) << r->name();
    EXPECT_EQ(std::string(r->name()), "complex<int16>[3x<=4] row-major");

    // The name of a complex type must survive the replacement of its element: "cplx" over double
    // becomes "cplx" over single.
    Type* named = cg_type_complex_create(ctx, "cplx", nullptr, dbl);
    EXPECT_EQ(CG::cg_replace_scalar_type(named, sgl), cg_type_complex_create(ctx, "cplx", nullptr, sgl));
    EXPECT_EQ(CG::cg_replace_scalar_type(complex(dbl), sgl), complex(sgl)) << "no empty name appears";

    EXPECT_EQ(CG::cg_replace_scalar_type(pointer(i16), dbl), dbl) << "pointer layers are not kept";
    EXPECT_EQ(CG::cg_replace_scalar_type(i8, dbl), dbl);
}

TEST_F(TypeHelpers, SwitchScopeLeavesTypesOfTheTargetOrDefaultScopeAlone) {
    CG::Scope* a = ctx->createScope(nullptr);
    Type* inA = fixpt(16, 4, "F", a);
    EXPECT_EQ(CG::cg_type_switch_scope(inA, a), inA);
    EXPECT_EQ(CG::cg_type_switch_scope(i16, a), i16);
    Type* s = structOf({{"x", dbl}});  // default scope
    EXPECT_EQ(CG::cg_type_switch_scope(s, a), s);
}

TEST_F(TypeHelpers, SwitchScopeRecreatesEachLayer) {
    CG::Scope* a = ctx->createScope(nullptr);
    CG::Scope* b = ctx->createScope(nullptr);
    Type* fa = fixpt(16, 4, "F", a);
    Type* pa = cg_type_pointer_create(ctx, "P", a, fa);
    // Structure S holds pointer P, which points to fixed-point type F, and all three are declared
    // in scope a. The int8 member belongs to no user scope and should come through untouched.
    Type* sa = structOf({{"p", pa}, {"n", i8}}, "S", a, "tagS");

    Type* sb = CG::cg_type_switch_scope(sa, b);
    ASSERT_TRUE(CG::StructType::isa(sb));
    EXPECT_EQ(sb->scope(), b);
    EXPECT_STREQ(cg_string_toascii(sb->declaredName()), "S");
    EXPECT_STREQ(cg_string_toascii(cg_type_struct_tag(sb)), "tagS");
    EXPECT_STREQ(cg_string_toascii(cg_type_struct_member_name_i(sb, 0)), "p");
    EXPECT_EQ(cg_type_struct_member_type_i(sb, 1), i8);

    // Follows the new structure down to its pointer and then to the fixed-point type, since a
    // switch that changed just the outermost type would leave these two in the old scope.
    Type* pb = cg_type_struct_member_type_i(sb, 0);
    EXPECT_EQ(pb->scope(), b);
    EXPECT_STREQ(cg_string_toascii(pb->declaredName()), "P");
    Type* fb = cg_type_pointer_base(pb);
    EXPECT_EQ(fb->scope(), b);
    EXPECT_TRUE(CG::FixptType::isa(fb));
    EXPECT_EQ(CG::FixptType::cast(fb)->prop().wordLength, 16);

    // a matrix follows the scope of its new element type
    CG::MatrixTypeBuilder* mb = cg_type_matrix_create_start(ctx, fa);
    cg_type_matrix_create_add_symbolic_dimension(mb, CG::SymbolicSizeFactory(ctx).size64(3), false);
    Type* ma = cg_type_matrix_create_end(mb, nullptr, a);
    Type* m = CG::cg_type_switch_scope(ma, b);
    // The matrix is switched by a separate call, yet its element must be the very object that the
    // structure's switch produced. Recreating F in b twice gives one type.
    EXPECT_EQ(CG::MatrixType::cast(m)->base(), fb);
    EXPECT_EQ(m->scope(), b);
    CG::MatrixTypeBuilder* mi = cg_type_matrix_create_start(ctx, i16);
    cg_type_matrix_create_add_symbolic_dimension(mi, CG::SymbolicSizeFactory(ctx).size64(3), false);
    // The int16 element stays in the default scope, so the matrix declared in a ends up there too,
    // and not in the requested scope b.
    EXPECT_EQ(CG::cg_type_switch_scope(cg_type_matrix_create_end(mi, nullptr, a), b)->scope(), ctx->defaultScope());
}

TEST_F(TypeHelpers, ReplaceBaseTypeByHostBuiltinId) {
    Type* m = matrix(dbl, {2, 3});
    EXPECT_EQ(KIVCG::replaceBaseType(m, 4), matrix(i16, {2, 3}));  // host id 4: int16
    // A scalar has no layers to keep, so the builtin for host id 8 replaces it outright.
    EXPECT_EQ(KIVCG::replaceBaseType(dbl, 8), boolean);
    // This overload takes the replacement type itself in place of a host id.
    EXPECT_EQ(KIVCG::replaceBaseType(m, sgl), matrix(sgl, {2, 3}));
}

// ---------------------------------------------------------------- sizes

TEST_F(TypeHelpers, SizeInBits) {
    Type* e = cg_ctx_type(ctx, CG::CG_VOID);
    // Sizes are sums and products of element sizes without padding: 3 * 4 * 16 = 192 for the
    // matrix, 8 + 32 = 40 for the structure. A complex element counts twice, so five complex int8
    // give 5 * 2 * 8 = 80. One member of unknown size makes the whole structure unknown.
    struct {
        char const* what;
        Type* t;
        int64_t bits;  // -1: unknown
    } const cases[] = {
        {"3x4 int16", matrix(i16, {3, 4}), 192},
        {"{int8, int32}", structOf({{"a", i8}, {"b", i32}}), 40},
        {"dynamic matrix", dynamicMatrix(i8), -1},
        {"boolean", boolean, 8},
        {"char", chr, 8},
        {"void", e, 0},
        {"double", dbl, 64},
        {"complex single", complex(sgl), 64},
        {"pointer", pointer(i8), 64},
        {"fixed point in its container", fixpt(12), 16},
        {"matrix of complex int8", matrix(complex(i8), {5}), 80},
        {"struct with a dynamic member", structOf({{"a", i8}, {"m", dynamicMatrix(i8)}}), -1},
        {"renamed int16", renamed("myint", i16), 16},
        {"QSC integer", builtin(CG::CG_QSC_INT), -1},
        {"untyped", builtin(CG::CG_UNTYPED), -1},
    };
    // None of these types has a symbolic count, so the maximum must equal the plain size,
    // including where that is unknown.
    for (auto const& c : cases) {
        Size64 s = CG::cg_type_size_in_bits(c.t);
        EXPECT_EQ(s, c.bits < 0 ? Size64::unknown() : Size64(c.bits)) << c.what;
        EXPECT_EQ(CG::cg_max_type_size_in_bits(c.t), s) << c.what;
    }
    EXPECT_EQ(KIVCG::kivcg_type_nbits(boolean), 1) << "one bit, while it is stored in a byte";
}

TEST_F(TypeHelpers, MaxSizeTakesTheUpperBoundOfASymbolicCount) {
    CG::SymbolicSizeFactory sf(ctx);
    Type* bounded = symbolicMatrix(i32, sf.idSize("N", 1, 10));
    EXPECT_EQ(CG::cg_type_size_in_bits(bounded), Size64::unknown());
    // The largest N is 10, and 10 elements of 32 bits give 320. The plain size stays unknown
    // because N itself has no fixed value.
    EXPECT_EQ(CG::cg_max_type_size_in_bits(bounded), Size64(320));

    // Without a range for the symbol there is no bound to use, so the maximum is unknown as well.
    // This is an ordinary result, not a failure.
    Type* unbounded = symbolicMatrix(i32, sf.idSize("M"));
    EXPECT_EQ(CG::cg_type_size_in_bits(unbounded), Size64::unknown());
    EXPECT_EQ(CG::cg_max_type_size_in_bits(unbounded), Size64::unknown());

    // the measure passes its flag down: a structure of a bounded matrix
    Type* s = structOf({{"m", bounded}, {"k", i8}});
    // 320 bits for the matrix at its bound plus 8 for the int8 member.
    EXPECT_EQ(CG::cg_max_type_size_in_bits(s), Size64(328));
    EXPECT_EQ(CG::cg_type_size_in_bits(s), Size64::unknown());

    // a bound past every 64-bit count gives no count
    Type* huge = symbolicMatrix(i32, sf.idSize("H", 1, 1e30));
    Failure f = failureOf([&] { CG::cg_max_type_size_in_bits(huge); });
    EXPECT_EQ(f.message, "!numElements.isUnknown()");
    EXPECT_EQ(f.file, "utils\\cg_type_helper");
}

TEST_F(TypeHelpers, BitCountOfTheLowestLevelType) {
    CG::EnumTypeElement const red(ctx->internString("red"), 0, 0);
    CG::EnumTypeElement const* elements[] = {&red};
    Type* en = CG::TypeFactory(ctx).enumType(elements, 1, ctx->internString("Color"), nullptr, false, 0);
    // The count describes the innermost element, not the storage: a pointer to int16 gives 16 and
    // not 64, and a matrix of complex double gives 64 and not 128. The value -1 means that no
    // count applies, as for char, although char has a size of 8 bits above.
    struct {
        char const* what;
        Type* t;
        int bits;
    } const cases[] = {
        {"char", chr, -1},
        {"enumeration", en, -1},
        {"string", builtin(CG::CG_STRING), -1},
        {"pointer to int16", pointer(i16), 16},
        {"matrix of complex double", matrix(complex(dbl), {2, 2}), 64},
        {"single", sgl, 32},
        {"uint8", builtin(CG::CG_UINT8), 8},
        {"fixed point: its container", fixpt(12), 16},
        {"renamed int16", renamed("myint", i16), 16},
    };
    for (auto const& c : cases) EXPECT_EQ(KIVCG::kivcg_type_nbits(c.t), c.bits) << c.what;
}

TEST_F(TypeHelpers, BoolBasedTypes) {
    EXPECT_TRUE(KIVCG::cgTypeIsBoolBased(boolean));
    EXPECT_TRUE(KIVCG::cgTypeIsBoolBased(matrix(boolean, {3})));
    EXPECT_TRUE(KIVCG::cgTypeIsBoolBased(matrix(complex(boolean), {3})));
    EXPECT_TRUE(KIVCG::cgTypeIsBoolBased(cg_type_complex_low_create(boolean, false)));
    EXPECT_FALSE(KIVCG::cgTypeIsBoolBased(matrix(i8, {3})));
    // Pointers are not looked through, so a pointer to boolean does not count as boolean-based.
    EXPECT_FALSE(KIVCG::cgTypeIsBoolBased(pointer(boolean)));

    // One matrix layer and one complex layer may be removed. A second layer of the same kind is
    // refused with a failure instead of being answered with false.
    Failure m = failureOf([&] { KIVCG::cgTypeIsBoolBased(matrix(matrix(boolean, {2}), {2})); });
    EXPECT_EQ(m.message, "!CG::MatrixType::isa(type)");
    EXPECT_EQ(m.file, "utils\\kivcg_type");
    Failure c = failureOf([&] { KIVCG::cgTypeIsBoolBased(matrix(complex(complex(boolean)), {2})); });
    EXPECT_EQ(c.message, "!cg_type_is_complex_any(type)");
    EXPECT_EQ(c.file, "utils\\kivcg_type");
}

// ---------------------------------------------------------------- renamed types

// A module with an unshared function f and a shared function g, each with
// variables (parameters, locals, a nested scope) and expressions whose types
// are renamings of a named renamed type.
class RemoveRenamed : public TypeHelpers {
protected:
    // Keeps the variables and nodes of one function so that a test can read their types again
    // after the pass. The pass changes these objects in place.
    struct Fixture {
        CG::Fcn* fcn;
        CG::Var* input;
        CG::Var* local;
        CG::Var* nested;
        CG::Expr* var;
        CG::SizeofExpr* size;
        CG::SizeofExpr* clone;
    };

    Fixture make(char const* name, bool shared) {
        Fixture x{};
        x.fcn = CG::cg_fcn_create_start2(module, name);
        x.input = CG::cg_fcn_create_add_input(x.fcn, "u", matrix(outer, {3}));
        CG::cg_fcn_create_end(x.fcn);
        x.fcn->setShared(shared);
        CG::Scope* s = CG::cg_fcn_local_scope(x.fcn);
        x.local = s->createVar(ctx->internString("x"), pointer(outer), CG::VarKind::Local);
        // Places the nested variable two scopes below the function's local scope, with an empty
        // scope between, so a walk over just the direct child scopes would miss it.
        CG::Scope* inner = ctx->createScope(ctx->createScope(s));
        x.nested = inner->createVar(ctx->internString("y"), structOf({{"a", outer}}, "S"), CG::VarKind::Local);

        CG::NodeFactory nf(ctx, x.fcn->cfg());
        x.var = nf.varExpr(x.local);
        x.size = nf.sizeofExpr(outer, i32);
        // A clone is a separate node with its own argument type, so updating the original does not
        // update it.
        x.clone = CG::SizeofExpr::cast(nf.cloneExpr(x.size));
        CG::Cfg* g = x.fcn->cfg();
        // Puts both sizeof nodes under an addition inside a statement, so the pass has to descend
        // into operands to reach them.
        g->insertStmt(g->endEdge(), nf.exprStmt(nf.binaryExpr(CG::OP::ADD, x.size, x.clone, outer)));
        g->insertStmt(g->endEdge(), nf.exprStmt(x.var));
        return x;
    }

    // Serves as the root of the pass: the functions are created in it, and it is the scope handed
    // to removeRenamedTypes.
    CG::Scope* module = ctx->createScope(nullptr);
    Type* inner = renamed("Inner", pointer(dbl));  // renames an unnamed type: stays
    // Renames a type that itself has a name, so the pass replaces it by inner. It stops there,
    // because inner is the last name before an unnamed pointer.
    Type* outer = renamed("Outer", inner);
};

TEST_F(RemoveRenamed, SharedFunctionsOnlyUnlessAllAreAsked) {
    Fixture f = make("f", false);
    Fixture g = make("g", true);
    KIVCG::removeRenamedTypes(module, false);

    EXPECT_EQ(f.input->type(), matrix(outer, {3})) << "an unshared function is left alone";
    EXPECT_EQ(f.size->typeArg(), outer);
    EXPECT_EQ(g.input->type(), matrix(inner, {3}));
    EXPECT_EQ(g.size->typeArg(), inner);

    // Running the pass again over the same module with true now reaches f, which the first run
    // skipped.
    KIVCG::removeRenamedTypes(module, true);
    EXPECT_EQ(f.input->type(), matrix(inner, {3}));
}

TEST_F(RemoveRenamed, VariablesExpressionsAndSizeofArguments) {
    Fixture g = make("g", true);
    KIVCG::removeRenamedTypes(module, false);

    EXPECT_EQ(g.local->type(), pointer(inner));
    EXPECT_EQ(g.nested->type(), structOf({{"a", inner}})) << "rebuilt without its name";
    EXPECT_EQ(g.var->type(), pointer(pointer(inner))) << "a variable node is of a pointer to its variable";
    EXPECT_EQ(g.size->typeArg(), inner);
    ASSERT_NE(g.clone, nullptr) << "a clone of sizeof is a sizeof";
    EXPECT_EQ(g.clone->typeArg(), inner);
    EXPECT_EQ(g.size->type(), i32);
    // The sizeof expression keeps its own int32 type, but the data reached through outData has the
    // type of the argument and must change along with it.
    EXPECT_EQ(CG::Node::outData(g.size)->type(), inner);
}

TEST_F(RemoveRenamed, TypesWithoutNamedRenamingsStay) {
    // Made from outer on purpose: complex(outer) below is rebuilt over inner, while this lowered
    // form must keep its identity.
    Type* lowered = cg_type_complex_low_create(outer, false);
    CG::Fcn* h = CG::cg_fcn_create_start2(module, "h");
    CG::Var* a = CG::cg_fcn_create_add_input(h, "a", inner);
    CG::Var* b = CG::cg_fcn_create_add_input(h, "b", lowered);
    CG::Var* c = CG::cg_fcn_create_add_input(h, "c", complex(outer));
    CG::Var* d = CG::cg_fcn_create_add_input(h, "d", renamed("myint", i16));
    // With no graph there are no expressions to visit, so the pass must cope with that and still
    // update the parameters.
    CG::cg_fcn_create_end(h, false);  // no graph
    KIVCG::removeRenamedTypes(module, true);
    EXPECT_EQ(a->type(), inner);
    EXPECT_EQ(b->type(), lowered) << "a lowered complex structure stays";
    EXPECT_EQ(c->type(), complex(inner));
    EXPECT_EQ(d->type(), i16) << "a builtin type is known by its name";
}

}  // namespace
