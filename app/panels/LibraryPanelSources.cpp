// The Library panel's sources: the document, the catalogue, the library
// folders, the folders the user mounts, the workgroup and the user library.
#include "app/panels/LibraryPanel.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "library/CloudCatalogSource.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/VROFolderSource.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

namespace VRO {

namespace {

const QString kMountedKey = QStringLiteral("Library/mountedDirs");
const QString kMountPrefix = QStringLiteral("mount:");

} // namespace

void LibraryPanel::createSources()
{
    documentSource();
    if (CloudCatalogSource::isKeyConfigured(CloudCatalogSource::configuredAccessKey()))
        addLibrarySource(std::make_shared<CloudCatalogSource>());
    addLibrarySource(std::make_shared<VROFolderSource>());
    // An entry is the folder as it was chosen, spaces and all; a blank one
    // names no folder.
    for (const QString &entry : QSettings().value(kMountedKey).toStringList())
        if (!entry.trimmed().isEmpty())
            mountLibraryDir(entry, false);
    const QString folder = QSettings().value(QStringLiteral("Library/workgroupDir")).toString().trimmed();
    if (!folder.isEmpty()) {
        auto source = std::make_shared<VROFolderSource>(folder, QStringLiteral("workgroup"), tr("Workgroup Library"));
        workgroup = source.get();
        addLibrarySource(std::move(source));
    }
}

void LibraryPanel::addLibrarySource(std::shared_ptr<LibrarySource> source)
{
    if (!source)
        return;
    if (auto *catalogue = qobject_cast<CloudCatalogSource *>(source.get()))
        connectCatalogue(catalogue);
    // Sources added before the widgets exist are connected with the rest.
    if (ui.grid)
        connectSource(source.get());
    // A source id names one source: a later one replaces the earlier.
    auto existing = std::find_if(sources.begin(), sources.end(), [&source](const std::shared_ptr<LibrarySource> &s) {
        return s->sourceId() == source->sourceId();
    });
    if (existing != sources.end()) {
        (*existing)->disconnect(this);
        *existing = std::move(source);
    } else {
        sources.push_back(std::move(source));
    }
    if (ui.grid)
        buildDeveloperButton();
    onSourceStructureChanged();
}

void LibraryPanel::removeSource(LibrarySource *source)
{
    auto it = std::find_if(sources.begin(), sources.end(),
                           [source](const std::shared_ptr<LibrarySource> &s) { return s.get() == source; });
    if (it == sources.end())
        return;
    source->disconnect(this);
    // A source may be the sender of what is running now: it goes later.
    std::shared_ptr<LibrarySource> held = std::move(*it);
    sources.erase(it);
    QTimer::singleShot(0, held.get(), [held]() mutable { held.reset(); });
}

QList<LibrarySource *> LibraryPanel::librarySources() const
{
    QList<LibrarySource *> list;
    for (const std::shared_ptr<LibrarySource> &source : sources)
        list << source.get();
    return list;
}

LibrarySource *LibraryPanel::librarySource(const QString &sourceId) const
{
    for (const std::shared_ptr<LibrarySource> &source : sources)
        if (source->sourceId() == sourceId)
            return source.get();
    return nullptr;
}

CloudCatalogSource *LibraryPanel::catalogueSource() const
{
    for (const std::shared_ptr<LibrarySource> &source : sources)
        if (auto *catalogue = qobject_cast<CloudCatalogSource *>(source.get()))
            return catalogue;
    return nullptr;
}

DocumentSource *LibraryPanel::documentSource()
{
    if (!docSource) {
        auto source = std::make_shared<DocumentSource>();
        docSource = source.get();
        docSource->setAssetStore(assets);
        docSource->setCatalog(catalog);
        docSource->setDocument(document());
        addLibrarySource(std::move(source));
    }
    return docSource;
}

void LibraryPanel::setDocument(Document *document)
{
    // Placed or not is a question of one document: another starts unfiltered.
    bool unfiltered = false;
    if (document != this->document())
        for (QToolButton *toggle : {ui.inUse, ui.unused})
            if (toggle && toggle->isChecked()) {
                const QSignalBlocker quiet(toggle);
                toggle->setChecked(false);
                unfiltered = true;
            }
    DocumentPanel::setDocument(document);
    documentSource()->setDocument(document);
    if (unfiltered)
        populateGrid();
}

// The open document's asset store; fixtures are built from the
// archives it holds, so without one no fixture is placed.
void LibraryPanel::setAssetStore(DocumentAssetStore *store)
{
    assets = store;
    documentSource()->setAssetStore(store);
    if (globalSource)
        globalSource->activeAssetStore = store;
    if (CloudCatalogSource *catalogue = catalogueSource())
        catalogue->setActiveAssetStore(store);
}

// The open document's folders, colours and tags of its library items.
void LibraryPanel::setAssetCatalog(DocumentAssetCatalog *catalogue)
{
    catalog = catalogue;
    documentSource()->setCatalog(catalogue);
}

void LibraryPanel::setUserLibrary(UserLibraryStore *store)
{
    library = store;
    userLibrarySource();
    rebuildTree();
}

GlobalLibrarySource *LibraryPanel::userLibrarySource()
{
    if (!globalSource) {
        auto source = std::make_shared<GlobalLibrarySource>();
        globalSource = source.get();
        addLibrarySource(std::move(source));
    }
    // A new store only: setting one drops the cached previews and parses.
    if (globalSource->store() != library)
        globalSource->setStore(library);
    globalSource->activeAssetStore = assets;
    return globalSource;
}

// A folder as a source of its own ("mount:" and the path); nothing for
// an empty path or one mounted already. The tree is left to the caller.
void LibraryPanel::mountLibraryDir(const QString &path, bool connectNow)
{
    const QString id = kMountPrefix + path;
    if (path.isEmpty() || librarySource(id))
        return;
    const QString name = QDir(path).dirName();
    auto source = std::make_shared<VROFolderSource>(path, id, name.isEmpty() ? path : name);
    LibrarySource *added = source.get();
    addLibrarySource(std::move(source));
    // While the panel is built its sources are connected all at once.
    if (connectNow)
        connectSource(added);
}

// Asks for a folder, mounts it and remembers it in the settings.
void LibraryPanel::addLibraryFolderInteractive()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Add Library Folder (.VRO files)"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    mountLibraryDir(folder, true);
    QSettings settings;
    QStringList mounted = settings.value(kMountedKey).toStringList();
    if (!mounted.contains(folder)) {
        mounted << folder;
        settings.setValue(kMountedKey, mounted);
    }
    rebuildTree();
}

