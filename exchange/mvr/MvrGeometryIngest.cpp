/*
 * Works out which mesh file is drawn where in an MVR scene, and loads those files as GLB. A scan
 * runs in a fixed order: symbol definitions are unfolded into flat part lists, the objects of all
 * layers are walked using those lists, and the files met on the way are then read and converted. A
 * scanner carries the caches, limits and file queue between these steps and writes its findings
 * into the shared scan result. Problems are recorded there and the scan carries on. Later lookups
 * read only that result.
 */
#include "exchange/mvr/MvrGeometryIngest.h"

#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrMat.h"
#include "mesh/model/AssimpConverter.h"
#include "mesh/model/GltfCompliance.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace VRO {

namespace {

void appendUnique(QStringList &list, const QString &name)
{
    if (!name.isEmpty() && !list.contains(name))
        list.append(name);
}

// Holds references to the scene, the archive and the result, so all three must outlive it.
class Scanner
{
public:
    Scanner(const MvrScene &scene, const MvrArchiveReader &archive, MvrGeometryIngest::ScanResult &result)
        : scene(scene), archive(archive), result(result), index(scene.symdefIndex())
    {
    }

    // Maps a file reference to its archive entry and queues that entry for loading once, even when
    // several references lead to it. Misses are cached as an empty entry too, so a missing file is
    // looked up and reported once.
    QString resolve(const QString &reference)
    {
        const auto known = result.resolvedNames.constFind(reference);
        if (known != result.resolvedNames.constEnd())
            return *known;
        const QString entry = archive.resolve(reference, false);
        result.resolvedNames.insert(reference, entry);
        if (entry.isEmpty()) {
            appendUnique(result.missingFiles, reference);
        } else if (!queued.contains(entry)) {
            queued.insert(entry);
            queue.append(entry);
        }
        return entry;
    }

    // Unfolds a symbol definition, nested symbols included, into a flat list of files with
    // combined matrices. The finished list is memoised, so a definition placed many times is
    // unfolded once. References cut here and unknown definitions return an empty list and aren't
    // memoised.
    QList<MvrFlatGeometry> flattenSymdef(const QString &uuid, QSet<QString> &visiting, int depth)
    {
        const auto memo = result.symdefGeometry.constFind(uuid);
        if (memo != result.symdefGeometry.constEnd())
            return *memo;
        // `visiting` holds the definitions on the current path, so one that contains itself,
        // directly or through others, stops here instead of recursing forever. The depth starts at
        // 0 and grows by one per level, so testing for equality is enough.
        if (visiting.contains(uuid) || depth == MvrGeometryIngest::kMaxSymbolDepth) {
            ++result.cutSymdefRefs;
            return {};
        }
        const auto at = index.constFind(uuid);
        if (at == index.constEnd()) {
            result.missingSymdefs.insert(uuid);
            return {};
        }
        visiting.insert(uuid);
        const MvrSymdef &symdef = scene.symdefs[*at];
        QList<MvrFlatGeometry> list;
        bool cut = false;
        for (const MvrGeometry &g : symdef.geometries) {
            if (g.kind == 1) {
                const QList<MvrFlatGeometry> inner = flattenSymdef(g.symdef, visiting, depth + 1);
                // A nested symbol goes in whole or not at all. The loop then goes on, since a
                // smaller geometry further down may still fit.
                if (!fits(list.size() + inner.size())) {
                    ++result.cutSymdefRefs;
                    cut = true;
                    continue;
                }
                // The placing matrix goes first and the inner one second; nested levels repeat
                // this, so each part ends up relative to the outermost definition.
                for (const MvrFlatGeometry &e : inner)
                    list.append({e.entryName, e.fileName, MvrMat::multiply(g.matrix, e.matrix)});
            } else {
                if (!fits(list.size() + 1)) {
                    ++result.cutSymdefRefs;
                    cut = true;
                    continue;
                }
                list.append({resolve(g.fileName), g.fileName, g.matrix});
            }
        }
        // Must leave the path again, or a second use of this definition elsewhere would look like
        // a cycle.
        visiting.remove(uuid);
        if (cut)
            noteOnce(cutSymbolNames, result.cutSymbols, symdef.name.isEmpty() ? uuid : symdef.name);
        // Nested parts count again in each definition that holds them: if A has 3 files and B
        // places A twice, A adds 3 and B adds 6, making 9.
        unfoldedParts += list.size();
        result.symdefGeometry.insert(uuid, list);
        return list;
    }

