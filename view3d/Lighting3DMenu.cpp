/*
 * Builds a menu of three checkable switches that write to a viewport but read their state back
 * from the shared lighting rig. A click goes to the viewport's setter, and sync() then copies the
 * rig's state into the checks, as it also does on each rig change and before the menu opens.
 */
#include "view3d/Lighting3DMenu.h"

#include "view3d/Environment3D.h"
#include "view3d/Viewport3D.h"

#include <QSignalBlocker>

namespace VRO {

Lighting3DMenu::Lighting3DMenu(std::function<Viewport3D *()> view, QWidget *parent)
    : QMenu(tr("3D &Lighting"), parent)
    , view(std::move(view))
{
    sun = addSwitch(tr("&Sun"), &Viewport3D::setSunEnabled);
    ambient = addSwitch(tr("&Ambient Light"), &Viewport3D::setAmbientEnabled);
    occlusion = addSwitch(tr("Ambient &Occlusion"), &Viewport3D::setAoEnabled);
    connect(Environment3D::instance(), &Environment3D::changed, this, &Lighting3DMenu::sync);
    connect(this, &QMenu::aboutToShow, this, &Lighting3DMenu::sync);
    sync();
}

QAction *Lighting3DMenu::addSwitch(const QString &text, void (Viewport3D::*set)(bool))
{
    QAction *action = addAction(text);
    action->setCheckable(true);
    // triggered comes from the user's choice and not from setChecked(), so sync() cannot set off a
    // setter again.
    connect(action, &QAction::triggered, this, [this, set](bool on) {
        if (Viewport3D *target = view ? view() : nullptr)
            (target->*set)(on);
        // A view gone meanwhile changed nothing: the check says so again.
        sync();
    });
    return action;
}

void Lighting3DMenu::sync()
{
    const Environment3D *rig = Environment3D::instance();
    // The function itself is tested first, since calling an empty std::function throws. The checks
    // still show the rig's state when this is false.
    const bool live = view && view();
    const std::pair<QAction *, bool> states[] = {
        {sun, rig->sunEnabled()}, {ambient, rig->ambientEnabled()}, {occlusion, rig->aoEnabled()}};
    for (const auto &[action, on] : states) {
        const QSignalBlocker blocker(action);
        action->setChecked(on);
        action->setEnabled(live);
    }
}

} // namespace VRO
