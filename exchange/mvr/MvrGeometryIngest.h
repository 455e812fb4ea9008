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

#include <span>

namespace VRO {

class MvrArchiveReader;

struct MvrMeshFile
{
    QString name;
    QByteArray glb;
    // Lower-case hex SHA-1 of glb, taken on the worker; empty without glb.
    QString sha1;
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
    // Parts of every symbol definition unfolded, together: many definitions
    // that each unfold close to the per-reference bound would otherwise
    // hold gigabytes between them.
    static constexpr qsizetype kMaxSymbolPartsInAll = 500000;
    // Placements of the whole scene: one symbol placed from many objects
    // multiplies past any per-reference bound. A reference that would pass
    // this is left out, and its object counted once. Each placement becomes
    // an object of the drawing, so this keeps a small file's import within
    // a few hundred megabytes.
    static constexpr qsizetype kMaxScenePlacements = 100000;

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
        // Every object's flattened geometry, by its place in a pre-order
        // walk of the layers (MvrScene::forEachObject, layer by layer):
        // object i owns objectParts[objectPartStart[i], objectPartStart[i + 1]).
        QList<MvrFlatGeometry> objectParts;
        QList<qsizetype> objectPartStart;
        // Objects that lost geometry to kMaxScenePlacements, the parts they
        // lost, and the symbols (by name, else UUID) and model files whose
        // placements were left out.
        int cutScenePlacementObjects = 0;
        qsizetype cutScenePlacements = 0;
        QStringList cutScenePlacementSources;
        // Symbols whose unfolding was cut at kMaxSymbolParts or
        // kMaxSymbolPartsInAll, by name, else UUID.
        QStringList cutSymbols;

        std::span<const MvrFlatGeometry> objectGeometry(qsizetype objectIndex) const;
    };

    static ScanResult scan(const MvrScene &scene, const MvrArchiveReader &archive);
    static QList<MvrFlatGeometry> flatten(const QList<MvrGeometry> &geometries, const ScanResult &scan);
};

} // namespace VRO
