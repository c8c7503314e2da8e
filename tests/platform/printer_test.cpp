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

// Copies the object representation with memcpy, because reading a double through an integer
// pointer breaks the aliasing rules. A value conversion would not do either: -0.0 would become
// plain 0, while here its sign bit survives and the constant can print as "-0.0".
uint64_t bitsOf(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// The four bytes go into a uint32_t first and are zero-extended on return, so the pattern sits in
// the low half of the result. For -0.25f that gives 0x00000000BE800000. Copying four bytes
// straight into a uint64_t would leave its other four bytes unset.
uint64_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// function p(int32 n, double u) -> (double y) and a facade on it.
class Printer : public ::testing::Test {
protected:
    // The default member initializers run before this body, so the context and the module scope
    // already exist. Inputs and outputs are added in the order the expected signatures list them,
    // the function is then ended, and the facade is made last on the finished function.
    Printer() {
        fcn = CG::cg_fcn_create_start2(module, "p");
        vn = CG::cg_fcn_create_add_input(fcn, "n", cg_ctx_type(ctx, CG::CG_INT32));
        vu = CG::cg_fcn_create_add_input(fcn, "u", cg_ctx_type(ctx, CG::CG_DOUBLE));
        vy = CG::cg_fcn_create_add_output(fcn, "y", cg_ctx_type(ctx, CG::CG_DOUBLE));
        CG::cg_fcn_create_end(fcn);
        f = new CG::SimpleConstructionFacade(fcn, nullptr, nullptr);
    }
    // The facade goes first because it was built on a function that lives in this context;
    // destroying the context before it would leave the facade holding dead objects while its
    // destructor runs.
    ~Printer() override {
        delete f;
        cg_ctx_destroy(ctx);
    }

    // Takes the value as a raw 64-bit pattern, so one helper serves integers, floating-point
    // values, booleans and characters. A name is interned in the context and makes the constant
    // print as that name; without one, null is passed and the value itself is printed.
    CG::Const* constant(int typeId, uint64_t bits, char const* name = nullptr) {
        return f->constFactory().quasiNumericBits(cg_ctx_type(ctx, typeId), bits,
                                                  name ? ctx->internString(name) : nullptr);
    }
    // The value of a variable: the read of its place.
    Expr* v(CG::Var* var) { return f->derefE(f->varE(var)); }
    Expr* k(int32_t i) { return f->sint32E(i); }
    Expr* d(double x) { return f->constE(constant(CG::CG_DOUBLE, bitsOf(x))); }
    // With no type given the node stays untyped. The plain print is not affected, but the typed
    // print shows such an operator with ":<no type>", so tests of the typed mode pass the result
    // type explicitly.
    Expr* bin(OP op, Expr* a, Expr* b, CG::Type* t = nullptr) { return f->nodeFactory().binaryExpr(op, a, b, t); }
    // The target is the variable's place, from varE, and not the read that v() builds. Passing
    // v(var) would mean a write through the variable's value, which prints with a star, as in "*p
    // = x".
    SeseStmt* assign(CG::Var* var, Expr* e) { return f->exprS(bin(OP::ASSIGN, f->varE(var), e)); }
    Region* block(SeseStmt* s) { return f->basicBlockR(s); }
    // Both overloads insert on the edge into the end of the graph, so whatever is added last also
    // prints last. The order of add() calls in a test is therefore the order of lines in the
    // expected text.
    void add(SeseStmt* s) { f->cfg()->insertStmt(f->cfg()->endEdge(), s); }
    void add(Region* r) { f->cfg()->insertRegion(f->cfg()->endEdge(), r); }

    // Members are initialized in declaration order, and the module scope on the next line is
    // created from this context, so the context has to stay declared first.
    CG_Ctx* ctx = cg_ctx_create();
    CG::Scope* module = ctx->createScope(nullptr);
    CG::Fcn* fcn = nullptr;
    CG::Var* vn = nullptr;
    CG::Var* vu = nullptr;
    CG::Var* vy = nullptr;
    CG::SimpleConstructionFacade* f = nullptr;
};

// Covers the parts of a signature that can be absent. Ending a function with false as the second
// argument marks it as having no body, which prints a semicolon instead of braces. A function
// without outputs prints no arrow at all, not an empty list after it.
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
    // The line break inside the comment text must yield a second line with its own "//" and
    // indentation; otherwise "lines" would stand in the printed body as if it were code.
    add(f->commentS("two\nlines"));
    add(assign(vy, bin(OP::ADD, v(vu), d(1.5))));
    // The second if is handed over directly as the else region and is the sole content there, so
    // it has to print as "else if" on the same level instead of as a nested block.
    add(f->ifR(bin(OP::GT, v(vn), k(0)), block(assign(vy, v(vu))),
               f->ifR(bin(OP::LT, v(vn), k(0)),
                      block(assign(vy, f->nodeFactory().unaryExpr(OP::NEGATE, v(vu), nullptr))),
                      block(assign(vy, d(0.0))))));
    add(f->whileR(bin(OP::NE, v(vn), k(0)), block(assign(vn, bin(OP::MINUS, v(vn), k(1))))));
    // Labels and bodies are parallel arrays: labels[0] is 1 and belongs to bodies[0], labels[1] is
    // 2 and belongs to bodies[1]. The count given to switchR covers both arrays.
    Expr* labels[] = {k(1), k(2)};
    Region* two = block(f->commentS("two"));
    // The second case body is made of two joined blocks, a comment and an assignment. Both must
    // print under "case 2:" with a single break after them.
    two->concatRegion(block(assign(vy, d(2.0))));
    Region* bodies[] = {block(assign(vy, d(1.0))), two};
    // The default body is passed separately from the labelled ones. It prints last and without a
    // break, whereas each labelled case ends with one.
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
    // This named constant is created by a factory on the function's own scope, so it is found
    // among the function's declarations. Nothing in the body uses K, which shows that declarations
    // come from the scope and not from the statements.
    CG::ConstFactory(ctx, fcn->fcnScope()).quasiNumericBits(cg_ctx_type(ctx, CG::CG_INT16), 3, ctx->internString("K"));
    // A bare read of acc gives the body one statement, so the check below can also see that the
    // declarations come before the first statement.
    fcn->cfg()->insertStmt(fcn->cfg()->endEdge(), f->exprS(v(acc)));
    std::string plain = CG::printFcn(fcn);
    std::string declared = CG::printFcn(fcn, true);
    EXPECT_EQ(plain.find("int32 acc;"), std::string::npos);
    // The pattern runs from the opening brace to the closing one, which fixes the order as well:
    // variables, then constants, then statements. The whole printed text is streamed so that a
    // failure shows what was there instead.
    EXPECT_NE(declared.find("{\n  int32 acc;\n  const int16 K = 3;\n  acc;\n}"), std::string::npos) << declared;
}

