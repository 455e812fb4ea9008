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
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <zlib.h>

#include <cstring>
#include <random>

namespace {

QByteArray rawDeflate(const QByteArray &data, int level)
{
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&s, uLong(data.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

bool zlibInflate(const QByteArray &raw, std::vector<std::uint8_t> &out, std::size_t size)
{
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

struct Archive
{
    QByteArray bytes;
    QByteArray description;
    std::vector<std::pair<QByteArray, std::size_t>> streams;
};

Archive buildArchive(std::size_t descBytes, int meshes, std::size_t meshSize)
{
    Archive a;
    vro_zip::Writer w;
    auto add = [&](const std::string &name, const QByteArray &data) {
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

const Archive &bigArchive()
{
    static const Archive a = buildArchive(10u << 20, 10, 3u << 20);
    return a;
}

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
        QXmlStreamReader xml(a.description);
        int elements = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * a.bytes.size());
}
BENCHMARK(BM_ZlibPlusBareXml)->Unit(benchmark::kMillisecond);

// A folder of `files` fixture files, each with a body mesh of its own size,
// written once per process.
const QString &batchFolder(int files)
{
    static QTemporaryDir dir;
    static QHash<int, QString> made;
    if (const auto it = made.constFind(files); it != made.constEnd())
        return *it;
    const QString src = dir.path() + QStringLiteral("/src%1").arg(files);
    QDir().mkpath(src);
    for (int i = 0; i < files; ++i) {
        const QByteArray desc = "<?xml version=\"1.0\"?><GDTF DataVersion=\"1.2\"><FixtureType Name=\"F"
                                + QByteArray::number(i) + "\" Manufacturer=\"Bench\" FixtureTypeID=\"bench-"
                                + QByteArray::number(i) + "\"><Models><Model Name=\"Body\" File=\"body\" "
                                "Length=\"0.2\" Width=\"0.2\" Height=\"0.2\"/></Models><Geometries>"
                                "<Geometry Name=\"Body\" Model=\"Body\"/></Geometries></FixtureType></GDTF>";
        QFile f(src + QStringLiteral("/f%1.gdtf").arg(i, 4, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(gdtfArchive(desc, glbBox(0.1f + float(i) * 0.001f)));
    }
    return *made.insert(files, src);
}

// The floor the batch import is measured against: read each file of the
// same folder, unpack every entry and pass the stream reader over the
// description.
void BM_GdtfBareUnzipXml(benchmark::State &state)
{
    const QDir src(batchFolder(int(state.range(0))));
    const QStringList names = src.entryList({QStringLiteral("*.gdtf")}, QDir::Files, QDir::Name);
    std::vector<std::uint8_t> out;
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
            for (const vro_zip::Entry &e : zip.entries) {
                if (!zip.extract(e, out)) {
                    state.SkipWithError("entry unreadable");
                    return;
                }
                if (e.name != "description.xml")
                    continue;
                QXmlStreamReader xml(QByteArray::fromRawData(reinterpret_cast<const char *>(out.data()),
                                                             qsizetype(out.size())));
                while (!xml.atEnd())
                    if (xml.readNext() == QXmlStreamReader::StartElement)
                        ++elements;
            }
        }
        benchmark::DoNotOptimize(elements);
    }
    state.counters["files/s"] = benchmark::Counter(double(names.size()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GdtfBareUnzipXml)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GdtfBatchImport(benchmark::State &state)
{
    // The thumbnails are drawn through Qt GUI.
    ensureBenchApplication();
    const int files = int(state.range(0));
    const QString src = batchFolder(files);
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        QString sink;
        QTextStream out(&sink);
        QTextStream err(&sink);
        const int code = VRO::GdtfLibraryImporter::runBatch(
            src, dir.path() + QStringLiteral("/db%1/lib.db").arg(run++), 16, &out,
            &err);
        if (code != 0)
            state.SkipWithError("batch import failed");
    }
    state.counters["files/s"] = benchmark::Counter(double(files) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GdtfBatchImport)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
