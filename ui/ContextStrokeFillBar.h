#pragma once

#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWidget>

namespace VRO {

class Canvas2DView;
class Document;
class DocumentAssetStore;
class DocumentObject;

// The floating bar that follows the selection to edit its stroke and fill.
// It keeps the 2D objects of the selection it is given, forgets those the
// document removes, and places itself beside the selection on screen until
// the user drags it away. The edit buttons and their popovers come with the
// appearance editors; so far the bar is the placed, draggable frame.
class ContextStrokeFillBar : public QWidget
{
    Q_OBJECT

public:
    explicit ContextStrokeFillBar(QWidget *parent = nullptr);
    ~ContextStrokeFillBar() override;

    void setDocument(Document *document);
    void setAssetStore(DocumentAssetStore *store);
    DocumentAssetStore *assetStore() const { return store; }
    // Keeps the 2D objects of `objects`, in order.
    void setObjects(const QList<DocumentObject *> &objects);
    // The kept objects the document still holds.
    QList<DocumentObject *> targets() const;
    bool hasTargets() const { return !live.isEmpty(); }
    void setAlwaysShowFill(bool show);
    bool alwaysShowFill() const { return showFill; }
    bool userMoved() const { return moved; }

    // Placement, each a no-op once the user moved the bar: beside the
    // global rectangle `rect` (to its right, or left when the screen ends),
    // beside a widget's right half, or beside the selection of `view`.
    void anchorToScreenRect(const QRect &rect);
    void anchorToWidget(QWidget *widget);
    void repositionOver(Canvas2DView *view);

signals:
    void infoRequested(const QString &message);
    void errorRequested(const QString &message);
    void moreRequested();
    void assetsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void dropConnections();
    void onAboutToRemove(DocumentObject *object);

    QPointer<Document> document;
    DocumentAssetStore *store = nullptr;
    QList<DocumentObject *> kept;
    QSet<DocumentObject *> live;
    QList<QMetaObject::Connection> connections;
    bool showFill = true;
    bool dragging = false;
    bool moved = false;
    QPoint dragOffset;
};

} // namespace VRO
