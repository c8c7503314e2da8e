// Creating, querying and taking apart IR types: the factory classes and the
// cg_type_ functions of the IR library.
#pragma once

#include <vector>

#include "platform/cg_ir.hpp"
#include "platform/fxp.hpp"

namespace CG {

// ---------------------------------------------------------------- builders

// Collects the dimensions of a matrix type before it is made.
struct CG_API MatrixTypeBuilder {
    CG_Ctx* ctx;
    Type* base;
    std::vector<SymbolicSize*> dims;
    std::vector<bool> dynamic;
    bool colMajor = true;
    bool isDynamic = false;
};

// Collects the members of a structure before it is made.
struct CG_API StructTypeBuilder {
    CG_Ctx* ctx;
    Scope* scope = nullptr;
    std::vector<StructMember> members;
    // Adds a field; the bit width and alignment are the IR's defaults.
    void addField(char const* name, Type* type, bool padding = false);
    StructType* create(char const* name, char const* tag = nullptr);
};

// Builds an enumerated type from its elements.
class CG_API EnumTypeBuilder {
public:
    EnumTypeBuilder(CG_Ctx* ctx, MemPool* pool, String* name, Scope* scope);
    void setDefaultElement(int i) { fDefault = i; }
    void setAddPrefix(bool p) { fAddPrefix = p; }
    // The storage type; null keeps plain enumeration storage.
    void setBaseType(Type* t) { fBase = t; }
    void addElement(EnumTypeElement const* e) { fElements.push_back(*e); }
    // The enumerated type; null when the base type is not an integer type.
    Type* create();
    // The scratch pool the elements were made in.
    MemPool* pool() const { return fPool; }

private:
    CG_Ctx* fCtx;
    MemPool* fPool;
    String* fName;
    Scope* fScope;
    int fDefault = 0;
    bool fAddPrefix = false;
    Type* fBase = nullptr;
    std::vector<EnumTypeElement> fElements;
};

class CG_API EnumTypeTools {
public:
    // Marks the enumeration as one stored as a plain C enumeration.
    static void markCEnum(Type* t);
    // An enumeration with an explicit storage type.
    static bool isSizedEnum(Type* t);

    // Lowers a sized enumeration to its storage integer type.
    class CG_API LowerToStorage {
    public:
        LowerToStorage(Type* t, MemPool* pool) : fType(EnumType::cast(t)), fPool(pool) {}
        void setUseEnumTypeName(bool b) { fUseName = b; }
        // The storage type, renamed to the enumeration's name when asked.
        Type* lower();
        // The named constants of the elements, declared in the type's scope.
        void createCanonicalConstants(Type* lowered);
        MemPool* pool() const { return fPool; }

    private:
        EnumType* fType;
        MemPool* fPool;
        bool fUseName = false;
    };
};

// Type creation over one scope.
class CG_API TypeFactory {
public:
    TypeFactory(CG_Ctx* ctx, Scope* scope = nullptr) : fCtx(ctx), fScope(scope) {}
    explicit TypeFactory(Scope* scope);
    CG_Ctx* context() const { return fCtx; }
    Scope* scope() const { return fScope; }

    Type* voidType() { return cg_ctx_type(fCtx, CG_VOID); }
    Type* doubleType() { return cg_ctx_type(fCtx, CG_DOUBLE); }
    Type* singleType() { return cg_ctx_type(fCtx, CG_SINGLE); }
    Type* boolType() { return cg_ctx_type(fCtx, CG_BOOLEAN); }
    Type* charType() { return cg_ctx_type(fCtx, CG_CHAR); }
    Type* stringType() { return cg_ctx_type(fCtx, CG_STRING); }
    Type* qscIntegerType() { return cg_ctx_type(fCtx, CG_QSC_INT); }
    // The target's int (32 bits), index (32 bits) and largest unsigned (64
    // bits) integer types.
    IntegerType* targetIntType() { return fCtx->integerType(true, 32); }
    IntegerType* indexType() { return fCtx->integerType(true, 32); }
    IntegerType* targetUlargestIntType() { return fCtx->integerType(false, 64); }

