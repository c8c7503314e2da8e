// Node ports and consumers, Expr::swap, cloneExpr, uniqued types.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "support/failure.hpp"

namespace {

using CG::Expr;
using CG::Node;
using testhost::failureMessage;

// A function g(int32 a, int32 b, int32 c) with a graph, and a node factory
// on it.
class Nodes : public ::testing::Test {
protected:
    // The default member initializers have run before this body starts, so ctx, module and int32
    // are usable here while fcn and the three variables are still null. The inputs are added
    // between the start and end calls. nf was built with a null graph and gets one last, because
    // the graph is read from the function created here; nodes made before that call would not
    // carry fcn's graph.
    Nodes() {
        fcn = CG::cg_fcn_create_start2(module, "g");
        va = CG::cg_fcn_create_add_input(fcn, "a", int32);
        vb = CG::cg_fcn_create_add_input(fcn, "b", int32);
        vc = CG::cg_fcn_create_add_input(fcn, "c", int32);
        CG::cg_fcn_create_end(fcn);
        nf.setCfg(fcn->cfg());
    }
    // Google Test builds a new fixture object for each test, so every test works in its own
    // context and ends it here. Nodes, types and variables must not be kept beyond one test.
    ~Nodes() override { cg_ctx_destroy(ctx); }

    // v's place: a leaf node where only links matter
    Expr* var(CG::Var* v) { return nf.varExpr(v); }
    // The result type is given outright and not derived from the operands. The clone test relies
    // on this: it retypes one operand to int16 and still expects int32 on the sum.
    Expr* add(Expr* x, Expr* y) { return nf.binaryExpr(CG::OP::ADD, x, y, int32); }
    Expr* neg(Expr* x) { return nf.unaryExpr(CG::OP::NEGATE, x, int32); }

    // Both directions of the link agree: e sits on port p of n.
    static void expectOnPort(Expr* e, Node* n, unsigned p) {
        // All three checks are needed. A rewrite that moved an expression from port 0 to port 1
        // but left its stored index at 0 would pass the first two and fail the last.
        EXPECT_EQ(n->inData(p), e);
        EXPECT_EQ(Node::outData(e), n);
        EXPECT_EQ(Node::outDataDstIndex(e), p);
    }