    // Whether a definition may unfold into `parts`, the unfolded parts of
    // the definitions already done counted too.
    bool fits(qsizetype parts) const
    {
        return parts <= MvrGeometryIngest::kMaxSymbolParts
            && unfoldedParts + parts <= MvrGeometryIngest::kMaxSymbolPartsInAll;
    }

    // A set beside the list: a hostile scene may name a million of them.
    static void noteOnce(QSet<QString> &seen, QStringList &list, const QString &name)
    {
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            list.append(name);
        }
    }

    QString symbolName(const QString &uuid) const
    {
        const auto at = index.constFind(uuid);
        const QString name = at == index.constEnd() ? QString() : scene.symdefs[*at].name;
        return name.isEmpty() ? uuid : name;
    }

    // The parts walk() will keep, so the list is allocated once.
    qsizetype count(const std::vector<MvrObject> &objects, qsizetype total) const
    {
        // Applies the same limit test as walk(): a geometry that doesn't fit adds nothing, and a
        // later smaller one still can. `total` carries the sum over from earlier layers.
        MvrScene::forEachObject(objects, [&](const MvrObject &o) {
            for (const MvrGeometry &g : o.geometries) {
                const qsizetype n = g.kind == 1 ? result.symdefGeometry.value(g.symdef).size() : 1;
                if (total + n <= MvrGeometryIngest::kMaxScenePlacements)
                    total += n;
            }
        });
        return total;
    }

    // Appends the parts of each object to one shared list and records where each object's run
    // begins. The definitions must be unfolded beforehand, because symbols are only looked up
    // here. An object without parts still gets a start entry, which keeps object indexes aligned.
    void walk(const std::vector<MvrObject> &objects)
    {
        MvrScene::forEachObject(objects, [this](const MvrObject &o) {
            result.objectPartStart.append(result.objectParts.size());
            bool cut = false;
            for (const MvrGeometry &g : o.geometries) {
                if (g.kind == 1) {
                    if (!index.contains(g.symdef)) {
                        result.missingSymdefs.insert(g.symdef);
                        continue;
                    }
                    const auto memo = result.symdefGeometry.constFind(g.symdef);
                    if (memo == result.symdefGeometry.constEnd())
                        continue;
                    if (result.objectParts.size() + memo->size() > MvrGeometryIngest::kMaxScenePlacements) {
                        cut = true;
                        result.cutScenePlacements += memo->size();
                        noteOnce(cutSources, result.cutScenePlacementSources, symbolName(g.symdef));
                        continue;
                    }
                    for (const MvrFlatGeometry &e : *memo) {
                        const MvrMatrix placed = MvrMat::multiply(g.matrix, e.matrix);
                        if (!e.entryName.isEmpty() && MvrMat::isMirrored(placed))
                            appendUnique(result.mirroredFiles, e.entryName);
                        result.objectParts.append({e.entryName, e.fileName, placed});
                    }
                } else {
                    // Resolved before the limit test, so the file is still queued, and reported if
                    // missing, when its placement gets dropped.
                    const QString entry = resolve(g.fileName);
                    if (!entry.isEmpty() && MvrMat::isMirrored(g.matrix))
                        appendUnique(result.mirroredFiles, entry);
                    if (result.objectParts.size() >= MvrGeometryIngest::kMaxScenePlacements) {
                        cut = true;
                        ++result.cutScenePlacements;
                        noteOnce(cutSources, result.cutScenePlacementSources, g.fileName);
                        continue;
                    }
                    result.objectParts.append({entry, g.fileName, g.matrix});
                }
            }
            if (cut)
                ++result.cutScenePlacementObjects;
        });
    }

