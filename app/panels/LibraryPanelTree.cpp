// The Library panel's folder tree, breadcrumb, history and reveal.
#include "app/panels/LibraryPanel.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "library/LibrarySource.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"
#include "widgets/theme/UiTheme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolButton>

namespace VRO {

namespace {

const QString kFolderIcon = QStringLiteral(":/icons/ui/Folder.svg");

// The place is an index into UiTheme::k_roles, whose entries point at palette members; nothing
// checks it, so it must lie inside that table. The palette is read on each call, so a caller after
// a theme change gets the new colour.
QColor placeColour(int place)
{
    return ThemeManager::instance().palette().*UiTheme::k_roles[std::size_t(place)];
}

// A null node and a role never set both give an empty string. The callers lean on this: an empty
// GroupKind means a row is no header, and an empty SourceId means it belongs to no source.
QString roleText(const QTreeWidgetItem *node, int role)
{
    return node ? node->data(0, role).toString() : QString();
}

} // namespace

void LibraryPanel::rebuildTree()
{
    if (!ui.tree)
        return;
    // The selection is kept as two strings because clear() below deletes the nodes, the current
    // one included.
    QTreeWidgetItem *current = ui.tree->currentItem();
    const QString rememberedSource = roleText(current, TreeRoles::SourceId);
    const QString rememberedFolder = roleText(current, TreeRoles::FolderPath);
    QTreeWidgetItem *select = nullptr;
    {
        // Clearing and refilling would otherwise signal a change of current row while the tree is
        // half built. The blocker lasts to the end of this scope, so what depends on the selection
        // is refreshed by hand at the end.
        const QSignalBlocker blocker(ui.tree);
        hover.forgetNode();
        ui.tree->clear();
        const QColor muted = placeColour(4);

        const QStringList favourites = lists.favourites();
        if (!favourites.isEmpty()) {
            auto *header = new QTreeWidgetItem(ui.tree, QStringList{tr("\u2605 Favorites")});
            // Enabled but not selectable: the header groups rows and is no place to go to.
            header->setFlags(Qt::ItemIsEnabled);
            header->setData(0, TreeRoles::GroupKind, QStringLiteral("favorites"));
            for (const QString &entry : favourites) {
                // An entry is the source id, the character 0x1f, then the folder path. "abc",
                // 0x1f, "Wash/Small" splits into source "abc" and folder "Wash/Small"; nothing
                // after the separator means the source's root. Entries without a separator, or
                // whose source is not found, get no row.
                const qsizetype separator = entry.indexOf(QChar(0x1f));
                if (separator < 0)
                    continue;
                const QString sourceId = entry.left(separator);
                const QString folder = entry.mid(separator + 1);
                LibrarySource *source = sourceById(sourceId);
                if (!source)
                    continue;
                const QString text = folder.isEmpty() ? source->displayName()
                                                      : QStringLiteral("%1 / %2").arg(source->displayName(), folder);
                auto *shortcut = new QTreeWidgetItem(header, QStringList{text});
                // A shortcut carries the same source and folder as the real node, so
                // currentSource() and currentFolder() work on it unchanged. Only the Favourite
                // mark tells the two apart.
                shortcut->setData(0, TreeRoles::SourceId, sourceId);
                shortcut->setData(0, TreeRoles::FolderPath, folder);
                shortcut->setData(0, TreeRoles::Favourite, true);
            }
            header->setExpanded(true);
        }

        for (LibrarySource *source : librarySources()) {
            auto *node = new QTreeWidgetItem(ui.tree, QStringList{source->displayName()});
            const QString id = source->sourceId();
            node->setData(0, TreeRoles::SourceId, id);
            node->setData(0, TreeRoles::FolderPath, QString());
            QFont bold = node->font(0);
            bold.setWeight(QFont::Bold);
            node->setFont(0, bold);
            if (id == QLatin1String("vro-library"))
                node->setIcon(0, QIcon(QStringLiteral(":/brand/VRO-icon-small.svg")));
            else if (!source->mountIcon().isNull())
                node->setIcon(0, source->mountIcon());
            else
                node->setIcon(0, themedIcon(kFolderIcon, muted, 14));
            // Maps each path built so far to its node, starting with the empty path for the
            // source's own row. It also serves to find the remembered folder below, where an empty
            // path gives that row.
            QHash<QString, QTreeWidgetItem *> byPath{{QString(), node}};
            for (const QString &path : source->folders()) {
                QTreeWidgetItem *parent = node;
                QString accumulated;
                for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                    // Missing parents are made on the way: "Wash/Small" first gives "Wash", then
                    // "Wash/Small" beneath it. A later "Wash/Large" finds "Wash" in the map and
                    // adds only the last part, so the order of folders() does not matter for
                    // nesting.
                    accumulated = accumulated.isEmpty() ? segment : accumulated + QLatin1Char('/') + segment;
                    // A reference into the map, so assigning the new node also records it. It is a
                    // null pointer when the path is new.
                    QTreeWidgetItem *&child = byPath[accumulated];
                    if (!child) {
                        child = new QTreeWidgetItem(parent, QStringList{segment});
                        child->setData(0, TreeRoles::SourceId, id);
                        child->setData(0, TreeRoles::FolderPath, accumulated);
                        const QColor colour = source->folderColour(accumulated);
                        child->setIcon(0, themedIcon(kFolderIcon, colour.isValid() ? colour : muted, 14));
                    }
                    parent = child;
                }
            }
            node->setExpanded(true);
            // A remembered favourite comes back as the real folder, since only source nodes are in
            // the map. A folder that no longer exists gives null and leaves the choice to the
            // fallback further down.
            if (!select && id == rememberedSource)
                select = byPath.value(rememberedFolder);
        }

        auto *collections = new QTreeWidgetItem(ui.tree, QStringList{tr("Collections")});
        collections->setFlags(Qt::ItemIsEnabled);
        collections->setData(0, TreeRoles::GroupKind, QStringLiteral("collections"));
        QSettings settings;
        settings.beginGroup(QStringLiteral("Library/Collections"));
        QStringList names = settings.childKeys();
        names.sort(Qt::CaseInsensitive);
        for (const QString &name : names) {
            auto *node = new QTreeWidgetItem(
                collections, QStringList{QStringLiteral("%1 (%2)").arg(name).arg(settings.value(name).toStringList().size())});
            node->setData(0, TreeRoles::Collection, name);
        }
        collections->setExpanded(true);
        paintSourceRows();

        // Nothing to restore: take the first top-level row that is not a header, which is the
        // first source's row.
        if (!select)
            for (int i = 0; i < ui.tree->topLevelItemCount(); ++i)
                if (roleText(ui.tree->topLevelItem(i), TreeRoles::GroupKind).isEmpty()) {
                    select = ui.tree->topLevelItem(i);
                    break;
                }
        if (select) {
            ui.tree->setCurrentItem(select);
            ui.tree->scrollToItem(select);
        }
        // These come after the current row is set, as the breadcrumb is built from it. The tree's
        // signals are still blocked here, so the calls are made directly.
        populateGrid();
        rebuildBreadcrumb();
    }
}

