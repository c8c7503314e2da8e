/*
 * Implements the host services that the rest of the program calls: assertion failures, feature
 * flags, diagnostics and fixed-point type names. Flags enter a registry by name when constructed
 * and leave it when destroyed. A diagnostic is built from an exception or a message ID, read item
 * by item, and then either discarded or turned back into an exception, which also frees it.
 * Message text is held as 16-bit units and narrowed again on the way out.
 */
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/cg_except.hpp"
#include "platform/fxp_block.hpp"
#include "platform/host_services.hpp"

// ---------------------------------------------------------------- checks

void client_assertion_failed(char const* file, int line, char const* message) {
    // Callers go on without a check of their own after this call, so it must never return.
    throw CG::AssertionFailure(file, line, message);
}

void client_assertion_failed_internal(char const* file, int line, char const* message) {
    throw CG::AssertionFailure(file, line, message);
}

CG::CGIR_Exception::~CGIR_Exception() = default;

// ---------------------------------------------------------------- exception bases

fl::except::IException::~IException() = default;
Exception::~Exception() = default;

namespace Orvane {
namespace System {
Externalizable::~Externalizable() = default;
void Externalizable::writeExternal(std::ostream&) const {}
void Throwable_DEPRECATED::writeLocalizedMsg(std::ostream&) const {}
}  // namespace System
}  // namespace Orvane

// ---------------------------------------------------------------- feature flags

namespace {

std::map<std::string, BvFeature*>& features() {
    // A function-local static exists from its first use, so a flag constructed during static
    // initialisation can register whatever the order of the source files. It is also destroyed
    // after such a flag, whose destructor still looks itself up here.
    static std::map<std::string, BvFeature*> m;
    return m;
}

BvFeature gAllowUnsafeOversizedMatrices("AllowUnsafeOversizedMatrices",
                                        "Allow matrices with more elements than the index type can count",
                                        "platform/host.cpp", "IR", 1, 0);

}  // namespace

BvFeature* BVFEAT_AllowUnsafeOversizedMatrices = &gAllowUnsafeOversizedMatrices;

BvFeature::BvFeature(char const* name, char const* description, char const* sourceFile, char const* component,
                     int number, int defaultValue, ChangeCallback onChange)
    : fName(name),
      fDescription(description),
      fSourceFile(sourceFile),
      fComponent(component),
      fNumber(number),
      fDefault(defaultValue),
      fValue(defaultValue),
      fOnChange(onChange) {
    // A second flag with the same name takes over the entry; the first stays usable through its
    // own pointer but find no longer returns it.
    features()[name] = this;
}

BvFeature::~BvFeature() {
    auto it = features().find(fName);
    // The entry is removed only if it is still this flag's, so destroying a displaced flag leaves
    // its successor registered.
    if (it != features().end() && it->second == this) features().erase(it);
}

void BvFeature::setValue(int v) {
    int old = fValue;
    fValue = v;
    // The callback runs after the new value is stored, and not at all when the value stays the
    // same.
    if (fOnChange && old != v) fOnChange(*this, old);
}