TEST_F(Printer, ElseIsElseIfOnlyWhenItHoldsALoneIf) {
    // else { if (...) {...} y = 1.0; } is not an else-if
    Region* elseR = f->ifR(bin(OP::LT, v(vn), k(0)), block(assign(vy, d(2.0))), nullptr);
    // The joined assignment makes the else region hold two things. If the printer still wrote
    // "else if" here, the assignment of 1.0 would have no place to go, since it has to run whether
    // or not n < 0 holds.
    elseR->concatRegion(block(assign(vy, d(1.0))));
    Region* nested = f->ifR(bin(OP::GT, v(vn), k(0)), block(assign(vy, v(vu))), elseR);
    // a while nested in a switch case without default
    Expr* label = k(7);
    Region* body = f->whileR(v(vn), block(f->commentS("loop")));
    // The addresses of single variables serve as arrays of length one. A null default region
    // leaves out the "default:" line, and the one labelled case keeps its break although it is the
    // last.
    Region* sw = f->switchR(v(vn), &label, &body, 1, nullptr);
    // The if is appended to the switch region, so printing that one region must walk on to what
    // follows it and give both.
    sw->concatRegion(nested);

    // The second argument is the indentation level, at two spaces a level: level 1 starts the
    // switch with two spaces, and the statement print at level 2 below starts with four.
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
    // An empty comment still gives one line, with the space after the slashes kept. With no level
    // given, the text starts at the left edge.
    EXPECT_EQ(CG::printStmt(f->commentS("")), "// \n");
}

