// MVR exchange: reading and writing a 10 000-fixture scene description,
// against a bare stream-reader pass over the same bytes, and opening and
// indexing a 2 000-entry archive.
#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrUuid.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "exchange/mvr/MvrXmlWriter.h"
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"

#include <benchmark/benchmark.h>

#include <QXmlStreamReader>

namespace {

using namespace VRO;

// The key keeps the counters apart: class 0 and position 0 share the number but are derived from
// different inputs. No random value enters here, so the scene's ids rest on its counters alone.
QString id(const char *key, int n)
{
    return MvrUuid::derived(QString::fromLatin1(key), QString::number(n));
}

// 10 000 fixtures in 100 trusses over 4 layers, each fixture with the
// values a console export carries: about 15 MB of XML.
const MvrScene &bigScene()
{
    // A function-local static, so the lambda runs on the first call and later calls get a
    // reference to the same scene. Benchmarks fetch it ahead of their timed loop, which keeps the
    // construction out of the figures.
    static const MvrScene scene = [] {
        MvrScene s;
        s.provider = QStringLiteral("Bench");
        for (int c = 0; c < 8; ++c)
            s.classes.append({id("class", c), QStringLiteral("Class %1").arg(c)});
        for (int p = 0; p < 40; ++p)
            s.positions.append({id("position", p), QStringLiteral("Position %1").arg(p)});
        // Counts across the whole scene and is not reset per truss. With 4 × 25 × 100 fixtures it
        // runs from 0 to 9999, so ids, names and fixture numbers built from it do not repeat.
        int n = 0;
        for (int l = 0; l < 4; ++l) {
            MvrLayer layer{id("layer", l), QStringLiteral("Layer %1").arg(l), 1000.0 * l, false, {}};
            for (int t = 0; t < 25; ++t) {
                MvrObject truss;
                truss.kind = MvrObject::Truss;
                // Flattens layer and truss into one number, from 0 for the first to 3 * 25 + 24 =
                // 99 for the last. The truss name uses t alone and so recurs in each layer.
                truss.uuid = id("truss", l * 25 + t);
                truss.name = QStringLiteral("Truss %1").arg(t);
                truss.matrix.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1500.0 * t, 6000};
                truss.geometries.append(MvrGeometry{0, QStringLiteral("truss.glb"), {}, {}, {}});
                for (int f = 0; f < 100; ++f, ++n) {
                    MvrObject o;
                    o.kind = MvrObject::Fixture;
                    o.uuid = id("fixture", n);
                    o.name = QStringLiteral("Spot %1").arg(n);
                    o.matrix.m = {0.866025403784, 0.5, 0, -0.5, 0.866025403784, 0, 0, 0, 1, 123.456 * f, -50.25, 0};
                    // The modulus has to match the number of classes appended above, 8, just as
                    // the 40 used for positions below does, or the index would leave the list.
                    o.classing = s.classes[n % 8].uuid;
                    o.gdtfSpec = QStringLiteral("Maker@Spot 700 Profile.gdtf");
                    o.gdtfMode = QStringLiteral("Extended 32ch");
                    o.focus = id("focus", n);
                    o.position = s.positions[n % 40].uuid;
                    o.function = QStringLiteral("Key light stage left");
                    o.fixtureId = QString::number(1000 + n);
                    o.fixtureIdNumeric = 1000 + n;
                    o.hasUnitNumber = true;
                    o.unitNumber = f;
                    // Fixtures step by 32 and wrap after 1875 of them, as 1875 * 32 = 60000:
                    // fixture 1874 gets 59969 and 59970, fixture 1875 starts again at 1 and 2.
                    // Addresses therefore repeat within the scene.
                    o.addresses = {{0, 1 + (n * 32) % 60000}, {1, 2 + (n * 32) % 60000}};
                    // Splitting n at 250 keeps both last octets in range and the address distinct:
                    // fixture 9999 becomes 10.0.39.249.
                    o.networks = {{QStringLiteral("Ethernet_1"), QStringLiteral("10.0.%1.%2").arg(n / 250).arg(n % 250),
                                   QStringLiteral("255.255.0.0"), QString(), QStringLiteral("spot-%1").arg(n), false}};
                    o.hasColor = true;
                    o.colorXyY = {0.3127, 0.329, 100};
                    o.hasCastShadow = true;
                    o.castShadow = true;
                    o.extraXml = QStringLiteral(
                        "<Protocols><Protocol geometry=\"NetworkInOut_1\" name=\"sACN\" transmission=\"Multicast\"/>"
                        "<Protocol geometry=\"NetworkInOut_1\" name=\"Art-Net\"/></Protocols>"
                        "<Alignments><Alignment geometry=\"Beam\" up=\"0,0,1\" direction=\"0,0,-1\"/></Alignments>"
                        "<CustomCommands><CustomCommand>Body_Pan,f 50</CustomCommand>"
                        "<CustomCommand>Yoke_Tilt,f 50</CustomCommand></CustomCommands>");
                    // Moved, since a fixture owns many strings and o is not read again. The loop
                    // header advances n only after this, so every value above used the same n.
                    truss.children.push_back(std::move(o));
                }
                // The truss is moved into the layer after its hundred children are in place;
                // adding to truss later would miss the stored object.
                layer.objects.push_back(std::move(truss));
            }
            s.layers.append(std::move(layer));
        }
        return s;
    }();
    return scene;
}

