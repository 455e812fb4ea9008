// The catalogue's download bar on its own: what a single item and a
// whole-library download show, and when the bar goes.
#include "app/panels/LibraryDownloadBar.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QWidget>

#include <limits>

using namespace VRO;

namespace {

struct Shown
{
    bool visible;
    int minimum;
    int maximum;
    int value;
};

struct DownloadBar : testing::Test
{
    void SetUp() override
    {
        covered.resize(300, 20);
        bar = new QProgressBar(&covered);
        bar->hide();
        covered.show();
        downloads.attach(bar, &covered);
    }

    void expectShown(const Shown &expected, const char *label)
    {
        EXPECT_EQ(bar->isVisible(), expected.visible) << label;
        if (!expected.visible)
            return;
        EXPECT_EQ(bar->minimum(), expected.minimum) << label;
        EXPECT_EQ(bar->maximum(), expected.maximum) << label;
        EXPECT_EQ(bar->value(), expected.value) << label;
        EXPECT_EQ(bar->geometry(), covered.rect()) << label;
    }

    QWidget covered;
    QProgressBar *bar = nullptr;
    LibraryDownloadBar downloads;
};

} // namespace

TEST_F(DownloadBar, AnItemShowsItsShareInPerMille)
{
    // The largest size whose share the bar can still take exactly.
    constexpr qint64 half = std::numeric_limits<qint64>::max() / 1000 / 2;
    struct Row
    {
        const char *label;
        qint64 received;
        qint64 total;
        Shown shown;
    };
    const Row rows[] = {
        {"a quarter", 25, 100, {true, 0, 1000, 250}},
        {"beyond 2 GiB", 3LL << 31, 6LL << 31, {true, 0, 1000, 500}},
        {"near the largest size", half, 2 * half, {true, 0, 1000, 500}},
        {"more than the size", 150, 100, {true, 0, 1000, 1000}},
        {"a negative count", -5, 100, {true, 0, 1000, 0}},
        {"an unknown size", 10, 0, {true, 0, 0, 0}},
        {"a negative size", 10, -1, {true, 0, 0, 0}},
    };
    for (const Row &row : rows) {
        downloads.itemProgress(row.received, row.total);
        Shown expected = row.shown;
        if (expected.maximum == 0)
            expected.value = bar->value(); // busy: the value says nothing
        expectShown(expected, row.label);
    }
    downloads.finished();
    expectShown({false, 0, 0, 0}, "finished");
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(DownloadBar, AWholeLibraryDownloadKeepsTheBarUntilItEnds)
{
    downloads.bulkProgress(3, 10);
    EXPECT_TRUE(downloads.bulkRunning());
    expectShown({true, 0, 10, 3}, "three of ten");
    // The items it fetches report their own progress: the count stays.
    downloads.itemProgress(50, 100);
    expectShown({true, 0, 10, 3}, "an item within");
    downloads.bulkProgress(-4, 10);
    expectShown({true, 0, 10, 0}, "a negative count");
    downloads.bulkProgress(10, 10);
    EXPECT_FALSE(downloads.bulkRunning());
    expectShown({false, 0, 0, 0}, "all ten");
    // Afterwards single items show again.
    downloads.itemProgress(50, 100);
    expectShown({true, 0, 1000, 500}, "an item after");

    // Nothing to fetch, or a count beyond the total, ends it at once.
    for (const auto &[done, total] : {std::pair{0, 0}, std::pair{12, 10}, std::pair{-1, -1}}) {
        downloads.bulkProgress(done, total);
        EXPECT_FALSE(downloads.bulkRunning()) << done << "/" << total;
        EXPECT_FALSE(bar->isVisible()) << done << "/" << total;
    }
}

TEST(LibraryDownloadBarAlone, WithoutABarNothingHappens)
{
    LibraryDownloadBar downloads;
    downloads.itemProgress(1, 2);
    downloads.bulkProgress(1, 2);
    downloads.finished();
    EXPECT_FALSE(downloads.bulkRunning());
}
