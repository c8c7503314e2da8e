// Host stand-ins: internal check failures, feature flags, diagnostics,
// fixed-point type names and the compact layout of fixed-point values.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kiv/version.h"
#include "platform/cg_except.hpp"
#include "platform/fxp.hpp"
#include "platform/fxp_block.hpp"
#include "platform/host_services.hpp"

namespace {

// ---------------------------------------------------------------- checks

TEST(ClientAssertion, ThrowsWithTheExactMessageFileAndLine) {
    // FAIL() records a failure and returns from the test without throwing, so the handler below
    // sees only what the called function threw.
    try {
        client_assertion_failed("platform\\some_file", 1234, "Word lengths from 1 to 64 bits are supported.");
        FAIL() << "did not throw";
    } catch (CG::AssertionFailure const& e) {
        EXPECT_STREQ(e.what(), "Word lengths from 1 to 64 bits are supported.");
        EXPECT_EQ(e.file(), "platform\\some_file");
        EXPECT_EQ(e.line(), 1234);
    }

    // caught as a standard exception too; missing texts are empty
    try {
        client_assertion_failed(nullptr, 0, nullptr);
        FAIL() << "did not throw";
    } catch (std::exception const& e) {
        // EXPECT_STREQ tells a null pointer from an empty string, so what() has to return real,
        // empty text here.
        EXPECT_STREQ(e.what(), "");
        // Caught through the base class, the object must still be the full AssertionFailure, with
        // its file intact.
        auto const* a = dynamic_cast<CG::AssertionFailure const*>(&e);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->file(), "");
    }
}

// ---------------------------------------------------------------- feature flags

struct Change {
    // Points to the flag that changed without owning it, so it is valid only while that flag
    // lives.
    BvFeature* flag;
    int oldValue;
    // Read from the flag inside the callback, which shows whether the new value was already in
    // place by then.
    int newValue;
};
// Global because the callback is a plain function that receives only the flag and its old value,
// with no place to pass a test's own list.
std::vector<Change> gChanges;
void recordChange(BvFeature& f, int oldValue) { gChanges.push_back({&f, oldValue, f.value()}); }

TEST(BvFeatureFlags, RegisterFindSetValueAndUnregister) {
    // Entries from an earlier run in the same process would upset the count below and would point
    // to a flag that is gone.
    gChanges.clear();
    char const* const name = "PlatformTestFlagWithCallback";
    // The name must be free at the start, otherwise finding it later would prove nothing about
    // this registration.
    ASSERT_EQ(BvFeature::find(name), nullptr);
    {
        // Construction registers the flag and destruction removes it, so the inner block sets how
        // long it can be found. The last arguments are its number, its default and the callback.
        BvFeature flag(name, "a flag of the platform tests", __FILE__, "Tests", 4242, 3, &recordChange);
        EXPECT_EQ(BvFeature::find(name), &flag);
        EXPECT_STREQ(flag.name(), name);
        EXPECT_STREQ(flag.description(), "a flag of the platform tests");
        EXPECT_STREQ(flag.component(), "Tests");
        EXPECT_EQ(flag.number(), 4242);
        EXPECT_EQ(flag.defaultValue(), 3);
        EXPECT_EQ(flag.value(), 3);

        flag.setValue(0);
        flag.setValue(0);  // no change, no call
        flag.setValue(7);
        EXPECT_EQ(flag.value(), 7);
        EXPECT_EQ(flag.defaultValue(), 3);
        // Three calls made two changes, 3 to 0 and 0 to 7. The check is fatal because the next
        // lines index both entries.
        ASSERT_EQ(gChanges.size(), 2u);
        EXPECT_EQ(gChanges[0].flag, &flag);
        EXPECT_EQ(gChanges[0].oldValue, 3);
        EXPECT_EQ(gChanges[0].newValue, 0);  // the value is set when the callback runs
        EXPECT_EQ(gChanges[1].oldValue, 0);
        EXPECT_EQ(gChanges[1].newValue, 7);

        // found by its exact name only
        EXPECT_EQ(BvFeature::find("platformtestflagwithcallback"), nullptr);
        EXPECT_EQ(BvFeature::find(nullptr), nullptr);
        EXPECT_EQ(BvFeature::find(""), nullptr);
    }
    EXPECT_EQ(BvFeature::find(name), nullptr);
}

