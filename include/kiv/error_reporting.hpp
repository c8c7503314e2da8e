// The last error of the C interface and the translation of exceptions.
#pragma once

#include <string>

#include "ovcgir/export.hpp"

namespace KIV {

// Called inside a catch-all handler: translates the exception being handled
// into the last error.  Host errors and standard exceptions raised under a
// built-in construction are rethrown untranslated.
KIV_API void setErrorInfoFromActiveException_internal();

// The last-error text ("" when there is none) and its setter.
KIV_API std::string const& lastErrorText();
KIV_API void setLastErrorText(std::string const& text);
KIV_API void clearLastError();

}  // namespace KIV
