// The type builder over a small host table: builtin, predefined,
// fixed-point, alias, structure, enumeration and unknown entries, with the
// registered types and the cache recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivcg/kivcg_type_builder.hpp"
#include "platform/bv_symbolic.hpp"
#include "platform/cg_except.hpp"

namespace {

using KIVCG::KIVCGTypeBuilder;

// Decides which one of the table's is...Type questions is answered with yes. For Unknown they all
// answer no, which sends the builder down its path for types it can't describe.
enum class Kind { Builtin, Predefined, Fixpt, Alias, Struct, Enum, Unknown };

// A structure member as the host table describes it. Empty dims mean a scalar, and variable holds
// for the dimensions together, not for one of them: {10, 1} with it set gives double[<=10x<=1].
struct Element {
    std::string name;
    int typeId;
    std::vector<int> dims;
    bool variable = false;
    bool complex = false;
    // Bytes of padding that follow the member. They become a member of their own only in a table
    // made with padding switched on.
    int padding = 0;
    int symbolicEntry = -1;  // an entry of the table's symbolic dimensions
};

struct Enumerator {
    std::string name;
    int value;
};

// One record serves every kind of entry; the fields that a kind doesn't use keep their defaults.
// The constructor takes only kind and name, and the helper functions below fill in the rest.
struct Entry {
    Entry(Kind k, std::string n) : kind(k), name(std::move(n)) {}
    Kind kind;
    std::string name;
    int aliasOf = -1;
    // A negative value means the entry stands for itself. getResolvedTypeId otherwise sends the
    // builder on to this id, under which the type is then built and cached.
    int resolvesTo = -1;
    fxpDataTypeProp prop{};
    std::vector<Element> elements;
    CG::Type* storage = nullptr;
    std::vector<Enumerator> enumerators;
    int defaultElement = 0;
    bool addPrefix = false;
    bool cEnum = false;
};

// Host ids of the standard table.
enum : int {
    // These numbers are positions in the table, so they must follow the order in which the
    // TestTable constructor adds its entries: nine builtin types at 0 to 8, then six predefined
    // ones at 9 to 14. Adding or moving a name there shifts the ids here.
    kDouble = 0,
    kInt8 = 2,
    kUInt8 = 3,
    kInt32 = 6,
    kBoolean = 8,
    kEvent = 9,
    kIntT = 10,
    kPointerT = 11,
    kTrigger = 12,
    kTimerPair = 13,
    kHandle = 14,
    // The number of standard entries, hence the first id that is not in a fresh table and the id
    // that the first add() of a test returns.
    kStandardSize = 15
};

Entry builtin(char const* name) { return Entry{Kind::Builtin, name}; }
Entry predefined(char const* name) { return Entry{Kind::Predefined, name}; }

Entry alias(char const* name, int of) {
    Entry e{Kind::Alias, name};
    e.aliasOf = of;
    return e;
}

Entry fixpt(char const* name, fxpDataTypeProp const& p) {
    Entry e{Kind::Fixpt, name};
    e.prop = p;
    return e;
}

Entry structure(char const* name, std::vector<Element> elements) {
    Entry e{Kind::Struct, name};
    e.elements = std::move(elements);
    return e;
}

Element element(char const* name, int typeId, std::vector<int> dims = {}, bool variable = false) {
    // Only the first three fields are given; the others take the defaults written in Element, so
    // the member is not complex, has no padding and no symbolic dimensions.
    Element e{name, typeId, std::move(dims)};
    e.variable = variable;
    return e;
}

Element padded(char const* name, int typeId, int padding) {
    Element e{name, typeId, {}};
    e.padding = padding;
    return e;
}

// Plays the host: it answers the builder's questions from a vector of entries and records what the
// builder reports back, namely the registered types and the traffic with the cache. Settings such
// as unsizedUnknown are public so that a test can change them between requests.
class TestTable : public KIVCGTypeBuilder {
public:
    // The three switches choose the mode. With all of them off the table is in what the tests call
    // normal mode, the one in which the cache is used.
    TestTable(CG_Ctx* ctx, CG::Scope* scope, bool flat = false, bool padding = false, bool container = false)
        : KIVCGTypeBuilder(ctx, flat, padding, container, scope) {
        for (char const* n : {"double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32", "boolean"})
            add(builtin(n));
        for (char const* n : {"event_T", "int_T", "pointer_T", "trigger_T", "timer_pair_T", "handle_T"})
            add(predefined(n));
    }

    // The id of an entry is its index, so entries are only appended. Adding one may move the
    // vector's storage, which ends the life of references and pointers obtained from entry()
    // earlier.
    int add(Entry e) {
        fEntries.push_back(std::move(e));
        return static_cast<int>(fEntries.size()) - 1;
    }
    // at() throws std::out_of_range for a bad id, so a request that the builder should have
    // refused shows up as an exception that failureOf does not catch.
    Entry& entry(int id) { return fEntries.at(static_cast<std::size_t>(id)); }

    // Compares pointers, so it counts reports of this very type object and not of types that
    // merely look alike.
    int timesRegistered(CG::Type* t) const {
        return static_cast<int>(std::count(registered.begin(), registered.end(), t));
    }

    // Keeps the reports in order and with repetitions. Tests compare it as a whole to see that a
    // base type is reported before the type built on it.
    std::vector<CG::Type*> registered;
    std::map<int, CG::Type*> cache;
    BVTypeSys::SymbolicDimsTable const* symbolicDims = nullptr;
    // Counts requests, whether they find something or not, so 0 proves that the builder did not
    // consult the cache.
    int cacheReads = 0;
    int cacheWrites = 0;
    bool unsizedUnknown = true;
    // Read through getDataTypeSize, and needed only when unsizedUnknown is false. The default of
    // -1 is a size the builder refuses.
    int unknownSize = -1;

