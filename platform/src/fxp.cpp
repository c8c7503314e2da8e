#include <cstring>

#include "platform/cg_except.hpp"
#include "platform/fxp.hpp"

namespace FXP {

namespace {
fxpDataTypeProp makeProp(int mode, bool isSigned, int wl) {
    fxpDataTypeProp p;
    p.dataTypeMode = mode;
    p.isSigned = isSigned ? 1 : 0;
    p.wordLength = wl;
    p.fixedExponent = 0;
    p.slopeAdjustmentFactor = 1.0;
    p.bias = 0.0;
    return p;
}
}  // namespace

DataType::DataType(fxpDataTypeProp const& p) : fProp(p) {
    if (p.dataTypeMode == FXP_DT_FIXED && (p.wordLength < 1 || p.wordLength > 64))
        client_assertion_failed("platform\\fxp", __LINE__, "Word lengths from 1 to 64 bits are supported.");
}

DataType DataType::doubleT() { return DataType(makeProp(FXP_DT_DOUBLE, true, 64)); }
DataType DataType::singleT() { return DataType(makeProp(FXP_DT_SINGLE, true, 32)); }
DataType DataType::booleanT() { return DataType(makeProp(FXP_DT_BOOLEAN, false, 1)); }
DataType DataType::intT(bool isSigned, int bits) { return DataType(makeProp(FXP_DT_FIXED, isSigned, bits)); }

int DataType::compactBytes() const {
    switch (fProp.dataTypeMode) {
        case FXP_DT_DOUBLE: return 8;
        case FXP_DT_SINGLE: return 4;
        case FXP_DT_BOOLEAN: return 1;
        default: break;
    }
    int wl = fProp.wordLength;
    return wl <= 8 ? 1 : wl <= 16 ? 2 : wl <= 32 ? 4 : 8;
}

DataValue DataValue::fromCompact(DataType const& t, void const* bytes) {
    if (!bytes) client_assertion_failed("platform\\fxp", __LINE__, "bytes != 0");
    unsigned char b[8] = {};
    std::memcpy(b, bytes, static_cast<std::size_t>(t.compactBytes()));
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    if (t.isBoolean()) v = v ? 1 : 0;
    return DataValue(t.prop(), v);
}

void DataValue::toCompact(void* bytes) const {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(fBits >> (8 * i));
    std::memcpy(bytes, b, static_cast<std::size_t>(DataType(fProp).compactBytes()));
}

}  // namespace FXP
