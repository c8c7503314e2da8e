// A deterministic C-like printer of IR: one statement a line, nested bodies
// indented by two blanks.
#pragma once

#include <string>

#include "platform/cg_ir.hpp"

namespace CG {

CG_API std::string printType(Type const* t);
// A named constant prints as its name, any other as its value.
CG_API std::string printConst(Const const* c);
CG_API std::string printConstValue(Const const* c);
CG_API std::string printExpr(Expr const* e);
// One statement; compound statements with their bodies, at the given indent.
CG_API std::string printStmt(SeseStmt const* s, int indent = 0);
CG_API std::string printRegion(Region const* r, int indent = 0);
// The whole function: its signature, then its body.
CG_API std::string printFcn(Fcn const* f);
// The same, the body opening with the function's locals and named constants.
CG_API std::string printFcn(Fcn const* f, bool withDeclarations);

}  // namespace CG
