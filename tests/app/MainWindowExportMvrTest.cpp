// The window's MVR export: the dialog's answer, the message that names what
// was exported, notes in a box, and failures in the status overlay.
#include "ImportTestSupport.h"

#include "app/StatusOverlay.h"
#include "exchange/import/MvrExportDialog.h"
#include "exchange/mvr/MvrArchiveReader.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentStore.h"
#include "tests/scene/data/RigTestFixtures.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <functional>

using namespace VRO;
using namespace VRO::importtest;

namespace {

void place(MainWindow &window, SceneObject *object)
{
    window.designContainer()->addMember(object);
}

void addFixture(MainWindow &window, const QString &archiveId, int address)
{
    Document *doc = window.document();
    auto *device = doc->addObject<LightingDevice>();
    device->applySchemaFromType(ensureEquipmentObjectType(doc, QStringLiteral("Lighting Device")));
    device->attributeByName(QStringLiteral("universe"))->fromVariant(1);
    device->attributeByName(QStringLiteral("address"))->fromVariant(address);
    device->attributeByName(QStringLiteral("mode"))->fromVariant(QStringLiteral("Standard"));
    device->attributeByName(QStringLiteral("dmxModes"))->fromVariant(QStringList{QStringLiteral("Standard")});
    auto *asset = doc->addObject<Asset>();
    asset->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(archiveId);
    auto *part = doc->addObject<AssetInstance>();
    part->symbolAsset().setLink(asset);
    device->addChild(part);
    place(window, device);
}

// Fills the export dialog with `path` and presses Export.
std::function<void(QWidget *)> exportTo(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<MvrExportDialog *>(modal);
        ASSERT_TRUE(dialog) << modal->metaObject()->className();
        dialog->outputEdit->setText(path);
        dialog->onExport();
    };
}

} // namespace

TEST(MainWindowExportMvr, MessagesNameWhatWasExported)
{
    struct Row
    {
        const char *name;
        std::function<void(MainWindow &, const QString &archiveId)> fill;
        // The overlay's text when there are no notes, else the status bar's.
        const char *message;
        bool notesBox;
    };
    const Row rows[] = {
        {"one fixture", [](MainWindow &w, const QString &id) { addFixture(w, id, 1); }, "Exported show.mvr: 1 fixture.",
         false},
        {"two fixtures and a truss",
         [](MainWindow &w, const QString &id) {
             addFixture(w, id, 1);
             addFixture(w, id, 40);
             place(w, VRO::testing::makeTruss(w.document(), QStringLiteral("Square"), 20000, {0, 0, 60000}));
         },
         "Exported show.mvr: 2 fixtures, 1 truss.", true},
        {"nothing counted", [](MainWindow &, const QString &) {},
         "Exported show.mvr. Nothing in the chosen scope can be carried by MVR, so the file holds no objects.", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ShownWindow shown;
        MainWindow &window = shown.window;
        QString error;
        ASSERT_TRUE(window.saveDocumentAs(dir.filePath(QStringLiteral("show.VRO")), &error)) << error.toStdString();
        const QString id = window.activeStore()->assetStore().importRawData(
            QByteArray("fixture type bytes"), QStringLiteral("application/zip"), QStringLiteral("Spot.gdtf"));
        row.fill(window, id);
        const QString path = dir.filePath(QStringLiteral("show.mvr"));
        ModalAnswer answer(exportTo(path));
        window.onExportMvr();
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.title, QStringLiteral("Export MVR"));
        ASSERT_TRUE(QFileInfo::exists(path));
        const QString message = QString::fromUtf8(row.message);
        if (row.notesBox) {
            ASSERT_EQ(answer.titles.size(), 2);
            EXPECT_EQ(answer.titles[1], QStringLiteral("MVR Export Notes"));
            EXPECT_TRUE(answer.texts[1].startsWith(message + QStringLiteral("\n\n\u2022 ")))
                << answer.texts[1].toStdString();
            EXPECT_EQ(window.statusBar()->currentMessage(), message);
        } else {
            EXPECT_EQ(answer.titles.size(), 1);
            ASSERT_TRUE(window.statusOverlay());
            EXPECT_EQ(window.statusOverlay()->shownTextValue(), message);
        }
    }
}