    // Members are initialized in the order of declaration, and module, int32 and nf read ctx, so
    // ctx has to stay the first of them.
    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Type* int32 = cg_ctx_type(ctx, CG::CG_INT32);
    CG::Fcn* fcn = nullptr;
    CG::Var* va = nullptr;
    CG::Var* vb = nullptr;
    CG::Var* vc = nullptr;
    CG::NodeFactory nf{ctx, nullptr};
};

// ---------------------------------------------------------------- setInData

TEST_F(Nodes, FactoryLinksInputsToTheirConsumer) {
    Expr* a = var(va);
    Expr* b = var(vb);
    Expr* sum = add(a, b);
    expectOnPort(a, sum, 0);
    expectOnPort(b, sum, 1);
    // A new node has no consumer until another node takes it as an input; the statement built
    // below becomes the consumer of this one.
    EXPECT_EQ(Node::outData(sum), nullptr);
    EXPECT_EQ(sum->numInData(), 2u);
    // Reading past the ports gives null, whereas writing there with setInData is a failure. With
    // two inputs, index 2 is the first one past the end.
    EXPECT_EQ(sum->inData(2), nullptr);  // past the ports

    CG::ExprStmt* s = nf.exprStmt(sum);
    expectOnPort(sum, s, 0);
    EXPECT_EQ(s->expr(), sum);
}

TEST_F(Nodes, SetInDataReplacesAnInputAndTheOldOneLosesItsConsumer) {
    Expr* a = var(va);
    Expr* b = var(vb);
    Expr* sum = add(a, b);
    Expr* c = var(vc);

    Node::setInData(sum, 1, c);
    expectOnPort(c, sum, 1);
    // The leaf taken off the port still exists and is merely free again, so it can be put under
    // another node later.
    EXPECT_EQ(Node::outData(b), nullptr);
    expectOnPort(a, sum, 0);

    // putting the same expression again changes nothing
    Node::setInData(sum, 1, c);
    // Here the old and the new input are the same node. If the consumer of the old input were
    // cleared after the new link was made, c would sit on the port with no consumer.
    expectOnPort(c, sum, 1);

    // null empties the port
    Node::setInData(sum, 0, nullptr);
    EXPECT_EQ(sum->inData(0), nullptr);
    EXPECT_EQ(Node::outData(a), nullptr);
}

TEST_F(Nodes, SetInDataMovesAnExpressionOutOfItsOldPlace) {
    Expr* a = var(va);
    Expr* first = add(a, var(vb));
    // Each call of var makes a new leaf, even for the same variable. An expression records a
    // single consumer and port, so one leaf could not serve both inputs.
    Expr* second = add(var(vc), var(vc));
    Expr* displaced = second->inData(1);

    // to another node: the old port is emptied
    Node::setInData(second, 1, a);
    // One call changes three places: a arrives on port 1 of second, port 0 of first becomes null,
    // and the leaf that a pushed out loses its consumer.
    expectOnPort(a, second, 1);
    EXPECT_EQ(first->inData(0), nullptr);
    EXPECT_EQ(Node::outData(displaced), nullptr);

    // to another port of the same node
    Node::setInData(second, 0, a);
    // The ports do not shift to close a gap. a goes from port 1 to port 0, the leaf that was on
    // port 0 is pushed out, and port 1 is left null.
    expectOnPort(a, second, 0);
    EXPECT_EQ(second->inData(1), nullptr);

    // into a statement
    CG::ExprStmt* s = nf.exprStmt(var(va));
    Node::setInData(s, 0, a);
    // A statement takes its input through the same call as an expression does. The leaf it was
    // built with gives way to a.
    expectOnPort(a, s, 0);
    EXPECT_EQ(second->inData(0), nullptr);
}

TEST_F(Nodes, SetInDataRefusesAPortOutOfRange) {
    Expr* sum = add(var(va), var(vb));
    Expr* a = sum->inData(0);
    Expr* b = sum->inData(1);
    Expr* c = var(vc);
    // failureMessage runs the lambda and gives back the text of the failure, which for these
    // checks is the violated condition itself. The sum has ports 0 and 1, so 2 is the lowest index
    // refused.
    EXPECT_EQ(failureMessage([&] { Node::setInData(sum, 2, c); }), "port < numInData()");
    // The refusal comes before any link is touched: c is still free and both inputs of the sum are
    // where they were.
    EXPECT_EQ(Node::outData(c), nullptr);
    expectOnPort(a, sum, 0);
    expectOnPort(b, sum, 1);
    // A leaf has no ports at all, so even port 0 fails the check, as 0 < 0 is false.
    EXPECT_EQ(failureMessage([&] { Node::setInData(var(va), 0, c); }), "port < numInData()");
    EXPECT_EQ(Node::outData(c), nullptr);
}

// A leaf needs its variable and a member its field's name; a statement is
// no expression to copy, wherever it sits in the tree.
TEST_F(Nodes, TheFactoryRefusesMissingPartsAndStatementsAsExpressions) {
    EXPECT_EQ(failureMessage([&] { nf.varExpr(nullptr); }), "v != 0");
    Expr* s = var(va);
    EXPECT_EQ(failureMessage([&] { nf.structMemberValueExpr(s, nullptr, int32); }), "fieldName != 0");
    EXPECT_EQ(failureMessage([&] { nf.structMemberReferenceExpr(s, nullptr, int32); }), "fieldName != 0");
    // The missing name is refused before the operand is linked, so s is still free after two
    // failed attempts.
    EXPECT_EQ(Node::outData(s), nullptr);

    // opExpr hands back an Expr pointer for any operation code, here that of a statement, so the
    // static type does not tell whether the node is an expression. A null input array goes with a
    // count of 0.
    Expr* stmtLike = nf.opExpr(CG::OP::COMMENT_STMT, nullptr, 0, nullptr);
    Expr* b = var(vb);
    Expr* sum = add(b, neg(stmtLike));
    // The statement is first the root of the copy and then two levels down, below the negation on
    // port 1 of the sum. The second case shows that the check applies to nodes reached on the way
    // down and not just to the root.
    for (Expr* e : {stmtLike, sum}) EXPECT_EQ(failureMessage([&] { nf.cloneExpr(e); }), "Expr::isa(e)");
    expectOnPort(b, sum, 0);
    expectOnPort(stmtLike, sum->inData(1), 0);
}

// The header keeps a consumer's port in two halves of 16 bits and the
// operation beside the type: ports past 2^16 and a new type lose neither.
TEST_F(Nodes, APortPastSixteenBitsAndTheOperationSurviveRewrites) {
    // The highest index is 69999 = 65536 + 4463, so its upper half is 1 and its lower half 4463.
    // Both halves are in use.
    unsigned const n = 70000;
    std::vector<Expr*> in(n);
    for (auto& e : in) e = var(va);
    Expr* cat = nf.opExpr(CG::OP::VECTOR_CAT, in.data(), n, int32);
    // These are the ends and the carry between the halves: 65535 fills the lower half with the
    // upper at 0, and 65536 has a lower half of 0 with the upper at 1.
    for (unsigned p : {0u, 65535u, 65536u, 69999u}) expectOnPort(in[p], cat, p);
    // Both halves differ between the two ports: port 1 is stored as 0 and 1, port 69999 as 1 and
    // 4463. A swap that rewrote just the lower half would be caught by the next two checks.
    in[69999]->swap(in[1]);
    expectOnPort(in[69999], cat, 1);
    expectOnPort(in[1], cat, 69999);
    Expr* c = var(vc);
    // 65537 is 65536 + 1, so losing the upper half would make c look as if it sat on port 1.
    Node::setInData(cat, 65537, c);
    expectOnPort(c, cat, 65537);
    EXPECT_EQ(Node::outData(in[65537]), nullptr);
    cat->setType(cg_ctx_type(ctx, CG::CG_DOUBLE));
    EXPECT_EQ(cat->op(), CG::OP::VECTOR_CAT);
    EXPECT_EQ(cat->type(), cg_ctx_type(ctx, CG::CG_DOUBLE));
    EXPECT_EQ(cat->cfg(), fcn->cfg());
    // an address a pointer's top bits cannot carry beside a tag
    auto* high = reinterpret_cast<CG::Type*>(uintptr_t{1} << 50);
    // The made-up pointer is never followed; its address alone is tested. 2^50 lies above the
    // limit of 2^48, and the refused call leaves the former type in place.
    EXPECT_EQ(failureMessage([&] { cat->setType(high); }), "address < 2^48");
    EXPECT_EQ(cat->type(), cg_ctx_type(ctx, CG::CG_DOUBLE));
}

// ---------------------------------------------------------------- swap

TEST_F(Nodes, SwapExchangesPlacesUnderDifferentConsumers) {
    Expr* a = var(va);
    Expr* sum = add(a, var(vb));
    Expr* c = var(vc);
    CG::ExprStmt* s = nf.exprStmt(c);

    // Both expressions have a consumer, one an operator and one a statement. Neither port is empty
    // afterwards, in contrast to a move with setInData.
    a->swap(c);
    expectOnPort(c, sum, 0);
    expectOnPort(a, s, 0);
}

TEST_F(Nodes, SwapOfInputsOfTheSameNodeExchangesTheirPorts) {
    Expr* a = var(va);
    Expr* b = var(vb);
    Expr* sum = add(a, b);
    // Both places must be known before either is written. Moving a to port 1 first would push b
    // out, and b's own place would be lost.
    a->swap(b);
    expectOnPort(b, sum, 0);
    expectOnPort(a, sum, 1);
}

TEST_F(Nodes, SwapWithAnExpressionWithoutConsumerTakesItsPlace) {
    Expr* a = var(va);
    Expr* sum = add(a, var(vb));
    Expr* loose = var(vc);

    // One side has no place to give, so a ends up without a consumer while port 0 is filled by the
    // other expression and does not become null.
    a->swap(loose);
    expectOnPort(loose, sum, 0);
    EXPECT_EQ(Node::outData(a), nullptr);

    // the other way round: the loose expression is this one
    a->swap(loose);
    expectOnPort(a, sum, 0);
    EXPECT_EQ(Node::outData(loose), nullptr);

    // with itself: nothing moves
    a->swap(a);
    expectOnPort(a, sum, 0);
}

TEST_F(Nodes, SwapWithOwnInputLeavesThatPortEmpty) {
    Expr* a = var(va);
    Expr* n = neg(a);
    CG::ExprStmt* s = nf.exprStmt(n);

    // Before the call s holds n and n holds a. A plain exchange would put n on its own port 0 and
    // close a cycle; instead a moves up to s and n is left with an empty port. This is how an
    // operation is stripped from around its operand.
    n->swap(a);
    expectOnPort(a, s, 0);
    EXPECT_EQ(n->inData(0), nullptr);
    EXPECT_EQ(Node::outData(n), nullptr);
}

TEST_F(Nodes, SwapWithOwnConsumerLeavesThatPortEmpty) {
    // the mirror case: this expression is the input of the other
    Expr* a = var(va);
    Expr* n = neg(a);
    CG::ExprStmt* s = nf.exprStmt(n);

    a->swap(n);
    expectOnPort(a, s, 0);
    EXPECT_EQ(n->inData(0), nullptr);
    EXPECT_EQ(Node::outData(n), nullptr);
}

// ---------------------------------------------------------------- clone

TEST_F(Nodes, CloneIsDeepWithoutConsumerAndKeepsTypesAndModes) {
    // The modes come from the context's pool, so they live as long as the nodes that point to
    // them.
    CG::MathModes const* modes = ctx->pool0().make<CG::MathModes>(
        CG::MathModes{CG::OverflowMode::Saturate, 1, true, false});
    CG::Const* k = CG::ConstFactory(ctx, module).int32Const(5);
    Expr* a = var(va);
    a->setType(cg_ctx_type(ctx, CG::CG_INT16));  // a type the variable does not have
    Expr* kExpr = nf.constExpr(k);
    Expr* inner = neg(kExpr);
    inner->setMathModes(modes);
    Expr* orig = add(a, inner);
    orig->setMathModes(modes);
    orig->setFlags(0x100);
    CG::ExprStmt* s = nf.exprStmt(orig);

    Expr* c = nf.cloneExpr(orig);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, orig);
    // The original was given a consumer first, so a copy that took over the consumer link as well
    // would be caught here.
    EXPECT_EQ(Node::outData(c), nullptr);
    expectOnPort(orig, s, 0);  // the original stays where it was
    EXPECT_EQ(c->op(), CG::OP::ADD);
    EXPECT_EQ(c->type(), int32);
    // The pointers are compared, so the copy shares the modes object instead of getting an equal
    // one.
    EXPECT_EQ(c->mathModes(), modes);
    EXPECT_TRUE(c->hasFlags(0x100));
    EXPECT_EQ(c->cfg(), fcn->cfg());

