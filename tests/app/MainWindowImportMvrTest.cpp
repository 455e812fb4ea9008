// An MVR scene through the window: Import File finds the MVR importer by
// suffix, the scan runs on the worker, the accepted review applies the scene
// in one undo step and the status bar says what came in.
#include "ImportTestSupport.h"

#include "exchange/mvr/MvrArchiveWriter.h"
#include "exchange/mvr/MvrXmlWriter.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/LightingDevice.h"

#include <QStatusBar>

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::importtest;

namespace {

// Builds one scene object. The uuid ends in n, padded with zeros to twelve decimal digits, so n =
// 2 gives "...-000000000002" and different numbers keep the uuids apart. The matrix is nine
// identity values followed by the position, in which x alone varies.
MvrObject object(MvrObject::Kind kind, int n, const QString &name, double x)
{
    MvrObject o;
    o.kind = kind;
    o.uuid = QStringLiteral("8F3B2C61-5D7E-4A90-B1C4-%1").arg(n, 12, 10, QLatin1Char('0'));
    o.name = name;
    o.matrix.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, 0};
    return o;
}

} // namespace

TEST(MainWindowImportMvr, AcceptedReviewBringsTheSceneInAsOneUndoStep)
{
    QTemporaryDir dir;
    MvrScene scene;
    MvrLayer layer;
    layer.name = QStringLiteral("Rig");
    layer.objects = {object(MvrObject::Fixture, 1, QStringLiteral("Spot 1"), 0),
                     object(MvrObject::Fixture, 2, QStringLiteral("Spot 2"), 2000),
                     object(MvrObject::FocusPoint, 3, QStringLiteral("Centre"), 1000)};
    scene.layers.append(layer);
    MvrArchiveWriter writer;
    writer.sceneXml = MvrXmlWriter::write(scene);
    const QString path = dir.filePath(QStringLiteral("scene.mvr"));
    QString error;
    ASSERT_TRUE(writer.writeTo(path, &error)) << error.toStdString();

    ShownWindow shown;
    MainWindow &window = shown.window;
    // The undo count is taken after this save, so the difference measured below belongs to the
    // import.
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath(QStringLiteral("show.VRO")), &error)) << error.toStdString();
    Document *document = window.document();
    const int undoBefore = int(document->undoStackNames().size());
    // Has to stand before the import starts: the review opens while waitFor is running events, and
    // it is answered from there.
    ModalAnswer review(acceptDialog);
    EXPECT_TRUE(window.importFileAtPath(path));
    ASSERT_TRUE(waitFor([&] { return review.seen; }, 20000));
    EXPECT_EQ(review.title, QStringLiteral("Import"));
    // A review that was seen need not have been applied yet. The undo step marks the end of the
    // apply, hence the second wait.
    ASSERT_TRUE(waitFor([&] { return int(document->undoStackNames().size()) == undoBefore + 1; }, 20000));
    EXPECT_EQ(document->undoStackNames().last(), QStringLiteral("Import MVR"));

    int devices = 0;
    int focusPoints = 0;
    for (const auto &o : document->objects()) {
        devices += o->typeName() == QLatin1String("LightingDevice") ? 1 : 0;
        // The focus point arrives as an EquipmentObject, so the label is compared too, to tell it
        // from other equipment.
        focusPoints += o->typeName() == QLatin1String("EquipmentObject") && o->label() == QLatin1String("Centre") ? 1 : 0;
    }
    EXPECT_EQ(devices, 2);
    EXPECT_EQ(focusPoints, 1);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Imported scene.mvr: 2 fixtures, 1 focus point."));
    // A single title means that no notes or failure box followed the review.
    EXPECT_EQ(review.titles.size(), 1) << review.titles.join(QStringLiteral(", ")).toStdString();

    // One undo has to remove both fixtures, which it could not do if they had come in as separate
    // steps.
    document->undo();
    for (const auto &o : document->objects())
        EXPECT_NE(o->typeName(), QStringLiteral("LightingDevice"));
}
