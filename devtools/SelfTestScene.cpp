/*
 * Sets up a document with a windowless canvas bound to it, and helpers that add a square, prepare
 * an off-screen 3D viewport and pass Alt key events to a tool. The canvas is given a raw pointer
 * to the document, so teardown detaches it first, then destroys the canvas, then the document.
 * Construction and adopt() both end by processing events, so that work queued by the change has
 * run before a check reads record() or provider().
 */
#include "devtools/SelfTestScene.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/MoveNudgeTool.h"
#include "view3d/Viewport3D.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace VRO {

SelfTestScene::SelfTestScene(Layer layer)
    : m_document(std::make_unique<Document>(nullptr)), m_canvas(std::make_unique<Canvas2DView>(nullptr))
{
    auto owned = std::make_unique<GeneralSceneDescription>();
    owned->setLabel(QStringLiteral("Model"));
    // Ownership moves into the document and m_space stays a plain pointer; the cast relies on
    // addObject returning the object it was handed.
    m_space = static_cast<GeneralSceneDescription *>(m_document->addObject(std::move(owned)));
    m_document->setActiveContainer(m_space);
    if (layer == Layer::Layer1)
        m_document->setActiveDesignLayer(m_document->addDesignLayer(QStringLiteral("Layer 1")));
    m_canvas->setDocument(m_document.get());
    m_canvas->setContentContainer(m_space);
    QCoreApplication::processEvents();
}

SelfTestScene::~SelfTestScene()
{
    detach();
    m_canvas.reset();
    m_document.reset();
}

void SelfTestScene::detach()
{
    // The destructor calls this too, so a scenario that detached early sends the null document a
    // second time.
    if (m_canvas)
        m_canvas->setDocument(nullptr);
}

Renderable2D *SelfTestScene::record(const DocumentObject *object) const
{
    return object ? m_canvas->renderer.renderable(object->id(), false) : nullptr;
}

ViewProvider *SelfTestScene::provider(const DocumentObject *object) const
{
    return object ? m_canvas->viewProviders.value(object->id()) : nullptr;
}

void SelfTestScene::adopt(SceneGroup *group)
{
    if (group)
        m_canvas->adoptGroupChildren({group});
    QCoreApplication::processEvents();
}

RectangleObject *addTestSquare(Document &document, const glm::dvec3 &location)
{
    auto *square = document.addObject<RectangleObject>();
    // The corners are relative to the location: at x = 5000 the square spans 4000 to 6000.
    for (const auto &[name, corner] : {std::pair{"Corner1", glm::dvec3(-1000, -1000, 0)},
                                       std::pair{"Corner2", glm::dvec3(1000, 1000, 0)}})
        if (auto *a = dynamic_cast<AttributeVector *>(square->attributeByName(QString::fromLatin1(name))))
            a->setValue(corner);
    square->setLocation(location);
    return square;
}

std::unique_ptr<Viewport3D> headlessViewport(Canvas2DView &canvas, Document &document, QSize size,
                                             TransformTool *tool, const std::function<void(Viewport3D &)> &settings)
{
    auto viewport = std::make_unique<Viewport3D>(nullptr);
    // With this attribute the show() below runs Qt's normal show handling without putting a window
    // on the screen.
    viewport->setAttribute(Qt::WA_DontShowOnScreen);
    viewport->resize(size);
    viewport->setGridEnabled(false);
    viewport->setEffectsEnabled(false);
    if (settings)
        settings(*viewport);
    viewport->setSceneSource(&canvas);
    viewport->setDocument(&document);
    if (tool)
        viewport->setActiveTool(tool);
    viewport->show();
    return viewport;
}

void sendAltKey(QEvent::Type type, MoveNudgeTool &tool, Document &document)
{
    // A press carries the Alt modifier and a release carries none, as when the key has already
    // gone up.
    QKeyEvent event(type, Qt::Key_Alt, type == QEvent::KeyPress ? Qt::AltModifier : Qt::NoModifier, QString(), false,
                    1);
    if (type == QEvent::KeyPress)
        tool.handleDuplicateToggleKey(&event, &document);
    else
        tool.handleDuplicateModeKeyRelease(&event);
}

} // namespace VRO
