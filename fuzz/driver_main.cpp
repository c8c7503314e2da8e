// Runs programs without libFuzzer, the standard way: each file given is one
// input to LLVMFuzzerTestOneInput.  Other modes read programs:
//   ublk_fuzz_driver FILE...            run each program (text or bytes)
//   ublk_fuzz_driver --trace FILE       run one, writing each call to stderr
//   ublk_fuzz_driver --print FILE       print a program as the calls it makes
//   ublk_fuzz_driver --assemble IN OUT  write the bytes of a text program
//   ublk_fuzz_driver --opcodes          list the opcode table by group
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

// The bytes of a program, assembling its text form.
bool programOf(char const* path, std::vector<uint8_t>& out) {
    std::vector<uint8_t> raw;
    if (!readFile(path, raw)) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return false;
    }
    if (!ublkfuzz::isProgramText(raw.data(), raw.size())) {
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
                 "usage: ublk_fuzz_driver FILE... | --trace FILE | --print FILE | --assemble IN OUT | --opcodes\n");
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
        if (argc != 3 || !programOf(argv[2], program)) return argc != 3 ? usage() : 1;
        if (mode == "--print")
            std::fputs(ublkfuzz::listProgram(program.data(), program.size()).c_str(), stdout);
        else
            ublkfuzz::runProgram(program.data(), program.size(), true);
        return 0;
    }
    if (mode == "--assemble") {
        if (argc != 4) return usage();
        if (!programOf(argv[2], program)) return 1;
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<char const*>(program.data()), std::streamsize(program.size()));
        return out ? 0 : 1;
    }
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        // a text file that does not assemble is an error here, not a skip
        if (!programOf(argv[i], program)) return 1;
        std::vector<uint8_t> raw;
        readFile(argv[i], raw);
        LLVMFuzzerTestOneInput(raw.data(), raw.size());
        ++ran;
    }
    std::printf("%d programs ran\n", ran);
    return 0;
}
