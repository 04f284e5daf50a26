// Verdicts: the rank distributions against closed forms and enumeration,
// the intervals' coverage, the machine drift, and the decision rule's error
// rate and power on results of a known truth, quiet and drifting.
//
// PELVARO_TRUTH_TRIALS=N runs N comparisons per case instead of the default
// and prints the table of rates (the figures quoted in the docs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "stats/MachineDrift.h"
#include "stats/RankIntervals.h"
#include "stats/SplitMix.h"
#include "stats/Verdict.h"
#include "tests/support/KnownTruth.h"

namespace {

// P(U <= k) and P(T <= k) by walking every arrangement.
std::vector<double> EnumeratedMannWhitney(size_t m, size_t n)
{
    std::vector<double> counts(m * n + 1, 0.0);
    double total = 0.0;
    for (uint32_t mask = 0; mask < (1u << (m + n)); mask++) {
        if (size_t(__builtin_popcount(mask)) != m) continue;
        size_t u = 0, ysBelow = 0;   // bit i set: the i-th smallest is an x
        for (size_t i = 0; i < m + n; i++) {
            if ((mask >> i) & 1u) u += ysBelow;
            else ysBelow++;
        }
        counts[u]++;
        total++;
    }
    for (size_t k = 1; k < counts.size(); k++) counts[k] += counts[k - 1];
    for (double& c : counts) c /= total;
    return counts;
}

std::vector<double> EnumeratedSignedRank(size_t n)
{
    std::vector<double> counts(n * (n + 1) / 2 + 1, 0.0);
    for (uint32_t mask = 0; mask < (1u << n); mask++) {
        size_t t = 0;
        for (size_t r = 1; r <= n; r++) t += (mask >> (r - 1)) & 1u ? r : 0;
        counts[t]++;
    }
    for (size_t k = 1; k < counts.size(); k++) counts[k] += counts[k - 1];
    for (double& c : counts) c /= double(1u << n);
    return counts;
}

TEST(RankIntervals, ExactDistributionsMatchClosedFormsAndEnumeration)
{
    // Closed forms: the most extreme arrangement has probability
    // 1 / C(m + n, m) for U and 2^-n for T.
    EXPECT_DOUBLE_EQ(MannWhitneyCdf(3, 3)[0], 1.0 / 20.0);
    EXPECT_DOUBLE_EQ(MannWhitneyCdf(3, 3)[1], 2.0 / 20.0);
    EXPECT_DOUBLE_EQ(MannWhitneyCdf(5, 5)[0], 1.0 / 252.0);
    EXPECT_DOUBLE_EQ(SignedRankCdf(5)[0], 1.0 / 32.0);
    EXPECT_DOUBLE_EQ(SignedRankCdf(5)[3], 5.0 / 32.0);   // {}, {1}, {2}, {3}, {1,2}
    for (auto [m, n] : {std::pair<size_t, size_t>{1, 1}, {2, 5}, {4, 5}, {6, 6}, {7, 3}}) {
        const std::vector<double> exact = MannWhitneyCdf(m, n), walked = EnumeratedMannWhitney(m, n);
        ASSERT_EQ(exact.size(), walked.size());
        for (size_t k = 0; k < exact.size(); k++) EXPECT_NEAR(exact[k], walked[k], 1e-12) << m << "x" << n << " " << k;
    }
    for (size_t n : {1, 4, 9, 12}) {
        const std::vector<double> exact = SignedRankCdf(n), walked = EnumeratedSignedRank(n);
        ASSERT_EQ(exact.size(), walked.size());
        for (size_t k = 0; k < exact.size(); k++) EXPECT_NEAR(exact[k], walked[k], 1e-12) << n << " " << k;
    }
    EXPECT_NEAR(NormalQuantile(0.995), 2.5758293035489, 1e-9);
    EXPECT_NEAR(NormalQuantile(0.5), 0.0, 1e-12);
}

TEST(RankIntervals, ShiftsAndPValuesOfSmallCases)
{
    // Three against three, fully apart: the one most extreme arrangement of
    // 20 each way, p = 2 / 20.
    const ShiftInterval apart = TwoSampleShift({4, 5, 6}, {1, 2, 3}, 0.8);
    EXPECT_NEAR(apart.p, 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(apart.estimate, 3.0);   // the median of the nine differences 1..5
    // At 80 % the interval steps in one difference from each end (P(U <= 0) = 0.05 <= 0.1).
    EXPECT_TRUE(apart.bounded);
    EXPECT_DOUBLE_EQ(apart.low, 1.0);
    EXPECT_DOUBLE_EQ(apart.high, 5.0);
    // At 95 % no pair of differences is wide enough: 0.05 > 0.025.
    EXPECT_FALSE(TwoSampleShift({4, 5, 6}, {1, 2, 3}, 0.95).bounded);
    // Five differences all positive: p = 2 / 32.
    const ShiftInterval five = OneSampleShift({0.1, 0.2, 0.3, 0.4, 0.5}, 0.9);
    EXPECT_NEAR(five.p, 2.0 / 32.0, 1e-12);
    EXPECT_DOUBLE_EQ(five.estimate, 0.3);
    EXPECT_TRUE(five.bounded);
    EXPECT_DOUBLE_EQ(five.low, 0.1);   // P(T <= 0) = 1/32 <= 0.05, P(T <= 1) = 2/32 > 0.05
    EXPECT_DOUBLE_EQ(five.high, 0.5);
    // Nothing to judge: no interval.
    EXPECT_FALSE(TwoSampleShift({}, {1.0}, 0.99).bounded);
    EXPECT_FALSE(OneSampleShift({}, 0.99).bounded);
}

// At the stated confidence the intervals miss the true shift at most as
// often as they say, on skewed runs (a long slow tail, as frame times have).
TEST(RankIntervals, CoverageOnSkewedRunsIsAsStated)
{
    SplitMix rng(7);
    auto uniform = [&rng] { return double(rng.Next() >> 11) / double(uint64_t(1) << 53); };
    auto skewed = [&] { return -std::log(std::max(uniform(), 1e-300)) * 0.05; };   // exponential tail
    const double shift = 0.1, confidence = 0.95;
    const int trials = 4000;
    int missedTwo = 0, missedOne = 0;
    for (int t = 0; t < trials; t++) {
        std::vector<double> x, y, d;
        for (int i = 0; i < 12; i++) x.push_back(skewed() + shift), y.push_back(skewed());
        const ShiftInterval two = TwoSampleShift(x, y, confidence);
        missedTwo += !(two.low <= shift && shift <= two.high);
        // Symmetric differences around the shift, as a pair's two turns give.
        for (int i = 0; i < 15; i++) d.push_back(shift + skewed() - skewed());
        const ShiftInterval one = OneSampleShift(d, confidence);
        missedOne += !(one.low <= shift && shift <= one.high);
    }
    // 5 % of 4000 is 200; the exact intervals are a little wider than asked.
    EXPECT_LE(missedTwo, 230);
    EXPECT_LE(missedOne, 230);
    EXPECT_GE(missedTwo, 100);   // and not uselessly wide
    EXPECT_GE(missedOne, 100);
}

TEST(MachineDrift, CommonFactorOfTheRoundsAndCpus)
{
    // Three scenes of different speeds over eight rounds; in rounds 3 and 4
    // the machine is 20 % slower on CPU 1. The scenes' own speeds do not
    // count; the episode does.
    std::vector<std::vector<PlacedRun>> steady(3), episode(3);
    for (int round = 1; round <= 8; round++)
        for (size_t s = 0; s < 3; s++) {
            const int cpu = int((size_t(round) + s) % 2);
            const double ms = 2.0 + 5.0 * double(s) + 0.001 * double(round % 3);
            steady[s].push_back(PlacedRun{ms, round, cpu});
            const double slow = (round == 3 || round == 4) && cpu == 1 ? 1.2 : 1.0;
            episode[s].push_back(PlacedRun{ms * slow, round, cpu});
        }
    const MachineDrift calm = DriftOf(steady), moved = DriftOf(episode);
    EXPECT_EQ(calm.cells, 16u);
    EXPECT_LT(calm.Percent(0.99), 0.5);
    EXPECT_GT(moved.sigma, 5.0 * calm.sigma);
    // Too few cells tell nothing.
    const MachineDrift few = DriftOf({{PlacedRun{1.0, 1, 0}, PlacedRun{1.1, 2, 0}}});
    EXPECT_FALSE(few.Known());
    EXPECT_TRUE(std::isinf(few.sigma));
}

TEST(Verdict, KnownCases)
{
    struct Case {
        const char* what;
        RatioSample sample;
        double margin;
        Verdict verdict;
        double ratio;   // 0: not checked
    };
    std::vector<double> base, twice, slower, fourPercent;
    for (int i = 0; i < 12; i++) base.push_back(10.0 + 0.01 * double(i % 5));
    for (double v : base) twice.push_back(v / 2), slower.push_back(v * 1.5), fourPercent.push_back(v / 1.04);
    const double steady = 0.001, drifting = 0.05;
    const Case cases[] = {
        {"the same runs", {base, base, false, steady, steady}, 0.03, Verdict::Same, 1.0},
        {"twice as fast", {twice, base, false, steady, steady}, 0.03, Verdict::Faster, 2.0},
        {"a third slower", {slower, base, false, steady, steady}, 0.03, Verdict::Slower, 1.0 / 1.5},
        {"4 % on steady machines", {fourPercent, base, false, steady, steady}, 0.03, Verdict::Faster, 1.04},
        {"4 % under a 5 % margin", {fourPercent, base, false, steady, steady}, 0.05, Verdict::Same, 1.04},
        {"4 % on a drifting machine", {fourPercent, base, false, drifting, steady}, 0.03, Verdict::Undecided, 1.04},
        {"the same on a drifting machine", {base, base, false, drifting, drifting}, 0.03, Verdict::Undecided, 1.0},
        {"twice as fast on a drifting machine", {twice, base, false, drifting, drifting}, 0.03, Verdict::Faster, 2.0},
        {"no drift known", {twice, base, false, INFINITY, steady}, 0.03, Verdict::Undecided, 2.0},
        {"one run a side", {{5.0}, {10.0}, false, steady, steady}, 0.03, Verdict::Undecided, 2.0},
        // Each pair met the same load: paired, the pairs' ratios agree
        // although the runs spread threefold, and no drift enters.
        {"paired through heavy episodes",
         {{9, 18, 9.9, 27, 9.45, 9, 13.5, 9.9, 18, 9}, {10, 20, 11, 30, 10.5, 10, 15, 11, 20, 10}, true},
         0.03,
         Verdict::Faster,
         10.0 / 9.0},
        {"paired, equal",
         {{10, 20, 11, 30, 10.5, 10, 15, 11}, {10, 20, 11, 30, 10.5, 10, 15, 11}, true},
         0.03,
         Verdict::Same,
         1.0},
        {"six pairs cannot reach 99 %",
         {{9, 18, 9.9, 27, 9.45, 9}, {10, 20, 11, 30, 10.5, 10}, true},
         0.03,
         Verdict::Undecided,
         10.0 / 9.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VerdictRule rule;
        rule.minimumEffect = c.margin;
        const RatioEstimate e = EstimateRatio(c.sample, rule);
        EXPECT_EQ(VerdictWord(e.verdict), std::string(VerdictWord(c.verdict))) << VerdictLine(e);
        if (c.ratio > 0) {
            EXPECT_NEAR(e.ratio, c.ratio, 1e-9);
        }
        if (e.bounded) {
            EXPECT_LE(e.low, e.ratio);
            EXPECT_GE(e.high, e.ratio);
        }
    }
}

TEST(Verdict, LinesSayWhatIsStillPossible)
{
    RatioEstimate e;
    e.minimumEffect = 0.03;
    e.verdict = Verdict::Same;
    EXPECT_EQ(VerdictLine(e), "same within 3 %");
    e.verdict = Verdict::Undecided;
    e.bounded = true;
    e.low = 0.96;
    e.high = 1.12;
    EXPECT_EQ(VerdictLine(e), "undecided: -4 % to +12 %");
    e.bounded = false;
    EXPECT_EQ(VerdictLine(e), "undecided: too few runs");
}

// A decision family's confidence: more decisions, each interval wider.
TEST(Verdict, DecisionsJudgedTogetherWidenEachInterval)
{
    std::vector<double> a, b;
    for (int i = 0; i < 20; i++) a.push_back(10.0 + 0.1 * double(i % 7)), b.push_back(10.5 + 0.1 * double(i % 5));
    VerdictRule one, fourteen;
    fourteen.decisions = 14;
    EXPECT_NEAR(fourteen.Confidence(), 1.0 - 0.01 / 14.0, 1e-15);
    const RatioEstimate alone = EstimateRatio({a, b, false, 0.01, 0.01}, one),
                        together = EstimateRatio({a, b, false, 0.01, 0.01}, fourteen);
    EXPECT_LT(together.low, alone.low);
    EXPECT_GT(together.high, alone.high);
}

// Two processes of one build run a few per cent apart for their whole lives.
// Pairs taken by eight pairs of processes, each pair of processes apart by
// its own few per cent, the same build on both sides: judged pair by pair the
// interval is narrow and off 1; judged by the blocks it holds 1.
TEST(Verdict, PairsJudgedByTheirBlocks)
{
    const double offsets[] = {0.04, -0.03, 0.05, -0.02, 0.03, -0.04, 0.02, 0.045};
    RatioSample pairs{{}, {}, true};
    for (int block = 0; block < 8; block++)
        for (int k = 0; k < 10; k++) {
            const double noise = 0.002 * double((k * 7 + block * 3) % 5 - 2);
            pairs.oldMs.push_back(10.0);
            pairs.newMs.push_back(10.0 * std::exp(-offsets[block] - noise));
            pairs.blocks.push_back(block + 1);
        }
    const RatioEstimate byBlocks = EstimateRatio(pairs, VerdictRule{});
    EXPECT_TRUE(byBlocks.bounded);
    EXPECT_LE(byBlocks.low, 1.0);
    EXPECT_GE(byBlocks.high, 1.0);
    EXPECT_EQ(byBlocks.verdict, Verdict::Undecided) << VerdictLine(byBlocks);
    RatioSample flat = pairs;
    flat.blocks.clear();
    const RatioEstimate byPairs = EstimateRatio(flat, VerdictRule{});
    EXPECT_GT(byPairs.low, 1.0);   // what a single block would claim
}

int Trials(int fallback)
{
    const char* text = std::getenv("PELVARO_TRUTH_TRIALS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

bool Printing() { return std::getenv("PELVARO_TRUTH_TRIALS") != nullptr; }

void Print(const char* what, double truth, const Tally& t)
{
    if (!Printing()) return;
    std::printf("%-34s truth %5.2f: %6d decisions, false %6.3f %%, family %6.3f %%, right %6.1f %%, same %6.1f %%\n",
                what, truth, t.decisions, 100.0 * t.FalseRate(), 100.0 * t.FamilyRate(), 100.0 * t.Power(),
                t.decisions > 0 ? 100.0 * t.same / t.decisions : 0.0);
}

// Two suites of the same machine model made at different times (the second
// some minutes after the first), the second's true times divided by truth.
Tally UnpairedTally(const MachineModel& model, double truth, int trials, uint64_t seed)
{
    Tally tally;
    const SuiteShape shape;
    for (int t = 0; t < trials; t++) {
        SimulatedMachine machine(model, 1200.0, 2, seed + uint64_t(t));
        const SimulatedSuite old = MakeSuite(machine, shape, 0.0, 1.0);
        const SimulatedSuite fresh = MakeSuite(machine, shape, 300.0 + 600.0 * machine.Uniform(), truth);
        tally.Add(JudgeAll(Unpaired(fresh, old), DefaultMinimumEffect), truth, DefaultMinimumEffect);
    }
    return tally;
}

Tally PairedTally(const MachineModel& model, double truth, int trials, bool lockstep, uint64_t seed)
{
    Tally tally;
    for (int t = 0; t < trials; t++) {
        SimulatedMachine machine(model, 1200.0, 1, seed + uint64_t(t));
        const std::vector<RatioSample> samples = Paired(machine, 13, 40, lockstep ? 0.04 : 1.0, 0.0, truth, lockstep);
        tally.Add(JudgeAll(samples, DefaultMinimumEffect), truth, DefaultMinimumEffect);
    }
    return tally;
}

// The rule's false verdicts among a suite's 14 decisions (13 scenes and the
// score) stay within the stated 1 % as a family, quiet or drifting, paired or
// not. Each tally below fails when the rule is broken: without the drift in
// the interval the drifting machine's unpaired suites give false verdicts in
// most comparisons; with the interval at 90 % instead of 99 % over the family
// they pass 1 %.
TEST(Verdict, FalseVerdictsOnResultsOfKnownTruth)
{
    const int trials = Trials(150);
    struct Case {
        const char* what;
        MachineModel model;
        bool paired, lockstep;
    };
    const Case cases[] = {
        {"unpaired, quiet", MachineModel::Quiet(), false, false},
        {"unpaired, drifting", MachineModel::Drifting(), false, false},
        {"paired lockstep, drifting", MachineModel::Drifting(), true, true},
        {"paired processes, drifting", MachineModel::Drifting(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (double truth : {1.0, 1.03, 1 / 1.05}) {
            const Tally t = c.paired ? PairedTally(c.model, truth, trials, c.lockstep, 1000)
                                     : UnpairedTally(c.model, truth, trials, 1000);
            Print(c.what, truth, t);
            // 1 % of the families, and room for the count's own chance at
            // the default trials (2 % of 150 is 3).
            EXPECT_LE(t.FamilyRate(), 0.02) << "truth " << truth;
        }
    }
}

// Power: a 10 % change between quiet machines is judged in at least 9 of 10
// decisions; a 20 % change on a drifting machine is never called "same";
// paired lockstep turns judge 5 % on a drifting machine.
TEST(Verdict, PowerOnResultsOfKnownTruth)
{
    const int trials = Trials(60);
    const Tally quiet10 = UnpairedTally(MachineModel::Quiet(), 1.10, trials, 2000);
    Print("unpaired, quiet", 1.10, quiet10);
    EXPECT_GE(quiet10.Power(), 0.9);
    const Tally drifting20 = UnpairedTally(MachineModel::Drifting(), 1 / 1.20, trials, 3000);
    Print("unpaired, drifting", 1 / 1.20, drifting20);
    EXPECT_EQ(drifting20.same, 0);
    EXPECT_EQ(drifting20.falseVerdicts, 0);
    const Tally lockstep5 = PairedTally(MachineModel::Drifting(), 1 / 1.05, trials, true, 4000);
    Print("paired lockstep, drifting", 1 / 1.05, lockstep5);
    EXPECT_GE(lockstep5.Power(), 0.9);
    if (!Printing()) return;
    // The full table for the docs.
    for (double truth : {1.03, 1.05, 1.10, 1.20}) {
        Print("unpaired, quiet", truth, UnpairedTally(MachineModel::Quiet(), truth, trials, 5000));
        Print("unpaired, drifting", truth, UnpairedTally(MachineModel::Drifting(), truth, trials, 6000));
        Print("paired lockstep, drifting", truth, PairedTally(MachineModel::Drifting(), truth, trials, true, 7000));
        Print("paired processes, drifting", truth, PairedTally(MachineModel::Drifting(), truth, trials, false, 8000));
    }
}

}   // namespace
