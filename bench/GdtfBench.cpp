// Inflate throughput against zlib, reading a large fixture file, and the
// batch import of a folder of fixtures.
#include "BenchApplication.h"
#include "BenchGlb.h"

#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/zip/ZipReader.h"
#include "exchange/zip/ZipWriter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// A negative window size of -15 makes zlib write raw deflate data without its own header and
// checksum, which is the form a ZIP entry of method 8 holds. The level only changes how hard it
// searches for matches.
QByteArray rawDeflate(const QByteArray &data, int level)
{
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, and gives an upper limit for the compressed size
    // at these settings. With that much room a single deflate call with Z_FINISH can take the
    // whole input, so no loop over output blocks is needed.
    QByteArray out(qsizetype(deflateBound(&s, uLong(data.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    // total_out is the length actually written; the rest of the buffer was only headroom and must
    // not reach the archive. It is read before deflateEnd releases the stream.
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// Inflates one raw stream into a buffer of exactly its unpacked size. The window size of -15 has
// to match rawDeflate, as there is no header to read it from. The result is true only if the
// stream reached its end marker within `size` bytes.
bool zlibInflate(const QByteArray &raw, std::vector<std::uint8_t> &out, std::size_t size)
{
    // The caller passes the same vector again and again, so its capacity stays and later streams
    // of the same or a smaller size cause no new allocation.
    out.resize(size);
    z_stream s{};
    inflateInit2(&s, -15);
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    s.avail_in = uInt(raw.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    const int r = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    return r == Z_STREAM_END;
}

// Text like a fixture description, and mesh-like binary floats.
QByteArray descriptionText(std::size_t bytes)
{
    // The fixed head comes first: ten models and 2000 axes. The channels that follow fill the text
    // up to the size asked for.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GDTF DataVersion=\"1.2\"><FixtureType Name=\"Big\" "
                     "LongName=\"Big Fixture\" Manufacturer=\"M\" FixtureTypeID=\"id\"><Models>";
    for (int m = 0; m < 10; ++m)
        xml += "<Model Name=\"Cell" + QByteArray::number(m) + "\" File=\"mesh" + QByteArray::number(m)
               + "\" Length=\"0.1\" Width=\"0.1\" Height=\"0.1\"/>";
    xml += "</Models><Geometries><Geometry Name=\"Body\">";
    for (int i = 0; i < 2000; ++i)
        xml += "<Axis Name=\"A" + QByteArray::number(i) + "\" Model=\"Cell" + QByteArray::number(i % 10)
               + "\" Position=\"{1,0,0," + QByteArray::number(i % 97 * 0.01) + "}{0,1,0,0}{0,0,1,-0.25}{0,0,0,1}\"/>";
    xml += "</Geometry></Geometries><DMXModes><DMXMode Name=\"M\" Geometry=\"Body\"><DMXChannels>";
    int i = 0;
    // `bytes` is a lower limit: the loop stops after the first channel that reaches it, and the
    // closing tags come on top. Offsets wrap from 512 back to 1, and the modulo of 2000 keeps each
    // channel on an axis written above: channel 2005 has offset 470 and geometry A5.
    while (std::size_t(xml.size()) < bytes) {
        xml += "<DMXChannel Offset=\"" + QByteArray::number(i % 512 + 1) + "\" Geometry=\"A" + QByteArray::number(i % 2000)
               + "\"><LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"Dim\" Attribute=\"Dimmer\" "
                 "DMXFrom=\"0/1\" PhysicalFrom=\"0\" PhysicalTo=\"1\"><ChannelSet Name=\"Open\" DMXFrom=\"0/1\"/>"
                 "</ChannelFunction></LogicalChannel></DMXChannel>";
        ++i;
    }
    xml += "</DMXChannels></DMXMode></DMXModes></FixtureType></GDTF>";
    return xml;
}

// Every third float is a smooth ramp from 0 to 0.999, the others are noise of at most 0.01 around
// a whole number from 0 to 6, so the data compresses partly, neither to nothing nor not at all.
// The seed makes the result repeatable and different for each mesh. Bytes left over after the last
// whole float stay zero.
QByteArray meshBytes(std::size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.f, 1.f);
    QByteArray b(qsizetype(bytes), '\0');
    float *f = reinterpret_cast<float *>(b.data());
    for (std::size_t i = 0; i < bytes / 4; ++i)
        f[i] = (i % 3 == 0) ? float(i % 1000) * 0.001f : d(rng) * 0.01f + float(i % 7);
    return b;
}

// Holds one fixture file in three forms, so that each bench can enter at its own stage: the
// finished ZIP for the importer, the plain description for a bare XML pass, and the raw deflate
// streams, each with its unpacked size, for the inflate comparison without any ZIP parsing.
struct Archive
{
    QByteArray bytes;
    QByteArray description;
    std::vector<std::pair<QByteArray, std::size_t>> streams;
};

// Each entry is compressed once by `add` and goes both into the ZIP and into `streams`, so the
// inflate benches and the importer work on identical compressed data. The description is added
// first and is therefore streams[0].
Archive buildArchive(std::size_t descBytes, int meshes, std::size_t meshSize)
{
    Archive a;
    vro_zip::Writer w;
    auto add = [&](const std::string &name, const QByteArray &data) {
        // The ZIP header takes the checksum and size of the unpacked data but the length of the
        // packed data, so both arrays are needed here.
        const QByteArray raw = rawDeflate(data, 6);
        w.add(name, 8, reinterpret_cast<const std::uint8_t *>(raw.constData()), std::uint64_t(raw.size()),
              vro_zip::crc32(data.constData(), std::uint64_t(data.size())), std::uint32_t(data.size()));
        a.streams.emplace_back(raw, std::size_t(data.size()));
    };
    a.description = descriptionText(descBytes);
    add("description.xml", a.description);
    for (int m = 0; m < meshes; ++m)
        add("models/gltf/mesh" + std::to_string(m) + ".glb", meshBytes(meshSize, unsigned(m)));
    std::vector<std::uint8_t> out;
    w.finish(out);
    a.bytes = QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
    return a;
}

// Built on the first call and kept for the process. The benches call it ahead of their timing
// loops, so that compressing 10 485 760 bytes of description and ten meshes of 3 145 728 bytes is
// never measured.
const Archive &bigArchive()
{
    static const Archive a = buildArchive(10u << 20, 10, 3u << 20);
    return a;
}

// Runs the project's own inflater over the same streams as BM_InflateZlib, with the output vector
// reused across streams and iterations in both. The rate is in unpacked bytes, here taken from
// what the call leaves in `out`.
void BM_InflateOurs(benchmark::State &state)
{
    const Archive &a = bigArchive();
    std::vector<std::uint8_t> out;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto &[raw, size] : a.streams) {
            vro_zip::detail::inflateRaw(reinterpret_cast<const std::uint8_t *>(raw.constData()),
                                        std::uint64_t(raw.size()), size, out);
            bytes += std::int64_t(out.size());
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_InflateOurs)->Unit(benchmark::kMillisecond);

// The reference for BM_InflateOurs. Its rate also counts unpacked bytes, so the two can be
// compared directly, but not with the benches below, which count the bytes of the ZIP.
void BM_InflateZlib(benchmark::State &state)
{
    const Archive &a = bigArchive();
    std::vector<std::uint8_t> out;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto &[raw, size] : a.streams) {
            zlibInflate(raw, out, size);
            bytes += std::int64_t(size);
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond);

// Reading the whole fixture file (10 MB description, 30 MB of meshes).
void BM_GdtfParse(benchmark::State &state)
{
    const Archive &a = bigArchive();
    for (auto _ : state) {
        const auto f = VRO::GdtfImporter::parse(a.bytes, nullptr, false);
        if (!f.ok)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(f.parts.size());
    }
    // The rate is in bytes of the ZIP file, as in BM_ZlibPlusBareXml, so the gap between those two
    // is what the importer costs beyond unpacking and tokenising.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * a.bytes.size());
}
BENCHMARK(BM_GdtfParse)->Unit(benchmark::kMillisecond);

// The floor to compare with: zlib over every entry plus a bare pass of the
// stream reader over the description.
void BM_ZlibPlusBareXml(benchmark::State &state)
{
    const Archive &a = bigArchive();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        for (const auto &[raw, size] : a.streams)
            zlibInflate(raw, out, size);
        // The reader takes the kept plain description, because `out` holds the last mesh once the
        // loop above is through. The unpacking of the description is still paid for in that loop.
        QXmlStreamReader xml(a.description);
        int elements = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        // Counting the elements and handing the count over gives the pass a result, so that the
        // compiler cannot drop it.
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * a.bytes.size());
}
BENCHMARK(BM_ZlibPlusBareXml)->Unit(benchmark::kMillisecond);

// A UV sphere of `rings` × 2·`rings` quads with normals, squashed to the
// half-sizes given: thousands of triangles from a few dozen rings, as the
// bodies, yokes and heads of real fixtures have.
struct Sphere
{
    // `rings` counts the bands between the poles and `segs` the steps around. `pos` and `nrm` hold
    // three floats a vertex in the same vertex order, and `idx` three entries a triangle.
    int rings = 0;
    int segs = 0;
    std::vector<float> pos;
    std::vector<float> nrm;
    std::vector<std::uint32_t> idx;
};

// Vertices are written row by row from pole to pole. Both loops include their end value, so the
// seam vertex of a row exists twice and a row has segs + 1 entries: 10 rings give 11 rows of 21,
// which is 231 vertices, and 10 × 20 × 6 = 1200 indices. tdsSphere cuts the arrays by rows and
// relies on this order.
Sphere sphere(int rings, float sx, float sy, float sz)
{
    Sphere m;
    m.rings = rings;
    m.segs = 2 * rings;
    for (int r = 0; r <= rings; ++r) {
        const double v = M_PI * r / rings;
        for (int s = 0; s <= m.segs; ++s) {
            const double u = 2 * M_PI * s / m.segs;
            const float n[3] = {float(std::sin(v) * std::cos(u)), float(std::sin(v) * std::sin(u)), float(std::cos(v))};
            m.pos.insert(m.pos.end(), {n[0] * sx, n[1] * sy, n[2] * sz});
            m.nrm.insert(m.nrm.end(), n, n + 3);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < m.segs; ++s) {
            // `a` is a corner in row r and `b` the vertex straight below it in the next row; the
            // two triangles share the diagonal from b to a + 1. In the first and last band one of
            // the two collapses, since a whole row sits on the pole.
            const std::uint32_t a = std::uint32_t(r * (m.segs + 1) + s), b = a + std::uint32_t(m.segs + 1);
            m.idx.insert(m.idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return m;
}

// The binary part is positions, normals and indices back to back. Positions and normals have equal
// length, so the views start at 0, posBytes and 2 × posBytes. For 6 rings that is 91 vertices,
// offsets 0, 1092 and 2184, and 432 indices of 1728 bytes.
QByteArray glbSphere(int rings, float sx, float sy, float sz)
{
    const Sphere m = sphere(rings, sx, sy, sz);
    const int verts = int(m.pos.size() / 3);
    QByteArray bin(reinterpret_cast<const char *>(m.pos.data()), qsizetype(m.pos.size() * 4));
    bin += QByteArray(reinterpret_cast<const char *>(m.nrm.data()), qsizetype(m.nrm.size() * 4));
    bin += QByteArray(reinterpret_cast<const char *>(m.idx.data()), qsizetype(m.idx.size() * 4));
    const qsizetype posBytes = qsizetype(m.pos.size() * 4);
    // Each arg() call fills the lowest numbered marker left, in all its places, so the calls must
    // keep the order %1 to %12. Component type 5126 is a float and 5125 an unsigned 32-bit
    // integer; 16-bit indices would not do, as the head of file 10 in realisticGdtf has 235 rings
    // and 111 156 vertices. glTF demands min and max for POSITION.
    const QByteArray json =
        QStringLiteral(
            "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
            "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"NORMAL\":1},\"indices\":2}]}],"
            "\"buffers\":[{\"byteLength\":%1}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":%2},"
            "{\"buffer\":0,\"byteOffset\":%2,\"byteLength\":%2},{\"buffer\":0,\"byteOffset\":%3,\"byteLength\":%4}],"
            "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":%5,\"type\":\"VEC3\","
            "\"min\":[%6,%7,%8],\"max\":[%9,%10,%11]},{\"bufferView\":1,\"componentType\":5126,\"count\":%5,"
            "\"type\":\"VEC3\"},{\"bufferView\":2,\"componentType\":5125,\"count\":%12,\"type\":\"SCALAR\"}]}")
            .arg(bin.size())
            .arg(posBytes)
            .arg(2 * posBytes)
            .arg(qsizetype(m.idx.size() * 4))
            .arg(verts)
            .arg(-sx).arg(-sy).arg(-sz).arg(sx).arg(sy).arg(sz)
            .arg(qsizetype(m.idx.size()))
            .toUtf8();
    return glbContainer(json, bin);
}

// A 3DS chunk is a 16-bit id and a 32-bit length, both little-endian, then the body. The length
// includes these six header bytes, so a body of 4 bytes gives 10. Chunks nest by passing finished
// chunks as the body of another.
QByteArray chunk3ds(quint16 id, const QByteArray &body)
{
    QByteArray c(6, '\0');
    qToLittleEndian<quint16>(id, c.data());
    qToLittleEndian<quint32>(quint32(6 + body.size()), c.data() + 2);
    return c + body;
}

// The same sphere as an older fixture file's 3DS model: one object per band
// of rings, as the format counts vertices and faces in 16 bits.
QByteArray tdsSphere(int rings, float sx, float sy, float sz)
{
    const Sphere m = sphere(rings, sx, sy, sz);
    const int row = m.segs + 1;
    // A band of n rings has (n + 1) × row vertices and 2 × n × segs faces, and both must fit in 16
    // bits. With 241 rings, row is 483 and segs 482: the vertices allow 134 rings, the faces 67,
    // so the sphere becomes four bands of 67, 67, 67 and 40 rings. The lower limit of 1 keeps the
    // loop below advancing.
    const int bandRings = std::max(1, std::min(65535 / row - 1, 65535 / (2 * m.segs)));
    // The length of 4 is given explicitly because the bytes contain zeros, at which a plain C
    // string would end.
    QByteArray editor = chunk3ds(0x3D3E, QByteArray("\3\0\0\0", 4));
    for (int r0 = 0, band = 0; r0 < rings; r0 += bandRings, ++band) {
        const int r1 = std::min(rings, r0 + bandRings);
        // Both edge rows belong to the band, so neighbouring objects each carry their own copy of
        // the row they share and no face refers to another object.
        const int verts = (r1 - r0 + 1) * row;
        QByteArray v(2 + 12 * verts, '\0');
        qToLittleEndian<quint16>(quint16(verts), v.data());
        // The rows of a band lie together in `pos`, so one copy of 12 bytes a vertex, behind the
        // 16-bit count, is enough. It copies the floats in host order, which matches the format on
        // little-endian machines.
        std::memcpy(v.data() + 2, m.pos.data() + std::size_t(r0) * row * 3, std::size_t(12 * verts));
        const int faces = 2 * (r1 - r0) * m.segs;
        QByteArray f(2 + 8 * faces, '\0');
        qToLittleEndian<quint16>(quint16(faces), f.data());
        const std::uint32_t first = std::uint32_t(r0 * row);
        // One ring takes segs × 6 indices, so the band's faces also start at a multiple of that
        // and can be read on without a search.
        const std::uint32_t *idx = m.idx.data() + std::size_t(r0) * m.segs * 6;
        for (int t = 0; t < faces; ++t) {
            char *at = f.data() + 2 + 8 * t;
            // Indices count from the start of the sphere, but the format wants them from the start
            // of the object. In the second band of the 241-ring sphere `first` is 67 × 483 = 32
            // 361, so that index becomes 0. Without the subtraction later bands would overflow 16
            // bits.
            for (int k = 0; k < 3; ++k)
                qToLittleEndian<quint16>(quint16(idx[3 * t + k] - first), at + 2 * k);
            // The fourth 16-bit word of a face is its flags, which makes the record 8 bytes long.
            qToLittleEndian<quint16>(7, at + 6);
        }
        // The object chunk starts with its name, and the zero byte ends the name: the nested mesh
        // chunk follows directly and would otherwise be read as part of it.
        const QByteArray name = "band" + QByteArray::number(band) + '\0';
        editor += chunk3ds(0x4000, name + chunk3ds(0x4100, chunk3ds(0x4110, v) + chunk3ds(0x4120, f)));
    }
    return chunk3ds(0x4D4D, chunk3ds(0x0002, QByteArray("\3\0\0\0", 4)) + chunk3ds(0x3D3D, editor));
}

// The format is named because a buffer has no file suffix from which QImage could take it, and the
// buffer must be open before save writes to it.
QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A gobo: a grey pattern with grain, so that it compresses as a photographed
// one does rather than to nothing.
QByteArray goboPng(int size, unsigned seed)
{
    // The generator is drawn from once a pixel in scan order, so the same size and seed give the
    // same image.
    std::mt19937 rng(seed);
    QImage image(size, size, QImage::Format_Grayscale8);
    const int spokes = 3 + int(seed % 9);
    for (int y = 0; y < size; ++y) {
        // Rows are fetched one at a time because QImage pads each to a multiple of four bytes, so
        // they do not always follow each other directly.
        uchar *line = image.scanLine(y);
        for (int x = 0; x < size; ++x) {
            const double dx = x - size / 2.0, dy = y - size / 2.0;
            // The sine is positive in as many wedges as there are spokes, 3 to 11 by the seed, and
            // the radius limit leaves a dark rim. Grain adds 0 to 47, so open pixels stay within
            // 200 to 247 and never wrap past 255.
            const bool open = std::sin(std::atan2(dy, dx) * spokes) > 0 && std::hypot(dx, dy) < size * 0.45;
            line[x] = uchar((open ? 200 : 20) + int(rng() % 48));
        }
    }
    return pngOf(image);
}

// A description of `modes` DMX modes of `channels` channels each, with
// attribute definitions, wheels, physical descriptions and a geometry tree of
// base, yoke, head, beam and `cells` pixel cells.
QByteArray fixtureDescription(int i, int modes, int channels, int cells, int wheels, int slotCount)
{
    // `i` goes into the names and the type ID, so files differ from each other. Adding it to a
    // twelve-digit number keeps the last group of the ID at the twelve digits a GUID has.
    const QByteArray n = QByteArray::number(i);
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<GDTF DataVersion=\"1.2\">\n"
                   "<FixtureType Name=\"Spot" + n + "\" ShortName=\"S" + n + "\" LongName=\"Bench Spot " + n
                   + "\" Manufacturer=\"Bench Maker " + QByteArray::number(i % 7) + "\" Description=\"A moving head "
                   "spot with pixel ring\" FixtureTypeID=\"6C1A2F3E-0000-4000-8000-" + QByteArray::number(100000000000 + i)
                   + "\" Thumbnail=\"thumbnail\" RefFT=\"\" CanHaveChildren=\"Yes\">\n<AttributeDefinitions>"
                   "<ActivationGroups><ActivationGroup Name=\"PanTilt\"/><ActivationGroup Name=\"Gobo1\"/>"
                   "</ActivationGroups><FeatureGroups>";
    // The order matters: the channel loop below treats index 1 as Pan and index 2 as Tilt when it
    // picks geometry and range. The list has 20 names, and channels beyond that start over.
    static const char *const attrs[] = {"Dimmer", "Pan", "Tilt", "Gobo1", "Gobo1Pos", "Color1", "ColorAdd_R",
                                        "ColorAdd_G", "ColorAdd_B", "Zoom", "Focus1", "Iris", "Shutter1", "Prism1",
                                        "Frost1", "Control1", "CTO", "Effects1", "PanTiltSpeed", "Fan"};
    const int attrCount = int(std::size(attrs));
    x += "<FeatureGroup Name=\"Dimmer\" Pretty=\"Dim\"><Feature Name=\"Dimmer\"/></FeatureGroup></FeatureGroups>"
         "<Attributes>";
    for (int a = 0; a < attrCount; ++a)
        x += QByteArray("<Attribute Name=\"") + attrs[a] + "\" Pretty=\"" + attrs[a] + "\" Feature=\"Dimmer.Dimmer\" "
             "PhysicalUnit=\"None\" Color=\"0.312700,0.329000,100.000000\"/>";
    x += "</Attributes></AttributeDefinitions>\n<Wheels>";
    for (int w = 0; w < wheels; ++w) {
        x += "<Wheel Name=\"Gobo" + QByteArray::number(w + 1) + "\">";
        // The display names count from 1, but the media names count from 0 and must equal the
        // image names that realisticGdtf writes: wheel 0, slot 2 refers to gobo0_2, stored as
        // wheels/gobo0_2.png.
        for (int s = 0; s < slotCount; ++s)
            x += "<Slot Name=\"Gobo " + QByteArray::number(s + 1) + "\" Color=\"0.312700,0.329000,100.000000\" "
                 "MediaFileName=\"gobo" + QByteArray::number(w) + "_" + QByteArray::number(s) + "\"/>";
        x += "</Wheel>";
    }
    x += "</Wheels>\n<PhysicalDescriptions><Emitters><Emitter Name=\"White\" Color=\"0.3127,0.329,100\" "
         "DominantWaveLength=\"0\"><Measurement Physical=\"100\" LuminousIntensity=\"0\" Transmission=\"0\" "
         "InterpolationTo=\"Linear\">";
    for (int m = 0; m < 40; ++m)
        x += "<MeasurementPoint WaveLength=\"" + QByteArray::number(380 + 10 * m) + "\" Energy=\""
             + QByteArray::number(0.01 * ((m * 37 + i) % 100)) + "\"/>";
    // Base, Yoke, Head and Cell name a file without folder or suffix, so one description fits both
    // the glTF and the 3DS variant of a fixture. Those names must match the ones realisticGdtf
    // passes to `model`. Beam has no file and relies on its primitive type.
    x += "</Measurement></Emitter></Emitters><ColorSpace Mode=\"sRGB\"/><DMXProfiles/><Properties>"
         "<OperatingTemperature High=\"40\" Low=\"0\"/><Weight Value=\"" + QByteArray::number(10 + i % 20)
         + "\"/><PowerConsumption Value=\"600\"/></Properties></PhysicalDescriptions>\n<Models>"
         "<Model Name=\"Base\" File=\"base\" Length=\"0.4\" Width=\"0.3\" Height=\"0.15\" PrimitiveType=\"Undefined\"/>"
         "<Model Name=\"Yoke\" File=\"yoke\" Length=\"0.35\" Width=\"0.1\" Height=\"0.4\" PrimitiveType=\"Undefined\"/>"
         "<Model Name=\"Head\" File=\"head\" Length=\"0.3\" Width=\"0.3\" Height=\"0.45\" PrimitiveType=\"Undefined\"/>"
         "<Model Name=\"Cell\" File=\"cell\" Length=\"0.03\" Width=\"0.03\" Height=\"0.01\" PrimitiveType=\"Undefined\"/>"
         "<Model Name=\"Beam\" Length=\"0.1\" Width=\"0.1\" Height=\"0.01\" PrimitiveType=\"Cylinder\"/>"
         "</Models>\n<Geometries><Geometry Name=\"Base\" Model=\"Base\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0}"
         "{0,0,0,1}\"><Axis Name=\"Yoke\" Model=\"Yoke\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0.3}{0,0,0,1}\">"
         "<Axis Name=\"Head\" Model=\"Head\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0.1}{0,0,0,1}\">"
         "<Beam Name=\"Beam\" Model=\"Beam\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,-0.2}{0,0,0,1}\" LampType=\"LED\" "
         "PowerConsumption=\"600\" LuminousFlux=\"20000\" ColorTemperature=\"6500\" BeamAngle=\"25\" "
         "FieldAngle=\"30\" BeamRadius=\"0.05\" BeamType=\"Wash\"/>";
    // The cells sit evenly on a circle of radius 0.12. With no cells the loop does not run, so the
    // division by `cells` cannot meet a zero.
    for (int c = 0; c < cells; ++c) {
        const double a = 2 * M_PI * c / cells;
        x += "<Geometry Name=\"Pixel " + QByteArray::number(c + 1) + "\" Model=\"Cell\" Position=\"{1,0,0,"
             + QByteArray::number(0.12 * std::cos(a), 'f', 4) + "}{0,1,0," + QByteArray::number(0.12 * std::sin(a), 'f', 4)
             + "}{0,0,1,-0.22}{0,0,0,1}\"/>";
    }
    x += "</Axis></Axis></Geometry></Geometries>\n<DMXModes>";
    for (int m = 0; m < modes; ++m) {
        x += "<DMXMode Name=\"Mode " + QByteArray::number(m + 1) + "\" Geometry=\"Base\"><DMXChannels>";
        for (int c = 0; c < channels; ++c) {
            const char *attr = attrs[c % attrCount];
            // Pan goes to the yoke and Tilt to the head in each round of attributes; other
            // channels from the second round on are spread over the pixel cells. With 4 cells,
            // channel 25 lands on Pixel 2 (25 % 4 + 1), while channel 41 is Pan again and stays on
            // the yoke. The maximum with 1 guards the modulo against zero cells.
            const QByteArray geometry = c % attrCount == 1 ? "Yoke" : c % attrCount == 2 ? "Head"
                                        : c >= attrCount ? "Pixel " + QByteArray::number(c % std::max(cells, 1) + 1)
                                                         : "Head";
            x += "<DMXChannel DMXBreak=\"1\" Offset=\"" + QByteArray::number(c + 1) + "\" Default=\"0/1\" Highlight=\"255/1\" "
                 "Geometry=\"" + geometry + "\"><LogicalChannel Attribute=\"" + attr + "\" Snap=\"No\" Master=\"None\" "
                 "MibFade=\"0\" DMXChangeTimeLimit=\"0\">";
            // The three functions start at DMX 0, 85 and 170, and their four sets lie 20 apart, so
            // the last offset of 60 stays inside the function. Each channel thus adds 3 functions
            // and 12 sets, and the text grows with modes × channels.
            for (int f = 0; f < 3; ++f) {
                x += "<ChannelFunction Name=\"" + QByteArray(attr) + " " + QByteArray::number(f) + "\" Attribute=\"" + attr
                     + "\" OriginalAttribute=\"\" DMXFrom=\"" + QByteArray::number(f * 85) + "/1\" Default=\"0/1\" "
                     "PhysicalFrom=\"" + (c % attrCount == 1 ? "-270" : "0") + "\" PhysicalTo=\""
                     + (c % attrCount == 1 ? "270" : "1") + "\" RealFade=\"0\" RealAcceleration=\"0\">";
                for (int t = 0; t < 4; ++t)
                    x += "<ChannelSet Name=\"Set " + QByteArray::number(t) + "\" DMXFrom=\""
                         + QByteArray::number(f * 85 + t * 20) + "/1\" PhysicalFrom=\"0\" PhysicalTo=\"1\" WheelSlotIndex=\""
                         + QByteArray::number(t + 1) + "\"/>";
                x += "</ChannelFunction>";
            }
            x += "</LogicalChannel></DMXChannel>\n";
        }
        x += "</DMXChannels><Relations/><FTMacros/></DMXMode>";
    }
    x += "</DMXModes>\n<Revisions><Revision Text=\"bench\" Date=\"2024-01-01T00:00:00\" UserID=\"0\"/></Revisions>"
         "<FTPresets/><Protocols/></FixtureType>\n</GDTF>\n";
    return x;
}

// The radius runs from 60 to 99 with `i`, so the drawing varies between files and the circle
// always stays inside the rectangle.
QByteArray topViewSvg(int i)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"400\" viewBox=\"0 0 300 400\">"
           "<rect x=\"10\" y=\"10\" width=\"280\" height=\"380\" rx=\"20\" fill=\"none\" stroke=\"black\"/>"
           "<circle cx=\"150\" cy=\"200\" r=\"" + QByteArray::number(60 + i % 40) + "\" fill=\"none\" stroke=\"black\"/></svg>";
}

// A fixture file as real ones are: a description of tens to hundreds of KB,
// thumbnails, gobo images and four models of some thousands to some tens of
// thousands of triangles each, deflated; every third file is an older one
// whose models are 3DS. Sizes spread over the files from about 0.1 to 5 MB.
QByteArray realisticGdtf(int i)
{
    vro_zip::Writer writer;
    auto add = [&](const std::string &name, const QByteArray &data, bool deflate) {
        // PNG data is deflated already, so the images are stored as they are with method 0. The
        // checksum and the second size describe the unpacked data in both cases.
        const QByteArray stored = deflate ? rawDeflate(data, 6) : data;
        writer.add(name, deflate ? 8 : 0, reinterpret_cast<const std::uint8_t *>(stored.constData()),
                   std::uint64_t(stored.size()), vro_zip::crc32(data.constData(), std::uint64_t(data.size())),
                   std::uint32_t(data.size()));
    };
    // From 0 (an LED par) to 1 (a large moving head), in no order of i.
    const double size = double((i * 7) % 36) / 35.0;
    // For i = 10 the size is 34/35, which gives 2 wheels of 10 slots, 4 modes of 70 channels and
    // 42 cells. For i = 0 the size is 0, which gives 1 wheel of 3 slots, 1 mode of 12 channels and
    // 4 cells.
    const int wheels = size < 0.3 ? 1 : 1 + i % 3;
    const int slotCount = 3 + int(size * 8);
    add("description.xml",
        fixtureDescription(i, 1 + int(size * 4), 12 + int(size * 60) + (i * 13) % 10, 4 + int(size * 40), wheels,
                           slotCount),
        true);
    add("thumbnail.png", goboPng(128, unsigned(i) * 977u), false);
    add("thumbnail.svg", topViewSvg(i), true);
    // These loops must use the same counts as the description above, or its slots would name
    // images that are not in the file. The seeds do not collide: `s` stays below 17, and w * 17 +
    // s stays below 131.
    for (int w = 0; w < wheels; ++w)
        for (int s = 0; s < slotCount; ++s)
            add("wheels/gobo" + std::to_string(w) + "_" + std::to_string(s) + ".png",
                goboPng(96 + 64 * ((i + s) % 3) + int(size * 64), unsigned(i * 131 + w * 17 + s)), false);
    // Each file's models are its own: no conversion is shared across files.
    const float k = 1.f + 0.001f * float(i);
    // Squaring the size keeps most files light and lets only the top end grow: the ring count runs
    // from 10 at i = 0 to 241 at i = 5. The last term varies it between files of similar size.
    const int rings = 10 + int(size * size * 225) + (i * 11) % 7;
    const bool tds = i % 3 == 2;
    const auto model = [&](const std::string &name, int modelRings, float sx, float sy, float sz) {
        if (tds)
            add("models/3ds/" + name + ".3ds", tdsSphere(modelRings, sx * k, sy * k, sz * k), true);
        else
            add("models/gltf/" + name + ".glb", glbSphere(modelRings, sx * k, sy * k, sz * k), true);
    };
    model("base", rings, 0.2f, 0.15f, 0.075f);
    model("yoke", rings / 2 + 8, 0.17f, 0.05f, 0.2f);
    model("head", rings + 8, 0.15f, 0.15f, 0.22f);
    // The cell keeps 6 rings at any fixture size, since the geometry tree places this one model up
    // to 44 times.
    model("cell", 6, 0.015f, 0.015f, 0.005f);
    std::vector<std::uint8_t> out;
    writer.finish(out);
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

// Unscoped, so that the values can be given directly as bench arguments, where they arrive as
// plain integers.
enum Corpus { Tiny = 0, Realistic = 1 };

// A folder of `files` fixture files, written once per process and read by
// both benches. The tiny corpus (one twelve-triangle box and a few lines of
// description a file) shows fixed costs per file; the realistic one is what
// users import (see realisticGdtf). With VRO_BENCH_GDTF_DIR set the folders
// are written there and kept, for programs outside the bench to read.
const QString &batchFolder(int files, int corpus)
{
    // The folder lives as long as the process and is removed when this static is destroyed. A
    // folder named by the environment variable is not touched by that. The variable is read once,
    // on the first call.
    static QTemporaryDir dir;
    static const QString root = qEnvironmentVariableIsEmpty("VRO_BENCH_GDTF_DIR")
                                    ? dir.path()
                                    : qEnvironmentVariable("VRO_BENCH_GDTF_DIR");
    static QHash<QPair<int, int>, QString> made;
    // The result refers to a value inside `made`, which a later insert may move, so it has to be
    // used or copied before the next call, as both benches do.
    if (const auto it = made.constFind({files, corpus}); it != made.constEnd())
        return *it;
    const QString src = root + QStringLiteral("/src%1-%2").arg(files).arg(corpus);
    QDir().mkpath(src);
    for (int i = 0; i < files; ++i) {
        // Padding to four digits makes the order by name the order by number. Opening for writing
        // truncates, so a second process writing to a kept folder replaces the files.
        QFile f(src + QStringLiteral("/f%1.gdtf").arg(i, 4, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        if (corpus == Realistic) {
            f.write(realisticGdtf(i));
            continue;
        }
        const QByteArray desc = "<?xml version=\"1.0\"?><GDTF DataVersion=\"1.2\"><FixtureType Name=\"F"
                                + QByteArray::number(i) + "\" Manufacturer=\"Bench\" FixtureTypeID=\"bench-"
                                + QByteArray::number(i) + "\"><Models><Model Name=\"Body\" File=\"body\" "
                                "Length=\"0.2\" Width=\"0.2\" Height=\"0.2\"/></Models><Geometries>"
                                "<Geometry Name=\"Body\" Model=\"Body\"/></Geometries></FixtureType></GDTF>";
        // The box gets a different number in each file, for the same reason as the factor k in the
        // realistic files: no two files should share one mesh.
        f.write(gdtfArchive(desc, glbBox(0.1f + float(i) * 0.001f)));
    }
    return *made.insert({files, corpus}, src);
}

// The floor the batch import is measured against: read each file of the
// same folder, unpack every entry and pass the stream reader over the
// description.
void BM_GdtfBareUnzipXml(benchmark::State &state)
{
    // The corpus is created by this call, before timing starts. The sizes are also gathered
    // outside the loop and only describe the corpus in the counters.
    const QDir src(batchFolder(int(state.range(0)), int(state.range(1))));
    const QStringList names = src.entryList({QStringLiteral("*.gdtf")}, QDir::Files, QDir::Name);
    std::vector<std::uint8_t> out;
    qint64 corpusBytes = 0;
    qint64 smallest = std::numeric_limits<qint64>::max();
    qint64 largest = 0;
    for (const QString &name : names) {
        const qint64 size = QFileInfo(src.filePath(name)).size();
        corpusBytes += size;
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
    }
    state.counters["KB/file"] = double(corpusBytes) / 1024.0 / double(std::max<qsizetype>(names.size(), 1));
    state.counters["KB min"] = double(smallest) / 1024.0;
    state.counters["KB max"] = double(largest) / 1024.0;
    for (auto _ : state) {
        int elements = 0;
        for (const QString &name : names) {
            QFile f(src.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) {
                state.SkipWithError("unreadable file");
                return;
            }
            const QByteArray bytes = f.readAll();
            vro_zip::Reader zip;
            if (!zip.open(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::uint64_t(bytes.size()))) {
                state.SkipWithError("not a zip");
                return;
            }
            // All entries are unpacked, models and images too, because the importer's floor
            // includes them; only the description goes on to the XML reader.
            for (const vro_zip::Entry &e : zip.entries) {
                if (!zip.extract(e, out)) {
                    state.SkipWithError("entry unreadable");
                    return;
                }
                if (e.name != "description.xml")
                    continue;
                // fromRawData does not copy, so the reader works directly in `out`. It must be
                // finished before the next extract overwrites that buffer, which holds because it
                // lives only within this pass of the loop.
                QXmlStreamReader xml(QByteArray::fromRawData(reinterpret_cast<const char *>(out.data()),
                                                             qsizetype(out.size())));
                while (!xml.atEnd())
                    if (xml.readNext() == QXmlStreamReader::StartElement)
                        ++elements;
            }
        }
        benchmark::DoNotOptimize(elements);
    }
    // kIsRate divides by the measured time, so the counter takes the total of files over all
    // iterations. With UseRealTime that time is wall time, as for the batch import it is compared
    // with.
    state.counters["files/s"] = benchmark::Counter(double(names.size()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
// The realistic corpus has 36 files because (i * 7) % 36 then takes each value from 0 to 35
// exactly once, so all size steps occur equally often. Both benches use the same argument pairs
// and so the same folders.
BENCHMARK(BM_GdtfBareUnzipXml)->Args({200, Tiny})->Args({36, Realistic})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GdtfBatchImport(benchmark::State &state)
{
    // The thumbnails are drawn through Qt GUI.
    ensureBenchApplication();
    const int files = int(state.range(0));
    const QString src = batchFolder(files, int(state.range(1)));
    // The libraries go to a folder of their own, apart from the shared corpus, and vanish with it
    // at the end of the bench.
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        QString sink;
        QTextStream out(&sink);
        QTextStream err(&sink);
        // The run number gives each import a database path that no earlier iteration used, so no
        // run finds the fixtures of the one before. arg() applies to the literal alone, so a
        // percent sign in the temporary path does no harm.
        const int code = VRO::GdtfLibraryImporter::runBatch(
            src, dir.path() + QStringLiteral("/db%1/lib.db").arg(run++), 16, &out,
            &err);
        if (code != 0)
            state.SkipWithError("batch import failed");
    }
    state.counters["files/s"] = benchmark::Counter(double(files) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GdtfBatchImport)->Args({200, Tiny})->Args({36, Realistic})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the parts sit: a wall of cells side by side, all on one spot (a file
// that gives no positions), or a cluster with one part far off, which makes
// the card's grids coarse around the cluster.
enum PartsLayout { Wall = 0, OneSpot = 1, ClusterAndOneFar = 2 };

// One fixture type of `parts` geometries under one frame, every one placing
// the same small model, as LED walls and pixel arrays describe themselves.
QByteArray manyPartsGdtf(int parts, int layout)
{
    // The smallest square that holds all parts: 1999 parts give a side of 45, 19 999 a side of
    // 142. In the wall, part 50 of the smaller file sits at x = 0.25, y = 0.05. Cells are 0.04
    // wide at a pitch of 0.05, so they do not touch.
    const int side = int(std::ceil(std::sqrt(double(parts))));
    QByteArray geometries = "<Geometry Name=\"Frame\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}\">";
    for (int k = 0; k < parts; ++k) {
        double x = 0.05 * (k % side), y = 0.05 * (k / side);
        if (layout == OneSpot)
            x = y = 0;
        else if (layout == ClusterAndOneFar)
            x = y = k == parts - 1 ? 3.0 : 0;
        // Three decimals hold the steps of 0.05 exactly, so neighbouring cells never round to the
        // same position.
        geometries += "<Geometry Name=\"Cell " + QByteArray::number(k + 1) + "\" Model=\"Cell\" Position=\"{1,0,0,"
                      + QByteArray::number(x, 'f', 3) + "}{0,1,0," + QByteArray::number(y, 'f', 3)
                      + "}{0,0,1,0}{0,0,0,1}\"/>";
    }
    geometries += "</Geometry>";
    // A single mode with one channel on the frame keeps the DMX side negligible, so that the time
    // depends on the number of geometries.
    const QByteArray desc = "<?xml version=\"1.0\"?><GDTF DataVersion=\"1.2\"><FixtureType Name=\"Wall\" "
                            "LongName=\"Pixel Wall\" Manufacturer=\"Bench\" FixtureTypeID=\"bench-wall\"><Models>"
                            "<Model Name=\"Cell\" File=\"body\" Length=\"0.04\" Width=\"0.04\" Height=\"0.02\"/>"
                            "</Models><Geometries>" + geometries + "</Geometries><DMXModes><DMXMode Name=\"M\" "
                            "Geometry=\"Frame\"><DMXChannels><DMXChannel Offset=\"1\" Geometry=\"Frame\">"
                            "<LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"Dim\" Attribute=\"Dimmer\" "
                            "DMXFrom=\"0/1\"/></LogicalChannel></DMXChannel></DMXChannels></DMXMode></DMXModes>"
                            "</FixtureType></GDTF>";
    return gdtfArchive(desc, glbBox(0.02f));
}

// One file of up to 19 999 parts sharing one model into the library: its
// time must grow with the parts, not with their square, however they sit.
void BM_GdtfManyPartsToLibrary(benchmark::State &state)
{
    ensureBenchApplication();
    QTemporaryDir dir;
    const QString src = dir.path() + QStringLiteral("/src");
    QDir().mkpath(src);
    QFile f(src + QStringLiteral("/wall.gdtf"));
    if (!f.open(QIODevice::WriteOnly) || f.write(manyPartsGdtf(int(state.range(0)), int(state.range(1)))) < 0) {
        state.SkipWithError("the fixture file could not be written");
        return;
    }
    // Closing writes out what QFile still buffers. The importer opens the file by its path and
    // could otherwise read a truncated archive.
    f.close();
    int run = 0;
    for (auto _ : state) {
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        const int code = VRO::GdtfLibraryImporter::runBatch(
            src, dir.path() + QStringLiteral("/db%1/lib.db").arg(run++), 16, &out, &err);
        out.flush();
        // The return code alone is not enough here, so the summary must also report exactly one
        // imported file. The space after the 1 keeps counts such as 10 from matching. The test
        // depends on the exact wording and spacing of the importer's output.
        if (code != 0 || !outText.contains(QLatin1String("OK     : 1 ")))
            state.SkipWithError("the file did not reach the library");
    }
    state.counters["parts"] = double(state.range(0));
}
// Six runs: two sizes, each in three layouts. The sizes differ by a factor of ten, so linear
// growth shows as about ten times the time and quadratic growth as about a hundred times.
BENCHMARK(BM_GdtfManyPartsToLibrary)
    ->ArgsProduct({{1999, 19999}, {Wall, OneSpot, ClusterAndOneFar}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
