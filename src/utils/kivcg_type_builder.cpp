/*
 * Builds CG types from the ids of a type table, which the builder reads through its own query
 * methods, and wraps them in complexity and dimensions on request. Control centres on
 * getCGTypeFromBVType, which resolves the id, tries the cache, picks a construction by the kind of
 * type and registers the result. Structures and aliases come back to it for their element or
 * target types, so inner types are finished before the outer one is made. The base class holds the
 * two steps that need no table: fixed-point properties and dimensions. Flat mode affects nearly
 * every step, giving vectors, containers, lowered complex types and enumeration storage in place
 * of the richer forms.
 */
#include "kivcg/kivcg_type_builder.hpp"

#include <string>
#include <vector>

#include "platform/cg_except.hpp"
#include "utils/scratch.hpp"

namespace KIVCG {

namespace {

char const kSrc[] = "utils\\kivcg_type";

// Being noreturn, it lets callers use a checked value straight after the test and end a non-void
// function without a return.
[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// The feature object may be absent, which counts as switched off.
bool controlStorageTypeForEnums() {
    return BVFEAT_ControlStorageTypeForEnums && BVFEAT_ControlStorageTypeForEnums->value() != 0;
}

// A negative count from a dimension description means no dimensions.
unsigned dimCount(int n) { return n < 0 ? 0U : static_cast<unsigned>(n); }

}  // namespace

// ---------------------------------------------------------------- base

KIVCGTypeBuilderBase::KIVCGTypeBuilderBase(CG_Ctx* ctx, bool flatType, bool addPadding, bool containerSize,
                                           CG::Scope* scope)
    : fCtx(ctx),
      fScope(scope ? scope : (ctx ? ctx->defaultScope() : nullptr)),
      fFlatType(flatType),
      fAddPadding(addPadding),
      fContainerSize(containerSize) {}

KIVCGTypeBuilderBase::~KIVCGTypeBuilderBase() = default;

// Outside flat mode the fixed-point type keeps its properties and its optional name. Flat mode
// ignores the name and gives the container type, or a multiword type when the container is too
// wide for the target.
CG::Type* KIVCGTypeBuilderBase::getCGTypeFromFixptDtProp(fxpDataTypeProp const* prop, char* name) {
    CG::Scope* defaultScope = fCtx->defaultScope();
    if (!fFlatType) {
        CG::String* n = name ? cg_string_create(fCtx, name) : nullptr;
        return cg_type_fixed_point_create_from_dtprop(fCtx, n, defaultScope, prop);
    }
    CG::Type* c = fpir_DtProp2ContainerCgType(fCtx, prop);
    // floating and boolean properties have no word to emulate
    if (prop->dataTypeMode != FXP_DT_FIXED) return c;
    CG::TypeFactory factory(fCtx, defaultScope);
    // The widest unsigned integer of the target is the limit. With 64 bits there, a 64-bit
    // container is returned as it is and a 128-bit one becomes a multiword type.
    int largest = factory.targetUlargestIntType()->numBits();
    if (cg_type_nbits(c) <= largest) return c;
    return factory.multiWordTypeBuilder(c);
}

// Returns base itself, not a copy, when the dimensions add nothing; callers compare the pointers
// to see whether a new type was made. New types are created in the scope of base.
CG::Type* KIVCGTypeBuilderBase::getCGTypeFromTypeAndDimsInfo(CG::Type* base, KIVCGDimsInfo& dims, bool keepDims) {
    if (!base) fail(__LINE__, "getCGTypeFromTypeAndDimsInfo was given a null base type.");
    CG::TypeFactory factory(fCtx, base->scope());
    int const numDims = dims.getNumDimensions();
    unsigned const n = dimCount(numDims);
    bool const variable = dims.isVariable();
    // A single dimension of size 1 collapses to the base type even with keepDims; a 1 by 1 shape
    // collapses only without it.
    bool const dropDims = numDims == 1 || !keepDims;

    if (!dims.hasSymbolicDimension()) {
        int const width = dims.getWidth();
        // an empty signal is an empty vector, whatever its dimensions say
        if (width == 0) return factory.colMajorVectorType(base, 0, nullptr);
        // Outside flat mode a variable signal of width 1 keeps its matrix type, because its
        // dimensions have to be marked dynamic below.
        if (dropDims && width == 1 && (!variable || fFlatType)) return base;
        if (fFlatType) return factory.colMajorVectorType(base, width, nullptr);

        ScratchArray<CG::Size64> sizes(fCtx->pool0(), n);
        for (unsigned i = 0; i < n; ++i) {
            int d = dims.getDimension(static_cast<int>(i));
            // A negative size stands for one that is not known.
            sizes[i] = d < 0 ? CG::Size64::unknown() : CG::Size64(d);
        }
        if (!variable) return factory.colMajorMatrixType(base, sizes.data(), n, nullptr);
        ScratchArray<bool> dynamicDims(fCtx->pool0(), n);
        // Variability belongs to the signal as a whole here, so each dimension is marked dynamic,
        // even one of size 1.
        for (unsigned i = 0; i < n; ++i) dynamicDims[i] = true;
        return factory.dynamicMatrixType(base, sizes.data(), dynamicDims.data(), n, true, nullptr);
    }

    BVTypeSys::SymbolicDimsTable const* table = dims.getSymbolicDimsTable();
    if (!table) fail(__LINE__, "The dimensions are symbolic but have no table of symbolic dimensions.");
    SymbolicDim2SymbolicSize toSize(fCtx, *table);
    ScratchArray<CG::SymbolicSize*> sizes(fCtx->pool0(), n);
    // Stays true only while each size is the constant 1. A size that is an expression clears it,
    // so such a signal is never collapsed to its base type.
    bool allOne = true;
    for (unsigned i = 0; i < n; ++i) {
        CG::SymbolicSize* s = toSize(dims.getSymbolicDimension(static_cast<int>(i)));
        // a dimension without a size would leave a hole in the matrix type
        if (!s) fail(__LINE__, ("Symbolic dimension " + std::to_string(i + 1) + " has no symbolic size.").c_str());
        sizes[i] = s;
        allOne = allOne && s->isSize64() && s->size64() == CG::Size64(1);
    }
    if (dropDims && allOne && (!variable || fFlatType)) return base;
    // symbolic dimensions are always static: their sizes are expressions
    if (fFlatType) {
        CG::SymbolicSizeFactory sizeFactory(fCtx);
        // Flat mode folds the sizes into one dimension, starting from 1: sizes 2, N and 3 give the
        // product of 1, 2, N and 3.
        CG::SymbolicSize* product = sizeFactory.size64(1);
        for (unsigned i = 0; i < n; ++i) product = sizeFactory.multiplySize(product, sizes[i], true);
        return factory.customStaticMatrixType(base, &product, 1, true, nullptr, false, false);
    }
    return factory.customStaticMatrixType(base, sizes.data(), n, true, nullptr, false, false);
}

// ---------------------------------------------------------------- builder

KIVCGTypeBuilder::~KIVCGTypeBuilder() = default;

// By default a type of no known kind becomes a custom type that carries its id. An override that
// returns false must come with a getDataTypeSize that gives a positive size, since the default of
// -1 fails the check in getCGTypeFromBVType.
bool KIVCGTypeBuilder::createUnsizedUnknownType() { return true; }
int KIVCGTypeBuilder::getUnknownTypeSize() { return 1; }
int KIVCGTypeBuilder::getDataTypeSize(int) { return -1; }

// The range check applies to the id as passed in; everything after it uses the resolved id. The
// cache holds only the real type, so a complex one is wrapped around it anew on each call.
CG::Type* KIVCGTypeBuilder::getCGTypeFromBVType(int id, bool complex) {
    if (!(id >= 0)) fail(__LINE__, "aBVTypeId >= 0");
    if (!(id < getNumberOfBVTypesInTable())) fail(__LINE__, "aBVTypeId < getNumberOfBVTypesInTable()");
    id = getResolvedTypeId(id);

    CG_Ctx* ctx = getCtx();
    CG::Scope* scope = getTypeScope();
    // flat and padded types depend on the mode, so only the plain ones are kept
    bool const useCache = !isFlatType() && !addPadding();
    CG::Type* t = useCache ? getCachedCGType(id) : nullptr;
    CG::String* name = cg_string_create(ctx, getDataTypeName(id).c_str());

    if (!t) {
        if (isAliasType(id)) {
            // The target is built as real even for a complex request, because complexity is added
            // once, around the finished alias, further down.
            t = cg_type_renamed_create(ctx, name->text(), scope, getCGTypeFromBVType(getAliasedTypeId(id), false));
        } else if (isStructType(id)) {
            t = structType(id, name);
        } else if (isFixptType(id)) {
            // the name is only read
            t = getCGTypeFromFixptDtProp(getFixptDataTypeProp(id), const_cast<char*>(name->text()));
        } else if (isBuiltInType(id) || isPredefinedType(id)) {
            t = getCGTypeFromBVBuiltInOrPredefinedType(id);
        } else if (isEnumType(id)) {
            t = enumType(id, name);
        } else if (createUnsizedUnknownType()) {
            t = cg_type_custom_bv_create(ctx, name->text(), scope, id);
        } else {
            int numEl = getDataTypeSize(id);
            if (!(0 < numEl)) fail(__LINE__, "0 < numEl");
            CG::TypeFactory factory(ctx, scope);
            CG::StructTypeBuilder b = factory.structTypeBuilder();
            // The opaque type is a structure with one char vector as long as the reported size, so
            // it takes up the right number of bytes.
            b.addField("unknownTypeSize", factory.colMajorVectorType(factory.charType(), numEl, nullptr), false);
            b.scope = nullptr;
            t = b.create(name->text());
        }
        registerCGType(t);
        // Stored only once the type is complete. A structure therefore cannot find itself here
        // while its elements are being built, and the table must not hold one that contains
        // itself.
        if (useCache) setCachedCGType(id, t);
    }

    if (!complex) return t;
    CG::Type* c = isFlatType() ? cg_type_complex_low_create(t, false) : cg_type_complex_create(ctx, nullptr, t->scope(), t);
    registerCGType(c);
    // Lowering makes a new type without the alias name, so the name is put back with a leading c:
    // an alias Gain gives cGain.
    if (isFlatType() && isAliasType(id)) {
        std::string complexName = std::string("c") + name->text();
        c = cg_type_renamed_create(ctx, complexName.c_str(), scope, c);
        registerCGType(c);
    }
    return c;
}

// A negative element count gives an empty structure: dimCount reserves nothing and the loop does
// not run.
CG::Type* KIVCGTypeBuilder::structType(int id, CG::String* name) {
    CG_Ctx* ctx = getCtx();
    // Members are collected before the IR builder is opened so that a failing
    // element leaves no half-built structure behind.
    std::vector<CG::StructMember> members;
    int const n = getNumStructElements(id);
    members.reserve(dimCount(n));
    int p = 0;
    for (int i = 0; i < n; ++i) {
        CG::Type* e = getStructElementCGType(id, i, false);
        registerCGType(e);
        members.push_back({cg_string_create(ctx, getStructElementName(id, i).c_str()), e, false});
        if (!addPadding()) continue;
        // Padding follows the element it belongs to. One byte is a plain uint8 member and 3 bytes
        // are a uint8 vector of length 3.
        int bytes = getStructElementPaddingBytes(id, i);
        if (bytes <= 0) continue;
        CG::Type* pad = cg_ctx_type(ctx, CG::CG_UINT8);
        if (bytes > 1) {
            KIVCGFlatDims padDims(bytes);
            pad = getCGTypeFromTypeAndDimsInfo(pad, padDims, false);
        }
        registerCGType(pad);
        // The counter advances per padding member, not per element, so if only elements 0 and 4
        // are padded the names end in 0 and 1.
        std::string padName = "bv_padding" + std::to_string(p++);
        members.push_back({cg_string_create(ctx, padName.c_str()), pad, true});
    }

    CG::StructTypeBuilder* b = cg_type_struct_create_start(ctx);
    for (CG::StructMember const& m : members) cg_type_struct_create_add_member(b, m.name, m.type, m.padding);
    std::string tag = std::string(name->text()) + "_tag";
    return cg_type_struct_create_end(b, name, getTypeScope(), cg_string_create(ctx, tag.c_str()));
}

CG::Type* KIVCGTypeBuilder::enumType(int id, CG::String* name) {
    CG_Ctx* ctx = getCtx();
    // Declared before the builder so that it is destroyed after it: the builder and its elements
    // use this pool.
    ScratchPool scratch(ctx);
    int const k = getNumEnumElements(id);

    CG::EnumTypeBuilder b(ctx, scratch.get(), name, getTypeScope());
    b.setDefaultElement(getEnumDefaultElement(id));
    b.setAddPrefix(getEnumAddPrefix(id));

    // The storage type must be an integer type even when the feature is off and it is not used.
    CG::Type* aBaseType = getEnumStorageType(id);
    if (!CG::IntegerType::isa(aBaseType)) fail(__LINE__, "CG::IntegerType::isa(aBaseType)");
    bool const controlStorage = controlStorageTypeForEnums();
    bool const cEnum = isCEnumType(id);
    // A null base type leaves the storage unspecified. C enumerations take this path too and are
    // marked after creation instead.
    b.setBaseType(controlStorage && !cEnum ? aBaseType : nullptr);

    for (int i = 0; i < k; ++i) {
        CG::String* elementName = cg_string_create(ctx, getEnumElementName(id, i).c_str());
        // An element carries both its position and its value, which may differ: the third element
        // has position 2 whatever its value.
        b.addElement(scratch.get()->make<CG::EnumTypeElement>(elementName, i, getEnumElementValue(id, i)));
    }

    CG::Type* unflatType = b.create();
    if (!CG::EnumType::isa(unflatType)) fail(__LINE__, "unflatType != 0");
    if (controlStorage && cEnum) CG::EnumTypeTools::markCEnum(unflatType);

    // Only an enumeration with a fixed size is replaced by its storage type in flat mode; others
    // stay enumerations.
    if (isFlatType() && controlStorage && CG::EnumTypeTools::isSizedEnum(unflatType)) {
        CG::EnumTypeTools::LowerToStorage lowering(unflatType, scratch.get());
        lowering.setUseEnumTypeName(true);
        CG::Type* lowered = lowering.lower();
        // The constants are made for the lowered type, so lower has to run first.
        lowering.createCanonicalConstants(lowered);
        return lowered;
    }
    return unflatType;
}

CG::Type* KIVCGTypeBuilder::getCGTypeFromBVTypeAndDimsInfo(int id, KIVCGDimsInfo& dims, bool complex,
                                                           bool keepDims) {
    CG::Type* t = getCGTypeFromBVType(id, complex);
    CG::Type* r = getCGTypeFromTypeAndDimsInfo(t, dims, keepDims);
    // An unchanged pointer means the dimensions added nothing, and getCGTypeFromBVType has already
    // dealt with its registration.
    if (r != t) registerCGType(r);
    return r;
}

// Symbolic dimensions are tested first and ignore keepDims. Otherwise a fixed element of width 1
// takes the short way to its plain type, except that keepDims preserves a shape such as 1 by 1
// outside flat mode.
CG::Type* KIVCGTypeBuilder::getStructElementCGType(int aBVTypeId, int i, bool keepDims) {
    if (!isStructType(aBVTypeId)) fail(__LINE__, "isStructType(aBVTypeId)");
    int const tid = getStructElementTypeId(aBVTypeId, i);
    bool const cplx = getStructElementIsComplex(aBVTypeId, i);

    CG::Type* elemCGType = nullptr;
    if (getStructElementHasSymbolicDims(aBVTypeId, i)) {
        CG::Type* t = getCGTypeFromBVType(tid, cplx);
        KIVCGSymbolicDims dims = getStructElementSymbolicDims(aBVTypeId, i);
        elemCGType = getCGTypeFromTypeAndDimsInfo(t, dims, false);
        if (elemCGType != t) registerCGType(elemCGType);
    } else {
        bool const variable = getStructElementIsVariable(aBVTypeId, i);
        int const numDims = getStructElementNumDims(aBVTypeId, i);
        // the dimensions compute the width, the product of the sizes
        KIVCGMatrixDims dims(numDims, getStructElementDims(aBVTypeId, i), variable);
        int const width = dims.getWidth();

        if (!variable && width == 1 && (!keepDims || numDims == 1)) {
            elemCGType = getCGTypeFromBVType(tid, cplx);
        } else {
            CG::Type* t = getCGTypeFromBVType(tid, cplx);
            if (isFlatType()) {
                // Flat mode passes on only the total width, so a 2 by 3 element becomes a vector
                // of 6.
                KIVCGFlatDims flatDims(width);
                elemCGType = getCGTypeFromTypeAndDimsInfo(t, flatDims, false);
            } else {
                elemCGType = getCGTypeFromTypeAndDimsInfo(t, dims, keepDims);
            }
            if (elemCGType != t) registerCGType(elemCGType);
        }
    }
    if (!elemCGType) fail(__LINE__, "0 != elemCGType");
    // The same type can be registered more than once, here, in the branches above and again by
    // structType, so registerCGType has to accept repeats.
    registerCGType(elemCGType);
    return elemCGType;
}

CG::Type* KIVCGTypeBuilder::getCGTypeFromBVBuiltInOrPredefinedType(int id) {
    CG_Ctx* ctx = getCtx();
    CG::Scope* scope = getTypeScope();
    // Container sizes concern only the integer ids 2 to 7; double, single, boolean and the
    // predefined ids fall through to the code below.
    if (useContainerSize()) {
        switch (id) {
            case 2: return cg_type_numeric_container_type(ctx, 1, 8);
            case 3: return cg_type_numeric_container_type(ctx, 0, 8);
            case 4: return cg_type_numeric_container_type(ctx, 1, 16);
            case 5: return cg_type_numeric_container_type(ctx, 0, 16);
            case 6: return cg_type_numeric_container_type(ctx, 1, 32);
            case 7: return cg_type_numeric_container_type(ctx, 0, 32);
            default: break;
        }
    }
    if (id >= 0 && id <= 8) return getCGTypeFromBVBuiltInType(id);
    switch (id) {
        case 10: return cg_type_renamed_create(ctx, "int_T", scope, CG::TypeFactory(ctx).targetIntType());
        case 11: return cg_type_pointer_create(ctx, nullptr, scope, cg_ctx_type(ctx, CG::CG_VOID));
        case 13: {
            CG::String* name = cg_string_create(ctx, getDataTypeName(id).c_str());
            // This id is represented as a named vector of two uint32 values.
            return CG::TypeFactory(ctx, scope).colMajorVectorType(cg_ctx_type(ctx, CG::CG_UINT32), 2, name->text());
        }
        // Ids with no case, 9 and 12 among them, become an unknown type that still carries the
        // table's name.
        default: return cg_type_unknown_create(ctx, getDataTypeName(id).c_str(), scope, false, false);
    }
}

CG::Type* KIVCGTypeBuilder::getCGTypeFromBVBuiltInType(int id) {
    return cg_ctx_type(getCtx(), getCGTypeEnumFromBVBuiltInType(id));
}

// Defined for ids 0 to 8 only; any other id ends in the assertion.
int KIVCGTypeBuilder::getCGTypeEnumFromBVBuiltInType(int id) {
    switch (id) {
        case 0: return CG::CG_DOUBLE;
        case 1: return CG::CG_SINGLE;
        case 2: return CG::CG_INT8;
        case 3: return CG::CG_UINT8;
        case 4: return CG::CG_INT16;
        case 5: return CG::CG_UINT16;
        case 6: return CG::CG_INT32;
        case 7: return CG::CG_UINT32;
        case 8: return CG::CG_BOOLEAN;
        default: break;
    }
    std::string message = "Unhandled bvType = " + std::to_string(id) + " passed in";
    fail(__LINE__, message.c_str());
}

// Equal ids are settled without building anything. Otherwise both types are built as real ones,
// with the usual caching and registration, and compared by structure, so two different ids can be
// equal.
bool KIVCGTypeBuilder::getBVTypesEqual(int a, int b) {
    if (a == b) return true;
    CG::Type* ta = getCGTypeFromBVType(a, false);
    CG::Type* tb = getCGTypeFromBVType(b, false);
    return ta->equals(tb, 0, 0, isFlatType() ? 1 : 0, 0, 0, 0);
}

int getCGBaseTypeFromBVBuiltInType(int id) { return KIVCGTypeBuilder::getCGTypeEnumFromBVBuiltInType(id); }

}  // namespace KIVCG
