// Operator, conversion and concatenation nodes: their builders and classes,
// math modes on nodes, the short names of the modes and the typing rule of
// untyped nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "support/failure.hpp"

namespace {

using testhost::failureMessage;

using CG::Expr;
using CG::OP;
using CG::Type;

// A function g with a graph, a facade on it, and the types the cases use.
class Ops : public ::testing::Test {
protected:
    // The facade is made in the body and held by pointer because it needs the finished function,
    // and member initializers run too early for that.
    Ops() {
        fcn = CG::cg_fcn_create_start2(module, "g");
        CG::cg_fcn_create_end(fcn);
        facade = new CG::FixptConstructionFacade(fcn, nullptr, nullptr);
    }
    // The facade works on a function that lives in the context, so it has to go first.
    ~Ops() override {
        delete facade;
        cg_ctx_destroy(ctx);
    }

    Type* builtin(int id) { return cg_ctx_type(ctx, id); }
    // The cases compare result types by address with types built here. This works because asking
    // again for the same element type and sizes gives the same object.
    Type* matrix(Type* element, std::vector<int64_t> const& sizes) {
        std::vector<CG::Size64> s;
        for (int64_t n : sizes) s.push_back(CG::Size64(n));
        return types.matrixType(element, s.data(), static_cast<unsigned>(s.size()), true, nullptr);
    }
    // bounds and variable must have the same length: the flag array is sized by variable, but the
    // number of dimensions passed on is that of bounds. A true flag makes the dimension vary at
    // run time up to its bound.
    Type* dynamic(Type* element, std::vector<int64_t> const& bounds, std::vector<bool> const& variable) {
        std::vector<CG::Size64> s;
        for (int64_t n : bounds) s.push_back(CG::Size64(n));
        // std::vector<bool> packs its values into bits and offers no pointer to bool, so the flags
        // are copied into a real array for the call.
        std::unique_ptr<bool[]> v(new bool[variable.size()]);
        for (std::size_t i = 0; i < variable.size(); ++i) v[i] = variable[i];
        return types.dynamicMatrixType(element, s.data(), v.get(), static_cast<unsigned>(s.size()), true, nullptr);
    }
    Type* complex(Type* base) { return ctx->complexType(base, nullptr, nullptr); }
    Type* pointer(Type* base) { return ctx->pointerType(base, nullptr, nullptr); }
    Type* fixpt(int bits, int exponent) {
        fxpDataTypeProp p = {FXP_DT_FIXED, 1, bits, exponent, 1.0, 0.0};
        return ctx->fixptType(p, nullptr, nullptr);
    }
    // The value of a new local of type t.
    Expr* var(Type* t) { return facade->derefE(facade->varE(facade->localV("v", t))); }
    // An operator node of the given inputs, built without a type, and the
    // type the checker gives it.
    Type* typed(OP op, std::vector<Expr*> in, int dimension = -1) {
        // A dimension of 0 or more selects the concatenation builder, and op is then not used at
        // all. Passing null as the type makes the checker work the type out from the inputs.
        Expr* e = dimension >= 0 ? nf().matrixCatExpr(dimension, in.data(), static_cast<unsigned>(in.size()), nullptr)
                                 : nf().opExpr(op, in.data(), static_cast<unsigned>(in.size()), nullptr);
        return checker()->expectedType(e);
    }
    // Each operand gets a local of its own, even when two types are equal, so that every input is
    // a separate node with its own consumer link.
    Type* typedOf(OP op, std::vector<Type*> const& in, int dimension = -1) {
        std::vector<Expr*> x;
        for (Type* t : in) x.push_back(var(t));
        return typed(op, x, dimension);
    }
    CG::NodeFactory& nf() { return facade->nodeFactory(); }
    CG::TypeChecker* checker() { return facade->typeChecker(); }

    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Fcn* fcn = nullptr;
    CG::FixptConstructionFacade* facade = nullptr;
    CG::TypeFactory types{ctx};

