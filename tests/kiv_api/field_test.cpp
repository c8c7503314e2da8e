// Field paths: resolution and refusal, the member chains built on values
// and references, reads and writes through fields, and the C entries.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kiv/error_reporting.hpp"
#include "kiv/fieldaccessproxy_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv_api/value_fixture.hpp"
#include "platform/cg_facade.hpp"
#include "support/root_structure.hpp"
#include "ublk/ublk.h"

namespace {

using namespace valuetest;
using KIV::Ublk_FieldAccessProxy_Impl;
using KIV::Ublk_Reference_Impl;

// Refusals made while a path is resolved carry this file name; those made when a proxy is applied
// name the file of the value or the reference instead.
std::string const kSrc = "kiv_api\\fieldaccessproxy_impl";
char const kNoField[] = "given field is not a member of specified aggregate type";

// struct Filter { double gain; int8 taps; };
// struct State { Filter filter; int16 gain; int32 count; };
class Fields : public testhost::RootStructureTest<ValueFixture> {
protected:
    void SetUp() override {
        // An override replaces the base set-up, so it has to call it itself.
        RootStructureTest::SetUp();
        // Filter is created first because State takes it as a field type. Both have a field called
        // gain, double here and int16 in State, so the type of a resolved path tells which of the
        // two was reached.
        CG::StructTypeBuilder f = CG::TypeFactory(host.ctx()).structTypeBuilder();
        f.addField("gain", builtin(CG::CG_DOUBLE));
        f.addField("taps", builtin(CG::CG_INT8));
        filterT = f.create("Filter");
        CG::StructTypeBuilder s = CG::TypeFactory(host.ctx()).structTypeBuilder();
        s.addField("filter", filterT);
        s.addField("gain", builtin(CG::CG_INT16));
        s.addField("count", builtin(CG::CG_INT32));
        stateT = s.create("State");
    }

    Ublk_Type_Impl state() const { return Ublk_Type_Impl(stateT); }
    Ublk_Type_Impl filter() const { return Ublk_Type_Impl(filterT); }
    // Prints the pointer expression behind the reference, so the designation can be checked
    // without reading through it.
    static std::string address(Ublk_Reference_Impl const& r) { return CG::printExpr(r.pointer().getExpr()); }

