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
    // Relies on a maximum width having been set: with 280 the hint is at least 280, but without
    // one it would be Qt's huge default maximum.
    QSize sizeHint() const override
    {
        const QSize own = QLineEdit::sizeHint();
        return {std::max(own.width(), maximumWidth()), own.height()};
    }
};

// The place indexes a table of pointers to palette members, so it must lie within that table;
// applyTheme relies on the order of its entries.
QColor paletteColour(int place)
{
    return ThemeManager::instance().palette().*UiTheme::k_roles[std::size_t(place)];
}

// Leaves room around the thumbnail for margins and text: the default 76 gives a cell of 104 by
// 122.
QSize tileCell(int thumb)
{
    return {thumb + 28, thumb + 46};
}

} // namespace

// The order matters: buildWidgets connects the sources that createSources made, and the stored
// settings are then applied through the finished widgets, whose signals carry them to the delegate
// and the grid. The tree is built after the theme has been applied.
LibraryPanel::LibraryPanel(QWidget *parent)
    : DocumentPanel(tr("Library"), parent)
{
    // The docking library identifies a dock by its object name when it saves and restores a
    // layout, so a changed name would no longer match layouts already saved.
    setObjectName(QStringLiteral("dock-library"));
    LibraryContentRegistry::instance().ensureBuiltins();
    createSources();
    buildWidgets();

    QSettings settings;
    const int storedThumb = settings.value(kThumbKey, kDefaultThumb).toInt();
    // A slider set to the value it already has emits nothing, so in that case the delegate is told
    // directly. Otherwise valueChanged runs applyThumbSize. The slider clamps to 48 to 160, so a
    // stored 200 becomes 160 and is written back as 160.
    if (storedThumb == ui.thumbSize->value())
        ui.delegate->setThumbPx(storedThumb);
    else
        ui.thumbSize->setValue(storedThumb);
    const int storedMode = settings.value(kViewModeKey, 0).toInt();
    // A stored value other than 0 or 1 ends up as tiles: 7 selects index 0, which is already
    // current, so no signal fires and applyViewMode does not run.
    if (storedMode != ui.viewMode->currentIndex())
        ui.viewMode->setCurrentIndex(storedMode == 1 ? 1 : 0);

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

// Start values are set before the signals are connected, so building the controls does not trigger
// a grid population or write a setting. The delegate likewise exists before the view mode and
// thumbnail slider are connected to handlers that use it.
void LibraryPanel::buildWidgets()
{
    QWidget *host = bodyWidget();
    auto *top = new QHBoxLayout;
    ui.topRow = top;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    ui.back = toolButton(QStringLiteral("\u2039"), tr("Back (mouse back button)"), host);
    ui.back->setEnabled(false);
    connect(ui.back, &QToolButton::clicked, this, [this] { navigateHistory(-1); });
    ui.forward = toolButton(QStringLiteral("\u203a"), tr("Forward (mouse forward button)"), host);
    ui.forward->setEnabled(false);
    connect(ui.forward, &QToolButton::clicked, this, [this] { navigateHistory(1); });
    ui.breadcrumb = new QWidget(host);
    ui.breadcrumbLayout = new QHBoxLayout(ui.breadcrumb);
    ui.breadcrumbLayout->setContentsMargins(0, 0, 0, 0);
    ui.breadcrumbLayout->setSpacing(0);
    ui.search = new SearchField(host);
    ui.search->setPlaceholderText(tr("Search\u2026  (type: tag: folder: -not \"phrase\")"));
    ui.search->setClearButtonEnabled(true);
    // Doubles as the preferred width, since SearchField::sizeHint asks for the maximum.
    ui.search->setMaximumWidth(280);
    ui.scope = new QComboBox(host);
    ui.scope->addItem(tr("This Folder"), 0);
    ui.scope->addItem(tr("This Source"), 1);
    ui.scope->addItem(tr("All Sources"), 2);
    // The scopes are told apart by their item data 0, 1 and 2; a search starts on the whole
    // current source.
    ui.scope->setCurrentIndex(1);
    ui.scope->setToolTip(tr("Where a search looks"));
    ui.sort = new QComboBox(host);
    ui.sort->addItem(tr("Name (A\u2013Z)"), 0);
    ui.sort->addItem(tr("Last Modified"), 1);
    ui.sort->addItem(tr("Quantity in Document"), 2);
    ui.sort->setToolTip(tr("Sort assets"));
    top->addWidget(ui.back);
    top->addWidget(ui.forward);
    top->addWidget(ui.breadcrumb, 1);
    top->addWidget(ui.search);
    top->addWidget(ui.scope);
    top->addWidget(ui.sort);
    ui.savedSearches = toolButton(QStringLiteral("\u2605"), tr("Saved searches"), host);
    ui.savedSearches->setPopupMode(QToolButton::InstantPopup);
    ui.savedSearches->setMenu(new QMenu(ui.savedSearches));
    top->addWidget(ui.savedSearches);
    bodyLayout->addLayout(top);

    // A child of the breadcrumb but in no layout: LibraryDownloadBar gives it the breadcrumb's
    // rectangle each time it shows. Lowering it keeps the breadcrumb's other children drawn on
    // top.
    ui.progress = new QProgressBar(ui.breadcrumb);
    ui.progress->setTextVisible(false);
    ui.progress->setStyleSheet(QStringLiteral("QProgressBar{border:none;background:transparent;margin:0;padding:0;}"
                                              "QProgressBar::chunk{background:rgba(63,185,80,120);}"));
    ui.progress->hide();
    ui.progress->lower();
    downloads.attach(ui.progress, ui.breadcrumb);

    auto *filters = new QHBoxLayout;
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(4);
    ui.inUse = toolButton(tr("In Use"), tr("Only assets placed in the document"), host);
    ui.inUse->setCheckable(true);
    ui.unused = toolButton(tr("Unused"), tr("Only assets with no placed instances"), host);
    ui.unused->setCheckable(true);
    ui.count = new QLabel(host);
    ui.count->setObjectName(QStringLiteral("vro-small-label"));
    ui.viewMode = new QComboBox(host);
    ui.viewMode->addItem(tr("Tiles"));
    ui.viewMode->addItem(tr("List"));
    ui.viewMode->setToolTip(tr("View mode"));
    ui.thumbSize = new QSlider(Qt::Horizontal, host);
    ui.thumbSize->setRange(48, 160);
    ui.thumbSize->setValue(kDefaultThumb);
    ui.thumbSize->setFixedWidth(90);
    ui.thumbSize->setToolTip(tr("Thumbnail size"));
    filters->addWidget(ui.inUse);
    filters->addWidget(ui.unused);
    filters->addStretch();
    filters->addWidget(ui.count);
    filters->addWidget(ui.viewMode);
    filters->addWidget(ui.thumbSize);
    bodyLayout->addLayout(filters);

    ui.splitter = new QSplitter(Qt::Horizontal, host);
    ui.splitter->setHandleWidth(1);
    // The splitter numbers its children in the order they are created, here tree 0, type filter 1
    // and grid 2. The stretch factors and the collapsible setting below depend on it.
    ui.tree = new LibraryTreeWidget(ui.splitter);
    ui.tree->setAcceptDrops(true);
    ui.tree->setDropIndicatorShown(false);
    ui.tree->setHeaderHidden(true);
    ui.tree->setColumnCount(1);
    ui.tree->setContextMenuPolicy(Qt::CustomContextMenu);
    ui.types = new LibraryTypeFilter(ui.splitter);
    ui.types->settingsKey = QStringLiteral("Library/typePillsHidden");
    rebuildTypePills();
    ui.grid = new LibraryGridWidget(ui.splitter);
    ui.grid->setDragDropMode(QAbstractItemView::DropOnly);
    ui.grid->setAcceptDrops(true);
    ui.grid->setDropIndicatorShown(false);
    ui.grid->setViewMode(QListView::IconMode);
    ui.grid->setGridSize(tileCell(kDefaultThumb));
    ui.grid->setResizeMode(QListView::Adjust);
    ui.grid->setMovement(QListView::Static);
    ui.grid->setUniformItemSizes(true);
    ui.grid->setWordWrap(true);
    ui.grid->setMouseTracking(true);
    ui.grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui.grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Extra width is shared between tree and grid by these weights, while the type filter with its
    // 0 does not take part.
    ui.splitter->setStretchFactor(0, 2);
    ui.splitter->setStretchFactor(1, 0);
    ui.splitter->setStretchFactor(2, 5);
    // Keeps the user from dragging the type filter down to nothing.
    ui.splitter->setCollapsible(1, false);
    bodyLayout->addWidget(ui.splitter, 1);

    // Each dragged item is requested when the drag starts, so its content can be on its way before
    // the drop.
    ui.grid->dragStarting = [this](const QString &sourceId, const QStringList &ids) {
        for (const QString &id : ids)
            prefetchItem(sourceId, id);
    };
    ui.grid->fixtureResourceFor = [this](const QString &sourceId, const QString &itemId) {
        return ensureDraggedFixtureResource(sourceId, itemId);
    };
    // Answers with the id of the asset already placed in the document for this item; the text is
    // empty when there is no document source or nothing has been placed.
    ui.grid->documentSymbolFor = [this](const QString &itemId) {
        const Asset *placed = docSource ? docSource->placedAssetOf(itemId) : nullptr;
        return placed ? placed->id().toString() : QString();
    };
    ui.grid->previewBytesFor = [this](const QString &sourceId, const QString &itemId) {
        return draggedItemPreview(sourceId, itemId);
    };
    // Only items of the cloud catalogue get a card and are remembered as the running drag; for
    // other sources, or without a catalogue, this does nothing.
    ui.grid->showCard = [this](QDrag *drag, const QString &sourceId, const QString &itemId, const QPixmap &image) {
        CloudCatalogSource *catalogue = catalogueSource();
        if (!catalogue || sourceId != catalogue->sourceId())
            return;
        hover.followCatalogueDrag(drag, sourceId, itemId);
        showDragCard(image);
    };
    ui.grid->hoverStarted = [this](const QString &sourceId) { beginAssetDragHover(sourceId); };
    // The card and the remembered drag go before the drop is handled: from then on catalogueDragOf
    // answers null, so a preview arriving during or after finishAssetDrag finds no drag to update.
    ui.grid->dragFinished = [this](const QString &sourceId, const QStringList &ids) {
        hideDragCard();
        hover.forgetCatalogueDrag();
        finishAssetDrag(sourceId, ids);
    };

    hover.attach(ui.tree, ui.grid);
    // Taking a mark off a node wipes its background, including what paintSourceRows had put there,
    // so the rows are painted again.
    hover.nodeUnmarked = [this] { paintSourceRows(); };
    connect(hover.ticker(), &QTimer::timeout, this, &LibraryPanel::updateDragHover);
    thumbTimer = new QTimer(this);
    thumbTimer->setSingleShot(true);
    // A single shot with interval 0 fires once control is back in the event loop. Starts made
    // before that restart the same timer, so many requests lead to one batch.
    thumbTimer->setInterval(0);
    connect(thumbTimer, &QTimer::timeout, this, &LibraryPanel::resolveNextThumbnailBatch);

    ui.delegate = new LibraryItemDelegate(ui.grid);
    ui.delegate->setThumbPx(kDefaultThumb);
    ui.grid->setItemDelegate(ui.delegate);
    // Both objects need the filter: key presses go to the list widget, while mouse presses go to
    // its viewport. The eventFilter method tells them apart by the watched object.
    ui.grid->installEventFilter(this);
    ui.grid->viewport()->installEventFilter(this);
    // Scrolling brings other tiles into view, whose thumbnails may not have been resolved yet.
    connect(ui.grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &LibraryPanel::scheduleThumbnailResolve);

    connect(ui.inUse, &QToolButton::toggled, this, &LibraryPanel::populateGrid);
    connect(ui.unused, &QToolButton::toggled, this, &LibraryPanel::populateGrid);
    connect(ui.types, &LibraryTypeFilter::changed, this, &LibraryPanel::populateGrid);
    connect(ui.search, &QLineEdit::textChanged, this, &LibraryPanel::populateGrid);
    connect(ui.scope, &QComboBox::currentIndexChanged, this, &LibraryPanel::populateGrid);
    connect(ui.sort, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The sort mode is the entry's data, not its position, so entries can be reordered without
        // changing what they mean.
        sortMode = ui.sort->itemData(index).toInt();
        populateGrid();
    });
    connect(ui.viewMode, &QComboBox::currentIndexChanged, this, &LibraryPanel::applyViewMode);
    connect(ui.thumbSize, &QSlider::valueChanged, this, &LibraryPanel::applyThumbSize);
    // A new place in the tree takes one path, whether the user or code selected it: the history is
    // updated first, then the breadcrumb, then the grid.
    connect(ui.tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        recordNavigation();
        rebuildBreadcrumb();
        populateGrid();
    });
    connect(ui.grid, &QListWidget::itemSelectionChanged, this, [this] {
        updateCountLabel();
        // An open preview follows the current tile.
        if (popup) {
            // Toggling alone would just close the open preview, so it is closed first and the
            // toggle then opens one for the new tile.
            closePreviewPopup();
            togglePreviewPopup();
        }
    });
    connect(ui.grid, &QListWidget::itemActivated, this, &LibraryPanel::activateItem);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &LibraryPanel::applyTheme);
    connect(this, &ads::CDockWidget::topLevelChanged, this, &LibraryPanel::onTopLevelChanged);
    // While the dock is hidden, the pacing's visible hook answers false; asking again on show lets
    // changes from that time reach the tree and the grid.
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
    // The completer holds its own copy of the searches known at start, so a later change of the
    // list does not reach it by itself. Without stored searches the field starts with no
    // completer.
    if (!lists.recentSearches().isEmpty())
        ui.search->setCompleter(new QCompleter(lists.recentSearches(), ui.search));
    connect(ui.search, &QLineEdit::returnPressed, this, &LibraryPanel::pushRecentSearch);
    connect(ui.tree, &QWidget::customContextMenuRequested, this, &LibraryPanel::showTreeContextMenu);
    connect(ui.grid, &QWidget::customContextMenuRequested, this, &LibraryPanel::showGridContextMenu);
    // A request tile reacts to a single click; other tiles are left to selection and activation.
    connect(ui.grid, &QListWidget::itemClicked, this, [this](QListWidgetItem *tile) {
        if (tile && tile->data(LibraryRoles::RequestTileRole).toBool())
            openAssetRequest(tile);
    });
    prompts = standardLibraryPrompts(this);
    rebuildSavedFilterMenu();
}