    // These initializers call builtin, which reads ctx, so they must stay below the declaration of
    // ctx.
    Type* i8 = builtin(CG::CG_INT8);
    Type* i16 = builtin(CG::CG_INT16);
    Type* i32 = builtin(CG::CG_INT32);
    Type* u16 = builtin(CG::CG_UINT16);
    Type* dbl = builtin(CG::CG_DOUBLE);
    Type* sgl = builtin(CG::CG_SINGLE);
    Type* boolean = builtin(CG::CG_BOOLEAN);
    Type* unknown = builtin(CG::CG_UNKNOWN);
};

// ---------------------------------------------------------------- math modes

TEST_F(Ops, AttachedModesAreCopiesThatNoLaterChangeReaches) {
    Expr* sum = nf().binaryExpr(OP::ADD, var(i16), var(i16), i16);
    EXPECT_EQ(sum->mathModes(), nullptr);
    EXPECT_EQ(sum->overflowMode(), CG::OverflowMode::None) << "no modes: no saturation";

    facade->setOverflowMode(CG::OverflowMode::Saturate);
    facade->setRoundingMode(FXP_ROUND_FLOOR);
    sum->setMathModes(facade->mathModes());
    // The facade is changed after the modes were attached. A node that pointed into the facade
    // would now report Wrap, while a node with its own copy still reports Saturate.
    facade->setOverflowMode(CG::OverflowMode::Wrap);
    ASSERT_NE(sum->mathModes(), nullptr);
    EXPECT_NE(sum->mathModes(), &facade->mathModes());
    EXPECT_EQ(sum->overflowMode(), CG::OverflowMode::Saturate);
    EXPECT_EQ(sum->mathModes()->rounding, FXP_ROUND_FLOOR);

    // a clone shares the modes object; changing the overflow mode of one
    // leaves the other alone and keeps the rest of the modes
    Expr* copy = facade->cloneE(sum);
    EXPECT_EQ(copy->mathModes(), sum->mathModes());
    // The sum and its clone point to one modes object at this moment. The setter must therefore
    // attach a changed copy to the sum; writing into the shared object would alter the clone too.
    sum->setOverflowMode(CG::OverflowMode::None);
    EXPECT_EQ(sum->overflowMode(), CG::OverflowMode::None);
    EXPECT_EQ(sum->mathModes()->rounding, FXP_ROUND_FLOOR);
    EXPECT_EQ(copy->overflowMode(), CG::OverflowMode::Saturate);

    Expr* bare = nf().binaryExpr(OP::ADD, var(i16), var(i16), i16);
    // This node had no modes to start from, so the setter has to supply the other fields itself.
    bare->setOverflowMode(CG::OverflowMode::Saturate);
    EXPECT_EQ(*bare->mathModes(), (CG::MathModes{CG::OverflowMode::Saturate, 4, false, false}))
        << "the default modes with the overflow mode";
}

TEST_F(Ops, ModesNeedANodeInAGraph) {
    // Nodes from this factory have no graph because it was given none. Both setters refuse such a
    // node, and the refused calls leave it without modes.
    CG::NodeFactory loose(ctx, nullptr);
    Expr* e = loose.unaryExpr(OP::NEGATE, loose.constExpr(facade->constFactory().int32Const(1)), i32);
    EXPECT_EQ(failureMessage([&] { e->setOverflowMode(CG::OverflowMode::Saturate); }), "expression without a graph");
    EXPECT_EQ(failureMessage([&] { e->setMathModes(CG::MathModes()); }), "expression without a graph");
    EXPECT_EQ(e->mathModes(), nullptr);
}

// The shared copy of the facade's modes follows every change of them, and
// stays one object while they stay the same.
TEST_F(Ops, TheSharedCopyOfTheFacadesModesFollowsTheirChanges) {
    CG::MathModes const* first = facade->internMathModes();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, facade->mathModes());
    // Nothing changed between the two calls, so the same address comes back, and nodes built under
    // unchanged modes can share one object.
    EXPECT_EQ(facade->internMathModes(), first);
    facade->setOverflowMode(CG::OverflowMode::Saturate);
    CG::MathModes const* saturating = facade->internMathModes();
    EXPECT_EQ(saturating->overflow, CG::OverflowMode::Saturate);
    facade->setRoundingMode(FXP_ROUND_FLOOR);
    // The values are compared, not the addresses: the shared copy is a separate object that has to
    // match the facade's modes after each change.
    EXPECT_EQ(*facade->internMathModes(), facade->mathModes());
    EXPECT_EQ(facade->internMathModes()->rounding, FXP_ROUND_FLOOR);
    // back to the first modes: the context's one copy of them again
    facade->setMathModes(*first);
    // The address is the same as at the start although the modes changed twice in between. The
    // copy is thus found by its values, not made anew each time a setter has run.
    EXPECT_EQ(facade->internMathModes(), first);
    EXPECT_EQ(saturating->rounding, first->rounding) << "a copy handed out is never changed";
}

// A variable node is no operation: it carries no modes, and a clone of an
// expression over it copies the operation's modes and not the variable's.
TEST_F(Ops, AVariableNodeCarriesNoModes) {
    Expr* place = facade->varE(facade->localV("m", dbl));
    EXPECT_EQ(place->mathModes(), nullptr);
    EXPECT_EQ(place->overflowMode(), CG::OverflowMode::None);
    // The cast selects the overload that takes a pointer. Taking no modes is allowed on a variable
    // node, so code that passes on another node's null modes need not treat such nodes specially;
    // giving it real modes is refused.
    place->setMathModes(static_cast<CG::MathModes const*>(nullptr));
    EXPECT_EQ(failureMessage([&] { place->setMathModes(CG::MathModes()); }),
              "a variable node carries no fixed-point modes");
    EXPECT_EQ(failureMessage([&] { place->setOverflowMode(CG::OverflowMode::Wrap); }),
              "a variable node carries no fixed-point modes");
    EXPECT_EQ(place->mathModes(), nullptr);

    Expr* read = facade->derefE(place);
    // The modes go on the read, which is an operation, and not on the place it reads from.
    read->setOverflowMode(CG::OverflowMode::Saturate);
    Expr* copy = facade->cloneE(read);
    EXPECT_EQ(copy->mathModes(), read->mathModes());
    // The clone goes down to the variable node and leaves it without modes even though the node
    // above has some. The new leaf still refers to the same variable.
    EXPECT_EQ(copy->inData(0)->mathModes(), nullptr);
    EXPECT_EQ(CG::VarExpr::cast(copy->inData(0))->var(), CG::VarExpr::cast(place)->var());
}

// ---------------------------------------------------------------- builders

TEST_F(Ops, ConversionsAndReinterpretations) {
    // The mode is set before the cast is built because the builder takes the facade's modes at
    // that moment; the switch to Wrap further down must not reach the finished node.
    facade->setOverflowMode(CG::OverflowMode::Saturate);
    Expr* x = var(dbl);
    Expr* c = facade->castE(x, i16);
    EXPECT_EQ(c->op(), OP::CAST);
    EXPECT_EQ(c->type(), i16);
    EXPECT_EQ(c->inData(0), x);
    ASSERT_TRUE(CG::CastExpr::isa(c));
    EXPECT_EQ(CG::CastExpr::cast(c)->operand(), x);
    EXPECT_FALSE(CG::CastExpr::cast(c)->isReinterpretation());
    EXPECT_EQ(c->overflowMode(), CG::OverflowMode::Saturate) << "a conversion carries the facade's modes";
    facade->setOverflowMode(CG::OverflowMode::Wrap);
    EXPECT_EQ(c->overflowMode(), CG::OverflowMode::Saturate);

    // Both element types have 16 bits and the sizes agree, so a reinterpretation can keep the bits
    // as they are.
    Type* u16m = matrix(u16, {2, 2});
    Type* i16m = matrix(i16, {2, 2});
    Expr* same = facade->fxpReInterpretE(var(u16m), i16m);
    Expr* other = facade->fxpReInterpretWithContainerChangeE(var(u16m), i16m);
    for (Expr* r : {same, other}) {
        EXPECT_EQ(r->op(), OP::REINTERPRET_CAST);
        EXPECT_EQ(r->type(), i16m);
        ASSERT_TRUE(CG::CastExpr::isa(r));
        EXPECT_TRUE(CG::CastExpr::cast(r)->isReinterpretation());
        EXPECT_EQ(r->mathModes(), nullptr) << "the bits stay, nothing rounds";
    }
    // The two builders give nodes of the same operation, type and lack of modes. This flag is the
    // one difference between them that the test sees, so it has to survive in the node and in its
    // clones.
    EXPECT_FALSE(CG::CastExpr::cast(same)->changesContainer());
    EXPECT_TRUE(CG::CastExpr::cast(other)->changesContainer());
    EXPECT_TRUE(CG::CastExpr::cast(facade->cloneE(other))->changesContainer()) << "a clone keeps the flag";
    // The expected text is put together from the operand's own print, so it does not depend on
    // which suffix the printer gives this local. The printed form is built from the operation,
    // type and operand and does not show the container flag.
    EXPECT_EQ(CG::printExpr(other), "reinterpretCast<int16[2x2]>(" + CG::printExpr(other->inData(0)) + ")");
}

