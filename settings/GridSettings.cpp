/*
 * Holds the grid's visibility, spacing and snapping for the whole process in one shared object,
 * filled from the Grid group of config.ini on first use. Each setter that really changes a value
 * stores it, writes the group at once and then emits a signal, in that order, so a listener finds
 * object and file up to date.
 */
#include "settings/GridSettings.h"
#include "settings/ConfigFile.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace VRO {
namespace {

bool sameSpacing(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

GridSettings &GridSettings::instance()
{
    // Static initialisation is the one-time, thread-safe creation; the
    // object goes at program exit.
    static GridSettings &settings = []() -> GridSettings & {
        static GridSettings object;
        object.load();
        return object;
    }();
    return settings;
}

GridSettings::GridSettings(QObject *parent)
    : QObject(parent)
{
}

void GridSettings::load()
{
    QSettings s(configFilePath(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Grid"));
    m_visible = s.value(QStringLiteral("visible"), m_visible).toBool();
    const double spacing = s.value(QStringLiteral("spacingSu"), m_spacingSu).toDouble();
    // NaN and infinity would break every grid computation like 0 does.
    m_spacingSu = (spacing > 0.0 && std::isfinite(spacing)) ? spacing : kDefaultSpacingSu;
    m_snapToGrid = s.value(QStringLiteral("snapToGrid"), m_snapToGrid).toBool();
    s.endGroup();
}

void GridSettings::save() const
{
    QSettings s(configFilePath(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Grid"));
    s.setValue(QStringLiteral("visible"), m_visible);
    s.setValue(QStringLiteral("spacingSu"), m_spacingSu);
    s.setValue(QStringLiteral("snapToGrid"), m_snapToGrid);
    s.endGroup();
    // Forces the write now instead of leaving it to the destructor.
    s.sync();
}

void GridSettings::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    save();
    emit changed();
}

void GridSettings::setSpacingSu(double spacingSu)
{
    // The negated test also catches NaN. Unusable or practically unchanged values are dropped
    // silently, with no write and no signal.
    if (!(spacingSu > 0.0) || !std::isfinite(spacingSu) || sameSpacing(m_spacingSu, spacingSu))
        return;
    m_spacingSu = spacingSu;
    save();
    emit changed();
}

void GridSettings::setSnapToGrid(bool snap)
{
    if (snap == m_snapToGrid)
        return;
    m_snapToGrid = snap;
    save();
    emit snapToGridChanged(snap);
}

} // namespace VRO
