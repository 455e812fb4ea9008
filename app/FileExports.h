#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMainWindow;

namespace VRO {

class Canvas2DView;
class Document;
class DocumentStore;
class GeneralSceneDescription;
class PaperProperties;
class StatusOverlay;
class StatusProgressBar;

// The window's exports of a whole drawing: the MVR export of the design
// (its dialog, the progress of a large one and the message or notes that
// name what was written), the sheets' image and PDF export, the DXF export,
// and the Debug menu's batch conversion of a folder
// of drawings by the console program beside the application. The window
// is the dialogs' parent; everything else comes through the port.
class FileExports : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        std::function<Document *()> document;
        // The design's container, what an MVR export writes.
        std::function<GeneralSceneDescription *()> container;
        std::function<DocumentStore *()> store;
        // Its selection can be exported alone.
        std::function<Canvas2DView *()> designCanvas;
        std::function<StatusOverlay *()> overlay;
        std::function<StatusProgressBar *()> progressBar;
        std::function<void(const QString &text, int ms)> showStatus;
        // The sheet export's canvas, the sheet it shows (its space is not
        // made), and the active document's file, where the export dialog starts.
        std::function<Canvas2DView *()> paperCanvas;
        std::function<void(PaperProperties *sheet)> showSheet;
        std::function<QString()> filePath;
    };

    FileExports(QMainWindow *window, Port port);

    void exportMvr();
    void batchConvertDwg();
    // The sheets' PDF, PNG or JPEG export dialog (format 0, 1 or 2) on the
    // paper canvas; nothing without a document or that canvas.
    void exportSheets(int format);
    // The design as DXF, written by the worker program beside the application.
    void exportDxf();

private:
    QMainWindow *window;
    Port port;
};

} // namespace VRO
