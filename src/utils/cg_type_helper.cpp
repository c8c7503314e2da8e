// Helpers over IR types: peeling layers off, rebuilding around another
// scalar type or in another scope, measuring, and removing renamed types.
//
// A renamed type of this IR is a kind of its own, while the helpers reason
// about the kind of what a type stands for: where they dispatch on a kind,
// a renamed type answers with the kind of the type it renames (a renamed
// matrix peels like a matrix, a renamed int16 measures 16 bits).
#include "kivcg/cg_type_helper.hpp"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kivcg/kivcg_type_builder.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace {

char const kSrc[] = "utils\\cg_type_helper";
char const kTypeSrc[] = "utils\\kivcg_type";

[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// The peeling helpers refuse a null type with the condition's own text.
CG::Type* need(CG::Type* t, int line) {
    if (!t) fail(line, "t != 0");
    return t;
}

// The other helpers say which of them was given no type.
CG::Type* need(CG::Type* t, int line, char const* helper) {
    if (!t) fail(line, (std::string(helper) + " was given a null type.").c_str());
    return t;
}

// The type a chain of renamings stands for.
CG::Type* plainOf(CG::Type* t) {
    while (cg_type_is_renamed(t)) t = cg_type_unrenamed_type(t);
    return t;
}

CG::Type const* plainOf(CG::Type const* t) { return plainOf(const_cast<CG::Type*>(t)); }

char const* nameOf(CG::Type const* t) { return t->declaredName() ? cg_string_toascii(t->declaredName()) : nullptr; }

// The container of a fixed-point type, as a flat type builder makes it: the
// integer that stores the word, or a multi-word type when that integer is
// wider than the target's largest.
CG::Type* containerOf(CG::Type* t) {
    KIVCG::KIVCGTypeBuilderBase builder(cg_obj_ctx(t), true, false, false, nullptr);
    fxpDataTypeProp properties{};
    (void)cg_type_try_2_fxpDtpProp(&properties, t);
    return builder.getCGTypeFromFixptDtProp(&properties, nullptr);
}

// The IR's matrix and structure builders are handed back by their end
// call; these free them on the way out of a failure before it.
struct MatrixBuilderGuard {
    CG::MatrixTypeBuilder* b;
    ~MatrixBuilderGuard() { delete b; }
    CG::MatrixTypeBuilder* release() { return std::exchange(b, nullptr); }
};

struct StructBuilderGuard {
    CG::StructTypeBuilder* b;
    ~StructBuilderGuard() { delete b; }
    CG::StructTypeBuilder* release() { return std::exchange(b, nullptr); }
};

// m's dimensions and flags around the element type e; the new matrix lies in
// e's scope.  A non-matrix m gives e.
CG::Type* rebuildMatrix(CG::Type* m, CG::Type* e) {
    if (!CG::MatrixType::isa(m)) return e;
    MatrixBuilderGuard g{cg_type_matrix_create_start(cg_obj_ctx(m), e)};
    unsigned const n = cg_type_matrix_ndims(m);
    for (unsigned i = 0; i < n; ++i)
        cg_type_matrix_create_add_symbolic_dimension(g.b, cg_type_matrix_dimension_symbolic_size(m, i),
                                                     cg_type_matrix_dimension_is_dynamic(m, i));
    cg_type_matrix_create_set_col_maj(g.b, cg_type_matrix_is_col_maj(m));
    if (CG::DynamicMatrixType::isa(m)) cg_type_matrix_set_dynamic(g.b);
    return cg_type_matrix_create_end(g.release(), m->declaredName(), e->scope());
}

// A count in bytes or elements as a Size64.
CG::Size64 countOf(int64_t n, int line) {
    if (n < 0) fail(line, "!isLessThanZero(aSize)");
    return CG::Size64(n);
}

CG::Size64 measure(CG::Type const* t, bool max);

CG::Size64 measureStaticMatrix(CG::Type const* t, bool max) {
    auto* m = CG::StaticMatrixType::cast(const_cast<CG::Type*>(t));
    CG::Size64 n = m->numElements();
    if (n.isUnknown()) {
        if (!max || !m->hasSymbolicDimensions()) return CG::Size64::unknown();
        double const h = CG::TypeTools::getSymbolicSizeRange(m->symbolicNumElements()).second;
        if (!(h < CG::SymbolicSizeRange::posInf())) return CG::Size64::unknown();
        if (h < 0) fail(__LINE__, "!isLessThanZero(aSize)");
        // a bound past the 64-bit range is no count
        n = h < 9223372036854775808.0 ? countOf(static_cast<int64_t>(h), __LINE__) : CG::Size64::unknown();
        if (n.isUnknown()) fail(__LINE__, "!numElements.isUnknown()");
    }
    CG::Size64 e = measure(m->base(), max);
    if (e.isUnknown()) return CG::Size64::unknown();
    return n.multiply(e);
}

CG::Size64 measure(CG::Type const* t, bool max) {
    t = plainOf(t);
    CG_Ctx* ctx = t->context();
    switch (t->kind()) {
        case CG::TypeKind::Boolean:
        case CG::TypeKind::Char:
        case CG::TypeKind::Enum:
        case CG::TypeKind::String:
        case CG::TypeKind::Void: return countOf(8 * cg_type_fixedsize(t).toInt(), __LINE__);
        case CG::TypeKind::Complex: {
            CG::Size64 b = measure(cg_type_complex_base(const_cast<CG::Type*>(t)), max);
            return CG::Size64(2).multiply(b);
        }
        case CG::TypeKind::Double: return countOf(cg_c_embedded_nDoubleBits(ctx), __LINE__);
        case CG::TypeKind::Single: return countOf(cg_c_embedded_nSingleBits(ctx), __LINE__);
        case CG::TypeKind::Pointer: return countOf(cg_c_embedded_nPointerBits(ctx), __LINE__);
        case CG::TypeKind::SignedInt: return countOf(cg_type_signed_nbits(t), __LINE__);
        case CG::TypeKind::UnsignedInt: return countOf(cg_type_unsigned_nbits(t), __LINE__);
        case CG::TypeKind::FixedPoint: return measure(containerOf(const_cast<CG::Type*>(t)), max);
        case CG::TypeKind::StaticMatrix: return measureStaticMatrix(t, max);
        case CG::TypeKind::Struct: {
            CG::Size64 sum(0);
            unsigned const n = cg_type_struct_nmembers(t);
            for (unsigned i = 0; i < n && sum.isKnown(); ++i)
                sum = sum.plus(measure(cg_type_struct_member_type_i(t, i), max));
            return sum;
        }
        default: return CG::Size64::unknown();
    }
}

// ---------------------------------------------------------------- renamed types

// Removes the renamings of types, each distinct type worked out once.
class Unrenamer {
public:
    CG::Type* operator()(CG::Type* t) {
        auto it = fDone.find(t);
        if (it != fDone.end()) return it->second;
        CG::Type* u = unrename(t);
        fDone.emplace(t, u);
        return u;
    }

private:
    CG::Type* unrename(CG::Type* t) {
        if (cg_type_is_renamed(t) && cg_type_is_named(cg_type_unrenamed_type(t)))
            return (*this)(cg_type_unrenamed_type(t));
        if (CG::MatrixType::isa(t)) return CG::replace_base_type(t, (*this)(CG::MatrixType::cast(t)->base()));
        if (cg_type_is_struct(t)) {
            if (CG::CoreAnalysisFacade::isLoweredMultiWord(t) || cg_type_is_lowered_complex_struct(t)) return t;
            StructBuilderGuard g{cg_type_struct_create_start(cg_obj_ctx(t))};
            unsigned const n = cg_type_struct_nmembers(t);
            for (unsigned i = 0; i < n; ++i)
                cg_type_struct_create_add_member(g.b, cg_type_struct_member_name_i(t, i),
                                                 (*this)(cg_type_struct_member_type_i(t, i)), false);
            return cg_type_struct_create_end(g.release(), nullptr, t->scope(), nullptr);
        }
        if (cg_type_is_pointer(t))
            return cg_type_pointer_create(cg_obj_ctx(t), nullptr, nullptr, (*this)(cg_type_pointer_base(t)));
        if (cg_type_is_complex_hi(t))
            return cg_type_complex_create(cg_obj_ctx(t), nullptr, nullptr, (*this)(cg_type_complex_base(t)));
        if (cg_type_is_complex_lo(t)) return cg_type_complex_low_create((*this)(cg_type_complex_base_lo(t)), true);
        return t;
    }

    std::unordered_map<CG::Type*, CG::Type*> fDone;
};

// The variables of s, then those of its nested scopes, depth first.
void unrenameVariables(CG::Scope* s, Unrenamer& unrename) {
    for (CG::Symbol* sym = s->firstSymbol(); sym; sym = sym->next()) {
        CG::Var* v = sym->variable();
        if (!v) continue;
        CG::Type* u = unrename(v->type());
        if (u != v->type()) CG::cg_var_set_type(v, u);
    }
    for (CG::Scope* c = s->firstChild(); c; c = c->nextSibling()) unrenameVariables(c, unrename);
}

// Every expression of the graph, statement by statement; a work list rather
// than recursion, since expression trees can be deep.
void unrenameExpressions(CG::Cfg* cfg, Unrenamer& unrename) {
    std::vector<CG::Expr*> work;
    for (CG::StmtIterator it(cfg); !it.done(); ++it) {
        CG::SeseStmt* s = *it;
        for (unsigned i = 0; i < s->numInData(); ++i)
            if (CG::Expr* e = s->inData(i)) work.push_back(e);
        while (!work.empty()) {
            CG::Expr* e = work.back();
            work.pop_back();
            for (unsigned i = 0; i < e->numInData(); ++i)
                if (CG::Expr* in = e->inData(i)) work.push_back(in);
            CG::Type* u = unrename(e->type());
            if (u != e->type()) e->setType(u);
            if (auto* z = CG::SizeofExpr::cast(e)) {
                CG::Type* a = unrename(z->typeArg());
                if (a != z->typeArg()) z->setTypeArg(a);
            }
        }
    }
}

}  // namespace