const QByteArray &bigXml()
{
    // Serialised once and shared, so the bare stream pass and the scene reader work on identical
    // bytes and their throughput can be compared directly.
    static const QByteArray xml = MvrXmlWriter::write(bigScene());
    return xml;
}

void BM_StreamReaderPass(benchmark::State &state)
{
    const QByteArray &xml = bigXml();
    for (auto _ : state) {
        // A reader is used up once it reaches the end, so each pass constructs its own over the
        // shared bytes.
        QXmlStreamReader r(xml);
        int elements = 0;
        // atEnd() also turns true on a parse error, so malformed XML ends the loop early instead
        // of hanging it.
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
    // Decimal megabytes, 1e6 bytes each.
    state.counters["MB"] = double(xml.size()) / 1e6;
}
BENCHMARK(BM_StreamReaderPass)->Unit(benchmark::kMillisecond);

void BM_ReadSceneDescription(benchmark::State &state)
{
    const QByteArray &xml = bigXml();
    for (auto _ : state) {
        // Scene, warnings and error start empty in each pass. Their construction and the scene's
        // destruction fall inside the timed region, so the figure includes freeing 10 000
        // fixtures.
        MvrScene scene;
        QList<QString> warnings;
        QString error;
        if (!MvrXmlReader::read(xml, scene, warnings, &error))
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(scene.layers.size());
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(BM_ReadSceneDescription)->Unit(benchmark::kMillisecond);

void BM_WriteSceneDescription(benchmark::State &state)
{
    const MvrScene &scene = bigScene();
    // Declared outside the loop because the output size is known only after a write. The scene
    // does not change between passes, so the last size stands for each of them when multiplied by
    // the iteration count.
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray xml = MvrXmlWriter::write(scene);
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteSceneDescription)->Unit(benchmark::kMillisecond);

const QByteArray &bigArchive()
{
    // One scene description plus the 1999 generated entries below make 2000.
    static const QByteArray zip = [] {
        vro_zip::Writer w;
        const QByteArray scene = "<GeneralSceneDescription><Scene><Layers/></Scene></GeneralSceneDescription>";
        // Method 0 stores the data as it is, so the stored size and the original size are the same
        // number and the checksum is taken over the very bytes passed in.
        w.add("GeneralSceneDescription.xml", 0, reinterpret_cast<const std::uint8_t *>(scene.constData()),
              std::uint64_t(scene.size()), vro_zip::crc32(scene.constData(), std::uint64_t(scene.size())),
              std::uint32_t(scene.size()));
        for (int i = 0; i < 1999; ++i) {
            // Payloads stay tiny, 20 bytes for entry 7 and 80 for entry 1998, so the work lies in
            // the number of entries and not in their data.
            const QByteArray data = QByteArray::number(i).repeated(20);
            // Odd numbers become fixture types and even ones models in a folder: 7 gives "Fixture
            // Type 7.gdtf", 8 gives "models/Mesh_8.glb". The index thus meets names with spaces as
            // well as names with a path.
            const std::string name = (i % 2 ? "Fixture Type " : "models/Mesh_") + std::to_string(i)
                                     + (i % 2 ? ".gdtf" : ".glb");
            w.add(name, 0, reinterpret_cast<const std::uint8_t *>(data.constData()), std::uint64_t(data.size()),
                  vro_zip::crc32(data.constData(), std::uint64_t(data.size())), std::uint32_t(data.size()));
        }
        std::vector<std::uint8_t> out;
        w.finish(out);
        // This constructor copies the bytes, which it must, as out is destroyed when the lambda
        // returns.
        return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
    }();
    return zip;
}

void BM_OpenAndIndexArchive(benchmark::State &state)
{
    const QByteArray &zip = bigArchive();
    for (auto _ : state) {
        // A new reader each time, so no pass can profit from an index built by the one before.
        MvrArchiveReader r;
        QString error;
        if (!r.open(zip, &error, nullptr))
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(r.hasSceneXml());
    }
    // A fixed figure that has to follow the entry count in bigArchive().
    state.counters["entries"] = 2000;
}
BENCHMARK(BM_OpenAndIndexArchive)->Unit(benchmark::kMicrosecond);

void BM_ResolveEveryEntryFolded(benchmark::State &state)
{
    MvrArchiveReader r;
    r.open(bigArchive(), nullptr, nullptr);
    // Built ahead of the loop so that changing case and cutting strings is not timed. The
    // upper-case text differs from the stored spelling, so an exact name comparison would not do.
    QStringList queries;
    for (const QString &name : r.entryNames())
        queries << name.toUpper().chopped(5);
    for (auto _ : state) {
        int found = 0;
        for (const QString &q : queries)
            found += !r.resolve(q, true).isEmpty();
        benchmark::DoNotOptimize(found);
    }
    // One item is one resolved query, which makes the reported rate lookups per second.
    state.SetItemsProcessed(state.iterations() * queries.size());
}
BENCHMARK(BM_ResolveEveryEntryFolded)->Unit(benchmark::kMicrosecond);

} // namespace
