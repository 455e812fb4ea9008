/*
 * Maps a file suffix to a newly made importer by comparing the lower-cased suffix with fixed
 * names. Both functions take the 3D model suffixes from one list, so a format added there is both
 * importable and accepted for drops.
 */
#include "exchange/import/ImporterRegistry.h"

#include "exchange/import/ImportSources.h"

namespace VRO {

namespace {

const QStringList &modelExtensions()
{
    static const QStringList models{"glb", "gltf", "obj", "stl", "fbx", "dae", "ply", "3ds"};
    return models;
}

} // namespace

// The suffix comes without its dot: "DWG" gives a drawing importer, ".dwg" gives null. Only the
// drawing importer takes compressDefault.
std::unique_ptr<Importer> importerForExtension(const QString &extension, bool compressDefault)
{
    const QString ext = extension.toLower();
    if (ext == QLatin1String("dwg") || ext == QLatin1String("dxf"))
        return std::make_unique<DwgImportSource>(compressDefault);
    if (ext == QLatin1String("pdf"))
        return std::make_unique<PdfImportSource>();
    if (ext == QLatin1String("svg"))
        return std::make_unique<SvgImportSource>();
    if (ext == QLatin1String("gdtf"))
        return std::make_unique<GdtfImportSource>();
    if (ext == QLatin1String("mvr"))
        return std::make_unique<MvrImportSource>();
    if (modelExtensions().contains(ext))
        return std::make_unique<Model3DImportSource>();
    return nullptr;
}

QStringList importableExtensions()
{
    return QStringList{"dwg", "dxf", "pdf", "svg", "gdtf"} + modelExtensions();
}

} // namespace VRO