    // cast gives null for a node of another class, hence the fatal ASSERT before the pointer is
    // used.
    auto* ca = CG::VarExpr::cast(c->inData(0));
    ASSERT_NE(ca, nullptr);
    EXPECT_NE(ca, a);
    EXPECT_EQ(ca->var(), va);
    // A leaf rebuilt from its variable would miss this type; it has to be copied from the node.
    EXPECT_EQ(ca->type(), cg_ctx_type(ctx, CG::CG_INT16));
    expectOnPort(ca, c, 0);

    Expr* ci = c->inData(1);
    ASSERT_NE(ci, nullptr);
    EXPECT_NE(ci, inner);
    EXPECT_EQ(ci->op(), CG::OP::NEGATE);
    EXPECT_EQ(ci->mathModes(), modes);
    expectOnPort(ci, c, 1);
    auto* ck = CG::ConstExpr::cast(ci->inData(0));
    ASSERT_NE(ck, nullptr);
    EXPECT_NE(ck, kExpr);
    EXPECT_EQ(ck->constant(), k);
    EXPECT_EQ(ck->type(), int32);
    // The constant had no modes of its own, and its copy does not inherit those of the negation
    // above it.
    EXPECT_EQ(ck->mathModes(), nullptr);

    // the original tree is untouched by the copy and by rewrites of the copy
    expectOnPort(a, orig, 0);
    expectOnPort(inner, orig, 1);
    expectOnPort(kExpr, inner, 0);
    Node::setInData(c, 0, var(vb));
    expectOnPort(a, orig, 0);
}

