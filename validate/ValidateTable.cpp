// ValidateTable: reading and writing the table of expected digests.
#include "validate/ValidateTable.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

// Converts the expected digests between text and a map keyed by case name. Reading goes line by
// line: comments and blank lines are skipped, the other lines are split into words and checked
// strictly, and the first bad line stops the parse with its number. Writing follows the order of
// the cases given and prints digests in the same fixed-width hex that reading demands, so written
// rows can be read back.
std::string DigestHex(uint64_t digest)
{
    // Sixteen digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest);
    return text;
}

namespace {

bool ParseHex(const std::string& word, uint64_t* value)
{
    // Exactly 16 digits fill the 64 bits, so the shifts below can't push a digit out.
    if (word.size() != 16) return false;
    uint64_t v = 0;
    for (char c : word) {
        // Uppercase letters fall through to -1 and are refused, which leaves one spelling per
        // digest.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        v = v << 4 | uint64_t(digit);
    }
    *value = v;
    return true;
}

bool ParseCount(const std::string& word, int* value)
{
    // At most nine digits, so the largest value, 999999999, fits an int and std::stoi can't throw.
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::stoi(word);
    return *value > 0;
}

bool ParseLine(const std::string& line, std::string* name, ExpectedDigests* row, std::string* reason)
{
    std::istringstream in(line);
    std::string frames, every, run;
    if (!(in >> *name >> frames >> every >> run)) {
        *reason = "expected: name frames every run checkpoints...";
        return false;
    }
    // The order matters: ParseCount refuses 0, so Every is above 0 by the time the remainder is
    // taken.
    if (!ParseCount(frames, &row->Frames) || !ParseCount(every, &row->Every) || row->Frames % row->Every != 0) {
        *reason = "frames and every must be whole numbers above 0, frames a multiple of every";
        return false;
    }
    if (!ParseHex(run, &row->Digests.Run)) {
        *reason = "the run digest \"" + run + "\" is not 16 lowercase hex digits";
        return false;
    }
    // Digests are appended, so row must come in with no checkpoints.
    for (std::string word; in >> word;) {
        uint64_t digest;
        if (!ParseHex(word, &digest)) {
            *reason = "the checkpoint digest \"" + word + "\" is not 16 lowercase hex digits";
            return false;
        }
        row->Digests.Checkpoints.push_back(digest);
    }
    // One digest per interval: 504 frames every 42 need 12. MatchCase relies on this when it
    // compares only up to the shorter list.
    if (row->Digests.Checkpoints.size() != size_t(row->Frames / row->Every)) {
        *reason = "expected " + std::to_string(row->Frames / row->Every) + " checkpoint digests, found " +
                  std::to_string(row->Digests.Checkpoints.size());
        return false;
    }
    return true;
}

}   // namespace

// Rows are added to table as they are read, so after a failure it still holds those from before
// the bad line.
bool ParseDigestTable(const std::string& text, DigestTable* table, std::string* error)
{
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        // Counting '\r' as blank lets empty lines with CRLF endings be skipped too.
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        std::string name, reason;
        ExpectedDigests row;
        if (!ParseLine(line, &name, &row, &reason)) {
            *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        // emplace leaves an existing row alone and reports it, so a name already in table before
        // the call is refused as well.
        if (!table->emplace(name, row).second) {
            *error = "line " + std::to_string(number) + ": \"" + name + "\" appears twice";
            return false;
        }
    }
    return true;
}

std::string FormatDigestTable(const std::vector<ValidateCase>& cases, const DigestTable& table)
{
    std::string text =
        "# Expected digests of pelvaro-cli validate: XXH3-64 of every face buffer (scenes) or of the trace and\n"
        "# mesh (.3ds files), in hex. One line per case:\n"
        "#   name frames every run checkpoint-1 ... checkpoint-n (after frames every, 2 x every, ...)\n"
        "# Written by pelvaro-cli validate --write-expected. A change to this file changes what the engine\n"
        "# computes: its commit says which cases changed and why.\n";
    for (const ValidateCase& c : cases) {
        const auto row = table.find(c.Name);
        // A case without a row is left out, and a row whose name is not among cases is not written
        // either.
        if (row == table.end()) continue;
        const ExpectedDigests& e = row->second;
        text +=
            c.Name + " " + std::to_string(e.Frames) + " " + std::to_string(e.Every) + " " + DigestHex(e.Digests.Run);
        for (uint64_t digest : e.Digests.Checkpoints) text += " " + DigestHex(digest);
        text += "\n";
    }
    return text;
}
