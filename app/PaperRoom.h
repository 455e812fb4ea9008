#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QMainWindow;
class QPainterPath;
class QWidget;

namespace VRO {

class AutoSheetsSession;
class Canvas2DView;
class Document;
class DocumentObject;
class DocumentStore;
class GeneralSceneDescription;
class PaperProperties;
class Scene;
class SheetControlsWidget;

// The sheet the paper canvas shows and the spaces behind sheets, sheet
// viewports made from a crop outline, and the Auto Sheets preview (one at
// a time). The window is the dialogs' and the preview's parent; the
// document, the paper canvas and the sheet controls come through the port.
class PaperRoom : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        // The document bound to the views, and its store.
        std::function<Document *()> document;
        std::function<DocumentStore *()> store;
        std::function<Canvas2DView *()> paperCanvas;
        std::function<SheetControlsWidget *()> sheetControls;
        std::function<GeneralSceneDescription *()> designContainer;
        std::function<Scene *()> scene;
        std::function<bool()> paperworkMode;
        // Switches to the paperwork workbench.
        std::function<void()> enterPaperwork;
        // Where the Auto Sheets preview places its bar.
        std::function<QWidget *()> previewHost;
        // A preview that ended changed the undo history.
        std::function<void()> undoChanged;
        std::function<void(const QString &, int)> showStatus;
    };

    PaperRoom(QMainWindow *window, Port port);
    ~PaperRoom() override;

    // The container that holds a sheet's content; made on first request.
    GeneralSceneDescription *sheetContainerFor(PaperProperties *sheet);
    // The sheet controls' sheet, else the document's first.
    PaperProperties *activeSheet() const;
    // Shows the sheet on the paper canvas and the sheet controls; its space
    // is made when missing only with `createSpace`.
    void showSheet(PaperProperties *sheet, bool createSpace = true);
    // The sheet controls picked a sheet (null shows none): the paper, the
    // stack and the active container follow.
    void followActiveSheet(PaperProperties *sheet);
    // A sheet or sheet space about to leave the document is taken off the
    // paper canvas and the sheet controls first; once the step is over, the
    // paper shows the sheet the controls fall back to.
    void forgetRemovedSheet(DocumentObject *object);
    // A sheet viewport of the crop outline, on the sheet and at the scale
    // the user picks; then the sheet is shown in paperwork.
    void createViewport(const QPainterPath &cropPath, const QList<DocumentObject *> &cropObjects);

    void startAutoSheets();
    void cancelAutoSheets();
    AutoSheetsSession *autoSheetsPreview() const;

private:
    // The paper lost its sheet to a removal: show the controls' sheet when
    // the document is settled and nothing else was shown meanwhile.
    void showSheetLeft();

    QMainWindow *window;
    Port port;
    bool sheetLeftPending = false;
    QPointer<AutoSheetsSession> autoSheets;
};

} // namespace VRO
