/*
 * Writes the trace of an import to the "vro.import" logging category, as three blocks that follow
 * the stages of the import. The caller passes the file and importer first, then the scan's report,
 * then what the apply made; nothing is kept between the calls, so each block stands alone. Each
 * function returns at once when the category's info level is off. A failed report or outcome ends
 * its block after the result line, so the lists that follow are printed for successes.
 */
#include "exchange/import/ImportLog.h"

#include "exchange/importscheme/ImportScheme.h"
#include "scene/data/document/DocumentObject.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace VRO {

Q_LOGGING_CATEGORY(lcImportCategory, "vro.import", QtInfoMsg)

const QLoggingCategory &lcImport()
{
    return lcImportCategory();
}

namespace {

// Pads a block title with box-drawing dashes to 57 characters, so the headers line up. For
// "source" the lead "[import] source " is 16 characters and 41 dashes follow; for "created" it is
// 17 and 40 follow. A lead of 57 or more gets no dashes, because QString makes an empty string
// from a size of zero or less.
QString header(const QString &block)
{
    const QString lead = QStringLiteral("[import] ") + block + QLatin1Char(' ');
    return lead + QString(57 - lead.size(), QChar(0x2500));
}

} // namespace

void ImportLog::source(const QString &path, const Importer &importer, const ImportContext &context)
{
    // Leaves before the file is looked up and the values are formatted, work that would be wasted
    // with the category off.
    if (!lcImport().isInfoEnabled())
        return;
    const QFileInfo info(path);
    const qint64 size = info.size();
    qCInfo(lcImport).noquote() << header(QStringLiteral("source"));
    qCInfo(lcImport).noquote() << "  file    :" << QDir::toNativeSeparators(path);
    qCInfo(lcImport).noquote() << "  name    :" << info.fileName();
    qCInfo(lcImport).noquote() << "  dir     :" << QDir::toNativeSeparators(info.absolutePath());
    qCInfo(lcImport).noquote() << "  type    :" << importer.title();
    qCInfo(lcImport).noquote() << "  format  :" << info.suffix().toLower() << "(" << importer.fileFilter() << ")";
    // The rounded size uses binary units, so 1536 bytes shows as 1.50 KiB where the system locale
    // writes a decimal point; the exact byte count follows it.
    qCInfo(lcImport).noquote() << "  size    :"
                               << QLocale::system().formattedDataSize(size, 2, QLocale::DataSizeIecFormat) << "("
                               << size << "bytes )";
    qCInfo(lcImport).noquote() << "  store   :" << (context.assetStore ? "present" : "none") << " requiresStore:"
                               << (importer.requiresAssetStore() ? "yes" : "no");
    qCInfo(lcImport).noquote() << "  placeAt :" << context.placement.x() << "," << context.placement.y();
}

void ImportLog::report(const QString &, const ImportReport &report)
{
    if (!lcImport().isInfoEnabled())
        return;
    qCInfo(lcImport).noquote() << header(QStringLiteral("parsed"));
    // An empty file is told apart from a broken one here: both have ok false, but nothingToImport
    // changes the word in the log.
    if (!report.ok) {
        qCInfo(lcImport).noquote() << "  result  :" << (report.nothingToImport ? "nothing to import" : "FAILED")
                                   << "-" << report.error;
        return;
    }
    qCInfo(lcImport).noquote() << "  result  : ok";
    if (!report.format.isEmpty())
        qCInfo(lcImport).noquote() << "  format  :" << report.format;
    for (const auto &detail : report.details)
        qCInfo(lcImport).noquote() << "  info    :" << detail.first << "=" << detail.second;
    for (const ImportCategory &category : report.categories) {
        if (category.skipped > 0)
            qCInfo(lcImport).noquote() << "  content :" << category.label << "=" << category.count << "("
                                       << category.skipped << "skipped )";
        else
            qCInfo(lcImport).noquote() << "  content :" << category.label << "=" << category.count;
    }
    for (const QString &warning : report.warnings)
        qCInfo(lcImport).noquote() << "  warning :" << warning;
}

void ImportLog::outcome(const QString &, const ImportOutcome &outcome)
{
    if (!lcImport().isInfoEnabled())
        return;
    qCInfo(lcImport).noquote() << header(QStringLiteral("created"));
    if (!outcome.ok) {
        qCInfo(lcImport).noquote() << "  result  : FAILED -" << outcome.error;
        return;
    }
    qCInfo(lcImport).noquote() << "  objects :" << outcome.createdObjects.size();
    for (DocumentObject *object : outcome.createdObjects) {
        // A null entry is passed over in the list but is still counted in the objects line above.
        if (!object)
            continue;
        const QString label = object->label();
        qCInfo(lcImport).noquote() << "    -" << object->typeName() << object->id().toString()
                                   << (label.isEmpty() ? QString() : QLatin1Char('"') + label + QLatin1Char('"'));
    }
    qCInfo(lcImport).noquote() << "  assets  :" << outcome.assets.size();
    for (const auto &asset : outcome.assets)
        qCInfo(lcImport).noquote() << "    -" << asset.first << "(" << asset.second << ")";
    for (const QString &note : outcome.notes)
        qCInfo(lcImport).noquote() << "  note    :" << note;
}

} // namespace VRO
