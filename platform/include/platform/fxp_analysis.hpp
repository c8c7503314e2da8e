// Fixed-point analysis: the production hardware a block's code runs on, the
// client properties of a fixed-point block, and the choice of the type in
// which a sum block computes.
#pragma once

#include <cstdint>
#include <string>

#include "host/host_types.h"
#include "platform/cg_pool.hpp"

class fxpBlockProperties;

// The word lengths of an embedded processor, in bits.
struct CG_API fxpHWWordLengths {
    int32_t charBits = 8;
    int32_t shortBits = 16;
    int32_t intBits = 32;
    int32_t longBits = 32;
    int32_t longLongBits = 64;
    bool operator==(fxpHWWordLengths const& o) const {
        return charBits == o.charBits && shortBits == o.shortBits && intBits == o.intBits &&
               longBits == o.longBits && longLongBits == o.longLongBits;
    }
};

// The hardware the generated code is meant for.  An embedded processor
// (device type 0) computes in its char, short, int, long and long long
// words; an ASIC or FPGA (device type 1) builds datapaths of any word length
// from 1 to kAsicMaxWordLength bits.
class CG_API fxpProdHardware {
public:
    static constexpr int kEmbeddedDevice = 0;
    static constexpr int kAsicDevice = 1;
    static constexpr int kAsicMaxWordLength = 128;

    // An embedded processor with the default word lengths.
    fxpProdHardware() = default;

    int getHWDeviceType() const { return fDeviceType; }
    // 0 or 1; any other type fails "deviceType == 0 || deviceType == 1".
    void setHWDeviceType(int deviceType);
    // Turns the description into an ASIC: device type 1.
    void createAsicDevice() { fDeviceType = kAsicDevice; }
    // The processor's word lengths; each must be positive, else fails
    // "word lengths must be positive".
    void setProdHW(fxpHWWordLengths const& w);
    fxpHWWordLengths const& getWordLengths() const { return fWords; }

    // The shortest word of the hardware that holds bits bits, or 0 when
    // none does.
    int smallestWordLengthFor(int bits) const;
    // The longest word the hardware computes in.
    int largestWordLength() const;

private:
    int fDeviceType = kEmbeddedDevice;
    fxpHWWordLengths fWords;
};

// What the fixed-point core library knows of its client, the host: the
// production hardware of the host's configuration.  There is one per
// process, shared by every block; it starts as an embedded processor with
// the default word lengths.
class CG_API fxpCoreClientInterface {
public:
    fxpProdHardware const& getProdHardware() const { return fProdHW; }
    void setProdHardware(fxpProdHardware const& hw) { fProdHW = hw; }

private:
    fxpProdHardware fProdHW;
};

// The part of a block's client properties that the analyses read: the
// production hardware they assume.
class CG_API fxpClientPropBase {
public:
    fxpProdHardware const& getProdHardware() const { return fProdHW; }
    void setProdHardware(fxpProdHardware const& hw) { fProdHW = hw; }

private:
    fxpProdHardware fProdHW;
};

// A block's client properties as the selections take them; also keeps the
// text of the last error a selection returned, which stays valid until the
// next selection on these properties.
class CG_API fxpClientProp : public fxpClientPropBase {
public:
    // Keeps text as the last error and returns it.
    char const* setError(std::string const& text);

private:
    std::string fError;
};

// The process-wide core client interface.  Each of the three fails
// "props != 0" for null properties.
CG_API fxpCoreClientInterface* getFxpCoreClientInterface(fxpBlockProperties* props);
// The client properties of the block.
CG_API fxpClientPropBase* getFxpClientPropBase(fxpBlockProperties* props);
CG_API fxpClientProp* getFxpClientProp(fxpBlockProperties* props);

// The choices of the operation a type is selected for.
struct CG_API fxpOpChoices {
    int32_t roundingMode;  // fxpModeRounding_tag
    int32_t overflowMode;  // fxpModeOverflow_tag
    int32_t reserved;      // must be 0
};

// Selects the type in which a sum block adds numInputs inputs, input i
// added when signs[i] is 0 and subtracted when it is 1.
//
// The selection is the smallest type that holds every sum of the inputs at
// full precision, within the word lengths of the client's production
// hardware:
//   - fixed-point, integer and boolean inputs (a boolean is an unsigned
//     1-bit integer) with one slope adjustment factor F: the finest fixed
//     exponent of the inputs, F, the sum of the inputs' biases (a subtracted
//     input's bias counted negative), unsigned when no sum can be negative,
//     and the fewest bits that hold the range of all sums.  The word length
//     is then rounded up to the shortest word of the hardware that holds it
//     (any length on an ASIC);
//   - when no word of the hardware is long enough, the longest one, with the
//     exponent raised until the range fits: precision is lost and outFlag is
//     set;
//   - inputs of differing slope adjustment factors have no common
//     full-precision type: the selection is the requested intermediate type
//     as it is, and outFlag is set;
//   - when an input or the requested intermediate type is floating, the
//     selection is double if any of them is, single otherwise.
// A selection of the first two kinds takes the data-type mode of the
// requested intermediate type when that is scaled double, and is
// fixed-point otherwise.
// outFlag is set exactly when the selection may not hold every sum.
//
// Returns null on success, else an error text (the selection and outFlag
// are then unspecified): for a null argument, no inputs, a sign other than 0
// and 1, an unknown data-type mode, a word length outside 1 to 128, a slope
// adjustment factor that is not a finite positive number or a bias that is
// not finite, inputs whose scalings lie too far apart to be aligned, a
// rounding mode outside 0 to 6, an overflow mode other than 0 and 1, or a
// non-zero reserved choice.
CG_API char const* fxpSelectSumBlockIntermediateDataType(fxpClientProp* client, fxpDataTypeProp* selected,
                                                         fxpDataTypeProp const* intermediate,
                                                         fxpDataTypeProp const* inputs, int32_t const* signs,
                                                         int numInputs, fxpOpChoices const* choices, bool* outFlag);
