// Shape and conversion operations on values: casts with their dimension
// rules, reinterpretation, reshapes, concatenation, transposition, complex
// values and range vectors.
#pragma once

#include <list>

#include "ovcgir/export.hpp"

namespace KIV {

class Ublk_Value_Impl;
class Ublk_Type_Impl;
class Ublk_Constant_Impl;

// The value converted to type: element type, complexity and dimensions.
KIV_API Ublk_Value_Impl cast(Ublk_Type_Impl type, Ublk_Value_Impl const& value);
// The same bits read as type (element by element when type is a scalar).
KIV_API Ublk_Value_Impl reinterpret(Ublk_Type_Impl const& type, Ublk_Value_Impl const& value);
// The value with type's shape, statically or with a run-time size.
KIV_API Ublk_Value_Impl reshape(Ublk_Type_Impl const& type, Ublk_Value_Impl const& value);
KIV_API Ublk_Value_Impl reshape(Ublk_Type_Impl const& type, Ublk_Value_Impl const& size, Ublk_Value_Impl const& value);
// Concatenation along a zero-based dimension.
KIV_API Ublk_Value_Impl cat(int dimension, Ublk_Value_Impl const* const* inputs, unsigned int count);
KIV_API Ublk_Value_Impl cat(int dimension, std::list<Ublk_Value_Impl> const& inputs);
KIV_API Ublk_Value_Impl horzcat(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b);
KIV_API Ublk_Value_Impl vertcat(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b);
KIV_API Ublk_Value_Impl transpose(Ublk_Value_Impl const& v);
KIV_API Ublk_Value_Impl conj(Ublk_Value_Impl const& v);
KIV_API Ublk_Value_Impl complex(Ublk_Value_Impl const& re, Ublk_Value_Impl const& im);
// A range vector from c1 to c3 in steps of c2 (the constants in the host's
// type 10), or with x as its last operand.
KIV_API Ublk_Value_Impl vector(Ublk_Constant_Impl const& c1, Ublk_Constant_Impl const& c2,
                               Ublk_Constant_Impl const& c3);
KIV_API Ublk_Value_Impl vector(Ublk_Constant_Impl const& c1, Ublk_Constant_Impl const& c2, Ublk_Value_Impl const& x);
// A scalar as a one-element value of a dynamic matrix type.
KIV_API Ublk_Value_Impl expandScalarToSingletonDynamicMatrix(Ublk_Type_Impl const& type, Ublk_Value_Impl const& value);

}  // namespace KIV
