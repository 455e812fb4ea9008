#pragma once

#include "exchange/dwg/DwgImporter.h"
#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/import/ImportScheme.h"
#include "exchange/svg/SvgParser.h"

#include <QByteArray>

namespace VRO {

// DWG and DXF drawings, read by the drawing worker program beside the
// application; the scan keeps the worker's answer for apply.
class DwgImportSource : public Importer
{
public:
    explicit DwgImportSource(bool compressDefault = false) : compressDefault(compressDefault) {}
    QString title() const override;
    QString fileFilter() const override;
    QString lastDirKey() const override;
    ImportReport scan(const QString &path, const ImportContext &context) override;
    QList<ImportOption> options(const ImportReport &report) const override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;
    bool compressDefaultValue() const { return compressDefault; }
    const DwgScanResult &lastScan() const { return scanResult; }

private:
    bool compressDefault = false;
    DwgScanResult scanResult;
};

// PDF pages; checks the file's signature, placing pages is not built yet.
class PdfImportSource : public Importer
{
public:
    QString title() const override;
    QString fileFilter() const override;
    QString lastDirKey() const override;
    ImportReport scan(const QString &path, const ImportContext &context) override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;
    bool scanOnGuiThread() const override { return true; }
    bool requiresAssetStore() const override { return true; }
};

// SVG drawings: a symbol asset and one placed instance of it.
class SvgImportSource : public Importer
{
public:
    QString title() const override;
    QString fileFilter() const override;
    QString lastDirKey() const override;
    ImportReport scan(const QString &path, const ImportContext &context) override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;
    bool scanOnGuiThread() const override { return true; }

private:
    SvgParseResult parsed;
    QString baseName;
};

// One GDTF fixture type: a document resource when the document has a
// store, else one fixture placed at once.
class GdtfImportSource : public Importer
{
public:
    QString title() const override;
    QString fileFilter() const override;
    QString lastDirKey() const override;
    ImportReport scan(const QString &path, const ImportContext &context) override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;

private:
    GdtfImporter::GdtfFixture fixture;
    QByteArray archive;
    QString fileName;
};

// 3D models: stored as a model asset and placed as one 3D object.
class Model3DImportSource : public Importer
{
public:
    QString title() const override;
    QString fileFilter() const override;
    QString lastDirKey() const override;
    ImportReport scan(const QString &path, const ImportContext &context) override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;
    bool scanOnGuiThread() const override { return true; }
    bool requiresAssetStore() const override { return true; }
    double detectedUnitScale() const { return unitScale; }

private:
    QByteArray bytes;
    QString format;
    QString baseName;
    double unitScale = 1.0;
};

// MVR scenes: checks the archive; building the scene is not built yet.
class MvrImportSource : public Importer
{
public:
    QString title() const override;
    QString fileFilter() const override;
    QString lastDirKey() const override;
    ImportReport scan(const QString &path, const ImportContext &context) override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;
    bool requiresAssetStore() const override { return true; }
};

} // namespace VRO
