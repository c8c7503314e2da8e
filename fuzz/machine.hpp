// An opcode machine over the C interface of blocks.  A program is a byte
// string: one header byte of run flags, then instructions, each an opcode
// byte followed by one byte per operand.  Handle operands name registers of
// live handles the program made earlier (a small ring per handle kind);
// scalar operands pick from tables of ordinary and extreme values.  Every
// byte string is a valid program.
//
// The same programs have a text form, one call a line, which the listing
// prints and the assembler reads back; the corpus is kept in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ublkfuzz {

// Runs the program inside a host construction.  Any broken invariant is
// reported on stderr and aborts the process.  With trace set, each call is
// written to stderr before it is made.
void runProgram(uint8_t const* data, std::size_t size, bool trace);

// The text form of a program.
std::string listProgram(uint8_t const* data, std::size_t size);

// Reads the text form back; false with error set for a line it cannot read.
bool assembleProgram(std::string const& text, std::vector<uint8_t>& out, std::string& error);

// The first line of the text form, without its line break.
char const* programHeader();

// Whether bytes hold the text form (they start with the header line).
bool isProgramText(uint8_t const* data, std::size_t size);

// The opcode table as "group entry" lines, for the README and reviews.
std::string describeOpcodes();

}  // namespace ublkfuzz
