// Runs programs without libFuzzer, the standard way: each file given is one
// input to LLVMFuzzerTestOneInput.  Other modes read programs:
//   ublk_fuzz_driver FILE...                  run each program (text or bytes)
//   ublk_fuzz_driver --trace [--bytes] FILE   run one, writing each call to stderr
//   ublk_fuzz_driver --print [--bytes] FILE   print a program as the calls it makes
//   ublk_fuzz_driver --assemble IN OUT        write the bytes of a text program
//   ublk_fuzz_driver --opcodes                list the opcode table by group
// A program is the text form (its first line the header line) or bytes,
// such as a crash input.  --print and --trace refuse a file of text alone
// without the header line rather than read its characters as opcodes;
// --bytes reads any file as bytes.  --assemble reads the text form only.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size);

namespace {

bool readFile(char const* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// How a mode reads a file.
enum class Form {
    Any,      // the text form if it starts with the header line, bytes otherwise
    Program,  // the same, but text without the header line is refused
    Text,     // the text form only
    Bytes,    // bytes, whatever they hold
};

// Printable characters, tabs and line breaks only.  The bytes of a program
// seldom are: most run flags make the first byte a control character, and
// any opcode or operand byte may be anything.
bool isTextAlone(std::vector<uint8_t> const& data) {
    for (uint8_t c : data)
        if ((c < 0x20 || c > 0x7e) && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// The bytes of a program, assembling its text form.
bool programOf(char const* path, Form form, std::vector<uint8_t>& out) {
    std::vector<uint8_t> raw;
    if (!readFile(path, raw)) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return false;
    }
    bool const text = form != Form::Bytes && ublkfuzz::isProgramText(raw.data(), raw.size());
    if (!text) {
        if (form == Form::Text) {
            std::fprintf(stderr, "%s: not a text program: its first line is not \"%s\"\n", path,
                         ublkfuzz::programHeader());
            return false;
        }
        if (form == Form::Program && isTextAlone(raw)) {
            if (raw.empty())
                std::fprintf(stderr, "%s: not a program: the file is empty (--bytes reads it as bytes)\n", path);
            else
                std::fprintf(stderr,
                             "%s: not a program: text without the header line \"%s\" (--bytes reads it as "
                             "bytes)\n",
                             path, ublkfuzz::programHeader());
            return false;
        }
        out = raw;
        return true;
    }
    std::string error;
    if (!ublkfuzz::assembleProgram(std::string(raw.begin(), raw.end()), out, error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: ublk_fuzz_driver FILE... | --trace [--bytes] FILE | --print [--bytes] FILE\n"
                 "                        | --assemble IN OUT | --opcodes\n"
                 "A program is the text form, whose first line is \"%s\",\n"
                 "or bytes, such as a crash input. --print and --trace refuse a file of text\n"
                 "alone without that line; --bytes reads any file as bytes. --assemble reads\n"
                 "the text form only.\n",
                 ublkfuzz::programHeader());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string mode = argv[1];
    std::vector<uint8_t> program;
    if (mode == "--opcodes") {
        std::fputs(ublkfuzz::describeOpcodes().c_str(), stdout);
        return 0;
    }
    if (mode == "--print" || mode == "--trace") {
        bool const bytes = argc > 2 && std::strcmp(argv[2], "--bytes") == 0;
        if (argc != (bytes ? 4 : 3)) return usage();
        if (!programOf(argv[argc - 1], bytes ? Form::Bytes : Form::Program, program)) return 1;
        if (mode == "--print")
            std::fputs(ublkfuzz::listProgram(program.data(), program.size()).c_str(), stdout);
        else
            ublkfuzz::runProgram(program.data(), program.size(), true);
        return 0;
    }
    if (mode == "--assemble") {
        if (argc != 4) return usage();
        if (!programOf(argv[2], Form::Text, program)) return 1;
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<char const*>(program.data()), std::streamsize(program.size()));
        return out ? 0 : 1;
    }
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        // a text file that does not assemble is an error here, not a skip
        if (!programOf(argv[i], Form::Any, program)) return 1;
        std::vector<uint8_t> raw;
        readFile(argv[i], raw);
        LLVMFuzzerTestOneInput(raw.data(), raw.size());
        ++ran;
    }
    std::printf("%d programs ran\n", ran);
    return 0;
}