TEST_F(Printer, Expressions) {
    CG::NodeFactory& nf = f->nodeFactory();
    CG::Type* int16 = cg_ctx_type(ctx, CG::CG_INT16);
    struct Case {
        Expr* e;
        char const* text;
    };
    // The conditional brings its own parentheses even at the top, unlike binary operators.
    // Operators without a symbol print as a call, and an operator number without a name, such as
    // 1500, falls back to "op1500". A missing operand prints as "<null>", so a half-built tree can
    // still be dumped.
    Case const cases[] = {
        // a top expression has no parentheses, nested operators have
        {bin(OP::MUL, v(vn), bin(OP::ADD, v(vn), k(1))), "n * (n + 1)"},
        {bin(OP::LOG_AND, bin(OP::LE, v(vn), k(3)), nf.unaryExpr(OP::LOG_NOT, v(vn), nullptr)), "(n <= 3) && !n"},
        {nf.ternaryExpr(OP::CONDITIONAL, v(vn), d(1.0), d(2.0), nullptr), "(n ? 1.0 : 2.0)"},
        {nf.unaryExpr(OP::CAST, v(vn), int16), "cast<int16>(n)"},
        {nf.unaryExpr(OP::COMPLEX_REAL, v(vu), nullptr), "real(u)"},
        {nf.binaryExpr(OP::MATRIX_REF, f->varE(vu), k(0), nullptr), "matrixRef(u, 0)"},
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
    // Sign-extends to 64 bits, so -7 becomes 0xFFFFFFFFFFFFFFF9 whatever the width of the
    // constant's type. The int8 and int32 rows thus check that the printer reads such a pattern as
    // a negative number of that type.
    auto i64 = [](int64_t x) { return static_cast<uint64_t>(x); };
    // The suffix tells the types apart: U for unsigned, F for single, none for double. Whole
    // floating-point values keep ".0" so that they do not read as integers, and zeros before the
    // point must survive, as in 200.0. The newline and the quote print as hex escapes, since
    // either would break a character literal.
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
        // Each constant is printed directly and again wrapped in a constant expression; both
        // routes must give the same text.
        CG::Const* q = constant(c.type, c.bits);
        EXPECT_EQ(CG::printConst(q), c.text) << cg_ctx_type(ctx, c.type)->name() << " bits 0x" << std::hex << c.bits;
        EXPECT_EQ(CG::printExpr(f->constE(q)), c.text);
    }

    // every double prints as text that reads back as the same value
    for (double x : {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-310, 6.02214076e23, 4.35, 1234.5678, -9.875e-5}) {
        // 1e-310 lies below the smallest normal double, about 2.2e-308, so the loop covers
        // subnormal values too. The comparison after it is exact on purpose: a tolerance would
        // hide a lost last digit.
        std::string s = CG::printConst(constant(CG::CG_DOUBLE, bitsOf(x)));
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), x) << s;
    }

    // a named constant prints as its name
    EXPECT_EQ(CG::printConst(constant(CG::CG_INT32, 4, "LIMIT")), "LIMIT");
    EXPECT_EQ(CG::printConst(nullptr), "<null>");
}

