#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// A symbolic size as it reads in code: 3, N, N+2, 2*N, (N+2)*M, N-(M-1),
// ? for an unknown size.  Operands of a sum or a difference stand bare
// inside a product or a quotient only in parentheses, and a right operand
// of the same rank is enclosed, so that the text keeps the size's shape.
int sizeRank(SymbolicSize const* s) {
    switch (s->sizeKind()) {
        case SymbolicSizeKind::Add:
        case SymbolicSizeKind::Minus: return 1;
        case SymbolicSizeKind::Multiply:
        case SymbolicSizeKind::Division: return 2;
        default: return 3;
    }
}

void sizeTo(std::string& out, SymbolicSize const* s) {
    if (!s) {
        out += '?';
        return;
    }
    int const rank = sizeRank(s);
    if (rank == 3) {
        out += s->isSize64() ? s->size64().toString() : std::string(s->name() ? cg_string_toascii(s->name()) : "?");
        return;
    }
    bool const leftWrap = sizeRank(s->left()) < rank;
    bool const rightWrap = sizeRank(s->right()) <= rank;
    if (leftWrap) out += '(';
    sizeTo(out, s->left());
    if (leftWrap) out += ')';
    switch (s->sizeKind()) {
        case SymbolicSizeKind::Add: out += '+'; break;
        case SymbolicSizeKind::Minus: out += '-'; break;
        case SymbolicSizeKind::Multiply: out += '*'; break;
        default: out += '/'; break;
    }
    if (rightWrap) out += '(';
    sizeTo(out, s->right());
    if (rightWrap) out += ')';
}

// The compact form of a type in the typed mode: a dynamic dimension is <=N
// with its upper bound N (symbolic or plain) and ? when that bound is
// unknown; a compound symbolic dimension among several stands in
// parentheses, (N+2)x3; the flags of a matrix stand inside its brackets,
// where they cannot be read as part of the expression.  A declared name is
// the type.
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
            bool const wrap = m->numDimensions() > 1 && sizeRank(d) < 3;
            if (wrap) out += '(';
            sizeTo(out, d);
            if (wrap) out += ')';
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

// ---------------------------------------------------------------- roles
//
// What a node stands for is told by its kind and its position, never by
// its type (a variable node is of a pointer to its variable, see VarExpr).

// A designation of a place: a variable node, a designated field, element
// or size vector.  Anything else where a place is written is an address.
bool isDesignation(Expr const* e) {
    return VarExpr::isa(e) || MemberRefExpr::isa(e) || MatrixRefExpr::isa(e) ||
           (e && e->op() == OP::MATRIX_DIMS_REF);
}

// The read of a named place, the dereference of a variable node or of a
// designated field, reads as the place's name: x, s.gain.  The dereference
// of any other address is a pointer followed: *p, *reshapeRef(...).
bool isNamedRead(Expr const* e) {
    if (!DerefExpr::isa(e) || e->numInData() != 1) return false;
    Expr const* place = e->inData(0);
    return VarExpr::isa(place) || MemberRefExpr::isa(place);
}

// Whether e prints as an operator applied to operands, which a field
// selection after it must enclose in parentheses.
bool printsAsOperator(Expr const* e) {
    unsigned n = e->numInData();
    return (infix(e->op()) && n == 2) || (prefix(e->op()) && n == 1 && !isNamedRead(e));
}

// An assignment that is a whole statement has no type of its own.
bool isStatementAssignment(Expr const* e) {
    Node const* user = Node::outData(e);
    return AssignExpr::isa(e) && (!user || SeseStmt::isa(user));
}

// The type of what a designation holds: a designation is the address of its
// place, so the type it points to; one not typed yet shows its own.
Type const* heldType(Expr const* place) {
    Type* t = place->type();
    Type* u = t;
    while (RenamedType::isa(u)) u = RenamedType::cast(u)->renamed();
    auto* p = PointerType::cast(u);
    return p ? p->base() : t;
}

// The structure before a field selection that prints without a type of its
// own in the typed mode: a variable, or a field of one, which together with
// the selection reads as one designation (state.last:sfix16_En15).
bool isDesignationBase(Expr const* s) {
    while (s) {
        if (isNamedRead(s)) s = s->inData(0);
        if (VarExpr::isa(s)) return true;
        if (!StructMemberExpr::isa(s) || s->numInData() != 1) return false;
        s = s->inData(0);
    }
    return false;
}

