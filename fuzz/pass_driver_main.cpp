// Runs pass-machine programs without libFuzzer:
//   pass_fuzz_driver FILE...               run each program (text or bytes)
//   pass_fuzz_driver --trace FILE          run one, writing each instruction
//                                          and each stage's outcome to stderr
//   pass_fuzz_driver --print FILE          print a program in the text form
//   pass_fuzz_driver --assemble IN OUT     write the bytes of a text program
//   pass_fuzz_driver --instructions        list the instructions
//   pass_fuzz_driver --conditions          list the pass's checked conditions
//                                          (line, text) the checks know
// A file that starts with the header line is the text form, any other the
// bytes of a program (a crash input, say).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pass_checks.hpp"
#include "pass_machine.hpp"

namespace {

bool readFile(char const* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The bytes of the program in the file; false, with a message, when it
// cannot be read or its text form does not assemble.
bool programOf(char const* path, bool textOnly, std::vector<uint8_t>& out) {
    std::vector<uint8_t> raw;
    if (!readFile(path, raw)) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return false;
    }
    if (!passfuzz::isProgramText(raw.data(), raw.size())) {
        if (textOnly) {
            std::fprintf(stderr, "%s: not a text program: its first line is not \"%s\"\n", path,
                         passfuzz::programHeader());
            return false;
        }
        out = raw;
        return true;
    }
    std::string error;
    if (!passfuzz::assembleProgram(std::string(raw.begin(), raw.end()), out, error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: pass_fuzz_driver FILE... | --trace FILE | --print FILE | --assemble IN OUT | "
                 "--instructions | --conditions\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string const mode = argv[1];
    std::vector<uint8_t> program;
    if (mode == "--instructions") {
        std::fputs(passfuzz::describeInstructions().c_str(), stdout);
        return 0;
    }
    if (mode == "--conditions") {
        for (passcheck::CheckedCondition const& c : passcheck::checkedConditions())
            std::printf("%d %s\n", c.line, c.text.c_str());
        return 0;
    }
    if (mode == "--print" || mode == "--trace") {
        if (argc != 3) return usage();
        if (!programOf(argv[2], false, program)) return 1;
        if (mode == "--print")
            std::fputs(passfuzz::listProgram(program.data(), program.size()).c_str(), stdout);
        else
            passfuzz::runProgram(program.data(), program.size(), true);
        return 0;
    }
    if (mode == "--assemble") {
        if (argc != 4) return usage();
        if (!programOf(argv[2], true, program)) return 1;
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<char const*>(program.data()), std::streamsize(program.size()));
        return out ? 0 : 1;
    }
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        // a text file that does not assemble is an error here, not a skip
        if (!programOf(argv[i], false, program)) return 1;
        passfuzz::runProgram(program.data(), program.size(), false);
        ++ran;
    }
    std::printf("%d programs ran\n", ran);
    return 0;
}
