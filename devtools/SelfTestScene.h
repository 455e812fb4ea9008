#pragma once

// The document and canvas the scenario self-tests build in: one model space,
// one active design layer "Layer 1" unless asked to leave it out, and a
// canvas without a window whose renderer holds the plan records the checks
// read.

#include <QEvent>
#include <QSize>

#include <glm/vec3.hpp>

#include <functional>
#include <memory>

namespace VRO {

class Canvas2DView;
class Document;
class DocumentObject;
class GeneralSceneDescription;
class MoveNudgeTool;
class RectangleObject;
class SceneGroup;
class TransformTool;
class Viewport3D;
class ViewProvider;
struct Renderable2D;

class SelfTestScene
{
public:
    enum class Layer { Layer1, None };
    explicit SelfTestScene(Layer layer = Layer::Layer1);
    // Detaches the canvas, then destroys it before the document.
    ~SelfTestScene();
    SelfTestScene(const SelfTestScene &) = delete;
    SelfTestScene &operator=(const SelfTestScene &) = delete;

    Document &document() const { return *m_document; }
    Canvas2DView &canvas() const { return *m_canvas; }
    GeneralSceneDescription &space() const { return *m_space; }
    // The canvas's record of the object, none made when it has none.
    Renderable2D *record(const DocumentObject *object) const;
    ViewProvider *provider(const DocumentObject *object) const;
    // Hands the group's children to the canvas, then lets queued work run.
    void adopt(SceneGroup *group);
    // Detaches the canvas early, before the summary line.
    void detach();

private:
    std::unique_ptr<Document> m_document;
    std::unique_ptr<Canvas2DView> m_canvas;
    GeneralSceneDescription *m_space = nullptr;
};

// A 2000 x 2000 square centred on `location`, made as the document makes
// any new object, inside the caller's transaction.
RectangleObject *addTestSquare(Document &document, const glm::dvec3 &location);

// A 3D viewport that renders without a window and without grid or effects,
// fed by the canvas; `settings` runs before it is bound to the scene.
std::unique_ptr<Viewport3D> headlessViewport(Canvas2DView &canvas, Document &document, QSize size,
                                             TransformTool *tool = nullptr,
                                             const std::function<void(Viewport3D &)> &settings = {});

// An Alt press (KeyPress) or release as the Move tool hears it mid-drag.
void sendAltKey(QEvent::Type type, MoveNudgeTool &tool, Document &document);

} // namespace VRO