// May be called again for a source already connected: the unique flag stops a second connection,
// which would double the calls. Qt can only detect such duplicates for member function slots, so
// these must not become lambdas.
void LibraryPanel::connectSource(LibrarySource *source)
{
    // Tag and colour edits arrive as itemChanged alone: a tile that missed
    // them would hand its stale tags to the next edit.
    connect(source, &LibrarySource::structureChanged, this, &LibraryPanel::onSourceStructureChanged,
            Qt::UniqueConnection);
    connect(source, &LibrarySource::itemChanged, this, &LibraryPanel::onSourceStructureChanged, Qt::UniqueConnection);
}

// Just notes the change and returns, so a source that emits many signals in a row does not rebuild
// the tree for each; the work itself runs through the hooks from rebuildHooks.
void LibraryPanel::onSourceStructureChanged()
{
    pacing.changed();
}

void LibraryPanel::scheduleRebuildIfVisible()
{
    pacing.schedule();
}

// Gives the pacing what it needs without making it know the panel: whether to work, how to defer a
// job, how to read ahead and what to rebuild. The hooks capture this, so they must not be called
// once the panel is gone.
LibraryRebuildPacing::Hooks LibraryPanel::rebuildHooks()
{
    LibraryRebuildPacing::Hooks hooks;
    hooks.visible = [this] { return isVisible(); };
    hooks.post = [this](std::function<void()> job) { turns::post(this, std::move(job)); };
    hooks.postNext = [this](std::function<void()> job) { turns::postNext(this, std::move(job)); };
    // A source with a large drawing to read reads it a slice a turn first.
    hooks.prepare = [this] {
        // Stops at the first source that is still reading, so later sources do not spend a slice
        // in the same pass. With A ready and B unfinished the answer is false and C is not asked;
        // true needs one pass in which each source is ready. A source that has finished is asked
        // again on later passes and must keep answering true.
        for (const std::shared_ptr<LibrarySource> &source : sources)
            if (!source->prepare(turns::sliceBudgetNs()))
                return false;
        return true;
    };
    hooks.rebuild = [this] {
        // Lives until the end of the lambda, so the span covers the whole rebuild.
        lifecycle::Span span(QStringLiteral("post-open:library-panel"));
        bool timed = false;
        // Timing is on only for a variable that parses as a number other than 0: a value of 1
        // prints the duration, while 0, a word or an unset variable prints nothing.
        const bool perf = qEnvironmentVariableIntValue("VRO_PERF_APPLYDOC", &timed) != 0 && timed;
        QElapsedTimer clock;
        if (perf)
            clock.start();
        // The tree fills the grid itself: a second population would list the
        // sources again for the same tiles.
        rebuildListing();
        if (perf)
            std::printf("  deferred LibraryPanel rebuild %lld ms\n", static_cast<long long>(clock.elapsed()));
    };
    return hooks;
}

