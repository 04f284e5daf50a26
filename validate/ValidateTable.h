// ValidateTable: the expected digests of pelvaro-cli validate as text, one
// line per case:
//   name frames every run checkpoint-1 ... checkpoint-n
// with n = frames / every and every digest as 16 lowercase hex digits. Lines
// starting with '#' and empty lines are comments. The repository's table
// (validate/digests.txt) is built into the program.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "validate/ValidateWork.h"

struct ExpectedDigests {
    int Frames = 0;
    int Every = 0;
    CaseDigests Digests;
};

using DigestTable = std::map<std::string, ExpectedDigests>;

// The table built into the program, and the file it was built from.
extern const char* const BuiltInDigestTable;
extern const char* const BuiltInDigestTableSource;

// False with "line N: reason" in *error when a line is not of the form above.
bool ParseDigestTable(const std::string& text, DigestTable* table, std::string* error);
// The table's text, with a comment that says how it was made: a line for each
// of cases that table holds, in the order of cases.
std::string FormatDigestTable(const std::vector<ValidateCase>& cases, const DigestTable& table);
std::string DigestHex(uint64_t digest);
