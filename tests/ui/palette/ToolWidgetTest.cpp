/*
 * Tests a single tool button: the drag payload it offers, when a press may become a drag, how its
 * icon follows the theme, and the context menu that edits the layout. Input is sent straight to
 * the widget as synthetic events, so results can be read as soon as the send returns. A button's
 * layoutSetName decides much of its behaviour: when empty, the button neither arms drags nor opens
 * a menu. Theme and layout are process-wide singletons, so tests that change them put them back.
 */
#include "ui/palette/ToolWidget.h"

#include "tools/Tool.h"
#include "tools/ToolLayoutConfig.h"
#include "tools/ToolSet.h"
#include "widgets/theme/ThemeManager.h"

#include "../../support/ModalAnswer.h"
#include "PaletteTestTools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <memory>

using namespace VRO;

namespace {

// The modes are a public field so that a test can change them after the button exists, which shows
// that the button asks the tool each time instead of keeping a copy.
class ModeTool : public Tool
{
public:
    QList<InsertionMode> insertionModes() const override { return modes; }
    QList<InsertionMode> modes;
};

// Sends a full click. The release matters as much as the press, because a checkable button toggles
// on release. Both events share one position, so no movement can be taken for a drag.
void press(QWidget &w, Qt::MouseButton button)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &release);
}

// A 24-pixel square icon painted in `fill`; its path.
QString writeSquareIcon(const QTemporaryDir &dir, const char *fill)
{
    QFile file(dir.filePath(QStringLiteral("t.svg")));
    // An empty path tells the caller that the file could not be written.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'><rect width='24' "
                          "height='24' fill='")
               + fill + "'/></svg>");
    // The file is closed as the function returns. Its name is fixed, so a second call with the
    // same directory replaces the first icon.
    return file.fileName();
}

} // namespace

