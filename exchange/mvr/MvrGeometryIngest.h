#pragma once

// The 3D geometry an MVR scene refers to: every file extracted, checked and
// converted to GLB once, symbol definitions flattened once, on the import
// worker; the build reads the result without touching the archive again.

#include "exchange/mvr/MvrScene.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace VRO {

class MvrArchiveReader;

struct MvrMeshFile
{
    QString name;
    QByteArray glb;
    QString problem;
};

struct MvrFlatGeometry
{
    QString entryName;
    QString fileName;
    MvrMatrix matrix;
};

class MvrGeometryIngest
{
public:
    MvrGeometryIngest() = delete;

    // Symbol references followed deeper than this are cut.
    static constexpr int kMaxSymbolDepth = 33;
    // A symbol reference that would unfold its definition into more
    // placements than this is cut: nested symbols multiply, so a small file
    // could otherwise ask for billions.
    static constexpr int kMaxSymbolParts = 10000;

    struct ScanResult
    {
        QHash<QString, MvrMeshFile> meshes;
        QHash<QString, QString> resolvedNames;
        QHash<QString, QList<MvrFlatGeometry>> symdefGeometry;
        QStringList missingFiles;
        QStringList separateFiles;
        QStringList dracoFiles;
        QStringList unreadableFiles;
        QStringList mirroredFiles;
        QSet<QString> missingSymdefs;
        int cutSymdefRefs = 0;
    };

    static ScanResult scan(const MvrScene &scene, const MvrArchiveReader &archive);
    static QList<MvrFlatGeometry> flatten(const QList<MvrGeometry> &geometries, const ScanResult &scan);
};

} // namespace VRO
