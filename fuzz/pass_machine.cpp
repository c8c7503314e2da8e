/*
 * Decodes a byte program into calls of the IR factories, which build one function, and hands that
 * function to passcheck::runStages. Machine::run reads an opcode and its operands through Reader,
 * and execute acts on a list of types, a pool of loose expressions and a stack of open bodies.
 * finish then joins what is left into the function, so the function may be used only after run has
 * returned. The listing and the assembler rest on the same kInstructions table as the machine, so
 * an instruction's name, operand letters and execute case have to change together. Running the
 * same bytes again makes the same function, which the checks need when they ask for a rebuild.
 */
#include "pass_machine.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pass_checks.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_ir.hpp"
#include "platform/cg_print.hpp"
#include "platform/cg_type_api.hpp"
#include "platform/host_except.hpp"

namespace passfuzz {

namespace {

// ------------------------------------------------------------------ operand tables

// Operand kinds of an instruction, one letter each:
//   t  a type register            T  none (0) or a type register (1 + n)
//   e  an expression of the pool, e0 the newest (255: no input, an empty
//      port); an input is taken out of the pool before the next is picked,
//      so the inputs a, b, c made in that order are e2 e1 e0
//   k  a node kind made by its operation code
//   B  a builtin type              s  a static size   z  a symbolic size
//   b  a plain byte
struct Instruction {
    char const* name;
    // One letter per operand byte. Its length is how many bytes run and listProgram consume after
    // the opcode and how many words assembleProgram demands, and execute reads the bytes at these
    // same positions.
    char const* operands;
    char const* doc;
};

// The values are what a byte program stores, taken modulo kNumOpcodes: with 37 opcodes, byte 40 is
// 3, I_SYMBOLIC. Inserting or moving an entry changes what existing byte programs mean, while text
// programs go by name and survive it.
enum Opcode : uint8_t {
    I_BUILTIN,
    I_MATRIX,
    I_DYNAMIC,
    I_SYMBOLIC,
    I_POINTER,
    I_COMPLEX,
    I_STRUCT,
    I_UNKNOWN,
    I_RENAMED,
    I_READ,
    I_PLACE,
    I_UNTYPED,
    I_INT,
    I_INDEX,
    I_DOUBLE,
    I_BOOL,
    I_ZERO,
    I_NULL,
    I_SIZE,
    I_SIZEOF,
    I_OP,
    I_CAST,
    I_REINTERPRET,
    I_CAT,
    I_FIELD,
    I_CALL,
    I_MOCALL,
    I_ASSIGN,
    I_RETYPE,
    I_CLONE,
    I_STMT,
    I_COMMENT,
    I_OPEN,
    I_IF,
    I_WHILE,
    I_FOR,
    I_SWITCH,
    kNumOpcodes
};

// Indexed by Opcode, so the rows must stay in the order of the enum. The array's size catches a
// row too many, but not two rows swapped.
Instruction const kInstructions[kNumOpcodes] = {
    {"builtin", "B", "a builtin type"},
    {"matrix", "tbsssb", "a static matrix: element, dimensions (1 + b % 3), sizes, flags (1: row-major)"},
    {"dynamic", "tbsssb", "a dynamic matrix: element, dimensions, upper bounds, flags (1: row-major, 2/4/8: dynamic)"},
    {"symbolic", "tbzzzb", "a matrix of symbolic sizes: flags (1: dynamic type, 2/4/8: dynamic dimension)"},
    {"pointer", "t", "a pointer to the type"},
    {"complex", "t", "the complex type of a scalar"},
    {"struct", "tt", "a structure of fields a and b"},
    {"unknown", "b", "an unknown type of a name (b odd: a custom type)"},
    {"renamed", "t", "another name for the type"},
    {"read", "t", "the value of a new local of the type"},
    {"place", "t", "the place of a new local of the type"},
    {"untyped", "t", "the value of a new local, the read left untyped"},
    {"int", "b", "an int32 constant"},
    {"index", "b", "an index constant"},
    {"double", "b", "a double constant"},
    {"bool", "b", "a boolean constant"},
    {"zero", "t", "the zero constant of the type"},
    {"null", "t", "the null constant of a pointer to the type (of the type when it is a pointer)"},
    {"size", "z", "the expression of a symbolic size"},
    {"sizeof", "tT", "sizeof(type), of the second type"},
    {"op", "kbeeeeT", "a node of the kind: inputs (b < 128: the kind's usual number, else b % 5), type"},
    {"cast", "et", "a conversion"},
    {"reinterpret", "etb", "a reinterpretation (b odd: the container may change)"},
    {"cat", "bbeeeeT", "a concatenation along dimension b % 4 of 1 + b % 4 inputs"},
    {"field", "bebT", "field a, b or c (b % 3) of a structure: a read (b even) or a designation"},
    {"call", "btttteeeb",
     "a call of a new function of b % 4 parameters (the types) returning the last type; flags: 1 untyped, "
     "2 the callee is an expression, 4 elementwise"},
    {"mocall", "bbtttteeeeb",
     "a call of several outputs: b % 3 inputs, 1 + b % 2 outputs, their types, the inputs, the outputs, flags (1: by "
     "address)"},
    {"assign", "ee", "target = value"},
    {"retype", "eT", "gives an expression of the pool another type (none: no type)"},
    {"clone", "e", "a copy of an expression of the pool, of at most 4096 nodes"},
    {"stmt", "e", "an expression statement"},
    {"comment", "", "a comment statement"},
    {"open", "", "opens a body for the next compound statement"},
    {"if", "eb", "if (e) the open body, else (b odd) the one before"},
    {"while", "e", "while (e) the open body"},
    {"for", "ee", "for (index = range) the open body"},
    {"switch", "ebeeeb", "switch (e) with b % 4 labels, the open bodies; a default when the last byte is odd"},
};

struct Builtin {
    char const* name;
    int id;
};
// A B operand is a position in this table, modulo its length: byte 20 of 18 entries is 2, int8.
// Reordering the rows changes byte programs but not text ones, which store the name.
Builtin const kBuiltins[] = {
    {"double", CG::CG_DOUBLE}, {"single", CG::CG_SINGLE},  {"int8", CG::CG_INT8},       {"int16", CG::CG_INT16},
    {"int32", CG::CG_INT32},   {"int64", CG::CG_INT64},    {"uint8", CG::CG_UINT8},     {"uint16", CG::CG_UINT16},
    {"uint32", CG::CG_UINT32}, {"uint64", CG::CG_UINT64},  {"boolean", CG::CG_BOOLEAN}, {"char", CG::CG_CHAR},
    {"string", CG::CG_STRING}, {"void", CG::CG_VOID},      {"untyped", CG::CG_UNTYPED}, {"unknown", CG::CG_UNKNOWN},
    {"error", CG::CG_ERROR},   {"qscint", CG::CG_QSC_INT},
};
constexpr unsigned kNumBuiltins = sizeof kBuiltins / sizeof kBuiltins[0];

// static sizes: small ones mostly, an unknown one, and sizes whose products
// pass the index type's range
int64_t const kSizes[] = {1, 2, 3, 4, 0, 5, -1, 6, 1, 2, 3, 65536, 1 << 20, 100, 7, 2};
constexpr unsigned kNumSizes = sizeof kSizes / sizeof kSizes[0];

// execute picks from this table and from kDoubles with % 16, so both must keep at least sixteen
// entries.
int32_t const kInts[] = {0, 1, 2, 3, -1, 4, 5, 7, 10, 100, -100, INT32_MAX, INT32_MIN, 65536, 1 << 30, 2};
double const kDoubles[] = {0.0, 1.0, -1.0, 0.5, 2.0, 3.0, 1e300, -0.0, 1e-300, 2.5, 4.0, 100.0, 7.0, 1.5, 6.0, 8.0};

// The node kinds made by their operation code: every expression kind of
// the IR's table whose node class adds nothing the factory's generic node
// lacks (constants, variables, sizeof, symbolic sizes and calls have
// factories of their own; statements are made as statements).
std::vector<CG::OP> const& kinds() {
    // Built once, in the order of the IR's table. A k operand is a position in this list, so a
    // change in that table shifts the kinds that byte programs name, whereas the text form keeps
    // the kind's name.
    static std::vector<CG::OP> const all = [] {
        std::vector<CG::OP> out;
        for (CG::OpInfo const& row : CG::op_table::kRows) {
            if (CG::opIsStmt(row.code)) continue;
            // These views are left out because opExpr makes just the generic node. The ones the
            // machine offers come from instructions of their own, such as sizeof, size, call and
            // mocall.
            switch (row.view) {
                case CG::NodeView::ConstExpr:
                case CG::NodeView::VarExpr:
                case CG::NodeView::SizeofExpr:
                case CG::NodeView::SymbolicSizeExpr:
                case CG::NodeView::AbstractCallExpr:
                case CG::NodeView::CallExpr:
                case CG::NodeView::MultiOutputCallExpr: continue;
                default: out.push_back(row.code);
            }
        }
        return out;
    }();
    return all;
}

// The usual number of inputs of a kind.
unsigned usualArity(CG::OP op) {
    // The way a kind is printed settles most operators. Kinds with other print forms fall through
    // to the list below, and one named in neither place counts as having one input. The result
    // must not exceed 4, the size of the input array in I_OP.
    switch (CG::opInfo(op).print) {
        case CG::OpPrint::Infix: return 2;
        case CG::OpPrint::Prefix: return 1;
        case CG::OpPrint::Select: return 3;
        case CG::OpPrint::NamedAttr: return 2;
        default: break;
    }
    switch (op) {
        case CG::OP::IGNORED:
        case CG::OP::NULL_PTR: return 0;
        case CG::OP::MATRIX_REF:
        case CG::OP::MATRIX_VAL:
        case CG::OP::KIV_MATRIX_REF:
        case CG::OP::KIV_MATRIX_VAL:
        case CG::OP::MATRIX_FILL:
        case CG::OP::RESHAPE:
        case CG::OP::RESHAPE_REF:
        case CG::OP::HORZCAT:
        case CG::OP::VERTCAT:
        case CG::OP::VECTOR_CAT:
        case CG::OP::COMPLEX:
        case CG::OP::MATMUL:
        case CG::OP::OP_1025:
        case CG::OP::OP_1026:
        case CG::OP::INIT_SIGNAL:
        case CG::OP::CHECK: return 2;
        case CG::OP::RANGE_VECTOR: return 3;
        default: return 1;
    }
}

// ------------------------------------------------------------------ the machine

constexpr std::size_t kMaxTypes = 32;
constexpr std::size_t kMaxPool = 48;
// Counts the root body too, so at most seven bodies are open at once.
constexpr std::size_t kMaxDepth = 8;
// Bounds the work of one input. Bytes after the 128th instruction are ignored by run and by
// listProgram alike.
constexpr unsigned kMaxInstructions = 128;
// A copy is made only of an expression of at most this many nodes: a copy
// and an assignment of the original to it double the graph, and a program
// doing that at each step would spend its time in the harness's graph
// checks over millions of nodes.
constexpr std::size_t kMaxCloneNodes = 4096;

// Whether the tree of e holds at most limit nodes (counted up to limit + 1).
bool atMostNodes(CG::Expr* e, std::size_t limit) {
    // An explicit stack instead of recursion, so a deeply nested expression cannot exhaust the
    // call stack.
    std::vector<CG::Expr*> todo{e};
    std::size_t seen = 0;
    while (!todo.empty()) {
        CG::Expr* x = todo.back();
        todo.pop_back();
        if (!x) continue;
        // Stops at the first node over the limit, so a huge tree costs no more than limit + 1
        // visits. Empty ports are skipped above and do not count.
        if (++seen > limit) return false;
        for (unsigned i = 0; i < x->numInData(); ++i) todo.push_back(x->inData(i));
    }
    return true;
}

// Run flags of the header byte.
constexpr uint8_t kFlagNoRecursion = 0x1;  // the passes take inputs as typed

struct Reader {
    uint8_t const* data;
    std::size_t size;
    std::size_t pos;
    // Past the end it gives 0 and leaves pos alone, which is what makes a program cut off in
    // mid-instruction valid.
    uint8_t next() { return pos < size ? data[pos++] : 0; }
    bool done() const { return pos >= size; }
    // The operand bytes of one instruction into b (at most 16; past the end
    // of the data they read as 0).
    void operands(uint8_t (&b)[16], std::size_t count) {
        // The unused tail is cleared as well, so no byte of an earlier instruction shows through.
        // The longest operand string, that of mocall, has 11 letters; one of more than 16 would
        // not fit.
        for (std::size_t i = 0; i < 16; ++i) b[i] = i < count ? next() : 0;
    }
};

// Owns a context and the function built in it. The types, expressions and regions it holds are
// plain pointers into that context, so none of them may be used after the machine is gone.
class Machine {
public:
    explicit Machine(bool trace) : fTrace(trace) {
        fCtx = cg_ctx_create();
        fModule = fCtx->createScope(nullptr);
        fFcn = CG::cg_fcn_create_start2(fModule, "f");
        CG::cg_fcn_create_end(fFcn);
        fF = new CG::SimpleConstructionFacade(fFcn, nullptr, nullptr);
        // Seven starting types, t0 to t6: double, int32, boolean, unknown, a static 2 by 3 double
        // matrix, a static double vector of 3 and a dynamic matrix bounded by 2 and 3. The list is
        // therefore never empty, and the modulo in type() never divides by zero. Text programs
        // name these by number, so their order matters.
        for (int id : {CG::CG_DOUBLE, CG::CG_INT32, CG::CG_BOOLEAN, CG::CG_UNKNOWN}) fTypes.push_back(builtin(id));
        CG::Size64 const s23[] = {CG::Size64(2), CG::Size64(3)};
        fTypes.push_back(fF->staticMatrixT(builtin(CG::CG_DOUBLE), s23, 2));
        CG::Size64 const s3[] = {CG::Size64(3)};
        fTypes.push_back(fF->staticMatrixT(builtin(CG::CG_DOUBLE), s3, 1));
        bool const dyn[] = {true, true};
        fTypes.push_back(fF->typeFactory().dynamicMatrixType(builtin(CG::CG_DOUBLE), s23, dyn, 2, true, nullptr));
        // The root body, null until something is appended. It stays at the bottom of the stack for
        // the machine's whole life, so fFrames.back() is valid everywhere.
        fFrames.push_back(nullptr);
    }
    ~Machine() {
        // The facade works on the function inside the context, so it goes first.
        delete fF;
        cg_ctx_destroy(fCtx);
    }
    // A copy would destroy the same context twice.
    Machine(Machine const&) = delete;
    Machine& operator=(Machine const&) = delete;

