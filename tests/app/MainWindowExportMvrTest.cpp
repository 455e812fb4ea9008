// The window's MVR export: the dialog's answer, the message that names what
// was exported, notes in a box, and failures in the status overlay.
#include "ImportTestSupport.h"
#include "app/CommandMenus.h"
#include "app/ImportRunner.h"

#include "app/ScriptingUi.h"
#include "app/StatusOverlay.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/import/MvrExportDialog.h"
#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrExporter.h"
#include "exchange/mvr/MvrIdentity.h"
#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/DmxPatch.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptRunner.h"
#include "storage/DocumentStore.h"
#include "tests/scene/data/HoistTestFixtures.h"
#include "tests/scene/data/RigTestFixtures.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>

#include <functional>

using namespace VRO;
using namespace VRO::importtest;

namespace {

// Writes the suite's GDTF fixture type into `folder`, as head.gdtf.
void makeFixtureType(const QString &folder)
{
    // The script gets the target folder as its one argument and has two minutes to finish. A fatal
    // check leaves only this function, not the test, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop there too.
    QProcess python;
    python.start(QStringLiteral(VRO_PYTHON), {QStringLiteral(VRO_GDTF_FIXTURE_SCRIPT), folder});
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// Goes through every object of the document, whether or not it has been placed on a layer. The
// tests compare the count before and after, and poll it to see when an import has delivered its
// fixtures.
int lightingDevicesIn(Document *doc)
{
    int n = 0;
    for (const auto &o : doc->objects())
        n += qobject_cast<LightingDevice *>(o.get()) ? 1 : 0;
    return n;
}

// Adding an object to the document isn't enough for these tests: the export works on the design
// container, so the object must also become a member of it.
void place(MainWindow &window, SceneObject *object)
{
    window.documentBinder().designContainer()->addMember(object);
}

// Builds the chain by which a fixture finds its type: the device has an asset instance as a child,
// the instance links to an asset, and the asset holds the id of the stored archive. The schema
// goes on first because the attribute lookups after it are used without a null check. Each call
// makes an asset of its own, so two calls with one id give two assets for the same archive.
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
    // The path is captured by value because the handler runs later, once the dialog is up. If
    // another modal window comes first, the check fails with that window's class name and nothing
    // is pressed.
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<MvrExportDialog *>(modal);
        ASSERT_TRUE(dialog) << modal->metaObject()->className();
        dialog->outputEdit->setText(path);
        dialog->onExport();
    };
}

