/*
 * Exercises a linear model that predicts how long each phase of opening a document takes and
 * learns from measured times. A prediction is a constant weight plus four features times their
 * weights, clamped at zero; record() nudges the weights and saves them, and a timeline turns the
 * phase times into a progress fraction. Weights and scalars live in QSettings under LoadTimeModel,
 * which the tests share, so the fixture clears that group first and values must be stored before a
 * model is built or reloaded. The switch that turns learning off is read once per process, so its
 * tests run in child processes.
 */
#include "storage/LoadTimeModel.h"

#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace VRO;

namespace {

using Times = std::array<double, kOpenPhaseCount>;

class LoadTimeModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A default-constructed QSettings finds its place by these two names, so they are set
        // before the first one is made.
        QCoreApplication::setOrganizationName("Tarnwick");
        QCoreApplication::setApplicationName("Tarnwick");
        QSettings settings;
        settings.remove("LoadTimeModel");
    }

    // Reads through a new QSettings, so a test sees what the model saved and not what it holds in
    // memory. A missing key gives an invalid QVariant.
    static QVariant stored(const QString &key)
    {
        QSettings settings;
        return settings.value("LoadTimeModel/" + key);
    }
    static void store(const QString &key, const QVariant &value)
    {
        QSettings settings;
        settings.setValue("LoadTimeModel/" + key, value);
    }
};

// Counts are in thousands: features(1, 2, 0.5, 0.25) is 1 MB with 2000 objects, 500 of them text
// and 250 in 3D.
LoadFeatures features(double size, double objects, double text, double in3d)
{
    LoadFeatures f;
    f.dataMegabytes = size;
    f.objectThousands = objects;
    f.textObjectThousands = text;
    f.objects3DThousands = in3d;
    return f;
}

void expectTimes(const OpenTimeline &t, const Times &expected)
{
    for (int i = 0; i < kOpenPhaseCount; ++i)
        EXPECT_NEAR(t.ms[i], expected[i], 1e-9) << "phase " << i;
}

} // namespace

