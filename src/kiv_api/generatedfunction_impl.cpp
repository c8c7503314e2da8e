#include "kiv/generatedfunction_impl.hpp"

#include <boost/bind/bind.hpp>
#include <iterator>
#include <string>
#include <vector>

#include "kiv/error_reporting.hpp"
#include "kiv/function_impl.hpp"
#include "kiv/functionfamily_impl.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "kivcg/kivcg_prop_types.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"

namespace KIV {

namespace {

char const kSrc[] = "kiv_api\\generatedfunction_impl";

[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

Ublk_CodeCtor_Impl* requireActiveCodeCtor() {
    Ublk_CodeCtor_Impl* c = Ublk_CodeCtor_Impl::getActiveCodeCtor();
    if (!c) fail(__LINE__, "A generated function needs an active code constructor; none is active.");
    return c;
}

// The type checker of every expression a generated function builds: the
// propagating checker, which gives each new expression a first type from
// its operands and then runs its size-propagation rule on it.  It is made
// on the facade it serves (only the address is kept: the facade is built
// after it) and goes with it.
std::unique_ptr<CG::TypeChecker> makeTypeChecker(CG::FixptConstructionFacade* facade) {
    return std::make_unique<KIVCG::KIVCGTypeChecker>(facade);
}

// The generator of a construction the host drives itself: the host's outer
// object builds the body.  The exception barrier is its own, so that a
// failure returns 0 with its text in the last error like any generator's.
int builtinGenerate(CodeConstructor* outer) {
    try {
        if (!outer)
            fail(__LINE__,
                 "Under a construction the host drives, a generated function needs the host's object as its outer "
                 "object; it was created with none.");
        outer->constructBody();
        return 1;
    } catch (...) {
        setErrorInfoFromActiveException_internal();
        return 0;
    }
}

std::unique_ptr<Ublk_GeneratedFunction_VTable> gBuiltinTable;  // freed at unloading

// The position of index among the keys of map: how many are smaller.
template <class M>
unsigned positionOf(M const& map, typename M::const_iterator at) {
    return static_cast<unsigned>(std::distance(map.begin(), at));
}

// A parameter declared without a name is named by its kind and position.
std::string parameterName(Argument const& a, char const* kind, unsigned position) {
    return a.name().empty() ? kind + std::to_string(position + 1) : a.name();
}

// Sets a flag for a scope and clears it on every exit.
class FlagSetter {
public:
    explicit FlagSetter(bool& flag) : fFlag(flag) { fFlag = true; }
    FlagSetter(FlagSetter const&) = delete;
    FlagSetter& operator=(FlagSetter const&) = delete;
    ~FlagSetter() { fFlag = false; }

private:
    bool& fFlag;
};

// Makes a facade build into a function for a scope and gives it back its
// own on every exit.
class ConstructionFcnSetter {
public:
    ConstructionFcnSetter(CG::FixptConstructionFacade* facade, CG::Fcn* fcn)
        : fFacade(facade), fPrevious(facade->fcn()) {
        if (fcn != fPrevious) fFacade->setCurrentConstructionFcn(fcn);
    }
    ConstructionFcnSetter(ConstructionFcnSetter const&) = delete;
    ConstructionFcnSetter& operator=(ConstructionFcnSetter const&) = delete;
    ~ConstructionFcnSetter() {
        if (fFacade->fcn() != fPrevious) fFacade->setCurrentConstructionFcn(fPrevious);
    }

private:
    CG::FixptConstructionFacade* fFacade;
    CG::Fcn* fPrevious;
};

}  // namespace

CodeConstructor::~CodeConstructor() = default;

struct Ublk_GeneratedFunction_Impl::OwnFacade {
    explicit OwnFacade(CG::Fcn* fcn)
        : fTypeChecker(makeTypeChecker(&fFacade)), fFacade(fcn, fTypeChecker.get(), nullptr) {}
    std::unique_ptr<CG::TypeChecker> fTypeChecker;  // made on fFacade, given to it
    CG::FixptConstructionFacade fFacade;
};

// ---------------------------------------------------------------- creation

Ublk_GeneratedFunction_VTable const* Ublk_GeneratedFunction_Impl::builtinTable() {
    if (!gBuiltinTable) gBuiltinTable.reset(new Ublk_GeneratedFunction_VTable{&builtinGenerate});
    return gBuiltinTable.get();
}

Ublk_GeneratedFunction_Impl* Ublk_GeneratedFunction_Impl::create(Ublk_GeneratedFunction_VTable const* table,
                                                                 CodeConstructor* outer, int apiRev,
                                                                 int interfaceVersion) {
    if (requireActiveCodeCtor()->isBuiltinConstruction()) table = builtinTable();
    return new Ublk_GeneratedFunction_Impl(table, outer, apiRev, interfaceVersion);
}

Ublk_GeneratedFunction_Impl::Ublk_GeneratedFunction_Impl(Ublk_GeneratedFunction_VTable const* table,
                                                         CodeConstructor* outer, int apiRev, int interfaceVersion)
    : Ublk_GeneratedFunction_Impl(table, outer, apiRev, interfaceVersion, requireActiveCodeCtor(),
                                  std::make_unique<OwnFacade>(requireActiveCodeCtor()->facade()->fcn())) {}

// The facade is built on the function the active code constructor is
// building, and the base on the scope that function is declared in, where
// the generated functions are declared too.  Should the base's revision
// checks fail, the facade goes with the argument.
Ublk_GeneratedFunction_Impl::Ublk_GeneratedFunction_Impl(Ublk_GeneratedFunction_VTable const* table,
                                                         CodeConstructor* outer, int apiRev, int interfaceVersion,
                                                         Ublk_CodeCtor_Impl* active, std::unique_ptr<OwnFacade> own)
    : Ublk_CodeCtor_Impl(outer, &own->fFacade, active->facade()->fcn()->scope(), true, apiRev, interfaceVersion),
      fTable(table),
      fOwnFacade(std::move(own)),
      fFamily(nullptr),
      fNameModes{CG::OverflowMode::None, 3, false, false},
      fFullName(),
      fInline(false),
      fGenerating(false) {
    fOwnFacade->fFacade.setMathModes(active->facade()->mathModes());
}

// Structures left on a state only this object holds go before the facade
// they were made on.
Ublk_GeneratedFunction_Impl::~Ublk_GeneratedFunction_Impl() {
    if (isLastHolderOfState()) clearState();
}

bool Ublk_GeneratedFunction_Impl::isBuiltinConstruction() const {
    fail(__LINE__, "isBuiltinConstruction() called for generated function.");
}

// ---------------------------------------------------------------- declarations

void Ublk_GeneratedFunction_Impl::setArgument(Arguments& map, int index, Ublk_Type_Impl const& type,
                                              char const* name) {
    map.emplace(index, Argument(type, name));
}

void Ublk_GeneratedFunction_Impl::setInput(int index, Ublk_Value_Impl const& value, char const* name,
                                           Ublk_Type_Impl const& type) {
    setArgument(fInputArguments, index, type, name);
    fInputValues.emplace(index, value);
}

void Ublk_GeneratedFunction_Impl::setOutput(int index, Ublk_Reference_Impl const& ref, char const* name,
                                            Ublk_Type_Impl const& type) {
    setArgument(fOutputArguments, index, type, name);
    fOutputReferences.emplace(index, ref);
}

std::string Ublk_GeneratedFunction_Impl::formatName() const {
    if (!fFullName.empty()) return fFullName;
    std::string name = fFamily ? fFamily->name() : "";
    if (name.empty()) name = "f";
    name += '_';
    name += CG::FixptConstructionFacade::overflowModeShortName(fNameModes.overflow);
    name += CG::FixptConstructionFacade::roundingModeShortName(fNameModes.rounding);
    for (auto const& in : fInputArguments) name.append("_").append(in.second.type().name());
    for (auto const& out : fOutputArguments) name.append("_").append(out.second.type().name());
    return name;
}

// ---------------------------------------------------------------- inputs and outputs

Ublk_Value_Impl Ublk_GeneratedFunction_Impl::input(int index) {
    auto const at = fInputValues.find(index);
    if (at == fInputValues.end())
        fail(__LINE__, "The GeneratedFunction does not have an input with the specified index.");
    if (fInline) return Ublk_Value_Impl(at->second.getExpr());
    requireGenerating();
    CG::Var* parameter = facade()->fcn()->inputVar(positionOf(fInputValues, at));
    return readOf(parameter);
}

// The value of a reference on the variable, made with this code
// constructor: the variable's node, typed, and the read of it, typed, in
// that order, as the reference and its value make them (the address of a
// variable is no element or field the read would take apart); only the
// reference itself, which would go at once, is not made.
Ublk_Value_Impl Ublk_GeneratedFunction_Impl::readOf(CG::Var* variable) {
    // (a null variable is refused as the reference refuses it)
    if (!variable) return Ublk_Value_Impl(Ublk_Reference_Impl(variable, this));
    CG::Expr* place = facade()->varE(variable);
    propagateType(place);
    return Ublk_Value_Impl(this, facade()->derefE(place));
}

Ublk_Reference_Impl Ublk_GeneratedFunction_Impl::getOutput(int index) {
    auto const at = fOutputReferences.find(index);
    if (at == fOutputReferences.end()) {
        // the one output that callAndReturnOutput declares has no place of
        // its own out of line: the function's output variable is it
        bool const returnsOutput = index == 0 && fOutputReferences.empty() && fOutputArguments.size() == 1;
        if (!returnsOutput || fInline)
            fail(__LINE__, "The GeneratedFunction does not have an output with the specified index.");
        requireGenerating();
        return Ublk_Reference_Impl(facade()->fcn()->outputVar(0), this);
    }
    if (fInline) return Ublk_Reference_Impl(at->second.pointer().getExpr(), this);
    requireGenerating();
    return Ublk_Reference_Impl(facade()->fcn()->outputVar(positionOf(fOutputReferences, at)), this);
}

// ---------------------------------------------------------------- construction

Ublk_CodeCtor_Impl::Callback Ublk_GeneratedFunction_Impl::generator() const {
    if (fGenerating)
        fail(__LINE__, "A generated function cannot be used by its own generator: the generation would not end.");
    if (!fTable || !fTable->cgGenerate)
        fail(__LINE__,
             "The generated function has no generator: its callback table is null or its cgGenerate was never "
             "set (Ublk_set_GF_cgGenerate).");
    return boost::bind(fTable->cgGenerate, getOuter());
}

CG::Fcn* Ublk_GeneratedFunction_Impl::createFcn() {
    Callback const generate = generator();
    CG::Scope* scope = facade()->fcn()->scope();
    std::string const name = formatName();
    CG::Fcn* fcn = CG::cg_fcn_create_start2(scope, name.c_str());
    unsigned position = 0;
    for (auto const& in : fInputArguments)
        CG::cg_fcn_create_add_input(fcn, parameterName(in.second, "in", position++).c_str(),
                                    in.second.type().getType());
    position = 0;
    for (auto const& out : fOutputArguments)
        CG::cg_fcn_create_add_output(fcn, parameterName(out.second, "out", position++).c_str(),
                                     out.second.type().getType());
    CG::cg_fcn_create_end(fcn);
    fcn->cfg()->markCore();
    fcn->cfg()->markChained(false);
    fcn->setShared(true);
    FlagSetter generating(fGenerating);
    constructFcn(fcn, generate);
    return fcn;
}

// The body goes where the active code constructor builds: this one works
// in that one's state while the generator runs.  The structures the
// generator leaves open are discarded from that state, and this one gets
// its own state back, whatever happens.
void Ublk_GeneratedFunction_Impl::constructInline() {
    Callback const generate = generator();
    Ublk_CodeCtor_Impl& active = *requireActiveCodeCtor();
    checkActualsBelongTo(&active);
    StateSwap shared(this, active);
    // locals and nodes belong to the function the statements go into
    ConstructionFcnSetter const into(facade(), active.facade()->fcn());
    FlagSetter generating(fGenerating);
    constructIntoCurrentFcn(generate);
}

// Inline, the actual arguments and places are the body's operands: they
// must be of the code being built, not of another function's.
void Ublk_GeneratedFunction_Impl::checkActualsBelongTo(Ublk_CodeCtor_Impl* active) const {
    auto refuse = [](char const* what, int index) {
        std::string const text = std::string(what) + " " + std::to_string(index) +
                                 " of the generated function belongs to another code constructor than the one it is "
                                 "built into.";
        fail(__LINE__, text.c_str());
    };
    for (auto const& in : fInputValues)
        if (in.second.getCodeCtor() != active) refuse("Input", in.first);
    for (auto const& out : fOutputReferences)
        if (out.second.getCodeCtor() != active) refuse("Output", out.first);
}

// Out of line, the parameters exist only in the function the generator
// builds.
void Ublk_GeneratedFunction_Impl::requireGenerating() const {
    if (!fGenerating)
        fail(__LINE__,
             "The inputs and outputs of a generated function that is not inline exist only while its generator "
             "runs.");
}

// ---------------------------------------------------------------- uses

Ublk_Function_Impl Ublk_GeneratedFunction_Impl::function() { return Ublk_Function_Impl(createFcn()); }

void Ublk_GeneratedFunction_Impl::callAndAssignOutput() {
    if (fInline) {
        constructInline();
        return;
    }
    Ublk_Function_Impl const fn(createFcn());
    std::vector<Ublk_Value_Impl const*> inputs;
    for (auto const& in : fInputValues) inputs.push_back(&in.second);
    std::vector<Ublk_Reference_Impl const*> outputs;
    for (auto const& out : fOutputReferences) outputs.push_back(&out.second);
    fn.callAndAssignOutput(inputs.data(), static_cast<unsigned>(inputs.size()), outputs.data(),
                           static_cast<unsigned>(outputs.size()));
}

Ublk_Value_Impl Ublk_GeneratedFunction_Impl::callAndReturnOutput(char const* name, Ublk_Type_Impl const& type) {
    if (numOutputs() != 0)
        fail(__LINE__,
             "When calling GeneratedFunction::callAndReturnOutput, you must not previously have specified any "
             "outputs with the setOutput function.");
    if (type.isUnsizedMatrix())
        fail(__LINE__,
             "GeneratedFunction::callAndReturnOutput does not support unsized matrices.  You may wish to use "
             "GeneratedFunction::setOutput and GeneratedFunction::callAndAssignOutput instead.");
    // the output lives for this call only, whichever way it ends
    struct OutputsCleared {
        Ublk_GeneratedFunction_Impl& g;
        ~OutputsCleared() {
            g.fOutputReferences.clear();
            g.fOutputArguments.clear();
        }
    };
    if (!fInline) {
        OutputsCleared const cleared{*this};
        setArgument(fOutputArguments, 0, type, name);
        Ublk_Function_Impl const fn(createFcn());
        fOutputArguments.clear();
        std::vector<Ublk_Value_Impl const*> inputs;
        for (auto const& in : fInputValues) inputs.push_back(&in.second);
        return fn.callAndReturnOutput(inputs.data(), static_cast<unsigned>(inputs.size()));
    }
    // a refusal leaves no local behind
    (void)generator();
    Ublk_CodeCtor_Impl* const active = requireActiveCodeCtor();
    checkActualsBelongTo(active);
    OutputsCleared const cleared{*this};
    setArgument(fOutputArguments, 0, type, name);
    Ublk_Reference_Impl const local = active->createLocal(type, nullptr);
    fOutputReferences.emplace(0, local);
    constructInline();
    return Ublk_Value_Impl(local);
}

}  // namespace KIV

// ---------------------------------------------------------------- C entries

using namespace KIV::barrier;
using KIV::Ublk_GeneratedFunction_Impl;
using KIV::Ublk_GeneratedFunction_VTable;

namespace {

// The generated function behind a code constructor handle.
Ublk_GeneratedFunction_Impl& gf(Ublk_CodeCtor* self) {
    auto* g = dynamic_cast<Ublk_GeneratedFunction_Impl*>(&arg(self, "self"));
    if (!g) KIV::fail(__LINE__, "The code constructor given is not a generated function.");
    return *g;
}

Ublk_GeneratedFunction_Impl const& gf(Ublk_CodeCtor const* self) {
    auto const* g = dynamic_cast<Ublk_GeneratedFunction_Impl const*>(&arg(self, "self"));
    if (!g) KIV::fail(__LINE__, "The code constructor given is not a generated function.");
    return *g;
}

}  // namespace

extern "C" {

UBLK_API Ublk_GF_VTable* Ublk_new_GF_VTable(void) {
    return newHandleEntry(__func__, [] { return new Ublk_GeneratedFunction_VTable{nullptr}; });
}

UBLK_API void Ublk_set_GF_cgGenerate(Ublk_GF_VTable* table, Ublk_GF_Generator generate) {
    if (table) table->cgGenerate = generate;
}

UBLK_API void Ublk_delete_GF_VTable(Ublk_GF_VTable* table) { dtorEntry(table); }

UBLK_API Ublk_CodeCtor* Ublk_create_GF_Impl(Ublk_GF_VTable const* table, Ublk_Outer* outer, int apiRev,
                                            int interfaceVersion) {
    return newHandleEntry(__func__, [&]() -> Ublk_CodeCtor* {
        return Ublk_GeneratedFunction_Impl::create(table, outer, apiRev, interfaceVersion);
    });
}

UBLK_API int Ublk_GF_setFamily_FF(Ublk_CodeCtor* self, Ublk_FunctionFamily* family) {
    return statusEntry(__func__, [&] { gf(self).setFamily(&arg(family, "family")); });
}

UBLK_API int Ublk_GF_setFullName_c(Ublk_CodeCtor* self, char const* name) {
    return statusEntry(__func__, [&] { gf(self).setFullName(name); });
}

UBLK_API int Ublk_GF_setInline_b(Ublk_CodeCtor* self, bool on) {
    return statusEntry(__func__, [&] { gf(self).setInline(on); });
}

UBLK_API int Ublk_GF_setInput_i_V_c_T(Ublk_CodeCtor* self, int index, Ublk_Value const* value, char const* name,
                                      Ublk_Type const* type) {
    return statusEntry(__func__,
                       [&] { gf(self).setInput(index, arg(value, "value"), name, arg(type, "type")); });
}

UBLK_API int Ublk_GF_setOutput_i_R_c_T(Ublk_CodeCtor* self, int index, Ublk_Reference const* ref, char const* name,
                                       Ublk_Type const* type) {
    return statusEntry(__func__, [&] { gf(self).setOutput(index, arg(ref, "ref"), name, arg(type, "type")); });
}

UBLK_API int Ublk_GF_hasInput_i(int* out, Ublk_CodeCtor const* self, int index) {
    return resultEntry(__func__, out, [&] { return gf(self).hasInput(index) ? 1 : 0; });
}

UBLK_API int Ublk_GF_hasOutput_i(int* out, Ublk_CodeCtor const* self, int index) {
    return resultEntry(__func__, out, [&] { return gf(self).hasOutput(index) ? 1 : 0; });
}

UBLK_API Ublk_Function* Ublk_GF_function(Ublk_CodeCtor* self) {
    return newHandleEntry(__func__, [&] { return gf(self).function(); });
}

UBLK_API int Ublk_GF_callAndAssignOutput(Ublk_CodeCtor* self) {
    return statusEntry(__func__, [&] { gf(self).callAndAssignOutput(); });
}

UBLK_API Ublk_Value* Ublk_GF_callAndReturnOutput_c_T(Ublk_CodeCtor* self, char const* name, Ublk_Type const* type) {
    return newHandleEntry(__func__, [&] { return gf(self).callAndReturnOutput(name, arg(type, "type")); });
}

}  // extern "C"
