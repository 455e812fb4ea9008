/*
 * Floats a small bar of text, edge and fill swatches beside the selected objects and opens an
 * editor popover for each. setObjects turns a selection into targets and connects to their
 * changes; populateValues then shows the first target's look in the swatches and marks mixed
 * values. Placement comes either from a rectangle or from repositionOver, which also follows the
 * canvas frame by frame. A drag by the user suspends automatic placement until the targets change.
 * Two containers hold the targets: `kept` gives the order and `live` tells which pointers may
 * still be dereferenced.
 */
#include "ui/ContextStrokeFillBar.h"

#include "canvas/Canvas2DView.h"
#include "canvas/ModalStandAside.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/MeshPartClassification.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/Viewport.h"
#include "ui/appearance/AppearanceEditors.h"
#include "ui/appearance/AppearanceSwatch.h"
#include "widgets/editors/AppearancePopover.h"
#include "widgets/theme/ThemeManager.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include <algorithm>

namespace VRO {

namespace {

// One swatch button's side, from the style's small icon size.
int buttonSide(const QWidget *widget)
{
    const int small = widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
    // Integer arithmetic: a small icon of 16 gives (128 + 32) / 5 = 32 pixels, and one of 20 gives
    // 38.
    return (8 * small + 32) / 5;
}

// Adds the render record's bounds of `object`; objects without one add none.
void addRecordBounds(Canvas2DView *view, const DocumentObject *object, QRectF &bounds, bool &any)
{
    Renderable2D *record = object ? view->renderer.renderable(object->id(), false) : nullptr;
    if (!record)
        return;
    bounds = any ? bounds.united(record->worldBounds) : record->worldBounds;
    any = true;
}

// The union of the render records of the view's selected objects and of
// their group members; the ids taken go to `selected`.
QRectF drawnSelectionBounds(Canvas2DView *view, QSet<UniqueId> &selected)
{
    QRectF bounds;
    bool any = false;
    for (DocumentObject *object : view->selectedObjects()) {
        addRecordBounds(view, object, bounds, any);
        // The id is taken even when the object has no render record yet, so coveredObjects never
        // counts a selected object as an obstacle.
        selected.insert(object->id());
        if (auto *group = qobject_cast<SceneGroup *>(object))
            for (const SceneObject *child : group->descendantSceneObjects()) {
                addRecordBounds(view, child, bounds, any);
                selected.insert(child->id());
            }
    }
    return bounds;
}

// Maps all four corners and takes their bounding box, so the result also holds for a camera that
// turns or mirrors the plane.
QRectF screenBoundsOf(const Canvas2DView *view, const QRectF &world)
{
    const CanvasCamera &camera = view->camera;
    const QPolygonF corners({camera.worldToScreen(world.topLeft()), camera.worldToScreen(world.topRight()),
                             camera.worldToScreen(world.bottomRight()), camera.worldToScreen(world.bottomLeft())});
    return corners.boundingRect();
}

// How many drawn objects besides `selected` the bar would cover at the
// global `onScreen`. One the bar lies wholly inside (a venue under the rig)
// stays clickable around it and does not count.
int coveredObjects(Canvas2DView *view, const QRect &onScreen, const QSet<UniqueId> &selected)
{
    const QRectF local(view->mapFromGlobal(onScreen.topLeft()), QSizeF(onScreen.size()));
    const CanvasCamera &camera = view->camera;
    // The index is queried in world coordinates, so the bar's rectangle is mapped back first. The
    // bounding box of those corners can be larger than the bar, which is why each hit is tested
    // again in screen coordinates below.
    const QPolygonF corners({camera.screenToWorld(local.topLeft()), camera.screenToWorld(local.topRight()),
                             camera.screenToWorld(local.bottomRight()), camera.screenToWorld(local.bottomLeft())});
    int count = 0;
    for (const UniqueId &id : view->renderer.spatialIndex.query(corners.boundingRect())) {
        if (selected.contains(id))
            continue;
        const Renderable2D *r = view->renderer.renderable(id, false);
        if (!r || !r->isShown() || r->isChrome || r->pickExcluded)
            continue;
        const QRectF drawn = screenBoundsOf(view, r->worldBounds.normalized());
        if (drawn.intersects(local) && !drawn.contains(local))
            ++count;
    }
    return count;
}

void makeNoFocus(QWidget *widget)
{
    // Reaches only the line edits that exist at the time of the call, so it must run after the
    // widget's children are built.
    widget->setFocusPolicy(Qt::NoFocus);
    for (QLineEdit *edit : widget->findChildren<QLineEdit *>())
        edit->setFocusPolicy(Qt::NoFocus);
}

// Two numbers differ, and a NaN differs from everything.
bool differs(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

// True at the first target of kind `T` that `same` finds unlike the first.
template <class T, class Same>
bool anyDiffers(const QList<DocumentObject *> &targets, Same &&same)
{
    // Comparing with the first is enough, since values that all equal it equal each other: 2, 2, 3
    // stops at the third. Objects of another kind are skipped, and none or one of kind `T` gives
    // false.
    const T *first = nullptr;
    for (DocumentObject *object : targets) {
        auto *typed = qobject_cast<T *>(object);
        if (!typed)
            continue;
        if (!first)
            first = typed;
        else if (!same(*first, *typed))
            return true;
    }
    return false;
}

} // namespace

ContextStrokeFillBar::ContextStrokeFillBar(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_StyledBackground, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    // The window takes its size from the layout, so the bar shrinks and grows as populateValues
    // hides and shows buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const int side = buttonSide(this);
    // Builds one button with its swatch inside, stores the swatch in the given member and connects
    // the click to the given open method. Focus is switched off on both, so a click on the bar
    // does not take the keyboard from the canvas.
    const auto addButton = [&](const QString &tip, AppearanceSwatch::Mode mode, AppearanceSwatch *&swatch,
                               void (ContextStrokeFillBar::*open)()) {
        auto *button = new QPushButton(this);
        button->setFlat(true);
        button->setToolTip(tip);
        button->setFixedSize(side, side);
        auto *inner = new QVBoxLayout(button);
        inner->setContentsMargins(2, 2, 2, 2);
        swatch = new AppearanceSwatch(mode, button);
        inner->addWidget(swatch);
        makeNoFocus(button);
        makeNoFocus(swatch);
        connect(button, &QPushButton::clicked, this, open);
        layout->addWidget(button);
        return button;
    };
    m_textButton = addButton(tr("Edit text…"), AppearanceSwatch::Text, m_textSwatch, &ContextStrokeFillBar::openTextPopover);
    m_edgeButton = addButton(tr("Edit edge…"), AppearanceSwatch::Stroke, m_edgeSwatch, &ContextStrokeFillBar::openEdgePopover);
    m_fillButton = addButton(tr("Edit fill…"), AppearanceSwatch::Fill, m_fillSwatch, &ContextStrokeFillBar::openFillPopover);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ContextStrokeFillBar::onThemeChanged);
    populateValues();
    update();
    ModalStandAside::attach(this);
}

ContextStrokeFillBar::~ContextStrokeFillBar()
{
    // Cut before the members go, so none of the stored connections can call a handler on a
    // half-destroyed bar.
    dropConnections();
}

void ContextStrokeFillBar::setDocument(Document *doc)
{
    // setObjects connects to the document held when it runs, so the document has to be set before
    // the selection.
    document = doc;
}

void ContextStrokeFillBar::setAssetStore(DocumentAssetStore *assets)
{
    store = assets;
    m_fillSwatch->setAssetStore(assets);
    // The fill editor exists only once its popover has been opened; openFillPopover hands it the
    // store of that moment.
    if (m_fillEditor)
        m_fillEditor->setAssetStore(assets);
}

void ContextStrokeFillBar::dropConnections()
{
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        disconnect(connection);
    connections.clear();
}

// An unchanged selection only refreshes the swatches and leaves connections, position and open
// popovers alone. The comparison includes the order, because the first target supplies the values
// shown. A changed selection starts over: old connections are dropped, popovers are closed and the
// bar may be placed automatically again.
void ContextStrokeFillBar::setObjects(const QList<DocumentObject *> &objects)
{
    QList<DocumentObject *> wanted;
    bool viaCarrier = false;
    for (DocumentObject *object : objects) {
        if (!object)
            continue;
        if (qobject_cast<SceneObject2D *>(object)) {
            wanted << object;
            continue;
        }
        // A group or a 3D object is edited through the first 2D object in it.
        if (const SceneObject2D *inside = findAppearanceCarrier(object, 0)) {
            wanted << const_cast<SceneObject2D *>(inside);
            viaCarrier = true;
        }
    }
    // Removed targets must leave `kept` before the comparison. Otherwise a new object that happens
    // to get the address of a deleted one could pass for the old target, and its signals would
    // never be connected.
    compactTargets();
    if (wanted == kept && live.size() == kept.size()) {
        carrier = viaCarrier;
        populateValues();
        return;
    }
    dropConnections();
    carrier = viaCarrier;
    kept = wanted;
    live = QSet<DocumentObject *>(kept.begin(), kept.end());
    // Clearing `moved` ends the effect of an earlier drag, and clearing `placed` lets
    // standWithoutBounds hide the bar until the new targets have been drawn.
    dirty = false;
    moved = false;
    placed = false;
    drawnBounds = QRectF();
    // An open editor still works on the targets it was given when it opened, so it must not stay
    // up over a new selection.
    for (AppearancePopover *popover : {m_textPopover, m_edgePopover, m_fillPopover}) {
        if (!popover)
            continue;
        popover->clearMovedByUser();
        popover->hide();
    }
    if (kept.isEmpty()) {
        hide();
        return;
    }
    populateValues();
    for (DocumentObject *object : std::as_const(kept))
        connections << connect(object, &DocumentObject::objectChanged, this,
                               &ContextStrokeFillBar::onSelectedObjectChanged);
    // Ends as the one type that all scene objects among the targets share, else null. Types A, A,
    // B give null, and null then stays: a later type either equals it or differs and sets null
    // again.
    ObjectType *shared = nullptr;
    bool first = true;
    for (DocumentObject *object : std::as_const(kept)) {
        auto *scene = qobject_cast<SceneObject *>(object);
        if (!scene)
            continue;
        auto *type = qobject_cast<ObjectType *>(scene->objectTypeLink().linkedObject());
        if (first)
            shared = type;
        else if (type != shared)
            shared = nullptr;
        first = false;
    }
    // A change of the type's colours shows in class-linked swatches.
    if (shared)
        connections << connect(shared, &DocumentObject::objectChanged, this,
                               &ContextStrokeFillBar::onSelectedObjectChanged);
    // The kept pointers are only read while the document still holds them.
    if (document) {
        connections << connect(document, &Document::aboutToRemoveObject, this, &ContextStrokeFillBar::onAboutToRemove);
        // A document that goes takes every object with it, unannounced.
        connections << connect(document, &QObject::destroyed, this, [this] {
            live.clear();
            kept.clear();
            dirty = false;
            closePopovers();
            hide();
        });
    }
}

// Compares pointers without dereferencing them, so it is correct even while `kept` still holds
// removed objects. The result keeps the order of the selection.
QList<DocumentObject *> ContextStrokeFillBar::targets() const
{
    QList<DocumentObject *> result;
    for (DocumentObject *object : kept)
        if (live.contains(object))
            result << object;
    return result;
}

SceneObject2D *ContextStrokeFillBar::firstSceneObject2D() const
{
    for (DocumentObject *object : kept)
        if (live.contains(object))
            if (auto *shape = qobject_cast<SceneObject2D *>(object))
                return shape;
    return nullptr;
}

// Only `live` loses the object at once; `kept` holds a dangling pointer until compactTargets runs,
// so every reader in between has to check `live` first. An object that is no target, or is already
// gone, leaves at the first test.
void ContextStrokeFillBar::onAboutToRemove(DocumentObject *object)
{
    if (!live.remove(object))
        return;
    dirty = true;
    if (live.isEmpty()) {
        closePopovers();
        hide();
        return;
    }
    // However many go in one turn, the list is compacted once.
    onSelectedObjectChanged();
}

// Filters the whole list in one pass, so removing 1000 targets in a turn costs 1000 set removals
// and one walk rather than 1000 walks.
void ContextStrokeFillBar::compactTargets()
{
    if (!dirty)
        return;
    QList<DocumentObject *> rest;
    rest.reserve(live.size());
    for (DocumentObject *object : std::as_const(kept))
        if (live.contains(object))
            rest << object;
    kept = std::move(rest);
    dirty = false;
}

void ContextStrokeFillBar::closePopovers()
{
    for (AppearancePopover *popover : {m_textPopover, m_edgePopover, m_fillPopover})
        if (popover)
            popover->hide();
}

bool ContextStrokeFillBar::isStrokeMixed() const
{
    return anyDiffers<SceneObject2D>(targets(), [](const SceneObject2D &a, const SceneObject2D &b) {
        const Appearance2D &x = a.appearance();
        const Appearance2D &y = b.appearance();
        return x.strokeColor.value() == y.strokeColor.value() && !differs(x.strokeWidth.value(), y.strokeWidth.value())
               && x.strokeStyle.value() == y.strokeStyle.value();
    });
}

// All five values count, whichever of them the fill type uses: two objects with the same type and
// colour but different stored gradients are reported as mixed.
bool ContextStrokeFillBar::isFillMixed() const
{
    return anyDiffers<SceneObject2D>(targets(), [](const SceneObject2D &a, const SceneObject2D &b) {
        const Appearance2D &x = a.appearance();
        const Appearance2D &y = b.appearance();
        return x.fillType.value() == y.fillType.value() && x.fillColor.value() == y.fillColor.value()
               && !differs(x.fillOpacity.value(), y.fillOpacity.value())
               && x.fillGradient.value() == y.fillGradient.value()
               && x.fillTextureId.value() == y.fillTextureId.value();
    });
}

bool ContextStrokeFillBar::isTextColorMixed() const
{
    return anyDiffers<TextObject>(targets(), [](const TextObject &a, const TextObject &b) {
        return a.textColor() == b.textColor();
    });
}

// Chooses which buttons show and fills their swatches from the first 2D target. The early return
// matters for the tests below too, since all_of is true for an empty list and would make no
// targets look like all texts and all viewports.
void ContextStrokeFillBar::populateValues()
{
    compactTargets();
    SceneObject2D *first = firstSceneObject2D();
    if (!first)
        return;
    ++m_refreshes;
    const QList<DocumentObject *> current = targets();
    const bool allText = std::all_of(current.cbegin(), current.cend(),
                                     [](DocumentObject *o) { return qobject_cast<TextObject *>(o) != nullptr; });
    const bool allViewports = std::all_of(current.cbegin(), current.cend(),
                                          [](DocumentObject *o) { return qobject_cast<Viewport *>(o) != nullptr; });
    // Viewports alone never show a fill, not even with showFill set. Otherwise an open line gets
    // the button only through showFill or when it was reached through a group or 3D object, while
    // a text or a closed shape gets it anyway.
    const bool fillShown = !allViewports
                           && (showFill || carrier || qobject_cast<TextObject *>(first)
                               || first->appearance().isClosed.value());
    m_fillButton->setVisible(fillShown);
    if (!fillShown && m_fillPopover)
        m_fillPopover->hide();
    m_textButton->setVisible(allText);
    if (allText) {
        m_textSwatch->setSource(first);
        m_textSwatch->setMixed(isTextColorMixed());
    } else if (m_textPopover) {
        m_textPopover->hide();
    }
    m_edgeSwatch->setSource(first);
    m_edgeSwatch->setMixed(isStrokeMixed());
    if (fillShown) {
        m_fillSwatch->setAssetStore(store);
        m_fillSwatch->setSource(first);
        m_fillSwatch->setMixed(isFillMixed());
    }
}

// Gathers changes until the event loop runs again: 50 changed targets in one turn cause one
// populateValues. The bar is the timer's context, so a pending call is dropped if the bar is
// destroyed, and `live` is checked again because the targets may have gone meanwhile.
void ContextStrokeFillBar::onSelectedObjectChanged()
{
    if (refreshPending)
        return;
    refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending = false;
        if (!live.isEmpty())
            populateValues();
    });
}

