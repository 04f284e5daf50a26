// ValidateCheck: validate's cases run and judged against a table of expected
// digests. Which cases run, which table they are judged by, and how each
// case's digests match its row.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "validate/ValidateTable.h"
#include "validate/ValidateWork.h"

// How one case's digests match its row of the table.
struct CaseMatch {
    enum Kind { Same, Differs, Missing, OtherPlan } kind = Missing;   // OtherPlan: other frames or checkpoints
    int firstFrom = 0, firstTo = 0;   // Differs: the first frames that differ lie in firstFrom..firstTo
    bool runOnly = false;             // Differs: every checkpoint matched, the run digest did not
};

// The indices in ValidateCases() of the cases named (every case when none
// is), in the cases' own order, each once; false with the first name no case
// has in *unknown.
bool SelectValidateCases(const std::vector<std::string>& names, std::vector<size_t>* which, std::string* unknown);

// The table in the file at path, or the built-in one when path is empty, and
// its name for people (the path, or "built-in table (validate/digests.txt)").
// False with the reason in *error, which names the table.
bool LoadDigestTable(const std::string& path, DigestTable* table, std::string* name, std::string* error);

CaseMatch MatchCase(const ValidateCase& c, const CaseDigests& got, const DigestTable& table);

// The cases run and how each matched.
struct ValidateCheck {
    std::vector<ValidateCase> cases;
    std::vector<CaseDigests> digests;   // one per case
    std::vector<CaseMatch> matches;     // one per case
    int same = 0;                       // cases whose match is Same
};

// Runs the cases at the indices which (see SelectValidateCases) and matches
// each with table. Before each case, progress (may be empty) gets its index in
// ValidateCases(). False with the reason in *error when the work could not be
// set up.
bool CheckValidateCases(const std::vector<size_t>& which, const DigestTable& table,
                        const std::function<void(size_t index)>& progress, ValidateCheck* check, std::string* error);

// The rows of the cases run replaced by what they computed; the other rows
// stay as they are.
void RecordDigests(const ValidateCheck& check, DigestTable* table);

// The compiler that built this program, with its version: "GCC 12.2.0".
std::string CompilerName();
