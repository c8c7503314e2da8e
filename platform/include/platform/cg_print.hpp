// A deterministic C-like printer of IR: one statement a line, nested bodies
// indented by two blanks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cg_ir.hpp"

namespace CG {

// Plain prints C-like code.  Typed prints the same code with every
// expression's type and every operator's math modes beside it, so that a
// reader can see what each operation computes in, and what size
// propagation made of it.
//
// What a node stands for is read from its kind and its position, never
// from its type, so a function prints the same before and after a pass
// that retypes its nodes.  A variable node is the variable's place (it is
// of a pointer to the variable's type, see VarExpr):
//   - the read of a place, a dereference of a variable node or of a
//     designated field, prints as the place's name, x or s.gain, with the
//     type read; the dereference of any other address is *address;
//   - the place an assignment or a loop writes prints as its designation
//     (x, s.gain, matrixRef(m, i), matrixDimsRef(m)), or as *address when
//     it is given by another address; typed, a designation shows the type
//     the place holds;
//   - anywhere else (the output place of a call, the operand of a
//     designation) a variable node prints as its name and, typed, of its
//     own type, the pointer it is.
//
// The typed form in detail:
//   - a leaf is followed by :type: a variable read u:int16[1x4], a constant
//     3:int32, a named constant weights:sfix16_En15[1x4], a symbolic size
//     N:int32;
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
//   - the rewrites of size propagation print as the operations they are,
//     their operands and the shape they make in their type:
//     reshape(b:double[6], {2, 3}:int32[2]):double[2x3] (1088),
//     reshapeRef(b:double[6]*, sz:int32[2]):double[2x3]* (1089, the
//     reshape of a place, here of b's), matrixExpand(v:int8):int8[2x3]
//     (1082), matrixFill(v:int8, 5:int32):int8[<=8] (1081),
//     complex(v:int8, 0:int8):complex<int8> (1072),
//     cast{wrap,simplest}(w:int8[3]):boolean[3];
//   - a field selection reads as one designation with the field's type,
//     state.last:sfix16_En15, when it starts from a variable; any other
//     structure is typed in parentheses before the dot:
//     ((c:boolean ? s:State : t:State):State).count:int32;
//   - an assignment that is a statement has no type of its own, and the
//     place it writes shows the type that place holds:
//     y:double = (u:double + 1.5:double):double;
//     state.last:sfix16_En15 ={sat,near} y:sfix16_En15;
//   - a node the type checker has not typed yet shows <no type>;
//   - types are compact: a matrix is its element type and its dimensions,
//     int16[1x4]; a dynamic dimension is <=N with its upper bound N, or ?
//     when the bound is unknown (double[<=10x3], double[?x3]); a symbolic
//     dimension is its symbol or its expression (double[Nx3], double[2*N],
//     and among several dimensions a compound one in parentheses,
//     double[(N+2)x3]); a dynamic matrix without dynamic dimensions and a
//     row-major matrix say so inside the brackets (double[2x3 dynamic],
//     double[2x3 row-major]); a declared name stands for its type
//     (FilterState, int_T).  The types of the signature and the
//     declarations are compact too.  An IR type holds the upper bounds of
//     a dynamic matrix only, not its run-time sizes: those are expressions
//     of the graph (the size operand of a reshape or a fill, the dimensions
//     of a matrix), and print where they stand.
//
// A size node (1106) prints as its symbol in both modes, N or N:int32; a
// compound size becomes sums and products of such nodes (2 * N).
// Expressions print with a work list of their own: an expression far deeper
// than the stack prints.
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