void ContextStrokeFillBar::onThemeChanged()
{
    populateValues();
    m_textSwatch->update();
    m_edgeSwatch->update();
    m_fillSwatch->update();
    update();
}

// Toggles one popover and closes the other two. The popover and its editor are built on first use,
// and `make` runs just that once. `install` runs at each opening, because the reused editor would
// otherwise still hold the targets of an earlier one.
template <class Editor, class Make, class Install>
void ContextStrokeFillBar::openPopover(AppearancePopover *&popover, Editor *&editor, Make &&make, Install &&install)
{
    compactTargets();
    if (live.isEmpty())
        return;
    for (AppearancePopover *other : {m_textPopover, m_edgePopover, m_fillPopover})
        if (other && other != popover)
            other->hide();
    if (!popover) {
        popover = new AppearancePopover(this);
        editor = new Editor(popover);
        connect(editor, &Editor::infoRequested, this, &ContextStrokeFillBar::infoRequested);
        make(editor);
        popover->setBody(editor);
    }
    if (popover->isVisible()) {
        popover->hide();
        return;
    }
    install(editor);
    popover->adjustSize();
    // Below the bar, opening upwards and kept on the screen where it ends.
    if (!popover->isMovedByUser())
        popover->moveToAnchor(mapToGlobal(QPoint(0, height() - 1 + 5)));
    popover->show();
    popover->raise();
}

