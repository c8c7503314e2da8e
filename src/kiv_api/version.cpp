/*
 * Publishes the build's version macro and this unit's compile date as strings.
 */
#include "kiv/version.h"

#ifndef OVCGIR_VERSION
#error "OVCGIR_VERSION must be defined by the build"
#endif

char const* const libovcgir_construct_version = OVCGIR_VERSION;
char const* const libovcgir_construct_build_date = __DATE__;
