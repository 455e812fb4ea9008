#pragma once

// A stand-in for the in-process mesh converter, so that conversions are fast
// and their outcome is chosen by the test: a model whose bytes start with
// "CONV" converts into a component and two part meshes (a.mesh holds the
// triangle of vertices 4 5 6, b.mesh that of vertices 1 2 3), anything else
// fails. Bytes holding kComponentMark convert into the component that
// follows the mark. Installed before the first conversion of the process.

#include "MeshFileTestData.h"

#include "mesh/model/BalsamCache.h"
#include "mesh/model/MeshConversion.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace VRO::test {

// The smallest component of the converter's form.
inline constexpr const char *kFakeComponent = "import QtQuick3D\n\nNode {\n}\n";
inline constexpr const char *kComponentMark = "\n--component--\n";

inline std::vector<float> vertexRun(int first, int count)
{
    std::vector<float> p;
    for (int k = first; k < first + count; ++k)
        p.insert(p.end(), {float(k), 0.0f, 0.0f});
    return p;
}

// Installs the stand-in as the cache's converter, over the files of root.
inline void installFakeConverter(const QString &root)
{
    // It runs on the cache's pool like the real one and leaves the same
    // files behind.
    BalsamCache::instance().setConverter([root](const QByteArray &bytes, const QString &format,
                                                const QString &outputDir) {
        MeshConversionResult r;
        QString source;
        r.error = meshconversion::writeSource(bytes, format, outputDir, source);
        if (!r.error.isEmpty())
            return r;
        if (!bytes.startsWith("CONV")) {
            r.error = QStringLiteral("in-process convert failed: not a model");
            return r;
        }
        QDir().mkpath(outputDir + QStringLiteral("/meshes"));
        for (const char *name : {"a.mesh", "b.mesh"})
            QFile::copy(root + QStringLiteral("/meshes/") + QLatin1String(name),
                        outputDir + QStringLiteral("/meshes/") + QLatin1String(name));
        // A component that holds a Model may not be named after it.
        const qsizetype mark = bytes.indexOf(kComponentMark);
        if (mark < 0)
            writeBytes(outputDir + QStringLiteral("/Model.qml"), kFakeComponent);
        else
            writeBytes(outputDir + QStringLiteral("/Source_.qml"),
                       bytes.mid(mark + qsizetype(qstrlen(kComponentMark))));
        meshconversion::collect(outputDir, r);
        return r;
    });
}

inline QString fakeConverterFolder()
{
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir; // lives for the process
        const QString root = d->path();
        QDir().mkpath(root + QStringLiteral("/meshes"));
        writeBytes(root + QStringLiteral("/meshes/a.mesh"), meshBytes(MeshSpec{vertexRun(4, 3)}));
        writeBytes(root + QStringLiteral("/meshes/b.mesh"), meshBytes(MeshSpec{vertexRun(1, 3)}));
        installFakeConverter(root);
        return d;
    }();
    return dir->path();
}

} // namespace VRO::test
