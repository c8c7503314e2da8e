// Block operations of the code constructor and the if, while, counted-loop
// and switch structures they push: the regions they build, seen through the
// printed function, the pending if tag, every refusal and its message, and
// the C entries.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kiv/constant_impl.hpp"
#include "kiv/error_reporting.hpp"
#include "kiv/kiv_control_structure.hpp"
#include "kiv/operators.hpp"
#include "kiv_api/value_fixture.hpp"
#include "platform/cg_tags.hpp"
#include "support/category_tag.hpp"
#include "ublk/ublk.h"

namespace {

using valuetest::Failure;
using valuetest::failureOf;
using KIV::Ublk_Constant_Impl;
using KIV::Ublk_Type_Impl;
using KIV::Ublk_Value_Impl;
using testhost::CategoryTag;

// The default file for expectFailure, since most refusals checked here come from the control
// structures.
std::string const kStructureSrc = "kiv_api\\kiv_control_structure";
// Expected where the code constructor itself refuses: the do-while calls, and a construction that
// ends with a structure still open.
std::string const kCodeCtorSrc = "kiv_api\\codeconstructor_impl";

// One text serves single statements, whole regions and a nested block that tries to end inside a
// switch without a case. The double space between its sentences is part of the comparison.
std::string const kSwitchWithoutCase =
    "You have attempted to add a statement to a 'switch' block without first creating at least one case within "
    "the switch.  You must call cgCase or cgDefault before adding statements to a switch.";

// A fresh function f(double u1, int32 u2) -> (double y1) with a host code
// constructor on it, under the host's code-generation context.  What it
// built must propagate.
class Block {
public:
    // The context is activated for the whole life of the object, so types and locals can be made
    // both inside and outside build.
    Block() : fContext(&host.context()) {}
    // This body runs before the members are destroyed, so the propagation check still has the
    // host, the code constructor and the active context.
    ~Block() { host.expectPropagates(); }
    // cc and fContext are built from this object's own host, so a member-wise copy would not be an
    // independent block.
    Block(Block const&) = delete;
    Block& operator=(Block const&) = delete;

    // Runs steps as the construction of f, then returns the printed body,
    // without the function's frame.
    std::string build(std::function<void()> const& steps) {
        // The steps run while the function is under construction, which is what lets them append
        // statements. An exception they let through, or one from the closing checks, leaves build
        // without any text being returned.
        cc.constructFcn(host.fcn(), [&] {
            steps();
            return 1;
        });
        std::string text = host.print();
        std::string const head = "function f(double u1, int32 u2) -> (double y1)\n{\n";
        // An unexpected frame is returned whole with a marker in front, so the caller's comparison
        // fails and shows it. The length test also keeps the unsigned subtraction below from
        // wrapping.
        if (text.compare(0, head.size(), head) != 0 || text.size() < head.size() + 2) return "<frame>" + text;
        // The last two characters are the closing brace and its newline. What remains keeps its
        // two-space indentation, which is why the expected bodies start with two spaces.
        return text.substr(head.size(), text.size() - head.size() - 2);
    }

    CG::FixptConstructionFacade* f() const { return host.facade(); }
    Ublk_Value_Impl u1() { return cc.input(0); }  // double
    Ublk_Value_Impl u2() { return cc.input(1); }  // int32
    Ublk_Type_Impl type(int id) const { return Ublk_Type_Impl(cg_ctx_type(host.ctx(), id)); }
    Ublk_Type_Impl matrix(int id, unsigned rows, unsigned cols) const {
        return KIV::matrixOf(type(id), rows, cols, FIXED_DIMS_MODE);
    }
    // A value reading a new local; to be called while cc constructs.
    Ublk_Value_Impl local(char const* name, Ublk_Type_Impl const& t) const {
        // Builds the read in three steps: a new variable, an expression for it, then a dereference
        // of that expression. The local adds no statement, so it never shows in the printed body.
        return Ublk_Value_Impl(f()->derefE(f()->varE(f()->localV(name, t.getType()))));
    }
    // A comment serves as the simplest visible statement: its place in the printed text tells
    // which region was open when it was appended.
    void stmt(char const* text) { cc.comment(text); }
    // A reference to a new local.
    KIV::Ublk_Reference_Impl ref(char const* name, Ublk_Type_Impl const& t) {
        // Unlike local, this gives something that can be assigned to, as a loop variable must be.
        // It is tied to cc, where its assignments are appended.
        return KIV::Ublk_Reference_Impl(f()->localV(name, t.getType()), &cc);
    }
    KIV::Ublk_Reference_Impl var(char const* name, int id) { return ref(name, type(id)); }

    // The graph begins with a start statement of its own, so the first built statement is the
    // target of that statement's out edge.
    CG::SeseStmt* firstStmt() const { return host.fcn()->cfg()->startStmt()->outEdge()->dst(); }
    // Reads the registry of this block's own context, so handlers registered through another Block
    // are not found here.
    CG::TagHandlerForBrenvik* tagHandler() const {
        return CG::TagHandlerForBrenvik::cast(cg_ctx_handler_registry(host.ctx())->handler(11));
    }

