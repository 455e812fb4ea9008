#pragma once

#include "ops/AlignOps.h"
#include "scene/data/UniqueId.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>

#include <glm/vec3.hpp>

class QButtonGroup;

namespace VRO {

class Canvas2DView;
class Document;
class DocumentObject;
class SceneObject;

// A small floating window that lines up or spreads the selected objects
// along X, Y and Z. Apply moves them as one undo step "Align & Distribute".
class AlignDistributePanel : public QWidget
{
    Q_OBJECT

public:
    AlignDistributePanel(Canvas2DView *view, QWidget *parent = nullptr);

    Canvas2DView *canvasView() const { return m_view; }

    // Takes the unlocked, visible scene objects, resets every axis to "None"
    // and shows the panel; false (and closed()) when fewer than two qualify.
    bool open(Document *document, const QList<DocumentObject *> &objects);
    Ops::AlignOp axisOpFor(int axis) const;
    void setAxisOp(int axis, Ops::AlignOp op);
    QHash<SceneObject *, glm::dvec3> computeNewLocations() const;
    // The targets still in the document, looked up by id.
    QList<SceneObject *> targetObjects() const;
    // Puts previewed objects back where they were; nothing is previewed yet
    // in this form, so only the targets are dropped.
    void clearPreview();

public Q_SLOTS:
    void onApply();
    void onCancel();

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<Document> m_document;
    QList<UniqueId> m_targetIds;
    Canvas2DView *m_view = nullptr;
    std::array<QButtonGroup *, 3> m_axes{};
    bool m_finishing = false;
};

} // namespace VRO
