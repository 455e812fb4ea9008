// What a fresh install offers to place, in a window whose program has the
// shipped example beside it: the Lighting Device picker of a new drawing
// lists the example's fixture types, once, and what it lists places.
#include "app/MainWindow.h"
#include "app/ShippedTemplates.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "app/StatusOverlay.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibraryRoles.h"
#include "storage/DocumentStore.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/UserLibraryStore.h"
#include "tools/PlacementTools.h"
#include "tools/SelectTool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "ui/pickers/FixturePickerPopup.h"

#include "ShownMainWindow.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace VRO;

namespace {

struct Window : ShownMainWindow
{
    template <typename T>
    T *choose()
    {
        for (ToolSet *set : window.currentWorkbench()->toolSets())
            for (Tool *tool : set->tools())
                if (auto *typed = qobject_cast<T *>(tool)) {
                    window.onSearchedToolChosen(set, typed);
                    return typed;
                }
        return nullptr;
    }
    FixturePickerPopup *shownPicker()
    {
        FixturePickerPopup *picker = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            picker = window.findChild<FixturePickerPopup *>();
            return picker && picker->isVisible();
        }));
        return picker;
    }
    // The rows of the fixture picker once it shows.
    QListWidget *pickerRows()
    {
        FixturePickerPopup *picker = shownPicker();
        return picker ? picker->findChild<QListWidget *>() : nullptr;
    }
    // Placed ones: the copy on the pointer is none.
    int fixtures(const LightingDeviceTool *tool) const
    {
        int count = 0;
        for (const auto &object : doc->objects())
            count += qobject_cast<LightingDevice *>(object.get()) && object.get() != tool->ghostObject();
        return count;
    }
};

QStringList rowNames(const QListWidget &list)
{
    QStringList names;
    for (int row = 0; row < list.count(); ++row)
        names << list.item(row)->data(Qt::DisplayRole).toString();
    return names;
}

} // namespace

TEST(StarterLibrary, ANewDrawingsFixturePickerOffersTheExamplesTypesOnceAndTheyPlace)
{
    ASSERT_FALSE(QFileInfo::exists(UserLibraryStore::defaultPath())) << "not a fresh install";
    ASSERT_TRUE(QFileInfo::exists(ShippedTemplates::examplePath())) << "the example ships beside the program";
    Window w;
    LightingDeviceTool *tool = w.choose<LightingDeviceTool>();
    ASSERT_NE(tool, nullptr);
    FixturePickerPopup *picker = w.shownPicker();
    ASSERT_NE(picker, nullptr);
    auto *list = picker->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(rowNames(*list).count(QStringLiteral("Example Wash")), 1) << rowNames(*list).join(", ").toStdString();

    // Browse in Library shows the same type in the User Library.
    GlobalLibrarySource *user = w.window.sidePanels().library()->userLibrarySource();
    ASSERT_NE(user, nullptr);
    int listed = 0;
    const QStringList folders = user->folders() << QString();
    for (const QString &folder : folders)
        for (const LibraryItem &item : user->items(folder))
            listed += item.name == QLatin1String("Example Wash") && item.contentType == QLatin1String("Lighting Device");
    EXPECT_EQ(listed, 1);

    // Chosen with a click and clicked onto the plan, it is one fixture.
    const int row = int(rowNames(*list).indexOf(QStringLiteral("Example Wash")));
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    ASSERT_TRUE(tool->hasFixture());
    EXPECT_EQ(tool->fixtureName(), QStringLiteral("Example Wash"));
    Canvas2DView *view = w.window.viewFrames().designCanvas();
    const QPoint at = view->rect().center();
    QCursor::setPos(view->mapToGlobal(at));
    QTest::mouseMove(view, at);
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    EXPECT_TRUE(test::waitUntil([&] { return w.fixtures(tool) == 1; })) << "placed";

    // Opened again, the picker lists the type once, not twice, though the
    // drawing now holds it too.
    w.choose<SelectTool>();
    tool->setFixture(QString(), QString(), QString());
    w.choose<LightingDeviceTool>();
    picker = w.shownPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(rowNames(*list).count(QStringLiteral("Example Wash")), 1);
    int rows = 0;
    for (const UserLibraryEntry &entry : w.window.userLibraryStore()->entries())
        rows += entry.type == QLatin1String("Lighting Device");
    EXPECT_EQ(rows, 1);
}

