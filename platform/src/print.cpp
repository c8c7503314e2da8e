#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cg_call_exprs.hpp"
#include "platform/cg_consts.hpp"
#include "platform/cg_exprs.hpp"
#include "platform/cg_print.hpp"

namespace CG {

namespace {

// The shortest text that reads back as the same value: as a double, or as
// a single when isSingle.
std::string shortestReal(double d, bool isSingle) {
    char buf[40];
    // whole numbers print in full, not as 2e+02
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", d);
        std::string whole = buf;
        return (whole == "-0" ? std::string("-0") : whole) + ".0";
    }
    for (int prec = 1; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        double back = std::strtod(buf, nullptr);
        if (isSingle ? static_cast<float>(back) == static_cast<float>(d) : back == d) break;
    }
    std::string s = buf;
    if (s.find_first_of(".eni") == std::string::npos) s += ".0";
    return s;
}

char const* infix(OP op) {
    switch (op) {
        case OP::LOG_OR: return "||";
        case OP::LOG_AND: return "&&";
        case OP::BIT_OR: return "|";
        case OP::BIT_XOR: return "^";
        case OP::BIT_AND: return "&";
        case OP::EQ: return "==";
        case OP::NE: return "!=";
        case OP::LT: return "<";
        case OP::LE: return "<=";
        case OP::GT: return ">";
        case OP::GE: return ">=";
        case OP::SHL: return "<<";
        case OP::SHR: return ">>";
        case OP::ADD: return "+";
        case OP::MINUS: return "-";
        case OP::MUL: return "*";
        case OP::DIV: return "/";
        case OP::REM: return "%";
        case OP::ASSIGN: return "=";
        default: return nullptr;
    }
}

char const* prefix(OP op) {
    switch (op) {
        case OP::LOG_NOT: return "!";
        case OP::BIT_NOT: return "~";
        case OP::NEGATE: return "-";
        case OP::DEREF: return "*";
        default: return nullptr;
    }
}

// bare: e stands alone between commas or parentheses, so a binary operator
// needs no parentheses of its own.
void printExprTo(std::string& out, Expr const* e, bool bare = false);

// A designation of a place: a variable, a designated field, element or
// size vector.  Anything else in a place's position is an address.
bool isPlace(Expr const* e) {
    return VarExpr::isa(e) || MemberRefExpr::isa(e) || MatrixRefExpr::isa(e) ||
           (e && e->op() == OP::MATRIX_DIMS_REF);
}

// The contents of a variable (a dereference of the variable's own type) or
// of a designated field read as the place's name: x, s.gain.  A variable
// dereferenced to another type is a pointer followed: *p.
bool isPlaceRead(Expr const* e) {
    if (!DerefExpr::isa(e) || e->numInData() != 1) return false;
    Expr const* place = e->inData(0);
    return (VarExpr::isa(place) && e->type() == place->type()) || MemberRefExpr::isa(place);
}

// Whether e prints as an operator applied to operands, which a field
// selection after it must enclose in parentheses.
bool printsAsOperator(Expr const* e) {
    unsigned n = e->numInData();
    return (infix(e->op()) && n == 2) || (prefix(e->op()) && n == 1 && !isPlaceRead(e));
}

// The place an assignment writes: a designation as it is, the target of
// an address as *address.
void printPlaceTo(std::string& out, Expr const* target) {
    if (!target || isPlace(target)) {
        printExprTo(out, target, true);
        return;
    }
    bool wrap = printsAsOperator(target);
    out += wrap ? "*(" : "*";
    printExprTo(out, target, true);
    if (wrap) out += ')';
}

// s.field, or p->field where a designation starts from the address p.
void printMemberTo(std::string& out, StructMemberExpr const* m) {
    Expr const* s = m->structure();
    bool wrap = s && printsAsOperator(s);
    if (wrap) out += '(';
    printExprTo(out, s);
    if (wrap) out += ')';
    out += MemberRefExpr::isa(m) && s && !isPlace(s) ? "->" : ".";
    out += m->fieldName() ? cg_string_toascii(m->fieldName()) : "?";
}

// name(in..., out...): a call of a named function by its name, any other
// callee in parentheses.
void printCallTo(std::string& out, AbstractCallExpr const* c) {
    if (Fcn* f = c->calleeFcnOrNull()) {
        out += cg_string_toascii(f->name());
    } else {
        out += '(';
        printExprTo(out, c->callee(), true);
        out += ')';
    }
    out += '(';
    for (unsigned i = 1; i < c->numInData(); ++i) {
        if (i > 1) out += ", ";
        printExprTo(out, c->inData(i), true);
    }
    out += ')';
}

void printExprTo(std::string& out, Expr const* e, bool bare) {
    if (!e) {
        out += "<null>";
        return;
    }
    if (auto* c = ConstExpr::cast(const_cast<Expr*>(e))) {
        out += printConst(c->constant());
        return;
    }
    if (auto* v = VarExpr::cast(const_cast<Expr*>(e))) {
        out += cg_string_toascii(v->var()->name());
        return;
    }
    if (auto* c = AbstractCallExpr::cast(const_cast<Expr*>(e))) {
        printCallTo(out, c);
        return;
    }
    if (isPlaceRead(e)) {
        printExprTo(out, e->inData(0), bare);
        return;
    }
    if (auto* m = StructMemberExpr::cast(const_cast<Expr*>(e)); m && e->numInData() == 1) {
        printMemberTo(out, m);
        return;
    }
    unsigned n = e->numInData();
    if (char const* op = infix(e->op()); op && n == 2) {
        // parentheses only where an operator takes the result as an operand
        Node const* user = Node::outData(e);
        bool top = bare || !user || SeseStmt::isa(user) ||
                   user->op() == OP::ASSIGN ||
                   !(infix(user->op()) || prefix(user->op()) || user->op() == OP::CONDITIONAL);
        if (!top) out += '(';
        if (e->op() == OP::ASSIGN)
            printPlaceTo(out, e->inData(0));
        else
            printExprTo(out, e->inData(0));
        out += ' ';
        out += op;
        out += ' ';
        printExprTo(out, e->inData(1));
        if (!top) out += ')';
        return;
    }
    if (char const* op = prefix(e->op()); op && n == 1) {
        out += op;
        printExprTo(out, e->inData(0));
        return;
    }
    if (e->op() == OP::CONDITIONAL && n == 3) {
        out += '(';
        printExprTo(out, e->inData(0));
        out += " ? ";
        printExprTo(out, e->inData(1));
        out += " : ";
        printExprTo(out, e->inData(2));
        out += ')';
        return;
    }
    out += e->opName();
    if ((e->op() == OP::CAST || e->op() == OP::REINTERPRET_CAST) && e->type()) {
        out += '<';
        out += e->type()->name();
        out += '>';
    } else if (e->op() == OP::MATRIX_CAT) {
        out += '<';
        out += std::to_string(e->opAttribute());
        out += '>';
    }
    out += '(';
    for (unsigned i = 0; i < n; ++i) {
        if (i) out += ", ";
        printExprTo(out, e->inData(i));
    }
    out += ')';
}

void indentTo(std::string& out, int indent) { out.append(static_cast<std::size_t>(indent) * 2, ' '); }

void printChain(std::string& out, SeseStmt const* first, SeseStmt const* stop, int indent);

void printBody(std::string& out, Region const* r, int indent) {
    if (r) printChain(out, r->firstStmt(), nullptr, indent);
}

void printStmtTo(std::string& out, SeseStmt const* s, int indent) {
    auto* ns = const_cast<SeseStmt*>(s);
    if (auto* c = CommentStmt::cast(ns)) {
        indentTo(out, indent);
        out += "// ";
        for (char const* p = c->text(); *p; ++p) {
            out += *p;
            if (*p == '\n') {
                indentTo(out, indent);
                out += "// ";
            }
        }
        out += '\n';
    } else if (auto* x = ExprStmt::cast(ns)) {
        indentTo(out, indent);
        printExprTo(out, x->expr());
        out += ";\n";
    } else if (auto* i = IfStmt::cast(ns)) {
        indentTo(out, indent);
        for (;;) {
            out += "if (";
            printExprTo(out, i->condition());
            out += ") {\n";
            printBody(out, i->thenRegion(), indent + 1);
            Region* e = i->elseRegion();
            if (!e) break;
            indentTo(out, indent);
            // an else part that is a lone if prints as else-if
            SeseStmt* f = e->firstStmt();
            if (IfStmt::isa(f) && f == e->lastStmt()) {
                out += "} else ";
                i = IfStmt::cast(f);
                continue;
            }
            out += "} else {\n";
            printBody(out, e, indent + 1);
            break;
        }
        indentTo(out, indent);
        out += "}\n";
    } else if (auto* w = WhileStmt::cast(ns)) {
        indentTo(out, indent);
        out += "while (";
        printExprTo(out, w->condition());
        out += ") {\n";
        printBody(out, w->body(), indent + 1);
        indentTo(out, indent);
        out += "}\n";
    } else if (auto* sw = SwitchStmt::cast(ns)) {
        indentTo(out, indent);
        out += "switch (";
        printExprTo(out, sw->condition());
        out += ") {\n";
        for (unsigned k = 0; k < sw->numCases(); ++k) {
            indentTo(out, indent);
            out += "case ";
            printExprTo(out, sw->label(k));
            out += ":\n";
            printBody(out, sw->body(k), indent + 1);
            // cases do not fall through
            indentTo(out, indent + 1);
            out += "break;\n";
        }
        if (sw->defaultRegion()) {
            indentTo(out, indent);
            out += "default:\n";
            printBody(out, sw->defaultRegion(), indent + 1);
        }
        indentTo(out, indent);
        out += "}\n";
    } else {
        indentTo(out, indent);
        out += s->opName();
        out += ";\n";
    }
}

void printChain(std::string& out, SeseStmt const* s, SeseStmt const* stop, int indent) {
    while (s && s != stop) {
        printStmtTo(out, s, indent);
        s = s->outEdge() ? s->outEdge()->dst() : nullptr;
    }
}

}  // namespace

