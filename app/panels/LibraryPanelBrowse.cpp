// Browsing the library panel's sources: the document's assets, the user
// library, the folders of library files and the catalogue under one search
// field and one column of type pills.
#include "app/panels/WindowPanels.h"

#include "library/CloudCatalogSource.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibraryQuery.h"
#include "library/LibraryTypeFilter.h"
#include "library/VROFolderSource.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "widgets/theme/ThemeManager.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QVBoxLayout>

namespace VRO {

namespace {

// The two roles name a row's item. They start at Qt::UserRole, the first value Qt leaves to
// applications, so they cannot collide with the text or tooltip roles. revealItem() compares both,
// so equal item ids in two sources stay apart.
constexpr int kSourceRole = Qt::UserRole;
constexpr int kItemRole = Qt::UserRole + 1;
// The workgroup source keeps this id whatever folder it shows, whereas a mounted folder has its
// path in its id.
const QString kWorkgroupId = QStringLiteral("workgroup");

} // namespace

// Builds the widgets and sources on first use. `list` doubles as the mark that this was done and
// is set before any source is added, so methods called from here that call back into this one
// return at once.
void LibraryPanel::ensureBrowser()
{
    if (list)
        return;
    search = new QLineEdit(bodyWidget());
    search->setPlaceholderText(tr("Search the library\u2026"));
    search->setClearButtonEnabled(true);
    connect(search, &QLineEdit::textChanged, this, [this] { applySearch(); });
    list = new QListWidget(bodyWidget());
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only rows of the document react. The asset is looked up by id at the click, so one that has
    // gone since the listing gives null and no signal.
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *row) {
        if (row->data(kSourceRole).toString() != QLatin1String("document"))
            return;
        if (Asset *asset = documentSource()->assetById(row->data(kItemRole).toString()))
            emit actorDoubleClicked(asset);
    });
    types = new LibraryTypeFilter(bodyWidget());
    types->settingsKey = QStringLiteral("Library/typePillsHidden");
    connect(types, &LibraryTypeFilter::changed, this, [this] { applySearch(); });
    // The theme manager is a singleton that can outlive this widget. With the filter as receiver,
    // Qt drops the connection when the filter is destroyed.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, types, &LibraryTypeFilter::applyTheme);
    bodyLayout->addWidget(search);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(types);
    row->addWidget(list, 1);
    bodyLayout->addLayout(row, 1);
    // Another document may have been bound while the panel was hidden.
    connect(this, &ads::CDockWidget::visibilityChanged, this, [this](bool visible) {
        // rebuildList() goes through documentSource(), which picks up the current document.
        if (visible)
            rebuildList();
    });

    // The panel's own order: the document, the default folder of library
    // files, the folders the user mounted, the catalogue when a key was
    // given, then the workgroup folder the user chose last session.
    documentSource();
    addLibrarySource(std::make_shared<VROFolderSource>());
    for (const QString &entry : QSettings().value(QStringLiteral("Library/mountedDirs")).toStringList()) {
        const QString mounted = entry.trimmed();
        const QString id = QStringLiteral("mount:") + mounted;
        // Blank entries and repeated paths are skipped. With " /srv/lib " the trimmed path gives
        // the id "mount:/srv/lib", and a second entry with that id finds the first source and is
        // passed over.
        if (mounted.isEmpty() || librarySource(id))
            continue;
        // fileName() is the part after the last slash: "/srv/lib" is shown as "lib". For
        // "/srv/lib/" it is empty, so the whole path becomes the name.
        const QString name = QFileInfo(mounted).fileName();
        addLibrarySource(std::make_shared<VROFolderSource>(mounted, id, name.isEmpty() ? mounted : name));
    }
    if (CloudCatalogSource::isKeyConfigured(CloudCatalogSource::configuredAccessKey()))
        addLibrarySource(std::make_shared<CloudCatalogSource>());
    const QString folder = QSettings().value(QStringLiteral("Library/workgroupDir")).toString().trimmed();
    if (!folder.isEmpty())
        setWorkgroupDir(folder);
}

// Like the two accessors below, it builds the browser when needed, so the result is not null even
// before the panel was first shown.
QLineEdit *LibraryPanel::searchField()
{
    ensureBrowser();
    return search;
}

QListWidget *LibraryPanel::itemList()
{
    ensureBrowser();
    return list;
}

LibraryTypeFilter *LibraryPanel::typeFilter()
{
    ensureBrowser();
    return types;
}

// Creates the source once but hands it the current document on every call, so calling this is also
// how the source is brought up to date. Some callers ignore the result for that reason.
DocumentSource *LibraryPanel::documentSource()
{
    if (!docSource) {
        auto source = std::make_shared<DocumentSource>();
        // Taken before the move below, which leaves `source` empty.
        docSource = source.get();
        docSource->setAssetStore(assets);
        docSource->setCatalog(catalog);
        addLibrarySource(std::move(source));
    }
    docSource->setDocument(document());
    return docSource;
}