// With all features at 0 only the constant weights remain. In the second row phase 0 gives 4 + 8 *
// 1 + 0.3 * 2 = 12.6 and phase 3 gives 1 + 1.2 * 2 = 3.4.
TEST_F(LoadTimeModelTest, SeedWeightsPredictEachPhase)
{
    const LoadTimeModel model;
    const struct
    {
        LoadFeatures in;
        Times out;
    } cases[] = {
        {features(0, 0, 0, 0), {4, 2, 2, 1, 4, 4, 8}},
        {features(1, 2, 0.5, 0.25), {12.6, 25.6, 14.875, 3.4, 10.35, 17.75, 12.625}},
        {features(0, 0, 1, 0), {4, 2, 3, 1, 4, 12, 10.5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.objectThousands);
        expectTimes(model.timeline(c.in), c.out);
    }
    EXPECT_DOUBLE_EQ(model.timeline(features(0, 0, 0, 0)).total(), 25.0);
    EXPECT_FALSE(LoadTimeModel::disabled());
}

TEST_F(LoadTimeModelTest, StoredWeightsOverrideSeedAndPredictionsNeverGoNegative)
{
    store("w0_0", 10.0);
    store("w0_1", -50.0);   // written by hand; predictions still clamp at 0
    store("w3_0", "fast");  // not a number: reads as 0
    const LoadTimeModel model;
    const OpenTimeline t = model.timeline(features(1, 0, 0, 0));
    // 10 - 50 * 1 is -40, clamped to 0. Phase 1 has no stored weights and keeps its seeds, 2 + 22
    // = 24.
    EXPECT_DOUBLE_EQ(t.ms[0], 0.0);
    EXPECT_DOUBLE_EQ(t.ms[1], 24.0);
    EXPECT_DOUBLE_EQ(t.ms[3], 0.0);
    // With the size feature at 0 the negative weight has no effect, so the stored constant shows
    // unchanged.
    EXPECT_DOUBLE_EQ(model.timeline(features(0, 0, 0, 0)).ms[0], 10.0);

    // load() rereads what the settings hold now.
    LoadTimeModel reloaded;
    // Stored after the model was built, so only the explicit load() can bring it in.
    store("w6_0", 99.0);
    reloaded.load();
    EXPECT_DOUBLE_EQ(reloaded.timeline(features(0, 0, 0, 0)).ms[6], 99.0);
}

// The step is g = e * 0.35 / q, where e is measured minus predicted and q is 1 plus the sum of the
// squared features. Each weight then moves by g times its own feature, and the constant by g.
TEST_F(LoadTimeModelTest, RecordTakesOneNormalisedStepAndSaves)
{
    LoadTimeModel model;
    // Features (1, 1, 0, 0): q = 3. Phase 0 predicts 4 + 8 + 0.3 = 12.3.
    const LoadFeatures f = features(1, 1, 0, 0);
    Times measured{};
    measured[0] = 24.3;                    // e = 12, g = 1.4
    measured[1] = model.timeline(f).ms[1]; // exact: no change
    measured[2] = -5;                      // skipped, as are the zeros
    measured[3] = 0.1;                     // e = -2.1
    model.record(f, measured);

    // g = 12 * 0.35 / 3 = 1.4 is added to the constant and to the two weights whose feature is 1:
    // 4 becomes 5.4, 8 becomes 9.4 and 0.3 becomes 1.7. The fourth weight has feature 0 and stays.
    EXPECT_NEAR(stored("w0_0").toDouble(), 5.4, 1e-12);
    EXPECT_NEAR(stored("w0_1").toDouble(), 9.4, 1e-12);
    EXPECT_NEAR(stored("w0_2").toDouble(), 1.7, 1e-12);
    EXPECT_NEAR(stored("w0_3").toDouble(), 0.0, 1e-12);
    EXPECT_NEAR(stored("w1_0").toDouble(), 2.0, 1e-12);
    EXPECT_NEAR(stored("w1_1").toDouble(), 22.0, 1e-12);
    // Still the seed, since a negative time is no measurement.
    EXPECT_NEAR(stored("w2_2").toDouble(), 3.5, 1e-12);
    // Phase 3: g = -2.1 * 0.35 / 3 = -0.245; w0 = 0.755, w2 = 0.955, w1 stays 0.
    EXPECT_NEAR(stored("w3_0").toDouble(), 0.755, 1e-12);
    EXPECT_NEAR(stored("w3_1").toDouble(), 0.0, 1e-12);
    EXPECT_NEAR(stored("w3_2").toDouble(), 0.955, 1e-12);
    // Phase 6 was not measured, yet its seed is saved along with the rest.
    EXPECT_EQ(stored("w6_4").toDouble(), 1.5); // all 35 keys are written

    // A fresh model reads the learned weights back.
    const LoadTimeModel fresh;
    EXPECT_NEAR(fresh.timeline(f).ms[0], 5.4 + 9.4 + 1.7, 1e-9);
}

TEST_F(LoadTimeModelTest, LargeNegativeErrorClampsWeightsAtZero)
{
    LoadTimeModel model;
    // Phase 0 at features (0, 1, 0, 0) predicts 4.3; a tiny measurement
    // gives g = -0.7525, which takes w0_2 (0.3) below zero.
    Times measured{};
    // Tiny but above zero, because a time of exactly 0 would be skipped and teach nothing.
    measured[0] = 1e-6;
    model.record(features(0, 1, 0, 0), measured);
    EXPECT_EQ(stored("w0_2").toDouble(), 0.0);
    // The last term is the share of the 1e-6 measurement itself: 1e-6 * 0.35 / 2.
    EXPECT_NEAR(stored("w0_0").toDouble(), 4.0 - 0.7525 + 0.35e-6 / 2, 1e-9);
    // The size feature is 0 here, so this weight must not move at all.
    EXPECT_EQ(stored("w0_1").toDouble(), 8.0);

    // Near-zero times over and over: the weights that overshoot stay at 0
    // and the prediction sinks towards the measurement.
    for (int i = 0; i < 200; ++i)
        model.record(features(3, 2, 1, 1), measured);
    for (int j = 0; j < LoadTimeModel::kWeightCount; ++j)
        EXPECT_GE(stored(QStringLiteral("w0_%1").arg(j)).toDouble(), 0.0);
    EXPECT_EQ(stored("w0_1").toDouble(), 0.0);
    EXPECT_NEAR(model.timeline(features(3, 2, 1, 1)).ms[0], 0.0, 0.05);
}

// Both documents are learned in turn, so the weights must settle on values that suit the small and
// the large one at once; learning one must not undo the other. Each phase may be off by 5 percent,
// 1.5 ms on 30 ms and 175 ms on 3500 ms.
TEST_F(LoadTimeModelTest, RepeatedOpensConvergeOnMeasuredTimes)
{
    LoadTimeModel model;
    const LoadFeatures small = features(0.5, 1, 0.1, 0);
    const LoadFeatures large = features(20, 40, 5, 10);
    const Times smallTimes = {30, 60, 80, 10, 20, 90, 40};
    const Times largeTimes = {400, 1500, 2600, 300, 900, 3500, 700};
    for (int i = 0; i < 400; ++i) {
        model.record(small, smallTimes);
        model.record(large, largeTimes);
    }
    const OpenTimeline s = model.timeline(small);
    const OpenTimeline l = model.timeline(large);
    for (int p = 0; p < kOpenPhaseCount; ++p) {
        EXPECT_NEAR(s.ms[p], smallTimes[p], smallTimes[p] * 0.05) << "phase " << p;
        EXPECT_NEAR(l.ms[p], largeTimes[p], largeTimes[p] * 0.05) << "phase " << p;
    }
}

// The first measurement is taken as it is. Later ones move the value by 0.35 of the difference:
// 250 + 0.35 * (350 - 250) = 285. Times of zero or below are ignored, and the caller's default
// counts only while nothing is stored.
TEST_F(LoadTimeModelTest, ScalarsMoveAThirdOfTheWayTowardsEachMeasurement)
{
    LoadTimeModel model;
    EXPECT_DOUBLE_EQ(model.scalarMs("startup.show", 400), 400);
    model.recordScalar("startup.show", 250);
    EXPECT_DOUBLE_EQ(stored("scalar_startup.show").toDouble(), 250);
    model.recordScalar("startup.show", 350);
    EXPECT_DOUBLE_EQ(model.scalarMs("startup.show", 400), 285);
    model.recordScalar("startup.show", 0);
    model.recordScalar("startup.show", -10);
    EXPECT_DOUBLE_EQ(model.scalarMs("startup.show", 400), 285);
    EXPECT_FALSE(stored("scalar_startup.window").isValid());

    store("scalar_bad", "slow");
    // A key that exists but holds no number reads as 0; it does not fall back to the default of
    // 1500.
    EXPECT_DOUBLE_EQ(model.scalarMs("bad", 1500), 0.0);
}

// "nan" and "inf" are texts toDouble takes for numbers, but they are no
// duration: like any other value that is not a number they read as 0, so one
// damaged key neither blanks a phase's prediction nor sticks a scalar at NaN.
TEST_F(LoadTimeModelTest, NonFiniteStoredValuesReadAsZero)
{
    for (const char *bad : {"nan", "inf", "-inf"}) {
        SCOPED_TRACE(bad);
        // Each round also saves learned weights, which would otherwise carry over into the next
        // one.
        QSettings().remove("LoadTimeModel");
        store("w2_2", QString::fromLatin1(bad));
        store("scalar_startup.show", QString::fromLatin1(bad));
        LoadTimeModel model;
        // Phase 2 keeps its other weights: 2 + 5 * 1 + 0 * 2 + 1 * 0 + 1.5 * 0.
        const OpenTimeline t = model.timeline(features(1, 2, 0, 0));
        EXPECT_DOUBLE_EQ(t.ms[2], 7.0);
        // NaN equals nothing, not even itself, so this comparison fails as soon as one phase is
        // NaN.
        EXPECT_DOUBLE_EQ(t.total(), model.timeline(features(1, 2, 0, 0)).total());
        EXPECT_TRUE(std::isfinite(t.total()));
        EXPECT_DOUBLE_EQ(t.fractionAt(OpenPhase::Drawing, 1.0), 1.0);
        EXPECT_DOUBLE_EQ(model.scalarMs("startup.show", 400), 0.0);
        model.recordScalar("startup.show", 200);
        // The damaged value counts as a stored 0, so the step gives 0 + 0.35 * 200 = 70. Were it
        // treated as missing, the result would be 200.
        EXPECT_DOUBLE_EQ(model.scalarMs("startup.show", 400), 70.0);

        // Learning from an open keeps every weight a number.
        model.record(features(1, 2, 0, 0), {10, 10, 10, 10, 10, 10, 10});
        for (int phase = 0; phase < kOpenPhaseCount; ++phase)
            for (int weight = 0; weight < LoadTimeModel::kWeightCount; ++weight)
                EXPECT_TRUE(std::isfinite(stored(QStringLiteral("w%1_%2").arg(phase).arg(weight)).toDouble()))
                    << phase << "_" << weight;
    }
}

TEST_F(LoadTimeModelTest, InstanceIsOneLoadedModel)
{
    // Stored before instance() is called, since a model reads its weights when it is built.
    store("w5_0", 77.0);
    LoadTimeModel &a = LoadTimeModel::instance();
    EXPECT_EQ(&a, &LoadTimeModel::instance());
    EXPECT_DOUBLE_EQ(a.timeline(features(0, 0, 0, 0)).ms[5], 77.0);
}

// The fraction is the time of all earlier phases plus x times the current one, divided by the
// total. Phase 1 at 0.5 gives (10 + 20 * 0.5) / 100 = 0.2. x is held within 0 and 1, so phase 2 at
// -0.5 gives 0.3 and at 2 gives 0.6.
TEST(OpenTimeline, FractionAtWeighsPhasesByDuration)
{
    OpenTimeline t;
    t.ms = {10, 20, 30, 40, 0, 0, 0};
    EXPECT_DOUBLE_EQ(t.total(), 100);
    const struct
    {
        int phase;
        double x;
        double fraction;
    } cases[] = {
        {0, 0, 0},     {0, 1, 0.1},   {1, 0.5, 0.2}, {3, 1, 1},   {4, 0.5, 1},
        {6, 1, 1},     {2, -0.5, 0.3}, {2, 2, 0.6},  {3, 0.25, 0.7},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(t.fractionAt(OpenPhase(c.phase), c.x), c.fraction) << c.phase << " " << c.x;

    // Nothing to weigh by: even steps.
    OpenTimeline flat;
    EXPECT_DOUBLE_EQ(flat.fractionAt(OpenPhase::LinkingObjects, 0.5), 3.5 / 7);
    // A total of 1 ms is still too little to weigh by, so the steps stay even. x = 3 is clamped to
    // 1, which puts the sixth phase at 6 / 7; weighing by time would have given 0.5.
    flat.ms = {0.5, 0, 0, 0, 0, 0, 0.5};
    EXPECT_DOUBLE_EQ(flat.fractionAt(OpenPhase::ReadingDocument, 0), 0);
    EXPECT_DOUBLE_EQ(flat.fractionAt(OpenPhase::Drawing, 1), 1);
    EXPECT_DOUBLE_EQ(flat.fractionAt(OpenPhase::BuildingViews, 3), 6.0 / 7);

    // A phase index out of range never reads past the timeline.
    EXPECT_DOUBLE_EQ(t.fractionAt(OpenPhase(-1), 0.5), 0);
    // An index below the range counts as the start and one above it as the end.
    EXPECT_DOUBLE_EQ(t.fractionAt(OpenPhase(7), 0.5), 1);
}

// The switch is read once per process, so each value is tried in a process
// of its own.
TEST(LoadTimeModelSwitch, EnvironmentValueDecides)
{
    // The threadsafe style runs the test binary anew for each child, so the switch has not been
    // read there yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char *value;
        bool off;
    } cases[] = {{"1", true}, {"7", true}, {"0", false}, {"", false}, {"yes", false}};
    // The switch is on for a number other than zero; an empty value or a word leaves it off. Exit
    // codes 3 and 4 keep the answer apart from an ordinary exit with 0 or 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EXIT(
            {
                qputenv("VRO_NO_LEARNED_PROGRESS", c.value);
                std::exit(LoadTimeModel::disabled() ? 3 : 4);
            },
            ::testing::ExitedWithCode(c.off ? 3 : 4), "");
    }
}