// The typed mode: every expression with its compact type after it, every
// operator with the math modes it carries.
TEST_F(Printer, TypedExpressions) {
    CG::NodeFactory& nf = f->nodeFactory();
    CG::TypeFactory tf(ctx);
    CG::SymbolicSizeFactory sf(ctx);
    CG::Type* dbl = tf.doubleType();
    CG::Type* int32 = cg_ctx_type(ctx, CG::CG_INT32);
    CG::Type* int16 = cg_ctx_type(ctx, CG::CG_INT16);
    // Sign flag 1, 32 bits and exponent -30 give the type that prints as sfix32_En30. One step is
    // 2^-30, so the range runs from -2 to just under 2.
    fxpDataTypeProp const q30 = {FXP_DT_FIXED, 1, 32, -30, 1.0, 0.0};
    CG::Type* sfix32 = cg_type_fixed_point_create_from_dtprop(ctx, nullptr, nullptr, &q30);
    CG::Size64 const oneByFour[] = {CG::Size64(1), CG::Size64(4)};
    CG::Size64 const bounded[] = {CG::Size64(10), CG::Size64(3)};
    CG::Size64 const unbounded[] = {CG::Size64::unknown(), CG::Size64(3)};
    CG::Size64 const twoByThree[] = {CG::Size64(2), CG::Size64(3)};
    // These flags pair up with the size arrays by index. With firstDynamic just the leading
    // dimension varies, so {10, 3} prints as "<=10x3" and an unknown first size as "?x3".
    bool const firstDynamic[] = {true, false};
    // A type built as dynamic but with no varying dimension has the same sizes as a static one. It
    // prints with the word "dynamic" added, so the two can be told apart.
    bool const noneDynamic[] = {false, false};
    CG::SymbolicSize* nByThree[] = {sf.idSize("N"), sf.size64(3)};
    auto var = [&](char const* name, CG::Type* t) { return v(f->localV(name, t)); };
    // Changes the given node in place and returns the same pointer, so it can wrap an operator
    // right inside the table. The modes are replaced as a whole, not merged with earlier ones.
    auto withModes = [](Expr* e, CG::OverflowMode o, int32_t rounding, bool breakOnOverflow = false,
                        bool breakOnPrecisionLoss = false) {
        CG::MathModes m;
        m.overflow = o;
        m.rounding = rounding;
        m.breakOnOverflow = breakOnOverflow;
        m.breakOnPrecisionLoss = breakOnPrecisionLoss;
        e->setMathModes(m);
        return e;
    };
    CG::Var* m = f->localV("m", tf.colMajorMatrixType(int16, oneByFour, 2, nullptr));
    CG::Var* accVar = f->localV("acc", sfix32);
    // Each call builds a new read of the one variable, so expressions such as acc + acc get two
    // operand nodes and do not share one.
    auto acc = [&] { return v(accVar); };
    Expr* indices[] = {k(0), k(3)};
    // Must come before the cast below, which takes the modes the facade holds when castE runs.
    // Operators built through the node factory do not pick them up: the table's plain
    // multiplication is made after this call and still prints without braces.
    f->setMathModes(CG::MathModes{CG::OverflowMode::Saturate, FXP_ROUND_NEAR, false, false});
    Expr* cast = f->castE(var("wide", sfix32), int16);
    // Kept in a variable because it is printed twice: with its modes in the typed loop, and as
    // bare "acc * 3" in the plain mode.
    Expr* saturating = withModes(bin(OP::MUL, acc(), k(3), sfix32), CG::OverflowMode::Saturate, FXP_ROUND_FLOOR);

    struct Case {
        Expr* e;
        char const* text;
    };
    // Overflow mode None prints as wrap, just as Wrap does. A rounding number without a name, here
    // 9, prints as "rounding9", and the two break flags appear only when set.
    Case const cases[] = {
        // scalars, and operators without modes
        {v(vn), "n:int32"},
        {k(3), "3:int32"},
        {bin(OP::MUL, v(vn), bin(OP::ADD, v(vn), k(1), int32), int32), "(n:int32 * (n:int32 + 1:int32):int32):int32"},
        {nf.unaryExpr(OP::NEGATE, v(vu), dbl), "(-u:double):double"},
        {nf.ternaryExpr(OP::CONDITIONAL, v(vn), d(1.0), d(2.0), dbl), "(n:int32 ? 1.0:double : 2.0:double):double"},
        // an operator the type checker has not seen yet
        {bin(OP::ADD, v(vn), k(1)), "(n:int32 + 1:int32):<no type>"},
        // matrices: static, dynamic with and without a bound, symbolic
        {v(m), "m:int16[1x4]"},
        {nf.matrixValExpr(v(m), indices, 2, int16), "matrixVal(m:int16[1x4], 0:int32, 3:int32):int16"},
        {var("b", tf.dynamicMatrixType(dbl, bounded, firstDynamic, 2, true, nullptr)), "b:double[<=10x3]"},
        {var("o", tf.dynamicMatrixType(dbl, unbounded, firstDynamic, 2, true, nullptr)), "o:double[?x3]"},
        {var("s", tf.customStaticMatrixType(dbl, nByThree, 2, true, nullptr, false, false)), "s:double[Nx3]"},
        {var("sd", tf.customDynamicMatrixType(dbl, nByThree, firstDynamic, 2, true, nullptr, false, false)),
         "sd:double[<=Nx3]"},
        {var("r", tf.matrixType(dbl, twoByThree, 2, false, nullptr)), "r:double[2x3 row-major]"},
        {var("fd", tf.dynamicMatrixType(dbl, twoByThree, noneDynamic, 2, true, nullptr)), "fd:double[2x3 dynamic]"},
        // math modes, overflow first; the mode without saturation is wrap
        {saturating, "(acc:sfix32_En30 *{sat,floor} 3:int32):sfix32_En30"},
        {withModes(bin(OP::ADD, acc(), acc(), sfix32), CG::OverflowMode::Wrap, FXP_ROUND_ZERO),
         "(acc:sfix32_En30 +{wrap,zero} acc:sfix32_En30):sfix32_En30"},
        {withModes(nf.unaryExpr(OP::NEGATE, acc(), sfix32), CG::OverflowMode::None, FXP_ROUND_CONVERGENT),
         "(-{wrap,conv}acc:sfix32_En30):sfix32_En30"},
        {withModes(bin(OP::MINUS, acc(), acc(), sfix32), CG::OverflowMode::Saturate, 9, true, true),
         "(acc:sfix32_En30 -{sat,rounding9,break-on-overflow,break-on-precision-loss} acc:sfix32_En30):sfix32_En30"},
        // a cast: the facade's modes, its target type once, after it
        {cast, "cast{sat,near}(wide:sfix32_En30):int16"},
    };
    for (Case const& c : cases) EXPECT_EQ(CG::printExpr(c.e, CG::PrintMode::Typed), c.text);
    // the plain mode is untouched by types and modes
    EXPECT_EQ(CG::printExpr(cast), "cast<int16>(wide)");
    EXPECT_EQ(CG::printExpr(saturating), "acc * 3");
    // The two modes differ on an unknown bound: the plain print writes "<=?" and the typed one
    // just "?".
    EXPECT_EQ(CG::printType(tf.dynamicMatrixType(dbl, unbounded, firstDynamic, 2, true, nullptr)), "double[<=?x3]");
    EXPECT_EQ(CG::printType(tf.dynamicMatrixType(dbl, unbounded, firstDynamic, 2, true, nullptr), CG::PrintMode::Typed),
              "double[?x3]");
    EXPECT_EQ(CG::printExpr(nullptr, CG::PrintMode::Typed), "<null>");
}