// The store is also remembered for later: if the source does not exist yet, documentSource()
// passes it on when it creates one. setAssetCatalog() works the same way.
void LibraryPanel::setAssetStore(DocumentAssetStore *store)
{
    assets = store;
    if (docSource)
        docSource->setAssetStore(store);
}

void LibraryPanel::setAssetCatalog(DocumentAssetCatalog *catalogue)
{
    catalog = catalogue;
    if (docSource)
        docSource->setCatalog(catalogue);
}

// rebuildList() calls this only when a store is set, so a plain rebuild adds no user library
// without one. refreshUserLibrary() creates the source either way.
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
    return globalSource;
}

// An empty folder removes the workgroup source, and another folder replaces it. The same folder
// again returns early and keeps the existing source.
void LibraryPanel::setWorkgroupDir(const QString &folder)
{
    ensureBrowser();
    if (workgroup && workgroup->dir() == folder)
        return;
    if (workgroup) {
        // Drops the panel's share, after which `workgroup` may dangle, so it is cleared on the
        // next line. Rows still listed hold only ids and stay harmless until the rebuild below.
        std::erase_if(sources, [this](const std::shared_ptr<LibrarySource> &s) { return s.get() == workgroup; });
        workgroup = nullptr;
    }
    if (!folder.isEmpty()) {
        auto source = std::make_shared<VROFolderSource>(folder, kWorkgroupId, tr("Workgroup Library"));
        workgroup = source.get();
        addLibrarySource(std::move(source));
    }
    rebuildList();
}

void LibraryPanel::refreshAssets()
{
    ensureBrowser();
    // Refreshed first, because rebuildList() reads whatever the source holds at that moment.
    documentSource()->refresh();
    rebuildList();
}

void LibraryPanel::refreshUserLibrary()
{
    ensureBrowser();
    userLibrarySource()->refresh();
    rebuildList();
}

void LibraryPanel::focusSearch()
{
    ensureBrowser();
    search->setFocus(Qt::ShortcutFocusReason);
    // Selects the old text so that typing replaces it.
    search->selectAll();
}

// Lists everything again first, so an item added a moment ago can be found. Returns false when no
// row carries both ids.
bool LibraryPanel::revealItem(const QString &sourceId, const QString &itemId)
{
    ensureBrowser();
    rebuildList();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *row = list->item(i);
        if (row->data(kSourceRole).toString() != sourceId || row->data(kItemRole).toString() != itemId)
            continue;
        // A search that hides the item would hide the answer too.
        if (row->isHidden()) {
            search->clear();
            applySearch();
        }
        list->setCurrentItem(row);
        list->scrollToItem(row);
        return true;
    }
    return false;
}

// Fills the rows and `listed` in step: row i shows listed[i], and applySearch() depends on that.
// Clearing deletes the old rows, so no row pointer survives this call.
void LibraryPanel::rebuildList()
{
    ensureBrowser();
    documentSource();
    if (library)
        userLibrarySource();
    list->clear();
    listed.clear();
    // The pills: the two kinds every library has, then what the sources report.
    QStringList present{QStringLiteral("2d-object"), QStringLiteral("texture")};
    for (LibrarySource *source : librarySources()) {
        // Each type is added once, in the order it is first met. A source that reports "texture"
        // and one new type adds only the new one, as the third pill.
        for (const QString &type : source->contentTypes())
            if (!present.contains(type))
                present << type;
        for (const LibraryItem &item : source->allItems()) {
            // Passing the list as parent appends the row and gives the list ownership of it.
            auto *row = new QListWidgetItem(item.name, list);
            row->setToolTip(source->displayName());
            row->setData(kSourceRole, source->sourceId());
            row->setData(kItemRole, item.id);
            listed << item;
        }
    }
    types->rebuild(present);
    // Comes last, since new rows start visible and the filter needs the rebuilt pills.
    applySearch();
}

// Hides rows instead of removing them, which keeps row numbers equal to positions in `listed`. The
// loop stops at the shorter of the two.
void LibraryPanel::applySearch()
{
    if (!list)
        return;
    const LibraryQuery query = LibraryQuery::parse(search ? search->text().trimmed() : QString());
    const LibraryContentRegistry &registry = LibraryContentRegistry::instance();
    for (int i = 0; i < list->count() && i < listed.size(); ++i) {
        const LibraryItem &item = listed.at(i);
        // Null for a type the registry does not know. The query is then matched with an empty
        // label.
        const ContentTypeDescriptor *type = registry.descriptor(item.contentType);
        list->item(i)->setHidden(!types->passes(item) || !query.matches(item, type ? type->label : QString()));
    }
}

} // namespace VRO
