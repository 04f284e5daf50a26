// Session: rounds of runs, spread over the CPUs, with or without a baseline.
#include "measure/Session.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "measure/Machine.h"
#include "measure/SplitMix.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// What a child process printed and how it ended.
struct ChildOutput {
    std::string out, err;
    int status = -1;   // exit status; -1 when it did not exit normally
};

// Runs path with args, reading its standard output and error to the end.
bool RunChild(const std::string& path, const std::vector<std::string>& args, ChildOutput* output, std::string* error)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (pipe(errPipe) != 0) {
        *error = std::strerror(errno);
        close(outPipe[0]), close(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]), close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]), close(errPipe[0]);
        *error = std::strerror(spawned);
        return false;
    }
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&output->out, &output->err};
    for (int open = 2; open > 0;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) sinks[i]->append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open--;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    output->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

// The first line of a child's standard error, for a message.
std::string FirstLineOf(const std::string& text)
{
    const std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "no message" : line;
}

std::string SelfPath()
{
    std::vector<char> path(4096);
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return n > 0 ? std::string(path.data(), size_t(n)) : std::string("/proc/self/exe");
}

// One run of a build as a process of its own: bench --json with the scene's
// options, pinned to cpu when the build can pin.
bool RunInProcess(const std::string& path, const SessionScene& s, const ContextOptions& context, int cpu,
                  RunRecord* run, std::string* error)
{
    std::vector<std::string> args{"bench", "--json"};
    for (const auto& list : {s.scene.Arguments(), s.measure.Arguments(), context.Arguments()})
        args.insert(args.end(), list.begin(), list.end());
    if (cpu >= 0) args.insert(args.end(), {"--pin-cpu", std::to_string(cpu)});
    ChildOutput output;
    std::string why;
    if (!RunChild(path, args, &output, &why)) {
        *error = "cannot run " + path + ": " + why;
        return false;
    }
    if (output.status != 0) {
        *error = path + " bench failed (exit status " + std::to_string(output.status) + ") on " + s.name + ": " +
                 FirstLineOf(output.err);
        return false;
    }
    run->frames.clear();
    if (!ReadBenchRun(output.out, &run->figures, &why)) {
        *error = path + " bench on " + s.name + ": " + why;
        return false;
    }
    return true;
}

// Seconds since start.
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class Runner {
public:
    Runner(const std::vector<SessionScene>& scenes, const SessionOptions& o, SessionProgress* progress,
           SessionResult* result)
        : scenes_(scenes), o_(o), progress_(progress), result_(result), cpus_(AllowedCpus()), self_(SelfPath())
    {
        result_->own.assign(scenes.size(), {});
        result_->baseline.assign(scenes.size(), {});
        roundSeconds_.assign(scenes.size(), 0.0);
        if (!o.pin) cpus_.clear();
        if (o.pin && o.onlyCpu >= 0) cpus_ = {o.onlyCpu};
    }

    void Plan(size_t planned) { planned_ = planned; }
    double LastRoundSeconds(size_t scene) const { return roundSeconds_[scene]; }

    // One round over the scenes listed, in the round's order.
    bool Round(int round, const std::vector<size_t>& which, std::string* error)
    {
        const std::vector<size_t> order = RoundOrder(which.size(), o_.seed, round);
        for (size_t k : order) {
            const size_t i = which[k];
            const Clock::time_point sceneStart = Clock::now();
            roundSeconds_[i] = 0.0;
            const int cpu = cpus_.empty() ? -1 : cpus_[(size_t(round) + i) % cpus_.size()];
            if (o_.baseline.empty()) {
                if (!RunHere(round, i, cpu, error)) return false;
            } else {
                // Which build goes first turns every other round, out of step
                // with the CPUs (which turn every round), so that over four
                // rounds each build goes first and second on each of two CPUs:
                // neither order nor CPU leans to one build.
                const bool baselineFirst = (size_t(round) + i) / 2 % 2 == 1;
                for (int side = 0; side < 2; side++)
                    if (!RunOther(round, i, cpu, (side == 0) == baselineFirst, error)) return false;
            }
            roundSeconds_[i] = Since(sceneStart);
        }
        result_->rounds = round;
        return true;
    }

    bool baselineCanPin = true;

private:
    void Start(RunRecord* run, int round, int cpu)
    {
        run->figures.round = round;
        run->figures.cpu = cpu;
        run->figures.startSeconds = Since(start_);
    }

    bool RunHere(int round, size_t i, int cpu, std::string* error)
    {
        const SessionScene& s = scenes_[i];
        if (progress_ != nullptr) progress_->Run(round, done_++, planned_, s.name, false);
        ThreadPin pin;
        std::string why;
        if (cpu >= 0 && !pin.Pin(cpu, &why)) {
            Note(why + "; the runs go on unpinned");
            cpus_.clear();
            cpu = -1;
        }
        RunRecord run;
        Start(&run, round, cpu);
        if (!MeasureRun(s.scene, s.measure, &run, progress_, error)) return false;
        result_->own[i].push_back(std::move(run));
        return true;
    }

    bool RunOther(int round, size_t i, int cpu, bool baseline, std::string* error)
    {
        const SessionScene& s = scenes_[i];
        if (progress_ != nullptr) progress_->Run(round, done_++, planned_, s.name, baseline);
        RunRecord run;
        const int asked = baseline && !baselineCanPin ? -1 : cpu;
        Start(&run, round, asked);
        if (!RunInProcess(baseline ? o_.baseline : self_, s, o_.context, asked, &run, error)) return false;
        (baseline ? result_->baseline : result_->own)[i].push_back(std::move(run));
        return true;
    }

    void Note(const std::string& text)
    {
        for (const std::string& n : result_->notes)
            if (n == text) return;
        result_->notes.push_back(text);
    }

    const std::vector<SessionScene>& scenes_;
    const SessionOptions& o_;
    SessionProgress* progress_;
    SessionResult* result_;
    std::vector<int> cpus_;
    std::string self_;
    Clock::time_point start_ = Clock::now();
    size_t done_ = 0, planned_ = 0;
    std::vector<double> roundSeconds_;   // per scene: its runs of the last round it was in
};

}   // namespace

