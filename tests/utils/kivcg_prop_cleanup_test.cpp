// The clean-up phase of size propagation and the matrix size limit.
//
// The clean-up cases run the pass with recursion off, so that every node
// keeps the type it was built with (the shapes a full propagation would
// have given it) and the phase works on exactly that.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_print.hpp"
#include "platform/cg_tags.hpp"
#include "platform/host_services.hpp"
#include "support/failure.hpp"

namespace {

using CG::Expr;
using CG::OP;
using CG::Type;

// function g(int8 a, double u, double[1x3] v, double[3x1] w, F p, F[1x3] q)
// where F is an 8-bit fixed-point type whose bias keeps it from representing
// zero; bodies assign to locals made on the way.
class Fn {
public:
    // Inputs have to be added between cg_fcn_create_start2 and cg_fcn_create_end, and the facade
    // is built once the function is complete. The created variables go into fVars under their
    // names, which is how read() finds them later.
    Fn(CG_Ctx* ctx, CG::Scope* module, char const* name) : fCtx(ctx) {
        int8 = cg_ctx_type(ctx, CG::CG_INT8);
        int16 = cg_ctx_type(ctx, CG::CG_INT16);
        int32 = cg_ctx_type(ctx, CG::CG_INT32);
        dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
        row3 = matrix(dbl, {1, 3});
        col3 = matrix(dbl, {3, 1});
        // With 8 unsigned bits, slope 1.0 and bias 0.5, the representable values are 0.5, 1.5 and
        // so on up to 255.5, so zero falls outside the type. The product case with p and q depends
        // on this.
        fixpt = ctx->fixptType(fxpDataTypeProp{FXP_DT_FIXED, 0, 8, 0, 1.0, 0.5}, nullptr, nullptr);
        fixptRow3 = matrix(fixpt, {1, 3});
        fcn = CG::cg_fcn_create_start2(module, name);
        for (auto const& in : std::vector<std::pair<char const*, Type*>>{
                 {"a", int8}, {"u", dbl}, {"v", row3}, {"w", col3}, {"p", fixpt}, {"q", fixptRow3}})
            fVars[in.first] = CG::cg_fcn_create_add_input(fcn, in.first, in.second);
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
    }
    // Fn owns the facade and deletes nothing else, so it has to be gone before the context is
    // destroyed. As a local of a test body it is, since the fixture's destructor runs later.
    ~Fn() { delete f; }
    // Copying is ruled out because two objects holding the same raw facade pointer would both
    // delete it.
    Fn(Fn const&) = delete;
    Fn& operator=(Fn const&) = delete;

    // One entry per dimension: {1, 3} gives double[1x3], while {3} gives the one-dimensional
    // double[3], which prints and compares as a different type.
    Type* matrix(Type* element, std::vector<int64_t> const& sizes) {
        std::vector<CG::Size64> s;
        for (int64_t n : sizes) s.emplace_back(n);
        return CG::TypeFactory(fCtx).matrixType(element, s.data(), static_cast<unsigned>(s.size()), true, nullptr);
    }

    CG::NodeFactory& nf() { return f->nodeFactory(); }
    // A read of a variable or local.
    Expr* read(char const* name) { return f->derefE(f->varE(fVars.at(name))); }
    Expr* k(int32_t v) { return f->sint32E(v); }
    Expr* unary(OP op, Expr* a, Type* t) { return nf().unaryExpr(op, a, t); }
    Expr* binary(OP op, Expr* a, Expr* b, Type* t) { return nf().binaryExpr(op, a, b, t); }
    Expr* op(OP op, std::vector<Expr*> in, Type* t) {
        return nf().opExpr(op, in.data(), static_cast<unsigned>(in.size()), t);
    }
    // Arguments are taken as start, step, end, the order of the typed print, and swapped for
    // vectorExpr, which wants start, end, step. So range(k(1), k(1), k(3), t) prints as
    // rangeVector(1, 1, 3) and has three elements.
    Expr* range(Expr* start, Expr* step, Expr* end, Type* t) { return nf().vectorExpr(start, end, step, t); }

