// The libFuzzer entry of the pass machine: every input is a program (or
// its text form, as the corpus keeps it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pass_machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size) {
    if (passfuzz::isProgramText(data, size)) {
        std::vector<uint8_t> program;
        std::string error;
        // a corpus file that does not assemble is skipped, never half run
        if (!passfuzz::assembleProgram(std::string(reinterpret_cast<char const*>(data), size), program, error))
            return 0;
        passfuzz::runProgram(program.data(), program.size(), false);
        return 0;
    }
    passfuzz::runProgram(data, size, false);
    return 0;
}
