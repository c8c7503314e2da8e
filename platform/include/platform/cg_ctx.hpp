// The IR context: CG_Ctx, which owns the pools, the interned strings, the
// uniqued types and sizes and the scopes of a unit of generated code, and
// cg_ctx_create and cg_ctx_destroy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cg_pool.hpp"
#include "platform/cg_sizes.hpp"
#include "platform/cg_types.hpp"
#include "platform/cg_unique.hpp"

namespace CG {
struct MathModes;
class Scope;
class Cfg;
class Fcn;
class TypeChecker;
class TagHandlerRegistry;
}  // namespace CG

struct fxpHWWordLengths;  // platform/fxp_analysis.hpp

class CG_API CG_Ctx {
public:
    CG_Ctx();
    ~CG_Ctx();
    CG_Ctx(CG_Ctx const&) = delete;
    CG_Ctx& operator=(CG_Ctx const&) = delete;

    MemPool& pool0() { return fPool0; }
    CG::String* internString(char const* text);
    // The same for a text of n characters (text[n] is its terminating 0).
    CG::String* internString(char const* text, std::size_t n);
    // The string of base's text, '_' and k in decimal (k > 0): the same
    // object internString gives for that text.  Numbered names are kept
    // with their base, by number, so that making many of them looks up no
    // table of all strings.
    CG::String* numberedName(CG::String* base, unsigned k);
    CG::String* cgString(char const* text) { return internString(text); }
    CG::Scope* createScope(CG::Scope* parent);
    // The scope that types get when none is given.
    CG::Scope* defaultScope() const { return fDefaultScope; }
    CG::Cfg* createCfg(CG::Fcn* fcn);
    // The type checker that facades of this context use by default.
    CG::TypeChecker* typeChecker() const { return fTypeChecker; }

    // The scopes of the functions the IR itself provides: intrinsics,
    // library algorithms and the target function library (cg_c_tfl).
    CG::Scope* intrinsicScope() const { return fIntrinsicScope; }
    CG::Scope* libraryScope() const { return fLibraryScope; }
    CG::Scope* tflScope() const { return fTflScope; }
    // The tag handlers of this context, one per category (cg_tags.hpp).
    CG::TagHandlerRegistry* handlerRegistry() const;

    // The one pool copy of m that nodes share (modes attached to nodes are
    // never changed in place).
    CG::MathModes const* sharedModes(CG::MathModes const& m);

    // Objects made once per context under a text key (the functions the
    // IR provides).
    void* findInterned(std::string const& key) const;
    void intern(std::string const& key, void* object);
    // Uniqued objects (types, symbolic sizes) by the typed key of their
    // parameters: the object of the key, or null; addUnique records the
    // object of a key that findUnique did not find.
    void* findUnique(CG::UniqueKey const& key) const;
    void addUnique(CG::UniqueKey const& key, void* object);

    // Type creation; each returns the one object of its parameters.  A null
    // scope means the default scope; an unnamed layer (matrix, pointer,
    // complex, fixed-point type) takes no scope but its parts' (cg_types.hpp).
    CG::Type* builtinType(int id) {
        CG::Type* known = static_cast<unsigned>(id) < kBuiltinSlots ? fBuiltins[id] : nullptr;
        return known ? known : makeBuiltinType(id);
    }
    CG::IntegerType* integerType(bool isSigned, int bits, bool container = false);
    CG::FixptType* fixptType(fxpDataTypeProp const& p, CG::String* name, CG::Scope* s);
    CG::ComplexType* complexType(CG::Type* base, CG::String* name, CG::Scope* s);
    // (an unnamed pointer is kept with its base and found without a key)
    CG::PointerType* pointerType(CG::Type* base, CG::String* name, CG::Scope* s) {
        if (!name && base && base->fUnnamedPointer) return static_cast<CG::PointerType*>(base->fUnnamedPointer);
        return makePointerType(base, name, s);
    }
    CG::RenamedType* renamedType(CG::Type* base, CG::String* name, CG::Scope* s);
    CG::MatrixType* matrixType(CG::Type* base, CG::SymbolicSize* const* dims, bool const* dynamicDims, unsigned n,
                               bool colMajor, bool dynamic, CG::String* name, CG::Scope* s);
    CG::StructType* structType(CG::StructMember const* members, unsigned n, CG::String* name, CG::Scope* s,
                               CG::String* tag, CG::StructFlavor flavor);
    CG::EnumType* enumType(CG::EnumTypeElement const* elements, unsigned n, CG::IntegerType* base, int defaultElement,
                           bool addPrefix, CG::String* name, CG::Scope* s);
    CG::UnknownType* unknownType(CG::String* name, CG::Scope* s, int customId);
    CG::FunctionType* functionType(CG::Type* ret, CG::Type* const* args, unsigned n);
    // The symbolic size of a small plain size made before, or null (the
    // short way of SymbolicSizeFactory::size64).
    CG::SymbolicSize* knownPlainSize(CG::Size64 s) const {
        return s.raw() + 1 < kPlainSizeSlots ? fPlainSizes[s.raw() + 1] : nullptr;
    }

    // The word lengths of the embedded target the code is generated for:
    // char 8, short 16, int 32, long 32 and long long 64 bits unless set
    // otherwise.
    fxpHWWordLengths getEmbeddedHWWordLengths() const;
    void setEmbeddedHWWordLengths(fxpHWWordLengths const& w);

    struct Impl;

private:
    template <class T>
    T* uniqued(CG::UniqueKey const& key, T&& proto);
    CG::Type* makeBuiltinType(int id);
    CG::PointerType* makePointerType(CG::Type* base, CG::String* name, CG::Scope* s);
    CG::String* existingString(char const* text, std::size_t n, std::size_t h, std::size_t* free,
                               bool* numbered) const;
    static constexpr unsigned kBuiltinSlots = 32;
    CG::Type* fBuiltins[kBuiltinSlots] = {};  // by builtin id, made on first use
    // The integer types that are not containers, of 1 to 64 bits, by
    // signedness and bit count, made on first use (the index type is asked
    // for once per matrix the size-propagation pass types).
    static constexpr int kIntegerSlots = 65;
    CG::IntegerType* fIntegers[2][kIntegerSlots] = {};
    // The symbolic sizes of the plain sizes -1 (unknown) to 254, by size + 1,
    // made on first use: the sizes of most dimensions, found without a key
    // (SymbolicSizeFactory::size64 fills it).
    friend class CG::SymbolicSizeFactory;
    static constexpr int64_t kPlainSizeSlots = 256;
    CG::SymbolicSize* fPlainSizes[kPlainSizeSlots] = {};
    MemPool fPool0;
    Impl* fImpl;
    CG::TypeChecker* fTypeChecker;
    CG::Scope* fDefaultScope;
    CG::Scope* fIntrinsicScope;
    CG::Scope* fLibraryScope;
    CG::Scope* fTflScope;
};

CG_API CG_Ctx* cg_ctx_create();
CG_API void cg_ctx_destroy(CG_Ctx* ctx);
