// A callable IR function: found by name among the intrinsics, the library
// algorithms and the target function library, declared when none of them
// has it, or wrapped from an IR function at hand.  Calling it adapts each
// argument to its parameter and makes sure that a call with effects is
// emitted as a statement.
#pragma once

#include <string>
#include <vector>

#include "ovcgir/export.hpp"
#include "kiv/type_impl.hpp"

namespace CG {
class Fcn;
class ConstFactory;
class FixptConstructionFacade;
}  // namespace CG

namespace KIV {

class Ublk_CodeCtor_Impl;
class Ublk_Value_Impl;
class Ublk_Reference_Impl;

class KIV_API Ublk_Function_Impl {
public:
    // Wraps fcn, with no header file; the parameter types are those of fcn.
    explicit Ublk_Function_Impl(CG::Fcn* fcn);
    static Ublk_Function_Impl fromCGFcn(CG::Fcn* fcn) { return Ublk_Function_Impl(fcn); }
    // The function of that name and signature the IR provides, or else a
    // declaration of it: an extern function of factory when one is given
    // (then nothing is looked up), a prototype in the scope of the current
    // function otherwise.  headerFile may be null.
    Ublk_Function_Impl(char const* name, char const* headerFile, Ublk_Type_Impl const& returnType,
                       Ublk_Type_Impl const* const* argTypes, unsigned int numArgs,
                       CG::ConstFactory* factory = nullptr);

    Ublk_Function_Impl(Ublk_Function_Impl const&) = default;
    Ublk_Function_Impl& operator=(Ublk_Function_Impl const&) = default;
    ~Ublk_Function_Impl() = default;

    CG::Fcn* cgirFcn() const { return fFcn; }
    Ublk_CodeCtor_Impl* getCodeCtor() const { return fCodeCtor; }
    CG::FixptConstructionFacade* facade() const;
    std::string const& headerFile() const { return fHeaderFile; }
    std::vector<Ublk_Type_Impl> const& inputTypes() const { return fInputTypes; }
    std::vector<Ublk_Type_Impl> const& outputTypes() const { return fOutputTypes; }

    // Calls.  A call of a function with effects is appended as a statement
    // (its result, if any, through a new unnamed local); any other call lives
    // only in the expression that uses its value.
    Ublk_Value_Impl operator()() const;
    Ublk_Value_Impl operator()(Ublk_Value_Impl const& a) const;
    Ublk_Value_Impl operator()(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) const;
    Ublk_Value_Impl operator()(Ublk_Value_Impl const* const* args, unsigned int numArgs) const;
    // The call of a function with exactly one output.
    Ublk_Value_Impl callAndReturnOutput(Ublk_Value_Impl const* const* args, unsigned int numArgs) const;
    // The call with its results stored into outputs, one per output of the
    // function.  A matrix output, or several outputs, are written through
    // their addresses by one multi-output call.
    void callAndAssignOutput(Ublk_Value_Impl const* const* inputs, unsigned int numInputs,
                             Ublk_Reference_Impl const* const* outputs, unsigned int numOutputs) const;

    // attributes of the IR function
    void setPure(bool pure) const;
    void setStoresAddress(bool stores) const;
    bool isInTfl() const;

    // What the target function library offers for name with these argument
    // and result types, or null.  The names are not looked at.
    CG::Fcn* tflFcn(char const* name, std::vector<Ublk_Type_Impl> const& argTypes,
                    std::vector<char const*> const& argNames, std::vector<Ublk_Type_Impl> const& resultTypes,
                    std::vector<char const*> const& resultNames) const;

private:
    // Finds or declares the function of the by-name constructor.
    void findOrDeclare(char const* name, CG::ConstFactory* factory);
    void registerHeaderFile() const;
    // The call value, with the header already registered and the counts
    // checked.
    Ublk_Value_Impl call(Ublk_Value_Impl const* const* args, unsigned int numArgs) const;
    // The expression of argument a adapted to parameter i.
    CG::Expr* adaptedArgument(Ublk_Value_Impl const& a, unsigned int i) const;

    Ublk_CodeCtor_Impl* fCodeCtor;
    std::string fHeaderFile;
    std::vector<Ublk_Type_Impl> fInputTypes;
    std::vector<Ublk_Type_Impl> fOutputTypes;
    CG::Fcn* fFcn;
};

}  // namespace KIV
