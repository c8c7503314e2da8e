/*
 * Keeps the text of the last failure in one string that C callers can read and set. Code handling
 * an exception calls setErrorInfoFromActiveException_internal, which rethrows it, sorts it by type
 * and stores a message for it. While the root code constructor is under builtin construction, host
 * and standard exceptions travel on to the caller instead.
 */
#include "kiv/error_reporting.hpp"

#include <cxxabi.h>

#include <boost/throw_exception.hpp>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "kiv/codeconstructor_impl.hpp"
#include "kiv/kivcg_exceptions.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "platform/cg_except.hpp"
#include "platform/fxp_block.hpp"
#include "platform/host_services.hpp"

namespace {

std::string gLastError;

// __cxa_demangle returns memory from malloc, hence std::free as the deleter. If demangling fails,
// the mangled name is used.
std::string typeName(std::type_info const& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && d ? std::string(d.get()) : std::string(t.name());
}

bool underBuiltinConstruction() {
    KIV::Ublk_CodeCtor_Impl* root = KIV::Ublk_CodeCtor_Impl::getRootCodeCtor();
    return root && root->isBuiltinConstruction();
}

std::string hostErrorText(fl::except::IException const& e) {
    bvsvDiagnostic* d = bvsvCreateDiagnosticFromIException(e, true);
    if (!d) return e.getMessageText() ? e.getMessageText() : "";
    // The message is that of the last item, at index count minus one. It is copied into text
    // before the diagnostic that owns it is discarded.
    char16_t const* m = bvsvGetMessageFromDiagnosticItem(d, bvsvGetNumItemsInDiagnostic(d) - 1);
    std::string text = m ? ConvertUStringToStdString(m, true) : std::string();
    bvsvDiscardDiagnostic(d);
    return text;
}

std::string unsupportedDataTypeText(KIVCG::Exception_Unsupported_DataType const& e) {
    char name[128] = {};
    fxpBlockProperties props;
    fxpBlockProp_SetQmod(&props, "BlockKIVCG_Error_Reporting");
    fxpDataTypeProp dt = e.getDataType();
    fxpDataTypeNameCreate(name, sizeof name, &props, &dt);
    return std::string("Unsupported data type: ") + name;
}

}  // namespace

namespace KIV {

std::string const& lastErrorText() { return gLastError; }
void setLastErrorText(std::string const& text) { gLastError = text; }
void clearLastError() { gLastError.clear(); }

// Call this only while an exception is being handled: with none active, the bare throw ends the
// program. The text is gathered in a local, so an exception that is passed on leaves gLastError as
// it was.
void setErrorInfoFromActiveException_internal() {
    std::string text;
    try {
        throw;
    } catch (fl::except::IException& e) {
        if (underBuiltinConstruction()) throw;
        text = hostErrorText(e);
    } catch (::Exception* e) {
        text = e->getMessage();
        delete e;
    } catch (::Exception& e) {
        text = e.getMessage();
    } catch (KIVCG::Exception_Unsupported_DataType& e) {
        text = unsupportedDataTypeText(e);
    } catch (std::exception& e) {
        if (underBuiltinConstruction()) throw;
        text = e.what();
    } catch (Orvane::System::Throwable_DEPRECATED& e) {
        text = "U-block unhandled " + typeName(typeid(e)) + " occurred.";
    } catch (CG::CGIR_Exception* e) {
        text = "U-block unhandled " + typeName(typeid(*e)) + " occurred.";
    } catch (...) {
        text = "Unspecified error";
    }
    gLastError = text;
}

namespace barrier {
// For the entry "f" and the argument "type" the text is: f: the argument 'type' is a null handle.
void reportNullHandle(char const* entry, char const* argument) {
    gLastError = std::string(entry) + ": the argument '" + argument + "' is a null handle.";
}
}  // namespace barrier

}  // namespace KIV

namespace KIVCG {
KIVCG_Exception::~KIVCG_Exception() = default;
Exception_Unsupported_DataType::~Exception_Unsupported_DataType() = default;
}  // namespace KIVCG

extern "C" {

// The pointer is into gLastError, so it holds only until the text next changes. An empty text
// reads as no error.
UBLK_API char const* Ublk_getLastError(void) { return gLastError.empty() ? nullptr : gLastError.c_str(); }

UBLK_API void Ublk_setLastError_c(char const* text) { gLastError = text ? text : ""; }
}
