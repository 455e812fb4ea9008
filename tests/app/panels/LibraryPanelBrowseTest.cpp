// The library panel's listing: revealing items, the search field and the
// workgroup folder.
#include "app/panels/WindowPanels.h"
#include "library/DocumentSource.h"
#include "library/VROFolderSource.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace VRO;

namespace {

Asset *addAsset(Document &doc, const QString &name)
{
    doc.openTransaction(QStringLiteral("asset"));
    auto *asset = doc.addObject<Asset>();
    asset->setName(name);
    doc.commitTransaction();
    return asset;
}

QStringList sourceIds(LibraryPanel &panel)
{
    QStringList ids;
    for (LibrarySource *source : panel.librarySources())
        ids << source->sourceId();
    return ids;
}

} // namespace

TEST(LibraryPanelBrowse, RevealFindsDocumentAssetsEvenBehindASearch)
{
    Document doc;
    LibraryPanel panel;
    panel.setDocument(&doc);
    Asset *chair = addAsset(doc, QStringLiteral("Chair"));
    Asset *desk = addAsset(doc, QStringLiteral("Desk"));
    panel.refreshAssets();
    ASSERT_EQ(panel.itemList()->count(), 2);

    panel.searchField()->setText(QStringLiteral("chair"));
    ASSERT_TRUE(panel.revealItem(QStringLiteral("document"), desk->id().toString()));
    ASSERT_TRUE(panel.itemList()->currentItem());
    EXPECT_EQ(panel.itemList()->currentItem()->text(), QStringLiteral("Desk"));
    EXPECT_FALSE(panel.itemList()->currentItem()->isHidden());

    struct Case
    {
        const char *source;
        QString item;
    };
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
    doc.openTransaction(QStringLiteral("remove"));
    doc.removeObject(chair->id());
    doc.commitTransaction();
    EXPECT_FALSE(panel.revealItem(QStringLiteral("document"), chairId));
}

TEST(LibraryPanelBrowse, DoubleClickOnADocumentAssetAsksToOpenIt)
{
    Document doc;
    LibraryPanel panel;
    panel.setDocument(&doc);
    Asset *chair = addAsset(doc, QStringLiteral("Chair"));
    panel.refreshAssets();
    QList<Asset *> opened;
    QObject::connect(&panel, &LibraryPanel::actorDoubleClicked, [&opened](Asset *asset) { opened << asset; });
    emit panel.itemList()->itemDoubleClicked(panel.itemList()->item(0));
    EXPECT_EQ(opened, QList<Asset *>{chair});
}

TEST(LibraryPanelBrowse, WorkgroupFolderIsMountedReplacedAndRemoved)
{
    QTemporaryDir first;
    QTemporaryDir second;
    for (const QTemporaryDir *dir : {&first, &second}) {
        QFile file(dir->filePath(QStringLiteral("Stage Set.kwz")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QSettings().remove(QStringLiteral("Library/workgroupDir"));
    LibraryPanel panel;
    panel.refreshAssets();
    EXPECT_EQ(panel.workgroupSource(), nullptr);

    panel.setWorkgroupDir(first.path());
    VROFolderSource *mounted = panel.workgroupSource();
    ASSERT_TRUE(mounted);
    EXPECT_EQ(mounted->sourceId(), QStringLiteral("workgroup"));
    EXPECT_EQ(mounted->displayName(), QStringLiteral("Workgroup Library"));
    EXPECT_EQ(sourceIds(panel), (QStringList{"document", "workgroup"}));
    EXPECT_EQ(mounted->folders(), QStringList{"Stage Set"});

    panel.setWorkgroupDir(first.path()); // the same folder: kept as it is
    EXPECT_EQ(panel.workgroupSource(), mounted);
    panel.setWorkgroupDir(second.path());
    ASSERT_TRUE(panel.workgroupSource());
    EXPECT_EQ(panel.workgroupSource()->dir(), second.path());
    EXPECT_EQ(sourceIds(panel).count(QStringLiteral("workgroup")), 1);
    panel.setWorkgroupDir(QString());
    EXPECT_EQ(panel.workgroupSource(), nullptr);
    EXPECT_EQ(sourceIds(panel), QStringList{"document"});
    EXPECT_FALSE(panel.revealItem(QStringLiteral("workgroup"), QStringLiteral("Stage Set.kwz")));
}

TEST(LibraryPanelBrowse, WorkgroupFromTheSettingsAtFirstUse)
{
    QTemporaryDir dir;
    QSettings().setValue(QStringLiteral("Library/workgroupDir"), QStringLiteral("  ") + dir.path() + QStringLiteral(" "));
    LibraryPanel panel;
    panel.focusSearch();
    ASSERT_TRUE(panel.workgroupSource());
    EXPECT_EQ(panel.workgroupSource()->dir(), dir.path());
    QSettings().remove(QStringLiteral("Library/workgroupDir"));
}

TEST(LibraryPanelBrowse, ListingFollowsTheBoundDocumentWhenShown)
{
    Document first;
    Document second;
    addAsset(first, QStringLiteral("Chair"));
    addAsset(second, QStringLiteral("Truss"));
    addAsset(second, QStringLiteral("Deck"));
    LibraryPanel panel;
    panel.setDocument(&first);
    panel.refreshAssets();
    ASSERT_EQ(panel.itemList()->count(), 1);
    panel.setDocument(&second);
    emit panel.visibilityChanged(true);
    ASSERT_EQ(panel.itemList()->count(), 2);
    EXPECT_EQ(panel.itemList()->item(0)->text(), QStringLiteral("Truss"));
}