    testhost::TestHost host;
    testhost::HostCodeCtor cc{host.facade()};

private:
    // Declared last on purpose: members are initialized in order, so host exists before its
    // context is taken, and on destruction the activation ends before cc and host go away.
    KIV::ContextActivator fContext;
};

using ControlFlow = testhost::HostTest;

struct Case {
    char const* what;
    // The steps receive the Block instead of capturing one, because each case is run on a block of
    // its own.
    std::function<void(Block&)> steps;
    char const* expected;
};

void expectBuilds(Case const* begin, Case const* end) {
    for (Case const* c = begin; c != end; ++c) {
        // A fresh function for each case keeps locals, pending tags and registered handlers from
        // leaking into the next, and its destructor checks propagation before the next case
        // starts.
        Block b;
        EXPECT_EQ(b.build([&] { c->steps(b); }), c->expected) << c->what;
    }
}

// Deduces the number of cases from the array, so adding a row needs no count to be updated.
template <std::size_t N>
void expectBuilds(Case const (&cases)[N]) {
    expectBuilds(cases, cases + N);
}

// Checks the origin along with the text, so the same wording raised from a different place would
// not pass.
void expectFailure(Failure const& got, std::string const& message, std::string const& file = kStructureSrc) {
    EXPECT_EQ(got.message, message);
    EXPECT_EQ(got.file, file);
}

// ---------------------------------------------------------------- if

TEST_F(ControlFlow, IfChainsItsBranchesAndLeavesOutAnEmptyElse) {
    // An empty branch is treated by its position: a then part or else-if that received nothing
    // prints as the no-op "0;", while a final empty else disappears.
    Case const cases[] = {
        {"ended at once: a no-op then part, no else part",
         [](Block& b) {
             b.cc.cgBeginIf(b.u2());
             b.cc.cgEndIf();
         },
         "  if (u2) {\n    0;\n  }\n"},
        {"else-if and else",
         [](Block& b) {
             b.cc.cgBeginIf(b.u2() > Ublk_Constant_Impl(0));
             b.stmt("s1");
             b.cc.cgElseIf(b.u2() < Ublk_Constant_Impl(-5));
             b.stmt("s2");
             b.cc.cgElse();
             b.stmt("s3");
             b.cc.cgEndIf();
         },
         "  if (u2 > 0) {\n    // s1\n  } else if (u2 < -5) {\n    // s2\n  } else {\n    // s3\n  }\n"},
        {"an else that received nothing is left out",
         [](Block& b) {
             b.cc.cgBeginIf(b.u2());
             b.stmt("s1");
             b.cc.cgElse();
             b.cc.cgEndIf();
         },
         "  if (u2) {\n    // s1\n  }\n"},
        {"empty branches before the last keep their no-op bodies",
         [](Block& b) {
             b.cc.cgBeginIf(b.u2());
             b.cc.cgElseIf(b.u1());
             b.cc.cgElseIf(b.u2() == Ublk_Constant_Impl(3));
             b.stmt("three");
             b.cc.cgEndIf();
         },
         "  if (u2) {\n    0;\n  } else if (u1) {\n    0;\n  } else if (u2 == 3) {\n    // three\n  }\n"},
        {"a nested block lands in the open branch, between its statements",
         [](Block& b) {
             b.stmt("before");
             b.cc.cgBeginIf(b.u2());
             b.stmt("a");
             b.cc.cgBeginIf(b.u1());
             b.stmt("inner");
             b.cc.cgEndIf();
             b.stmt("b");
             b.cc.cgElse();
             b.stmt("c");
             b.cc.cgEndIf();
             b.stmt("after");
         },
         "  // before\n  if (u2) {\n    // a\n    if (u1) {\n      // inner\n    }\n    // b\n  } else {\n"
         "    // c\n  }\n  // after\n"},
    };
    expectBuilds(cases);
}

TEST_F(ControlFlow, ATagOfCategoryElevenGoesToTheFirstIfRegionBuilt) {
    CategoryTag tag(11);
    CategoryTag other(3);

    // in an else-if chain the last branch's region is built first
    Block b;
    b.build([&] {
        // The tag is only pending at this point. It is attached when the structure ends and its
        // regions are built, which is why the test for null comes after cgEndIf.
        b.cc.cgAttachTagNextStmt(&tag);
        b.cc.cgBeginIf(b.u2());
        b.cc.cgElseIf(b.u1());
        b.cc.cgEndIf();
        EXPECT_EQ(b.cc.cgGetCurrentTag(), nullptr) << "consumed";
        b.cc.cgBeginIf(b.u1());
        b.cc.cgEndIf();
    });
    CG::TagHandlerForBrenvik* h = b.tagHandler();
    ASSERT_NE(h, nullptr) << "registered on first use";
    CG::IfStmt* outer = CG::IfStmt::cast(b.firstStmt());
    ASSERT_NE(outer, nullptr);
    // An else-if is an if statement inside the else region of the one before it, so the branch on
    // u1 is found there and not as a sibling.
    CG::IfStmt* inner = CG::IfStmt::cast(outer->elseRegion()->firstStmt());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(h->getTag(inner, 11), &tag);
    EXPECT_EQ(h->getTag(outer, 11), nullptr);
    CG::IfStmt* second = CG::IfStmt::cast(outer->outEdge()->dst());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(h->getTag(second, 11), nullptr) << "a tag is attached once";

    // another category stays set and is never attached; a handler already
    // registered is the one used
    Block c;
    // The handler is allocated in the context's pool and registered before anything is built;
    // otherwise the first tagged if would register one of its own.
    CG::TagHandlerForBrenvik* mine = c.host.ctx()->pool0().make<CG::TagHandlerForBrenvik>(c.host.ctx());
    cg_ctx_register_handler(c.host.ctx(), mine);
    c.build([&] {
        c.cc.cgAttachTagNextStmt(&other);
        c.cc.cgBeginIf(c.u2());
        c.cc.cgEndIf();
        EXPECT_EQ(c.cc.cgGetCurrentTag(), &other);
        // Replaces the pending category-3 tag, which the first if had left in place. The second if
        // then consumes this one.
        c.cc.cgAttachTagNextStmt(&tag);
        c.cc.cgBeginIf(c.u1());
        c.cc.cgEndIf();
    });
    EXPECT_EQ(c.tagHandler(), mine);
    CG::SeseStmt* first = c.firstStmt();
    EXPECT_EQ(mine->getTag(first, 3), nullptr);
    EXPECT_EQ(mine->getTag(first, 11), nullptr);
    // The tag must sit on the second statement only. The first if was ended while the other
    // category was pending and must have got neither tag.
    EXPECT_EQ(mine->getTag(first->outEdge()->dst(), 11), &tag);
}

// A category-11 handler of another class cannot take the tag: the end is
// refused before any branch is used, and the block can still be ended.
TEST_F(ControlFlow, AForeignTagHandlerRefusesTheEndAndKeepsTheBlock) {
    // It claims category 11 but is no TagHandlerForBrenvik, so it occupies the slot without being
    // able to hold the tag.
    struct Foreign final : CG::TagHandler {
        int category() const override { return 11; }
    };
    Block b;
    cg_ctx_register_handler(b.host.ctx(), b.host.ctx()->pool0().make<Foreign>());
    CategoryTag tag(11);
    EXPECT_EQ(b.build([&] {
        b.cc.cgAttachTagNextStmt(&tag);
        b.cc.cgBeginIf(b.u2());
        b.stmt("s1");
        b.cc.cgElse();
        b.stmt("s2");
        EXPECT_EQ(failureOf([&] { b.cc.cgEndIf(); }).message, "a tag handler of this category is already registered");
        // The refused end must not consume the tag. Clearing it by hand is then what allows the
        // next cgEndIf to succeed, since no handler is needed without a tag.
        EXPECT_EQ(b.cc.cgGetCurrentTag(), &tag);
        b.cc.cgAttachTagNextStmt(nullptr);
        // Both branches appear complete in the expected text, which shows that the refused attempt
        // had moved nothing out of them.
        b.cc.cgEndIf();
    }),
              "  if (u2) {\n    // s1\n  } else {\n    // s2\n  }\n");
}

// ---------------------------------------------------------------- while

TEST_F(ControlFlow, WhileLoops) {
    // The structure that is active when a block ends receives the finished block, so nesting needs
    // no extra calls beyond ending the inner one first. In the last case the constant 1 meets the
    // double u1 and prints as 1.0.
    Case const cases[] = {
        {"a body", [](Block& b) {
             b.cc.cgBeginWhile(b.u2() < Ublk_Constant_Impl(4));
             b.stmt("s1");
             b.stmt("s2");
             b.cc.cgEndWhile();
             b.stmt("after");
         },
         "  while (u2 < 4) {\n    // s1\n    // s2\n  }\n  // after\n"},
        {"an empty body is the no-op", [](Block& b) {
             b.cc.cgBeginWhile(b.u1());
             b.cc.cgEndWhile();
         },
         "  while (u1) {\n    0;\n  }\n"},
        {"nested in an if, holding an if", [](Block& b) {
             b.cc.cgBeginIf(b.u2());
             b.cc.cgBeginWhile(b.u1());
             b.cc.cgBeginIf(b.u1() > Ublk_Constant_Impl(1));
             b.stmt("s");
             b.cc.cgEndIf();
             b.cc.cgEndWhile();
             b.cc.cgEndIf();
         },
         "  if (u2) {\n    while (u1) {\n      if (u1 > 1.0) {\n        // s\n      }\n    }\n  }\n"},
    };
    expectBuilds(cases);
}

// ---------------------------------------------------------------- switch

TEST_F(ControlFlow, SwitchCasesAndTheirDefault) {
    // cgDefault may be called more than once: it selects the same default body again, so s1 and s3
    // end up together. The default is printed last even though it was opened before case 7.
    Case const cases[] = {
        {"the default collects statements around a case", [](Block& b) {
             b.cc.cgBeginSwitch(b.u2());
             b.cc.cgDefault();
             b.stmt("s1");
             b.cc.cgCase(Ublk_Constant_Impl(7));
             b.stmt("s2");
             b.cc.cgDefault();
             b.stmt("s3");
             b.cc.cgEndSwitch();
         },
         "  switch (u2) {\n  case 7:\n    // s2\n    break;\n  default:\n    // s1\n    // s3\n  }\n"},
        {"cases in order, an empty case a no-op, an empty default left out", [](Block& b) {
             b.cc.cgBeginSwitch(b.u2());
             b.cc.cgCase(Ublk_Constant_Impl(1));
             b.stmt("one");
             // A label need not be a constant. Nothing follows before the next cgCase, so this
             // case gets the no-op body, unlike an empty default.
             b.cc.cgCase(b.u2() + Ublk_Constant_Impl(1));
             b.cc.cgCase(Ublk_Constant_Impl(3));
             b.cc.cgBeginIf(b.u1());
             b.stmt("three");
             b.cc.cgEndIf();
             b.cc.cgDefault();
             b.cc.cgEndSwitch();
         },
         "  switch (u2) {\n  case 1:\n    // one\n    break;\n  case u2 + 1:\n    0;\n    break;\n  case 3:\n    if (u1) {\n      // three\n"
         "    }\n    break;\n  }\n"},
        {"only a default", [](Block& b) {
             b.cc.cgBeginSwitch(b.u2());
             b.cc.cgDefault();
             b.stmt("d");
             b.cc.cgEndSwitch();
         },
         "  switch (u2) {\n  default:\n    // d\n  }\n"},
    };
    expectBuilds(cases);
}

// The switch accepts integer, enumerated, boolean and character conditions
// and labels, matrices by their element type; a constant label takes the
// condition's element type.
TEST_F(ControlFlow, SwitchTypesAndConstantLabels) {
    // Successful calls are the test in the first part; only the last switch is examined in the
    // built graph.
    Block b;
    b.build([&] {
        int const accepted[] = {CG::CG_INT8, CG::CG_UINT16, CG::CG_BOOLEAN, CG::CG_CHAR};
        for (int id : accepted) {
            // Using the same value as condition and label puts one type through both checks. The
            // repeated name is harmless because nothing here looks the local up by name.
            Ublk_Value_Impl v = b.local("v", b.type(id));
            b.cc.cgBeginSwitch(v);
            b.cc.cgCase(v);
            b.cc.cgEndSwitch();
        }
        KIV::EnumConstant const colors[] = {{"RED", 1}, {"BLUE", 4}};
        Ublk_Value_Impl color = b.local("color", Ublk_Type_Impl("Color", colors, 2));
        b.cc.cgBeginSwitch(color);
        b.cc.cgCase(color);
        b.cc.cgEndSwitch();
        // Condition and label differ in both size and element type, so what counts is that the
        // elements are integers, not that the two match.
        b.cc.cgBeginSwitch(b.local("m", b.matrix(CG::CG_INT16, 2, 2)));
        b.cc.cgCase(b.local("k", b.matrix(CG::CG_UINT8, 1, 3)));
        b.cc.cgEndSwitch();

        b.cc.cgBeginSwitch(b.local("s", b.type(CG::CG_INT16)));
        // A double constant is accepted although a double value would be refused, because it is
        // first converted to the condition's element type, here int16.
        b.cc.cgCase(Ublk_Constant_Impl(300.0));
        b.cc.cgEndSwitch();
    });
    CG::SeseStmt* s = b.firstStmt();
    // Six switches precede the wanted one: four from the loop, then the enumeration and the
    // matrix. Locals add no statements, so six steps reach it; adding a switch above changes this
    // count.
    for (int i = 0; i < 6; ++i) s = s->outEdge()->dst();
    CG::SwitchStmt* last = CG::SwitchStmt::cast(s);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(CG::printExpr(last->label(0)), "300");
    // The printed label cannot show its type, so the type is compared as the very object that the
    // context returns for int16.
    EXPECT_EQ(last->label(0)->type(), cg_ctx_type(b.host.ctx(), CG::CG_INT16));
}

// ---------------------------------------------------------------- counted loop

TEST_F(ControlFlow, CountedLoopsInEveryForm) {
    // A counted loop is a start assignment, a while with a strict "less than" test and an
    // increment as the last statement of the body. The end value is therefore never taken inside
    // the loop.
    Case const cases[] = {
        {"from the constant 0 to 10: i takes 0 to 9", [](Block& b) {
             KIV::Ublk_Reference_Impl i = b.var("i", CG::CG_INT32);
             b.stmt("before");
             b.cc.cgBeginFor(i, Ublk_Constant_Impl(0), Ublk_Constant_Impl(10));
             b.stmt("body");
             b.cc.cgEndFor();
             b.stmt("after");
         },
         "  // before\n  i = 0;\n  while (i < 10) {\n    // body\n    i = i + 1;\n  }\n  // after\n"},
        {"values with a step", [](Block& b) {
             KIV::Ublk_Reference_Impl i = b.var("i", CG::CG_INT32);
             Ublk_Value_Impl step(b.type(CG::CG_INT32), 3, nullptr);
             // With four arguments the step stands between the start and the end. Here i starts at
             // u2, grows by 3 and is tested against u2 * 2.
             b.cc.cgBeginFor(i, b.u2(), step, b.u2() * Ublk_Constant_Impl(2));
             b.cc.cgEndFor();
         },
         "  i = u2;\n  while (i < (u2 * 2)) {\n    i = i + 3;\n  }\n"},
        {"values without a step count by 1 of the variable's type", [](Block& b) {
             KIV::Ublk_Reference_Impl x = b.var("x", CG::CG_DOUBLE);
             // The implied step is made in the type of x, hence 1.0 in the printed increment
             // rather than an integer 1 with a conversion.
             b.cc.cgBeginFor(x, b.u1(), b.u1() + Ublk_Constant_Impl(4.0));
             b.cc.cgEndFor();
         },
         "  x = u1;\n  while (x < (u1 + 4.0)) {\n    x = x + 1.0;\n  }\n"},
        {"a constant start takes the variable's type", [](Block& b) {
             KIV::Ublk_Reference_Impl x = b.var("x", CG::CG_DOUBLE);
             b.cc.cgBeginFor(x, Ublk_Constant_Impl(2), b.u1());
             b.cc.cgEndFor();
         },
         "  x = 2.0;\n  while (x < u1) {\n    x = x + 1.0;\n  }\n"},
        {"a constant end takes the variable's type", [](Block& b) {
             KIV::Ublk_Reference_Impl x = b.var("x", CG::CG_DOUBLE);
             b.cc.cgBeginFor(x, b.u1(), Ublk_Constant_Impl(7));
             b.cc.cgEndFor();
         },
         "  x = u1;\n  while (x < 7.0) {\n    x = x + 1.0;\n  }\n"},
        {"nested loops, each incrementing at the end of its own body", [](Block& b) {
             KIV::Ublk_Reference_Impl i = b.var("i", CG::CG_INT32);
             KIV::Ublk_Reference_Impl j = b.var("j", CG::CG_INT32);
             // Beginning a loop appends its start assignment at once, to whatever body is open.
             // That is why j is set to 0 again on every pass of the outer loop.
             b.cc.cgBeginFor(i, Ublk_Constant_Impl(0), Ublk_Constant_Impl(2));
             b.cc.cgBeginFor(j, Ublk_Constant_Impl(0), Ublk_Constant_Impl(3));
             b.stmt("inner");
             b.cc.cgEndFor();
             b.stmt("outer");
             b.cc.cgEndFor();
         },
         "  i = 0;\n  while (i < 2) {\n    j = 0;\n    while (j < 3) {\n      // inner\n      j = j + 1;\n    }\n"
         "    // outer\n    i = i + 1;\n  }\n"},
    };
    expectBuilds(cases);
}

// The loop's test and increment use overflow 0 and rounding 4 whatever the
// user set; the user's modes are back afterwards and still govern the start
// assignment and the body.
TEST_F(ControlFlow, TheLoopCountsWithFixedMathModes) {
    Block b;
    CG::MathModes user;
    b.build([&] {
        b.cc.setOverflowMode(FXP_OVERFLOW_SATURATE);
        b.cc.setRoundingMode(FXP_ROUND_FLOOR);
        // Taken after both modes are set, so it can be compared as a whole with the modes after
        // the loop has begun and after it has ended.
        user = b.f()->mathModes();
        KIV::Ublk_Reference_Impl i = b.var("i", CG::CG_INT16);
        b.cc.cgBeginFor(i, Ublk_Constant_Impl(0), Ublk_Constant_Impl(10));
        // The fixed modes apply only while the test is being built. They must already be undone
        // here, or the next assignment would be built with them.
        EXPECT_EQ(b.f()->mathModes(), user);
        // Assigning through the reference appends a statement to the open body. It is the first
        // one there, and the loop's own increment will be the last.
        i = Ublk_Value_Impl(i) + Ublk_Constant_Impl(5);
        b.cc.cgEndFor();
        EXPECT_EQ(b.f()->mathModes(), user);
    });
    CG::MathModes fixed;
    // The other fields keep their default values, and the comparisons below cover the whole
    // structure, so the loop may not carry over any further mode from the user.
    fixed.overflow = CG::OverflowMode::None;
    fixed.rounding = FXP_ROUND_SIMPLEST;

    CG::ExprStmt* start = CG::ExprStmt::cast(b.firstStmt());
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->expr()->mathModes(), nullptr);
    EXPECT_EQ(*start->expr()->mathModes(), user) << "the start assignment is user code";
    CG::WhileStmt* loop = CG::WhileStmt::cast(start->outEdge()->dst());
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(loop->condition()->mathModes(), nullptr);
    EXPECT_EQ(*loop->condition()->mathModes(), fixed);
    // The body holds two assignments to i: the user's addition of 5 comes first and the increment
    // last, so their modes can be told apart by position.
    CG::ExprStmt* body = CG::ExprStmt::cast(loop->body()->firstStmt());
    CG::ExprStmt* step = CG::ExprStmt::cast(loop->body()->lastStmt());
    ASSERT_NE(body, nullptr);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(*body->expr()->mathModes(), user);
    EXPECT_EQ(*step->expr()->mathModes(), fixed) << CG::printExpr(step->expr());
    // Input 1 of the assignment is its right-hand side. Casts around the sum are skipped because
    // what matters is the modes of the addition itself, not only those of the assignment.
    CG::Expr* sum = step->expr()->inData(1);
    while (sum->op() == CG::OP::CAST) sum = sum->inData(0);
    ASSERT_EQ(sum->op(), CG::OP::ADD) << CG::printExpr(step->expr());
    ASSERT_NE(sum->mathModes(), nullptr);
    EXPECT_EQ(*sum->mathModes(), fixed);
}

