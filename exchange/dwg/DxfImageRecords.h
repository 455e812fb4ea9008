// Image records of the DXF export: a texture-filled rectangle becomes an
// IMAGE entity whose file is copied, once per asset, beside the DXF file.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace VRO {

class DocumentAssetStore;
class RectangleObject;

struct ImageExportContext
{
    const DocumentAssetStore *store = nullptr;
    QString folderPath;
    QString folderName;
    QHash<QString, QString> writtenPaths; // asset id to the path written
    QSet<QString> usedNames;              // lower-case file names
    int failedCount = 0;
};

namespace dxfexport {

// Nothing when the image cannot be made; may create the folder and one file.
std::optional<QJsonObject> serializeImage(const RectangleObject &rectangle, double unitScale, const QString &layer,
                                          ImageExportContext &context);

} // namespace dxfexport
} // namespace VRO
