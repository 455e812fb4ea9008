#pragma once

// A stand-in for the mesh converter program, so that conversions are fast
// and their outcome is chosen by the test: a model whose bytes start with
// "CONV" converts into a component and two part meshes (a.mesh holds the
// triangle of vertices 4 5 6, b.mesh that of vertices 1 2 3), anything else
// fails. Installed before the first conversion of the process.

#include "MeshFileTestData.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace VRO::test {

inline std::vector<float> vertexRun(int first, int count)
{
    std::vector<float> p;
    for (int k = first; k < first + count; ++k)
        p.insert(p.end(), {float(k), 0.0f, 0.0f});
    return p;
}

inline QString fakeConverterFolder()
{
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir; // lives for the process
        const QString root = d->path();
        QDir().mkpath(root + QStringLiteral("/meshes"));
        writeBytes(root + QStringLiteral("/meshes/a.mesh"), meshBytes(MeshSpec{vertexRun(4, 3)}));
        writeBytes(root + QStringLiteral("/meshes/b.mesh"), meshBytes(MeshSpec{vertexRun(1, 3)}));
        const QByteArray script = "#!/bin/sh\n"
                                  "case \"$(head -c 4 \"$3\")\" in\n"
                                  "CONV) mkdir -p \"$2/meshes\" && cp \"" + root.toUtf8() + "\"/meshes/*.mesh \"$2/meshes/\""
                                  " && echo 'import QtQuick3D' > \"$2/Model.qml\" ;;\n"
                                  "*) exit 1 ;;\n"
                                  "esac\n";
        const QString path = root + QStringLiteral("/convert.sh");
        writeBytes(path, script);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("VRO_BALSAM_PATH", path.toUtf8());
        return d;
    }();
    return dir->path();
}

} // namespace VRO::test
