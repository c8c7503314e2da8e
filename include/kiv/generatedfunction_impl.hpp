// A function that a block generates itself: the block declares its inputs
// and outputs, names it or lets the library name it, and supplies a
// generator that builds its body with the ordinary authoring calls.  Out of
// line, each use creates a new IR function, runs the generator into it and
// calls it where the block stands; inline, the generator builds the body
// right at the insertion point of the code constructor that was active, the
// inputs standing for the actual arguments and the outputs for the places
// the results go.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "kiv/codeconstructor_impl.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/type_impl.hpp"
#include "kiv/value_impl.hpp"

namespace CG {
class TypeChecker;
}  // namespace CG

namespace KIV {

class Ublk_FunctionFamily_Impl;
class Ublk_Function_Impl;

// The object that owns a code constructor: opaque to the library, except
// that under a construction the host drives itself the body of a generated
// function is built by the host's object given as its outer, through its
// second virtual operation.
class KIV_API CodeConstructor {
public:
    CodeConstructor() = default;
    CodeConstructor(CodeConstructor const&) = default;
    CodeConstructor& operator=(CodeConstructor const&) = default;
    virtual ~CodeConstructor();
    // Builds the body of the generated function that is active.
    virtual void constructBody() = 0;
};

// The callback table through which a generated function reaches its
// generator; it crosses the C boundary and is not owned by the functions
// that use it.
struct KIV_API Ublk_GeneratedFunction_VTable {
    // Builds the body; non-zero on success, 0 after a failure whose text
    // lies in the last error.  Given the generated function's outer object.
    int (*cgGenerate)(CodeConstructor* outer);
};

// One declared input or output.
class KIV_API Argument {
public:
    // A null name is taken as the empty one.
    Argument(Ublk_Type_Impl const& aType, char const* aName) : fType(aType), fName(aName ? aName : "") {}
    Ublk_Type_Impl const& type() const { return fType; }
    std::string const& name() const { return fName; }

private:
    Ublk_Type_Impl fType;
    std::string fName;
};

class KIV_API Ublk_GeneratedFunction_Impl : public Ublk_CodeCtor_Impl {
public:
    // Keyed and walked by ascending index.
    typedef std::map<int, Argument> Arguments;

    // Made while a code constructor is active, on the function that one is
    // building; the table is used as given (see create for the built-in
    // one).
    Ublk_GeneratedFunction_Impl(Ublk_GeneratedFunction_VTable const* table, CodeConstructor* outer, int apiRev,
                                int interfaceVersion);
    // A generated function owns its facade: copies would share it.
    Ublk_GeneratedFunction_Impl(Ublk_GeneratedFunction_Impl const&) = delete;
    Ublk_GeneratedFunction_Impl& operator=(Ublk_GeneratedFunction_Impl const&) = delete;
    ~Ublk_GeneratedFunction_Impl() override;

    // The creation of the C interface: under a construction the host drives
    // itself the built-in table takes the place of the one given, so that
    // the host's outer object builds the body.  Asking whether the active
    // code constructor is such a construction fails when it is a generated
    // function: one cannot be created while another one generates.
    static Ublk_GeneratedFunction_Impl* create(Ublk_GeneratedFunction_VTable const* table, CodeConstructor* outer,
                                               int apiRev, int interfaceVersion);
    // Created on first use, freed when the library is unloaded.
    static Ublk_GeneratedFunction_VTable const* builtinTable();

    // Always fails: a generated function is neither built-in nor not.
    bool isBuiltinConstruction() const override;
    // While the generator runs: the value of input index (the parameter out
    // of line, the actual argument inline) and the place of output index.
    Ublk_Value_Impl input(int index) override;
    Ublk_Reference_Impl getOutput(int index) override;
    int numInputs() const override { return static_cast<int>(fInputArguments.size()); }
    int numOutputs() const override { return static_cast<int>(fOutputArguments.size()); }

    // declarations, in any order; the family must outlive this object
    void setFamily(Ublk_FunctionFamily_Impl* family) { fFamily = family; }
    // A null name is the empty one, which lets the library name the function.
    void setFullName(char const* name) { fFullName = name ? name : ""; }
    void setInline(bool on) { fInline = on; }
    // Declares input index with its type and name (the name of the
    // parameter out of line) and records value as its actual argument.  A
    // second declaration of an index changes nothing.
    void setInput(int index, Ublk_Value_Impl const& value, char const* name, Ublk_Type_Impl const& type);
    // The same for output index and the place its result goes.
    void setOutput(int index, Ublk_Reference_Impl const& ref, char const* name, Ublk_Type_Impl const& type);
    bool hasInput(int index) const { return fInputValues.count(index) != 0; }
    bool hasOutput(int index) const { return fOutputReferences.count(index) != 0; }

    // The full name when one is set; otherwise the family's name (or f),
    // the short names of the naming modes and the type names of the inputs
    // and then the outputs in index order, joined by underscores.
    std::string formatName() const;

    // uses; each runs the generator once more
    // A handle on a newly created and constructed function.
    Ublk_Function_Impl function();
    // The generated code with the recorded arguments and output places:
    // inline, the body in place; out of line, a call of a new function.
    void callAndAssignOutput();
    // The one result, of type, for a function declared without outputs:
    // out of line the call of a new function whose output has that name,
    // inline a new local the body writes.  Afterwards the function has no
    // outputs again and may be used once more.
    Ublk_Value_Impl callAndReturnOutput(char const* name, Ublk_Type_Impl const& type);

    Ublk_FunctionFamily_Impl* family() const { return fFamily; }
    bool isInline() const { return fInline; }
    Arguments const& inputArguments() const { return fInputArguments; }
    Arguments const& outputArguments() const { return fOutputArguments; }

private:
    // The type checker and the facade made on it, made together before the
    // base code constructor, which is given the facade.
    struct OwnFacade;
    Ublk_GeneratedFunction_Impl(Ublk_GeneratedFunction_VTable const* table, CodeConstructor* outer, int apiRev,
                                int interfaceVersion, Ublk_CodeCtor_Impl* active, std::unique_ptr<OwnFacade> own);

    CG::Fcn* createFcn();
    void constructInline();
    // The generator bound to the outer object; a table without one is
    // refused before anything is built.
    Callback generator() const;
    void requireGenerating() const;
    // The value of a reference on variable made with this code constructor.
    Ublk_Value_Impl readOf(CG::Var* variable);
    void checkActualsBelongTo(Ublk_CodeCtor_Impl* active) const;
    static void setArgument(Arguments& map, int index, Ublk_Type_Impl const& type, char const* name);

    Ublk_GeneratedFunction_VTable const* fTable;
    std::unique_ptr<OwnFacade> fOwnFacade;
    Ublk_FunctionFamily_Impl* fFamily;
    Arguments fInputArguments;
    Arguments fOutputArguments;
    CG::MathModes const fNameModes;
    std::string fFullName;
    bool fInline;
    std::map<int, Ublk_Value_Impl> fInputValues;
    std::map<int, Ublk_Reference_Impl> fOutputReferences;
    // set while the generator runs: a use from inside it would recurse
    bool fGenerating;
};

}  // namespace KIV
