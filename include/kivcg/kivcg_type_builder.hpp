// Turns the host's data-type ids, fixed-point properties and dimension
// descriptions into IR types.  The host derives from KIVCGTypeBuilder and
// answers the table queries.
#pragma once

#include <string>

#include "kivcg/kivcg_dims_info.hpp"
#include "platform/cg_type_api.hpp"
#include "platform/host_services.hpp"

// The host flag for user-chosen storage types of enumerations.
KIV_API extern BvFeature* BVFEAT_ControlStorageTypeForEnums;

namespace KIVCG {

// Carries the settings a type conversion needs: the context, the scope and three layout flags.
// There are no setters, so this state changes only when a whole builder is assigned. The derived
// builder adds the table queries.
class KIV_API KIVCGTypeBuilderBase {
public:
    // The three flags are adjacent bools, so swapped arguments still compile; the order is flat
    // type, padding, container size.
    KIVCGTypeBuilderBase(CG_Ctx* ctx, bool flatType, bool addPadding, bool containerSize, CG::Scope* scope);
    // Copying is memberwise, so the copy points at the same context and scope objects as the
    // source.
    KIVCGTypeBuilderBase(KIVCGTypeBuilderBase const&) = default;
    KIVCGTypeBuilderBase& operator=(KIVCGTypeBuilderBase const&) = default;
    virtual ~KIVCGTypeBuilderBase();

    CG_Ctx* getCtx() const { return fCtx; }
    CG::Scope* getTypeScope() const { return fScope; }
    bool isFlatType() const { return fFlatType; }
    bool addPadding() const { return fAddPadding; }
    // The container-size request counts only for flat types: with fFlatType false and
    // fContainerSize true this returns false.
    bool useContainerSize() const { return fFlatType && fContainerSize; }

    CG::Type* getCGTypeFromFixptDtProp(fxpDataTypeProp const* prop, char* name);
    // dims is a non-const reference, so callers must pass a named object, not a temporary.
    CG::Type* getCGTypeFromTypeAndDimsInfo(CG::Type* base, KIVCGDimsInfo& dims, bool keepDims);

private:
    CG_Ctx* fCtx;
    CG::Scope* fScope;
    bool fFlatType;
    bool fAddPadding;
    bool fContainerSize;
};

// Abstract until a derived class overrides every pure query. It declares no data members, so
// cached types live with the derived class. Reordering or inserting virtual functions shifts the
// table slots and breaks hosts that are not rebuilt.
class KIV_API KIVCGTypeBuilder : public KIVCGTypeBuilderBase {
public:
    KIVCGTypeBuilder(CG_Ctx* ctx, bool flatType, bool addPadding, bool containerSize, CG::Scope* scope)
        : KIVCGTypeBuilderBase(ctx, flatType, addPadding, containerSize, scope) {}
    KIVCGTypeBuilder(KIVCGTypeBuilder const&) = default;
    KIVCGTypeBuilder& operator=(KIVCGTypeBuilder const&) = default;
    ~KIVCGTypeBuilder() override;

    // the host's table, in slot order
    virtual std::string getDataTypeName(int id) = 0;
    virtual int getNumberOfBVTypesInTable() = 0;
    virtual int getResolvedTypeId(int id) = 0;
    virtual int getAliasedTypeId(int id) = 0;
    // The id is the whole cache key, so an entry cannot record whether the real or the complex
    // form was asked for.
    virtual CG::Type* getCachedCGType(int id) = 0;
    virtual void setCachedCGType(int id, CG::Type* t) = 0;
    virtual void registerCGType(CG::Type* t) = 0;
    virtual int getNumStructElements(int id) = 0;
    virtual std::string getStructElementName(int id, int i) = 0;
    virtual int getStructElementTypeId(int id, int i) = 0;
    virtual bool getStructElementIsComplex(int id, int i) = 0;
    virtual bool getStructElementIsVariable(int id, int i) = 0;
    virtual int getStructElementNumDims(int id, int i) = 0;
    // The pointer carries no length; getStructElementNumDims for the same id and i gives the
    // count.
    virtual int const* getStructElementDims(int id, int i) = 0;
    virtual bool getStructElementHasSymbolicDims(int id, int i) = 0;
    virtual KIVCGSymbolicDims getStructElementSymbolicDims(int id, int i) = 0;
    virtual int getStructElementPaddingBytes(int id, int i) = 0;
    virtual fxpDataTypeProp const* getFixptDataTypeProp(int id) = 0;
    virtual bool isBuiltInType(int id) = 0;
    virtual bool isPredefinedType(int id) = 0;
    virtual bool isFixptType(int id) = 0;
    virtual bool isStructType(int id) = 0;
    virtual bool isAliasType(int id) = 0;
    virtual bool isEnumType(int id) = 0;
    virtual CG::Type* getEnumStorageType(int id) = 0;
    virtual int getNumEnumElements(int id) = 0;
    virtual std::string getEnumElementName(int id, int i) = 0;
    virtual int getEnumElementValue(int id, int i) = 0;
    virtual int getEnumDefaultElement(int id) = 0;
    virtual bool getEnumAddPrefix(int id) = 0;
    virtual bool isCEnumType(int id) = 0;

    // Complexity is a separate argument because the table reports it beside an element's type id,
    // through getStructElementIsComplex.
    CG::Type* getCGTypeFromBVType(int id, bool complex);
    CG::Type* getCGTypeFromBVTypeAndDimsInfo(int id, KIVCGDimsInfo& dims, bool complex, bool keepDims);
    CG::Type* getStructElementCGType(int structId, int i, bool keepDims);
    CG::Type* getCGTypeFromBVBuiltInOrPredefinedType(int id);
    CG::Type* getCGTypeFromBVBuiltInType(int id);
    // Static, so it can use neither the host's table nor the builder's flags.
    static int getCGTypeEnumFromBVBuiltInType(int id);
    bool getBVTypesEqual(int a, int b);

private:
    // These three are private but virtual and not pure: a host may override them, cannot call them
    // by name from its own class, and otherwise gets the library's definitions.
    virtual bool createUnsizedUnknownType();
    virtual int getUnknownTypeSize();
    virtual int getDataTypeSize(int id);

    CG::Type* structType(int id, CG::String* name);
    CG::Type* enumType(int id, CG::String* name);
};

// The IR builtin id of a host builtin id (0 to 8).
KIV_API int getCGBaseTypeFromBVBuiltInType(int id);

}  // namespace KIVCG
