// Options: shared option definitions; the values land in the measuring
// library's structures.
#include "cli/Options.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/Commands.h"
#include "results/Plot.h"
#include "results/Report.h"
#include "stats/MachineDrift.h"
#include "stats/Verdict.h"

namespace {

// Adds the options that several commands share to a CLI11 command, each bound to a field of the
// caller's structures. The parse writes through those pointers, so the structures must outlive it.
// Checks on a single value run as it is parsed, while rules between options are set with needs and
// excludes, with a parse-complete callback, or by CheckFailIfSlower once the command's callback
// runs. After the measuring, ExportAndJudge turns the outcome into a file and an exit status.
const CLI::Validator Rgb8Text(
    [](std::string& text) {
        // CLI11 takes an empty return as accepted and anything else as the error to show.
        return IsRgb8Text(text) ? std::string() : "expected R,G,B with each 0..255, got \"" + text + "\"";
    },
    "R,G,B");

// A figure for a help text: "3", "99", "2.5".
std::string Figure(double value)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros, so rounding in a share times 100
    // does not show: 5.000000000000004 prints as 5.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}   // namespace

void AddSceneOptions(CLI::App* command, SceneOptions* o)
{
    command->add_option("--layout", o->layout, "Objects in the scene, as the \"Object options\" group")
        ->check(CLI::IsMember({1000, 10, 1}))
        ->capture_default_str();
    command->add_option("--solid", o->solid, "Solid of every object")
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(SolidNames), std::end(SolidNames))))
        ->capture_default_str();
    command->add_option("--shading", o->shading, "Surface option")
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(ShadingNames), std::end(ShadingNames))))
        ->capture_default_str();
    command->add_flag("--rotate", o->rotate, "Turn the objects every frame (\"Rotate\")");
    command->add_flag("--no-move-camera", o->noMoveCamera, "Keep the camera still (\"Move camera\" off)");
    // The default depends on --layout, so the help spells out both values and none is captured
    // here.
    command
        ->add_option("--orbit", o->orbit,
                     "Camera distance from the axis, as the track bar (default: 200, or 100 with --layout 1)")
        ->check(CLI::Range(10, 500));
    command->add_option("--color", o->color, "Object colour, 8-bit R,G,B (default 255,255,255)")->check(Rgb8Text);
    command->add_option("--lightmap-color", o->lightmapColor, "Refill the lightmap with this 8-bit R,G,B colour")
        ->check(Rgb8Text);
    CLI::Option* model = command->add_option("--model", o->model,
                                             "Show this .3ds file instead of the solids (its trace is not printed)");
    // The dependency runs one way: --fit without --model is a usage error, but --model alone is
    // accepted.
    command
        ->add_flag("--fit", o->fit,
                   "Centre the model at the origin and scale it to 0.3 times the camera's distance, so that a "
                   "file of any units fills about three quarters of the picture")
        ->needs(model);
}

void AddDrawOption(CLI::App* command, DrawSubmission* submission)
{
    // The member check runs before the function, so only the four listed names reach
    // ParseDrawSubmission, whose outcome is not looked at here. A new way of drawing has to be
    // added both to this list and to that parser. Without --draw, *submission keeps the caller's
    // value.
    command
        ->add_option_function<std::string>(
            "--draw", [submission](const std::string& name) { ParseDrawSubmission(name.c_str(), submission); },
            "Hand the faces to OpenGL per-face (the window's Draw, default), batched (one glBegin/glEnd), as "
            "arrays (one glDrawArrays) or front-to-back (nearest first, depth-tested); same picture")
        ->check(CLI::IsMember({"per-face", "batched", "arrays", "front-to-back"}));
}

// The command line speaks in per cent and the program in shares: --min-effect 2.5 stores 0.025.
// The default is written at once, so *share is valid even when the option is not given, and
// whatever the caller had put there is lost.
void AddMinimumEffectOption(CLI::App* command, double* share)
{
    *share = DefaultMinimumEffect;
    command
        ->add_option_function<double>(
            "--min-effect", [share](double percent) { *share = percent / 100.0; },
            "The smallest change in per cent that a verdict calls faster or slower; smaller ones are \"same\" "
            "(default " + Figure(100.0 * DefaultMinimumEffect) + ")")
        ->check(CLI::Range(0.1, 100.0));
}

