/*
 * Resolves a dotted field path against a structure type once, then applies it to any number of
 * values or references. The constructor walks the path through the nested structure types and
 * stores the name and type of each step. Both field methods later replay those steps through
 * buildChain, which wraps one member expression around another. For a value the steps read fields;
 * for a reference they compute addresses, so that the result can still be written to.
 */
#include "kiv/fieldaccessproxy_impl.hpp"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/finder.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/make_shared.hpp>
#include <boost/range/iterator_range.hpp>
#include <new>

#include "kiv_api/ublk_barrier.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace KIV {

namespace {

char const kSrc[] = "kiv_api\\fieldaccessproxy_impl";

// The caller passes its own line number, so the failure points at the check that failed and not at
// this helper.
[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// The structure a type stands for, through any renaming; null for any other
// type.
CG::AggregateType* aggregateOf(CG::Type* t) {
    while (CG::RenamedType* r = CG::RenamedType::cast(t)) t = r->renamed();
    return CG::AggregateType::cast(t);
}

using Subfield = Ublk_FieldAccessProxy_Impl::Subfield;

// Builds the next member expression of a path from the expression so far.
class MemberExprBuilder {
public:
    // The facade is borrowed, not owned, and must outlive the builder.
    explicit MemberExprBuilder(CG::FixptConstructionFacade* facade) : fFacade(facade) {}
    virtual ~MemberExprBuilder() = default;
    // The result of one step is the soFar of the next, so an implementation must return the same
    // kind of expression as it takes: a value for a value, an address for an address.
    virtual CG::Expr* build(CG::Expr* soFar, Subfield const& subfield) const = 0;

protected:
    CG::String* intern(Subfield const& subfield) const {
        return cg_string_create(fFacade->context(), subfield.name.c_str());
    }
    CG::FixptConstructionFacade* fFacade;
};

// Reads the field of a structure value.
class MemberValExprBuilder : public MemberExprBuilder {
public:
    using MemberExprBuilder::MemberExprBuilder;
    CG::Expr* build(CG::Expr* soFar, Subfield const& subfield) const override {
        return fFacade->nodeFactory().structMemberValueExpr(soFar, intern(subfield), subfield.type.getType());
    }
};

// Designates the field of a structure place; the result is the field's
// address.
class MemberRefExprBuilder : public MemberExprBuilder {
public:
    using MemberExprBuilder::MemberExprBuilder;
    CG::Expr* build(CG::Expr* soFar, Subfield const& subfield) const override {
        return fFacade->nodeFactory().structMemberReferenceExpr(soFar, intern(subfield),
                                                                fFacade->pointerT(subfield.type.getType()));
    }
};

// For the path a.b this yields build(build(start, a), b), so the outermost expression belongs to
// the last field. An empty path would give back start itself.
CG::Expr* buildChain(MemberExprBuilder const& builder, CG::Expr* start,
                     Ublk_FieldAccessProxy_Impl::SubfieldList const& path) {
    CG::Expr* e = start;
    for (Subfield const& s : path) e = builder.build(e, s);
    return e;
}

}  // namespace

Ublk_FieldAccessProxy_Impl::Ublk_FieldAccessProxy_Impl(Ublk_Type_Impl const& aggregateType, char const* name)
    : fAggregateType(aggregateType), fSubfields(initializeFieldSeqFromNames(aggregateType, name)) {}

boost::shared_ptr<Ublk_FieldAccessProxy_Impl::SubfieldList const>
Ublk_FieldAccessProxy_Impl::initializeFieldSeqFromNames(Ublk_Type_Impl const& type, char const* name) {
    CG::Type* current = type.getType();
    // Only the check looks through renaming; current keeps the type as given.
    if (!aggregateOf(current)) fail(__LINE__, "attempt to create field access proxy of a non-aggregate type");
    CG_Ctx* ctx = current->context();
    auto list = boost::make_shared<SubfieldList>();
    // no name is the empty name: one empty part
    std::string const path = name ? name : "";
    using Parts = boost::algorithm::split_iterator<std::string::const_iterator>;
    // The iterator refers into path, which must therefore stay alive and unchanged during the
    // loop. Without compression, "a..b" splits into "a", "" and "b", and the empty part is looked
    // up like any other name.
    for (Parts it = boost::algorithm::make_split_iterator(
             path, boost::algorithm::token_finder(boost::algorithm::is_any_of("."),
                                                  boost::algorithm::token_compress_off));
         it != Parts(); ++it) {
        std::string part = boost::copy_range<std::string>(*it);
        // a path going on past a field that is no structure names no field
        CG::AggregateType* a = aggregateOf(current);
        // The index -1 stands for a type that is no structure, so "a.b" with a plain number as a
        // fails below in the same way as an unknown name.
        int const index = a ? a->fieldIndex(cg_string_create(ctx, part.c_str())) : -1;
        if (index < 0) fail(__LINE__, "given field is not a member of specified aggregate type");
        current = a->fieldType(static_cast<unsigned>(index));
        // For "pos.x" the first round stores pos with its type and the second looks up x in that
        // type. The name is moved only now because the lookup above still needed it.
        list->push_back(Subfield{std::move(part), Ublk_Type_Impl(current)});
    }
    return list;
}

Ublk_Value_Impl Ublk_FieldAccessProxy_Impl::field(Ublk_Value_Impl const& value) const {
    MemberValExprBuilder const builder(value.facade());
    return Ublk_Value_Impl(buildChain(builder, value.getExpr(), *fSubfields));
}

Ublk_Reference_Impl Ublk_FieldAccessProxy_Impl::field(Ublk_Reference_Impl const& reference) const {
    MemberRefExprBuilder const builder(reference.facade());
    // The start is the reference's address, and each step turns one address into the next. The
    // code constructor is carried over, so the field belongs to the same one as the whole
    // structure.
    return Ublk_Reference_Impl(buildChain(builder, reference.pointer().getExpr(), *fSubfields),
                               reference.getCodeCtor());
}

}  // namespace KIV

// ---------------------------------------------------------------- C entries

using namespace KIV::barrier;
using KIV::Ublk_FieldAccessProxy_Impl;

extern "C" {

UBLK_API Ublk_FieldAccessProxy* Ublk_FieldAccessProxy_ctor_T_c(Ublk_Type const* type, char const* name) {
    return newHandleEntry(__func__, [&] { return Ublk_FieldAccessProxy_Impl(arg(type, "type"), name); });
}
UBLK_API Ublk_FieldAccessProxy* Ublk_FieldAccessProxy_cctor(Ublk_FieldAccessProxy const* self) {
    return self ? new (std::nothrow) Ublk_FieldAccessProxy_Impl(*self) : nullptr;
}
UBLK_API void Ublk_FieldAccessProxy_dtor(Ublk_FieldAccessProxy* self) { dtorEntry(self); }
UBLK_API Ublk_Type* Ublk_FieldAccessProxy_getFieldType(Ublk_FieldAccessProxy const* self) {
    return newHandleEntry(__func__, [&] { return arg(self, "self").getFieldType(); });
}
UBLK_API int Ublk_FieldAccessProxy_op_assign(Ublk_FieldAccessProxy* target, Ublk_FieldAccessProxy const* source) {
    return statusEntry(__func__, [&] { arg(target, "target") = arg(source, "source"); });
}
}