    std::string getDataTypeName(int id) override { return entry(id).name; }
    int getNumberOfBVTypesInTable() override { return static_cast<int>(fEntries.size()); }
    int getResolvedTypeId(int id) override { return entry(id).resolvesTo >= 0 ? entry(id).resolvesTo : id; }
    int getAliasedTypeId(int id) override { return entry(id).aliasOf; }
    CG::Type* getCachedCGType(int id) override {
        ++cacheReads;
        auto it = cache.find(id);
        // Null tells the builder that nothing is cached and the type has to be built.
        return it == cache.end() ? nullptr : it->second;
    }
    void setCachedCGType(int id, CG::Type* t) override {
        ++cacheWrites;
        cache[id] = t;
    }
    void registerCGType(CG::Type* t) override { registered.push_back(t); }
    int getNumStructElements(int id) override { return static_cast<int>(entry(id).elements.size()); }
    std::string getStructElementName(int id, int i) override { return elem(id, i).name; }
    int getStructElementTypeId(int id, int i) override { return elem(id, i).typeId; }
    bool getStructElementIsComplex(int id, int i) override { return elem(id, i).complex; }
    bool getStructElementIsVariable(int id, int i) override { return elem(id, i).variable; }
    int getStructElementNumDims(int id, int i) override { return static_cast<int>(elem(id, i).dims.size()); }
    // For a scalar member the vector is empty, so the pointer must not be read;
    // getStructElementNumDims returns 0 for it.
    int const* getStructElementDims(int id, int i) override { return elem(id, i).dims.data(); }
    bool getStructElementHasSymbolicDims(int id, int i) override { return elem(id, i).symbolicEntry >= 0; }
    KIVCG::KIVCGSymbolicDims getStructElementSymbolicDims(int id, int i) override {
        // A test that gives an element a symbolic entry has to set symbolicDims first. The
        // exception is not an AssertionFailure, so failureOf lets it through and the test fails
        // visibly.
        if (!symbolicDims) throw std::logic_error("the test table has no symbolic dimensions");
        return KIVCG::KIVCGSymbolicDims(*symbolicDims, elem(id, i).symbolicEntry, elem(id, i).variable);
    }
    int getStructElementPaddingBytes(int id, int i) override { return elem(id, i).padding; }
    // The pointer leads into the entry itself and stays good only until the next add().
    fxpDataTypeProp const* getFixptDataTypeProp(int id) override { return &entry(id).prop; }
    bool isBuiltInType(int id) override { return entry(id).kind == Kind::Builtin; }
    bool isPredefinedType(int id) override { return entry(id).kind == Kind::Predefined; }
    bool isFixptType(int id) override { return entry(id).kind == Kind::Fixpt; }
    bool isStructType(int id) override { return entry(id).kind == Kind::Struct; }
    bool isAliasType(int id) override { return entry(id).kind == Kind::Alias; }
    bool isEnumType(int id) override { return entry(id).kind == Kind::Enum; }
    CG::Type* getEnumStorageType(int id) override { return entry(id).storage; }
    int getNumEnumElements(int id) override { return static_cast<int>(entry(id).enumerators.size()); }
    std::string getEnumElementName(int id, int i) override { return enumerator(id, i).name; }
    int getEnumElementValue(int id, int i) override { return enumerator(id, i).value; }
    int getEnumDefaultElement(int id) override { return entry(id).defaultElement; }
    bool getEnumAddPrefix(int id) override { return entry(id).addPrefix; }
    bool isCEnumType(int id) override { return entry(id).cEnum; }

private:
    // Private overrides are still reached, because the builder calls them through its own virtual
    // declaration; a test steers them through the two public fields.
    bool createUnsizedUnknownType() override { return unsizedUnknown; }
    int getDataTypeSize(int) override { return unknownSize; }

    Element const& elem(int id, int i) { return entry(id).elements.at(static_cast<std::size_t>(i)); }
    Enumerator const& enumerator(int id, int i) { return entry(id).enumerators.at(static_cast<std::size_t>(i)); }