// A refused loop is never pushed and appends nothing, not even its start
// assignment; a mismatched call inside a loop leaves the loop open.
TEST_F(ControlFlow, CountedLoopRefusals) {
    std::string const notScalar = "The arguments of cgBeginFor() must be scalar.";
    Block b;
    EXPECT_EQ(b.build([&] {
        // Counted inside the construction, where the root structure is already open, so the later
        // comparison shows that no refused loop was pushed.
        std::size_t const depth = b.cc.numControlStructures();
        KIV::Ublk_Reference_Impl i = b.var("i", CG::CG_INT32);
        KIV::Ublk_Reference_Impl m = b.ref("m", b.matrix(CG::CG_INT32, 1, 3));
        Ublk_Value_Impl row = b.local("row", b.matrix(CG::CG_INT32, 1, 3));
        Ublk_Value_Impl one = b.u2();
        // The row or matrix moves through the positions of variable, start, step and end in turn,
        // with and without a step and with a constant start, since each has to be checked by
        // itself. The local named one simply holds the scalar u2.
        expectFailure(failureOf([&] { b.cc.cgBeginFor(m, one, one, one); }), notScalar);
        expectFailure(failureOf([&] { b.cc.cgBeginFor(i, row, one, one); }), notScalar);
        expectFailure(failureOf([&] { b.cc.cgBeginFor(i, one, row, one); }), notScalar);
        expectFailure(failureOf([&] { b.cc.cgBeginFor(i, one, row); }), notScalar);
        expectFailure(failureOf([&] { b.cc.cgBeginFor(i, Ublk_Constant_Impl(0), row); }), notScalar);
        EXPECT_EQ(b.cc.numControlStructures(), depth);

        // A valid loop after the refusals. Its single "i = 0" in the expected text proves that the
        // refused calls left no start assignment behind.
        b.cc.cgBeginFor(i, Ublk_Constant_Impl(0), Ublk_Constant_Impl(2));
        expectFailure(failureOf([&] { b.cc.cgEndWhile(); }),
                      "A cgEndWhile statement cannot be used here.  Control flow is not currently in a 'while' loop "
                      "block.");
        // A for loop prints as a while, yet cgEndWhile and cgEndIf must both be refused: the kind
        // of the open structure decides, not the statement it will become.
        expectFailure(failureOf([&] { b.cc.cgEndIf(); }),
                      "A cgEndIf statement cannot be used here.  Control flow is not currently in an 'if' or "
                      "'elseIf' block.");
        b.stmt("body");
        b.cc.cgEndFor();
        // The loop has already ended, so only the root is left and a second end has nothing to
        // close.
        expectFailure(
            failureOf([&] { b.cc.cgEndFor(); }),
            "A cgEndFor statement cannot be used here.  Control flow is not currently in a 'for' loop block.");
    }),
              "  i = 0;\n  while (i < 2) {\n    // body\n    i = i + 1;\n  }\n");
}