    CG::Fcn* fcn() const { return fFcn; }

    void run(Reader& in) {
        for (unsigned n = 0; n < kMaxInstructions && !in.done(); ++n) {
            uint8_t const op = in.next() % kNumOpcodes;
            char const* ops = kInstructions[op].operands;
            uint8_t b[16];
            in.operands(b, std::strlen(ops));
            // Written before the call, so that when an instruction crashes the last line of the
            // trace names it.
            if (fTrace) std::fprintf(stderr, "%s\n", listInstruction(op, b).c_str());
            try {
                // A refusal does not undo what the instruction already did: inputs it took from
                // the pool stay gone, and the later e operands count from the smaller pool.
                execute(op, b);
            } catch (CG::AssertionFailure const& e) {
                // the factories refuse some requests (a complex of a
                // structure, say): the instruction makes nothing
                if (fTrace) std::fprintf(stderr, "  refused: %s\n", e.what());
            }
        }
        finish();
    }

private:
    CG::Type* builtin(int id) { return cg_ctx_type(fCtx, id); }
    // The byte wraps around the registers in use: with the seven starting types, t9 is t2,
    // boolean. The same byte can name another type once more registers are filled.
    CG::Type* type(uint8_t b) { return fTypes[b % fTypes.size()]; }
    // none (0) or a type register
    CG::Type* optType(uint8_t b) { return b == 0 ? nullptr : fTypes[(b - 1u) % fTypes.size()]; }
    // A null type takes no register, so the numbers of later types depend on which requests
    // succeeded. Replacing a register does not touch expressions already made with the old type.
    void pushType(CG::Type* t) {
        if (!t) return;
        if (fTypes.size() < kMaxTypes)
            fTypes.push_back(t);
        else
            fTypes[fTypeCount % kMaxTypes] = t;
        ++fTypeCount;
    }

