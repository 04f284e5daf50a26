// libFuzzer target for T3DSReader::Load. Built by run-fuzzer.sh with clang++
// -fsanitize=fuzzer,address,undefined, outside the CMake build; linked with
// replay_inputs.cpp, it replays tests/fuzz/corpus under the sanitizers in the
// test suite.
#include <string>
#include <unistd.h>

#include "tests/fuzz/load_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Load reads a named file, so each input becomes one: on tmpfs when there is one.
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/pelvaro_fuzz_" + std::to_string(getpid()) + ".3ds";
    if (!WriteInput(path.c_str(), data, size)) return 0;
    LoadAndCheck(path.c_str());
    return 0;
}