    MatrixType* colMajorVectorType(Type* base, int64_t n, char const* name);
    // A one-dimensional matrix of n elements.
    MatrixType* vectorType(Type* base, int64_t n, bool colMajor, char const* name) {
        Size64 const size(n);
        return matrixType(base, &size, 1, colMajor, name);
    }
    MatrixType* colMajorMatrixType(Type* base, Size64 const* sizes, unsigned n, char const* name);
    MatrixType* matrixType(Type* base, Size64 const* sizes, unsigned n, bool colMajor, char const* name);
    MatrixType* dynamicMatrixType(Type* base, Size64 const* bounds, bool const* dynamicDims, unsigned n,
                                  bool colMajor, char const* name);
    MatrixType* customStaticMatrixType(Type* base, SymbolicSize* const* dims, unsigned n, bool colMajor,
                                       char const* name, bool, bool);
    MatrixType* customDynamicMatrixType(Type* base, SymbolicSize* const* dims, bool const* dynamicDims, unsigned n,
                                        bool colMajor, char const* name, bool, bool);
    Type* enumType(EnumTypeElement const* const* elements, unsigned n, String* name, Type* base, bool addPrefix,
                   int defaultElement);
    StructTypeBuilder structTypeBuilder();
    // A structure of 64-bit words that emulates an integer wider than the
    // target's largest.
    StructType* multiWordTypeBuilder(Type* container);

private:
    CG_Ctx* fCtx;
    Scope* fScope;
};

namespace TypeTools {
CG_API bool isComplexOrComplexMatrix(Type* t);
}

// Structural equality; names compared only when asked.
CG_API bool typesStructurallyEqual(Type const* a, Type const* b, bool names);

class CG_API CoreAnalysisFacade {
public:
    static bool isLoweredMultiWord(Type* t);
};

}  // namespace CG

// ---------------------------------------------------------------- C-style functions

CG_API CG_Ctx* cg_obj_ctx(CG::Type const* t);

// Equal types: the same kind, names and parameters layer by layer, in any
// scope.
CG_API bool cg_type_equals_type(CG::Type const* a, CG::Type const* b);
// The same, except that two enumerated types count as equal, also under
// the same matrix, complex and pointer layers.
CG_API bool cg_type_equals_type_ignore_enums(CG::Type const* a, CG::Type const* b);

// A type with a declared name, or a leaf known by its own name (the
// boolean, char, integer, floating, fixed-point, void, string, untyped and
// error types).
CG_API bool cg_type_is_named(CG::Type const* t);
CG_API bool cg_type_is_void(CG::Type const* t);
CG_API bool cg_type_is_bool(CG::Type const* t);
CG_API bool cg_type_is_struct(CG::Type const* t);
CG_API bool cg_type_is_pointer(CG::Type const* t);
CG_API bool cg_type_is_renamed(CG::Type const* t);
CG_API CG::Type* cg_type_unrenamed_type(CG::Type* t);
CG_API CG::Type* cg_type_plain_type(CG::Type* t);

// integers
CG_API CG::Type* cg_type_numeric(CG_Ctx* ctx, int isSigned, int bits);
CG_API CG::Type* cg_type_numeric_container_type(CG_Ctx* ctx, int isSigned, int bits);
CG_API int cg_type_signed_nbits(CG::Type const* t);
CG_API int cg_type_unsigned_nbits(CG::Type const* t);
// The bit count of an integer, boolean, floating or fixed-point type; -1
// otherwise.
CG_API int cg_type_nbits(CG::Type const* t);

// fixed point
CG_API CG::Type* cg_type_fixed_point_create_from_dtprop(CG_Ctx* ctx, CG::String* name, CG::Scope* scope,
                                                        fxpDataTypeProp const* prop);
CG_API CG::Type* cg_type_fixed_point_from_params(CG_Ctx* ctx, CG::String* name, CG::Scope* scope,
                                                 FXP::DataType const* params);
CG_API CG::Type* cg_type_fixed_point_base(CG::Type* t);
CG_API int cg_type_fixed_point_nbits(CG::Type const* t);
// The name of the fixed-point type of these properties, as the type prints,
// into buf, which holds at least CG_FXP_NAME_MAX characters.
constexpr int CG_FXP_NAME_MAX = 128;
CG_API void cg_type_fixed_point_name_from_properties(char* buf, bool isSigned, int wordLength, double bias,
                                                     double slope, int fixedExponent, bool isScaledDouble);
// Fills props from a quasi-numeric type; false (props untouched) otherwise.
CG_API bool cg_type_try_2_fxpDtpProp(fxpDataTypeProp* props, CG::Type const* t);
// The integer container of the properties' word (or the floating or
// boolean type they describe): 8, 16, 32, 64 bits and on by doubling, so
// that a word wider than 64 bits gets a container for multi-word emulation.
CG_API CG::Type* fpir_DtProp2ContainerCgType(CG_Ctx* ctx, fxpDataTypeProp const* prop);
CG_API bool cg_type_is_multi_word_emul_type(CG::Type const* t);

