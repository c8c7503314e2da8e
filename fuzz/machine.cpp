#include "machine.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "bvcg/bvcg_taint_tag.hpp"
#include "graph_checks.hpp"
#include "kiv/codeconstructor_impl.hpp"
#include "kiv/error_reporting.hpp"
#include "kiv/fieldaccessproxy_impl.hpp"
#include "kiv/function_impl.hpp"
#include "kiv/generatedfunction_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/type_impl.hpp"
#include "kiv/value_impl.hpp"
#include "kivcg/kivcg_prop.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_ir.hpp"
#include "platform/cg_print.hpp"
#include "platform/cg_type_api.hpp"
#include "platform/host_except.hpp"
#include "ublk/ublk.h"

namespace ublkfuzz {

namespace {

// ------------------------------------------------------------------ values
//
// One byte picks a value: most bytes give small numbers, the rest extreme
// ones, so that a mutated program hits both ordinary and boundary cases.

constexpr int kSmall = 160;

int32_t const kI32[] = {INT32_MIN,  INT32_MAX,  -1,        -2,        -128,      127,        128,    255,
                        256,        -32768,     32767,     32768,     65535,     65536,      100,    1000,
                        1 << 20,    1 << 30,    -(1 << 30), 0x7ffffffe, 1000000, -1000000, 16,     31,
                        32,         33,         63,        64,        0x40000000, INT32_MIN + 1, 46341, 2147483};

int64_t const kI64[] = {INT64_MIN,
                        INT64_MAX,
                        -1,
                        INT32_MIN,
                        INT32_MAX,
                        int64_t(INT32_MAX) + 1,
                        int64_t(INT32_MIN) - 1,
                        int64_t(UINT32_MAX),
                        int64_t(UINT32_MAX) + 1,
                        int64_t(1) << 40,
                        -(int64_t(1) << 40),
                        int64_t(1) << 53,
                        (int64_t(1) << 53) + 1,
                        int64_t(1) << 62,
                        INT64_MIN + 1,
                        INT64_MAX - 1,
                        -128,
                        127,
                        255,
                        256,
                        -32768,
                        65535,
                        65536,
                        1000000,
                        -1000000000000LL,
                        1000000000000LL,
                        int64_t(UINT32_MAX) * 3,
                        31,
                        32,
                        63,
                        64,
                        100};

double const kD[] = {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(),
                     -0.0,
                     1e308,
                     -1e308,
                     5e-324,
                     1e-300,
                     2147483647.0,
                     2147483648.0,
                     -2147483649.0,
                     4294967296.0,
                     9007199254740993.0,
                     9223372036854775808.0,
                     -9223372036854775808.0,
                     18446744073709551616.0,
                     1e10,
                     0.1,
                     3.14159,
                     32767.5,
                     -32768.5,
                     127.5,
                     -128.5,
                     255.5,
                     65535.5,
                     0.5,
                     -0.5,
                     1.5,
                     2.5,
                     1e-5,
                     3.4028235e38,
                     3.5e38};

char const kLong[] =
    "a very long text that goes on and on, with spaces, commas, dots. and no end in sight: 0123456789 "
    "0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 "
    "0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789";

char const* const kStr[] = {nullptr, "",         "x",     "y1",   "u1",     "a.b",   "a..b",    ".",
                            "a.",    "text",     "x y",   "1abc", "\t\n",   "\xc3\xa9", "%s%n", "f",
                            "g",     "x",        "Color", "Red",  "Green",  "sum",   "history", "if",
                            "y1.x",  "a.b.c.d",  "_",     "main", kLong,    "\"q\"", "x",      "idx"};

// Field paths for the host's structures (see FuzzContext): real paths of
// State and of Filter, and paths that name no field.
std::string const kLongName(2000, 'f');
std::string const kLongPath = [] {
    std::string p = "filter";
    for (int i = 0; i < 400; ++i) p += ".gain";
    return p;
}();
std::string const kManyDots(1000, '.');

char const* const kPath[] = {nullptr,        "",           ".",           "a..b",         "filter",
                             "filter.gain",  "filter.taps", "filter.coeffs", "filter.z",     "gain",
                             "count",        "hist",       "buf",         "next",         "filter..gain",
                             "filter.",      ".gain",      "nope",        "filter.gain.x", "next.gain",
                             kLongName.c_str(), kLongPath.c_str(), kManyDots.c_str(), "Filter", "taps",
                             "coeffs",       "z",          "gain ",       "\xc3\xa9",      "filter.gain",
                             "gain",         "filter"};

int32_t i32Of(uint8_t b) { return b < kSmall ? int32_t(b % 20) - 4 : kI32[(b - kSmall) % 32]; }
int64_t i64Of(uint8_t b) { return b < kSmall ? int64_t(b % 20) - 4 : kI64[(b - kSmall) % 32]; }
double dblOf(uint8_t b) {
    if (b < 100) return double(int(b % 20) - 4);
    if (b < kSmall) return (int(b % 20) - 4) * 0.25 + 0.125;
    return kD[(b - kSmall) % 32];
}
char const* strOf(uint8_t b) { return kStr[b % 32]; }
char const* pathOf(uint8_t b) { return kPath[b % 32]; }
// A mode argument: the host's mode enumerations hold 0 to 0x7fffffff, and a
// C++ caller cannot make any other value of them.
int32_t modeOf(uint8_t b) { return i32Of(b) & 0x7fffffff; }

constexpr unsigned kRing = 6;       // registers per handle kind
constexpr unsigned kMaxFragments = 3;
constexpr std::size_t kMaxInsns = 4096;

unsigned const kCounts[] = {0, 1, 2, 3, 4, 6, 2, 3};

// The most dimensions a program gives a matrix type of its own.
int32_t const kMaxDims = 256;
constexpr unsigned kTables = 2;  // callback tables of generated functions
// What the generator of a generated function does: builds a body (a
// comment, and output 0 = input 0 or 1 when there is an output), fails with
// a message, fails without one, leaves an if block open, or tries to create
// another generated function.
enum GeneratorKind { GEN_BODY, GEN_FAIL, GEN_SILENT, GEN_OPEN, GEN_NESTED };
char const* const kGeneratorKinds[] = {"gen-body", "gen-fail", "gen-silent", "gen-open", "gen-nested"};
constexpr unsigned kNumGeneratorKinds = sizeof kGeneratorKinds / sizeof kGeneratorKinds[0];
int const kApiRevs[] = {1, 1, 1, 1, 1, 1, 0, 2};
int const kVersions[] = {2, 2, 2, 2, 2, 2, 3, 1};

// ------------------------------------------------------------------ operands
//
// Operand kinds, one letter each in a signature:
//   T C V R E F Q P  registers of types, constants, values, references, IR
//                    expressions, functions, function families and field
//                    access proxies
//   X  a code constructor: the active one, the host's, the innermost or
//      the next fragment
//   i l d  32-bit, 64-bit and floating scalars;  b a boolean;  m a mode
//   s  a text;  p a field path;  n an array length (after the register it
//      starts at)
//   y  a byte buffer;  z whether a record pointer is given
//   o f g e a v  the arguments of a fragment: outer, facade, context,
//                edge, interface revision and version
//   G  a generated function;  D the register a new one goes to;  w a
//      callback table;  k what a generator does

struct Flags {
    bool careless = false;  // explicit null handles
    bool hostIsRoot = false;
    bool noContext = false;
    bool recursive = false;
    int ending = 0;  // 0 and 3 succeed, 1 fails with a message, 2 without
};

Flags flagsOf(uint8_t b) {
    Flags f;
    f.careless = b & 1;
    f.hostIsRoot = b & 2;
    f.noContext = b & 4;
    f.recursive = b & 8;
    f.ending = (b >> 4) & 3;
    return f;
}

uint8_t byteOf(Flags const& f) {
    return uint8_t((f.careless ? 1 : 0) | (f.hostIsRoot ? 2 : 0) | (f.noContext ? 4 : 0) | (f.recursive ? 8 : 0) |
                   (f.ending << 4));
}

char const kKindLetters[] = "TCVREFQP";
constexpr int kKinds = sizeof kKindLetters - 1;
bool isRegisterKind(char k) { return k && std::strchr(kKindLetters, k) != nullptr; }
int kindIndex(char k) { return int(std::strchr(kKindLetters, k) - kKindLetters); }

bool nullSelector(Flags const& f, uint8_t b) { return f.careless && b >= 0xf8; }

std::string quoted(char const* s) {
    if (!s) return "null";
    if (s == kLong) return "long-text";
    if (s == kLongName.c_str()) return "long-name";
    if (s == kLongPath.c_str()) return "long-path";
    if (s == kManyDots.c_str()) return "many-dots";
    std::string out = "\"";
    for (char const* p = s; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string formatDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    if (d == 0 && std::signbit(d)) return "-0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

// The printed form of one operand byte; the assembler inverts it.
std::string formatOperand(char kind, uint8_t b, Flags const& f) {
    char buf[48];
    if (isRegisterKind(kind)) {
        if (nullSelector(f, b)) return "null";
        std::snprintf(buf, sizeof buf, "%c%u", kind, b % kRing);
        return buf;
    }
    switch (kind) {
        case 'X': {
            if (nullSelector(f, b)) return "null";
            static char const* const names[] = {"active", "host", "frag1", "frag2"};
            return names[b % 4];
        }
        case 'i': return std::to_string(i32Of(b));
        case 'm': return "mode" + std::to_string(modeOf(b));
        case 'l': return std::to_string(i64Of(b)) + "L";
        case 'd': return formatDouble(dblOf(b));
        case 'b': return b & 1 ? "true" : "false";
        case 's': return quoted(strOf(b));
        case 'p': return quoted(pathOf(b));
        case 'n': {
            bool nullArray = f.careless && b % 8 >= 6;
            std::snprintf(buf, sizeof buf, "%s[%u]", nullArray ? "null" : "", kCounts[b % 8]);
            return buf;
        }
        case 'y':
            if (nullSelector(f, b)) return "null";
            std::snprintf(buf, sizeof buf, "bytes%u", b);
            return buf;
        case 'z': return f.careless && (b & 7) == 7 ? "nullptr" : "ptr";
        case 'o': return b & 1 ? "outer" : "no-outer";
        case 'f':
            if (nullSelector(f, b)) return "null";
            return b & 1 ? "facade-g" : "facade-f";
        case 'g': return b % 4 == 3 ? "no-context" : "context";
        case 'e':
            if (nullSelector(f, b)) return "null";
            return b & 1 ? "end-edge" : "start-edge";
        case 'G':
            if (nullSelector(f, b)) return "null";
            std::snprintf(buf, sizeof buf, "G%u", b % kRing);
            return buf;
        case 'D': std::snprintf(buf, sizeof buf, "G%u", b % kRing); return buf;
        case 'w':
            if (nullSelector(f, b)) return "null";
            std::snprintf(buf, sizeof buf, "table%u", b % kTables);
            return buf;
        case 'k': return kGeneratorKinds[b % kNumGeneratorKinds];
        case 'a': return "rev" + std::to_string(kApiRevs[b % 8]);
        case 'v': return "version" + std::to_string(kVersions[b % 8]);
        default: return "?";
    }
}

// Fills a buffer of raw value bytes from one seed byte.
void fillBytes(uint8_t seed, uint8_t (&out)[32]) {
    uint32_t x = seed * 2654435761u + 1;
    for (unsigned i = 0; i < sizeof out; ++i) {
        switch (seed % 8) {
            case 0: out[i] = 0; break;
            case 1: out[i] = 0xff; break;
            case 2: out[i] = i == 0 ? 1 : 0; break;
            case 3: out[i] = 0x7f; break;
            case 4: out[i] = uint8_t(0x80 >> (i % 8)); break;
            default:
                x = x * 1103515245u + 12345u;
                out[i] = uint8_t(x >> 16);
        }
    }
}

// ------------------------------------------------------------------ the host

// The host's data types: the builtin scalars, id 10 the type of constant
// shift amounts, and two structures for field paths:
//   struct Filter { double gain; int8 taps; double coeffs[3]; complex double z; }   id 12
//   struct State { Filter filter; int16 gain; int32 count; double hist[2][3];
//                  double buf[<=4]; Filter* next; }                                  id 11
class FuzzContext : public KIV::CodeGenContext {
public:
    explicit FuzzContext(CG_Ctx* ctx) : fCtx(ctx) {
        CG::TypeFactory types(ctx);
        CG::Type* dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
        CG::StructTypeBuilder f = types.structTypeBuilder();
        f.addField("gain", dbl);
        f.addField("taps", cg_ctx_type(ctx, CG::CG_INT8));
        f.addField("coeffs", types.colMajorVectorType(dbl, 3, nullptr));
        f.addField("z", ctx->complexType(dbl, nullptr, nullptr));
        fFilter = f.create("Filter");
        CG::Size64 const hist[] = {CG::Size64(2), CG::Size64(3)};
        CG::Size64 const buf[] = {CG::Size64(4)};
        bool const varies[] = {true};
        CG::StructTypeBuilder s = types.structTypeBuilder();
        s.addField("filter", fFilter);
        s.addField("gain", cg_ctx_type(ctx, CG::CG_INT16));
        s.addField("count", cg_ctx_type(ctx, CG::CG_INT32));
        s.addField("hist", types.colMajorMatrixType(dbl, hist, 2, nullptr));
        s.addField("buf", types.dynamicMatrixType(dbl, buf, varies, 1, true, nullptr));
        s.addField("next", ctx->pointerType(fFilter, nullptr, nullptr));
        fState = s.create("State");
    }
    CG::Type* typeForDataTypeId(int id) override {
        static int const builtin[] = {CG::CG_DOUBLE, CG::CG_SINGLE, CG::CG_INT8,  CG::CG_UINT8,  CG::CG_INT16,
                                      CG::CG_UINT16, CG::CG_INT32,  CG::CG_UINT32, CG::CG_BOOLEAN};
        if (id == 10) return cg_ctx_type(fCtx, CG::CG_INT32);
        if (id == 11) return fState;
        if (id == 12) return fFilter;
        if (id < 0 || id >= int(sizeof builtin / sizeof builtin[0])) return nullptr;
        return cg_ctx_type(fCtx, builtin[id]);
    }
    void registerHeaderFile(char const*) override {}

private:
    CG_Ctx* fCtx;
    CG::Type* fFilter;
    CG::Type* fState;
};

// A block's code constructor as a host makes it: its inputs and outputs are
// the function's parameters.
class FuzzHostCodeCtor : public KIV::Ublk_CodeCtor_Impl {
public:
    FuzzHostCodeCtor(CG::FixptConstructionFacade* facade, bool recursive)
        : Ublk_CodeCtor_Impl(nullptr, facade, facade->fcn()->fcnScope(), recursive, 1, 2) {}
    bool isBuiltinConstruction() const override { return false; }
    KIV::Ublk_Value_Impl input(int index) override {
        CG::Fcn* f = facade()->fcn();
        if (index < 0 || index >= int(f->numInputs())) client_assertion_failed("fuzz\\host", __LINE__, "no such input");
        // an input's value is the read of its parameter
        return KIV::Ublk_Value_Impl(facade()->derefE(facade()->varE(f->input(unsigned(index)))));
    }
    KIV::Ublk_Reference_Impl getOutput(int index) override {
        CG::Fcn* f = facade()->fcn();
        if (index < 0 || index >= int(f->numOutputs()))
            client_assertion_failed("fuzz\\host", __LINE__, "no such output");
        return KIV::Ublk_Reference_Impl(f->output(unsigned(index)), this);
    }
    int numInputs() const override { return int(facade()->fcn()->numInputs()); }
    int numOutputs() const override { return int(facade()->fcn()->numOutputs()); }
};

// An IR context with two functions and a facade on each:
//   f(double u1, int32 u2) -> (double y1), built by the host code constructor
//   g(single v1) -> (int16 w1), where fragments may go as well
struct Host {
    Host() : ctx(cg_ctx_create()), module(ctx->createScope(nullptr)), context(ctx) {
        f = CG::cg_fcn_create_start2(module, "f");
        CG::cg_fcn_create_add_input(f, "u1", cg_ctx_type(ctx, CG::CG_DOUBLE));
        CG::cg_fcn_create_add_input(f, "u2", cg_ctx_type(ctx, CG::CG_INT32));
        CG::cg_fcn_create_add_output(f, "y1", cg_ctx_type(ctx, CG::CG_DOUBLE));
        CG::cg_fcn_create_end(f);
        g = CG::cg_fcn_create_start2(module, "g");
        CG::cg_fcn_create_add_input(g, "v1", cg_ctx_type(ctx, CG::CG_SINGLE));
        CG::cg_fcn_create_add_output(g, "w1", cg_ctx_type(ctx, CG::CG_INT16));
        CG::cg_fcn_create_end(g);
        facadeF = new CG::FixptConstructionFacade(f, nullptr, nullptr);
        facadeG = new CG::FixptConstructionFacade(g, nullptr, nullptr);
    }
    ~Host() {
        delete facadeG;
        delete facadeF;
        cg_ctx_destroy(ctx);
    }
    Host(Host const&) = delete;
    Host& operator=(Host const&) = delete;

    CG_Ctx* ctx;
    CG::Scope* module;
    CG::Fcn* f = nullptr;
    CG::Fcn* g = nullptr;
    CG::FixptConstructionFacade* facadeF = nullptr;
    CG::FixptConstructionFacade* facadeG = nullptr;
    FuzzContext context;
};

char gOuterObject;  // an opaque host object handed to fragments as their outer
KIV::CodeConstructor* const kOuter = reinterpret_cast<KIV::CodeConstructor*>(&gOuterObject);

char const kSentinel[] = "fuzz: last error before the call";

// ------------------------------------------------------------------ machine

class Machine;
struct Args;
using Handler = void (*)(Machine&, Args&);

struct Op {
    char const* name;
    char const* sig;
    char result;  // register kind that receives the new handle, or 0
    Handler run;
};

struct Group {
    char const* name;
    Op const* ops;
    std::size_t count;
};

std::vector<Op const*> const& allOps();

struct Slot {
    void* p = nullptr;
    KIV::Ublk_CodeCtor_Impl* owner = nullptr;
};

struct Fragment {
    Ublk_CodeCtor* cc;
    KIV::CodeGenContext* context;
    std::size_t depth;  // open control structures, the root included
};

[[noreturn]] void finding(std::string const& what);

std::string gWhere;  // the call being made, for reports

[[noreturn]] void finding(std::string const& what) {
    std::fprintf(stderr, "\n*** ublk fuzz finding: %s\n    in: %s\n", what.c_str(), gWhere.c_str());
    std::fflush(stderr);
    std::abort();
}

// ------------------------------------------------------------------ generators

char const kGeneratorGivesUp[] = "the generator gives up";

// The outer object of a generated function: a block's data reached through
// the callback table, and, under a construction the host drives, the host's
// object whose constructBody builds the body.
class FuzzOuter : public KIV::CodeConstructor {
public:
    explicit FuzzOuter(int kind) : fKind(kind) {}
    // Builds the body of gf, which must be active; 0 with the last error set
    // (or cleared) after a failure.
    int generate() {
        ++fRuns;
        fLastResult = build();
        return fLastResult;
    }
    void constructBody() override {
        if (generate()) return;
        char const* e = Ublk_getLastError();
        throw std::runtime_error(e ? e : "");
    }
    Ublk_CodeCtor* gf = nullptr;
    int kind() const { return fKind; }
    unsigned runs() const { return fRuns; }
    int lastResult() const { return fLastResult; }

private:
    int build() {
        if (KIV::Ublk_CodeCtor_Impl::getActiveCodeCtor() != gf)
            finding("a generated function is not the active code constructor while its generator runs");
        switch (fKind) {
            case GEN_FAIL: Ublk_setLastError_c(kGeneratorGivesUp); return 0;
            case GEN_SILENT: Ublk_setLastError_c(nullptr); return 0;
            case GEN_OPEN: {
                TypePtr t(Ublk_Type_ctor_DT(8));
                ValuePtr v(t ? Ublk_Value_ctor_T_b_c(t.get(), 1, nullptr) : nullptr);
                return v && Ublk_Block_cgBeginIf_V(gf, v.get()) && Ublk_Block_comment_c(gf, "left open");
            }
            case GEN_NESTED:
                if (Ublk_CodeCtor* nested = Ublk_create_GF_Impl(nullptr, this, 1, 2)) {
                    Ublk_Block_dtor(nested);
                    finding("a generated function was created while another one generates");
                }
                return 0;
            default: break;
        }
        int has = 0, outputs = 0;
        if (!Ublk_Block_comment_c(gf, "generated") || !Ublk_GF_hasInput_i(&has, gf, 0) ||
            !Ublk_CodeCtor_numOutputs(&outputs, gf))
            return 0;
        if (outputs == 0) return 1;
        ReferencePtr y(Ublk_Block_output_i(gf, 0));
        if (!y) return 0;
        if (has) {
            ValuePtr x(Ublk_Block_input_i(gf, 0));
            return x && Ublk_Reference_op_assign_V(y.get(), x.get());
        }
        ConstantPtr one(Ublk_Constant_ctor_i(1));
        return one && Ublk_Reference_op_assign_C(y.get(), one.get());
    }

    // Under a construction the host drives, an entry may let an exception
    // through: the generator's handles go on every exit.
    template <class H, void (*Dtor)(H*)>
    struct Deleter {
        void operator()(H* h) const { Dtor(h); }
    };
    using TypePtr = std::unique_ptr<Ublk_Type, Deleter<Ublk_Type, Ublk_Type_dtor>>;
    using ValuePtr = std::unique_ptr<Ublk_Value, Deleter<Ublk_Value, Ublk_Value_dtor>>;
    using ReferencePtr = std::unique_ptr<Ublk_Reference, Deleter<Ublk_Reference, Ublk_Reference_dtor>>;
    using ConstantPtr = std::unique_ptr<Ublk_Constant, Deleter<Ublk_Constant, Ublk_Constant_dtor>>;

    int fKind;
    unsigned fRuns = 0;
    int fLastResult = 0;
};

// The generator of the callback tables: the outer object builds the body.
int fuzzGenerate(KIV::CodeConstructor* outer) {
    if (!outer) {
        Ublk_setLastError_c("fuzz: the generated function has no outer object");
        return 0;
    }
    return static_cast<FuzzOuter*>(outer)->generate();
}

struct FamilyDeleter {
    void operator()(Ublk_FunctionFamily* f) const { Ublk_FunctionFamily_dtor(f); }
};

// A generated function with what must outlive it: its outer object and the
// families given to it.  It is dropped with the code constructor that it,
// or a handle it recorded, belongs to, and with its table.
struct Generated {
    Ublk_CodeCtor* gf = nullptr;
    std::unique_ptr<FuzzOuter> outer;
    std::vector<std::unique_ptr<Ublk_FunctionFamily, FamilyDeleter>> families;
    KIV::Ublk_CodeCtor_Impl* owner = nullptr;
    int table = -1;
};

// The operands of one instruction as the handler reads them.
struct Args {
    Machine* m;
    Op const* op;
    uint8_t b[8];
    bool nullHandle = false;  // a handle argument resolved to null

    template <class T>
    T* reg(char kind, int k);
    Ublk_Type* T(int k) { return reg<Ublk_Type>('T', k); }
    Ublk_Constant* C(int k) { return reg<Ublk_Constant>('C', k); }
    Ublk_Value* V(int k) { return reg<Ublk_Value>('V', k); }
    Ublk_Reference* R(int k) { return reg<Ublk_Reference>('R', k); }
    Ublk_Function* F(int k) { return reg<Ublk_Function>('F', k); }
    Ublk_FunctionFamily* Q(int k) { return reg<Ublk_FunctionFamily>('Q', k); }
    Ublk_FieldAccessProxy* P(int k) { return reg<Ublk_FieldAccessProxy>('P', k); }
    Ublk_CodeCtor* X(int k);
    // A live generated function, or null (then a null handle).
    Generated* G(int k);
    int32_t i(int k) const { return i32Of(b[k]); }
    uint32_t u(int k) const { return uint32_t(i32Of(b[k])); }
    int64_t l(int k) const { return i64Of(b[k]); }
    uint64_t ul(int k) const { return uint64_t(i64Of(b[k])); }
    double d(int k) const { return dblOf(b[k]); }
    float f(int k) const { return float(dblOf(b[k])); }
    bool flag(int k) const { return b[k] & 1; }
    char const* s(int k) const { return strOf(b[k]); }
    char const* path(int k) const { return pathOf(b[k]); }
    fxpModeRounding_tag mr(int k) const { return static_cast<fxpModeRounding_tag>(modeOf(b[k])); }
    fxpModeOverflow_tag mo(int k) const { return static_cast<fxpModeOverflow_tag>(modeOf(b[k])); }
    DimensionsMode_T dm(int k) const { return static_cast<DimensionsMode_T>(modeOf(b[k])); }
    // Array operands: count registers from the one operand k names.
    unsigned count(int k) const { return kCounts[b[k] % 8]; }
    bool nullArray(int k) const;
    template <class H>
    std::vector<H const*> array(char kind, int start, int k);
};

class Machine {
public:
    Machine(Host& host, FuzzHostCodeCtor& cc, Flags flags, bool trace)
        : fHost(host), fCc(cc), fFlags(flags), fTrace(trace) {
        watchScopes();
    }
    Machine(Machine const&) = delete;
    Machine& operator=(Machine const&) = delete;

    Host& host() { return fHost; }
    Flags const& flags() const { return fFlags; }

    // ---- model of the construction

    KIV::Ublk_CodeCtor_Impl* expectedActive() const {
        return fFragments.empty() ? static_cast<KIV::Ublk_CodeCtor_Impl*>(&fCc) : fFragments.back().cc;
    }
    KIV::Ublk_CodeCtor_Impl* expectedRoot() const {
        if (!fFragments.empty()) return fFragments.back().cc;
        return fFlags.hostIsRoot ? &fCc : nullptr;
    }
    KIV::CodeGenContext* expectedContext() const {
        if (!fFragments.empty()) return fFragments.back().context;
        return fFlags.noContext ? nullptr : &fHost.context;
    }
    bool underBuiltinRoot() const { return !fFragments.empty(); }
    std::size_t hostDepth() const { return fHostDepth; }

    bool isLive(KIV::Ublk_CodeCtor_Impl* c) const {
        if (c == &fCc) return true;
        for (Fragment const& f : fFragments)
            if (f.cc == c) return true;
        return false;
    }

    std::size_t* depthOf(KIV::Ublk_CodeCtor_Impl* c) {
        if (c == &fCc) return &fHostDepth;
        for (Fragment& f : fFragments)
            if (f.cc == c) return &f.depth;
        return nullptr;
    }

    void checkModel() {
        char const* e = Ublk_getLastError();
        if (e && std::strcmp(e, kSentinel) != 0) gWhere += std::string("\n    last error: ") + e;
        if (KIV::Ublk_CodeCtor_Impl::getActiveCodeCtor() != expectedActive())
            finding("the active code constructor is not the expected one");
        if (KIV::Ublk_CodeCtor_Impl::getRootCodeCtor() != expectedRoot())
            finding("the root code constructor is not the expected one");
        if (KIV::Ublk_CodeCtor_Impl::getActiveContext() != expectedContext())
            finding("the active code-generation context is not the expected one");
        if (fCc.numControlStructures() != fHostDepth)
            finding("the host code constructor has " + std::to_string(fCc.numControlStructures()) +
                    " open control structures, expected " + std::to_string(fHostDepth));
        for (Fragment const& f : fFragments)
            if (f.cc->numControlStructures() != f.depth)
                finding("a fragment has " + std::to_string(f.cc->numControlStructures()) +
                        " open control structures, expected " + std::to_string(f.depth));
    }

    // ---- registers

    Slot& slot(char kind, uint8_t b) { return fRegs[kindIndex(kind)][b % kRing]; }

    void* resolve(char kind, uint8_t b) {
        if (nullSelector(fFlags, b)) return nullptr;
        return slot(kind, b).p;
    }

    Ublk_CodeCtor* resolveCc(uint8_t b) {
        if (nullSelector(fFlags, b)) return nullptr;
        std::size_t n = fFragments.size();
        switch (b % 4) {
            case 1: return &fCc;
            case 2: return n >= 1 ? fFragments[n - 1].cc : expectedActive();
            case 3: return n >= 2 ? fFragments[n - 2].cc : expectedActive();
            default: return expectedActive();
        }
    }

    static void destroy(char kind, void* p) {
        switch (kind) {
            case 'T': Ublk_Type_dtor(static_cast<Ublk_Type*>(p)); break;
            case 'C': Ublk_Constant_dtor(static_cast<Ublk_Constant*>(p)); break;
            case 'V': Ublk_Value_dtor(static_cast<Ublk_Value*>(p)); break;
            case 'R': Ublk_Reference_dtor(static_cast<Ublk_Reference*>(p)); break;
            case 'F': Ublk_Function_dtor(static_cast<Ublk_Function*>(p)); break;
            case 'Q': Ublk_FunctionFamily_dtor(static_cast<Ublk_FunctionFamily*>(p)); break;
            case 'P': Ublk_FieldAccessProxy_dtor(static_cast<Ublk_FieldAccessProxy*>(p)); break;
            default: break;  // IR expressions live in the context's pools
        }
    }

    static char kindOfHandle(Ublk_Value const*) { return 'V'; }
    static char kindOfHandle(Ublk_Constant const*) { return 'C'; }

    KIV::Ublk_CodeCtor_Impl* ownerOf(char kind, void* p) const {
        switch (kind) {
            case 'T': return static_cast<Ublk_Type*>(p)->getCodeCtor();
            case 'V': return static_cast<Ublk_Value*>(p)->getCodeCtor();
            case 'R': return static_cast<Ublk_Reference*>(p)->getCodeCtor();
            case 'F': return static_cast<Ublk_Function*>(p)->getCodeCtor();
            case 'P': {
                // a proxy holds the structure type and the types of its path,
                // which were made under the code constructor active then: it
                // lives as long as the shorter lived of the two
                auto const* proxy = static_cast<Ublk_FieldAccessProxy*>(p);
                KIV::Ublk_CodeCtor_Impl* path =
                    proxy->subfields().empty() ? nullptr : proxy->subfields().back().type.getCodeCtor();
                return innermost(proxy->getAggregateType().getCodeCtor(), path);
            }
            default: return nullptr;  // constants and families belong to no code constructor
        }
    }

    // Of two code constructors, the one destroyed first: fragments go
    // innermost first, the host's last.  A null one is ignored.
    KIV::Ublk_CodeCtor_Impl* innermost(KIV::Ublk_CodeCtor_Impl* x, KIV::Ublk_CodeCtor_Impl* y) const {
        if (!x || !y) return x ? x : y;
        for (std::size_t i = fFragments.size(); i-- > 0;)
            if (fFragments[i].cc == x || fFragments[i].cc == y) return fFragments[i].cc;
        return x;
    }

    // The code constructor a live handle was recorded with.
    KIV::Ublk_CodeCtor_Impl* ownerIn(char kind, uint8_t b) {
        return nullSelector(fFlags, b) ? nullptr : slot(kind, b).owner;
    }

    // After a new handle that must belong to one code constructor (a
    // reference made from another, a local of the code constructor named).
    void expectOwner(char kind, KIV::Ublk_CodeCtor_Impl* expected) {
        Slot const& s = fRegs[kindIndex(kind)][fDest];
        if (s.p && expected && s.owner != expected)
            finding(std::string("a new handle belongs to another code constructor than its source (") + kind + ")");
    }

    bool isRegistered(void const* p) const {
        for (auto const& kind : fRegs)
            for (Slot const& s : kind)
                if (s.p == p) return true;
        return false;
    }

    void clearSlot(char kind, Slot& s) {
        void* p = s.p;
        s = Slot();
        if (p) destroy(kind, p);
    }

    // Puts a new handle into the destination register, replacing what was
    // there.
    void store(char kind, void* p, KIV::Ublk_CodeCtor_Impl* owner) {
        Slot& s = fRegs[kindIndex(kind)][fDest];
        clearSlot(kind, s);
        s.p = p;
        s.owner = owner;
    }

    void storeNew(char kind, void* p) {
        if (p && isRegistered(p)) finding("a new handle is the same object as a live handle");
        KIV::Ublk_CodeCtor_Impl* owner = nullptr;
        if (p && kind != 'E') {
            owner = ownerOf(kind, p);
            if (kind != 'C' && kind != 'Q' && !isLive(owner))
                finding("a new handle records a code constructor that is not live");
        }
        if (kind == 'E') owner = fExprOwner;
        store(kind, p, owner);
    }

    // Handles of a code constructor that is about to go are destroyed first:
    // using them afterwards is the caller's fault.
    void dropHandlesOf(KIV::Ublk_CodeCtor_Impl* c) {
        for (Generated& g : fGenerated)
            if (g.gf && g.owner == c) dropGenerated(g);
        for (int k = 0; k < kKinds; ++k)
            for (Slot& s : fRegs[k])
                if (s.p && s.owner == c) clearSlot(kKindLetters[k], s);
    }

    void dropAll() {
        for (Generated& g : fGenerated) dropGenerated(g);
        for (unsigned t = 0; t < kTables; ++t) dropTable(t);
        for (int k = 0; k < kKinds; ++k)
            for (Slot& s : fRegs[k]) clearSlot(kKindLetters[k], s);
    }

    // ---- the barrier's promises

    // ---- declarations: a failing call declares no variable (a write that
    // fails appends nothing, and so needs no local for it) and no named
    // constant.  Symbols are only ever appended to a scope, so each check
    // walks just the new ones.

    struct ScopeWatch {
        CG::Scope* scope;
        CG::Symbol* last;
    };

    void watchScopes() {
        CG::Scope* const scopes[] = {fHost.module, fHost.f->fcnScope(), fHost.g->fcnScope()};
        for (CG::Scope* sc : scopes) {
            fScopes.push_back(ScopeWatch{sc, nullptr});
            newSymbols();
        }
    }

    // The number of variables and constants declared since the last look.
    std::size_t newSymbols() {
        std::size_t n = 0;
        for (ScopeWatch& w : fScopes) {
            for (CG::Symbol* s = w.last ? w.last->next() : w.scope->firstSymbol(); s; s = s->next()) {
                w.last = s;
                if (s->variable() || s->constant()) ++n;
            }
        }
        return n;
    }

    // Runs one entry call and classifies what left it.
    template <class F>
    bool guarded(Args const& a, bool plain, F&& f) {
        Ublk_setLastError_c(kSentinel);
        fPassedThrough.clear();
        newSymbols();
        fDeclared = 0;
        std::string text;
        try {
            f();
            fDeclared = newSymbols();
            return true;
        } catch (fl::except::IException const& e) {
            text = e.getMessageText() ? e.getMessageText() : "";
            if (!plain && !underBuiltinRoot()) finding("a host error left a barrier entry outside a built-in construction");
        } catch (std::exception const& e) {
            text = e.what();
            if (!plain && !underBuiltinRoot())
                finding("an exception left a barrier entry outside a built-in construction: " + text);
        } catch (...) {
            if (!plain) finding("an exception that is neither a host error nor a standard one left a barrier entry");
        }
        if (!plain && a.nullHandle) finding("a null handle argument was not refused by the barrier");
        if (!plain && newSymbols() && !fMayDeclare)
            finding("a failing call declared a variable or constant: " + text);
        if (fTrace) std::fprintf(stderr, "      passed through: %s\n", text.c_str());
        fPassedThrough = text;
        return false;
    }

    void expectFailureText(Args const& a) {
        char const* e = Ublk_getLastError();
        if (!e) finding("a failure left no last error");
        if (std::strcmp(e, kSentinel) == 0) finding("a failure left the last error unchanged");
        if (a.nullHandle && !std::strstr(e, a.op->name))
            finding(std::string("a null handle was refused without naming the entry: ") + e);
        if (fDeclared && !fMayDeclare) finding(std::string("a failing call declared a variable or constant: ") + e);
        if (fTrace) std::fprintf(stderr, "      failed: %s\n", e);
    }

    void expectSuccessText(Args const& a) {
        char const* e = Ublk_getLastError();
        if (!e || std::strcmp(e, kSentinel) != 0) finding("a successful call changed the last error");
        if (a.nullHandle) finding("an entry succeeded with a null handle argument");
        if (fTrace) std::fprintf(stderr, "      ok\n");
    }

    template <class F>
    void newHandle(Args& a, F&& f) {
        void* r = nullptr;
        bool returned = guarded(a, false, [&] { r = const_cast<void*>(static_cast<void const*>(f())); });
        checkModel();
        if (returned) {
            if (r)
                expectSuccessText(a);
            else
                expectFailureText(a);
        }
        storeNew(a.op->result, r);
    }

    template <class Status = int, class F>
    Status status(Args& a, F&& f) {
        Status s = Status(0);
        bool returned = guarded(a, false, [&] { s = f(); });
        checkModel();
        if (!returned) return Status(0);
        if (s == Status(1))
            expectSuccessText(a);
        else if (s == Status(0))
            expectFailureText(a);
        else
            finding("a status entry returned neither 0 nor 1");
        return s;
    }

    // A status entry with a result: the target keeps its bytes after a
    // failure.  check sees the result after a success.
    template <class T, class Status = int, class F, class Check>
    void result(Args& a, F&& f, Check&& check) {
        alignas(T) unsigned char buf[sizeof(T)];
        std::memset(buf, 0xa5, sizeof buf);
        T* out = reinterpret_cast<T*>(buf);
        Status s = status<Status>(a, [&] { return f(out); });
        if (s == Status(1)) {
            T v;
            std::memcpy(&v, buf, sizeof v);
            check(v);
        } else {
            for (unsigned char c : buf)
                if (c != 0xa5) finding("a failing entry wrote its result target");
        }
    }

    template <class F>
    void plain(Args& a, F&& f) {
        guarded(a, true, f);
        checkModel();
    }

    // ---- control structures: a successful begin opens one more, a
    // successful end closes one; anything else, or a failure, changes nothing.

    void structure(Args& a, int delta, int (*entry)(Ublk_CodeCtor*)) {
        Ublk_CodeCtor* cc = a.X(0);
        std::size_t* depth = cc ? depthOf(cc) : nullptr;
        applyStructure(a, depth, delta, [&] { return entry(cc); });
    }
    template <class H>
    void structureWith(Args& a, int delta, int (*entry)(Ublk_CodeCtor*, H const*), H const* h) {
        Ublk_CodeCtor* cc = a.X(0);
        std::size_t* depth = cc ? depthOf(cc) : nullptr;
        applyStructure(a, depth, delta, [&] { return entry(cc, h); });
    }
    // Any other begin entry: call gets the code constructor operand.
    template <class F>
    void structureCall(Args& a, int delta, F&& call) {
        Ublk_CodeCtor* cc = a.X(0);
        std::size_t* depth = cc ? depthOf(cc) : nullptr;
        applyStructure(a, depth, delta, [&] { return call(cc); });
    }
    template <class F>
    void applyStructure(Args& a, std::size_t* depth, int delta, F&& call) {
        std::size_t before = depth ? *depth : 0;
        // the model moves first so that the check right after the call sees it
        int s = 0;
        bool returned = guarded(a, false, [&] {
            s = call();
            if (s == 1 && depth) *depth = before + std::size_t(delta);
        });
        checkModel();
        if (!returned) return;
        if (s == 1)
            expectSuccessText(a);
        else if (s == 0)
            expectFailureText(a);
        else
            finding("a status entry returned neither 0 nor 1");
        // the root structure stays at the bottom
        if (depth && *depth < 1) finding("a control structure end removed the root structure");
    }

    // ---- fragments

    void openFragment(Args& a, KIV::CodeConstructor* outer, CG::FixptConstructionFacade* facade,
                      KIV::CodeGenContext* context, CG::Edge* edge, int apiRev, int version) {
        if (fFragments.size() >= kMaxFragments) {
            if (fTrace) std::fprintf(stderr, "      (skipped: fragments nest %u deep at most)\n", kMaxFragments);
            return;
        }
        Ublk_CodeCtor* r = nullptr;
        bool returned = guarded(a, false, [&] {
            r = Ublk_create_FragmentCtor_Impl(outer, facade, context, edge, apiRev, version);
            if (r) fFragments.push_back(Fragment{r, context, 1});
        });
        checkModel();
        if (!returned) return;
        if (!r) {
            expectFailureText(a);
            return;
        }
        expectSuccessText(a);
        if (apiRev != 1 || version != 2) finding("a fragment was made with a wrong interface revision");
        if (r == &fCc || r->getOuter() != outer) finding("a new fragment is not what was asked for");
    }

    void closeFragment() {
        if (fFragments.empty()) {
            Ublk_Block_dtor(nullptr);
            checkModel();
            return;
        }
        Ublk_CodeCtor* cc = fFragments.back().cc;
        dropHandlesOf(cc);
        fFragments.pop_back();
        Ublk_Block_dtor(cc);
        checkModel();
    }

    void closeAllFragments() {
        while (!fFragments.empty()) closeFragment();
    }

    // ---- generated functions and their callback tables

    Generated* generated(uint8_t b) {
        if (nullSelector(fFlags, b)) return nullptr;
        Generated& g = fGenerated[b % kRing];
        return g.gf ? &g : nullptr;
    }
    Ublk_GF_VTable* table(uint8_t b) const { return nullSelector(fFlags, b) ? nullptr : fTables[b % kTables]; }

    void dropGenerated(Generated& g) {
        if (!g.gf) return;
        Ublk_Block_dtor(g.gf);
        g = Generated();
    }
    // A table goes after the generated functions that use it.
    void dropTable(unsigned t) {
        for (Generated& g : fGenerated)
            if (g.gf && g.table == int(t)) dropGenerated(g);
        Ublk_delete_GF_VTable(fTables[t]);
        fTables[t] = nullptr;
    }

    void newTable(Args& a) {
        unsigned const t = a.b[0] % kTables;
        dropTable(t);
        Ublk_GF_VTable* r = nullptr;
        bool returned = guarded(a, false, [&] { r = Ublk_new_GF_VTable(); });
        checkModel();
        if (!returned) return;
        if (!r) finding("a new callback table is null");
        expectSuccessText(a);
        fTables[t] = r;
        if (r->cgGenerate) finding("a new callback table has a generator");
    }

    void createGenerated(Args& a, int apiRev, int version) {
        Generated& slot = fGenerated[a.b[0] % kRing];
        dropGenerated(slot);
        Ublk_GF_VTable* t = table(a.b[1]);
        auto outer = std::make_unique<FuzzOuter>(a.b[2] % kNumGeneratorKinds);
        KIV::CodeConstructor* given = a.b[3] & 1 ? outer.get() : nullptr;
        Ublk_CodeCtor* r = nullptr;
        bool returned = guarded(a, false, [&] { r = Ublk_create_GF_Impl(t, given, apiRev, version); });
        checkModel();
        if (!returned) return;
        if (!r) {
            expectFailureText(a);
            if (apiRev == 1 && version == 2) finding("a generated function was refused under a code constructor");
            return;
        }
        expectSuccessText(a);
        if (apiRev != 1 || version != 2) finding("a generated function was made with a wrong interface revision");
        if (isLive(r) || r->getOuter() != given || r->numControlStructures() != 0)
            finding("a new generated function is not what was asked for");
        outer->gf = r;
        slot.gf = r;
        slot.outer = std::move(outer);
        slot.owner = expectedActive();
        slot.table = t ? int(a.b[1] % kTables) : -1;
    }

    // After a declaration: the generated function lives no longer than the
    // handles it recorded.
    void recordOwners(Generated& g, KIV::Ublk_CodeCtor_Impl* x, KIV::Ublk_CodeCtor_Impl* y) {
        g.owner = innermost(innermost(g.owner, x), y);
    }

    // A use runs the generator once more, out of line into a new function
    // (declared whether or not the generator succeeds), inline into the
    // active code constructor; call returns whether the entry succeeded.
    // Whatever happens, the generated function holds no structure
    // afterwards and every other code constructor is as it was.
    template <class F>
    void useGenerated(Args& a, F&& call) {
        Generated* g = a.G(0);
        unsigned const runs = g ? g->outer->runs() : 0;
        fMayDeclare = true;
        bool ok = false;
        bool returned = guarded(a, false, [&] { ok = call(g ? g->gf : nullptr); });
        checkModel();
        if (g && g->gf->numControlStructures() != 0) finding("a generated function keeps structures after a use");
        if (returned) checkUse(a, g, runs, ok);
        fMayDeclare = false;
    }

    void checkUse(Args& a, Generated* g, unsigned runsBefore, bool ok) {
        bool const ran = g && g->outer->runs() != runsBefore;
        if (ran && g->outer->runs() != runsBefore + 1) finding("a use ran the generator more than once");
        if (ok) {
            expectSuccessText(a);
            if (!ran || g->outer->lastResult() != 1 || g->outer->kind() != GEN_BODY)
                finding("a use succeeded though its generator did not build a body");
            return;
        }
        if (!ran) {
            expectFailureText(a);
            return;
        }
        char const* e = Ublk_getLastError();
        std::string const text = e ? e : "<none>";
        char const* expected = nullptr;
        switch (g->outer->kind()) {
            case GEN_FAIL: expected = kGeneratorGivesUp; break;
            case GEN_SILENT: expected = "<none>"; break;
            case GEN_NESTED: expected = "isBuiltinConstruction() called for generated function."; break;
            case GEN_OPEN:
                if (g->outer->lastResult() == 1)
                    expected = "One or more control structures has not been properly terminated.";
                break;
            default: break;
        }
        if (expected && text != expected)
            finding("a failing generator's use failed with \"" + text + "\", expected \"" + expected + "\"");
        if (!expected) expectFailureText(a);
        if (fTrace) std::fprintf(stderr, "      generator failed: %s\n", text.c_str());
    }

    void setExprOwner(KIV::Ublk_CodeCtor_Impl* c) { fExprOwner = c; }
    KIV::Ublk_CodeCtor_Impl* exprOwner(uint8_t b) { return nullSelector(fFlags, b) ? nullptr : slot('E', b).owner; }
    void setDest(unsigned d) { fDest = d; }
    bool trace() const { return fTrace; }
    FuzzHostCodeCtor& hostCc() { return fCc; }

private:
    Host& fHost;
    FuzzHostCodeCtor& fCc;
    Flags fFlags;
    bool fTrace;
    Slot fRegs[kKinds][kRing];
    std::vector<Fragment> fFragments;
    std::size_t fHostDepth = 1;
    unsigned fDest = 0;
    KIV::Ublk_CodeCtor_Impl* fExprOwner = nullptr;
    std::string fPassedThrough;  // what the last call let pass, if anything
    std::vector<ScopeWatch> fScopes;
    std::size_t fDeclared = 0;  // variables and constants the last call declared
    Generated fGenerated[kRing];
    Ublk_GF_VTable* fTables[kTables] = {};
    // a use of a generated function may leave declarations behind when its
    // generator fails: the new function, an inline result's local
    bool fMayDeclare = false;
};

template <class T>
T* Args::reg(char kind, int k) {
    T* p = static_cast<T*>(m->resolve(kind, b[k]));
    if (!p) nullHandle = true;
    return p;
}

Generated* Args::G(int k) {
    Generated* g = m->generated(b[k]);
    if (!g) nullHandle = true;
    return g;
}

Ublk_CodeCtor* Args::X(int k) {
    Ublk_CodeCtor* c = m->resolveCc(b[k]);
    if (!c) nullHandle = true;
    return c;
}

bool Args::nullArray(int k) const { return m->flags().careless && b[k] % 8 >= 6; }

template <class H>
std::vector<H const*> Args::array(char kind, int start, int k) {
    std::vector<H const*> v;
    for (unsigned j = 0; j < count(k); ++j)
        v.push_back(static_cast<H const*>(m->resolve(kind, uint8_t(b[start] + j))));
    return v;
}

// Array argument: null when the program asks for a null array.
template <class H>
H const* const* ptrOf(Args const& a, int k, std::vector<H const*> const& v) {
    return a.nullArray(k) ? nullptr : v.data();
}

// ------------------------------------------------------------------ opcodes
//
// One table per group of entries.  A handler takes its operands from Args
// and makes exactly one entry call through the Machine's form for it.

#define H [](Machine & m, Args & a)

auto checkBool = [](int32_t v) {
    if (v != 0 && v != 1) finding("a yes-or-no answer is neither 0 nor 1");
};

// ---- last error
Op const kLastErrorOps[] = {
    {"Ublk_setLastError_c", "s", 0,
     H {
         (void)m;
         char const* t = a.s(0);
         Ublk_setLastError_c(t);
         char const* e = Ublk_getLastError();
         if (!t || !*t) {
             if (e) finding("clearing the last error left a text");
         } else if (!e || std::strcmp(e, t) != 0) {
             finding("the last error is not the text set");
         }
     }},
};

// ---- constants
Op const kConstantOps[] = {
    {"Ublk_Constant_ctor_sc", "i", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_sc((signed char)a.i(0)); }); }},
    {"Ublk_Constant_ctor_c", "i", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_c(char(a.i(0))); }); }},
    {"Ublk_Constant_ctor_uc", "i", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_uc((unsigned char)a.i(0)); }); }},
    {"Ublk_Constant_ctor_s", "i", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_s(short(a.i(0))); }); }},
    {"Ublk_Constant_ctor_us", "i", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_us((unsigned short)a.i(0)); }); }},
    {"Ublk_Constant_ctor_i", "i", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_i(a.i(0)); }); }},
    {"Ublk_Constant_ctor_b", "i", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_b(a.i(0)); }); }},
    {"Ublk_Constant_ctor_ui", "i", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_ui(a.u(0)); }); }},
    {"Ublk_Constant_ctor_l", "l", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_l(long(a.l(0))); }); }},
    {"Ublk_Constant_ctor_ul", "l", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_ul((unsigned long)a.ul(0)); }); }},
    {"Ublk_Constant_ctor_ll", "l", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_ll(a.l(0)); }); }},
    {"Ublk_Constant_ctor_ull", "l", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_ull(a.ul(0)); }); }},
    {"Ublk_Constant_ctor_f", "d", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_f(a.f(0)); }); }},
    {"Ublk_Constant_ctor_d", "d", 'C', H { m.newHandle(a, [&] { return Ublk_Constant_ctor_d(a.d(0)); }); }},
    {"Ublk_Constant_fromFxpValue_T_v", "Ty", 'C',
     H {
         uint8_t bytes[32];
         fillBytes(a.b[1], bytes);
         bool none = nullSelector(m.flags(), a.b[1]);
         m.newHandle(a, [&] { return Ublk_Constant_fromFxpValue_T_v(a.T(0), none ? nullptr : bytes); });
     }},
    {"Ublk_Constant_cctor", "C", 'C',
     H {
         // a plain entry: null gives null
         Ublk_Constant* r = nullptr;
         Ublk_Constant* c = a.C(0);
         m.plain(a, [&] { r = Ublk_Constant_cctor(c); });
         if (!c && r) finding("a copy of a null constant is not null");
         if (c && !r) finding("a copy of a constant is null");
         m.storeNew('C', r);
     }},
    {"Ublk_Constant_dtor", "C", 0,
     H {
         if (!nullSelector(m.flags(), a.b[0]))
             m.clearSlot('C', m.slot('C', a.b[0]));
         else
             Ublk_Constant_dtor(nullptr);
     }},
};

