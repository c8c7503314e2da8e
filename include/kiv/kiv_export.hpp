/*
 * Marks what stays visible outside the shared library under hidden default visibility.
 */
#pragma once

#define KIV_API __attribute__((visibility("default")))