TEST_F(Nodes, CloneKeepsEmptyPortsAndDropsTheDeletionMark) {
    Expr* sum = add(var(va), var(vb));
    Node::setInData(sum, 1, nullptr);
    sum->markForDeletion();
    Expr* c = nf.cloneExpr(sum);
    // Emptying a port keeps the port count, so the copy has to step over a null input and still
    // reserve its place.
    EXPECT_EQ(c->numInData(), 2u);
    EXPECT_NE(c->inData(0), nullptr);
    EXPECT_EQ(c->inData(1), nullptr);
    EXPECT_FALSE(c->isMarkedForDeletion());
    EXPECT_TRUE(sum->isMarkedForDeletion());
    EXPECT_EQ(nf.cloneExpr(nullptr), nullptr);
}

TEST_F(Nodes, CloneOfASymbolicSizeKeepsItsSize) {
    // a copy of a size node is a size node of the same size: passes copy
    // the dimensions of a matrix, which may be named sizes
    CG::SymbolicSizeFactory sizes(ctx);
    CG::SymbolicSize* n = sizes.idSize("N");
    Expr* dims = add(nf.symbolicSizeExpr(n), nf.symbolicSizeExpr(sizes.size64(2)));
    Expr* c = nf.cloneExpr(dims);
    auto* cn = CG::SymbolicSizeExpr::cast(c->inData(0));
    ASSERT_NE(cn, nullptr);
    EXPECT_NE(cn, dims->inData(0));
    // The node is new but the size it refers to is shared, just as variables and constants are
    // shared by the copies of their leaves.
    EXPECT_EQ(cn->size(), n);
    EXPECT_EQ(cn->type(), dims->inData(0)->type());
    expectOnPort(cn, c, 0);
    // a plain size is a constant, and stays one
    EXPECT_NE(CG::ConstExpr::cast(c->inData(1)), nullptr);
}

