/* Version and build date of the construction library.  Valid C and C++. */
#ifndef OVCGIR_KIV_VERSION_H
#define OVCGIR_KIV_VERSION_H

#ifdef __cplusplus
extern "C" {
#endif

/* Four decimal numbers separated by dots, e.g. "0.1.0.0". */
__attribute__((visibility("default"))) extern char const* const libovcgir_construct_version;
/* Month abbreviation, day and year of the build, e.g. "Dec 22 2026". */
__attribute__((visibility("default"))) extern char const* const libovcgir_construct_build_date;

#ifdef __cplusplus
}
#endif

#endif
