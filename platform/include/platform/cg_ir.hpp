// The IR: constants, variables, scopes, functions, expression and statement
// nodes, the control-flow graph and its regions.  This header gathers the
// headers of each concern; a source that needs one of them may include it
// alone:
//
//   cg_symbols.hpp  constants, variables, scopes and symbols
//   cg_nodes.hpp    nodes and their ports, the leaf expressions
//   cg_cfg.hpp      statements, edges, regions and the graph
//   cg_fcn.hpp      functions and their creation
//   cg_tags.hpp     tags and tag handlers
//   cg_ctx.hpp      the context
//
// Every object lives in a pool of its context and is never destroyed one by
// one, so the classes here hold only trivially destructible members.
#pragma once

#include "platform/cg_cfg.hpp"
#include "platform/cg_ctx.hpp"
#include "platform/cg_fcn.hpp"
#include "platform/cg_nodes.hpp"
#include "platform/cg_ops.hpp"
#include "platform/cg_symbols.hpp"
#include "platform/cg_tags.hpp"
#include "platform/cg_types.hpp"
#include "platform/cg_unique.hpp"