TEST_F(Ops, ElementConversionOfADynamicMatrixKeepsItsSizes) {
    // Both types have one dimension that varies up to 4. Only the element type differs, which is
    // the situation the query is meant to recognize.
    Type* from = dynamic(i8, {4}, {true});
    Type* to = dynamic(dbl, {4}, {true});
    // The first row is the one true case: a value conversion with a dynamic matrix on both sides.
    // Each other row breaks one condition, by a static source, a static target or a
    // reinterpretation, and the last has no operand at all, which must give false and not a
    // failure.
    struct {
        Expr* node;
        bool dmt;
    } const cases[] = {
        {facade->castE(var(from), to), true},
        {facade->castE(var(matrix(i8, {4})), to), false},
        {facade->castE(var(from), matrix(dbl, {4})), false},
        {facade->fxpReInterpretE(var(from), dynamic(u16, {4}, {true})), false},
        {facade->castE(nullptr, to), false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(CG::CastExpr::cast(c.node)->isDmtConversion(), c.dmt) << CG::printExpr(c.node);
}

TEST_F(Ops, ComplexProductAndSumNodes) {
    Expr* re = var(dbl);
    Expr* im = var(dbl);
    Expr* z = facade->complexE(re, im, complex(dbl));
    EXPECT_EQ(z->op(), OP::COMPLEX);
    EXPECT_EQ(z->type(), complex(dbl));
    EXPECT_EQ(z->inData(0), re);
    EXPECT_EQ(z->inData(1), im);

    // multiplyE and addE store this address itself and make no copy, unlike setMathModes with a
    // reference. An object passed this way has to live as long as the nodes are asked for their
    // modes.
    CG::MathModes const modes{CG::OverflowMode::Saturate, FXP_ROUND_ZERO, false, false};
    Expr* p = facade->multiplyE(var(i16), var(i16), &modes, i32);
    Expr* s = facade->addE(p, var(i32), &modes, i32);
    EXPECT_EQ(p->op(), OP::MUL);
    EXPECT_EQ(s->op(), OP::ADD);
    EXPECT_TRUE(CG::AddExpr::isa(s));
    EXPECT_FALSE(CG::AddExpr::isa(p));
    EXPECT_EQ(s->inData(0), p);
    EXPECT_EQ(p->type(), i32);
    EXPECT_EQ(p->mathModes(), &modes) << "the modes given, as another node's modes are passed on";
    EXPECT_EQ(s->mathModes(), &modes);
    // Null means no modes. These builders do not fall back on the facade's current modes, as castE
    // does.
    EXPECT_EQ(facade->addE(var(i32), var(i32), nullptr, i32)->mathModes(), nullptr);
}

TEST_F(Ops, ConcatenationsKnowTheirDimension) {
    Expr* in[3] = {var(dbl), var(dbl), var(dbl)};
    Expr* cat = nf().matrixCatExpr(2, in, 3, nullptr);
    EXPECT_EQ(cat->op(), OP::MATRIX_CAT);
    EXPECT_EQ(cat->numInData(), 3u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(cat->inData(i), in[i]);
    ASSERT_TRUE(CG::MatrixCatExpr::isa(cat));
    // The dimension is read through the common base class, which also serves HORZCAT and VERTCAT
    // below.
    EXPECT_EQ(CG::AbstractMatrixCatExpr::cast(cat)->dimension(), 2);
    EXPECT_EQ(CG::AbstractMatrixCatExpr::cast(facade->cloneE(cat))->dimension(), 2) << "a clone keeps it";
    // All locals are created with the name v; the printer tells them apart by a suffix in the
    // order in which they were made.
    EXPECT_EQ(CG::printExpr(cat), "matrixCat<2>(v, v_1, v_2)");

    // the dimension is kept beside the ports of a wide concatenation too,
    // and rewiring its ports or its neighbours' leaves it alone
    Expr* wide[5] = {var(dbl), var(dbl), var(dbl), var(dbl), var(dbl)};
    // The nodes before and after are built directly around w so that a dimension stored outside
    // w's own space would show up in one of them, or be overwritten by it.
    Expr* before = facade->binaryE(OP::ADD, var(dbl), var(dbl), nullptr);
    Expr* w = nf().matrixCatExpr(7, wide, 5, nullptr);
    Expr* after = nf().reinterpretCastExpr(var(dbl), dbl, true);
    Expr* other = var(dbl);
    // other pushes wide[4] off port 4, and the next call puts the freed leaf on a neighbour. Two
    // nodes are thus rewired around the stored dimension.
    CG::Node::setInData(w, 4, other);
    CG::Node::setInData(before, 1, wide[4]);
    EXPECT_EQ(CG::AbstractMatrixCatExpr::cast(w)->dimension(), 7);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(w->inData(i), wide[i]);
    EXPECT_EQ(w->inData(4), other);
    EXPECT_EQ(CG::Node::outData(wide[4]), before);
    EXPECT_TRUE(CG::CastExpr::cast(after)->changesContainer());
    // An operation without a dimension or flag reads 0 here, so the 7 stored for w has not leaked
    // into its neighbour.
    EXPECT_EQ(before->opAttribute(), 0);
    // Counting the locals gives the suffixes: three in the first array, then v_3 to v_7 in wide,
    // v_8 and v_9 for before, v_10 for after and v_11 for other. Port 4 held v_7 and now holds
    // v_11.
    EXPECT_EQ(CG::printExpr(w), "matrixCat<7>(v_3, v_4, v_5, v_6, v_11)");

    // For these two operations the code itself fixes the dimension, counted from 0: side by side
    // is dimension 1, one above the other is 0. They are concatenations through the base class but
    // not MatrixCatExpr nodes.
    Expr* h = facade->binaryE(OP::HORZCAT, var(dbl), var(dbl), nullptr);
    Expr* v = facade->binaryE(OP::VERTCAT, var(dbl), var(dbl), nullptr);
    EXPECT_EQ(CG::AbstractMatrixCatExpr::cast(h)->dimension(), 1);
    EXPECT_EQ(CG::AbstractMatrixCatExpr::cast(v)->dimension(), 0);
    EXPECT_FALSE(CG::MatrixCatExpr::isa(h));
    EXPECT_FALSE(CG::AbstractMatrixCatExpr::isa(facade->binaryE(OP::ADD, var(dbl), var(dbl), nullptr)));

    // Dimension 0 is valid, so -1 is the nearest value refused. A null array is refused when the
    // count says there are inputs.
    EXPECT_EQ(failureMessage([&] { nf().matrixCatExpr(-1, in, 3, nullptr); }), "dimension >= 0");
    EXPECT_EQ(failureMessage([&] { nf().matrixCatExpr(0, nullptr, 2, nullptr); }), "in != 0");
}

TEST_F(Ops, ReshapesAndComparisonsByTheirCodes) {
    Type* m = dynamic(dbl, {6}, {true});
    Expr* value = var(matrix(dbl, {2, 3}));
    Expr* size = var(matrix(i32, {1}));
    // The reshape keeps the matrix on port 0 and the requested sizes on port 1. Its type is the
    // one given, here a vector of up to 6 elements for the 2 x 3 value.
    Expr* r = nf().binaryExpr(OP::RESHAPE, value, size, m);
    ASSERT_TRUE(CG::MatrixReshapeExpr::isa(r));
    EXPECT_EQ(CG::MatrixReshapeExpr::cast(r)->matrix(), value);
    EXPECT_EQ(CG::MatrixReshapeExpr::cast(r)->dimensionsExpr(), size);
    EXPECT_EQ(r->type(), m);
    // The class covers the form on values and the form on addresses, so code that finds a
    // MatrixReshapeExpr still has to look at the operation to know which one it has.
    EXPECT_TRUE(CG::MatrixReshapeExpr::isa(nf().binaryExpr(OP::RESHAPE_REF, var(pointer(dbl)), var(i32), nullptr)));
    EXPECT_FALSE(CG::MatrixReshapeExpr::isa(facade->castE(var(dbl), i16)));

    Expr* eq = facade->binaryE(OP::EQ, var(i8), var(i8), nullptr);
    Expr* ne = facade->binaryE(OP::NE, var(i8), var(i8), nullptr);
    EXPECT_TRUE(CG::EqualExpr::isa(eq));
    EXPECT_FALSE(CG::EqualExpr::isa(ne));
    EXPECT_TRUE(CG::NotEqualExpr::isa(ne));
    // A cast to a sibling class gives null, and so does a cast of null, so one test of the result
    // covers both.
    EXPECT_EQ(CG::NotEqualExpr::cast(eq), nullptr);
    EXPECT_EQ(CG::CastExpr::cast(nullptr), nullptr);
}

// A variable node is made as the place of its variable, of a pointer to
// its type; every rule takes it as the address it is.
TEST_F(Ops, AVariableNodeIsThePlaceOfItsVariable) {
    Type* m23 = matrix(dbl, {2, 3});
    CG::Var* m = facade->localV("m", m23);
    Expr* place = facade->varE(m);
    EXPECT_EQ(place->type(), pointer(m23));
    EXPECT_EQ(nf().cloneExpr(place)->type(), pointer(m23));
    EXPECT_EQ(facade->derefE(place)->type(), m23) << "its read is of the variable's type";
    EXPECT_EQ(typed(OP::DEREF, {facade->varE(m)}), m23);
    // Subscripting a place gives a place: the address of a 2 x 3 matrix of double becomes the
    // address of one double.
    EXPECT_EQ(typed(OP::MATRIX_REF, {facade->varE(m), var(i32), var(i32)}), pointer(dbl));
    // The result is the address of a vector of the index type with one entry per dimension, so the
    // 2 is the number of dimensions and not the first size of the matrix.
    EXPECT_EQ(typed(OP::MATRIX_DIMS_REF, {facade->varE(m)}), pointer(matrix(types.indexType(), {2})));
    // The operation on values needs the matrix itself, so the place is read first, and the result
    // is a double and not a pointer to one.
    EXPECT_EQ(typed(OP::MATRIX_VAL, {facade->derefE(facade->varE(m)), var(i32), var(i32)}), dbl);
}

// ---------------------------------------------------------------- short names

TEST_F(Ops, ShortNamesOfTheModes) {
    using F = CG::FixptConstructionFacade;
    // A node without modes does not saturate, so None shares its name with Wrap; the name alone
    // cannot tell the two apart.
    EXPECT_STREQ(F::overflowModeShortName(CG::OverflowMode::None), "wrap");
    EXPECT_STREQ(F::overflowModeShortName(CG::OverflowMode::Wrap), "wrap");
    EXPECT_STREQ(F::overflowModeShortName(CG::OverflowMode::Saturate), "sat");
    // The position in this array is the numeric rounding code, so the order of the names must
    // follow the codes 0 to 6.
    char const* const rounding[] = {"zero", "near", "ceil", "floor", "simplest", "round", "conv"};
    for (int r = 0; r < 7; ++r) EXPECT_STREQ(F::roundingModeShortName(r), rounding[r]) << r;
    // 7 is the first code past the seven known ones. Codes outside the range are refused, not
    // mapped to a default name.
    EXPECT_EQ(failureMessage([] { F::roundingModeShortName(7); }), "unknown rounding mode");
    EXPECT_EQ(failureMessage([] { F::roundingModeShortName(-1); }), "unknown rounding mode");
    EXPECT_EQ(failureMessage([] { F::overflowModeShortName(static_cast<CG::OverflowMode>(3)); }), "unknown overflow mode");
}

// ---------------------------------------------------------------- typing rule

TEST_F(Ops, ElementTypesOfMixedOperands) {
    // This type has 16 bits like i16 and the same signedness, so between the two the first operand
    // decides. Against i32 the longer word wins, although the fixed-point type has a different
    // scaling.
    Type* fx16 = fixpt(16, -4);
    // A renamed type is an object of its own, distinct from i32. Combined with i32 the new name
    // wins, so the sum of myint and int32 is myint.
    Type* myInt = cg_type_renamed_create(ctx, "myint", module, i32);
    CG::StructTypeBuilder b = types.structTypeBuilder();
    b.addField("a", dbl);
    Type* rec = b.create("rec");
    // The rows fix an order of precedence for numbers: double, then single, then the longer word,
    // then unsigned over signed, and at last the first operand. So i16 with i32 gives i32, i16
    // with u16 gives u16, and a boolean yields to a number.
    struct {
        char const* what;
        // The operation matters as much as the types. A pointer minus an integer is a pointer, but
        // an integer minus a pointer has no type. Shifts take the left operand's type however long
        // the shift count is, and comparisons give a boolean whatever they compare.
        OP op;
        // For complex operands the common type of the bases is found first and then made complex:
        // complex int16 with int32 gives complex int32. Building a complex value from a part that
        // is already complex, boolean or a character gives no type.
        std::vector<Type*> in;
        // The unknown type is the answer for operands the rule cannot combine and for operations
        // it does not cover. The checker reports these through its result and does not raise a
        // failure.
        Type* expected;
    } const cases[] = {
        {"same type", OP::ADD, {i16, i16}, i16},
        {"same renamed type", OP::MUL, {myInt, myInt}, myInt},
        {"renamed against its own type", OP::ADD, {myInt, i32}, myInt},
        {"longer word", OP::ADD, {i16, i32}, i32},
        {"longer word, second", OP::MINUS, {i32, i16}, i32},
        {"equal words: unsigned", OP::ADD, {i16, u16}, u16},
        {"equal words: unsigned, second", OP::ADD, {u16, i16}, u16},
        {"equal words and signs: first", OP::DIV, {fx16, i16}, fx16},
        {"fixed-point against a longer integer", OP::ADD, {fx16, i32}, i32},
        {"double wins", OP::MUL, {i32, dbl}, dbl},
        {"double over single", OP::ADD, {sgl, dbl}, dbl},
        {"single over integers", OP::REM, {sgl, i32}, sgl},
        {"boolean gives way", OP::BIT_AND, {boolean, i8}, i8},
        {"boolean gives way, second", OP::BIT_OR, {i8, boolean}, i8},
        {"complex of the common base", OP::ADD, {complex(i16), i32}, complex(i32)},
        {"complex kept", OP::MUL, {dbl, complex(dbl)}, complex(dbl)},
        {"two complex", OP::ADD, {complex(i8), complex(sgl)}, complex(sgl)},
        {"pointer plus integer", OP::ADD, {pointer(dbl), i32}, pointer(dbl)},
        {"integer plus pointer", OP::ADD, {i32, pointer(dbl)}, pointer(dbl)},
        {"pointer minus integer", OP::MINUS, {pointer(dbl), i32}, pointer(dbl)},
        {"integer minus pointer", OP::MINUS, {i32, pointer(dbl)}, unknown},
        {"pointer times integer", OP::MUL, {pointer(dbl), i32}, unknown},
        {"char and integer", OP::ADD, {builtin(CG::CG_CHAR), i32}, unknown},
        {"structure and number", OP::ADD, {rec, dbl}, unknown},
        {"shift: left operand", OP::SHL, {i8, i32}, i8},
        {"shift right: left operand", OP::SHR, {u16, i8}, u16},
        {"comparison", OP::LT, {i8, dbl}, boolean},
        {"comparison of structures", OP::EQ, {rec, rec}, boolean},
        {"logical", OP::LOG_AND, {boolean, i32}, boolean},
        {"logical not", OP::LOG_NOT, {dbl}, boolean},
        {"negation", OP::NEGATE, {i8}, i8},
        {"complement", OP::BIT_NOT, {u16}, u16},
        {"conjugate", OP::CONJ, {complex(dbl)}, complex(dbl)},
        {"all", OP::ALL, {matrix(boolean, {2, 3})}, boolean},
        {"any", OP::ANY, {matrix(dbl, {4})}, boolean},
        {"complex", OP::COMPLEX, {i16, i16}, complex(i16)},
        {"complex of mixed parts", OP::COMPLEX, {i8, dbl}, complex(dbl)},
        {"complex of a complex", OP::COMPLEX, {complex(dbl), dbl}, unknown},
        {"complex of booleans", OP::COMPLEX, {boolean, boolean}, unknown},
        {"complex of characters", OP::COMPLEX, {builtin(CG::CG_CHAR), builtin(CG::CG_CHAR)}, unknown},
        {"complex plus pointer", OP::ADD, {complex(i32), pointer(dbl)}, unknown},
        {"dereference", OP::DEREF, {pointer(i8)}, i8},
        {"dereference of a number", OP::DEREF, {i8}, unknown},
        {"range", OP::RANGE_VECTOR, {i32, i32, dbl}, dbl},
        {"operator the rule does not know", OP::MEMBER_VAL, {rec}, unknown},
    };
    // The rule looks only at the operation and its inputs here, since every node is built without
    // a type of its own.
    for (auto const& c : cases) {
        Type* got = typedOf(c.op, c.in);
        EXPECT_EQ(got, c.expected) << c.what << ": " << CG::printType(got) << " for " << CG::printType(c.expected);
    }
}

TEST_F(Ops, ShapesOfOperations) {
    Type* m23 = matrix(dbl, {2, 3});
    Type* i23 = matrix(i8, {2, 3});
    // Five is the upper bound of a dimension that varies at run time, and 3 is fixed. Results
    // derived from this type have to carry both the bound and the flag.
    Type* d5x3 = dynamic(dbl, {5, 3}, {true, false});
    // Elementwise operations work out the element type and the shape separately: a double with an
    // int8 matrix of 2 x 3 gives a double matrix of 2 x 3. Comparisons keep the shape and put
    // boolean elements in it.
    struct {
        char const* what;
        // MATMUL needs equal inner sizes, and 2 x 3 times 3 x 4 gives 2 x 4. A scalar factor turns
        // it into an elementwise product, but a plain vector is not taken as a matrix. TRANSPOSE
        // exchanges the bounds together with their flags, so a varying 5 by 3 becomes 3 by a
        // varying 5.
        OP op;
        // A vector combines with a static matrix of the same element count, as 6 = 2 * 3, and the
        // matrix gives the shape. Against the dynamic matrix, 15 equals the product of the bounds
        // 5 and 3, but the real count is known only at run time, so there is no type.
        std::vector<Type*> in;
        // In a concatenation the sizes add up along its dimension and must agree in the others. A
        // vector counts as a column: of 2 elements above a 3 x 1 column it gives 5 x 1, but below
        // a 1 x 3 row its width of 1 does not fit. With a dynamic input the bounds are added, 5 +
        // 1 = 6, and the dimension stays variable.
        Type* expected;
        // -1 builds the node from op. The rows with 0 or 2 go through the concatenation builder,
        // and 2 there appends a third dimension: two matrices of 2 x 3 give 2 x 3 x 2.
        int dimension;
    } const cases[] = {
        {"scalar against matrix", OP::ADD, {dbl, i23}, m23, -1},
        {"matrix against scalar", OP::MUL, {i23, i16}, matrix(i16, {2, 3}), -1},
        {"same shape", OP::ADD, {i23, m23}, m23, -1},
        {"different shapes", OP::ADD, {m23, matrix(dbl, {3, 2})}, unknown, -1},
        // size propagation reshapes the vector to the matrix's dimensions
        {"vector against a matrix of as many elements", OP::ADD, {matrix(dbl, {6}), m23}, m23, -1},
        {"matrix against a vector of as many elements", OP::LT, {m23, matrix(i8, {6})}, matrix(boolean, {2, 3}), -1},
        {"vector of fewer elements", OP::ADD, {m23, matrix(dbl, {3})}, unknown, -1},
        {"row against a vector", OP::ADD, {matrix(dbl, {1, 6}), matrix(dbl, {6})}, matrix(dbl, {1, 6}), -1},
        {"vector against a dynamic matrix", OP::ADD, {matrix(dbl, {15}), d5x3}, unknown, -1},
        {"static against dynamic", OP::ADD, {matrix(dbl, {5, 3}), d5x3}, unknown, -1},
        {"dynamic against scalar", OP::MINUS, {d5x3, i8}, d5x3, -1},
        {"elementwise comparison", OP::EQ, {m23, dbl}, matrix(boolean, {2, 3}), -1},
        {"logical not of a matrix", OP::LOG_NOT, {matrix(i32, {1, 3})}, matrix(boolean, {1, 3}), -1},
        {"shift of a matrix", OP::SHL, {matrix(i16, {4}), i32}, matrix(i16, {4}), -1},
        {"conditional", OP::CONDITIONAL, {boolean, i8, m23}, m23, -1},
        {"product", OP::MATMUL, {m23, matrix(dbl, {3, 4})}, matrix(dbl, {2, 4}), -1},
        {"product of mixed elements", OP::MATMUL, {i23, matrix(sgl, {3, 1})}, matrix(sgl, {2, 1}), -1},
        {"product, inner sizes differ", OP::MATMUL, {m23, m23}, unknown, -1},
        {"product with a scalar", OP::MATMUL, {i16, m23}, m23, -1},
        {"product of a vector", OP::MATMUL, {matrix(dbl, {3}), m23}, unknown, -1},
        {"dynamic product", OP::MATMUL, {d5x3, matrix(dbl, {3, 4})}, dynamic(dbl, {5, 4}, {true, false}), -1},
        {"transpose", OP::TRANSPOSE, {m23}, matrix(dbl, {3, 2}), -1},
        {"transpose of a vector", OP::TRANSPOSE, {matrix(i8, {4})}, matrix(i8, {1, 4}), -1},
        {"transpose of a dynamic matrix", OP::TRANSPOSE, {d5x3}, dynamic(dbl, {3, 5}, {false, true}), -1},
        {"transpose of a scalar", OP::TRANSPOSE, {i8}, i8, -1},
        {"complex matrix", OP::COMPLEX, {matrix(dbl, {3}), dbl}, matrix(complex(dbl), {3}), -1},
        {"subscript", OP::MATRIX_VAL, {i23, i32, i32}, i8, -1},
        {"designation behind a pointer", OP::MATRIX_REF, {pointer(m23), i32}, pointer(dbl), -1},
        {"run-time dimensions", OP::MATRIX_DIMS, {d5x3}, matrix(types.indexType(), {2}), -1},
        {"dimensions designated by an address", OP::MATRIX_DIMS_REF, {pointer(d5x3)},
         pointer(matrix(types.indexType(), {2})), -1},
        {"dimensions of a value designate nothing", OP::MATRIX_DIMS_REF, {d5x3}, unknown, -1},
        {"horizontal", OP::HORZCAT, {m23, matrix(dbl, {2, 1})}, matrix(dbl, {2, 4}), -1},
        {"vertical", OP::VERTCAT, {m23, matrix(i8, {1, 3})}, matrix(dbl, {3, 3}), -1},
        {"scalars side by side", OP::HORZCAT, {dbl, dbl}, matrix(dbl, {1, 2}), -1},
        {"vector under a row", OP::VERTCAT, {matrix(dbl, {1, 3}), matrix(dbl, {3})}, unknown, -1},
        {"column under a vector", OP::VERTCAT, {matrix(dbl, {2}), matrix(dbl, {3, 1})}, matrix(dbl, {5, 1}), -1},
        {"sizes disagree", OP::HORZCAT, {m23, matrix(dbl, {3, 3})}, unknown, -1},
        {"third dimension", OP::MATRIX_CAT, {m23, m23}, matrix(dbl, {2, 3, 2}), 2},
        {"one input", OP::MATRIX_CAT, {d5x3}, d5x3, 0},
        {"dynamic input", OP::MATRIX_CAT, {d5x3, matrix(dbl, {1, 3})}, dynamic(dbl, {6, 3}, {true, false}), 0},
    };
    for (auto const& c : cases) {
        Type* got = typedOf(c.op, c.in, c.dimension);
        EXPECT_EQ(got, c.expected) << c.what << ": " << CG::printType(got) << " for " << CG::printType(c.expected);
    }
}

TEST_F(Ops, TypedNodesKeepTheirElementTypeAndUntypedOperandsGiveNone) {
    CG::TypeChecker* tc = checker();
    Expr* typedSum = nf().binaryExpr(OP::ADD, var(i8), var(i8), dbl);
    EXPECT_EQ(tc->expectedType(typedSum), dbl) << "a type given at construction stays";

    // over a matrix operand, a scalar type given to an elementwise operation
    // is the element type, in the operands' shape
    Type* i23 = matrix(i8, {2, 3});
    // The rows separate the given type from the operands' shape. Two int8 matrices of 2 x 3 with a
    // given double yield a double matrix of 2 x 3, because a scalar result over matrix operands
    // could not hold the elements.
    struct {
        char const* what;
        OP op;
        // A given matrix type is final, even when its shape differs from that of the operands: 6
        // elements in a vector are kept against operands of 2 x 3.
        Type* given;
        // The operands still have to combine for their shape to be used. 2 x 3 against 3 x 2 has
        // no common shape, and the node then keeps the scalar type it was given.
        std::vector<Type*> in;
        Type* expected;
    } const shaped[] = {
        {"sum of matrices", OP::ADD, dbl, {i23, i23}, matrix(dbl, {2, 3})},
        {"product with a scalar", OP::MUL, i16, {i8, i23}, matrix(i16, {2, 3})},
        {"quotient of a vector and a matrix", OP::DIV, dbl, {matrix(i8, {6}), i23}, matrix(dbl, {2, 3})},
        {"shapes that do not combine", OP::MINUS, dbl, {i23, matrix(i8, {3, 2})}, dbl},
        {"a given matrix type", OP::ADD, matrix(i16, {6}), {i23, i23}, matrix(i16, {6})},
        {"not elementwise", OP::SHL, i16, {i23, i8}, i16},
        {"scalars", OP::ADD, dbl, {i8, i16}, dbl},
    };
    for (auto const& c : shaped) {
        Expr* e = nf().binaryExpr(c.op, var(c.in[0]), var(c.in[1]), c.given);
        Type* got = tc->expectedType(e);
        EXPECT_EQ(got, c.expected) << c.what << ": " << CG::printType(got);
    }
    // The shape cannot be settled while the inner sum has no type, even though the other operand
    // is a matrix. The answer can therefore change once the inner node is typed.
    Expr* pending = nf().binaryExpr(OP::ADD, var(i23), nf().binaryExpr(OP::ADD, var(i8), var(i8), nullptr), dbl);
    EXPECT_EQ(tc->expectedType(pending), dbl) << "an operand without a type leaves the given type";

    // an unknown or untyped operand leaves the node unknown; once the operand
    // is typed, asking again gives the node its type
    Expr* inner = nf().binaryExpr(OP::ADD, var(i8), var(i8), nullptr);
    // The tests below type this pair from the inside out, which is the order the checker needs: it
    // looks at the types the inputs already have and does not work them out itself.
    Expr* outer = nf().binaryExpr(OP::MUL, inner, var(i16), nullptr);
    EXPECT_EQ(tc->expectedType(outer), unknown);
    inner->setType(builtin(CG::CG_UNTYPED));
    EXPECT_EQ(tc->expectedType(outer), unknown);
    // expectedType just returns a type; storing it in the node is up to the caller. Without this
    // call the outer product would stay unknown.
    inner->setType(tc->expectedType(inner));
    EXPECT_EQ(inner->type(), i8);
    outer->setType(unknown);
    // Now int8 times int16 resolves to the longer word. The node's own unknown type counts as
    // missing and does not block the rule.
    EXPECT_EQ(tc->expectedType(outer), i16) << "the unknown type is no type";

    // a conditional's condition is never looked at; a missing input is
    Expr* untypedCondition = nf().binaryExpr(OP::LT, var(i8), nf().opExpr(OP::MEMBER_VAL, nullptr, 0, nullptr), nullptr);
    // The result comes from the two branches, int8 and int16, and is int16. The condition's
    // operand has no type, which would make the result unknown if the condition were examined.
    EXPECT_EQ(tc->expectedType(nf().ternaryExpr(OP::CONDITIONAL, untypedCondition, var(i8), var(i16), nullptr)), i16);
    // An empty port is treated like an untyped operand and gives unknown, so a half-built node can
    // be asked for its type.
    EXPECT_EQ(tc->expectedType(nf().binaryExpr(OP::ADD, var(i8), nullptr, nullptr)), unknown);
    EXPECT_EQ(tc->expectedType(nf().binaryExpr(OP::NEGATE, var(i8), var(i8), nullptr)), unknown)
        << "wrong input count";
    // The node was given double, but its two int8 operands alone lead to int8. Use this call to
    // compare a stored type with what the rule would choose, and expectedType to respect the
    // stored one.
    EXPECT_EQ(CG::TypeChecker::operatorType(typedSum), i8) << "the rule alone ignores the node's own type";

    CG::NodeFactory loose(ctx, nullptr);
    // The operand belongs to the facade's graph but the node itself has none, and it is the node's
    // own graph that the checker asks for.
    Expr* stray = loose.unaryExpr(OP::NEGATE, var(i8), nullptr);
    EXPECT_EQ(failureMessage([&] { tc->expectedType(stray); }), "expression without a graph");
    EXPECT_EQ(failureMessage([&] { tc->expectedType(nullptr); }), "e != 0");
}

// ---------------------------------------------------------------- the table

// The names of the codes as a consumer outside the platform expands the
// table, one entry per row and one for the codes outside it: the way a pass
// builds its dispatch.
constexpr char const* kRowNames[CG::kNumOpRows + 1] = {
#define CG_OP(code, enumerator, name, view, print, symbol, typing) name,
#include "platform/cg_ops.def"
    "outside"};

// The table is fixed data, so these tests need neither a context nor a fixture.
TEST(OpTable, AConsumersExpansionIsIndexedByRowAndHoldsEveryCodeOfTheIr) {
    // the codes the IR has without a node class of their own here
    std::vector<unsigned> codes = {1025, 1026, 1046, 1076, 1077, 1081, 1086, 1087, 1090, 1099, 1102, 1105,
                                   2001, 2008, 2009, 2010};
    // The three loops add 4, 4 and 8 codes to the 16 listed above, so 32 codes are looked up.
    for (unsigned c = 1036; c <= 1039; ++c) codes.push_back(c);
    for (unsigned c = 1093; c <= 1096; ++c) codes.push_back(c);
    for (unsigned c = 1134; c <= 1141; ++c) codes.push_back(c);
    for (unsigned c : codes) {
        OP op = static_cast<OP>(c);
        // The fatal form guards the checks below: for a code missing from the table the row would
        // be kNumOpRows, and the name read next would be that of the extra entry.
        ASSERT_LT(CG::opRow(op), CG::kNumOpRows) << c;
        EXPECT_EQ(CG::opInfo(op).code, op);
        // The local expansion and the platform's own table must list their rows in the same order,
        // or a pass that indexes its dispatch by row would pick the entry of another operation.
        EXPECT_STREQ(kRowNames[CG::opRow(op)], CG::opName(op)) << c;
    }
    EXPECT_STREQ(CG::opName(OP::OP_2001), "op2001") << "a code the system never builds prints as its number";
    EXPECT_STREQ(CG::opName(OP::KIV_MATRIX_REF), "kivMatrixRef");
    // These samples include 0, values in the gaps between known codes, and 2011, just past the
    // highest code listed above. They share the row kNumOpRows, which is why an array built from
    // the table needs one more entry than there are rows.
    for (unsigned c : {0u, 1000u, 1010u, 1029u, 1500u, 2011u, 65535u}) {
        OP op = static_cast<OP>(c);
        EXPECT_EQ(CG::opRow(op), CG::kNumOpRows) << c;
        EXPECT_STREQ(kRowNames[CG::opRow(op)], "outside");
        // The name of an unknown code is made from its number, so a printed tree still shows which
        // code it was.
        EXPECT_EQ(CG::opName(op), "op" + std::to_string(c));
        EXPECT_TRUE(CG::opIsA(op, CG::NodeView::Expr)) << "an unknown code is an expression";
    }
}

// Code that asks for a base view has to accept the operations of the classes derived from it,
// while a question for a sibling's view must be answered with no.
TEST(OpTable, AViewIsThatOfItsClassAndOfEveryClassItDerivesFrom) {
    using CG::NodeView;
    // The pairs test both directions. MATRIX_REF and MATRIX_VAL share the MatrixSubExpr view, but
    // only the first has the MatrixRefExpr view.
    struct Case {
        OP op;
        // Statements and expressions are kept apart at this level: FOR_ENTRY_STMT lacks the Expr
        // view, and ASSIGN has the Node view without being a SeseStmt. KIV_MATRIX_VAL shows that a
        // similar name does not give an operation the MatrixSubExpr view.
        NodeView view;
        bool is;
    } const cases[] = {
        {OP::MATRIX_REF, NodeView::MatrixRefExpr, true},     {OP::MATRIX_REF, NodeView::MatrixSubExpr, true},
        {OP::MATRIX_VAL, NodeView::MatrixSubExpr, true},     {OP::MATRIX_VAL, NodeView::MatrixRefExpr, false},
        {OP::MEMBER_REF, NodeView::StructMemberExpr, true},  {OP::MEMBER_VAL, NodeView::MemberRefExpr, false},
        {OP::CALL, NodeView::AbstractCallExpr, true},        {OP::CALL, NodeView::MultiOutputCallExpr, false},
        {OP::FOR_ENTRY_STMT, NodeView::SeseStmt, true},      {OP::FOR_ENTRY_STMT, NodeView::Expr, false},
        {OP::ASSIGN, NodeView::SeseStmt, false},             {OP::ASSIGN, NodeView::Node, true},
        {OP::KIV_MATRIX_VAL, NodeView::MatrixSubExpr, false}, {OP::IGNORED, NodeView::Expr, true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(CG::opIsA(c.op, c.view), c.is) << CG::opName(c.op) << " view " << static_cast<int>(c.view);
}

}  // namespace
