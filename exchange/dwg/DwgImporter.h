#pragma once

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace VRO {

class Asset;
class Actor;
class DesignLayer;
class Document;
class DocumentAssetStore;
class DocumentObject;
class DrawingFiles;
class ObjectType;
class SceneObject;
class SceneObject2D;

// What a run of the drawing reader found. The worker's answer is parsed once,
// here, and apply builds from the same object.
struct DwgScanResult
{
    bool ok = false;
    QString error;
    QStringList warnings;
    QString dwgVersion;
    int insunits = 0;
    int layerCount = 0;
    int assetCount = 0;
    int entityCount = 0;
    QJsonObject root;
    qint64 jsonParseMs = 0;
    QString debugJsonPath;
    QString fileBaseName;
    QString sourceFolder;
};

// Front door to DWG and DXF drawings: scan runs the reader program on the
// file, apply builds document content from what it printed.
class DwgImporter : public QObject
{
    Q_OBJECT

public:
    explicit DwgImporter(QObject *parent = nullptr);

    // Caps what the reader may print, so a runaway worker cannot fill memory.
    static constexpr qint64 kMaxWorkerOutput = 1ll << 30;

    DwgScanResult scan(const QString &drawingPath, const QString &workerPath) const;
    // The same run with other time limits than 5 s to start and 120 s to
    // finish, so that a stuck worker can be shown without waiting minutes.
    DwgScanResult scan(const QString &drawingPath, const QString &workerPath, int startTimeoutMs,
                       int runTimeoutMs) const;
    // The part of scan after the run: the reader's output for `drawingPath`
    // parsed and counted; its stderr goes into the error when the output is
    // unreadable.
    static DwgScanResult readWorkerOutput(const QByteArray &output, const QString &drawingPath,
                                          const QString &stderrText = QString());

    // One undo step "Import DWG". A result that is not ok (its output did not
    // read as an object) changes nothing and sets *error; so does an import
    // that fails halfway, which is rolled back.
    QStringList apply(const DwgScanResult &result, Document *document, double scale,
                      DocumentAssetStore *assetStore, bool compress, QString *error = nullptr) const;

    static double scaleForInsunits(int code);
    static QString labelForInsunits(int code);
    static bool isKnownInsunits(int code);
};

// The stroke width of a 0.00 mm lineweight, the drawing's thinnest line: a
// width of 0 switches a stroke off, so it is drawn as a one-pixel hairline
// instead, and it is still written back as lineweight 0.
inline constexpr double kHairlineStrokeWidth = 0.04;

QColor resolveColor(const QJsonValue &value, const QString &layer, const QMap<QString, QColor> &layerColors,
                    bool *byBlock = nullptr);
double resolveOpacity(const QJsonValue &value, const QString &layer, const QMap<QString, double> &layerOpacities);
void applyStrokeAppearance(SceneObject2D *object, const QJsonObject &entity, const QMap<QString, QColor> &layerColors,
                           const QMap<QString, double> &layerWidths, const QMap<QString, double> &layerOpacities);

Actor *convertInsert(const QJsonObject &entity, double scale, DesignLayer *designLayer,
                     const QMap<QString, ObjectType *> &typesByPath, const QMap<QString, QColor> &layerColors,
                     const QMap<QString, Asset *> &assetsByName, Document *document);

SceneObject *convertEntity(const QJsonObject &record, double scale, DesignLayer *designLayer,
                           const QMap<QString, ObjectType *> &typesByPath, const QMap<QString, QColor> &layerColors,
                           const QMap<QString, double> &layerWidths, const QMap<QString, double> &layerOpacities,
                           Document *document, Asset *parentAsset, DocumentAssetStore *assetStore,
                           const DrawingFiles &files);

// The text a dimension shows instead of its measurement; empty when the
// drawing's text is blank or holds the measurement placeholder "<>".
QString dimensionOverrideText(const QString &userText);

// MTEXT formatting kept beside the rich text, as compact JSON.
QString readRunsMetadata(const QJsonObject &record);
QString readBlocksMetadata(const QJsonObject &record, double scale);

} // namespace VRO