// ---------------------------------------------------------------- types

class Types : public ::testing::Test {
protected:
    // Types belong to the context and need no function or graph, so this fixture holds nothing
    // else.
    ~Types() override { cg_ctx_destroy(ctx); }
    CG_Ctx* ctx = cg_ctx_create();
};

TEST_F(Types, BuiltinTypesAreUniquedAndNamed) {
    struct Case {
        int id;
        CG::TypeKind kind;
        char const* name;
    };
    using K = CG::TypeKind;
    Case const cases[] = {
        {CG::CG_VOID, K::Void, "void"},          {CG::CG_SINGLE, K::Single, "single"},
        {CG::CG_DOUBLE, K::Double, "double"},    {CG::CG_INT8, K::SignedInt, "int8"},
        {CG::CG_INT16, K::SignedInt, "int16"},   {CG::CG_INT32, K::SignedInt, "int32"},
        {CG::CG_INT64, K::SignedInt, "int64"},   {CG::CG_UINT8, K::UnsignedInt, "uint8"},
        {CG::CG_UINT16, K::UnsignedInt, "uint16"}, {CG::CG_UINT32, K::UnsignedInt, "uint32"},
        {CG::CG_UINT64, K::UnsignedInt, "uint64"}, {CG::CG_BOOLEAN, K::Boolean, "boolean"},
        {CG::CG_CHAR, K::Char, "char"},          {CG::CG_STRING, K::String, "string"},
        {CG::CG_UNTYPED, K::Untyped, "untyped"}, {CG::CG_UNKNOWN, K::Unknown, "unknown"},
        {CG::CG_ERROR, K::Error, "error"},       {CG::CG_QSC_INT, K::QSCInt, "qsc_int"},
    };
    // A second context shows that uniquing is per context: types of two contexts must not be
    // compared by address.
    CG_Ctx* other = cg_ctx_create();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CG::Type* t = cg_ctx_type(ctx, c.id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(cg_ctx_type(ctx, c.id), t);
        EXPECT_EQ(ctx->builtinType(c.id), t);
        EXPECT_EQ(t->kind(), c.kind);
        EXPECT_EQ(t->kindCode(), static_cast<int>(c.kind));
        EXPECT_EQ(t->context(), ctx);
        EXPECT_STREQ(t->name(), c.name);
        EXPECT_EQ(t->name(), t->name());  // computed once
        EXPECT_EQ(t->toString(), c.name);
        EXPECT_NE(cg_ctx_type(other, c.id), t);
        // Each of the 18 ids is compared with the 17 others, which would catch two ids that share
        // one object, such as int32 and qsc_int.
        for (Case const& d : cases)
            if (d.id != c.id) {
                EXPECT_NE(cg_ctx_type(ctx, d.id), t) << d.name;
            }
    }
    // The fixture ends just its own context, so this one has to be ended here.
    cg_ctx_destroy(other);
}