std::string printType(Type const* t) { return t ? t->toString() : std::string("<no type>"); }

namespace {

std::string printNumber(Type* t, uint64_t bits);

std::string printValue(Value const* v) {
    if (!v) return "?";
    if (v->isEnum()) {
        EnumType* e = static_cast<EnumType*>(v->type());
        return cg_string_toascii(e->element(static_cast<unsigned>(v->enumIndex())).name());
    }
    unsigned char b[8] = {};
    v->dataValue().toCompact(b);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
    return printNumber(v->type(), bits);
}

std::string quoted(char const* s) {
    std::string out = "\"";
    for (; *s; ++s) {
        switch (*s) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default: out += *s;
        }
    }
    return out + "\"";
}

}  // namespace

std::string printConst(Const const* c) {
    if (c && c->name()) return cg_string_toascii(c->name());
    return printConstValue(c);
}

std::string printConstValue(Const const* c) {
    if (!c) return "<null>";
    auto* k = const_cast<Const*>(c);
    if (auto* e = EnumConst::cast(k))
        return cg_string_toascii(e->enumType()->element(static_cast<unsigned>(e->index())).name());
    if (ZeroConst::isa(k)) return "{0}";
    if (NullConst::isa(k)) return "NULL";
    if (auto* s = StringConst::cast(k)) return quoted(cg_string_toascii(s->text()));
    if (auto* x = ComplexConst::cast(k)) {
        Type* base = static_cast<ComplexType*>(x->type())->base();
        unsigned char r[8] = {}, i[8] = {};
        x->real().toCompact(r);
        x->imag().toCompact(i);
        uint64_t rb = 0, ib = 0;
        for (int j = 7; j >= 0; --j) {
            rb = (rb << 8) | r[j];
            ib = (ib << 8) | i[j];
        }
        return "complex(" + printNumber(base, rb) + ", " + printNumber(base, ib) + ")";
    }
    if (auto* m = StaticMatrixConst::cast(k)) {
        std::string out = "{";
        for (std::size_t j = 0; j < m->numElements(); ++j) {
            if (j) out += ", ";
            out += printValue(m->value()->element(j));
        }
        return out + "}";
    }
    auto* q = QuasiNumericConst::cast(k);
    if (!q) return "<const>";
    return printNumber(q->type(), q->bits());
}

