/*
 * Runs a live preview in which real sheets are added to the document while the user adjusts the
 * options. start() summarises the design, opens the overlay, installs an application-wide event
 * filter and builds the first preview. Option changes then lead, after a short delay, to
 * rebuild(), which replaces outdated sheets and tracks in createdIds what it added. accept()
 * records those ids as one transaction, cancel() has the objects removed, and both finish in
 * end(). Until then eventFilter() restricts keyboard and mouse input across the application.
 */
#include "paperwork/autosheets/AutoSheetsSession.h"

#include "canvas/Canvas2DView.h"
#include "paperwork/autosheets/AutoSheetsOverlay.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>

namespace VRO {

namespace {

// Each option change restarts the single-shot timer, so a burst gives one rebuild: changes at 0,
// 50 and 100 ms lead to a single rebuild at about 220 ms.
constexpr int kRebuildDelayMs = 120;

bool isSubmitKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isWithin(const QWidget *widget, const QWidget *ancestor)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

} // namespace

AutoSheetsSession::AutoSheetsSession(Document *doc, GeneralSceneDescription *designScene, PaperProperties *sheet,
                                     Canvas2DView *view, QWidget *host, Hooks sessionHooks, QObject *parent)
    : QObject(parent)
    , document(doc)
    , scene(designScene)
    , templateSheet(sheet)
    , canvas(view)
    , hostWidget(host)
    , hooks(std::move(sessionHooks))
{
    rebuildTimer.setSingleShot(true);
    rebuildTimer.setInterval(kRebuildDelayMs);
    connect(&rebuildTimer, &QTimer::timeout, this, &AutoSheetsSession::rebuild);
}

AutoSheetsSession::~AutoSheetsSession()
{
    if (active && qApp)
        qApp->removeEventFilter(this);
}

// Entries can be null, as a sheet may have been deleted from the document since the last rebuild.
QList<PaperProperties *> AutoSheetsSession::previewSheets() const
{
    QList<PaperProperties *> result;
    for (const QPointer<PaperProperties> &sheet : sheets)
        result << sheet.data();
    return result;
}

bool AutoSheetsSession::start()
{
    // The scene hook is required here, while showSheet is optional and tested before each call. An
    // open transaction also refuses the start, because preview objects would be added in the
    // middle of that step.
    if (active || !document || !scene || !canvas || !hooks.sceneForSheet || document->hasActiveTransaction())
        return false;
    summary = AutoSheetLayout::analyse(document, scene);
    if (summary.empty)
        return false;
    AutoSheetLayout::Options options;
    options.planPerTrade = !summary.trades.isEmpty();
    if (templateSheet) {
        // Custom is not among the sizes the overlay offers, so it is passed on as -1, the unset
        // value.
        options.paperSize = templateSheet->paperSize() == PaperProperties::Custom ? -1 : templateSheet->paperSize();
        options.orientation = templateSheet->orientation();
    }
    // Both values are taken before the first preview touches the document; end() compares against
    // them to decide whether the modified flag can be cleared.
    wasModified = document->isModified();
    undoDepthAtStart = int(document->undoStackNames().size());
    // Must be set before rebuild(), which does nothing while the session is inactive.
    active = true;
    canvas->setSelectedObjects({});
    QWidget *overlayParent = canvas->overlayHost ? canvas->overlayHost : static_cast<QWidget *>(canvas.data());
    overlay = std::make_unique<AutoSheetsOverlay>(overlayParent, &summary, options);
    connect(overlay.get(), &AutoSheetsOverlay::optionsChanged, this, [this] { rebuildTimer.start(); });
    connect(overlay.get(), &AutoSheetsOverlay::stepSheet, this, &AutoSheetsSession::step);
    connect(overlay.get(), &AutoSheetsOverlay::acceptRequested, this, &AutoSheetsSession::accept);
    connect(overlay.get(), &AutoSheetsOverlay::cancelRequested, this, &AutoSheetsSession::cancel);
    qApp->installEventFilter(this);
    rebuild();
    return true;
}

void AutoSheetsSession::rebuild()
{
    if (!active || !document || !overlay)
        return;
    // Tries again after another delay for as long as someone else's transaction is open.
    if (document->hasActiveTransaction()) {
        rebuildTimer.start();
        return;
    }
    ++rebuilds;
    // Collects the id of every object added during the build, not just the sheets, whether
    // announced singly or in bulk. The lambdas hold a reference to this local list, so both
    // connections must be cut before the function returns.
    QList<UniqueId> added;
    const QMetaObject::Connection single =
        connect(document, &Document::objectAdded, this, [&added](DocumentObject *object) {
            if (object)
                added << object->id();
        });
    const QMetaObject::Connection bulk =
        connect(document, &Document::bulkObjectsAdded, this, [&added](const QList<DocumentObject *> &objects) {
            for (DocumentObject *object : objects)
                if (object)
                    added << object->id();
        });
    // Copies are needed because the members are refilled below while the old sheets are still
    // being compared.
    const QList<QPointer<PaperProperties>> previousSheets = sheets;
    const QList<QString> previousKeys = sheetKeys;
    // A sheet is reused only if the same position had the same key. If the old keys were A, B, C,
    // asking for C at position 1 finds B there and gives null. A sheet deleted meanwhile also
    // gives null.
    const auto reuse = [&previousSheets, &previousKeys](int index, const QString &key) -> PaperProperties * {
        if (index < previousSheets.size() && index < previousKeys.size() && previousKeys.at(index) == key)
            return previousSheets.at(index).data();
        return nullptr;
    };
    const QList<AutoSheetLayout::BuiltPage> built = AutoSheetLayout::build(
        document, summary, overlay->currentOptions(), templateSheet.data(), hooks.sceneForSheet, reuse);
    disconnect(single);
    disconnect(bulk);

    sheets.clear();
    sheetKeys.clear();
    for (const AutoSheetLayout::BuiltPage &page : built) {
        sheets << page.sheet;
        sheetKeys << page.key;
    }
    QList<UniqueId> doomed;
    for (const QPointer<PaperProperties> &old : previousSheets) {
        if (!old || sheets.contains(old))
            continue;
        doomed << old->id();
        // Found, never made: a container created here would outlive the run.
        if (GeneralSceneDescription *space = GeneralSceneDescription::findForSheet(document, old)) {
            doomed << space->id();
            for (const UniqueId &member : space->objectsLink().ids())
                doomed << member;
        }
    }
    // Ids about to be removed must leave createdIds, or accept() would record objects that no
    // longer exist.
    for (const UniqueId &id : std::as_const(doomed))
        createdIds.removeAll(id);
    createdIds << added;
    // With no sheet left, what was made for the sheets (a title block
    // layout and its parts) has nothing to serve.
    if (sheets.isEmpty()) {
        doomed << createdIds;
        createdIds.clear();
    }
    // The display moves on before the removal, since the sheet on show may be among those removed.
    showIndex(currentIndex);
    if (!doomed.isEmpty())
        removeFromDocument(doomed);
}

// Clamps the index to the available sheets: with three of them, -1 gives 0 and 5 gives 2. With
// none, the template sheet is shown if there is one. A sheet that is already on show is not shown
// again, but the status is updated in any case.
void AutoSheetsSession::showIndex(int index)
{
    const int n = int(sheets.size());
    PaperProperties *target = nullptr;
    if (n <= 1) {
        currentIndex = 0;
        target = n == 1 ? sheets.first().data() : templateSheet.data();
    } else if (index < 0) {
        currentIndex = 0;
        target = sheets.first().data();
    } else {
        currentIndex = std::min(index, n - 1);
        target = sheets.at(currentIndex).data();
    }
    if (target && target != shownSheet && hooks.showSheet) {
        hooks.showSheet(target);
        shownSheet = target;
    } else if (n == 0 && !target && shownSheet && shownSheet != templateSheet && hooks.showSheet) {
        // With no sheet to fall back on, a preview sheet about to go must not
        // stay on show. A preview sheet that vanished otherwise is skipped.
        hooks.showSheet(nullptr);
        shownSheet = nullptr;
    }
    updateStatus();
}

void AutoSheetsSession::step(int delta)
{
    showIndex(currentIndex + delta);
}

void AutoSheetsSession::updateStatus()
{
    if (!overlay)
        return;
    overlay->setStatus(currentIndex, int(sheets.size()),
                       AutoSheetLayout::viewCount(summary, overlay->currentOptions()));
}

void AutoSheetsSession::accept()
{
    if (!active || !document)
        return;
    // Applies a change still waiting for the timer, so that the accepted sheets match the options
    // on screen.
    if (rebuildTimer.isActive()) {
        rebuildTimer.stop();
        rebuild();
    }
    // The objects already exist, so the transaction only records their creation. If there is
    // nothing to record, or another transaction is open, the run ends as not accepted and the
    // preview is removed.
    if (!createdIds.isEmpty() && !document->hasActiveTransaction()) {
        document->openTransaction(QStringLiteral("Auto Sheets"));
        for (const UniqueId &id : std::as_const(createdIds))
            document->recordExistingCreation(id);
        document->commitTransaction();
        createdIds.clear();
        end(true);
        return;
    }
    end(false);
}

void AutoSheetsSession::cancel()
{
    if (active)
        end(false);
}

void AutoSheetsSession::removeFromDocument(const QList<UniqueId> &ids)
{
    if (!document || ids.isEmpty())
        return;
    // Inside someone else's open step the removal must not be recorded as
    // deleting objects that step never made: claiming them first lets the
    // pair cancel out.
    if (document->hasActiveTransaction())
        for (const UniqueId &id : ids)
            document->recordExistingCreation(id);
    document->removeObjects(ids);
}

void AutoSheetsSession::end(bool accepted)
{
    active = false;
    rebuildTimer.stop();
    if (qApp)
        qApp->removeEventFilter(this);
    overlay.reset();
    if (!accepted && document) {
        // Goes back to the template sheet, or to none, before the preview sheets are removed.
        if (hooks.showSheet) {
            if (templateSheet && shownSheet != templateSheet)
                hooks.showSheet(templateSheet);
            else if (!templateSheet && shownSheet)
                hooks.showSheet(nullptr);
        }
        removeFromDocument(createdIds);
        // Nothing the run did is left: neither is its mark on the document.
        if (!wasModified && int(document->undoStackNames().size()) == undoDepthAtStart
            && !document->hasActiveTransaction())
            document->setModified(false);
    }
    createdIds.clear();
    sheets.clear();
    sheetKeys.clear();
    shownSheet = nullptr;
    // Emitted last, when the session's state is already cleared.
    emit finished(accepted);
}

// The tests run in order, so the canvas rules apply only to a canvas outside hostWidget. There the
// context menu is refused and mouse buttons pass only if the middle button is involved, either as
// the cause of the event or as one still held down.
bool AutoSheetsSession::allowsInput(QWidget *widget, QEvent *event) const
{
    if (!widget)
        return true;
    if (overlay && overlay->owns(widget))
        return true;
    if (hostWidget && isWithin(widget, hostWidget) && !qobject_cast<QMenuBar *>(widget))
        return true;
    if (canvas && isWithin(widget, canvas)) {
        if (event->type() == QEvent::ContextMenu)
            return false;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            return mouse->button() == Qt::MiddleButton || (mouse->buttons() & Qt::MiddleButton);
        }
        return false;
    }
    return false;
}

bool AutoSheetsSession::eventFilter(QObject *watched, QEvent *event)
{
    if (!active)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut; the press is then handled below.
        if (key == Qt::Key_Escape || isSubmitKey(key))
            event->accept();
        return false;
    }
    // Swallows shortcuts for as long as the run is active.
    case QEvent::Shortcut:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        // Receivers that are not widgets, such as the native window object, are let through; the
        // event is tested when it reaches a widget.
        return widget && !allowsInput(widget, event);
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool popupOpen = QApplication::activePopupWidget() != nullptr;
        const bool ownWidget = widget && overlay && overlay->owns(widget);
        if (key == Qt::Key_Escape) {
            // An open popup gets Escape first, so closing a drop-down list does not cancel the
            // whole run.
            if (popupOpen)
                return false;
            cancel();
            return true;
        }
        if (isSubmitKey(key)) {
            if (ownWidget
                && (popupOpen || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)
                    || qobject_cast<QLineEdit *>(widget)))
                return false;
            accept();
            return true;
        }
        return !ownWidget;
    }
    default:
        return false;
    }
}

} // namespace VRO