BvFeature* BvFeature::find(char const* name) {
    auto it = features().find(name ? name : "");
    return it == features().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- diagnostics

struct bvsvDiagnostic {
    std::string id;
    std::vector<std::u16string> items;
};

namespace {

// Each char becomes one 16-bit unit; no encoding is interpreted.
std::u16string widen(std::string const& s) { return std::u16string(s.begin(), s.end()); }

// The host's message catalog: a text with %s for each argument.
char const* catalogText(std::string const& id) {
    static const std::map<std::string, char const*> catalog = {
        {"KIV:codeGen:IndexError",
         "The signal at '%s' has %s elements, more than the index type of the generated code can count."},
    };
    auto it = catalog.find(id);
    return it == catalog.end() ? nullptr : it->second;
}

// Arguments are used in order: a %s beyond the last one becomes empty, surplus arguments are
// ignored, and any other % is copied as it stands. Reading p[1] stays in bounds because it is at
// worst the terminator.
std::string format(char const* text, std::vector<std::string> const& args) {
    std::string out;
    std::size_t next = 0;
    for (char const* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += next < args.size() ? args[next] : std::string();
            ++next;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

bvsvDiagnostic* bvsvCreateDiagnosticFromIException(fl::except::IException const& e, bool) {
    auto* m = dynamic_cast<fl::except::MessageException const*>(&e);
    // Other exception classes carry no message ID here, so callers must be ready for null.
    if (!m) return nullptr;
    auto* d = new bvsvDiagnostic;
    d->id = m->messageId();
    d->items.push_back(widen(m->getMessageText()));
    return d;
}

bvsvDiagnostic* bvsvCreateDiagnosticFromMessageID(resource_core::BaseMsgID const& id,
                                                  std::vector<std::string> const& args) {
    auto* d = new bvsvDiagnostic;
    d->id = id.id();
    char const* text = catalogText(d->id);
    // An ID without a catalog entry becomes its own text, and the arguments are dropped.
    d->items.push_back(widen(text ? format(text, args) : d->id));
    return d;
}

void bvsvThrowIExceptionFromDiagnostic(bvsvDiagnostic* d) {
    // This call takes ownership of d, which must not be null. The ID and the last item's text are
    // copied first, because discarding frees the strings that the exception needs.
    std::string id = d->id;
    std::string text = ConvertUStringToStdString(d->items.empty() ? u"" : d->items.back().c_str(), true);
    bvsvDiscardDiagnostic(d);
    throw fl::except::MessageException(id, text);
}

int bvsvGetNumItemsInDiagnostic(bvsvDiagnostic const* d) { return d ? static_cast<int>(d->items.size()) : 0; }

char16_t const* bvsvGetMessageFromDiagnosticItem(bvsvDiagnostic const* d, int i) {
    if (!d || i < 0 || i >= static_cast<int>(d->items.size())) return nullptr;
    // The text belongs to the diagnostic and is gone once that is discarded.
    return d->items[static_cast<std::size_t>(i)].c_str();
}

void bvsvDiscardDiagnostic(bvsvDiagnostic* d) { delete d; }

std::string ConvertUStringToStdString(char16_t const* s, bool lossy) {
    std::string out;
    if (!s) return out;
    // With lossy set, a unit outside ASCII turns into '?'. Otherwise its low byte is kept, which
    // gives back the bytes that widen started from.
    for (; *s; ++s) out += (*s < 0x80 || !lossy) ? static_cast<char>(*s) : '?';
    return out;
}

// ---------------------------------------------------------------- fixed-point names

void fxpBlockProp_SetQmod(fxpBlockProperties* props, char const* qmod) {
    if (props) props->setQmod(qmod);
}

void fxpDataTypeNameCreate(char* buf, std::size_t size, fxpBlockProperties const*, fxpDataTypeProp const* dt) {
    if (!buf || size == 0) return;
    std::string name;
    switch (dt->dataTypeMode) {
        case FXP_DT_DOUBLE: name = "double"; break;
        case FXP_DT_SINGLE: name = "single"; break;
        case FXP_DT_BOOLEAN: name = "boolean"; break;
        default: {
            // The short names stand for integers without scaling at the four usual lengths. A
            // signed 16-bit type is int16, but with exponent -3 it becomes sfix16_En3, and an
            // unscaled 12-bit one is sfix12.
            bool plain = dt->fixedExponent == 0 && dt->slopeAdjustmentFactor == 1.0 && dt->bias == 0.0;
            int wl = dt->wordLength;
            if (plain && (wl == 8 || wl == 16 || wl == 32 || wl == 64)) {
                name = (dt->isSigned ? "int" : "uint") + std::to_string(wl);
                break;
            }
            name = (dt->isSigned ? "sfix" : "ufix") + std::to_string(wl);
            char part[64];
            if (dt->fixedExponent < 0) {
                // The exponent is widened before the sign change, since negating the smallest
                // 32-bit value would overflow.
                std::snprintf(part, sizeof part, "_En%lld", -static_cast<long long>(dt->fixedExponent));
                name += part;
            } else if (dt->fixedExponent > 0) {
                std::snprintf(part, sizeof part, "_E%d", dt->fixedExponent);
                name += part;
            }
            if (dt->slopeAdjustmentFactor != 1.0) {
                std::snprintf(part, sizeof part, "_S%g", dt->slopeAdjustmentFactor);
                name += part;
            }
            if (dt->bias != 0.0) {
                std::snprintf(part, sizeof part, "_B%g", dt->bias);
                name += part;
            }
        }
    }
    // A name longer than the buffer is cut off, and the result is terminated in either case.
    std::snprintf(buf, size, "%s", name.c_str());
}