namespace {

std::string printNumber(Type* t, uint64_t bits) {
    char buf[48];
    if (BoolType::isa(t)) return bits ? "true" : "false";
    if (CharType::isa(t)) {
        std::snprintf(buf, sizeof buf, "'\\x%02x'", static_cast<unsigned>(bits & 0xff));
        char ch = static_cast<char>(bits);
        if (ch >= 0x20 && ch < 0x7f && ch != '\'' && ch != '\\') std::snprintf(buf, sizeof buf, "'%c'", ch);
        return buf;
    }
    if (auto* f = FloatType::cast(t)) {
        double d;
        if (f->isDouble()) {
            std::memcpy(&d, &bits, sizeof d);
        } else {
            float x;
            uint32_t b = static_cast<uint32_t>(bits);
            std::memcpy(&x, &b, sizeof x);
            d = x;
        }
        return shortestReal(d, !f->isDouble()) + (f->isDouble() ? "" : "F");
    }
    if (auto* i = IntegerType::cast(t)) {
        int n = i->numBits();
        if (i->isSigned()) {
            uint64_t v = bits;
            if (n < 64 && ((v >> (n - 1)) & 1u)) v |= ~uint64_t(0) << n;
            std::snprintf(buf, sizeof buf, "%" PRId64, static_cast<int64_t>(v));
        } else {
            std::snprintf(buf, sizeof buf, "%" PRIu64 "U", bits);
        }
        return buf;
    }
    if (auto* q = QuasiNumericType::cast(t)) {
        // a fixed-point constant prints as the real value it stands for
        unsigned char b[8];
        for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(bits >> (8 * k));
        return shortestReal(FXP::DataValue::fromCompact(q->fxpType(), b).toDouble(), false);
    }
    return "<const>";
}

}  // namespace