TEST(ToolWidget, DropPayloadsAreCheckedKeys)
{
    struct Case
    {
        const char *what;
        QByteArray data;
        bool withType;
        QString want;
    };
    const QString key = QStringLiteral(":/icons/tools/design/Line.svg");
    // "Other type only" carries the good bytes under text/plain, so it is the type alone that
    // refuses it. The NUL case gives its length, 3, to keep the bytes after the NUL. The bytes ff,
    // fe and fd never occur in valid UTF-8.
    const Case cases[] = {
        {"good", key.toUtf8(), true, key},
        {"other type only", key.toUtf8(), false, {}},
        {"empty", {}, true, {}},
        {"embedded nul", QByteArray("a\0b", 3), true, {}},
        {"two lines", "a\nb", true, {}},
        {"invalid utf-8", "\xff\xfe\xfd", true, {}},
        {"huge", QByteArray(100000, 'x'), true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData mime;
        mime.setData(c.withType ? k_toolMimeType : QStringLiteral("text/plain"), c.data);
        EXPECT_EQ(toolKeyFromMime(&mime), c.want);
    }
    EXPECT_TRUE(toolKeyFromMime(nullptr).isEmpty());

    // Round trip: the key written for a tool must be readable by the same check that drops go
    // through. The caller owns the returned object, hence the unique_ptr.
    Tool tool;
    tool.setIconPath(key);
    std::unique_ptr<QMimeData> mime(toolMimeData(&tool));
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(toolKeyFromMime(mime.get()), key);
    // A tool without an icon path has no key, so there is no payload at all rather than an empty
    // one.
    Tool unkeyed;
    EXPECT_EQ(toolMimeData(&unkeyed), nullptr);
}

TEST(ToolWidget, DragArmsOnlyWithALayoutAndActiveToolStaysChecked)
{
    ModeTool tool;
    tool.setText(QStringLiteral("Arc"));
    tool.setIconPath(QStringLiteral(":/icons/tools/design/Arc.svg"));
    tool.setCheckable(true);
    ToolWidget button(&tool, nullptr);
    press(button, Qt::LeftButton);
    EXPECT_FALSE(button.isDragArmed()); // toolbox: no layout
    EXPECT_TRUE(tool.isChecked());
    press(button, Qt::LeftButton); // clicking the active tool keeps it
    EXPECT_TRUE(tool.isChecked());
    // Set after construction and still honoured, because the button consults the name at the time
    // of the press.
    button.layoutSetName = QStringLiteral("Drawing");
    press(button, Qt::LeftButton);
    EXPECT_TRUE(button.isDragArmed());
    press(button, Qt::RightButton);
    // Armed is a state left by the last left press: it outlives that press's release, and a right
    // click does not clear it.
    EXPECT_TRUE(button.isDragArmed());

    EXPECT_TRUE(button.demoSequenceKeys().isEmpty());
    // A single mode gives no sequence, as there is nothing to step through. With three modes,
    // every icon is returned in mode order.
    tool.modes = {{QStringLiteral("one"), QStringLiteral("a.svg")}};
    EXPECT_TRUE(button.demoSequenceKeys().isEmpty());
    tool.modes << Tool::InsertionMode{QStringLiteral("two"), QStringLiteral("b.svg")}
               << Tool::InsertionMode{QStringLiteral("three"), QStringLiteral("c.svg")};
    EXPECT_EQ(button.demoSequenceKeys(), QStringList({"a.svg", "b.svg", "c.svg"}));
    EXPECT_EQ(button.demoKey(), tool.iconPath());
    EXPECT_EQ(button.demoName(), QStringLiteral("Arc"));
}

TEST(ToolWidget, IconFollowsTheTheme)
{
    QTemporaryDir dir;
    Tool tool;
    tool.setIconPath(writeSquareIcon(dir, "currentColor"));
    ToolWidget button(&tool, nullptr);
    // Samples the tool's own icon, not the button, because the tinted icon is stored back on the
    // tool. The pixel at 12, 12 is the middle of the filled square.
    auto colour = [&] { return tool.icon().pixmap(24, 24).toImage().pixelColor(12, 12).rgb(); };
    EXPECT_EQ(colour(), ThemeManager::instance().palette().icon.rgb());
    const std::string_view original = ThemeManager::instance().palette().name;
    for (const UiTheme::Palette &theme : UiTheme::k_themes) {
        // Selecting the current theme again would prove nothing, so it is skipped.
        if (theme.name == original)
            continue;
        ThemeManager::instance().setTheme(theme.name);
        EXPECT_EQ(colour(), ThemeManager::instance().palette().icon.rgb());
    }
    ThemeManager::instance().setTheme(original);
    EXPECT_EQ(colour(), ThemeManager::instance().palette().icon.rgb());
}

TEST(ToolWidget, ThemeSlotRestylesAndRecolours)
{
    QTemporaryDir dir;
    Tool tool;
    tool.setIconPath(writeSquareIcon(dir, "#C0C0C0"));
    ToolWidget button(&tool, nullptr);
    const std::string_view original = ThemeManager::instance().palette().name;
    const UiTheme::Palette *other = nullptr;
    // Ends on the last theme whose name differs from the current one, and stays null if there is
    // none.
    for (const UiTheme::Palette &theme : UiTheme::k_themes)
        if (theme.name != original)
            other = &theme;
    ASSERT_NE(other, nullptr);
    // Switch quietly, so only the slot itself can bring the button up to date.
    ThemeManager::instance().blockSignals(true);
    ThemeManager::instance().setTheme(other->name);
    ThemeManager::instance().blockSignals(false);
    // Read while the button still has the old theme's style, since the blocked signal never
    // reached it.
    const QString styleBefore = button.styleSheet();
    button.onThemeChanged();
    EXPECT_EQ(tool.icon().pixmap(24, 24).toImage().pixelColor(12, 12).rgb(), other->icon.rgb());
    EXPECT_NE(button.styleSheet(), styleBefore);
    // Signals are on again, so this switch back reaches the button through its normal connection.
    ThemeManager::instance().setTheme(original);
    EXPECT_EQ(tool.icon().pixmap(24, 24).toImage().pixelColor(12, 12).rgb(), ThemeManager::instance().palette().icon.rgb());
}

TEST(ToolWidget, ShortMovesStayClicksAndKeylessToolsDoNotDrag)
{
    // Qt reports a move with no causing button and lists the held ones separately, whereas a press
    // or release names the left button. The two arguments are therefore filled differently.
    auto send = [](QWidget &w, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, w.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &event);
    };
    const int distance = QApplication::startDragDistance();
    ModeTool keyed;
    keyed.setIconPath(QStringLiteral(":/icons/tools/design/Arc.svg"));
    ToolWidget button(&keyed, nullptr);
    button.resize(32, 32);
    button.layoutSetName = QStringLiteral("Drawing");
    send(button, QEvent::MouseButtonPress, QPointF(4, 4), Qt::LeftButton);
    ASSERT_TRUE(button.isDragArmed());
    // One pixel short of the threshold: with a distance of 10 the pointer goes from x 4 to x 13,
    // which is nine pixels.
    send(button, QEvent::MouseMove, QPointF(4 + distance - 1, 4), Qt::LeftButton);
    EXPECT_TRUE(button.isDragArmed()) << "below the start-drag distance the press stays a click";
    EXPECT_TRUE(button.isDown());
    send(button, QEvent::MouseButtonRelease, QPointF(4 + distance - 1, 4), Qt::NoButton);

    // No key, nothing to carry: reaching the distance disarms without a drag.
    ModeTool keyless;
    ToolWidget plain(&keyless, nullptr);
    plain.resize(32, 32);
    plain.layoutSetName = QStringLiteral("Drawing");
    send(plain, QEvent::MouseButtonPress, QPointF(4, 4), Qt::LeftButton);
    ASSERT_TRUE(plain.isDragArmed());
    // Moves exactly the start distance, so the threshold itself already counts as reached.
    send(plain, QEvent::MouseMove, QPointF(4 + distance, 4), Qt::LeftButton);
    EXPECT_FALSE(plain.isDragArmed());
}

