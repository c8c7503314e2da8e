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

// The operator of an infix or prefix form, or null.
char const* infix(OP op) {
    OpInfo const& i = opInfo(op);
    return i.print == OpPrint::Infix ? i.symbol : nullptr;
}

char const* prefix(OP op) {
    OpInfo const& i = opInfo(op);
    return i.print == OpPrint::Prefix ? i.symbol : nullptr;
}

// The compact form of a type in the typed mode: a dynamic dimension is <=N
// with its upper bound N (symbolic or plain) and ? when that bound is
// unknown; the flags of a matrix stand inside its brackets, where they
// cannot be read as part of the expression.  A declared name is the type.
void compactTypeTo(std::string& out, Type const* t) {
    if (!t) {
        out += "<no type>";
        return;
    }
    auto* k = const_cast<Type*>(t);
    if (t->declaredName()) {
        out += t->name();
    } else if (auto* m = MatrixType::cast(k)) {
        compactTypeTo(out, m->base());
        out += '[';
        bool anyDynamic = false;
        for (unsigned i = 0; i < m->numDimensions(); ++i) {
            if (i) out += 'x';
            SymbolicSize const* d = m->symbolicDimension(i);
            if (m->isDynamicDimension(i)) {
                anyDynamic = true;
                if (d->isSize64Unknown()) {
                    out += '?';
                    continue;
                }
                out += "<=";
            }
            out += d->toString();
        }
        if (DynamicMatrixType::isa(t) && m->numDimensions() && !anyDynamic) out += " dynamic";
        if (!m->isColumnMajor()) out += " row-major";
        out += ']';
    } else if (auto* p = PointerType::cast(k)) {
        compactTypeTo(out, p->base());
        out += '*';
    } else if (auto* c = ComplexType::cast(k)) {
        out += "complex<";
        compactTypeTo(out, c->base());
        out += '>';
    } else if (auto* r = RenamedType::cast(k)) {
        compactTypeTo(out, r->renamed());
    } else {
        out += t->name();
    }
}

// {overflow,rounding} after an operator that carries math modes, in the
// typed mode; a break flag adds its word.
void modesTo(std::string& out, Expr const* e, bool typed) {
    MathModes const* m = typed ? e->mathModes() : nullptr;
    if (!m) return;
    static char const* const rounding[] = {"zero", "near", "ceil", "floor", "simplest", "round", "conv"};
    out += '{';
    switch (m->overflow) {
        case OverflowMode::Saturate: out += "sat"; break;
        case OverflowMode::None:
        case OverflowMode::Wrap: out += "wrap"; break;
        default: out += "overflow" + std::to_string(static_cast<int32_t>(m->overflow)); break;
    }
    out += ',';
    if (m->rounding >= 0 && m->rounding < 7)
        out += rounding[m->rounding];
    else
        out += "rounding" + std::to_string(m->rounding);
    if (m->breakOnOverflow) out += ",break-on-overflow";
    if (m->breakOnPrecisionLoss) out += ",break-on-precision-loss";
    out += '}';
}

// bare: e stands alone between commas or parentheses, so a binary operator
// needs no parentheses of its own.  typed: every expression is followed by
// its type (see PrintMode::Typed).
void printExprTo(std::string& out, Expr const* e, bool typed, bool bare = false);
// The same without the type after it; false when e takes none (no
// expression, an assignment that is a statement).
bool printCoreTo(std::string& out, Expr const* e, bool typed, bool bare);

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

// The type of what a designation holds.  A designated field and the size
// vector of a matrix are addresses of the place, and so is a designated
// element of a matrix given by its address; a variable and an element of
// a matrix place are of the place's own type.
Type const* heldType(Expr const* place) {
    Type* t = place->type();
    Expr const* m = MatrixRefExpr::isa(place) && place->numInData() ? place->inData(0) : nullptr;
    bool address = MemberRefExpr::isa(place) || place->op() == OP::MATRIX_DIMS_REF ||
                   (m && PointerType::isa(m->type()));
    auto* p = address ? PointerType::cast(t) : nullptr;
    return p ? p->base() : t;
}

// The place an assignment writes: a designation as it is, the target of
// an address as *address.  Typed, a designation shows the type of what it
// holds.
void printPlaceTo(std::string& out, Expr const* target, bool typed) {
    if (!target || isPlace(target)) {
        if (!printCoreTo(out, target, typed, true) || !typed) return;
        out += ':';
        compactTypeTo(out, heldType(target));
        return;
    }
    bool wrap = typed || printsAsOperator(target);
    out += wrap ? "*(" : "*";
    printExprTo(out, target, typed, true);
    if (wrap) out += ')';
}