// Statements in the typed mode: an assignment statement has no type of its
// own, a place shows the type it holds, a field of a variable reads as one
// designation; the signature and declarations use the compact types.
TEST_F(Printer, TypedFunction) {
    CG::TypeFactory tf(ctx);
    CG::StructTypeBuilder b = tf.structTypeBuilder();
    b.addField("last", tf.doubleType());
    b.addField("count", cg_ctx_type(ctx, CG::CG_INT32));
    CG::StructType* state = b.create("State");
    // One unknown size and one true flag, passed by address with a count of 1, describe a vector
    // of unbounded length, "double[?]" in the typed print.
    CG::Size64 const unbounded = CG::Size64::unknown();
    bool const dynamic = true;
    CG::Fcn* g = CG::cg_fcn_create_start2(module, "g");
    CG::Var* vx =
        CG::cg_fcn_create_add_input(g, "x", tf.dynamicMatrixType(tf.doubleType(), &unbounded, &dynamic, 1, true, nullptr));
    CG::Var* vs = CG::cg_fcn_create_add_output(g, "s", state);
    CG::cg_fcn_create_end(g);
    // A second facade is needed because the fixture's f is tied to the function p; locals and
    // nodes for g have to be made through this one.
    CG::SimpleConstructionFacade h(g, nullptr, nullptr);
    CG::Var* vi = h.localV("i", cg_ctx_type(ctx, CG::CG_INT32));
    CG::String* last = ctx->internString("last");
    CG::Type* toLast = ctx->pointerType(tf.doubleType(), nullptr, nullptr);
    // Builds a new reference to s.last on each call. Its type is a pointer to the field's type,
    // yet it prints as "s.last:double", since a place shows what it holds.
    auto field = [&] { return h.nodeFactory().structMemberReferenceExpr(h.varE(vs), last, toLast); };
    auto read = [&](CG::Var* x) { return h.derefE(h.varE(x)); };
    Expr* index[] = {read(vi)};
    auto add = [&](Expr* e) { g->cfg()->insertStmt(g->cfg()->endEdge(), h.exprS(e)); };
    // s.last = x(i); i = s.last
    add(h.assignE(field(), h.nodeFactory().matrixValExpr(read(vx), index, 1, tf.doubleType())));
    // The field reference is a place, so it is dereferenced to be read, and that read prints with
    // no star. This facade's modes are left alone, hence the default "wrap,simplest" in the typed
    // text.
    add(h.assignE(h.varE(vi), h.castE(h.derefE(field()), cg_ctx_type(ctx, CG::CG_INT32))));
    // i = (i ? s : s).count: a structure that is no designation has its own type
    CG::NodeFactory& nf = h.nodeFactory();
    // The conditional yields a structure value and not a place, so the field is taken with the
    // member value node. A member reference needs something that can be pointed to.
    Expr* either = nf.ternaryExpr(OP::CONDITIONAL, read(vi), read(vs), read(vs), state);
    CG::String* count = ctx->internString("count");
    add(h.assignE(h.varE(vi), nf.structMemberValueExpr(either, count, cg_ctx_type(ctx, CG::CG_INT32))));
    Expr* label = h.sint32E(2);
    Region* body = h.basicBlockR(h.commentS("two"));
    g->cfg()->insertRegion(g->cfg()->endEdge(), h.switchR(read(vi), &label, &body, 1, nullptr));

    EXPECT_EQ(CG::printFcn(g, true, CG::PrintMode::Typed),
              "function g(double[?] x) -> (State s)\n"
              "{\n"
              "  int32 i;\n"
              "  s.last:double = matrixVal(x:double[?], i:int32):double;\n"
              "  i:int32 = cast{wrap,simplest}(s.last:double):int32;\n"
              "  i:int32 = ((i:int32 ? s:State : s:State):State).count:int32;\n"
              "  switch (i:int32) {\n"
              "  case 2:int32:\n"
              "    // two\n"
              "    break;\n"
              "  }\n"
              "}\n");
    // The same function is printed again without the typed mode. Apart from types and modes, the
    // one change is the parameter's bound, "<=?" in place of "?".
    EXPECT_EQ(CG::printFcn(g, true),
              "function g(double[<=?] x) -> (State s)\n"
              "{\n"
              "  int32 i;\n"
              "  s.last = matrixVal(x, i);\n"
              "  i = cast<int32>(s.last);\n"
              "  i = (i ? s : s).count;\n"
              "  switch (i) {\n"
              "  case 2:\n"
              "    // two\n"
              "    break;\n"
              "  }\n"
              "}\n");
}

