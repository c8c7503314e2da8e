// References: locals, reading, assignment with its conversion, compound
// assignment, increments, subscripts, run-time sizes, dereferencing, the
// reshapes of references and the C entries.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "kiv/error_reporting.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv_api/value_fixture.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_facade.hpp"
#include "support/root_structure.hpp"
#include "ublk/ublk.h"

namespace {

using namespace valuetest;
using KIV::Ublk_Reference_Impl;

// Failures carry the source file they were raised in, and several tests compare it with this
// value, so that the same message raised by another file does not pass. The escaped backslash is a
// single character in the compared string.
std::string const kSrc = "kiv_api\\reference_impl";
// Shared by the C++ and C entry tests, because several forms of reshape must refuse a pointer with
// the same words, whether the pointer is the reference being reshaped or the destination type.
char const kPointerReshape[] =
    "Reshaping a pointer is not allowed.  You can, however, dereference the pointer and reshape the resulting "
    "Reference.";

// Every node of an expression tree.
void collect(CG::Expr* e, std::set<CG::Node*>& out) {
    // A missing input ends the recursion. A node reached along two paths is walked twice but
    // stored once, which is enough for comparing sets of nodes; the input graph must have no
    // cycle, since nodes already in the set are not skipped.
    if (!e) return;
    out.insert(e);
    for (unsigned i = 0; i < e->numInData(); ++i) collect(e->inData(i), out);
}

// The test host's code constructor with its root structure at the end of
// the function, so that assignments land in the function's body.
class References : public testhost::RootStructureTest<ValueFixture> {
protected:
    // The assignment of the last statement of the function.
    CG::AssignExpr* lastAssignment() const {
        // Steps back from the function's end statement over its single incoming edge, so it finds
        // the last statement of a straight-line body. The result is null when that statement is no
        // expression statement or its expression is no assignment, and callers have to allow for
        // that.
        CG::ExprStmt* s = CG::ExprStmt::cast(host.fcn()->cfg()->endStmt()->inEdge()->src());
        return s ? CG::AssignExpr::cast(s->expr()) : nullptr;
    }
    Ublk_Type_Impl int8() const { return type(CG::CG_INT8); }
    Ublk_Type_Impl int16() const { return type(CG::CG_INT16); }
    Ublk_Type_Impl matrix(Ublk_Type_Impl const& e, unsigned rows, unsigned cols,
                          DimensionsMode_T mode = FIXED_DIMS_MODE) const {
        return KIV::matrixOf(e, rows, cols, mode);
    }
    // <=4-by-3 doubles: the rows vary at run time
    Ublk_Type_Impl dynamic() const {
        // The dimensions are upper bounds, and 12 is their product, 4 * 3. The rows can be any
        // count up to 4 while the 3 columns are fixed, which is why constants assigned to this
        // type later take the shape 1-by-3.
        int32_t dims[] = {4, 3};
        DimensionsMode_T modes[] = {VARIABLE_DIMS_MODE, FIXED_DIMS_MODE};
        DimsInfo_tag d{12, 2, dims, nullptr};
        return KIV::matrixOf(dbl(), d, modes);
    }
    // Each call declares a further variable, even for a name already in use, so tests that compare
    // generated names depend on how many locals were created before.
    Ublk_Reference_Impl local(char const* name, Ublk_Type_Impl const& t) { return cc.createLocal(t, name); }
    // A value read from a new local of another code constructor.
    Ublk_Value_Impl foreign(char const* name, Ublk_Type_Impl const& t) {
        // The variable lives in the same function as those of cc, but the value read from it
        // belongs to the other code constructor. That makes it the standard operand for provoking
        // ownership failures.
        return Ublk_Value_Impl(other.createLocal(t, name));
    }
    // The expression a reference's address value holds.
    static std::string address(Ublk_Reference_Impl const& r) { return CG::printExpr(r.pointer().getExpr()); }
    static std::string read(Ublk_Reference_Impl const& r) { return print(Ublk_Value_Impl(r)); }

