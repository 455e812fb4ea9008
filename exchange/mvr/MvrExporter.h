#pragma once

// Writes an .mvr file of one space of a document, and gives the counts an
// export would produce.

#include "exchange/mvr/MvrExportCollector.h"

#include <QString>
#include <QStringList>

#include <array>

namespace VRO {

class Document;
class DocumentAssetStore;
class GeneralSceneDescription;

struct MvrExportResult
{
    bool ok = false;
    QString error;
    QStringList warnings;
    QStringList notes;
    QStringList details;
    MvrExportCounts counts;
    int objects = 0;
    int skipped = 0;
};

class MvrExporter
{
public:
    MvrExporter() = delete;

    // Counts from the classification alone, without reading fixture types.
    static std::array<MvrExportCounts, 4> previewCombos(Document *doc, GeneralSceneDescription *space,
                                                       const MvrExportOptions &options);
    // The target file is replaced only by a successful save.
    static MvrExportResult exportToMvr(Document *doc, GeneralSceneDescription *space, DocumentAssetStore *assets,
                                       const QString &path, const MvrExportOptions &options);
};

} // namespace VRO