// A node's role is read from its kind and position, not from its type: a
// variable node is the variable's place (of a pointer to its type), a read
// is its dereference.  Retyping the variable nodes as size propagation
// does leaves both prints as they are, and the plain print looks at no
// variable node's type at all.
TEST_F(Printer, PlacesAndReadsPrintByTheirRoleNotTheirType) {
    CG::TypeFactory tf(ctx);
    CG::NodeFactory& nf = f->nodeFactory();
    CG::Type* dbl = tf.doubleType();
    CG::Type* int32 = cg_ctx_type(ctx, CG::CG_INT32);
    CG::StructTypeBuilder b = tf.structTypeBuilder();
    b.addField("last", dbl);
    b.addField("count", int32);
    CG::StructType* state = b.create("State");
    CG::Size64 const twoByThree[] = {CG::Size64(2), CG::Size64(3)};
    CG::Var* vx = f->localV("x", dbl);
    CG::Var* vp = f->localV("p", f->pointerT(dbl));
    CG::Var* vs = f->localV("s", state);
    CG::Var* vsp = f->localV("sp", f->pointerT(state));
    CG::Var* vm = f->localV("m", tf.colMajorMatrixType(dbl, twoByThree, 2, nullptr));
    CG::String* last = ctx->internString("last");
    CG::String* count = ctx->internString("count");
    auto place = [&](CG::Var* x) { return f->varE(x); };
    auto write = [&](Expr* target, Expr* value) { add(f->exprS(f->assignE(target, value))); };

    write(place(vy), bin(OP::ADD, v(vu), d(1.5), dbl));
    // a pointer followed, read and written
    write(place(vx), f->derefE(v(vp)));
    // Using the read of p as the target stores through the pointer, so this prints "*p = x" and
    // leaves p itself alone.
    write(v(vp), v(vx));
    // fields of a structure place and of a structure behind an address
    write(nf.structMemberReferenceExpr(place(vs), last, f->pointerT(dbl)), v(vu));
    // The base decides the notation: the value of sp is an address and gives "sp->count", while
    // the place of s gives "s.last". The right-hand side reads the field from the value of s and
    // still prints with a dot.
    write(nf.structMemberReferenceExpr(v(vsp), count, f->pointerT(int32)),
          nf.structMemberValueExpr(v(vs), count, int32));
    write(place(vn), f->derefE(nf.structMemberReferenceExpr(v(vsp), count, f->pointerT(int32))));
    // an element and the dimensions of a matrix place
    Expr* index[] = {v(vn), k(1)};
    write(nf.matrixRefExpr(place(vm), index, 2, f->pointerT(dbl)), v(vx));
    // Both dimension nodes are made without a type and then given what the type checker expects of
    // them. For the 2x3 matrix that is int32[2], one entry for each dimension; without this step
    // they would have no type to show.
    Expr* dims = nf.matrixDimsRefExpr(place(vm), nullptr);
    Expr* sizes = nf.matrixDimsValExpr(v(vm), nullptr);
    dims->setType(f->typeChecker()->expectedType(dims));
    sizes->setType(f->typeChecker()->expectedType(sizes));
    write(dims, sizes);
    // a variable node as it stands: the place itself
    add(f->exprS(place(vx)));

    std::string const plain =
        "function p(int32 n, double u) -> (double y)\n"
        "{\n"
        "  double x;\n"
        "  double* p;\n"
        "  State s;\n"
        "  State* sp;\n"
        "  double[2x3] m;\n"
        "  y = u + 1.5;\n"
        "  x = *p;\n"
        "  *p = x;\n"
        "  s.last = u;\n"
        "  sp->count = s.count;\n"
        "  n = sp->count;\n"
        "  matrixRef(m, n, 1) = x;\n"
        "  matrixDimsRef(m) = matrixDims(m);\n"
        "  x;\n"
        "}\n";
    std::string const typed =
        "function p(int32 n, double u) -> (double y)\n"
        "{\n"
        "  double x;\n"
        "  double* p;\n"
        "  State s;\n"
        "  State* sp;\n"
        "  double[2x3] m;\n"
        "  y:double = (u:double + 1.5:double):double;\n"
        "  x:double = (*p:double*):double;\n"
        "  *(p:double*) = x:double;\n"
        "  s.last:double = u:double;\n"
        "  sp->count:int32 = s.count:int32;\n"
        "  n:int32 = sp->count:int32;\n"
        "  matrixRef(m:double[2x3]*, n:int32, 1:int32):double = x:double;\n"
        "  matrixDimsRef(m:double[2x3]*):int32[2] = matrixDims(m:double[2x3]):int32[2];\n"
        "  x:double*;\n"
        "}\n";
    EXPECT_EQ(CG::printFcn(fcn, true), plain);
    EXPECT_EQ(CG::printFcn(fcn, true, CG::PrintMode::Typed), typed);

    // variable nodes are made as the pass types them
    std::vector<CG::VarExpr*> vars;
    for (CG::Node* n : fcn->cfg()->nodes())
        if (auto* x = CG::VarExpr::cast(n)) vars.push_back(x);
    // The body holds 18 variable nodes, by statement: 2 for y = u + 1.5, 2 in each of the next
    // five, 3 for the matrixRef line, 2 for the dimensions and 1 for the lone x. The assertion
    // stops the test if any were missed, since the retyping below would then prove little.
    ASSERT_EQ(vars.size(), 18u);
    for (CG::VarExpr* x : vars) {
        // Compares type pointers, so it relies on pointerT returning the same object each time it
        // is asked for the same pointee.
        EXPECT_EQ(x->type(), f->pointerT(x->var()->type())) << cg_string_toascii(x->var()->name());
        x->setType(f->pointerT(x->var()->type()));
    }
    EXPECT_EQ(CG::printFcn(fcn, true), plain);
    EXPECT_EQ(CG::printFcn(fcn, true, CG::PrintMode::Typed), typed);
    // the plain print reads no variable node's type: neither the variable's
    // own type nor none at all changes it
    for (CG::Type* (*retype)(CG::VarExpr*) : {+[](CG::VarExpr* x) { return x->var()->type(); },
                                              +[](CG::VarExpr*) { return static_cast<CG::Type*>(nullptr); }}) {
        // The unary plus turns each lambda into a plain function pointer, so both fit one list.
        // Only the plain print is checked here, because the typed one may show these types. The
        // nodes are left without types afterwards, so this loop has to stay last.
        for (CG::VarExpr* x : vars) x->setType(retype(x));
        EXPECT_EQ(CG::printFcn(fcn, true), plain);
    }
}

