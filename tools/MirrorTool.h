#pragma once

#include "scene/data/document/Transform3D.h"
#include "tools/TransformTool.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace VRO {

// Reflects the selection across a vertical plane through a two-click axis
// (or a face picked in 3D), in place or as copies; it has no increments to
// snap to. One "Mirror" step per reflection.
class MirrorTool : public TransformTool
{
    Q_OBJECT

public:
    explicit MirrorTool(QObject *parent = nullptr);

    int surface() const override { return SurfaceBoth; }
    QList<BoolOption> boolOptions() const override;
    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    QPainterPath previewPath(double viewScale) const override;
    bool needsMouseTracking() const override { return true; }
    QString snapLabel() const override { return QStringLiteral("Snapping"); }
    QList<double> snapValueList() const override { return {}; }
    QStringList snapValueLabels() const override { return {}; }
    double defaultSnapIncrement() const override { return 0.0; }

    static glm::dmat4 reflectionMatrix(const glm::dvec3 &point, const glm::dvec3 &normal);
    Transform3D reflectedTransform(const SceneObject *object, const glm::dmat4 &reflection) const;
    void performMirror(const glm::dvec3 &point, const glm::dvec3 &normal, Document *document);

    // Above this many targets the preview shows reflected bounds only.
    static constexpr int kExactPreviewLimit = 500;

    int pickState = 0;
    QPointF axisStart;
    QPointF cursor;
    bool hasCursor = false;
};

} // namespace VRO