    // One counter serves all prefixes, so a local and a function made one after the other are v0
    // and g1. The text comes from the interned string because n dies on return.
    char const* name(char const* prefix) {
        std::string const n = prefix + std::to_string(fNames++);
        return fCtx->internString(n.c_str())->text();
    }

    // A new local each time, so two reads never share a variable or a node.
    CG::Expr* newRead(CG::Type* t) { return fF->derefE(fF->varE(fF->localV(name("v"), t))); }

    // An input: taken out of the pool (a new double read when it is empty),
    // or none for 255.
    CG::Expr* take(uint8_t b) {
        // 255 stands for an empty port whether or not the pool holds anything.
        if (b == 255) return nullptr;
        if (fPool.empty()) return newRead(builtin(CG::CG_DOUBLE));
        // Counts back from the newest. In a pool of five, b = 1 gives index 3, and b = 7 wraps to
        // 2 and gives index 2.
        std::size_t const i = fPool.size() - 1 - b % fPool.size();
        CG::Expr* e = fPool[i];
        // Taking the expression out keeps the graph a tree: a node left in the pool could become
        // the input of a second port, which the graph check reports as a finding.
        fPool.erase(fPool.begin() + static_cast<std::ptrdiff_t>(i));
        return e;
    }
    // An input that must be there.
    CG::Expr* takeSome(uint8_t b) { return take(b == 255 ? 0 : b); }
    // Leaves the expression in the pool, for instructions that alter or copy it. Here 255 is an
    // ordinary number: in a pool of 48 it is 255 % 48 = 15. An empty pool gives null, which
    // callers must test.
    CG::Expr* peek(uint8_t b) { return fPool.empty() ? nullptr : fPool[fPool.size() - 1 - b % fPool.size()]; }
    void push(CG::Expr* e) {
        if (!e) return;
        // a full pool sends its oldest expression to a statement
        if (fPool.size() == kMaxPool) {
            // The oldest goes into the innermost open body, so it is still part of the function
            // and not lost.
            appendStmt(fF->exprS(fPool.front()));
            fPool.erase(fPool.begin());
        }
        fPool.push_back(e);
    }