    // Looks the name up first and creates a local when there is none. For a known name the type
    // argument is ignored, and since inputs share the map, a name such as "u" would yield the
    // input and not a new local.
    CG::Var* local(char const* name, Type* t) {
        auto it = fVars.find(name);
        return it != fVars.end() ? it->second : (fVars[name] = f->localV(name, t));
    }
    // The target is the variable itself, not a dereference of it as in read(). The statement is
    // returned without being inserted, so that the loop case can put it into a block of its own.
    CG::SeseStmt* assignS(char const* name, Type* t, Expr* e) {
        return f->exprS(f->assignE(f->varE(local(name, t)), e));
    }
    // name = e; at the end of the body, a local of type t made on first use
    Expr* set(char const* name, Type* t, Expr* e) {
        // Inserting on the end edge places the statement just before the end statement, so
        // consecutive calls appear in the body in the order they were made. The value is handed
        // back so that a test can still inspect that node after the pass has replaced it.
        f->cfg()->insertStmt(f->cfg()->endEdge(), assignS(name, t, e));
        return e;
    }
    void add(CG::Region* r) { f->cfg()->insertRegion(f->cfg()->endEdge(), r); }

    // The body's statements in the typed print, one line each.
    std::string body() const {
        std::string out;
        CG::Cfg* g = fcn->cfg();
        // Follows the top-level chain from the start statement's successor up to, but not
        // including, the end statement. An empty body yields an empty string. A loop counts as one
        // step, its nested statement being part of the loop's own print.
        for (CG::SeseStmt* s = g->startEdge()->dst(); s != g->endStmt(); s = s->outEdge()->dst())
            out += CG::printStmt(s, 0, CG::PrintMode::Typed);
        return out;
    }

    Type *int8, *int16, *int32, *dbl, *row3, *col3, *fixpt, *fixptRow3;
    CG::Fcn* fcn;
    CG::SimpleConstructionFacade* f;

private:
    CG_Ctx* fCtx;
    // Holds inputs and locals alike, keyed by name.
    std::map<std::string, CG::Var*> fVars;
};

// Each test builds small functions with Fn in the shared module, runs the pass or single rewrites
// on them, and compares typed prints or node state. GoogleTest creates a new fixture per test, so
// the function name "g" can be used again in another test, but two functions within one test need
// different names.
class Cleanup : public ::testing::Test {
protected:
    ~Cleanup() override { cg_ctx_destroy(ctx); }
    // the pass with recursion off: every node keeps its type
    static void runPass(Fn& g) {
        // The second argument switches recursion off and the last one leaves taint mode off. The
        // pass object is gone when this returns, so whatever the tests inspect afterwards has to
        // live in the function or its context.
        KIVCG::PropagateSizes pass(g.fcn, false, nullptr, false);
        pass.apply();
    }

