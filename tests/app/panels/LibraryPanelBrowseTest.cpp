// The library panel's listing: revealing items, the search field, the type
// pills and the workgroup folder.
#include "app/panels/WindowPanels.h"
#include "library/DocumentSource.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibraryTypeFilter.h"
#include "library/VROFolderSource.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "support/FifoReaderWatch.h"
#include "support/ShownTooltip.h"
#include "support/WaitUntil.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "storage/DocumentAssetStore.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace VRO;

namespace {

// Each call commits a transaction of its own, so the asset is finished before a panel lists it.
// The object belongs to the document; the pointer is only borrowed and is not deleted by the
// tests.
Asset *addAsset(Document &doc, const QString &name)
{
    doc.openTransaction(QStringLiteral("asset"));
    auto *asset = doc.addObject<Asset>();
    asset->setName(name);
    doc.commitTransaction();
    return asset;
}

// The ids come in the panel's own order, so comparing the whole list checks the order of the
// sources as well as their presence.
QStringList sourceIds(LibraryPanel &panel)
{
    QStringList ids;
    for (LibrarySource *source : panel.librarySources())
        ids << source->sourceId();
    return ids;
}

// A hidden panel lists nothing until shown, so suites that read the listing
// show it first.
void showPanel(LibraryPanel &panel)
{
    // A fatal assertion needs a function that returns void, and it leaves this helper only, not
    // the test that called it.
    panel.show();
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible(); }, 2000));
}

} // namespace

TEST(LibraryPanelBrowse, RevealFindsDocumentAssetsEvenBehindASearch)
{
    // The document is declared before the panel, so it is destroyed after it: the panel never
    // outlives the document it was given.
    Document doc;
    LibraryPanel panel;
    showPanel(panel);
    panel.setDocument(&doc);
    Asset *chair = addAsset(doc, QStringLiteral("Chair"));
    Asset *desk = addAsset(doc, QStringLiteral("Desk"));
    // The refresh is synchronous for a shown panel: the tiles are there when the call returns,
    // with no event loop in between.
    panel.refreshAssets();
    ASSERT_EQ(panel.itemList()->count(), 2);

    // A search that hides the item hides the answer: the search is the user's.
    panel.searchField()->setText(QStringLiteral("chair"));
    // "chair" matches Chair alone, so Desk has no tile to reveal. The call answers false and must
    // leave the typed text untouched.
    EXPECT_FALSE(panel.revealItem(QStringLiteral("document"), desk->id().toString()));
    EXPECT_EQ(panel.searchField()->text(), QStringLiteral("chair"));
    panel.searchField()->clear();
    // With the field empty the same id is found. A reveal makes the tile current and selects it
    // alone.
    ASSERT_TRUE(panel.revealItem(QStringLiteral("document"), desk->id().toString()));
    ASSERT_TRUE(panel.itemList()->currentItem());
    EXPECT_EQ(panel.itemList()->currentItem()->text(), QStringLiteral("Desk"));
    EXPECT_EQ(panel.itemList()->selectedItems().size(), 1);

    struct Case
    {
        const char *source;
        QString item;
    };
    // Each row breaks one half of the address: an id no asset has, a null id, then Chair's real id
    // under another source and under an empty source id. An id is only found together with its own
    // source.
    const Case missing[] = {
        {"document", QStringLiteral("{00000000-0000-0000-0000-00000000abcd}")},
        {"document", QString()},
        {"global", chair->id().toString()},
        {"", chair->id().toString()},
    };
    for (const Case &c : missing)
        EXPECT_FALSE(panel.revealItem(QString::fromLatin1(c.source), c.item)) << c.source;

    // An asset removed from the document is no longer found.
    const QString chairId = chair->id().toString();
    // The id is copied first, because the asset must not be read once it is removed. No refresh
    // follows, so the reveal itself has to notice that the tile still listed has lost its asset.
    doc.openTransaction(QStringLiteral("remove"));
    doc.removeObject(chair->id());
    doc.commitTransaction();
    EXPECT_FALSE(panel.revealItem(QStringLiteral("document"), chairId));
}