void AddSeedOption(CLI::App* command, uint64_t* seed)
{
    // The range starts at 1, which leaves 0 free to mean that no seed was given; the caller must
    // have set *seed to 0 beforehand, as nothing here does.
    command->add_option("--seed", *seed, "Seed of the rounds' order (printed and stored; replays a session)")
        ->check(CLI::Range(uint64_t(1), uint64_t(UINT64_MAX)));
}

// The pointers to --plot, --compare and --baseline are kept in *o so that later code can count
// their uses or add exclusions. The words in help are copied into the descriptions now, so help
// itself need not outlive the call.
void AddResultOptions(CLI::App* command, ResultOptions* o, std::string* baseline, const ResultHelp& help)
{
    command->add_option("--label", o->label, "A short name for this result, stored in it (for report)");
    command->add_option("--export-markdown", o->exportMarkdown,
                        std::string("Write ") + help.fpsOf + " fps as report's Markdown table of this one result");
    o->plotOption = command->add_option("--plot", o->plot, std::string("Write ") + help.plot + " as a plot (.png, .svg or .pdf)")
                        ->check(PlotFileName());
    o->compareOption = command->add_option("--compare", o->compare, std::string("Compare with a result of ") + help.compare);
    // CLI11 makes an exclusion mutual, so --compare and --baseline are refused together in either
    // order. --compare has to be added first, because its pointer is used here.
    o->baselineOption = command
                            ->add_option("--baseline", *baseline,
                                         "Compare with another pelvaro-cli, the two taking turns in pairs on one CPU")
                            ->excludes(o->compareOption);
    AddMinimumEffectOption(command, &o->minimumEffect);
    command
        ->add_option("--fail-if-slower", o->failIfSlower,
                     std::string("With --compare or --baseline: exit 3 when ") + help.slower +
                         " judged slower by more than PCT per cent")
        ->check(CLI::Range(0.0, 100.0));
}

void CheckFailIfSlower(const ResultOptions& o)
{
    // Zero is a real limit, meaning any slowdown judged as such, so only a negative value stands
    // for not asked. The two option pointers are null until AddResultOptions has run, and their
    // counts mean something only after the parse.
    if (o.failIfSlower >= 0.0 && o.compareOption->count() == 0 && o.baselineOption->count() == 0)
        throw CLI::ValidationError("--fail-if-slower", "needs --compare or --baseline");
}

// Only what the session needs is copied. The --fail-if-slower limit stays behind for
// ExportAndJudge, and the baseline was already written to the caller's string by the parse.
void ApplyResultOptions(const ResultOptions& o, BenchmarkOptions* b)
{
    b->label = o.label;
    b->compare = o.compare;
    b->minimumEffect = o.minimumEffect;
}

int ExportAndJudge(const char* command, const ResultOptions& o, const BenchmarkOptions& b, const BenchmarkOutcome& out)
{
    std::string error;
    // A failed export returns before the verdict is looked at, so status 1 takes precedence over
    // 3. The result document is built only when an export was asked for.
    if (!o.exportMarkdown.empty() && !ExportMarkdown(o.exportMarkdown, ResultDocument(b, out), &error))
        return CommandError(command, error);
    // The limit goes on in per cent as typed, unlike minimumEffect, which is a share.
    if (o.failIfSlower >= 0.0 && SlowerThan(out.comparison, o.failIfSlower)) return ExitSlower;
    return ExitOk;
}

