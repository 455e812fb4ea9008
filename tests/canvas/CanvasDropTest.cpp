/*
 * Sends Qt drag events to a canvas view and checks what comes of them: whether the event is
 * accepted, the view's signals, the document's objects and undo steps, and the ghost shown during
 * the drag. A struct derived from CanvasDoc joins document and view with signal spies, and its
 * helpers build the events; its drop sends an entry first. Other tests leave the view aside and
 * call CanvasDragGhost or the reader of the preview stream directly. Placements of fixture types
 * that have an archive run after the drop has returned when a store is set, so events must be
 * processed before their result is read.
 */
#include "CanvasTestSupport.h"

#include "canvas/CanvasDragGhost.h"
#include "canvas/CanvasParts.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"
#include "mesh/model/Model3DImporter.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/SceneObject3D.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentAssetStore.h"
#include "support/LogCapture.h"

#include <QBuffer>
#include <QFile>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;

namespace {

const QString kSymbol = QStringLiteral("application/x-vro-symbol-id");
const QString kPlace = QStringLiteral("application/x-vro-library-place");
const QString kPreview = QStringLiteral("application/x-vro-library-preview");
const QString kTitleBlock = QStringLiteral("application/x-vro-title-block-layout");
const QString kAsset = QStringLiteral("application/x-vro-asset-id");

// The messages are compared in full, so a change of wording in the application needs the same
// change here.
const QString kUnresolved = QStringLiteral("Couldn't add the dragged item to the scene \u2014 it no longer refers to a "
                                           "valid asset in this document. Try dragging it again from the Library.");
const QString kMalformed = QStringLiteral("Couldn't add the dragged library item to the scene \u2014 the drag data "
                                          "was malformed. Try dragging it again from the Library.");
const QString kTitleOutside =
    QStringLiteral("Title blocks go on sheets \u2014 switch to Paperwork and drop it onto a sheet.");
// Expected only while a store is set that lacks the image; without a store the id is applied
// unchecked.
const QString kNoImage =
    QStringLiteral("Couldn't apply the dragged image as a fill \u2014 its image data is missing from this document.");

std::unique_ptr<QMimeData> mime(std::initializer_list<std::pair<QString, QByteArray>> parts)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto &[type, bytes] : parts)
        data->setData(type, bytes);
    return data;
}

struct Drops : CanvasDoc
{
    // The base is built first, so the view exists when the spies connect to it. Signals sent while
    // the base was being built are not counted.
    Drops()
        : failed(view.get(), &Canvas2DView::dropFailed)
        , placeRequests(view.get(), &Canvas2DView::libraryItemPlaceRequested)
        , titleRequests(view.get(), &Canvas2DView::titleBlockLayoutDropRequested)
    {
        doc.setActiveContainer(space);
    }

