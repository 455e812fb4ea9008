// The Library dock as a whole: its widgets, settings, theme, view modes and
// the one deferred rebuild that shows any number of source changes.
#include "app/panels/LibraryPanel.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "library/CloudCatalogSource.h"
#include "scene/data/document/Document.h"
#include "library/DocumentSource.h"
#include "scene/data/organisation/Asset.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibraryItemDelegate.h"
#include "library/LibrarySource.h"
#include "library/LibraryTypeFilter.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/SceneGroup.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"

#include <QComboBox>
#include <QCompleter>
#include <QDrag>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace VRO {

namespace {

const QString kViewModeKey = QStringLiteral("Library/viewMode");
const QString kThumbKey = QStringLiteral("Library/thumbPx");
constexpr int kDefaultThumb = 76;

QToolButton *toolButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// The search field asks for its whole width, so that the breadcrumb beside
// it, which takes what is left over, does not squeeze it to a few letters
// of the hint at the dock's usual width; short of room both shrink.
class SearchField : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    QSize sizeHint() const override
    {
        const QSize own = QLineEdit::sizeHint();
        return {std::max(own.width(), maximumWidth()), own.height()};
    }
};

QColor paletteColour(int place)
{
    return ThemeManager::instance().palette().*UiTheme::k_roles[std::size_t(place)];
}

QSize tileCell(int thumb)
{
    return {thumb + 28, thumb + 46};
}

} // namespace

LibraryPanel::LibraryPanel(QWidget *parent)
    : DocumentPanel(tr("Library"), parent)
{
    setObjectName(QStringLiteral("dock-library"));
    LibraryContentRegistry::instance().ensureBuiltins();
    createSources();
    buildWidgets();

    QSettings settings;
    const int storedThumb = settings.value(kThumbKey, kDefaultThumb).toInt();
    if (storedThumb == thumbSize->value())
        delegate->setThumbPx(storedThumb);
    else
        thumbSize->setValue(storedThumb);
    const int storedMode = settings.value(kViewModeKey, 0).toInt();
    if (storedMode != viewMode->currentIndex())
        viewMode->setCurrentIndex(storedMode == 1 ? 1 : 0);

    applyTheme();
    rebuildTree();
    rebuildBreadcrumb();
}

LibraryPanel::~LibraryPanel()
{
    // The sources' signals must not reach a half-destroyed panel.
    for (const std::shared_ptr<LibrarySource> &source : sources)
        source->disconnect(this);
}

QString LibraryPanel::helpDescription() const
{
    return tr("Browse and place library assets. The folder tree on the left organizes your assets and textures; the "
              "grid shows each with a colour-coded type bar (2D / 3D / 2D3D Object, or a specific object type). "
              "Double-click an asset to place it on the canvas, or drag a texture onto a shape to fill it. Use the "
              "Filters column to show/hide asset types. Right-click an asset to move it to a folder, set its object "
              "type, or tag it.");
}

