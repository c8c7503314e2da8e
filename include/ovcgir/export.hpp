// The visibility of what the library exports to the code generator and to
// blocks.  One definition for every layer (size propagation, the type
// utilities, the authoring interface), so that no layer includes a header
// of a layer above it for it.
#pragma once

#define KIV_API __attribute__((visibility("default")))
