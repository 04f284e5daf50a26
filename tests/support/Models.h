// Models: the folder of real .3ds files the tests read (PELVARO_MODELS_DIR),
// and what a test does when it, or a file in it, is missing: skip with a
// message in a user's clone, fail where the build requires the models
// (PELVARO_REQUIRE_MODELS, which CI sets).
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

inline std::string ModelPath(const std::string& file) { return std::string(PELVARO_MODELS_DIR) + "/" + file; }

// Empty when path (the folder or a file in it) can be read; otherwise why not.
inline std::string MissingModel(const std::string& path)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return std::string();
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return std::string();
    }
    return "no real .3ds file or folder at " + path + " (CMake cache: PELVARO_MODELS_DIR)";
}

// Leaves the test (skipped, or failed where the models are required) when
// path cannot be read.
#define REQUIRE_MODEL(path)                                       \
    do {                                                          \
        const std::string missing_ = MissingModel(path);          \
        if (!missing_.empty()) {                                  \
            if (PELVARO_REQUIRE_MODELS) GTEST_FAIL() << missing_; \
            GTEST_SKIP() << missing_;                             \
        }                                                         \
    } while (0)