// ---------------------------------------------------------------- expressions

// Prints expressions with a work list of its own, so that an expression far
// deeper than the stack prints: a node writes what comes before its first
// operand at once and leaves its operands and the texts between and after
// them on the list, last first.
class ExprPrinter {
public:
    ExprPrinter(std::string& out, bool typed) : fOut(out), fTyped(typed) {}

    // e with its type after it in the typed mode (see PrintMode::Typed).
    // bare: e stands alone between commas or parentheses, so that a binary
    // operator needs no parentheses of its own.
    void expr(Expr const* e, bool bare) { run(Item{Do::Expr, bare, false, e, nullptr}); }
    // The place an assignment or a loop writes: a designation as it is, of
    // the type it holds; the target of any other address as *address.
    void place(Expr const* target) { run(Item{Do::Place, true, false, target, nullptr}); }

private:
    enum class Do : uint8_t {
        Text,      // the text
        Expr,      // the expression, then its type in the typed mode
        Core,      // the expression without its type
        Place,     // a place written
        Type,      // :type of the expression
        HeldType,  // :type of what a designation holds
        Modes,     // the math modes of the expression
        Infix,     // " op{modes} " of an infix expression
        Field,     // .name or ->name of a field selection
    };
    struct Item {
        Do what;
        bool bare;
        // a field selection whose structure is known to be a designation's
        // base (so is the structure's own structure)
        bool designationBase;
        Expr const* e;
        char const* text;
    };

    void push(Do what, Expr const* e, bool bare = false, bool designationBase = false) {
        fWork.push_back(Item{what, bare, designationBase, e, nullptr});
    }
    void pushText(char const* text) { fWork.push_back(Item{Do::Text, false, false, nullptr, text}); }
    // the operands from..n-1 of e, separated by commas, then the closing
    // parenthesis
    void pushOperands(Expr const* e, unsigned from) {
        pushText(")");
        for (unsigned i = e->numInData(); i-- > from;) {
            push(Do::Expr, e->inData(i));
            if (i > from) pushText(", ");
        }
    }

    void run(Item first) {
        fWork.clear();
        fWork.push_back(first);
        while (!fWork.empty()) {
            Item const it = fWork.back();
            fWork.pop_back();
            step(it);
        }
    }

    void step(Item const& it) {
        Expr const* e = it.e;
        switch (it.what) {
            case Do::Text: fOut += it.text; break;
            case Do::Expr:
                if (!e) {
                    fOut += "<null>";
                    break;
                }
                if (fTyped && !isStatementAssignment(e)) push(Do::Type, e);
                core(e, it.bare, it.designationBase);
                break;
            case Do::Core: core(e, it.bare, it.designationBase); break;
            case Do::Place: placeOf(e); break;
            case Do::Type:
                fOut += ':';
                compactTypeTo(fOut, e->type());
                break;
            case Do::HeldType:
                fOut += ':';
                compactTypeTo(fOut, heldType(e));
                break;
            case Do::Modes: modesTo(fOut, e, fTyped); break;
            case Do::Infix:
                fOut += ' ';
                fOut += infix(e->op());
                modesTo(fOut, e, fTyped);
                fOut += ' ';
                break;
            case Do::Field: {
                Expr const* s = e->inData(0);
                fOut += MemberRefExpr::isa(e) && s && !isDesignation(s) ? "->" : ".";
                String const* name = static_cast<StructMemberExpr const*>(e)->fieldName();
                fOut += name ? cg_string_toascii(name) : "?";
                break;
            }
        }
    }

    void placeOf(Expr const* target) {
        if (!target || isDesignation(target)) {
            if (fTyped && target) push(Do::HeldType, target);
            push(Do::Core, target, true);
            return;
        }
        bool const wrap = fTyped || printsAsOperator(target);
        fOut += wrap ? "*(" : "*";
        if (wrap) pushText(")");
        push(Do::Expr, target, true);
    }

