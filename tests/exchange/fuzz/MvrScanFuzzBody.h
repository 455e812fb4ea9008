#pragma once

// One fuzz input through the geometry scan of MVR import: as a model whose
// compliance is asked, and as an .mvr archive whose scene is read and whose
// geometry files are found, classified and flattened. Shared by the
// libFuzzer target and the replay suite.

#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrGeometryIngest.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "mesh/model/GltfCompliance.h"

#include <cstddef>
#include <cstdint>

namespace vro_fuzz {

inline void noDuplicates(const QStringList &list)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].isEmpty() || list.indexOf(list[i]) != i)
            __builtin_trap();
}

inline void mvrScanFuzzOne(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    VRO::GltfCompliance::isSelfContained(bytes);

    VRO::MvrArchiveReader archive;
    QString error;
    if (!archive.open(bytes, &error, nullptr) || !archive.hasSceneXml())
        return;
    VRO::MvrScene scene;
    QList<QString> warnings;
    if (!VRO::MvrXmlReader::read(archive.sceneXml(), scene, warnings, &error))
        return;
    const VRO::MvrGeometryIngest::ScanResult result = VRO::MvrGeometryIngest::scan(scene, archive);
    for (const VRO::MvrMeshFile &file : result.meshes) {
        // Exactly one of the two, and an accepted model is what it claims.
        if (file.glb.isEmpty() == file.problem.isEmpty())
            __builtin_trap();
    }
    for (const QStringList *list : {&result.missingFiles, &result.separateFiles, &result.dracoFiles,
                                    &result.unreadableFiles, &result.mirroredFiles})
        noDuplicates(*list);
    if (result.cutSymdefRefs < 0)
        __builtin_trap();
    for (const VRO::MvrLayer &layer : scene.layers) {
        for (const VRO::MvrObject &object : layer.objects) {
            for (const VRO::MvrFlatGeometry &flat : VRO::MvrGeometryIngest::flatten(object.geometries, result))
                if (!flat.entryName.isEmpty() && !result.meshes.contains(flat.entryName))
                    __builtin_trap();
        }
    }
    // Every object has its slice of the kept geometry, within the scene's bound.
    qsizetype objects = 0;
    for (const VRO::MvrLayer &layer : scene.layers)
        VRO::MvrScene::forEachObject(layer.objects, [&](const VRO::MvrObject &) { ++objects; });
    if (result.objectPartStart.size() != objects + 1
        || result.objectParts.size() > VRO::MvrGeometryIngest::kMaxScenePlacements
        || result.cutScenePlacementObjects < 0 || result.cutScenePlacementObjects > objects)
        __builtin_trap();
    qsizetype parts = 0;
    for (qsizetype i = 0; i < objects; ++i) {
        for (const VRO::MvrFlatGeometry &flat : result.objectGeometry(i)) {
            ++parts;
            if (!flat.entryName.isEmpty() && !result.meshes.contains(flat.entryName))
                __builtin_trap();
        }
    }
    if (parts != result.objectParts.size())
        __builtin_trap();
    for (const VRO::MvrMeshFile &file : result.meshes) {
        if (file.glb.isEmpty() != file.sha1.isEmpty())
            __builtin_trap();
    }
}

} // namespace vro_fuzz