std::string printExpr(Expr const* e) {
    std::string out;
    printExprTo(out, e);
    return out;
}

std::string printStmt(SeseStmt const* s, int indent) {
    std::string out;
    printStmtTo(out, s, indent);
    return out;
}

std::string printRegion(Region const* r, int indent) {
    std::string out;
    printBody(out, r, indent);
    return out;
}

std::string printFcn(Fcn const* f) { return printFcn(f, false); }

std::string printFcn(Fcn const* f, bool withDeclarations) {
    std::string out = "function ";
    out += cg_string_toascii(f->name());
    out += '(';
    for (unsigned i = 0; i < f->numInputs(); ++i) {
        if (i) out += ", ";
        out += printType(f->input(i)->type());
        out += ' ';
        out += cg_string_toascii(f->input(i)->name());
    }
    out += ')';
    if (f->numOutputs()) {
        out += " -> (";
        for (unsigned i = 0; i < f->numOutputs(); ++i) {
            if (i) out += ", ";
            out += printType(f->output(i)->type());
            out += ' ';
            out += cg_string_toascii(f->output(i)->name());
        }
        out += ')';
    }
    Cfg* g = f->cfg();
    if (!g) return out + ";\n";
    out += "\n{\n";
    // the function's locals and named constants, in the order they were made
    for (Symbol* sym = withDeclarations ? f->fcnScope()->firstSymbol() : nullptr; sym; sym = sym->next()) {
        if (Var* v = sym->variable(); v && v->varKind() == VarKind::Local) {
            out += "  " + printType(v->type()) + ' ' + cg_string_toascii(v->name()) + ";\n";
        } else if (Const* c = sym->constant(); c && !Fcn::isa(c) && c->name()) {
            out += "  const " + printType(c->type()) + ' ' + cg_string_toascii(c->name()) + " = " +
                   printConstValue(c) + ";\n";
        }
    }
    printChain(out, g->startStmt()->outEdge()->dst(), g->endStmt(), 1);
    out += "}\n";
    return out;
}

}  // namespace CG
