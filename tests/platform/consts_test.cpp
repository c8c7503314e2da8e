// Constants of every kind, matrix values, and the expressions of sizes.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "support/failure.hpp"

namespace {

using testhost::failureMessage;

class ConstsTest : public ::testing::Test {
protected:
    // The function has an empty body and no inputs; it is there for the facade to be built on and
    // as a constant in its own right.
    ConstsTest() {
        fcn = CG::cg_fcn_create_start2(module, "g");
        CG::cg_fcn_create_end(fcn);
        facade = new CG::FixptConstructionFacade(fcn, nullptr, nullptr);
    }
    ~ConstsTest() override {
        delete facade;
        cg_ctx_destroy(ctx);
    }
    // Test values start out as doubles whatever the constant's type is, which leaves the
    // conversion to the factory under test.
    FXP::DataValue dbl(double d) { return FXP::DataValue::fromCompact(FXP::DataType::doubleT(), &d); }
    CG::QuasiNumericType* qn(int id) { return CG::QuasiNumericType::cast(cg_ctx_type(ctx, id)); }
    std::string print(CG::Const* c) { return CG::printConst(c); }
    // enum Color { RED = 1, BLUE = 4 }
    CG::EnumType* color() {
        // An element has a name, an index and a value. Index and value differ on purpose (BLUE has
        // index 1 and value 4), so a test that mixes them up fails.
        CG::EnumTypeElement e[] = {{ctx->internString("RED"), 0, 1}, {ctx->internString("BLUE"), 1, 4}};
        CG::EnumTypeElement const* ep[] = {&e[0], &e[1]};
        return CG::EnumType::cast(
            CG::TypeFactory(ctx, module).enumType(ep, 2, ctx->internString("Color"), nullptr, false, 0));
    }

    // ctx, module and cf have to stay in this order, as each one's initialiser uses those before
    // it.
    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Fcn* fcn = nullptr;
    CG::FixptConstructionFacade* facade = nullptr;
    CG::ConstFactory cf{ctx, module};
    CG::Const::Predicate pred{1, 0};
};

TEST_F(ConstsTest, NumbersAreConvertedToTheirType) {
    // One step is 2 to the power of -2, so 1.3 is 5.2 steps, which rounds to 5 and gives 1.25.
    fxpDataTypeProp sfix8 = {FXP_DT_FIXED, 1, 8, -2, 1.0, 0.0};
    auto* fx = CG::QuasiNumericType::cast(facade->fxpDtProp2T(&sfix8));
    // Ties go towards positive infinity: 2.5 becomes 3, but -2.5 becomes -2 and not -3. The
    // suffixes U and F in the printed text belong to the type, and 300 stops at 127, the largest
    // int8.
    struct {
        CG::QuasiNumericType* type;
        double in;
        std::string printed;
    } const cases[] = {
        {qn(CG::CG_INT8), 300.0, "127"},          // saturated
        {qn(CG::CG_INT16), -2.5, "-2"},           // to nearest, ties up
        {qn(CG::CG_UINT8), 2.5, "3U"},            // to nearest, ties up
        {qn(CG::CG_SINGLE), 0.1, "0.1F"},         // narrowed
        {qn(CG::CG_BOOLEAN), 0.5, "true"},        // non-zero
        {fx, 1.3, "1.25"},                        // steps of 1/4
    };
    for (auto const& c : cases) {
        CG::QuasiNumericConst* k =
            cf.quasiNumericConst(c.type, dbl(c.in), nullptr, &CG::ConstFactory::defaultMathMode, pred);
        EXPECT_EQ(print(k), c.printed) << c.in << " as " << c.type->name();
        EXPECT_EQ(k->type(), c.type);
    }
    EXPECT_EQ(cf.quasiNumericConst(qn(CG::CG_INT32), dbl(-7), nullptr, nullptr, pred)->int64Value(), -7);
}

TEST_F(ConstsTest, NamedConstantsAreDeclaredInTheFactorysScope) {
    CG::String* n = ctx->internString("K");
    CG::QuasiNumericConst* k = cf.quasiNumericConst(qn(CG::CG_DOUBLE), dbl(2), n, nullptr, pred);
    // Giving a name is what enters the constant in the scope. It then prints as that name and not
    // as its value, whereas the unnamed one below has no scope at all.
    EXPECT_EQ(module->lookupLocal(n)->constant(), k);
    EXPECT_EQ(print(k), "K");
    EXPECT_EQ(cf.quasiNumericConst(qn(CG::CG_DOUBLE), dbl(2), nullptr, nullptr, pred)->scope(), nullptr);
}

// A literal keeps no name, scope, predicate or context of its own (it
// reaches its context through its type); the others keep theirs, and a
// constant without a type keeps its context too.
TEST_F(ConstsTest, NameScopePredicateAndContextOfConstantsWithAndWithoutThem) {
    // A second context shows that a constant answers with the context of its own factory and not
    // with one that merely happens to exist.
    CG_Ctx* other = cg_ctx_create();
    CG::ConstFactory otherCf(other, other->createScope(nullptr));
    CG::String* n = ctx->internString("N");
    // The columns after the constant are what it must report; first and second are the two parts
    // of its predicate. The literal reports 1 and 0, the same as the predicate it was given.
    struct {
        char const* what;
        CG::Const* c;
        CG::String* name;
        CG::Scope* scope;
        uint32_t first, second;
        CG_Ctx* context;
    } const cases[] = {
        {"literal", cf.quasiNumericConst(qn(CG::CG_DOUBLE), dbl(2), nullptr, nullptr, pred), nullptr, nullptr, 1, 0,
         ctx},
        {"named", cf.quasiNumericConst(qn(CG::CG_DOUBLE), dbl(2), n, nullptr, pred), n, module, 1, 0, ctx},
        {"predicate", cf.enumConst(color(), 0, nullptr, CG::Const::Predicate(2, 3)), nullptr, nullptr, 2, 3, ctx},
        {"untyped zero", cf.createConst0(nullptr), nullptr, nullptr, 1, 0, ctx},
        {"function", fcn, ctx->internString("g"), module, 1, 0, ctx},
        {"other context", otherCf.int32Const(5), nullptr, nullptr, 1, 0, other},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.c->name(), c.name) << c.what;
        EXPECT_EQ(c.c->scope(), c.scope) << c.what;
        EXPECT_EQ(c.c->predicate().first, c.first) << c.what;
        EXPECT_EQ(c.c->predicate().second, c.second) << c.what;
        EXPECT_EQ(c.c->context(), c.context) << c.what;
        // Compared by address: the pool has to be the very one of the expected context, not an
        // equal one.
        EXPECT_EQ(&c.c->pool(), &c.context->pool0()) << c.what;
    }
    EXPECT_EQ(print(cases[0].c), "2.0");
    EXPECT_EQ(print(cases[1].c), "N");
    // Destroyed after the loop, because the last case holds a constant that lives in this context.
    cg_ctx_destroy(other);
}