    // Reads one archive entry and yields either GLB bytes or a problem text, also adding a failed
    // entry to the matching list in the result.
    MvrMeshFile classify(const QString &entry)
    {
        MvrMeshFile file;
        file.name = entry;
        QByteArray bytes;
        if (!archive.read(entry, bytes) || bytes.isEmpty()) {
            file.problem = QStringLiteral("could not be extracted from the MVR file");
            appendUnique(result.unreadableFiles, entry);
            return file;
        }
        const QString suffix = QFileInfo(entry).suffix().toLower();
        QByteArray converted;
        // The suffix decides for glb, 3ds and gltf. Other names count as GLB when the data begins
        // with the glTF magic, and go to the 3DS conversion otherwise.
        if (suffix == QLatin1String("glb") || (suffix != QLatin1String("3ds") && suffix != QLatin1String("gltf")
                                               && bytes.startsWith("glTF"))) {
            // Looks only at required extensions, so a file that lists Draco merely as used passes.
            const QJsonArray required = GltfCompliance::glbJson(bytes).value(QLatin1String("extensionsRequired")).toArray();
            for (const QJsonValue &v : required) {
                if (v.toString() == QLatin1String("KHR_draco_mesh_compression")) {
                    file.problem = QStringLiteral("Draco-compressed");
                    appendUnique(result.dracoFiles, entry);
                    return file;
                }
            }
            file.glb = bytes;
            return file;
        }
        if (suffix == QLatin1String("gltf")) {
            const QJsonObject json = QJsonDocument::fromJson(bytes).object();
            // The converter receives only these bytes, so buffers or images kept in other files
            // would be out of its reach.
            if (json.isEmpty() || !GltfCompliance::urisEmbedded(json)) {
                file.problem = QStringLiteral("references separate files");
                appendUnique(result.separateFiles, entry);
                return file;
            }
            converted = AssimpConverter::toGlb(bytes, QStringLiteral("gltf"), 1.0);
        } else {
            converted = AssimpConverter::toGlb(bytes, QStringLiteral("3ds"), 0.001);
        }
        if (converted.isEmpty()) {
            file.problem = QStringLiteral("could not be converted");
            appendUnique(result.unreadableFiles, entry);
        } else {
            file.glb = converted;
        }
        return file;
    }

    const MvrScene &scene;
    const MvrArchiveReader &archive;
    MvrGeometryIngest::ScanResult &result;
    const QHash<QString, int> index;
    QSet<QString> queued;
    QStringList queue;
    QSet<QString> cutSources;
    QSet<QString> cutSymbolNames;
    qsizetype unfoldedParts = 0;
};

} // namespace

MvrGeometryIngest::ScanResult MvrGeometryIngest::scan(const MvrScene &scene, const MvrArchiveReader &archive)
{
    ScanResult result;
    Scanner scanner(scene, archive, result);
    for (const MvrSymdef &symdef : scene.symdefs) {
        QSet<QString> visiting;
        scanner.flattenSymdef(symdef.uuid, visiting, 0);
    }
    // Runs after unfolding, as it needs the size of each symbol's list.
    qsizetype parts = 0;
    for (const MvrLayer &layer : scene.layers)
        parts = scanner.count(layer.objects, parts);
    result.objectParts.reserve(parts);
    for (const MvrLayer &layer : scene.layers)
        scanner.walk(layer.objects);
    // Closing entry, so the last object has an end as well. Objects with 2, 0 and 3 parts give 0,
    // 2, 2, 5: the second spans 2 to 2 and is empty, the third 2 to 5.
    result.objectPartStart.append(result.objectParts.size());
    // The queue is complete only after both the unfolding and the walk.
    for (const QString &entry : std::as_const(scanner.queue)) {
        MvrMeshFile file = scanner.classify(entry);
        // Hashes the GLB after any conversion, so entries that end up with identical GLB bytes
        // share a hash. Failed files are stored too, without a hash but with their problem text.
        if (!file.glb.isEmpty())
            file.sha1 = QString::fromLatin1(QCryptographicHash::hash(file.glb, QCryptographicHash::Sha1).toHex());
        result.meshes.insert(entry, std::move(file));
    }
    return result;
}

// The span points into objectParts, so it is valid only while this result lives and that list
// stays unchanged.
std::span<const MvrFlatGeometry> MvrGeometryIngest::ScanResult::objectGeometry(qsizetype objectIndex) const
{
    // A scan of another scene, or none, gives no geometry rather than a
    // read past the end.
    if (objectIndex < 0 || objectIndex + 1 >= objectPartStart.size())
        return {};
    const qsizetype from = objectPartStart[objectIndex];
    const qsizetype to = objectPartStart[objectIndex + 1];
    if (from < 0 || to < from || to > objectParts.size())
        return {};
    return {objectParts.constData() + from, size_t(to - from)};
}

// Flattens any geometry list using a finished scan, without touching the archive. Symbols the scan
// doesn't know add nothing, while unknown file names still add a part, with an empty entry name.
QList<MvrFlatGeometry> MvrGeometryIngest::flatten(const QList<MvrGeometry> &geometries, const ScanResult &scan)
{
    QList<MvrFlatGeometry> flat;
    for (const MvrGeometry &g : geometries) {
        if (g.kind == 1) {
            for (const MvrFlatGeometry &e : scan.symdefGeometry.value(g.symdef))
                flat.append({e.entryName, e.fileName, MvrMat::multiply(g.matrix, e.matrix)});
        } else {
            flat.append({scan.resolvedNames.value(g.fileName), g.fileName, g.matrix});
        }
    }
    return flat;
}

} // namespace VRO
