#pragma once

#include "render2d/providers/ViewSourceInterfaces.h"
#include "view3d/Viewport3D.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace VRO {

class DocumentAssetStore;
class GeneralSceneDescription;
class Scene2DRenderer;

// The 3D scene source of "3d" sheet viewports: it owns the hidden 3D view
// their captures come from, renders each viewport's stored camera through it
// and projects the shown objects onto the paper for the sheet tools.
class Viewport3DSource : public QObject, public ViewportCapture3D
{
    Q_OBJECT

public:
    // The camera a sheet viewport stores, target in document space.
    struct StoredCamera
    {
        double yaw = 0.0;
        double pitch = 0.0;
        double distance = 0.0;
        glm::dvec3 target{0.0};
        bool orthographic = true;
    };
    static StoredCamera storedCamera(const Viewport *viewport);

    explicit Viewport3DSource(QObject *parent = nullptr);
    ~Viewport3DSource() override;

    Viewport3D *view() const { return m_view.get(); }

    // The canvas whose records the capture view bakes and the snapshot
    // reads; any object with a public `renderer` and `contentContainer`.
    template<typename View>
    void setSceneSource(View *source)
    {
        if (!source) {
            setSceneSource(nullptr);
            return;
        }
        if (m_sourceObject == source)
            return;
        m_sourceObject = source;
        m_sourceRenderer = &source->renderer;
        m_sourceContainer = [source]() -> GeneralSceneDescription * { return source->contentContainer; };
        m_view->setSceneSource(source);
    }
    void setSceneSource(std::nullptr_t);
    void setDocument(Document *document);
    void setAssetStore(DocumentAssetStore *store);

    QImage capture(const Viewport *viewport, const QSize &size) override;
    Viewport::ScopeSnapshot scopeSnapshot(const Viewport *viewport) override;

    // The top-level objects the viewport's visibility maps switch off.
    static QSet<UniqueId> hiddenByVisibilityMaps(const Document *document, const Viewport *viewport);

private:
    std::unique_ptr<Viewport3D> m_view;
    QPointer<QObject> m_sourceObject;
    Scene2DRenderer *m_sourceRenderer = nullptr;
    std::function<GeneralSceneDescription *()> m_sourceContainer;
};

} // namespace VRO