    std::vector<Entry> fEntries;
};

// A context of its own, for cases that must not share uniqued types.
class Context {
public:
    // fScope is made from fCtx, so fCtx has to be initialised first. The order of the declarations
    // at the end of the class ensures that, not the order in this list.
    Context() : fCtx(cg_ctx_create()), fScope(fCtx->createScope(fCtx->defaultScope())) {}
    ~Context() { cg_ctx_destroy(fCtx); }
    // Copying is ruled out because a copy would destroy the same context a second time.
    Context(Context const&) = delete;
    Context& operator=(Context const&) = delete;
    CG_Ctx* ctx() const { return fCtx; }
    CG::Scope* scope() const { return fScope; }

private:
    CG_Ctx* fCtx;
    CG::Scope* fScope;
};

// Sets the feature value for the life of the object and puts the old one back in the destructor.
// The feature is shared by the whole program, so without the restoring step one test would decide
// the outcome of later ones.
class FlagValue {
public:
    explicit FlagValue(int v) : fOld(BVFEAT_ControlStorageTypeForEnums->value()) {
        BVFEAT_ControlStorageTypeForEnums->setValue(v);
    }
    ~FlagValue() { BVFEAT_ControlStorageTypeForEnums->setValue(fOld); }
    FlagValue(FlagValue const&) = delete;
    FlagValue& operator=(FlagValue const&) = delete;

private:
    int fOld;
};

// The message of the internal check that f fails, checking its source name.
template <class F>
std::string failureOf(F f) {
    // Only the library's own check failures are caught; another exception passes through and fails
    // the test. The source name is checked here once for all callers, and the text returned at the
    // end makes a missing failure readable in the comparison.
    try {
        f();
    } catch (CG::AssertionFailure const& e) {
        EXPECT_EQ(e.file(), "utils\\kivcg_type") << e.what();
        return e.what();
    }
    return "<no failure>";
}

// A missing name turns into a visible text, so comparing it with an expected name fails cleanly
// and does not read through a null pointer.
std::string text(CG::String const* s) { return s ? s->text() : "<null>"; }

class TypeBuilderTest : public ::testing::Test {
protected:
    // Declared before ctx and scope, which are read from it. Each test gets a new fixture and with
    // it a new context, so types made in one test are not found again in another.
    Context c;
    CG_Ctx* ctx = c.ctx();
    CG::Scope* scope = c.scope();
};

// ---------------------------------------------------------------- builtin and predefined

TEST_F(TypeBuilderTest, BuiltinIdsInEachMode) {
    struct Row {
        int id;
        int irId;
        int containerSigned;  // -1: no container type
        int containerBits;
    };
    // The columns read: id 2 is int8, IR type 4, and its container is 8 bits signed.
    // Floating-point types and boolean carry -1 because they have no integer container, and in
    // container mode they stay the builtin type.
    Row const rows[] = {{0, 3, -1, 0}, {1, 2, -1, 0}, {2, 4, 1, 8},   {3, 8, 0, 8},  {4, 5, 1, 16},
                        {5, 9, 0, 16}, {6, 6, 1, 32}, {7, 10, 0, 32}, {8, 12, -1, 0}};
    TestTable normal(ctx, scope);
    TestTable flat(ctx, scope, true);
    TestTable padding(ctx, scope, false, true, true);  // container sizes need flat types
    TestTable container(ctx, scope, true, false, true);
    for (Row const& r : rows) {
        SCOPED_TRACE(r.id);
        // The static member and the free function are two ways to the same mapping and must agree
        // on every builtin id.
        EXPECT_EQ(KIVCGTypeBuilder::getCGTypeEnumFromBVBuiltInType(r.id), r.irId);
        EXPECT_EQ(KIVCG::getCGBaseTypeFromBVBuiltInType(r.id), r.irId);
        CG::Type* builtin = cg_ctx_type(ctx, r.irId);
        EXPECT_EQ(normal.getCGTypeFromBVType(r.id, false), builtin);
        EXPECT_EQ(flat.getCGTypeFromBVType(r.id, false), builtin);
        EXPECT_EQ(padding.getCGTypeFromBVType(r.id, false), builtin);
        CG::Type* expected =
            r.containerSigned < 0 ? builtin : cg_type_numeric_container_type(ctx, r.containerSigned, r.containerBits);
        EXPECT_EQ(container.getCGTypeFromBVType(r.id, false), expected);
        // Asking for the builtin type directly skips the container step even in a table that uses
        // container sizes; only getCGTypeFromBVType applies it.
        EXPECT_EQ(container.getCGTypeFromBVBuiltInType(r.id), builtin);
    }
    EXPECT_TRUE(container.useContainerSize());
    EXPECT_FALSE(padding.useContainerSize());
    // Makes sure the loop above had something to tell apart: for int32 the container type and the
    // builtin type are different objects.
    EXPECT_NE(container.getCGTypeFromBVType(kInt32, false), cg_ctx_type(ctx, 6));

    // The builtin ids are 0 to 8, so 9 is the first one above them and -1 the first one below.
    for (int id : {9, -1, 22})
        EXPECT_EQ(failureOf([&] { KIVCGTypeBuilder::getCGTypeEnumFromBVBuiltInType(id); }),
                  "Unhandled bvType = " + std::to_string(id) + " passed in");
    // Id 9 exists in the table, but as a predefined type, so the builtin lookup refuses it all the
    // same.
    EXPECT_EQ(failureOf([&] { normal.getCGTypeFromBVBuiltInType(kEvent); }), "Unhandled bvType = 9 passed in");
}

TEST_F(TypeBuilderTest, PredefinedIds) {
    TestTable t(ctx, scope);
    for (int id : {kEvent, kTrigger, kHandle}) {
        CG::UnknownType* u = CG::UnknownType::cast(t.getCGTypeFromBVType(id, false));
        ASSERT_NE(u, nullptr) << id;
        EXPECT_EQ(text(u->declaredName()), t.getDataTypeName(id));
        // Predefined names become unknown types that carry the name but no custom id. That sets
        // them apart from the table's unknown entries, for which isCustom is true.
        EXPECT_FALSE(u->isCustom());
        EXPECT_EQ(u->scope(), scope);
    }

    CG::RenamedType* intT = CG::RenamedType::cast(t.getCGTypeFromBVType(kIntT, false));
    ASSERT_NE(intT, nullptr);
    EXPECT_EQ(text(intT->declaredName()), "int_T");
    // int_T follows the target's int and is not tied to a fixed width.
    EXPECT_EQ(intT->renamed(), CG::TypeFactory(ctx).targetIntType());
    EXPECT_EQ(intT->scope(), scope);

    CG::PointerType* ptr = CG::PointerType::cast(t.getCGTypeFromBVType(kPointerT, false));
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(ptr->base(), cg_ctx_type(ctx, 1));
    // The table's name pointer_T is not carried over. The result is the same uniqued object as a
    // pointer made directly over that base type, which the last comparison of this group confirms.
    EXPECT_EQ(ptr->declaredName(), nullptr);
    // an unnamed pointer belongs where its target does, not to the table's scope
    EXPECT_EQ(ptr->scope(), ctx->defaultScope());
    EXPECT_EQ(ptr, cg_type_pointer_create(ctx, nullptr, nullptr, cg_ctx_type(ctx, 1)));

    CG::MatrixType* pair = CG::MatrixType::cast(t.getCGTypeFromBVType(kTimerPair, false));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(text(pair->declaredName()), "timer_pair_T");
    // IR type 10 is uint32, id 7 in the builtin rows above, so the pair is a named column of two
    // unsigned 32-bit integers.
    EXPECT_EQ(pair->base(), cg_ctx_type(ctx, 10));
    ASSERT_EQ(pair->numDimensions(), 1u);
    EXPECT_EQ(pair->dimension(0), CG::Size64(2));
    EXPECT_TRUE(pair->isColumnMajor());
    EXPECT_EQ(pair->scope(), scope);

    // a table without a scope of its own makes them in the context's
    TestTable unscoped(ctx, nullptr);
    EXPECT_EQ(unscoped.getTypeScope(), ctx->defaultScope());
    EXPECT_EQ(unscoped.getCGTypeFromBVType(kEvent, false)->scope(), ctx->defaultScope());
}

// ---------------------------------------------------------------- fixed point

TEST_F(TypeBuilderTest, FixedPointEntries) {
    fxpDataTypeProp const sfix16{FXP_DT_FIXED, 1, 16, -4, 1.0, 0.0};
    fxpDataTypeProp const ufix5{FXP_DT_FIXED, 0, 5, 2, 1.0, 0.0};
    // A fixed-point entry whose record says double is no fixed-point type at all: it gives the
    // builtin double, IR type 3, in both modes.
    fxpDataTypeProp const flt{FXP_DT_DOUBLE, 1, 64, 0, 1.0, 0.0};
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        TestTable t(ctx, scope, flat);
        int a = t.add(fixpt("sfix16_En4", sfix16));
        int b = t.add(fixpt("ufix5_E2", ufix5));
        int d = t.add(fixpt("flt", flt));
        CG::Type* ta = t.getCGTypeFromBVType(a, false);
        CG::Type* tb = t.getCGTypeFromBVType(b, false);
        EXPECT_EQ(t.getCGTypeFromBVType(d, false), cg_ctx_type(ctx, 3));
        if (flat) {
            EXPECT_EQ(ta, cg_type_numeric_container_type(ctx, 1, 16));
            // Five bits are rounded up to the next container, 8 bits, and the sign is kept. The
            // exponent 2 has no place in an integer type, so in flat mode it no longer appears in
            // the type.
            EXPECT_EQ(tb, cg_type_numeric_container_type(ctx, 0, 8));
            continue;
        }
        CG::FixptType* fa = CG::FixptType::cast(ta);
        ASSERT_NE(fa, nullptr);
        EXPECT_EQ(text(fa->declaredName()), "sfix16_En4");
        EXPECT_EQ(fa->prop().wordLength, 16);
        EXPECT_EQ(fa->prop().fixedExponent, -4);
        EXPECT_EQ(fa->prop().isSigned, 1);
        // fixed-point types live in the context's scope, not the table's
        EXPECT_EQ(fa->scope(), ctx->defaultScope());
        CG::FixptType* fb = CG::FixptType::cast(tb);
        ASSERT_NE(fb, nullptr);
        // Outside flat mode the length stays at 5 bits; nothing is rounded up to a container.
        EXPECT_EQ(fb->prop().wordLength, 5);
        EXPECT_EQ(fb->prop().isSigned, 0);
    }