// ---- values
#define VALUE_LITERAL(entry, kind, conv)                                                  \
    {#entry, "T" kind "s", 'V', H {                                                       \
         m.newHandle(a, [&] { return entry(a.T(0), conv, a.s(2)); });                      \
     }}

Op const kValueOps[] = {
    VALUE_LITERAL(Ublk_Value_ctor_T_sc_c, "i", (signed char)a.i(1)),
    VALUE_LITERAL(Ublk_Value_ctor_T_c_c, "i", char(a.i(1))),
    VALUE_LITERAL(Ublk_Value_ctor_T_uc_c, "i", (unsigned char)a.i(1)),
    VALUE_LITERAL(Ublk_Value_ctor_T_s_c, "i", short(a.i(1))),
    VALUE_LITERAL(Ublk_Value_ctor_T_us_c, "i", (unsigned short)a.i(1)),
    VALUE_LITERAL(Ublk_Value_ctor_T_i_c, "i", a.i(1)),
    VALUE_LITERAL(Ublk_Value_ctor_T_b_c, "i", a.i(1)),
    VALUE_LITERAL(Ublk_Value_ctor_T_ui_c, "i", a.u(1)),
    VALUE_LITERAL(Ublk_Value_ctor_T_l_c, "l", long(a.l(1))),
    VALUE_LITERAL(Ublk_Value_ctor_T_ul_c, "l", (unsigned long)a.ul(1)),
    VALUE_LITERAL(Ublk_Value_ctor_T_ll_c, "l", a.l(1)),
    VALUE_LITERAL(Ublk_Value_ctor_T_ull_c, "l", a.ul(1)),
    VALUE_LITERAL(Ublk_Value_ctor_T_f_c, "d", a.f(1)),
    VALUE_LITERAL(Ublk_Value_ctor_T_d_c, "d", a.d(1)),
    {"Ublk_Value_ctor_T_C_d_c", "TCs", 'V', H { m.newHandle(a, [&] { return Ublk_Value_ctor_T_C_d_c(a.T(0), a.C(1), a.s(2)); }); }},
    {"Ublk_Value_ctor_T_C_sz_c", "TCns", 'V',
     H {
         auto v = a.array<Ublk_Constant>('C', 1, 2);
         m.newHandle(a, [&] { return Ublk_Value_ctor_T_C_sz_c(a.T(0), ptrOf(a, 2, v), a.count(2), a.s(3)); });
     }},
    {"Ublk_Value_ctor_c_c", "ss", 'V', H { m.newHandle(a, [&] { return Ublk_Value_ctor_c_c(a.s(0), a.s(1)); }); }},
    {"Ublk_Value_cctor", "V", 'V', H { m.newHandle(a, [&] { return Ublk_Value_cctor(a.V(0)); }); }},
    {"Ublk_Value_fromFxpValue_T_v", "Tys", 'V',
     H {
         uint8_t bytes[32];
         fillBytes(a.b[1], bytes);
         bool none = nullSelector(m.flags(), a.b[1]);
         m.newHandle(a, [&] { return Ublk_Value_fromFxpValue_T_v(a.T(0), none ? nullptr : bytes, a.s(2)); });
     }},
    {"Ublk_Value_releaseCGExpr", "V", 'E',
     H {
         // a plain entry; the handle is empty afterwards and is destroyed
         Slot& s = m.slot('V', a.b[0]);
         Ublk_Value* v = a.V(0);
         Ublk_cgExpr* e = nullptr;
         m.plain(a, [&] { e = Ublk_Value_releaseCGExpr(v); });
         if (!v && e) finding("releasing a null value gave an expression");
         if (v && !e) finding("releasing a value gave no expression");
         m.setExprOwner(v ? s.owner : nullptr);
         if (v) m.clearSlot('V', s);
         m.storeNew('E', e);
     }},
    {"Ublk_Value_fromCGExpr", "E", 'V',
     H {
         // the expression is consumed: it has a consumer afterwards
         Ublk_cgExpr* e = static_cast<Ublk_cgExpr*>(m.resolve('E', a.b[0]));
         if (e) m.slot('E', a.b[0]) = Slot();
         m.newHandle(a, [&] { return Ublk_Value_fromCGExpr(e); });
     }},
    {"Ublk_Value_type", "V", 'T', H { m.newHandle(a, [&] { return Ublk_Value_type(a.V(0)); }); }},
    {"Ublk_Value_getCodeCtor", "V",  0,
     H {
         Ublk_Value* v = a.V(0);
         m.result<Ublk_Outer*>(a, [&](Ublk_Outer** out) { return Ublk_Value_getCodeCtor(out, v); },
                               [&](Ublk_Outer* o) {
                                   if (o != v->getCodeCtor()->getOuter()) finding("a value names the wrong host object");
                               });
     }},
    {"Ublk_Value_subscript_V_sz", "VVn", 'V',
     H {
         auto v = a.array<Ublk_Value>('V', 1, 2);
         m.newHandle(a, [&] { return Ublk_Value_subscript_V_sz(a.V(0), ptrOf(a, 2, v), a.count(2)); });
     }},
    {"Ublk_Value_op_subscript_V", "VV", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_subscript_V(a.V(0), a.V(1)); }); }},
    {"Ublk_Value_op_subscript_C", "VC", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_subscript_C(a.V(0), a.C(1)); }); }},
    {"Ublk_Value_op_fnCall_V", "VV", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_V(a.V(0), a.V(1)); }); }},
    {"Ublk_Value_op_fnCall_C", "VC", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_C(a.V(0), a.C(1)); }); }},
    {"Ublk_Value_op_fnCall_V_V", "VVV", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_V_V(a.V(0), a.V(1), a.V(2)); }); }},
    {"Ublk_Value_op_fnCall_V_C", "VVC", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_V_C(a.V(0), a.V(1), a.C(2)); }); }},
    {"Ublk_Value_op_fnCall_C_V", "VCV", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_C_V(a.V(0), a.C(1), a.V(2)); }); }},
    {"Ublk_Value_op_fnCall_C_C", "VCC", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_C_C(a.V(0), a.C(1), a.C(2)); }); }},
    {"Ublk_Value_op_fnCall_V_V_V", "VVVV", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_V_V_V(a.V(0), a.V(1), a.V(2), a.V(3)); }); }},
    {"Ublk_Value_op_fnCall_V_V_C", "VVVC", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_V_V_C(a.V(0), a.V(1), a.V(2), a.C(3)); }); }},
    {"Ublk_Value_op_fnCall_V_C_V", "VVCV", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_V_C_V(a.V(0), a.V(1), a.C(2), a.V(3)); }); }},
    {"Ublk_Value_op_fnCall_V_C_C", "VVCC", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_V_C_C(a.V(0), a.V(1), a.C(2), a.C(3)); }); }},
    {"Ublk_Value_op_fnCall_C_V_V", "VCVV", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_C_V_V(a.V(0), a.C(1), a.V(2), a.V(3)); }); }},
    {"Ublk_Value_op_fnCall_C_V_C", "VCVC", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_C_V_C(a.V(0), a.C(1), a.V(2), a.C(3)); }); }},
    {"Ublk_Value_op_fnCall_C_C_V", "VCCV", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_C_C_V(a.V(0), a.C(1), a.C(2), a.V(3)); }); }},
    {"Ublk_Value_op_fnCall_C_C_C", "VCCC", 'V', H { m.newHandle(a, [&] { return Ublk_Value_op_fnCall_C_C_C(a.V(0), a.C(1), a.C(2), a.C(3)); }); }},
    {"Ublk_Value_real", "V", 'V', H { m.newHandle(a, [&] { return Ublk_Value_real(a.V(0)); }); }},
    {"Ublk_Value_imag", "V", 'V', H { m.newHandle(a, [&] { return Ublk_Value_imag(a.V(0)); }); }},
    {"Ublk_Value_dynamicSize", "V", 'V', H { m.newHandle(a, [&] { return Ublk_Value_dynamicSize(a.V(0)); }); }},
    {"Ublk_Value_dynamicWidth", "V", 'V', H { m.newHandle(a, [&] { return Ublk_Value_dynamicWidth(a.V(0)); }); }},
    {"Ublk_prettyPrint_V", "Vs", 0, H { m.status(a, [&] { return Ublk_prettyPrint_V(a.V(0), a.s(1)); }); }},
    {"Ublk_Value_dtor", "V", 0,
     H {
         Slot& s = m.slot('V', a.b[0]);
         if (!nullSelector(m.flags(), a.b[0]))
             m.clearSlot('V', s);
         else
             Ublk_Value_dtor(nullptr);
     }},
};