// The Lighting Device tool taken up again and again, in the example, with a
// type of the user library: each ghost brings the type in and takes it away
// again, so the drawing's library lists the type no more often than before.
TEST(StarterLibrary, EachStartOfTheToolWithAUserLibraryTypeLeavesTheDrawingsLibraryAsItWas)
{
    ASSERT_FALSE(QFileInfo::exists(UserLibraryStore::defaultPath())) << "not a fresh install";
    Window w;
    QTemporaryDir dir;
    const QString show = dir.filePath(QStringLiteral("Example.VRO"));
    ASSERT_TRUE(QFile::copy(ShippedTemplates::examplePath(), show));
    QFile::setPermissions(show, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(w.window.openFile(show, false));
    w.doc = w.window.document();
    DocumentSource *own = w.window.sidePanels().library()->documentSource();
    ASSERT_NE(own, nullptr);
    const auto listed = [&] {
        QStringList tiles;
        for (const LibraryItem &item : own->items(QString()))
            tiles << item.name;
        return tiles;
    };
    const QStringList before = listed();

    LightingDeviceTool *tool = w.choose<LightingDeviceTool>();
    ASSERT_NE(tool, nullptr);
    QListWidget *list = w.pickerRows();
    ASSERT_NE(list, nullptr);
    const int row = int(rowNames(*list).indexOf(QStringLiteral("Example Wash")));
    ASSERT_NE(row, -1) << "the picker lists the user library's Example Wash";
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    ASSERT_TRUE(tool->hasFixture());
    Canvas2DView *view = w.window.viewFrames().designCanvas();
    const QPoint at = view->rect().center();
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        if (start > 0)
            w.choose<LightingDeviceTool>();
        QCursor::setPos(view->mapToGlobal(at + QPoint(start, 0)));
        QTest::mouseMove(view, at + QPoint(start, 0));
        ASSERT_TRUE(test::waitUntil([&] { return tool->ghostObject() != nullptr; })) << "no ghost";
        w.choose<SelectTool>();
        ASSERT_TRUE(test::waitUntil([&] { return !tool->ghostObject(); }));
        EXPECT_EQ(listed().join(", ").toStdString(), before.join(", ").toStdString())
            << "the drawing's library grew by the ghost's type";
    }
}

namespace {

QStringList tileNames(const QListWidget &list)
{
    QStringList names;
    for (int row = 0; row < list.count(); ++row)
        if (!list.item(row)->isHidden())
            names << list.item(row)->text();
    return names;
}

} // namespace

// The ready-made paperwork has no document to come from in a new drawing:
// a user who searches the library for it by name finds it there, once.
TEST(StarterLibrary, ASearchFindsTheReadyMadeTitleBlockAndTagStylesByTheirNames)
{
    ASSERT_FALSE(QFileInfo::exists(UserLibraryStore::defaultPath())) << "not a fresh install";
    Window w;
    LibraryPanel *panel = w.window.sidePanels().library();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return panel->isVisible(); }));
    panel->controls().scope->setCurrentIndex(panel->controls().scope->findData(2));
    QListWidget *list = panel->itemList();
    ASSERT_NE(list, nullptr);

    struct Case
    {
        const char *typed;
        const char *found;
    };
    for (const Case &c : {Case{"DMX Address", "DMX Address"}, Case{"Standard", "Standard"},
                          Case{"channel", "Channel"}, Case{"DMX Address", "DMX Address"}}) {
        SCOPED_TRACE(c.typed);
        panel->searchField()->clear();
        panel->searchField()->setFocus();
        QTest::keyClicks(panel->searchField(), QString::fromLatin1(c.typed));
        EXPECT_TRUE(test::waitUntil([&] { return tileNames(*list).contains(QString::fromLatin1(c.found)); }))
            << tileNames(*list).join(", ").toStdString();
    }

    // Searched four times, the library holds each starter once.
    QStringList styles;
    int standards = 0;
    for (const UserLibraryEntry &entry : w.window.userLibraryStore()->entries()) {
        if (entry.type == QLatin1String("data-tag-style"))
            styles << entry.name;
        standards += entry.type == QLatin1String("title-block") && entry.name == QLatin1String("Standard");
    }
    EXPECT_EQ(styles.size(), 9) << styles.join(", ").toStdString();
    EXPECT_EQ(styles.count(QStringLiteral("DMX Address")), 1);
    EXPECT_EQ(standards, 1);
}