    // Built over the same facade as cc, so the two code constructors differ in identity and not in
    // the function they write to. A refusal of a mix of the two therefore comes from the ownership
    // check alone.
    testhost::HostCodeCtor other{host.facade()};
};

TEST_F(References, ALocalIsANewVariableAndAppendsNothing) {
    Ublk_Reference_Impl const x = local("x", dbl());
    // Asks for the same name with another type on purpose: the second local must become a separate
    // variable, x_1, and keep its own type int16 instead of finding the first.
    Ublk_Reference_Impl const again = local("x", int16());
    EXPECT_EQ(body(), "");
    Ublk_Value_Impl const v(x);
    ASSERT_NE(v.var(), nullptr);
    EXPECT_STREQ(cg_string_toascii(v.var()->name()), "x");
    EXPECT_EQ(v.var()->varKind(), CG::VarKind::Local);
    EXPECT_EQ(print(v), "x");
    EXPECT_EQ(x.type(), dbl());
    EXPECT_EQ(read(again), "x_1") << "names are made unique";
    EXPECT_EQ(again.type(), int16());
    EXPECT_EQ(address(x), "x");
    EXPECT_EQ(x.getCodeCtor(), &cc);
    EXPECT_EQ(x.facade(), host.facade());
}

TEST_F(References, ReadsAndAddressesBelongToTheReferencesCodeConstructor) {
    CG::Var* y1 = host.fcn()->output(0);
    Ublk_Reference_Impl const x = local("x", dbl());
    {
        // Makes the other code constructor the active one for this scope. The read below must
        // still belong to cc, so the owner has to come from the reference and not from whatever is
        // active at the time of the read.
        KIV::CodeCtorActivator otherActive(&other);
        EXPECT_EQ(Ublk_Value_Impl(x).getCodeCtor(), &cc);
    }
    {
        // a host may hand out its outputs with no code constructor active
        KIV::CodeCtorActivator none(nullptr);
        Ublk_Reference_Impl const out = cc.getOutput(0);
        EXPECT_EQ(out.pointer().getCodeCtor(), &cc);
        EXPECT_EQ(Ublk_Value_Impl(out).var(), y1);
        // A reference can also be built from the expression of a variable. With no code
        // constructor active, the one passed in is the sole source for the owner of its address
        // value.
        EXPECT_EQ(Ublk_Reference_Impl(host.facade()->varE(y1), &cc).pointer().getCodeCtor(), &cc);
    }
    // Both arguments of the constructor are checked when the reference is made, so a reference
    // without an owner or without a variable fails here and not at its first use.
    EXPECT_EQ(failureOf([&] { Ublk_Reference_Impl(y1, nullptr); }).message,
              "A reference needs a code constructor; none was given.");
    EXPECT_EQ(failureOf([&] { Ublk_Reference_Impl(static_cast<CG::Var*>(nullptr), &cc); }).message,
              "A reference cannot be made to a null variable.");
}

TEST_F(References, AssignmentsConvertToTheReferencesTypeAndShape) {
    Ublk_Type_Impl const m33 = matrix(dbl(), 3, 3);
    Ublk_Type_Impl const dyn = dynamic();
    // The references are const and are still assigned to below: const covers what the reference
    // designates, while an assignment generates a statement that writes the designated variable.
    // For the same reason x = y between two references emits code and does not make x designate y.
    Ublk_Reference_Impl const x = local("x", dbl());
    Ublk_Reference_Impl const i = local("i", int16());
    Ublk_Reference_Impl const m = local("m", m33);
    Ublk_Reference_Impl const d = local("d", dyn);
    Ublk_Reference_Impl const b = local("b", int8());
    Ublk_Reference_Impl const y = local("y", dbl());
    // The cases run in order on one growing body. They cover a widening cast, a plain copy, a
    // constant rounded to the integer type (2.75 becomes 3), a scalar spread over a static matrix,
    // and a scalar assigned to a matrix with run-time rows.
    struct {
        std::function<void()> assign;
        char const* statement;
    } const cases[] = {
        {[&] { x = Ublk_Value_Impl(b); }, "x = cast<double>(b);\n"},
        {[&] { x = y; }, "x = y;\n"},
        {[&] { i = Ublk_Constant_Impl(2.75); }, "i = 3;\n"},
        {[&] { m = Ublk_Constant_Impl(0); }, "m = matrixExpand(0.0);\n"},
        {[&] { d = Ublk_Constant_Impl(1.5); }, "d = reshape(matrixExpand(1.5), {1, 3});\n"},
    };
    std::string expected;
    for (auto const& c : cases) {
        c.assign();
        // The expected text grows with each case, so a statement that is lost, repeated or changed
        // later also fails the comparison, and not just a wrong new one.
        expected += std::string("  ") + c.statement;
        EXPECT_EQ(body(), expected) << c.statement;
    }

    // the node of the constant for the dynamic matrix, and the modes
    CG::AssignExpr* last = lastAssignment();
    // The last case assigned 1.5 to the matrix of at most 4 by 3. Its rows are variable and count
    // as 1, its columns are fixed at 3, so three elements are built and reshaped to {1, 3}; the
    // type keeps the row bound as <=1.
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->value()->op(), CG::OP::RESHAPE);
    EXPECT_EQ(last->value()->inData(0)->op(), CG::OP::MATRIX_EXPAND);
    EXPECT_EQ(CG::printType(last->value()->type()), "double[<=1x3]") << "one element per fixed block";
    ASSERT_NE(last->mathModes(), nullptr);
    // Compares the contents of the two mode records and not their addresses: the assignment must
    // hold the modes in force in the facade when it was made.
    EXPECT_EQ(*last->mathModes(), host.facade()->mathModes());
    EXPECT_EQ(last->type(), last->value()->type());
}

TEST_F(References, AssignmentsCarryTheCurrentModes) {
    Ublk_Reference_Impl const x = local("x", dbl());
    // The mode has to be set before the assignment, because the node takes the modes that are
    // current when it is built. Saturate is chosen since it differs from the wrap mode that the
    // typed printouts of this fixture show by default.
    cc.setOverflowMode(FXP_OVERFLOW_SATURATE);
    x = Ublk_Constant_Impl(1.0);
    CG::AssignExpr* a = lastAssignment();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->mathModes(), nullptr);
    EXPECT_EQ(a->overflowMode(), CG::OverflowMode::Saturate);
}

// A typed sum or product of matrices is a matrix of the given element type:
// its assignment to a matrix of that shape needs no expansion, and the pass
// reshapes a vector operand to the other operand's dimensions.
TEST_F(References, TypedArithmeticOfMatricesAssignsAsAMatrix) {
    TypePtr const d(Ublk_Type_ctor_DT(testhost::DT_DOUBLE));
    TypePtr const i16(Ublk_Type_ctor_DT(testhost::DT_INT16));
    TypePtr const m34(Ublk_matrixOf_T_sz_sz_DM(d.get(), 3, 4, FIXED_DIMS_MODE));
    TypePtr const k34(Ublk_matrixOf_T_sz_sz_DM(i16.get(), 3, 4, FIXED_DIMS_MODE));
    // Twelve elements match the 3 * 4 of the matrices, so the vector can be reshaped to the other
    // operand's dimensions without a change in the number of elements.
    TypePtr const v12(Ublk_vectorOf_T_sz_DM(d.get(), 12, FIXED_DIMS_MODE));
    ReferencePtr const a(Ublk_Block_createLocal_T_c(&cc, m34.get(), "a"));
    ReferencePtr const v(Ublk_Block_createLocal_T_c(&cc, v12.get(), "v"));
    ReferencePtr const sum(Ublk_Block_createLocal_T_c(&cc, m34.get(), "sum"));
    ReferencePtr const k(Ublk_Block_createLocal_T_c(&cc, k34.get(), "k"));
    ASSERT_TRUE(a && v && sum && k);
    ValuePtr const av(Ublk_Value_ctor_R(a.get()));
    ValuePtr const vv(Ublk_Value_ctor_R(v.get()));
    // The vector appears as the right and as the left operand, because the reshape must be found
    // on either side. The last case computes in double[3x4] but asks for an int16[3x4] result, so
    // a cast of the whole difference is expected there.
    struct {
        std::function<Ublk_Value*()> compute;
        Ublk_Reference const* target;
        char const* type;
    } const cases[] = {
        {[&] { return Ublk_add_V_V_T_T(av.get(), av.get(), m34.get(), m34.get()); }, sum.get(), "double[3x4]"},
        {[&] { return Ublk_add_V_V_T_T(av.get(), vv.get(), m34.get(), m34.get()); }, sum.get(), "double[3x4]"},
        {[&] { return Ublk_add_V_V_T_T(vv.get(), av.get(), m34.get(), m34.get()); }, sum.get(), "double[3x4]"},
        {[&] { return Ublk_mult_V_V_T(av.get(), vv.get(), m34.get()); }, sum.get(), "double[3x4]"},
        {[&] { return Ublk_subtract_V_V_T_T(av.get(), vv.get(), m34.get(), k34.get()); }, k.get(), "int16[3x4]"},
    };
    for (auto const& c : cases) {
        // Each result is owned by the smart pointer for one pass of the loop. It is checked for
        // null first, so that a refused operation reports the library's last error instead of
        // failing in the calls that follow.
        ValuePtr const r(c.compute());
        ASSERT_TRUE(r) << Ublk_getLastError();
        TypePtr const t(Ublk_Value_type(r.get()));
        char const* name = nullptr;
        ASSERT_EQ(Ublk_Type_name(&name, t.get()), 1);
        EXPECT_STREQ(name, c.type);
        EXPECT_EQ(Ublk_Reference_op_assign_V(c.target, r.get()), 1) << Ublk_getLastError();
    }
    // the statements, with the vector operand as it is read
    auto statements = [](std::string const& vector) {
        // Builds the whole expected function text with the vector operand left open. The same text
        // then serves before and after the pass, which shows that the pass changes how the vector
        // is read and nothing else.
        std::string const a = "a:double[3x4]";
        auto toSum = [](std::string const& x, char const* op, std::string const& y) {
            return "  sum:double[3x4] ={wrap,simplest} (" + x + " " + op + "{wrap,simplest} " + y + "):double[3x4];\n";
        };
        return "function f(double u1, int32 u2) -> (double y1)\n{\n  double[3x4] a;\n  double[12] v;\n"
               "  double[3x4] sum;\n  int16[3x4] k;\n" +
               toSum(a, "+", a) + toSum(a, "+", vector) + toSum(vector, "+", a) + toSum(a, "*", vector) +
               "  k:int16[3x4] ={wrap,simplest} cast{wrap,simplest}((" + a + " -{wrap,simplest} " + vector +
               "):double[3x4]):int16[3x4];\n}\n";
    };
    // Before the pass the vector is still read with its own type, double[12], inside sums that
    // already have the matrix type. This is also why assigning them to the matrix needs no
    // expansion.
    EXPECT_EQ(CG::printFcn(host.fcn(), true, CG::PrintMode::Typed), statements("v:double[12]"));
    // The pass works on the module in place, so the check of the untouched statements has to come
    // before this call.
    KIVCG::KIVPropagateSizes(host.module(), nullptr);
    EXPECT_EQ(CG::printFcn(host.fcn(), true, CG::PrintMode::Typed),
              statements("reshape(v:double[12], {3, 4}:int32[2]):double[3x4]"));
}

