// ValidateWork: the fixed work pelvaro-cli validate proves. Scenes run through
// the application model for a fixed number of frames with no drawing, the
// whole face buffer hashed after every frame; and .3ds files made in code,
// their traces and meshes hashed. Every digest is XXH3-64 over little-endian
// bit patterns, so it is the same on every machine that computes the same bits.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "measure/Scene.h"

// One row of the check: a scene (Frames frames) or a .3ds file (one "frame").
struct ValidateCase {
    std::string Name;          // the table's key: letters, digits and '-'
    std::string Description;   // for people
    int Frames;                // frames run, 1 for a file
    int Every;                 // a checkpoint digest after every Every-th frame
};

// What one case computed: the running digest after frames Every, 2 * Every,
// ... (so a difference in any frame shows at the next checkpoint and at every
// one after it), and the digest of the whole run.
struct CaseDigests {
    std::vector<uint64_t> Checkpoints;
    uint64_t Run = 0;
};

// The cases in their fixed order.
const std::vector<ValidateCase>& ValidateCases();

// Runs the cases of ValidateCases() at the given indices, in that order, one
// CaseDigests each. Before each case, progress (may be empty) gets its index.
// False with the reason in *error when the work could not be set up (the
// temporary folder for the files made in code); the digests of the cases run
// so far are in *digests.
bool RunValidateCases(const std::vector<size_t>& which, std::vector<CaseDigests>* digests,
                      const std::function<void(size_t index)>& progress, std::string* error);
