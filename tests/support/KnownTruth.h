// KnownTruth: results of a suite made on a simulated machine whose state is
// known, so that a verdict's error rate and power can be counted.
//
// The machine runs at a factor of its true speed that changes with time and
// CPU: a whole-machine drift (a slow random process, its standard deviation
// and time scale given) and, per CPU, episodes of other load that slow
// everything on that CPU by 1.2-1.5x for 10-100 s, as measured on the shared
// hosts this project is developed on. Each run adds its own jitter, and a few
// runs are slowed 10-30 % at random, as on a desktop at rest. Scenes feel the
// machine's state to a degree of their own (memory-bound ones fully, L1-bound
// ones a third), so that the machine index is never exactly common.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/MachineDrift.h"
#include "stats/SplitMix.h"
#include "stats/Verdict.h"

struct MachineModel {
    double jitter = 0.015;          // per run, log standard deviation
    double slowRunShare = 0.05;     // runs slowed at random ...
    double slowLow = 1.10, slowHigh = 1.30;   // ... by this factor
    double drift = 0.0;             // whole-machine drift, log standard deviation
    double driftSeconds = 30.0;     // its time scale
    double episodesPerMinute = 0.0;   // per CPU
    double episodeLow = 1.2, episodeHigh = 1.5, episodeShortest = 10.0, episodeLongest = 100.0;

    static MachineModel Quiet() { return MachineModel{}; }
    static MachineModel Drifting()
    {
        MachineModel m;
        m.drift = 0.04;   // about +-8 % over tens of seconds
        m.episodesPerMinute = 0.25;
        return m;
    }
};

// A stretch of the machine's life, one factor per second and CPU.
class SimulatedMachine {
public:
    SimulatedMachine(const MachineModel& model, double seconds, int cpus, uint64_t seed)
        : model_(model), rng_(seed), cpus_(cpus), seconds_(size_t(seconds) + 2)
    {
        std::vector<double> drift(seconds_, 0.0);
        const double keep = std::exp(-1.0 / model.driftSeconds);
        double level = model.drift * Normal();
        for (double& d : drift) {
            d = level;
            level = keep * level + model.drift * std::sqrt(1.0 - keep * keep) * Normal();
        }
        factor_.assign(size_t(cpus) * seconds_, 0.0);
        for (int c = 0; c < cpus; c++) {
            std::vector<double> episode(seconds_, 0.0);
            const double perSecond = model.episodesPerMinute / 60.0;
            for (size_t t = 0; t < seconds_ && perSecond > 0.0; t++)
                if (Uniform() < perSecond) {
                    const double length = Between(model.episodeShortest, model.episodeLongest);
                    const double slow = std::log(Between(model.episodeLow, model.episodeHigh));
                    for (size_t u = t; u < seconds_ && double(u - t) < length; u++)
                        episode[u] = std::max(episode[u], slow);
                }
            for (size_t t = 0; t < seconds_; t++) factor_[size_t(c) * seconds_ + t] = drift[t] + episode[t];
        }
    }

    // The log factor at a time (seconds) on a CPU.
    double LogFactor(double time, int cpu) const
    {
        const size_t t = std::min(seconds_ - 1, size_t(std::max(0.0, time)));
        return factor_[size_t(cpu % cpus_) * seconds_ + t];
    }

    // One run's figure: the scene's true time moved by the machine, as far
    // as the scene feels it, and by the run's own noise.
    double Run(double trueMs, double sensitivity, double time, int cpu)
    {
        double log = std::log(trueMs) + sensitivity * LogFactor(time, cpu) + model_.jitter * Normal();
        if (Uniform() < model_.slowRunShare) log += std::log(Between(model_.slowLow, model_.slowHigh));
        return std::exp(log);
    }

