/*
 * Turns a parsed GDTF fixture into document objects: an object type, a 2D symbol with its
 * placement, the 3D parts and a lighting device that holds them together. buildFixtureInDocument
 * runs the steps in order, and the helpers before it read and write the objects' attributes by
 * name, doing nothing where an attribute is absent. The symbol asset carries state from one
 * placement to the next: its text attributes hold a JSON map from model file to stored mesh and a
 * JSON list of meshes to leave out. A later build with the same symbol therefore finds its meshes
 * already stored.
 */
#include "exchange/gdtf/GdtfInternal.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"

#include "exchange/svg/SvgImporter.h"
#include "exchange/svg/SvgParser.h"
#include "mesh/model/BalsamCache.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace VRO {

namespace {

constexpr double kDegToRad = 0.017453292519943295;


// Searches the definition tree depth first and reports whether any "mode" entry got a different
// option list. An entry with children is treated as a group, so its own key is not looked at.
bool walkModeDefinitions(std::vector<AttributeDefinition> &defs, const QList<QVariant> &options)
{
    bool changed = false;
    for (AttributeDefinition &d : defs) {
        if (!d.children.empty()) {
            // The recursive call stands left of the || so that it still runs once changed is true;
            // the other way round, later groups would be skipped.
            changed = walkModeDefinitions(d.children, options) || changed;
        } else if (d.key == QLatin1String("mode") && d.options != options) {
            d.options = options;
            changed = true;
        }
    }
    return changed;
}

} // namespace

namespace gdtf_detail {

void setText(DocumentObject *object, const char *name, const QString &value)
{
    if (auto *a = dynamic_cast<AttributeString *>(object->attributeByName(QLatin1String(name))))
        a->setValue(value);
}

QString textOf(const DocumentObject *object, const char *name)
{
    if (auto *a = dynamic_cast<const AttributeString *>(object->attributeByName(QLatin1String(name))))
        return a->value();
    return {};
}

void setBag(DocumentObject *object, const QString &name, const QVariant &value)
{
    if (!object)
        return;
    if (Attribute *a = object->attributeByName(name))
        a->fromVariant(value);
}

// Works on a copy of the schema and applies it only when an option list really differs, so setting
// the same modes again leaves the object's schema alone.
void setModeChoiceOptions(DocumentObject *object, const QList<QVariant> &options)
{
    if (!object)
        return;
    std::vector<AttributeDefinition> schema = object->schema();
    if (walkModeDefinitions(schema, options))
        object->applySchema(schema);
}

void applyFixtureBag(DocumentObject *object, const GdtfImporter::GdtfFixture &f, int modeIndex)
{
    if (!object)
        return;
    setBag(object, QStringLiteral("manufacturer"), f.manufacturer);
    setBag(object, QStringLiteral("model"), f.longName);
    setBag(object, QStringLiteral("unitName"), f.name);
    setBag(object, QStringLiteral("fixtureType"), f.longName);
    // The definition row names the file's own fixture type id: no record of
    // the definition is made in the document, so the link holds the id alone.
    if (const UniqueId typeId = UniqueId::fromString(f.fixtureTypeId.trimmed()); !typeId.isNull())
        setBag(object, QStringLiteral("gdtfDefinition"), typeId.toString());
    if (!f.modes.isEmpty()) {
        QStringList names;
        QVariantList footprints;
        QList<QVariant> options;
        for (const GdtfImporter::DmxMode &m : f.modes) {
            names << m.name;
            options << m.name;
            footprints << QVariant(m.footprint);
        }
        setBag(object, QStringLiteral("dmxModes"), names);
        setBag(object, QStringLiteral("modeFootprints"), footprints);
        if (!names.isEmpty())
            setModeChoiceOptions(object, options);
        // An index outside the list selects the first mode: with three modes, both -1 and 3 give
        // mode 0. buildGeometryParts uses the same rule, so the attributes and the geometry
        // describe the same mode.
        const int sel = modeIndex >= 0 && modeIndex < f.modes.size() ? modeIndex : 0;
        const GdtfImporter::DmxMode &mode = f.modes[sel];
        setBag(object, QStringLiteral("mode"), mode.name);
        // A mode without counted channels borrows the largest footprint among the modes; if that
        // is 0 too, the attribute keeps its value.
        const int footprint = mode.footprint > 0 ? mode.footprint : f.maxFootprint();
        if (footprint > 0)
            setBag(object, QStringLiteral("footprint"), footprint);
    }
    // Zero, negative and non-finite values count as not stated, so they don't overwrite what the
    // device already has.
    auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (positive(f.powerW))
        setBag(object, QStringLiteral("wattage"), f.powerW);
    if (positive(f.weightKg))
        setBag(object, QStringLiteral("weight"), f.weightKg);
    // The file gives degrees and the attribute takes radians: 25 degrees is stored as about 0.436.
    if (positive(f.beamAngleDeg))
        setBag(object, QStringLiteral("beamAngle"), f.beamAngleDeg * kDegToRad);
    if (positive(f.luminousFlux))
        setBag(object, QStringLiteral("lumens"), f.luminousFlux);
    if (positive(f.colorTemperature))
        setBag(object, QStringLiteral("colorTemperature"), f.colorTemperature);
}

// Returns null when there is no SVG, it doesn't parse, it holds no primitives or the import yields
// no asset. The caller then makes an empty asset in its place.
Asset *buildSymbolAsset(Document *document, const GdtfImporter::GdtfFixture &fixture)
{
    if (!document || fixture.thumbnailSvg.isEmpty())
        return nullptr;
    const SvgParseResult parsed = SvgParser::parse(fixture.thumbnailSvg);
    if (!parsed.ok || parsed.primitives.isEmpty())
        return nullptr;
    document->beginBulkAdd();
    const SvgBuildResult built = SvgImporter::build(document, parsed, fixture.longName, 10.0, 1.0, false);
    // Ends the bulk add before the result is tested, so a failed import doesn't leave the document
    // in bulk mode.
    document->endBulkAdd();
    if (!built.asset)
        return nullptr;
    for (DocumentObject *member : built.asset->childObjects().linkedObjects()) {
        auto *shape = qobject_cast<SceneObject2D *>(member);
        // Scales positive stroke widths down by ten, so 0.5 becomes 0.05; members that are not 2D
        // objects and widths of 0 stay as they are.
        if (shape && shape->appearance().strokeWidth.value() > 0)
            shape->appearance().strokeWidth.setValue(shape->appearance().strokeWidth.value() / 10.0);
    }
    return built.asset;
}

// Text that is not a JSON object gives an empty map. A value that is not a string keeps its key
// with an empty id, which makeMeshPart reads as not stored yet.
QHash<QString, QString> meshMapFromJson(const QString &text)
{
    QHash<QString, QString> map;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return map;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it)
        map.insert(it.key(), it.value().isString() ? it.value().toString() : QString());
    return map;
}

