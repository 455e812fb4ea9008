/*
 * Opens the dialogs and the panel that transform, rescale, array-copy and align selected objects,
 * and passes what the user entered to the tools that change the document. Transform and Rescale
 * are modal: they block in exec() and apply once it returns. The array dialog and the align panel
 * stay open beside the editor, so they are held in QPointers, follow the selection through signals
 * and must be told when the document changes. Document and canvases are asked for through the port
 * instead of being stored, since either can change while a dialog is up.
 */
#include "app/SelectionEdits.h"

#include "app/StatusOverlay.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "tools/AlignDistributePanel.h"
#include "tools/DuplicateArrayDialog.h"
#include "tools/RescaleDialog.h"
#include "tools/RescaleTool.h"
#include "tools/TransformDialog.h"
#include "tools/TransformTool.h"

#include <QMainWindow>

namespace VRO {

namespace {

// What a modal selection dialog applies to, read at OK rather than at opening:
// a script or a peer may have changed the selection or removed some of it
// while the dialog was up.
QList<DocumentObject *> selectionWhenAccepted(const Canvas2DView *canvas)
{
    return canvas->selectedObjects();
}

} // namespace

SelectionEdits::SelectionEdits(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

SelectionEdits::~SelectionEdits() = default;

AlignDistributePanel *SelectionEdits::alignDistributePanel() const
{
    return alignPanel;
}

DuplicateArrayDialog *SelectionEdits::duplicateArrayDialog() const
{
    return arrayDialog;
}

RescaleTool *SelectionEdits::rescaleTool()
{
    if (!rescaler)
        rescaler = new RescaleTool(window);
    return rescaler;
}

void SelectionEdits::openTransformDialog()
{
    Canvas2DView *designCanvas = port.designCanvas();
    if (!port.document() || !designCanvas)
        return;
    // Only the dialog uses this count; the edit takes the selection as it stands after OK.
    const qsizetype count = designCanvas->selectedObjects().size();
    if (count == 0)
        return;
    TransformDialog dialog(int(count), window);
    // exec() runs its own event loop, so the document may be closed meanwhile; the port is asked
    // again instead of trusting the earlier check.
    if (dialog.exec() != QDialog::Accepted || !port.document())
        return;
    TransformTool::applyNumericTransform(selectionWhenAccepted(designCanvas), dialog.kind(), dialog.values(),
                                         dialog.applyMode(), port.document());
}

void SelectionEdits::openRescaleDialog()
{
    Canvas2DView *designCanvas = port.designCanvas();
    if (!port.document() || !designCanvas)
        return;
    // Opens with nothing selected too, unlike Transform, because the whole document can be
    // rescaled; the flag tells the dialog whether a selection exists.
    RescaleDialog dialog(0.0, !designCanvas->selectedObjects().isEmpty(), window);
    if (dialog.exec() != QDialog::Accepted || !port.document())
        return;
    const QList<DocumentObject *> selection = selectionWhenAccepted(designCanvas);
    const bool whole = dialog.wholeDocument();
    // A whole-document rescale keeps the world origin fixed, a selection its own centre: bounds at
    // (100, 200) sized 400 by 100 give (300, 250). One non-zero side is enough, so a flat line
    // still has a centre; with both zero the origin stays.
    QPointF pivot(0.0, 0.0);
    if (!whole) {
        const QRectF bounds = designCanvas->selectionWorldBounds();
        if (bounds.width() != 0.0 || bounds.height() != 0.0)
            pivot = bounds.center();
    }
    RescaleTool *tool = rescaleTool();
    tool->setSelection(selection);
    tool->applyRescale(dialog.factor, whole ? RescaleTool::Scope::WholeDocument : RescaleTool::Scope::Selection,
                       dialog.scaleTextSizes(), port.document(), pivot);
}

void SelectionEdits::openDuplicateArrayDialog()
{
    Document *bound = port.document();
    Canvas2DView *designCanvas = port.designCanvas();
    if (!bound || !designCanvas || port.paperworkMode())
        return;
    // A second request brings the open dialog forward with its values kept. Once a closed dialog
    // is deleted the QPointer reads null, and the next request builds a new one.
    if (arrayDialog) {
        arrayDialog->raise();
        arrayDialog->activateWindow();
        return;
    }
    const QList<DocumentObject *> selection = designCanvas->selectedObjects();
    if (selection.isEmpty())
        return;
    auto *dialog = new DuplicateArrayDialog(selection, bound, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    arrayDialog = dialog;
    connect(designCanvas, &Canvas2DView::selectionChanged, dialog, &DuplicateArrayDialog::setSelection);
    // The dialog is not modal and may outlive the document; this guarded pointer then turns null,
    // where a captured raw one would dangle.
    QPointer<Document> document = bound;
    // The dialog can still be read here: WA_DeleteOnClose deletes it later, through the event
    // loop.
    connect(dialog, &QDialog::finished, this, [this, dialog, document](int result) {
        if (result != QDialog::Accepted || !document)
            return;
        const QList<DocumentObject *> sources = dialog->selection();
        if (sources.isEmpty())
            return;
        const QList<SceneObject *> copies = DuplicateArrayDialog::apply(sources, dialog->params(), document);
        Canvas2DView *canvas = port.designCanvas();
        // The copies belong to the document the dialog was opened on, so they are selected only
        // while that one is still bound.
        if (copies.isEmpty() || !canvas || document != port.document())
            return;
        QList<DocumentObject *> selected = sources;
        for (SceneObject *copy : copies)
            selected << copy;
        canvas->setSelectedObjects(selected);
    });
    dialog->show();
    dialog->raise();
}

void SelectionEdits::openAlignDistribute()
{
    Canvas2DView *canvas = port.activeCanvas();
    if (!port.document() || !canvas)
        return;
    // A panel serves one canvas for its whole life, so asking from another canvas replaces it.
    if (alignPanel && alignPanel->canvasView() != canvas)
        discardAlignPanel();
    if (!alignPanel) {
        alignPanel = new AlignDistributePanel(canvas, window);
        // A selection change ends the arrangement, as Cancel does.
        connect(canvas, &Canvas2DView::selectionChanged, alignPanel.data(),
                &AlignDistributePanel::onSelectionChanged);
    }
    StatusOverlay *overlay = port.overlay();
    if (!alignPanel->open(port.document(), canvas->selectedObjects()) && overlay)
        overlay->showWarning(tr("Align & Distribute needs 2+ unlocked, visible objects selected."), 4000, -1,
                             QStringLiteral("align-needs-selection"));
}

void SelectionEdits::discardAlignPanel()
{
    if (!alignPanel)
        return;
    alignPanel->clearPreview();
    // Deleting at once clears the QPointer, which openAlignDistribute() tests right after this
    // call.
    delete alignPanel.data();
}

void SelectionEdits::settle()
{
    // Previewed align positions are no edit: they never reach a file.
    if (alignPanel)
        alignPanel->clearPreview();
}

// Call while the port still returns the outgoing document: the test compares it with the next one,
// and binding the same document again leaves the panel open.
void SelectionEdits::beforeBinding(const Document *next)
{
    // The panel arranges objects of the drawing it was opened on: left open
    // over another tab it would preview into a parked drawing, which a later
    // tab close saves unsettled.
    if (alignPanel && alignPanel->isVisible() && next != port.document())
        alignPanel->onCancel();
}

void SelectionEdits::beforeNewDocument()
{
    // The array dialog copies objects of the drawing it was opened on.
    if (arrayDialog)
        arrayDialog->close();
}

} // namespace VRO
