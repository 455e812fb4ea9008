#include "app/StatusProgressBar.h"
#include "widgets/theme/ThemeManager.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>

using namespace VRO;

namespace {

struct Host {
    QWidget parent;
    StatusProgressBar *bar = new StatusProgressBar(&parent);

    Host()
    {
        parent.resize(600, 24);
        parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
        // The start-up priming has shown the bar's scene (which makes the
        // view) and hidden the bar again.
        EXPECT_TRUE(VRO::test::waitUntil([&] { return bar->quickView() && !bar->isVisible(); }, 10000));
    }
};

// Columns of the middle row covered by the fill: they differ from the
// untouched track at the right end.
int filledColumns(const QImage &image)
{
    const int y = image.height() / 2;
    const QRgb track = image.pixel(image.width() - 1, y);
    int filled = 0;
    for (int x = 0; x < image.width(); ++x)
        if (qAbs(qGreen(image.pixel(x, y)) - qGreen(track)) > 8)
            ++filled;
    return filled;
}

} // namespace

TEST(StatusProgressBar, PredictedProgressFollowsGlideThenCreep)
{
    Host h;
    h.bar->setClockForTesting(0);
    h.bar->begin(QString(), 5000);
    const struct {
        qint64 ms;
        double progress;
    } cases[] = {{0, 0.0}, {2500, 0.46}, {5000, 0.92}, {15000, 0.9525}, {25000, 0.985}, {60000, 0.985}};
    for (const auto &c : cases) {
        h.bar->setClockForTesting(c.ms);
        EXPECT_NEAR(h.bar->predictedProgress(), c.progress, 1e-9) << c.ms;
    }

    // An expected duration of zero or less glides in 1 ms, then creeps.
    for (double expected : {0.0, -50.0}) {
        h.bar->setClockForTesting(0);
        h.bar->begin(QStringLiteral("Fast"), expected);
        h.bar->setClockForTesting(1);
        EXPECT_NEAR(h.bar->predictedProgress(), 0.92, 1e-9);
        h.bar->setClockForTesting(10001);
        EXPECT_NEAR(h.bar->predictedProgress(), 0.9525, 1e-9);
    }
    h.bar->finish();
}

TEST(StatusProgressBar, StagesRaiseTheFloorAndReaimOnlyOnCaptionChange)
{
    Host h;
    h.bar->setClockForTesting(0);
    h.bar->begin(QStringLiteral("Reading"), 10000);
    const struct {
        const char *caption;
        double fraction;
        double floor;
    } steps[] = {{"Reading", 0.3, 0.3}, {"Reading", 0.1, 0.3}, {"Reading", -0.2, 0.3}};
    for (const auto &s : steps) {
        h.bar->setStage(QString::fromLatin1(s.caption), s.fraction);
        EXPECT_DOUBLE_EQ(h.bar->floor(), s.floor);
    }
    // Same caption: the glide is unchanged, so at 5 s it is still halfway.
    h.bar->setClockForTesting(5000);
    EXPECT_NEAR(h.bar->predictedProgress(), 0.46, 1e-9);

    // A new caption glides from the predicted position (raised to the new
    // floor of 0.5) to 0.92 over (1 - floor) x expected.
    h.bar->setStage(QStringLiteral("Building"), 0.5);
    EXPECT_EQ(h.bar->currentCaption(), QStringLiteral("Building"));
    h.bar->setClockForTesting(5000 + 2500);
    EXPECT_NEAR(h.bar->predictedProgress(), 0.5 + 0.5 * (0.92 - 0.5), 1e-9);
    h.bar->setClockForTesting(5000 + 5000);
    EXPECT_NEAR(h.bar->predictedProgress(), 0.92, 1e-9);

    // Fractions beyond 1 clamp; the floor caps the prediction from below.
    h.bar->setStage(QStringLiteral("Building"), 1.5);
    EXPECT_DOUBLE_EQ(h.bar->floor(), 1.0);
    EXPECT_NEAR(h.bar->predictedProgress(), 0.985, 1e-9);

    h.bar->finish();
    EXPECT_FALSE(h.bar->isActive());
    // Reports after the finish cannot restart the bar.
    h.bar->setStage(QStringLiteral("Late"), 0.2);
    EXPECT_FALSE(h.bar->isActive());
    EXPECT_DOUBLE_EQ(h.bar->floor(), 1.0);
    EXPECT_EQ(h.bar->currentCaption(), QStringLiteral("Building"));
}