TEST(BvFeatureFlags, FlagWithoutCallbackAndFlagsSideBySide) {
    // Held by pointer so that the first flag can be destroyed while the second is still
    // registered. Both leave out the callback, so setValue has to work without one.
    auto a = std::make_unique<BvFeature>("PlatformTestFlagA", "", __FILE__, "Tests", 1, 0);
    auto b = std::make_unique<BvFeature>("PlatformTestFlagB", "", __FILE__, "Tests", 2, 1);
    a->setValue(5);
    EXPECT_EQ(a->value(), 5);
    EXPECT_EQ(BvFeature::find("PlatformTestFlagA"), a.get());
    EXPECT_EQ(BvFeature::find("PlatformTestFlagB"), b.get());
    a.reset();
    EXPECT_EQ(BvFeature::find("PlatformTestFlagA"), nullptr);
    // Removing one flag must leave its neighbour findable and its value untouched.
    EXPECT_EQ(BvFeature::find("PlatformTestFlagB"), b.get());
    EXPECT_EQ(b->value(), 1);
}

TEST(BvFeatureFlags, LibraryFlagsAreRegisteredOnLoad) {
    // using the construction library makes sure it is loaded with this binary
    ASSERT_NE(libovcgir_construct_version, nullptr);
    EXPECT_NE(std::strlen(libovcgir_construct_version), 0u);

    struct Case {
        char const* name;
        int number;
    };
    for (Case const& c : {Case{"AllowCastPointerToMatrixPointer", 1202836}, Case{"ControlStorageTypeForEnums", 982164}}) {
        SCOPED_TRACE(c.name);
        BvFeature* f = BvFeature::find(c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->name(), c.name);
        EXPECT_EQ(f->number(), c.number);
        EXPECT_EQ(f->defaultValue(), 1);
        // These flags live for the whole process, so this also relies on no test that ran before
        // having changed them.
        EXPECT_EQ(f->value(), 1);
    }

    // and the IR library's own
    ASSERT_NE(BVFEAT_AllowUnsafeOversizedMatrices, nullptr);
    // The lookup returns the library's own flag object, so a value set through either pointer is
    // seen through the other.
    EXPECT_EQ(BvFeature::find("AllowUnsafeOversizedMatrices"), BVFEAT_AllowUnsafeOversizedMatrices);
    EXPECT_EQ(BVFEAT_AllowUnsafeOversizedMatrices->defaultValue(), 0);
}

// ---------------------------------------------------------------- diagnostics

TEST(Diagnostics, FromMessageIdFormatsTheCatalogTextAndThrowsAsMessageException) {
    // The two parts of the id are later joined with a colon, giving KIV:codeGen:IndexError, and
    // the arguments fill the catalog text in order.
    bvsvDiagnostic* d = bvsvCreateDiagnosticFromMessageID(resource_core::BaseMsgID("KIV:codeGen", "IndexError"),
                                                          {"model/blk/u1", "70000"});
    ASSERT_NE(d, nullptr);
    std::string const text =
        "The signal at 'model/blk/u1' has 70000 elements, more than the index type of the generated code can count.";
    ASSERT_EQ(bvsvGetNumItemsInDiagnostic(d), 1);
    EXPECT_EQ(ConvertUStringToStdString(bvsvGetMessageFromDiagnosticItem(d, 0), true), text);
    // An index past the last item or below zero gives null instead of reading outside the list.
    EXPECT_EQ(bvsvGetMessageFromDiagnosticItem(d, 1), nullptr);
    EXPECT_EQ(bvsvGetMessageFromDiagnosticItem(d, -1), nullptr);

    try {
        bvsvThrowIExceptionFromDiagnostic(d);  // takes the diagnostic
    } catch (fl::except::MessageException const& e) {
        EXPECT_EQ(e.messageId(), "KIV:codeGen:IndexError");
        EXPECT_EQ(std::string(e.getMessageText()), text);
        // Leaves before the FAIL below, which is reached only if nothing was thrown.
        return;
    }
    FAIL() << "no MessageException";
}