    // the base operation itself, with and without a name
    TestTable t(ctx, scope);
    // A null name is accepted here and leaves the type without a declared name, while
    // getCGTypeFromBVType passes the entry's name.
    CG::FixptType* unnamed = CG::FixptType::cast(t.getCGTypeFromFixptDtProp(&sfix16, nullptr));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->declaredName(), nullptr);
}

// ---------------------------------------------------------------- aliases and complex types

TEST_F(TypeBuilderTest, AliasesAndTheirComplexForms) {
    TestTable t(ctx, scope);
    int myDouble = t.add(alias("MyDouble", kDouble));
    CG::RenamedType* r = CG::RenamedType::cast(t.getCGTypeFromBVType(myDouble, false));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text(r->declaredName()), "MyDouble");
    EXPECT_EQ(r->renamed(), cg_ctx_type(ctx, 3));
    EXPECT_EQ(r->scope(), scope);
    // The target of the alias is built on the way and reported too, each of the two types once.
    EXPECT_EQ(t.timesRegistered(r), 1);
    EXPECT_EQ(t.timesRegistered(cg_ctx_type(ctx, 3)), 1);

    // complex in normal mode: the complex type over the alias, in the alias's scope, not renamed again
    CG::ComplexType* c = CG::ComplexType::cast(t.getCGTypeFromBVType(myDouble, true));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->base(), r);
    EXPECT_EQ(c->declaredName(), nullptr);
    EXPECT_EQ(c->scope(), scope);
    EXPECT_EQ(t.timesRegistered(c), 1);

    // flat: the lowered complex form renamed as cMyDouble
    TestTable flat(ctx, scope, true);
    int flatDouble = flat.add(alias("MyDouble", kDouble));
    CG::RenamedType* fc = CG::RenamedType::cast(flat.getCGTypeFromBVType(flatDouble, true));
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(text(fc->declaredName()), "cMyDouble");
    EXPECT_EQ(fc->scope(), scope);
    CG::Type* lowered = fc->renamed();
    EXPECT_TRUE(cg_type_is_complex_lo(lowered));
    // The lowered form is made over the alias, not over the plain double, and it is r again
    // although another table asked: both tables share one context and one scope, where equal types
    // are one object.
    EXPECT_EQ(cg_type_complex_base_lo(lowered), r);
    // The order of the reports is part of the check: the double, the alias, the lowered complex
    // type and last its renamed form, so each type comes after the one it is built on.
    std::vector<CG::Type*> expected = {cg_ctx_type(ctx, 3), r, lowered, fc};
    EXPECT_EQ(flat.registered, expected);
}

TEST_F(TypeBuilderTest, ComplexBuiltinsAreNeverCached) {
    CG::Type* int8 = cg_ctx_type(ctx, 4);

    TestTable t(ctx, scope);
    CG::ComplexType* c = CG::ComplexType::cast(t.getCGTypeFromBVType(kInt8, true));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->base(), int8);
    // The complex form has the same id as its base. Caching it under that id would make a later
    // request for plain int8 return the complex type.
    std::map<int, CG::Type*> onlyTheBase = {{kInt8, int8}};
    EXPECT_EQ(t.cache, onlyTheBase);
    EXPECT_EQ((std::vector<CG::Type*>{int8, c}), t.registered);
    // a second request finds the base in the cache and makes the complex type again
    EXPECT_EQ(t.getCGTypeFromBVType(kInt8, true), c);
    // int8 is answered from the cache and not reported again, while the complex type is made and
    // reported a second time, which leaves three entries.
    EXPECT_EQ((std::vector<CG::Type*>{int8, c, c}), t.registered);

    TestTable flat(ctx, scope, true);
    CG::Type* lo = flat.getCGTypeFromBVType(kInt8, true);
    EXPECT_TRUE(cg_type_is_complex_lo(lo));
    EXPECT_EQ(cg_type_complex_base_lo(lo), int8);
    EXPECT_TRUE(flat.cache.empty());
    EXPECT_EQ(flat.cacheReads, 0);
    // not an alias: no renamed form
    EXPECT_EQ((std::vector<CG::Type*>{int8, lo}), flat.registered);
}

// ---------------------------------------------------------------- structures

TEST_F(TypeBuilderTest, StructureMembersPaddingAndTag) {
    // The members ask for 0, 3, 1 and 0 bytes of padding, which covers none, several, a single
    // byte and an explicit zero.
    std::vector<Element> elements = {element("a", kDouble), padded("b", kInt8, 3), padded("c", kBoolean, 1),
                                     padded("d", kDouble, 0)};
    CG::Type* uint8 = cg_ctx_type(ctx, 8);

    TestTable normal(ctx, scope);
    int bus = normal.add(structure("Bus", elements));
    CG::StructType* s = CG::StructType::cast(normal.getCGTypeFromBVType(bus, false));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text(s->declaredName()), "Bus");
    EXPECT_EQ(text(s->tag()), "Bus_tag");
    EXPECT_EQ(s->scope(), scope);
    // Without padding mode the padding bytes are ignored, so the four members come out one to one.
    ASSERT_EQ(s->numMembers(), 4u);
    char const* names[] = {"a", "b", "c", "d"};
    int ids[] = {kDouble, kInt8, kBoolean, kDouble};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(text(s->member(i).name), names[i]);
        EXPECT_EQ(s->member(i).type, normal.getCGTypeFromBVType(ids[i], false));
        EXPECT_FALSE(s->member(i).padding);
    }

    TestTable withPadding(ctx, scope, false, true);
    int pbus = withPadding.add(structure("Bus", elements));
    CG::StructType* p = CG::StructType::cast(withPadding.getCGTypeFromBVType(pbus, false));
    ASSERT_NE(p, nullptr);
    // Both structures have the same name, tag and scope, but different members, so uniquing must
    // keep them apart.
    EXPECT_NE(p, s);
    EXPECT_EQ(text(p->tag()), "Bus_tag");
    std::vector<std::string> memberNames;
    for (unsigned i = 0; i < p->numMembers(); ++i) memberNames.push_back(text(p->member(i).name));
    // The padding counter goes up only when a padding member is made, so the numbers are 0 and 1
    // although they follow the second and third member. Nothing is put after a and d, whose
    // padding is 0.
    EXPECT_EQ(memberNames, (std::vector<std::string>{"a", "b", "bv_padding0", "c", "bv_padding1", "d"}));
    // The two padding members shift the positions: a 0, b 1, first padding 2, c 3, second padding
    // 4, d 5.
    CG::StructMember const& pad0 = p->member(2);
    CG::StructMember const& pad1 = p->member(4);
    EXPECT_TRUE(pad0.padding);
    EXPECT_TRUE(pad1.padding);
    EXPECT_FALSE(p->member(3).padding);
    EXPECT_EQ(pad0.type->toString(), "uint8[3]");
    EXPECT_EQ(pad1.type, uint8);  // one byte is a plain uint8
    // every member type and the structure are reported; padding is never cached
    for (unsigned i = 0; i < p->numMembers(); ++i) EXPECT_GE(withPadding.timesRegistered(p->member(i).type), 1) << i;
    EXPECT_EQ(withPadding.timesRegistered(p), 1);
    EXPECT_EQ(withPadding.cacheReads + withPadding.cacheWrites, 0);
}

