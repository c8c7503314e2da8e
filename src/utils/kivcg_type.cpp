// The type descriptor: construction, analysis of an IR type, synthesis of
// one, the fixed-point record and printing.  The matrix parameters are in
// kivcg_matrix_params.cpp.
#include "kivcg/kivcg_type.hpp"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "kivcg/cg_type_helper.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_type_api.hpp"
#include "platform/fxp.hpp"

namespace KIVCG {

namespace {

char const kSrc[] = "utils\\kivcg_prop";

[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

int checkedBits(int nBits, int line) {
    if (!(nBits > -1)) fail(line, "nBits > -1");
    return nBits;
}

// The type one layer below c (its renamings taken off), or null when c is
// not layered: the base of a complex, matrix or pointer type and the part
// type of a lowered complex.
CG::Type* layerBelow(CG::Type* c) {
    switch (c->kind()) {
        case CG::TypeKind::Complex: return static_cast<CG::ComplexType*>(c)->base();
        case CG::TypeKind::StaticMatrix:
        case CG::TypeKind::DynamicMatrix: return static_cast<CG::MatrixType*>(c)->base();
        case CG::TypeKind::Pointer: return static_cast<CG::PointerType*>(c)->base();
        case CG::TypeKind::Struct: return cg_type_is_complex_lo(c) ? cg_type_complex_base_lo(c) : nullptr;
        default: return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------- construction

KIVCGType::KIVCGType(CG::Type* aType) : fCtx(cg_obj_ctx(aType)), fPool(cg_ctx_pool0(fCtx)) { convert(aType); }

KIVCGType::KIVCGType(CG::Type* aType, MemPool* aPool) : fCtx(cg_obj_ctx(aType)), fPool(aPool) { convert(aType); }

KIVCGType::KIVCGType(KIVCGType const& aOther) : fCtx(aOther.fCtx), fPool(aOther.fPool) { assign(aOther); }

KIVCGType& KIVCGType::operator=(KIVCGType const& aOther) {
    assign(aOther);
    return *this;
}

void KIVCGType::dropParameterBlocks() {
    dropFixPointPrm();
    dropMatrixPrm();
}

// Like the analysis, the copy is made on a fresh descriptor (in this one's
// pool) and taken over when complete.
void KIVCGType::assign(KIVCGType const& aOther) {
    if (&aOther == this) return;
    KIVCGType r(aOther.fCtx, fPool);
    r.fPointerLevel = aOther.fPointerLevel;
    r.setFixPointPrms(aOther);
    r.fSigned = aOther.fSigned;
    r.fUnsigned = aOther.fUnsigned;
    if (r.fSigned || r.fUnsigned) r.fNumIntegerBits = checkedBits(aOther.fNumIntegerBits, __LINE__);
    r.fBoolean = aOther.fBoolean;
    r.fSingle = aOther.fSingle;
    r.fDouble = aOther.fDouble;
    r.fQSCInt = aOther.fQSCInt;
    r.fString = aOther.fString;
    r.fChar = aOther.fChar;
    r.fVoid = aOther.fVoid;
    if (aOther.fRenamedType) {
        r.fRenamedType = true;
        r.fRenamedTypeName = aOther.fRenamedTypeName;
    }
    // the kinds held as a base type bring the base type along
    r.fMultiWordFixptLow = aOther.fMultiWordFixptLow;
    r.fStruct = aOther.fStruct;
    r.fEnumType = aOther.fEnumType;
    r.fFunction = aOther.fFunction;
    r.fUnknown = aOther.fUnknown;
    r.fUnTyped = aOther.fUnTyped;
    r.fError = aOther.fError;
    if (r.fMultiWordFixptLow || r.fStruct || r.fEnumType || r.fFunction || r.fUnknown || r.fUnTyped || r.fError)
        r.fBaseType = aOther.fBaseType;
    r.setMatrixPrms(aOther);
    r.fComplex = aOther.fComplex;
    r.fComplexLow = aOther.fComplexLow;
    takeContents(r);
}

void KIVCGType::resetBaseType() {
    dropFixPointPrm();
    fBaseType = nullptr;
    fRenamedTypeName = nullptr;
    fNumIntegerBits = 0;
    fPointerLevel = 0;
    fMultiWordFixptLow = false;
    fSigned = fUnsigned = fBoolean = fSingle = fDouble = fQSCInt = fString = fChar = fVoid = false;
    fStruct = fEnumType = fFunction = fUnknown = fUnTyped = fError = fRenamedType = false;
}

void KIVCGType::resetFixPointPrm() { dropFixPointPrm(); }

void KIVCGType::resetMatrixPrm() { dropMatrixPrm(); }

void KIVCGType::resetType() {
    resetBaseType();
    dropMatrixPrm();
    fComplex = fComplexLow = false;
}

// (the blocks of this descriptor go back to the pool, o's become this
// one's; o keeps its flags and is left without blocks)
void KIVCGType::takeContents(KIVCGType& o) {
    if (fFixPointPrm || fMatrixPrm) dropParameterBlocks();
    fCtx = o.fCtx;
    fPool = o.fPool;
    fFixPointPrm = o.fFixPointPrm;
    fMatrixPrm = o.fMatrixPrm;
    o.fFixPointPrm = nullptr;
    o.fMatrixPrm = nullptr;
    // the flags and values from the base type on, in one copy
    static_assert(std::is_standard_layout<KIVCGType>::value, "the flags are copied as one block");
    constexpr std::size_t from = offsetof(KIVCGType, fBaseType);
    std::memcpy(reinterpret_cast<char*>(this) + from, reinterpret_cast<char const*>(&o) + from,
                sizeof(KIVCGType) - from);
}

void KIVCGType::setNumIntegerBits(int nBits) { fNumIntegerBits = checkedBits(nBits, __LINE__); }

// ---------------------------------------------------------------- analysis

// The flag of a scalar kind that has nothing below it and nothing the
// flags do not record (no bit count, no held type), or null.
bool KIVCGType::*KIVCGType::scalarFlag(CG::TypeKind aKind) {
    switch (aKind) {
        case CG::TypeKind::Boolean: return &KIVCGType::fBoolean;
        case CG::TypeKind::Char: return &KIVCGType::fChar;
        case CG::TypeKind::Double: return &KIVCGType::fDouble;
        case CG::TypeKind::Single: return &KIVCGType::fSingle;
        case CG::TypeKind::String: return &KIVCGType::fString;
        case CG::TypeKind::QSCInt: return &KIVCGType::fQSCInt;
        case CG::TypeKind::Void: return &KIVCGType::fVoid;
        default: return nullptr;
    }
}

// The walk records the flags in place, over cleared ones, and only notes
// the layers the parameter blocks are made from; the blocks are filled once
// the walk is over.  A refused type gets the flags back as they were, so it
// leaves the descriptor as it was; the blocks the descriptor has are filled
// again where the new type needs them rather than given back and taken
// anew.
void KIVCGType::convert(CG::Type* aType) {
    if (!aType) fail(__LINE__, "KIVCGType::convert was given a null type.");
    // the flags and values from the base type on, which are all zero in an
    // empty descriptor
    static_assert(std::is_standard_layout<KIVCGType>::value, "the flags are copied as one block");
    constexpr std::size_t from = offsetof(KIVCGType, fBaseType);
    constexpr std::size_t size = sizeof(KIVCGType) - from;
    char* const values = reinterpret_cast<char*>(this) + from;
    // The pointers around the type are counted first (a pointer is never
    // renamed); the walk goes on below them.
    CG::Type* c = cg_type_plain_type(aType);
    int level = 0;
    while (c->kind() == CG::TypeKind::Pointer) {
        ++level;
        c = cg_type_plain_type(static_cast<CG::PointerType*>(c)->base());
    }
    // the commonest type, a scalar the flags describe alone, cannot be
    // refused: it is recorded at once
    if (bool KIVCGType::*flag = scalarFlag(c->kind())) {
        if (fFixPointPrm || fMatrixPrm) dropParameterBlocks();
        std::memset(values, 0, size);
        fPointerLevel = level;
        this->*flag = true;
        return;
    }
    char kept[size];
    std::memcpy(kept, values, size);
    std::memset(values, 0, size);
    fPointerLevel = level;
    Layers layers;
    try {
        analyse(c, layers);
        // (taking a block from the pool is the one step that may fail from
        // here on, and it is done first)
        if (layers.matrix && !fMatrixPrm) {
            setMatrix(true);
            if (layers.fixPoint && !fFixPointPrm) {
                try {
                    setFixPoint(true);
                } catch (...) {
                    dropMatrixPrm();
                    throw;
                }
            }
        } else if (layers.fixPoint && !fFixPointPrm) {
            setFixPoint(true);
        }
    } catch (...) {
        std::memcpy(values, kept, size);
        throw;
    }
    if (!layers.matrix && fMatrixPrm) dropMatrixPrm();
    if (!layers.fixPoint && fFixPointPrm) dropFixPointPrm();
    if (CG::MatrixType* m = layers.matrix) {
        bool const* flags =
            CG::DynamicMatrixType::isa(m) ? static_cast<CG::DynamicMatrixType*>(m)->isDynamicDimensions() : nullptr;
        fMatrixPrm->setShape(m->numDimensions(), m->symbolicDimensions(), flags, m->isColumnMajor(),
                             layers.requireDynamic);
        // an unnamed matrix type is the one its element type and shape make
        if (!m->declaredName() && fMatrixPrm->isDynamic() == CG::DynamicMatrixType::isa(m))
            fMatrixPrm->setMadeType(m);
    }
    if (layers.fixPoint) *fFixPointPrm = layers.fixPoint->fxpType();
}

void KIVCGType::analyse(CG::Type* aType, Layers& aLayers) {
    using CG::TypeKind;
    // a matrix of pointers holds its pointer element as it is
    auto heldPointerElement = [this](CG::Type* element) {
        if (!cg_type_is_pointer(element)) return false;
        fBaseType = element;
        fUnknown = true;
        return true;
    };
    CG::Type* c = aType;
    for (;;) {
        // a chain of renamings: the name of the last one counts
        while (auto* renamed = CG::RenamedType::cast(c)) {
            fRenamedType = true;
            fRenamedTypeName = c->declaredName() ? cg_string_toascii(c->declaredName()) : nullptr;
            c = renamed->renamed();
        }
        // qualifiers do not change what the descriptor records
        c = cg_type_plain_type(c);
        switch (c->kind()) {
            case TypeKind::Boolean: fBoolean = true; break;
            case TypeKind::Char: fChar = true; break;
            case TypeKind::Complex: fComplex = true; break;
            case TypeKind::Double: fDouble = true; break;
            case TypeKind::DynamicMatrix: {
                // without a dynamic dimension the type asks to stay dynamic
                auto* m = static_cast<CG::DynamicMatrixType*>(c);
                bool any = false;
                for (unsigned i = 0; i < m->numDimensions() && !any; ++i) any = m->isDynamicDimension(i);
                if (!any) aLayers.requireDynamic = true;
                aLayers.matrix = m;
                if (heldPointerElement(m->base())) return;
                break;
            }
            case TypeKind::StaticMatrix: {
                // its dimensions are not dynamic: only a requirement an
                // outer layer made would make its parameters dynamic
                auto* m = static_cast<CG::StaticMatrixType*>(c);
                if (aLayers.requireDynamic) fail(__LINE__, "!isDynamic() || wasDynamicConstr");
                aLayers.matrix = m;
                if (heldPointerElement(m->base())) return;
                break;
            }
            case TypeKind::Enum:
                fEnumType = true;
                fBaseType = c;
                break;
            case TypeKind::Error:
                fError = true;
                fBaseType = c;
                break;
            case TypeKind::FixedPoint: aLayers.fixPoint = static_cast<CG::FixptType*>(c); break;
            case TypeKind::Function:
                fFunction = true;
                fBaseType = c;
                break;
            case TypeKind::Pointer: ++fPointerLevel; break;
            case TypeKind::SignedInt:
                fSigned = true;
                fNumIntegerBits = checkedBits(cg_type_signed_nbits(c), __LINE__);
                break;
            case TypeKind::Single: fSingle = true; break;
            case TypeKind::String: fString = true; break;
            case TypeKind::Struct:
                if (cg_type_is_complex_lo(c)) {
                    fComplexLow = true;
                } else {
                    fBaseType = c;
                    if (cg_type_is_multi_word_emul_type(c))
                        fMultiWordFixptLow = true;
                    else
                        fStruct = true;
                }
                break;
            case TypeKind::QSCInt: fQSCInt = true; break;
            case TypeKind::Unknown:
                fUnknown = true;
                fBaseType = c;
                break;
            case TypeKind::UnsignedInt:
                fUnsigned = true;
                fNumIntegerBits = checkedBits(cg_type_unsigned_nbits(c), __LINE__);
                break;
            case TypeKind::Untyped:
                fUnTyped = true;
                fBaseType = c;
                break;
            case TypeKind::Void: fVoid = true; break;
            default: {
                std::string const message =
                    std::string("KIVCGType::convert(CGType *) unhandled type '") + c->name() + "'";
                fail(__LINE__, message.c_str());
            }
        }
        if (fBaseType) {
            if (c != fBaseType) fail(__LINE__, "currType == getBaseType()");
            return;
        }
        // the layer below c, as cg_type_base_type_util(c, false) gives it:
        // a scalar has none
        CG::Type* next = layerBelow(c);
        if (!next) return;
        c = next;
    }
}

// ---------------------------------------------------------------- synthesis

CG::Type* KIVCGType::convert() const {
    CG::Type* base = nullptr;
    if (fDouble) {
        if (fSingle || fSigned || fUnsigned || fBoolean)
            fail(__LINE__, "!(isSingle() || isSigned() || isUnsigned() || isBoolean())");
        base = cg_ctx_type(fCtx, CG::CG_DOUBLE);
    } else if (fSingle) {
        if (fSigned || fUnsigned || fBoolean) fail(__LINE__, "!(isSigned() || isUnsigned() || isBoolean())");
        base = cg_ctx_type(fCtx, CG::CG_SINGLE);
    } else if (fSigned) {
        if (fUnsigned || fBoolean) fail(__LINE__, "!(isUnsigned() || isBoolean())");
        base = cg_type_numeric(fCtx, 1, fNumIntegerBits);
    } else if (fFixPointPrm) {
        base = cg_type_fixed_point_from_params(fCtx, nullptr, nullptr, fFixPointPrm);
    } else if (fUnsigned) {
        if (fBoolean) fail(__LINE__, "!(isBoolean())");
        base = cg_type_numeric(fCtx, 0, fNumIntegerBits);
    } else if (fBoolean) {
        base = cg_ctx_type(fCtx, CG::CG_BOOLEAN);
    } else if (fString) {
        base = cg_ctx_type(fCtx, CG::CG_STRING);
    } else if (fChar) {
        base = cg_ctx_type(fCtx, CG::CG_CHAR);
    } else if (fQSCInt) {
        base = cg_ctx_type(fCtx, CG::CG_QSC_INT);
    } else if (fVoid) {
        base = cg_ctx_type(fCtx, CG::CG_VOID);
    } else if (fComplexLow || fStruct || fEnumType || fFunction || fUnknown || fUnTyped || fError ||
               fMultiWordFixptLow) {
        base = fBaseType;
    }
    if (!base) fail(__LINE__, "baseType != 0");
    if (fRenamedType) base = cg_type_renamed_create(fCtx, fRenamedTypeName, nullptr, base);
    if (fComplex)
        base = cg_type_complex_create(fCtx, nullptr, nullptr, base);
    else if (fComplexLow)
        base = cg_type_complex_low_create(base, true);
    if (fMatrixPrm) {
        MatrixTypeParams const& m = *fMatrixPrm;
        CG::MatrixType* t = m.madeType(base);
        if (!t) {
            t = !m.isDynamic() ? CG::TypeFactory(fCtx).customStaticMatrixType(
                                     base, m.dims(), m.getNumDims(), m.isColMajor(), nullptr, false, false)
                               : dynamicMatrixOver(base);
            m.setMadeType(t);
        }
        base = t;
    }
    for (int i = 0; i < fPointerLevel; ++i) base = cg_type_pointer_create(fCtx, nullptr, nullptr, base);
    return base;
}

// (apart, so that the other syntheses do not pay for its scratch array)
CG::MatrixType* KIVCGType::dynamicMatrixOver(CG::Type* base) const {
    MatrixTypeParams const& m = *fMatrixPrm;
    ScratchArray<bool> dynamicDims(*fPool, m.getNumDims());
    for (unsigned i = 0; i < m.getNumDims(); ++i) dynamicDims[i] = m.isDimDynamic(i);
    return CG::TypeFactory(fCtx).customDynamicMatrixType(base, m.dims(), dynamicDims.data(), m.getNumDims(),
                                                         m.isColMajor(), nullptr, false, false);
}

// ---------------------------------------------------------------- fixed point

void KIVCGType::dropFixPointPrm() {
    if (!fFixPointPrm) return;
    fFixPointPrm->~DataType();
    fPool->free(fFixPointPrm, sizeof(FXP::DataType));
    fFixPointPrm = nullptr;
}

void KIVCGType::setFixPoint(bool b) {
    if (!b)
        dropFixPointPrm();
    else if (!fFixPointPrm)
        fFixPointPrm = fPool->make<FXP::DataType>(FXP::DataType::doubleT());
}

void KIVCGType::setFixPointParams(FXP::DataType const& aParams) {
    if (!fFixPointPrm) fail(__LINE__, "isFixPoint()");
    *fFixPointPrm = aParams;
}

void KIVCGType::setFixPointPrms(KIVCGType const& aOther) {
    if (&aOther == this) return;
    setFixPoint(aOther.isFixPoint());
    if (aOther.fFixPointPrm) *fFixPointPrm = *aOther.fFixPointPrm;
}

FXP::DataType const& KIVCGType::getFixPointParams() const {
    if (!fFixPointPrm) fail(__LINE__, "isFixPoint()");
    return *fFixPointPrm;
}

double KIVCGType::getFixPointSlope() const { return getFixPointParams().slopeAdjustmentFactor(); }

double KIVCGType::getFixPointBias() const { return getFixPointParams().bias(); }

int KIVCGType::getFixPointExponent() const { return getFixPointParams().fixedExponent(); }

int KIVCGType::getFixPointNumBits() const { return getFixPointParams().wordLength(); }

bool KIVCGType::getFixPointIsSigned() const { return getFixPointParams().prop().isSigned != 0; }

bool KIVCGType::getFixPointIsScaledDouble() const {
    return getFixPointParams().prop().dataTypeMode == FXP_DT_SCALED_DOUBLE;
}

void KIVCGType::stripFixPointType() {
    if (!fFixPointPrm) return;
    KIVCGType const kept(*this);
    convert(cg_type_fixed_point_base(cg_type_fixed_point_from_params(fCtx, nullptr, nullptr, fFixPointPrm)));
    setMatrixPrms(kept);
    fComplex = kept.fComplex;
    fComplexLow = kept.fComplexLow;
    fPointerLevel = kept.fPointerLevel;
}

// ---------------------------------------------------------------- printing

void KIVCGType::print0() const {
    for (int i = 0; i < fPointerLevel; ++i) std::printf("*");
    if (fComplex) std::printf("c");
    if (fSigned) std::printf("s%d", fNumIntegerBits);
    if (fUnsigned) std::printf("u%d", fNumIntegerBits);
    if (fDouble) std::printf("dbl");
    if (fSingle) std::printf("flt");
    if (fBoolean) std::printf("bool");
    if (fFixPointPrm) {
        char buffer[CG_FXP_NAME_MAX];
        cg_type_fixed_point_name_from_properties(buffer, getFixPointIsSigned(), getFixPointNumBits(),
                                                 getFixPointBias(), getFixPointSlope(), getFixPointExponent(),
                                                 getFixPointIsScaledDouble());
        std::printf("%s", buffer);
    }
    if (fUnknown) std::printf("unknown");
    if (fUnTyped) std::printf("untyped");
    if (fError) std::printf("error");
    if (fMatrixPrm) {
        MatrixTypeParams const& m = *fMatrixPrm;
        std::printf("%s(", m.isDynamic() ? "$" : "");
        for (unsigned i = 0; i < m.getNumDims(); ++i)
            std::printf("%s%s%d", i ? "," : "", m.isDimDynamic(i) ? ":" : "", getDimension(i));
        std::printf(")");
    }
}

void KIVCGPrintType(CG::Type* t) {
    CG_Ctx* ctx = cg_obj_ctx(t);
    KIVCGType(t, cg_ctx_pool0(ctx)).print0();
}

}  // namespace KIVCG
