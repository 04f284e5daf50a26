// Loads every file of the fuzzing corpus again (seeds and every input that
// ever crashed or hung), in a build with AddressSanitizer and
// UndefinedBehaviorSanitizer. Any finding aborts; exit 0 means all passed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/load_input.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1], error))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    if (error || files.empty()) {
        std::fprintf(stderr, "%s: no corpus files in %s\n", argv[0], argv[1]);
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::fprintf(stderr, "%s\n", file.c_str());   // names the input if a sanitizer fires
        LoadAndCheck(file.c_str());
    }
    std::printf("%zu corpus files loaded\n", files.size());
    return 0;
}
