#pragma once

#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWidget>

class QPushButton;

namespace VRO {

class AppearancePopover;
class AppearanceSwatch;
class Canvas2DView;
class Document;
class DocumentAssetStore;
class DocumentObject;
class FillEditorWidget;
class SceneObject2D;
class StrokeEditorWidget;
class TextEditorWidget;

// The floating bar that follows the selection to edit its stroke and fill.
// It keeps the 2D objects of the selection it is given, forgets those the
// document removes, and places itself beside the selection on screen until
// the user drags it away. Its buttons preview the text colour, edge and
// fill of the first object, mark values the objects disagree on, and open
// the matching editor in a popover.
class ContextStrokeFillBar : public QWidget
{
    Q_OBJECT

public:
    explicit ContextStrokeFillBar(QWidget *parent = nullptr);
    ~ContextStrokeFillBar() override;

    // Selections of more objects than this are followed frame by frame only
    // until the bar first finds its place.
    static constexpr int kFrameWatchLimit = 1000;

    void setDocument(Document *document);
    void setAssetStore(DocumentAssetStore *store);
    DocumentAssetStore *assetStore() const { return store; }
    // Keeps the 2D objects of `objects`, in order.
    void setObjects(const QList<DocumentObject *> &objects);
    // The kept objects the document still holds.
    QList<DocumentObject *> targets() const;
    bool hasTargets() const { return !live.isEmpty(); }
    SceneObject2D *firstSceneObject2D() const;
    bool isStrokeMixed() const;
    bool isFillMixed() const;
    bool isTextColorMixed() const;
    void setAlwaysShowFill(bool show);
    bool alwaysShowFill() const { return showFill; }
    bool userMoved() const { return moved; }

    // Placement, each a no-op once the user moved the bar: beside the
    // global rectangle `rect` (to its right, or left when the screen or the
    // global `area` ends there, and kept inside them), beside a widget's
    // right half, or beside the selection of `view`, inside the view, on
    // the first side where it covers no other object the user may click.
    void anchorToScreenRect(const QRect &rect, const QRect &area = QRect());
    void anchorToWidget(QWidget *widget);
    // Until `view` draws the targets, the bar waits hidden, unless it stood
    // beside them before; as their drawn bounds change, it follows them.
    void repositionOver(Canvas2DView *view);
    // Beside the part of `rect` inside the global `area` (a view showing the
    // selection); hidden while none of it is there. An invalid `rect` (not
    // known yet) stands for the area's right half.
    void anchorWithin(const QRect &rect, const QRect &area);

    // Hides whichever of the text, edge and fill popovers exist.
    void closePopovers();
    void openTextPopover();
    void openEdgePopover();
    void openFillPopover();

    // The parts, for the owner's tests; popovers and editors are null until
    // first opened.
    QPushButton *textButton() const { return m_textButton; }
    QPushButton *edgeButton() const { return m_edgeButton; }
    QPushButton *fillButton() const { return m_fillButton; }
    AppearanceSwatch *textSwatch() const { return m_textSwatch; }
    AppearanceSwatch *edgeSwatch() const { return m_edgeSwatch; }
    AppearanceSwatch *fillSwatch() const { return m_fillSwatch; }
    AppearancePopover *textPopover() const { return m_textPopover; }
    AppearancePopover *edgePopover() const { return m_edgePopover; }
    AppearancePopover *fillPopover() const { return m_fillPopover; }
    FillEditorWidget *fillEditor() const { return m_fillEditor; }
    StrokeEditorWidget *strokeEditor() const { return m_strokeEditor; }
    TextEditorWidget *textEditor() const { return m_textEditor; }
    int refreshCount() const { return m_refreshes; }

signals:
    void infoRequested(const QString &message);
    void errorRequested(const QString &message);
    void moreRequested();
    void assetsChanged();
    // A frame of the canvas moved the bar to where its targets are drawn now.
    void placementChanged();

public slots:
    void onThemeChanged();
    void onSelectedObjectChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Side { Right, Left, Below, Above };
    // The bar's top-left on `side` of the global `rect`, kept inside the
    // screen and the global `area` (when valid); right falls back to left
    // where the screen ends.
    QPoint placementBeside(const QRect &rect, const QRect &area, Side side) const;
    void dropConnections();
    // No drawn bounds of the targets to stand beside.
    void standWithoutBounds();
    // The bar follows what `view` draws of the targets, or no canvas's.
    void watchFramesOf(Canvas2DView *view);
    void onAboutToRemove(DocumentObject *object);
    void compactTargets();
    void populateValues();
    // Opens (or, when open, closes) one popover; `make` builds its editor
    // on first use and `install` hands it the targets.
    template <class Editor, class Make, class Install>
    void openPopover(AppearancePopover *&popover, Editor *&editor, Make &&make, Install &&install);

    QPointer<Document> document;
    DocumentAssetStore *store = nullptr;
    QList<DocumentObject *> kept;
    QSet<DocumentObject *> live;
    QList<QMetaObject::Connection> connections;
    bool dirty = false;
    bool refreshPending = false;
    bool carrier = false;
    int m_refreshes = 0;
    QPushButton *m_textButton = nullptr;
    QPushButton *m_edgeButton = nullptr;
    QPushButton *m_fillButton = nullptr;
    AppearanceSwatch *m_textSwatch = nullptr;
    AppearanceSwatch *m_edgeSwatch = nullptr;
    AppearanceSwatch *m_fillSwatch = nullptr;
    AppearancePopover *m_textPopover = nullptr;
    AppearancePopover *m_edgePopover = nullptr;
    AppearancePopover *m_fillPopover = nullptr;
    TextEditorWidget *m_textEditor = nullptr;
    StrokeEditorWidget *m_strokeEditor = nullptr;
    FillEditorWidget *m_fillEditor = nullptr;
    bool showFill = true;
    bool dragging = false;
    bool moved = false;
    // Whether the placement has stood the bar beside its current targets.
    bool placed = false;
    // The targets' drawn bounds at the last placement, and the canvas whose
    // frames are watched for a change of them.
    QRectF drawnBounds;
    QPointer<Canvas2DView> framesOf;
    QMetaObject::Connection frameWatch;
    QPoint dragOffset;
};

} // namespace VRO
