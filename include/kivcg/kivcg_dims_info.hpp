// One interface over the dimension descriptions the type builder applies:
// scalars, flat element counts, the host's dimension records, explicit size
// lists and entries of the host's symbolic dimensions table.
#pragma once

#include <string>
#include <vector>

#include "host/host_types.h"
#include "ovcgir/export.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_sizes.hpp"

namespace BVTypeSys {
class SymbolicDimsTable;
}

namespace KIVCG {

class KIV_API KIVCGDimsInfo {
public:
    KIVCGDimsInfo() = default;
    KIVCGDimsInfo(KIVCGDimsInfo const&) = default;
    KIVCGDimsInfo& operator=(KIVCGDimsInfo const&) = default;
    virtual int getNumDimensions() const;
    virtual int getDimension(int i) const = 0;
    virtual bool hasSymbolicDimension() const;
    virtual BVTypeSys::SymbolicDimsTable const* getSymbolicDimsTable() const;
    virtual int getSymbolicDimension(int i) const;
    virtual int getWidth() const;
    virtual bool isVariable() const;
    virtual ~KIVCGDimsInfo();
};

class KIV_API KIVCGScalarDims : public KIVCGDimsInfo {
public:
    KIVCGScalarDims() = default;
    int getDimension(int i) const override;
};

class KIV_API KIVCGFlatDims : public KIVCGDimsInfo {
public:
    explicit KIVCGFlatDims(int width) : fWidth(width) {}
    int getDimension(int i) const override;
    int getWidth() const override { return fWidth; }

private:
    int fWidth;
};

class KIV_API KIVCGDimsInfoImpl : public KIVCGDimsInfo {
public:
    KIVCGDimsInfoImpl(DimsInfo_tag const* dims, bool variable) : fDims(dims), fVariable(variable) {}
    // A null record is refused by these queries rather than read.
    int getNumDimensions() const override;
    int getDimension(int i) const override;
    int getWidth() const override;
    bool isVariable() const override { return fVariable; }

private:
    DimsInfo_tag const* fDims;
    bool fVariable;
};

// Used inside the type builder only: not exported, so it is defined here in
// full.  The width is the product of the first numDims sizes, 1 when numDims
// is below 1.
class KIVCGMatrixDims : public KIVCGDimsInfo {
public:
    KIVCGMatrixDims(int numDims, int const* sizes, bool variable)
        : fNumDims(numDims), fSizes(sizes), fWidth(1), fVariable(variable) {
        if (numDims > 0 && !sizes) {
            std::string const text =
                "The matrix dimensions have no array of sizes (count " + std::to_string(numDims) + ").";
            client_assertion_failed(kDimsInfoSource, __LINE__, text.c_str());
        }
        for (int i = 0; i < numDims; ++i)
            if (__builtin_mul_overflow(fWidth, sizes[i], &fWidth)) {
                std::string const text = "The element count of the " + std::to_string(numDims) +
                                         " matrix dimensions does not fit in an int.";
                client_assertion_failed(kDimsInfoSource, __LINE__, text.c_str());
            }
    }
    int getNumDimensions() const override { return fNumDims; }
    int getDimension(int i) const override {
        if (!fSizes) {
            std::string const text =
                "Dimension " + std::to_string(i + 1) + " was read from matrix dimensions without sizes.";
            client_assertion_failed(kDimsInfoSource, __LINE__, text.c_str());
        }
        return fSizes[i];
    }
    int getWidth() const override { return fWidth; }
    bool isVariable() const override { return fVariable; }

private:
    static constexpr char const kDimsInfoSource[] = "utils\\kivcg_type";
    int fNumDims;
    int const* fSizes;
    int fWidth;
    bool fVariable;
};

class KIV_API KIVCGSymbolicDims : public KIVCGDimsInfo {
public:
    KIVCGSymbolicDims(BVTypeSys::SymbolicDimsTable const& table, int id, bool variable)
        : fTable(&table), fId(id), fVariable(variable) {}
    int getNumDimensions() const override;
    int getDimension(int i) const override;
    bool hasSymbolicDimension() const override { return true; }
    BVTypeSys::SymbolicDimsTable const* getSymbolicDimsTable() const override { return fTable; }
    int getSymbolicDimension(int i) const override;
    int getWidth() const override;
    bool isVariable() const override { return fVariable; }

private:
    BVTypeSys::SymbolicDimsTable const* fTable;
    int fId;
    bool fVariable;
};

// Turns an entry of the host's symbolic dimensions table into an IR
// symbolic size.
class KIV_API SymbolicDim2SymbolicSize {
public:
    SymbolicDim2SymbolicSize(CG_Ctx* ctx, BVTypeSys::SymbolicDimsTable const& table) : fCtx(ctx), fTable(&table) {}
    // The size of dimension id; null when the expression yields none.
    CG::SymbolicSize* operator()(int id);

private:
    CG_Ctx* fCtx;
    BVTypeSys::SymbolicDimsTable const* fTable;
};

}  // namespace KIVCG
