#include "devtools/MvrCommands.h"

#include "devtools/HeadlessExports.h"
#include "exchange/import/ImportSources.h"
#include "exchange/mvr/MvrExporter.h"
#include "exchange/mvr/MvrIdentity.h"
#include "exchange/mvr/MvrKeys.h"
#include "exchange/mvr/MvrMat.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/MvrAttributeGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "storage/DocumentStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace VRO {

namespace {

using headless::sayLine;

void say(const QString &line)
{
    sayLine(line);
}

QString mvrKey(const char *key)
{
    return key ? QString::fromLatin1(key) : QString();
}

// Absent: true, `value` untouched. Present with a value: true, filled.
// Present without one (last, or followed by an option): false.
bool optionValue(const QStringList &arguments, const char *name, QString &value)
{
    const qsizetype at = arguments.indexOf(QLatin1String(name));
    if (at < 0)
        return true;
    if (at + 1 >= arguments.size() || arguments.at(at + 1).startsWith(QLatin1Char('-')))
        return false;
    value = arguments.at(at + 1);
    return true;
}

struct ImportRun
{
    bool ok = false;
    bool nothingToImport = false;
    QString error;
    ImportReport report;
    ImportOutcome outcome;
};

void printImport(const QString &label, const ImportRun &run)
{
    if (!run.report.format.isEmpty())
        say(QStringLiteral("%1: format %2").arg(label, run.report.format));
    for (const auto &[key, value] : run.report.details)
        say(QStringLiteral("%1:   %2: %3").arg(label, key, value));
    for (const ImportCategory &category : run.report.categories) {
        if (category.skipped > 0)
            say(QStringLiteral("%1:   %2: %3 (%4 skipped)")
                    .arg(label, category.label, QString::number(category.count), QString::number(category.skipped)));
        else
            say(QStringLiteral("%1:   %2: %3").arg(label, category.label, QString::number(category.count)));
    }
    for (const QString &warning : run.report.warnings)
        say(QStringLiteral("%1: warning: %2").arg(label, warning));
    if (!run.ok) {
        say(QStringLiteral("%1: %2: %3")
                .arg(label, run.nothingToImport ? QStringLiteral("nothing imported") : QStringLiteral("FAILED"),
                     run.error));
        return;
    }
    for (const QString &note : run.outcome.notes)
        say(QStringLiteral("%1: post-warning: %2").arg(label, note));
    if (!run.outcome.summary.isEmpty())
        say(QStringLiteral("%1: summary: %2").arg(label, run.outcome.summary));
    for (const QString &detail : run.outcome.detailLines)
        say(QStringLiteral("%1:   %2").arg(label, detail));
    if (!run.outcome.headline.isEmpty())
        say(QStringLiteral("%1: status: %2").arg(label, run.outcome.headline));
    say(QStringLiteral("%1: %2 top-level object(s) created, %3 asset blob(s) stored")
            .arg(label, QString::number(run.outcome.createdObjects.size()),
                 QString::number(run.outcome.assets.size())));
}

// Scan, review and apply one after another on this thread.
ImportRun importMvr(Document &document, DocumentStore &store, const QString &path, const QString &mode,
                    const QString &label, bool print)
{
    ImportRun run;
    ImportContext context;
    context.document = &document;
    context.assetStore = &store.assetStore();
    context.assetCatalog = &store.assetCatalog();
    context.applicationDir = QCoreApplication::applicationDirPath();
    auto importer = std::make_unique<MvrImportSource>();
    run.report = importer->scan(path, context);
    if (!run.report.ok) {
        run.nothingToImport = run.report.nothingToImport;
        run.error = run.report.error.isEmpty() ? QStringLiteral("scan failed") : run.report.error;
        if (print)
            printImport(label, run);
        return run;
    }
    importer->reviewOnGuiThread(run.report, context);
    QMap<QString, QVariant> overrides;
    if (!mode.isEmpty())
        overrides.insert(mvrKey(MvrKeys::kOptExisting), mode);
    const ImportParams params = defaultImportParams(importer->options(run.report), overrides);
    run.outcome = importer->apply(run.report, params, context);
    run.ok = run.outcome.ok;
    if (!run.ok)
        run.error = run.outcome.error.isEmpty() ? QStringLiteral("apply failed") : run.outcome.error;
    if (print)
        printImport(label, run);
    return run;
}

QJsonValue bagJson(const DocumentObject *object, const char *key)
{
    if (!object)
        return QJsonValue::Null;
    const QVariant value = MvrIdentity::value(object, mvrKey(key));
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    return QJsonValue::fromVariant(value);
}

QString linkedName(const DocumentObject *object)
{
    if (!object)
        return {};
    if (const auto *layer = qobject_cast<const DesignLayer *>(object))
        return layer->name().isEmpty() ? layer->label() : layer->name();
    if (const auto *department = qobject_cast<const Department *>(object))
        return department->name().isEmpty() ? department->label() : department->name();
    if (const auto *type = qobject_cast<const ObjectType *>(object))
        return type->displayPath();
    return object->label();
}

std::vector<SceneObject *> mvrStampedObjects(const Document &document)
{
    std::vector<SceneObject *> out;
    for (const auto &object : document.objects())
        if (auto *scene = qobject_cast<SceneObject *>(object.get()))
            if (!MvrIdentity::value(scene, mvrKey(MvrBag::kUuid)).toString().isEmpty())
                out.push_back(scene);
    return out;
}

QJsonArray worldMvrJson(const SceneObject &object)
{
    const MvrMatrix matrix = MvrMat::docMatToMvr(object.worldMatrix());
    QJsonArray out;
    for (double v : matrix.m)
        out.append(std::abs(v) < 1e-12 ? 0.0 : v);
    return out;
}

QJsonObject manifestEntry(const SceneObject &object, const QString &uuid)
{
    QJsonObject entry;
    entry[QStringLiteral("uuid")] = uuid;
    entry[QStringLiteral("type")] = object.typeName();
    entry[QStringLiteral("objectType")] = linkedName(object.objectTypeLink().linkedObject());
    entry[QStringLiteral("name")] = object.label();
    entry[QStringLiteral("layer")] = linkedName(object.designLayerLink().linkedObject());
    entry[QStringLiteral("class")] = linkedName(object.departmentLink().linkedObject());
    entry[QStringLiteral("worldMvr")] = worldMvrJson(object);
    entry[QStringLiteral("gdtfSpec")] = bagJson(&object, MvrBag::kGdtfSpec);
    entry[QStringLiteral("mode")] = bagJson(&object, MvrKeys::kLdMode);
    entry[QStringLiteral("universe")] = bagJson(&object, MvrKeys::kLdUniverse);
    entry[QStringLiteral("address")] = bagJson(&object, MvrKeys::kLdAddress);
    entry[QStringLiteral("fixtureId")] = bagJson(&object, MvrKeys::kLdFixtureId);
    entry[QStringLiteral("channel")] = bagJson(&object, MvrKeys::kLdChannel);
    entry[QStringLiteral("position")] = bagJson(&object, MvrBag::kPosition);
    entry[QStringLiteral("parentUuid")] = bagJson(&object, MvrBag::kParentUuid);
    return entry;
}

bool writeManifest(const Document &document, const QString &path, const QString &source)
{
    std::vector<std::pair<QString, const SceneObject *>> pairs;
    for (const SceneObject *object : mvrStampedObjects(document))
        pairs.emplace_back(MvrIdentity::exportUuid(object), object);
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto &a, const auto &b) { return QString::compare(a.first, b.first) < 0; });
    QJsonArray objects;
    for (const auto &[uuid, object] : pairs)
        objects.append(manifestEntry(*object, uuid));
    QJsonObject root;
    root[QStringLiteral("source")] = source;
    root[QStringLiteral("space")] = QStringLiteral("MVR mm, Z-up, +Y upstage");
    root[QStringLiteral("objectCount")] = objects.size();
    root[QStringLiteral("objects")] = objects;
    return headless::saveJson(path, root);
}