// Switches delegate, layout and slider together, then stores the mode and fills the grid again.
// Mode 1 is the list, and other values give tiles.
void LibraryPanel::applyViewMode(int mode)
{
    if (!ui.delegate)
        return;
    if (mode == 1) {
        ui.delegate->setViewMode(1);
        ui.grid->setViewMode(QListView::ListMode);
        // An empty size turns the fixed cells off, so rows take the size the delegate asks for.
        // QListView::setViewMode leaves properties alone that were set explicitly before, so grid
        // size and wrapping have to be switched by hand in both branches.
        ui.grid->setGridSize(QSize());
        ui.grid->setWrapping(false);
        ui.grid->setSpacing(0);
    } else {
        ui.delegate->setViewMode(0);
        ui.grid->setViewMode(QListView::IconMode);
        ui.grid->setWrapping(true);
        ui.grid->setGridSize(tileCell(ui.delegate->thumbPx()));
    }
    // The thumbnail size has no bearing on the list's layout, so the slider rests there.
    ui.thumbSize->setEnabled(mode == 0);
    QSettings().setValue(kViewModeKey, mode);
    populateGrid();
}

void LibraryPanel::applyThumbSize(int px)
{
    if (!ui.delegate)
        return;
    ui.delegate->setThumbPx(px);
    // In the list there are no cells to resize; the delegate keeps the new size, and applyViewMode
    // reads it from there on the way back to tiles. In tiles a size of 100 gives cells of 128 by
    // 146.
    if (ui.delegate->viewMode() == 0)
        ui.grid->setGridSize(tileCell(ui.delegate->thumbPx()));
    QSettings().setValue(kThumbKey, px);
    populateGrid();
}