void ContextStrokeFillBar::openTextPopover()
{
    openPopover(
        m_textPopover, m_textEditor, [](TextEditorWidget *e) { e->setTitle(tr("Text")); },
        [this](TextEditorWidget *e) { e->setTargets(document, targets()); });
}

void ContextStrokeFillBar::openEdgePopover()
{
    openPopover(
        m_edgePopover, m_strokeEditor, [](StrokeEditorWidget *e) { e->setTitle(tr("Stroke")); },
        [this](StrokeEditorWidget *e) { e->setTargets(document, targets()); });
}

void ContextStrokeFillBar::openFillPopover()
{
    openPopover(
        m_fillPopover, m_fillEditor,
        [this](FillEditorWidget *e) {
            // The two signals are connected here and not in the second function, which runs at
            // every opening and would add another connection each time.
            e->setAssetStore(store);
            connect(e, &FillEditorWidget::errorRequested, this, &ContextStrokeFillBar::errorRequested);
            connect(e, &FillEditorWidget::assetsChanged, this, &ContextStrokeFillBar::assetsChanged);
            e->setTitle(tr("Fill"));
        },
        [this](FillEditorWidget *e) {
            e->setAssetStore(store);
            e->setTargets(document, targets());
        });
}

void ContextStrokeFillBar::setAlwaysShowFill(bool show)
{
    if (show == showFill)
        return;
    // Whether the fill button is visible depends on this flag, so the swatches are worked out
    // again.
    showFill = show;
    if (!live.isEmpty())
        populateValues();
}

