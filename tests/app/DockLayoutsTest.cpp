/*
 * Checks how a built-in dock layout is decoded, measured, chosen for a window size and scaled to
 * it, first on raw bytes and then through a real main window. The authored size read from a
 * layout's XML is what the choice and the scaling build on, so its rules are tested with small
 * handmade documents. Damaged files and malformed XML must drop out without spoiling the result.
 * The window tests then check which panels end up open or closed in each mode.
 */
#include "app/DockLayouts.h"
#include "app/DockArrangement.h"
#include "app/MainWindow.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/DockState.h"
#include "tools/Workbench.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace VRO::DockLayouts;

namespace {

// A file that does not open records a failure and gives an empty array, so the calling test
// carries on with no data.
QByteArray builtIn(const QString &name)
{
    QFile file(QStringLiteral(":/layouts/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Returns the text of each Sizes element in document order with its spaces intact, so comparisons
// must include the trailing space that a layout writes.
QStringList sizesOf(const QByteArray &xml)
{
    QStringList all;
    static const QRegularExpression sizes(QStringLiteral("<Sizes>([^<]*)</Sizes>"));
    for (auto it = sizes.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
        all << it.next().captured(1);
    return all;
}

} // namespace

TEST(DockLayouts, BuiltInLayoutsDecodeWithTheirAuthoredSizes)
{
    const struct { const char *file; QSize size; bool compressed; } cases[] = {
        {"1080p.dat", {1910, 956}, true},
        {"1440p.dat", {2555, 1316}, true},
        {"4K.dat", {3848, 2160}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = builtIn(QString::fromLatin1(c.file));
        // A plain layout starts with the XML declaration; anything else counts as compressed.
        // dockStateXml has to accept both forms, and 4K.dat is the plain one.
        EXPECT_EQ(!bytes.startsWith("<?xml"), c.compressed);
        const QByteArray xml = dockStateXml(bytes);
        EXPECT_EQ(dockStateAuthoredSize(xml), c.size);
        // Each one is a state the dock manager itself accepts.
        QString error;
        EXPECT_TRUE(ads::state::readXml(xml, 0, &error).has_value()) << error.toStdString();
    }
}

TEST(DockLayouts, ChoiceFollowsWidthThenHeight)
{
    // The authored widths are 1910, 2555 and 3848, and each target here gets the file nearest in
    // width. 3200 is 645 away from 2555 and 648 away from 3848, so 1440p just wins; 1280 is below
    // them all and gets 1080p.
    const struct { QSize target; const char *file; } cases[] = {
        {{1910, 950}, "1080p.dat"}, {{2550, 1300}, "1440p.dat"}, {{1280, 700}, "1080p.dat"},
        {{3200, 1800}, "1440p.dat"}, {{3800, 2000}, "4K.dat"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo(chooseBuiltInLayout(c.target)).fileName(), QString::fromLatin1(c.file))
            << c.target.width() << "x" << c.target.height();
}

TEST(DockLayouts, RestoredLayoutIsScaledToTheWindow)
{
    QString chosen;
    // With all the built-in files available, a width of 2000 is nearest to 1910. The second call
    // writes to the same variable, so the name checked below belongs to the second choice.
    const QByteArray fitted = fittedBuiltInLayout(QSize(2000, 1000), &chosen, QStringLiteral(":/layouts"));
    // Only 1440p and 4K are candidates here when 1080p is set aside.
    QTemporaryDir dir;
    for (const char *name : {"1440p.dat", "4K.dat"})
        QFile::copy(QStringLiteral(":/layouts/") + QLatin1String(name), dir.filePath(QLatin1String(name)));
    const QByteArray scaled = fittedBuiltInLayout(QSize(2000, 1000), &chosen, dir.path());
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("1440p.dat"));
    // The entries are matched whole. 799 and 201 add up to the target height of 1000, while 194,
    // 1381 and 421 come to 1996, just under the width of 2000. Zero sizes stay zero after scaling.
    const QStringList sizes = sizesOf(scaled);
    EXPECT_TRUE(sizes.contains(QStringLiteral("799 201 ")));
    EXPECT_TRUE(sizes.contains(QStringLiteral("194 1381 421 ")));
    EXPECT_TRUE(sizes.contains(QStringLiteral("87 148 347 0 204 0 ")));
    // The floating container of 1080p keeps its sizes.
    EXPECT_TRUE(sizesOf(fitted).contains(QStringLiteral("368")));
    EXPECT_TRUE(ads::state::readXml(scaled, 0).has_value());
}

TEST(DockLayouts, AuthoredSizeRules)
{
    // Wraps a fragment in the root element, so that each case spells out only its containers and
    // splitters.
    const auto wrap = [](const char *body) {
        return QByteArray("<?xml version=\"1.0\"?><QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" Containers=\"1\">")
               + body + "</QtAdvancedDockingSystem>";
    };
    // Sizes under a "|" splitter add up to a width and those under "-" to a height. In the nested
    // case 300 + 900 gives 1200 and 400 + 500 gives 900. At equal depth the larger sum wins, 1200
    // over 1000, but a shallower 10 + 20 beats a deeper 9000. Entries that are no number or do not
    // fit are skipped, so the junk row still gives 30.
    const struct { const char *name; QByteArray xml; QSize size; } cases[] = {
        {"nested", wrap("<Container Floating=\"0\"><Splitter Orientation=\"|\" Count=\"2\"><Area/><Splitter Orientation=\"-\" Count=\"2\"><Sizes>400 500</Sizes></Splitter><Sizes>300 900</Sizes></Splitter></Container>"), {1200, 900}},
        {"same depth takes larger", wrap("<Container><Splitter Orientation=\"-\" Count=\"2\"><Splitter Orientation=\"|\"><Sizes>500 500</Sizes></Splitter><Splitter Orientation=\"|\"><Sizes>600 600</Sizes></Splitter><Sizes>1 1</Sizes></Splitter></Container>"), {1200, 2}},
        {"deeper never wins", wrap("<Container><Splitter Orientation=\"|\"><Splitter Orientation=\"-\"><Splitter Orientation=\"|\"><Sizes>9000</Sizes></Splitter><Sizes>5</Sizes></Splitter><Sizes>10 20</Sizes></Splitter></Container>"), {30, 5}},
        {"floating ignored", wrap("<Container Floating=\"1\"><Splitter Orientation=\"|\"><Sizes>100</Sizes></Splitter></Container>"), {-1, -1}},
        {"junk numbers", wrap("<Container><Splitter Orientation=\"|\"><Sizes>10 x 99999999999 20</Sizes></Splitter></Container>"), {30, -1}},
        {"malformed", QByteArray("<QtAdvancedDockingSystem><Container><Splitter>"), {-1, -1}},
        {"not xml", QByteArray("\x00\x01garbage", 9), {-1, -1}},
        {"empty", QByteArray(), {-1, -1}},
    };
    // A direction without any usable splitter stays -1, independently of the other: the junk row
    // has a width but no height.
    for (const auto &c : cases)
        EXPECT_EQ(dockStateAuthoredSize(c.xml), c.size) << c.name;
}

TEST(DockLayouts, DamagedLayoutFilesNeverBreakTheChoice)
{
    QTemporaryDir dir;
    const QByteArray good = builtIn(QStringLiteral("1080p.dat"));
    // The prefixes put the good file last by name, so a search in that order meets every damaged
    // one first. The malformed file breaks off after 1910, the very width asked for below, and
    // must still not be chosen.
    const struct { const char *name; QByteArray bytes; } files[] = {
        {"a-empty.dat", QByteArray()},
        {"b-truncated.dat", good.left(good.size() / 2)},
        {"c-bomb.dat", QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(64, 'x')},
        {"d-malformed.dat", QByteArray("<?xml version=\"1.0\"?><QtAdvancedDockingSystem><Container><Splitter Orientation=\"|\"><Sizes>1910")},
        {"e-good.dat", good},
    };
    for (const auto &f : files) {
        QFile out(dir.filePath(QLatin1String(f.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
    }
    QString chosen;
    // The target is exactly the authored size of the good file.
    const QByteArray fitted = fittedBuiltInLayout(QSize(1910, 956), &chosen, dir.path());
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("e-good.dat"));
    EXPECT_TRUE(ads::state::readXml(fitted, 0).has_value());
    // Malformed XML is restored unscaled rather than half-rewritten.
    EXPECT_TRUE(rescaleDockState(QByteArray("<a><Sizes>1 2</Sizes>"), 2, 2).isEmpty());
}

TEST(DockLayouts, DefaultLayoutRestoresABuiltInArrangement)
{
    VRO::MainWindow window;
    // The size is set before the layout is applied because the choice depends on it; 1910 wide
    // leads to 1080p.
    window.resize(1910, 1000);
    window.applyDefaultLayout();
    // 1080p closes the undo panel in a floating window; the start-up state keeps it docked.
    ads::CDockWidget *undo = window.dockArrangement()->dock(QStringLiteral("dock-undo-redo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isClosed());
    EXPECT_FALSE(window.dockArrangement()->dock(QStringLiteral("dock-unified-view"))->isClosed());
}

TEST(DockLayouts, TheDefaultLayoutKeepsThePanelsOfTheCurrentMode)
{
    struct Row
    {
        bool paperwork;
        QStringList open, closed;
    };
    const Row rows[] = {
        {false, {QStringLiteral("dock-unified-view"), QStringLiteral("dock-object-organization")},
         {QStringLiteral("dock-canvas-paper"), QStringLiteral("dock-object-stack")}},
        // The built-in layouts are made in design; paperwork keeps its canvas and sheet panels.
        {true, {QStringLiteral("dock-canvas-paper"), QStringLiteral("dock-object-stack"), QStringLiteral("dock-sheets")},
         {QStringLiteral("dock-unified-view"), QStringLiteral("dock-object-organization")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.paperwork ? "paperwork" : "design");
        VRO::MainWindow window;
        window.resize(1910, 1000);
        // The mode is switched before the default is restored, since the restored panels have to
        // match the mode in force at that moment.
        if (row.paperwork)
            window.setWorkbench(window.paperworkWorkbench);
        window.restoreDefaultPanels();
        for (const QString &name : row.open) {
            ads::CDockWidget *panel = window.dockArrangement()->dock(name);
            ASSERT_NE(panel, nullptr) << name.toStdString();
            EXPECT_FALSE(panel->isClosed()) << name.toStdString();
        }
        for (const QString &name : row.closed) {
            ads::CDockWidget *panel = window.dockArrangement()->dock(name);
            ASSERT_NE(panel, nullptr) << name.toStdString();
            EXPECT_TRUE(panel->isClosed()) << name.toStdString();
        }
    }
}

// The first layout shows no empty panel frames: an area whose panels are all
// closed takes no room and shows no title bar.
TEST(DockLayouts, TheFirstLayoutShowsNoEmptyPanelAreas)
{
    VRO::MainWindow window;
    window.resize(1910, 1000);
    // The window is really shown and exposed here, unlike in the tests above, because this one is
    // about what can be seen.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.applyDefaultLayout();
    QCoreApplication::processEvents();
    int shown = 0;
    for (ads::CDockAreaWidget *area : window.findChildren<ads::CDockAreaWidget *>()) {
        // Areas hidden within the window are skipped; those that remain must hold at least one
        // open panel.
        if (!area->isVisibleTo(&window))
            continue;
        ++shown;
        QStringList names;
        for (ads::CDockWidget *dock : area->dockWidgets())
            names << dock->objectName();
        EXPECT_GT(area->openDockWidgetsCount(), 0) << "an empty area of " << names.join(", ").toStdString();
    }
    // Without a lower bound the test would pass with no visible areas at all, as the loop would
    // have checked nothing.
    EXPECT_GE(shown, 5);
}