void LibraryPanel::buildWidgets()
{
    QWidget *host = bodyWidget();
    auto *top = new QHBoxLayout;
    topRow = top;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    back = toolButton(QStringLiteral("\u2039"), tr("Back (mouse back button)"), host);
    back->setEnabled(false);
    connect(back, &QToolButton::clicked, this, [this] { navigateHistory(-1); });
    forward = toolButton(QStringLiteral("\u203a"), tr("Forward (mouse forward button)"), host);
    forward->setEnabled(false);
    connect(forward, &QToolButton::clicked, this, [this] { navigateHistory(1); });
    breadcrumb = new QWidget(host);
    breadcrumbLayout = new QHBoxLayout(breadcrumb);
    breadcrumbLayout->setContentsMargins(0, 0, 0, 0);
    breadcrumbLayout->setSpacing(0);
    search = new SearchField(host);
    search->setPlaceholderText(tr("Search\u2026  (type: tag: folder: -not \"phrase\")"));
    search->setClearButtonEnabled(true);
    search->setMaximumWidth(280);
    scope = new QComboBox(host);
    scope->addItem(tr("This Folder"), 0);
    scope->addItem(tr("This Source"), 1);
    scope->addItem(tr("All Sources"), 2);
    scope->setCurrentIndex(1);
    scope->setToolTip(tr("Where a search looks"));
    sort = new QComboBox(host);
    sort->addItem(tr("Name (A\u2013Z)"), 0);
    sort->addItem(tr("Last Modified"), 1);
    sort->addItem(tr("Quantity in Document"), 2);
    sort->setToolTip(tr("Sort assets"));
    top->addWidget(back);
    top->addWidget(forward);
    top->addWidget(breadcrumb, 1);
    top->addWidget(search);
    top->addWidget(scope);
    top->addWidget(sort);
    savedSearches = toolButton(QStringLiteral("\u2605"), tr("Saved searches"), host);
    savedSearches->setPopupMode(QToolButton::InstantPopup);
    savedSearches->setMenu(new QMenu(savedSearches));
    top->addWidget(savedSearches);
    bodyLayout->addLayout(top);

    progress = new QProgressBar(breadcrumb);
    progress->setTextVisible(false);
    progress->setStyleSheet(QStringLiteral("QProgressBar{border:none;background:transparent;margin:0;padding:0;}"
                                           "QProgressBar::chunk{background:rgba(63,185,80,120);}"));
    progress->hide();
    progress->lower();

    auto *filters = new QHBoxLayout;
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(4);
    inUse = toolButton(tr("In Use"), tr("Only assets placed in the document"), host);
    inUse->setCheckable(true);
    unused = toolButton(tr("Unused"), tr("Only assets with no placed instances"), host);
    unused->setCheckable(true);
    count = new QLabel(host);
    count->setObjectName(QStringLiteral("vro-small-label"));
    viewMode = new QComboBox(host);
    viewMode->addItem(tr("Tiles"));
    viewMode->addItem(tr("List"));
    viewMode->setToolTip(tr("View mode"));
    thumbSize = new QSlider(Qt::Horizontal, host);
    thumbSize->setRange(48, 160);
    thumbSize->setValue(kDefaultThumb);
    thumbSize->setFixedWidth(90);
    thumbSize->setToolTip(tr("Thumbnail size"));
    filters->addWidget(inUse);
    filters->addWidget(unused);
    filters->addStretch();
    filters->addWidget(count);
    filters->addWidget(viewMode);
    filters->addWidget(thumbSize);
    bodyLayout->addLayout(filters);

    splitter = new QSplitter(Qt::Horizontal, host);
    splitter->setHandleWidth(1);
    tree = new LibraryTreeWidget(splitter);
    tree->setAcceptDrops(true);
    tree->setDropIndicatorShown(false);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    types = new LibraryTypeFilter(splitter);
    types->settingsKey = QStringLiteral("Library/typePillsHidden");
    rebuildTypePills();
    grid = new LibraryGridWidget(splitter);
    grid->setDragDropMode(QAbstractItemView::DropOnly);
    grid->setAcceptDrops(true);
    grid->setDropIndicatorShown(false);
    grid->setViewMode(QListView::IconMode);
    grid->setGridSize(tileCell(kDefaultThumb));
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setUniformItemSizes(true);
    grid->setWordWrap(true);
    grid->setMouseTracking(true);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 0);
    splitter->setStretchFactor(2, 5);
    splitter->setCollapsible(1, false);
    bodyLayout->addWidget(splitter, 1);

    grid->dragStarting = [this](const QString &sourceId, const QStringList &ids) {
        for (const QString &id : ids)
            prefetchItem(sourceId, id);
    };
    grid->fixtureResourceFor = [this](const QString &sourceId, const QString &itemId) {
        return ensureDraggedFixtureResource(sourceId, itemId);
    };
    grid->documentSymbolFor = [this](const QString &itemId) {
        const Asset *placed = docSource ? docSource->placedAssetOf(itemId) : nullptr;
        return placed ? placed->id().toString() : QString();
    };
    grid->previewBytesFor = [this](const QString &sourceId, const QString &itemId) {
        return draggedItemPreview(sourceId, itemId);
    };
    grid->showCard = [this](QDrag *drag, const QString &sourceId, const QString &itemId, const QPixmap &image) {
        CloudCatalogSource *catalogue = catalogueSource();
        if (!catalogue || sourceId != catalogue->sourceId())
            return;
        hover.followCatalogueDrag(drag, sourceId, itemId);
        showDragCard(image);
    };
    grid->hoverStarted = [this](const QString &sourceId) { beginAssetDragHover(sourceId); };
    grid->dragFinished = [this](const QString &sourceId, const QStringList &ids) {
        hideDragCard();
        hover.forgetCatalogueDrag();
        finishAssetDrag(sourceId, ids);
    };

    hover.attach(tree, grid);
    hover.nodeUnmarked = [this] { paintSourceRows(); };
    connect(hover.ticker(), &QTimer::timeout, this, &LibraryPanel::updateDragHover);
    thumbTimer = new QTimer(this);
    thumbTimer->setSingleShot(true);
    thumbTimer->setInterval(0);
    connect(thumbTimer, &QTimer::timeout, this, &LibraryPanel::resolveNextThumbnailBatch);

    delegate = new LibraryItemDelegate(grid);
    delegate->setThumbPx(kDefaultThumb);
    grid->setItemDelegate(delegate);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &LibraryPanel::scheduleThumbnailResolve);

    connect(inUse, &QToolButton::toggled, this, &LibraryPanel::populateGrid);
    connect(unused, &QToolButton::toggled, this, &LibraryPanel::populateGrid);
    connect(types, &LibraryTypeFilter::changed, this, &LibraryPanel::populateGrid);
    connect(search, &QLineEdit::textChanged, this, &LibraryPanel::populateGrid);
    connect(scope, &QComboBox::currentIndexChanged, this, &LibraryPanel::populateGrid);
    connect(sort, &QComboBox::currentIndexChanged, this, [this](int index) {
        sortMode = sort->itemData(index).toInt();
        populateGrid();
    });
    connect(viewMode, &QComboBox::currentIndexChanged, this, &LibraryPanel::applyViewMode);
    connect(thumbSize, &QSlider::valueChanged, this, &LibraryPanel::applyThumbSize);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        recordNavigation();
        rebuildBreadcrumb();
        populateGrid();
    });
    connect(grid, &QListWidget::itemSelectionChanged, this, [this] {
        updateCountLabel();
        // An open preview follows the current tile.
        if (popup) {
            closePreviewPopup();
            togglePreviewPopup();
        }
    });
    connect(grid, &QListWidget::itemActivated, this, &LibraryPanel::activateItem);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &LibraryPanel::applyTheme);
    connect(this, &ads::CDockWidget::topLevelChanged, this, &LibraryPanel::onTopLevelChanged);
    connect(this, &ads::CDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            scheduleRebuildIfVisible();
    });
    for (const std::shared_ptr<LibrarySource> &source : sources)
        connectSource(source.get());
    buildDeveloperButton();

    lists.changed = [this] { rebuildTree(); };
    // Not from inside the menu's own handler: clearing the menu deletes the
    // action that is running.
    lists.searchesChanged = [this] { QTimer::singleShot(0, this, &LibraryPanel::rebuildSavedFilterMenu); };
    if (!lists.recentSearches().isEmpty())
        search->setCompleter(new QCompleter(lists.recentSearches(), search));
    connect(search, &QLineEdit::returnPressed, this, &LibraryPanel::pushRecentSearch);
    connect(tree, &QWidget::customContextMenuRequested, this, &LibraryPanel::showTreeContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &LibraryPanel::showGridContextMenu);
    connect(grid, &QListWidget::itemClicked, this, [this](QListWidgetItem *tile) {
        if (tile && tile->data(LibraryRoles::RequestTileRole).toBool())
            openAssetRequest(tile);
    });
    prompts = standardLibraryPrompts(this);
    rebuildSavedFilterMenu();
}