    void core(Expr const* e, bool bare, bool designationBase) {
        auto* x = const_cast<Expr*>(e);
        if (!e) {
            fOut += "<null>";
        } else if (auto* c = ConstExpr::cast(x)) {
            fOut += printConst(c->constant());
        } else if (auto* v = VarExpr::cast(x)) {
            fOut += cg_string_toascii(v->var()->name());
        } else if (auto* z = SymbolicSizeExpr::cast(x)) {
            sizeTo(fOut, z->size());
        } else if (auto* call = AbstractCallExpr::cast(x)) {
            callOf(call);
        } else if (isNamedRead(e)) {
            // the place's name, of the type read there
            push(Do::Core, e->inData(0), bare, designationBase);
        } else if (StructMemberExpr::isa(e) && e->numInData() == 1) {
            memberOf(e, designationBase);
        } else {
            operation(e, bare);
        }
    }

    // name(in..., out...): a call of a named function by its name, any other
    // callee in parentheses.
    void callOf(AbstractCallExpr const* c) {
        if (Fcn* f = c->calleeFcnOrNull()) {
            fOut += cg_string_toascii(f->name());
            fOut += '(';
            pushOperands(c, 1);
            return;
        }
        fOut += '(';
        pushOperands(c, 1);
        pushText(")(");
        push(Do::Expr, c->callee(), true);
    }

    // s.field, or p->field where a designation starts from the address p.
    void memberOf(Expr const* m, bool designationBase) {
        Expr const* s = m->inData(0);
        bool const base = fTyped && (designationBase || isDesignationBase(s));
        bool const baseTyped = fTyped && !base;
        bool const wrap = s && (baseTyped || printsAsOperator(s));
        if (wrap) fOut += '(';
        push(Do::Field, m);
        if (wrap) pushText(")");
        push(baseTyped ? Do::Expr : Do::Core, s, false, base);
    }

    void operation(Expr const* e, bool bare) {
        unsigned const n = e->numInData();
        if (char const* op = infix(e->op()); op && n == 2) {
            // parentheses only where an operator takes the result as an
            // operand; a typed operator always has them, for its type to
            // follow, except an assignment that is a whole statement
            Node const* user = Node::outData(e);
            bool const top = bare || !user || SeseStmt::isa(user) || AssignExpr::isa(user) ||
                             !(infix(user->op()) || prefix(user->op()) || opInfo(user->op()).print == OpPrint::Select);
            bool const wrap = fTyped ? !isStatementAssignment(e) : !top;
            if (wrap) {
                fOut += '(';
                pushText(")");
            }
            push(Do::Expr, e->inData(1));
            push(Do::Infix, e);
            if (AssignExpr::isa(e))
                push(Do::Place, e->inData(0));
            else
                push(Do::Expr, e->inData(0));
            return;
        }
        if (char const* op = prefix(e->op()); op && n == 1) {
            if (fTyped) {
                fOut += '(';
                pushText(")");
            }
            fOut += op;
            modesTo(fOut, e, fTyped);
            push(Do::Expr, e->inData(0));
            return;
        }
        OpPrint const form = opInfo(e->op()).print;
        if (form == OpPrint::Select && n == 3) {
            fOut += '(';
            pushText(")");
            push(Do::Expr, e->inData(2));
            pushText(" : ");
            push(Do::Expr, e->inData(1));
            pushText(" ");
            push(Do::Modes, e);
            pushText(" ?");
            push(Do::Expr, e->inData(0));
            return;
        }
        fOut += e->opName();
        // a cast names its target type, which the typed mode writes after it
        if (form == OpPrint::NamedType && e->type() && !fTyped) {
            fOut += '<';
            fOut += e->type()->name();
            fOut += '>';
        } else if (form == OpPrint::NamedAttr) {
            fOut += '<';
            fOut += std::to_string(e->opAttribute());
            fOut += '>';
        }
        modesTo(fOut, e, fTyped);
        fOut += '(';
        pushOperands(e, 0);
    }

    std::string& fOut;
    bool const fTyped;
    std::vector<Item> fWork;
};

void printExprTo(std::string& out, Expr const* e, bool typed, bool bare = false) {
    ExprPrinter(out, typed).expr(e, bare);
}

void printPlaceTo(std::string& out, Expr const* target, bool typed) { ExprPrinter(out, typed).place(target); }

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
