#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cg_print.hpp"

namespace CG {

namespace {

// The shortest text that reads back as the same value: as a double, or as
// a single when isSingle.
std::string shortestReal(double d, bool isSingle) {
    char buf[40];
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

void printExprTo(std::string& out, Expr const* e) {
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
    unsigned n = e->numInData();
    if (char const* op = infix(e->op()); op && n == 2) {
        bool top = !Node::outData(e) || SeseStmt::isa(Node::outData(e));
        if (!top) out += '(';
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

std::string printConst(Const const* c) {
    if (!c) return "<null>";
    if (c->name()) return cg_string_toascii(c->name());
    auto* q = QuasiNumericConst::cast(const_cast<Const*>(c));
    if (!q) return "<const>";
    Type* t = q->type();
    char buf[48];
    if (BoolType::isa(t)) return q->bits() ? "true" : "false";
    if (CharType::isa(t)) {
        std::snprintf(buf, sizeof buf, "'\\x%02x'", static_cast<unsigned>(q->bits() & 0xff));
        char ch = static_cast<char>(q->bits());
        if (ch >= 0x20 && ch < 0x7f && ch != '\'' && ch != '\\') std::snprintf(buf, sizeof buf, "'%c'", ch);
        return buf;
    }
    if (auto* f = FloatType::cast(t)) return shortestReal(q->doubleValue(), !f->isDouble()) + (f->isDouble() ? "" : "F");
    if (auto* i = IntegerType::cast(t)) {
        if (i->isSigned())
            std::snprintf(buf, sizeof buf, "%" PRId64, q->int64Value());
        else
            std::snprintf(buf, sizeof buf, "%" PRIu64 "U", q->bits());
        return buf;
    }
    return "<const>";
}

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

std::string printFcn(Fcn const* f) {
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
    printChain(out, g->startStmt()->outEdge()->dst(), g->endStmt(), 1);
    out += "}\n";
    return out;
}

}  // namespace CG
