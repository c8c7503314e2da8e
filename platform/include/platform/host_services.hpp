// Host services: feature flags and diagnostics.
#pragma once

#include <string>
#include <vector>

#include "platform/host_except.hpp"

// A host feature flag: registered once with its name and default value,
// read where a feature depends on it.
class CG_API BvFeature {
public:
    typedef void (*ChangeCallback)(BvFeature&, int oldValue);
    BvFeature(char const* name, char const* description, char const* sourceFile, char const* component, int number,
              int defaultValue, ChangeCallback onChange = nullptr);
    ~BvFeature();
    BvFeature(BvFeature const&) = delete;
    BvFeature& operator=(BvFeature const&) = delete;

    char const* name() const { return fName; }
    char const* description() const { return fDescription; }
    char const* sourceFile() const { return fSourceFile; }
    char const* component() const { return fComponent; }
    int number() const { return fNumber; }
    int defaultValue() const { return fDefault; }
    int value() const { return fValue; }
    void setValue(int v);

    // The registered flag of that name, or null.
    static BvFeature* find(char const* name);

private:
    char const* fName;
    char const* fDescription;
    char const* fSourceFile;
    char const* fComponent;
    int fNumber;
    int fDefault;
    int fValue;
    ChangeCallback fOnChange;
};

// The IR library's flag for matrices larger than the index type.
CG_API extern BvFeature* BVFEAT_AllowUnsafeOversizedMatrices;

namespace resource_core {

// A message id: a catalog and a key.
class CG_API BaseMsgID {
public:
    BaseMsgID(char const* catalog, char const* key) : fCatalog(catalog), fKey(key) {}
    std::string const& catalog() const { return fCatalog; }
    std::string const& key() const { return fKey; }
    std::string id() const { return fCatalog + ":" + fKey; }

private:
    std::string fCatalog;
    std::string fKey;
};

}  // namespace resource_core

struct bvsvDiagnostic;

// A diagnostic of a host error made from a message id, or null when the
// host knows nothing of the error.
CG_API bvsvDiagnostic* bvsvCreateDiagnosticFromIException(fl::except::IException const& e, bool includeCauses);
CG_API bvsvDiagnostic* bvsvCreateDiagnosticFromMessageID(resource_core::BaseMsgID const& id,
                                                         std::vector<std::string> const& args);
[[noreturn]] CG_API void bvsvThrowIExceptionFromDiagnostic(bvsvDiagnostic* d);
CG_API int bvsvGetNumItemsInDiagnostic(bvsvDiagnostic const* d);
// The message of item i in wide characters; valid while the diagnostic lives.
CG_API char16_t const* bvsvGetMessageFromDiagnosticItem(bvsvDiagnostic const* d, int i);
CG_API void bvsvDiscardDiagnostic(bvsvDiagnostic* d);
// Narrows a wide text; characters outside ASCII become '?' when lossy.
CG_API std::string ConvertUStringToStdString(char16_t const* s, bool lossy);