// Only "mount:" sources; the mount is forgotten in the settings too.
void LibraryPanel::removeLibraryMount(const QString &sourceId)
{
    LibrarySource *source = librarySource(sourceId);
    if (!source || !sourceId.startsWith(kMountPrefix))
        return;
    removeSource(source);
    const QString path = sourceId.mid(kMountPrefix.size());
    QSettings settings;
    QStringList mounted = settings.value(kMountedKey).toStringList();
    mounted.removeAll(path);
    settings.setValue(kMountedKey, mounted);
    rebuildTree();
}

// Mounts the shared folder as "Workgroup Library", replacing the one
// mounted before; empty unmounts it.
void LibraryPanel::setWorkgroupDir(const QString &folder)
{
    if (workgroup && workgroup->dir() == folder)
        return;
    if (workgroup) {
        removeSource(workgroup);
        workgroup = nullptr;
    }
    if (!folder.isEmpty()) {
        auto source = std::make_shared<VROFolderSource>(folder, QStringLiteral("workgroup"), tr("Workgroup Library"));
        workgroup = source.get();
        addLibrarySource(std::move(source));
    }
    rebuildTree();
}

void LibraryPanel::refreshAssets()
{
    documentSource()->refresh();
    rebuildNow();
}

void LibraryPanel::refreshUserLibrary()
{
    if (!globalSource)
        return;
    globalSource->refresh();
    rebuildNow();
}

// Pills, tree and grid at once, in place of a pending deferred rebuild.
void LibraryPanel::rebuildNow()
{
    // A hidden panel keeps the rebuild its refresh left pending for when it is
    // shown, so imports and edits behind a closed dock cost no listing.
    if (!isVisible())
        return;
    // Shown, callers expect the listing to follow now, not on a later turn.
    rebuildListing();
}

void LibraryPanel::rebuildListing()
{
    // The pills come first, so that the grid the tree fills is filtered by
    // them, and the deferred rebuild is then spared.
    rebuildTypePills();
    rebuildTree();
    pacing.listed();
}

} // namespace VRO
