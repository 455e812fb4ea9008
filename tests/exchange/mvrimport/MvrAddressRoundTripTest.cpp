// DMX addresses through import and export: every kind keeps all its breaks.

#include "tests/exchange/mvrimport/MvrImportTestSupport.h"

#include "exchange/mvr/MvrExporter.h"
#include "exchange/mvr/MvrXmlReader.h"

#include <QFile>
#include <QTemporaryDir>

using namespace VRO;
using namespace vro_test;

namespace {

// Returns the first match in visiting order, or null. The pointer leads into the given vector, so
// it holds only while that vector is left unchanged.
const MvrObject *findNamed(const std::vector<MvrObject> &objects, const QString &name)
{
    const MvrObject *found = nullptr;
    MvrScene::forEachObject(objects, [&](const MvrObject &o) {
        if (!found && o.name == name)
            found = &o;
    });
    return found;
}

// Writes the list as text such as "0:5;1:600", so the order counts and a mismatch prints readably.
QString pairs(const QList<MvrAddress> &addresses)
{
    QStringList out;
    for (const MvrAddress &a : addresses)
        out.append(QStringLiteral("%1:%2").arg(a.dmxBreak).arg(a.address));
    return out.join(QLatin1Char(';'));
}

} // namespace

TEST(MvrAddressRoundTrip, EveryKindWritesTheAddressesItWasReadWith)
{
    struct Row
    {
        MvrObject::Kind kind;
        const char *name;
        // Whether the object gets box.glb as its geometry. The fixture takes a GDTF file instead,
        // and the hoist has neither.
        bool model;
    };
    const Row rows[] = {
        {MvrObject::Truss, "Truss", true},        {MvrObject::Support, "Hoist", false},
        {MvrObject::VideoScreen, "Screen", true}, {MvrObject::Projector, "Projector", true},
        {MvrObject::SceneObject, "Set piece", true}, {MvrObject::Fixture, "Spot", false},
    };
    // Out of break order and past the first universe, as a file may give them.
    const QList<MvrAddress> given{{2, 1030}, {0, 5}, {1, 600}};
    // The export is expected in break order with absolute addresses. At 512 to a universe, 600 is
    // address 88 of the second universe and 1030 is address 6 of the third.
    const QString expected = QStringLiteral("0:5;1:600;2:1030");

    MvrScene scene;
    MvrLayer layer;
    layer.name = QStringLiteral("Rig");
    int id = 1;
    for (const Row &row : rows) {
        MvrObject o = mvrObject(row.kind, id, QString::fromLatin1(row.name));
        // Ids start at 1, so the objects stand at x 1000, 2000 and so on, apart from one another.
        o.matrix = at(1000.0 * id, 0, 3000);
        ++id;
        o.addresses = given;
        if (row.kind == MvrObject::Fixture)
            o.gdtfSpec = QStringLiteral("head.gdtf");
        if (row.model) {
            MvrGeometry g;
            g.fileName = QStringLiteral("box.glb");
            o.geometries.append(g);
        }
        layer.objects.push_back(o);
    }
    scene.layers.append(layer);

    MvrDrawing drawing;
    const ImportOutcome outcome = drawing.build(
        ScannedMvr(scene, {{"head.gdtf", headGdtf(), false}, {"box.glb", gdtfFixture("box.glb"), false}}).input());
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.mvr"));
    const MvrExportResult written = MvrExporter::exportToMvr(&drawing.doc, drawing.space, &drawing.assets, path, {});
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    MvrArchiveReader archive;
    QString error;
    bool unsupported = false;
    ASSERT_TRUE(archive.open(file.readAll(), &error, &unsupported)) << error.toStdString();
    MvrScene back;
    QList<QString> warnings;
    // The exported XML is read directly and not imported again, so the check sees what the
    // exporter wrote.
    ASSERT_TRUE(MvrXmlReader::read(archive.sceneXml(), back, warnings, &error)) << error.toStdString();
    std::vector<MvrObject> all;
    // Objects of all layers are pooled, as the test does not depend on the layer. The pool is
    // complete before findNamed hands out pointers into it.
    for (const MvrLayer &l : back.layers)
        all.insert(all.end(), l.objects.begin(), l.objects.end());

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const MvrObject *o = findNamed(all, QString::fromLatin1(row.name));
        ASSERT_NE(o, nullptr) << "exported";
        EXPECT_EQ(o->kind, row.kind);
        EXPECT_EQ(pairs(o->addresses), expected);
    }
}
