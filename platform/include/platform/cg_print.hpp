// A deterministic C-like printer of IR: one statement a line, nested bodies
// indented by two blanks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cg_ir.hpp"

namespace CG {

// Plain prints C-like code.  Typed prints the same code with every
// expression's type and every operator's math modes beside it, so that a
// reader can see what each operation computes in:
//
//   - a leaf is followed by :type: a variable u:int16[1x4], a constant
//     3:int32, a named constant weights:sfix16_En15[1x4];
//   - an operator is always enclosed in parentheses, with the type of its
//     result after them: (acc:sfix32_En30 * 3:int32):sfix32_En30;
//     (-x:int8):int8; (c:boolean ? a:double : b:double):double;
//   - a named operation or a call is followed by the type of its result:
//     abs(y:sfix16_En15):sfix16_En15; a cast writes its target type only
//     there: cast(acc:sfix64_En30):sfix32_En30;
//   - an operation that carries math modes writes them in braces right after
//     its operator or name, overflow first, then rounding:
//     (a:sfix32_En30 *{sat,floor} b:sfix32_En30):sfix32_En30,
//     cast{wrap,near}(x:sfix64_En30):sfix32_En30.  Overflow is sat or
//     wrap (the modes without saturation); rounding is zero, near, ceil,
//     floor, simplest, round or conv; break-on-overflow and
//     break-on-precision-loss follow when set.  An operation without
//     modes attached has no braces;
//   - a field selection reads as one designation with the field's type,
//     state.last:sfix16_En15, when it starts from a variable; any other
//     structure is typed in parentheses before the dot:
//     ((c:boolean ? s:State : t:State):State).count:int32;
//   - an assignment that is a statement has no type of its own, and the
//     place it writes shows the type that place holds (a designated field
//     is the field's address in the IR, but prints as the field):
//     y:double = (u:double + 1.5:double):double;
//     state.last:sfix16_En15 ={sat,near} y:sfix16_En15;
//   - a node the type checker has not typed yet shows <no type>;
//   - types are compact: a matrix is its element type and its dimensions,
//     int16[1x4]; a dynamic dimension is <=N with its upper bound N, or ?
//     when the bound is unknown (double[<=10x3], double[?x3]); a symbolic
//     dimension is its symbol (double[Nx3]); a dynamic matrix without
//     dynamic dimensions and a row-major matrix say so inside the brackets
//     (double[2x3 dynamic], double[2x3 row-major]); a declared name stands
//     for its type (FilterState, int_T).  The types of the signature and
//     the declarations are compact too.
enum class PrintMode : uint8_t { Plain, Typed };

CG_API std::string printType(Type const* t);
CG_API std::string printType(Type const* t, PrintMode mode);
// A named constant prints as its name, any other as its value.
CG_API std::string printConst(Const const* c);
CG_API std::string printConstValue(Const const* c);
CG_API std::string printExpr(Expr const* e, PrintMode mode = PrintMode::Plain);
// One statement; compound statements with their bodies, at the given indent.
CG_API std::string printStmt(SeseStmt const* s, int indent = 0, PrintMode mode = PrintMode::Plain);
CG_API std::string printRegion(Region const* r, int indent = 0, PrintMode mode = PrintMode::Plain);
// The whole function: its signature, then its body.
CG_API std::string printFcn(Fcn const* f);
// The same, the body opening with the function's locals and named constants.
CG_API std::string printFcn(Fcn const* f, bool withDeclarations, PrintMode mode = PrintMode::Plain);

}  // namespace CG
