// The library actions on their own: a bare main window as the dialogs'
// parent and a fake port in place of the window's document, tools and panels.
#include "app/LibraryActions.h"

#include "library/PartOriginWindow.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/rig/Actor.h"
#include "storage/UserLibraryStore.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/PaperworkTools.h"
#include "tools/PlacementTools.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTemporaryDir>

using namespace VRO;

namespace {

// What the window would give the actions; records what they asked of it.
struct FakeWindow
{
    QMainWindow window;
    std::unique_ptr<Document> document = std::make_unique<Document>();
    // What the port returns as the active document. Setting it to null imitates a window without
    // one, while the objects made earlier stay alive in the owned document.
    Document *active = document.get();
    // Not opened here, so a test that wants to store something must open it on a file first.
    UserLibraryStore userLibrary;
    DesignWorkbench workbench;
    bool withWorkbench = true;
    // The tool in hand as the actions see it. Activating and arming both set it, and a test can
    // overwrite it to imitate the user changing tools.
    Tool *designTool = nullptr;
    // Tools picked from a workbench set land here, and tools armed directly land in the list
    // below, so a test can tell the two routes apart.
    QList<std::pair<ToolSet *, Tool *>> activated;
    QList<Tool *> armed;
    QList<Asset *> adopted;
    QStringList failures;
    int selects = 0;
    int centres = 0;
    // Declared last because its port reaches the members above. The lambdas read them at call
    // time, so switching active or withWorkbench takes effect on the next action.
    LibraryActions actions{&window,
                           {[this] { return active; }, [] { return nullptr; }, [this] { return active; },
                            [this] { return &userLibrary; }, [] { return nullptr; }, [] { return nullptr; },
                            [] { return nullptr; },
                            [this] {
                                ++centres;
                                return QPointF(3.0, 4.0);
                            },
                            [this] { return withWorkbench ? &workbench : nullptr; },
                            [this](ToolSet *set, Tool *tool) {
                                activated.push_back({set, tool});
                                designTool = tool;
                            },
                            [this] { return designTool; }, [this] { ++selects; },
                            [this](Tool *tool) {
                                armed << tool;
                                designTool = tool;
                            },
                            [this](Asset *style) { adopted << style; },
                            [this](const QString &text) { failures << text; }, [](TitleBlockLayout *) {}}};
};

// The assertion stops this helper alone and not the calling test. It fails when the attribute is
// missing or is not a string.
void setText(Asset *asset, const char *name, const QString &value)
{
    auto *text = dynamic_cast<AttributeString *>(asset->attributeByName(QString::fromLatin1(name)));
    ASSERT_NE(text, nullptr) << name;
    text->setValue(value);
}

} // namespace

