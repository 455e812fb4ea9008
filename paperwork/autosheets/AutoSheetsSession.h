#pragma once

#include "paperwork/autosheets/AutoSheetLayout.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace VRO {

class AutoSheetsOverlay;
class Canvas2DView;
class Document;
class GeneralSceneDescription;
class PaperProperties;

// One interactive Auto Sheets preview: real sheets are built in the document
// outside any undo step, rebuilt as the options change, and either kept as
// one "Auto Sheets" step or removed again.
class AutoSheetsSession : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<GeneralSceneDescription *(PaperProperties *)> sceneForSheet;
        std::function<void(PaperProperties *)> showSheet;
    };

    AutoSheetsSession(Document *document, GeneralSceneDescription *scene, PaperProperties *templateSheet,
                      Canvas2DView *canvas, QWidget *hostWidget, Hooks hooks, QObject *parent = nullptr);
    ~AutoSheetsSession() override;

    bool start();
    void accept();
    void cancel();
    bool allowsInput(QWidget *widget, QEvent *event) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Read-only state for the window and its checks.
    bool isActive() const { return active; }
    AutoSheetsOverlay *overlayWidget() const { return overlay.get(); }
    QList<PaperProperties *> previewSheets() const;
    QList<UniqueId> previewObjectIds() const { return createdIds; }
    int currentSheetIndex() const { return currentIndex; }
    int rebuildCount() const { return rebuilds; }
    bool rebuildPending() const { return rebuildTimer.isActive(); }

signals:
    void finished(bool accepted);

private:
    void end(bool accepted);
    void rebuild();
    void showIndex(int index);
    void step(int delta);
    void updateStatus();
    void removeFromDocument(const QList<UniqueId> &ids);

    QPointer<Document> document;
    QPointer<GeneralSceneDescription> scene;
    QPointer<PaperProperties> templateSheet;
    QPointer<Canvas2DView> canvas;
    QPointer<QWidget> hostWidget;
    Hooks hooks;
    AutoSheetLayout::SceneSummary summary;
    std::unique_ptr<AutoSheetsOverlay> overlay;
    QTimer rebuildTimer;
    QList<UniqueId> createdIds;
    QList<QPointer<PaperProperties>> sheets;
    QList<QString> sheetKeys;
    QPointer<PaperProperties> shownSheet;
    int currentIndex = 0;
    bool active = false;
    int rebuilds = 0;
    // What a cancel must give back: the document as it was before the run.
    bool wasModified = false;
    int undoDepthAtStart = 0;
};

} // namespace VRO