TEST(Diagnostics, UnknownMessageIdAndMissingArguments) {
    // an id the catalog does not know keeps the id as its text
    bvsvDiagnostic* d = bvsvCreateDiagnosticFromMessageID(resource_core::BaseMsgID("Cat", "Nothing"), {"x"});
    EXPECT_EQ(ConvertUStringToStdString(bvsvGetMessageFromDiagnosticItem(d, 0), true), "Cat:Nothing");
    // Nothing took this diagnostic over, so it has to be discarded here, unlike one that is
    // thrown.
    bvsvDiscardDiagnostic(d);

    // missing arguments are left empty
    d = bvsvCreateDiagnosticFromMessageID(resource_core::BaseMsgID("KIV:codeGen", "IndexError"), {"s"});
    // The empty second argument leaves two spaces in a row, since the text around it stays as it
    // is.
    EXPECT_EQ(ConvertUStringToStdString(bvsvGetMessageFromDiagnosticItem(d, 0), true),
              "The signal at 's' has  elements, more than the index type of the generated code can count.");
    bvsvDiscardDiagnostic(d);
    // Discarding null does nothing, and null counts as a diagnostic without items, so callers need
    // no check of their own.
    bvsvDiscardDiagnostic(nullptr);
    EXPECT_EQ(bvsvGetNumItemsInDiagnostic(nullptr), 0);
}

TEST(Diagnostics, FromIExceptionKnowsMessageExceptionsOnly) {
    fl::except::PlainException plain("just text");
    // Null tells the caller that no diagnostic could be made from this exception, whichever way
    // the second argument is set.
    EXPECT_EQ(bvsvCreateDiagnosticFromIException(plain, true), nullptr);
    EXPECT_EQ(bvsvCreateDiagnosticFromIException(plain, false), nullptr);

    fl::except::MessageException m("A:b", "the text");
    bvsvDiagnostic* d = bvsvCreateDiagnosticFromIException(m, true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ConvertUStringToStdString(bvsvGetMessageFromDiagnosticItem(d, 0), true), "the text");
    try {
        bvsvThrowIExceptionFromDiagnostic(d);
    } catch (fl::except::MessageException const& e) {
        // Id and text must survive the way from exception to diagnostic and back to exception.
        EXPECT_EQ(e.messageId(), "A:b");
        EXPECT_STREQ(e.getMessageText(), "the text");
    }
}

TEST(Diagnostics, ConvertUString) {
    EXPECT_EQ(ConvertUStringToStdString(u"plain ascii", true), "plain ascii");
    // Each character outside ASCII becomes one question mark, so the text keeps its length in
    // characters.
    EXPECT_EQ(ConvertUStringToStdString(u"caf\u00e9 \u2192", true), "caf? ?");
    EXPECT_EQ(ConvertUStringToStdString(u"", true), "");
    EXPECT_EQ(ConvertUStringToStdString(nullptr, true), "");
}

// ---------------------------------------------------------------- fixed-point names

fxpDataTypeProp prop(int mode, bool isSigned, int wl, int exponent = 0, double slope = 1.0, double bias = 0.0) {
    fxpDataTypeProp p;
    p.dataTypeMode = mode;
    p.isSigned = isSigned ? 1 : 0;
    p.wordLength = wl;
    p.fixedExponent = exponent;
    p.slopeAdjustmentFactor = slope;
    p.bias = bias;
    return p;
}

TEST(FxpDataTypeName, Table) {
    // The plain names int8 to uint64 need a width of 8, 16, 32 or 64 and no scaling; otherwise the
    // name is sfix or ufix with the width. En gives a negative exponent and E a positive one,
    // while S and B appear only for a slope other than 1 and a bias other than 0. For INT32_MIN
    // the printed magnitude 2147483648 does not fit an int, so it has to be formed in a wider
    // type.
    struct Case {
        fxpDataTypeProp dt;
        char const* name;
    };
    Case const cases[] = {
        {prop(FXP_DT_DOUBLE, true, 64), "double"},
        {prop(FXP_DT_SINGLE, true, 32), "single"},
        {prop(FXP_DT_BOOLEAN, false, 1), "boolean"},
        {prop(FXP_DT_FIXED, true, 8), "int8"},
        {prop(FXP_DT_FIXED, false, 16), "uint16"},
        {prop(FXP_DT_FIXED, true, 32), "int32"},
        {prop(FXP_DT_FIXED, false, 64), "uint64"},
        {prop(FXP_DT_FIXED, true, 16, -3), "sfix16_En3"},
        {prop(FXP_DT_FIXED, true, 16, INT32_MIN), "sfix16_En2147483648"},
        {prop(FXP_DT_FIXED, false, 8, 2), "ufix8_E2"},
        {prop(FXP_DT_FIXED, true, 12), "sfix12"},  // no integer type of 12 bits
        {prop(FXP_DT_FIXED, false, 1), "ufix1"},
        {prop(FXP_DT_FIXED, true, 16, 0, 0.5, 1.0), "sfix16_S0.5_B1"},
        {prop(FXP_DT_FIXED, true, 32, -10, 1.25, -2.5), "sfix32_En10_S1.25_B-2.5"},
        {prop(FXP_DT_FIXED, false, 8, 0, 1.0, 3.0), "ufix8_B3"},
    };
    for (Case const& c : cases) {
        char buf[64];
        // Filled with a visible character so that a missing terminator shows up in the comparison.
        std::memset(buf, 'x', sizeof buf);
        fxpDataTypeNameCreate(buf, sizeof buf, nullptr, &c.dt);
        EXPECT_STREQ(buf, c.name);
    }
}