// What size propagation inserts, in the typed print: the operations with
// their operands, the shapes they make in their types.
TEST_F(Printer, TypedRewritesOfSizePropagation) {
    CG::TypeFactory tf(ctx);
    CG::NodeFactory& nf = f->nodeFactory();
    CG::Type* dbl = tf.doubleType();
    CG::Type* int8 = cg_ctx_type(ctx, CG::CG_INT8);
    CG::Type* int32 = cg_ctx_type(ctx, CG::CG_INT32);
    CG::Type* boolean = cg_ctx_type(ctx, CG::CG_BOOLEAN);
    // Builds a static column-major matrix type from a list of sizes, so shape(dbl, {2, 3}) prints
    // as "double[2x3]". The size array is a local that ends with the call.
    auto shape = [&](CG::Type* e, std::vector<int64_t> const& sizes) {
        std::vector<CG::Size64> s;
        for (int64_t x : sizes) s.push_back(CG::Size64(x));
        return tf.colMajorMatrixType(e, s.data(), static_cast<unsigned>(s.size()), nullptr);
    };
    CG::Size64 const eight(8);
    bool const dynamic = true;
    CG::Type* upTo8 = tf.dynamicMatrixType(int8, &eight, &dynamic, 1, true, nullptr);
    CG::Var* vb = f->localV("b", shape(dbl, {6}));
    // Two entries, one for each dimension of the 2x3 result. The six elements of b match it, since
    // 2 * 3 = 6.
    CG::Var* vsz = f->localV("sz", shape(int32, {2}));
    CG::Var* vv = f->localV("v", int8);
    CG::Var* vw = f->localV("w", shape(int8, {3}));
    Expr* zero = f->constE(f->constFactory().quasiNumericBits(int8, 0));
    // The place counterpart of reshape: it takes the place of b instead of its value and has a
    // pointer to the reshaped type. Unlike a variable or a field, it prints with a star when read
    // or assigned through. Each use in the table gets its own node.
    auto reshapedPlace = [&] { return bin(OP::RESHAPE_REF, f->varE(vb), v(vsz), f->pointerT(shape(dbl, {2, 3}))); };

    struct Case {
        Expr* e;
        char const* typed;
        char const* plain;
    };
    Case const cases[] = {
        {bin(OP::RESHAPE, v(vb), v(vsz), shape(dbl, {2, 3})), "reshape(b:double[6], sz:int32[2]):double[2x3]",
         "reshape(b, sz)"},
        {reshapedPlace(), "reshapeRef(b:double[6]*, sz:int32[2]):double[2x3]*", "reshapeRef(b, sz)"},
        {f->derefE(reshapedPlace()), "(*reshapeRef(b:double[6]*, sz:int32[2]):double[2x3]*):double[2x3]",
         "*reshapeRef(b, sz)"},
        {f->assignE(reshapedPlace(), nf.unaryExpr(OP::MATRIX_EXPAND, v(vv), shape(dbl, {2, 3}))),
         "*(reshapeRef(b:double[6]*, sz:int32[2]):double[2x3]*) = matrixExpand(v:int8):double[2x3]",
         "*reshapeRef(b, sz) = matrixExpand(v)"},
        {nf.matrixExpandExpr(v(vv), k(5), upTo8), "matrixFill(v:int8, 5:int32):int8[<=8]", "matrixFill(v, 5)"},
        {f->complexE(v(vv), zero, f->complexT(CG::ScalarType::cast(int8))), "complex(v:int8, 0:int8):complex<int8>",
         "complex(v, 0)"},
        {f->castE(v(vw), shape(boolean, {3})), "cast{wrap,simplest}(w:int8[3]):boolean[3]", "cast<boolean[3]>(w)"},
        {f->fxpReInterpretE(v(vv), cg_ctx_type(ctx, CG::CG_UINT8)), "reinterpretCast(v:int8):uint8",
         "reinterpretCast<uint8>(v)"},
    };
    for (Case const& c : cases) {
        // The typed text shows a cast's target type after the operand, so "reinterpretCast" has no
        // angle brackets there, while the plain text has to name the type inside them.
        EXPECT_EQ(CG::printExpr(c.e, CG::PrintMode::Typed), c.typed);
        EXPECT_EQ(CG::printExpr(c.e), c.plain);
    }
}