// A renamed type (the host's int_T, say) counts, loops and switches as the
// type it renames; what it renames decides what is refused.
TEST_F(ControlFlow, RenamedTypesAreTestedAsTheTypesTheyRename) {
    // The type is created in the context of the given block, so it has to be made anew for each
    // Block and not shared between cases.
    auto renamed = [](Block& b, char const* name, Ublk_Type_Impl const& t) {
        return Ublk_Type_Impl(cg_type_renamed_create(b.host.ctx(), name, nullptr, t.getType()));
    };
    auto intT = [&](Block& b) { return renamed(b, "int_T", b.type(CG::CG_INT32)); };
    Case const cases[] = {
        {"a counted loop over int_T", [&](Block& b) {
             KIV::Ublk_Reference_Impl i = b.ref("i", intT(b));
             // The test and the increment print without a cast because they work in int32, the
             // renamed type. Only the assignment to i has to produce an int_T.
             b.cc.cgBeginFor(i, Ublk_Constant_Impl(0), Ublk_Constant_Impl(3));
             b.cc.cgEndFor();
         },
         // the constant is one of the type int_T renames, converted on assignment
         "  i = cast<int_T>(0);\n  while (i < 3) {\n    i = i + 1;\n  }\n"},
        {"a while loop on int_T", [&](Block& b) {
             b.cc.cgBeginWhile(b.local("n", intT(b)));
             b.cc.cgEndWhile();
         },
         "  while (n) {\n    0;\n  }\n"},
        {"a switch on int_T with a constant and a value label", [&](Block& b) {
             b.cc.cgBeginSwitch(b.local("k", intT(b)));
             // The constant label takes the type behind int_T, so it prints as a bare 2, with no
             // cast around it.
             b.cc.cgCase(Ublk_Constant_Impl(2));
             b.stmt("two");
             b.cc.cgCase(b.local("c", intT(b)));
             b.cc.cgEndSwitch();
         },
         "  switch (k) {\n  case 2:\n    // two\n    break;\n  case c:\n    0;\n    break;\n  }\n"},
    };
    expectBuilds(cases);

    Block b;
    b.build([&] {
        // A scalar whose underlying type is double, to show that a new name does not make it
        // acceptable as a switch condition.
        Ublk_Type_Impl const realT = renamed(b, "real_T", b.type(CG::CG_DOUBLE));
        // The matrix is hidden behind the name, so the scalar tests must look through the renaming
        // to find three elements.
        Ublk_Type_Impl const rowT = renamed(b, "row_T", b.matrix(CG::CG_INT32, 1, 3));
        KIV::Ublk_Reference_Impl i = b.ref("i", intT(b));
        expectFailure(failureOf([&] { b.cc.cgBeginSwitch(b.local("r", realT)); }),
                      "The switch condition must have an integer or enum type.");
        expectFailure(failureOf([&] { b.cc.cgBeginWhile(b.local("w", rowT)); }),
                      "The condition of a 'while' loop must be scalar.");
        expectFailure(failureOf([&] { b.cc.cgBeginFor(i, Ublk_Constant_Impl(0), b.local("e", rowT)); }),
                      "The arguments of cgBeginFor() must be scalar.");
    });
}