// A user's own library keeps what they made of it: a removed starter is not
// written back, and a title block of their own named "Standard" stands.
TEST(StarterLibrary, ASearchLeavesAUsersOwnTagStylesAndTitleBlockAlone)
{
    Window w;
    UserLibraryStore *store = w.window.userLibraryStore();
    ASSERT_TRUE(store && store->isOpen());
    ASSERT_TRUE(store->exportAsset(QStringLiteral("{mine-style}"), QStringLiteral("My Tag"), QStringLiteral("[]"), {},
                                   QStringLiteral("data-tag-style"), {}, {}, {}));
    ASSERT_TRUE(store->exportAsset(QStringLiteral("{mine-block}"), QStringLiteral("Standard"), QStringLiteral("[]"), {},
                                   QStringLiteral("title-block"), {}, {}, {}));
    LibraryPanel *panel = w.window.sidePanels().library();
    ASSERT_NE(panel, nullptr);
    panel->refreshUserLibrary();
    panel->controls().scope->setCurrentIndex(panel->controls().scope->findData(2));
    panel->searchField()->setFocus();
    QTest::keyClicks(panel->searchField(), QStringLiteral("My Tag"));
    ASSERT_TRUE(test::waitUntil([&] { return tileNames(*panel->itemList()).contains(QStringLiteral("My Tag")); }));
    QStringList rows;
    for (const UserLibraryEntry &entry : store->entries())
        rows << entry.type + QLatin1Char(':') + entry.name;
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("data-tag-style:My Tag"), QStringLiteral("title-block:Standard")}));
}

// A fixture type of the User Library, opened from its tile in a new drawing
// never saved, is a fixture on the plan, or the user is told why not.
TEST(StarterLibrary, AUserLibraryFixtureTypesTilePlacesInANewDrawing)
{
    Window w;
    // The picker of a fresh install puts the example's types in the library.
    ASSERT_NE(w.choose<LightingDeviceTool>(), nullptr);
    FixturePickerPopup *picker = w.shownPicker();
    ASSERT_NE(picker, nullptr);
    picker->close();
    w.choose<SelectTool>();
    LibraryPanel *panel = w.window.sidePanels().library();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return panel->isVisible(); }));
    ASSERT_FALSE(w.window.sessions().activeStore()->isOpen());
    panel->controls().scope->setCurrentIndex(panel->controls().scope->findData(2));
    panel->searchField()->setFocus();
    QTest::keyClicks(panel->searchField(), QStringLiteral("Example Wash"));
    QListWidget *list = panel->itemList();
    QListWidgetItem *tile = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (int row = 0; row < list->count() && !tile; ++row)
            if (!list->item(row)->isHidden() && list->item(row)->text() == QLatin1String("Example Wash")
                && list->item(row)->data(LibraryRoles::SourceIdRole).toString() != QLatin1String("document"))
                tile = list->item(row);
        return tile != nullptr;
    })) << tileNames(*list).join(", ").toStdString();
    list->scrollToItem(tile);
    const QPoint at = list->visualItemRect(tile).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    const auto placed = [&] {
        int count = 0;
        for (const auto &object : w.doc->objects())
            count += qobject_cast<LightingDevice *>(object.get()) != nullptr;
        return count;
    };
    EXPECT_TRUE(test::waitUntil([&] { return placed() == 1; }))
        << placed() << " placed; overlay: " << w.window.windowChrome().overlay()->shownTextValue().toStdString();
}