TEST(ToolWidget, LayoutMenuEditsTheUserLayout)
{
    ToolSet set(QStringLiteral("Drawing"));
    for (const char *key : {"a", "b", "c"})
        set.addTool(std::make_unique<KeyedTool>(QString::fromLatin1(key)));
    Tool *b = set.tools().at(1);
    const auto keys = [&] { return ToolLayoutConfig::instance().displayKeys(set.name()); };
    const auto request = [](ToolWidget &button) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), button.mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(&button, &event);
    };
    // Picks entry `index` of the menu (-1: closes it without a choice).
    const auto choose = [&](ToolWidget &button, int index, QStringList *texts) {
        // The first callable handles the open menu and the second opens it. The texts are copied
        // before any key is sent, while the menu and its actions are sure to exist.
        return test::answerPopup<QMenu>(
            [&](QMenu *menu) {
                for (QAction *action : menu->actions())
                    *texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
                if (index < 0) {
                    QTest::keyClick(menu, Qt::Key_Escape);
                    return;
                }
                // The index counts separators too: 0 and 1 are the moves, 2 is a separator, 3
                // removes, 4 is a separator and 5 resets.
                menu->setActiveAction(menu->actions().at(index));
                QTest::keyClick(menu, Qt::Key_Return);
            },
            [&] { request(button); });
    };

    struct Case
    {
        const char *what;
        int entry;
        QStringList want;
    };
    // All cases act on b in a b c, the middle tool, so both moves change the order.
    const Case cases[] = {
        {"front", 0, {"b", "a", "c"}},
        {"back", 1, {"a", "c", "b"}},
        {"remove", 3, {"a", "c"}},
        {"no choice", -1, {"a", "b", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the registry's order, otherwise the edit made by the previous one
        // would carry over.
        ToolLayoutConfig::instance().resetAll();
        ToolLayoutConfig::instance().setRegistry({&set});
        ToolWidget button(b, nullptr);
        button.layoutSetName = set.name();
        QStringList texts;
        ASSERT_TRUE(choose(button, c.entry, &texts));
        EXPECT_EQ(texts, QStringList({"Move to Front", "Move to Back", "-", "Remove Tool", "-", "Reset Tool Layout"}));
        EXPECT_EQ(keys(), c.want);
    }

    // Reset brings back the registry's order.
    ToolWidget button(b, nullptr);
    button.layoutSetName = set.name();
    ToolLayoutConfig::instance().moveToBack(set.name(), QStringLiteral("a"));
    // Confirms that the order really is b c a now, so that the reset below has something to undo.
    ASSERT_NE(keys(), QStringList({"a", "b", "c"}));
    QStringList texts;
    ASSERT_TRUE(choose(button, 5, &texts));
    EXPECT_EQ(keys(), QStringList({"a", "b", "c"}));

    // The toolbox's buttons have no layout menu.
    ToolWidget toolbox(b, nullptr);
    bool shown = false;
    QTimer poll;
    // Closes any popup that opens, so a menu running its own event loop would be recorded and
    // dismissed instead of holding up the test.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            shown = true;
            popup->close();
        }
    });
    poll.start(10);
    request(toolbox);
    EXPECT_FALSE(shown);

    // Withdraws the set's address before the local set is destroyed.
    ToolLayoutConfig::instance().setRegistry({});
    ToolLayoutConfig::instance().resetAll();
}