    // Must stay declared ahead of module, whose initializer calls createScope on it; members are
    // initialized in declaration order.
    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
};

// One row of the rewrite table: build fills a fresh function, and before and after are its
// complete typed bodies around the pass. Where the two strings are equal, the row asserts that no
// rewrite takes place.
struct Case {
    char const* what;
    std::function<void(Fn&)> build;
    char const* before;
    char const* after;
};

TEST_F(Cleanup, RewritesOfTheCleanUpPhase) {
    // Differs from the default modes, which the print omits for products, so a rewrite that lost
    // the modes would show up as a missing {sat,floor}. The lambdas that use it capture it by
    // reference, which works because they run before this function returns.
    CG::MathModes const satFloor{CG::OverflowMode::Saturate, 3, false, false};
    std::vector<Case> const cases = {
        {"a cast to the operand's own type disappears",
         [](Fn& g) { g.set("y", g.int8, g.f->castE(g.read("a"), g.int8)); },
         "y:int8 = cast{wrap,simplest}(a:int8):int8;\n",
         "y:int8 = a:int8;\n"},
        {"a cast to another type stays",
         [](Fn& g) { g.set("y", g.int16, g.f->castE(g.read("a"), g.int16)); },
         "y:int16 = cast{wrap,simplest}(a:int8):int16;\n",
         "y:int16 = cast{wrap,simplest}(a:int8):int16;\n"},
        {"a reinterpretation as the same type disappears, deep in an expression",
         [](Fn& g) {
             // The reinterpretation sits below a negation, so the row also proves that the phase
             // visits operands and not just the direct value of an assignment.
             g.set("y", g.int8, g.unary(OP::NEGATE, g.f->fxpReInterpretE(g.read("a"), g.int8), g.int8));
         },
         "y:int8 = (-reinterpretCast(a:int8):int8):int8;\n",
         "y:int8 = (-a:int8):int8;\n"},
        {"a node of the unknown type is left alone",
         [](Fn& g) {
             // The outer cast goes from unknown to unknown, so a plain comparison of operand type
             // and node type would find them equal and drop it. Unknown says nothing about the
             // real type, hence the row expects both casts to remain.
             Type* unknown = cg_ctx_type(g.fcn->context(), CG::CG_UNKNOWN);
             g.set("y", g.int8, g.nf().castExpr(g.nf().castExpr(g.read("a"), unknown), unknown));
         },
         "y:int8 = cast(cast(a:int8):unknown):unknown;\n",
         "y:int8 = cast(cast(a:int8):unknown):unknown;\n"},

        {"a range of one element becomes its start",
         [](Fn& g) { g.set("y", g.int32, g.range(g.k(3), g.k(1), g.k(3), g.int32)); },
         "y:int32 = rangeVector(3:int32, 1:int32, 3:int32):int32;\n",
         "y:int32 = 3:int32;\n"},
        {"a range of several elements stays",
         [](Fn& g) {
             Type* t = g.matrix(g.int32, {3});
             g.set("y", t, g.range(g.k(1), g.k(1), g.k(3), t));
         },
         "y:int32[3] = rangeVector(1:int32, 1:int32, 3:int32):int32[3];\n",
         "y:int32[3] = rangeVector(1:int32, 1:int32, 3:int32):int32[3];\n"},
        {"a range of one element as a loop's range stays",
         [](Fn& g) {
             CG::SeseStmt* inner = g.assignS("y", g.dbl, g.read("u"));
             // This is the same one-element shape that folds to its start when assigned, as 3:1:3
             // does above. Here the parent is a loop header, which must keep a range to iterate
             // over, so the rewrite has to look at the node's consumer.
             g.add(g.f->forR(g.f->varE(g.local("i", g.int32)), g.range(g.k(1), g.k(1), g.k(1), g.int32),
                             g.f->basicBlockR(inner)));
         },
         "for (i:int32 = rangeVector(1:int32, 1:int32, 1:int32):int32) {\n  y:double = u:double;\n}\n",
         "for (i:int32 = rangeVector(1:int32, 1:int32, 1:int32):int32) {\n  y:double = u:double;\n}\n"},

        {"a product of a scalar and a row of doubles is elementwise, with the product's modes",
         [&](Fn& g) {
             // With a scalar operand, a matrix product is the same as multiplying element by
             // element, and the 1x3 result type carries over unchanged.
             Expr* mm = g.binary(OP::MATMUL, g.read("u"), g.read("v"), g.row3);
             mm->setMathModes(satFloor);
             g.set("y", g.row3, mm);
         },
         "y:double[1x3] = matmul{sat,floor}(u:double, v:double[1x3]):double[1x3];\n",
         "y:double[1x3] = (u:double *{sat,floor} v:double[1x3]):double[1x3];\n"},
        {"a product of a row and a scalar too",
         [](Fn& g) { g.set("y", g.row3, g.binary(OP::MATMUL, g.read("v"), g.read("u"), g.row3)); },
         "y:double[1x3] = matmul(v:double[1x3], u:double):double[1x3];\n",
         "y:double[1x3] = (v:double[1x3] * u:double):double[1x3];\n"},
        {"a product in a fixed-point type without zero adds that type's zero",
         [&](Fn& g) {
             Expr* mm = g.binary(OP::MATMUL, g.read("p"), g.read("q"), g.fixptRow3);
             mm->setMathModes(satFloor);
             g.set("y", g.fixptRow3, mm);
         },
         "y:ufix8_B0.5[1x3] = matmul{sat,floor}(p:ufix8_B0.5, q:ufix8_B0.5[1x3]):ufix8_B0.5[1x3];\n",
         "y:ufix8_B0.5[1x3] = (0.5:ufix8_B0.5 +{sat,floor} (p:ufix8_B0.5 *{sat,floor} "
         "q:ufix8_B0.5[1x3]):ufix8_B0.5[1x3]):ufix8_B0.5[1x3];\n"},
        {"a product of two matrices stays",
         [](Fn& g) { g.set("y", g.dbl, g.binary(OP::MATMUL, g.read("v"), g.read("w"), g.dbl)); },
         "y:double = matmul(v:double[1x3], w:double[3x1]):double;\n",
         "y:double = matmul(v:double[1x3], w:double[3x1]):double;\n"},

        {"a horizontal concatenation of two inputs becomes a general one along dimension 1",
         [](Fn& g) {
             // The result type is written by hand, 3 + 3 = 6 columns, since with recursion off the
             // pass derives no types. The rewrite changes the operator and must leave operands and
             // type as they are.
             Type* t = g.matrix(g.dbl, {1, 6});
             g.set("y", t, g.op(OP::HORZCAT, {g.read("v"), g.read("v")}, t));
         },
         "y:double[1x6] = horzcat(v:double[1x3], v:double[1x3]):double[1x6];\n",
         "y:double[1x6] = matrixCat<1>(v:double[1x3], v:double[1x3]):double[1x6];\n"},
        {"a vertical concatenation becomes a general one along dimension 0",
         [](Fn& g) {
             Type* t = g.matrix(g.dbl, {2, 3});
             g.set("y", t, g.op(OP::VERTCAT, {g.read("v"), g.read("v")}, t));
         },
         "y:double[2x3] = vertcat(v:double[1x3], v:double[1x3]):double[2x3];\n",
         "y:double[2x3] = matrixCat<0>(v:double[1x3], v:double[1x3]):double[2x3];\n"},
        {"a vector concatenation of three inputs becomes a general one along dimension 1",
         [](Fn& g) {
             // Three scalars make a 1x3 row, so the general form joins them along dimension 1.
             // Taking dimension 0 would describe a column instead.
             Type* t = g.matrix(g.dbl, {1, 3});
             g.set("y", t, g.op(OP::VECTOR_CAT, {g.read("u"), g.read("u"), g.read("u")}, t));
         },
         "y:double[1x3] = vectorCat(u:double, u:double, u:double):double[1x3];\n",
         "y:double[1x3] = matrixCat<1>(u:double, u:double, u:double):double[1x3];\n"},
        {"a horizontal concatenation of one input gives way to it",
         [](Fn& g) { g.set("y", g.row3, g.op(OP::HORZCAT, {g.read("v")}, g.row3)); },
         "y:double[1x3] = horzcat(v:double[1x3]):double[1x3];\n",
         "y:double[1x3] = v:double[1x3];\n"},
        {"a general concatenation of one input gives way to it, of two stays",
         [](Fn& g) {
             // The temporary vector lives until the end of the full statement, so the pointer from
             // data() stays valid during the call. The second statement is the counterpart that
             // must survive, checked in the same run.
             g.set("y", g.row3, g.nf().matrixCatExpr(0, std::vector<Expr*>{g.read("v")}.data(), 1, g.row3));
             Type* t = g.matrix(g.dbl, {2, 3});
             g.set("z", t, g.nf().matrixCatExpr(0, std::vector<Expr*>{g.read("v"), g.read("v")}.data(), 2, t));
         },
         "y:double[1x3] = matrixCat<0>(v:double[1x3]):double[1x3];\n"
         "z:double[2x3] = matrixCat<0>(v:double[1x3], v:double[1x3]):double[2x3];\n",
         "y:double[1x3] = v:double[1x3];\n"
         "z:double[2x3] = matrixCat<0>(v:double[1x3], v:double[1x3]):double[2x3];\n"},

        {"a transpose of a scalar disappears, of a matrix stays",
         [](Fn& g) {
             // Pairs the case that folds with one that must not: transposing a scalar changes
             // nothing, while the 1x3 row really becomes 3x1.
             g.set("y", g.dbl, g.unary(OP::TRANSPOSE, g.read("u"), g.dbl));
             g.set("z", g.col3, g.unary(OP::TRANSPOSE, g.read("v"), g.col3));
         },
         "y:double = transpose(u:double):double;\nz:double[3x1] = transpose(v:double[1x3]):double[3x1];\n",
         "y:double = u:double;\nz:double[3x1] = transpose(v:double[1x3]):double[3x1];\n"},
        {"a subscript of a scalar gives way to the scalar, of a matrix stays",
         [](Fn& g) {
             // A scalar read with index 0 is the scalar itself. The second statement picks one
             // element out of three, so its subscript carries information and has to stay.
             g.set("y", g.dbl, g.nf().matrixValExpr(g.read("u"), g.k(0), g.dbl));
             g.set("z", g.dbl, g.nf().matrixValExpr(g.read("v"), g.k(1), g.dbl));
         },
         "y:double = matrixVal(u:double, 0:int32):double;\nz:double = matrixVal(v:double[1x3], 1:int32):double;\n",
         "y:double = u:double;\nz:double = matrixVal(v:double[1x3], 1:int32):double;\n"},
    };
    int i = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives the functions distinct names, g0, g1 and so on, because they all go
        // into the same module.
        Fn g(ctx, module, ("g" + std::to_string(i++)).c_str());
        c.build(g);
        // An assertion, not an expectation: if the builder did not produce the intended shape, the
        // result of the pass would mean nothing. Failing here leaves the test, so later rows are
        // not run, whereas a mismatch after the pass lets the loop go on.
        ASSERT_EQ(g.body(), c.before);
        runPass(g);
        EXPECT_EQ(g.body(), c.after);
        // compacted: the node list holds what the body holds, nothing taken out
        EXPECT_FALSE(g.fcn->cfg()->isDirty());
        // Another test in this file calls nodes() to get a clean graph, so the dirty check has to
        // come ahead of this loop to say anything about the pass itself.
        for (CG::Node* n : g.fcn->cfg()->nodes()) {
            EXPECT_FALSE(n->isMarkedForDeletion()) << n->opName();
            EXPECT_FALSE(n->hasFlags(CG::Node::kReplaced)) << n->opName();
            // Statements are the roots of the body, so they need no consumer. Any other node
            // without one would be an operand that a rewrite detached but left in the list.
            EXPECT_TRUE(CG::SeseStmt::isa(n) || CG::Node::outData(n)) << n->opName();
        }
    }
}