TEST_F(TypeBuilderTest, StructureElementDimensions) {
    struct Row {
        int typeId;
        bool complex;
        std::vector<int> dims;
        bool variable;
        // Asks to keep dimensions of size 1. {1, 1} gives double[1x1] with it and plain double
        // without, but a lone {1} that is not variable becomes a scalar even so.
        bool keepDims;
        // Flat mode folds the dimensions into one: {2, 3} gives double[6], and the variable {10,
        // 1} gives double[10] with its upper bound as a fixed size. A 0 among the sizes makes the
        // result double[0] in either mode.
        bool flat;
        char const* expected;
    };
    Row const rows[] = {
        {kDouble, false, {2, 3}, false, false, false, "double[2x3]"},
        {kDouble, false, {2, 3}, false, false, true, "double[6]"},
        {kDouble, false, {1, 1}, false, false, false, "double"},
        {kDouble, false, {1, 1}, false, true, false, "double[1x1]"},
        {kDouble, false, {1}, false, true, false, "double"},
        {kDouble, false, {-1, 3}, false, false, false, "double[?x3]"},
        {kDouble, false, {10, 1}, true, false, false, "double[<=10x<=1]"},
        {kDouble, false, {10, 1}, true, false, true, "double[10]"},
        {kDouble, false, {1}, true, false, false, "double[<=1]"},
        {kDouble, false, {1}, true, false, true, "double"},
        {kDouble, false, {3, 0}, true, false, false, "double[0]"},
        {kDouble, false, {3, 0}, false, true, true, "double[0]"},
        {kInt8, true, {2}, false, false, false, "complex<int8>[2]"},
        {kInt8, true, {2}, false, false, true, "lowered_complex<int8>[2]"},
        {kInt8, true, {}, false, false, false, "complex<int8>"},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.expected);
        // A new table for each row starts with an empty list of reports, so the counts below
        // belong to this row alone.
        TestTable t(ctx, scope, r.flat);
        Element e = element("e", r.typeId, r.dims, r.variable);
        e.complex = r.complex;
        int id = t.add(structure("S", {e}));
        CG::Type* et = t.getStructElementCGType(id, 0, r.keepDims);
        ASSERT_NE(et, nullptr);
        EXPECT_EQ(et->toString(), r.expected);
        EXPECT_GE(t.timesRegistered(et), 1);
        // The cast gives null for a type that is not a matrix, which is how the rows that end in a
        // scalar or a plain complex type skip these checks.
        if (CG::MatrixType* m = CG::MatrixType::cast(et)) {
            EXPECT_TRUE(m->isColumnMajor());
            EXPECT_EQ(m->declaredName(), nullptr);
            // the element type under the matrix is reported too
            EXPECT_GE(t.timesRegistered(m->base()), 1);
        }
    }
}

TEST_F(TypeBuilderTest, StructureOfStructuresAndElementFailures) {
    TestTable t(ctx, scope);
    int inner = t.add(structure("Inner", {element("x", kInt32)}));
    // The outer structure holds two of the inner one, so the inner type has to be built first, as
    // the base of the array member.
    int outer = t.add(structure("Outer", {element("i", inner, {2}), element("y", kBoolean)}));
    CG::StructType* o = CG::StructType::cast(t.getCGTypeFromBVType(outer, false));
    ASSERT_NE(o, nullptr);
    CG::MatrixType* i = CG::MatrixType::cast(o->member(0).type);
    ASSERT_NE(i, nullptr);
    // The array's base is the object in the cache, which shows that building the outer structure
    // also left the inner one there under its own id.
    EXPECT_EQ(i->base(), t.cache.at(inner));
    EXPECT_EQ(t.cache.at(outer), o);

    // Id 0 is in the table but is no structure, so asking for one of its members is refused.
    EXPECT_EQ(failureOf([&] { t.getStructElementCGType(kDouble, 0, false); }), "isStructType(aBVTypeId)");
    // a failing element leaves nothing cached for the structure
    int broken = t.add(structure("Broken", {element("ok", kDouble), element("bad", 99)}));
    EXPECT_EQ(failureOf([&] { t.getCGTypeFromBVType(broken, false); }), "aBVTypeId < getNumberOfBVTypesInTable()");
    EXPECT_EQ(t.cache.count(broken), 0u);
}

// ---------------------------------------------------------------- enumerations

