// The delete and purge dialogs, and which document items they offer.
#include "library/DocumentSource.h"
#include "library/LibraryAssetDialogs.h"
#include "library/LibraryContentRegistry.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/AssetFromObjects.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace VRO;

namespace {

// Finds the label by object name, at any depth in the dialog, and gives an empty string if there
// is none. Returning a copy lets callers pass a temporary dialog.
QString headerOf(const QDialog &dialog)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->objectName() == QLatin1String("vro-section-header"))
            return label->text();
    return {};
}

// Compares the full caption, so the wording of each choice is under test as well. Gives null when
// no button has that text.
QRadioButton *radio(const QDialog &dialog, const QString &text)
{
    for (QRadioButton *button : dialog.findChildren<QRadioButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

TEST(DeleteAssetDialog, WordsAndChoices)
{
    // Only a count of 1 takes the singular; 0 is worded like 2.
    const struct
    {
        int count;
        const char *header;
    } headers[] = {{0, "\"Truss\" has 0 placed instances in this document."},
                   {1, "\"Truss\" has 1 placed instance in this document."},
                   {2, "\"Truss\" has 2 placed instances in this document."}};
    for (const auto &h : headers)
        EXPECT_EQ(headerOf(DeleteAssetDialog(QStringLiteral("Truss"), h.count, {})), QString::fromUtf8(h.header));

    // With no candidates the replace choice stays visible but disabled, its tooltip says why, and
    // the replacement id is empty.
    DeleteAssetDialog lonely(QStringLiteral("Truss"), 1, {});
    QRadioButton *replace = radio(lonely, QStringLiteral("Replace instances with another symbol:"));
    ASSERT_TRUE(replace);
    EXPECT_FALSE(replace->isEnabled());
    EXPECT_EQ(replace->toolTip(), QStringLiteral("No other symbols exist in this document."));
    EXPECT_TRUE(lonely.replacementId().isEmpty());
    EXPECT_EQ(lonely.windowTitle(), QStringLiteral("Delete Asset"));
    EXPECT_EQ(lonely.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Delete"));

    DeleteAssetDialog dialog(QStringLiteral("Truss"), 2, {{QStringLiteral("id-a"), QStringLiteral("A")},
                                                          {QStringLiteral("id-b"), QStringLiteral("B")}});
    auto *box = dialog.findChild<QComboBox *>();
    ASSERT_TRUE(box);
    // The modes seen here are 0 at the start, 1 for converting to groups and 2 for replacing. The
    // box of replacements is usable only in mode 2.
    EXPECT_EQ(dialog.mode(), 0);
    EXPECT_FALSE(box->isEnabled());
    radio(dialog, QStringLiteral("Replace instances with another symbol:"))->setChecked(true);
    EXPECT_EQ(dialog.mode(), 2);
    EXPECT_TRUE(box->isEnabled());
    // Index 1 is the second candidate, and the dialog answers with its id rather than the name
    // shown in the list.
    box->setCurrentIndex(1);
    EXPECT_EQ(dialog.replacementId(), QStringLiteral("id-b"));
    radio(dialog, QStringLiteral("Convert instances to groups"))->setChecked(true);
    EXPECT_EQ(dialog.mode(), 1);
    EXPECT_FALSE(box->isEnabled());
}

TEST(PurgeUnusedDialog, ListsTickedRowsAndReturnsThoseLeftTicked)
{
    PurgeUnusedDialog one({{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("2D Object"), {}, true}});
    EXPECT_EQ(headerOf(one), QStringLiteral("1 unused asset found. Untick anything you want to keep."));
    PurgeUnusedDialog dialog({{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("2D Object"), {}, true},
                              {QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("Texture"), {}, false},
                              {QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("2D Object"), {}, true}});
    EXPECT_EQ(headerOf(dialog), QStringLiteral("3 unused assets found. Untick anything you want to keep."));
    // All rows start ticked, including "b", whose last field is false, so that field has no say in
    // the tick.
    EXPECT_EQ(dialog.checkedIds(), (QStringList{"a", "b", "c"}));
    auto *tree = dialog.findChild<QTreeWidget *>();
    tree->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // A partly ticked row is not returned: only a full tick counts as consent to purge.
    tree->topLevelItem(2)->setCheckState(0, Qt::PartiallyChecked);
    EXPECT_EQ(dialog.checkedIds(), QStringList{"a"});
    EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral("2D Object"));
}

TEST(PurgeUnusedDialog, OffersOnlyAssetDefinitionsAndEmbeddedFiles)
{
    // Done in the test itself, as this file sets up no global environment, and before any document
    // object is created.
    registerDocumentTypes();
    LibraryContentRegistry::instance().ensureBuiltins();
    // Declared before the store, so it is destroyed after it, and the directory is removed only
    // once the store is gone.
    QTemporaryDir dir;
    DocumentStore file;
    ASSERT_TRUE(file.create(dir.filePath(QStringLiteral("show.VRO"))));
    Document doc;
    doc.openTransaction(QStringLiteral("Setup"));
    auto makeAsset = [&doc](const QString &name) {
        auto *rect = doc.addObject<RectangleObject>();
        rect->setCorner2({10, 10, 0});
        Asset *asset = buildAssetFromObjects(&doc, {rect}); // placed once
        asset->setName(name);
        return asset;
    };
    Asset *used = makeAsset(QStringLiteral("Used"));
    // Added directly rather than built from objects, so no placed instance refers to it. That is
    // the whole difference from the used asset.
    auto *unused = doc.addObject<Asset>();
    unused->setName(QStringLiteral("Unused"));
    auto *layout = doc.addObject<TitleBlockLayout>();
    doc.commitTransaction();
    // The file goes into the store only and no document object refers to it, so it counts as
    // unused.
    const QString image = file.assetStore().importRawData(QByteArray("\x89PNG", 4), QStringLiteral("image/png"),
                                                          QStringLiteral("Picture"));
    ASSERT_FALSE(image.isEmpty());

    DocumentSource source;
    // The source gets both the store and the document, which is why embedded files and document
    // objects can appear in one list.
    source.setAssetStore(&file.assetStore());
    source.setDocument(&doc);
    QStringList rowIds;
    for (const PurgeUnusedDialog::Row &row : PurgeUnusedDialog::rowsFor(source))
        rowIds << row.id;
    EXPECT_TRUE(rowIds.contains(unused->id().toString()));
    EXPECT_FALSE(rowIds.contains(used->id().toString()));
    EXPECT_FALSE(rowIds.contains(layout->id().toString())) << "a layout's uses are not counted";
    const QStringList allIds = [&] {
        QStringList ids;
        for (const LibraryItem &item : source.allItems())
            ids << item.id;
        return ids;
    }();
    // Checked first, so that a missing purge row is traced to the filter in rowsFor and not to a
    // source that never listed the file.
    ASSERT_TRUE(allIds.contains(image));
    EXPECT_TRUE(rowIds.contains(image)) << "an unused embedded file can be purged";

    QStringList candidates;
    // The asset being deleted is no replacement for itself, and neither the layout nor the
    // embedded picture can stand in for a symbol. Of everything in the source only the unused
    // asset remains.
    for (const DeleteAssetDialog::Candidate &c : DeleteAssetDialog::candidatesFor(source, used))
        candidates << c.id;
    EXPECT_EQ(candidates, QStringList{unused->id().toString()});
}