// A header, a collection or no selection names no source; the first source then stands in, and
// null comes back only when there are none.
LibrarySource *LibraryPanel::currentSource() const
{
    QTreeWidgetItem *node = ui.tree ? ui.tree->currentItem() : nullptr;
    if (LibrarySource *source = node ? sourceById(roleText(node, TreeRoles::SourceId)) : nullptr)
        return source;
    return sources.empty() ? nullptr : sources.front().get();
}

// Empty for a source's root, but also for a header, a collection or no selection, so an empty
// result alone does not prove that a root is selected.
QString LibraryPanel::currentFolder() const
{
    return roleText(ui.tree ? ui.tree->currentItem() : nullptr, TreeRoles::FolderPath);
}

// Favourites sit above the sources and hold the same source and folder, so without the Favourite
// test the search would stop at the shortcut instead of the real node.
QTreeWidgetItem *LibraryPanel::findTreeFolder(const QString &sourceId, const QString &folder) const
{
    if (!ui.tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(ui.tree); *it; ++it) {
        QTreeWidgetItem *node = *it;
        if (roleText(node, TreeRoles::SourceId) == sourceId && roleText(node, TreeRoles::FolderPath) == folder &&
            !node->data(0, TreeRoles::Favourite).toBool() && node->data(0, TreeRoles::GroupKind).toString().isEmpty())
            return node;
    }
    return nullptr;
}