TEST(LibraryActions, ExportsAnAssetOrALayoutOfTheActiveDocumentAndNothingElse)
{
    QTemporaryDir dir;
    FakeWindow fake;
    // The folder is declared before the window, so it is removed after the library that has a file
    // open in it.
    ASSERT_TRUE(fake.userLibrary.open(dir.filePath(QStringLiteral("user_assets.db"))));
    Document *doc = fake.document.get();
    doc->openTransaction(QStringLiteral("Content"));
    auto *asset = doc->addObject<Asset>();
    asset->setName(QStringLiteral("Logo"));
    auto *layout = doc->addObject<TitleBlockLayout>();
    layout->setName(QStringLiteral("Frame"));
    auto *rect = doc->addObject<RectangleObject>();
    doc->commitTransaction();
    Document other;
    // Has a valid id and a kind that can be exported, so its refusal can come just from belonging
    // to another document.
    auto *foreign = other.addObject<TitleBlockLayout>();
    foreign->setName(QStringLiteral("Elsewhere"));

    struct Row
    {
        const char *name;
        QString id;
        bool exports;
        QString stored;
    };
    const Row rows[] = {
        {"an asset", asset->id().toString(), true, QStringLiteral("Logo")},
        {"a title block layout", layout->id().toString(), true, QStringLiteral("Frame")},
        {"a rectangle", rect->id().toString(), false, {}},
        {"another document's layout", foreign->id().toString(), false, {}},
        {"an unknown id", UniqueId().toString(), false, {}},
        {"a damaged id", QStringLiteral("{not-an-id"), false, {}},
        {"an empty id", QString(), false, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The library fills up across the rows, so each row is measured against the count before
        // it: 0, then 1, then 2 for the rest.
        const int before = int(fake.userLibrary.entries().size());
        // An empty string means success; otherwise it is the reason for the refusal.
        const QString error = fake.actions.exportToUserLibrary(row.id);
        EXPECT_EQ(error.isEmpty(), row.exports) << error.toStdString();
        const QList<UserLibraryEntry> after = fake.userLibrary.entries();
        ASSERT_EQ(int(after.size()), before + (row.exports ? 1 : 0));
        if (row.exports)
            EXPECT_TRUE(std::any_of(after.cbegin(), after.cend(),
                                    [&](const UserLibraryEntry &entry) { return entry.name == row.stored; }));
    }
    // A layout handed over directly must still belong to the active document.
    EXPECT_FALSE(fake.actions.exportLayoutToUserLibrary(foreign).isEmpty());
    EXPECT_FALSE(fake.actions.exportLayoutToUserLibrary(nullptr).isEmpty());
    // Without a document nothing is exported.
    fake.active = nullptr;
    EXPECT_FALSE(fake.actions.exportToUserLibrary(asset->id().toString()).isEmpty());
    EXPECT_FALSE(fake.actions.exportLayoutToUserLibrary(layout).isEmpty());
    // Still Logo and Frame from the first two rows, so none of the refused calls stored anything.
    EXPECT_EQ(int(fake.userLibrary.entries().size()), 2);
}

TEST(LibraryActions, AStoreThatCannotWriteGivesItsErrorBack)
{
    FakeWindow fake; // its library was never opened
    auto *asset = fake.document->addObject<Asset>();
    asset->setName(QStringLiteral("Logo"));
    const QString error = fake.actions.exportToUserLibrary(asset->id().toString());
    EXPECT_FALSE(error.isEmpty());
    // The store's own message is passed on unchanged.
    EXPECT_EQ(error, fake.userLibrary.lastError());
}

TEST(LibraryActions, ADoubleClickedAssetDoesWhatItsKindAsks)
{
    FakeWindow fake;
    Document *doc = fake.document.get();
    auto *symbol = doc->addObject<Asset>();
    auto *second = doc->addObject<Asset>();
    auto *style = doc->addObject<Asset>();
    style->setName(QStringLiteral("Tag"));
    // This flag, not the name, makes the asset a data tag style.
    style->setDataTagStyle(true);
    auto *unstored = doc->addObject<Asset>();
    unstored->setName(QStringLiteral("Spot"));
    // The type marks it as a fixture, and the reference points to a library item that cannot be
    // found, since this window's library was never opened.
    setText(unstored, "EquipmentType", QStringLiteral("Lighting Device"));
    setText(unstored, "OriginRef", QStringLiteral(R"({"itemId":"gdtf-x","kind":"userlib"})"));
    auto *damagedArchive = doc->addObject<Asset>();
    // Names an archive the document does not hold, so the fixture is recognised but cannot be
    // read.
    setText(damagedArchive, "GdtfArchiveId", QStringLiteral("no-such-archive"));

    // Any other asset arms one Place Actor tool, kept by the window.
    fake.actions.actorDoubleClicked(symbol);
    PlaceActorTool *tool = fake.actions.placeActorTool();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->parent(), &fake.window);
    EXPECT_EQ(tool->asset(), symbol);
    fake.actions.actorDoubleClicked(second);
    EXPECT_EQ(fake.actions.placeActorTool(), tool);
    EXPECT_EQ(tool->asset(), second);
    // The same pointer twice: the second double click gives the existing tool a new asset and arms
    // it again instead of making another.
    EXPECT_EQ(fake.armed, (QList<Tool *>{tool, tool}));

    // A data tag style is adopted and the Data Tags tool picked; nothing is armed.
    fake.actions.actorDoubleClicked(style);
    EXPECT_EQ(fake.adopted, QList<Asset *>{style});
    // Fatal on purpose, since the lines below take the front of the list.
    ASSERT_EQ(fake.activated.size(), 1);
    EXPECT_TRUE(qobject_cast<DataTagsTool *>(fake.activated.front().second));
    // The tool must come from the set it was activated with, not from some other one.
    EXPECT_TRUE(fake.activated.front().first->tools().contains(fake.activated.front().second));
    EXPECT_EQ(fake.armed.size(), 2);
    // Without a workbench the style is still adopted.
    fake.withWorkbench = false;
    fake.actions.actorDoubleClicked(style);
    // The style is adopted a second time, while the count of activated tools stays at one.
    EXPECT_EQ(fake.adopted.size(), 2);
    EXPECT_EQ(fake.activated.size(), 1);

    // A fixture type without its file says why and arms nothing.
    fake.actions.actorDoubleClicked(unstored);
    ASSERT_EQ(fake.failures.size(), 1);
    EXPECT_TRUE(fake.failures.front().contains(QStringLiteral("\"Spot\""))) << fake.failures.front().toStdString();
    EXPECT_EQ(fake.armed.size(), 2);

    // A fixture whose archive cannot be read places nothing at the view's
    // middle and leaves no empty step.
    const QStringList steps = doc->undoStackNames();
    fake.actions.actorDoubleClicked(damagedArchive);
    // The centre is asked for once, so the action got as far as choosing a place before it gave
    // up. The unchanged steps and the closed transaction show that it cleaned up after itself.
    EXPECT_EQ(fake.centres, 1);
    EXPECT_EQ(doc->undoStackNames(), steps);
    EXPECT_FALSE(doc->hasActiveTransaction());
    EXPECT_EQ(fake.armed.size(), 2);
}

