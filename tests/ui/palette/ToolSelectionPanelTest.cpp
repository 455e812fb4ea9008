/*
 * Checks that a palette panel's buttons and list follow both its tool set and the shared layout
 * configuration. Layout edits made through the ToolLayoutConfig singleton do not reach the panel
 * at once: they are gathered into a rebuild that runs in the event loop, so the tests edit, call
 * processEvents, and then read the widgets. Calls on the panel itself take effect before they
 * return. Because the configuration is shared by the whole process, the fixture resets it before
 * and after use.
 */
#include "ui/palette/ToolSelectionPanel.h"

#include "tools/Tool.h"
#include "tools/ToolLayoutConfig.h"
#include "tools/ToolSet.h"
#include "ui/palette/ToolFlowContainer.h"
#include "ui/palette/ToolWidget.h"
#include "widgets/theme/ThemeManager.h"

#include "PaletteTestTools.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLayout>
#include <QListWidget>
#include <QMimeData>

#include <memory>

using namespace VRO;

namespace {

// Holds the four-tool set that most tests here show. The set is registered by address, so a
// Palette has to outlive any panel using it, which is why each test declares it before the panel.
struct Palette
{
    Palette()
    {
        ToolLayoutConfig::instance().resetAll();
        for (const char *key : {"a", "b", "c", "d"})
            set.addTool(std::make_unique<KeyedTool>(QString::fromLatin1(key)));
        ToolLayoutConfig::instance().setRegistry({&set});
        // Runs whatever the reset and registration have queued, so that a panel built afterwards
        // counts only its own rebuilds.
        QCoreApplication::processEvents();
    }
    ~Palette()
    {
        // The destructor body runs before the member set is destroyed, so the configuration drops
        // its pointer while the set still exists.
        ToolLayoutConfig::instance().setRegistry({});
        ToolLayoutConfig::instance().resetAll();
    }
    ToolSet set{QStringLiteral("Drawing")};
};

// Reads names in layout order, which is the order on screen. The cast is unchecked, so every item
// in the flow layout must be a ToolWidget.
QStringList buttons(const ToolSelectionPanel &panel)
{
    QStringList out;
    QLayout *flow = panel.flow()->layout();
    for (int i = 0; i < flow->count(); ++i)
        out << static_cast<ToolWidget *>(flow->itemAt(i)->widget())->demoName();
    return out;
}

QStringList entries(const ToolSelectionPanel &panel)
{
    QStringList out;
    for (int i = 0; i < panel.list()->count(); ++i)
        out << panel.list()->item(i)->text();
    return out;
}

// The drop point lies in the top left corner, so an accepted tool lands ahead of the first button.
bool drop(ToolFlowContainer *flow, const QByteArray &payload, const QString &type)
{
    QMimeData mime;
    mime.setData(type, payload);
    return flow->dropTool(&mime, QPoint(1, 1));
}

} // namespace

TEST(ToolSelectionPanel, LayoutEditsInOneEventRebuildOnce)
{
    Palette p;
    ToolSelectionPanel panel(QStringLiteral("Drawing Tools"));
    panel.setToolSet(&p.set);
    EXPECT_EQ(buttons(panel), QStringList({"a", "b", "c", "d"}));
    // Taken after setToolSet, so the first build is not part of the count.
    const int before = panel.rebuildCount();
    ToolLayoutConfig &layout = ToolLayoutConfig::instance();
    layout.moveToBack("Drawing", "a");
    layout.moveToFront("Drawing", "d");
    layout.removeTool("c");
    EXPECT_EQ(panel.rebuildCount(), before); // never inside the editing call
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.rebuildCount(), before + 1);
    // From a b c d, moving a back gives b c d a, moving d to the front gives d b c a, and removing
    // c leaves d b a.
    EXPECT_EQ(buttons(panel), QStringList({"d", "b", "a"}));
    EXPECT_EQ(entries(panel), buttons(panel));
    panel.modeBox()->setCurrentIndex(1);
    panel.modeBox()->setCurrentIndex(0);
    EXPECT_EQ(buttons(panel), QStringList({"d", "b", "a"}));

    // With the layout off: the set's own order, removed tools included, no
    // drag or layout menu on the buttons.
    panel.setUseLayoutConfig(false);
    // No events are processed here: switching the layout off has to rebuild within the call.
    EXPECT_EQ(buttons(panel), QStringList({"a", "b", "c", "d"}));
    QLayout *flow = panel.flow()->layout();
    for (int i = 0; i < flow->count(); ++i)
        EXPECT_TRUE(static_cast<ToolWidget *>(flow->itemAt(i)->widget())->layoutSetName.isEmpty());
}

TEST(ToolSelectionPanel, NoSetMeansNoRebuild)
{
    Palette p;
    ToolSelectionPanel panel(QStringLiteral("Basic Tools"));
    const int before = panel.rebuildCount();
    // Edits the layout while the panel has no set, so the queued update finds nothing to build.
    ToolLayoutConfig::instance().moveToBack("Drawing", "a");
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.rebuildCount(), before);
    EXPECT_TRUE(panel.optionsArea()->isHidden());
    // The pending flag was cleared: a later change with a set rebuilds.
    panel.setToolSet(&p.set);
    const int withSet = panel.rebuildCount();
    ToolLayoutConfig::instance().moveToFront("Drawing", "c");
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.rebuildCount(), withSet + 1);
}

