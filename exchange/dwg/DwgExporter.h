// Writes the 2D content of one drawing space as a DXF file: the objects become
// flat entity records in drawing units, written as one JSON file that the
// export worker (plotcast) turns into the DXF file.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace VRO {

class DocumentAssetStore;
class GeneralSceneDescription;

struct DxfExportResult
{
    bool ok = false;
    QString error;
    QStringList warnings;
    int written = 0; // entity records put into the JSON
    int skipped = 0; // member objects whose type has no export
    int nonFinite = 0; // records left out for a number JSON cannot carry
};

class DwgExporter : public QObject
{
    Q_OBJECT

public:
    explicit DwgExporter(QObject *parent = nullptr);

    // Blocks until the worker has finished, failed to start or timed out.
    // `unitScale` is scene units per drawing unit (10 for millimetres).
    DxfExportResult exportToDxf(GeneralSceneDescription *space, const QString &outputPath, double unitScale,
                                const QString &workerProgram, const DocumentAssetStore *assets);

    // How long the worker may take to start and to run (5 s and 120 s).
    void setWorkerTimeLimits(int startMs, int runMs)
    {
        m_startLimitMs = startMs;
        m_runLimitMs = runMs;
    }

private:
    int m_startLimitMs = 5000;
    int m_runLimitMs = 120000;
};

} // namespace VRO