TEST_F(ControlFlow, TheCountedLoopCEntries) {
    Block b;
    EXPECT_EQ(b.build([&] {
        Ublk_CodeCtor* cc = &b.cc;
        KIV::Ublk_Reference_Impl i = b.var("i", CG::CG_INT32);
        // The entries return handles that this test owns and destroys at the end of the steps,
        // once the loops no longer need them as arguments.
        Ublk_Value* u2 = Ublk_Block_input_i(cc, 1);
        Ublk_Constant* zero = Ublk_Constant_ctor_i(0);
        Ublk_Constant* four = Ublk_Constant_ctor_i(4);
        // An entry returns 1 on success and 0 on refusal. None of the five loops is ended before
        // the next begins, so they nest in the order of these calls.
        EXPECT_EQ(Ublk_Block_cgBeginFor_R_C_C(cc, &i, zero, four), 1);
        EXPECT_EQ(Ublk_Block_cgBeginFor_R_C_V(cc, &i, zero, u2), 1);
        EXPECT_EQ(Ublk_Block_cgBeginFor_R_V_C(cc, &i, u2, four), 1);
        EXPECT_EQ(Ublk_Block_cgBeginFor_R_V_V(cc, &i, u2, u2), 1);
        EXPECT_EQ(Ublk_Block_cgBeginFor_R_V_V_V(cc, &i, u2, u2, u2), 1);
        // One end for each open loop, innermost first. Only the innermost was given a step, so it
        // adds u2 while the four around it add 1.
        for (int k = 0; k < 5; ++k) EXPECT_EQ(Ublk_Block_cgEndFor(cc), 1);
        EXPECT_EQ(Ublk_Block_cgBeginFor_R_C_C(cc, nullptr, zero, four), 0);
        EXPECT_STREQ(Ublk_getLastError(), "Ublk_Block_cgBeginFor_R_C_C: the argument 'var' is a null handle.");
        // The second of the three values is reported as 'step', which confirms that the C entry
        // takes start, step and end in the same order as cgBeginFor.
        EXPECT_EQ(Ublk_Block_cgBeginFor_R_V_V_V(cc, &i, u2, nullptr, u2), 0);
        EXPECT_STREQ(Ublk_getLastError(), "Ublk_Block_cgBeginFor_R_V_V_V: the argument 'step' is a null handle.");
        Ublk_Constant_dtor(four);
        Ublk_Constant_dtor(zero);
        Ublk_Value_dtor(u2);
    }),
              "  i = 0;\n  while (i < 4) {\n    i = 0;\n    while (i < u2) {\n      i = u2;\n      while (i < 4) {\n"
              "        i = u2;\n        while (i < u2) {\n          i = u2;\n          while (i < u2) {\n"
              "            i = i + u2;\n          }\n          i = i + 1;\n        }\n"
              "        i = i + 1;\n      }\n      i = i + 1;\n    }\n    i = i + 1;\n  }\n");
}