TEST_F(References, AFailingAssignmentAppendsNothing) {
    Ublk_Reference_Impl const x = local("x", dbl());
    Ublk_Reference_Impl const m = local("m", matrix(dbl(), 2, 3));
    Ublk_Value_Impl const theirs = foreign("t", dbl());
    // The cases cover operands of a foreign code constructor, a conversion between static shapes
    // that do not match, and steps taken while the wrong code constructor is active. They differ
    // in how much work comes before the refusal.
    struct {
        std::function<void()> assign;
        char const* message;
    } const cases[] = {
        {[&] { x = theirs; }, "fCodeCtor == newValue.getCodeCtor()"},
        {[&] { x += theirs; }, "arg1.getCodeCtor() == arg2.getCodeCtor()"},
        {[&] { m = Ublk_Value_Impl(local("w", matrix(dbl(), 3, 3))); },
         "A cast cannot change the dimensions of a static matrix."},
        // a step refused while another code constructor is active copies
        // nothing into "prev" first
        {[&] {
             // x belongs to cc while the other code constructor is active, and the addition inside
             // the step is refused. A post-increment also saves the old value first, so the
             // refusal has to come before that copy is emitted.
             KIV::CodeCtorActivator otherActive(&other);
             x++;
         },
         "arg1.getCodeCtor() == arg2.getCodeCtor()"},
        {[&] {
             KIV::CodeCtorActivator otherActive(&other);
             x--;
         },
         "arg1.getCodeCtor() == arg2.getCodeCtor()"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(failureOf(c.assign).message, c.message);
        // Checked after each case and not once at the end, so that a statement left behind by a
        // failed assignment is reported with the case that caused it.
        EXPECT_EQ(body(), "");
    }
    EXPECT_EQ(failureOf([&] { x = theirs; }).file, kSrc);
    // This step succeeds, and the name of its saved value serves as the evidence: names are made
    // unique, so if one of the refused steps had already declared prev, this local would be called
    // prev_1.
    Ublk_Value_Impl const before = x++;
    ASSERT_NE(before.var(), nullptr);
    EXPECT_STREQ(cg_string_toascii(before.var()->name()), "prev") << "the refused steps declared no local";
}

TEST_F(References, CompoundAssignmentsComputeThenConvertBack) {
    Ublk_Reference_Impl const i = local("i", int16());
    Ublk_Reference_Impl const j = local("j", int16());
    Ublk_Reference_Impl const x = local("x", dbl());
    // Read once and used as the operand of many statements below. The value names the variable j,
    // so each use prints as j and no temporary is created.
    Ublk_Value_Impl const jv(j);
    Ublk_Constant_Impl const one(1);
    // Each operator is tried with a value and with a constant, since the two are separate
    // overloads. The final case mixes types: int16 plus double is computed as double, and the
    // result is cast back because the target stays int16.
    struct {
        std::function<void()> assign;
        char const* statement;
    } const cases[] = {
        {[&] { i += jv; }, "i = i + j;"},
        {[&] { i += one; }, "i = i + 1;"},
        {[&] { i -= jv; }, "i = i - j;"},
        {[&] { i -= one; }, "i = i - 1;"},
        {[&] { i *= jv; }, "i = i * j;"},
        {[&] { i *= one; }, "i = i * 1;"},
        {[&] { i /= jv; }, "i = i / j;"},
        {[&] { i /= one; }, "i = i / 1;"},
        {[&] { i %= jv; }, "i = i % j;"},
        {[&] { i %= one; }, "i = i % 1;"},
        {[&] { i >>= jv; }, "i = i >> j;"},
        {[&] { i >>= one; }, "i = i >> 1;"},
        {[&] { i <<= jv; }, "i = i << j;"},
        {[&] { i <<= one; }, "i = i << 1;"},
        {[&] { i &= jv; }, "i = i & j;"},
        {[&] { i &= one; }, "i = i & 1;"},
        {[&] { i |= jv; }, "i = i | j;"},
        {[&] { i |= one; }, "i = i | 1;"},
        {[&] { i ^= jv; }, "i = i ^ j;"},
        {[&] { i ^= one; }, "i = i ^ 1;"},
        // the double sum goes back to int16
        {[&] { i += Ublk_Value_Impl(x); }, "i = cast<int16>(i + x);"},
    };
    for (auto const& c : cases) {
        // Taking the body before the step limits the comparison to the one statement that the step
        // adds, so a case can be added or moved without touching the others.
        std::string const before = body();
        c.assign();
        EXPECT_EQ(body(), before + "  " + c.statement + "\n") << c.statement;
    }
}

TEST_F(References, ConstantOperandsTakeTheReferencesScalarTypeAndShiftsTheAmountType) {
    Ublk_Reference_Impl const i = local("i", int16());
    // Picks the second input of the assigned value, which is the right operand only while that
    // value is the binary operation itself. It holds here because int16 with an int16 constant
    // needs no cast back; with a cast around the operation this would look in the wrong place.
    auto operandOfLast = [&] { return lastAssignment()->value()->inData(1)->type(); };
    i += Ublk_Constant_Impl(1);
    EXPECT_EQ(operandOfLast(), builtin(CG::CG_INT16)) << "the 1 is an int16 before the addition";
    // A signed char is used so that neither the constant's own type nor the int16 of the reference
    // could pass for the expected int32: the shift amount has to be converted to a type of its
    // own.
    i <<= Ublk_Constant_Impl(static_cast<signed char>(2));
    EXPECT_EQ(operandOfLast(), builtin(CG::CG_INT32)) << "a shift amount is in the host's type 10";
}

TEST_F(References, IncrementsAndDecrements) {
    Ublk_Reference_Impl const i = local("i", int16());
    ++i;
    EXPECT_EQ(body(), "  i = i + 1;\n");
    --i;
    EXPECT_EQ(body(), "  i = i + 1;\n  i = i - 1;\n");

    // The old value is copied into a new local before the step, and the returned value reads that
    // local. Returning a read of i instead would give the new value in any code that uses it after
    // the increment.
    Ublk_Value_Impl const before = i++;
    EXPECT_EQ(body(), "  i = i + 1;\n  i = i - 1;\n  prev = i;\n  i = i + 1;\n");
    ASSERT_NE(before.var(), nullptr);
    EXPECT_STREQ(cg_string_toascii(before.var()->name()), "prev");
    EXPECT_EQ(before.var()->type(), builtin(CG::CG_INT16));

    // The second saved value gets its own local, prev_1. Sharing prev would overwrite the value
    // that before still refers to.
    Ublk_Value_Impl const after = i--;
    EXPECT_EQ(print(after), "prev_1");
    EXPECT_EQ(body(),
              "  i = i + 1;\n  i = i - 1;\n  prev = i;\n  i = i + 1;\n  prev_1 = i;\n  i = i - 1;\n");
}

TEST_F(References, AStepTheInsertionPointRefusesDeclaresNoLocal) {
    Ublk_Reference_Impl const i = local("i", int16());
    // Directly after this call the insertion point is inside the switch but in no case, a place
    // where statements are refused. That lets the step fail at the point where it would append its
    // copy of the old value.
    cc.cgBeginSwitch(Ublk_Value_Impl(i));
    for (bool up : {true, false})
        EXPECT_EQ(failureOf([&] { up ? i++ : i--; }).message,
                  "You have attempted to add a statement to a 'switch' block without first creating at least one "
                  "case within the switch.  You must call cgCase or cgDefault before adding statements to a switch.");
    // Opening a branch makes statements legal again, so the same step can now succeed. It must get
    // the plain name prev, which would be taken if a refused step had declared its local before
    // failing.
    cc.cgDefault();
    Ublk_Value_Impl const before = i++;
    ASSERT_NE(before.var(), nullptr);
    EXPECT_STREQ(cg_string_toascii(before.var()->name()), "prev") << "the refused steps declared no local";
}

TEST_F(References, SubscriptsDesignateElements) {
    Ublk_Reference_Impl const m = local("m", matrix(dbl(), 3, 3));
    Ublk_Reference_Impl const k = local("k", Ublk_Type_Impl::sizeType());
    Ublk_Reference_Impl const e = m(Ublk_Constant_Impl(1), Ublk_Value_Impl(k));
    EXPECT_EQ(e.type(), dbl());

    // two reads share no node, and the location stays whole for a write
    Ublk_Value_Impl const r1(e);
    // A second read of the same element has to build its own tree. The loop below intersects the
    // nodes of both trees and expects no common one, so that each tree can be placed in a
    // statement of its own.
    Ublk_Value_Impl const r2(e);
    std::set<CG::Node*> n1, n2;
    CG::Expr* x1 = r1.getExpr();
    CG::Expr* x2 = r2.getExpr();
    collect(x1, n1);
    collect(x2, n2);
    for (CG::Node* n : n1) EXPECT_EQ(n2.count(n), 0u);
    EXPECT_EQ(CG::printExpr(x1), "matrixVal(m, 1, k)");
    EXPECT_EQ(CG::printExpr(x2), "matrixVal(m, 1, k)");
    // Writing after the two reads shows that they did not use up the location. A read prints as
    // matrixVal and the same designation as the target of an assignment as matrixRef, with the
    // indices 1 and k intact both times.
    e = Ublk_Constant_Impl(2.0);
    e = Ublk_Constant_Impl(3.0);
    EXPECT_EQ(body(), "  matrixRef(m, 1, k) = 2.0;\n  matrixRef(m, 1, k) = 3.0;\n");

    // the forms of operator[] and operator() build the same designations
    EXPECT_EQ(address(m[Ublk_Value_Impl(k)]), "matrixRef(m, k)");
    EXPECT_EQ(address(m(Ublk_Value_Impl(k), Ublk_Constant_Impl(2))), "matrixRef(m, k, 2)");
    // The element count in the next statement is 3 * 3 * 2 = 18. Three dimensions are needed
    // because a matrix takes at most as many indices as it has dimensions.
    int32_t cubeDims[] = {3, 3, 2};
    Ublk_Reference_Impl const cube =
        local("cube", KIV::matrixOf(dbl(), DimsInfo_tag{18, 3, cubeDims, nullptr}, nullptr));
    EXPECT_EQ(address(cube(Ublk_Constant_Impl(0), Ublk_Value_Impl(k), Ublk_Value_Impl(k))),
              "matrixRef(cube, 0, k, k)");

    // a scalar reference is its own element, whatever the indices
    Ublk_Reference_Impl const x = local("x", dbl());
    // The index 7 is neither checked nor kept for a scalar: the result designates x itself, and
    // the assignment through it below is written as a plain x = 1.0.
    Ublk_Reference_Impl const same = x(Ublk_Constant_Impl(7));
    EXPECT_EQ(address(same), "x");
    same = Ublk_Constant_Impl(1.0);
    EXPECT_EQ(body(), "  matrixRef(m, 1, k) = 2.0;\n  matrixRef(m, 1, k) = 3.0;\n  x = 1.0;\n");
}

TEST_F(References, SubscriptsThatAreRefused) {
    Ublk_Reference_Impl const p = local("p", KIV::pointerTo(dbl()));
    Ublk_Reference_Impl const m = local("m", matrix(dbl(), 3, 3));
    Ublk_Value_Impl const theirs = foreign("t", Ublk_Type_Impl::sizeType());
    EXPECT_EQ(failureOf([&] { p[Ublk_Constant_Impl(0)]; }).message,
              "Accessing a matrix through a pointer to its first element is not supported.");
    // The foreign index is in second place, so the ownership check has to look at the whole list
    // of indices and not just at the first.
    Failure const f = failureOf([&] { m(Ublk_Constant_Impl(0), theirs); });
    EXPECT_EQ(f.message, "codeCtor == indices[i]->getCodeCtor()");
    EXPECT_EQ(f.file, kSrc);
    // A count without an array is refused before an index is read from it.
    EXPECT_EQ(failureOf([&] { m.subscript(nullptr, 1); }).message, "The subscript has no array of indices (count 1).");
}

TEST_F(References, ConstantIndicesOutsideStaticDimensionsAreRefusedForReadsAndWrites) {
    Ublk_Reference_Impl const u = local("u", matrix(dbl(), 1, 4));
    using C = Ublk_Constant_Impl;
    // Indices start at 0, while the messages count positions and dimensions from 1: in u(0,4) the
    // second index is 4, but dimension 2 of size 4 ends at 3. A single index runs over the
    // elements in a row, so u[4] is measured against the total of 1 * 4 elements.
    struct {
        char const* what;
        std::function<void()> use;
        char const* message;
    } const cases[] = {
        {"read u(0,4)", [&] { Ublk_Value_Impl(u(C(0), C(4))); }, "Index 2 (value 4) is outside dimension 2 of size 4."},
        {"write u(0,4)", [&] { u(C(0), C(4)) = C(1.0); }, "Index 2 (value 4) is outside dimension 2 of size 4."},
        {"write u(-1,0)", [&] { u(C(-1), C(0)) = C(1.0); }, "Index 1 (value -1) is outside dimension 1 of size 1."},
        {"write u[4]", [&] { u[C(4)] = C(1.0); }, "Index 1 (value 4) is outside the 4 elements of the matrix."},
        {"write u(0,0,0)", [&] { u(C(0), C(0), C(0)) = C(1.0); },
         "A matrix of 2 dimensions takes at most 2 indices; 3 were given."},
    };
    for (auto const& c : cases) {
        Failure const fl = failureOf(c.use);
        EXPECT_EQ(fl.message, c.message) << c.what;
        EXPECT_EQ(fl.file, kSrc) << c.what;
    }
    EXPECT_EQ(body(), "") << "nothing was written";
    // The largest valid index, 3, is accepted in both forms, which fixes the limit from the other
    // side. These are also the first statements in the body, after the refused writes left it
    // empty.
    u(C(0), C(3)) = C(1.0);
    u[C(3)] = C(2.0);
    EXPECT_EQ(body(), "  matrixRef(u, 0, 3) = 1.0;\n  matrixRef(u, 3) = 2.0;\n");
}

TEST_F(References, RealImaginaryPartsAndRunTimeSizesReadTheContents) {
    Ublk_Reference_Impl const z = local("z", KIV::complex(dbl()));
    Ublk_Reference_Impl const x = local("x", dbl());
    Ublk_Reference_Impl const m = local("m", matrix(dbl(), 2, 3));
    Ublk_Reference_Impl const d = local("d", dynamic());
    EXPECT_EQ(print(z.real()), "real(z)");
    EXPECT_EQ(print(z.imag()), "imag(z)");
    // A real value is its own real part and has the constant 0.0 as its imaginary part, so callers
    // need not test for a complex type before asking for either.
    EXPECT_EQ(print(x.real()), "x");
    EXPECT_EQ(print(x.imag()), "0.0");
    // The size of a matrix with variable rows has to be read at run time, whereas the static
    // 2-by-3 matrix below yields the constant {2, 3}. The width of that static matrix is
    // nevertheless read with numel.
    EXPECT_EQ(print(d.dynamicSize()), "matrixDims(d)");
    EXPECT_EQ(print(m.dynamicSize()), "{2, 3}");
    EXPECT_EQ(print(m.dynamicWidth()), "numel(m)");
    EXPECT_EQ(body(), "");
}

TEST_F(References, SetDynamicSizeWritesTheSizeVector) {
    Ublk_Reference_Impl const d = local("d", dynamic());
    Ublk_Reference_Impl const rows = local("rows", Ublk_Type_Impl::sizeType());
    Ublk_Constant_Impl const three(3);
    // The same constant is listed twice, once per dimension, which gives the size vector {3, 3}.
    // Both entries respect the bounds of at most 4 rows and exactly 3 columns.
    Ublk_Constant_Impl const* sizes[] = {&three, &three};
    Ublk_Type_Impl const index = Ublk_Type_Impl::sizeType();
    d.setDynamicSize(Ublk_Value_Impl(index, sizes, 2, nullptr));
    EXPECT_EQ(body(), "  matrixDimsRef(d) = {3, 3};\n");

    // a size of another index type is converted to the size vector's
    Ublk_Value_Impl const wide(vectorOf(type(CG::CG_INT16), 2, FIXED_DIMS_MODE), 2, nullptr);
    d.setDynamicSize(wide);
    EXPECT_EQ(body(), "  matrixDimsRef(d) = {3, 3};\n  matrixDimsRef(d) = cast<" +
                          std::string(vectorOf(index, 2, FIXED_DIMS_MODE).name()) + ">(matrixExpand(2));\n");

    Ublk_Reference_Impl const m = local("m", matrix(dbl(), 2, 3));
    std::string const before = body();
    // A static matrix has no size vector that could be written. In the second refusal the scalar
    // has a width of 1, while d needs one size for each of its 2 dimensions.
    EXPECT_EQ(failureOf([&] { m.setDynamicSize(Ublk_Value_Impl(index, sizes, 2, nullptr)); }).message,
              "myType.isDynamicMatrix()");
    EXPECT_EQ(failureOf([&] { d.setDynamicSize(Ublk_Value_Impl(rows)); }).message,
              "myType.ndims() == newSize.type().staticWidth()");
    EXPECT_EQ(body(), before);
}

TEST_F(References, DereferencingAPointerValue) {
    Ublk_Reference_Impl const p = local("p", KIV::pointerTo(dbl()));
    Ublk_Reference_Impl const target = *Ublk_Value_Impl(p);
    EXPECT_EQ(target.type(), dbl());
    EXPECT_EQ(read(target), "*p");
    EXPECT_EQ(target.getCodeCtor(), &cc);
    target = Ublk_Constant_Impl(1.0);
    // The compound form both reads and writes through the pointer, so *p appears on both sides of
    // the statement and p itself is left unchanged.
    target += Ublk_Constant_Impl(2.0);
    EXPECT_EQ(body(), "  *p = 1.0;\n  *p = *p + 2.0;\n");
    // The dereferenced reference keeps the pointer value as its address instead of adding a node,
    // so taking its address gives back p without a dereference followed by an address operation.
    EXPECT_EQ(address(target), "p");
    EXPECT_EQ(address(p), "p") << "the address of p is p's designation";

    Failure const f = failureOf([&] { *Ublk_Value_Impl(local("n", int16())); });
    EXPECT_EQ(f.message, "pointer.type().isPointer()");
    EXPECT_EQ(f.file, kSrc);
}

TEST_F(References, ReshapesOfReferences) {
    Ublk_Reference_Impl const x = local("x", dbl());
    Ublk_Reference_Impl const row = local("row", matrix(dbl(), 1, 2));
    Ublk_Reference_Impl const one = local("one", matrix(dbl(), 1, 1));
    Ublk_Type_Impl const m11 = matrix(dbl(), 1, 1);

    // a scalar seen as a 1-by-1 matrix: node 1083 of its address
    Ublk_Reference_Impl const view = KIV::reshape(m11, x);
    EXPECT_EQ(view.type(), m11);
    CG::Expr* viewAddress = view.pointer().getExpr();
    EXPECT_EQ(viewAddress->op(), CG::OP::MATRIX_EXPAND_REF);
    EXPECT_EQ(viewAddress->type(), KIV::pointerTo(m11).getType());
    EXPECT_EQ(read(view), "*matrixExpandRef(x)");

    // a matrix of one element as a scalar is its element 0
    EXPECT_EQ(address(KIV::reshape(dbl(), one)), "matrixRef(one, 0)");
    // With an equal type no reshape node is made, so repeated reshapes to the same shape do not
    // pile up around the address.
    EXPECT_EQ(address(KIV::reshape(matrix(dbl(), 1, 2), row)), "row") << "the same shape: the reference itself";

    // another shape of a matrix: node 1089 of its address and the size
    Ublk_Reference_Impl const column = KIV::reshape(matrix(dbl(), 2, 1), row);
    EXPECT_EQ(column.type(), matrix(dbl(), 2, 1));
    // Writing to the view must reach the storage of row, so the target is a dereferenced
    // reshapeRef of row and not a temporary. The scalar 0.0 is expanded to the shape of the view,
    // 2 by 1.
    column = Ublk_Constant_Impl(0.0);
    EXPECT_EQ(body(), "  *reshapeRef(row, {2, 1}) = matrixExpand(0.0);\n");
    CG::Expr* reshaped = column.pointer().getExpr();
    EXPECT_EQ(reshaped->op(), CG::OP::RESHAPE_REF);
    EXPECT_EQ(reshaped->type(), KIV::pointerTo(matrix(dbl(), 2, 1)).getType());

    // a scalar to a dynamic shape: first a static matrix of ones, then 1089
    Ublk_Type_Impl const d11 = matrix(dbl(), 1, 1, VARIABLE_DIMS_MODE);
    // The size comes from a variable here, so it cannot be folded to a constant and has to show up
    // in the address as the operand n.
    Ublk_Value_Impl const n(local("n", vectorOf(Ublk_Type_Impl::sizeType(), 2, FIXED_DIMS_MODE)));
    Ublk_Reference_Impl const grown = KIV::reshape(d11, n, x);
    EXPECT_EQ(grown.type(), d11);
    EXPECT_EQ(address(grown), "reshapeRef(matrixExpandRef(x), n)");
}

TEST_F(References, ReshapesThatAreRefused) {
    Ublk_Reference_Impl const x = local("x", dbl());
    Ublk_Reference_Impl const p = local("p", KIV::pointerTo(dbl()));
    Ublk_Reference_Impl const col = local("col", matrix(dbl(), 2, 1));
    Ublk_Type_Impl const m22 = matrix(dbl(), 2, 2);
    Ublk_Value_Impl const size = m22.staticSize();
    // The refusals fall into pointers on either side, a scalar or dynamic destination the form
    // cannot serve, views that need a scalar and a static matrix, and element counts that differ,
    // such as 2 * 3 = 6 against 2 * 2 = 4. A scalar fits dimensions with a bound of 1, so a 2-by-2
    // destination for x fails.
    struct {
        std::function<void()> call;
        char const* message;
    } const cases[] = {
        {[&] { KIV::reshape(m22, size, p); }, kPointerReshape},
        {[&] { KIV::reshape(KIV::pointerTo(dbl()), size, x); }, kPointerReshape},
        {[&] { KIV::reshape(KIV::pointerTo(dbl()), x); }, kPointerReshape},
        {[&] { KIV::reshape(dbl(), col); },
         "A matrix cannot be reshaped to a scalar, unless the matrix has a width of 1."},
        {[&] { KIV::reshape(dynamic(), col); }, "The two-argument form of reshape does not support dynamic matrices."},
        {[&] { KIV::reshape(m22, size, x); }, "destMatrixType->dimensionUpperBoundSize(i) == 1"},
        {[&] { KIV::viewScalarAsMatrix(matrix(dbl(), 1, 1, VARIABLE_DIMS_MODE), x); },
         "destinationType.isMatrix() && !destinationType.isDynamicMatrix()"},
        {[&] { KIV::viewScalarAsMatrix(dbl(), x); },
         "destinationType.isMatrix() && !destinationType.isDynamicMatrix()"},
        {[&] { KIV::viewScalarAsMatrix(matrix(dbl(), 1, 1), col); }, "!scalarRef.type().isMatrix()"},
        {[&] { KIV::reshape(m22, col); },
         "A static matrix of 2 elements cannot be reshaped to a static matrix of 4 elements."},
        {[&] { KIV::reshape(m22, size, local("m23", matrix(dbl(), 2, 3))) = Ublk_Constant_Impl(0.0); },
         "A static matrix of 6 elements cannot be reshaped to a static matrix of 4 elements."},
    };
    for (auto const& c : cases) {
        Failure const f = failureOf(c.call);
        EXPECT_EQ(f.message, c.message);
        EXPECT_EQ(f.file, kSrc) << c.message;
    }
    EXPECT_EQ(body(), "");
}

TEST_F(References, CEntriesWriteAndRead) {
    // The smart pointers own the handles, both those made with new here and those returned by the
    // C entries, and release them when the test ends.
    TypePtr const i16(new Ublk_Type_Impl(int16()));
    TypePtr const m23(new Ublk_Type_Impl(matrix(dbl(), 2, 3)));
    ReferencePtr const i(Ublk_Block_createLocal_T_c(&cc, i16.get(), "i"));
    ReferencePtr const m(Ublk_Block_createLocal_T_c(&cc, m23.get(), "m"));
    ReferencePtr const y(Ublk_Block_output_i(&cc, 0));
    ASSERT_TRUE(i && m && y);
    // Copying the handle copies the designation and not the variable: the assignment through copy
    // below prints as i = 2.
    ReferencePtr const copy(Ublk_Reference_cctor(i.get()));
    Ublk_Constant_Impl const two(2);
    ValuePtr const iv(Ublk_Value_ctor_R(i.get()));
    EXPECT_EQ(print(*iv), "i");

    // The entries return 1 for success. The body is compared once after the whole series, so the
    // order of these calls is the order of the expected statements; y1 is a double, hence the
    // casts of i.
    EXPECT_EQ(Ublk_Reference_op_assign_C(copy.get(), &two), 1);
    EXPECT_EQ(Ublk_Reference_op_assign_V(y.get(), iv.get()), 1);
    EXPECT_EQ(Ublk_Reference_op_assign(y.get(), i.get()), 1);
    EXPECT_EQ(Ublk_Reference_op_preincrement(i.get()), 1);
    EXPECT_EQ(Ublk_Reference_op_predecrement(i.get()), 1);
    ValuePtr const prev(Ublk_Reference_op_postincrement(i.get()));
    ValuePtr const prev1(Ublk_Reference_op_postdecrement(i.get()));
    ASSERT_TRUE(prev && prev1);
    EXPECT_EQ(print(*prev), "prev");
    EXPECT_EQ(body(),
              "  i = 2;\n  y1 = cast<double>(i);\n  y1 = cast<double>(i);\n  i = i + 1;\n  i = i - 1;\n"
              "  prev = i;\n  i = i + 1;\n  prev_1 = i;\n  i = i - 1;\n");

    TypePtr const t(Ublk_Reference_type(m.get()));
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, matrix(dbl(), 2, 3));
    // Starts with an address that is not null and is not dereferenced. The null found after the
    // call then proves that the entry wrote its result, which a variable starting as null could
    // not show.
    KIV::CodeConstructor* outer = reinterpret_cast<KIV::CodeConstructor*>(&cc);
    EXPECT_EQ(Ublk_Reference_getCodeCtor(&outer, m.get()), 1);
    EXPECT_EQ(outer, nullptr) << "the test host has no outer object";
    ValuePtr const address(Ublk_addressOf_R(m.get()));
    EXPECT_EQ(print(*address), "m");
    ValuePtr const width(Ublk_Reference_dynamicWidth(m.get()));
    ValuePtr const size(Ublk_Reference_dynamicSize(m.get()));
    ValuePtr const re(Ublk_Reference_real(m.get()));
    ValuePtr const im(Ublk_Reference_imag(m.get()));
    EXPECT_EQ(print(*width), "numel(m)");
    EXPECT_EQ(print(*size), "{2, 3}");
    // The imaginary part of a real matrix has to keep the matrix shape, so it is a zero expanded
    // to that shape and not the scalar 0.0.
    EXPECT_EQ(print(*re), "m");
    EXPECT_EQ(print(*im), "matrixExpand(0.0)");
}

