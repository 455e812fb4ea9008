#pragma once

#include "exchange/dwg/DwgImporter.h"
#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/importscheme/ImportScheme.h"
#include "exchange/svg/SvgDocument.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSizeF>

#include <memory>
#include <utility>

namespace VRO {

// A source whose dialog title, file filter, last-folder key and threading
// needs are fixed; subclasses give only scan and apply.
class FixedImportSource : public Importer
{
public:
    struct Traits
    {
        QString title;
        QString fileFilter;
        QString lastDirKey;
        bool scanOnGuiThread = false;
        bool requiresAssetStore = false;
    };

    QString title() const override { return traits.title; }
    QString fileFilter() const override { return traits.fileFilter; }
    QString lastDirKey() const override { return traits.lastDirKey; }
    bool scanOnGuiThread() const override { return traits.scanOnGuiThread; }
    bool requiresAssetStore() const override { return traits.requiresAssetStore; }

protected:
    explicit FixedImportSource(Traits traits) : traits(std::move(traits)) {}

private:
    Traits traits;
};

// DWG and DXF drawings, read by the drawing worker program beside the
// application; the scan keeps the worker's answer for apply.
class DwgImportSource : public FixedImportSource
{
public:
    explicit DwgImportSource(bool compressDefault = false);
    ImportReport scan(const QString &path, const ImportContext &context) override;
    QList<ImportOption> options(const ImportReport &report) const override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;
    bool compressDefaultValue() const { return compressDefault; }
    const DwgScanResult &lastScan() const { return scanResult; }

private:
    bool compressDefault = false;
    DwgScanResult scanResult;
};

// PDF files: the whole file becomes one document asset and each page a
// page object referring to it, stacked upwards on a layer named after the
// file.
class PdfImportSource : public FixedImportSource
{
public:
    PdfImportSource();
    ImportReport scan(const QString &path, const ImportContext &context) override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;
    // Page sizes in points, page order, as the last scan measured them.
    const QList<QSizeF> &measuredPageSizes() const { return pageSizes; }

private:
    QByteArray data;
    QList<QSizeF> pageSizes;
    QString baseName;
    QString fileName;
};

// SVG drawings: the scan keeps the parse for apply, which builds a symbol
// asset of native 2D objects and one actor where the drawing's shapes lie.
class SvgImportSource : public FixedImportSource
{
public:
    SvgImportSource();
    ImportReport scan(const QString &path, const ImportContext &context) override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;

private:
    SvgParseResult parsed;
    QString baseName;
    QString fileName;
};

// One GDTF fixture type: a document resource when the document has a
// store, else one fixture placed at once, its archive kept by the untitled
// document's store where there is one.
class GdtfImportSource : public FixedImportSource
{
public:
    GdtfImportSource();
    ImportReport scan(const QString &path, const ImportContext &context) override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;

private:
    void keepInUserLibrary(const ImportContext &context, ImportOutcome &outcome) const;
    ImportOutcome placeInUntitledDocument(const ImportContext &context, const QString &key) const;

    GdtfImporter::GdtfFixture fixture;
    QByteArray archive;
    QString fileName;
};

// The length units a model can be declared in: label and metres per unit.
using Model3DUnitChoice = QPair<QString, double>;
const QList<Model3DUnitChoice> &model3dUnitChoices();

// The entry nearest to scale on a log scale (scales up to 0 count as 1e-9);
// the first of equally near entries wins, fallback when none compares.
int closestUnitChoice(double scale, const QList<Model3DUnitChoice> &choices = model3dUnitChoices(), int fallback = 2);

// 3D models: the user confirms the guessed length unit; the model is stored
// as an asset and placed as 3D objects.
class Model3DImportSource : public FixedImportSource
{
public:
    Model3DImportSource();
    ImportReport scan(const QString &path, const ImportContext &context) override;
    QList<ImportOption> options(const ImportReport &report) const override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;
    double detectedUnitScale() const { return detectedScale; }

private:
    QByteArray data;
    QString suffix;
    QString baseName;
    // Where the model's own material files may be read from.
    QString folder;
    double detectedScale = 1.0;
    QString detectedUnitLabel;
};

// MVR scenes: the scan reads the archive, its fixture types and models on
// the worker; apply builds the scene into the document in one undo step.
class MvrImportSource : public FixedImportSource
{
public:
    struct Payload;

    MvrImportSource();
    ~MvrImportSource() override;
    ImportReport scan(const QString &path, const ImportContext &context) override;
    void reviewOnGuiThread(ImportReport &report, const ImportContext &context) override;
    QList<ImportOption> options(const ImportReport &report) const override;
    ImportOutcome apply(const ImportReport &report, const ImportParams &params, const ImportContext &context) override;
    const Payload &payload() const { return *data; }

private:
    std::unique_ptr<Payload> data;
};

} // namespace VRO