TEST(StatusProgressBar, FillAdvancesWhileGuiThreadIsBlocked)
{
    Host h;
    ASSERT_NE(h.bar->quickView(), nullptr);
    ASSERT_NE(h.bar->quickView()->rootObject(), nullptr) << "the bar's scene did not load";
    // A long expected time keeps the fill far from full however late the
    // first frame comes on a loaded machine.
    h.bar->begin(QString(), 30000);
    EXPECT_TRUE(h.bar->isVisible());
    EXPECT_EQ(h.bar->geometry(), h.parent.rect());
    // One short turn of the event loop, as the open's first progress call
    // gives, so the scene has synchronised the animation once.
    int before = 0;
    ASSERT_TRUE(VRO::test::waitUntil([&] { return (before = filledColumns(h.bar->quickView()->grabWindow())) > 0; }, 10000));
    // The GUI thread stays busy, as during a document open; the event loop
    // never runs. A loaded machine gives the render thread fewer frames, so
    // keep blocking (up to a bound) rather than sleeping a fixed time.
    int after = before;
    QElapsedTimer blocked;
    blocked.start();
    while (after <= before + 60 && blocked.elapsed() < 15000) {
        QThread::msleep(200);
        after = filledColumns(h.bar->quickView()->grabWindow());
    }
    EXPECT_GT(after, before + 60) << before << " -> " << after;
    h.bar->finish();
}

// Begun while the window system has yet to answer for the bar's window:
// hidden within the same turn, as when the start-up priming or an earlier
// job's finish hides the bar just before an open takes the GUI thread (the
// window still reads as exposed), or shown and not yet exposed, as when the
// priming has only just shown it. The bar must be drawing by the time begin
// returns; else it stands still through the open and draws its first frame
// after it, with the whole window waiting for that frame.
TEST(StatusProgressBar, BegunBeforeTheWindowSystemAnswersDrawsWhileGuiThreadIsBlocked)
{
    const struct {
        const char *name;
        bool hiddenBefore;
    } cases[] = {{"hidden just before", true}, {"shown, not yet exposed", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Host h;
        QQuickView *view = h.bar->quickView();
        ASSERT_NE(view, nullptr);
        auto swapped = std::make_shared<std::atomic<int>>(0);
        // Emitted on the render thread.
        const QMetaObject::Connection counting = QObject::connect(
            view, &QQuickWindow::frameSwapped, view, [swapped] { ++*swapped; }, Qt::DirectConnection);
        h.bar->begin(QStringLiteral("First"), 30000);
        ASSERT_TRUE(VRO::test::waitUntil([&] { return view->isExposed() && swapped->load() > 0; }, 10000));
        h.bar->hide();
        if (!c.hiddenBefore) {
            ASSERT_TRUE(VRO::test::waitUntil([&] { return !view->isExposed(); }, 10000));
            h.bar->show();
        }

        h.bar->begin(QStringLiteral("Second"), 30000);
        // The GUI thread stays busy from here, as during a document open: the
        // event loop never runs. Only the render thread can draw.
        swapped->store(0);
        QElapsedTimer blocked;
        blocked.start();
        while (swapped->load() < 3 && blocked.elapsed() < 5000)
            QThread::msleep(10);
        EXPECT_GE(swapped->load(), 3) << "the bar stood still while the GUI thread was busy";
        QObject::disconnect(counting);
        h.bar->finish();
    }
}

TEST(StatusProgressBar, FinishHidesLaterUnlessANewJobBegan)
{
    Host h;
    h.bar->finish(); // inactive: nothing happens
    EXPECT_FALSE(h.bar->isVisible());

    h.bar->begin(QStringLiteral("Open"), 1000);
    // Started before the finish, so it never reads less than the bar's timer.
    QElapsedTimer sinceFinish;
    sinceFinish.start();
    h.bar->finish();
    EXPECT_TRUE(h.bar->isVisible());
    // Only a bar hidden before its delay is wrong, however late it hides.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !h.bar->isVisible(); }, 10000));
    EXPECT_GE(sinceFinish.elapsed(), StatusProgressBar::k_hideDelayMs) << "hidden before its delay";

    h.bar->begin(QStringLiteral("Open"), 1000);
    h.bar->finish();
    h.bar->begin(QStringLiteral("Again"), 1000);
    // The finish's hide has had its turn.
    ASSERT_TRUE(VRO::test::waitPast(StatusProgressBar::k_hideDelayMs));
    EXPECT_TRUE(h.bar->isVisible());
    EXPECT_TRUE(h.bar->isActive());
    h.bar->finish();
}

TEST(StatusProgressBar, ThemeSwitchRecoloursScene)
{
    ThemeManager::instance().setTheme("Light");
    Host h;
    QQuickItem *root = h.bar->quickView()->rootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("baseColor").value<QColor>(), QColor(0xf1, 0xf3, 0xf5));
    ThemeManager::instance().setTheme("Dark");
    EXPECT_EQ(root->property("baseColor").value<QColor>(), QColor(0x2b, 0x2d, 0x30));
    const QColor fill = root->property("fillColor").value<QColor>();
    EXPECT_EQ(fill.rgb(), QColor(0x3f, 0xa6, 0x6a).rgb());
    EXPECT_NEAR(fill.alphaF(), 0.55, 0.01);
    EXPECT_EQ(root->property("textColor").value<QColor>(), QColor(0xe8, 0xea, 0xed));
    // The QML's creep constants match the widget's.
    EXPECT_DOUBLE_EQ(root->property("creepTo").toDouble(), StatusProgressBar::k_creepTo);
    EXPECT_EQ(root->property("creepMs").toInt(), int(StatusProgressBar::k_creepMs));
    ThemeManager::instance().setTheme("Light");
}