    // statements and bodies
    CG::Region* commentRegion() { return fF->basicBlockR(fF->commentS("empty")); }
    void appendRegion(CG::Region* r) {
        // A reference into the stack, so that the first region can be stored in the empty slot. It
        // must not be kept across a push or pop of fFrames.
        CG::Region*& top = fFrames.back();
        if (!top)
            top = r;
        else
            top->concatRegion(r);
    }
    void appendStmt(CG::SeseStmt* s) { appendRegion(fF->basicBlockR(s)); }
    // The innermost open body, or an empty one.
    CG::Region* popBody() {
        // The root body is never handed out. With no open body, or one with nothing in it, the
        // caller gets a region holding one comment, so compound statements never receive a null
        // body from here.
        if (fFrames.size() < 2) return commentRegion();
        CG::Region* r = fFrames.back();
        fFrames.pop_back();
        return r ? r : commentRegion();
    }

    // The names are fixed rather than fresh, so two dimensions of one matrix, or of different
    // matrices, can both be N. Byte 14 is 14 % 12 = 2, the size N + 1.
    CG::SymbolicSize* symbolic(uint8_t b) {
        CG::SymbolicSizeFactory f(fCtx);
        switch (b % 12) {
            case 0: return f.idSize("N");
            case 1: return f.idSize("M");
            case 2: return f.addSize(f.idSize("N"), f.size64(1), true);
            case 3: return f.multiplySize(f.idSize("N"), f.idSize("M"), true);
            case 4: return f.size64(3);
            case 5: return f.size64(CG::Size64::unknown());
            case 6: return f.minusSize(f.idSize("N"), f.size64(1), true);
            case 7: return f.divisionSize(f.idSize("N"), f.size64(2), true);
            case 8: return f.size64(1);
            case 9: return f.idSize("K", 1, 4);
            case 10: return f.size64(2);
            default: return f.idSize("N");
        }
    }
    CG::Size64 size(uint8_t b) {
        // A negative entry means an unknown size: byte 6 picks -1 and gives unknown, byte 11 gives
        // 65536, and byte 16 wraps to the first entry.
        int64_t const n = kSizes[b % kNumSizes];
        return n < 0 ? CG::Size64::unknown() : CG::Size64(n);
    }