// complex
CG_API CG::Type* cg_type_complex_create(CG_Ctx* ctx, char const* name, CG::Scope* scope, CG::Type* base);
CG_API CG::Type* cg_type_complex_base(CG::Type* t);
CG_API bool cg_type_is_complex_hi(CG::Type const* t);
// A complex value lowered to a structure {re, im}.
CG_API CG::Type* cg_type_complex_low_create(CG::Type* base, bool);
CG_API bool cg_type_is_complex_lo(CG::Type const* t);
CG_API bool cg_type_is_lowered_complex_struct(CG::Type const* t);
CG_API CG::Type* cg_type_complex_base_lo(CG::Type* t);
CG_API bool cg_type_is_complex_any(CG::Type const* t);
CG_API CG::Type* cg_type_complex_base_any(CG::Type* t);

// pointers, renamed, unknown and custom types
CG_API CG::Type* cg_type_pointer_create(CG_Ctx* ctx, char const* name, CG::Scope* scope, CG::Type* base);
CG_API CG::Type* cg_type_pointer_base(CG::Type* t);
CG_API CG::Type* cg_type_renamed_create(CG_Ctx* ctx, char const* name, CG::Scope* scope, CG::Type* t);
CG_API CG::Type* cg_type_unknown_create(CG_Ctx* ctx, char const* name, CG::Scope* scope, bool, bool);
CG_API CG::Type* cg_type_custom_bv_create(CG_Ctx* ctx, char const* name, CG::Scope* scope, int id);

// matrices
CG_API CG::MatrixTypeBuilder* cg_type_matrix_create_start(CG_Ctx* ctx, CG::Type* base);
CG_API void cg_type_matrix_create_add_symbolic_dimension(CG::MatrixTypeBuilder* b, CG::SymbolicSize* s,
                                                         bool isDynamic);
CG_API void cg_type_matrix_create_set_col_maj(CG::MatrixTypeBuilder* b, bool colMajor);
CG_API void cg_type_matrix_set_dynamic(CG::MatrixTypeBuilder* b);
// Makes the type and frees the builder.
CG_API CG::Type* cg_type_matrix_create_end(CG::MatrixTypeBuilder* b, CG::String* name, CG::Scope* scope);
CG_API unsigned cg_type_matrix_ndims(CG::Type const* t);
CG_API CG::SymbolicSize* cg_type_matrix_dimension_symbolic_size(CG::Type const* t, unsigned i);
CG_API CG::Size64 cg_type_matrix_dimension_size(CG::Type const* t, unsigned i);
CG_API bool cg_type_matrix_dimension_is_dynamic(CG::Type const* t, unsigned i);
CG_API bool cg_type_matrix_is_col_maj(CG::Type const* t);
CG_API CG::Type* cg_type_matrix_base_type(CG::Type* t);

// structures
CG_API CG::StructTypeBuilder* cg_type_struct_create_start(CG_Ctx* ctx);
CG_API void cg_type_struct_create_add_member(CG::StructTypeBuilder* b, CG::String* name, CG::Type* type,
                                             bool padding);
// Makes the type and frees the builder.
CG_API CG::Type* cg_type_struct_create_end(CG::StructTypeBuilder* b, CG::String* name, CG::Scope* scope,
                                           CG::String* tag);
CG_API unsigned cg_type_struct_nmembers(CG::Type const* t);
CG_API CG::String* cg_type_struct_member_name_i(CG::Type const* t, unsigned i);
CG_API CG::Type* cg_type_struct_member_type_i(CG::Type const* t, unsigned i);
CG_API bool cg_type_struct_member_is_padding_i(CG::Type const* t, unsigned i);
CG_API CG::String* cg_type_struct_tag(CG::Type const* t);

// storage and target widths
// Bytes of storage of a boolean, char, enumeration, string or void.
CG_API CG::Size64 cg_type_fixedsize(CG::Type const* t);
CG_API int cg_c_embedded_nDoubleBits(CG_Ctx* ctx);
CG_API int cg_c_embedded_nSingleBits(CG_Ctx* ctx);
CG_API int cg_c_embedded_nPointerBits(CG_Ctx* ctx);
CG_API int cg_c_embedded_nCharBits(CG_Ctx* ctx);
CG_API int cg_c_embedded_nIntBits(CG_Ctx* ctx);
CG_API int cg_c_embedded_nLongBits(CG_Ctx* ctx);

namespace CG {
// t's element type replaced by base, keeping t's matrix shape and flags;
// for a non-matrix t, base itself.
CG_API Type* replace_base_type(Type* t, Type* base);
}  // namespace CG