TEST(LibraryActions, ThePartOriginWindowIsOneAtATimeAndItsCloseReturnsToSelectOnlyUnderSetOrigin)
{
    FakeWindow fake;
    auto *asset = fake.document->addObject<Asset>();
    auto *actor = fake.document->addObject<Actor>();

    // Without a document or an asset nothing opens.
    fake.active = nullptr;
    fake.actions.openPartOriginWindow(nullptr, asset, actor);
    // Restored before the next call, so that each of the two refusals has a single cause.
    fake.active = fake.document.get();
    fake.actions.openPartOriginWindow(nullptr, nullptr, actor);
    EXPECT_EQ(fake.actions.partOriginWindow(), nullptr);
    EXPECT_TRUE(fake.activated.isEmpty());

    fake.actions.openPartOriginWindow(nullptr, asset, actor);
    // Held in a QPointer so that the test can later see this window being deleted.
    QPointer<PartOriginWindow> first = fake.actions.partOriginWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), &fake.window);
    // The window opens 24 pixels right of and below the main window's top left corner, in global
    // coordinates.
    EXPECT_EQ(first->pos(), fake.window.mapToGlobal(QPoint(24, 24)));
    ASSERT_EQ(fake.activated.size(), 1);
    auto *origin = qobject_cast<SetOrigin2DTool *>(fake.activated.front().second);
    ASSERT_TRUE(origin);

    // A second one replaces the first, whose close does not leave the tool.
    fake.actions.openPartOriginWindow(nullptr, asset, actor);
    QPointer<PartOriginWindow> second = fake.actions.partOriginWindow();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The replaced window may be deleted some time after the call, so the wait lets the event loop
    // run until the pointer turns null.
    EXPECT_TRUE(test::waitUntil([&] { return first.isNull(); }));
    // The set-origin tool is still in hand at this point, so a replaced window must not count as
    // one closed by the user; otherwise the new window would lose its tool.
    EXPECT_EQ(fake.selects, 0);

    // Closed under the set-origin tool it goes back to Select; under another tool it does not.
    second->reject();
    // Checked without a wait, as the return to Select happens during the reject.
    EXPECT_EQ(fake.selects, 1);
    fake.actions.openPartOriginWindow(nullptr, asset, actor);
    QPointer<PartOriginWindow> third = fake.actions.partOriginWindow();
    ASSERT_TRUE(third);
    // Null stands for any tool other than set-origin. The user has moved on, so closing the window
    // must leave that choice alone and the count stays at one.
    fake.designTool = nullptr;
    third->reject();
    EXPECT_EQ(fake.selects, 1);
}

TEST(LibraryActions, TheBenchArmsTheFixtureToolOnlyWithBothIdsAndAWorkbench)
{
    struct Row
    {
        const char *name;
        QString source;
        QString item;
        bool workbench;
        bool arms;
    };
    // Each refused row lacks exactly one of the three conditions that the first row meets.
    const Row rows[] = {
        {"both ids", QStringLiteral("user"), QStringLiteral("spot"), true, true},
        {"no source", QString(), QStringLiteral("spot"), true, false},
        {"no item", QStringLiteral("user"), QString(), true, false},
        {"no workbench", QStringLiteral("user"), QStringLiteral("spot"), false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeWindow fake;
        fake.withWorkbench = row.workbench;
        // The display name is left empty in all rows, and that alone is no reason to refuse.
        EXPECT_EQ(fake.actions.armLightingPlacement(row.source, row.item, QString()), row.arms);
        // Fatal, because the code below takes the front of the list. A refusal must also leave no
        // tool activated.
        ASSERT_EQ(fake.activated.size(), row.arms ? 1 : 0);
        if (!row.arms)
            continue;
        auto *tool = qobject_cast<LightingDeviceTool *>(fake.activated.front().second);
        ASSERT_TRUE(tool);
        EXPECT_TRUE(tool->hasFixture());
        // Without a display name the item's id names it.
        EXPECT_EQ(tool->fixtureName(), row.item);
    }
}
