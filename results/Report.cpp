// Report: the table model, its Markdown and CSV, and the chart's figures.
#include "results/Report.h"

#include "results/CheckedOutput.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>

namespace {

// The format must hold exactly one conversion for a double. The result is cut at 63 characters.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string NameOf(const ResultFile& file, const std::string& path)
{
    // The label wins; otherwise the file's name without its directories. Two files of the same
    // name in different directories then share a name, and the path in the CSV and in the Markdown
    // list tells them apart.
    if (!file.label.empty()) return file.label;
    return std::filesystem::path(path).filename().string();
}

// A scene's runs in result k against the baseline's, each side with its drift.
RatioSample SampleOf(const Report& r, size_t k, const std::string& name)
{
    // Neither lookup is tested, so the scene has to be in both result k and the baseline. ReportOf
    // asks only for judged cells and ScoreRow only for scenes that every result has. Result k
    // comes first and the baseline second, in the runs and in the drifts alike.
    return RatioSample{FindScene(r.results[k].file, name)->runMs, FindScene(r.results[r.baseline].file, name)->runMs,
                       false, r.results[k].drift.sigma, r.results[r.baseline].drift.sigma};
}

// The score's cells: each result's geometric means over the scenes in every
// result, its ratio over the same scenes as a comparison's score.
ReportRow ScoreRow(const Report& r, const std::vector<size_t>& common, const VerdictRule& rule)
{
    ReportRow score;
    score.name = "score";
    for (size_t k = 0; k < r.results.size(); k++) {
        std::vector<double> fps, slowest, fastest;
        std::vector<RatioSample> samples;
        ReportCell cell;
        // Going over the common scenes alone makes the results' scores comparable: a scene that
        // one result lacks would shift the mean of the others.
        for (size_t s : common) {
            const ReportCell& c = r.scenes[s].cells[k];
            fps.push_back(c.fps);
            slowest.push_back(c.slowest);
            fastest.push_back(c.fastest);
            cell.runs += c.runs;
            samples.push_back(SampleOf(r, k, r.scenes[s].name));
        }
        cell.present = true;
        // The outer figures are the means of each scene's slowest and fastest run, so they need
        // not belong to any one pass through the suite. cell.runs is the sum over the scenes.
        cell.fps = ScoreOfFps(fps);
        cell.slowest = ScoreOfFps(slowest);
        cell.fastest = ScoreOfFps(fastest);
        // The baseline's own column gets no ratio. The samples collected for it are then left
        // unused.
        cell.judged = k != r.baseline;
        if (cell.judged) cell.estimate = EstimateScore(samples, rule);
        score.cells.push_back(cell);
    }
    return score;
}

// '|' would end a Markdown cell.
std::string MarkdownText(const std::string& text)
{
    // So a|b becomes a\|b. Other Markdown marks pass through unchanged.
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

std::string MarkdownCell(const ReportCell& c)
{
    if (!c.present) return "—";
    // Gives a cell such as 123.4 (120.0–125.0), followed for a judged cell by the ratio with three
    // decimals and the verdict.
    std::string text = Format("%.1f", c.fps) + " (" + Format("%.1f", c.slowest) + "–" + Format("%.1f", c.fastest) + ")";
    if (c.judged) text += " ×" + Format("%.3f", c.estimate.ratio) + " " + VerdictLine(c.estimate);
    return text;
}

// The name goes in as it is, because the score's row passes bold marks. A scene's name has to come
// through MarkdownText first.
std::string MarkdownRow(const std::string& name, const ReportRow& row)
{
    std::string line = "| " + name + " |";
    for (const ReportCell& c : row.cells) line += " " + MarkdownCell(c) + " |";
    return line + "\n";
}

// "suite; Intel Xeon ..., 2 cores; llvmpipe ..., OpenGL 4.5 ...; RelWithDebInfo; pelvaro 1d2cc03; date",
// leaving out what the file does not say.
std::string MachineText(const ResultFile& f)
{
    const ResultMachine& m = f.machine;
    std::vector<std::string> parts{f.command};
    // The comma stands only between two known halves: a model alone, "2 cores" alone, or both
    // joined. The OpenGL part below works the same way.
    if (!m.cpuModel.empty() || m.cores > 0)
        parts.push_back(m.cpuModel +
                        (m.cores > 0 ? (m.cpuModel.empty() ? "" : ", ") + std::to_string(m.cores) + " cores" : ""));
    if (!m.glRenderer.empty() || !m.glVersion.empty())
        parts.push_back(m.glRenderer +
                        (m.glVersion.empty() ? "" : (m.glRenderer.empty() ? "OpenGL " : ", OpenGL ") + m.glVersion));
    // Comparing addresses, not texts, picks out the version field, so only that one gets the
    // program's name in front, even if another field holds the same text.
    for (const std::string* text : {&m.buildType, &f.version, &f.date})
        if (!text->empty()) parts.push_back(text == &f.version ? "pelvaro " + *text : *text);
    std::string line;
    // The separator depends on the line so far, so an empty command at the front leaves no stray
    // semicolon.
    for (const std::string& part : parts) line += (line.empty() ? "" : "; ") + part;
    return line;
}

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text)
{
    // Plain fields stay unquoted. Otherwise the field is wrapped in quotes and each quote inside
    // is doubled: a"b becomes "a""b".
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CsvRow(const Report& r, const ReportRow& row)
{
    std::string text;
    // One line per result, so a scene takes as many lines as there are results. Cells are in the
    // order of r.results, which is why k serves for both. Each branch below has to keep the twelve
    // fields of ReportCsv's header.
    for (size_t k = 0; k < row.cells.size(); k++) {
        const ReportCell& c = row.cells[k];
        const ReportResult& result = r.results[k];
        text += CsvField(row.name) + "," + CsvField(result.name) + "," + CsvField(result.path) + ",";
        // The four commas of the other branch stand for fps, slowest, fastest and runs left empty.
        if (c.present)
            text += Format("%.3f", c.fps) + "," + Format("%.3f", c.slowest) + "," + Format("%.3f", c.fastest) + "," +
                    std::to_string(c.runs) + ",";
        else text += ",,,,";
        // An unbounded estimate leaves ratio_low and ratio_high empty but keeps their commas.
        // Without a judgement the verdict says why: missing comes before baseline, so a baseline
        // lacking the scene reads as missing. It stays empty when only the baseline lacks the
        // scene.
        if (c.judged)
            text += Format("%.4f", c.estimate.ratio) + "," +
                    (c.estimate.bounded ? Format("%.4f", c.estimate.low) + "," + Format("%.4f", c.estimate.high)
                                        : std::string(",")) +
                    "," + Format("%.4f", c.estimate.p) + "," + VerdictWord(c.estimate.verdict);
        else text += std::string(",,,,") + (!c.present ? "missing" : k == r.baseline ? "baseline" : "");
        text += "\n";
    }
    return text;
}

}   // namespace

bool ResolveBaseline(const std::vector<std::string>& paths, const std::string& baseline, size_t* index,
                     std::string* error)
{
    *index = 0;
    // Nothing asked for means the first result, whose index is already set.
    if (baseline.empty()) return true;
    // A text of digits alone is always taken as a position, never as a file's name; a file called
    // 2 can still be given as ./2.
    if (baseline.find_first_not_of("0123456789") == std::string::npos) {
        // Nine digits fit an unsigned long, so stoul cannot throw. Longer numbers become 0, which
        // the range check refuses just like a typed 0. Positions count from 1: "2" gives index 1.
        const unsigned long n = baseline.size() <= 9 ? std::stoul(baseline) : 0;
        if (n >= 1 && n <= paths.size()) {
            *index = n - 1;
            return true;
        }
        *error = "--baseline " + baseline + ": there are " + std::to_string(paths.size()) + " results (1 to " +
                 std::to_string(paths.size()) + ")";
        return false;
    }
    // The same text matches at once; equivalent also finds another spelling of the same file. Its
    // error_code form returns false for a path that does not exist instead of throwing. The first
    // match wins.
    for (size_t i = 0; i < paths.size(); i++) {
        std::error_code ignored;
        if (paths[i] == baseline || std::filesystem::equivalent(paths[i], baseline, ignored)) {
            *index = i;
            return true;
        }
    }
    *error = "--baseline " + baseline + ": not one of the result files given";
    return false;
}

bool ReadReport(const std::vector<std::string>& paths, size_t baseline, double minimumEffect, Report* report,
                std::string* error)
{
    std::vector<ReportResult> results;
    for (const std::string& path : paths) {
        ReportResult r;
        r.path = path;
        // The first file that cannot be read ends the reading, and *report is left as it was.
        if (!ReadResultFile(path, &r.file, error)) return false;
        r.name = NameOf(r.file, path);
        results.push_back(std::move(r));
    }
    *report = ReportOf(std::move(results), baseline, minimumEffect);
    return true;
}

// The order of the passes matters: drifts first, since the samples carry them; then all cells,
// which settle how many ratios are judged; then the rule; and only then the estimates and the
// score.
Report ReportOf(std::vector<ReportResult> results, size_t baseline, double minimumEffect)
{
    Report r;
    r.results = std::move(results);
    // An index out of range falls back to the first result.
    r.baseline = baseline < r.results.size() ? baseline : 0;
    for (ReportResult& result : r.results) result.drift = DriftOf(result.file);
    // The rows are the union of all results' scenes in the order first met: those of the first
    // result, then what later ones add. A name already known gets no second row.
    for (const ReportResult& result : r.results)
        for (const ComparedScene& s : result.file.scenes) {
            bool known = false;
            for (const ReportRow& row : r.scenes) known = known || row.name == s.name;
            if (!known) r.scenes.push_back(ReportRow{s.name, {}});
        }
    std::vector<size_t> common;
    size_t judged = 0;
    for (size_t i = 0; i < r.scenes.size(); i++) {
        ReportRow& row = r.scenes[i];
        // Null when the baseline lacks the scene; the row then shows its figures but none of them
        // is judged.
        const ComparedScene* base = FindScene(r.results[r.baseline].file, row.name);
        bool everywhere = true;
        for (size_t k = 0; k < r.results.size(); k++) {
            ReportCell cell;
            const ComparedScene* s = FindScene(r.results[k].file, row.name);
            if (s != nullptr) {
                cell.present = true;
                cell.fps = s->fps;
                cell.slowest = s->fpsSlowest;
                cell.fastest = s->fpsFastest;
                cell.runs = int(s->runMs.size());
                cell.judged = k != r.baseline && base != nullptr;
                judged += cell.judged;
            }
            everywhere = everywhere && cell.present;
            // Added for a missing scene too, so that each row has one cell per result and k means
            // the same result everywhere.
            row.cells.push_back(cell);
        }
        if (everywhere) common.push_back(i);
    }
    r.scoreScenes = common.size();
    // A score needs at least two scenes that every result has.
    r.hasScore = common.size() >= 2;
    // Every ratio of the report is judged together: the scenes' and the scores'.
    r.rule.minimumEffect = minimumEffect;
    // Each result but the baseline adds one score ratio. Three results sharing four scenes make 8
    // + 2 = 10 decisions. hasScore implies at least one result, so the subtraction cannot wrap.
    r.rule.decisions = judged + (r.hasScore ? r.results.size() - 1 : 0);
    // A pass of its own, because each estimate depends on the final number of decisions, known
    // only after all cells are filled.
    for (ReportRow& row : r.scenes)
        for (size_t k = 0; k < row.cells.size(); k++)
            if (row.cells[k].judged) row.cells[k].estimate = EstimateRatio(SampleOf(r, k, row.name), r.rule);
    if (r.hasScore) r.score = ScoreRow(r, common, r.rule);
    return r;
}

std::string ReportMarkdown(const Report& r)
{
    // With one result there is nothing to compare, so the baseline mark and the explanation of the
    // ratios are left out.
    const bool several = r.results.size() > 1;
    std::string text = "| scene |";
    for (size_t k = 0; k < r.results.size(); k++)
        text += " " + MarkdownText(r.results[k].name) + (several && k == r.baseline ? " (baseline)" : "") + " |";
    text += "\n|:--|";
    // The scenes' column is aligned left and the results' figures right.
    for (size_t k = 0; k < r.results.size(); k++) text += "--:|";
    text += "\n";
    for (const ReportRow& row : r.scenes) text += MarkdownRow(MarkdownText(row.name), row);
    if (r.hasScore) text += MarkdownRow("**score**", r.score);
    text +=
        "\nfps: each result's headline figure, the fps of its median run, and in brackets its slowest to its "
        "fastest run.";
    if (several)
        text += " ×: the ratio to " + MarkdownText(r.results[r.baseline].name) +
                ", the baseline, judged as --compare judges two results (every run, unpaired, each result's "
                "machine drift in the interval; the " +
                std::to_string(r.rule.decisions) + " ratios together at " +
                Format("%.0f", 100.0 * VerdictConfidence) + " %; a change under " +
                Format("%.3g", 100.0 * r.rule.minimumEffect) + " % is \"same\"). —: the scene is missing from that result.";
    if (r.hasScore)
        text += " score: the geometric mean over the " + std::to_string(r.scoreScenes) + " scenes" +
                (several ? " in every result." : ".");
    text += "\n\n";
    // One line per result below the table, with the machine and its state. The path is left out
    // when there is none, as for the report made by ExportMarkdown.
    for (const ReportResult& result : r.results)
        text += "- **" + MarkdownText(result.name) + "**" +
                (result.path.empty() ? std::string() : " (" + MarkdownText(result.path) + ")") + ": " +
                MarkdownText(MachineText(result.file)) + "; " +
                MarkdownText(MachineStateText(result.drift, ProbesOf(result.file))) + "\n";
    return text;
}

std::string ReportCsv(const Report& r)
{
    std::string text =
        "scene,result,file,fps,fps_slowest_run,fps_fastest_run,runs,ratio,ratio_low,ratio_high,p,verdict\n";
    for (const ReportRow& row : r.scenes) text += CsvRow(r, row);
    // The score follows the scenes as ordinary lines with the scene name score.
    if (r.hasScore) text += CsvRow(r, r.score);
    return text;
}

ReportChart ReportChartOf(const Report& r)
{
    ReportChart chart;
    chart.title = "pelvaro-cli report: " + std::to_string(r.results.size()) + " results, " +
                  std::to_string(r.scenes.size()) + " scenes";
    // Without results there is no baseline entry to read, so the subtitle stays empty.
    if (!r.results.empty()) chart.subtitle = "baseline " + r.results[r.baseline].name + "; bars in the legend's order";
    for (const ReportResult& result : r.results) chart.results.push_back(result.name);
    // Only the scenes are charted, not the score. Each cell adds to all three lists, which gives
    // the tables the equal shape that FrameOf indexes by. A missing scene becomes 0, which FrameOf
    // turns into a bar of width 0.
    for (const ReportRow& row : r.scenes) {
        chart.scenes.push_back(row.name);
        std::vector<double> fps, slowest, fastest;
        for (const ReportCell& c : row.cells) {
            fps.push_back(c.present ? c.fps : 0.0);
            slowest.push_back(c.present ? c.slowest : 0.0);
            fastest.push_back(c.present ? c.fastest : 0.0);
        }
        chart.fps.push_back(fps);
        chart.slowest.push_back(slowest);
        chart.fastest.push_back(fastest);
    }
    return chart;
}

ReportFormat ReportFormatOf(const std::string& path)
{
    // The picture formats are asked for first, so an extension that PlotFormatOf knows also works
    // for a report.
    if (PlotFormatOf(path) != PlotFormat::Unknown) return ReportFormat::Chart;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return ReportFormat::Unknown;
    const char* ext = path.c_str() + dot + 1;
    if (strcasecmp(ext, "md") == 0) return ReportFormat::Markdown;
    if (strcasecmp(ext, "csv") == 0) return ReportFormat::Csv;
    return ReportFormat::Unknown;
}

bool WriteReportFile(const std::string& path, const Report& report, std::string* error)
{
    std::string text;
    switch (ReportFormatOf(path)) {
    // The chart returns from here, since WritePlotFile does its own drawing and writing. The two
    // text formats are built whole and share the write below.
    case ReportFormat::Chart: return WritePlotFile(path, ReportChartOf(report), error);
    case ReportFormat::Markdown: text = ReportMarkdown(report); break;
    case ReportFormat::Csv: text = ReportCsv(report); break;
    case ReportFormat::Unknown:
        *error = "cannot write \"" + path + "\": a report's name must end in .md, .csv, .png, .svg or .pdf";
        return false;
    }
    return WriteWholeFile(path, text.data(), text.size(), error);
}

bool ExportMarkdown(const std::string& path, const nlohmann::ordered_json& result, std::string* error)
{
    ReportResult r;
    // Dumping and parsing again turns the ordered JSON into the plain type and sends it through
    // the result reader, so the table rests on what that reader accepts.
    if (!ReadResultJson(nlohmann::json::parse(result.dump()), "the result", &r.file, error)) return false;
    // There is no path to take a name from, so the command stands in for a missing label.
    r.name = r.file.label.empty() ? r.file.command : r.file.label;
    // The only result is its own baseline, so no cell is judged and the minimum effect changes
    // nothing in the text.
    const std::string text = ReportMarkdown(ReportOf({r}, 0, DefaultMinimumEffect));
    return WriteWholeFile(path, text.data(), text.size(), error);
}