void LibraryPanel::connectSource(LibrarySource *source)
{
    // Tag and colour edits arrive as itemChanged alone: a tile that missed
    // them would hand its stale tags to the next edit.
    connect(source, &LibrarySource::structureChanged, this, &LibraryPanel::onSourceStructureChanged,
            Qt::UniqueConnection);
    connect(source, &LibrarySource::itemChanged, this, &LibraryPanel::onSourceStructureChanged, Qt::UniqueConnection);
}

void LibraryPanel::onSourceStructureChanged()
{
    ++generation;
    rebuildPending = true;
    scheduleRebuildIfVisible();
}

void LibraryPanel::scheduleRebuildIfVisible()
{
    if (!rebuildPending || rebuildScheduled || !isVisible())
        return;
    rebuildScheduled = true;
    turns::post(this, [this] { runDeferredRebuild(); });
}

void LibraryPanel::runDeferredRebuild()
{
    rebuildScheduled = false;
    if (!rebuildPending || !isVisible())
        return;
    // A source with a large drawing to read reads it a slice a turn first;
    // one that keeps changing under it is read at once in the end.
    if (preparingTurns < kMostPreparingTurns)
        for (const std::shared_ptr<LibrarySource> &source : sources)
            if (!source->prepare(turns::sliceBudgetNs())) {
                ++preparingTurns;
                rebuildScheduled = true;
                turns::postNext(this, [this] { runDeferredRebuild(); });
                return;
            }
    preparingTurns = 0;
    lifecycle::Span span(QStringLiteral("post-open:library-panel"));
    bool timed = false;
    const bool perf = qEnvironmentVariableIntValue("VRO_PERF_APPLYDOC", &timed) != 0 && timed;
    QElapsedTimer clock;
    if (perf)
        clock.start();
    // The tree fills the grid itself: a second population would list the
    // sources again for the same tiles.
    rebuildListing();
    ++rebuildsRun;
    if (perf)
        std::printf("  deferred LibraryPanel rebuild %lld ms\n", static_cast<long long>(clock.elapsed()));
}

