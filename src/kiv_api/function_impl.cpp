/*
 * Represents a function that generated code can call, and builds those calls. A handle wraps an
 * existing IR function or is made from a name, which is looked up among the known functions and
 * declared as a prototype if none matches. It stays tied to the code constructor that was active
 * when it was made, and arguments and outputs must belong to that one. A call is checked in full,
 * its header file is registered, its arguments are adapted to the parameter types, and then it
 * becomes either an expression or a statement, depending on the function's effects.
 */
#include "kiv/function_impl.hpp"

#include <string>

#include "kiv/codeconstructor_impl.hpp"
#include "kiv/kiv_control_structure.hpp"
#include "kiv/reference_impl.hpp"
#include "kiv/shape_ops.hpp"
#include "kiv/value_impl.hpp"
#include "kiv_api/ublk_barrier.hpp"
#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_functions.hpp"
#include "platform/cg_type_api.hpp"

namespace KIV {

namespace {

char const kSrc[] = "kiv_api\\functionfamily_impl";

[[noreturn]] void fail(int line, char const* message) { client_assertion_failed(kSrc, line, message); }

// Both constructors store this result in fCodeCtor. Calls later use the stored one, even if
// another code constructor has become active by then.
Ublk_CodeCtor_Impl* requireActiveCodeCtor() {
    Ublk_CodeCtor_Impl* c = Ublk_CodeCtor_Impl::getActiveCodeCtor();
    if (!c) fail(__LINE__, "No code constructor is active.");
    return c;
}

// This lets the constructor read the function's inputs and outputs without testing for null again.
CG::Fcn* requireFcn(CG::Fcn* fcn) {
    if (!fcn) fail(__LINE__, "A function handle cannot be made from a null IR function.");
    return fcn;
}

// Every handle of an argument array is checked before any expression is
// handed out, so that a refused call leaves its arguments as they were.
// The failures name the array ("The call has no array of arguments") or
// the handle by its position from 1 ("Argument 2 of the call is null.").
template <class H>
void checkHandles(H const* const* handles, unsigned int n, char const* owner, char const* array, char const* each) {
    // A null array is fine when the count is 0, which is how the call without arguments passes it.
    if (n > 0 && !handles) {
        std::string const text =
            std::string("The ") + owner + " has no array of " + array + " (count " + std::to_string(n) + ").";
        fail(__LINE__, text.c_str());
    }
    for (unsigned int i = 0; i < n; ++i)
        if (!handles[i]) {
            std::string const text = std::string(each) + " " + std::to_string(i + 1) + " of the " + owner + " is null.";
            fail(__LINE__, text.c_str());
        }
}

// Every argument of a call is built into the function's code constructor:
// a value or a place of another one (of another function's IR, maybe)
// cannot be placed there.
template <class H>
void checkOwnedBy(Ublk_CodeCtor_Impl* codeCtor, H const* const* handles, unsigned int n, char const* each) {
    // The handles are dereferenced here, so checkHandles must have passed first. The test is on
    // identity: two code constructors for the same function still count as different.
    for (unsigned int i = 0; i < n; ++i)
        if (handles[i]->getCodeCtor() != codeCtor) {
            std::string const text =
                std::string(each) + " " + std::to_string(i + 1) + " of the call belongs to another code constructor.";
            fail(__LINE__, text.c_str());
        }
}

// A function we declare ourselves may do anything a C function may: keep
// an argument's address, read and write global data, stop at a breakpoint.
void assumeEveryEffect(CG::Fcn* fcn) {
    fcn->setStoreAddr(true);
    CG::EffectTools::setReadsGlobalData(fcn, CG::EFFECT_CERTAIN);
    CG::EffectTools::setBreakpointEffect(fcn, CG::EFFECT_CERTAIN);
    CG::EffectTools::setWritesGlobalData(fcn, CG::EFFECT_CERTAIN);
}

}  // namespace

// ---------------------------------------------------------------- construction

Ublk_Function_Impl::Ublk_Function_Impl(CG::Fcn* fcn) : fCodeCtor(requireActiveCodeCtor()), fFcn(requireFcn(fcn)) {
    // The types come from the IR function itself. It may have no output or several, which is why
    // the call methods test the size of fOutputTypes.
    fInputTypes.reserve(fcn->numInputs());
    for (unsigned i = 0; i < fcn->numInputs(); ++i) fInputTypes.emplace_back(fcn->inputType(i));
    fOutputTypes.reserve(fcn->numOutputs());
    for (unsigned i = 0; i < fcn->numOutputs(); ++i) fOutputTypes.emplace_back(fcn->outputType(i));
}

// A function made by name has exactly one output type, even if that type is void. fFcn stays null
// until findOrDeclare sets it, and a null headerFile becomes the empty text, meaning that no
// header is registered.
Ublk_Function_Impl::Ublk_Function_Impl(char const* name, char const* headerFile, Ublk_Type_Impl const& returnType,
                                       Ublk_Type_Impl const* const* argTypes, unsigned int numArgs,
                                       CG::ConstFactory* factory)
    : fCodeCtor(requireActiveCodeCtor()), fHeaderFile(headerFile ? headerFile : ""), fOutputTypes{returnType},
      fFcn(nullptr) {
    if (!name) fail(__LINE__, "A function needs a name; none was given.");
    // This must come before the loop below, which dereferences each entry.
    checkHandles(argTypes, numArgs, "function", "argument types", "Argument type");
    fInputTypes.reserve(numArgs);
    for (unsigned int i = 0; i < numArgs; ++i) fInputTypes.push_back(*argTypes[i]);
    // This comes last because the lookup takes its signature from fInputTypes and fOutputTypes.
    findOrDeclare(name, factory);
}

// Without a factory, the name is tried as an intrinsic, then as an algorithm, then as a conceptual
// function, and the first hit wins. Only if all of them miss is a prototype declared. With a
// factory the searches are skipped and the factory declares the function.
void Ublk_Function_Impl::findOrDeclare(char const* name, CG::ConstFactory* factory) {
    CG::FixptConstructionFacade* f = facade();
    CG_Ctx* ctx = f->context();
    unsigned const numArgs = static_cast<unsigned>(fInputTypes.size());
    ScratchArray<CG::Type*> argTypes(f->pool(), numArgs);
    ScratchArray<CG::String*> argNames(f->pool(), numArgs);
    ScratchArray<CG::Type*> resultTypes(f->pool(), 1);
    ScratchArray<CG::String*> resultNames(f->pool(), 1);
    for (unsigned i = 0; i < numArgs; ++i) argTypes[i] = fInputTypes[i].getType();
    resultTypes[0] = fOutputTypes[0].getType();
    CG::String* cgName = cg_string_create(ctx, name);

    if (!factory) {
        int const intrinsic = CG::Intrinsic::fromName(cgName);
        // A result below NONE means that the name is known. The lookup can still give null for
        // this signature, and the search then goes on.
        if (intrinsic < CG::Intrinsic::NONE)
            fFcn = CG::IntrinsicFcn::lookup(ctx, intrinsic, argTypes.data(), numArgs, resultTypes.data(), 1,
                                            &f->mathModes(), nullptr);
    }
    if (!factory && !fFcn) {
        int const algorithm = CG::AlgorithmIntrinsic::fromName(cgName);
        if (algorithm < CG::AlgorithmIntrinsic::NONE) {
            // a size-typed algorithm is known by the host's size type alone
            fFcn = CG::LibraryFcn::lookup(ctx, algorithm, Ublk_Type_Impl(6).getType(), nullptr);
            // The size-typed form is tried first; only when there is none do the actual argument
            // and result types decide.
            if (!fFcn)
                fFcn = CG::LibraryFcn::lookup(ctx, algorithm, argTypes.data(), numArgs, resultTypes.data(), 1,
                                              &f->mathModes(), nullptr);
        }
    }
    if (!factory && !fFcn) {
        CG::CoreTflFacade tfl(f->cfg(), nullptr);
        fFcn = tfl.getConceptualFcn(name, argTypes.data(), numArgs, resultTypes.data(), 1, 0, nullptr);
    }
    // A function that was found keeps the effects it already has. The assumptions at the end are
    // for functions declared here.
    if (fFcn) return;

    if (factory) {
        fFcn = factory->externFcn(cg_string_toascii(cgName), argTypes.data(), argNames.data(), numArgs,
                                  resultTypes.data(), resultNames.data(), 1);
        CG::cg_fcn_called_in_qsc(fFcn);
    } else {
        // The prototype is declared in the scope that the function under construction belongs to.
        CG::ConstFactory declarations(ctx, f->fcn()->scope());
        fFcn = declarations.createPrototype(cgName, argTypes.data(), argNames.data(), numArgs, resultTypes.data(),
                                            resultNames.data(), 1);
        for (unsigned i = 0; i < numArgs; ++i) fFcn->inputVar(i)->setReadOnly(true);
        fFcn->setGlobalIndependent(true);
    }
    // This holds for both kinds of declaration. It is the cautious start: setPure and
    // setStoresAddress can relax it later.
    assumeEveryEffect(fFcn);
}

// This is the facade of the stored code constructor, not of the active one.
CG::FixptConstructionFacade* Ublk_Function_Impl::facade() const { return fCodeCtor->facade(); }

void Ublk_Function_Impl::registerHeaderFile() const {
    // The empty name returns before the context is asked for, so a function without a header can
    // be called with no context active.
    if (fHeaderFile.empty()) return;
    CodeGenContext* context = Ublk_CodeCtor_Impl::getActiveContext();
    if (!context) fail(__LINE__, "No code-generation context is active.");
    context->registerHeaderFile(fHeaderFile.c_str());
}

// ---------------------------------------------------------------- calls

Ublk_Value_Impl Ublk_Function_Impl::operator()() const { return (*this)(nullptr, 0); }

// The short forms only put addresses into an array, so that all checks stay in the array form.
Ublk_Value_Impl Ublk_Function_Impl::operator()(Ublk_Value_Impl const& a) const {
    Ublk_Value_Impl const* args[] = {&a};
    return (*this)(args, 1);
}

Ublk_Value_Impl Ublk_Function_Impl::operator()(Ublk_Value_Impl const& a, Ublk_Value_Impl const& b) const {
    Ublk_Value_Impl const* args[] = {&a, &b};
    return (*this)(args, 2);
}

// The checks run from the cheapest to those that read the handles, and all of them come before the
// header is registered or an expression is built. A refused call thus leaves no trace in the
// generated code.
Ublk_Value_Impl Ublk_Function_Impl::operator()(Ublk_Value_Impl const* const* args, unsigned int numArgs) const {
    if (numArgs != fInputTypes.size()) fail(__LINE__, "The number of function arguments was different than expected.");
    // Several outputs cannot be returned as one value; callAndAssignOutput handles them.
    if (fOutputTypes.size() > 1) fail(__LINE__, "fOutputTypes.size() <= 1");
    checkHandles(args, numArgs, "call", "arguments", "Argument");
    checkOwnedBy(fCodeCtor, args, numArgs, "Argument");
    registerHeaderFile();
    return call(args, numArgs);
}

// This is stricter than the call operator, which also accepts a function without outputs. A void
// function made by name still passes, since void counts as its one output type.
Ublk_Value_Impl Ublk_Function_Impl::callAndReturnOutput(Ublk_Value_Impl const* const* args,
                                                        unsigned int numArgs) const {
    if (fOutputTypes.size() != 1) fail(__LINE__, "fOutputTypes.size() == 1");
    return (*this)(args, numArgs);
}

CG::Expr* Ublk_Function_Impl::adaptedArgument(Ublk_Value_Impl const& a, unsigned int i) const {
    Ublk_Type_Impl const& parameter = fInputTypes[i];
    // Pointers are passed on without a cast.
    if (parameter.isPointer()) return a.getExpr();
    Ublk_Value_Impl const c = cast(parameter, a);
    if (parameter.isUnsizedMatrix() && parameter.ndims() == 1) {
        // a parameter of unknown length takes the elements in a row
        Ublk_Type_Impl const ct = c.type();
        // An argument that already has one dimension, or whose size is dynamic, stays as the cast
        // left it. A fixed two-dimensional one is reshaped into a vector.
        if (ct.ndims() != 1 && !ct.isDynamicMatrix()) {
            // Both widths come from the argument as it was passed, not from the result of the
            // cast; only the element type is taken from the latter.
            Ublk_Type_Impl const row = vectorOf(ct.elementType(), a.type().staticWidth(), FIXED_DIMS_MODE);
            return reshape(row, a.dynamicWidth(), c).getExpr();
        }
    }
    return c.getExpr();
}

// The counts, handles and owners must have been checked already, as the call operator does. The
// result is one of three: a bare expression, a read of a local that holds the returned value, or a
// call appended as a statement.
Ublk_Value_Impl Ublk_Function_Impl::call(Ublk_Value_Impl const* const* args, unsigned int numArgs) const {
    CG::FixptConstructionFacade* f = facade();
    ScratchArray<CG::Expr*> in(f->pool(), numArgs);
    for (unsigned int i = 0; i < numArgs; ++i) in[i] = adaptedArgument(*args[i], i);
    // the call belongs to the function's code constructor, whichever one is
    // active, like the statements it appends
    Ublk_Value_Impl const result(fCodeCtor, f->callE(fFcn, in.data(), numArgs, true));
    // a call without effects may be dropped or moved; it lives only where
    // its value is used
    if (!CG::EffectTools::isStateful(fFcn)) return result;
    // Both tests are needed: a wrapped IR function can have no output at all, while one declared
    // by name can have a void output.
    if (!fOutputTypes.empty() && !cg_type_is_void(fOutputTypes[0].getType())) {
        // the call happens here, once; its uses read the local.  The
        // insertion point is asked first, so that a call it refuses (a
        // switch before its first case) declares no local.
        fCodeCtor->activeControlStructure().checkAcceptsInsertion();
        Ublk_Reference_Impl const local = fCodeCtor->createLocal(result.type(), nullptr);
        // This writes the call's result into the local and does not rebind the reference.
        // Returning the call expression instead would let each use of the value call the function
        // again.
        local = result;
        return Ublk_Value_Impl(local);
    }
    // There is no value to keep, so the call is appended as a statement of its own and takes place
    // at this point.
    fCodeCtor->appendStmt(f->exprS(result.getExpr()));
    return result;
}

void Ublk_Function_Impl::callAndAssignOutput(Ublk_Value_Impl const* const* inputs, unsigned int numInputs,
                                             Ublk_Reference_Impl const* const* outputs,
                                             unsigned int numOutputs) const {
    // Both counts are checked first, because the checks that follow use them as the lengths of the
    // arrays.
    if (numInputs != fInputTypes.size())
        fail(__LINE__, "The number of function input arguments was different than expected.");
    if (numOutputs != fOutputTypes.size())
        fail(__LINE__, "The number of function output arguments was different than expected.");
    checkHandles(inputs, numInputs, "call", "inputs", "Input");
    checkHandles(outputs, numOutputs, "call", "outputs", "Output");
    checkOwnedBy(fCodeCtor, inputs, numInputs, "Input");
    checkOwnedBy(fCodeCtor, outputs, numOutputs, "Output");
    // The in-place call at the end does not pass through the call operator, so the header has to
    // be registered here.
    registerHeaderFile();
    if (numOutputs == 0) {
        (*this)(inputs, numInputs);
        return;
    }
    // A single output that is no matrix can be returned as a value, so it takes the ordinary call
    // and is then assigned. A function with one matrix output, or with two scalar ones, goes on to
    // the code below.
    if (numOutputs == 1 && !fOutputTypes[0].isMatrix()) {
        *outputs[0] = (*this)(inputs, numInputs);
        return;
    }
    // matrices and several outputs are written in place, through their
    // addresses
    CG::FixptConstructionFacade* f = facade();
    ScratchArray<CG::Expr*> in(f->pool(), numInputs);
    for (unsigned int i = 0; i < numInputs; ++i) in[i] = adaptedArgument(*inputs[i], i);
    ScratchArray<CG::Expr*> out(f->pool(), numOutputs);
    // Inputs are adapted to their parameter types, but outputs are not: the address of each one is
    // passed as it is.
    for (unsigned int j = 0; j < numOutputs; ++j) out[j] = outputs[j]->pointer().getExpr();
    CG::NodeFactory& nodes = f->nodeFactory();
    CG::Expr* c = nodes.multiOutputCallExpr(nodes.constExpr(fFcn), in.data(), numInputs, out.data(), numOutputs, 1);
    // The call is appended whatever the function's effects are. Its results arrive only through
    // the output addresses, so no later expression would bring it into the code.
    fCodeCtor->appendStmt(f->exprS(c));
}

// ---------------------------------------------------------------- attributes

void Ublk_Function_Impl::setPure(bool pure) const {
    // The effects are kept in the IR function and not in this handle, so the change reaches all
    // other handles to the same function. Calls built from then on follow the new setting.
    if (pure) {
        CG::EffectTools::markAllEffects(fFcn, CG::EFFECT_NONE);
        return;
    }
    // These are three of the settings that a newly declared function starts with. Whether it
    // stores addresses is not touched here; setStoresAddress controls that.
    CG::EffectTools::setReadsGlobalData(fFcn, CG::EFFECT_CERTAIN);
    CG::EffectTools::setBreakpointEffect(fFcn, CG::EFFECT_CERTAIN);
    CG::EffectTools::setWritesGlobalData(fFcn, CG::EFFECT_CERTAIN);
}

void Ublk_Function_Impl::setStoresAddress(bool stores) const { fFcn->setStoreAddr(stores); }

bool Ublk_Function_Impl::isInTfl() const { return fFcn->scope() == cg_c_tfl(fFcn->context()); }

// This asks for a conceptual function only. Unlike findOrDeclare, it declares nothing when the
// lookup finds none and returns the result as it is.
CG::Fcn* Ublk_Function_Impl::tflFcn(char const* name, std::vector<Ublk_Type_Impl> const& argTypes,
                                    std::vector<char const*> const&, std::vector<Ublk_Type_Impl> const& resultTypes,
                                    std::vector<char const*> const&) const {
    CG::FixptConstructionFacade* f = facade();
    unsigned const numArgs = static_cast<unsigned>(argTypes.size());
    unsigned const numResults = static_cast<unsigned>(resultTypes.size());
    ScratchArray<CG::Type*> args(f->pool(), numArgs);
    ScratchArray<CG::Type*> results(f->pool(), numResults);
    for (unsigned i = 0; i < numArgs; ++i) args[i] = argTypes[i].getType();
    for (unsigned j = 0; j < numResults; ++j) results[j] = resultTypes[j].getType();
    CG::CoreTflFacade tfl(f->cfg(), nullptr);
    return tfl.getConceptualFcn(name, args.data(), numArgs, results.data(), numResults, 0, nullptr);
}

}  // namespace KIV