// Runs once from the constructor and again on each theme change, rebuilding the style sheets from
// the current palette, since they hold colours as plain text and would otherwise keep the old
// ones.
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
    // The arguments fill the placeholders by position, so the order in arg must follow the
    // numbers: here %3 is the selection colour and %5 the hover colour.
    ui.tree->setStyleSheet(QStringLiteral("QTreeWidget { background: %1; border: none; color: %2; }"
                                          "QTreeWidget::item:selected { background: %3; color: %4; }"
                                          "QTreeWidget::item:hover:!selected { background: %5; }")
                               .arg(base, muted, selection, strong, hover));
    ui.grid->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: none; outline: none; }").arg(base));
    ui.search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                            "border-radius: 6px; padding: 4px 8px; }"
                                            "QLineEdit:focus { border: 1px solid %4; }")
                                 .arg(input, text, border, accent));
    ui.types->applyTheme();
    const QString toggle = QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 9px; padding: 1px 8px; "
                                          "color: %2; background: transparent; font-weight: bold; }"
                                          "QToolButton:checked { background: %3; color: %4; border-color: %5; }"
                                          "QToolButton:hover { background: %6; }")
                               .arg(border, muted, selection, strong, accent, hover);
    ui.inUse->setStyleSheet(toggle);
    ui.unused->setStyleSheet(toggle);
    LibraryContentRegistry::instance().refreshGlyphs();
    paintSourceRows();
    paintTreeIcons();
    // An empty tree means the panel is still being constructed or has nothing to list; in the
    // first case rebuildTree follows and fills the grid itself.
    if (ui.tree->topLevelItemCount() > 0)
        populateGrid();
    ui.grid->viewport()->update();
}

