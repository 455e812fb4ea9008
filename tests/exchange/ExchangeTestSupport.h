#pragma once

// Helpers shared by the exchange suites: fixtures written by Python's own
// zipfile and zlib, raw files, and archives built in memory.

#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

namespace vro_test {

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Runs a fixture script of this folder under the pinned interpreter into a
// fresh folder; the folder lives until the process ends.
inline QString pythonFixtures(const QString &script)
{
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    const QString dir = dirs.back()->path();
    QProcess p;
    p.start(QStringLiteral(VRO_PYTHON),
            {QStringLiteral(VRO_EXCHANGE_TEST_DIR "/") + script, dir});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return dir;
}

// The GDTF fixtures of make_gdtf_fixtures.py, written once per process.
inline const QString &gdtfFixtures()
{
    static const QString dir = pythonFixtures(QStringLiteral("make_gdtf_fixtures.py"));
    return dir;
}

inline QByteArray gdtfFixture(const char *name)
{
    return readFile(gdtfFixtures() + QLatin1Char('/') + QLatin1String(name));
}

// A GLB whose first chunk holds `json`, padded to four bytes, under the chunk
// type `type`; `declared` replaces the chunk's length field when not negative.
inline QByteArray glbOfJson(const QByteArray &json, const char *type = "JSON", qint64 declared = -1)
{
    QByteArray payload = json;
    while (payload.size() % 4)
        payload.append(' ');
    QByteArray out("glTF");
    const auto put = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    put(2);
    put(quint32(20 + payload.size()));
    put(declared >= 0 ? quint32(declared) : quint32(payload.size()));
    out.append(type, 4);
    out.append(payload);
    return out;
}

inline std::vector<std::uint8_t> toVec(const QByteArray &b)
{
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

inline QByteArray toBytes(const std::vector<std::uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// Raw DEFLATE (no zlib wrapper) made by zlib.
inline QByteArray rawDeflate(const QByteArray &data, int level = 6)
{
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&s, uLong(data.size()))) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

struct ZipItem
{
    std::string name;
    QByteArray data;
    bool deflate = false;
};

// An archive written by our own writer.
inline QByteArray makeZip(const std::vector<ZipItem> &items)
{
    vro_zip::Writer w;
    for (const ZipItem &it : items) {
        const std::uint32_t crc = vro_zip::crc32(it.data.constData(), std::uint64_t(it.data.size()));
        if (it.deflate) {
            const QByteArray raw = rawDeflate(it.data);
            w.add(it.name, 8, reinterpret_cast<const std::uint8_t *>(raw.constData()), std::uint64_t(raw.size()), crc,
                  std::uint32_t(it.data.size()));
        } else {
            w.add(it.name, 0, reinterpret_cast<const std::uint8_t *>(it.data.constData()),
                  std::uint64_t(it.data.size()), crc, std::uint32_t(it.data.size()));
        }
    }
    std::vector<std::uint8_t> out;
    w.finish(out);
    return toBytes(out);
}

inline void put16(QByteArray &b, qsizetype at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

inline void put32(QByteArray &b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline std::uint32_t get32(const QByteArray &b, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

// Offsets of the end record and of the n-th central header of an archive
// without comment.
inline qsizetype eocdAt(const QByteArray &zip)
{
    return zip.size() - 22;
}

inline qsizetype centralAt(const QByteArray &zip, int n)
{
    qsizetype p = qsizetype(get32(zip, eocdAt(zip) + 16));
    for (int i = 0; i < n; ++i) {
        const int nameLen = std::uint8_t(zip[p + 28]) | (std::uint8_t(zip[p + 29]) << 8);
        const int extraLen = std::uint8_t(zip[p + 30]) | (std::uint8_t(zip[p + 31]) << 8);
        const int commentLen = std::uint8_t(zip[p + 32]) | (std::uint8_t(zip[p + 33]) << 8);
        p += 46 + nameLen + extraLen + commentLen;
    }
    return p;
}

} // namespace vro_test