// ---------------------------------------------------------------- refusals

// Every misuse is refused with its message; the structure that was active
// stays active and takes the statements that follow.
TEST_F(ControlFlow, MisusesAreRefusedAndLeaveTheActiveStructure) {
    std::string const endWhile =
        "A cgEndWhile statement cannot be used here.  Control flow is not currently in a 'while' loop block.";
    std::string const endIf =
        "A cgEndIf statement cannot be used here.  Control flow is not currently in an 'if' or 'elseIf' block.";
    std::string const endSwitch =
        "A cgEndSwitch statement cannot be used here.  Control flow is not currently in a 'switch' block.";
    std::string const endFor =
        "A cgEndFor statement cannot be used here.  Control flow is not currently in a 'for' loop block.";
    std::string const caseText =
        "A cgCase statement cannot be used here.  Control flow is not currently in a 'switch' block.";
    std::string const defaultText =
        "A cgDefault statement cannot be used here.  Control flow is not currently in a 'switch' block.";
    std::string const elseText =
        "A cgElse statement cannot be used here.  Control flow is not currently in an 'if' or 'elseIf' block.";
    std::string const elseIfText =
        "A cgElseIf statement cannot be used here.  Control flow is not currently in an 'if' or 'elseIf' block.";

    Block b;
    EXPECT_EQ(b.build([&] {
        // The root alone is open here. The same number must come back after the completed blocks
        // and after the refused ones.
        std::size_t const depth = b.cc.numControlStructures();
        // only the root is open
        expectFailure(failureOf([&] { b.cc.cgEndIf(); }), endIf);
        expectFailure(failureOf([&] { b.cc.cgEndSwitch(); }), endSwitch);
        expectFailure(failureOf([&] { b.cc.cgDefault(); }), defaultText);

        // The statements "then" and "else" surround the refused calls, so the printed text shows
        // whether the if was still active and in the right branch.
        b.cc.cgBeginIf(b.u2());
        b.stmt("then");
        expectFailure(failureOf([&] { b.cc.cgEndWhile(); }), endWhile);
        expectFailure(failureOf([&] { b.cc.cgEndFor(); }), endFor);
        // cgCase has separate forms for a constant and for a value, and both must refuse outside a
        // switch.
        expectFailure(failureOf([&] { b.cc.cgCase(Ublk_Constant_Impl(1)); }), caseText);
        expectFailure(failureOf([&] { b.cc.cgCase(b.u2()); }), caseText);
        b.cc.cgElse();
        // Once the else is open, no further branch can follow. The message is the text of the
        // failed condition, and the else stays active to take the next statement.
        expectFailure(failureOf([&] { b.cc.cgElse(); }), "fActiveBody != &fElseBody");
        expectFailure(failureOf([&] { b.cc.cgElseIf(b.u1()); }), "fActiveBody != &fElseBody");
        b.stmt("else");
        b.cc.cgEndIf();

        // The same calls are refused in a while with other messages than in an if: here cgElse
        // finds the wrong kind of structure, not a branch already used.
        b.cc.cgBeginWhile(b.u1());
        expectFailure(failureOf([&] { b.cc.cgEndIf(); }), endIf);
        expectFailure(failureOf([&] { b.cc.cgElse(); }), elseText);
        expectFailure(failureOf([&] { b.cc.cgElseIf(b.u2()); }), elseIfText);
        expectFailure(failureOf([&] { b.cc.cgEndSwitch(); }), endSwitch);
        b.stmt("loop");
        b.cc.cgEndWhile();

        b.cc.cgBeginSwitch(b.u2());
        expectFailure(failureOf([&] { b.stmt("early"); }), kSwitchWithoutCase);
        // Appending a ready-made region goes through the same check as a single statement, so
        // neither way gets around the need for a case.
        expectFailure(failureOf([&] { b.cc.appendRegion(b.cc.noopR()); }), kSwitchWithoutCase);
        // A refused label opens no case. The switch is still without one afterwards, and case 2 is
        // the first and only one in the expected text.
        expectFailure(failureOf([&] { b.cc.cgCase(b.u1()); }), "The case label must have an integer or enum type.");
        expectFailure(failureOf([&] { b.cc.cgCase(b.local("x", b.type(CG::CG_SINGLE))); }),
                      "The case label must have an integer or enum type.");
        b.cc.cgCase(Ublk_Constant_Impl(2));
        b.stmt("two");
        b.cc.cgEndSwitch();

        // refused constructors push nothing
        expectFailure(failureOf([&] { b.cc.cgBeginWhile(b.local("w", b.matrix(CG::CG_BOOLEAN, 2, 1))); }),
                      "The condition of a 'while' loop must be scalar.");
        expectFailure(failureOf([&] { b.cc.cgBeginSwitch(b.u1()); }),
                      "The switch condition must have an integer or enum type.");
        expectFailure(failureOf([&] { b.cc.cgBeginSwitch(b.local("z", b.matrix(CG::CG_DOUBLE, 1, 2))); }),
                      "The switch condition must have an integer or enum type.");
        // Checked before the do-while calls too, so that a structure left behind by a refused
        // constructor is not blamed on them.
        EXPECT_EQ(b.cc.numControlStructures(), depth);

        // These are refused by the code constructor before any structure is involved, hence the
        // other file name. The end form is refused in the same way without a matching begin.
        expectFailure(failureOf([&] { b.cc.cgBeginDoWhile(); }), "cgBeginDoWhile is not implemented", kCodeCtorSrc);
        expectFailure(failureOf([&] { b.cc.cgEndDoWhile(b.u2()); }), "cgEndDoWhile is not implemented", kCodeCtorSrc);
        EXPECT_EQ(b.cc.numControlStructures(), depth);
    }),
              "  if (u2) {\n    // then\n  } else {\n    // else\n  }\n  while (u1) {\n    // loop\n  }\n"
              "  switch (u2) {\n  case 2:\n    // two\n    break;\n  }\n");
}