    // The point is in widget pixels. The event only points to the data, which has to live until
    // sendEvent returns.
    bool enter(const QMimeData &data, QPoint at = QPoint(200, 150))
    {
        QDragEnterEvent e(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so a true result means that a handler accepted the event and not that the
        // event began that way.
        e.setAccepted(false);
        QCoreApplication::sendEvent(view.get(), &e);
        return e.isAccepted();
    }

    // Sends no entry of its own; the tests call enter before it.
    bool move(const QMimeData &data, QPoint at = QPoint(200, 150))
    {
        QDragMoveEvent e(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        e.setAccepted(false);
        QCoreApplication::sendEvent(view.get(), &e);
        return e.isAccepted();
    }

    // Qt hands a drop only to the widget that accepted the drag's entry.
    bool drop(const QMimeData &data, QPoint at = QPoint(200, 150))
    {
        // The answer is not looked at: after a refused entry the drop is sent all the same, and
        // the result is the drop's own.
        enter(data, at);
        QDropEvent e(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        e.setAccepted(false);
        QCoreApplication::sendEvent(view.get(), &e);
        return e.isAccepted();
    }

    // The messages in the order they were sent. They add up over a test until the spy is cleared,
    // so a later check has to clear it or count from the earlier size.
    QStringList failures() const
    {
        QStringList all;
        for (const QList<QVariant> &args : failed)
            all << args.first().toString();
        return all;
    }

    // Links the given objects to a new asset, so they have to exist beforehand. An empty list
    // gives an asset with nothing to draw, as the test with the missing archive uses it.
    Asset *assetWith(const QList<SceneObject *> &content)
    {
        auto *asset = static_cast<Asset *>(doc.addObject(std::make_unique<Asset>()));
        for (SceneObject *o : content)
            asset->childObjects().addLink(o);
        return asset;
    }

    // A QSignalSpy is itself the list of emissions, one list of arguments each, which is why it
    // can be looped over, counted and cleared.
    QSignalSpy failed;
    QSignalSpy placeRequests;
    QSignalSpy titleRequests;
};

QByteArray previewBytes(const QList<AssetPreviewEntry> &entries)
{
    return serializeAssetPreviewEntries(entries);
}

AssetPreviewEntry entry(QRectF r, bool filled, QColor stroke, double width)
{
    AssetPreviewEntry e;
    e.path.addRect(r);
    e.filled = filled;
    // The same for each entry, so two entries made here differ in style by the filled flag and the
    // stroke alone.
    e.fillColor = Qt::red;
    e.strokeColor = stroke;
    e.strokeWidth = width;
    return e;
}

// Handcrafted streams of the preview format, damaged on purpose.
QByteArray rawPreview(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pins the encoding, so the bytes do not change with the Qt the tests are built against.
    out.setVersion(QDataStream::Qt_6_0);
    write(out);
    return bytes;
}

// A fixture type whose 100 references to a 600-part cell make more than one
// build makes.
QByteArray fanOutGdtf()
{
    QByteArray xml = "<GDTF DataVersion=\"1.2\"><FixtureType Name=\"Fan\" LongName=\"Fan\" Manufacturer=\"M\" "
                     "FixtureTypeID=\"00000000-0000-0000-0000-000000000003\"><Models><Model Name=\"C\" "
                     "Length=\"0.1\" Width=\"0.1\" Height=\"0.1\" PrimitiveType=\"Cube\"/></Models><Geometries>"
                     "<Geometry Name=\"Frame\" Model=\"C\">";
    // The XML stays small while the build grows: some 700 elements are written, but each of the
    // 100 references stands for the cell with its 600 parts, which makes 60 000.
    for (int i = 0; i < 100; ++i)
        xml += "<GeometryReference Name=\"R" + QByteArray::number(i) + "\" Geometry=\"Cell\"/>";
    xml += "</Geometry><Geometry Name=\"Cell\" Model=\"C\">";
    for (int i = 0; i < 600; ++i)
        xml += "<Geometry Name=\"P" + QByteArray::number(i) + "\" Model=\"C\"/>";
    // The mode names Frame, the geometry that holds the references, so a build of this mode meets
    // all 100 of them.
    xml += "</Geometry></Geometries><DMXModes><DMXMode Name=\"M\" Geometry=\"Frame\"/></DMXModes></FixtureType></GDTF>";
    vro_zip::Writer writer;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(xml.constData());
    // The XML goes in uncompressed, so both sizes are xml.size() and the checksum is taken over
    // the same bytes.
    writer.add("description.xml", 0, bytes, std::uint64_t(xml.size()),
               vro_zip::crc32(xml.constData(), std::uint64_t(xml.size())), std::uint32_t(xml.size()));
    std::vector<std::uint8_t> out;
    writer.finish(out);
    // This constructor copies the bytes, which it has to, since out ends with the function.
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

} // namespace

TEST(CanvasDrop, HostilePayloadsAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char *name;
        QString type;
        QByteArray payload;
        bool paperwork;
        bool accepted;
        QString message; // empty: none
    };
    // One mebibyte with no newline and no id in it, refused as a symbol and as a place alike.
    const QByteArray huge(1 << 20, 'a');
    // Given with its length, because a leading zero byte would otherwise end the array at once.
    const QByteArray binary("\x00\xff\xfe\n\x01", 5);
    const Case cases[] = {
        {"symbol empty", kSymbol, "", false, false, kUnresolved},
        {"symbol garbage", kSymbol, "not-an-id", false, false, kUnresolved},
        {"symbol binary", kSymbol, binary, false, false, kUnresolved},
        {"symbol unknown id", kSymbol, UniqueId().toString().toUtf8(), false, false, kUnresolved},
        {"symbol huge", kSymbol, huge, false, false, kUnresolved},
        {"place empty", kPlace, "", false, false, kMalformed},
        {"place no separator", kPlace, "source-item", false, false, kMalformed},
        {"place empty source", kPlace, "\nitem", false, false, kMalformed},
        {"place huge", kPlace, huge, false, false, kMalformed},
        {"title block in model space", kTitleBlock, "src\nitem", false, false, kTitleOutside},
        {"title block empty", kTitleBlock, "", true, false, {}},
        {"title block no separator", kTitleBlock, "srcitem", true, false, {}},
        {"title block empty source", kTitleBlock, "\nitem", true, false, {}},
        {"texture empty id", kAsset, "", false, false, {}},
        {"texture on nothing", kAsset, "some-id", false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drops t;
        // The mode decides how a title block is refused: in model space even a well-formed one
        // gets a message, while on a sheet a damaged one is turned down in silence.
        t.view->setPaperworkMode(c.paperwork);
        const size_t count = t.doc.objects().size();
        const auto data = mime({{c.type, c.payload}});
        EXPECT_EQ(t.drop(*data), c.accepted);
        // Gives deferred work its turn before the checks, so a change or a message that comes late
        // is caught too.
        processEvents();
        // An empty message in the table means that no signal may be sent, not a signal with an
        // empty text.
        EXPECT_EQ(t.failures(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(t.placeRequests.count(), 0);
        EXPECT_EQ(t.titleRequests.count(), 0);
        EXPECT_EQ(t.doc.objects().size(), count);
        EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
        EXPECT_FALSE(t.doc.hasActiveTransaction());
    }
}

TEST(CanvasDrop, LibraryRequestsCarryTheirIds)
{
    Drops t;
    const auto place = mime({{kPlace, "lib-1\nitem\n7"}});
    EXPECT_TRUE(t.drop(*place, QPoint(100, 50)));
    ASSERT_EQ(t.placeRequests.count(), 1);
    EXPECT_EQ(t.placeRequests.first().at(0).toString(), QStringLiteral("lib-1"));
    EXPECT_EQ(t.placeRequests.first().at(1).toString(), QStringLiteral("item\n7"));
    // Worked out with the view's camera after the drop, so it matches only as long as nothing
    // moves the camera in between.
    EXPECT_EQ(t.placeRequests.first().at(2).toPointF(), t.view->camera.screenToWorld(QPointF(100, 50)));

    // The library panel's own format is not a canvas drop.
    const auto own = mime({{QStringLiteral("application/x-vro-library-item"), "lib-1\nitem"}});
    EXPECT_FALSE(t.enter(*own));
    EXPECT_FALSE(t.drop(*own));

    const auto title = mime({{kTitleBlock, "lib-2\nsheet-a"}});
    // The library item above was dropped in model space; a layout is taken only in this mode.
    t.view->setPaperworkMode(true);
    EXPECT_TRUE(t.drop(*title));
    ASSERT_EQ(t.titleRequests.count(), 1);
    EXPECT_EQ(t.titleRequests.first().at(0).toString(), QStringLiteral("lib-2"));
    EXPECT_EQ(t.titleRequests.first().at(1).toString(), QStringLiteral("sheet-a"));
    EXPECT_TRUE(t.failures().isEmpty());
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
}

TEST(CanvasDrop, EnterAndMoveWithoutADocument)
{
    Drops t;
    t.view->setDocument(nullptr);
    const auto title = mime({{kTitleBlock, "a\nb"}});
    const auto asset = mime({{kAsset, "x"}});
    const auto symbol = mime({{kSymbol, "x"}});
    const auto place = mime({{kPlace, "a\nb"}});
    // With no document the answer to the entry depends on the format: title block and symbol are
    // refused, while an asset and a library item are let in.
    EXPECT_FALSE(t.enter(*title));
    EXPECT_FALSE(t.enter(*symbol));
    EXPECT_TRUE(t.enter(*asset));
    // The move needs a shape under the point, and without a document there is none to find.
    EXPECT_FALSE(t.move(*asset));
    EXPECT_TRUE(t.enter(*place));
    EXPECT_TRUE(t.move(*place));
    EXPECT_FALSE(t.drop(*asset));
    // Accepted on entry and move, the library item is still not accepted at the drop, and no
    // message is sent for it.
    EXPECT_FALSE(t.drop(*place));
    EXPECT_TRUE(t.failures().isEmpty());
}

TEST(CanvasDrop, TextureFillOverAShape)
{
    Drops t;
    RectangleObject *r = t.rect(QRectF(150, 100, 100, 100));
    processEvents();
    // (200, 150) is the middle of the rectangle, which spans 150 to 250 by 100 to 200; (10, 10)
    // lies outside it. toPoint rounds to whole pixels, because the drag events here take a QPoint.
    const QPoint over = t.view->camera.worldToScreen(QPointF(200, 150)).toPoint();
    const QPoint off = t.view->camera.worldToScreen(QPointF(10, 10)).toPoint();
    const auto wrong = mime({{kAsset, "no-such-image"}});
    // Entry is accepted even beside the shape. The move is what looks at the point, and neither of
    // them questions the id yet.
    EXPECT_TRUE(t.enter(*wrong, off));
    EXPECT_TRUE(t.move(*wrong, over));
    EXPECT_FALSE(t.move(*wrong, off));

    DocumentAssetStore store;
    // From here on the drop looks the id up, finds no image, and so ends with a message and no
    // undo step.
    t.view->setAssetStore(&store);
    EXPECT_FALSE(t.drop(*wrong, over));
    EXPECT_EQ(t.failures(), QStringList{kNoImage});
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());

    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    // QBuffer writes straight into png, so the array is complete once save has returned.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString id = store.importImageData(png, QStringLiteral("tile"));
    ASSERT_FALSE(id.isEmpty());
    const auto good = mime({{kAsset, id.toUtf8()}});
    EXPECT_TRUE(t.drop(*good, over));
    // One step in all, so the refused drop before it left none behind.
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Apply Texture Fill")});
    EXPECT_EQ(r->appearance().fillType.value(), 1);
    EXPECT_EQ(r->appearance().fillTextureId.value(), id);

    // Without a store the id is taken as it is.
    t.view->setAssetStore(nullptr);
    EXPECT_TRUE(t.drop(*wrong, over));
    EXPECT_EQ(r->appearance().fillTextureId.value(), QStringLiteral("no-such-image"));
}

TEST(CanvasDrop, SymbolPlacesAnActorInOneStep)
{
    Drops t;
    RectangleObject *content = t.rect(QRectF(0, 0, 10, 10));
    Asset *asset = t.assetWith({content});
    const auto data = mime({{kSymbol, asset->id().toString().toUtf8()}});
    // The capture starts after the set-up, so nothing logged while the asset was made gets into
    // the comparison.
    LogCapture trace("vro.dragdrop");
    ASSERT_TRUE(t.drop(*data, QPoint(120, 80)));
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Place Asset")});
    // The actor is the newest object and stands last in the list.
    Actor *actor = qobject_cast<Actor *>(t.doc.objects().back().get());
    ASSERT_TRUE(actor);

    // The drop is traced from its branch to the object it made.
    QStringList lines = trace.take();
    // Note lines are taken out, so their text may change without failing the comparison.
    lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("  note    :")); });
    const QPointF at = t.view->camera.screenToWorld(QPointF(120, 80));
    // Compared to the character: the place line ends in a space, and so does the last line when
    // the actor has no label, because the empty text still follows a space in the pattern.
    const QStringList expected = {
        QStringLiteral("[dragdrop] drop ") + QString(40, QChar(0x2500)),
        QStringLiteral("  surface : 2d-canvas"),
        QStringLiteral("  branch  : symbol (kSymbolMimeType)"),
        QStringLiteral("  world   : %1 , %2").arg(QString::number(at.x()), QString::number(at.y())),
        QStringLiteral("  place   : symbol-actor on 2d-canvas "),
        QStringLiteral("  created : 1 object(s) via symbol-actor"),
        QStringLiteral("    - %1 %2 %3")
            .arg(actor->typeName(), actor->id().toString(),
                 actor->label().isEmpty() ? QString() : QLatin1Char('"') + actor->label() + QLatin1Char('"')),
    };
    // Joined into one text each, so a failure prints the whole trace and not just the first
    // differing line.
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(actor->assetDef().linkedObject(), asset);
    const QPointF world = t.view->camera.screenToWorld(QPointF(120, 80));
    EXPECT_EQ(actor->location(), glm::dvec3(world.x(), world.y(), 0));
    EXPECT_TRUE(t.space->containsMember(actor));
    EXPECT_TRUE(t.failures().isEmpty());
}

TEST(CanvasDrop, GdtfSymbolPlacesLaterOrFallsBackToAnActor)
{
    Drops t;
    Asset *asset = t.assetWith({});
    asset->setName(QStringLiteral("Spot 1"));
    // Marks the asset as a fixture type with an archive. Whether the archive is looked for at all
    // depends on the store, as the two drops below show.
    asset->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(QStringLiteral("missing-archive"));
    const auto data = mime({{kSymbol, asset->id().toString().toUtf8()}});

    // No store: a flat actor, at once.
    ASSERT_TRUE(t.drop(*data));
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Place Asset")});

    // With a store: deferred, and the missing archive is reported, with no step.
    DocumentAssetStore store;
    t.view->setAssetStore(&store);
    // Taken after the first drop, so the flat actor is already counted.
    const size_t count = t.doc.objects().size();
    ASSERT_TRUE(t.drop(*data));
    // The drop was accepted before the archive was looked for, so there is nothing to report until
    // events are processed.
    EXPECT_TRUE(t.failures().isEmpty());
    processEvents();
    ASSERT_EQ(t.failures().size(), 1);
    EXPECT_TRUE(t.failures().first().startsWith(QStringLiteral("Couldn't add the fixture \"Spot 1\" to the scene")));
    EXPECT_EQ(t.doc.objects().size(), count);
    // This is the step of the first drop; the failed placement added none.
    EXPECT_EQ(t.doc.undoStackNames().size(), 1);
    EXPECT_FALSE(t.doc.hasActiveTransaction());

    // A canvas gone before the deferred placement runs: nothing happens.
    ASSERT_TRUE(t.drop(*data));
    // Destroys the view while the placement is still waiting. The document lives on in t, so its
    // objects can be counted afterwards.
    t.view.reset();
    processEvents();
    EXPECT_EQ(t.doc.objects().size(), count);
}

TEST(CanvasDrop, AFixtureTypeImportedBeforeTheFirstSaveSaysWhatToDo)
{
    Drops t;
    RectangleObject *content = t.rect(QRectF(0, 0, 10, 10));
    Asset *asset = t.assetWith({content});
    asset->setName(QStringLiteral("Tetra2"));
    // The asset holds a shape like the plain symbol that becomes an actor, but with these two
    // attributes set and no archive id the drop ends in a note and places nothing.
    asset->attributeByName(QStringLiteral("EquipmentType"))->fromVariant(QStringLiteral("Lighting Device"));
    asset->attributeByName(QStringLiteral("OriginRef"))
        ->fromVariant(QStringLiteral(R"({"itemId":"gdtf-t2","kind":"userlib"})"));
    const auto data = mime({{kSymbol, asset->id().toString().toUtf8()}});
    DocumentAssetStore store;
    // The cast gives both elements one type; from a bare nullptr next to &store the loop could not
    // deduce what the list holds.
    for (DocumentAssetStore *held : {static_cast<DocumentAssetStore *>(nullptr), &store}) {
        SCOPED_TRACE(held ? "saved" : "unsaved");
        t.view->setAssetStore(held);
        const size_t count = t.doc.objects().size();
        // The spy keeps its entries between rounds; without this the second round would find two
        // messages.
        t.failed.clear();
        ASSERT_TRUE(t.drop(*data));
        // Read without processing events first: this note is sent during the drop itself, unlike
        // the one for a missing archive. Its text comes from the importer, so the next line pins
        // the advice in plain words.
        EXPECT_EQ(t.failures(), QStringList{GdtfLibraryImporter::unstoredSourceNote(QStringLiteral("Tetra2"))});
        EXPECT_TRUE(t.failures().value(0).contains(QStringLiteral("Import the .gdtf file again")));
        EXPECT_EQ(t.doc.objects().size(), count);
        EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
    }
}

TEST(CanvasDrop, AStoredModelIdPlacesTheModelInOneStep)
{
    Drops t;
    DocumentAssetStore store;
    t.view->setAssetStore(&store);
    QFile file(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/three.glb"));
    // Stops the test when the model file cannot be opened, since the checks below depend on its
    // three parts.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString model = Model3DImporter::ingestModel(&store, file.readAll(), QStringLiteral("glb"), QString());
    const QString other = Model3DImporter::ingestModel(&store, "not a model", QStringLiteral("fbx"), QString());
    // Taken after both models went into the store, so the difference is what the drop added to the
    // document.
    const size_t before = t.doc.objects().size();

    // The id names no symbol but a stored model: placed with no message.
    ASSERT_TRUE(t.drop(*mime({{kSymbol, model.toUtf8()}}), QPoint(120, 80)));
    EXPECT_TRUE(t.failures().isEmpty());
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Import 3D Model")});
    EXPECT_EQ(t.doc.objects().size(), before + 4); // the group and its three parts
    // The group comes after its parts in the list, so it is the last object.
    auto *group = dynamic_cast<SceneGroup *>(t.doc.objects().back().get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childrenLink().linkedObjects().size(), 3u);
    // The three parts carry the id of the one stored model instead of an id each.
    for (DocumentObject *child : group->childrenLink().linkedObjects())
        EXPECT_EQ(qobject_cast<SceneObject3D *>(child)->meshAssetId(), model);

    // A stored asset that is no glTF model, and an id of nothing at all.
    for (const QString &id : {other, QStringLiteral("no-such-id")}) {
        SCOPED_TRACE(id.toStdString());
        // The spy is not cleared here, so the check counts from the size before the drop: one
        // message after the first round, two after the second.
        const int failures = t.failures().size();
        // The MIME data is a temporary that lives to the end of the full expression, and so
        // outlasts the drop that reads it.
        EXPECT_FALSE(t.drop(*mime({{kSymbol, id.toUtf8()}})));
        ASSERT_EQ(t.failures().size(), failures + 1);
        EXPECT_TRUE(t.failures().back().startsWith(QStringLiteral("Couldn't add the dragged item to the scene")));
    }
    EXPECT_EQ(t.doc.objects().size(), before + 4);
    // The one step is still that of the good drop; neither refused id added another.
    EXPECT_EQ(t.doc.undoStackNames().size(), 1);
    // The store is destroyed before t, so the view gives up its pointer to it first.
    t.view->setAssetStore(nullptr);
}

TEST(CanvasDrop, AFixtureWhoseBuildWasCutShortIsPlacedAndSaysWhatWasLeftOut)
{
    Drops t;
    DocumentAssetStore store;
    t.view->setAssetStore(&store);
    // Brings the archive into the document as a fixture type, so the drop can name it by id like
    // any other symbol.
    Asset *fan = GdtfLibraryImporter::ensureDocumentResource(&t.doc, fanOutGdtf(), QStringLiteral("fan"), &store,
                                                             nullptr);
    ASSERT_NE(fan, nullptr);
    const auto data = mime({{kSymbol, fan->id().toString().toUtf8()}});
    ASSERT_TRUE(t.drop(*data));
    // The placement runs deferred; its 60 000 parts must not take minutes to draw.
    processEvents();
    // A build cut short still counts as a placement: the message and the undo step appear
    // together, and the message says what is missing.
    ASSERT_EQ(t.failures().size(), 1);
    EXPECT_EQ(t.failures().first(), GdtfLibraryImporter::cutShortNote(fan->name()));
    // Only the last step is compared, so the import above may have left steps of its own.
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Place Fixture"));
    int devices = 0;
    // However many parts were built, the drop must give one device and not one for each part.
    for (const auto &object : t.doc.objects())
        devices += qobject_cast<LightingDevice *>(object.get()) ? 1 : 0;
    EXPECT_EQ(devices, 1);
}

TEST(CanvasDrop, GhostIsBuiltOncePerKeyAndMergedByStyle)
{
    Drops t;
    LineObject *l1 = t.line(QPointF(0, 0), QPointF(10, 0));
    LineObject *l2 = t.line(QPointF(0, 5), QPointF(10, 5));
    RectangleObject *r = t.rect(QRectF(0, 0, 10, 10));
    // The three shapes get the same stroke, so the fill alone sets the rectangle apart. The casts
    // give the list one element type.
    for (SceneObject2D *o : {static_cast<SceneObject2D *>(l1), static_cast<SceneObject2D *>(l2),
                             static_cast<SceneObject2D *>(r)}) {
        // The literal is too big for a signed int and would be unsigned, hence the explicit
        // conversion.
        o->appearance().strokeColor.setValue(int(0xff112233));
        o->appearance().strokeWidth.setValue(2.0);
    }
    Asset *asset = t.assetWith({l1, l2, r});
    const auto data = mime({{kSymbol, asset->id().toString().toUtf8()}});
    EXPECT_TRUE(t.enter(*data, QPoint(100, 100)));
    EXPECT_TRUE(t.view->owners().dragGhost.active());
    // Three shapes in two styles: the lines merge into one entry, the filled rectangle keeps its
    // own.
    ASSERT_EQ(t.view->owners().dragGhost.entries().size(), 2);
    EXPECT_FALSE(t.view->owners().dragGhost.entries()[0].filled);
    // Each line is a move and a line element, so two lines make 2 × 2 = 4.
    EXPECT_EQ(t.view->owners().dragGhost.entries()[0].path.elementCount(), 4); // both lines
    EXPECT_TRUE(t.view->owners().dragGhost.entries()[1].filled);
    EXPECT_EQ(t.view->owners().dragGhost.key(), asset->id().toString());

    // A move only shifts the ghost.
    const int builds = t.view->owners().dragGhost.builds();
    EXPECT_TRUE(t.move(*data, QPoint(150, 120)));
    EXPECT_EQ(t.view->owners().dragGhost.builds(), builds);
    EXPECT_EQ(t.view->owners().dragGhost.worldPos(), t.view->camera.screenToWorld(QPointF(150, 120)));

    // Leaving or dropping clears it, a refused drop too.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(t.view.get(), &leave);
    EXPECT_FALSE(t.view->owners().dragGhost.active());
    EXPECT_TRUE(t.view->owners().dragGhost.entries().isEmpty());
    // Shows the ghost again, so that the refused drop has something to clear.
    EXPECT_TRUE(t.enter(*data));
    const auto bad = mime({{kSymbol, "nothing"}});
    EXPECT_FALSE(t.drop(*bad));
    EXPECT_FALSE(t.view->owners().dragGhost.active());
}

// One entry a style, built once per dragged item: a move only shifts it,
// another item builds again.
TEST(CanvasDragGhost, MergesByStyleAndBuildsOncePerItem)
{
    // Four entries in three styles: the first two agree and merge, the third is filled, the fourth
    // has a wider stroke. The merged entries keep the order in which their styles first appear.
    const QByteArray one = serializeAssetPreviewEntries({entry(QRectF(0, 0, 5, 5), false, Qt::black, 1.0),
                                                          entry(QRectF(5, 5, 5, 5), false, Qt::black, 1.0),
                                                          entry(QRectF(0, 0, 2, 2), true, Qt::black, 1.0),
                                                          entry(QRectF(0, 0, 3, 3), false, Qt::black, 2.0)});
    const QByteArray other = serializeAssetPreviewEntries({entry(QRectF(0, 0, 1, 1), false, Qt::blue, 1.0)});
    CanvasDragGhost ghost;
    // The result tells whether there was a ghost to clear: false on a new one, true further down.
    EXPECT_FALSE(ghost.clear());
    ghost.showSerialized(one, QPointF(10, 20));
    ASSERT_TRUE(ghost.active());
    ASSERT_EQ(ghost.entries().size(), 3);
    // The squares from (0, 0) to (5, 5) and from (5, 5) to (10, 10) together span 10 by 10.
    EXPECT_EQ(ghost.entries()[0].path.boundingRect(), QRectF(0, 0, 10, 10));
    EXPECT_TRUE(ghost.entries()[1].filled);
    EXPECT_EQ(ghost.entries()[2].strokeWidth, 2.0);
    // The key is the byte count and a hash with the fixed seed 0, so equal bytes give an equal key
    // and the ghost knows them again on the next move.
    EXPECT_EQ(ghost.key(), QStringLiteral("@ghost:%1:%2").arg(one.size()).arg(uint(qHash(one, 0))));
    EXPECT_EQ(ghost.worldPos(), QPointF(10, 20));
    EXPECT_EQ(ghost.builds(), 1);

    ghost.showSerialized(one, QPointF(30, 40));
    EXPECT_EQ(ghost.builds(), 1);
    EXPECT_EQ(ghost.worldPos(), QPointF(30, 40));
    // Same point, other bytes: the key decides on a new build, not the position.
    ghost.showSerialized(other, QPointF(30, 40));
    EXPECT_EQ(ghost.builds(), 2);
    ASSERT_EQ(ghost.entries().size(), 1);

    EXPECT_TRUE(ghost.clear());
    EXPECT_FALSE(ghost.active());
    EXPECT_TRUE(ghost.entries().isEmpty());
    EXPECT_TRUE(ghost.key().isEmpty());
    // These bytes were also the last ones built, so it is the clearing alone that makes this a
    // third build.
    ghost.showSerialized(other, QPointF(0, 0));
    EXPECT_EQ(ghost.builds(), 3) << "a cleared ghost was not built again";
}

// A symbol of the document draws what it holds; an id that names nothing
// shows an empty ghost, and no id or no document shows none.
TEST(CanvasDragGhost, SymbolsOfTheDocument)
{
    Drops t;
    Document &doc = t.doc;
    RectangleObject *r = t.rect(QRectF(0, 0, 10, 10));
    Asset *asset = t.assetWith({r});

    CanvasDragGhost ghost;
    ghost.showSymbol(&doc, asset->id().toString(), QPointF(1, 2));
    EXPECT_TRUE(ghost.active());
    EXPECT_FALSE(ghost.entries().isEmpty());
    EXPECT_EQ(ghost.key(), asset->id().toString());

    struct Case
    {
        const char *name;
        const Document *document;
        QString id;
        bool shows;
    };
    // The rectangle's id is in the document but does not belong to an asset, so finding an object
    // is not enough to draw it.
    const Case cases[] = {
        {"unknown id", &doc, UniqueId().toString(), true},
        {"not an id", &doc, QStringLiteral("nothing"), true},
        {"not a symbol", &doc, r->id().toString(), true},
        {"empty id", &doc, QString(), false},
        {"no document", nullptr, asset->id().toString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A filled ghost is put up before each case, so the check also shows that the old entries
        // are gone.
        ghost.showSymbol(&doc, asset->id().toString(), QPointF(1, 2));
        ghost.showSymbol(c.document, c.id, QPointF(3, 4));
        EXPECT_EQ(ghost.active(), c.shows);
        EXPECT_TRUE(ghost.entries().isEmpty());
    }
}

TEST(CanvasDrop, SerializedGhostKeysAndDamagedStreams)
{
    const QList<AssetPreviewEntry> good{entry(QRectF(0, 0, 5, 5), false, Qt::black, 1.0),
                                        entry(QRectF(5, 5, 5, 5), false, Qt::black, 1.0),
                                        entry(QRectF(0, 0, 2, 2), true, Qt::black, 1.0)};
    // The undamaged stream: the broken cases cut pieces from it, and the end of the test reads it
    // back.
    const QByteArray bytes = previewBytes(good);
    {
        Drops t;
        const auto data = mime({{kPlace, "lib\nitem"}, {kPreview, bytes}});
        EXPECT_TRUE(t.enter(*data));
        EXPECT_EQ(t.view->owners().dragGhost.key(),
                  QStringLiteral("@ghost:%1:%2").arg(bytes.size()).arg(uint(qHash(bytes, 0))));
        // The three entries share one stroke; the two unfilled ones merge and the filled one stays
        // apart.
        ASSERT_EQ(t.view->owners().dragGhost.entries().size(), 2);
        EXPECT_EQ(t.view->owners().dragGhost.entries()[0].path.boundingRect(), QRectF(0, 0, 10, 10));
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The handmade rows follow one layout: the number of entries, then for each entry its path as
    // Qt streams it, with the number of elements, a kind and two coordinates for each, the start
    // of the last subpath and the fill rule. A row breaks off or goes wrong at one of these
    // places. A count of 0x7fffffff has to be refused although no data follows it.
    const Case cases[] = {
        {"truncated", bytes.left(bytes.size() / 2)},
        {"one byte", bytes.left(1)},
        {"garbage", QByteArray(64, '\xff')},
        {"huge entry count", rawPreview([](QDataStream &s) { s << qint32(0x7fffffff); })},
        {"negative entry count", rawPreview([](QDataStream &s) { s << qint32(-5); })},
        {"huge element count", rawPreview([](QDataStream &s) { s << qint32(1) << qint32(0x7fffffff); })},
        {"curve without its data",
         rawPreview([](QDataStream &s) {
             // Two elements: a move to (0, 0), then the first control point of a curve, which in a
             // QPainterPath must be followed by two more points that are not there.
             s << qint32(1) << qint32(2) << qint32(0) << 0.0 << 0.0 << qint32(2) << 1.0 << 1.0;
         })},
        {"unknown element kind",
         rawPreview([](QDataStream &s) { s << qint32(1) << qint32(1) << qint32(9) << 0.0 << 0.0; })},
        {"not a number",
         rawPreview([&](QDataStream &s) { s << qint32(1) << qint32(1) << qint32(0) << nan << 0.0; })},
        {"bad fill rule",
         rawPreview([](QDataStream &s) { s << qint32(1) << qint32(1) << qint32(0) << 1.0 << 1.0 << qint32(0) << qint32(7); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Damage anywhere gives an empty list and not the entries read before it, so a half
        // preview is never drawn.
        EXPECT_TRUE(deserializeAssetPreviewEntries(c.bytes).isEmpty());
        Drops t;
        const auto data = mime({{kPlace, "lib\nitem"}, {kPreview, c.bytes}});
        // The ids next to the preview are good, so the drag is accepted; a damaged preview costs
        // the picture and not the drop.
        EXPECT_TRUE(t.enter(*data));
        EXPECT_TRUE(t.view->owners().dragGhost.active());
        EXPECT_TRUE(t.view->owners().dragGhost.entries().isEmpty());
        EXPECT_TRUE(t.move(*data));
    }
    // Qt's own stream of a path reads back the same.
    const QList<AssetPreviewEntry> back = deserializeAssetPreviewEntries(bytes);
    // Reading back gives three entries where the ghost showed two, since merging by style is the
    // ghost's work and not the stream's. The size must hold before back[2] is read.
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[2].path, good[2].path);
    EXPECT_EQ(back[2].fillColor, good[2].fillColor);
}