TEST_F(References, CEntriesOfCompoundAssignment) {
    ReferencePtr const i(new Ublk_Reference_Impl(local("i", int16())));
    ValuePtr const j(new Ublk_Value_Impl(local("j", int16())));
    Ublk_Constant_Impl const one(1);
    using VEntry = int (*)(Ublk_Reference const*, Ublk_Value const*);
    using CEntry = int (*)(Ublk_Reference const*, Ublk_Constant const*);
    // Pairs the value entry and the constant entry of one operator with its printed symbol, so an
    // entry wired to a wrong operator, such as >> in place of <<, fails in its own row.
    struct {
        VEntry withValue;
        CEntry withConstant;
        char const* op;
    } const cases[] = {
        {Ublk_Reference_op_addAssign_V, Ublk_Reference_op_addAssign_C, "+"},
        {Ublk_Reference_op_subtrAssign_V, Ublk_Reference_op_subtrAssign_C, "-"},
        {Ublk_Reference_op_multAssign_V, Ublk_Reference_op_multAssign_C, "*"},
        {Ublk_Reference_op_divAssign_V, Ublk_Reference_op_divAssign_C, "/"},
        {Ublk_Reference_op_modAssign_V, Ublk_Reference_op_modAssign_C, "%"},
        {Ublk_Reference_op_rshifAssign_V, Ublk_Reference_op_rshifAssign_C, ">>"},
        {Ublk_Reference_op_lshifAssign_V, Ublk_Reference_op_lshifAssign_C, "<<"},
        {Ublk_Reference_op_bwANDAssign_V, Ublk_Reference_op_bwANDAssign_C, "&"},
        {Ublk_Reference_op_bwORAssign_V, Ublk_Reference_op_bwORAssign_C, "|"},
        {Ublk_Reference_op_bwXORAssign_V, Ublk_Reference_op_bwXORAssign_C, "^"},
    };
    for (auto const& c : cases) {
        // Both entries of a row add to the same body, so the expected addition is two statements:
        // the one with j and then the one with 1.
        std::string const before = body();
        EXPECT_EQ(c.withValue(i.get(), j.get()), 1) << c.op;
        EXPECT_EQ(c.withConstant(i.get(), &one), 1) << c.op;
        EXPECT_EQ(body(), before + "  i = i " + c.op + " j;\n  i = i " + c.op + " 1;\n");
    }
}