TEST_F(Types, IntegerTypesAreUniquedBySignednessAndBits) {
    struct Case {
        bool isSigned;
        int bits;
        int builtin;  // 0: none
        char const* name;
    };
    Case const cases[] = {
        {true, 8, CG::CG_INT8, "int8"},       {false, 8, CG::CG_UINT8, "uint8"},
        {true, 32, CG::CG_INT32, "int32"},    {false, 64, CG::CG_UINT64, "uint64"},
        {true, 12, 0, "int12"},               {false, 12, 0, "uint12"},
        {true, 1, 0, "int1"},                 {false, 128, 0, "uint128"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CG::IntegerType* t = cg_ctx_integer_type(ctx, c.isSigned, c.bits);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(cg_ctx_integer_type(ctx, c.isSigned, c.bits), t);
        EXPECT_EQ(t->isSigned(), c.isSigned);
        EXPECT_EQ(t->numBits(), c.bits);
        EXPECT_EQ(t->toString(), c.name);
        EXPECT_TRUE(CG::IntegerType::isa(t));
        EXPECT_TRUE(CG::ScalarType::isa(t));
        EXPECT_NE(cg_ctx_integer_type(ctx, !c.isSigned, c.bits), t);
        if (c.builtin) {
            // Where a builtin id exists for the width, both ways of asking must lead to the same
            // object; otherwise comparing types by address would depend on how they were obtained.
            EXPECT_EQ(cg_ctx_type(ctx, c.builtin), t);
        }
    }

    // the QSC integer is an integer of 32 bits, but not int32
    auto* qsc = CG::IntegerType::cast(cg_ctx_type(ctx, CG::CG_QSC_INT));
    ASSERT_NE(qsc, nullptr);
    EXPECT_EQ(qsc->numBits(), 32);
    EXPECT_TRUE(qsc->isSigned());
    EXPECT_NE(static_cast<CG::Type*>(qsc), cg_ctx_type(ctx, CG::CG_INT32));
    EXPECT_NE(qsc, cg_ctx_integer_type(ctx, true, 32));
}

TEST_F(Types, KindQueries) {
    CG::Type* d = cg_ctx_type(ctx, CG::CG_DOUBLE);
    CG::Type* v = cg_ctx_type(ctx, CG::CG_VOID);
    CG::Type* b = cg_ctx_type(ctx, CG::CG_BOOLEAN);
    EXPECT_TRUE(CG::FloatType::isa(d));
    EXPECT_TRUE(CG::FloatType::cast(d)->isDouble());
    EXPECT_FALSE(CG::FloatType::cast(cg_ctx_type(ctx, CG::CG_SINGLE))->isDouble());
    EXPECT_TRUE(CG::ScalarType::isa(b));
    EXPECT_TRUE(CG::ScalarType::isa(cg_ctx_type(ctx, CG::CG_CHAR)));
    EXPECT_FALSE(CG::ScalarType::isa(v));
    EXPECT_TRUE(CG::PlainType::isa(v));
    EXPECT_TRUE(CG::PlainType::isa(cg_ctx_type(ctx, CG::CG_STRING)));
    EXPECT_FALSE(CG::PlainType::isa(d));
    EXPECT_EQ(CG::IntegerType::cast(d), nullptr);
    EXPECT_EQ(CG::BoolType::cast(d), nullptr);
    EXPECT_FALSE(CG::ScalarType::isa(nullptr));
    EXPECT_FALSE(CG::PlainType::isa(nullptr));
    EXPECT_TRUE(d->equals(cg_ctx_type(ctx, CG::CG_DOUBLE)));
    EXPECT_FALSE(d->equals(cg_ctx_type(ctx, CG::CG_SINGLE)));
}

TEST_F(Types, UnknownIdsAndBitCountsAreRefused) {
    // That 0 is refused as an id is what lets the table of integer types use 0 for a width without
    // a builtin.
    for (int id : {-1, 0, 18, 21, 23, 31, 32, 1000})
        EXPECT_EQ(failureMessage([&] { cg_ctx_type(ctx, id); }), "unknown builtin type id") << id;
    EXPECT_EQ(failureMessage([&] { cg_ctx_integer_type(ctx, true, 0); }), "bits > 0");
    EXPECT_EQ(failureMessage([&] { cg_ctx_integer_type(ctx, false, -8); }), "bits > 0");
    // a refused id leaves the known ones working
    EXPECT_STREQ(cg_ctx_type(ctx, CG::CG_DOUBLE)->name(), "double");
}

}  // namespace
