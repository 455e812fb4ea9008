#pragma once

#include <QMenu>

#include <functional>

namespace VRO {

class Viewport3D;

// The lighting menu of the 3D view: the sun, the ambient light and ambient
// occlusion, each switched on and off through the view the window names
// (none: the switches are greyed out). The checks follow the process-wide
// rig, whoever changes it.
class Lighting3DMenu : public QMenu
{
    Q_OBJECT

public:
    explicit Lighting3DMenu(std::function<Viewport3D *()> view, QWidget *parent = nullptr);

    QAction *sunAction() const { return sun; }
    QAction *ambientAction() const { return ambient; }
    QAction *occlusionAction() const { return occlusion; }

private:
    QAction *addSwitch(const QString &text, void (Viewport3D::*set)(bool));
    void sync();

    std::function<Viewport3D *()> view;
    QAction *sun = nullptr;
    QAction *ambient = nullptr;
    QAction *occlusion = nullptr;
};

} // namespace VRO