// A folder the tree does not hold leaves the selection as it was. Otherwise the parents are opened
// first, so the row is visible when it is scrolled to.
void LibraryPanel::navigateToFolder(const QString &sourceId, const QString &folder)
{
    QTreeWidgetItem *node = findTreeFolder(sourceId, folder);
    if (!node)
        return;
    for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
    node->setExpanded(true);
    ui.tree->setCurrentItem(node);
    ui.tree->scrollToItem(node);
}

void LibraryPanel::rebuildBreadcrumb()
{
    if (!ui.breadcrumbLayout)
        return;
    // takeAt() hands the layout item over, so it is deleted here; that does not delete the widget
    // it holds, which is dealt with separately.
    while (QLayoutItem *item = ui.breadcrumbLayout->takeAt(0)) {
        // Hidden at once: until it is deleted it would still be drawn
        // under the new path.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Deferred because a crumb's click leads to navigateToFolder(), and the button may
            // still be emitting that click when the path is rebuilt.
            widget->deleteLater();
        }
        delete item;
    }
    QTreeWidgetItem *node = ui.tree ? ui.tree->currentItem() : nullptr;
    LibrarySource *source = node ? sourceById(roleText(node, TreeRoles::SourceId)) : nullptr;
    if (!source)
        return;
    const QString sourceId = source->sourceId();
    auto addButton = [this, &sourceId](const QString &text, const QString &path) {
        auto *button = new QToolButton(ui.breadcrumb);
        button->setText(text);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        // The source id and path are captured by value, since the click comes long after this
        // function's locals are gone.
        connect(button, &QToolButton::clicked, this, [this, sourceId, path] { navigateToFolder(sourceId, path); });
        ui.breadcrumbLayout->addWidget(button);
    };
    addButton(source->displayName(), QString());
    // The path grows with each crumb: for "Wash/Small" the source's name leads to the empty path,
    // "Wash" to "Wash" and "Small" to "Wash/Small".
    QString path;
    for (const QString &segment : roleText(node, TreeRoles::FolderPath).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = path.isEmpty() ? segment : path + QLatin1Char('/') + segment;
        auto *separator = new QLabel(QStringLiteral("\u203a"), ui.breadcrumb);
        separator->setObjectName(QStringLiteral("vro-small-label"));
        ui.breadcrumbLayout->addWidget(separator);
        addButton(segment, path);
    }
    ui.breadcrumbLayout->addStretch(1);
}

// The back and forward buttons are touched only when the history accepts the place; a refused one
// leaves them as they are.
void LibraryPanel::recordNavigation()
{
    QTreeWidgetItem *node = ui.tree ? ui.tree->currentItem() : nullptr;
    if (!node || !nav.record({roleText(node, TreeRoles::SourceId), roleText(node, TreeRoles::FolderPath)}))
        return;
    ui.back->setEnabled(nav.canGoBack());
    ui.forward->setEnabled(nav.canGoForward());
}

void LibraryPanel::navigateHistory(int step)
{
    // The history picks the place and hands it to the callback, which selects it in the tree. When
    // step() returns false the buttons keep their state.
    if (!nav.step(step, [this](const NavLoc &place) { navigateToFolder(place.sourceId, place.folder); }))
        return;
    ui.back->setEnabled(nav.canGoBack());
    ui.forward->setEnabled(nav.canGoForward());
}