TEST(MainWindowExportMvr, FailedSaveIsAnOverlayErrorWithItsDetailKey)
{
    QTemporaryDir dir;
    ShownWindow shown;
    MainWindow &window = shown.window;
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath(QStringLiteral("show.VRO")), &error)) << error.toStdString();
    const QString path = dir.filePath(QStringLiteral("missing/folder/show.mvr"));
    ModalAnswer answer(exportTo(path));
    window.onExportMvr();
    ASSERT_TRUE(window.statusOverlay());
    EXPECT_TRUE(window.statusOverlay()->shownTextValue().startsWith(QStringLiteral("Couldn't write the MVR file")))
        << window.statusOverlay()->shownTextValue().toStdString();
    EXPECT_EQ(window.statusOverlay()->shownDetailKeyValue(), QStringLiteral("mvr-export-failed"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(MainWindowExportMvr, CancelWritesNothing)
{
    QTemporaryDir dir;
    ShownWindow shown;
    ModalAnswer cancel;
    shown.window.onExportMvr();
    EXPECT_TRUE(cancel.seen);
    EXPECT_EQ(cancel.title, QStringLiteral("Export MVR"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(MvrExportDialog, OutputPathScopeAndSummaryFollowTheChoices)
{
    Document doc;
    registerDocumentTypes();
    auto *space = doc.addObject<GeneralSceneDescription>();
    RigMemberObject *truss = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 20000);
    space->addMember(truss);
    auto *device = doc.addObject<LightingDevice>();
    space->addMember(device);

    MvrExportDialog dialog(&doc, space, QStringLiteral("/shows/a.mvr"), {truss->id()});
    struct PathRow
    {
        const char *typed;
        const char *expected;
    };
    const PathRow paths[] = {
        {"  /shows/plot  ", "/shows/plot.mvr"},
        {"/shows/plot.txt", "/shows/plot.txt.mvr"},
        {"/shows/PLOT.MVR", "/shows/PLOT.MVR"},
        {"   ", ""},
    };
    for (const PathRow &row : paths) {
        dialog.outputEdit->setText(QString::fromUtf8(row.typed));
        EXPECT_EQ(dialog.outputPath(), QString::fromUtf8(row.expected)) << row.typed;
    }

    dialog.scopeCombo->setCurrentIndex(0);
    EXPECT_EQ(dialog.summaryLabel->text(),
              QString::fromUtf8("Will export 1 truss \u00b7 1 other object"));
    EXPECT_EQ(dialog.expectedObjectCount(), 2);
    EXPECT_FALSE(dialog.warningLabel->isHidden());
    EXPECT_TRUE(dialog.warningLabel->text().startsWith(QStringLiteral("1 fixture has no fixture type (GDTF).")));
    dialog.scopeCombo->setCurrentIndex(1);
    EXPECT_EQ(dialog.summaryLabel->text(), QStringLiteral("Will export 1 truss"));
    EXPECT_TRUE(dialog.warningLabel->isHidden());
    EXPECT_TRUE(dialog.options().selectionOnly);
    EXPECT_EQ(dialog.options().selection, QList<UniqueId>{truss->id()});

    truss->setVisible(false);
    MvrExportDialog hidden(&doc, space, QString(), {truss->id()});
    hidden.scopeCombo->setCurrentIndex(1);
    hidden.visibleOnlyCheck->setChecked(true);
    EXPECT_EQ(hidden.summaryLabel->text(), QStringLiteral("Nothing to export with these settings."));
    EXPECT_FALSE(hidden.exportButton->isEnabled());
    hidden.visibleOnlyCheck->setChecked(false);
    EXPECT_TRUE(hidden.exportButton->isEnabled());
}