void ContextStrokeFillBar::anchorToScreenRect(const QRect &rect, const QRect &within)
{
    // Placed by a rectangle (the 3D view's), the bar leaves the canvas's
    // frames alone.
    watchFramesOf(nullptr);
    // A bar the user has dragged keeps its place. Otherwise it is sized first, because
    // placementBeside uses its width and height.
    if (moved)
        return;
    adjustSize();
    move(placementBeside(rect, within, Side::Right));
    placed = true;
}

// Puts the bar ten pixels off one side of `rect`, centred along it, and then inside the allowed
// area. For x 100 to 499, y 200 to 399 and a bar of 48 by 120, Right gives x 509 and y 299 - 60 =
// 239. If the area ends at x 540, 509 + 48 passes it and the bar flips to the left at 100 - 48 -
// 10 = 42. Only Right flips; the other sides are just pushed inside.
QPoint ContextStrokeFillBar::placementBeside(const QRect &rect, const QRect &within, Side side) const
{
    const int w = width();
    const int h = height();
    int x = side == Side::Left ? rect.left() - w - 10 : rect.right() + 10;
    int y = (rect.top() + rect.bottom()) / 2 - h / 2;
    if (side == Side::Below || side == Side::Above) {
        x = (rect.left() + rect.right()) / 2 - w / 2;
        y = side == Side::Below ? rect.bottom() + 10 : rect.top() - h - 10;
    }
    const QPoint centre((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
    QScreen *screen = QGuiApplication::screenAt(centre);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen || within.isValid()) {
        QRect area = screen ? screen->availableGeometry() : within;
        // Over its own view: beside it, the bar would cover the panels.
        if (within.isValid() && !area.isNull())
            area = area.intersected(within);
        // When the screen and `within` do not overlap the area is null, and the position stays
        // unclamped.
        if (!area.isNull()) {
            if (side == Side::Right && area.right() < x + w)
                x = rect.left() - w - 10;
            x = std::max(x, area.left());
            y = std::max(y, area.top());
            // The right and bottom limits come last, so they win in an area smaller than the bar.
            x = std::min(x, area.right() - w);
            y = std::min(y, area.bottom() - h);
        }
    }
    return {x, y};
}

// Anchors to the right half of the widget's middle band. A widget of 800 by 600 at the global
// origin gives a rectangle at (399, 149) of 400 by 300, so the bar stands just past the widget's
// right edge, centred on its height.
void ContextStrokeFillBar::anchorToWidget(QWidget *widget)
{
    if (!widget || moved)
        return;
    const int w = widget->width();
    const int h = widget->height();
    const QPoint centre = widget->mapToGlobal(QPoint((w - 1) / 2, (h - 1) / 2));
    const int rightX = widget->mapToGlobal(QPoint(w - 1, (h - 1) / 2)).x();
    anchorToScreenRect(QRect(centre.x(), centre.y() - h / 4, rightX - centre.x(), h / 2));
}

// Takes the drawn bounds of the selection through the preview transform and the camera to the
// screen, clips them to the host and places the bar beside what is left. Without targets it does
// nothing.
void ContextStrokeFillBar::repositionOver(Canvas2DView *view)
{
    if (!view || !hasTargets())
        return;
    watchFramesOf(view);
    QSet<UniqueId> selected;
    QRectF bounds = drawnSelectionBounds(view, selected);
    // Stored before the preview transform, because the frame watcher compares it with bounds that
    // have not been transformed either. Storing the moved rectangle would make every frame of a
    // drag look like a change.
    drawnBounds = bounds;
    // Both sizes must be zero to count as undrawn: a horizontal line has no height but still gives
    // the bar a place.
    if (bounds.width() == 0.0 && bounds.height() == 0.0) {
        standWithoutBounds();
        return;
    }
    bounds = view->activePreviewTransform().mapRect(bounds);
    if (bounds.width() == 0.0 && bounds.height() == 0.0) {
        standWithoutBounds();
        return;
    }
    const QPointF a = view->camera.worldToScreen(bounds.topLeft());
    const QPointF b = view->camera.worldToScreen(bounds.bottomRight());
    const QRect onScreen = QRect(a.toPoint(), b.toPoint()).normalized();
    QWidget *host = view->overlayHost ? view->overlayHost : static_cast<QWidget *>(view);
    const QRect hostRect = host->rect();
    // Clipping makes the bar stand beside the visible part of a large selection and not beside an
    // edge that is out of view.
    const QRect shown = onScreen.intersected(hostRect);
    // The bar stands by its selection: scrolled out of sight, the selection
    // takes the bar along, and brings it back when it comes into view again.
    if (shown.isEmpty()) {
        closePopovers();
        hide();
        return;
    }
    const QRect global =
        QRect(host->mapToGlobal(shown.topLeft()), host->mapToGlobal(shown.bottomRight())).normalized();
    const QRect area(host->mapToGlobal(hostRect.topLeft()), hostRect.size());
    // A dragged bar may have been hidden while its selection was out of view, so it is shown again
    // but not moved.
    if (moved) {
        if (isHidden())
            show();
        return;
    }
    adjustSize();
    // In a dense plan the bar must leave the next object free to click:
    // the first free side, else the one covering fewest.
    QPoint best;
    int fewest = std::numeric_limits<int>::max();
    // The strict comparison lets the earlier side keep a tie. With 2 objects covered on the right,
    // 1 on the left, 1 below and 3 above, the bar goes left.
    for (Side side : {Side::Right, Side::Left, Side::Below, Side::Above}) {
        const QPoint at = placementBeside(global, area, side);
        const int covered = coveredObjects(view, QRect(at, size()), selected);
        if (covered < fewest) {
            fewest = covered;
            best = at;
        }
        if (covered == 0)
            break;
    }
    move(best);
    placed = true;
    if (isHidden())
        show();
}

void ContextStrokeFillBar::standWithoutBounds()
{
    adjustSize();
    // Once beside its targets the bar keeps its place while they are
    // redrawn. Before that (a selection made as its objects are built) it
    // would show where an earlier selection left it, or at the window's
    // corner: it waits out of sight for the canvas to draw them.
    if (placed || moved)
        return;
    closePopovers();
    hide();
}

// Keeps at most one view connected; null ends the watching. repositionOver calls this again from
// inside the frame handler, and the early return for the same view keeps the handler from
// disconnecting itself while it runs.
void ContextStrokeFillBar::watchFramesOf(Canvas2DView *view)
{
    if (view && view == framesOf && frameWatch)
        return;
    disconnect(frameWatch);
    frameWatch = {};
    framesOf = view;
    if (!view)
        return;
    // What the canvas draws of the targets can grow with no change of
    // theirs that the bar hears of (an imported fixture's outline lands
    // after its first frames): each frame the bar stands by the bounds
    // drawn. A frame then costs a walk over the selection, so beyond the
    // limit only a bar still waiting for its place looks.
    frameWatch = connect(view, &Canvas2DView::framePainted, this, [this, view] {
        if (!hasTargets() || moved || (placed && view->selectedObjects().size() > kFrameWatchLimit))
            return;
        QSet<UniqueId> selected;
        // repositionOver records the new bounds, so the following frames end here until the
        // drawing changes again.
        if (drawnSelectionBounds(view, selected) == drawnBounds)
            return;
        repositionOver(view);
        emit placementChanged();
    });
}

void ContextStrokeFillBar::anchorWithin(const QRect &rect, const QRect &area)
{
    watchFramesOf(nullptr);
    const bool known = rect.left() <= rect.right() && rect.top() <= rect.bottom();
    // Not known yet (the view has not drawn the selection): by the view's
    // right half, as anchorToWidget stands it, but inside the view.
    const QRect shown = known ? rect.intersected(area)
                              : QRect(area.center().x(), area.center().y() - area.height() / 4,
                                      area.right() - area.center().x(), area.height() / 2);
    if (!hasTargets() || shown.isEmpty()) {
        closePopovers();
        hide();
        return;
    }
    // Shown before anchoring, because anchorToScreenRect returns early for a dragged bar, which
    // must still reappear.
    if (isHidden())
        show();
    anchorToScreenRect(shown, area);
}

void ContextStrokeFillBar::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(palette.border, 1.0));
    painter.setBrush(palette.background);
    // The half-pixel inset centres the one-pixel border on whole pixels, so it stays sharp and is
    // not cut off at the edge. The window is translucent, so the corners outside the curve stay
    // clear.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0), 8.0, 8.0, Qt::AbsoluteSize);
}

void ContextStrokeFillBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging = true;
    // Remembers where in the bar the press landed, so the bar does not jump to the cursor. A press
    // at (510, 250) on a bar at (500, 240) gives (10, 10), and a cursor at (600, 300) then puts
    // the bar at (590, 290).
    dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void ContextStrokeFillBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - dragOffset);
    // From here on the placing methods leave the position alone, until setObjects takes a
    // different selection.
    moved = true;
    event->accept();
}

void ContextStrokeFillBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button during a drag does not end it; only the left one does.
    if (!dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging = false;
    event->accept();
}

} // namespace VRO