    double Uniform() { return double(rng_.Next() >> 11) / double(uint64_t(1) << 53); }
    double Between(double a, double b) { return a + (b - a) * Uniform(); }
    double Normal()
    {
        const double u = std::max(Uniform(), 1e-300), v = Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
    SplitMix& Rng() { return rng_; }

private:
    MachineModel model_;
    SplitMix rng_;
    int cpus_;
    size_t seconds_;
    std::vector<double> factor_;
};

// A suite's runs: per scene, its runs with round and CPU, as a result file
// holds them.
struct SimulatedSuite {
    std::vector<std::vector<PlacedRun>> scenes;
    std::vector<double> Ms(size_t scene) const
    {
        std::vector<double> ms;
        for (const PlacedRun& r : scenes[scene]) ms.push_back(r.ms);
        return ms;
    }
};

struct SuiteShape {
    size_t scenes = 13;
    int rounds = 20;
    double runSeconds = 0.6;   // a 150 s suite at 13 scenes and 20 rounds
};

// The true frame time and sensitivity of scene i: a spread of speeds, every
// third scene L1-bound.
inline double TrueMs(size_t i) { return 2.0 + 3.0 * double(i % 5); }
inline double Sensitivity(size_t i) { return i % 3 == 2 ? 0.33 : 1.0; }

// A suite made from start (seconds) on, each scene's true time divided by
// speedup, in rounds of a random order, CPUs turning as the session turns them.
inline SimulatedSuite MakeSuite(SimulatedMachine& machine, const SuiteShape& shape, double start, double speedup)
{
    SimulatedSuite suite;
    suite.scenes.resize(shape.scenes);
    double time = start;
    std::vector<size_t> order(shape.scenes);
    for (int round = 1; round <= shape.rounds; round++) {
        for (size_t i = 0; i < order.size(); i++) order[i] = i;
        Shuffle(order, machine.Rng());
        for (size_t i : order) {
            const int cpu = int((size_t(round) + i) % 2);
            suite.scenes[i].push_back(
                PlacedRun{machine.Run(TrueMs(i) / speedup, Sensitivity(i), time, cpu), round, cpu});
            time += shape.runSeconds;
        }
    }
    return suite;
}

// Each scene of a new suite against an old one, unpaired, with each
// result's drift, as --compare and report make them.
inline std::vector<RatioSample> Unpaired(const SimulatedSuite& fresh, const SimulatedSuite& old)
{
    const double newDrift = DriftOf(fresh.scenes).sigma, oldDrift = DriftOf(old.scenes).sigma;
    std::vector<RatioSample> samples;
    for (size_t i = 0; i < fresh.scenes.size(); i++)
        samples.push_back(RatioSample{fresh.Ms(i), old.Ms(i), false, newDrift, oldDrift});
    return samples;
}

// Two builds taking turns: pairs of turns at the same moment on the same
// CPU (lockstep) or one run after the other (whole processes, in a random
// order per pair). The new build's true times divided by speedup.
inline std::vector<RatioSample> Paired(SimulatedMachine& machine, size_t scenes, int pairs, double turnSeconds,
                                       double start, double speedup, bool lockstep)
{
    std::vector<RatioSample> samples(scenes);
    for (RatioSample& s : samples) s.paired = true;
    double time = start;
    std::vector<size_t> order(scenes);
    for (int pair = 0; pair < pairs; pair++) {
        for (size_t i = 0; i < scenes; i++) order[i] = i;
        Shuffle(order, machine.Rng());
        for (size_t i : order) {
            const int cpu = 0;
            const bool newFirst = machine.Uniform() < 0.5;
            const double first = time, second = lockstep ? time : time + turnSeconds;
            samples[i].newMs.push_back(
                machine.Run(TrueMs(i) / speedup, Sensitivity(i), newFirst ? first : second, cpu));
            samples[i].oldMs.push_back(machine.Run(TrueMs(i), Sensitivity(i), newFirst ? second : first, cpu));
            time += 2.0 * turnSeconds;
        }
    }
    return samples;
}

// What a comparison's decisions came to against the truth.
struct Tally {
    int decisions = 0, falseVerdicts = 0, right = 0, same = 0;
    int families = 0, familiesWrong = 0;   // comparisons with at least one false verdict

    // truth: the true ratio new / old; margin the rule's.
    void Add(const std::vector<RatioEstimate>& estimates, double truth, double margin)
    {
        families++;
        bool wrong = false;
        for (const RatioEstimate& e : estimates) {
            decisions++;
            const bool isFalse = (e.verdict == Verdict::Faster && truth <= 1.0) ||
                                 (e.verdict == Verdict::Slower && truth >= 1.0) ||
                                 (e.verdict == Verdict::Same && std::fabs(std::log(truth)) > std::log1p(margin));
            falseVerdicts += isFalse;
            wrong = wrong || isFalse;
            right += (truth > 1.0 && e.verdict == Verdict::Faster) || (truth < 1.0 && e.verdict == Verdict::Slower) ||
                     (truth == 1.0 && e.verdict == Verdict::Same);
            same += e.verdict == Verdict::Same;
        }
        familiesWrong += wrong;
    }
    double FalseRate() const { return decisions > 0 ? double(falseVerdicts) / decisions : 0.0; }
    double Power() const { return decisions > 0 ? double(right) / decisions : 0.0; }
    double FamilyRate() const { return families > 0 ? double(familiesWrong) / families : 0.0; }
};

// Every scene and the score of samples judged together under one rule.
inline std::vector<RatioEstimate> JudgeAll(const std::vector<RatioSample>& samples, double margin)
{
    VerdictRule rule;
    rule.minimumEffect = margin;
    rule.decisions = samples.size() + 1;
    std::vector<RatioEstimate> out;
    for (const RatioSample& s : samples) out.push_back(EstimateRatio(s, rule));
    out.push_back(EstimateScore(samples, rule));
    return out;
}
