/*
 * Checks the usage counters, which the whole process shares: how a visible label becomes part of a
 * key, and how counts add up until they are taken. take() hands over the totals and leaves the
 * counters empty, so both counting tests call it first to drop whatever ran before them. The
 * threaded test relies on the same rule when it sums many partial takes into one total.
 */
#include "diagnostics/usage/UsageMetrics.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using VRO::telemetry::UsageMetrics;

TEST(UsageMetrics, SanitizeTurnsLabelsIntoKeyParts)
{
    // Letters and digits of any script stay, lowered where they have a lower case, and a run of
    // anything else becomes one hyphen, dropped at either end. "Export: PDF / PNG!" has the runs
    // ": " and " / " inside and "!" at the end, so it gives "export-pdf-png".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Dyn &Key…"), QStringLiteral("dyn-key")},
        {QStringLiteral("&&…&…"), QString()},
        {QStringLiteral("   Open   File   "), QStringLiteral("open-file")},
        {QStringLiteral("Save &As…"), QStringLiteral("save-as")},
        {QStringLiteral("Export: PDF / PNG!"), QStringLiteral("export-pdf-png")},
        {QStringLiteral("DMX-512"), QStringLiteral("dmx-512")},
        {QStringLiteral("a__b..c"), QStringLiteral("a-b-c")},
        {QStringLiteral("--"), QString()},
        {QStringLiteral("\t\nTab"), QStringLiteral("tab")},
        {QStringLiteral("Éclairage Ü 3"), QStringLiteral("éclairage-ü-3")},
        {QStringLiteral("½ Size"), QStringLiteral("½-size")},
        {QStringLiteral("日本語 テスト"), QStringLiteral("日本語-テスト")},
        {QStringLiteral("🎭 Stage"), QStringLiteral("stage")},
        {QString::fromUcs4(U"\U0001D400bc"), QString::fromUcs4(U"\U0001D400bc")}, // a letter outside the BMP
        {QString(), QString()},
    };
    for (const auto &[label, expected] : cases)
        EXPECT_EQ(UsageMetrics::sanitize(label), expected) << label.toStdString();
}

TEST(UsageMetrics, CountAndTake)
{
    ASSERT_TRUE(UsageMetrics::enabled());
    UsageMetrics::take();
    UsageMetrics::count(QStringLiteral("menu.file.open"));
    UsageMetrics::count(QStringLiteral("menu.file.open"), 4);
    UsageMetrics::count(QStringLiteral("panel.layers.open"), 1);
    UsageMetrics::count(QString(), 3);                            // empty key
    UsageMetrics::count(QStringLiteral("tool.line.activate"), 0); // nothing to add
    const UsageMetrics::Counts counts = UsageMetrics::take();
    // 1 + 4 gives 5 for the repeated key. The whole map is compared, so an entry for the empty key
    // or the zero count would fail here.
    EXPECT_EQ(counts, (UsageMetrics::Counts{{QStringLiteral("menu.file.open"), 5}, {QStringLiteral("panel.layers.open"), 1}}));
    EXPECT_TRUE(UsageMetrics::take().isEmpty());

    // The switches are read once: switching off later changes nothing.
    qputenv("VRO_TELEMETRY_DISABLE", "1");
    qputenv("VRO_NO_ANALYTICS", "1");
    EXPECT_TRUE(UsageMetrics::enabled());
    UsageMetrics::count(QStringLiteral("still.counted"));
    EXPECT_EQ(UsageMetrics::take().value(QStringLiteral("still.counted")), 1u);
    qunsetenv("VRO_TELEMETRY_DISABLE");
    qunsetenv("VRO_NO_ANALYTICS");
}

TEST(UsageMetrics, SixteenThreadsLoseNothing)
{
    UsageMetrics::take();
    constexpr int kThreads = 16;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            const QString own = QStringLiteral("thread.%1").arg(t);
            for (int i = 0; i < kRounds; ++i) {
                UsageMetrics::count(QStringLiteral("shared"));
                UsageMetrics::count(own, 2);
            }
        });
    // Taking while counting goes on must not lose or double anything either.
    UsageMetrics::Counts total;
    // These takes race with the counting threads, so an increment has to land in exactly one of
    // the maps summed here.
    for (int i = 0; i < 50; ++i)
        for (auto [key, value] : UsageMetrics::take().asKeyValueRange())
            total[key] += value;
    for (auto &thread : threads)
        thread.join();
    // Follows the joins, because counts made after the last take would otherwise be missing from
    // the sum.
    for (auto [key, value] : UsageMetrics::take().asKeyValueRange())
        total[key] += value;
    EXPECT_EQ(total.value(QStringLiteral("shared")), quint64(kThreads) * kRounds);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(total.value(QStringLiteral("thread.%1").arg(t)), quint64(kRounds) * 2);
    // Sixteen keys of the threads' own plus the shared one make 17.
    EXPECT_EQ(total.size(), kThreads + 1);
}