std::string VerdictHelp()
{
    // The figures come from the constants, so the help follows when they change. With a confidence
    // of 0.95 the text would say 95 % here and 5 %/decisions below.
    const std::string confidence = Figure(100.0 * VerdictConfidence), margin = Figure(100.0 * DefaultMinimumEffect);
    return "Verdicts judge the ratio of frame rates, new over old, from every run (Hodges-Lehmann), with an\n"
           "interval from the runs' ranks. Against a result file (unpaired) each result's machine drift is in\n"
           "the interval: how far the machine moved while it was made, from the rounds' common factor over\n"
           "the scenes (with one scene, the runs' own spread). Against a baseline (paired) the builds take\n"
           "turns at the same moments and the signed-rank interval of the pairs' ratios is used. The scenes\n"
           "and the score are judged together at " + confidence + " % (each interval at 100 - " +
           Figure(100.0 * (1.0 - VerdictConfidence)) + " %/decisions).\n"
           "\"faster\"/\"slower\": the interval lies beyond 1 and the ratio beyond the margin (--min-effect,\n"
           "default " + margin + " %); \"same within " + margin + " %\": the whole interval lies within the margin;\n"
           "\"undecided\" otherwise, with the range of changes the interval still allows.\n";
}

std::string MachineHelp()
{
    return "The line \"machine:\" says how far the machine itself moved while the runs were made: the\n"
           "rounds' common factor over the scenes, per round and CPU, as +-X % holding " +
           Figure(100.0 * DriftShare) + " % of its states\n"
           "(with one scene, the runs' own spread); and in how many runs the machine probe, a short walk\n"
           "through memory on the run's CPU just before it, stood more than " +
           Figure(100.0 * ProbeDisturbedShare) + " % above its calmest figure (its 10th percentile): a sign\n"
           "that other work shared the memory system or the CPU, not a measure of how much it slowed the runs.\n";
}

void AddContextOptions(CLI::App* command, ContextOptions* o)
{
    command
        ->add_option("--egl-platform", o->platform,
                     "Make the headless context only on this EGL platform (default: the first that works of "
                     "surfaceless, each device with hardware before software, default)")
        ->check(CLI::IsMember({"surfaceless", "device", "default"}));
    command
        ->add_option("--egl-device", o->device,
                     "Use this EGL device, numbered as eglQueryDevicesEXT lists them (implies --egl-platform "
                     "device)")
        ->check(CLI::Range(0, 1000));
    // This runs after all of the command's options are parsed and before its callback, so the
    // order of the two options does not matter. --egl-device 1 alone sets the platform to device;
    // with --egl-platform surfaceless it is a usage error. A command holds one such callback, so
    // setting another on it would replace this check.
    command->parse_complete_callback([o] {
        if (o->device < 0) return;
        if (o->platform.empty()) o->platform = "device";
        if (o->platform != "device")
            throw CLI::ValidationError("--egl-device", "picks a device of the device platform, not of " + o->platform);
    });
}

void AddMeasureOptions(CLI::App* command, MeasureOptions* m)
{
    CLI::Option* frames = command->add_option("--frames", m->frames, "Frames to measure in each run")
                              ->check(CLI::Range(1, 100000000))
                              ->capture_default_str();
    command->add_option("--seconds", m->seconds, "Measure each run for this many seconds instead of a frame count")
        ->check(CLI::Range(0.001, 1000000.0))
        ->excludes(frames);
    command->add_option("--warmup", m->warmup, "Frames run before each run's measurement starts")
        ->check(CLI::Range(0, 100000000))
        ->capture_default_str();
    CLI::Option* noDraw =
        command->add_flag("--no-draw", m->noDraw, "Skip the OpenGL drawing: the engine's pipeline alone, no GL needed");
    AddDrawOption(command, &m->submission);
    // AddDrawOption returns nothing, so the option is looked up by name. The lookup throws if
    // --draw has not been added yet, which fixes the order of these lines.
    command->get_option("--draw")->excludes(noDraw);
    command
        ->add_option_function<std::string>(
            "--complete", [m](const std::string& name) { ParseFrameCompletion(name, &m->completion); },
            "End each frame with glFinish (finish, default) or glFlush (flush: the fill overlaps the next frame)")
        ->check(CLI::IsMember({"finish", "flush"}))
        ->excludes(noDraw);
}

const CLI::Validator& PlotFileName()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid for every command that uses it.
    static const CLI::Validator check(
        [](std::string& path) {
            return PlotFormatOf(path) != PlotFormat::Unknown
                       ? std::string()
                       : "the plot's name must end in .png, .svg or .pdf: " + path;
        },
        "FILE.png|.svg|.pdf");
    return check;
}