void LibraryPanel::focusSearch()
{
    if (!ui.search)
        return;
    ui.search->setFocus(Qt::ShortcutFocusReason);
    // With the old query selected, typing replaces it.
    ui.search->selectAll();
}

void LibraryPanel::resizeEvent(QResizeEvent *event)
{
    DocumentPanel::resizeEvent(event);
    // Heights are taken only while docked; a floating resize would otherwise overwrite the very
    // height that onTopLevelChanged wants to restore.
    if (!isFloating() && height() > 0)
        lastDockedHeight = height();
}

// A floated dock gets back the height it had while docked.
void LibraryPanel::onTopLevelChanged(bool topLevel)
{
    if (!topLevel || lastDockedHeight <= 0)
        return;
    // Runs from the event loop, after the docking library has finished the change. By then the
    // dock may have been docked again or destroyed, so both are checked first.
    QTimer::singleShot(0, this, [self = QPointer<LibraryPanel>(this)] {
        if (!self || !self->isFloating())
            return;
        QWidget *window = self->window();
        // Without a separate floating window there is nothing to resize, and a panel already at
        // least as tall as before is left alone: this only ever grows it.
        if (!window || window == self.data() || self->lastDockedHeight <= self->height())
            return;
        // The window is taller than the panel by its frame and title parts, which must be added.
        // Docked at 600 and now 400 high in a window of 440, the panel needs 600 + 440 - 400 =
        // 640.
        int wanted = self->lastDockedHeight + window->height() - self->height();
        // Caps the height at the usable part of the screen, so the 640 above becomes 620 if only
        // 620 is available.
        if (QScreen *screen = window->screen())
            wanted = std::min(wanted, screen->availableGeometry().height());
        window->resize(window->width(), wanted);
    });
}

