#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;

namespace VRO {

class Canvas2DView;
class Document;
class DocumentObject;

// Copy, Cut, Paste and Paste in Place on the active canvas's selection, and
// whether each can run now (a selection to copy, objects to paste).
class ClipboardCommands : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        std::function<Canvas2DView *()> activeCanvas;
        std::function<Document *()> document;
        // The document's undo stack has grown.
        std::function<void()> undoChanged;
        // A paste was refused, with the reason to show.
        std::function<void(const QString &reason)> refuse;
    };

    ClipboardCommands(QObject *parent, Port port);
    ~ClipboardCommands() override;

    // Adds the four commands to the Edit menu and follows the system clipboard.
    void build(QMenu *edit);
    QAction *copyAction() const { return copyItem; }
    QAction *cutAction() const { return cutItem; }
    QAction *pasteAction() const { return pasteItem; }
    QAction *pasteInPlaceAction() const { return pasteInPlaceItem; }

    void updateActions();
    void copy();
    void cut();
    // Under the pointer when it is over the canvas, else offset from the copies.
    void paste();
    void pasteInPlace();

private:
    // Keeps the paste that made `pasted`, or takes its step back and refuses
    // it where a copy would lie on a locked layer. Whether it was kept.
    bool keepPasted(Document *document, const QList<DocumentObject *> &pasted);

    Port port;
    QAction *copyItem = nullptr;
    QAction *cutItem = nullptr;
    QAction *pasteItem = nullptr;
    QAction *pasteInPlaceItem = nullptr;
};

} // namespace VRO