TEST_F(References, CEntriesOfSubscriptsAndReshapes) {
    ReferencePtr const m(new Ublk_Reference_Impl(local("m", matrix(dbl(), 2, 3))));
    // The bounds multiply to the 12 elements given with them. The entries with three indices need
    // this matrix, since m has two dimensions and would refuse a third index.
    int32_t cubeDims[] = {2, 3, 2};
    ReferencePtr const c3(
        new Ublk_Reference_Impl(local("cube", KIV::matrixOf(dbl(), DimsInfo_tag{12, 3, cubeDims, nullptr}, nullptr))));
    ValuePtr const k(new Ublk_Value_Impl(local("k", Ublk_Type_Impl::sizeType())));
    Ublk_Constant_Impl const c(1);
    Ublk_Reference const* mm = m.get();
    Ublk_Reference const* cube = c3.get();
    Ublk_Value const* v = k.get();
    Ublk_Value const* both[] = {v, v};
    // The entries run while the table is being filled, and the loop takes ownership of each
    // result. The last letters of an entry's name give the kinds of its indices, V for a value and
    // C for a constant; mixing k and 1 shows that each index arrives in its own place.
    struct {
        Ublk_Reference* made;
        char const* address;
    } const cases[] = {
        {Ublk_Reference_subscript_V_sz(mm, both, 2), "matrixRef(m, k, k)"},
        {Ublk_Reference_op_subscript_V(mm, v), "matrixRef(m, k)"},
        {Ublk_Reference_op_subscript_C(mm, &c), "matrixRef(m, 1)"},
        {Ublk_Reference_op_fnCall_V(mm, v), "matrixRef(m, k)"},
        {Ublk_Reference_op_fnCall_C(mm, &c), "matrixRef(m, 1)"},
        {Ublk_Reference_op_fnCall_V_V(mm, v, v), "matrixRef(m, k, k)"},
        {Ublk_Reference_op_fnCall_V_C(mm, v, &c), "matrixRef(m, k, 1)"},
        {Ublk_Reference_op_fnCall_C_V(mm, &c, v), "matrixRef(m, 1, k)"},
        {Ublk_Reference_op_fnCall_C_C(mm, &c, &c), "matrixRef(m, 1, 1)"},
        {Ublk_Reference_op_fnCall_V_V_V(cube, v, v, v), "matrixRef(cube, k, k, k)"},
        {Ublk_Reference_op_fnCall_V_V_C(cube, v, v, &c), "matrixRef(cube, k, k, 1)"},
        {Ublk_Reference_op_fnCall_V_C_V(cube, v, &c, v), "matrixRef(cube, k, 1, k)"},
        {Ublk_Reference_op_fnCall_V_C_C(cube, v, &c, &c), "matrixRef(cube, k, 1, 1)"},
        {Ublk_Reference_op_fnCall_C_V_V(cube, &c, v, v), "matrixRef(cube, 1, k, k)"},
        {Ublk_Reference_op_fnCall_C_V_C(cube, &c, v, &c), "matrixRef(cube, 1, k, 1)"},
        {Ublk_Reference_op_fnCall_C_C_V(cube, &c, &c, v), "matrixRef(cube, 1, 1, k)"},
        {Ublk_Reference_op_fnCall_C_C_C(cube, &c, &c, &c), "matrixRef(cube, 1, 1, 1)"},
    };
    for (auto const& x : cases) {
        ReferencePtr const r(x.made);
        ASSERT_TRUE(r) << x.address;
        EXPECT_EQ(address(*r), x.address);
    }

    TypePtr const m32(new Ublk_Type_Impl(matrix(dbl(), 3, 2)));
    TypePtr const scalar(new Ublk_Type_Impl(dbl()));
    ValuePtr const size(new Ublk_Value_Impl(matrix(dbl(), 3, 2).staticSize()));
    // One entry derives the size from the static type and the other receives it as a value. Both
    // must lead to the same address, 2 * 3 elements seen as 3 by 2.
    ReferencePtr const r1(Ublk_reshape_T_R(m32.get(), mm));
    ReferencePtr const r2(Ublk_reshape_T_V_R(m32.get(), size.get(), mm));
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(address(*r1), "reshapeRef(m, {3, 2})");
    EXPECT_EQ(address(*r2), "reshapeRef(m, {3, 2})");

    ValuePtr const pointer(Ublk_addressOf_R(r1.get()));
    // Taking the address of a reshaped reference and dereferencing it again must keep the reshape;
    // losing it would silently return to the 2-by-3 layout of m.
    ReferencePtr const back(Ublk_op_dereference_V(pointer.get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(read(*back), "*reshapeRef(m, {3, 2})");
    EXPECT_EQ(body(), "");
}

TEST_F(References, CEntriesReportFailures) {
    ReferencePtr const x(new Ublk_Reference_Impl(local("x", dbl())));
    ReferencePtr const m(new Ublk_Reference_Impl(local("m", matrix(dbl(), 2, 3))));
    ReferencePtr const p(new Ublk_Reference_Impl(local("p", KIV::pointerTo(dbl()))));
    ValuePtr const n(new Ublk_Value_Impl(local("n", int16())));
    ValuePtr const theirs(new Ublk_Value_Impl(foreign("t", dbl())));
    TypePtr const m22(new Ublk_Type_Impl(matrix(dbl(), 2, 2)));
    Ublk_Constant_Impl const c(0);
    Ublk_Outer* o = nullptr;
    // A case fails as expected when its entry returns 0 or a null handle. Results that are handles
    // are wrapped at once, so one that is returned against expectation is still released.
    struct {
        std::function<bool()> failed;
        char const* message;
    } const cases[] = {
        {[&] { return Ublk_Reference_op_assign_V(x.get(), theirs.get()) == 0; },
         "fCodeCtor == newValue.getCodeCtor()"},
        {[&] { return !ReferencePtr(Ublk_op_dereference_V(n.get())); }, "pointer.type().isPointer()"},
        {[&] { return !ReferencePtr(Ublk_Reference_op_subscript_C(p.get(), &c)); },
         "Accessing a matrix through a pointer to its first element is not supported."},
        {[&] { return Ublk_Reference_setDynamicSize(m.get(), n.get()) == 0; }, "myType.isDynamicMatrix()"},
        {[&] { return !ReferencePtr(Ublk_reshape_T_R(m22.get(), p.get())); }, kPointerReshape},
        {[&] { return !ReferencePtr(Ublk_reshape_T_V_R(m22.get(), n.get(), x.get())); },
         "destMatrixType->dimensionUpperBoundSize(i) == 1"},
        {[&] { return !ReferencePtr(Ublk_Block_createLocal_T_c(&cc, nullptr, "z")); },
         "Ublk_Block_createLocal_T_c: the argument 'type' is a null handle."},
        {[&] { return Ublk_Reference_op_assign(x.get(), nullptr) == 0; },
         "Ublk_Reference_op_assign: the argument 'other' is a null handle."},
        {[&] { return Ublk_Reference_op_addAssign_C(nullptr, &c) == 0; },
         "Ublk_Reference_op_addAssign_C: the argument 'self' is a null handle."},
        {[&] { return !ValuePtr(Ublk_Reference_op_postincrement(nullptr)); },
         "Ublk_Reference_op_postincrement: the argument 'self' is a null handle."},
        {[&] { return !ReferencePtr(Ublk_Reference_op_fnCall_V_C_V(m.get(), n.get(), nullptr, n.get())); },
         "Ublk_Reference_op_fnCall_V_C_V: the argument 'j' is a null handle."},
        {[&] { return !ValuePtr(Ublk_Value_ctor_R(nullptr)); },
         "Ublk_Value_ctor_R: the argument 'reference' is a null handle."},
        {[&] { return Ublk_Reference_getCodeCtor(&o, nullptr) == 0 && o == nullptr; },
         "Ublk_Reference_getCodeCtor: the argument 'self' is a null handle."},
    };
    for (auto const& k : cases) {
        // The last error persists between calls, so it is cleared first. Without this, an entry
        // that fails without setting a message could pass on the text of an earlier case.
        KIV::clearLastError();
        EXPECT_TRUE(k.failed()) << k.message;
        // Some calls have more than one thing wrong with them, and the message shows which check
        // comes first. The call with a null 'j', for instance, also passes three indices to a
        // matrix of two dimensions, yet the null handle is what is reported.
        EXPECT_STREQ(Ublk_getLastError(), k.message);
    }
    EXPECT_EQ(body(), "");
    // Releasing a null handle has to be harmless, as with delete; the test passes here simply by
    // returning from the call.
    Ublk_Reference_dtor(nullptr);
}

}  // namespace