TEST(LibraryPanelBrowse, DoubleClickOnADocumentAssetAsksToOpenIt)
{
    Document doc;
    LibraryPanel panel;
    showPanel(panel);
    panel.setDocument(&doc);
    Asset *chair = addAsset(doc, QStringLiteral("Chair"));
    panel.refreshAssets();
    QList<Asset *> opened;
    QObject::connect(&panel, &LibraryPanel::actorDoubleClicked, [&opened](Asset *asset) { opened << asset; });
    // The signal is raised by hand because the gesture that activates an item depends on the
    // platform's style. Row 0 is Chair, the only tile.
    emit panel.itemList()->itemActivated(panel.itemList()->item(0));
    EXPECT_EQ(opened, QList<Asset *>{chair});
}

TEST(LibraryPanelBrowse, WorkgroupFolderIsMountedReplacedAndRemoved)
{
    QTemporaryDir first;
    QTemporaryDir second;
    // Both folders hold a file of the same name, so only the path tells afterwards which one is
    // mounted. Opening for writing creates the empty file, and QFile closes it at the end of each
    // pass.
    for (const QTemporaryDir *dir : {&first, &second}) {
        QFile file(dir->filePath(QStringLiteral("Stage Set.kwz")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Settings outlive a test. A path left here by another run would be mounted at first use and
    // break the null check below.
    QSettings().remove(QStringLiteral("Library/workgroupDir"));
    LibraryPanel panel;
    panel.refreshAssets();
    EXPECT_EQ(panel.workgroupSource(), nullptr);

    panel.setWorkgroupDir(first.path());
    // The pointer is kept to compare identity: setting the same folder again must return this very
    // object, not a new source for the same path.
    VROFolderSource *mounted = panel.workgroupSource();
    ASSERT_TRUE(mounted);
    EXPECT_EQ(mounted->sourceId(), QStringLiteral("workgroup"));
    EXPECT_EQ(mounted->displayName(), QStringLiteral("Workgroup Library"));
    EXPECT_EQ(sourceIds(panel), (QStringList{"document", "vro-files", "workgroup"}));
    // The file "Stage Set.kwz" is listed as a folder under its name without the suffix.
    EXPECT_EQ(mounted->folders(), QStringList{"Stage Set"});

    panel.setWorkgroupDir(first.path()); // the same folder: kept as it is
    EXPECT_EQ(panel.workgroupSource(), mounted);
    // From here the test asks the panel for the source again and no longer uses the earlier
    // pointer, since the replaced source may be gone.
    panel.setWorkgroupDir(second.path());
    ASSERT_TRUE(panel.workgroupSource());
    EXPECT_EQ(panel.workgroupSource()->dir(), second.path());
    EXPECT_EQ(sourceIds(panel).count(QStringLiteral("workgroup")), 1);
    // An empty path unmounts the folder. The id leaves the source list, so revealing the file that
    // was listed before finds no source.
    panel.setWorkgroupDir(QString());
    EXPECT_EQ(panel.workgroupSource(), nullptr);
    EXPECT_EQ(sourceIds(panel), (QStringList{"document", "vro-files"}));
    EXPECT_FALSE(panel.revealItem(QStringLiteral("workgroup"), QStringLiteral("Stage Set.kwz")));
}

TEST(LibraryPanelBrowse, WorkgroupFromTheSettingsAtFirstUse)
{
    QTemporaryDir dir;
    // The stored path has two blanks before it and one after it. The source must report the bare
    // path, so this setting is trimmed when read, unlike the mounted folders further down.
    QSettings().setValue(QStringLiteral("Library/workgroupDir"), QStringLiteral("  ") + dir.path() + QStringLiteral(" "));
    LibraryPanel panel;
    // Nothing has shown or refreshed the panel yet. This call alone has to make it read the
    // setting and mount the folder.
    panel.focusSearch();
    ASSERT_TRUE(panel.workgroupSource());
    EXPECT_EQ(panel.workgroupSource()->dir(), dir.path());
    QSettings().remove(QStringLiteral("Library/workgroupDir"));
}

TEST(LibraryPanelBrowse, ListingFollowsTheBoundDocumentWhenShown)
{
    // Both documents are declared before the panel, so the one bound last is still alive when the
    // panel goes.
    Document first;
    Document second;
    addAsset(first, QStringLiteral("Chair"));
    addAsset(second, QStringLiteral("Truss"));
    addAsset(second, QStringLiteral("Deck"));
    LibraryPanel panel;
    showPanel(panel);
    panel.setDocument(&first);
    panel.refreshAssets();
    ASSERT_EQ(panel.itemList()->count(), 1);
    // Hidden, the panel only notes the change; shown, it rebuilds once.
    panel.hide();
    panel.setDocument(&second);
    // A rebuild posted by the document change would run here. The count staying at 1, still Chair,
    // shows that the hidden panel has not rebuilt.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.itemList()->count(), 1);
    panel.show();
    // The dock's own signal is sent by hand too, so the test does not depend on how the platform
    // delivers the show. The listing is then waited for, as it may come from a later turn of the
    // event loop.
    emit panel.visibilityChanged(true);
    ASSERT_TRUE(test::waitUntil([&] { return panel.itemList()->count() == 2; }, 5000));
    // Truss was added before Deck, so Deck in row 0 cannot come from the order of creation.
    EXPECT_EQ(panel.itemList()->item(0)->text(), QStringLiteral("Deck")) << "sorted by name";
}

namespace {

// A source over a fixed listing in its root.
class FixedSource : public LibrarySource
{
public:
    // Parameter and member share a name: in the initialiser the outer "listing" is the member and
    // the one inside the move is the parameter.
    explicit FixedSource(QList<LibraryItem> listing)
        : listing(std::move(listing))
    {
    }
    QString sourceId() const override { return QStringLiteral("fixed"); }
    QString displayName() const override { return QStringLiteral("Fixed"); }
    // The one folder is the root, written as a null string. Listing tests for empty, so null and
    // "" both mean the root, and a named folder lists nothing.
    QStringList folders() const override { return {QString()}; }
    QList<LibraryItem> items(const QString &folder) const override { return folder.isEmpty() ? listing : QList<LibraryItem>(); }
    QStringList contentTypes() const override { return {QStringLiteral("texture"), QStringLiteral("gdtf")}; }
    QList<LibraryItem> listing;
};

// Rows are skipped when hidden, so the result is the same whether a filter hides tiles or leaves
// them out of the grid.
QStringList visibleNames(LibraryPanel &panel)
{
    QStringList names;
    for (int i = 0; i < panel.itemList()->count(); ++i)
        if (!panel.itemList()->item(i)->isHidden())
            names << panel.itemList()->item(i)->text();
    return names;
}

// The name doubles as the id, so names in one listing must differ. The source id has to match the
// one FixedSource reports.
LibraryItem fixedItem(const char *name, const char *type, QStringList tags)
{
    LibraryItem item;
    item.id = QString::fromLatin1(name);
    item.sourceId = QStringLiteral("fixed");
    item.name = QString::fromLatin1(name);
    item.contentType = QString::fromLatin1(type);
    item.tags = std::move(tags);
    return item;
}

} // namespace

TEST(LibraryPanelBrowse, TypePillsAndTheQueryNarrowTheList)
{
    LibraryContentRegistry::instance().ensureBuiltins();
    const QString key = QStringLiteral("Library/typePillsHidden");
    // Switched-off pills are remembered in the settings. A leftover entry would start the panel
    // with some types already filtered out.
    QSettings().remove(key);
    LibraryPanel panel;
    panel.addLibrarySource(std::make_shared<FixedSource>(QList<LibraryItem>{
        fixedItem("Oak", "texture", {QStringLiteral("wood")}), fixedItem("Chair", "2d-object", {QStringLiteral("wood")}),
        fixedItem("Spot", "gdtf", {QStringLiteral("old")})}));
    showPanel(panel);
    panel.refreshAssets();
    panel.navigateToFolder(QStringLiteral("fixed"), QString());
    // The source gives Oak, Chair, Spot; the grid sorts them by name.
    EXPECT_EQ(visibleNames(panel), (QStringList{"Chair", "Oak", "Spot"}));

    // Both terms must hold. Oak and Chair carry the tag wood, Spot does not; the minus then drops
    // Oak as a texture, which leaves Chair.
    panel.searchField()->setText(QStringLiteral("tag:wood -type:texture"));
    EXPECT_EQ(visibleNames(panel), QStringList{"Chair"});
    panel.searchField()->clear();

    QToolButton *textures = nullptr;
    // The pill is looked up by its caption among the children of the pill container, which leaves
    // its position in the row open.
    for (QToolButton *button : panel.controls().types->findChildren<QToolButton *>())
        if (button->text() == QLatin1String("Textures"))
            textures = button;
    ASSERT_TRUE(textures);
    textures->setChecked(false);
    EXPECT_EQ(visibleNames(panel), (QStringList{"Chair", "Spot"}));
    // The setting stores the types that are hidden, by their type id "texture" and not by the
    // caption "Textures".
    EXPECT_EQ(QSettings().value(key).toStringList(), QStringList{"texture"});
    QSettings().remove(key);
}

TEST(LibraryPanelBrowse, MountedFoldersAreSourcesOfTheirOwn)
{
    QTemporaryDir first;
    QTemporaryDir second;
    // Four stored entries give two mounts: the blank one is skipped, the repeated path counts
    // once, and the order of first appearance stays.
    QSettings().setValue(QStringLiteral("Library/mountedDirs"),
                         QStringList{first.path(), QStringLiteral("  "), first.path(), second.path()});
    LibraryPanel panel;
    panel.refreshAssets();
    // The panel has read the list by now, so the key can be cleared before the checks; the mounts
    // stay, and a failure below leaves nothing for other tests.
    QSettings().remove(QStringLiteral("Library/mountedDirs"));
    EXPECT_EQ(sourceIds(panel), (QStringList{"document", "vro-files", QStringLiteral("mount:") + first.path(),
                                             QStringLiteral("mount:") + second.path()}));
    auto *mounted = qobject_cast<VROFolderSource *>(panel.librarySource(QStringLiteral("mount:") + first.path()));
    ASSERT_TRUE(mounted);
    EXPECT_EQ(mounted->displayName(), QFileInfo(first.path()).fileName());
    EXPECT_EQ(mounted->dir(), first.path());
    EXPECT_EQ(panel.librarySource(QStringLiteral("vro-library")), nullptr) << "no key, no catalogue";
}

TEST(LibraryPanelBrowse, RemovingAMountForgetsItAndLeavesTheOtherSources)
{
    QTemporaryDir first;
    QTemporaryDir second;
    const QString key = QStringLiteral("Library/mountedDirs");
    QSettings().setValue(key, QStringList{first.path(), second.path(), first.path()});
    LibraryPanel panel;
    const QString firstId = QStringLiteral("mount:") + first.path();
    // Neither id names a stored mount, so both calls must leave the sources alone, the built-in
    // one included.
    panel.removeLibraryMount(QStringLiteral("vro-files")); // not a mount: kept
    panel.removeLibraryMount(QStringLiteral("mount:/nowhere"));
    EXPECT_TRUE(panel.librarySource(QStringLiteral("vro-files")));
    panel.removeLibraryMount(firstId);
    EXPECT_EQ(panel.librarySource(firstId), nullptr);
    EXPECT_EQ(sourceIds(panel), (QStringList{"document", "vro-files", QStringLiteral("mount:") + second.path()}));
    EXPECT_EQ(QSettings().value(key).toStringList(), QStringList{second.path()}) << "every copy of the path goes";
    EXPECT_EQ(panel.findTreeFolder(firstId, QString()), nullptr) << "the tree follows";
    QSettings().remove(key);
}

namespace {

// A panel over a document, its asset store and a user library, and the type
// pills it offers.
struct PillsRig
{
    // Constructors cannot hold fatal assertions, so the result of opening the store is kept in
    // "opened" and each test asserts it first.
    PillsRig()
    {
        LibraryContentRegistry::instance().ensureBuiltins();
        QSettings().remove(QStringLiteral("Library/typePillsHidden"));
        opened = store.open(dir.filePath(QStringLiteral("lib.db")));
        panel.setDocument(&doc);
        panel.setAssetStore(&assets);
        panel.setUserLibrary(&store);
    }
    bool hasPill(const char *text) const
    {
        for (QToolButton *button : panel.controls().types->findChildren<QToolButton *>())
            if (button->text() == QLatin1String(text))
                return true;
        return false;
    }
    bool addTagStyleRow()
    {
        return store.exportAsset(QStringLiteral("tag-row"), QStringLiteral("Channel Tag"), QStringLiteral("{}"), {},
                                 QStringLiteral("data-tag-style"), QString(), {}, {});
    }
    // The import answers with an id, empty on failure. The four bytes are no complete model, so
    // the pill has to follow from the media type and not from reading the geometry.
    bool addModel()
    {
        return !assets.importRawData(QByteArray("glTF"), QStringLiteral("model/gltf-binary"), QStringLiteral("Deck"))
                    .isEmpty();
    }
    // The order matters on destruction, which runs backwards: the panel goes first, then the
    // stores and the document it points to, and the folder last, once the database in it is
    // closed.
    QTemporaryDir dir;
    UserLibraryStore store;
    bool opened = false;
    Document doc;
    DocumentAssetStore assets;
    LibraryPanel panel;
};

} // namespace

// A refresh shows its listing at once, and the pills of types that came with
// it: a data tag style saved to the user library, a model embedded in the
// document.
TEST(LibraryPanelBrowse, ARefreshOffersThePillsOfTheTypesItBrings)
{
    PillsRig rig;
    ASSERT_TRUE(rig.opened);
    showPanel(rig.panel);
    // Both pills must be absent at the start, or finding them after the refreshes would prove
    // nothing.
    ASSERT_FALSE(rig.hasPill("Data Tag Styles"));
    ASSERT_FALSE(rig.hasPill("3D Objects"));

    ASSERT_TRUE(rig.addTagStyleRow());
    rig.panel.refreshUserLibrary();
    EXPECT_TRUE(rig.hasPill("Data Tag Styles"));

    ASSERT_TRUE(rig.addModel());
    rig.panel.refreshAssets();
    EXPECT_TRUE(rig.hasPill("3D Objects"));
}

// Behind a hidden dock a refresh lists nothing until the panel is shown, and
// a reveal, which must find what the sources now hold, brings the pills too.
TEST(LibraryPanelBrowse, AHiddenPanelListsWhenShownOrWhenItRevealsAnItem)
{
    PillsRig rig;
    ASSERT_TRUE(rig.opened);
    // The panel has not been shown yet. The count is the baseline for the check that refreshing
    // while hidden does no rebuild.
    const int rebuilds = rig.panel.rebuildPacing().rebuilds();

    ASSERT_TRUE(rig.addTagStyleRow());
    rig.panel.refreshUserLibrary();
    EXPECT_FALSE(rig.hasPill("Data Tag Styles"));
    ASSERT_TRUE(rig.panel.revealItem(QStringLiteral("global"), QStringLiteral("tag-row")));
    EXPECT_TRUE(rig.hasPill("Data Tag Styles"));

    ASSERT_TRUE(rig.addModel());
    rig.panel.refreshAssets();
    EXPECT_FALSE(rig.hasPill("3D Objects"));
    // Two refreshes and one reveal later the counter has not moved: the reveal lists what it needs
    // without going through the paced rebuild.
    EXPECT_EQ(rig.panel.rebuildPacing().rebuilds(), rebuilds);
    rig.panel.show();
    emit rig.panel.visibilityChanged(true);
    EXPECT_TRUE(test::waitUntil([&] { return rig.hasPill("3D Objects"); }, 2000));
}

// A stored mount is the folder as it was chosen: a name that ends in a space
// is kept, so the mount lists that folder and can be removed again.
TEST(LibraryPanelBrowse, AMountKeepsTheSpacesOfItsFolderName)
{
    QTemporaryDir dir;
    // The trailing space is part of the folder's name. Trimming the stored path would point to
    // "Shared", a folder that does not exist.
    const QString folder = dir.filePath(QStringLiteral("Shared "));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/Truss.kwz"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString key = QStringLiteral("Library/mountedDirs");
    QSettings().setValue(key, QStringList{folder});
    LibraryPanel panel;
    const QString id = QStringLiteral("mount:") + folder;
    // This is the first call on the panel, so asking for a source by id is enough to load the
    // stored mounts.
    auto *mounted = qobject_cast<VROFolderSource *>(panel.librarySource(id));
    ASSERT_TRUE(mounted) << "mounted under its own path";
    EXPECT_EQ(mounted->dir(), folder);
    EXPECT_EQ(mounted->displayName(), QStringLiteral("Shared "));
    EXPECT_EQ(mounted->folders(), QStringList{"Truss"});
    panel.removeLibraryMount(id);
    EXPECT_EQ(panel.librarySource(id), nullptr);
    EXPECT_TRUE(QSettings().value(key).toStringList().isEmpty()) << "the mount does not come back at the next start";
    QSettings().remove(key);
}

// A name from a document or a library is text: resting the pointer on a tile
// whose name looks like markup shows the name as it stands, and no file it
// names is read (a pipe there would hang the window).
TEST(LibraryPanelBrowse, ATilesTooltipShowsItsNameAsItStands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("named.png"));
    // The first two names would load the pipe as an image or a background if they were taken as
    // rich text. The third names no file and only shows whether its tags survive.
    const QString names[] = {
        "<img src=\"" + pipe + "\">Hostile chair",
        "<table background=\"" + pipe + "\"><tr><td>Table</td></tr></table>",
        QStringLiteral("<b>Bold</b> desk"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // Each pass watches a new pipe. It must exist before the tooltip is asked for, or "not
        // opened" would mean nothing.
        test::FifoReaderWatch watch(pipe);
        ASSERT_TRUE(watch.made());
        Document doc;
        LibraryPanel panel;
        panel.resize(400, 600);
        showPanel(panel);
        panel.setDocument(&doc);
        addAsset(doc, name);
        panel.refreshAssets();
        QListWidget *grid = panel.itemList();
        ASSERT_EQ(grid->count(), 1);
        // The tile's rectangle is in viewport coordinates, which is why the move and the help
        // event go to the viewport and not to the list.
        const QPoint at = grid->visualItemRect(grid->item(0)).center();
        QWidget *viewport = grid->viewport();
        // A tooltip still showing from earlier would satisfy the wait below at once, with the
        // wrong text.
        QToolTip::hideText();
        // The pointer comes to rest on the tile, and Qt asks for its tooltip.
        QTest::mouseMove(viewport, at);
        // The event is sent directly instead of waiting for the hover delay. It carries the
        // position twice, local to find the tile and global to place the tip.
        QHelpEvent rest(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &rest);
        ASSERT_TRUE(test::waitUntil([] { return QToolTip::isVisible(); }, 5000));
        const QString tip = QToolTip::text();
        EXPECT_FALSE(watch.opened());
        // Only the first line of the tip as it is displayed must equal the name, tags and quotes
        // included; further lines are free to hold other details.
        EXPECT_EQ(test::shownTooltip(tip).section(QLatin1Char('\n'), 0, 0), name) << tip.toStdString();
        QToolTip::hideText();
    }
}
