// The libFuzzer entry: every input is a program of the opcode machine (or
// its text form, as the corpus keeps it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size) {
    if (ublkfuzz::isProgramText(data, size)) {
        std::vector<uint8_t> program;
        std::string error;
        // a corpus file that does not assemble is skipped, never half run
        if (!ublkfuzz::assembleProgram(std::string(reinterpret_cast<char const*>(data), size), program, error))
            return 0;
        ublkfuzz::runProgram(program.data(), program.size(), false);
        return 0;
    }
    ublkfuzz::runProgram(data, size, false);
    return 0;
}
