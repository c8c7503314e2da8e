// What the opcode machine checks of the functions it built once the
// size-propagation pass has run over them: the graph is well formed, every
// taint tag names a checked condition of the pass, the tags cover the nodes
// above a tagged one, and an ordinary pass leaves tagged nodes' types alone.
// Each check returns the first fault it finds as a text, or the empty text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/cg_ir.hpp"

namespace ublkfuzz {

// The source name every check of the pass reports.
extern char const kPassSource[];

// Whether file, line and text are those of a checked condition of the
// pass: a call of its checkCondition in the sources, with that text, on
// that line (the table is made from the sources when the harness builds).
bool isCheckedCondition(char const* file, unsigned line, char const* text);
// The number of that call in the sources, or -1: the alternatives of a text
// chosen by the mode ("dims_expr != NULL" in taint mode, "dims_expr != 0"
// outside) have one number.
int checkedConditionCall(char const* file, unsigned line, char const* text);

// Whether f's graph is well formed: each input's consumer is the node (and
// port) that holds it, no node is held by two ports (nor is its own input),
// no node marked for deletion is reachable, and a node list that claims to
// be up to date holds exactly the nodes reachable from the statements.
// (A node may belong to another function's graph: a value made in one
// function and used in another is cloned on the facade it was made on.)
// With cover, the taint tags cover the nodes above a tagged one as well
// (taintCoverFault, in the same walk).
std::string graphFault(CG::Fcn* f, bool cover = false);

// Whether every taint tag in ctx carries the payload of a checked
// condition of the pass.
std::string tagFault(CG_Ctx* ctx);

// Whether every tagged node that is the input of an expression has a
// tagged consumer: taint mode tags a failing node and each node above it up
// to the statement.
std::string taintCoverFault(CG::Fcn* f);

// The tagged nodes reachable in f with their types, and whether each of
// them that is still reachable has kept its type since.
using TaggedTypes = std::vector<std::pair<CG::Node*, CG::Type*>>;
TaggedTypes taggedTypes(CG::Fcn* f);
std::string taggedTypesFault(CG::Fcn* f, TaggedTypes const& before);

// The function constants of a module scope, in list order.
std::vector<CG::Fcn*> functionsOf(CG::Scope* module);

}  // namespace ublkfuzz