// The nodes a rewrite makes are reported where the rewritten node is.
TEST_F(Cleanup, NodesMadeByARewriteCarryTheNodesLocation) {
    Fn g(ctx, module, "g");
    // The fixed-point product is chosen because its rewrite makes three nodes, the sum, the
    // constant 0.5 and the new product, so one run covers them together.
    Expr* mm = g.set("y", g.fixptRow3, g.binary(OP::MATMUL, g.read("p"), g.read("q"), g.fixptRow3));
    CG::addSourceLocationTag(mm, "m/Product");
    // The second tag makes the newest and the oldest location differ. Copying just the latest one
    // would pass the first check in the loop below and fail the one on the oldest text.
    CG::addSourceLocationTag(mm, "m/Product/mul");
    runPass(g);
    // The body has a single statement, an assignment whose input 0 is the target and input 1 the
    // value, so this fetches what took the product's place.
    Expr* sum = CG::ExprStmt::cast(g.fcn->cfg()->startEdge()->dst())->expr()->inData(1);
    ASSERT_EQ(sum->op(), OP::ADD);
    for (CG::Node* n : {static_cast<CG::Node*>(sum), static_cast<CG::Node*>(sum->inData(0)),
                        static_cast<CG::Node*>(sum->inData(1))}) {
        SCOPED_TRACE(n->opName());
        // Compares tag pointers, not texts. The replaced product is still read here although it
        // has left the body, so replaced nodes must outlive the pass.
        EXPECT_EQ(CG::getSourceLocationTag(n), CG::getSourceLocationTag(mm));
        EXPECT_STREQ(CG::getOldestSourceLocationTag(n)->text(), "m/Product");
    }
    // the operands were there before
    EXPECT_EQ(CG::getSourceLocationTag(sum->inData(1)->inData(0)), nullptr);
}

