// pelvaro-cli validate: proves that this build computes the same bits as the
// build that wrote the table of expected digests. Runs every case of
// ValidateWork, compares its digests with the table and prints a row per case.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "cli/ProgressLine.h"
#include "validate/ValidateTable.h"
#include "validate/ValidateWork.h"
#include "results/CheckedOutput.h"
#include "measure/Machine.h"

namespace {

struct ValidateOptions {
    std::string expected;             // a table file to compare with; empty: the built-in table
    std::string writeExpected;        // write the computed table here
    std::vector<std::string> cases;   // run only these; empty: every case
    bool json = false;
    bool list = false;
};

// How one case compares with its table row.
struct Verdict {
    enum Kind { Same, Differs, Missing, OtherPlan } kind = Missing;
    int firstFrom = 0, firstTo = 0;   // Differs: the first frames that differ lie in firstFrom..firstTo
    bool runOnly = false;             // Differs: every checkpoint matched, the run digest did not
};

Verdict Compare(const ValidateCase& c, const CaseDigests& got, const DigestTable& table)
{
    Verdict v;
    const auto row = table.find(c.Name);
    if (row == table.end()) return v;
    if (row->second.Frames != c.Frames || row->second.Every != c.Every) {
        v.kind = Verdict::OtherPlan;
        return v;
    }
    const std::vector<uint64_t>& want = row->second.Digests.Checkpoints;
    for (size_t i = 0; i < got.Checkpoints.size() && i < want.size(); i++) {
        if (got.Checkpoints[i] != want[i]) {
            v.kind = Verdict::Differs;
            v.firstFrom = int(i) * c.Every + 1;
            v.firstTo = int(i + 1) * c.Every;
            return v;
        }
    }
    if (got.Run != row->second.Digests.Run) {   // the checkpoints cover the run; kept for a hand-edited table
        v.kind = Verdict::Differs;
        v.firstFrom = 1;
        v.firstTo = c.Frames;
        v.runOnly = true;
        return v;
    }
    v.kind = Verdict::Same;
    return v;
}

std::string FirstFrames(const Verdict& v)
{
    return v.firstFrom == v.firstTo ? "frame " + std::to_string(v.firstFrom)
                                    : "frames " + std::to_string(v.firstFrom) + "-" + std::to_string(v.firstTo);
}

std::string VerdictText(const ValidateCase& c, const Verdict& v, const DigestTable& table)
{
    switch (v.kind) {
    case Verdict::Same: return "same bits";
    case Verdict::Differs:
        if (v.runOnly) return "DIFFERS: the run's digest (every checkpoint the same)";
        return "DIFFERS: first in " + FirstFrames(v) +
               (v.firstFrom > 1 ? " (frames 1-" + std::to_string(v.firstFrom - 1) + " same)" : "");
    case Verdict::OtherPlan: {
        const ExpectedDigests& row = table.at(c.Name);
        return "DIFFERS: the table has " + std::to_string(row.Frames) + " frames, checked every " +
               std::to_string(row.Every);
    }
    case Verdict::Missing: break;
    }
    return "DIFFERS: not in the table";
}

const char* VerdictKey(const Verdict& v)
{
    switch (v.kind) {
    case Verdict::Same: return "same";
    case Verdict::Differs: return "differs";
    case Verdict::OtherPlan: return "other_plan";
    case Verdict::Missing: break;
    }
    return "missing";
}

std::string CompilerText()
{
#if defined(__clang__)
    return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("GCC ") + __VERSION__;
#else
    return "unknown compiler";
#endif
}

struct Outcome {
    std::vector<Verdict> verdicts;
    int same = 0;
    double seconds = 0.0;
};

void PrintText(const std::vector<ValidateCase>& cases, const Outcome& o, const DigestTable& table,
               const std::string& tableName)
{
    std::printf("build:     %s, %s\n", BuildType(), CompilerText().c_str());
    std::printf("expected:  %s\n", tableName.c_str());
    std::printf("%-40s %6s  %s\n", "case", "frames", "result");
    for (size_t i = 0; i < cases.size(); i++)
        std::printf("%-40s %6d  %s\n", cases[i].Name.c_str(), cases[i].Frames,
                    VerdictText(cases[i], o.verdicts[i], table).c_str());
    const int differ = int(cases.size()) - o.same;
    if (differ == 0) std::printf("all %zu cases: same bits (%.1f s)\n", cases.size(), o.seconds);
    else
        std::printf("%d of %zu cases DIFFER: this build does not compute what the table's build computed (%.1f s)\n",
                    differ, cases.size(), o.seconds);
}

void PrintJson(const std::vector<ValidateCase>& cases, const std::vector<CaseDigests>& digests, const Outcome& o,
               const DigestTable& table, const std::string& tableName)
{
    using Json = nlohmann::ordered_json;
    Json rows = Json::array();
    for (size_t i = 0; i < cases.size(); i++) {
        const Verdict& v = o.verdicts[i];
        const auto row = table.find(cases[i].Name);
        rows.push_back(Json{
            {"name", cases[i].Name},
            {"description", cases[i].Description},
            {"frames", cases[i].Frames},
            {"every", cases[i].Every},
            {"result", VerdictKey(v)},
            {"first_differing_frames",
             v.kind == Verdict::Differs ? Json::array({v.firstFrom, v.firstTo}) : Json(nullptr)},
            {"run_digest", DigestHex(digests[i].Run)},
            {"expected_run_digest", row == table.end() ? Json(nullptr) : Json(DigestHex(row->second.Digests.Run))}});
    }
    const int differ = int(cases.size()) - o.same;
    const Json doc{{"build_type", BuildType()},
                   {"compiler", CompilerText()},
                   {"expected", tableName},
                   {"seconds", o.seconds},
                   {"cases", rows},
                   {"same", o.same},
                   {"differ", differ},
                   {"all_same", differ == 0}};
    std::printf("%s\n", doc.dump().c_str());
}

bool LoadTable(const ValidateOptions& o, DigestTable* table, std::string* name, std::string* error)
{
    std::string text = BuiltInDigestTable;
    *name = std::string("built-in table (") + BuiltInDigestTableSource + ")";
    if (!o.expected.empty()) {
        std::ifstream in(o.expected, std::ios::binary);
        if (!in) {
            *error = "cannot read \"" + o.expected + "\": " + std::strerror(errno);
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        *name = o.expected;
    }
    if (!ParseDigestTable(text, table, error)) {
        *error = *name + ", " + *error;
        return false;
    }
    return true;
}

// The indices of the cases named (every case when none is), in the table's
// order; false with the unknown name in *error.
bool SelectCases(const std::vector<std::string>& names, std::vector<size_t>* which, std::string* error)
{
    const std::vector<ValidateCase>& all = ValidateCases();
    for (const std::string& name : names) {
        bool known = false;
        for (const ValidateCase& c : all) known = known || c.Name == name;
        if (!known) {
            *error = "no case is named \"" + name + "\" (--list shows them)";
            return false;
        }
    }
    for (size_t i = 0; i < all.size(); i++)
        if (names.empty() || std::find(names.begin(), names.end(), all[i].Name) != names.end()) which->push_back(i);
    return true;
}

int RunValidate(const ValidateOptions& o)
{
    std::vector<size_t> which;
    std::string error;
    if (!SelectCases(o.cases, &which, &error)) return CommandError("validate", error, ExitUsage);
    std::vector<ValidateCase> cases;
    for (size_t i : which) cases.push_back(ValidateCases()[i]);
    if (o.list) {
        for (const ValidateCase& c : cases)
            std::printf("%-40s %6d frames  %s\n", c.Name.c_str(), c.Frames, c.Description.c_str());
        return ExitOk;
    }
    DigestTable table;
    std::string tableName;
    if (!LoadTable(o, &table, &tableName, &error)) return CommandError("validate", error, ExitUsage);

    const auto start = std::chrono::steady_clock::now();
    std::vector<CaseDigests> digests;
    ProgressLine progress;
    size_t done = 0;
    const bool ran = RunValidateCases(
        which, &digests,
        [&](size_t i) {
            progress.Show("case " + std::to_string(++done) + " of " + std::to_string(cases.size()) + ": " +
                              ValidateCases()[i].Name,
                          true);
        },
        &error);
    progress.Clear();
    if (!ran) return CommandError("validate", error);
    Outcome outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (size_t i = 0; i < cases.size(); i++) {
        outcome.verdicts.push_back(Compare(cases[i], digests[i], table));
        if (outcome.verdicts.back().kind == Verdict::Same) outcome.same++;
    }

    if (o.json) PrintJson(cases, digests, outcome, table, tableName);
    else PrintText(cases, outcome, table, tableName);
    if (!o.writeExpected.empty()) {
        // The cases run replace their lines; the others keep theirs.
        for (size_t i = 0; i < cases.size(); i++)
            table[cases[i].Name] = ExpectedDigests{cases[i].Frames, cases[i].Every, digests[i]};
        const std::string text = FormatDigestTable(ValidateCases(), table);
        if (!WriteWholeFile(o.writeExpected, text.data(), text.size(), &error)) return CommandError("validate", error);
        std::fprintf(stderr, "pelvaro-cli validate: wrote the table to %s (%zu cases run, %d of them changed)\n",
                     o.writeExpected.c_str(), cases.size(), int(cases.size()) - outcome.same);
        return ExitOk;
    }
    return outcome.same == int(cases.size()) ? ExitOk : ExitFailed;
}

void AddValidateCommand(CLI::App& app, int* exitStatus)
{
    auto options = std::make_shared<ValidateOptions>();
    CLI::App* cmd = app.add_subcommand(
        "validate", "Prove that this build computes the same bits as the build that wrote the expected digests");
    cmd->footer(
        "Runs a fixed list of scenes through the application model, as bench --no-draw runs them (every\n"
        "layout in every shading, Rotate on and off, every solid at 1000 Objects, object and lightmap\n"
        "colours, a Load Model scene of a mesh made in code), hashes the whole face buffer after every\n"
        "frame, and hashes the traces and meshes of .3ds files made in code. Each case's digests are\n"
        "compared with the table built into the program (validate/digests.txt).\n"
        "Exit status: 0 every case has the same bits, 1 a case differs (or a file could not be\n"
        "written), 2 usage error. With --write-expected the status is 0 once the table is written,\n"
        "whatever differed: the rows say which cases changed.\n"
        "No OpenGL is needed.");
    cmd->add_flag("--json", options->json, "Print one JSON object on stdout instead of the table");
    cmd->add_option("--expected", options->expected, "Compare with this table instead of the built-in one")
        ->check(CLI::ExistingFile);
    cmd->add_option("--write-expected", options->writeExpected,
                    "Write this build's digests as a new table to FILE (the rows still show "
                    "what changed)");
    cmd->add_option("--case", options->cases,
                    "Run only this case (repeatable; --list names them). With --write-expected the other cases "
                    "keep their lines of the table compared with");
    cmd->add_flag("--list", options->list, "List the cases and what each holds, run nothing");
    cmd->callback([options, exitStatus] { *exitStatus = RunValidate(*options); });
}

const CommandRegistration Registered{"validate", AddValidateCommand};

}   // namespace
