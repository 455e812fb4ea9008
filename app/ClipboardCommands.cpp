/*
 * Runs copy, cut and two kinds of paste on the canvas and document that the port's callbacks
 * return at the moment of the call, so neither is cached here. Copy and cut hand the selection to
 * SceneClipboard. The pastes create their objects first and pass them through keepPasted, which
 * may roll the whole step back before anything is selected. Cut and the pastes then call
 * undoChanged, and the menu items are refreshed last.
 */
#include "app/ClipboardCommands.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/organisation/LockedActiveLayer.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

namespace VRO {

ClipboardCommands::ClipboardCommands(QObject *parent, Port port)
    : QObject(parent)
    , port(std::move(port))
{
}

ClipboardCommands::~ClipboardCommands() = default;

void ClipboardCommands::build(QMenu *edit)
{
    copyItem = edit->addAction(tr("&Copy"), QKeySequence::Copy, this, &ClipboardCommands::copy);
    cutItem = edit->addAction(tr("Cu&t"), QKeySequence::Cut, this, &ClipboardCommands::cut);
    pasteItem = edit->addAction(tr("&Paste"), QKeySequence::Paste, this, &ClipboardCommands::paste);
    pasteInPlaceItem = edit->addAction(tr("Paste in &Place"), QKeySequence(QStringLiteral("Ctrl+Shift+V")), this,
                                       &ClipboardCommands::pasteInPlace);
    // The system clipboard also changes when another program copies, so the paste items follow its
    // signal rather than this class's own copies. With this object as receiver, Qt drops the
    // connection when it is destroyed.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardCommands::updateActions);
    updateActions();
}

// The items are null until build has run, hence the checks. Selection changes are not connected
// here, so whoever changes the selection calls this to refresh Copy and Cut.
void ClipboardCommands::updateActions()
{
    Canvas2DView *canvas = port.activeCanvas();
    const bool haveSelection = canvas && !canvas->selectedObjects().isEmpty();
    const bool canPaste = SceneClipboard::hasObjects();
    if (copyItem)
        copyItem->setEnabled(haveSelection);
    if (cutItem)
        cutItem->setEnabled(haveSelection);
    if (pasteItem)
        pasteItem->setEnabled(canPaste);
    if (pasteInPlaceItem)
        pasteInPlaceItem->setEnabled(canPaste);
}

void ClipboardCommands::copy()
{
    Canvas2DView *canvas = port.activeCanvas();
    if (!canvas)
        return;
    const QList<DocumentObject *> selected = canvas->selectedObjects();
    if (!selected.isEmpty())
        SceneClipboard::copy(selected);
    updateActions();
}

void ClipboardCommands::cut()
{
    Canvas2DView *canvas = port.activeCanvas();
    Document *document = port.document();
    if (!canvas || !document)
        return;
    const QList<DocumentObject *> selected = canvas->selectedObjects();
    if (selected.isEmpty())
        return;
    // The copy has to come before the deletion, while the selected objects are still in the
    // document.
    SceneClipboard::copy(selected);
    canvas->deleteSelection();
    port.undoChanged();
    updateActions();
}

bool ClipboardCommands::keepPasted(Document *document, const QList<DocumentObject *> &pasted)
{
    // Copies filed on a locked layer, as their originals are, could be
    // neither edited nor deleted there.
    const QString refusal = lockedLayerRefusal(pasted);
    if (refusal.isEmpty())
        return true;
    // The paste's own step, taken back whole and off the undo stack.
    if (document->reopenLastTransaction())
        document->rollbackTransaction();
    if (port.refuse)
        port.refuse(refusal);
    updateActions();
    return false;
}

void ClipboardCommands::paste()
{
    Canvas2DView *canvas = port.activeCanvas();
    Document *document = port.document();
    if (!document)
        return;
    // Under the pointer when it is over the canvas, else the usual offset. A
    // window without a canvas (no GPU) still pastes, at the offset.
    QList<DocumentObject *> pasted;
    // Without a canvas this point goes unused, because the test below checks canvas first.
    const QPoint local = canvas ? canvas->mapFromGlobal(QCursor::pos()) : QPoint();
    if (canvas && canvas->isVisible() && canvas->rect().contains(local))
        pasted = SceneClipboard::paste(document, SceneClipboard::AtPoint,
                                       canvas->camera.screenToWorld(QPointF(local)));
    else
        pasted = SceneClipboard::paste(document, SceneClipboard::Offset);
    // Checked before adopting and selecting, so that a paste that was rolled back leaves no
    // selection of removed objects.
    if (!keepPasted(document, pasted))
        return;
    if (canvas && !pasted.isEmpty()) {
        // Pasted while editing inside a group, they join that group.
        canvas->adoptIntoEditContainer(pasted, true);
        canvas->setSelectedObjects(pasted);
    }
    port.undoChanged();
    updateActions();
}

void ClipboardCommands::pasteInPlace()
{
    Canvas2DView *canvas = port.activeCanvas();
    Document *document = port.document();
    if (!document)
        return;
    bool fromOther = false;
    const QList<DocumentObject *> pasted =
        SceneClipboard::paste(document, SceneClipboard::InPlace, QPointF(), &fromOther);
    if (!keepPasted(document, pasted))
        return;
    if (canvas && !pasted.isEmpty()) {
        canvas->adoptIntoEditContainer(pasted, true);
        // Set before framing, which works on the selection.
        canvas->setSelectedObjects(pasted);
        // Copied elsewhere, they may lie off screen.
        if (fromOther)
            canvas->frameSelection();
    }
    port.undoChanged();
    updateActions();
}

} // namespace VRO
