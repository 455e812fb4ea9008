// Assets and title block layouts exported from the window to the user
// library, and brought back by a script: the record, the thumbnail, the
// failures the user is told about, and the round trip.
#include "ImportTestSupport.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "app/panels/WindowPanels.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/codec/LibraryAssetCodec.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QToolButton>
#include <QStandardPaths>

using namespace VRO;
using VRO::importtest::DialogScript;
using VRO::importtest::ShownWindow;

namespace {

RectangleObject *addRect(Document *doc, double x, double y, double w, double h)
{
    auto *r = doc->addObject<RectangleObject>();
    r->setCorner1(glm::dvec3(-w / 2, -h / 2, 0));
    r->setCorner2(glm::dvec3(w / 2, h / 2, 0));
    r->setLocation(glm::dvec3(x, y, 0));
    return r;
}

// A symbol asset of two rectangles and a layout placing it twice, as one
// committed step.
struct Content
{
    Asset *asset = nullptr;
    TitleBlockLayout *layout = nullptr;
};

Content addContent(Document *doc)
{
    Content c;
    doc->openTransaction(QStringLiteral("Content"));
    c.asset = doc->addObject<Asset>();
    c.asset->setName(QStringLiteral("Logo"));
    for (RectangleObject *r : {addRect(doc, -20, 0, 10, 10), addRect(doc, 20, 0, 10, 30)}) {
        r->parentAssetLink().setLink(c.asset);
        c.asset->childObjects().addLink(r);
    }
    c.asset->setTitleBlockPart(true);
    c.layout = doc->addObject<TitleBlockLayout>();
    c.layout->setName(QStringLiteral("Frame"));
    tbl::Slot a;
    a.id = QStringLiteral("a");
    a.part = c.asset->id().toString();
    tbl::Slot b = a;
    b.id = QStringLiteral("b");
    c.layout->setSlots({a, b});
    doc->commitTransaction();
    return c;
}

int rowCount(UserLibraryStore *store)
{
    return int(store->entries().size());
}

QString librariesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/libraries");
}

} // namespace

// Every test starts without a user library: the suite's one temporary home
// would otherwise carry rows, and a file where the library's folder
// belongs, from one test to the next.
class MainWindowLibraryExport : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(librariesFolder().startsWith(QDir::tempPath())) << "the libraries must be the test run's own";
        QDir(librariesFolder()).removeRecursively();
    }
    void TearDown() override { QDir(librariesFolder()).removeRecursively(); }
};

TEST_F(MainWindowLibraryExport, AssetAndLayoutRowsCarryRecordThumbnailAndType)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *doc = window.document();
    const Content c = addContent(doc);
    UserLibraryStore *store = window.userLibraryStore();
    ASSERT_TRUE(store->isOpen()) << store->lastError().toStdString();

    EXPECT_EQ(window.exportToUserLibrary(c.asset->id().toString()), QString());
    const QString assetRow = c.asset->id().toString();
    EXPECT_EQ(store->geometryJson(assetRow), LibraryAssetCodec::encodeAsset(c.asset));
    const QList<UserLibraryEntry> entries = store->entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("Logo"));
    EXPECT_EQ(entries[0].type, DocumentSource::contentTypeOf(c.asset));
    EXPECT_EQ(entries[0].type, QStringLiteral("title-block-part"));
    EXPECT_EQ(entries[0].folderPath, QString());
    const QImage thumb = QImage::fromData(store->thumbnail(assetRow), "PNG");
    EXPECT_EQ(thumb.size(), QSize(128, 128));

    EXPECT_EQ(window.exportToUserLibrary(c.layout->id().toString()), QString());
    const QString layoutRow = c.layout->id().toString();
    EXPECT_EQ(store->geometryJson(layoutRow), LibraryAssetCodec::encodeLayout(doc, c.layout));
    EXPECT_EQ(QImage::fromData(store->thumbnail(layoutRow), "PNG").size(), QSize(128, 128));
    for (const UserLibraryEntry &entry : store->entries())
        if (entry.id == layoutRow) {
            EXPECT_EQ(entry.type, QStringLiteral("title-block"));
        }

    // Exporting again replaces the row and keeps the user's folder.
    ASSERT_TRUE(store->setFolder(assetRow, QStringLiteral("Mine")));
    doc->openTransaction(QStringLiteral("Rename"));
    c.asset->setName(QStringLiteral("Logo 2"));
    doc->commitTransaction();
    EXPECT_EQ(window.exportToUserLibrary(assetRow), QString());
    EXPECT_EQ(rowCount(store), 2);
    for (const UserLibraryEntry &entry : store->entries())
        if (entry.id == assetRow) {
            EXPECT_EQ(entry.name, QStringLiteral("Logo 2"));
            EXPECT_EQ(entry.folderPath, QStringLiteral("Mine"));
        }

    // The panel's requests run the same exports.
    doc->openTransaction(QStringLiteral("Empty"));
    auto *empty = doc->addObject<Asset>();
    empty->setName(QStringLiteral("Blank"));
    doc->commitTransaction();
    emit window.sidePanels().library()->actorExportToLibraryRequested(empty);
    EXPECT_EQ(rowCount(store), 3);
    EXPECT_TRUE(store->thumbnail(empty->id().toString()).isEmpty()) << "nothing to draw, still exported";
    EXPECT_FALSE(store->geometryJson(empty->id().toString()).isEmpty());
}