// The structure before a field selection that prints without a type of its
// own in the typed mode: a variable, or a field of one, which together with
// the selection reads as one designation (state.last:sfix16_En15).
bool isDesignationBase(Expr const* s) {
    while (s) {
        if (isPlaceRead(s)) s = s->inData(0);
        if (VarExpr::isa(s)) return true;
        if (!StructMemberExpr::isa(s) || s->numInData() != 1) return false;
        s = s->inData(0);
    }
    return false;
}

// s.field, or p->field where a designation starts from the address p.
void printMemberTo(std::string& out, StructMemberExpr const* m, bool typed) {
    Expr const* s = m->structure();
    bool baseTyped = typed && !isDesignationBase(s);
    bool wrap = s && (baseTyped || printsAsOperator(s));
    if (wrap) out += '(';
    if (baseTyped)
        printExprTo(out, s, true);
    else
        printCoreTo(out, s, typed, false);
    if (wrap) out += ')';
    out += MemberRefExpr::isa(m) && s && !isPlace(s) ? "->" : ".";
    out += m->fieldName() ? cg_string_toascii(m->fieldName()) : "?";
}

// name(in..., out...): a call of a named function by its name, any other
// callee in parentheses.
void printCallTo(std::string& out, AbstractCallExpr const* c, bool typed) {
    if (Fcn* f = c->calleeFcnOrNull()) {
        out += cg_string_toascii(f->name());
    } else {
        out += '(';
        printExprTo(out, c->callee(), typed, true);
        out += ')';
    }
    out += '(';
    for (unsigned i = 1; i < c->numInData(); ++i) {
        if (i > 1) out += ", ";
        printExprTo(out, c->inData(i), typed, true);
    }
    out += ')';
}

void printExprTo(std::string& out, Expr const* e, bool typed, bool bare) {
    if (printCoreTo(out, e, typed, bare) && typed) {
        out += ':';
        compactTypeTo(out, e->type());
    }
}

bool printCoreTo(std::string& out, Expr const* e, bool typed, bool bare) {
    if (!e) {
        out += "<null>";
        return false;
    }
    if (auto* c = ConstExpr::cast(const_cast<Expr*>(e))) {
        out += printConst(c->constant());
        return true;
    }
    if (auto* v = VarExpr::cast(const_cast<Expr*>(e))) {
        out += cg_string_toascii(v->var()->name());
        return true;
    }
    if (auto* c = AbstractCallExpr::cast(const_cast<Expr*>(e))) {
        printCallTo(out, c, typed);
        return true;
    }
    if (isPlaceRead(e)) {
        // the place's name, with the type of what is read there
        printCoreTo(out, e->inData(0), typed, bare);
        return true;
    }
    if (auto* m = StructMemberExpr::cast(const_cast<Expr*>(e)); m && e->numInData() == 1) {
        printMemberTo(out, m, typed);
        return true;
    }
    unsigned n = e->numInData();
    if (char const* op = infix(e->op()); op && n == 2) {
        // parentheses only where an operator takes the result as an operand;
        // a typed operator always has them, for its type to follow, except
        // an assignment that is a whole statement
        Node const* user = Node::outData(e);
        bool top = bare || !user || SeseStmt::isa(user) || AssignExpr::isa(user) ||
                   !(infix(user->op()) || prefix(user->op()) || opInfo(user->op()).print == OpPrint::Select);
        bool statement = AssignExpr::isa(e) && (!user || SeseStmt::isa(user));
        bool wrap = typed ? !statement : !top;
        if (wrap) out += '(';
        if (AssignExpr::isa(e))
            printPlaceTo(out, e->inData(0), typed);
        else
            printExprTo(out, e->inData(0), typed);
        out += ' ';
        out += op;
        modesTo(out, e, typed);
        out += ' ';
        printExprTo(out, e->inData(1), typed);
        if (wrap) out += ')';
        return !statement;
    }
    if (char const* op = prefix(e->op()); op && n == 1) {
        if (typed) out += '(';
        out += op;
        modesTo(out, e, typed);
        printExprTo(out, e->inData(0), typed);
        if (typed) out += ')';
        return true;
    }
    OpPrint const form = opInfo(e->op()).print;
    if (form == OpPrint::Select && n == 3) {
        out += '(';
        printExprTo(out, e->inData(0), typed);
        out += " ?";
        modesTo(out, e, typed);
        out += ' ';
        printExprTo(out, e->inData(1), typed);
        out += " : ";
        printExprTo(out, e->inData(2), typed);
        out += ')';
        return true;
    }
    out += e->opName();
    // a cast names its target type, which the typed mode writes after it
    if (form == OpPrint::NamedType && e->type() && !typed) {
        out += '<';
        out += e->type()->name();
        out += '>';
    } else if (form == OpPrint::NamedAttr) {
        out += '<';
        out += std::to_string(e->opAttribute());
        out += '>';
    }
    modesTo(out, e, typed);
    out += '(';
    for (unsigned i = 0; i < n; ++i) {
        if (i) out += ", ";
        printExprTo(out, e->inData(i), typed);
    }
    out += ')';
    return true;
}