    // Inputs are taken in statements of their own, not inside one argument list: each take shifts
    // the numbering of the rest, and C++ leaves the order in which arguments are evaluated open.
    // Keep this when adding an instruction that takes several inputs.
    void execute(uint8_t op, uint8_t const* b) {
        CG::NodeFactory& nf = fF->nodeFactory();
        CG::TypeFactory& tf = fF->typeFactory();
        switch (op) {
            case I_BUILTIN: pushType(builtin(kBuiltins[b[0] % kNumBuiltins].id)); break;
            case I_MATRIX: {
                // One to three dimensions, and just the first n sizes are used. "matrix t0 1 1 2 0
                // 0" has 1 + 1 = 2 dimensions and picks sizes 2 and 3, a 2 by 3 double matrix; the
                // fifth operand is there but ignored.
                unsigned const n = 1 + b[1] % 3;
                CG::Size64 const s[] = {size(b[2]), size(b[3]), size(b[4])};
                pushType(tf.matrixType(type(b[0]), s, n, !(b[5] & 1), nullptr));
                break;
            }
            case I_DYNAMIC: {
                unsigned const n = 1 + b[1] % 3;
                CG::Size64 const s[] = {size(b[2]), size(b[3]), size(b[4])};
                // Bits 2, 4 and 8 belong to the first, second and third dimension. With the
                // operands "t0 1 1 2 0 2" the first dimension is dynamic with bound 2 and the
                // second is fixed at 3.
                bool const d[] = {(b[5] & 2) != 0, (b[5] & 4) != 0, (b[5] & 8) != 0};
                pushType(tf.dynamicMatrixType(type(b[0]), s, d, n, !(b[5] & 1), nullptr));
                break;
            }
            case I_SYMBOLIC: {
                unsigned const n = 1 + b[1] % 3;
                CG::SymbolicSize* const s[] = {symbolic(b[2]), symbolic(b[3]), symbolic(b[4])};
                bool const d[] = {(b[5] & 2) != 0, (b[5] & 4) != 0, (b[5] & 8) != 0};
                // The dimension bits matter for the dynamic type alone; the static one ignores
                // them.
                if (b[5] & 1)
                    pushType(tf.customDynamicMatrixType(type(b[0]), s, d, n, true, nullptr, false, false));
                else
                    pushType(tf.customStaticMatrixType(type(b[0]), s, n, true, nullptr, false, false));
                break;
            }
            case I_POINTER: pushType(fF->pointerT(type(b[0]))); break;
            case I_COMPLEX: {
                CG::ScalarType* s = CG::ScalarType::cast(type(b[0]));
                // A type that is not a scalar fills no register.
                if (s) pushType(fF->complexT(s));
                break;
            }
            case I_STRUCT: {
                CG::StructTypeBuilder sb = tf.structTypeBuilder();
                sb.addField("a", type(b[0]));
                sb.addField("b", type(b[1]));
                pushType(sb.create(name("S")));
                break;
            }
            case I_UNKNOWN:
                if (b[0] & 1)
                    pushType(cg_type_custom_bv_create(fCtx, name("C"), fModule, b[0] >> 1));
                else
                    pushType(cg_type_unknown_create(fCtx, name("U"), fModule, false, false));
                break;
            case I_RENAMED: pushType(cg_type_renamed_create(fCtx, name("R"), fModule, type(b[0]))); break;
            case I_READ: push(newRead(type(b[0]))); break;
            case I_PLACE: push(fF->varE(fF->localV(name("p"), type(b[0])))); break;
            // Calls the node factory directly with a null type, where newRead goes through the
            // facade, so that the passes also meet reads without a type.
            case I_UNTYPED: push(nf.derefExpr(fF->varE(fF->localV(name("u"), type(b[0]))), nullptr)); break;
            case I_INT: push(fF->sint32E(kInts[b[0] % 16])); break;
            case I_INDEX: push(fF->indexE(b[0] % 8)); break;
            case I_DOUBLE: {
                double const v = kDoubles[b[0] % 16];
                uint64_t bits;
                // The constant is made from its bit pattern, so the bytes are copied, not
                // converted: 1.0 becomes 0x3FF0000000000000, and -0.0 stays distinct from 0.0.
                std::memcpy(&bits, &v, sizeof bits);
                push(fF->constE(fF->constFactory().quasiNumericBits(builtin(CG::CG_DOUBLE), bits)));
                break;
            }
            case I_BOOL:
                push(fF->constE(fF->constFactory().quasiNumericBits(builtin(CG::CG_BOOLEAN), b[0] & 1)));
                break;
            case I_ZERO: {
                CG::Type* t = type(b[0]);
                // the zero of a number, a complex number or an aggregate
                if (CG::QuasiNumericType::isa(t) || CG::ComplexType::isa(t) || CG::MatrixType::isa(t) ||
                    CG::StructType::isa(t))
                    push(fF->constE(fF->constFactory().createConst0(t)));
                break;
            }
            case I_NULL: {
                CG::Type* t = type(b[0]);
                if (!CG::PointerType::isa(t)) t = fF->pointerT(t);
                push(fF->constE(fF->constFactory().nullConst(t, nullptr)));
                break;
            }
            case I_SIZE: push(nf.symbolicSizeExpr(symbolic(b[0]))); break;
            case I_SIZEOF: push(nf.sizeofExpr(type(b[0]), optType(b[1]))); break;
            case I_OP: {
                CG::OP const kind = kinds()[b[0] % kinds().size()];
                // From 128 on, the count is chosen freely to make nodes of an unusual arity: 128
                // gives 0 inputs, 131 gives 3 and 132 gives 4, the most that in can hold. Operand
                // bytes for inputs beyond n are read but ignored.
                unsigned const n = b[1] < 128 ? usualArity(kind) : (b[1] - 128u) % 5;
                CG::Expr* in[4] = {};
                // take, not takeSome, so a port can be left empty.
                for (unsigned i = 0; i < n; ++i) in[i] = take(b[2 + i]);
                push(nf.opExpr(kind, in, n, optType(b[6])));
                break;
            }
            case I_CAST: push(fF->castE(takeSome(b[0]), type(b[1]))); break;
            case I_REINTERPRET: push(nf.reinterpretCastExpr(takeSome(b[0]), type(b[1]), b[2] & 1)); break;
            case I_CAT: {
                unsigned const n = 1 + b[1] % 4;
                CG::Expr* in[4] = {};
                for (unsigned i = 0; i < n; ++i) in[i] = take(b[2 + i]);
                push(nf.matrixCatExpr(b[0] % 4, in, n, optType(b[6])));
                break;
            }
            case I_FIELD: {
                // The struct instruction makes fields a and b, so "c" asks for a member such a
                // structure lacks. The operand need not be a structure either.
                static char const* const kFields[] = {"a", "b", "c"};
                CG::Expr* s = takeSome(b[1]);
                CG::String* field = fCtx->internString(kFields[b[2] % 3]);
                if (b[0] & 1)
                    push(nf.structMemberReferenceExpr(s, field, optType(b[3])));
                else
                    push(nf.structMemberValueExpr(s, field, optType(b[3])));
                break;
            }
            case I_CALL: {
                unsigned const n = b[0] % 4;
                // Three slots are enough because n is at most 3. The new function is made even
                // when the callee comes from the pool, since its result type still types the call.
                CG::Type* params[3] = {type(b[1]), type(b[2]), type(b[3])};
                CG::Type* result = type(b[4]);
                CG::Fcn* g =
                    CG::ConstFactory(fCtx, fModule).externFcn(name("g"), params, nullptr, n, &result, nullptr, 1);
                CG::Expr* args[3] = {};
                for (unsigned i = 0; i < n; ++i) args[i] = takeSome(b[5 + i]);
                // Taken after the arguments, so it is the newest expression they left, or a new
                // double read when they emptied the pool.
                CG::Expr* callee = (b[8] & 2) ? takeSome(0) : fF->constE(g);
                CG::CallExpr* call = nf.callExpr(callee, args, n, (b[8] & 1) ? nullptr : g->resultType());
                if (b[8] & 4) call->setElementwise(true);
                push(call);
                break;
            }
            case I_MOCALL: {
                unsigned const ni = b[0] % 3;
                unsigned const no = 1 + b[1] % 2;
                CG::Type* params[2] = {type(b[2]), type(b[3])};
                CG::Type* results[2] = {type(b[4]), type(b[5])};
                CG::Fcn* g =
                    CG::ConstFactory(fCtx, fModule).externFcn(name("h"), params, nullptr, ni, results, nullptr, no);
                CG::Expr* ins[2] = {};
                CG::Expr* outs[2] = {};
                for (unsigned i = 0; i < ni; ++i) ins[i] = takeSome(b[6 + i]);
                // The outputs are whatever the pool holds, not necessarily places, and are
                // numbered after the inputs have been taken out.
                for (unsigned i = 0; i < no; ++i) outs[i] = takeSome(b[8 + i]);
                push(nf.multiOutputCallExpr(fF->constE(g), ins, ni, outs, no, b[10] & 1));
                break;
            }
            case I_ASSIGN: {
                // The target leaves the pool first, so the value's number counts without it. After
                // "place t0" and "double 1", "assign e1 e0" takes the place, then the constant,
                // now the only one left.
                CG::Expr* target = takeSome(b[0]);
                CG::Expr* value = takeSome(b[1]);
                push(fF->assignE(target, value));
                break;
            }
            case I_RETYPE:
                // Changes the node where it stands, so its type may no longer agree with its
                // inputs. An empty pool makes this do nothing.
                if (CG::Expr* e = peek(b[0])) cg_node_set_output_type(e, optType(b[1]));
                break;
            case I_CLONE:
                if (CG::Expr* e = peek(b[0]); e && atMostNodes(e, kMaxCloneNodes)) push(fF->cloneE(e));
                break;
            case I_STMT: appendStmt(fF->exprS(takeSome(b[0]))); break;
            case I_COMMENT: appendStmt(fF->commentS("comment")); break;
            case I_OPEN:
                // At the limit the instruction is ignored, and later statements go on filling the
                // current body.
                if (fFrames.size() < kMaxDepth) fFrames.push_back(nullptr);
                break;
            case I_IF: {
                CG::Expr* cond = takeSome(b[0]);
                // The innermost body becomes the then branch and the one opened before it the else
                // branch, so a program writes the else body first. Both are popped before
                // appendRegion runs, which puts the statement in the body around them.
                CG::Region* thenR = popBody();
                CG::Region* elseR = (b[1] & 1) ? popBody() : nullptr;
                appendRegion(fF->ifR(cond, thenR, elseR));
                break;
            }
            case I_WHILE: {
                CG::Expr* cond = takeSome(b[0]);
                appendRegion(fF->whileR(cond, popBody()));
                break;
            }
            case I_FOR: {
                CG::Expr* index = takeSome(b[0]);
                CG::Expr* range = takeSome(b[1]);
                appendRegion(fF->forR(index, range, popBody()));
                break;
            }
            case I_SWITCH: {
                CG::Expr* cond = takeSome(b[0]);
                unsigned const n = b[1] % 4;
                CG::Expr* labels[3] = {};
                CG::Region* bodies[3] = {};
                // Labels are picked in order, and bodies from the innermost outwards: the first
                // label gets the body opened last, and the default the one opened before all the
                // labels' bodies. Missing bodies are filled in by popBody.
                for (unsigned i = 0; i < n; ++i) labels[i] = takeSome(b[2 + i]);
                for (unsigned i = 0; i < n; ++i) bodies[i] = popBody();
                CG::Region* dflt = (b[5] & 1) ? popBody() : nullptr;
                appendRegion(fF->switchR(cond, labels, bodies, n, dflt));
                break;
            }
            default: break;
        }
    }