TEST_F(MainWindowLibraryExport, WhatCannotBeExportedTouchesNoRow)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *doc = window.document();
    const Content c = addContent(doc);
    UserLibraryStore *store = window.userLibraryStore();
    const QString rectId = c.asset->childObjects().linkedObjects().front()->id().toString();
    for (const QString &id : {rectId, QStringLiteral("nonsense"), QString()})
        EXPECT_EQ(window.exportToUserLibrary(id), QStringLiteral("Not an asset or title block layout."));
    EXPECT_EQ(window.exportLayoutToUserLibrary(nullptr), QStringLiteral("Not an asset or title block layout."));
    // A layout of another document is not the window's to export.
    Document other;
    other.openTransaction(QStringLiteral("x"));
    auto *foreign = other.addObject<TitleBlockLayout>();
    other.commitTransaction();
    EXPECT_EQ(window.exportLayoutToUserLibrary(foreign), QStringLiteral("Not an asset or title block layout."));

    // Unknown layout ids and null assets do nothing and say nothing.
    DialogScript script({});
    window.onExportTitleBlockLayoutToLibrary(rectId);
    window.onExportTitleBlockLayoutToLibrary(QStringLiteral("nonsense"));
    window.onExportAssetToLibrary(nullptr);
    emit window.sidePanels().library()->titleBlockLayoutExportRequested(QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.titles.isEmpty());
    EXPECT_EQ(rowCount(store), 0);

    // Through the meta-object, as scripts reach it.
    QString result;
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "exportLayoutToUserLibrary", Q_RETURN_ARG(QString, result),
                                          Q_ARG(VRO::TitleBlockLayout *, c.layout)));
    EXPECT_EQ(result, QString());
    EXPECT_EQ(rowCount(store), 1);
}

TEST_F(MainWindowLibraryExport, AnUnavailableLibraryFailsEveryExportWithItsError)
{
    // A file where the library's folder belongs: the library cannot open.
    const QString folder = librariesFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile blocker(folder + QStringLiteral("/user"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ShownWindow shown;
    MainWindow &window = shown.window;
    const Content c = addContent(window.document());
    ASSERT_FALSE(window.userLibraryStore()->isOpen());
    ASSERT_FALSE(window.userLibraryStore()->lastError().isEmpty());
    const QString error = QStringLiteral("Library database is not open");
    EXPECT_EQ(window.exportToUserLibrary(c.asset->id().toString()), error);
    EXPECT_EQ(window.exportToUserLibrary(c.layout->id().toString()), error);

    DialogScript script({});
    window.onExportAssetToLibrary(c.asset);
    window.onExportTitleBlockLayoutToLibrary(c.layout->id().toString());
    EXPECT_EQ(script.titles, (QStringList{QStringLiteral("Export Failed"), QStringLiteral("Export Failed")}));
    EXPECT_EQ(script.boxTexts,
              (QStringList{QStringLiteral("Could not export asset to library:\n") + error,
                           QStringLiteral("Could not export title block to library:\n") + error}));
    QFile::remove(blocker.fileName());
}

TEST_F(MainWindowLibraryExport, ScriptImportBringsExportedItemsBackOnce)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *doc = window.document();
    const Content c = addContent(doc);
    ASSERT_EQ(window.exportToUserLibrary(c.asset->id().toString()), QString());
    ASSERT_EQ(window.exportToUserLibrary(c.layout->id().toString()), QString());
    UserLibraryStore *store = window.userLibraryStore();
    ASSERT_TRUE(store->exportAsset(QStringLiteral("broken"), QStringLiteral("Broken"), QStringLiteral("[{]"), {},
                                   QStringLiteral("title-block"), QString(), {}, {}));

    // What brings nothing back gives a null id and leaves no step.
    const QStringList stepsBefore = doc->undoStackNames();
    const size_t objectsBefore = doc->objects().size();
    const std::pair<const char *, QString> nothing[] = {
        {"", c.layout->id().toString()}, {"global", QString()},        {"catalogue", c.layout->id().toString()},
        {"global", QStringLiteral("no-such-row")}, {"global", QStringLiteral("broken")},
        {"document", QStringLiteral("not-an-id")},
    };
    for (const auto &[sourceId, itemId] : nothing) {
        EXPECT_TRUE(window.scriptImportLibraryItem(QLatin1String(sourceId), itemId).isNull())
            << sourceId << " " << itemId.toStdString();
        EXPECT_EQ(doc->undoStackNames(), stepsBefore) << sourceId;
        EXPECT_EQ(doc->objects().size(), objectsBefore) << sourceId;
    }
    // The document's own objects are their own definitions.
    EXPECT_EQ(window.scriptImportLibraryItem(QStringLiteral("document"), c.asset->id().toString()), c.asset->id());

    // The layout comes back with its part, in one step, and only once.
    const UniqueId layoutId = window.scriptImportLibraryItem(QStringLiteral("global"), c.layout->id().toString());
    auto *layout = qobject_cast<TitleBlockLayout *>(doc->objectById(layoutId));
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(layout, c.layout);
    EXPECT_EQ(layout->name(), QStringLiteral("Frame"));
    const QList<tbl::Slot> slotList = layout->layoutSlots();
    ASSERT_EQ(slotList.size(), 2);
    auto *part = qobject_cast<Asset *>(doc->objectById(UniqueId::fromString(slotList[0].part)));
    ASSERT_NE(part, nullptr);
    EXPECT_NE(part, c.asset);
    EXPECT_EQ(slotList[1].part, slotList[0].part);
    EXPECT_EQ(part->childObjects().linkedObjects().size(), 2u);
    EXPECT_EQ(doc->undoStackNames().size(), stepsBefore.size() + 1);
    EXPECT_EQ(doc->undoText(), QStringLiteral("Import Asset"));
    EXPECT_EQ(window.scriptImportLibraryItem(QStringLiteral("global"), c.layout->id().toString()), layoutId);
    EXPECT_EQ(doc->undoStackNames().size(), stepsBefore.size() + 1);

    // The title block part row comes back as a definition: no placement.
    const UniqueId partId = window.scriptImportLibraryItem(QStringLiteral("global"), c.asset->id().toString());
    auto *again = qobject_cast<Asset *>(doc->objectById(partId));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, c.asset);
    EXPECT_TRUE(again->isTitleBlockPart());
    EXPECT_EQ(again->name(), QStringLiteral("Logo"));

    doc->undo();
    doc->undo();
    EXPECT_EQ(doc->objectById(layoutId), nullptr);
    EXPECT_EQ(doc->objects().size(), objectsBefore);
}

