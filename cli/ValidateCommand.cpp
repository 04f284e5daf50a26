// pelvaro-cli validate: proves that this build computes the same bits as the
// build that wrote the table of expected digests. The cases run and are judged
// in ValidateCheck; this prints a row per case, as text or JSON.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "cli/ProgressLine.h"
#include "validate/ValidateCheck.h"
#include "results/CheckedOutput.h"
#include "measure/Machine.h"

namespace {

// Runs the chosen validation cases, compares their digests with a table of expected ones and
// reports each case as a text row or a JSON object. RunValidate drives it: select the cases, load
// the table, run and judge, print, then write a new table if asked. ValidateCheck carries the
// outcome, with its cases, matches and digests read by the same index. The printers need the table
// as it was loaded, so recording new digests has to come after them.
struct ValidateOptions {
    std::string expected;             // a table file to compare with; empty: the built-in table
    std::string writeExpected;        // write the computed table here
    std::vector<std::string> cases;   // run only these; empty: every case
    bool json = false;
    bool list = false;
};

// Names the stretch in which the first difference lies. From 11 to 20 gives "frames 11-20"; equal
// ends, say 20 and 20, give "frame 20".
std::string FirstFrames(const CaseMatch& v)
{
    return v.firstFrom == v.firstTo ? "frame " + std::to_string(v.firstFrom)
                                    : "frames " + std::to_string(v.firstFrom) + "-" + std::to_string(v.firstTo);
}

// The wording for the text table's result column. It needs the table itself only for OtherPlan,
// where the row's own frame count and interval explain why the digests were not comparable.
std::string MatchText(const ValidateCase& c, const CaseMatch& v, const DigestTable& table)
{
    switch (v.kind) {
    case CaseMatch::Same: return "same bits";
    case CaseMatch::Differs:
        if (v.runOnly) return "DIFFERS: the run's digest (every checkpoint the same)";
        // The part in brackets appears only when frames precede the difference: firstFrom 21 adds
        // "(frames 1-20 same)", firstFrom 1 adds nothing.
        return "DIFFERS: first in " + FirstFrames(v) +
               (v.firstFrom > 1 ? " (frames 1-" + std::to_string(v.firstFrom - 1) + " same)" : "");
    case CaseMatch::OtherPlan: {
        // OtherPlan relies on the table having a row of this name; at() does not tolerate an
        // absent one.
        const ExpectedDigests& row = table.at(c.Name);
        return "DIFFERS: the table has " + std::to_string(row.Frames) + " frames, checked every " +
               std::to_string(row.Every);
    }
    case CaseMatch::Missing: break;
    }
    return "DIFFERS: not in the table";
}

// Fixed keys for the JSON "result" field. Scripts may match on them, so keep them stable even when
// the wording in MatchText changes.
const char* MatchKey(const CaseMatch& v)
{
    switch (v.kind) {
    case CaseMatch::Same: return "same";
    case CaseMatch::Differs: return "differs";
    case CaseMatch::OtherPlan: return "other_plan";
    case CaseMatch::Missing: break;
    }
    return "missing";
}

void PrintText(const ValidateCheck& check, double seconds, const DigestTable& table, const std::string& tableName)
{
    const std::vector<ValidateCase>& cases = check.cases;
    std::printf("build:     %s, %s\n", BuildType(), CompilerName().c_str());
    std::printf("expected:  %s\n", tableName.c_str());
    std::printf("%-40s %6s  %s\n", "case", "frames", "result");
    for (size_t i = 0; i < cases.size(); i++)
        std::printf("%-40s %6d  %s\n", cases[i].Name.c_str(), cases[i].Frames,
                    MatchText(cases[i], check.matches[i], table).c_str());
    // Whatever is not the same counts as differing, including cases missing from the table or
    // planned otherwise: 40 cases with 38 the same give 2.
    const int differ = int(cases.size()) - check.same;
    if (differ == 0) std::printf("all %zu cases: same bits (%.1f s)\n", cases.size(), seconds);
    else
        std::printf("%d of %zu cases DIFFER: this build does not compute what the table's build computed (%.1f s)\n",
                    differ, cases.size(), seconds);
}

void PrintJson(const ValidateCheck& check, double seconds, const DigestTable& table, const std::string& tableName)
{
    using Json = nlohmann::ordered_json;
    const std::vector<ValidateCase>& cases = check.cases;
    Json rows = Json::array();
    for (size_t i = 0; i < cases.size(); i++) {
        const CaseMatch& v = check.matches[i];
        // Looked up with find, since a case missing from the table has no row; its expected digest
        // then becomes null instead of failing the whole report.
        const auto row = table.find(cases[i].Name);
        rows.push_back(Json{
            {"name", cases[i].Name},
            {"description", cases[i].Description},
            {"frames", cases[i].Frames},
            {"every", cases[i].Every},
            {"result", MatchKey(v)},
            {"first_differing_frames",
             v.kind == CaseMatch::Differs ? Json::array({v.firstFrom, v.firstTo}) : Json(nullptr)},
            {"run_digest", DigestHex(check.digests[i].Run)},
            {"expected_run_digest", row == table.end() ? Json(nullptr) : Json(DigestHex(row->second.Digests.Run))}});
    }
    const int differ = int(cases.size()) - check.same;
    // ordered_json keeps the keys in the order written here, and dump() without an indent puts the
    // whole document on one line.
    const Json doc{{"build_type", BuildType()},
                   {"compiler", CompilerName()},
                   {"expected", tableName},
                   {"seconds", seconds},
                   {"cases", rows},
                   {"same", check.same},
                   {"differ", differ},
                   {"all_same", differ == 0}};
    std::printf("%s\n", doc.dump().c_str());
}

int RunValidate(const ValidateOptions& o)
{
    // Positions in ValidateCases(), not in the user's list; the listing and the progress line both
    // index that full list with them.
    std::vector<size_t> which;
    std::string unknown;
    if (!SelectValidateCases(o.cases, &which, &unknown))
        return CommandError("validate", "no case is named \"" + unknown + "\" (--list shows them)", ExitUsage);
    // Answered before the table is loaded, so listing works whatever --expected holds. It honours
    // --case, as the selection has already been made.
    if (o.list) {
        for (size_t i : which) {
            const ValidateCase& c = ValidateCases()[i];
            std::printf("%-40s %6d frames  %s\n", c.Name.c_str(), c.Frames, c.Description.c_str());
        }
        return ExitOk;
    }
    DigestTable table;
    std::string tableName, error;
    // Loaded before any case runs, so an unusable table ends the command at once, with the usage
    // status, and not after the whole run.
    if (!LoadDigestTable(o.expected, &table, &tableName, &error)) return CommandError("validate", error, ExitUsage);

    // A steady clock, so that setting the system time during the run cannot distort the seconds
    // reported.
    const auto start = std::chrono::steady_clock::now();
    ValidateCheck check;
    ProgressLine progress;
    size_t done = 0;
    const bool ran = CheckValidateCases(
        which, table,
        [&](size_t i) {
            // Counts up before showing, so the first case reads "case 1 of N". The number is the
            // place in this run, while i finds the name in the full list.
            progress.Show("case " + std::to_string(++done) + " of " + std::to_string(which.size()) + ": " +
                              ValidateCases()[i].Name,
                          true);
        },
        &check, &error);
    // Cleared before the outcome is looked at, so neither an error message nor the results land on
    // a leftover progress line.
    progress.Clear();
    if (!ran) return CommandError("validate", error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Printed before RecordDigests changes the table below; afterwards the expected digests shown
    // would be the ones just computed.
    if (o.json) PrintJson(check, seconds, table, tableName);
    else PrintText(check, seconds, table, tableName);
    if (!o.writeExpected.empty()) {
        RecordDigests(check, &table);   // the cases run replace their lines; the others keep theirs
        // Formatted from the full case list, not only the cases run, so a run limited by --case
        // still writes a table that covers the others.
        const std::string text = FormatDigestTable(ValidateCases(), table);
        if (!WriteWholeFile(o.writeExpected, text.data(), text.size(), &error)) return CommandError("validate", error);
        std::fprintf(stderr, "pelvaro-cli validate: wrote the table to %s (%zu cases run, %d of them changed)\n",
                     o.writeExpected.c_str(), check.cases.size(), int(check.cases.size()) - check.same);
        // Differences do not fail this path, because changed digests are the usual reason to write
        // a new table. Only a failed write does.
        return ExitOk;
    }
    // Success needs every case run to match; a single missing row or other plan is enough for
    // ExitFailed.
    return check.same == int(check.cases.size()) ? ExitOk : ExitFailed;
}

void AddValidateCommand(CLI::App& app, int* exitStatus)
{
    // The callback holds its own reference to the options, since it runs in main's parse call,
    // long after this function has returned.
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
    // ExistingFile is checked while parsing, so a wrong path is a parse error, which main turns
    // into status 2 before RunValidate starts.
    cmd->add_option("--expected", options->expected, "Compare with this table instead of the built-in one")
        ->check(CLI::ExistingFile);
    cmd->add_option("--write-expected", options->writeExpected,
                    "Write this build's digests as a new table to FILE (the rows still show "
                    "what changed)");
    cmd->add_option("--case", options->cases,
                    "Run only this case (repeatable; --list names them). With --write-expected the other cases "
                    "keep their lines of the table compared with");
    cmd->add_flag("--list", options->list, "List the cases and what each holds, run nothing");
    // The result travels through exitStatus, a variable of main's, which main returns after
    // checking that standard output arrived.
    cmd->callback([options, exitStatus] { *exitStatus = RunValidate(*options); });
}

// Constructed before main runs its loop over the registry. That registry is a map keyed by name,
// so commands are added in alphabetical order, whatever order the files are linked in.
const CommandRegistration Registered{"validate", AddValidateCommand};

}   // namespace
