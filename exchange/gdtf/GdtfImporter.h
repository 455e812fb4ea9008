#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

namespace VRO {

class Document;
class DocumentAssetStore;
class SceneGroup;
class SceneObject;

// Reading .gdtf fixture files into plain records, and building a record's
// geometry into a document. Static functions only.
class GdtfImporter
{
public:
    GdtfImporter() = delete;

    struct DmxMode
    {
        QString name;
        // Channels patched from the fixture's address: the highest address
        // of the mode's first DMX break, each channel of a referenced
        // geometry counted once per reference at that reference's offset.
        int footprint = 0;
        QString geometry;
        // (DMX break, its highest address) for every break the mode uses,
        // by break; more than one entry needs an address for each break.
        QList<QPair<int, int>> breakFootprints;
    };

    struct GeoPart
    {
        QString name;
        QString model;
        int parent = -1;
        bool isAxis = false;
        bool isReference = false;
        QString referencedGeometry;
        // 3 x 4, row by row: rotation in 0-2, 4-6, 8-10; translation (metres)
        // in 3, 7, 11.
        std::array<double, 12> local{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        QString modelFile;
        QByteArray meshBytes;
        QString meshFormat;
        bool meshConverted = false;
        QString primitiveType;
        double length = 0;
        double width = 0;
        double height = 0;
    };

    struct GeoModel
    {
        QString file;
        QString primitiveType;
        double length = 0;
        double width = 0;
        double height = 0;
    };

    // One fixture type in the file's own units (metres, degrees, kg, W, lm, K).
    struct GdtfFixture
    {
        bool ok = false;
        QString error;
        QString manufacturer;
        QString name;
        QString longName;
        QString shortName;
        QString description;
        QString revision;
        QString fixtureTypeId;
        double weightKg = 0;
        double powerW = 0;
        double beamAngleDeg = 0;
        double luminousFlux = 0;
        double colorTemperature = 0;
        QList<DmxMode> modes;
        QString panGeometry;
        QString tiltGeometry;
        double panFrom = 0;
        double panTo = 0;
        double tiltFrom = 0;
        double tiltTo = 0;
        QList<GeoPart> parts;
        QString thumbnail;
        QByteArray thumbnailSvg;
        QByteArray thumbnailPng;
        QString primaryModelFile;
        QByteArray primaryGlb;
        // Why a model file the archive holds gave no bytes, by model file.
        QHash<QString, QString> modelRefusals;

        int maxFootprint() const;
        // A sentence for each mode whose channels span several DMX breaks;
        // empty when every mode patches from one address.
        QStringList breakNotes() const;
        bool hasRenderableMesh() const;
        QStringList modeNames() const;
    };

    struct GeometryParts
    {
        QList<SceneObject *> roots;
        SceneGroup *panJoint = nullptr;
        SceneGroup *tiltJoint = nullptr;
        // Building stopped at kMaxBuiltObjects or kMaxVisitedGeometries.
        bool cutShort = false;
    };

    // Limits on what one description may make, so that a hostile file cannot
    // exhaust the stack or memory.
    static constexpr int kMaxGeometryDepth = 64;
    static constexpr int kMaxGeometryParts = 20000;
    static constexpr int kMaxBuiltObjects = 50000;
    // References repeat whole subtrees, also ones that make nothing: the
    // geometries visited while building are bounded too.
    static constexpr int kMaxVisitedGeometries = 250000;

    static GdtfFixture parse(const QByteArray &gdtf, const QHash<QString, QByteArray> *supplied, bool convert3ds);
    // How many archives this process has parsed: lets a caller tell work
    // skipped from work done.
    static quint64 parsedArchiveCount();
    static GdtfFixture parseDescriptionXml(const QByteArray &xml);

    static GeometryParts buildGeometryParts(Document *document, const GdtfFixture &fixture,
                                            DocumentAssetStore *store, QHash<QString, QString> *meshMap,
                                            const QSet<QString> *skip, int modeIndex);
};

// True when VRO_GDTF_DIAG holds a non-zero integer; read once per process.
bool gdtfMeshDiagEnabled();

} // namespace VRO
