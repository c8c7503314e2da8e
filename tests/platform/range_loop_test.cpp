// Range vectors and counted loops: the element count of a range, the loop
// entry statement in iteration, compaction and printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"
#include "support/failure.hpp"

namespace {

using CG::Expr;
using CG::OP;

// function g(int32 n, double u) -> (double y) with an int32 local i, and a
// facade on it.
class RangeLoop : public ::testing::Test {
protected:
    RangeLoop() {
        fcn = CG::cg_fcn_create_start2(module, "g");
        vn = CG::cg_fcn_create_add_input(fcn, "n", int32);
        vu = CG::cg_fcn_create_add_input(fcn, "u", dbl);
        vy = CG::cg_fcn_create_add_output(fcn, "y", dbl);
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
        vi = f->localV("i", int32);
    }
    ~RangeLoop() override {
        delete f;
        cg_ctx_destroy(ctx);
    }

    Expr* k(int32_t v) { return f->sint32E(v); }
    Expr* d(double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return f->constE(f->constFactory().quasiNumericBits(dbl, b));
    }
    Expr* range(Expr* start, Expr* step, Expr* end) { return f->nodeFactory().vectorExpr(start, end, step, nullptr); }
    Expr* named(char const* name) { return f->nodeFactory().symbolicSizeExpr(CG::SymbolicSizeFactory(ctx).idSize(name)); }
    CG::SeseStmt* assign(CG::Var* v, Expr* e) { return f->exprS(f->assignE(f->varE(v), e)); }
    Expr* read(CG::Var* v) { return f->derefE(f->varE(v)); }

    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Type* int32 = cg_ctx_type(ctx, CG::CG_INT32);
    CG::Type* dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
    CG::Fcn* fcn = nullptr;
    CG::Var* vn = nullptr;
    CG::Var* vu = nullptr;
    CG::Var* vy = nullptr;
    CG::Var* vi = nullptr;
    CG::SimpleConstructionFacade* f = nullptr;
};

TEST_F(RangeLoop, ARangeKeepsStartStepAndEndOnItsPorts) {
    Expr* start = k(1);
    Expr* step = k(2);
    Expr* end = k(9);
    // the factory takes the end before the step; the ports are in range order
    auto* r = CG::VectorExpr::cast(range(start, step, end));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->op(), OP::RANGE_VECTOR);
    EXPECT_EQ(r->start(), start);
    EXPECT_EQ(r->step(), step);
    EXPECT_EQ(r->end(), end);
    EXPECT_EQ(r->inData(1), step);
    EXPECT_FALSE(CG::VectorExpr::isa(start));
}

TEST_F(RangeLoop, ElementCountOfARange) {
    struct Case {
        char const* what;
        std::function<Expr*()> make;
        char const* count;
    };
    std::vector<Case> cases = {
        {"1:5", [&] { return range(k(1), k(1), k(5)); }, "5"},
        {"0:2:9", [&] { return range(k(0), k(2), k(9)); }, "5"},
        {"0:2:8", [&] { return range(k(0), k(2), k(8)); }, "5"},
        {"5:-1:1", [&] { return range(k(5), k(-1), k(1)); }, "5"},
        {"3:3", [&] { return range(k(3), k(1), k(3)); }, "1"},
        {"5:1, the wrong way", [&] { return range(k(5), k(1), k(1)); }, "0"},
        {"0:0.1:1, a step off in the last bit", [&] { return range(d(0), d(0.1), d(1)); }, "11"},
        {"0:0.3:1", [&] { return range(d(0), d(0.3), d(1)); }, "4"},
        {"1.5:2:6 in double", [&] { return range(d(1.5), d(2), d(6)); }, "3"},
        {"a zero step", [&] { return range(k(1), k(0), k(5)); }, "?"},
        {"a variable end", [&] { return range(k(1), k(1), read(vn)); }, "?"},
        {"1:N", [&] { return range(k(1), k(1), named("N")); }, "N"},
        {"2:N", [&] { return range(k(2), k(1), named("N")); }, "?"},
        {"1:2:N", [&] { return range(k(1), k(2), named("N")); }, "?"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto* r = CG::VectorExpr::cast(c.make());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->getSymbolicNumElements()->toString(), c.count);
    }

    CG::NodeFactory outside(ctx, nullptr);
    auto* loose = CG::VectorExpr::cast(outside.vectorExpr(k(1), k(2), k(1), nullptr));
    EXPECT_EQ(testhost::failureMessage([&] { loose->getSymbolicNumElements(); }), "cfg() != 0");
}

TEST_F(RangeLoop, ALoopEntryIsVisitedBeforeItsBodyAndKeepsItsRangeInTheNodeList) {
    Expr* r = range(k(1), k(1), k(4));
    CG::SeseStmt* inBody = assign(vy, read(vu));
    CG::Region* loop = f->forR(f->varE(vi), r, f->basicBlockR(inBody));
    auto* entry = CG::ForEntryStmt::cast(loop->firstStmt());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->op(), OP::FOR_ENTRY_STMT);
    EXPECT_TRUE(CG::SeseStmt::isa(entry));
    EXPECT_EQ(entry->range(), r);
    EXPECT_EQ(CG::Node::outData(r), entry);
    EXPECT_EQ(r->numOutData(), 1u);
    EXPECT_EQ(entry->index()->op(), OP::VAR);
    EXPECT_EQ(loop->regionKind(), CG::RegionKind::For);
    f->cfg()->insertRegion(f->cfg()->endEdge(), loop);
    CG::SeseStmt* after = f->commentS("after");
    f->cfg()->insertStmt(f->cfg()->endEdge(), after);

    std::vector<CG::SeseStmt*> order;
    for (CG::StmtIterator it(f->cfg()); !it.done(); ++it) order.push_back(*it);
    EXPECT_EQ(order, (std::vector<CG::SeseStmt*>{entry, inBody, after}));

    auto const& nodes = f->cfg()->nodes();
    std::vector<CG::Node*> list(nodes.begin(), nodes.end());
    auto at = [&](CG::Node* n) { return std::find(list.begin(), list.end(), n) - list.begin(); };
    ASSERT_LT(at(r), static_cast<long>(list.size()));
    EXPECT_LT(at(r), at(entry));
    EXPECT_LT(at(entry), at(inBody));

    EXPECT_EQ(CG::printFcn(fcn),
              "function g(int32 n, double u) -> (double y)\n"
              "{\n"
              "  for (i = rangeVector(1, 1, 4)) {\n"
              "    y = u;\n"
              "  }\n"
              "  // after\n"
              "}\n");

    // a loop taken out goes with its body
    entry->markForDeletion();
    f->cfg()->makeCompact();
    order.clear();
    for (CG::StmtIterator it(f->cfg()); !it.done(); ++it) order.push_back(*it);
    EXPECT_EQ(order, (std::vector<CG::SeseStmt*>{after}));
    EXPECT_EQ(f->cfg()->nodes().size(), 1u);
}

TEST_F(RangeLoop, AnExpressionWithoutConsumerHasNoOutData) {
    Expr* a = k(1);
    EXPECT_EQ(a->numOutData(), 0u);
    Expr* neg = f->unaryE(OP::NEGATE, a, int32);
    EXPECT_EQ(a->numOutData(), 1u);
    CG::Node::setInData(neg, 0, nullptr);
    EXPECT_EQ(a->numOutData(), 0u);
}

}  // namespace
