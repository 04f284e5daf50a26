// Session: rounds of runs, spread over the CPUs, with or without a baseline.
#include "measure/Session.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "measure/ChildBuild.h"
#include "measure/Machine.h"
#include "measure/Probe.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds since start.
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class Runner {
public:
    Runner(const std::vector<SessionScene>& scenes, const SessionOptions& o, SessionProgress* progress,
           SessionResult* result)
        : scenes_(scenes), o_(o), progress_(progress), result_(result), cpus_(AllowedCpus()), self_(SelfPath()),
          pairs_(o.seed)
    {
        result_->own.assign(scenes.size(), {});
        result_->baseline.assign(scenes.size(), {});
        if (!o.pin) cpus_.clear();
        if (o.pin && o.onlyCpu >= 0) cpus_ = {o.onlyCpu};
    }

    void Plan(size_t planned) { planned_ = planned; }

    // One round over every scene, in the round's order: a run of this build,
    // or a pair of whole processes, on the round's CPU for the scene.
    bool Round(int round, std::string* error)
    {
        for (size_t i : RoundOrder(scenes_.size(), o_.seed, round)) {
            const int cpu = cpus_.empty() ? -1 : cpus_[(size_t(round) + i) % cpus_.size()];
            if (o_.baseline.empty()) {
                if (!RunHere(round, i, cpu, error)) return false;
                continue;
            }
            const bool baselineFirst = pairs_.BaselineFirst();
            for (int side = 0; side < 2; side++)
                if (!RunProcess(round, i, cpu, (side == 0) == baselineFirst, error)) return false;
        }
        result_->rounds = round;
        return true;
    }

    // Both builds as workers on one CPU, every scene set up in both, then
    // rounds of one pair of turns per scene; the pairs split over blocks, each
    // with a fresh pair of workers.
    bool Lockstep(int pairs, int blocks, std::string* error)
    {
        int cpu = cpus_.empty() ? -1 : cpus_.back();   // the last: the kernel's own work leans to CPU 0
        std::string why;
        if (ThreadPin trial; cpu >= 0 && !trial.Pin(cpu, &why)) {
            Note(why + "; the turns go on unpinned");
            cpu = -1;
        }
        blocks = std::clamp(blocks, 1, std::max(1, pairs));
        std::vector<int> frames;   // sized in the first block, the same in every block
        for (int block = 1, round = 0; block <= blocks; block++) {
            const int inBlock = pairs / blocks + (block <= pairs % blocks ? 1 : 0);
            if (!Block(block, inBlock, cpu, &round, &frames, error)) return false;
        }
        return true;
    }

    bool baselineCanPin = true;

private:
    // One block: a fresh pair of workers, every scene set up in both, then
    // its rounds of pairs, numbered on from *round.
    bool Block(int block, int rounds, int cpu, int* round, std::vector<int>* frames, std::string* error)
    {
        // The workers start while this thread is not pinned, since a child
        // keeps the CPUs of the thread that starts it: their GL driver's
        // threads keep every CPU, as bench's do, and only their engine's
        // thread is pinned. Then this thread is, to probe on the turns' CPU.
        WorkerProcess own, baseline;
        if (!own.Start(self_, o_.context, cpu, error) || !baseline.Start(o_.baseline, o_.context, cpu, error))
            return false;
        ThreadPin pin;
        std::string why;
        if (cpu >= 0) pin.Pin(cpu, &why);
        const bool sized = !frames->empty();
        frames->resize(scenes_.size());
        for (size_t i = 0; i < scenes_.size(); i++) {
            const SessionScene& s = scenes_[i];
            double ownMs = 0.0, baselineMs = 0.0;
            if (!own.SetUp(std::to_string(i), s.name, s.scene, s.measure, &ownMs, error) ||
                !baseline.SetUp(std::to_string(i), s.name, s.scene, s.measure, &baselineMs, error))
                return false;
            if (!sized) (*frames)[i] = o_.turnFrames > 0 ? o_.turnFrames : TurnFrames(0.5 * (ownMs + baselineMs));
        }
        for (int k = 0; k < rounds; k++) {
            const int r = ++*round;
            for (size_t i : RoundOrder(scenes_.size(), o_.seed, r)) {
                const double probeMs = ProbeMachineMs();   // one for the pair: both turns meet the same moment
                const bool baselineFirst = pairs_.BaselineFirst();
                for (int side = 0; side < 2; side++) {
                    const bool isBaseline = (side == 0) == baselineFirst;
                    const SessionScene& s = scenes_[i];
                    if (progress_ != nullptr) progress_->Run(r, done_++, planned_, s.name, isBaseline);
                    RunRecord run;
                    Start(&run, r, cpu);
                    if (!(isBaseline ? baseline : own).Turn(std::to_string(i), s.name, (*frames)[i], &run.figures, error))
                        return false;
                    run.figures.probeMs = probeMs;
                    run.figures.block = block;
                    (isBaseline ? result_->baseline : result_->own)[i].push_back(std::move(run));
                }
            }
            result_->rounds = r;
        }
        return own.Quit(error) && baseline.Quit(error);
    }

    // Frames of a turn of about TurnMs, both builds alike, from their warm-ups' frame time.
    static int TurnFrames(double msPerFrame)
    {
        constexpr int MostFrames = 1000000;
        if (!(msPerFrame > 0.0)) return 1;
        return int(std::clamp(std::lround(TurnMs / msPerFrame), 1L, long(MostFrames)));
    }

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
        run.figures.probeMs = ProbeMachineMs();
        if (!MeasureRun(s.scene, s.measure, &run, progress_, error)) return false;
        result_->own[i].push_back(std::move(run));
        return true;
    }

    bool RunProcess(int round, size_t i, int cpu, bool baseline, std::string* error)
    {
        const SessionScene& s = scenes_[i];
        if (progress_ != nullptr) progress_->Run(round, done_++, planned_, s.name, baseline);
        RunRecord run;
        const int asked = baseline && !baselineCanPin ? -1 : cpu;
        const double startSeconds = Since(start_);
        const std::string& path = baseline ? o_.baseline : self_;
        if (!RunBenchProcess(path, s.name, s.scene, s.measure, o_.context, asked, &run.figures, error)) return false;
        Start(&run, round, asked);   // the probe is the child's own, on its CPU
        run.figures.startSeconds = startSeconds;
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
    PairOrder pairs_;
    Clock::time_point start_ = Clock::now();
    size_t done_ = 0, planned_ = 0;
};

}   // namespace

