// The IR printer: whole functions, statements, expressions and constants.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "platform/cg_facade.hpp"
#include "platform/cg_print.hpp"

namespace {

using CG::Expr;
using CG::OP;
using CG::Region;
using CG::SeseStmt;

uint64_t bitsOf(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

uint64_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// function p(int32 n, double u) -> (double y) and a facade on it.
class Printer : public ::testing::Test {
protected:
    Printer() {
        fcn = CG::cg_fcn_create_start2(module, "p");
        vn = CG::cg_fcn_create_add_input(fcn, "n", cg_ctx_type(ctx, CG::CG_INT32));
        vu = CG::cg_fcn_create_add_input(fcn, "u", cg_ctx_type(ctx, CG::CG_DOUBLE));
        vy = CG::cg_fcn_create_add_output(fcn, "y", cg_ctx_type(ctx, CG::CG_DOUBLE));
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
    }
    ~Printer() override {
        delete f;
        cg_ctx_destroy(ctx);
    }

    CG::Const* constant(int typeId, uint64_t bits, char const* name = nullptr) {
        return f->constFactory().quasiNumericBits(cg_ctx_type(ctx, typeId), bits,
                                                  name ? ctx->internString(name) : nullptr);
    }
    Expr* v(CG::Var* var) { return f->varE(var); }
    Expr* k(int32_t i) { return f->sint32E(i); }
    Expr* d(double x) { return f->constE(constant(CG::CG_DOUBLE, bitsOf(x))); }
    Expr* bin(OP op, Expr* a, Expr* b) { return f->nodeFactory().binaryExpr(op, a, b, nullptr); }
    SeseStmt* assign(CG::Var* var, Expr* e) { return f->exprS(bin(OP::ASSIGN, v(var), e)); }
    Region* block(SeseStmt* s) { return f->basicBlockR(s); }
    void add(SeseStmt* s) { f->cfg()->insertStmt(f->cfg()->endEdge(), s); }
    void add(Region* r) { f->cfg()->insertRegion(f->cfg()->endEdge(), r); }

    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Fcn* fcn = nullptr;
    CG::Var* vn = nullptr;
    CG::Var* vu = nullptr;
    CG::Var* vy = nullptr;
    CG::SimpleConstructionFacade* f = nullptr;
};

TEST_F(Printer, EmptyFunctionAndFunctionWithoutBody) {
    EXPECT_EQ(CG::printFcn(fcn), "function p(int32 n, double u) -> (double y)\n{\n}\n");

    CG::Fcn* h = CG::cg_fcn_create_start2(module, "h");
    CG::cg_fcn_create_end(h, false);
    EXPECT_EQ(CG::printFcn(h), "function h();\n");

    CG::Fcn* o = CG::cg_fcn_create_start2(module, "o");
    CG::cg_fcn_create_add_output(o, "a", cg_ctx_type(ctx, CG::CG_BOOLEAN));
    CG::cg_fcn_create_add_output(o, "b", cg_ctx_type(ctx, CG::CG_UINT8));
    CG::cg_fcn_create_end(o, false);
    EXPECT_EQ(CG::printFcn(o), "function o() -> (boolean a, uint8 b);\n");
}

TEST_F(Printer, WholeFunction) {
    add(f->commentS("printer test"));
    add(f->commentS("two\nlines"));
    add(assign(vy, bin(OP::ADD, v(vu), d(1.5))));
    add(f->ifR(bin(OP::GT, v(vn), k(0)), block(assign(vy, v(vu))),
               f->ifR(bin(OP::LT, v(vn), k(0)),
                      block(assign(vy, f->nodeFactory().unaryExpr(OP::NEGATE, v(vu), nullptr))),
                      block(assign(vy, d(0.0))))));
    add(f->whileR(bin(OP::NE, v(vn), k(0)), block(assign(vn, bin(OP::MINUS, v(vn), k(1))))));
    Expr* labels[] = {k(1), k(2)};
    Region* two = block(f->commentS("two"));
    two->concatRegion(block(assign(vy, d(2.0))));
    Region* bodies[] = {block(assign(vy, d(1.0))), two};
    add(f->switchR(v(vn), labels, bodies, 2, block(assign(vy, d(3.0)))));

    EXPECT_EQ(CG::printFcn(fcn),
              "function p(int32 n, double u) -> (double y)\n"
              "{\n"
              "  // printer test\n"
              "  // two\n"
              "  // lines\n"
              "  y = u + 1.5;\n"
              "  if (n > 0) {\n"
              "    y = u;\n"
              "  } else if (n < 0) {\n"
              "    y = -u;\n"
              "  } else {\n"
              "    y = 0.0;\n"
              "  }\n"
              "  while (n != 0) {\n"
              "    n = n - 1;\n"
              "  }\n"
              "  switch (n) {\n"
              "  case 1:\n"
              "    y = 1.0;\n"
              "    break;\n"
              "  case 2:\n"
              "    // two\n"
              "    y = 2.0;\n"
              "    break;\n"
              "  default:\n"
              "    y = 3.0;\n"
              "  }\n"
              "}\n");
}

TEST_F(Printer, DeclarationsOpenTheBodyWhenAsked) {
    CG::Var* acc = f->localV("acc", cg_ctx_type(ctx, CG::CG_INT32));
    CG::ConstFactory(ctx, fcn->fcnScope()).quasiNumericBits(cg_ctx_type(ctx, CG::CG_INT16), 3, ctx->internString("K"));
    fcn->cfg()->insertStmt(fcn->cfg()->endEdge(), f->exprS(f->varE(acc)));
    std::string plain = CG::printFcn(fcn);
    std::string declared = CG::printFcn(fcn, true);
    EXPECT_EQ(plain.find("int32 acc;"), std::string::npos);
    EXPECT_NE(declared.find("{\n  int32 acc;\n  const int16 K = 3;\n  acc;\n}"), std::string::npos) << declared;
}

TEST_F(Printer, ElseIsElseIfOnlyWhenItHoldsALoneIf) {
    // else { if (...) {...} y = 1.0; } is not an else-if
    Region* elseR = f->ifR(bin(OP::LT, v(vn), k(0)), block(assign(vy, d(2.0))), nullptr);
    elseR->concatRegion(block(assign(vy, d(1.0))));
    Region* nested = f->ifR(bin(OP::GT, v(vn), k(0)), block(assign(vy, v(vu))), elseR);
    // a while nested in a switch case without default
    Expr* label = k(7);
    Region* body = f->whileR(v(vn), block(f->commentS("loop")));
    Region* sw = f->switchR(v(vn), &label, &body, 1, nullptr);
    sw->concatRegion(nested);

    EXPECT_EQ(CG::printRegion(sw, 1),
              "  switch (n) {\n"
              "  case 7:\n"
              "    while (n) {\n"
              "      // loop\n"
              "    }\n"
              "    break;\n"
              "  }\n"
              "  if (n > 0) {\n"
              "    y = u;\n"
              "  } else {\n"
              "    if (n < 0) {\n"
              "      y = 2.0;\n"
              "    }\n"
              "    y = 1.0;\n"
              "  }\n");
    EXPECT_EQ(CG::printStmt(elseR->lastStmt(), 2), "    y = 1.0;\n");
    EXPECT_EQ(CG::printStmt(f->commentS("")), "// \n");
}

TEST_F(Printer, Expressions) {
    CG::NodeFactory& nf = f->nodeFactory();
    CG::Type* int16 = cg_ctx_type(ctx, CG::CG_INT16);
    struct Case {
        Expr* e;
        char const* text;
    };
    Case const cases[] = {
        // a top expression has no parentheses, nested operators have
        {bin(OP::MUL, v(vn), bin(OP::ADD, v(vn), k(1))), "n * (n + 1)"},
        {bin(OP::LOG_AND, bin(OP::LE, v(vn), k(3)), nf.unaryExpr(OP::LOG_NOT, v(vn), nullptr)), "(n <= 3) && !n"},
        {nf.ternaryExpr(OP::CONDITIONAL, v(vn), d(1.0), d(2.0), nullptr), "(n ? 1.0 : 2.0)"},
        {nf.unaryExpr(OP::CAST, v(vn), int16), "cast<int16>(n)"},
        {nf.unaryExpr(OP::COMPLEX_REAL, v(vu), nullptr), "real(u)"},
        {nf.binaryExpr(OP::MATRIX_REF, v(vu), k(0), nullptr), "matrixRef(u, 0)"},
        {nf.unaryExpr(static_cast<OP>(1500), v(vn), nullptr), "op1500(n)"},
        {nf.binaryExpr(OP::ADD, v(vn), nullptr, nullptr), "n + <null>"},
    };
    for (Case const& c : cases) EXPECT_EQ(CG::printExpr(c.e), c.text);
    EXPECT_EQ(CG::printExpr(nullptr), "<null>");
}

TEST_F(Printer, Constants) {
    struct Case {
        int type;
        uint64_t bits;
        char const* text;
    };
    auto i64 = [](int64_t x) { return static_cast<uint64_t>(x); };
    Case const cases[] = {
        {CG::CG_INT32, i64(-7), "-7"},
        {CG::CG_INT32, 0, "0"},
        {CG::CG_INT8, i64(-128), "-128"},
        {CG::CG_INT64, i64(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {CG::CG_UINT8, 0, "0U"},
        {CG::CG_UINT32, 4000000000u, "4000000000U"},
        {CG::CG_UINT64, ~uint64_t(0), "18446744073709551615U"},
        {CG::CG_DOUBLE, bitsOf(0.1), "0.1"},
        {CG::CG_DOUBLE, bitsOf(200.0), "200.0"},
        {CG::CG_SINGLE, bitsOf(-10.0f), "-10.0F"},
        {CG::CG_DOUBLE, bitsOf(3.0), "3.0"},
        {CG::CG_DOUBLE, bitsOf(-2.0), "-2.0"},
        {CG::CG_DOUBLE, bitsOf(0.0), "0.0"},
        {CG::CG_DOUBLE, bitsOf(-0.0), "-0.0"},
        {CG::CG_DOUBLE, bitsOf(123456789.0), "123456789.0"},
        {CG::CG_DOUBLE, bitsOf(1.0 / 3.0), "0.3333333333333333"},
        {CG::CG_DOUBLE, bitsOf(0.1 + 0.2), "0.30000000000000004"},
        {CG::CG_DOUBLE, bitsOf(1e300), "1e+300"},
        {CG::CG_DOUBLE, bitsOf(2.5e-7), "2.5e-07"},
        {CG::CG_SINGLE, bitsOf(1.5f), "1.5F"},
        {CG::CG_SINGLE, bitsOf(2.0f), "2.0F"},
        {CG::CG_SINGLE, bitsOf(-0.25f), "-0.25F"},
        {CG::CG_SINGLE, bitsOf(0.1f), "0.1F"},
        {CG::CG_BOOLEAN, 1, "true"},
        {CG::CG_BOOLEAN, 0, "false"},
        {CG::CG_CHAR, 'a', "'a'"},
        {CG::CG_CHAR, '\n', "'\\x0a'"},
        {CG::CG_CHAR, '\'', "'\\x27'"},
    };
    for (Case const& c : cases) {
        CG::Const* q = constant(c.type, c.bits);
        EXPECT_EQ(CG::printConst(q), c.text) << cg_ctx_type(ctx, c.type)->name() << " bits 0x" << std::hex << c.bits;
        EXPECT_EQ(CG::printExpr(f->constE(q)), c.text);
    }

    // every double prints as text that reads back as the same value
    for (double x : {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-310, 6.02214076e23, 4.35, 1234.5678, -9.875e-5}) {
        std::string s = CG::printConst(constant(CG::CG_DOUBLE, bitsOf(x)));
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), x) << s;
    }

    // a named constant prints as its name
    EXPECT_EQ(CG::printConst(constant(CG::CG_INT32, 4, "LIMIT")), "LIMIT");
    EXPECT_EQ(CG::printConst(nullptr), "<null>");
}

TEST_F(Printer, Types) {
    EXPECT_EQ(CG::printType(cg_ctx_type(ctx, CG::CG_UINT16)), "uint16");
    EXPECT_EQ(CG::printType(cg_ctx_integer_type(ctx, true, 24)), "int24");
    EXPECT_EQ(CG::printType(nullptr), "<no type>");
}

}  // namespace
