#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QVector3D>
#include <QWidget>

#include <glm/vec3.hpp>

namespace VRO {

class Canvas2DView;
class Document;
class DocumentAssetStore;
class Tool;

// The 3D view of a document. So far its orbit camera and the camera-edit
// mode in which it edits a sheet viewport's camera: dragging orbits, the
// wheel zooms, Return confirms and Escape cancels.
class Viewport3D : public QWidget
{
    Q_OBJECT

public:
    // A camera for an off-screen render; the target is in baked space.
    struct HeadlessPose
    {
        double yaw = 0.0;
        double pitch = 0.0;
        double dist = 0.0;
        QVector3D target;
        bool ortho = false;
    };

    explicit Viewport3D(QWidget *parent = nullptr);

    void setDocument(Document *document);
    void setAssetStore(DocumentAssetStore *store);
    void setSceneSource(Canvas2DView *source);
    Canvas2DView *sceneSource() const { return m_sceneSource; }
    void setActiveTool(Tool *tool);
    Tool *activeTool() const { return m_activeTool; }
    // 0 shaded, 1 hidden line; other values are ignored.
    void setRenderMode3D(int mode);
    int renderMode3D() const { return m_renderMode; }
    // The camera in document coordinates.
    bool cameraState(double &yaw, double &pitch, double &distance, glm::dvec3 &target, bool &orthographic) const;
    // Without a baked scene there is nothing to project: always invalid.
    QRect selectionScreenRect() const { return QRect(); }
    void cancelLiveGesture();
    void frameSceneNow();
    // The baked scene rendered off-screen with the pose (the view's own
    // camera without one) into an image of `size`; null, with a warning in
    // the log, while nothing is baked.
    QImage grabHeadless(const QSize &size, const HeadlessPose *pose);
    void forceRebuildNow();
    void setCameraEditMode(bool on);
    bool cameraEditMode() const { return m_cameraEditMode; }
    void applyDocCamera(double yaw, double pitch, double distance, const glm::dvec3 &target, bool orthographic);
    glm::dvec3 bakedCameraTargetToDoc(const QVector3D &baked) const;
    // A document point in the baked scene's space: y up, relative to the
    // bake origin.
    QVector3D bakedFromDoc(double x, double y, double z) const;

    Document *document() const { return m_document; }
    double yaw() const { return m_yaw; }
    double pitch() const { return m_pitch; }
    double distance() const { return m_distance; }
    QVector3D bakedTarget() const { return m_target; }
    bool orthographic() const { return m_orthographic; }
    // Document x and y of the baked scene's origin.
    QPointF bakeOrigin;

Q_SIGNALS:
    void cameraEdited(double yaw, double pitch, double distance, QVector3D target, bool orthographic);
    void cameraEditDoneRequested();
    void cameraEditEscapeRequested();
    void libraryItemPlaceRequested(QString source, QString item, QPointF point);
    void dropFailed(const QString &message);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void emitCameraEdited();

    Document *m_document = nullptr;
    DocumentAssetStore *m_assetStore = nullptr;
    Canvas2DView *m_sceneSource = nullptr;
    Tool *m_activeTool = nullptr;
    bool m_cameraEditMode = false;
    int m_renderMode = 0;
    double m_yaw = 0.0;
    double m_pitch = -35.0;
    double m_distance = 10000.0;
    QVector3D m_target;
    bool m_orthographic = true;
    bool m_orbiting = false;
    QPoint m_lastPos;
};

} // namespace VRO