// A path as a Python string literal.
QString pythonText(const QString &path)
{
    QString text = path;
    // Backslashes must be doubled before the quotes are escaped. In the other order, the backslash
    // put in front of a quote would itself be doubled and the quote would end the string early.
    // With this order C:\it's becomes 'C:\\it\'s'.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

// Every row exports from a fresh window into its own folder, so the file name in the message is
// the same for all and only the contents change the wording.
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
             // The two fixtures start at addresses 1 and 40 of the same universe, so they don't
             // begin on the same channel.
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
        // Saving gives the drawing a file before the type's bytes are put into its asset store.
        ASSERT_TRUE(window.saveDocumentAs(dir.filePath(QStringLiteral("show.VRO")), &error)) << error.toStdString();
        // The bytes aren't a real fixture type. This test looks at counts and messages only, and
        // the id returned here is what ties the asset to the stored data.
        const QString id = window.sessions().activeStore()->assetStore().importRawData(
            QByteArray("fixture type bytes"), QStringLiteral("application/zip"), QStringLiteral("Spot.gdtf"));
        row.fill(window, id);
        const QString path = dir.filePath(QStringLiteral("show.mvr"));
        // The answer must be in place before the export starts, because the dialog is modal and
        // the call comes back only after it has been dealt with.
        ModalAnswer answer(exportTo(path));
        window.onExportMvr();
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.title, QStringLiteral("Export MVR"));
        ASSERT_TRUE(QFileInfo::exists(path));
        const QString message = QString::fromUtf8(row.message);
        // With notes there are two modal windows, the dialog and then the box. The box repeats the
        // message, leaves a blank line and starts a bulleted list, while the status bar keeps the
        // message alone. Without notes the dialog is the only window and the overlay carries the
        // message.
        if (row.notesBox) {
            ASSERT_EQ(answer.titles.size(), 2);
            EXPECT_EQ(answer.titles[1], QStringLiteral("MVR Export Notes"));
            EXPECT_TRUE(answer.texts[1].startsWith(message + QStringLiteral("\n\n\u2022 ")))
                << answer.texts[1].toStdString();
            EXPECT_EQ(window.statusBar()->currentMessage(), message);
        } else {
            EXPECT_EQ(answer.titles.size(), 1);
            ASSERT_TRUE(window.windowChrome().overlay());
            EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(), message);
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
    // Neither of the two folders in this path is ever created, so the file can't be opened for
    // writing.
    const QString path = dir.filePath(QStringLiteral("missing/folder/show.mvr"));
    ModalAnswer answer(exportTo(path));
    window.onExportMvr();
    ASSERT_TRUE(window.windowChrome().overlay());
    // Only the start of the text is compared, since what follows may depend on the reason for the
    // failure. The detail key is compared whole.
    EXPECT_TRUE(window.windowChrome().overlay()->shownTextValue().startsWith(QStringLiteral("Couldn't write the MVR file")))
        << window.windowChrome().overlay()->shownTextValue().toStdString();
    EXPECT_EQ(window.windowChrome().overlay()->shownDetailKeyValue(), QStringLiteral("mvr-export-failed"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(MainWindowExportMvr, CancelWritesNothing)
{
    QTemporaryDir dir;
    ShownWindow shown;
    // With no handler given, the answer closes the dialog without exporting, which is the user's
    // Cancel.
    ModalAnswer cancel;
    shown.window.onExportMvr();
    EXPECT_TRUE(cancel.seen);
    EXPECT_EQ(cancel.title, QStringLiteral("Export MVR"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Drives the dialog by its widgets, without a main window, over a space with one truss and one
// device that has no fixture type. The truss is also the selection, so the two scopes give
// different counts.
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
    // The typed path is trimmed, and .mvr is added unless the path already ends in it in upper or
    // lower case. A foreign extension is kept, so plot.txt becomes plot.txt.mvr. Blank input has
    // to stay empty and not turn into a file called just ".mvr".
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

    // Index 0 takes the whole space. The device has no fixture type, so the summary counts it as
    // an other object and not as a fixture, while the warning still calls it a fixture. Truss and
    // device make the expected 2.
    dialog.scopeCombo->setCurrentIndex(0);
    EXPECT_EQ(dialog.summaryLabel->text(),
              QString::fromUtf8("Will export 1 truss \u00b7 1 other object"));
    EXPECT_EQ(dialog.expectedObjectCount(), 2);
    EXPECT_FALSE(dialog.warningLabel->isHidden());
    EXPECT_TRUE(dialog.warningLabel->text().startsWith(QStringLiteral("1 fixture has no fixture type (GDTF).")));
    // Index 1 narrows the export to the selected truss. The device drops out of the count, and the
    // warning goes with it because nothing left in the scope lacks a type.
    dialog.scopeCombo->setCurrentIndex(1);
    EXPECT_EQ(dialog.summaryLabel->text(), QStringLiteral("Will export 1 truss"));
    EXPECT_TRUE(dialog.warningLabel->isHidden());
    EXPECT_TRUE(dialog.options().selectionOnly);
    EXPECT_EQ(dialog.options().selection, QList<UniqueId>{truss->id()});

    // The only selected object is now invisible, so selection and visible-only together leave
    // nothing and the button must be disabled. Unticking the box brings the truss back in and
    // enables the button again.
    truss->setVisible(false);
    MvrExportDialog hidden(&doc, space, QString(), {truss->id()});
    hidden.scopeCombo->setCurrentIndex(1);
    hidden.visibleOnlyCheck->setChecked(true);
    EXPECT_EQ(hidden.summaryLabel->text(), QStringLiteral("Nothing to export with these settings."));
    EXPECT_FALSE(hidden.exportButton->isEnabled());
    hidden.visibleOnlyCheck->setChecked(false);
    EXPECT_TRUE(hidden.exportButton->isEnabled());
}

namespace {

// Looks only at the menu's own entries, not into submenus. A null menu is treated as an empty one,
// so both cases end in null and the caller's check reports it.
QAction *menuEntry(QMenu *menu, const char *text)
{
    for (QAction *action : menu ? menu->actions() : QList<QAction *>())
        if (action->text() == QString::fromUtf8(text))
            return action;
    return nullptr;
}

// What a file says of each element, by uuid: kind, world placement, patch.
struct Element
{
    int kind = -1;
    MvrMatrix world;
    QList<MvrAddress> addresses;
};

// Matrices in the file are relative to the parent, so each is multiplied by the parent's world
// matrix on the way down. The recursion passes the address of the local `world`, which lives until
// the children are done. The uuid is the key: two elements with the same uuid would leave one
// entry, and the callers' size checks would notice.
void collect(const std::vector<MvrObject> &objects, const MvrMatrix *parent, QHash<QString, Element> &out)
{
    for (const MvrObject &o : objects) {
        const MvrMatrix world = parent ? MvrMat::multiply(*parent, o.matrix) : o.matrix;
        out.insert(o.uuid, {int(o.kind), world, o.addresses});
        collect(o.children, &world, out);
    }
}

// A file that can't be opened, unpacked or parsed gives an empty result instead of an error.
// Callers therefore check the number of elements before they rely on the contents.
QHash<QString, Element> elementsOf(const QString &path)
{
    QHash<QString, Element> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    MvrArchiveReader archive;
    QString error;
    bool unsupported = false;
    MvrScene scene;
    QList<QString> warnings;
    if (!archive.open(f.readAll(), &error, &unsupported)
        || !MvrXmlReader::read(archive.sceneXml(), scene, warnings, &error))
        return out;
    // Objects directly in a layer have no parent matrix, so their placement is the one measured
    // from the layer.
    for (const MvrLayer &layer : scene.layers)
        collect(layer.objects, nullptr, out);
    return out;
}

// Collecting ids instead of a count lets the caller tell an updated object from one that was
// deleted and created anew.
QSet<UniqueId> sceneObjectIds(Document *doc)
{
    QSet<UniqueId> ids;
    for (const auto &o : doc->objects())
        if (qobject_cast<SceneObject *>(o.get()))
            ids.insert(o->id());
    return ids;
}

} // namespace

// Makes a full round: build a rig, export it through the menu, import it into an empty drawing,
// export that again and compare the two files by uuid. Comparing file with file checks what
// another program would read, not only what the document holds. A second import of the first file
// then has to update the objects and add none.
TEST(MainWindowExportMvr, ExportedRigComesBackThroughTheImportMenu)
{
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(makeFixtureType(dir.filePath("made")));
    QFile gdtf(dir.filePath("made/head.gdtf"));
    ASSERT_TRUE(gdtf.open(QIODevice::ReadOnly));
    const QByteArray head = gdtf.readAll();
    const QString mvr = dir.filePath(QStringLiteral("rig.mvr"));

    // Declared outside the block so that the first file's elements are still there after the
    // window that wrote them is gone.
    QHash<QString, Element> exported;
    {
        ShownWindow shown;
        MainWindow &window = shown.window;
        QString error;
        ASSERT_TRUE(window.saveDocumentAs(dir.filePath(QStringLiteral("show.VRO")), &error)) << error.toStdString();
        Document *doc = window.document();
        const QString typeId = window.sessions().activeStore()->assetStore().importRawData(head, QStringLiteral("application/zip"),
                                                                                QStringLiteral("head.gdtf"));
        RigMemberObject *truss = VRO::testing::makeTruss(doc, QStringLiteral("Square"), 30000, {1000, 2000, 65000});
        truss->setLabel(QStringLiteral("Truss A"));
        place(window, truss);
        // One asset serves all three devices, so the rig has three fixtures but a single fixture
        // type.
        auto *asset = doc->addObject<Asset>();
        asset->setName(QStringLiteral("Head"));
        asset->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(typeId);
        // The loop gives positions 3000, 8000 and 13000 along x and addresses 1, 21 and 41 in
        // universe 2. All differ, so a fixture that came back with another one's place or patch
        // would show.
        for (int i = 0; i < 3; ++i) {
            auto *device = doc->addObject<LightingDevice>();
            device->applySchemaFromType(ensureEquipmentObjectType(doc, QStringLiteral("Lighting Device")));
            device->setLabel(QStringLiteral("Head %1").arg(i + 1));
            device->setLocation({3000.0 + 5000 * i, 2000, 60000});
            device->attributeByName(QStringLiteral("universe"))->fromVariant(2);
            device->attributeByName(QStringLiteral("address"))->fromVariant(1 + 20 * i);
            device->attributeByName(QStringLiteral("mode"))->fromVariant(QStringLiteral("Basic"));
            device->attributeByName(QStringLiteral("dmxModes"))
                ->fromVariant(QStringList{QStringLiteral("Basic"), QStringLiteral("Extended")});
            auto *part = doc->addObject<AssetInstance>();
            part->symbolAsset().setLink(asset);
            device->addChild(part);
            // The device hangs from the truss through this link and is still a member of the
            // design container, so attachment and layer membership are set separately.
            device->attachParentLink().setLink(truss);
            place(window, device);
        }
        HoistObject *hoist = VRO::testing::addHoist(*doc, {1000, 2000, 90000}, 25000);
        hoist->setLabel(QStringLiteral("Hoist 1"));
        place(window, hoist);
        auto *riser = doc->addObject<SceneObject3D>();
        riser->setMesh({{0, 0, 0}, {10000, 0, 0}, {0, 10000, 0}}, {});
        riser->setLabel(QStringLiteral("Riser"));
        riser->setLocation({-20000, 0, 0});
        place(window, riser);

        QAction *exportMvr = menuEntry(window.commandMenus()->exportMenu(), "&MVR Scene\u2026");
        ASSERT_NE(exportMvr, nullptr);
        ModalAnswer answer(exportTo(mvr));
        exportMvr->trigger();
        ASSERT_TRUE(answer.seen);
        exported = elementsOf(mvr);
        // Six elements: the truss, three heads, the hoist and the riser. A smaller number means
        // that something was left out, that two elements share a uuid, or that the file couldn't
        // be read.
        ASSERT_EQ(exported.size(), 6);
        // Indexed by the kind number, so every kind in the file has to lie between 0 and 7.
        std::array<int, 8> kinds{};
        for (const Element &e : std::as_const(exported))
            ++kinds[size_t(e.kind)];
        EXPECT_EQ(kinds[MvrObject::Fixture], 3);
        EXPECT_EQ(kinds[MvrObject::Truss], 1);
        // The hoist goes into the file as a support, and the riser below as a general scene
        // object.
        EXPECT_EQ(kinds[MvrObject::Support], 1);
        EXPECT_EQ(kinds[MvrObject::SceneObject], 1);
        // The uuid in the file must be the one computed from the document object, because that is
        // what lets a later import find the object again.
        for (SceneObject *o : std::initializer_list<SceneObject *>{truss, hoist, riser})
            EXPECT_TRUE(exported.contains(MvrIdentity::exportUuid(o))) << o->label().toStdString();
    }

    ShownWindow shown;
    MainWindow &window = shown.window;
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath(QStringLiteral("empty.VRO")), &error)) << error.toStdString();
    Document *doc = window.document();
    QAction *importMvr = menuEntry(window.windowParts().imports->menu(), "&MVR Scene\u2026");
    ASSERT_NE(importMvr, nullptr);
    // Runs the menu's import of the exported file until `done` holds.
    const auto importOnce = [&](const std::function<bool()> &done) {
        // Each run gets a new script, so the count of reviews starts from zero and must be 1 for
        // the second import as well.
        DialogScript script({mvr}, true);
        importMvr->trigger();
        EXPECT_TRUE(waitFor(done, 60000)) << script.titles.join(QStringLiteral(", ")).toStdString() << " / "
                                         << window.statusBar()->currentMessage().toStdString();
        EXPECT_EQ(script.reviews, 1);
    };
    // The whole import has to be a single undo step, so the stack must grow by exactly one however
    // many objects come in.
    const int steps = int(doc->undoStackNames().size());
    importOnce([&] { return int(doc->undoStackNames().size()) == steps + 1; });
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Import MVR"));

    // Back in: the same kinds, UUIDs, placements and patch, as the drawing
    // would write them again.
    const QString again = dir.filePath(QStringLiteral("again.mvr"));
    // Calls the exporter directly, with default options and the whole design container, since the
    // dialog has already been exercised by the first export.
    const MvrExportResult rewritten = MvrExporter::exportToMvr(
        doc, window.documentBinder().designContainer(), &window.sessions().activeStore()->assetStore(), again, MvrExportOptions{});
    ASSERT_TRUE(rewritten.ok) << rewritten.error.toStdString();
    const QHash<QString, Element> back = elementsOf(again);
    EXPECT_EQ(back.size(), exported.size());
    for (auto it = exported.cbegin(); it != exported.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_TRUE(back.contains(it.key()));
        const Element &b = back[it.key()];
        EXPECT_EQ(b.kind, it->kind);
        // Entries 9 to 11 are the offset of the placement, and only these are compared, not the
        // rotation. The small tolerance allows for numbers that were written as text and read
        // back.
        for (int k = 9; k < 12; ++k)
            EXPECT_NEAR(b.world.m[size_t(k)], it->world.m[size_t(k)], 1e-3) << k;
        EXPECT_EQ(b.addresses, it->addresses);
    }
    int patched = 0;
    for (const auto &o : doc->objects()) {
        if (!qobject_cast<LightingDevice *>(o.get()))
            continue;
        // Reads the patch from the document as well, so the check doesn't rest on the exporter
        // alone. Each fixture adds one when its address is 1, 21 or 41, which gives 3.
        const DmxPatchInfo patch = dmxPatchInfo(o.get());
        EXPECT_TRUE(patch.valid);
        EXPECT_EQ(patch.universe, 2);
        patched += patch.address == 1 || patch.address == 21 || patch.address == 41 ? 1 : 0;
    }
    EXPECT_EQ(patched, 3);

    // A second import of the same file finds every object again.
    const QSet<UniqueId> before = sceneObjectIds(doc);
    // The message of the first import may still be showing. Clearing it makes sure that the wait
    // ends on the text of the second one.
    window.statusBar()->clearMessage();
    importOnce([&] { return window.statusBar()->currentMessage().startsWith(QStringLiteral("Updated")); });
    // The message counts fixtures only: the truss, hoist and riser are found again too, but only
    // the id comparison below shows it.
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), "Updated 3 and added 0 fixtures from rig.mvr.");
    EXPECT_EQ(sceneObjectIds(doc), before);
}