// Symbolic sizes read as in code, in types and as size nodes, in both modes.
TEST_F(Printer, SymbolicSizesPrintAsTheirSymbolOrExpression) {
    CG::TypeFactory tf(ctx);
    CG::SymbolicSizeFactory sf(ctx);
    CG::Type* dbl = tf.doubleType();
    CG::SymbolicSize* n = sf.idSize("N");
    CG::SymbolicSize* m = sf.idSize("M");
    CG::SymbolicSize* two = sf.size64(2);
    CG::SymbolicSize* one = sf.size64(1);
    CG::SymbolicSize* nPlus2 = sf.addSize(n, two, false);
    struct Case {
        CG::SymbolicSize* size;
        char const* text;
    };
    // Sums and products group from the left, so (N+2)+M needs no parentheses but N+(2+M) keeps its
    // own. Elsewhere dropping them would change the value: for N=10 and M=4, N-(M-1) is 7 but
    // N-M-1 is 5. With integer division, N=2 and M=3 make N*(M/2) 2 but N*M/2 3.
    Case const sizes[] = {
        {n, "N"},
        {nPlus2, "N+2"},
        {sf.multiplySize(two, n, false), "2*N"},
        {sf.multiplySize(nPlus2, m, false), "(N+2)*M"},
        {sf.minusSize(n, sf.minusSize(m, one, false), false), "N-(M-1)"},
        {sf.addSize(nPlus2, m, false), "N+2+M"},
        {sf.addSize(n, sf.addSize(two, m, false), false), "N+(2+M)"},
        {sf.divisionSize(sf.multiplySize(n, m, false), two, false), "N*M/2"},
        {sf.multiplySize(n, sf.divisionSize(m, two, false), false), "N*(M/2)"},
    };
    for (Case const& c : sizes) {
        // Adds the expected text to any failure message below, which tells the rows of the table
        // apart.
        SCOPED_TRACE(c.text);
        // The address of the single size serves as an array of one dimension. Standing alone
        // between the brackets, a compound size needs no parentheses around it.
        EXPECT_EQ(CG::printType(tf.customStaticMatrixType(dbl, &c.size, 1, true, nullptr, false, false),
                                CG::PrintMode::Typed),
                  std::string("double[") + c.text + "]");
        // as a size node of the index type, and as the expression of sums
        // and products the factory builds of a compound size
        Expr* e = f->nodeFactory().symbolicSizeExpr(c.size);
        // Just the bare symbol stays a size node that can be compared with the size's own text. A
        // compound size becomes ordinary operators, printed with spaces, so 2*N reads "2 * N" in
        // the check after the loop.
        if (c.size == n) {
            EXPECT_EQ(CG::printExpr(e), "N");
            EXPECT_EQ(CG::printExpr(e, CG::PrintMode::Typed), "N:int32");
        }
    }
    EXPECT_EQ(CG::printExpr(f->nodeFactory().symbolicSizeExpr(sf.multiplySize(two, n, false))), "2 * N");

    // among several dimensions a compound one stands in parentheses; an
    // upper bound the same
    CG::SymbolicSize* dims[] = {nPlus2, sf.size64(3)};
    EXPECT_EQ(CG::printType(tf.customStaticMatrixType(dbl, dims, 2, true, nullptr, false, false), CG::PrintMode::Typed),
              "double[(N+2)x3]");
    bool const firstDynamic[] = {true, false};
    EXPECT_EQ(CG::printType(tf.customDynamicMatrixType(dbl, dims, firstDynamic, 2, true, nullptr, false, false),
                            CG::PrintMode::Typed),
              "double[<=(N+2)x3]");
    // With a count of 1, only the first flag and the one size are read. The upper bound stands
    // alone again, so the parentheses go away.
    EXPECT_EQ(CG::printType(tf.customDynamicMatrixType(dbl, &nPlus2, firstDynamic, 1, true, nullptr, false, false),
                            CG::PrintMode::Typed),
              "double[<=N+2]");
}

TEST_F(Printer, Types) {
    EXPECT_EQ(CG::printType(cg_ctx_type(ctx, CG::CG_UINT16)), "uint16");
    // A 24-bit width has no constant of its own among those used here, so the type is requested by
    // sign flag and width, and its name is formed from both.
    EXPECT_EQ(CG::printType(cg_ctx_integer_type(ctx, true, 24)), "int24");
    EXPECT_EQ(CG::printType(nullptr), "<no type>");
}

}  // namespace