TEST_F(MainWindowLibraryExport, RowsAreTypedByTheirContent)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *doc = window.document();
    UserLibraryStore *store = window.userLibraryStore();
    ASSERT_TRUE(store->isOpen()) << store->lastError().toStdString();
    doc->openTransaction(QStringLiteral("Assets"));
    const auto assetOf = [&](double extrude) {
        auto *asset = doc->addObject<Asset>();
        auto *rect = doc->addObject<RectangleObject>();
        rect->setCorner2({10, 10, 0});
        rect->attributeByName(QStringLiteral("ExtrudeHeight"))->fromVariant(extrude);
        rect->parentAssetLink().setLink(asset);
        asset->childObjects().addLink(rect);
        return asset;
    };
    Asset *flat = assetOf(0);
    Asset *raised = assetOf(50);
    doc->commitTransaction();
    for (const auto &[asset, type] : {std::pair<Asset *, const char *>{flat, "2d-object"}, {raised, "2d3d-object"}}) {
        EXPECT_EQ(window.exportToUserLibrary(asset->id().toString()), QString());
        EXPECT_EQ(store->entry(asset->id().toString()).type, QString::fromLatin1(type));
    }
}

// The library opens on first use, so that starting the window leaves no
// library file; one already on disk (a batch import's, say) is the user's,
// and the Library dock lists it from the start.
TEST_F(MainWindowLibraryExport, ALibraryOnDiskIsListedFromTheStart)
{
    const QString path = UserLibraryStore::defaultPath();
    QFile::remove(path);
    {
        ShownWindow shown;
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    {
        UserLibraryStore store;
        ASSERT_TRUE(store.open()) << store.lastError().toStdString();
        ASSERT_TRUE(store.exportAsset(QStringLiteral("row-1"), QStringLiteral("Imported"), QStringLiteral("{}"), {},
                                      QStringLiteral("2d-object"), QString(), {}, {}));
    }
    {
        ShownWindow shown;
        LibraryPanel *panel = shown.window.sidePanels().library();
        panel->navigateToFolder(QStringLiteral("global"), QString());
        // Shows the path's new buttons (a widget put in a layout is shown
        // by a queued call); deleting the old ones waits for the event loop.
        QCoreApplication::processEvents();
        QStringList listed;
        for (int i = 0; i < panel->itemList()->count(); ++i)
            listed << panel->itemList()->item(i)->data(LibraryRoles::ItemIdRole).toString();
        EXPECT_EQ(listed, QStringList({QStringLiteral("row-1")}));
        // The path shown is the library's alone: the document's is gone
        // from view at once, not when its button is deleted.
        QStringList path;
        for (const QToolButton *button : panel->findChildren<QToolButton *>())
            if (!button->isHidden() && (button->text() == QStringLiteral("This Document")
                                               || button->text() == QStringLiteral("User Library")))
                path << button->text();
        EXPECT_EQ(path, QStringList({QStringLiteral("User Library")}));
    }
    QFile::remove(path);
}