namespace {

// Runs in a child process where the switch is on; the exit code tells.
[[noreturn]] void checkDisabledModel()
{
    qputenv("VRO_NO_LEARNED_PROGRESS", "1");
    QCoreApplication::setOrganizationName("Tarnwick");
    QCoreApplication::setApplicationName("Tarnwick");
    QSettings settings;
    settings.remove("LoadTimeModel");
    // A stored scalar that differs from the default used below, so returning 400 proves that a
    // disabled model does not look at it.
    settings.setValue("LoadTimeModel/scalar_startup.show", 123.0);
    settings.sync();

    LoadTimeModel model;
    // These times add up to 100 and must come out the same whatever the features are.
    const Times fixed = {9, 20, 17, 7, 7, 28, 12};
    bool ok = model.timeline(features(0, 0, 0, 0)).ms == fixed
        && model.timeline(features(50, 100, 10, 10)).ms == fixed;
    if (!ok)
        std::fprintf(stderr, "timeline is not the fixed one\n");
    model.record(features(1, 1, 1, 1), {100, 100, 100, 100, 100, 100, 100});
    model.recordScalar("startup.window", 900);
    // Brings this QSettings up to date with the store before it is asked which keys exist.
    settings.sync();
    if (settings.contains("LoadTimeModel/w0_0") || settings.contains("LoadTimeModel/scalar_startup.window")) {
        std::fprintf(stderr, "disabled model wrote settings\n");
        ok = false;
    }
    if (model.scalarMs("startup.show", 400) != 400) {
        std::fprintf(stderr, "scalarMs ignored its default\n");
        ok = false;
    }
    std::exit(ok ? 0 : 1);
}

} // namespace

TEST(LoadTimeModelSwitch, DisabledModelUsesFixedTimelineAndLearnsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkDisabledModel(), ::testing::ExitedWithCode(0), "");
}
