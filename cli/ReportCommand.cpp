// pelvaro-cli report: results of bench --json and suite --out side by side,
// as a Markdown table on standard output and in the files asked for.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "results/Report.h"

namespace {

// Filled by the CLI parser through the pointers registered in AddReportCommand and read by
// RunReport. An empty baseline leaves the choice to ResolveBaseline; an empty out means the table
// goes to standard output alone.
struct ReportOptions {
    std::vector<std::string> results;
    std::string baseline;
    std::vector<std::string> out;
    double minimumEffect = DefaultMinimumEffect;
};

// The steps run from cheap to lasting: resolve the baseline, read the results, write the files,
// then print. A result that cannot be read therefore stops the command before a file is touched,
// and a failed write stops it before the table appears, though files earlier in the --out list
// have been written by then.
int RunReport(const ReportOptions& o)
{
    std::string error;
    size_t baseline = 0;
    if (!ResolveBaseline(o.results, o.baseline, &baseline, &error)) return CommandError("report", error, ExitUsage);
    Report report;
    if (!ReadReport(o.results, baseline, o.minimumEffect, &report, &error)) return CommandError("report", error);
    for (const std::string& path : o.out)
        if (!WriteReportFile(path, report, &error)) return CommandError("report", error);
    std::fputs(ReportMarkdown(report).c_str(), stdout);
    return ExitOk;
}

void AddReportCommand(CLI::App& app, int* exitStatus)
{
    // Shared because this function returns before parsing starts, while the parser keeps pointers
    // to the fields. The copy captured by the callback keeps the struct alive as long as the
    // subcommand.
    auto options = std::make_shared<ReportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "report", "Put results of bench --json and suite --out side by side: a Markdown table, CSV and a bar chart");
    cmd->footer(
        "One row per scene (matched by name) and one column per result, named by its --label or else its file\n"
        "name. A cell holds the result's headline fps (its median run) with its slowest to fastest run in\n"
        "brackets, and the ratio to the baseline with the verdict bench --compare gives (unpaired), every\n"
        "ratio of the report judged together. A scene missing from a result shows a dash. The score row is\n"
        "the geometric mean over the scenes in every result (when there are two or more). Under the table,\n"
        "one line per result names its machine, GL renderer, build, version and date, and how far its\n"
        "machine moved while it ran.\n" +
        VerdictHelp() +
        "The table always goes to standard output; --out FILE (repeatable) also writes it as .md, the same\n"
        "figures as .csv (one row per scene and result), or a grouped bar chart as .png, .svg or .pdf (log\n"
        "scale, whiskers from the slowest to the fastest run, one colour per result).\n"
        "Exit status: 0; 1 when a file cannot be read or is not a result of bench or suite (nothing is written\n"
        "then), or a write fails; 2 for a usage error.");
    cmd->add_option("results", options->results, "Result files of bench --json or suite --out (schema 1 to " + std::to_string(ResultSchema) + ")")
        ->required();
    cmd->add_option("--baseline", options->baseline,
                    "The result the ratios are to: its place among the files (1-based) or its file name (default: the "
                    "first)");
    AddMinimumEffectOption(cmd, &options->minimumEffect);
    cmd->add_option("--out", options->out, "Also write the report to FILE: .md, .csv, .png, .svg or .pdf (repeatable)")
        ->check(CLI::Validator(
            [](std::string& path) {
                // CLI11 takes an empty string as acceptance and other text as the error. The check
                // runs during parsing, so a name such as report.txt is refused before a result
                // file is opened.
                return ReportFormatOf(path) != ReportFormat::Unknown
                           ? std::string()
                           : "a report's name must end in .md, .csv, .png, .svg or .pdf: " + path;
            },
            "FILE.md|.csv|.png|.svg|.pdf"));
    // Runs once parsing has succeeded. The status leaves through the pointer, so the caller's int
    // must outlive the parse.
    cmd->callback([options, exitStatus] { *exitStatus = RunReport(*options); });
}

const CommandRegistration Registered{"report", AddReportCommand};

}   // namespace