const char* PairingName(Pairing pairing)
{
    switch (pairing) {
    case Pairing::Turns: return "turns";
    case Pairing::Processes: return "processes";
    case Pairing::None: break;
    }
    return nullptr;
}

std::vector<size_t> RoundOrder(size_t count, uint64_t seed, int round)
{
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; i++) order[i] = i;
    SplitMix rng(seed ^ (0x9e3779b97f4a7c15ULL * uint64_t(round)));
    Shuffle(order, rng);
    return order;
}

PairOrder::PairOrder(uint64_t seed) : rng_(seed ^ 0x7061697273ULL) {}   // a stream apart from the rounds' orders

bool PairOrder::BaselineFirst() { return (rng_.Next() >> 63) != 0; }

uint64_t NewSeed()
{
    std::random_device source;
    return (uint64_t(source()) << 32 | source()) % 1000000000ULL;   // short enough to type back
}

bool RunSession(const std::vector<SessionScene>& scenes, const SessionOptions& o, SessionProgress* progress,
                SessionResult* result, std::string* error)
{
    const Clock::time_point start = Clock::now();
    Runner runner(scenes, o, progress, result);
    ChildAbilities baseline;
    if (!o.baseline.empty()) {
        if (!InspectChildBuild(o.baseline, &baseline, error)) {
            *error = "--baseline " + *error;
            return false;
        }
        runner.baselineCanPin = baseline.canPin;
        result->pairing = baseline.worker ? Pairing::Turns : Pairing::Processes;
    }
    if (result->pairing == Pairing::Turns) {
        runner.Plan(2 * scenes.size() * size_t(o.rounds));
        if (!runner.Lockstep(o.rounds, o.blocks, error)) return false;
        result->seconds = Since(start);
        return true;
    }
    if (result->pairing == Pairing::Processes && !baseline.canPin)
        result->notes.push_back(
            "the baseline build cannot pin its engine's thread (no --pin-cpu): its runs are not pinned");
    const int rounds = result->pairing == Pairing::Processes && o.processRounds > 0 ? o.processRounds : o.rounds;
    const size_t perRound = scenes.size() * (o.baseline.empty() ? 1 : 2);
    runner.Plan(perRound * size_t(rounds));
    int round = 0;
    for (; round < rounds; round++)
        if (!runner.Round(round + 1, error)) return false;
    // This build alone: whole rounds while the next one, as long as the last, still ends in time.
    for (double last = Since(start) / double(std::max(1, round));
         o.baseline.empty() && round < o.maxRounds && Since(start) + last <= o.fillSeconds; round++) {
        const double roundStart = Since(start);
        runner.Plan(perRound * size_t(round + 1));
        if (!runner.Round(round + 1, error)) return false;
        last = Since(start) - roundStart;
    }
    result->seconds = Since(start);
    return true;
}
