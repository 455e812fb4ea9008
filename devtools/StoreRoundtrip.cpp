/*
 * Checks that a document survives being saved and loaded again. run() loads the input, indexes its
 * objects by identifier, saves it to a temporary file and loads that into a second document. It
 * then compares the object counts and, if they agree, the attributes of each reloaded object. The
 * snapshot holds plain pointers into the first document, so that document has to outlive the
 * comparison.
 */
#include "devtools/StoreRoundtrip.h"

#include "devtools/HeadlessExports.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/DocumentObject.h"
#include "storage/DocumentStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QVariantMap>

#include <memory>

namespace VRO {

namespace storeroundtrip {

namespace {

// Caps the differences that are described, not those that are counted.
constexpr int kDetailLimit = 10;

QString prefixed(const QString &text)
{
    return QStringLiteral("store-roundtrip: ") + text;
}

// Opening and loading share one error path, and a failed open skips the load. The error pointer
// must not be null, as it is written without a test.
bool loadInto(const QString &path, Document &document, QString *error)
{
    DocumentStore store;
    if (store.open(path) && store.load(&document, true, true))
        return true;
    *error = store.lastError();
    return false;
}

// The store's side files (a journal left by an interrupted write) go with
// the temporary file, so nothing of the test outlives it.
struct TemporaryFileSweep
{
    QString path;
    ~TemporaryFileSweep()
    {
        // With an empty path the loop would remove files named just "-journal" and so on in the
        // working directory.
        if (path.isEmpty())
            return;
        // The empty suffix stands for the file itself.
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
    }
};

// The first key whose value differs, walking the reloaded map; an empty key
// when the maps differ only by keys the reloaded map lacks.
QString firstDifferingKey(const QVariantMap &before, const QVariantMap &after)
{
    // For a key that the first map lacks, value() returns an invalid variant, so an added key with
    // a real value is reported here too.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            return it.key();
    return {};
}

bool sameMaps(const QVariantMap &a, const QVariantMap &b)
{
    // Equal sizes let the second iterator advance in step without passing its end. QVariantMap
    // iterates in key order, so equal maps pair up key by key.
    if (a.size() != b.size())
        return false;
    for (auto x = a.cbegin(), y = b.cbegin(); x != a.cend(); ++x, ++y)
        if (x.key() != y.key() || x.value() != y.value())
            return false;
    return true;
}

} // namespace

QString temporaryTemplate()
{
    return QStringLiteral("vro-roundtrip-XXXXXX.VRO");
}

Snapshot takeSnapshot(const Document &document)
{
    Snapshot snapshot;
    snapshot.reserve(document.objects().size());
    // emplace() keeps the first object if an identifier occurs twice, so the snapshot would then
    // be smaller than the document.
    for (const auto &object : document.objects())
        snapshot.emplace(object->id(), object.get());
    return snapshot;
}

namespace {

// The same names in the same order with equal values make equal maps; any
// other difference is settled on the maps themselves.
bool sameAttributeList(const DocumentObject &a, const DocumentObject &b)
{
    // A cheap first test that builds no maps. Since it is sensitive to order, false means that the
    // maps have to decide, not that the objects differ.
    const AttributeList x = a.attributes();
    const AttributeList y = b.attributes();
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i]->name() != y[i]->name() || x[i]->toVariant() != y[i]->toVariant())
            return false;
    return true;
}

} // namespace

int countDifferences(const Snapshot &snapshot, const Document &reloaded,
                     const std::function<void(const QString &)> &report)
{
    int differences = 0;
    // This walks the reloaded objects alone, so an object lost in the round trip is not noticed
    // here; run() compares the counts beforehand for that reason.
    for (const auto &object : reloaded.objects()) {
        const auto found = snapshot.find(object->id());
        if (found == snapshot.cend()) {
            if (differences < kDetailLimit)
                report(prefixed(QStringLiteral("MISSING id %1").arg(object->id().toString())));
            ++differences;
            continue;
        }
        if (sameAttributeList(*found->second, *object))
            continue;
        const QVariantMap before = found->second->attributesToVariantMap();
        const QVariantMap after = object->attributesToVariantMap();
        if (sameMaps(before, after))
            continue;
        // The test uses the count before the increment: the tenth difference sees 9 and is
        // described, the eleventh sees 10 and is counted without output.
        if (differences++ >= kDetailLimit)
            continue;
        report(prefixed(QStringLiteral("PROP MISMATCH id %1 type %2").arg(object->id().toString(), object->typeName())));
        const QString key = firstDifferingKey(before, after);
        if (!key.isEmpty())
            report(QStringLiteral("    key '%1': %2  ->  %3")
                       .arg(key, before.value(key).toString(), after.value(key).toString()));
    }
    return differences;
}

int run(const QString &input, const std::function<void(Document &)> &afterReload)
{
    using headless::emitLine;
    QString error;
    auto original = std::make_unique<Document>(nullptr);
    if (!loadInto(input, *original, &error)) {
        emitLine(prefixed(QStringLiteral("cannot load %1 (%2)").arg(input, error)));
        return 1;
    }
    // The first load stays as it is until the comparison: it is the snapshot.
    const Snapshot snapshot = takeSnapshot(*original);

    QTemporaryFile temporary(QDir::tempPath() + QLatin1Char('/') + temporaryTemplate());
    temporary.setAutoRemove(true);
    if (!temporary.open()) {
        emitLine(prefixed(QStringLiteral("cannot create temp file")));
        return 1;
    }
    // Declared after the temporary file, so it is destroyed first, and on each return below it
    // removes the file together with its side files.
    TemporaryFileSweep sweep{temporary.fileName()};
    temporary.close();

    {
        // The file is empty, which open() refuses; create() lays the tables.
        DocumentStore store;
        if (!store.create(sweep.path) || !store.save(original.get())) {
            emitLine(prefixed(QStringLiteral("save failed (%1)").arg(store.lastError())));
            return 1;
        }
    }

    auto reloaded = std::make_unique<Document>(nullptr);
    if (!loadInto(sweep.path, *reloaded, &error)) {
        emitLine(prefixed(QStringLiteral("reload failed (%1)").arg(error)));
        return 1;
    }
    // The hook runs before the count test, so a step that adds or removes objects is caught as
    // well as one that changes a value.
    if (afterReload)
        afterReload(*reloaded);

    const qsizetype count = qsizetype(snapshot.size());
    // Equal counts also matter to the walk that follows: with unique identifiers, a lost object
    // then implies an unknown one, which that walk does report.
    if (qsizetype(reloaded->objects().size()) != count) {
        emitLine(prefixed(
            QStringLiteral("MISMATCH object count %1 -> %2").arg(count).arg(qsizetype(reloaded->objects().size()))));
        return 5;
    }
    const int differences = countDifferences(snapshot, *reloaded, emitLine);
    if (differences > 0) {
        emitLine(prefixed(QStringLiteral("FAIL \u2014 %1/%2 objects differ").arg(differences).arg(count)));
        return 5;
    }
    emitLine(prefixed(QStringLiteral("OK \u2014 %1 objects identical across CBOR save/load").arg(count)));
    return 0;
}

} // namespace storeroundtrip

int runHeadlessStoreRoundtrip(const QString &input)
{
    return storeroundtrip::run(input, {});
}

} // namespace VRO
