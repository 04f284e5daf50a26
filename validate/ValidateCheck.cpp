// ValidateCheck: selecting validate's cases, reading the table they are
// judged by, and matching each case's digests with its row.
#include "validate/ValidateCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

// Picks the cases to run, obtains the table of expected digests, runs the cases and classifies
// each result against its row. The indices chosen here drive the run, and the cases, digests and
// matches it collects are parallel lists joined by position. Recording copies the computed digests
// back into a table. Functions that can fail return false and leave a message for the caller.
bool SelectValidateCases(const std::vector<std::string>& names, std::vector<size_t>* which, std::string* unknown)
{
    const std::vector<ValidateCase>& all = ValidateCases();
    for (const std::string& name : names) {
        bool known = false;
        for (const ValidateCase& c : all) known = known || c.Name == name;
        if (!known) {
            *unknown = name;
            return false;
        }
    }
    // Walking the full list, not the names, gives the cases' own order and takes a name given
    // twice only once.
    for (size_t i = 0; i < all.size(); i++)
        if (names.empty() || std::find(names.begin(), names.end(), all[i].Name) != names.end()) which->push_back(i);
    return true;
}

bool LoadDigestTable(const std::string& path, DigestTable* table, std::string* name, std::string* error)
{
    std::string text = BuiltInDigestTable;
    *name = std::string("built-in table (") + BuiltInDigestTableSource + ")";
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            *error = "cannot read \"" + path + "\": " + std::strerror(errno);
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        *name = path;
    }
    // The parser reports only "line N: reason", so the table's name is put in front.
    if (!ParseDigestTable(text, table, error)) {
        *error = *name + ", " + *error;
        return false;
    }
    return true;
}

CaseMatch MatchCase(const ValidateCase& c, const CaseDigests& got, const DigestTable& table)
{
    CaseMatch m;
    const auto row = table.find(c.Name);
    if (row == table.end()) return m;
    // Digests taken over other frame counts or intervals can't be compared, so this is settled
    // before any digest is looked at.
    if (row->second.Frames != c.Frames || row->second.Every != c.Every) {
        m.kind = CaseMatch::OtherPlan;
        return m;
    }
    const std::vector<uint64_t>& want = row->second.Digests.Checkpoints;
    for (size_t i = 0; i < got.Checkpoints.size() && i < want.size(); i++) {
        if (got.Checkpoints[i] != want[i]) {
            m.kind = CaseMatch::Differs;
            // Each checkpoint digests all frames so far, so the first mismatch brackets the first
            // change: with Every 42 and i = 2, frames 85 to 126.
            m.firstFrom = int(i) * c.Every + 1;
            m.firstTo = int(i + 1) * c.Every;
            return m;
        }
    }
    if (got.Run != row->second.Digests.Run) {   // the checkpoints cover the run; kept for a hand-edited table
        m.kind = CaseMatch::Differs;
        m.firstFrom = 1;
        m.firstTo = c.Frames;
        m.runOnly = true;
        return m;
    }
    m.kind = CaseMatch::Same;
    return m;
}

bool CheckValidateCases(const std::vector<size_t>& which, const DigestTable& table,
                        const std::function<void(size_t index)>& progress, ValidateCheck* check, std::string* error)
{
    // The run appends one digest per index in the order of which, so cases[i] and digests[i]
    // belong together provided check starts empty.
    for (size_t i : which) check->cases.push_back(ValidateCases()[i]);
    if (!RunValidateCases(which, &check->digests, progress, error)) return false;
    for (size_t i = 0; i < check->cases.size(); i++) {
        check->matches.push_back(MatchCase(check->cases[i], check->digests[i], table));
        if (check->matches.back().kind == CaseMatch::Same) check->same++;
    }
    return true;
}

void RecordDigests(const ValidateCheck& check, DigestTable* table)
{
    // A case the table lacks gains a row here; an existing row is replaced whole, frames and
    // interval included.
    for (size_t i = 0; i < check.cases.size(); i++)
        (*table)[check.cases[i].Name] = ExpectedDigests{check.cases[i].Frames, check.cases[i].Every, check.digests[i]};
}

// Clang defines __GNUC__ as well, so its own macro has to be tested first.
std::string CompilerName()
{
#if defined(__clang__)
    return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("GCC ") + __VERSION__;
#else
    return "unknown compiler";
#endif
}