// The document goes into a new file beside the target that replaces it only
// once it was saved whole: a failed save leaves the earlier file as it was.
bool saveDocumentAs(const Document &document, const QString &path, QString &error)
{
    const QFileInfo target(path);
    QString temporary;
    {
        QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
        if (!reserve.open()) {
            error = reserve.errorString();
            return false;
        }
        temporary = reserve.fileName();
    } // removed here: the store creates the file itself
    DocumentStore store;
    const bool saved = store.create(temporary) && store.save(&document);
    error = store.lastError();
    store.close();
    std::error_code renameError;
    if (saved)
        std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(path).toStdString(),
                                renameError);
    if (!saved || renameError) {
        if (saved)
            error = QString::fromStdString(renameError.message());
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void usage(const char *text)
{
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

bool endsWithMvr(const QString &path)
{
    return path.endsWith(QStringLiteral(".mvr"), Qt::CaseInsensitive);
}

} // namespace

int runMvrImportTest(const QStringList &arguments)
{
    static const char *const kUsage = "Usage: Tarnwick --mvr-import-test <in.mvr> [--out-db <out.VRO>] "
                                      "[--manifest <out.json>] [--mode update|copies]";
    const qsizetype at = arguments.indexOf(QStringLiteral("--mvr-import-test"));
    if (at < 0 || at + 1 >= arguments.size() || arguments.at(at + 1).startsWith(QLatin1Char('-'))) {
        usage(kUsage);
        return 64;
    }
    const QString input = arguments.at(at + 1);
    QString outDb, manifest, mode;
    if (!optionValue(arguments, "--out-db", outDb) || !optionValue(arguments, "--manifest", manifest)
        || !optionValue(arguments, "--mode", mode)) {
        usage(kUsage);
        return 64;
    }
    if (!mode.isEmpty() && mode != mvrKey(MvrKeys::kExistingUpdate) && mode != mvrKey(MvrKeys::kExistingCopies)) {
        usage("--mode must be update or copies");
        return 64;
    }
    if (!QFileInfo::exists(input)) {
        say(QStringLiteral("mvr-import-test: no such file %1").arg(input));
        return 1;
    }
    Document document;
    DocumentStore store;
    headless::ensureModelSpace(document);
    const qsizetype before = qsizetype(document.objects().size());
    const ImportRun run = importMvr(document, store, input, mode, QStringLiteral("mvr-import-test"), true);
    if (!run.ok && !run.nothingToImport)
        return 1;
    const QString source = QFileInfo(input).fileName();
    say(QStringLiteral("mvr-import-test: %1 -> %2 document object(s), %3 MVR object(s)")
            .arg(source, QString::number(qsizetype(document.objects().size()) - before),
                 QString::number(mvrStampedObjects(document).size())));
    if (!manifest.isEmpty()) {
        if (!writeManifest(document, manifest, source)) {
            say(QStringLiteral("mvr-import-test: cannot write manifest %1").arg(manifest));
            return 3;
        }
        say(QStringLiteral("mvr-import-test: manifest -> %1").arg(manifest));
    }
    if (!outDb.isEmpty()) {
        QString error;
        if (!saveDocumentAs(document, outDb, error)) {
            say(QStringLiteral("mvr-import-test: cannot save %1: %2").arg(outDb, error));
            return 3;
        }
        say(QStringLiteral("mvr-import-test: saved %1").arg(outDb));
    }
    return 0;
}

int runExportMvr(const QStringList &arguments)
{
    static const char *const kUsage = "Usage: Tarnwick --export-mvr <in.VRO|in.mvr> <out.mvr>";
    const qsizetype at = arguments.indexOf(QStringLiteral("--export-mvr"));
    if (at < 0 || at + 2 >= arguments.size() || arguments.at(at + 1).startsWith(QLatin1Char('-'))
        || arguments.at(at + 2).startsWith(QLatin1Char('-'))) {
        usage(kUsage);
        return 64;
    }
    const QString input = arguments.at(at + 1);
    const QString output = arguments.at(at + 2);
    if (!QFileInfo::exists(input)) {
        say(QStringLiteral("export-mvr: no such file %1").arg(input));
        return 1;
    }
    Document document;
    DocumentStore store;
    GeneralSceneDescription *space = nullptr;
    if (endsWithMvr(input)) {
        space = headless::ensureModelSpace(document);
        if (!importMvr(document, store, input, QString(), QStringLiteral("export-mvr"), true).ok)
            return 1;
    } else {
        if (!store.open(input) || !store.load(&document, true, true)) {
            say(QStringLiteral("export-mvr: cannot load %1: %2").arg(input, store.lastError()));
            return 1;
        }
        space = headless::ensureModelSpace(document);
    }

    auto lastPhase = std::make_shared<QString>();
    MvrExportOptions options;
    options.selectionOnly = false;
    options.visibleOnly = false;
    options.scenery = true;
    options.progress = [lastPhase](const QString &phase, double fraction) {
        if (phase == *lastPhase)
            return;
        *lastPhase = phase;
        say(QStringLiteral("export-mvr: %1 (%2%)").arg(phase).arg(qint64(std::round(fraction * 100.0))));
    };
    const MvrExportResult result = MvrExporter::exportToMvr(&document, space, &store.assetStore(), output, options);
    for (const QString &warning : result.warnings)
        say(QStringLiteral("export-mvr: warning: %1").arg(warning));
    for (const QString &note : result.notes)
        say(QStringLiteral("export-mvr: note: %1").arg(note));
    for (const QString &detail : result.details)
        say(QStringLiteral("export-mvr:   %1").arg(detail));
    if (!result.ok) {
        say(QStringLiteral("export-mvr: FAILED: %1").arg(result.error));
        return 4;
    }
    const MvrExportCounts &c = result.counts;
    const QList<int> counts = {result.objects, result.skipped, c.fixtures,    c.trusses,      c.hoists,
                               c.focusPoints,  c.videoScreens, c.projectors, c.sceneObjects, c.groups,
                               c.fixtureTypes, c.withoutGdtf,  c.twoDOnly};
    QString line = QStringLiteral("export-mvr: %1 -> %2: %3 object(s) (%4 skipped): %5 fixtures, %6 trusses, "
                                  "%7 hoists, %8 focus points, %9 video screens, %10 projectors, %11 scene objects, "
                                  "%12 groups, %13 fixture types, %14 without GDTF, %15 2D-only left out");
    // Filled one marker at a time from the highest: a file name holding "%3"
    // must not take a count.
    QStringList fields = {QFileInfo(input).fileName(), output};
    for (int count : counts)
        fields << QString::number(count);
    for (qsizetype i = fields.size(); i >= 1; --i) {
        const QString marker = QLatin1Char('%') + QString::number(i);
        line.replace(line.indexOf(marker), marker.size(), fields.at(i - 1));
    }
    say(line);
    return 0;
}

} // namespace VRO
