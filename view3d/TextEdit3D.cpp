/*
 * Runs one text edit at a time. A double click is mapped to document coordinates and looked up in
 * plan; begin() then aims the camera, sizes the editor from the same camera distance and loads the
 * text. The editor's events come back through ownEvent() to editorEvent(), which calls end(). In
 * between, the text is held by id rather than by pointer.
 */
#include "view3d/TextEdit3D.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"
#include "view3d/CameraRig.h"
#include "view3d/PickService.h"

#include <QKeyEvent>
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

TextEdit3D::TextEdit3D(TextEditHost &host, const PickSource &source, CameraRig &camera)
    : m_host(host)
    , m_source(source)
    , m_camera(camera)
{
}

void TextEdit3D::doubleClick(bool hit, const QVector3D &scenePosition)
{
    Document *document = m_host.document();
    if (!hit || !m_source.renderer() || !document)
        return;
    const glm::dvec3 q = m_source.docFromBaked(scenePosition);
    UniqueId id = UniqueId::createNull();
    if (!m_source.planHit(QPointF(q.x, q.y), id) || id.isNull())
        return;
    if (auto *text = qobject_cast<TextObject *>(document->objectById(id)))
        begin(text);
}

bool TextEdit3D::isEditor(const QObject *watched) const
{
    return m_editor && watched == static_cast<const QObject *>(m_editor);
}

void TextEdit3D::begin(TextObject *text)
{
    if (!text)
        return;
    if (m_active)
        end(true);
    if (!m_host.sceneRoot())
        return;
    // Comes after end() has restored the camera of an earlier edit, and after the last early
    // return, since restoreHeld() is reached only once m_active is set.
    m_camera.holdShown();

    const Transform3D t = text->worldTransform();
    glm::dmat4 r(1.0);
    r = glm::rotate(r, t.rotation.z, glm::dvec3(0, 0, 1));
    r = glm::rotate(r, t.rotation.y, glm::dvec3(0, 1, 0));
    r = glm::rotate(r, t.rotation.x, glm::dvec3(1, 0, 0));
    glm::dvec3 n = glm::normalize(glm::dvec3(r * glm::dvec4(0, 0, 1, 0)));
    n = glm::dvec3(float(n.x), float(n.y), float(n.z));
    // A flat text has normal (0, 0, 1), which gives pitch -90 and yaw 0 whatever its rotation
    // about z. One turned 90 degrees about x has normal (0, -1, 0), which gives pitch 0 and yaw 0.
    const bool flat = t.rotation.x == 0.0 && t.rotation.y == 0.0;
    const double pitch = std::asin(std::clamp((flat ? -1.0 : 1.0) * n.z, -1.0, 1.0)) * kDegPerRad;
    const double yaw = std::abs(n.x) < 1e-9 && std::abs(n.y) < 1e-9
                           ? 0.0
                           : std::atan2((flat ? 1.0 : -1.0) * n.x, (flat ? 1.0 : -1.0) * n.y) * kDegPerRad;
    const QRectF b = text->worldBounds();
    const double m = std::max(b.width(), b.height());
    // A 1000-unit side gives about 1932. In a view 800 pixels high, u below is then 1600 / 800 = 2
    // units per pixel, so a text 1000 wide gets a 500-pixel editor.
    const double distance = std::max(m, kLeastFramedSide) * 1.6 / 0.828;
    m_camera.setOrbit(yaw, pitch, distance, m_host.bakedFromDoc({b.center().x(), b.center().y(), t.location.z}));

    QWidget *view = m_host.overView();
    if (!m_editor) {
        // A tool window of its own floats above the native 3D window; the
        // view owns it, so it goes with the view.
        m_editor = new QTextEdit(view);
        m_editor->setDocument(new UnlinkedTextDocument(m_editor));
        m_editor->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        m_editor->installEventFilter(view);
        m_editor->setStyleSheet(
            QStringLiteral("QTextEdit { background: rgba(24,24,24,235); color: #e6e6e6; border: 1px solid #4a90d9; }"));
    }
    const int w = view->width();
    const int h = std::max(view->height(), 1);
    const double u = 0.828 * distance / h;
    // The cap is applied last and wins over the minimum: a view 100 pixels wide gives 90, not 160.
    const int editorWidth = int(std::min(std::max(b.width() / u, 160.0), 0.9 * w));
    const int editorHeight = int(std::min(std::max(b.height() / u, 80.0), 0.9 * h));
    const QPoint topLeft = view->mapToGlobal(QPoint((w - editorWidth) / 2, (h - editorHeight) / 2));
    m_editor->setGeometry(QRect(topLeft, QSize(editorWidth, editorHeight)));
    m_editor->setHtml(text->richText());
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_textId = text->id();
    // Set after the focus calls, so a FocusOut delivered during them finds no edit to end.
    m_active = true;
}

void TextEdit3D::end(bool commit)
{
    if (!m_active)
        return;
    // Cleared before the editor is hidden: hiding can send FocusOut, which calls end(true), and
    // after Escape that would commit the discarded text.
    m_active = false;
    Document *document = m_host.document();
    // Looked up afresh, as the text may have been removed meanwhile; then nothing is written, but
    // the editor still hides and the camera returns.
    auto *text = document ? qobject_cast<TextObject *>(document->objectById(m_textId)) : nullptr;
    if (commit && text && m_editor) {
        document->openTransaction(tr("Edit Text"));
        text->setRichText(m_editor->toHtml());
        document->commitTransaction();
        m_host.textRewritten(m_textId);
    }
    m_textId = UniqueId::createNull();
    if (m_editor)
        m_editor->hide();
    m_camera.restoreHeld();
}

std::optional<bool> TextEdit3D::ownEvent(QObject *watched, QEvent *event)
{
    if (!isEditor(watched))
        return std::nullopt;
    return editorEvent(event);
}

bool TextEdit3D::editorEvent(QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        end(false);
        return true;
    }
    // Falls through to false, so the QTextEdit still handles its own loss of focus.
    if (event->type() == QEvent::FocusOut)
        end(true);
    return false;
}

} // namespace VRO
