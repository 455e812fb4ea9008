// In-place text editing in 3D: the camera faces the text, a floating
// editor sits over the view, and the edit is one "Edit Text" step.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTextEdit>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kDegPerRad = 57.29577951308232;
// The view spans 1.6 times the text's larger side. The camera keeps at
// least 500 units away, so smaller texts are framed as a 500-unit one: the
// editor is sized from the distance the camera really takes.
constexpr double kLeastFramedSide = 500.0;

} // namespace

void Viewport3D::textDoubleClick(bool hit, const QVector3D &scenePosition)
{
    if (!hit || !m_sourceObject || !m_sourceHitTest || !m_document)
        return;
    const glm::dvec3 q = docFromBakedPoint(scenePosition);
    const UniqueId id = m_sourceHitTest(QPointF(q.x, q.y));
    if (id.isNull())
        return;
    if (auto *text = qobject_cast<TextObject *>(m_document->objectById(id)))
        beginTextEdit3D(text);
}

void Viewport3D::beginTextEdit3D(TextObject *text)
{
    if (!text)
        return;
    if (m_textEditActive)
        endTextEdit3D(true);
    QQuickItem *root = m_quickView ? m_quickView->rootObject() : nullptr;
    if (!root)
        return;
    m_camera->holdShown();

    const Transform3D t = text->worldTransform();
    glm::dmat4 r(1.0);
    r = glm::rotate(r, t.rotation.z, glm::dvec3(0, 0, 1));
    r = glm::rotate(r, t.rotation.y, glm::dvec3(0, 1, 0));
    r = glm::rotate(r, t.rotation.x, glm::dvec3(1, 0, 0));
    glm::dvec3 n = glm::normalize(glm::dvec3(r * glm::dvec4(0, 0, 1, 0)));
    n = glm::dvec3(float(n.x), float(n.y), float(n.z));
    const bool flat = t.rotation.x == 0.0 && t.rotation.y == 0.0;
    const double pitch = std::asin(std::clamp((flat ? -1.0 : 1.0) * n.z, -1.0, 1.0)) * kDegPerRad;
    const double yaw = std::abs(n.x) < 1e-9 && std::abs(n.y) < 1e-9
                           ? 0.0
                           : std::atan2((flat ? 1.0 : -1.0) * n.x, (flat ? 1.0 : -1.0) * n.y) * kDegPerRad;
    const QRectF b = text->worldBounds();
    const double m = std::max(b.width(), b.height());
    const double distance = std::max(m, kLeastFramedSide) * 1.6 / 0.828;
    setOrbitCamera(yaw, pitch, distance, bakedFromDoc(b.center().x(), b.center().y(), t.location.z));

    if (!m_textEditor) {
        // A tool window of its own floats above the native 3D window; the
        // view owns it, so it goes with the view.
        m_textEditor = new QTextEdit(this);
        m_textEditor->setDocument(new UnlinkedTextDocument(m_textEditor));
        m_textEditor->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        m_textEditor->installEventFilter(this);
        m_textEditor->setStyleSheet(
            QStringLiteral("QTextEdit { background: rgba(24,24,24,235); color: #e6e6e6; border: 1px solid #4a90d9; }"));
    }
    const int w = width();
    const int h = std::max(height(), 1);
    const double u = 0.828 * distance / h;
    const int editorWidth = int(std::min(std::max(b.width() / u, 160.0), 0.9 * w));
    const int editorHeight = int(std::min(std::max(b.height() / u, 80.0), 0.9 * h));
    const QPoint topLeft = mapToGlobal(QPoint((w - editorWidth) / 2, (h - editorHeight) / 2));
    m_textEditor->setGeometry(QRect(topLeft, QSize(editorWidth, editorHeight)));
    m_textEditor->setHtml(text->richText());
    m_textEditor->show();
    m_textEditor->raise();
    m_textEditor->activateWindow();
    m_textEditor->setFocus(Qt::OtherFocusReason);
    m_textEditId = text->id();
    m_textEditActive = true;
}

void Viewport3D::endTextEdit3D(bool commit)
{
    if (!m_textEditActive)
        return;
    m_textEditActive = false;
    auto *text = m_document ? qobject_cast<TextObject *>(m_document->objectById(m_textEditId)) : nullptr;
    if (commit && text && m_textEditor) {
        m_document->openTransaction(tr("Edit Text"));
        text->setRichText(m_textEditor->toHtml());
        m_document->commitTransaction();
        if (m_sourceRenderer) {
            if (Renderable2D *record = m_sourceRenderer->renderable(m_textEditId, false)) {
                record->setTextureImage(QImage());
                record->geometryDirty = true;
                m_sourceRenderer->touch(m_textEditId);
            }
        }
        m_bakeCache->dropEntry(m_textEditId);
    }
    m_textEditId = UniqueId::createNull();
    if (m_textEditor)
        m_textEditor->hide();
    m_camera->restoreHeld();
}

} // namespace VRO
