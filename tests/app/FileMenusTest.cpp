// The File menu's generated submenus on their own, with a fake port.
#include "app/FileMenus.h"

#include "app/PrivateMenuEntry.h"
#include "app/ShippedTemplates.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>

using namespace VRO;

namespace {

// Builds the generated submenus into a plain menu and checks their entries, with a port that
// serves `recent` and notes each opened path in `opened`. The submenus are filled by the rebuild
// calls, so a test sets `recent` first and rebuilds before reading.
struct Fixture
{
    Fixture() { menus.build(&file); }

    QMainWindow window;
    QStringList recent;
    QStringList opened;
    QMenu file;
    FileMenus menus{&window, {[this] { return recent; }, [this](const QString &path) { opened << path; }}};
};

// Marks disabled entries with " [off]", so one list comparison covers both text and state.
QStringList texts(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions())
        out << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" [off]"));
    return out;
}

} // namespace

TEST(FileMenus, RecentFilesShowTheirNamesOpenTheirPathsAndStayOutOfTheCounters)
{
    Fixture f;
    EXPECT_EQ(texts(&f.file), (QStringList{"New from &Template", "Open &Recent"}));
    f.menus.rebuildRecentMenu();
    EXPECT_EQ(texts(f.menus.recentMenu()), QStringList{"(No Recent Files) [off]"});
    // Names as they stand, also odd ones; the menu is made afresh each time.
    f.recent = {QStringLiteral("/shows/Client Tour.VRO"), QStringLiteral("/shows/R&D <b>x.VRO"),
                QStringLiteral("/shows/")};
    f.menus.rebuildRecentMenu();
    f.menus.rebuildRecentMenu();
    // The name is what follows the last slash, so "/shows/" gives an empty entry, which is still
    // listed.
    EXPECT_EQ(texts(f.menus.recentMenu()), (QStringList{"Client Tour.VRO", "R&D <b>x.VRO", ""}));
    const QList<QAction *> entries = f.menus.recentMenu()->actions();
    for (int i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        // The entry shows just the name; the tooltip carries the full path. Triggering must pass
        // on that path, which the comparison after the loop checks along with the order.
        EXPECT_EQ(entries[i]->toolTip(), f.recent[i]);
        EXPECT_TRUE(isPrivateEntry(entries[i]));
        entries[i]->trigger();
    }
    EXPECT_EQ(f.opened, f.recent);
}

TEST(FileMenus, TemplatesAreListedOrSaidToBeMissing)
{
    Fixture f;
    f.menus.rebuildTemplateMenu();
    const QStringList shown = texts(f.menus.templateMenu());
    // The expected list depends on what is installed where the test runs, so both outcomes are
    // accepted: the disabled placeholder, or one entry for each path.
    const QStringList paths = ShippedTemplates::templatePaths();
    if (paths.isEmpty())
        EXPECT_EQ(shown, QStringList{"(no templates installed) [off]"});
    else
        EXPECT_EQ(shown.size(), paths.size());
}
