#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <glm/vec3.hpp>

#include <optional>

namespace VRO {

class Document;
class Viewport;
class Viewport3D;

// Editing a sheet viewport's view in place: its crop outline, or for a 3D
// viewport its camera through a 3D view laid over the sheet. It holds what
// is edited, the view to go back to and the edit's step of the document;
// the canvas draws the chrome and answers the input.
class ViewportViewEdit : public QObject
{
    Q_OBJECT
public:
    // Opens the crop edit of `viewport` and remembers its source view.
    void beginCrop(Viewport *viewport);
    // Ends the crop edit; the outline is kept when `commit` and the viewport
    // takes it, in the step open in `document` or one of its own. A refusal
    // leaves its reason in `refusal`. False when no crop edit ran.
    bool finishCrop(Document *document, bool commit, QString *refusal);
    // Gives the edited viewport back the source view it had when the crop
    // edit began, as a step of its own when it moved; ends nothing.
    void restoreCropView(Document *document);
    UniqueId cropViewport() const { return cropId; }

    // Opens the camera edit's step in `document` for `viewport`.
    void beginCamera(Document *document, const UniqueId &viewport);
    // The 3D view that edits the camera, and the watches that end with it.
    void attachCameraEditor(Viewport3D *editor);
    void holdCameraWatch(const QMetaObject::Connection &connection);
    // Ends the camera edit: the editor goes, the step is kept when `commit`
    // or taken back. False when no camera edit ran.
    bool finishCamera(Document *document, bool commit);
    UniqueId cameraViewport() const { return cameraId; }
    bool cameraStepOpen() const { return cameraStep; }
    Viewport3D *cameraEditor() const { return editor; }

    // Writes an edited camera into `viewport`, its target in document units,
    // and counts the camera's revision on.
    static void writeCamera(Viewport *viewport, double yaw, double pitch, double distance, const glm::dvec3 &target,
                            bool orthographic);

    bool active() const { return !cropId.isNull() || !cameraId.isNull(); }

Q_SIGNALS:
    // The outline of the viewport being cropped changed.
    void cropChanged(const VRO::UniqueId &viewport);
    void cropRejected(const QString &reason);

private:
    struct SourceView
    {
        double scale = 1.0;
        glm::dvec3 centre{0.0};
    };

    UniqueId cropId = UniqueId::createNull();
    std::optional<SourceView> savedView;
    QList<QMetaObject::Connection> cropWatches;

    UniqueId cameraId = UniqueId::createNull();
    bool cameraStep = false;
    Viewport3D *editor = nullptr;
    QList<QMetaObject::Connection> cameraWatches;
};

} // namespace VRO