QStringList LibraryPanel::immediateSubfolders(const LibrarySource *source, const QString &folder)
{
    if (!source)
        return {};
    // The slash belongs to the prefix so that "Wash" does not match "Washers/Old". With prefix
    // "Wash/", "Wash/Small" leaves "Small" and is kept, while "Wash/Small/Old" leaves "Small/Old"
    // and is dropped as deeper. Full paths are returned, not the last names.
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    QStringList below;
    for (const QString &path : source->folders()) {
        if (!path.startsWith(prefix))
            continue;
        const QStringView rest = QStringView(path).mid(prefix.size());
        if (!rest.isEmpty() && !rest.contains(QLatin1Char('/')))
            below << path;
    }
    below.sort(Qt::CaseInsensitive);
    return below;
}

// Opens the item's folder and selects its tile; false when no tile
// shows it (a search or a pill may hide it).
bool LibraryPanel::revealItem(const QString &sourceId, const QString &itemId)
{
    LibrarySource *source = sourceById(sourceId);
    if (!source)
        return false;
    // A reveal must see what the sources now hold, pills included, even
    // behind a hidden dock.
    if (pacing.pending())
        rebuildListing();
    QString folder;
    bool found = false;
    for (const LibraryItem &item : allItemsOf(source))
        if (item.id == itemId) {
            folder = item.folder;
            found = true;
            break;
        }
    if (!found)
        return false;
    // Moves to the folder first, because the search below looks only at the tiles the grid then
    // holds.
    navigateToFolder(sourceId, folder);
    for (int i = 0; i < ui.grid->count(); ++i) {
        QListWidgetItem *tile = ui.grid->item(i);
        // Folder tiles are passed over, so only an asset tile can match the id.
        if (tile->data(LibraryRoles::IsFolderRole).toBool() || tile->data(LibraryRoles::ItemIdRole).toString() != itemId)
            continue;
        ui.grid->clearSelection();
        tile->setSelected(true);
        ui.grid->setCurrentItem(tile);
        ui.grid->scrollToItem(tile);
        return true;
    }
    return false;
}

// The band is the theme's surface and the bold name its foreground: a
// theme change repaints both, or the rows keep the band of the theme they
// were built in.
// The source rows' band and text in the current theme.
void LibraryPanel::paintSourceRows()
{
    const QBrush band(placeColour(10));
    const QBrush text(placeColour(3));
    // Source rows are all top-level, so there is no need to go deeper; the headers beside them
    // keep the default look.
    for (int i = 0; i < ui.tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = ui.tree->topLevelItem(i);
        if (!roleText(row, TreeRoles::GroupKind).isEmpty() || roleText(row, TreeRoles::SourceId).isEmpty())
            continue;
        row->setBackground(0, band);
        row->setForeground(0, text);
    }
}

// The folder icons in the current theme's muted colour, or a folder's own.
void LibraryPanel::paintTreeIcons()
{
    const QColor muted = placeColour(4);
    // One picture per colour: the tree may hold many folders.
    QHash<QRgb, QIcon> drawn;
    const auto iconIn = [&drawn](const QColor &colour) {
        // A colour not met before gives a null icon, which is drawn once and kept through the
        // reference. The key includes alpha.
        QIcon &icon = drawn[colour.rgba()];
        if (icon.isNull())
            icon = themedIcon(kFolderIcon, colour, 14);
        return icon;
    };
    for (QTreeWidgetItemIterator it(ui.tree); *it; ++it) {
        QTreeWidgetItem *node = *it;
        // Headers and favourites were built without an icon and stay so; collections drop out
        // below, as they have no source id.
        if (node->data(0, TreeRoles::Favourite).toBool() || !roleText(node, TreeRoles::GroupKind).isEmpty())
            continue;
        const QString id = roleText(node, TreeRoles::SourceId);
        const LibrarySource *source = id.isEmpty() ? nullptr : sourceById(id);
        if (!source)
            continue;
        const QString path = roleText(node, TreeRoles::FolderPath);
        if (path.isEmpty()) {
            // Only a root showing the plain folder glyph is redrawn; the brand icon and a source's
            // mount icon do not depend on the theme's muted colour.
            if (id != QLatin1String("vro-library") && source->mountIcon().isNull())
                node->setIcon(0, iconIn(muted));
            continue;
        }
        const QColor colour = source->folderColour(path);
        node->setIcon(0, iconIn(colour.isValid() ? colour : muted));
    }
}

} // namespace VRO