// Returning true consumes the event, so the grid does not handle it as well; whatever is not
// handled here goes on to the base class.
bool LibraryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (ui.grid && watched == ui.grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // The side buttons move through the history and are consumed before the view could change
        // its selection. Other presses close the preview and still reach the grid, so a click
        // selects as usual.
        if (press->button() == Qt::BackButton || press->button() == Qt::ForwardButton) {
            navigateHistory(press->button() == Qt::BackButton ? -1 : 1);
            return true;
        }
        closePreviewPopup();
    }
    if (ui.grid && watched == ui.grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F2) {
            const QList<QListWidgetItem *> tiles = selectedAssetItems();
            // Renaming needs exactly one tile; with none or several selected, F2 is passed on
            // unhandled.
            if (tiles.size() != 1)
                return DocumentPanel::eventFilter(watched, event);
            renameItemInteractive(tiles.front());
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteSelected();
            return true;
        }
        // Tests only that Ctrl is among the modifiers, so Ctrl+Shift+D duplicates too.
        if (key->key() == Qt::Key_D && key->modifiers().testFlag(Qt::ControlModifier)) {
            duplicateSelected();
            return true;
        }
        // Space must come without modifiers, which leaves Ctrl+Space to the list's own selection
        // handling.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            togglePreviewPopup();
            return true;
        }
        // Escape is consumed only while a preview is open; otherwise it stays available to the
        // widgets around the grid.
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
