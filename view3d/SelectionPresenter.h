#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVector3D>

#include <glm/vec3.hpp>

namespace VRO {

class DocumentObject;
class PickService;
class PickSource;
class SceneGeometry3D;
class TextObject;

// What selecting in 3D needs of its view besides the pick: the source
// canvas's selection and edit levels, the selection modifiers, and whether
// the view is shown.
class SelectionHost
{
public:
    virtual ~SelectionHost() = default;
    // False while the view has no canvas whose selection it can read and
    // set, or read.
    virtual bool sourceSelects() const = 0;
    virtual bool sourceShowsSelection() const = 0;
    virtual QList<DocumentObject *> selection() const = 0;
    virtual void select(const QList<DocumentObject *> &objects) = 0;
    // A click the canvas refused (a greyed-out category, or nothing).
    virtual void reportBlocked(const UniqueId &id) = 0;
    virtual bool inSelectMode() const = 0;
    // The canvas enters the container the leaf belongs to; false when none.
    virtual bool enterContainer(DocumentObject *leaf) = 0;
    virtual void popEditContext() = 0;
    virtual QString breadcrumb() const = 0;
    virtual void editText(TextObject *text) = 0;
    virtual bool selectAdds(int modifiers) const = 0;
    virtual bool selectRemoves(int modifiers) const = 0;
    // The selection changed what the tool's hints say.
    virtual void selectionActed() = 0;
    virtual bool shown() const = 0;
    // Document x and y of the baked scene's origin.
    virtual QPointF bakeOrigin() const = 0;
};

// Selection from the 3D scene: clicks, boxes and double-clicks change the
// source canvas's selection and edit levels under its own rules; the view
// keeps no selection of its own, only the mask its outline is drawn from.
// Rays come in baked space, direction not normalised.
class SelectionPresenter : public QObject
{
    Q_OBJECT

public:
    SelectionPresenter(SelectionHost &host, const PickSource &source, const PickService &pick);

    void pickSelect(bool hit, const QVector3D &scenePos, double ox, double oy, double oz, double dx, double dy,
                    double dz, double wpp, int modifiers, const QString &meshObjectId);
    // A box's rays are [ox, oy, oz, dx, dy, dz] at its corners, top-left,
    // top-right, bottom-right, bottom-left.
    void marqueeSelect(const QVariantList &cornerRays, bool crossing, int modifiers);
    bool objectDoubleClick(bool hit, const QVector3D &scenePos, double ox, double oy, double oz, double dx,
                           double dy, double dz, double wpp, const QString &meshObjectId);
    void popContainerLevel();
    bool containerEditActive() const;
    QString containerEditBreadcrumb() const;

    // The mask the outline is drawn from, in the scene's two geometries;
    // a hidden view draws it when shown again.
    void setMaskGeometries(SceneGeometry3D *fill, SceneGeometry3D *line);
    SceneGeometry3D *maskFill() const { return m_maskFill; }
    SceneGeometry3D *maskLine() const { return m_maskLine; }
    void rebuildMask();
    bool maskPending() const { return m_maskPending; }
    bool hasSelection() const { return m_hasSelection; }

Q_SIGNALS:
    void maskChanged();

private:
    bool rayFromBaked(double ox, double oy, double oz, double dx, double dy, double dz, glm::dvec3 &origin,
                      glm::dvec3 &dir) const;

    SelectionHost &m_host;
    const PickSource &m_source;
    const PickService &m_pick;
    bool m_hasSelection = false;
    bool m_maskPending = false;
    SceneGeometry3D *m_maskFill = nullptr;
    SceneGeometry3D *m_maskLine = nullptr;
};

} // namespace VRO