// A fixture type imported into a drawing that was never saved goes into the
// file at the first Save As, so the reopened drawing resolves it and its MVR
// carries it; a Save As that fails first loses none of it.
TEST(MainWindowExportMvr, FixtureTypeImportedBeforeTheFirstSaveIsInTheFileAndTheMvr)
{
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(makeFixtureType(dir.filePath("made")));
    const QString gdtf = dir.filePath("made/head.gdtf");
    const QString show = dir.filePath(QStringLiteral("show.VRO"));
    const QString mvr = dir.filePath(QStringLiteral("rig.mvr"));
    // Counts stored types by their MIME type, so other assets in the store don't matter. It is
    // used before the save, after reopening and after the MVR import, and must give 1 each time.
    const auto fixtureTypes = [](const DocumentAssetStore &store) {
        int n = 0;
        for (const AssetMetadata &meta : store.allAssets())
            n += meta.mimeType == QLatin1String("application/gdtf") ? 1 : 0;
        return n;
    };

    {
        ShownWindow shown;
        MainWindow &window = shown.window;
        // A store that isn't open means that the drawing has no file yet, which is the state this
        // test is about.
        ASSERT_FALSE(window.sessions().activeStore()->isOpen());
        QAction *importGdtf = menuEntry(window.windowParts().imports->menu(), "&GDTF Fixture\u2026");
        ASSERT_NE(importGdtf, nullptr);
        DialogScript script({gdtf}, true);
        importGdtf->trigger();
        ASSERT_TRUE(waitFor([&] { return lightingDevicesIn(window.document()) == 1; }, 60000))
            << script.titles.join(QStringLiteral(", ")).toStdString() << " / "
            << window.statusBar()->currentMessage().toStdString();
        EXPECT_TRUE(window.statusBar()->currentMessage().startsWith(QStringLiteral("Imported GDTF fixture")))
            << window.statusBar()->currentMessage().toStdString();
        // Its library item places another one from the drawing's own copy.
        Asset *type = nullptr;
        // Takes the first asset whose archive id isn't empty, which is the library item that the
        // GDTF import made.
        for (const auto &o : window.document()->objects()) {
            auto *asset = qobject_cast<Asset *>(o.get());
            if (!type && asset && !asset->attributeByName(QStringLiteral("GdtfArchiveId"))->toVariant().toString().isEmpty())
                type = asset;
        }
        ASSERT_NE(type, nullptr);
        // Double-clicking the library item places a second fixture without reading the file again,
        // so the count goes from 1 to 2 while the drawing still has one type.
        window.onActorDoubleClicked(type);
        EXPECT_EQ(lightingDevicesIn(window.document()), 2);

        // A target that cannot take a file: the drawing keeps its type for the next try.
        QString error;
        // The failed save must report a reason and leave the type in the store. The save after it
        // uses the same drawing, so anything lost here would be missing from the file.
        EXPECT_FALSE(window.saveDocumentAs(dir.filePath(QStringLiteral("no such folder/show.VRO")), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(fixtureTypes(window.sessions().activeStore()->assetStore()), 1);
        ASSERT_TRUE(window.saveDocumentAs(show, &error)) << error.toStdString();
    }

    {
        ShownWindow shown;
        MainWindow &window = shown.window;
        // A new window has only the file to go on, so whatever resolves from here on was really
        // written by the save.
        ASSERT_TRUE(window.openFile(show, false));
        Document *doc = window.document();
        DocumentAssetStore &store = window.sessions().activeStore()->assetStore();
        EXPECT_EQ(fixtureTypes(store), 1);
        ASSERT_EQ(lightingDevicesIn(doc), 2);
        int resolved = 0;
        for (const auto &o : doc->objects()) {
            auto *asset = qobject_cast<Asset *>(o.get());
            // Assets without a stored type are passed over. The two fixtures share one asset, so
            // exactly one type has to be found in the reopened store and read successfully.
            if (!asset || GdtfLibraryImporter::isUnstoredResource(asset))
                continue;
            if (GdtfLibraryImporter::FixturePtr type = GdtfLibraryImporter::resourceFixture(asset, &store, true))
                resolved += type->ok ? 1 : 0;
        }
        EXPECT_EQ(resolved, 1);

        ModalAnswer answer(exportTo(mvr));
        window.onExportMvr();
        ASSERT_TRUE(answer.seen);
        // The complaint could turn up in a box or in the status bar, so all collected texts and
        // the current message are searched.
        for (const QString &text : answer.texts + QStringList{window.statusBar()->currentMessage()})
            EXPECT_FALSE(text.contains(QStringLiteral("no fixture type"))) << text.toStdString();
    }

    QFile file(mvr);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    MvrArchiveReader archive;
    QString error;
    bool unsupported = false;
    ASSERT_TRUE(archive.open(file.readAll(), &error, &unsupported)) << error.toStdString();
    MvrScene scene;
    QList<QString> warnings;
    ASSERT_TRUE(MvrXmlReader::read(archive.sceneXml(), scene, warnings, &error)) << error.toStdString();
    QStringList specs;
    for (const MvrLayer &layer : scene.layers)
        MvrScene::forEachObject(layer.objects, [&](const MvrObject &o) {
            if (o.kind == MvrObject::Fixture)
                specs << o.gdtfSpec;
        });
    // Both fixtures must name the same type entry, so the MVR refers to one copy of the type and
    // not to one for each fixture.
    ASSERT_EQ(specs.size(), 2);
    EXPECT_EQ(specs[0], specs[1]);
    // The name in the scene is turned into an entry of the archive first, and the entry's bytes
    // are then compared with the original file. Equal bytes mean that the type went through
    // import, save, reopening and export unchanged.
    const QString entry = archive.resolve(specs[0], true);
    ASSERT_FALSE(entry.isEmpty()) << specs[0].toStdString();
    QByteArray carried;
    ASSERT_TRUE(archive.read(entry, carried));
    QFile original(gdtf);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(carried, original.readAll());

    // Back in through the menu: the fixture comes with its type.
    ShownWindow shown;
    MainWindow &window = shown.window;
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath(QStringLiteral("empty.VRO")), &error)) << error.toStdString();
    QAction *importMvr = menuEntry(window.windowParts().imports->menu(), "&MVR Scene\u2026");
    ASSERT_NE(importMvr, nullptr);
    DialogScript script({mvr}, true);
    importMvr->trigger();
    ASSERT_TRUE(waitFor([&] { return lightingDevicesIn(window.document()) == 2; }, 60000))
        << script.titles.join(QStringLiteral(", ")).toStdString() << " / "
        << window.statusBar()->currentMessage().toStdString();
    // Two fixtures arrive but their shared type must be stored once.
    EXPECT_EQ(fixtureTypes(window.sessions().activeStore()->assetStore()), 1);
}