// The rewrites called by the rules (or not by the phase), on their own.
TEST_F(Cleanup, RewritesCalledByTheRules) {
    Fn g(ctx, module, "g");
    Type* m23 = g.matrix(g.dbl, {2, 3});
    Expr* val = g.set("y", g.dbl, g.op(OP::KIV_MATRIX_VAL, {g.read("v"), g.k(0), g.k(2)}, g.dbl));
    Expr* single = g.set("x", g.row3, g.op(OP::VECTOR_CAT, {g.read("v")}, g.row3));
    Expr* pair = g.set("t", m23, g.op(OP::VERTCAT, {g.read("v"), g.read("v")}, m23));
    EXPECT_EQ(g.body(),
              "y:double = kivMatrixVal(v:double[1x3], 0:int32, 2:int32):double;\n"
              "x:double[1x3] = vectorCat(v:double[1x3]):double[1x3];\n"
              "t:double[2x3] = vertcat(v:double[1x3], v:double[1x3]):double[2x3];\n");

    // apply() is not called on this pass; the rewrites are invoked one at a time so that their
    // return values and their effect on the old nodes can be checked separately.
    KIVCG::PropagateSizes pass(g.fcn, false, nullptr, false);
    g.fcn->cfg()->nodes();  // clean
    pass.replaceKivcgMatrixRefVal(val);
    // A replaced node is flagged, loses its consumer and gives up its inputs, and the graph
    // becomes dirty until the next compaction. The operands can therefore hang below the new node
    // without having two parents.
    EXPECT_TRUE(val->hasFlags(CG::Node::kReplaced));
    EXPECT_TRUE(g.fcn->cfg()->isDirty());
    EXPECT_EQ(CG::Node::outData(val), nullptr);
    EXPECT_EQ(val->inData(0), nullptr);
    // The return value tells whether the concatenation was removed: 1 for the single input, 0 for
    // two. The print that follows still shows vertcat, so turning it into a general concatenation
    // is not part of this method.
    EXPECT_EQ(pass.optRemoveCat(single), 1);
    EXPECT_TRUE(single->isMarkedForDeletion());
    EXPECT_EQ(pass.optRemoveCat(pair), 0);
    EXPECT_EQ(g.body(),
              "y:double = matrixVal(v:double[1x3], 0:int32, 2:int32):double;\n"
              "x:double[1x3] = v:double[1x3];\n"
              "t:double[2x3] = vertcat(v:double[1x3], v:double[1x3]):double[2x3];\n");

    // the reference form becomes the IR's designation of the element, the
    // place and indices moved over, the type kept
    CG::Expr* place = g.f->varE(g.local("z", m23));
    CG::Expr* index = g.k(1);
    Type* refType = g.f->pointerT(g.dbl);
    Expr* ref = g.op(OP::KIV_MATRIX_REF, {place, index}, refType);
    // The reference needs a consumer before it is rewritten, because the check below reads the new
    // node through the assignment's target. This assignment is not inserted into the body.
    CG::AssignExpr* write = g.f->assignE(ref, g.read("u"));
    pass.replaceKivcgMatrixRefVal(ref);
    auto* designation = CG::MatrixRefExpr::cast(write->target());
    ASSERT_NE(designation, nullptr);
    EXPECT_EQ(designation->type(), refType);
    EXPECT_EQ(designation->matrix(), place);
    // The number of dimensions follows the indices given, not the matrix: z is 2x3, but one index
    // yields one dimension. The checks around this compare pointers, so place and index must be
    // the same nodes, not copies.
    EXPECT_EQ(designation->numDimensions(), 1u);
    EXPECT_EQ(designation->subscript(0), index);
    EXPECT_TRUE(ref->hasFlags(CG::Node::kReplaced));
    EXPECT_EQ(ref->inData(0), nullptr);
}