void indentTo(std::string& out, int indent) { out.append(static_cast<std::size_t>(indent) * 2, ' '); }

void printChain(std::string& out, SeseStmt const* first, SeseStmt const* stop, int indent, bool typed);

void printBody(std::string& out, Region const* r, int indent, bool typed) {
    if (r) printChain(out, r->firstStmt(), nullptr, indent, typed);
}

void printStmtTo(std::string& out, SeseStmt const* s, int indent, bool typed) {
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
        printExprTo(out, x->expr(), typed);
        out += ";\n";
    } else if (auto* i = IfStmt::cast(ns)) {
        indentTo(out, indent);
        for (;;) {
            out += "if (";
            printExprTo(out, i->condition(), typed);
            out += ") {\n";
            printBody(out, i->thenRegion(), indent + 1, typed);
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
            printBody(out, e, indent + 1, typed);
            break;
        }
        indentTo(out, indent);
        out += "}\n";
    } else if (auto* w = WhileStmt::cast(ns)) {
        indentTo(out, indent);
        out += "while (";
        printExprTo(out, w->condition(), typed);
        out += ") {\n";
        printBody(out, w->body(), indent + 1, typed);
        indentTo(out, indent);
        out += "}\n";
    } else if (auto* f = ForEntryStmt::cast(ns)) {
        indentTo(out, indent);
        out += "for (";
        printPlaceTo(out, f->index(), typed);
        out += " = ";
        printExprTo(out, f->range(), typed, true);
        out += ") {\n";
        printBody(out, f->body(), indent + 1, typed);
        indentTo(out, indent);
        out += "}\n";
    } else if (auto* sw = SwitchStmt::cast(ns)) {
        indentTo(out, indent);
        out += "switch (";
        printExprTo(out, sw->condition(), typed);
        out += ") {\n";
        for (unsigned k = 0; k < sw->numCases(); ++k) {
            indentTo(out, indent);
            out += "case ";
            printExprTo(out, sw->label(k), typed);
            out += ":\n";
            printBody(out, sw->body(k), indent + 1, typed);
            // cases do not fall through
            indentTo(out, indent + 1);
            out += "break;\n";
        }
        if (sw->defaultRegion()) {
            indentTo(out, indent);
            out += "default:\n";
            printBody(out, sw->defaultRegion(), indent + 1, typed);
        }
        indentTo(out, indent);
        out += "}\n";
    } else {
        indentTo(out, indent);
        out += s->opName();
        out += ";\n";
    }
}

void printChain(std::string& out, SeseStmt const* s, SeseStmt const* stop, int indent, bool typed) {
    while (s && s != stop) {
        printStmtTo(out, s, indent, typed);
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

std::string printType(Type const* t, PrintMode mode) {
    if (mode == PrintMode::Plain) return printType(t);
    std::string out;
    compactTypeTo(out, t);
    return out;
}

std::string printExpr(Expr const* e, PrintMode mode) {
    std::string out;
    printExprTo(out, e, mode == PrintMode::Typed);
    return out;
}

std::string printStmt(SeseStmt const* s, int indent, PrintMode mode) {
    std::string out;
    printStmtTo(out, s, indent, mode == PrintMode::Typed);
    return out;
}

std::string printRegion(Region const* r, int indent, PrintMode mode) {
    std::string out;
    printBody(out, r, indent, mode == PrintMode::Typed);
    return out;
}

std::string printFcn(Fcn const* f) { return printFcn(f, false); }

std::string printFcn(Fcn const* f, bool withDeclarations, PrintMode mode) {
    bool typed = mode == PrintMode::Typed;
    std::string out = "function ";
    out += cg_string_toascii(f->name());
    out += '(';
    for (unsigned i = 0; i < f->numInputs(); ++i) {
        if (i) out += ", ";
        out += printType(f->input(i)->type(), mode);
        out += ' ';
        out += cg_string_toascii(f->input(i)->name());
    }
    out += ')';
    if (f->numOutputs()) {
        out += " -> (";
        for (unsigned i = 0; i < f->numOutputs(); ++i) {
            if (i) out += ", ";
            out += printType(f->output(i)->type(), mode);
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
            out += "  " + printType(v->type(), mode) + ' ' + cg_string_toascii(v->name()) + ";\n";
        } else if (Const* c = sym->constant(); c && !Fcn::isa(c) && c->name()) {
            out += "  const " + printType(c->type(), mode) + ' ' + cg_string_toascii(c->name()) + " = " +
                   printConstValue(c) + ";\n";
        }
    }
    printChain(out, g->startStmt()->outEdge()->dst(), g->endStmt(), 1, typed);
    out += "}\n";
    return out;
}

}  // namespace CG