// ---------------------------------------------------------------- C entries

using namespace KIV::barrier;
using KIV::Ublk_Function_Impl;

extern "C" {

UBLK_API Ublk_Function* Ublk_Function_ctor_c_c_T_T_sz(char const* name, char const* headerFile,
                                                      Ublk_Type const* returnType, Ublk_Type const* const* argTypes,
                                                      unsigned int count) {
    return newHandleEntry(__func__, [&] {
        // The null factory makes the constructor search the known functions before it declares a
        // new one.
        return Ublk_Function_Impl(name, headerFile, arg(returnType, "returnType"), argTypes, count, nullptr);
    });
}

UBLK_API Ublk_Function* Ublk_Function_fromCGFcn_F(Ublk_cgFcn* fcn) {
    return newHandleEntry(__func__, [&] { return Ublk_Function_Impl::fromCGFcn(&arg(fcn, "fcn")); });
}

UBLK_API Ublk_Function* Ublk_Function_cctor(Ublk_Function const* self) {
    return newHandleEntry(__func__, [&] { return Ublk_Function_Impl(arg(self, "self")); });
}

UBLK_API int Ublk_Function_op_assign(Ublk_Function* target, Ublk_Function const* source) {
    return statusEntry(__func__, [&] { arg(target, "target") = arg(source, "source"); });
}

UBLK_API void Ublk_Function_dtor(Ublk_Function* self) { dtorEntry(self); }

// A null handle simply gives null; this read does not go through the entry helpers.
UBLK_API Ublk_cgFcn* Ublk_Function_cgirFcn(Ublk_Function const* self) { return self ? self->cgirFcn() : nullptr; }

// The answer, 1 or 0, goes to out, so that the return value is free to report the status.
UBLK_API int Ublk_Function_isInTfl(int* out, Ublk_Function const* self) {
    return resultEntry(__func__, out, [&] { return arg(self, "self").isInTfl() ? 1 : 0; });
}

UBLK_API Ublk_Value* Ublk_Function_op_fnCall_V_sz(Ublk_Function const* self, Ublk_Value const* const* args,
                                                  unsigned int count) {
    // The call operator does the checking, so a function with several outputs is refused here.
    return newHandleEntry(__func__, [&] { return arg(self, "self")(args, count); });
}

UBLK_API int Ublk_Function_setPure_b(Ublk_Function* self, int pure) {
    // C callers pass an int, and any value other than 0 counts as true.
    return statusEntry(__func__, [&] { arg(self, "self").setPure(pure != 0); });
}

UBLK_API int Ublk_Function_setStoresAddr_b(Ublk_Function* self, int stores) {
    return statusEntry(__func__, [&] { arg(self, "self").setStoresAddress(stores != 0); });
}

}  // extern "C"