// A script and File > Import bring a rig into a drawing never saved;
// what keeps an import from starting reaches the script as its error.
TEST(MainWindowExportMvr, AScriptImportsAnMvrIntoADrawingNeverSaved)
{
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(makeFixtureType(dir.filePath("made")));
    const QString gdtf = dir.filePath("made/head.gdtf");
    const QString mvr = dir.filePath(QStringLiteral("rig.mvr"));
    const QString show = dir.filePath(QStringLiteral("show.VRO"));
    // The path goes through pythonText so that backslashes and quotes in a temporary folder's name
    // can't break the script.
    const auto run = [](const QString &path) {
        return Scripting::ScriptManager::instance().runConsole(
            QStringLiteral("import vro\nvro.app.active_document().import_file(%1)\n").arg(pythonText(path)));
    };
    {
        ShownWindow shown;
        // Done again for each window in this test, so that the script's active document is the one
        // in the window under test.
        Scripting::installScriptingUi(&shown.window);
        const Scripting::ScriptResult gdtfRun = run(gdtf);
        ASSERT_TRUE(gdtfRun.ok) << gdtfRun.error.toStdString();
        // A successful script only says that the import was accepted. The fixture may arrive after
        // the script has ended, so its arrival is waited for.
        ASSERT_TRUE(waitFor([&] { return lightingDevicesIn(shown.window.document()) == 1; }, 60000));
        ModalAnswer answer(exportTo(mvr));
        shown.window.onExportMvr();
        ASSERT_TRUE(answer.seen);
        ASSERT_TRUE(QFileInfo(mvr).size() > 0);
    }
    {
        ShownWindow shown;
        MainWindow &window = shown.window;
        Scripting::installScriptingUi(&window);
        ASSERT_FALSE(window.sessions().activeStore()->isOpen());
        // A folder with the right extension is there to show that the name alone isn't enough to
        // start an import.
        QDir(dir.path()).mkdir(QStringLiteral("folder.mvr"));
        QFile damaged(dir.filePath(QStringLiteral("damaged.mvr")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // Starts with the signature of a zip entry but has nothing usable after it, so it gets
        // past a look at the first bytes and fails when the archive is opened.
        damaged.write("PK\x03\x04 not a whole archive");
        damaged.close();
        struct Refused
        {
            QString path;
            const char *error;
        };
        // The files rig.xyz, noext and model.glb are never created, yet their errors speak of the
        // format. The extension is thus judged before the file is looked for. The damaged file is
        // refused by the reader, in the reader's own words and without the import_file prefix in
        // the expected text.
        const Refused refused[] = {
            {dir.filePath("absent.mvr"), "import_file: absent.mvr was not read: there is no such file."},
            {dir.filePath("folder.mvr"), "import_file: folder.mvr was not read: it is not a plain file"},
            {dir.filePath("rig.xyz"), "import_file: no importer for rig.xyz"},
            {dir.filePath("noext"), "import_file: no importer for noext"},
            {dir.filePath("model.glb"), "import_file: this format needs a saved document; save first."},
            {dir.filePath("damaged.mvr"), "This isn't a readable MVR file."},
        };
        for (const Refused &row : refused) {
            SCOPED_TRACE(row.path.toStdString());
            const QStringList stepsBefore = window.document()->undoStackNames();
            const Scripting::ScriptResult result = run(row.path);
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.error.contains(QString::fromUtf8(row.error))) << result.error.toStdString();
            // A refused import must not leave a step behind, not even for the damaged file, which
            // gets as far as being opened.
            EXPECT_EQ(window.document()->undoStackNames(), stepsBefore);
        }
        // The script goes on past a refusal it caught.
        const Scripting::ScriptResult caught = Scripting::ScriptManager::instance().runConsole(
            QStringLiteral("import vro\ntry:\n    vro.app.active_document().import_file(%1)\nexcept RuntimeError as e:\n"
                           "    print('caught', e)\n")
                .arg(pythonText(dir.filePath("absent.mvr"))));
        // The refusal reaches Python as a RuntimeError. Once the script has caught it, the run as
        // a whole counts as successful and the printed text holds the message.
        EXPECT_TRUE(caught.ok) << caught.error.toStdString();
        EXPECT_TRUE(caught.output.contains(QStringLiteral("caught import_file: absent.mvr"))) << caught.output.toStdString();

        const Scripting::ScriptResult mvrRun = run(mvr);
        ASSERT_TRUE(mvrRun.ok) << mvrRun.error.toStdString();
        ASSERT_TRUE(waitFor([&] { return lightingDevicesIn(window.document()) == 1; }, 60000))
            << window.windowChrome().overlay()->shownTextValue().toStdString();
        QString error;
        // Saved here, after the scripted import, so that the last part of the test can check what
        // ended up in the file.
        ASSERT_TRUE(window.saveDocumentAs(show, &error)) << error.toStdString();
    }
    {
        // The menu's import takes the same rig into another drawing never saved.
        ShownWindow shown;
        ASSERT_FALSE(shown.window.sessions().activeStore()->isOpen());
        QAction *importMvr = menuEntry(shown.window.windowParts().imports->menu(), "&MVR Scene\u2026");
        ASSERT_NE(importMvr, nullptr);
        DialogScript script({mvr}, true);
        importMvr->trigger();
        ASSERT_TRUE(waitFor([&] { return lightingDevicesIn(shown.window.document()) == 1; }, 60000))
            << script.titles.join(QStringLiteral(", ")).toStdString();
    }
    // Reopening shows that both the fixture and its type, imported by the script before there was
    // any file, were written by the first save.
    ShownWindow shown;
    ASSERT_TRUE(shown.window.openFile(show, false));
    ASSERT_EQ(lightingDevicesIn(shown.window.document()), 1);
    int types = 0;
    for (const AssetMetadata &meta : shown.window.sessions().activeStore()->assetStore().allAssets())
        types += meta.mimeType == QLatin1String("application/gdtf") ? 1 : 0;
    EXPECT_EQ(types, 1);
}

TEST(MvrExportDialog, PaintsAndRestylesWithTheTheme)
{
    Document doc;
    registerDocumentTypes();
    auto *space = doc.addObject<GeneralSceneDescription>();
    space->addMember(VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 20000));
    struct Row
    {
        const char *theme;
        QColor muted;
    };
    const Row rows[] = {{"Light", QColor(90, 95, 100)}, {"Dark", QColor(160, 164, 168)}};
    // The dialog is created once, before the loop, so each pass tests that an existing dialog
    // follows a change of theme and not only that a new one starts out right.
    MvrExportDialog dialog(&doc, space, QStringLiteral("/shows/a.mvr"), {});
    dialog.resize(480, 240);

    for (const Row &row : rows) {
        SCOPED_TRACE(row.theme);
        ThemeManager::instance().setTheme(row.theme);
        // The style sheet is compared as a whole, so the Light row expects the colour
        // rgba(90,95,100,255) and any other change to the rule fails too.
        EXPECT_EQ(dialog.summaryLabel->styleSheet(),
                  QStringLiteral("QLabel#vro-mvr-export-summary { color: rgba(%1,%2,%3,255); }")
                      .arg(row.muted.red())
                      .arg(row.muted.green())
                      .arg(row.muted.blue()));
        // The margin around the form shows the theme's background.
        const QImage image = dialog.grab().toImage();
        // The pixel at (2, 2) lies in the margin, away from the form's widgets, so it shows the
        // background of the dialog itself.
        EXPECT_EQ(image.pixelColor(2, 2), ThemeManager::instance().palette().background);
    }
}

