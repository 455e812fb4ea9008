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
class StatusOverlay;
class StatusProgressBar;

// The window's exports of a whole drawing: the MVR export of the design
// (its dialog, the progress of a large one and the message or notes that
// name what was written) and the Debug menu's batch conversion of a folder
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
    };

    FileExports(QMainWindow *window, Port port);

    void exportMvr();
    void batchConvertDwg();

private:
    QMainWindow *window;
    Port port;
};

} // namespace VRO