// ---------------------------------------------------------------- size limit

// The host error's id and text, or "" when nothing was raised.
template <class F>
std::string hostError(F&& f) {
    // Catches just the host's message exception; any other exception passes through and fails the
    // test, so it cannot be mistaken for an empty result.
    try {
        f();
    } catch (fl::except::MessageException const& e) {
        return e.messageId() + ": " + e.getMessageText();
    }
    return "";
}

// The count is passed as text because its formatting is part of what the tests check, for example
// "1e+18".
std::string indexError(std::string const& where, std::string const& count) {
    return "KIV:codeGen:IndexError: The signal at '" + where + "' has " + count +
           " elements, more than the index type of the generated code can count.";
}

// Sets the IR library's flag for the scope of a test.
class OversizedFlag {
public:
    // The old value is read in the initializer list, before the body overwrites it. The destructor
    // puts it back on every way out of the scope, so a failed assertion does not leave the flag
    // changed for later tests.
    explicit OversizedFlag(int v) : fOld(BVFEAT_AllowUnsafeOversizedMatrices->value()) {
        BVFEAT_AllowUnsafeOversizedMatrices->setValue(v);
    }
    ~OversizedFlag() { BVFEAT_AllowUnsafeOversizedMatrices->setValue(fOld); }

private:
    int fOld;
};

