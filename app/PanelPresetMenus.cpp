/*
 * Offers saving, loading and deleting of named panel layouts from a menu. A preset couples the
 * window's geometry with the dock manager's state under a name, and the stored list is read anew
 * for each action rather than kept here. The submenus are refilled each time they open, so they
 * show what is stored at that moment. Docks, overlay and the default layout are reached through
 * the port, whose docks and overlay may be null. The name "Default" is reserved for the built-in
 * layout in any letter case.
 */
#include "app/PanelPresetMenus.h"

#include "app/PanelPresets.h"
#include "app/PrivateMenuEntry.h"
#include "app/StatusOverlay.h"
#include "platform/docking/DockManager.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

namespace VRO {

namespace {

// Ignores case but not spaces, so "DEFAULT" matches and " Default" does not; save() trims the name
// before asking.
bool isDefaultName(const QString &name)
{
    return name.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0;
}

QList<PanelPresets::PanelPreset> userPresets()
{
    QList<PanelPresets::PanelPreset> presets = PanelPresets::readPanelPresets();
    // A stored preset that carries the reserved name is left out of both submenus, where it could
    // be mistaken for the built-in layout.
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [](const PanelPresets::PanelPreset &p) { return isDefaultName(p.name); }),
                  presets.end());
    return presets;
}

} // namespace

PanelPresetMenus::PanelPresetMenus(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

PanelPresetMenus::~PanelPresetMenus() = default;

// Creates the two submenus that the rebuild methods fill without a null check; they are called by
// the aboutToShow connections made here.
void PanelPresetMenus::build(QMenu *panels)
{
    panels->addAction(tr("&Save Panels Preset\u2026"), this, &PanelPresetMenus::askAndSave);
    loadPresets = panels->addMenu(tr("&Load Panels Preset"));
    connect(loadPresets, &QMenu::aboutToShow, this, &PanelPresetMenus::rebuildLoadMenu);
    deletePresets = panels->addMenu(tr("&Delete Panels Preset"));
    connect(deletePresets, &QMenu::aboutToShow, this, &PanelPresetMenus::rebuildDeleteMenu);
}

void PanelPresetMenus::rebuildLoadMenu()
{
    // Clearing also deletes the actions the menu owns, and their connections with them, so
    // reopening leaves no old handlers behind.
    loadPresets->clear();
    loadPresets->addAction(tr("&Default"), this, [this] { port.restoreDefault(); });
    const auto presets = userPresets();
    if (!presets.isEmpty())
        loadPresets->addSeparator();
    for (const auto &preset : presets) {
        QAction *action = addPrivateEntry(loadPresets, preset.name, QStringLiteral("menu.panels.load-preset"));
        // The name is copied into the lambda because the list that preset refers to is gone by the
        // time the user picks the entry.
        const QString name = preset.name;
        connect(action, &QAction::triggered, this, [this, name] { load(name); });
    }
}

void PanelPresetMenus::rebuildDeleteMenu()
{
    deletePresets->clear();
    const auto presets = userPresets();
    for (const auto &preset : presets) {
        QAction *action = addPrivateEntry(deletePresets, preset.name, QStringLiteral("menu.panels.delete-preset"));
        const QString name = preset.name;
        connect(action, &QAction::triggered, this, [this, name] { remove(name); });
    }
    // The placeholder is disabled, so an empty menu still says why it is empty but offers nothing
    // to trigger.
    if (presets.isEmpty())
        deletePresets->addAction(tr("(No saved presets)"))->setEnabled(false);
}

void PanelPresetMenus::load(const QString &name)
{
    for (const auto &preset : PanelPresets::readPanelPresets()) {
        // Names are compared exactly here, unlike the reserved one. The first match decides: if
        // its data is incomplete or there are no docks, the search stops and the warning is shown.
        if (preset.name != name)
            continue;
        if (!preset.geometry.isEmpty() && !preset.state.isEmpty() && port.docks()) {
            // The window is resized first, so the docks are arranged within the restored geometry.
            // The 0 is the version save() passes to saveState(); the two have to change together.
            window->restoreGeometry(preset.geometry);
            port.docks()->restoreState(preset.state, 0);
            return;
        }
        break;
    }
    if (StatusOverlay *overlay = port.overlay())
        overlay->showWarning(tr("Panels preset \"%1\" is missing or empty.").arg(name), 4000);
}

void PanelPresetMenus::askAndSave()
{
    bool ok = false;
    const QString name = QInputDialog::getText(window, tr("Save Panels Preset"), tr("Preset name:"), QLineEdit::Normal,
                                               QString(), &ok);
    // A cancelled prompt leaves ok false and ends here, before save() looks at the name.
    if (ok)
        save(name);
}

// Returns true only once the list is written. A blank name, missing docks, the reserved name, a
// declined overwrite and a failed write all give false. " Stage " is stored as "Stage", while
// "stage" would be a second preset beside it.
bool PanelPresetMenus::save(const QString &rawName)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty() || !port.docks())
        return false;
    if (isDefaultName(name)) {
        if (StatusOverlay *overlay = port.overlay())
            overlay->showWarning(tr("\"Default\" is the built-in layout \u2014 choose another name."), 4000);
        return false;
    }
    // Taken before the overwrite question, so what gets stored is the layout as it was when the
    // name was given.
    const PanelPresets::PanelPreset fresh{name, window->saveGeometry(), port.docks()->saveState(0)};
    QList<PanelPresets::PanelPreset> presets = PanelPresets::readPanelPresets();
    auto same = std::find_if(presets.begin(), presets.end(), [&](const auto &p) { return p.name == name; });
    // An accepted overwrite replaces the entry in place, so the preset keeps its position in the
    // menus; a new name goes to the end. The default answer is No, so pressing Enter overwrites
    // nothing.
    if (same != presets.end()) {
        if (VRO::PlainMessageBox::question(window, tr("Save Panels Preset"),
                                  tr("A preset named \"%1\" already exists. Overwrite it?").arg(name),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return false;
        *same = fresh;
    } else {
        presets << fresh;
    }
    if (!PanelPresets::writePanelPresets(presets)) {
        if (StatusOverlay *overlay = port.overlay())
            overlay->showError(tr("Could not save panels preset \"%1\".").arg(name));
        return false;
    }
    if (StatusOverlay *overlay = port.overlay())
        overlay->showInformation(tr("Saved panels preset \"%1\".").arg(name), 3000);
    return true;
}

void PanelPresetMenus::remove(const QString &name)
{
    if (isDefaultName(name))
        return;
    if (VRO::PlainMessageBox::question(window, tr("Delete Panels Preset"), tr("Delete the panels preset \"%1\"?").arg(name),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Read after the question was answered, so the list written back below starts from what is
    // stored now and not from what the menu showed.
    QList<PanelPresets::PanelPreset> presets = PanelPresets::readPanelPresets();
    const qsizetype before = presets.size();
    presets.erase(std::remove_if(presets.begin(), presets.end(), [&](const auto &p) { return p.name == name; }),
                  presets.end());
    // An unchanged size means the preset was already gone; nothing is written and no deletion is
    // reported.
    if (presets.size() == before)
        return;
    // The write is part of the condition and must stand before the overlay test: the other way
    // round, a window without an overlay would never store the deletion. The message appears only
    // after a successful write.
    if (StatusOverlay *overlay = port.overlay(); PanelPresets::writePanelPresets(presets) && overlay)
        overlay->showInformation(tr("Deleted panels preset \"%1\".").arg(name), 3000);
}

} // namespace VRO
