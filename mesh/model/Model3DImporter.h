#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

namespace VRO {

class Document;
class DocumentAssetStore;
class DocumentObject;

class Model3DImporter
{
public:
    Model3DImporter() = delete;

    // Stores the model bytes as a raw asset of the store; its id, or empty.
    static QString ingestModel(DocumentAssetStore *store, const QByteArray &bytes, const QString &format,
                               const QString &name);

    // A guess of a model file's length unit and what it rests on.
    struct UnitGuess
    {
        double metresPerUnit = 1.0;
        QString source;
    };
    // Reads its inputs only; safe on any thread.
    static UnitGuess detectUnits(const QByteArray &bytes, const QString &format);

    struct Result
    {
        bool ok = false;
        QString error;
        QString assetId;
        DocumentObject *root = nullptr;
        QList<DocumentObject *> objects;
    };
    // Stores the model (as GLB with the unit baked in where it converts) and
    // places it at point in one undo step; GUI thread only. The files the
    // model names (an OBJ's material library) are read only from
    // materialFolder, the model's own folder, and none without it.
    static Result importModel(Document *document, DocumentAssetStore *store, const QByteArray &bytes,
                              const QString &format, const QPointF &point, const QString &name, double unitScale,
                              const QString &materialFolder = QString());
    // Places a stored model asset at point in one "Import 3D Model" step: one
    // 3D object, or a group of one part object per converted part mesh. May
    // convert at once on this thread; GUI thread only.
    static Result placeStoredModel(Document *document, DocumentAssetStore *store, const QString &assetId,
                                   const QString &format, const QPointF &point, const QString &name, double unitScale);
    // "glb" or "gltf" for a stored glTF model asset, else empty.
    static QString storedModelFormat(const DocumentAssetStore *store, const QString &assetId);
};

} // namespace VRO