QSet<QString> deletedMeshesFromJson(const QString &text)
{
    QSet<QString> names;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return names;
    for (const QJsonValue &v : doc.array())
        if (v.isString())
            names.insert(v.toString());
    return names;
}

} // namespace gdtf_detail

using namespace gdtf_detail;

QString GdtfLibraryImporter::cutShortNote(const QString &fixtureName)
{
    return QStringLiteral("Fixture type \"%1\" repeats more geometry than VRO Quillet builds for one fixture; "
                          "the rest of its parts were left out.")
        .arg(fixtureName);
}

QString GdtfLibraryImporter::coarserCardNote()
{
    return QStringLiteral("its 3D model holds more than one library card draws; the card shows part of it.");
}

QString GdtfLibraryImporter::missingSourceNote(const QString &fixtureName)
{
    return QStringLiteral("Couldn't add the fixture \"%1\" to the scene \u2014 its source data is missing. This can "
                          "happen if the fixture's file was removed by Purge Unused; undo the purge, or re-import "
                          "the fixture from the Library.")
        .arg(fixtureName);
}

// Returns an empty result, with nothing added, for a null document or a fixture that failed to
// parse. Passing symbolAsset reuses that symbol and its mesh map; passing null makes a new one.
// The parts are built before the device, which then takes them as children.
GdtfLibraryImporter::BuildResult GdtfLibraryImporter::buildFixtureInDocument(
    Document *document, const GdtfImporter::GdtfFixture &fixture, const QPointF &point, DocumentAssetStore *store,
    bool buildParts, Asset *symbolAsset, const PreconvertedMeshes *preconverted, int modeIndex)
{
    BuildResult result;
    if (!document || !fixture.ok)
        return result;
    ObjectType *lighting = ensureEquipmentObjectType(document, QStringLiteral("Lighting Device"));
    if (!lighting)
        return result;
    QString typeName = fixture.longName;
    // Puts the maker in front unless the long name starts with it already: maker "M" with "Spot"
    // gives "M Spot", while "M Spot" stays unchanged.
    if (!fixture.manufacturer.isEmpty() && !fixture.longName.startsWith(fixture.manufacturer))
        typeName = fixture.manufacturer + QLatin1Char(' ') + fixture.longName;
    ObjectType *type = ensureChildObjectType(document, lighting, typeName);

    Asset *symbol = symbolAsset;
    if (!symbol) {
        symbol = buildSymbolAsset(document, fixture);
        if (!symbol) {
            // An empty asset still gives the placement something to link to and the mesh map a
            // place to be kept.
            symbol = document->addObject<Asset>();
            symbol->setName(fixture.longName);
        }
        setText(symbol, "EquipmentType", QStringLiteral("Lighting Device"));
    }

    auto *placement = document->addObject<AssetInstance>(nullptr, type);
    placement->setLocation(glm::dvec3(0));
    placement->setLabel(fixture.longName);
    placement->symbolAsset().setLink(symbol);
    placement->setRepresentation2D(0);
    placement->appearance().useClassStrokeColor.setValue(true);
    placement->appearance().useClassFillColor.setValue(true);

    QHash<QString, QString> meshMap = meshMapFromJson(textOf(symbol, "GdtfMeshMap"));
    const qsizetype mapSizeBefore = meshMap.size();
    const QSet<QString> deleted = deletedMeshesFromJson(textOf(symbol, "GdtfDeletedMeshes"));

    QElapsedTimer timer;
    const bool diag = placementDiagEnabled();
    if (diag)
        timer.start();
    GdtfImporter::GeometryParts parts;
    // Without a store or with buildParts off, parts stays empty: the device gets just its 2D
    // placement and hasParts is false.
    if (store && buildParts)
        parts = GdtfImporter::buildGeometryParts(document, fixture, store, &meshMap, &deleted, modeIndex);
    if (diag)
        logPlacementStage(QString(), "ingest-build", timer.nsecsElapsed(),
                          QStringLiteral("unique_meshes=%1 roots=%2").arg(meshMap.size()).arg(parts.roots.size()));

    // The build adds entries for newly stored models, so a grown map is written back to the symbol
    // for the next placement.
    if (meshMap.size() != mapSizeBefore) {
        QJsonObject o;
        for (auto it = meshMap.constBegin(); it != meshMap.constEnd(); ++it)
            o.insert(it.key(), it.value());
        setText(symbol, "GdtfMeshMap", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
    if (preconverted && !meshMap.isEmpty()) {
        // Joins two keys: the ready meshes are listed by model file, the cache by stored asset id,
        // and the mesh map leads from one to the other.
        for (auto it = meshMap.constBegin(); it != meshMap.constEnd(); ++it) {
            const auto pre = preconverted->constFind(it.key());
            if (pre != preconverted->constEnd())
                BalsamCache::instance().seed(it.value(), *pre);
        }
    }

    auto *device = document->addObject<LightingDevice>(nullptr, type);
    device->setLabel(fixture.longName);
    // The schema has to come before applyFixtureBag, because setBag skips an attribute the device
    // doesn't have yet.
    device->applySchemaFromType(type);
    applyFixtureBag(device, fixture, modeIndex);
    const bool zero = point.x() == 0 && point.y() == 0;
    if (!zero)
        device->setLocation(glm::dvec3(point.x(), point.y(), 0));
    for (SceneObject *root : parts.roots)
        device->addChild(root);
    device->addChild(placement);
    if (parts.panJoint)
        device->panJoint().setLink(parts.panJoint);
    if (parts.tiltJoint)
        device->tiltJoint().setLink(parts.tiltJoint);
    // Equal ends mean the file gave no range. A file may state a range backwards, so 270 to -270
    // is sorted and becomes about -4.71 to 4.71 radians.
    if (fixture.panFrom != fixture.panTo)
        device->setPanLimits(std::min(fixture.panFrom, fixture.panTo) * kDegToRad,
                             std::max(fixture.panFrom, fixture.panTo) * kDegToRad);
    if (fixture.tiltFrom != fixture.tiltTo)
        device->setTiltLimits(std::min(fixture.tiltFrom, fixture.tiltTo) * kDegToRad,
                              std::max(fixture.tiltFrom, fixture.tiltTo) * kDegToRad);

    result.device = device;
    result.symbolAsset = symbol;
    result.hasParts = !parts.roots.isEmpty();
    result.cutShort = parts.cutShort;
    return result;
}

} // namespace VRO
