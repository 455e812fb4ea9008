#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/Gesture3D.h"

#include <QObject>
#include <QVector3D>

#include <glm/vec3.hpp>

class QEvent;
class QQuickItem;
class QTextEdit;
class QWidget;

namespace VRO {

class CameraRig;
class Document;
class PickSource;
class TextObject;

// What the in-place text editor needs of the 3D view.
class TextEditHost
{
public:
    virtual ~TextEditHost() = default;
    // The view the editor floats over: it owns the editor and filters its
    // events into editorEvent.
    virtual QWidget *overView() = 0;
    virtual QQuickItem *sceneRoot() const = 0;
    virtual Document *document() const = 0;
    virtual QVector3D bakedFromDoc(const glm::dvec3 &doc) const = 0;
    // The text's content was written back: its picture and bake are stale.
    virtual void textRewritten(const UniqueId &id) = 0;
};

// Editing a text in place in 3D: the camera turns to face it, a floating
// editor opens over the view, and the rich text is written back in one
// "Edit Text" step; Escape discards, leaving the editor keeps the edit,
// and either way the camera comes back.
class TextEdit3D : public QObject, public Gesture3D
{
    Q_OBJECT

public:
    // `source` finds the text a double click is on, as the plan would.
    TextEdit3D(TextEditHost &host, const PickSource &source, CameraRig &camera);

    // An edit already open is kept first; nothing without a scene.
    void begin(TextObject *text);
    void end(bool commit);
    // A double click on the scene at `scenePosition` (baked space): the text
    // the plan finds there opens; `hit` says whether the scene met anything.
    void doubleClick(bool hit, const QVector3D &scenePosition);
    bool active() const { return m_active; }
    bool live() const override { return active(); }
    // The editor's own events go to editorEvent.
    std::optional<bool> ownEvent(QObject *watched, QEvent *event) override;
    QTextEdit *editor() const { return m_editor; }
    bool isEditor(const QObject *watched) const;
    // An event of the editor: true when it was taken.
    bool editorEvent(QEvent *event);

private:
    TextEditHost &m_host;
    const PickSource &m_source;
    CameraRig &m_camera;
    QTextEdit *m_editor = nullptr;
    bool m_active = false;
    UniqueId m_textId = UniqueId::createNull();
};

} // namespace VRO