TEST(FxpDataTypeName, IsCutToTheBufferAndIgnoresTheBlock) {
    fxpDataTypeProp dt = prop(FXP_DT_FIXED, true, 16, -3);
    // Six bytes hold five characters and the terminator, so sfix16_En3 is cut to sfix1.
    char buf[6];
    std::memset(buf, 'x', sizeof buf);
    fxpDataTypeNameCreate(buf, sizeof buf, nullptr, &dt);
    EXPECT_STREQ(buf, "sfix1");

    char one[1] = {'x'};
    fxpDataTypeNameCreate(one, 1, nullptr, &dt);
    EXPECT_EQ(one[0], '\0');
    char untouched = 'x';
    // With size 0 there is no room even for the terminator, so nothing may be written.
    fxpDataTypeNameCreate(&untouched, 0, nullptr, &dt);
    EXPECT_EQ(untouched, 'x');

    // The block's name must not find its way into the type name: the result is the same as with
    // null properties.
    fxpBlockProperties props;
    fxpBlockProp_SetQmod(&props, "blk/q");
    EXPECT_EQ(props.qmod(), "blk/q");
    char named[32];
    fxpDataTypeNameCreate(named, sizeof named, &props, &dt);
    EXPECT_STREQ(named, "sfix16_En3");
}

// ---------------------------------------------------------------- fixed-point values

TEST(FxpDataValue, CompactRoundTripPerContainerSize) {
    struct Case {
        char const* what;
        FXP::DataType type;
        // Size of the container, the next of 1, 2, 4 or 8 bytes that holds the word: 9 bits take 2
        // bytes, 17 take 4 and 33 take 8.
        int bytes;
        // The container as it lies in memory. Integer rows are written with the lowest byte first,
        // so {0x34, 0x12} is 0x1234, and signed values fill the spare high bits with their sign.
        std::vector<unsigned char> compact;
        // Only the bits of the word itself, with zeros above. The sfix17 container 0xffff0201
        // gives 0x10201; writing it back has to repeat the sign bit 16 to restore the two 0xff
        // bytes.
        uint64_t bits;
    };
    float const f = -1.5f;
    double const d = 6.25;
    std::vector<unsigned char> fb(4), db(8);
    // The floating rows take their bytes and bits from the same number through memcpy, which
    // avoids writing out the encoding by hand and reads no object through a pointer of another
    // type.
    std::memcpy(fb.data(), &f, 4);
    std::memcpy(db.data(), &d, 8);
    uint32_t fbits;
    uint64_t dbits;
    std::memcpy(&fbits, &f, 4);
    std::memcpy(&dbits, &d, 8);

    Case const cases[] = {
        {"ufix1", FXP::DataType::intT(false, 1), 1, {0x01}, 0x01},
        {"int8 -2", FXP::DataType::intT(true, 8), 1, {0xfe}, 0xfe},
        {"sfix9", FXP::DataType::intT(true, 9), 2, {0xff, 0xff}, 0x1ff},
        {"uint16", FXP::DataType::intT(false, 16), 2, {0x34, 0x12}, 0x1234},
        {"sfix17", FXP::DataType::intT(true, 17), 4, {0x01, 0x02, 0xff, 0xff}, 0x10201},
        {"int32", FXP::DataType::intT(true, 32), 4, {0x00, 0x00, 0x00, 0x80}, 0x80000000u},
        {"ufix33", FXP::DataType::intT(false, 33), 8, {1, 2, 3, 4, 1, 0, 0, 0}, 0x104030201u},
        {"int64 -1", FXP::DataType::intT(true, 64), 8, std::vector<unsigned char>(8, 0xff), ~uint64_t(0)},
        {"sfix16_En3", FXP::DataType(prop(FXP_DT_FIXED, true, 16, -3)), 2, {0xf8, 0xff}, 0xfff8},
        {"single", FXP::DataType::singleT(), 4, fb, fbits},
        {"double", FXP::DataType::doubleT(), 8, db, dbits},
        {"boolean", FXP::DataType::booleanT(), 1, {0x01}, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.compact.size(), static_cast<std::size_t>(c.bytes));
        EXPECT_EQ(c.type.compactBytes(), c.bytes);

        // reading looks at the container only
        unsigned char in[16];
        // The junk after the container would change the bits if the reader took more bytes than
        // the type needs.
        std::memset(in, 0xa5, sizeof in);
        std::memcpy(in, c.compact.data(), c.compact.size());
        FXP::DataValue v = FXP::DataValue::fromCompact(c.type, in);
        EXPECT_EQ(v.bits(), c.bits);
        EXPECT_EQ(v.prop().wordLength, c.type.wordLength());
        EXPECT_EQ(v.dataType().compactBytes(), c.bytes);

        // writing fills the container and nothing beyond
        unsigned char out[16];
        std::memset(out, 0x5a, sizeof out);
        v.toCompact(out);
        EXPECT_EQ(std::vector<unsigned char>(out, out + c.bytes), c.compact);
        // The marker bytes after the container must survive; the check is fatal so that one long
        // write is reported once, not per byte.
        for (std::size_t i = static_cast<std::size_t>(c.bytes); i < sizeof out; ++i) ASSERT_EQ(out[i], 0x5a) << i;
    }
}

