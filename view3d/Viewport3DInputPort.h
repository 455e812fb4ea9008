/*
 * Declares the adapter through which the input router reads and drives the 3D view: the router
 * works against the InputRouterHost interface, and the overrides are answered from the one view
 * given at construction.
 */
#pragma once

#include "view3d/InputRouter3D.h"
#include "view3d/Viewport3DPortSet.h"

namespace VRO {

class Viewport3D;

// The 3D view as its input router sees it.
class Viewport3DPortSet::Input final : public InputRouterHost
{
public:
    explicit Input(Viewport3D &view) : m_view(view) {}

    const QObject *sceneWindow() const override;
    const QObject *sceneContainer() const override;
    bool shown() const override;
    Tool *activeTool() const override;
    Document *document() const override;
    bool hasSource() const override;
    bool hasSelection() const override;
    std::optional<QList<DocumentObject *>> sourceSelection() const override;
    void selectOnSource(const QList<DocumentObject *> &objects) override;
    bool deleteSelection() override;
    bool editContextOpen() const override;
    void popEditContext() override;
    void exitContainerEdit() override;
    bool cameraEditMode() const override;
    void cameraEditEscape() override;
    bool flyActive() const override;
    void flyKey(int key, bool pressed) override;
    void toggleOrtho() override;
    void setView(double pitchDeg, double yawDeg) override;
    void applyBoolean3D() override;
    void rebuildNow() override;
    void rebuildSelection() override;

private:
    // Held by reference and not owned, so the view must outlive this object. Const queries can
    // still reach non-const members of the view through it.
    Viewport3D &m_view;
};

} // namespace VRO