TEST(TypeBuilderEnumTest, StorageTypeFlagCEnumsAndLowering) {
    struct Row {
        int flag;
        bool cEnum;
        bool flat;
        bool sized;     // the enumeration keeps the uint8 storage type
        bool markedC;
        bool lowered;   // flat lowering to the named storage type
    };
    // The storage type is kept only with the flag at 1 and an enumeration that is not a C one. In
    // flat mode just that case is lowered to an alias of the storage type; a C enumeration or a
    // flag of 0 still gives an enumeration.
    Row const rows[] = {
        {1, false, false, true, false, false}, {1, true, false, false, true, false},
        {0, true, false, false, false, false}, {0, false, false, false, false, false},
        {1, false, true, false, false, true},  {1, true, true, false, true, false},
        {0, false, true, false, false, false},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(::testing::Message() << "flag " << r.flag << " cEnum " << r.cEnum << " flat " << r.flat);
        // Declared first and so destroyed last. A failed ASSERT leaves the function by a return,
        // which runs the destructors, so the old flag value comes back in that case too.
        FlagValue flag(r.flag);
        Context c;  // marking a C enumeration changes the uniqued type, so each case starts afresh
        TestTable t(c.ctx(), c.scope(), r.flat);
        Entry e{Kind::Enum, "Color"};
        e.storage = cg_ctx_type(c.ctx(), 8);
        // The values 1, 2 and 4 differ from the positions 0, 1 and 2, so a builder that confused
        // the two would be noticed: BLUE must have index 2 and value 4.
        e.enumerators = {{"RED", 1}, {"GREEN", 2}, {"BLUE", 4}};
        e.defaultElement = 1;
        e.addPrefix = true;
        e.cEnum = r.cEnum;
        int id = t.add(e);

        CG::Type* ty = t.getCGTypeFromBVType(id, false);
        EXPECT_EQ(t.timesRegistered(ty), 1);
        if (r.lowered) {
            CG::RenamedType* named = CG::RenamedType::cast(ty);
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(text(named->declaredName()), "Color");
            // The lowered form is only a name for uint8 and can't hold the enumerators. They have
            // to be found in the scope by name instead, which the loop checks.
            EXPECT_EQ(named->renamed(), e.storage);
            for (char const* n : {"RED", "GREEN", "BLUE"})
                EXPECT_NE(c.scope()->lookupLocal(cg_string_create(c.ctx(), n)), nullptr) << n;
            continue;
        }
        CG::EnumType* en = CG::EnumType::cast(ty);
        ASSERT_NE(en, nullptr);
        EXPECT_EQ(text(en->declaredName()), "Color");
        EXPECT_EQ(en->scope(), c.scope());
        EXPECT_EQ(en->baseType(), r.sized ? e.storage : nullptr);
        EXPECT_EQ(en->isCEnum(), r.markedC);
        EXPECT_EQ(en->defaultElement(), 1);
        EXPECT_TRUE(en->addPrefix());
        ASSERT_EQ(en->numElements(), 3u);
        EXPECT_EQ(text(en->element(2).name()), "BLUE");
        EXPECT_EQ(en->element(2).index(), 2);
        EXPECT_EQ(en->element(2).value(), 4);
        // An enumeration that is kept holds its enumerators itself, so none of them may have been
        // put into the scope.
        EXPECT_EQ(c.scope()->lookupLocal(cg_string_create(c.ctx(), "RED")), nullptr);
    }
}

TEST_F(TypeBuilderTest, EnumerationStorageMustBeAnInteger) {
    TestTable t(ctx, scope);
    // A floating-point type and a missing type meet the same check, so null is refused there and
    // not read.
    for (CG::Type* storage : {cg_ctx_type(ctx, 3), static_cast<CG::Type*>(nullptr)}) {
        Entry e{Kind::Enum, "Bad"};
        e.storage = storage;
        e.enumerators = {{"A", 0}};
        int id = t.add(e);
        EXPECT_EQ(failureOf([&] { t.getCGTypeFromBVType(id, false); }), "CG::IntegerType::isa(aBaseType)");
    }
    // The storage type is checked before anything is reported or cached, so two failed requests
    // leave both empty.
    EXPECT_TRUE(t.registered.empty());
    EXPECT_TRUE(t.cache.empty());
}

// ---------------------------------------------------------------- unknown entries

TEST_F(TypeBuilderTest, UnknownEntries) {
    TestTable t(ctx, scope);
    int opaque = t.add(Entry{Kind::Unknown, "Opaque"});
    CG::UnknownType* u = CG::UnknownType::cast(t.getCGTypeFromBVType(opaque, false));
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(u->isCustom());
    // The id in the table doubles as the custom id, which lets the type be traced back to its
    // entry.
    EXPECT_EQ(u->customId(), opaque);
    EXPECT_EQ(text(u->declaredName()), "Opaque");
    EXPECT_EQ(u->scope(), scope);

    // a host that wants sized unknown types gets a structure of chars
    TestTable sized(ctx, scope, false, true);
    sized.unsizedUnknown = false;
    // The size in bytes becomes the length of a char array, 12 giving char[12], so the structure
    // takes up as much room as the type it stands for.
    sized.unknownSize = 12;
    int id = sized.add(Entry{Kind::Unknown, "Opaque"});
    CG::StructType* s = CG::StructType::cast(sized.getCGTypeFromBVType(id, false));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text(s->declaredName()), "Opaque");
    EXPECT_EQ(s->tag(), nullptr);
    EXPECT_EQ(s->scope(), ctx->defaultScope());  // the structure is made without a scope
    ASSERT_EQ(s->numMembers(), 1u);
    EXPECT_EQ(text(s->member(0).name), "unknownTypeSize");
    EXPECT_EQ(s->member(0).type->toString(), "char[12]");
    EXPECT_FALSE(s->member(0).padding);

    // The same id was built successfully above, yet the new size is read: this table has padding
    // switched on and does not use the cache. In normal mode the earlier structure would be
    // returned and nothing would be refused.
    for (int size : {0, -1}) {
        sized.unknownSize = size;
        EXPECT_EQ(failureOf([&] { sized.getCGTypeFromBVType(id, false); }), "0 < numEl");
    }
}

// ---------------------------------------------------------------- ids, cache and equality

TEST_F(TypeBuilderTest, IdChecksAndResolvedIds) {
    TestTable t(ctx, scope);
    EXPECT_EQ(failureOf([&] { t.getCGTypeFromBVType(-1, false); }), "aBVTypeId >= 0");
    // 15 is the first id past the table, which makes the upper limit exclusive.
    EXPECT_EQ(failureOf([&] { t.getCGTypeFromBVType(kStandardSize, false); }),
              "aBVTypeId < getNumberOfBVTypesInTable()");
    EXPECT_TRUE(t.registered.empty());

    int myDouble = t.add(alias("MyDouble", kDouble));
    Entry forward = builtin("forward");
    // The entry says builtin but points to the alias. Everything after the redirection uses the
    // alias's entry, so neither the kind nor the name of this one shows in the result.
    forward.resolvesTo = myDouble;
    int fwd = t.add(forward);
    CG::Type* r = t.getCGTypeFromBVType(fwd, false);
    EXPECT_TRUE(CG::RenamedType::isa(r));
    EXPECT_EQ(text(r->declaredName()), "MyDouble");
    // built and cached under the resolved id
    EXPECT_EQ(t.cache.count(fwd), 0u);
    EXPECT_EQ(t.cache.at(myDouble), r);
    EXPECT_EQ(t.getCGTypeFromBVType(myDouble, false), r);
}

