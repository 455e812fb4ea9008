// What a fresh install offers to place, in a window whose program has the
// shipped example beside it: the Lighting Device picker of a new drawing
// lists the example's fixture types, once, and what it lists places.
#include "app/MainWindow.h"
#include "app/ShippedTemplates.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/GlobalLibrarySource.h"
#include "scene/data/document/Document.h"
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
#include <QFileInfo>
#include <QListWidget>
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
    GlobalLibrarySource *user = w.window.libraryPanel()->userLibrarySource();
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
    Canvas2DView *view = w.window.designCanvasView();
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