namespace CG {

Type* cg_type_base_type_util(Type* t, bool fixedPointToContainer) {
    Type* p = plainOf(need(t, __LINE__, "cg_type_base_type_util"));
    switch (p->kind()) {
        case TypeKind::Complex: return cg_type_complex_base(p);
        case TypeKind::StaticMatrix:
        case TypeKind::DynamicMatrix: return cg_type_matrix_base_type(p);
        case TypeKind::Pointer: return cg_type_pointer_base(p);
        case TypeKind::Struct: return cg_type_is_complex_lo(p) ? cg_type_complex_base_lo(p) : t;
        case TypeKind::FixedPoint: return fixedPointToContainer ? containerOf(p) : t;
        default: return t;
    }
}

Type* cg_type_base_type(Type* t) { return cg_type_base_type_util(t, true); }

Type* cg_type_get_lowest_level_type(Type* t) {
    for (Type* next = cg_type_base_type_util(need(t, __LINE__), true); next != t;
         next = cg_type_base_type_util(t, true))
        t = next;
    return t;
}

Type* cg_type_get_scalar_numeric_type(Type* t) {
    for (Type* next = cg_type_base_type_util(need(t, __LINE__), false); next != t;
         next = cg_type_base_type_util(t, false))
        t = next;
    return t;
}

Type* cg_type_get_scalar_type(Type* t) {
    Type* c = need(t, __LINE__);
    for (;;) {
        if (ScalarType::isa(plainOf(c))) return c;
        Type* next = cg_type_base_type_util(c, false);
        if (next == c) return t;
        c = next;
    }
}

Type* cg_replace_scalar_type(Type* t, Type* s) {
    need(t, __LINE__, "cg_replace_scalar_type");
    if (ComplexType::isa(t))
        return cg_type_complex_create(cg_obj_ctx(t), nameOf(t), t->scope(),
                                      cg_replace_scalar_type(cg_type_complex_base(t), s));
    if (MatrixType::isa(t)) return rebuildMatrix(t, cg_replace_scalar_type(cg_type_matrix_base_type(t), s));
    return s;
}

Type* cg_type_switch_scope(Type* t, Scope* scope) {
    need(t, __LINE__, "cg_type_switch_scope");
    CG_Ctx* ctx = cg_obj_ctx(t);
    if (t->scope() == scope || t->scope() == ctx->defaultScope()) return t;
    switch (t->kind()) {
        case TypeKind::Complex:
            return cg_type_complex_create(ctx, nameOf(t), scope, cg_type_switch_scope(cg_type_complex_base(t), scope));
        case TypeKind::StaticMatrix:
        case TypeKind::DynamicMatrix: return rebuildMatrix(t, cg_type_switch_scope(cg_type_matrix_base_type(t), scope));
        case TypeKind::Pointer:
            return cg_type_pointer_create(ctx, nameOf(t), scope, cg_type_switch_scope(cg_type_pointer_base(t), scope));
        case TypeKind::Struct: {
            StructBuilderGuard g{cg_type_struct_create_start(ctx)};
            unsigned const n = cg_type_struct_nmembers(t);
            for (unsigned i = 0; i < n; ++i)
                cg_type_struct_create_add_member(g.b, cg_type_struct_member_name_i(t, i),
                                                 cg_type_switch_scope(cg_type_struct_member_type_i(t, i), scope),
                                                 false);
            return cg_type_struct_create_end(g.release(), t->declaredName(), scope, cg_type_struct_tag(t));
        }
        default: return t->copy(nullptr, scope, nullptr, nullptr, nullptr);
    }
}

Size64 cg_type_size_in_bits(Type const* t) {
    return measure(need(const_cast<Type*>(t), __LINE__, "cg_type_size_in_bits"), false);
}

Size64 cg_max_type_size_in_bits(Type const* t) {
    return measure(need(const_cast<Type*>(t), __LINE__, "cg_max_type_size_in_bits"), true);
}

}  // namespace CG