// ---- operators and typed arithmetic
#define BIN(name) \
    {"Ublk_op_" #name "_V_V", "VV", 'V', H { m.newHandle(a, [&] { return Ublk_op_##name##_V_V(a.V(0), a.V(1)); }); }}, \
    {"Ublk_op_" #name "_V_C", "VC", 'V', H { m.newHandle(a, [&] { return Ublk_op_##name##_V_C(a.V(0), a.C(1)); }); }}, \
    {"Ublk_op_" #name "_C_V", "CV", 'V', H { m.newHandle(a, [&] { return Ublk_op_##name##_C_V(a.C(0), a.V(1)); }); }}
#define UN(entry) {#entry, "V", 'V', H { m.newHandle(a, [&] { return entry(a.V(0)); }); }}
#define TYPED(name)                                                                                              \
    {"Ublk_" #name "_V_V_T_T", "VVTT", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_V_V_T_T(a.V(0), a.V(1), a.T(2), a.T(3)); }); }}, \
    {"Ublk_" #name "_V_C_T_T", "VCTT", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_V_C_T_T(a.V(0), a.C(1), a.T(2), a.T(3)); }); }}, \
    {"Ublk_" #name "_C_V_T_T", "CVTT", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_C_V_T_T(a.C(0), a.V(1), a.T(2), a.T(3)); }); }}, \
    {"Ublk_" #name "_V_V_T_T_MR_MO", "VVTTmm", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_V_V_T_T_MR_MO(a.V(0), a.V(1), a.T(2), a.T(3), a.mr(4), a.mo(5)); }); }}, \
    {"Ublk_" #name "_V_C_T_T_MR_MO", "VCTTmm", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_V_C_T_T_MR_MO(a.V(0), a.C(1), a.T(2), a.T(3), a.mr(4), a.mo(5)); }); }}, \
    {"Ublk_" #name "_C_V_T_T_MR_MO", "CVTTmm", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_C_V_T_T_MR_MO(a.C(0), a.V(1), a.T(2), a.T(3), a.mr(4), a.mo(5)); }); }}
#define TYPED1(name)                                                                                              \
    {"Ublk_" #name "_V_V_T", "VVT", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_V_V_T(a.V(0), a.V(1), a.T(2)); }); }}, \
    {"Ublk_" #name "_V_C_T", "VCT", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_V_C_T(a.V(0), a.C(1), a.T(2)); }); }}, \
    {"Ublk_" #name "_C_V_T", "CVT", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_C_V_T(a.C(0), a.V(1), a.T(2)); }); }}, \
    {"Ublk_" #name "_V_V_T_MR_MO", "VVTmm", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_V_V_T_MR_MO(a.V(0), a.V(1), a.T(2), a.mr(3), a.mo(4)); }); }}, \
    {"Ublk_" #name "_V_C_T_MR_MO", "VCTmm", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_V_C_T_MR_MO(a.V(0), a.C(1), a.T(2), a.mr(3), a.mo(4)); }); }}, \
    {"Ublk_" #name "_C_V_T_MR_MO", "CVTmm", 'V', H { m.newHandle(a, [&] { return Ublk_##name##_C_V_T_MR_MO(a.C(0), a.V(1), a.T(2), a.mr(3), a.mo(4)); }); }}

Op const kOperatorOps[] = {
    BIN(plus), BIN(minus), BIN(times), BIN(divide), BIN(modulo), BIN(equals), BIN(notEqual), BIN(lessThan),
    BIN(lessThanOrEq), BIN(greaterThan), BIN(greaterThanOrEq), BIN(bitwiseAND), BIN(bitwiseOR),
    BIN(bitwiseExclusiveOR),
    {"Ublk_op_shiftLeft_V_V", "VV", 'V', H { m.newHandle(a, [&] { return Ublk_op_shiftLeft_V_V(a.V(0), a.V(1)); }); }},
    {"Ublk_op_shiftLeft_V_C", "VC", 'V', H { m.newHandle(a, [&] { return Ublk_op_shiftLeft_V_C(a.V(0), a.C(1)); }); }},
    {"Ublk_op_shiftRight_V_V", "VV", 'V', H { m.newHandle(a, [&] { return Ublk_op_shiftRight_V_V(a.V(0), a.V(1)); }); }},
    {"Ublk_op_shiftRight_V_C", "VC", 'V', H { m.newHandle(a, [&] { return Ublk_op_shiftRight_V_C(a.V(0), a.C(1)); }); }},
    {"Ublk_op_logicalAND_V_V", "VV", 'V', H { m.newHandle(a, [&] { return Ublk_op_logicalAND_V_V(a.V(0), a.V(1)); }); }},
    {"Ublk_op_logicalOR_V_V", "VV", 'V', H { m.newHandle(a, [&] { return Ublk_op_logicalOR_V_V(a.V(0), a.V(1)); }); }},
    UN(Ublk_op_plus_V), UN(Ublk_op_minus_V), UN(Ublk_op_NOT_V), UN(Ublk_op_complement_V), UN(Ublk_all_V),
    UN(Ublk_any_V),
    TYPED(add), TYPED(subtract), TYPED1(mult), TYPED1(div),
    {"Ublk_conditionalExpr_V_V_V", "VVV", 'V', H { m.newHandle(a, [&] { return Ublk_conditionalExpr_V_V_V(a.V(0), a.V(1), a.V(2)); }); }},
    {"Ublk_mmult_V_V", "VV", 'V', H { m.newHandle(a, [&] { return Ublk_mmult_V_V(a.V(0), a.V(1)); }); }},
    {"Ublk_dot_V_V", "VV", 'V', H { m.newHandle(a, [&] { return Ublk_dot_V_V(a.V(0), a.V(1)); }); }},
};

// ---- casts and reshapes
Op const kShapeOps[] = {
    {"Ublk_cast_T_V", "TV", 'V', H { m.newHandle(a, [&] { return Ublk_cast_T_V(a.T(0), a.V(1)); }); }},
    {"Ublk_reinterpret_T_V", "TV", 'V', H { m.newHandle(a, [&] { return Ublk_reinterpret_T_V(a.T(0), a.V(1)); }); }},
    {"Ublk_reshape_T_V", "TV", 'V', H { m.newHandle(a, [&] { return Ublk_reshape_T_V(a.T(0), a.V(1)); }); }},
    {"Ublk_reshape_T_V_V", "TVV", 'V', H { m.newHandle(a, [&] { return Ublk_reshape_T_V_V(a.T(0), a.V(1), a.V(2)); }); }},
    {"Ublk_cat_i_V_sz", "iVn", 'V',
     H {
         auto v = a.array<Ublk_Value>('V', 1, 2);
         m.newHandle(a, [&] { return Ublk_cat_i_V_sz(a.i(0), ptrOf(a, 2, v), a.count(2)); });
     }},
    UN(Ublk_transpose_V), UN(Ublk_conj_V),
    {"Ublk_complex_V_V", "VV", 'V', H { m.newHandle(a, [&] { return Ublk_complex_V_V(a.V(0), a.V(1)); }); }},
    {"Ublk_vector_C_C_C", "CCC", 'V', H { m.newHandle(a, [&] { return Ublk_vector_C_C_C(a.C(0), a.C(1), a.C(2)); }); }},
    {"Ublk_vector_C_C_V", "CCV", 'V', H { m.newHandle(a, [&] { return Ublk_vector_C_C_V(a.C(0), a.C(1), a.V(2)); }); }},
    {"Ublk_expandScalarToSingletonDynamicMatrix_T_V", "TV", 'V', H { m.newHandle(a, [&] { return Ublk_expandScalarToSingletonDynamicMatrix_T_V(a.T(0), a.V(1)); }); }},
};

// ---- types
#define TYPE_QUERY(entry)                                                                                   \
    {#entry, "T", 0, H { m.result<int32_t>(a, [&](int32_t* out) { return entry(out, a.T(0)); }, checkBool); }}

Op const kTypeOps[] = {
    {"Ublk_Type_ctor_DT", "i", 'T', H { m.newHandle(a, [&] { return Ublk_Type_ctor_DT(a.i(0)); }); }},
    {"Ublk_Type_ctor_EC_sz", "snsl", 'T',
     H {
         Ublk_EnumConstant ec[8];
         for (unsigned j = 0; j < a.count(1); ++j) {
             ec[j].name = strOf(uint8_t(a.b[2] + j));
             ec[j].value = i64Of(uint8_t(a.b[3] + 37 * j));
         }
         m.newHandle(a, [&] { return Ublk_Type_ctor_EC_sz(a.s(0), a.nullArray(1) ? nullptr : ec, a.count(1)); });
     }},
    {"Ublk_Type_ctor_fxpDT", "ziiiidd", 'T',
     H {
         fxpDataTypeProp p{a.i(1), a.i(2), a.i(3), a.i(4), a.d(5), a.d(6)};
         bool none = formatOperand('z', a.b[0], m.flags()) == "nullptr";
         m.newHandle(a, [&] { return Ublk_Type_ctor_fxpDT(none ? nullptr : &p); });
     }},
    {"Ublk_Type_cctor", "T", 'T', H { m.newHandle(a, [&] { return Ublk_Type_cctor(a.T(0)); }); }},
    {"Ublk_Type_dtor", "T", 0,
     H {
         if (!nullSelector(m.flags(), a.b[0]))
             m.clearSlot('T', m.slot('T', a.b[0]));
         else
             Ublk_Type_dtor(nullptr);
     }},
    {"Ublk_Type_op_assign", "TT", 0,
     H {
         Slot& target = m.slot('T', a.b[0]);
         Ublk_Type* t = a.T(0);
         m.status(a, [&] { return Ublk_Type_op_assign(t, a.T(1)); });
         if (t) target.owner = t->getCodeCtor();
     }},
    {"Ublk_Type_fromCGType", "T", 'T',
     H {
         Ublk_Type* t = a.T(0);
         Ublk_cgType* cg = nullptr;
         m.plain(a, [&] { cg = Ublk_Type_cgirType(t); });
         if (!t && cg) finding("the IR type of a null type handle is not null");
         a.nullHandle = false;  // the IR pointer is not a handle
         m.newHandle(a, [&] { return Ublk_Type_fromCGType(cg); });
     }},
    {"Ublk_Type_name", "T", 0,
     H {
         m.result<char const*>(a, [&](char const** out) { return Ublk_Type_name(out, a.T(0)); },
                               [&](char const* n) {
                                   if (!n) finding("a type name is null");
                                   if (m.trace()) std::fprintf(stderr, "      name: %s\n", n);
                               });
     }},
    {"Ublk_Type_bias", "T", 0, H { m.result<double>(a, [&](double* out) { return Ublk_Type_bias(out, a.T(0)); }, [](double) {}); }},
    TYPE_QUERY(Ublk_Type_isComplex), TYPE_QUERY(Ublk_Type_isDynamicMatrix), TYPE_QUERY(Ublk_Type_isMatrix),
    TYPE_QUERY(Ublk_Type_isStructure), TYPE_QUERY(Ublk_Type_isSymbolicMatrix),
    {"Ublk_Type_staticDimsInfo", "T", 0,
     H {
         m.result<DimsInfo_tag>(a, [&](DimsInfo_tag* out) { return Ublk_Type_staticDimsInfo(out, a.T(0)); },
                                [&](DimsInfo_tag const& d) {
                                    if (d.numDims < 0) finding("a shape has a negative number of dimensions");
                                    if (d.numDims > 0 && !d.dims) finding("a shape has dimensions but no array");
                                    int64_t sum = 0;
                                    for (int j = 0; j < d.numDims; ++j) sum += d.dims[j];
                                    (void)sum;
                                });
     }},
    {"Ublk_Type_elementType", "T", 'T', H { m.newHandle(a, [&] { return Ublk_Type_elementType(a.T(0)); }); }},
    {"Ublk_Type_scalarType", "T", 'T', H { m.newHandle(a, [&] { return Ublk_Type_scalarType(a.T(0)); }); }},
    {"Ublk_Type_withBias_d", "Td", 'T', H { m.newHandle(a, [&] { return Ublk_Type_withBias_d(a.T(0), a.d(1)); }); }},
    {"Ublk_Type_withElementTypeOf_T", "TT", 'T', H { m.newHandle(a, [&] { return Ublk_Type_withElementTypeOf_T(a.T(0), a.T(1)); }); }},
    {"Ublk_Type_stringType", "", 'T', H { m.newHandle(a, [&] { return Ublk_Type_stringType(); }); }},
    {"Ublk_Type_qscIntType", "", 'T', H { m.newHandle(a, [&] { return Ublk_Type_qscIntType(); }); }},
    {"Ublk_Type_voidType", "", 'T', H { m.newHandle(a, [&] { return Ublk_Type_voidType(); }); }},
    {"Ublk_complex_T", "T", 'T', H { m.newHandle(a, [&] { return Ublk_complex_T(a.T(0)); }); }},
    {"Ublk_pointerTo_T", "T", 'T', H { m.newHandle(a, [&] { return Ublk_pointerTo_T(a.T(0)); }); }},
    {"Ublk_unsizedVectorOf_T_sz_DM", "Tim", 'T', H { m.newHandle(a, [&] { return Ublk_unsizedVectorOf_T_sz_DM(a.T(0), a.u(1), a.dm(2)); }); }},
    {"Ublk_vectorOf_T_sz_DM", "Tim", 'T', H { m.newHandle(a, [&] { return Ublk_vectorOf_T_sz_DM(a.T(0), a.u(1), a.dm(2)); }); }},
    {"Ublk_matrixOf_T_sz_sz_DM", "Tiim", 'T', H { m.newHandle(a, [&] { return Ublk_matrixOf_T_sz_sz_DM(a.T(0), a.u(1), a.u(2), a.dm(3)); }); }},
    {"Ublk_matrixOf_T_DI_DM", "Tziiizm", 'T',
     H {
         // numDims may be negative or huge; the array always has numDims
         // entries when numDims is a size an array can have.  A count past
         // kMaxDims is taken as kMaxDims: the pass gives a run-time sized
         // matrix one size expression per dimension, each reading the whole
         // matrix (and some rules one over all the sizes per dimension), so
         // its time and memory grow with the square of the count, and a
         // count of tens of thousands spends the run on one program.
         int32_t numDims = a.i(2);
         std::size_t n = numDims > 0 && numDims <= kMaxDims ? std::size_t(numDims) : 0;
         if (numDims > kMaxDims) numDims = kMaxDims, n = std::size_t(numDims);
         std::vector<int32_t> dims(n, a.i(4));
         if (n) dims[0] = a.i(3);
         std::vector<DimensionsMode_T> modes(n ? n : 1, a.dm(6));
         DimsInfo_tag info{a.i(3), numDims, dims.empty() ? nullptr : dims.data(), nullptr};
         bool noDims = formatOperand('z', a.b[1], m.flags()) == "nullptr";
         bool noModes = formatOperand('z', a.b[5], m.flags()) == "nullptr" || (a.b[5] & 1);
         m.newHandle(a, [&] {
             return Ublk_matrixOf_T_DI_DM(a.T(0), noDims ? nullptr : &info, noModes ? nullptr : modes.data());
         });
     }},
    {"Ublk_Type_symbolicWidth", "T", 'V', H { m.newHandle(a, [&] { return Ublk_Type_symbolicWidth(a.T(0)); }); }},
    {"Ublk_Type_dimensionSymbolcSize", "Ti", 'V', H { m.newHandle(a, [&] { return Ublk_Type_dimensionSymbolcSize(a.T(0), a.i(1)); }); }},
    {"Ublk_op_equals_T_T", "TT", 0, H { m.result<int32_t>(a, [&](int32_t* out) { return Ublk_op_equals_T_T(out, a.T(0), a.T(1)); }, checkBool); }},
    {"Ublk_op_notEqual_T_T", "TT", 0, H { m.result<int32_t>(a, [&](int32_t* out) { return Ublk_op_notEqual_T_T(out, a.T(0), a.T(1)); }, checkBool); }},
};

// ---- block operations of a code constructor
Op const kBlockOps[] = {
    {"Ublk_Block_createAssertion_V", "XV", 0, H { m.status(a, [&] { return Ublk_Block_createAssertion_V(a.X(0), a.V(1)); }); }},
    {"Ublk_Block_comment_c", "Xs", 0, H { m.status(a, [&] { return Ublk_Block_comment_c(a.X(0), a.s(1)); }); }},
    {"Ublk_Block_setRoundingMode_MR", "Xm", 0, H { m.status(a, [&] { return Ublk_Block_setRoundingMode_MR(a.X(0), a.mr(1)); }); }},
    {"Ublk_Block_setOverflowMode_MO", "Xm", 0, H { m.status(a, [&] { return Ublk_Block_setOverflowMode_MO(a.X(0), a.mo(1)); }); }},
    {"Ublk_CodeCtor_getRoundingMode", "X", 0,
     H { m.result<fxpModeRounding_tag>(a, [&](fxpModeRounding_tag* out) { return Ublk_CodeCtor_getRoundingMode(out, a.X(0)); }, [](fxpModeRounding_tag) {}); }},
    {"Ublk_CodeCtor_getOverflowMode", "X", 0,
     H {
         m.result<fxpModeOverflow_tag>(a, [&](fxpModeOverflow_tag* out) { return Ublk_CodeCtor_getOverflowMode(out, a.X(0)); },
                                       [](fxpModeOverflow_tag o) {
                                           if (o != FXP_OVERFLOW_WRAP && o != FXP_OVERFLOW_SATURATE)
                                               finding("an overflow mode is neither wrap nor saturate");
                                       });
     }},
    {"Ublk_CodeCtor_numInputs", "X", 0,
     H {
         Ublk_CodeCtor* cc = a.X(0);
         m.result<int>(a, [&](int* out) { return Ublk_CodeCtor_numInputs(out, cc); },
                       [&](int n) { if (n != cc->numInputs()) finding("numInputs differs from the code constructor's"); });
     }},
    {"Ublk_CodeCtor_numOutputs", "X", 0,
     H {
         Ublk_CodeCtor* cc = a.X(0);
         m.result<int>(a, [&](int* out) { return Ublk_CodeCtor_numOutputs(out, cc); },
                       [&](int n) { if (n != cc->numOutputs()) finding("numOutputs differs from the code constructor's"); });
     }},
    {"Ublk_CodeCtor_useMathModes_b", "Xb", 0,
     H { m.result<bool, bool>(a, [&](bool* out) { return Ublk_CodeCtor_useMathModes_b(out, a.X(0), a.flag(1)); }, [](bool) {}); }},
    {"Ublk_Block_input_i", "Xi", 'V', H { m.newHandle(a, [&] { return Ublk_Block_input_i(a.X(0), a.i(1)); }); }},
    {"Ublk_Block_output_i", "Xi", 'R', H { m.newHandle(a, [&] { return Ublk_Block_output_i(a.X(0), a.i(1)); }); }},
    {"Ublk_Reference_dtor", "R", 0,
     H {
         if (!nullSelector(m.flags(), a.b[0]))
             m.clearSlot('R', m.slot('R', a.b[0]));
         else
             Ublk_Reference_dtor(nullptr);
     }},
    // The plain insertion entries, with IR the host makes through the
    // code constructor's facade; a null code constructor is the caller's
    // fault there, so the active one stands in.
    {"Ublk_Block_cgirAppendStmt", "Xs", 0,
     H {
         Ublk_CodeCtor* cc = a.X(0);
         if (!cc) cc = m.expectedActive(), a.nullHandle = false;
         CG::FixptConstructionFacade* facade = Ublk_Block_cgirFacade(cc);
         if (facade != cc->facade()) finding("cgirFacade is not the code constructor's facade");
         char const* t = a.s(1);
         m.plain(a, [&] { Ublk_Block_cgirAppendStmt(cc, facade->commentS(t ? t : "")); });
     }},
    {"Ublk_Block_cgirAppendRegion", "Xs", 0,
     H {
         Ublk_CodeCtor* cc = a.X(0);
         if (!cc) cc = m.expectedActive(), a.nullHandle = false;
         CG::FixptConstructionFacade* facade = Ublk_Block_cgirFacade(cc);
         char const* t = a.s(1);
         m.plain(a, [&] { Ublk_Block_cgirAppendRegion(cc, facade->basicBlockR(facade->commentS(t ? t : ""))); });
     }},
    {"Ublk_Block_cgirAppendStmt(expr)", "XE", 0,
     H {
         // an expression statement of an expression a value handed out,
         // placed by the code constructor the value belonged to
         Ublk_cgExpr* e = static_cast<Ublk_cgExpr*>(m.resolve('E', a.b[1]));
         KIV::Ublk_CodeCtor_Impl* owner = m.exprOwner(a.b[1]);
         if (!e || !owner || !m.isLive(owner)) return;
         m.slot('E', a.b[1]) = Slot();
         CG::FixptConstructionFacade* facade = Ublk_Block_cgirFacade(owner);
         m.plain(a, [&] { Ublk_Block_cgirAppendStmt(owner, facade->exprS(e)); });
     }},
    {"Ublk_Block_cgAttachTagNextStmt", "X", 0,
     H {
         Ublk_CodeCtor* cc = a.X(0);
         if (!cc) cc = m.expectedActive(), a.nullHandle = false;
         m.plain(a, [&] { Ublk_Block_cgAttachTagNextStmt(cc, nullptr); });
     }},
};

// ---- control structures, in any order
Op const kControlOps[] = {
    {"Ublk_Block_cgBeginIf_V", "XV", 0, H { m.structureWith<Ublk_Value>(a, +1, Ublk_Block_cgBeginIf_V, a.V(1)); }},
    {"Ublk_Block_cgElseIf_V", "XV", 0, H { m.structureWith<Ublk_Value>(a, 0, Ublk_Block_cgElseIf_V, a.V(1)); }},
    {"Ublk_Block_cgElse", "X", 0, H { m.structure(a, 0, Ublk_Block_cgElse); }},
    {"Ublk_Block_cgEndIf", "X", 0, H { m.structure(a, -1, Ublk_Block_cgEndIf); }},
    {"Ublk_Block_cgBeginWhile_V", "XV", 0, H { m.structureWith<Ublk_Value>(a, +1, Ublk_Block_cgBeginWhile_V, a.V(1)); }},
    {"Ublk_Block_cgEndWhile", "X", 0, H { m.structure(a, -1, Ublk_Block_cgEndWhile); }},
    {"Ublk_Block_cgBeginFor_R_C_C", "XRCC", 0,
     H { m.structureCall(a, +1, [&](Ublk_CodeCtor* cc) { return Ublk_Block_cgBeginFor_R_C_C(cc, a.R(1), a.C(2), a.C(3)); }); }},
    {"Ublk_Block_cgBeginFor_R_C_V", "XRCV", 0,
     H { m.structureCall(a, +1, [&](Ublk_CodeCtor* cc) { return Ublk_Block_cgBeginFor_R_C_V(cc, a.R(1), a.C(2), a.V(3)); }); }},
    {"Ublk_Block_cgBeginFor_R_V_C", "XRVC", 0,
     H { m.structureCall(a, +1, [&](Ublk_CodeCtor* cc) { return Ublk_Block_cgBeginFor_R_V_C(cc, a.R(1), a.V(2), a.C(3)); }); }},
    {"Ublk_Block_cgBeginFor_R_V_V", "XRVV", 0,
     H { m.structureCall(a, +1, [&](Ublk_CodeCtor* cc) { return Ublk_Block_cgBeginFor_R_V_V(cc, a.R(1), a.V(2), a.V(3)); }); }},
    {"Ublk_Block_cgBeginFor_R_V_V_V", "XRVVV", 0,
     H {
         m.structureCall(a, +1, [&](Ublk_CodeCtor* cc) {
             return Ublk_Block_cgBeginFor_R_V_V_V(cc, a.R(1), a.V(2), a.V(3), a.V(4));
         });
     }},
    {"Ublk_Block_cgEndFor", "X", 0, H { m.structure(a, -1, Ublk_Block_cgEndFor); }},
    {"Ublk_Block_cgBeginSwitch_V", "XV", 0, H { m.structureWith<Ublk_Value>(a, +1, Ublk_Block_cgBeginSwitch_V, a.V(1)); }},
    {"Ublk_Block_cgCase_V", "XV", 0, H { m.structureWith<Ublk_Value>(a, 0, Ublk_Block_cgCase_V, a.V(1)); }},
    {"Ublk_Block_cgCase_C", "XC", 0, H { m.structureWith<Ublk_Constant>(a, 0, Ublk_Block_cgCase_C, a.C(1)); }},
    {"Ublk_Block_cgDefault", "X", 0, H { m.structure(a, 0, Ublk_Block_cgDefault); }},
    {"Ublk_Block_cgEndSwitch", "X", 0, H { m.structure(a, -1, Ublk_Block_cgEndSwitch); }},
    {"Ublk_Block_cgBeginDoWhile", "X", 0, H { m.structure(a, +1, Ublk_Block_cgBeginDoWhile); }},
    {"Ublk_Block_cgEndDoWhile_V", "XV", 0, H { m.structureWith<Ublk_Value>(a, -1, Ublk_Block_cgEndDoWhile_V, a.V(1)); }},
};

// ---- references: writes append statements and open nothing; a new
// reference made from another belongs to the other's code constructor
#define REF_WRITE(name)                                                                                  \
    {"Ublk_Reference_op_" #name "_V", "RV", 0,                                                           \
     H { m.status(a, [&] { return Ublk_Reference_op_##name##_V(a.R(0), a.V(1)); }); }},                 \
    {"Ublk_Reference_op_" #name "_C", "RC", 0,                                                           \
     H { m.status(a, [&] { return Ublk_Reference_op_##name##_C(a.R(0), a.C(1)); }); }}
// A new handle of kind `result` that belongs to the code constructor of the
// reference (or value) in operand `from`.
#define OWNED(entry, sig, result, from, ...)                                     \
    {#entry, sig, result, H {                                                    \
         KIV::Ublk_CodeCtor_Impl* owner = m.ownerIn(sig[from], a.b[from]);       \
         m.newHandle(a, [&] { return entry(__VA_ARGS__); });                     \
         m.expectOwner(result, owner);                                           \
     }}
#define REF_PART(entry, sig, ...) OWNED(entry, sig, 'R', 0, __VA_ARGS__)

Op const kReferenceOps[] = {
    {"Ublk_Block_createLocal_T_c", "XTs", 'R',
     H {
         Ublk_CodeCtor* cc = a.X(0);
         m.newHandle(a, [&] { return Ublk_Block_createLocal_T_c(cc, a.T(1), a.s(2)); });
         m.expectOwner('R', cc);
     }},
    REF_PART(Ublk_Reference_cctor, "R", a.R(0)),
    {"Ublk_Reference_type", "R", 'T',
     H {
         m.newHandle(a, [&] { return Ublk_Reference_type(a.R(0)); });
         m.expectOwner('T', m.expectedActive());
     }},
    {"Ublk_Reference_getCodeCtor", "R", 0,
     H {
         Ublk_Reference* r = a.R(0);
         m.result<Ublk_Outer*>(a, [&](Ublk_Outer** out) { return Ublk_Reference_getCodeCtor(out, r); },
                               [&](Ublk_Outer* o) {
                                   if (o != r->getCodeCtor()->getOuter())
                                       finding("a reference names the wrong host object");
                               });
     }},
    {"Ublk_Reference_op_assign", "RR", 0, H { m.status(a, [&] { return Ublk_Reference_op_assign(a.R(0), a.R(1)); }); }},
    REF_WRITE(assign), REF_WRITE(addAssign), REF_WRITE(subtrAssign), REF_WRITE(multAssign), REF_WRITE(divAssign),
    REF_WRITE(modAssign), REF_WRITE(rshifAssign), REF_WRITE(lshifAssign), REF_WRITE(bwANDAssign),
    REF_WRITE(bwORAssign), REF_WRITE(bwXORAssign),
    {"Ublk_Reference_op_preincrement", "R", 0, H { m.status(a, [&] { return Ublk_Reference_op_preincrement(a.R(0)); }); }},
    {"Ublk_Reference_op_predecrement", "R", 0, H { m.status(a, [&] { return Ublk_Reference_op_predecrement(a.R(0)); }); }},
    OWNED(Ublk_Reference_op_postincrement, "R", 'V', 0, a.R(0)),
    OWNED(Ublk_Reference_op_postdecrement, "R", 'V', 0, a.R(0)),
    {"Ublk_Reference_subscript_V_sz", "RVn", 'R',
     H {
         KIV::Ublk_CodeCtor_Impl* owner = m.ownerIn('R', a.b[0]);
         auto v = a.array<Ublk_Value>('V', 1, 2);
         m.newHandle(a, [&] { return Ublk_Reference_subscript_V_sz(a.R(0), ptrOf(a, 2, v), a.count(2)); });
         m.expectOwner('R', owner);
     }},
    REF_PART(Ublk_Reference_op_subscript_V, "RV", a.R(0), a.V(1)),
    REF_PART(Ublk_Reference_op_subscript_C, "RC", a.R(0), a.C(1)),
    REF_PART(Ublk_Reference_op_fnCall_V, "RV", a.R(0), a.V(1)),
    REF_PART(Ublk_Reference_op_fnCall_C, "RC", a.R(0), a.C(1)),
    REF_PART(Ublk_Reference_op_fnCall_V_V, "RVV", a.R(0), a.V(1), a.V(2)),
    REF_PART(Ublk_Reference_op_fnCall_V_C, "RVC", a.R(0), a.V(1), a.C(2)),
    REF_PART(Ublk_Reference_op_fnCall_C_V, "RCV", a.R(0), a.C(1), a.V(2)),
    REF_PART(Ublk_Reference_op_fnCall_C_C, "RCC", a.R(0), a.C(1), a.C(2)),
    REF_PART(Ublk_Reference_op_fnCall_V_V_V, "RVVV", a.R(0), a.V(1), a.V(2), a.V(3)),
    REF_PART(Ublk_Reference_op_fnCall_V_V_C, "RVVC", a.R(0), a.V(1), a.V(2), a.C(3)),
    REF_PART(Ublk_Reference_op_fnCall_V_C_V, "RVCV", a.R(0), a.V(1), a.C(2), a.V(3)),
    REF_PART(Ublk_Reference_op_fnCall_V_C_C, "RVCC", a.R(0), a.V(1), a.C(2), a.C(3)),
    REF_PART(Ublk_Reference_op_fnCall_C_V_V, "RCVV", a.R(0), a.C(1), a.V(2), a.V(3)),
    REF_PART(Ublk_Reference_op_fnCall_C_V_C, "RCVC", a.R(0), a.C(1), a.V(2), a.C(3)),
    REF_PART(Ublk_Reference_op_fnCall_C_C_V, "RCCV", a.R(0), a.C(1), a.C(2), a.V(3)),
    REF_PART(Ublk_Reference_op_fnCall_C_C_C, "RCCC", a.R(0), a.C(1), a.C(2), a.C(3)),
    {"Ublk_Reference_real", "R", 'V', H { m.newHandle(a, [&] { return Ublk_Reference_real(a.R(0)); }); }},
    {"Ublk_Reference_imag", "R", 'V', H { m.newHandle(a, [&] { return Ublk_Reference_imag(a.R(0)); }); }},
    {"Ublk_Reference_dynamicSize", "R", 'V', H { m.newHandle(a, [&] { return Ublk_Reference_dynamicSize(a.R(0)); }); }},
    {"Ublk_Reference_dynamicWidth", "R", 'V', H { m.newHandle(a, [&] { return Ublk_Reference_dynamicWidth(a.R(0)); }); }},
    {"Ublk_Reference_setDynamicSize", "RV", 0, H { m.status(a, [&] { return Ublk_Reference_setDynamicSize(a.R(0), a.V(1)); }); }},
    OWNED(Ublk_addressOf_R, "R", 'V', 0, a.R(0)),
    OWNED(Ublk_Value_ctor_R, "R", 'V', 0, a.R(0)),
    OWNED(Ublk_op_dereference_V, "V", 'R', 0, a.V(0)),
    OWNED(Ublk_reshape_T_R, "TR", 'R', 1, a.T(0), a.R(1)),
    OWNED(Ublk_reshape_T_V_R, "TVR", 'R', 2, a.T(0), a.V(1), a.R(2)),
};

// ---- fields: paths resolved against the host's structures (types 11 and
// 12) or against any other type, which has no fields
Op const kFieldOps[] = {
    {"Ublk_FieldAccessProxy_ctor_T_c", "Tp", 'P',
     H { m.newHandle(a, [&] { return Ublk_FieldAccessProxy_ctor_T_c(a.T(0), a.path(1)); }); }},
    {"Ublk_FieldAccessProxy_cctor", "P", 'P',
     H {
         // a plain entry: null gives null
         Ublk_FieldAccessProxy* r = nullptr;
         Ublk_FieldAccessProxy* p = a.P(0);
         m.plain(a, [&] { r = Ublk_FieldAccessProxy_cctor(p); });
         if (!p && r) finding("a copy of a null field access proxy is not null");
         if (p && !r) finding("a copy of a field access proxy is null");
         m.storeNew('P', r);
     }},
    {"Ublk_FieldAccessProxy_dtor", "P", 0,
     H {
         if (!nullSelector(m.flags(), a.b[0]))
             m.clearSlot('P', m.slot('P', a.b[0]));
         else
             Ublk_FieldAccessProxy_dtor(nullptr);
     }},
    {"Ublk_FieldAccessProxy_getFieldType", "P", 'T',
     H { m.newHandle(a, [&] { return Ublk_FieldAccessProxy_getFieldType(a.P(0)); }); }},
    {"Ublk_FieldAccessProxy_op_assign", "PP", 0,
     H {
         Slot& target = m.slot('P', a.b[0]);
         Ublk_FieldAccessProxy* t = a.P(0);
         m.status(a, [&] { return Ublk_FieldAccessProxy_op_assign(t, a.P(1)); });
         if (t) target.owner = m.ownerOf('P', t);
     }},
    {"Ublk_Value_field_c", "Vp", 'V', H { m.newHandle(a, [&] { return Ublk_Value_field_c(a.V(0), a.path(1)); }); }},
    {"Ublk_Value_field_F", "VP", 'V', H { m.newHandle(a, [&] { return Ublk_Value_field_F(a.V(0), a.P(1)); }); }},
    REF_PART(Ublk_Reference_field_c, "Rp", a.R(0), a.path(1)),
    REF_PART(Ublk_Reference_field_F, "RP", a.R(0), a.P(1)),
};

#undef REF_PART
#undef OWNED
#undef REF_WRITE

// ---- functions and function families
Op const kFunctionOps[] = {
    {"Ublk_Function_ctor_c_c_T_T_sz", "ssTTn", 'F',
     H {
         auto v = a.array<Ublk_Type>('T', 3, 4);
         m.newHandle(a, [&] { return Ublk_Function_ctor_c_c_T_T_sz(a.s(0), a.s(1), a.T(2), ptrOf(a, 4, v), a.count(4)); });
     }},
    {"Ublk_Function_fromCGFcn_F", "f", 'F',
     H {
         // the IR function of the facade picked
         CG::Fcn* fcn = nullSelector(m.flags(), a.b[0]) ? nullptr : a.b[0] & 1 ? m.host().g : m.host().f;
         m.newHandle(a, [&] { return Ublk_Function_fromCGFcn_F(fcn); });
     }},
    {"Ublk_Function_cgirFcn", "F", 0,
     H {
         Ublk_Function* fn = a.F(0);
         CG::Fcn* fcn = nullptr;
         m.plain(a, [&] { fcn = Ublk_Function_cgirFcn(fn); });
         if (!fn && fcn) finding("the IR function of a null function handle is not null");
     }},
    {"Ublk_Function_cctor", "F", 'F', H { m.newHandle(a, [&] { return Ublk_Function_cctor(a.F(0)); }); }},
    {"Ublk_Function_op_assign", "FF", 0,
     H {
         Slot& target = m.slot('F', a.b[0]);
         Ublk_Function* t = a.F(0);
         m.status(a, [&] { return Ublk_Function_op_assign(t, a.F(1)); });
         if (t) target.owner = t->getCodeCtor();
     }},
    {"Ublk_Function_dtor", "F", 0,
     H {
         if (!nullSelector(m.flags(), a.b[0]))
             m.clearSlot('F', m.slot('F', a.b[0]));
         else
             Ublk_Function_dtor(nullptr);
     }},
    {"Ublk_Function_isInTfl", "F", 0,
     H { m.result<int>(a, [&](int* out) { return Ublk_Function_isInTfl(out, a.F(0)); }, [](int v) { checkBool(v); }); }},
    {"Ublk_Function_op_fnCall_V_sz", "FVn", 'V',
     H {
         auto v = a.array<Ublk_Value>('V', 1, 2);
         m.newHandle(a, [&] { return Ublk_Function_op_fnCall_V_sz(a.F(0), ptrOf(a, 2, v), a.count(2)); });
     }},
    {"Ublk_Function_setPure_b", "Fi", 0, H { m.status(a, [&] { return Ublk_Function_setPure_b(a.F(0), a.i(1)); }); }},
    {"Ublk_Function_setStoresAddr_b", "Fi", 0, H { m.status(a, [&] { return Ublk_Function_setStoresAddr_b(a.F(0), a.i(1)); }); }},
    {"Ublk_FunctionFamily_ctor_c", "s", 'Q', H { m.newHandle(a, [&] { return Ublk_FunctionFamily_ctor_c(a.s(0)); }); }},
    {"Ublk_FunctionFamily_cctor", "Q", 'Q', H { m.newHandle(a, [&] { return Ublk_FunctionFamily_cctor(a.Q(0)); }); }},
    {"Ublk_FunctionFamily_op_assign", "QQ", 0, H { m.status(a, [&] { return Ublk_FunctionFamily_op_assign(a.Q(0), a.Q(1)); }); }},
    {"Ublk_FunctionFamily_dtor", "Q", 0,
     H {
         if (!nullSelector(m.flags(), a.b[0]))
             m.clearSlot('Q', m.slot('Q', a.b[0]));
         else
             Ublk_FunctionFamily_dtor(nullptr);
     }},
};

// ---- generated functions: made under the active code constructor with a
// table of the machine's and an outer object whose generator does what the
// k operand says; a new one in a register replaces the one there
Op const kGeneratedOps[] = {
    {"Ublk_new_GF_VTable", "w", 0, H { m.newTable(a); }},
    {"Ublk_set_GF_cgGenerate", "wb", 0,
     H {
         Ublk_GF_VTable* t = m.table(a.b[0]);
         Ublk_GF_Generator const generate = a.flag(1) ? &fuzzGenerate : nullptr;
         m.plain(a, [&] { Ublk_set_GF_cgGenerate(t, generate); });
         if (t && t->cgGenerate != generate) finding("the generator of a table is not the one set");
     }},
    {"Ublk_delete_GF_VTable", "w", 0,
     H {
         if (nullSelector(m.flags(), a.b[0]))
             m.plain(a, [&] { Ublk_delete_GF_VTable(nullptr); });
         else
             m.plain(a, [&] { m.dropTable(a.b[0] % kTables); });
     }},
    {"Ublk_create_GF_Impl", "Dwkoav", 0, H { m.createGenerated(a, kApiRevs[a.b[4] % 8], kVersions[a.b[5] % 8]); }},
    {"Ublk_GF_setFamily_FF", "GQ", 0,
     H {
         // the generated function gets a copy of its own, which lives as
         // long as it does
         Generated* g = a.G(0);
         Ublk_FunctionFamily* q = a.Q(1);
         std::unique_ptr<Ublk_FunctionFamily, FamilyDeleter> copy(q ? Ublk_FunctionFamily_cctor(q) : nullptr);
         if (m.status(a, [&] { return Ublk_GF_setFamily_FF(g ? g->gf : nullptr, copy.get()); }) == 1)
             g->families.push_back(std::move(copy));
     }},
    {"Ublk_GF_setFullName_c", "Gs", 0,
     H {
         Generated* g = a.G(0);
         m.status(a, [&] { return Ublk_GF_setFullName_c(g ? g->gf : nullptr, a.s(1)); });
     }},
    {"Ublk_GF_setInline_b", "Gb", 0,
     H {
         Generated* g = a.G(0);
         m.status(a, [&] { return Ublk_GF_setInline_b(g ? g->gf : nullptr, a.flag(1)); });
     }},
    {"Ublk_GF_setInput_i_V_c_T", "GiVsT", 0,
     H {
         Generated* g = a.G(0);
         Ublk_Value* v = a.V(2);
         Ublk_Type* t = a.T(4);
         if (m.status(a, [&] { return Ublk_GF_setInput_i_V_c_T(g ? g->gf : nullptr, a.i(1), v, a.s(3), t); }) == 1)
             m.recordOwners(*g, m.ownerIn('V', a.b[2]), m.ownerIn('T', a.b[4]));
     }},
    {"Ublk_GF_setOutput_i_R_c_T", "GiRsT", 0,
     H {
         Generated* g = a.G(0);
         Ublk_Reference* r = a.R(2);
         Ublk_Type* t = a.T(4);
         if (m.status(a, [&] { return Ublk_GF_setOutput_i_R_c_T(g ? g->gf : nullptr, a.i(1), r, a.s(3), t); }) == 1)
             m.recordOwners(*g, m.ownerIn('R', a.b[2]), m.ownerIn('T', a.b[4]));
     }},
    {"Ublk_GF_hasInput_i", "Gi", 0,
     H {
         Generated* g = a.G(0);
         m.result<int>(a, [&](int* out) { return Ublk_GF_hasInput_i(out, g ? g->gf : nullptr, a.i(1)); },
                       [](int v) { checkBool(v); });
     }},
    {"Ublk_GF_hasOutput_i", "Gi", 0,
     H {
         Generated* g = a.G(0);
         m.result<int>(a, [&](int* out) { return Ublk_GF_hasOutput_i(out, g ? g->gf : nullptr, a.i(1)); },
                       [](int v) { checkBool(v); });
     }},
    {"Ublk_GF_function", "G", 'F',
     H {
         Ublk_Function* r = nullptr;
         m.useGenerated(a, [&](Ublk_CodeCtor* gf) { return (r = Ublk_GF_function(gf)) != nullptr; });
         m.storeNew('F', r);
     }},
    {"Ublk_GF_callAndAssignOutput", "G", 0,
     H { m.useGenerated(a, [&](Ublk_CodeCtor* gf) { return Ublk_GF_callAndAssignOutput(gf) == 1; }); }},
    {"Ublk_GF_callAndReturnOutput_c_T", "GsT", 'V',
     H {
         Ublk_Value* r = nullptr;
         Ublk_Type* t = a.T(2);
         m.useGenerated(a, [&](Ublk_CodeCtor* gf) {
             return (r = Ublk_GF_callAndReturnOutput_c_T(gf, a.s(1), t)) != nullptr;
         });
         m.storeNew('V', r);
     }},
};

// ---- fragments: opened at an edge of f or g, closed innermost first
Op const kFragmentOps[] = {
    {"Ublk_create_FragmentCtor_Impl", "ofgeav", 0,
     H {
         Host& h = m.host();
         KIV::CodeConstructor* outer = a.b[0] & 1 ? kOuter : nullptr;
         CG::FixptConstructionFacade* facade = nullSelector(m.flags(), a.b[1]) ? nullptr
                                               : a.b[1] & 1                    ? h.facadeG
                                                                               : h.facadeF;
         if (!facade) a.nullHandle = true;
         KIV::CodeGenContext* context = a.b[2] % 4 == 3 ? nullptr : &h.context;
         CG::Edge* edge = nullptr;
         if (!nullSelector(m.flags(), a.b[3])) {
             CG::Cfg* cfg = (facade ? facade : h.facadeF)->cfg();
             edge = a.b[3] & 1 ? cfg->endEdge() : cfg->startEdge();
         } else {
             a.nullHandle = true;
         }
         m.openFragment(a, outer, facade, context, edge, kApiRevs[a.b[4] % 8], kVersions[a.b[5] % 8]);
     }},
    {"Ublk_Block_dtor", "", 0, H { (void)a; m.closeFragment(); }},
};

#undef H

Group const kGroups[] = {
    {"last error", kLastErrorOps, sizeof kLastErrorOps / sizeof(Op)},
    {"constants", kConstantOps, sizeof kConstantOps / sizeof(Op)},
    {"values", kValueOps, sizeof kValueOps / sizeof(Op)},
    {"operators", kOperatorOps, sizeof kOperatorOps / sizeof(Op)},
    {"shapes", kShapeOps, sizeof kShapeOps / sizeof(Op)},
    {"types", kTypeOps, sizeof kTypeOps / sizeof(Op)},
    {"block", kBlockOps, sizeof kBlockOps / sizeof(Op)},
    {"references", kReferenceOps, sizeof kReferenceOps / sizeof(Op)},
    {"fields", kFieldOps, sizeof kFieldOps / sizeof(Op)},
    {"control structures", kControlOps, sizeof kControlOps / sizeof(Op)},
    {"functions", kFunctionOps, sizeof kFunctionOps / sizeof(Op)},
    {"fragments", kFragmentOps, sizeof kFragmentOps / sizeof(Op)},
    {"generated functions", kGeneratedOps, sizeof kGeneratedOps / sizeof(Op)},
};

std::vector<Op const*> const& allOps() {
    static std::vector<Op const*> const ops = [] {
        std::vector<Op const*> v;
        for (Group const& g : kGroups)
            for (std::size_t i = 0; i < g.count; ++i) {
                // an instruction holds 8 operand bytes
                if (std::strlen(g.ops[i].sig) > 8) finding(std::string("opcode with more than 8 operands: ") + g.ops[i].name);
                v.push_back(&g.ops[i]);
            }
        return v;
    }();
    return ops;
}

// Opcodes take one byte while the table fits in it, two bytes after.
std::size_t opcodeBytes() { return allOps().size() > 256 ? 2 : 1; }

// ------------------------------------------------------------------ decoding

struct Insn {
    Op const* op;
    uint8_t b[8];
    unsigned dest;  // destination register of a new handle
};

class Decoder {
public:
    Decoder(uint8_t const* data, std::size_t size) : fData(data), fSize(size), fPos(size ? 1 : 0) {}
    Flags flags() const { return flagsOf(fSize ? fData[0] : 0); }
    bool next(Insn& in) {
        if (fPos >= fSize || fCount >= kMaxInsns) return false;
        ++fCount;
        std::vector<Op const*> const& ops = allOps();
        std::size_t code = byte();
        if (opcodeBytes() == 2) code |= std::size_t(byte()) << 8;
        in.op = ops[code % ops.size()];
        std::memset(in.b, 0, sizeof in.b);
        // 8 operands at most (checked when the table is built)
        for (std::size_t k = 0; k < sizeof in.b && in.op->sig[k]; ++k) in.b[k] = byte();
        in.dest = 0;
        if (in.op->result) in.dest = fNext[kindIndex(in.op->result)]++ % kRing;
        return true;
    }

private:
    uint8_t byte() { return fPos < fSize ? fData[fPos++] : 0; }
    uint8_t const* fData;
    std::size_t fSize;
    std::size_t fPos;
    std::size_t fCount = 0;
    unsigned fNext[kKinds] = {};
};

std::string formatInsn(Insn const& in, Flags const& f) {
    std::string line = in.op->name;
    for (std::size_t k = 0; in.op->sig[k]; ++k) line += " " + formatOperand(in.op->sig[k], in.b[k], f);
    if (in.op->result) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "  -> %c%u", in.op->result, in.dest);
        line += buf;
    }
    return line;
}

std::string formatFlags(Flags const& f) {
    static char const* const endings[] = {"ok", "fail", "fail-silent", "ok"};
    std::string s = "flags";
    if (f.careless) s += " careless";
    if (f.hostIsRoot) s += " host-root";
    if (f.noContext) s += " no-context";
    if (f.recursive) s += " recursive";
    return s + " callback=" + endings[f.ending];
}

char const kMagic[] = "# ublk-fuzz program";

}  // namespace

// ------------------------------------------------------------------ running

namespace {

// The text of the exception being handled, whatever its kind.
std::string activeExceptionText() {
    KIV::setErrorInfoFromActiveException_internal();
    char const* text = Ublk_getLastError();
    std::string const copy = text ? text : "";
    Ublk_setLastError_c(nullptr);
    return copy;
}

// Whether the exception being handled is the pass's answer, by design, to
// a function that is not well formed although it was constructed without
// failure: the construction interface builds what it is asked to, and
// shapes meet only in the pass.  Its answers are the host error of the
// matrix size limit and the plain checks it makes on shapes: elementwise
// operands of different element counts, or of different dimension counts
// where the one of fewer is not a vector, a matrix type whose elements are
// dynamic matrices (which the type descriptor does not take apart), a
// reshape to a dimension of unknown size, a run-time size whose number of
// entries is not the number of dimensions it sizes, the branches of a
// conditional of different element counts (which its reshape refuses),
// a run-time sized operand meeting a static one, run-time sized operands
// of different dimension counts, and
// a run-time size that is not of an integer type (a reshape takes any value as its size;
// the run-time sizes of the pass take integers only).  The size limit is checked
// outside taint mode only; the checks on shapes stop taint mode too, so
// after taint mode they are findings (shapesToo false), unless taint mode
// run again stops at them as well (see taintModeAgainRefuses).  A checked
// condition is never an answer here: in taint mode it tags its node (one
// that stops taint mode is a finding), and after taint mode see
// failedCheckedCondition.
bool isPlainRefusal(CG::AssertionFailure const& e) {
    static char const* const kRefusals[][2] = {
        {"utils\\kivcg_prop",
         "lhsType.isDynamic() || rhsType.isDynamic() || lhsType.getMatrixSize() == -1 || "
         "rhsType.getMatrixSize() == -1 || lhsType.getMatrixSize() == rhsType.getMatrixSize()"},
        {"utils\\kivcg_prop", "lhsType.getNumDimensions() == 1"},
        {"utils\\kivcg_prop", "rhsType.getNumDimensions() == 1"},
        {"utils\\kivcg_prop", "!isDynamic() || wasDynamicConstr"},
        {"platform\\cg_sizes", "!isLessThanZero(aSize)"},
        {"utils\\kivcg_prop", "num_dims == dims_matrix_type->numElements().toSizeT()"},
        // the branches of a conditional of different element counts, a
        // run-time sized operand meeting a static one, or run-time sized
        // operands of different dimension counts
        {"utils\\kivcg_prop", "fromType.getMatrixSize() == toType.getMatrixSize()"},
        {"utils\\kivcg_prop",
         "(fromType.isDynamic() && toType.isDynamic()) || (!fromType.isDynamic() && !toType.isDynamic())"},
        {"utils\\kivcg_prop", "fromType.getNumDimensions() == toType.getNumDimensions()"},
        {"size_propagation\\detail\\dynamic_sizes_utils", "CG::IntegerType::isa(aType)"},
        {"size_propagation\\detail\\dynamic_sizes_utils", "CG::IntegerType::isa(mtx->base())"},
        {"size_propagation\\detail\\dynamic_sizes_smallimpl", "smt != 0 && CG::IntegerType::isa(smt->base())"},
        {"size_propagation\\detail\\dynamic_sizes_smallimpl",
         "CG::IntegerType::isa(aExpr->type()) && CG::IntegerType::isa(bExpr->type())"},
    };
    for (auto const& r : kRefusals)
        if (e.file() == r[0] && std::strcmp(e.what(), r[1]) == 0) return true;
    return false;
}

bool passRefusesTheFunction(bool shapesToo) {
    try {
        throw;
    } catch (fl::except::MessageException const& e) {
        return e.messageId() == "KIV:codeGen:IndexError";
    } catch (CG::AssertionFailure const& e) {
        if (isCheckedCondition(e.file().c_str(), unsigned(e.line()), e.what())) {
            if (shapesToo)
                finding(std::string("a checked condition escaped taint mode: ") + e.what() + " (line " +
                        std::to_string(e.line()) + ")");
            return false;
        }
        return shapesToo && isPlainRefusal(e);
    } catch (...) {
        return false;
    }
}

// The checks after a stage of the pass, over every function of the module:
// the graphs are well formed and every taint tag names a checked condition;
// with cover set, the tags also cover the nodes above a tagged one (which
// taint mode makes so, and an ordinary pass may undo: a statement's rule
// puts a boolean cast over a tagged condition).
void checkBuilt(Host& host, char const* stage, bool cover) {
    for (CG::Fcn* f : functionsOf(host.module)) {
        std::string const fault = graphFault(f, cover);
        if (!fault.empty())
            finding(std::string(stage) + ": the function '" + cg_string_toascii(f->name()) + "': " + fault);
    }
    std::string const fault = tagFault(host.ctx);
    if (!fault.empty()) finding(std::string(stage) + ": " + fault);
}

// The typed print writes each node's type at the node: a function of many
// nodes typed with a matrix of tens of thousands of dimensions (read in
// one size expression per dimension) prints quadratically long.  Past this
// many characters of node types in all, the function is printed plain and
// each distinct type of its nodes once, which reads every node's type too.
constexpr std::size_t kTypedPrintBudget = std::size_t(1) << 24;

// Whether the typed print of f stays within the budget; each distinct type
// of its nodes is printed on the way.
bool typedPrintFits(CG::Fcn* f) {
    if (!f->cfg()) return true;
    std::map<CG::Type const*, std::size_t> lengths;
    std::size_t total = 0;
    for (CG::Node* n : f->cfg()->nodes()) {
        CG::Type const* t = n ? n->type() : nullptr;
        if (!t) continue;
        auto at = lengths.find(t);
        if (at == lengths.end()) at = lengths.emplace(t, CG::printType(t, CG::PrintMode::Typed).size()).first;
        total += at->second;
    }
    return total <= kTypedPrintBudget;
}

// The typed print of every function, which reads every node's type.
void printBuilt(Host& host, char const* stage) {
    gWhere = std::string("printing the functions ") + stage;
    for (CG::Fcn* f : functionsOf(host.module)) {
        try {
            CG::PrintMode const mode = typedPrintFits(f) ? CG::PrintMode::Typed : CG::PrintMode::Plain;
            if (CG::printFcn(f, true, mode).empty()) finding("a function printed as nothing");
        } catch (...) {
            finding("the typed print failed: " + activeExceptionText());
        }
    }
    checkBuilt(host, (std::string("after the print ") + stage).c_str(), false);
}

// Whether the exception being handled is a checked condition of the pass,
// and which.
bool failedCheckedCondition(std::string& text, unsigned& line) {
    try {
        throw;
    } catch (CG::AssertionFailure const& e) {
        if (!isCheckedCondition(e.file().c_str(), unsigned(e.line()), e.what())) return false;
        text = e.what();
        line = unsigned(e.line());
        return true;
    } catch (...) {
        return false;
    }
}

void runConstruction(uint8_t const* data, std::size_t size, bool trace, std::function<void(Host&)> const& then);

// The program being run, for a second construction of it.
uint8_t const* gProgram = nullptr;
std::size_t gProgramSize = 0;

// Taint mode run twice over a second construction of the program: the
// tags of the first run go to `between`, and the second run, which a plain
// check past the one looked for may stop (the tags made up to there
// stay), to `second`.  A construction that does not succeed, or a first run
// that fails, is a finding.
template <class Between, class Second>
void taintTwiceOverASecondConstruction(Between between, Second second) {
    std::string const where = gWhere;
    bool built = false;
    runConstruction(gProgram, gProgramSize, false, [&](Host& host) {
        built = true;
        gWhere = "a second construction of the program, taint mode";
        try {
            KIVCG::TaintModule(host.module, nullptr);
        } catch (...) {
            finding("taint mode failed over a second construction of the program: " + activeExceptionText());
        }
        between(host);
        gWhere = "a second construction of the program, taint mode again";
        second(host);
    });
    if (!built) finding("a second construction of the program did not succeed");
    gWhere = where;
}

// The ordinary pass after taint mode need not agree with taint mode: it
// runs over what taint mode rewrote (reshapes put in, index types
// tightened), and no fixed point is sought, so a check that held in taint
// mode may fail now.  What must hold is that it fails for a node taint mode
// did not tag: its rule ran, and a tagged node's rule never runs again.  A
// second construction of the same program shows it: taint mode run twice
// there goes the way the ordinary pass went up to the failure, and so tags
// a node it had not tagged the first time with the same check.
bool taintModeAgainTagsAnew(std::string const& text, unsigned line) {
    int const call = checkedConditionCall(kPassSource, line, text.c_str());
    std::set<CG_Obj const*> before;
    bool tagged = false;
    taintTwiceOverASecondConstruction(
        [&](Host& host) {
            for (CG::MapIterator it = BVCG::TaintTag::iterator(host.ctx); !it.done(); ++it)
                before.insert(it.object());
        },
        [&](Host& host) {
            try {
                KIVCG::TaintModule(host.module, nullptr);
            } catch (...) {
                activeExceptionText();
            }
            for (CG::MapIterator it = BVCG::TaintTag::iterator(host.ctx); !it.done(); ++it) {
                BVCG::TaintingPayload const& p = static_cast<BVCG::TaintTag const*>(it.tag())->payload();
                if (!before.count(it.object()) && checkedConditionCall(p.file(), p.line(), p.checkText()) == call)
                    tagged = true;
            }
        });
    return tagged;
}

// The same for a plain check on shapes (isPlainRefusal) that stops the
// ordinary pass after taint mode: taint mode run twice over a second
// construction stops at it too, the second time (the first run typed a
// node otherwise than its construction did, say, and a later rule reads
// the new type).
bool taintModeAgainRefuses(std::string const& file, std::string const& text) {
    bool refused = false;
    taintTwiceOverASecondConstruction([](Host&) {},
                                      [&](Host& host) {
                                          try {
                                              KIVCG::TaintModule(host.module, nullptr);
                                          } catch (CG::AssertionFailure const& e) {
                                              refused = e.file() == file && e.what() == text;
                                              activeExceptionText();
                                          } catch (...) {
                                              activeExceptionText();
                                          }
                                      });
    return refused;
}

// The plain check on shapes the exception being handled is: its file and
// text.
bool failedPlainRefusal(std::string& file, std::string& text) {
    try {
        throw;
    } catch (CG::AssertionFailure const& e) {
        if (!isPlainRefusal(e)) return false;
        file = e.file();
        text = e.what();
        return true;
    } catch (...) {
        return false;
    }
}

// The functions of a construction that succeeded must propagate: taint mode
// first, which tags what the pass cannot handle (a program may well assign
// a value of one shape to a place of another) instead of stopping, then an
// ordinary pass, which leaves tagged code alone and raises nothing for it
// (see taintModeAgainTagsAnew).  A function that is not well formed may be
// refused instead, by either pass; what the pass left is then still well
// formed and prints.
void propagateBuilt(Host& host) {
    checkBuilt(host, "after the construction", false);
    gWhere = "propagating sizes over the functions built, in taint mode";
    try {
        KIVCG::TaintModule(host.module, nullptr);
    } catch (...) {
        if (!passRefusesTheFunction(true)) finding("the pass in taint mode failed: " + activeExceptionText());
        checkBuilt(host, "after taint mode refused the function", false);
        printBuilt(host, "after taint mode refused the function");
        return;
    }
    checkBuilt(host, "after taint mode", true);
    std::vector<std::pair<CG::Fcn*, TaggedTypes>> tagged;
    for (CG::Fcn* f : functionsOf(host.module)) tagged.emplace_back(f, taggedTypes(f));
    gWhere = "propagating sizes over the functions built";
    try {
        KIVCG::KIVPropagateSizes(host.module, nullptr);
    } catch (...) {
        std::string text, file;
        unsigned line = 0;
        if (failedPlainRefusal(file, text)) {
            activeExceptionText();
            if (!taintModeAgainRefuses(file, text))
                finding("the pass failed after taint mode at a plain check that taint mode, run again, does not "
                        "stop at: " +
                        text);
        } else if (failedCheckedCondition(text, line)) {
            activeExceptionText();
            if (!taintModeAgainTagsAnew(text, line))
                finding(
                    "the pass after taint mode failed a checked condition that taint mode, run again, tags "
                    "on no node it had not tagged: " +
                    text + " (line " + std::to_string(line) + ")");
        } else if (!passRefusesTheFunction(false)) {
            finding("the pass failed after taint mode: " + activeExceptionText());
        }
        checkBuilt(host, "after the pass refused the function", false);
        printBuilt(host, "after the pass refused the function");
        return;
    }
    checkBuilt(host, "after the pass", false);
    for (auto const& t : tagged) {
        std::string const fault = taggedTypesFault(t.first, t.second);
        if (!fault.empty())
            finding(std::string("after the pass: the function '") + cg_string_toascii(t.first->name()) + "': " + fault);
    }
    printBuilt(host, "after the pass");
}

}  // namespace

void runProgram(uint8_t const* data, std::size_t size, bool trace) {
    gProgram = data;
    gProgramSize = size;
    runConstruction(data, size, trace, propagateBuilt);
    gProgram = nullptr;
    gProgramSize = 0;
}

namespace {

// Runs the program inside a host construction, then, when the
// construction succeeded, then over the host.
void runConstruction(uint8_t const* data, std::size_t size, bool trace, std::function<void(Host&)> const& then) {
    Decoder decoder(data, size);
    Flags const flags = decoder.flags();
    gWhere = "setting up";
    if (KIV::Ublk_CodeCtor_Impl::getActiveCodeCtor() || KIV::Ublk_CodeCtor_Impl::getRootCodeCtor() ||
        KIV::Ublk_CodeCtor_Impl::getActiveContext())
        finding("a process-wide pointer is set before the construction");
    {
        Host host;
        FuzzHostCodeCtor cc(host.facadeF, flags.recursive);
        Machine m(host, cc, flags, trace);
        if (trace) std::fprintf(stderr, "%s\n", formatFlags(flags).c_str());
        bool constructed = false;
        {
            // the host's own setting around the construction
            std::unique_ptr<KIV::ContextActivator> context;
            std::unique_ptr<KIV::RootCodeCtorSetter> root;
            if (!flags.noContext) context.reset(new KIV::ContextActivator(&host.context));
            if (flags.hostIsRoot) root.reset(new KIV::RootCodeCtorSetter(&cc));

            bool leftOpen = false;
            auto callback = [&]() -> int {
                Insn in;
                std::size_t index = 0;
                while (decoder.next(in)) {
                    gWhere = std::to_string(index++) + ": " + formatInsn(in, flags);
                    if (trace) std::fprintf(stderr, "%s\n", gWhere.c_str()), std::fflush(stderr);
                    Args a{&m, in.op, {}, false};
                    std::memcpy(a.b, in.b, sizeof a.b);
                    m.setDest(in.dest);
                    in.op->run(m, a);
                }
                gWhere = "end of the program";
                m.closeAllFragments();
                leftOpen = m.hostDepth() != 1;
                switch (flags.ending) {
                    case 1: Ublk_setLastError_c("the block gives up"); return 0;
                    case 2: Ublk_setLastError_c(nullptr); return 0;
                    default: return 1;
                }
            };
            char const* expected = flags.ending == 1   ? "the block gives up"
                                   : flags.ending == 2 ? ""
                                   : nullptr;
            try {
                cc.constructFcn(host.f, callback);
                if (expected) finding("a callback that returned 0 did not fail the construction");
                if (leftOpen) finding("a callback that left structures open did not fail the construction");
                constructed = true;
            } catch (std::exception const& e) {
                if (!expected && !leftOpen)
                    finding(std::string("a construction failed though its callback succeeded: ") + e.what());
                if (expected && std::strcmp(e.what(), expected) != 0)
                    finding(std::string("a failing callback's text was not carried out: ") + e.what());
                if (!expected && std::strcmp(e.what(), "One or more control structures has not been properly "
                                                       "terminated.") != 0)
                    finding(std::string("structures left open failed with another text: ") + e.what());
                if (expected && Ublk_getLastError()) finding("the last error was not cleared by a failing callback");
            } catch (...) {
                finding("the construction raised something that is not a standard exception");
            }
            gWhere = "after the construction";
            if (cc.numControlStructures() != 0) finding("structures are left on the host code constructor");
            if (KIV::Ublk_CodeCtor_Impl::getActiveCodeCtor() != nullptr)
                finding("the active code constructor was not restored after the construction");
        }
        m.dropAll();
        if (constructed) then(host);
    }
    gWhere = "after the host";
    if (KIV::Ublk_CodeCtor_Impl::getActiveCodeCtor() || KIV::Ublk_CodeCtor_Impl::getRootCodeCtor() ||
        KIV::Ublk_CodeCtor_Impl::getActiveContext())
        finding("a process-wide pointer is left set after the construction");
    Ublk_setLastError_c(nullptr);
}

}  // namespace

// ------------------------------------------------------------------ text form

char const* programHeader() { return kMagic; }

bool isProgramText(uint8_t const* data, std::size_t size) {
    std::size_t n = sizeof kMagic - 1;
    return size >= n && std::memcmp(data, kMagic, n) == 0;
}

std::string listProgram(uint8_t const* data, std::size_t size) {
    Decoder decoder(data, size);
    Flags const flags = decoder.flags();
    std::string out = std::string(kMagic) + "\n" + formatFlags(flags) + "\n";
    Insn in;
    while (decoder.next(in)) out += formatInsn(in, flags) + "\n";
    return out;
}

namespace {

// Splits a line into words; a quoted text is one word, escapes kept.
std::vector<std::string> words(std::string const& line) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::size_t start = i;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ') ++i;
        }
        w.push_back(line.substr(start, i - start));
    }
    return w;
}

}  // namespace

bool assembleProgram(std::string const& text, std::vector<uint8_t>& out, std::string& error) {
    std::map<std::string, std::size_t> codes;
    std::vector<Op const*> const& ops = allOps();
    for (std::size_t i = 0; i < ops.size(); ++i) codes.emplace(ops[i]->name, i);
    out.assign(1, 0);
    Flags flags;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::size_t arrow = line.find("  -> ");
        if (arrow != std::string::npos) line.erase(arrow);
        std::vector<std::string> w = words(line);
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "flags") {
            for (std::size_t k = 1; k < w.size(); ++k) {
                if (w[k] == "careless") flags.careless = true;
                else if (w[k] == "host-root") flags.hostIsRoot = true;
                else if (w[k] == "no-context") flags.noContext = true;
                else if (w[k] == "recursive") flags.recursive = true;
                else if (w[k] == "callback=ok") flags.ending = 0;
                else if (w[k] == "callback=fail") flags.ending = 1;
                else if (w[k] == "callback=fail-silent") flags.ending = 2;
                else {
                    error = "line " + std::to_string(number) + ": unknown flag " + w[k];
                    return false;
                }
            }
            out[0] = byteOf(flags);
            continue;
        }
        auto it = codes.find(w[0]);
        if (it == codes.end()) {
            error = "line " + std::to_string(number) + ": unknown entry " + w[0];
            return false;
        }
        Op const* op = ops[it->second];
        out.push_back(uint8_t(it->second & 0xff));
        if (opcodeBytes() == 2) out.push_back(uint8_t(it->second >> 8));
        std::size_t n = std::strlen(op->sig);
        if (w.size() != n + 1) {
            error = "line " + std::to_string(number) + ": " + op->name + " takes " + std::to_string(n) + " operands";
            return false;
        }
        for (std::size_t k = 0; k < n; ++k) {
            int found = -1;
            for (int b = 0; b < 256 && found < 0; ++b)
                if (formatOperand(op->sig[k], uint8_t(b), flags) == w[k + 1]) found = b;
            if (found < 0) {
                error = "line " + std::to_string(number) + ": operand " + w[k + 1] + " cannot be written";
                return false;
            }
            out.push_back(uint8_t(found));
        }
    }
    return true;
}

std::string describeOpcodes() {
    std::string s;
    for (Group const& g : kGroups)
        for (std::size_t i = 0; i < g.count; ++i) s += std::string(g.name) + "\t" + g.ops[i].name + "\t" + g.ops[i].sig + "\n";
    return s;
}

}  // namespace ublkfuzz