TEST_F(ConstsTest, OtherConstantKinds) {
    CG::EnumType* colors = color();
    // The argument is the element's index, so 1 means BLUE, although 1 is also the value of RED.
    EXPECT_EQ(print(cf.enumConst(colors, 1, nullptr, pred)), "BLUE");

    CG::StructTypeBuilder sb = CG::TypeFactory(ctx, module).structTypeBuilder();
    sb.addField("a", cg_ctx_type(ctx, CG::CG_DOUBLE));
    // The form of a zero follows from its type: a struct gives a braced zero, an integer a plain
    // one, and a complex type two zeros in its base type.
    EXPECT_EQ(print(cf.createConst0(sb.create("S"))), "{0}");
    EXPECT_EQ(print(cf.createConst0(cg_ctx_type(ctx, CG::CG_INT16))), "0");
    CG::Type* cplx = cg_type_complex_create(ctx, nullptr, nullptr, cg_ctx_type(ctx, CG::CG_SINGLE));
    EXPECT_EQ(print(cf.createConst0(cplx)), "complex(0.0F, 0.0F)");
    // Both parts are passed as doubles and converted to the base type, which the suffix F shows.
    EXPECT_EQ(print(cf.complexConst(CG::ComplexType::cast(cplx), dbl(1.5), dbl(-2), nullptr, pred)),
              "complex(1.5F, -2.0F)");
    EXPECT_EQ(print(cf.nullConst(facade->pointerT(cg_ctx_type(ctx, CG::CG_DOUBLE)), nullptr)), "NULL");
    CG::StringConst* s = cf.stringConst(ctx->internString("say \"hi\""), nullptr);
    // Printing adds the outer quotes and puts a backslash before the inner ones, so the result can
    // stand as a string literal.
    EXPECT_EQ(print(s), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(s->type(), cg_ctx_type(ctx, CG::CG_STRING));
}

TEST_F(ConstsTest, MatrixConstantsHoldTheirElementsInLinearOrder) {
    CG::Size64 dims[] = {CG::Size64(2), CG::Size64(2)};
    auto* m = CG::StaticMatrixType::cast(facade->staticMatrixT(cg_ctx_type(ctx, CG::CG_INT8), dims, 2));
    CG::ValueFactory vf(ctx, &ctx->pool0());
    CG::StaticMatrixValueCG* v = vf.matrixValueCG(m);
    // Two by two makes four elements, none of them set yet. A constant can be made of the value
    // once all four are.
    ASSERT_EQ(v->numElements(), 4u);
    EXPECT_EQ(failureMessage([&] { cf.createConst(v, nullptr, pred); }), "every element of the matrix value is set");
    // the last one unset is as refused as all of them
    for (int i = 0; i < 3; ++i) v->setElement(CG::Size64(i), vf.quasiNumericValueRef(m->base(), dbl(i * 100)));
    EXPECT_EQ(failureMessage([&] { cf.createConst(v, nullptr, pred); }), "every element of the matrix value is set");
    // Elements 0 to 2 were set from 0, 100 and 200, and this one from 300. The last two do not fit
    // an int8 and are held at 127.
    v->setElement(CG::Size64(3), vf.quasiNumericValueRef(m->base(), dbl(300)));
    // 4 is the first index past the end. An unknown size is refused by the same condition and does
    // not slip through as some large or negative number.
    for (CG::Size64 past : {CG::Size64(4), CG::Size64::unknown()})
        EXPECT_EQ(failureMessage([&] { v->setElement(past, nullptr); }), "index < numElements()");
    CG::StaticMatrixConst* c = cf.createConst(v, nullptr, pred);
    EXPECT_EQ(print(c), "{0, 100, 127, 127}");
    EXPECT_EQ(c->elementDoubleValue(1), 100.0);
    EXPECT_EQ(vf.indexValue(6)->doubleValue(), 6.0);
}

// A constant or value is made only of what its type can hold, and read only
// as what it is.
TEST_F(ConstsTest, ConstantsAndValuesOfTheWrongTypeOrIndexAreRefused) {
    CG::EnumType* colors = color();
    CG::Type* chr = cg_ctx_type(ctx, CG::CG_CHAR);
    // The type itself can be made; it is the constant of such a type that is refused.
    auto* charComplex = CG::ComplexType::cast(cg_type_complex_create(ctx, nullptr, nullptr, chr));
    CG::ValueFactory vf(ctx, &ctx->pool0());
    CG::Value* blue = vf.enumValueRef(colors, 1);
    // A char constant can be made from its bits, but it is not a number, so reading it as one is
    // refused further down.
    CG::QuasiNumericConst* letter = cf.quasiNumericBits(chr, 'a');
    // Each call is kept in a function so that the loop can run it and compare the text of the
    // condition it violates. The enum has the indices 0 and 1, so 2, -1 and a missing type all end
    // at the same condition.
    struct Case {
        char const* what;
        std::function<void()> f;
        char const* message;
    } const cases[] = {
        {"enum past its elements", [&] { cf.enumConst(colors, 2, nullptr, pred); }, "index < enumType->numElements()"},
        {"enum before its elements", [&] { cf.enumConst(colors, -1, nullptr, pred); },
         "index < enumType->numElements()"},
        {"enum of no type", [&] { cf.enumConst(nullptr, 0, nullptr, pred); }, "index < enumType->numElements()"},
        {"enum value past its elements", [&] { vf.enumValueRef(colors, 2); }, "index < enumType->numElements()"},
        {"enum value of a number type", [&] { vf.enumValueRef(cg_ctx_type(ctx, CG::CG_INT32), 0); },
         "index < enumType->numElements()"},
        {"number of no type", [&] { cf.quasiNumericConst(nullptr, dbl(1), nullptr, nullptr, pred); },
         "CG::QuasiNumericType::isa(type)"},
        {"number value of a char", [&] { vf.quasiNumericValueRef(chr, dbl(1)); }, "CG::QuasiNumericType::isa(type)"},
        {"char read as a number", [&] { letter->fxpValue(); }, "CG::QuasiNumericType::isa(type)"},
        {"complex of no type", [&] { cf.complexConst(nullptr, dbl(1), dbl(2), nullptr, pred); },
         "CG::QuasiNumericType::isa(complexType->base())"},
        {"complex of chars", [&] { cf.complexConst(charComplex, dbl(1), dbl(2), nullptr, pred); },
         "CG::QuasiNumericType::isa(complexType->base())"},
        {"enum value read as a number", [&] { blue->dataValue(); }, "!CG::EnumType::isa(type)"},
    };
    for (Case const& c : cases) EXPECT_EQ(failureMessage(c.f), c.message) << c.what;
    // an enum value is read as its element's value all the same
    EXPECT_EQ(blue->doubleValue(), 4.0);
}

TEST_F(ConstsTest, SizesBuildTheirOwnExpressions) {
    CG::SymbolicSizeFactory sf(ctx);
    CG::NodeFactory& nf = facade->nodeFactory();
    CG::SymbolicSize* n = sf.idSize("N", 1, 10);
    // Each size builds its own part of the expression, here a product inside a sum. The nodes have
    // the index type, as sizes do.
    CG::Expr* e = nf.symbolicSizeExpr(sf.addSize(sf.multiplySize(n, sf.size64(2), true), sf.size64(1), true));
    EXPECT_EQ(CG::printExpr(e), "(N * 2) + 1");
    EXPECT_EQ(e->type(), CG::TypeFactory(ctx).indexType());
    // The first step goes from the sum to the product, the second from the product to its left
    // factor, the node for N.
    auto* sizeNode = CG::SymbolicSizeExpr::cast(e->inData(0)->inData(0));
    ASSERT_NE(sizeNode, nullptr);
    // The node refers to the same size object that was put in, so N stays one symbol however often
    // it is used.
    EXPECT_EQ(sizeNode->size(), n);

    CG::SymbolicSize* dims[] = {n, sf.size64(3)};
    auto* m = CG::StaticMatrixType::cast(
        CG::TypeFactory(ctx).customStaticMatrixType(cg_ctx_type(ctx, CG::CG_DOUBLE), dims, 2, true, nullptr, false, false));
    CG::Expr* d = CG::ExprTools::dimsValExprOfStaticSymMatrixType(m, nf);
    // The dimensions come out as a column with one entry per dimension, N and 3, hence the type
    // with two elements.
    EXPECT_EQ(CG::printExpr(d), "vertcat(N, 3)");
    EXPECT_STREQ(d->type()->name(), "int32[2]");
}

TEST_F(ConstsTest, NumbersReadAsFixedPointValuesAndAsDoubles) {
    fxpDataTypeProp sfix8 = {FXP_DT_FIXED, 1, 8, -2, 1.0, 0.0};
    fxpDataTypeProp biased = {FXP_DT_FIXED, 1, 8, 0, 1.0, 0.5};
    // Fitting is judged strictly: 2.5 with a bias and 2^53 + 2 are both exact doubles and read
    // back as such, yet they count as not fitting. 2^53 itself is the last integer case that does.
    struct {
        CG::QuasiNumericConst* k;
        double value;
        bool fits;
    } const cases[] = {
        {cf.quasiNumericConst(qn(CG::CG_INT32), dbl(-7), nullptr, nullptr, pred), -7.0, true},
        {cf.quasiNumericConst(qn(CG::CG_DOUBLE), dbl(0.1), nullptr, nullptr, pred), 0.1, true},
        {cf.quasiNumericConst(CG::QuasiNumericType::cast(facade->fxpDtProp2T(&sfix8)), dbl(1.25), nullptr, nullptr,
                              pred),
         1.25, true},
        // a bias or a word past 53 bits may hold what no double is
        {cf.quasiNumericConst(CG::QuasiNumericType::cast(facade->fxpDtProp2T(&biased)), dbl(2.5), nullptr, nullptr,
                              pred),
         2.5, false},
        {cf.quasiNumericBits(cg_ctx_type(ctx, CG::CG_UINT64), (uint64_t{1} << 53) + 2), 9007199254740994.0, false},
        {cf.quasiNumericBits(cg_ctx_type(ctx, CG::CG_INT64), uint64_t{1} << 53), 9007199254740992.0, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.k->fxpValue().toDouble(), c.value);
        EXPECT_EQ(c.k->fitsInDouble(), c.fits);
    }
    // A char answers with false here and is not refused, unlike when its number is read.
    EXPECT_FALSE(cf.quasiNumericBits(cg_ctx_type(ctx, CG::CG_CHAR), 'a')->fitsInDouble());
}

TEST_F(ConstsTest, PrettyPrintingGoesToTheChosenStreamOnly) {
    CG::Expr* e = facade->sint32E(5);
    cg_pp_expr_ez(e, "unseen");  // no stream: nothing happens
    std::ostringstream out;
    cg_pp_set_stream(&out);
    cg_pp_expr_ez(e, "value:");
    // The stream setting outlives this test, so it is cleared before out goes out of scope; later
    // printing would otherwise write to a destroyed stream.
    cg_pp_set_stream(nullptr);
    EXPECT_EQ(out.str(), "value: 5:int32\n");
}

}  // namespace