void LibraryPanel::applyViewMode(int mode)
{
    if (!delegate)
        return;
    if (mode == 1) {
        delegate->setViewMode(1);
        grid->setViewMode(QListView::ListMode);
        grid->setGridSize(QSize());
        grid->setWrapping(false);
        grid->setSpacing(0);
    } else {
        delegate->setViewMode(0);
        grid->setViewMode(QListView::IconMode);
        grid->setWrapping(true);
        grid->setGridSize(tileCell(delegate->thumbPx()));
    }
    thumbSize->setEnabled(mode == 0);
    QSettings().setValue(kViewModeKey, mode);
    populateGrid();
}

void LibraryPanel::applyThumbSize(int px)
{
    if (!delegate)
        return;
    delegate->setThumbPx(px);
    if (delegate->viewMode() == 0)
        grid->setGridSize(tileCell(delegate->thumbPx()));
    QSettings().setValue(kThumbKey, px);
    populateGrid();
}

void LibraryPanel::applyTheme()
{
    const QString base = UiTheme::rgba(paletteColour(0));
    const QString border = UiTheme::rgba(paletteColour(2));
    const QString text = UiTheme::rgba(paletteColour(3));
    const QString muted = UiTheme::rgba(paletteColour(4));
    const QString strong = UiTheme::rgba(paletteColour(5));
    const QString hover = UiTheme::rgba(paletteColour(6));
    const QString input = UiTheme::rgba(paletteColour(9));
    const QString selection = UiTheme::rgba(paletteColour(20));
    const QString accent = UiTheme::rgba(paletteColour(21));
    tree->setStyleSheet(QStringLiteral("QTreeWidget { background: %1; border: none; color: %2; }"
                                       "QTreeWidget::item:selected { background: %3; color: %4; }"
                                       "QTreeWidget::item:hover:!selected { background: %5; }")
                            .arg(base, muted, selection, strong, hover));
    grid->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: none; outline: none; }").arg(base));
    search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 6px; padding: 4px 8px; }"
                                         "QLineEdit:focus { border: 1px solid %4; }")
                              .arg(input, text, border, accent));
    types->applyTheme();
    const QString toggle = QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 9px; padding: 1px 8px; "
                                          "color: %2; background: transparent; font-weight: bold; }"
                                          "QToolButton:checked { background: %3; color: %4; border-color: %5; }"
                                          "QToolButton:hover { background: %6; }")
                               .arg(border, muted, selection, strong, accent, hover);
    inUse->setStyleSheet(toggle);
    unused->setStyleSheet(toggle);
    LibraryContentRegistry::instance().refreshGlyphs();
    paintSourceRows();
    paintTreeIcons();
    if (tree->topLevelItemCount() > 0)
        populateGrid();
    grid->viewport()->update();
}

void LibraryPanel::focusSearch()
{
    if (!search)
        return;
    search->setFocus(Qt::ShortcutFocusReason);
    search->selectAll();
}

QListWidget *LibraryPanel::itemList() const
{
    return grid;
}

QTreeWidget *LibraryPanel::folderTree() const
{
    return tree;
}

void LibraryPanel::resizeEvent(QResizeEvent *event)
{
    DocumentPanel::resizeEvent(event);
    if (!isFloating() && height() > 0)
        lastDockedHeight = height();
}

void LibraryPanel::onTopLevelChanged(bool topLevel)
{
    if (!topLevel || lastDockedHeight <= 0)
        return;
    QTimer::singleShot(0, this, [self = QPointer<LibraryPanel>(this)] {
        if (!self || !self->isFloating())
            return;
        QWidget *window = self->window();
        if (!window || window == self.data() || self->lastDockedHeight <= self->height())
            return;
        int wanted = self->lastDockedHeight + window->height() - self->height();
        if (QScreen *screen = window->screen())
            wanted = std::min(wanted, screen->availableGeometry().height());
        window->resize(window->width(), wanted);
    });
}

bool LibraryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (grid && watched == grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::BackButton || press->button() == Qt::ForwardButton) {
            navigateHistory(press->button() == Qt::BackButton ? -1 : 1);
            return true;
        }
        closePreviewPopup();
    }
    if (grid && watched == grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F2) {
            const QList<QListWidgetItem *> tiles = selectedAssetItems();
            if (tiles.size() != 1)
                return DocumentPanel::eventFilter(watched, event);
            renameItemInteractive(tiles.front());
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteSelected();
            return true;
        }
        if (key->key() == Qt::Key_D && key->modifiers().testFlag(Qt::ControlModifier)) {
            duplicateSelected();
            return true;
        }
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            togglePreviewPopup();
            return true;
        }
        if (key->key() == Qt::Key_Escape && popup) {
            closePreviewPopup();
            return true;
        }
    }
    return DocumentPanel::eventFilter(watched, event);
}

} // namespace VRO

// Compiled here, where the groups of groupsCreatedFromActors are complete
// types, so the header need not include them.
#include "moc_LibraryPanel.cpp"
