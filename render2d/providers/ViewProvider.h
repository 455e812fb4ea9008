#pragma once

#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/UniqueId.h"

#include <QObject>
#include <QPointer>

namespace VRO {

class DocumentAssetStore;
class GroupViewProvider;
class Scene2DRenderer;

// The adapter between one document object and the canvas's renderer: it
// turns the object's change signal into a rebuild of the object's records.
// Every operation does nothing here. GUI thread only.
class ViewProvider : public QObject
{
    Q_OBJECT

public:
    // Without followChanges the object's changes reach the provider only
    // once it calls followObjectChanges().
    explicit ViewProvider(DocumentObject *object, QObject *parent = nullptr, bool followChanges = true);
    ~ViewProvider() override;

    DocumentObject *object() const { return m_object; }
    const UniqueId &objectId() const { return m_objectId; }
    Scene2DRenderer *renderer() const { return m_renderer; }
    GroupViewProvider *parentGroup() const { return m_parentGroup; }
    // A parked tab's providers draw into the renderer that keeps its records.
    void moveToRenderer(Scene2DRenderer *renderer) { m_renderer = renderer; }
    // Set by the canvas on a shown object that stops being drawn once it
    // joins an asset; kept with the provider, so a parked view keeps it too.
    bool watchesAssetJoin() const { return m_watchesAssetJoin; }
    void setWatchesAssetJoin(bool on) { m_watchesAssetJoin = on; }

    virtual void setVisibilityOverride(double opacity);
    virtual void setZBias(double bias);
    virtual void setSelectionHighlightSuppressed(bool suppressed);
    virtual void refreshVisibilityFilter();

    // The asset store a provider under construction uses; the canvas sets it
    // around each factory call.
    static DocumentAssetStore *s_constructionAssetStore;

public Q_SLOTS:
    void onObjectChanged();
    virtual void update2DRepresentation();
    virtual void update3DRepresentation();
    virtual void setSelected(bool selected);
    virtual void setHighlighted(bool highlighted);

protected:
    // True while the renderer reports that a transform tool moves records.
    bool bulkSuppressed() const;
    // From now on each change of the object rebuilds; once is enough.
    void followObjectChanges();

    QPointer<DocumentObject> m_object;
    UniqueId m_objectId = UniqueId::createNull();
    Scene2DRenderer *m_renderer = nullptr;

private:
    friend class GroupViewProvider;
    GroupViewProvider *m_parentGroup = nullptr;
    bool m_watchesAssetJoin = false;
    bool m_followsChanges = false;
};

} // namespace VRO
