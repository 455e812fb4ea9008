#pragma once

#include <QByteArray>
#include <QString>

namespace VRO {

class DocumentAssetStore;

class Model3DImporter
{
public:
    Model3DImporter() = delete;

    // Stores the model bytes as a raw asset of the store; its id, or empty.
    static QString ingestModel(DocumentAssetStore *store, const QByteArray &bytes, const QString &format,
                               const QString &name);
};

} // namespace VRO