    // What is left open goes where it was: bodies into the body around
    // them, the pool's expressions into statements, all into the function.
    void finish() {
        // From the innermost outwards, each body is appended to the one around it, until the root
        // remains. This comes before the pool so that the leftover expressions follow as
        // statements of the root, oldest first.
        while (fFrames.size() > 1) {
            CG::Region* r = fFrames.back();
            fFrames.pop_back();
            if (r) appendRegion(r);
        }
        for (CG::Expr* e : fPool) appendStmt(fF->exprS(e));
        fPool.clear();
        // Up to this point nothing the machine built is in the function's graph. A program that
        // made no statement and left no expression leaves the root null and the function empty.
        if (fFrames.front()) fF->cfg()->insertRegion(fF->cfg()->endEdge(), fFrames.front());
        fFrames.front() = nullptr;
    }

public:
    // Static, so that listProgram can use it without building a function. Kinds and builtins are
    // printed by the name their byte wraps to, so a listing read back may hold other bytes that
    // have the same effect; type and expression numbers are printed as they are.
    static std::string listInstruction(uint8_t op, uint8_t const* b) {
        std::string out = kInstructions[op].name;
        char const* ops = kInstructions[op].operands;
        for (std::size_t i = 0; ops[i]; ++i) {
            out += ' ';
            switch (ops[i]) {
                case 't': out += "t" + std::to_string(b[i]); break;
                case 'T': out += b[i] == 0 ? std::string("none") : "t" + std::to_string(b[i] - 1); break;
                case 'e': out += b[i] == 255 ? std::string("empty") : "e" + std::to_string(b[i]); break;
                case 'k': out += CG::opName(kinds()[b[i] % kinds().size()]); break;
                case 'B': out += kBuiltins[b[i] % kNumBuiltins].name; break;
                default: out += std::to_string(b[i]);
            }
        }
        return out;
    }

private:
    bool fTrace;
    CG_Ctx* fCtx;
    CG::Scope* fModule;
    CG::Fcn* fFcn;
    CG::SimpleConstructionFacade* fF;
    // The type registers, t0 upwards.
    std::vector<CG::Type*> fTypes;
    // Counts the types given to pushType, not the seven the constructor puts in directly.
    std::size_t fTypeCount = 0;
    // Expressions not yet used as an input, the newest last. An expression here has no consumer
    // yet.
    std::vector<CG::Expr*> fPool;
    std::vector<CG::Region*> fFrames;  // the root body, then the open ones
    unsigned fNames = 0;
};

char const kHeader[] = "# pass-fuzz program";

// Reads an operand token of the text form.
bool readOperand(char kind, std::string const& tok, uint8_t& out) {
    auto number = [&out](std::string const& s) {
        // At most three digits, so std::stoi cannot overflow before the range is checked.
        if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        int const v = std::stoi(s);
        if (v > 255) return false;
        out = static_cast<uint8_t>(v);
        return true;
    };
    switch (kind) {
        case 't': return tok.size() > 1 && tok[0] == 't' && number(tok.substr(1));
        case 'T':
            if (tok == "none") {
                out = 0;
                return true;
            }
            // Stored one higher because 0 means none: "t0" becomes 1. "t255" is refused since 256
            // does not fit in a byte.
            if (tok.size() > 1 && tok[0] == 't' && number(tok.substr(1)) && out < 255) {
                ++out;
                return true;
            }
            return false;
        case 'e':
            if (tok == "empty") {
                out = 255;
                return true;
            }
            // "e255" is refused because that byte means an empty port, which is written "empty".
            return tok.size() > 1 && tok[0] == 'e' && number(tok.substr(1)) && out != 255;
        case 'k':
            for (std::size_t i = 0; i < kinds().size(); ++i)
                if (tok == CG::opName(kinds()[i])) {
                    out = static_cast<uint8_t>(i);
                    return true;
                }
            return false;
        case 'B':
            for (unsigned i = 0; i < kNumBuiltins; ++i)
                if (tok == kBuiltins[i].name) {
                    out = static_cast<uint8_t>(i);
                    return true;
                }
            return false;
        default: return number(tok);
    }
}

// Builds the program's function into a machine of its own.
void build(uint8_t const* data, std::size_t size, bool trace, std::function<void(CG::Fcn*)> const& use) {
    Machine m(trace);
    // Starts at 1, after the flags byte, which is runProgram's to read.
    Reader in{data, size, 1};
    m.run(in);
    use(m.fcn());
}

}  // namespace

void runProgram(uint8_t const* data, std::size_t size, bool trace) {
    if (size == 0) return;
    passcheck::Options options;
    options.recurseOnInputs = !(data[0] & kFlagNoRecursion);
    options.trace = trace;
    // Builds the function again from the same bytes, in a context of its own and with the trace
    // off so the instructions are not printed twice. It keeps the pointer, not a copy, so data
    // must stay valid until runStages returns.
    passcheck::Rebuild const rebuild = [data, size](std::function<void(CG::Fcn*)> const& use) {
        build(data, size, false, use);
    };
    build(data, size, trace, [&](CG::Fcn* fcn) { passcheck::runStages(fcn, rebuild, options); });
}

std::string listProgram(uint8_t const* data, std::size_t size) {
    std::string out = std::string(kHeader) + "\n";
    if (size == 0) return out;
    out += "flags " + std::to_string(data[0]) + "\n";
    Reader in{data, size, 1};
    // The limit and the modulo must match those of Machine::run, so that the listing shows exactly
    // the instructions that run. Operands missing at the end are listed as the zeros they are read
    // as.
    for (unsigned n = 0; n < kMaxInstructions && !in.done(); ++n) {
        uint8_t const op = in.next() % kNumOpcodes;
        uint8_t b[16];
        in.operands(b, std::strlen(kInstructions[op].operands));
        out += Machine::listInstruction(op, b) + "\n";
    }
    return out;
}

// On failure out may hold the lines read so far, so callers must drop it. The number of
// instructions is not limited here; the machine stops at its own limit.
bool assembleProgram(std::string const& text, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    std::istringstream lines(text);
    std::string line;
    unsigned number = 0;
    bool flags = false;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string name;
        // Blank lines and lines starting with # are skipped but still counted for the messages.
        // The header line is one of these, so its presence is not checked here.
        if (!(words >> name) || name[0] == '#') continue;
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        // The first line that is not skipped has to give the flags, because they are the first
        // byte of a program.
        if (!flags) {
            uint8_t v = 0;
            if (name != "flags" || tokens.size() != 1 || !readOperand('b', tokens[0], v)) {
                error = "line " + std::to_string(number) + ": the first instruction is \"flags N\"";
                return false;
            }
            out.push_back(v);
            flags = true;
            continue;
        }
        unsigned op = 0;
        while (op < kNumOpcodes && name != kInstructions[op].name) ++op;
        if (op == kNumOpcodes) {
            error = "line " + std::to_string(number) + ": no instruction \"" + name + "\"";
            return false;
        }
        char const* ops = kInstructions[op].operands;
        if (tokens.size() != std::strlen(ops)) {
            error = "line " + std::to_string(number) + ": " + name + " takes " + std::to_string(std::strlen(ops)) +
                    " operands";
            return false;
        }
        out.push_back(static_cast<uint8_t>(op));
        // operands has one letter per word, as the count was checked above, so ops[i] stays inside
        // the string.
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            uint8_t v = 0;
            if (!readOperand(ops[i], tokens[i], v)) {
                error = "line " + std::to_string(number) + ": operand " + std::to_string(i + 1) + " of " + name +
                        " cannot be \"" + tokens[i] + "\"";
                return false;
            }
            out.push_back(v);
        }
    }
    if (!flags) {
        error = "no \"flags N\" line";
        return false;
    }
    return true;
}

char const* programHeader() { return kHeader; }

bool isProgramText(uint8_t const* data, std::size_t size) {
    std::size_t const n = sizeof kHeader - 1;
    // The header must be the whole first line: it has to be followed by a line break or the end of
    // the data, so bytes that merely begin with the same text still run as a byte program. The
    // size test comes first and keeps memcmp and data[n] within the data.
    return size >= n && std::memcmp(data, kHeader, n) == 0 && (size == n || data[n] == '\n' || data[n] == '\r');
}

std::string describeInstructions() {
    std::string out;
    for (Instruction const& i : kInstructions) out += std::string(i.name) + " " + i.operands + ": " + i.doc + "\n";
    // The names listed here are the words the text form accepts for a k operand.
    out += "kinds of op:";
    for (CG::OP k : kinds()) out += std::string(" ") + CG::opName(k);
    out += "\n";
    return out;
}

}  // namespace passfuzz