    CG::Type* filterT = nullptr;
    CG::Type* stateT = nullptr;
};

TEST_F(Fields, PathsResolveStepByStep) {
    Ublk_FieldAccessProxy_Impl const one(state(), "gain");
    ASSERT_EQ(one.subfields().size(), 1u);
    EXPECT_EQ(one.subfields()[0].name, "gain");
    // The type int16 shows that the search began in State; Filter's gain would give double.
    EXPECT_EQ(one.getFieldType(), type(CG::CG_INT16));
    EXPECT_EQ(one.getAggregateType(), state());

    // the second gain is Filter's, not State's
    Ublk_FieldAccessProxy_Impl const two(state(), "filter.gain");
    // There is one entry per step, each with its name and type. The type of a step is the
    // structure in which the next name is looked up: filter leads to Filter, and gain is then
    // found there as a double.
    ASSERT_EQ(two.subfields().size(), 2u);
    EXPECT_EQ(two.subfields()[0].type, filter());
    EXPECT_EQ(two.subfields()[1].name, "gain");
    EXPECT_EQ(two.getFieldType(), dbl());

    // a renamed structure has the fields of the one it renames
    Ublk_Type_Impl const alias(cg_type_renamed_create(host.ctx(), "State_T", host.module(), stateT));
    EXPECT_EQ(Ublk_FieldAccessProxy_Impl(alias, "filter.taps").getFieldType(), type(CG::CG_INT8));
}

TEST_F(Fields, PathsThatNameNoFieldAreRefused) {
    // The dots split the path, and an empty piece is a name like any other: at the start, in the
    // middle or at the end it finds no field. The path "filter.count" fails because count belongs
    // to State and the search has moved on to Filter, and "gain.x" because an int16 has no fields
    // to step into.
    char const* const paths[] = {"filter..gain", ".gain", "gain.", "", "nope", "filter.count", "gain.x",
                                 "filter.gain.x", nullptr};
    for (char const* p : paths) {
        Failure const f = failureOf([&] { Ublk_FieldAccessProxy_Impl(state(), p); });
        // The label replaces the null path, which must not be streamed as a string.
        EXPECT_EQ(f.message, kNoField) << (p ? p : "(null)");
        EXPECT_EQ(f.file, kSrc);
    }
    EXPECT_EQ(failureOf([&] { Ublk_FieldAccessProxy_Impl(dbl(), "gain"); }).message,
              "attempt to create field access proxy of a non-aggregate type");
    // A pointer to a structure is no aggregate either; it has to be dereferenced before a field is
    // taken.
    EXPECT_EQ(failureOf([&] { Ublk_FieldAccessProxy_Impl(KIV::pointerTo(state()), "gain"); }).message,
              "attempt to create field access proxy of a non-aggregate type");

    // unless the structure has a field of the empty name
    CG::StructTypeBuilder b = CG::TypeFactory(host.ctx()).structTypeBuilder();
    // With a field named by the empty string, the empty pieces refused above do resolve: "" is
    // that field, and ".filter" is that field followed by filter in State. Plain "filter" is still
    // refused, since Odd itself has no such field.
    b.addField("", stateT);
    Ublk_Type_Impl const odd(b.create("Odd"));
    EXPECT_EQ(Ublk_FieldAccessProxy_Impl(odd, "").getFieldType(), state());
    EXPECT_EQ(Ublk_FieldAccessProxy_Impl(odd, ".filter").getFieldType(), filter());
    EXPECT_EQ(failureOf([&] { Ublk_FieldAccessProxy_Impl(odd, "filter"); }).message, kNoField);
}

TEST_F(Fields, AProxyBuildsOneMemberReadPerStepOnTheValue) {
    // This expression reads the local s, and its address is kept so that the checks can tell it
    // from a clone.
    CG::Expr* own = host.facade()->derefE(host.facade()->varE(host.facade()->localV("s", stateT)));
    Ublk_Value_Impl const s(own);
    Ublk_FieldAccessProxy_Impl const path(state(), "filter.gain");
    CG::Expr* first = path.field(s).getExpr();
    EXPECT_EQ(CG::printExpr(first), "s.filter.gain");
    EXPECT_EQ(first->op(), CG::OP::MEMBER_VAL);
    EXPECT_EQ(first->type(), builtin(CG::CG_DOUBLE));
    // The chain is nested from the outside in: the outermost node is the last step, gain, its
    // structure is the read of filter, and the structure of that is the value itself.
    CG::MemberValExpr* inner = CG::MemberValExpr::cast(CG::MemberValExpr::cast(first)->structure());
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(cg_string_toascii(inner->fieldName()), "filter");
    EXPECT_EQ(inner->type(), filterT);
    EXPECT_EQ(inner->structure(), own) << "the first chain starts on the value's own expression";

    // Using the same value again must not put one expression node into two trees, so the second
    // chain gets a start of its own.
    CG::Expr* second = path.field(s).getExpr();
    EXPECT_EQ(CG::printExpr(second), "s.filter.gain");
    CG::Expr* start = CG::MemberValExpr::cast(CG::MemberValExpr::cast(second)->structure())->structure();
    EXPECT_NE(start, own) << "the second on a clone";
    EXPECT_EQ(start->op(), CG::OP::DEREF) << "the read of s";

    // A name given directly is resolved against the value's own type and gives the same kind of
    // chain as a proxy.
    EXPECT_EQ(print(s.field("count")), "s.count");
    EXPECT_EQ(typeName(s.field("filter")), "Filter");
}

TEST_F(Fields, FieldsOfReferencesAreWrittenAndRead) {
    Ublk_Reference_Impl const s = cc.createLocal(state(), "s");
    Ublk_Reference_Impl const gain = s.field("filter.gain");
    EXPECT_EQ(gain.type(), dbl());
    // Assigning to a reference writes to the field it designates and adds a statement to the
    // function; it does not rebind gain, which is why a const reference will do.
    gain = Ublk_Constant_Impl(0.5);
    // The newest statement is the source of the edge that leads into the end statement.
    CG::ExprStmt* last = CG::ExprStmt::cast(host.fcn()->cfg()->endStmt()->inEdge()->src());
    ASSERT_NE(last, nullptr);
    CG::AssignExpr* a = CG::AssignExpr::cast(last->expr());
    ASSERT_NE(a, nullptr);
    // The target of a write designates a place, so each step is a MEMBER_REF whose type is a
    // pointer to the field: pointer to double for gain, and pointer to Filter for the step inside
    // it.
    EXPECT_EQ(a->target()->op(), CG::OP::MEMBER_REF);
    EXPECT_EQ(a->target()->type(), KIV::pointerTo(dbl()).getType());
    EXPECT_EQ(a->target()->inData(0)->op(), CG::OP::MEMBER_REF);
    EXPECT_EQ(a->target()->inData(0)->type(), KIV::pointerTo(filter()).getType());

    // the read turns the designations into reads
    Ublk_Value_Impl const read(gain);
    CG::Expr* r = read.getExpr();
    // Both steps change from MEMBER_REF to MEMBER_VAL, and the type from pointer to double to
    // plain double. The read is an expression only and adds no line to the body checked below.
    EXPECT_EQ(r->op(), CG::OP::MEMBER_VAL);
    EXPECT_EQ(r->inData(0)->op(), CG::OP::MEMBER_VAL);
    EXPECT_EQ(r->type(), builtin(CG::CG_DOUBLE));

    Ublk_Reference_Impl const count = s.field(Ublk_FieldAccessProxy_Impl(state(), "count"));
    count += Ublk_Constant_Impl(1);
    // The old value is saved in prev before count is raised, so the result keeps the value from
    // before the increment. That makes two statements, where += makes one.
    Ublk_Value_Impl const before = count++;
    EXPECT_EQ(body(),
              "  s.filter.gain = 0.5;\n"
              "  s.count = s.count + 1;\n"
              "  prev = s.count;\n"
              "  s.count = s.count + 1;\n");
    EXPECT_EQ(before.type(), type(CG::CG_INT32));
}

TEST_F(Fields, FieldsOfElementsAndOfPointedToStructures) {
    Ublk_Reference_Impl const arr = cc.createLocal(KIV::vectorOf(state(), 3, FIXED_DIMS_MODE), "arr");
    // The path starts at the element type, so the index has to come before the field. The same
    // place prints as matrixVal when read and as matrixRef when written.
    Ublk_Reference_Impl const taps = arr[Ublk_Constant_Impl(1)].field("filter.taps");
    EXPECT_EQ(print(Ublk_Value_Impl(taps)), "matrixVal(arr, 1).filter.taps");
    EXPECT_EQ(Ublk_Value_Impl(taps).type(), type(CG::CG_INT8));
    taps = Ublk_Constant_Impl(4);

    Ublk_Reference_Impl const p = cc.createLocal(KIV::pointerTo(state()), "p");
    // The pointer is first read as a value and then dereferenced, which gives a reference to the
    // State it points to. A read of the field prints as (*p).gain and a write as p->gain.
    Ublk_Reference_Impl const g = (*Ublk_Value_Impl(p)).field("gain");
    EXPECT_EQ(print(Ublk_Value_Impl(g)), "(*p).gain");
    g = Ublk_Constant_Impl(7);
    EXPECT_EQ(body(), "  matrixRef(arr, 1).filter.taps = 4;\n  p->gain = 7;\n");
}

TEST_F(Fields, AProxyForAnotherTypeIsRefused) {
    Ublk_Reference_Impl const s = cc.createLocal(state(), "s");
    // State has a gain too, so the name alone would fit. The refusal is about the type the proxy
    // was made for, which is Filter.
    Ublk_FieldAccessProxy_Impl const wrong(filter(), "gain");
    Failure const ofReference = failureOf([&] { s.field(wrong); });
    EXPECT_EQ(ofReference.message, "type() == aField.getAggregateType()");
    EXPECT_EQ(ofReference.file, "kiv_api\\reference_impl");
    Failure const ofValue = failureOf([&] { Ublk_Value_Impl(s).field(wrong); });
    EXPECT_EQ(ofValue.message, "type() == aField.getAggregateType()");
    // Values and references each make this check themselves, as the two file names show.
    EXPECT_EQ(ofValue.file, "kiv_api\\value_impl");
    // A path given as text is resolved against the value's own type, so it fails as an unknown
    // field and not as a type mismatch.
    EXPECT_EQ(failureOf([&] { Ublk_Value_Impl(s).field("gain.x"); }).message, kNoField);
    // Refused calls leave no statement behind.
    EXPECT_EQ(body(), "");
}

TEST_F(Fields, CopiesShareTheirPath) {
    // The original is on the heap so that it can be destroyed while its copies are still in use.
    std::unique_ptr<Ublk_FieldAccessProxy_Impl> original(new Ublk_FieldAccessProxy_Impl(state(), "filter.taps"));
    Ublk_FieldAccessProxy_Impl copy(*original);
    // It starts with another type and path, so the checks show that the assignment replaced both.
    Ublk_FieldAccessProxy_Impl assigned(filter(), "gain");
    assigned = *original;
    // Equal addresses mean that the path is shared and not duplicated. It must therefore live
    // until its last user is gone, which the reads after the reset check.
    EXPECT_EQ(&copy.subfields(), &original->subfields());
    original.reset();
    EXPECT_EQ(copy.getFieldType(), type(CG::CG_INT8));
    // The aggregate type is the one where the path starts, State, and not Filter, in which the
    // last step is found.
    EXPECT_EQ(assigned.getAggregateType(), state());
    Ublk_Value_Impl const s(host.facade()->derefE(host.facade()->varE(host.facade()->localV("s", stateT))));
    EXPECT_EQ(print(s.field(copy)), "s.filter.taps");
}

TEST_F(Fields, CEntries) {
    TypePtr const st(new Ublk_Type_Impl(state()));
    TypePtr const ft(new Ublk_Type_Impl(filter()));
    ReferencePtr const s(Ublk_Block_createLocal_T_c(&cc, st.get(), "s"));
    ProxyPtr const path(Ublk_FieldAccessProxy_ctor_T_c(st.get(), "filter.gain"));
    // A null handle is how these entries report failure, so the test stops before it uses one.
    ASSERT_TRUE(s && path);
    ProxyPtr const copy(Ublk_FieldAccessProxy_cctor(path.get()));
    // This proxy belongs to Filter. It serves as the source of the assignment and later as the
    // mismatched proxy that the State entries must refuse.
    ProxyPtr const other(Ublk_FieldAccessProxy_ctor_T_c(ft.get(), "taps"));
    ASSERT_TRUE(copy && other);
    TypePtr const gainT(Ublk_FieldAccessProxy_getFieldType(copy.get()));
    ASSERT_TRUE(gainT);
    EXPECT_EQ(*gainT, dbl());

    // The copy still names filter.gain here. This has to come before the assignment below, after
    // which it is a path of Filter and no longer fits s.
    ReferencePtr const byPath(Ublk_Reference_field_F(s.get(), copy.get()));
    ReferencePtr const byName(Ublk_Reference_field_c(s.get(), "count"));
    ValuePtr const v(Ublk_Value_ctor_R(s.get()));
    ValuePtr const vByPath(Ublk_Value_field_F(v.get(), path.get()));
    ValuePtr const vByName(Ublk_Value_field_c(v.get(), "gain"));
    ASSERT_TRUE(byPath && byName && vByPath && vByName);
    EXPECT_EQ(address(*byPath), "s.filter.gain");
    EXPECT_EQ(address(*byName), "s.count");
    EXPECT_EQ(print(*vByPath), "s.filter.gain");
    EXPECT_EQ(print(*vByName), "s.gain");

    // op_assign makes the first a copy of the second
    EXPECT_EQ(Ublk_FieldAccessProxy_op_assign(copy.get(), other.get()), 1);
    TypePtr const tapsT(Ublk_FieldAccessProxy_getFieldType(copy.get()));
    EXPECT_EQ(*tapsT, type(CG::CG_INT8));

    // Each failed function makes one call and tells whether it gave the failure result: a null
    // handle, or 0 for op_assign.
    struct {
        std::function<bool()> failed;
        char const* message;
    } const cases[] = {
        {[&] { return !ProxyPtr(Ublk_FieldAccessProxy_ctor_T_c(st.get(), "filter..gain")); }, kNoField},
        {[&] { return !ReferencePtr(Ublk_Reference_field_F(s.get(), other.get())); },
         "type() == aField.getAggregateType()"},
        {[&] { return !ValuePtr(Ublk_Value_field_F(v.get(), other.get())); }, "type() == aField.getAggregateType()"},
        {[&] { return !ValuePtr(Ublk_Value_field_c(v.get(), "taps")); }, kNoField},
        {[&] { return !ProxyPtr(Ublk_FieldAccessProxy_ctor_T_c(nullptr, "gain")); },
         "Ublk_FieldAccessProxy_ctor_T_c: the argument 'type' is a null handle."},
        {[&] { return Ublk_FieldAccessProxy_op_assign(copy.get(), nullptr) == 0; },
         "Ublk_FieldAccessProxy_op_assign: the argument 'source' is a null handle."},
        {[&] { return !TypePtr(Ublk_FieldAccessProxy_getFieldType(nullptr)); },
         "Ublk_FieldAccessProxy_getFieldType: the argument 'self' is a null handle."},
        {[&] { return !ReferencePtr(Ublk_Reference_field_F(s.get(), nullptr)); },
         "Ublk_Reference_field_F: the argument 'field' is a null handle."},
        {[&] { return !ValuePtr(Ublk_Value_field_c(nullptr, "gain")); },
         "Ublk_Value_field_c: the argument 'self' is a null handle."},
    };
    for (auto const& c : cases) {
        // Clearing matters because some neighbouring cases expect the same text, so one left from
        // the case before could hide an entry that failed without recording its own.
        KIV::clearLastError();
        EXPECT_TRUE(c.failed()) << c.message;
        EXPECT_STREQ(Ublk_getLastError(), c.message);
    }
    // Copying null gives null, and destroying null is accepted and does nothing that the test can
    // see.
    EXPECT_EQ(Ublk_FieldAccessProxy_cctor(nullptr), nullptr);
    Ublk_FieldAccessProxy_dtor(nullptr);
    // Creating the local and taking fields only builds expressions; with no read or write stored,
    // the function body stays empty.
    EXPECT_EQ(body(), "");
}

}  // namespace