TEST(MainWindowExportMvr, ExampleProjectsFixturesComeBackAsPatchedFixturesOnTheirLayer)
{
    QTemporaryDir dir;
    const QString example = dir.filePath(QStringLiteral("Example.VRO"));
    // The test works on a copy so that the template in the source tree stays untouched.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO"), example));
    // Copying a file takes its permissions along, so a copy of a write-protected template would be
    // write-protected too. Owner read and write are set for that reason.
    QFile::setPermissions(example, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString mvr = dir.filePath(QStringLiteral("example.mvr"));

    // A device's layer name and patch, by label.
    using Placed = QHash<QString, QString>;
    // The label is the key, so two devices with the same label would leave one entry. The text has
    // the form "layer universe.address", such as "Front 2.21". A device without a valid patch
    // gives 0.0, and one without a layer says so, which makes a lost link or patch visible in the
    // comparison.
    const auto devicesOf = [](Document *doc) {
        Placed out;
        for (const auto &o : doc->objects()) {
            auto *device = qobject_cast<LightingDevice *>(o.get());
            if (!device)
                continue;
            auto *layer = qobject_cast<DesignLayer *>(device->designLayerLink().linkedObject());
            const DmxPatchInfo patch = dmxPatchInfo(device);
            out.insert(device->label(), QStringLiteral("%1 %2.%3")
                                            .arg(layer ? layer->name() : QStringLiteral("(no layer)"))
                                            .arg(patch.valid ? patch.universe : 0)
                                            .arg(patch.valid ? patch.address : 0));
        }
        return out;
    };

    Placed before;
    {
        ShownWindow shown;
        ASSERT_TRUE(shown.window.openFile(example, false));
        before = devicesOf(shown.window.document());
        // Six distinct labels are needed here. The file is then expected to hold six fixtures as
        // well, so no device may be dropped or written as another kind.
        ASSERT_EQ(before.size(), 6);
        QAction *exportMvr = menuEntry(shown.window.commandMenus()->exportMenu(), "&MVR Scene\u2026");
        ASSERT_NE(exportMvr, nullptr);
        ModalAnswer answer(exportTo(mvr));
        exportMvr->trigger();
        ASSERT_TRUE(answer.seen);
    }
    std::array<int, 8> kinds{};
    for (const Element &e : elementsOf(mvr))
        ++kinds[size_t(e.kind)];
    EXPECT_EQ(kinds[MvrObject::Fixture], 6);

    ShownWindow shown;
    QString error;
    ASSERT_TRUE(shown.window.saveDocumentAs(dir.filePath(QStringLiteral("empty.VRO")), &error)) << error.toStdString();
    Document *doc = shown.window.document();
    QAction *importMvr = menuEntry(shown.window.windowParts().imports->menu(), "&MVR Scene\u2026");
    ASSERT_NE(importMvr, nullptr);
    // The import has to add one undo step for the whole file, and that step also tells the wait
    // that it is done.
    const int steps = int(doc->undoStackNames().size());
    DialogScript script({mvr}, true);
    importMvr->trigger();
    ASSERT_TRUE(waitFor([&] { return int(doc->undoStackNames().size()) == steps + 1; }, 60000))
        << script.titles.join(QStringLiteral(", ")).toStdString();
    const Placed after = devicesOf(doc);
    // The order of a hash isn't fixed, so the labels are sorted to report differences in the same
    // order on each run. A label that didn't come back gives an empty text and fails against the
    // old value, and the size check at the end catches devices that weren't there before.
    QStringList labels = before.keys();
    labels.sort();
    for (const QString &label : std::as_const(labels))
        EXPECT_EQ(after.value(label).toStdString(), before.value(label).toStdString()) << label.toStdString();
    EXPECT_EQ(after.size(), before.size());
}
