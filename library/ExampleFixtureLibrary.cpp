#include "library/ExampleFixtureLibrary.h"

#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "storage/Sqlite.h"
#include "storage/UserLibraryStore.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace VRO {

namespace {

// Well above the shipped example; a file past it is not the example.
constexpr qint64 kMaxExampleBytes = qint64(256) << 20;

struct ExampleType
{
    QByteArray archive;
    GdtfImporter::GdtfFixture fixture;
    QString id;
};

// The fixture files embedded in the example, read without changing it: the
// shipped file may be write-protected, and is never written.
bool readExampleTypes(const QString &path, std::vector<ExampleType> &types, QString &error)
{
    const QFileInfo info(path);
    // An install without the example offers nothing.
    if (!info.exists())
        return true;
    if (!info.isFile() || info.size() <= 0 || info.size() > kMaxExampleBytes) {
        error = QStringLiteral("The example drawing %1 is missing or no drawing.").arg(path);
        return false;
    }
    Sqlite db;
    DocumentAssetStore assets;
    if (!db.open(path, Sqlite::OpenMode::ReadOnly) || !assets.load(db)) {
        error = QStringLiteral("The example drawing %1 could not be read: %2")
                    .arg(path, db.isOpen() ? assets.lastError() : db.lastError());
        return false;
    }
    for (const AssetMetadata &meta : assets.allAssets()) {
        if (meta.mimeType != QLatin1String("application/gdtf"))
            continue;
        const std::shared_ptr<ImageAsset> file = assets.asset<ImageAsset>(meta.id);
        if (!file || file->data.isEmpty())
            continue;
        ExampleType type{file->data, GdtfImporter::parse(file->data, nullptr, true), QString()};
        // A damaged file in the example offers nothing rather than a row
        // that places nothing.
        if (!type.fixture.ok)
            continue;
        type.id = GdtfLibraryImporter::libraryId(type.fixture);
        if (std::none_of(types.begin(), types.end(), [&](const ExampleType &t) { return t.id == type.id; }))
            types.push_back(std::move(type));
    }
    return true;
}

} // namespace

int ensureExampleFixtureTypes(UserLibraryStore *store, const QString &examplePath, QString *error)
{
    QString why;
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return -1;
    };
    if (!store || !store->isOpen())
        return fail(QStringLiteral("No user library."));
    std::vector<ExampleType> types;
    if (!readExampleTypes(examplePath, types, why))
        return fail(why);
    if (std::any_of(types.begin(), types.end(), [store](const ExampleType &t) { return store->hasAsset(t.id); }))
        return 0;
    int written = 0;
    for (ExampleType &type : types) {
        const GdtfLibraryImporter::Result kept =
            GdtfLibraryImporter::keepInLibrary(type.archive, std::move(type.fixture), store);
        if (!kept.ok)
            return fail(kept.error);
        ++written;
    }
    return written;
}

} // namespace VRO