TEST_F(Cleanup, MatricesTheIndexTypeCannotCount) {
    Fn g(ctx, module, "g");
    CG::TypeFactory types(ctx);
    // Both dimensions are dynamic and the arguments are upper bounds, so the limit applies to the
    // largest possible count: 100000 x 100000 gives 10000000000.
    auto dynamic = [&](int64_t rows, int64_t cols) {
        CG::Size64 const bounds[2] = {CG::Size64(rows), CG::Size64(cols)};
        bool const dynamicDims[2] = {true, true};
        return types.dynamicMatrixType(g.dbl, bounds, dynamicDims, 2, true, nullptr);
    };
    CG::SymbolicSize* named = CG::SymbolicSizeFactory(ctx).idSize("N");
    CG::SymbolicSize* dims[2] = {named, named};
    CG::Type* symbolic = types.customStaticMatrixType(g.dbl, dims, 2, true, nullptr, false, false);
    // The first dimension has no known bound, so no element count can be computed, and the table
    // expects such a type to pass.
    CG::SymbolicSize* unknownDims[2] = {CG::SymbolicSizeFactory(ctx).size64(CG::Size64::unknown()),
                                        CG::SymbolicSizeFactory(ctx).size64(3)};
    bool const bothDynamic[2] = {true, true};
    CG::Type* unknownBound = types.customDynamicMatrixType(g.dbl, unknownDims, bothDynamic, 2, true, nullptr, false,
                                                           false);
    struct Row {
        char const* what;
        Type* type;
        char const* count;  // null: within the limit
    };
    // The largest accepted count is 2147483647; one more is refused. Counts are printed with up to
    // 17 significant digits: 2500000000 appears in full, 10^18 shortens to 1e+18, and 7 x
    // 1317624576693539401 = 9223372036854775807, having 19 digits, is rounded to
    // 9.2233720368547758e+18. A pointer is judged by the matrix it points to, 65536 x 65536 =
    // 4294967296.
    std::vector<Row> const rows = {
        {"a static matrix of 2^31 - 1 elements", g.matrix(g.dbl, {2147483647}), nullptr},
        {"a static matrix of 2^31 elements", g.matrix(g.dbl, {2147483648}), "2147483648"},
        {"a static matrix of 50000 x 50000", g.matrix(g.dbl, {50000, 50000}), "2500000000"},
        {"the count in the shortest of 17 digits", g.matrix(g.dbl, {1000000, 1000000, 1000000}), "1e+18"},
        {"a count of more than 17 digits", g.matrix(g.dbl, {7, 1317624576693539401}), "9.2233720368547758e+18"},
        {"a pointer to a static matrix too large", g.f->pointerT(g.matrix(g.int8, {65536, 65536})), "4294967296"},
        {"a dynamic matrix whose upper bounds give too many", dynamic(100000, 100000), "10000000000"},
        {"a dynamic matrix within its bounds", dynamic(1000, 1000), nullptr},
        {"a dynamic matrix of an unknown upper bound", unknownBound, nullptr},
        {"a matrix of symbolic sizes", symbolic, nullptr},
        {"no matrix", g.dbl, nullptr},
    };
    KIVCG::PropagateSizes pass(g.fcn, true, nullptr, false);
    for (Row const& r : rows) {
        SCOPED_TRACE(r.what);
        // The node has no inputs and serves as a carrier for the type. It has no location tag
        // either, which is why the expected message names "|Unknown block|".
        Expr* e = g.op(OP::IGNORED, {}, r.type);
        EXPECT_EQ(hostError([&] { pass.enforceMatrixSizeConstraint(e); }),
                  r.count ? indexError("|Unknown block|", r.count) : "");
    }

    // the block reported is the node's oldest location
    Expr* e = g.op(OP::IGNORED, {}, g.matrix(g.dbl, {50000, 50000}));
    // The tag added first is the one reported, so the more specific path must win over "model/Sub"
    // added after it.
    CG::addSourceLocationTag(e, "model/Sub/Big");
    CG::addSourceLocationTag(e, "model/Sub");
    EXPECT_EQ(hostError([&] { pass.enforceMatrixSizeConstraint(e); }), indexError("model/Sub/Big", "2500000000"));

    // the flag at 1 lets any matrix through; any other value does not
    {
        OversizedFlag on(1);
        EXPECT_EQ(hostError([&] { pass.enforceMatrixSizeConstraint(e); }), "");
    }
    {
        // A value of 2 separates a comparison with 1 from a mere test for non-zero, which would
        // let this matrix through.
        OversizedFlag other(2);
        EXPECT_EQ(hostError([&] { pass.enforceMatrixSizeConstraint(e); }),
                  indexError("model/Sub/Big", "2500000000"));
    }
}

// Through the entry point: a node whose matrix is too large stops the pass
// with the host error once its rule has run, and the pass object goes.
TEST_F(Cleanup, TheSizeLimitStopsThePassAfterTheNodesRule) {
    Fn g(ctx, module, "g");
    // an ignored node keeps its type: its rule leaves it as it was
    Expr* big = g.op(OP::IGNORED, {}, g.matrix(g.dbl, {70000, 70000}));
    // The node has to be in the body for the pass to reach it, since the entry point is given a
    // symbol and not an expression.
    g.f->cfg()->insertStmt(g.f->cfg()->endEdge(), g.f->exprS(big));
    CG::addSourceLocationTag(big, "model/Huge");
    CG::Symbol* symbol = module->lookupLocal(ctx->internString("g"));
    ASSERT_NE(symbol, nullptr);
    // 70000 x 70000 = 4900000000 exceeds the limit. The error has to leave the entry point as an
    // exception for hostError to see it.
    EXPECT_EQ(hostError([&] { KIVCG::KIVPropagateSizes(symbol, nullptr); }),
              indexError("model/Huge", "4900000000"));
}

}  // namespace