// A block opened in a switch before any case cannot end there; the refused
// end changes nothing: the block stays open with its statements, and the
// construction fails as one that leaves a structure open.
TEST_F(ControlFlow, ARefusedEndKeepsItsBlockOpen) {
    Block b;
    // Lives outside the lambdas because build leaves by an exception here and returns nothing.
    std::size_t depth = 0;
    // The outer failureOf catches the failure of the whole construction, the inner one only the
    // refused cgEndIf. Without the inner one the steps would stop there and the state after the
    // refusal could not be checked.
    Failure const f = failureOf([&] {
        b.build([&] {
            b.cc.cgBeginSwitch(b.u2());
            depth = b.cc.numControlStructures();
            b.cc.cgBeginIf(b.u2());
            b.stmt("kept");
            // Ending the if means handing it to the switch around it, and a switch without a case
            // has no body to receive it.
            expectFailure(failureOf([&] { b.cc.cgEndIf(); }), kSwitchWithoutCase);
            EXPECT_EQ(b.cc.numControlStructures(), depth + 1);
            b.cc.cgElse();  // the if is still the active structure
            b.stmt("else");
        });
    });
    expectFailure(f, "One or more control structures has not been properly terminated.", kCodeCtorSrc);
    // Two structures were open before the if was begun: the root and the switch.
    EXPECT_EQ(depth, 2u);
}