TEST_F(TypeBuilderTest, CacheOnlyInNormalMode) {
    TestTable t(ctx, scope);
    int bus = t.add(structure("Bus", {element("a", kDouble), element("m", kInt8, {2, 2})}));
    CG::Type* first = t.getCGTypeFromBVType(bus, false);
    // Taken after the first request: a type answered from the cache is not reported again, so the
    // number must not change.
    std::size_t registrations = t.registered.size();
    EXPECT_EQ(t.cache.at(bus), first);
    EXPECT_EQ(t.getCGTypeFromBVType(bus, false), first);
    EXPECT_EQ(t.registered.size(), registrations);

    // what the host's cache answers is taken as it is
    t.cache[kDouble] = cg_ctx_type(ctx, 4);
    EXPECT_EQ(t.getCGTypeFromBVType(kDouble, false), cg_ctx_type(ctx, 4));

    for (bool flat : {false, true}) {
        // !flat switches padding on when flat is off, so the two passes test flat mode alone and
        // padding mode alone. Either one is enough to keep the builder away from the cache.
        TestTable u(ctx, scope, flat, !flat);
        int id = u.add(structure("Bus", {element("a", kDouble)}));
        CG::Type* a = u.getCGTypeFromBVType(id, false);
        std::size_t n = u.registered.size();
        EXPECT_EQ(u.getCGTypeFromBVType(id, false), a);  // uniqued, but built and reported again
        // The second request goes through the same steps and reports the same n types again.
        EXPECT_EQ(u.registered.size(), 2 * n);
        EXPECT_EQ(u.cacheReads + u.cacheWrites, 0);
    }
}

TEST_F(TypeBuilderTest, TypesEqual) {
    TestTable t(ctx, scope);
    EXPECT_TRUE(t.getBVTypesEqual(5, 5));
    // Id 18 lies outside the table and would be refused if it were looked up. Equal ids are
    // answered at once, so nothing is built, reported or read from the cache.
    EXPECT_TRUE(t.getBVTypesEqual(kStandardSize + 3, kStandardSize + 3));  // not even checked
    EXPECT_TRUE(t.registered.empty());
    EXPECT_EQ(t.cacheReads, 0);

    int a = t.add(alias("MyDouble", kDouble));
    int b = t.add(alias("OtherDouble", kDouble));
    int s = t.add(alias("MySingle", 1));
    EXPECT_FALSE(t.getBVTypesEqual(kDouble, kInt8));
    // An alias isn't equal to its own target, although two aliases of that target are equal to
    // each other outside flat mode.
    EXPECT_FALSE(t.getBVTypesEqual(kDouble, a));
    EXPECT_TRUE(t.getBVTypesEqual(a, b));  // names count only in flat mode
    EXPECT_FALSE(t.getBVTypesEqual(a, s));

    TestTable flat(ctx, scope, true);
    int fa = flat.add(alias("MyDouble", kDouble));
    int fb = flat.add(alias("OtherDouble", kDouble));
    // A second entry with the same name and target as the first: the ids differ, so the types
    // really are compared, and they count as equal.
    int fc = flat.add(alias("MyDouble", kDouble));
    EXPECT_FALSE(flat.getBVTypesEqual(fa, fb));
    EXPECT_TRUE(flat.getBVTypesEqual(fa, fc));
    // With different ids both are built, so the range check applies again.
    EXPECT_EQ(failureOf([&] { t.getBVTypesEqual(kDouble, -1); }), "aBVTypeId >= 0");
}

// ---------------------------------------------------------------- dimensions

TEST_F(TypeBuilderTest, DimensionsOfAType) {
    TestTable t(ctx, scope);
    int32_t sizes23[] = {2, 3};
    // The record holds the total width, the number of dimensions and the sizes; 6 is 2 * 3. The
    // second argument below says whether the sizes are variable, as the <= bounds of the later
    // record show.
    DimsInfo_tag record23{6, 2, sizes23, nullptr};
    KIVCG::KIVCGDimsInfoImpl m23(&record23, false);
    CG::Type* r = t.getCGTypeFromBVTypeAndDimsInfo(kDouble, m23, false, false);
    EXPECT_EQ(r->toString(), "double[2x3]");
    EXPECT_EQ((std::vector<CG::Type*>{cg_ctx_type(ctx, 3), r}), t.registered);

    // the complex type is made first, then shaped
    CG::Type* cr = t.getCGTypeFromBVTypeAndDimsInfo(kDouble, m23, true, false);
    EXPECT_EQ(cr->toString(), "complex<double>[2x3]");
    // The matrix lies over the complex type and not the other way round, and each of the two is
    // reported once.
    EXPECT_EQ(t.timesRegistered(CG::MatrixType::cast(cr)->base()), 1);
    EXPECT_EQ(t.timesRegistered(cr), 1);

    // a scalar is not reported twice
    KIVCG::KIVCGScalarDims scalar;
    // Cleared so that the next check sees this request alone. int8 has not been asked of this
    // table before, so it is built and reported, not answered from the cache.
    t.registered.clear();
    EXPECT_EQ(t.getCGTypeFromBVTypeAndDimsInfo(kInt8, scalar, false, true), cg_ctx_type(ctx, 4));
    EXPECT_EQ(t.registered, (std::vector<CG::Type*>{cg_ctx_type(ctx, 4)}));

    // a width of 0 wins over the rest of the record
    int32_t recordDims[] = {4, 5};
    DimsInfo_tag record{0, 2, recordDims, nullptr};
    KIVCG::KIVCGDimsInfoImpl empty(&record, true);
    EXPECT_EQ(t.getCGTypeFromTypeAndDimsInfo(cg_ctx_type(ctx, 3), empty, true)->toString(), "double[0]");
    // The dimensions object reads the record through its pointer, so the new width takes effect
    // without making it again. With 20 in place of 0 the sizes 4 and 5 count, as upper bounds
    // because the object was made variable.
    record.width = 20;
    EXPECT_EQ(t.getCGTypeFromTypeAndDimsInfo(cg_ctx_type(ctx, 3), empty, true)->toString(), "double[<=4x<=5]");

    KIVCG::KIVCGFlatDims seven(7);
    EXPECT_EQ(t.getCGTypeFromTypeAndDimsInfo(cg_ctx_type(ctx, 3), seven, false)->toString(), "double[7]");

    TestTable flat(ctx, scope, true);
    // Flat mode multiplies the bounds, 4 * 5 = 20, and makes a fixed size of them.
    EXPECT_EQ(flat.getCGTypeFromTypeAndDimsInfo(cg_ctx_type(ctx, 3), empty, true)->toString(), "double[20]");

    // refused rather than read: no base type, symbolic dimensions without their table
    struct NoTable : KIVCG::KIVCGDimsInfo {
        int getDimension(int) const override { return 1; }
        bool hasSymbolicDimension() const override { return true; }
    } noTable;
    EXPECT_EQ(failureOf([&] { t.getCGTypeFromTypeAndDimsInfo(nullptr, seven, false); }),
              "getCGTypeFromTypeAndDimsInfo was given a null base type.");
    EXPECT_EQ(failureOf([&] { t.getCGTypeFromTypeAndDimsInfo(cg_ctx_type(ctx, 3), noTable, false); }),
              "The dimensions are symbolic but have no table of symbolic dimensions.");
}