TEST(FxpDataValue, BooleanIsNormalisedToZeroOrOne) {
    // The values 0x02 and 0x80 have their lowest bit clear, so a reader that merely masked that
    // bit would turn them into false.
    for (unsigned char raw : {0x00, 0x01, 0x02, 0x80, 0xff}) {
        FXP::DataValue v = FXP::DataValue::fromCompact(FXP::DataType::booleanT(), &raw);
        unsigned char const expected = raw ? 1 : 0;
        EXPECT_EQ(v.bits(), expected) << int(raw);
        // Starts as neither 0 nor 1, so a byte that was not written is noticed.
        unsigned char out = 0x77;
        v.toCompact(&out);
        EXPECT_EQ(out, expected) << int(raw);
    }
}

TEST(FxpDataValue, TypeQueriesAndValueLayout) {
    FXP::DataType t(prop(FXP_DT_FIXED, true, 16, -3, 0.5, 2.0));
    EXPECT_EQ(t.wordLength(), 16);
    EXPECT_EQ(t.fixedExponent(), -3);
    EXPECT_EQ(t.slopeAdjustmentFactor(), 0.5);
    EXPECT_EQ(t.bias(), 2.0);
    EXPECT_TRUE(t.isSigned());
    EXPECT_FALSE(t.isFloating());
    EXPECT_FALSE(t.isBoolean());
    EXPECT_TRUE(FXP::DataType::singleT().isFloating());
    EXPECT_TRUE(FXP::DataType::doubleT().isFloating());
    EXPECT_TRUE(FXP::DataType::booleanT().isBoolean());
    EXPECT_FALSE(FXP::DataType::intT(false, 8).isSigned());

    // the host reads the type record at the head of a value
    unsigned char raw[2] = {1, 0};
    FXP::DataValue v = FXP::DataValue::fromCompact(t, raw);
    // Both addresses must be equal, so the type record has to stay the first thing in DataValue. A
    // member placed ahead of it would break the layout the host relies on.
    EXPECT_EQ(static_cast<void const*>(&v.prop()), static_cast<void const*>(&v));
    EXPECT_EQ(v.prop().fixedExponent, -3);
    EXPECT_EQ(v.prop().bias, 2.0);
}

TEST(FxpDataValue, WordLengthsOutsideOneToSixtyFourAreRefused) {
    // A width of 128 is valid for the types in a sum block's selection, but values of class
    // FXP::DataType stop at 64, the width of bits().
    for (int wl : {65, 0, -1, 128}) {
        SCOPED_TRACE(wl);
        try {
            FXP::DataType t(prop(FXP_DT_FIXED, true, wl));
            // Records the failure without leaving the loop, so the other lengths are still tried.
            ADD_FAILURE() << "accepted, " << t.compactBytes() << " bytes";
        } catch (CG::AssertionFailure const& e) {
            EXPECT_STREQ(e.what(), "Word lengths from 1 to 64 bits are supported.");
        }
        EXPECT_THROW(FXP::DataType::intT(false, wl), CG::AssertionFailure);
    }
    // A null source is refused by the same kind of check, before it is read.
    EXPECT_THROW(FXP::DataValue::fromCompact(FXP::DataType::intT(true, 8), nullptr), CG::AssertionFailure);
}

}  // namespace
