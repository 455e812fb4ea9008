/*
 * Keeps the operands, the primary shape and a cached outline for a boolean on 2D shapes, and
 * serves that one outline both as tool preview and as hover highlight.
 */
#pragma once

#include "tools/Tool.h"

namespace VRO {

class PolylineObject;
class SceneObject2D;

// Combines the selected closed shapes (union, difference, intersection by
// insertion mode); the hovered shape goes first. The preview is the very
// outline the operation applies.
class Boolean2DTool : public Tool, public HoverHighlightProvider
{
    Q_OBJECT

public:
    explicit Boolean2DTool(QObject *parent = nullptr);
    ~Boolean2DTool() override;

    int surface() const override { return SurfaceBoth; }
    QList<InsertionMode> insertionModes() const override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    QPainterPath previewPath() const override;
    // The argument is ignored: the outline does not depend on it.
    QPainterPath previewPath(double) const override { return previewPath(); }
    void setSelection(const QList<DocumentObject *> &objects) override;
    void onObjectAboutToBeRemoved(DocumentObject *object) override;

    QPainterPath hoverHighlightPath() const override { return previewPath(); }
    double hoverHighlightElevation() const override { return previewElevation(); }
    void setHoverObject(DocumentObject *object) override;
    void setHoverPrimary(const UniqueId &id);

    // Applies the operation and announces the new object; applyBoolean() does the same work
    // without the signal. Both return null when nothing was created.
    PolylineObject *commit(Document *document);
    PolylineObject *applyBoolean(Document *document);
    double previewElevation() const;
    QString statusHint() const;
    int operation() const;

    // Not owned. Entries are dropped in onObjectAboutToBeRemoved().
    QList<SceneObject2D *> candidates;
    UniqueId primaryId = UniqueId::createNull();
    // Mutable because the const previewPath() fills the cache; its content counts only while
    // previewValid is true.
    mutable QPainterPath cachedPreview;
    mutable bool previewValid = false;

private:
    void markStale();
};

} // namespace VRO