// ---------------------------------------------------------------- C entries

TEST_F(ControlFlow, TheCEntriesBuildAndRefuse) {
    Block b;
    EXPECT_EQ(b.build([&] {
        // The C entries take the handle type, and the test's own code constructor converts to it,
        // so what they build lands in the same function that build prints.
        Ublk_CodeCtor* cc = &b.cc;
        Ublk_Value* u2 = Ublk_Block_input_i(cc, 1);
        Ublk_Value* u1 = Ublk_Block_input_i(cc, 0);
        Ublk_Constant* five = Ublk_Constant_ctor_i(5);
        EXPECT_EQ(Ublk_Block_cgBeginIf_V(cc, u2), 1);
        EXPECT_EQ(Ublk_Block_cgElseIf_V(cc, u1), 1);
        EXPECT_EQ(Ublk_Block_cgElse(cc), 1);
        // The second else returns 0 and leaves its message, and the cgEndIf that follows still
        // succeeds because the if has stayed active.
        EXPECT_EQ(Ublk_Block_cgElse(cc), 0);
        EXPECT_STREQ(Ublk_getLastError(), "fActiveBody != &fElseBody");
        EXPECT_EQ(Ublk_Block_cgEndIf(cc), 1);
        EXPECT_EQ(Ublk_Block_cgBeginWhile_V(cc, u1), 1);
        EXPECT_EQ(Ublk_Block_cgEndWhile(cc), 1);
        EXPECT_EQ(Ublk_Block_cgBeginSwitch_V(cc, u2), 1);
        // The refused comment must not appear in the printed text; only "d", added once the
        // default is open, does.
        EXPECT_EQ(Ublk_Block_comment_c(cc, "early"), 0);
        EXPECT_EQ(Ublk_getLastError(), kSwitchWithoutCase);
        EXPECT_EQ(Ublk_Block_cgCase_C(cc, five), 1);
        EXPECT_EQ(Ublk_Block_cgCase_V(cc, u2), 1);
        EXPECT_EQ(Ublk_Block_cgDefault(cc), 1);
        EXPECT_EQ(Ublk_Block_comment_c(cc, "d"), 1);
        EXPECT_EQ(Ublk_Block_cgEndSwitch(cc), 1);
        // A refusal returns 0 without an exception crossing the C boundary, so the remaining calls
        // in this construction carry on as usual.
        EXPECT_EQ(Ublk_Block_cgBeginDoWhile(cc), 0);
        EXPECT_STREQ(Ublk_getLastError(), "cgBeginDoWhile is not implemented");
        EXPECT_EQ(Ublk_Block_cgEndDoWhile_V(cc, u2), 0);
        EXPECT_STREQ(Ublk_getLastError(), "cgEndDoWhile is not implemented");
        EXPECT_EQ(Ublk_Block_cgEndFor(cc), 0);
        EXPECT_STREQ(Ublk_getLastError(),
                     "A cgEndFor statement cannot be used here.  Control flow is not currently in a 'for' loop block.");

        EXPECT_EQ(Ublk_Block_cgBeginIf_V(cc, nullptr), 0);
        EXPECT_STREQ(Ublk_getLastError(), "Ublk_Block_cgBeginIf_V: the argument 'condition' is a null handle.");
        // No switch is open at this point, yet the message is about the null label: arguments are
        // tested before the state of the control flow.
        EXPECT_EQ(Ublk_Block_cgCase_C(cc, nullptr), 0);
        EXPECT_STREQ(Ublk_getLastError(), "Ublk_Block_cgCase_C: the argument 'label' is a null handle.");
        // A null code constructor is also caught in the entry itself and is named 'self' in the
        // message.
        EXPECT_EQ(Ublk_Block_cgEndSwitch(nullptr), 0);
        EXPECT_STREQ(Ublk_getLastError(), "Ublk_Block_cgEndSwitch: the argument 'self' is a null handle.");
        Ublk_Constant_dtor(five);
        Ublk_Value_dtor(u1);
        Ublk_Value_dtor(u2);
    }),
              "  if (u2) {\n    0;\n  } else if (u1) {\n    0;\n  }\n  while (u1) {\n    0;\n  }\n"
              "  switch (u2) {\n  case 5:\n    0;\n    break;\n  case u2:\n    0;\n    break;\n  default:\n    // d\n  }\n");
}

}  // namespace