namespace KIVCG {

int kivcg_type_nbits(CG::Type* t) {
    CG::Type* l = plainOf(CG::cg_type_get_lowest_level_type(t));
    switch (l->kind()) {
        case CG::TypeKind::Boolean: return 1;
        case CG::TypeKind::Double: return 64;
        case CG::TypeKind::FixedPoint: return cg_type_fixed_point_nbits(l);
        case CG::TypeKind::SignedInt: return cg_type_signed_nbits(l);
        case CG::TypeKind::Single: return 32;
        case CG::TypeKind::UnsignedInt: return cg_type_unsigned_nbits(l);
        default: return -1;
    }
}

bool cgTypeIsBoolBased(CG::Type* t) {
    CG::Type* u = CG::MatrixType::isa(t) ? CG::MatrixType::cast(t)->base() : t;
    CG::Type* type = cg_type_is_complex_any(u) ? cg_type_complex_base_any(u) : u;
    if (CG::MatrixType::isa(type)) client_assertion_failed(kTypeSrc, __LINE__, "!CG::MatrixType::isa(type)");
    if (cg_type_is_complex_any(type)) client_assertion_failed(kTypeSrc, __LINE__, "!cg_type_is_complex_any(type)");
    return cg_type_is_bool(type);
}

CG::Type* replaceBaseType(CG::Type* t, CG::Type* base) { return CG::replace_base_type(t, base); }

CG::Type* replaceBaseType(CG::Type* t, int builtinId) {
    need(t, __LINE__, "replaceBaseType");
    return CG::replace_base_type(
        t, cg_ctx_type(cg_obj_ctx(t), KIVCGTypeBuilder::getCGTypeEnumFromBVBuiltInType(builtinId)));
}

void removeRenamedTypes(CG::Scope const* scope, bool allFunctions) {
    if (!scope) fail(__LINE__, "removeRenamedTypes was given a null scope.");
    Unrenamer unrename;
    for (CG::Symbol* sym = scope->firstSymbol(); sym; sym = sym->next()) {
        CG::Const* c = CG::cg_const(sym);
        if (!c || !CG::cg_const_is_function(c)) continue;
        CG::Fcn* f = CG::Fcn::cast(c);
        if (!allFunctions && !f->isShared()) continue;
        CG::Scope* local = CG::cg_fcn_local_scope(f);
        unrenameVariables(local, unrename);
        // parameters and locals may share one scope: once is enough
        if (f->ioScope() != local) unrenameVariables(f->ioScope(), unrename);
        if (f->cfg()) unrenameExpressions(f->cfg(), unrename);
    }
}

}  // namespace KIVCG
