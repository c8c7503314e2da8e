// A machine that builds a function directly through the IR's facade and
// node factory and runs size propagation over it (pass_checks.hpp: taint
// mode, an ordinary pass, the typed print, and their invariants).
//
// A program is a byte string: one header byte of run flags, then
// instructions, each an opcode byte followed by a fixed number of operand
// bytes (missing bytes at the end read as 0).  Instructions make types (a
// ring of type registers, builtin types preloaded), expressions (a pool of
// expressions without a consumer: an instruction that takes an input takes
// it out of the pool) and statements (appended to the innermost open body).
// The expressions are of every node kind the factory makes by its operation
// code, with any inputs and any type (none, unknown, untyped, a pointer to
// a matrix, a dynamic or symbolic matrix, a mismatched shape), and of the
// kinds that have a factory of their own (constants, variables, sizes,
// calls, fields, concatenations, casts).  Every byte string is a valid
// program.
//
// The text form has one instruction a line, which the listing prints and
// the assembler reads back; the corpus is kept in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace passfuzz {

// Builds the program's function, runs the stages over it and checks them.
// A broken invariant is reported on stderr and aborts the process.  With
// trace set, each instruction and each stage's outcome go to stderr.
void runProgram(uint8_t const* data, std::size_t size, bool trace);

// The text form of a program.
std::string listProgram(uint8_t const* data, std::size_t size);

// Reads the text form back; false with error set for a line it cannot read.
bool assembleProgram(std::string const& text, std::vector<uint8_t>& out, std::string& error);

// The first line of the text form, without its line break.
char const* programHeader();

// Whether bytes hold the text form (they start with the header line).
bool isProgramText(uint8_t const* data, std::size_t size);

// The instructions with their operands, one a line.
std::string describeInstructions();

}  // namespace passfuzz
