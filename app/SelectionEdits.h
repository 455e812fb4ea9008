#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QMainWindow;

namespace VRO {

class AlignDistributePanel;
class Canvas2DView;
class Document;
class DuplicateArrayDialog;
class RescaleTool;
class StatusOverlay;

// The Tools menu's numeric edits of the selection: Transform, Rescale,
// Duplicate Array (one dialog at a time, on the design canvas) and Align &
// Distribute (one panel, on the canvas it was opened for). The window is
// the dialogs' parent and tells it when its document changes.
class SelectionEdits : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        std::function<Document *()> document;
        std::function<Canvas2DView *()> designCanvas;
        std::function<Canvas2DView *()> activeCanvas;
        std::function<bool()> paperworkMode;
        std::function<StatusOverlay *()> overlay;
    };

    SelectionEdits(QMainWindow *window, Port port);
    ~SelectionEdits() override;

    void openTransformDialog();
    void openRescaleDialog();
    void openDuplicateArrayDialog();
    void openAlignDistribute();
    // Closes the align panel, putting previewed objects back first.
    void discardAlignPanel();

    AlignDistributePanel *alignDistributePanel() const;
    DuplicateArrayDialog *duplicateArrayDialog() const;
    // Made on first use.
    RescaleTool *rescaleTool();

    // What the document binding tells: previews never reach a file, and
    // dialogs work on the drawing they were opened on only.
    void settle();
    void beforeBinding(const Document *next);
    void beforeNewDocument();

private:
    QMainWindow *window;
    Port port;
    QPointer<AlignDistributePanel> alignPanel;
    QPointer<DuplicateArrayDialog> arrayDialog;
    RescaleTool *rescaler = nullptr;
};

} // namespace VRO