std::vector<size_t> RoundOrder(size_t count, uint64_t seed, int round)
{
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; i++) order[i] = i;
    SplitMix rng(seed ^ (0x9e3779b97f4a7c15ULL * uint64_t(round)));
    Shuffle(order, rng);
    return order;
}

uint64_t NewSeed()
{
    std::random_device source;
    return (uint64_t(source()) << 32 | source()) % 1000000000ULL;   // short enough to type back
}

bool CheckBaseline(const std::string& path, bool* canPin, std::string* error)
{
    ChildOutput output;
    std::string why;
    if (!RunChild(path, {"bench", "--help"}, &output, &why)) {
        *error = "--baseline " + path + ": cannot run it: " + why;
        return false;
    }
    if (output.status != 0 || output.out.find("--json") == std::string::npos) {
        *error = "--baseline " + path + ": not a pelvaro-cli with bench --json (bench --help exited " +
                 std::to_string(output.status) + ")";
        return false;
    }
    *canPin = output.out.find("--pin-cpu") != std::string::npos;
    return true;
}

bool RunSession(const std::vector<SessionScene>& scenes, const SessionOptions& o, SessionProgress* progress,
                const NeedsRuns& needsRuns, SessionResult* result, std::string* error)
{
    const Clock::time_point start = Clock::now();
    Runner runner(scenes, o, progress, result);
    if (!o.baseline.empty()) {
        if (!CheckBaseline(o.baseline, &runner.baselineCanPin, error)) return false;
        if (!runner.baselineCanPin)
            result->notes.push_back(
                "the baseline build cannot pin its engine's thread (no --pin-cpu): its runs are "
                "not pinned");
    }
    const size_t perRound = scenes.size() * (o.baseline.empty() ? 1 : 2);
    runner.Plan(perRound * size_t(o.rounds));
    std::vector<size_t> all(scenes.size());
    for (size_t i = 0; i < all.size(); i++) all[i] = i;
    int round = 0;
    for (; round < o.rounds; round++)
        if (!runner.Round(round + 1, all, error)) return false;
    // Whole rounds while the next one, as long as the last, still ends in time.
    for (double last = Since(start) / double(std::max(1, round));
         round < o.maxRounds && Since(start) + last <= o.fillSeconds; round++) {
        const double roundStart = Since(start);
        runner.Plan(perRound * size_t(round + 1));
        if (!runner.Round(round + 1, all, error)) return false;
        last = Since(start) - roundStart;
    }
    const int planned = round;
    for (int extra = 0; extra < o.maxExtraRounds && o.budgetSeconds > 0.0 && needsRuns; extra++) {
        std::vector<size_t> which;
        for (size_t i = 0; i < scenes.size(); i++)
            if (needsRuns(i, result->own[i], result->baseline[i])) which.push_back(i);
        if (which.empty()) break;
        // A round of these scenes takes about as long as their last round did.
        double estimate = 0.0;
        for (size_t i : which) estimate += runner.LastRoundSeconds(i);
        if (Since(start) + estimate > o.budgetSeconds) break;
        runner.Plan(perRound * size_t(planned) + size_t(extra + 1) * which.size() * (o.baseline.empty() ? 1 : 2));
        if (!runner.Round(planned + extra + 1, which, error)) return false;
    }
    result->seconds = Since(start);
    return true;
}