TEST_F(TypeBuilderTest, SymbolicDimensions) {
    BVTypeSys::SymbolicDimsTable dims;
    // A reference to the table's own expressions: what is added here can be used as a dimension of
    // dims.
    BV::SymbolicExprTable& exprs = dims.getExprTable();
    int const n = BVTypeSys::SymbolicDimsTable::dimensionOf(dims.addSymbol("N", 1, 10));
    int const m = BVTypeSys::SymbolicDimsTable::dimensionOf(dims.addSymbol("M", 2, 4));
    int const five = BVTypeSys::SymbolicDimsTable::dimensionOf(exprs.addInt(5));
    int const one = BVTypeSys::SymbolicDimsTable::dimensionOf(exprs.addInt(1));
    // dimensionOf turns an expression into the number used in a list of dimensions, and n + 1
    // turns that number back into the expression, which addBinary needs as its operand. The result
    // reads (N + 2) in the expected text below.
    int const nPlus2 = BVTypeSys::SymbolicDimsTable::dimensionOf(
        exprs.addBinary(BV::SymbolicExprKind::Plus, n + 1, exprs.addInt(2)));

    struct Row {
        std::vector<int> entry;
        bool variable;
        bool keepDims;
        bool flat;
        char const* expected;
    };
    // In flat mode the sizes are joined into a product expression, {N + 2, M} becoming (N + 2) *
    // M. Constant ones follow the keepDims rule: {1, 1} is a scalar without it, 1x1 with it and a
    // single [1] when flat as well.
    Row const rows[] = {
        {{n}, false, false, false, "double[N]"},
        {{five}, false, true, false, "double[5]"},
        {{n, m}, false, true, false, "double[NxM]"},
        {{n, five}, false, false, true, "double[(N * 5)]"},
        {{nPlus2, m}, false, false, true, "double[((N + 2) * M)]"},
        {{one, one}, false, false, false, "double"},
        {{one, one}, false, true, false, "double[1x1]"},
        {{one, one}, false, true, true, "double[1]"},
        {{one}, true, false, false, "double[1]"},  // variable, but symbolic sizes stay static
        {{one}, true, false, true, "double"},
        {{n, m}, true, true, false, "double[NxM]"},
    };
    TestTable normal(ctx, scope);
    TestTable flat(ctx, scope, true);
    for (Row const& r : rows) {
        SCOPED_TRACE(r.expected);
        // Each row adds its own entry to the shared table; the object refers to it by the number
        // that addEntry returns.
        KIVCG::KIVCGSymbolicDims d(dims, dims.addEntry(r.entry), r.variable);
        TestTable& t = r.flat ? flat : normal;
        CG::Type* ty = t.getCGTypeFromTypeAndDimsInfo(cg_ctx_type(ctx, 3), d, r.keepDims);
        EXPECT_EQ(ty->toString(), r.expected);
        if (CG::MatrixType* mt = CG::MatrixType::cast(ty)) {
            // Holds for the rows marked variable as well: a symbolic size describes the dimension,
            // and no upper bound of the form <= is made.
            EXPECT_TRUE(CG::StaticMatrixType::isa(mt));
            EXPECT_TRUE(mt->isColumnMajor());
        }
    }

    // the named size keeps the symbol's range
    KIVCG::KIVCGSymbolicDims byN(dims, dims.addEntry({n}), false);
    CG::MatrixType* mn = CG::MatrixType::cast(normal.getCGTypeFromTypeAndDimsInfo(cg_ctx_type(ctx, 3), byN, false));
    ASSERT_NE(mn, nullptr);
    CG::SymbolicSize* sn = mn->symbolicDimension(0);
    EXPECT_EQ(sn->sizeKind(), CG::SymbolicSizeKind::Id);
    // The limits are those given to addSymbol for N, 1 and 10, so they survive the way from the
    // host's table to the IR size.
    EXPECT_EQ(sn->range().first, 1.0);
    EXPECT_EQ(sn->range().second, 10.0);

    // structure elements with symbolic dimensions never keep singleton dimensions
    TestTable t(ctx, scope);
    // Must be set before a member with a symbolic entry is requested; without it the table throws
    // when the builder asks for those dimensions.
    t.symbolicDims = &dims;
    Element byNM = element("nm", kInt8);
    byNM.symbolicEntry = dims.addEntry({n, m});
    Element ones = element("ones", kDouble);
    ones.symbolicEntry = dims.addEntry({one, one});
    int id = t.add(structure("Sym", {byNM, ones}));
    CG::Type* nm = t.getStructElementCGType(id, 0, true);
    EXPECT_EQ(nm->toString(), "int8[NxM]");
    // keepDims is true here and {1, 1} still collapses to a plain double, whereas the same entry
    // passed directly to getCGTypeFromTypeAndDimsInfo gives double[1x1].
    EXPECT_EQ(t.getStructElementCGType(id, 1, true), cg_ctx_type(ctx, 3));
    CG::StructType* st = CG::StructType::cast(t.getCGTypeFromBVType(id, false));
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->member(0).type, nm);
    EXPECT_GE(t.timesRegistered(nm), 1);

    // a dimension that is no size is refused by the conversion
    Element bad = element("bad", kDouble);
    // N < 3 is a valid expression in the table but yields a truth value, so it can be stored as a
    // dimension and is refused only when the builder converts it.
    bad.symbolicEntry = dims.addEntry({BVTypeSys::SymbolicDimsTable::dimensionOf(
        exprs.addBinary(BV::SymbolicExprKind::Less, n + 1, exprs.addInt(3)))});
    int badId = t.add(structure("Bad", {bad}));
    EXPECT_EQ(failureOf([&] { t.getCGTypeFromBVType(badId, false); }),
              "The symbolic dimension operator '<' cannot be converted to a symbolic size.");
}

}  // namespace