TEST(ToolSelectionPanel, DropsMoveToolsAndMalformedOnesAreRefused)
{
    Palette p;
    ToolSelectionPanel panel(QStringLiteral("Drawing Tools"));
    panel.setToolSet(&p.set);
    struct Case
    {
        const char *what;
        QByteArray payload;
        QString type;
        bool accepted;
    };
    // The NUL case passes its length, 3, because a QByteArray made from the bare literal would
    // stop at the NUL and become the valid key c.
    const Case cases[] = {
        {"wrong type", "c", QStringLiteral("text/plain"), false},
        {"empty", "", k_toolMimeType, false},
        {"nul inside", QByteArray("c\0x", 3), k_toolMimeType, false},
        {"good", "c", k_toolMimeType, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drop(panel.flow(), c.payload, c.type), c.accepted);
    }
    QCoreApplication::processEvents();
    // The one good drop, at the very start, put c first.
    EXPECT_EQ(buttons(panel), QStringList({"c", "a", "b", "d"}));
}

TEST(ToolSelectionPanel, ListPicksAndOptionsFollowTheActiveTool)
{
    Palette p;
    ToolSelectionPanel panel(QStringLiteral("Drawing Tools"));
    panel.setToolSet(&p.set);
    QListWidgetItem *second = panel.list()->item(1);
    // Emits the signal directly, so the pick needs neither a visible list nor click coordinates.
    emit panel.list()->itemClicked(second);
    EXPECT_EQ(p.set.activeTool()->text(), QStringLiteral("b"));
    EXPECT_EQ(panel.list()->currentRow(), 1);
    p.set.setActiveTool(nullptr, nullptr);
    EXPECT_TRUE(panel.list()->selectedItems().isEmpty());

    // A removed, destroyed tool is gone from the list before it can be picked.
    std::unique_ptr<Tool> taken = p.set.removeTool(p.set.tools().at(0));
    taken.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(entries(panel), QStringList({"b", "c", "d"}));
}

// List icons are the tool's SVG tinted with the theme's icon colour; a file
// that is missing, empty or not SVG leaves the entry without an icon.
TEST(ToolSelectionPanel, ListIconsAreTintedFromTheFileOrLeftEmpty)
{
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, so the bytes are on disk before a tool reads the
    // path.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QByteArray square = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 20'>"
                              "<rect width='20' height='20' fill='%1'/></svg>";
    struct Case
    {
        const char *what;
        QString path;
        bool icon;
    };
    // The square is copied for each use because replace changes the array in place. The "not svg"
    // bytes still contain an svg tag, so finding that text is not enough to accept a file.
    const Case cases[] = {
        {"currentColor", write("a.svg", QByteArray(square).replace("%1", "currentColor")), true},
        {"grey in capitals", write("b.svg", QByteArray(square).replace("%1", "#C0C0C0")), true},
        {"missing", dir.filePath(QStringLiteral("none.svg")), false},
        {"empty", write("c.svg", ""), false},
        {"not svg", write("d.svg", "\x89PNG\r\n\x1a\n<svg"), false},
        {"cut short", write("e.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect"), false},
    };
    ToolSet set(QStringLiteral("Assets"));
    for (const Case &c : cases) {
        auto tool = std::make_unique<Tool>();
        tool->setText(QString::fromLatin1(c.what));
        tool->setIconPath(c.path);
        set.addTool(std::move(tool));
    }
    ToolSelectionPanel panel(QStringLiteral("Basic Tools"));
    // This set is never registered, so its tools are listed only while the layout is off.
    panel.setUseLayoutConfig(false);
    panel.setToolSet(&set);
    // Must stop the test on a mismatch, since the loop below uses the row number as an index into
    // cases.
    ASSERT_EQ(panel.list()->count(), int(std::size(cases)));
    const QColor tint = ThemeManager::instance().palette().icon;
    for (int i = 0; i < panel.list()->count(); ++i) {
        SCOPED_TRACE(cases[i].what);
        QListWidgetItem *item = panel.list()->item(i);
        // Role 256 is Qt::UserRole, where each entry keeps its tool as a QObject pointer.
        EXPECT_EQ(item->data(256).value<QObject *>(), set.tools().at(i));
        const QIcon icon = item->icon();
        EXPECT_EQ(icon.isNull(), !cases[i].icon);
        if (!cases[i].icon)
            continue;
        // The rectangle fills the whole view box, so the centre pixel lies well inside it, away
        // from blended edges.
        const QImage image = icon.pixmap(20, 20).toImage();
        EXPECT_EQ(image.pixelColor(10, 10).rgb(), tint.rgb());
    }

    // An active tool the pages do not show leaves the list unselected.
    set.setActiveTool(set.tools().at(2), nullptr);
    EXPECT_EQ(panel.list()->currentRow(), 2);
    panel.setUseLayoutConfig(true); // nothing of "Assets" is registered
    EXPECT_EQ(panel.list()->count(), 0);
    EXPECT_TRUE(panel.list()->selectedItems().isEmpty());
}
