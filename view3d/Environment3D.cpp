/*
 * Keeps the lighting and working-plane values that all users of the one shared object see. Each
 * setter first brings its value into range, then stores it and emits changed() only if it differs
 * from the one held. Lighting setters share setLighting, which also writes the settings; the
 * working-plane setters signal without saving. The constructor loads the saved values, so they are
 * in place before the first getter is called.
 */
#include "view3d/Environment3D.h"

#include <QSettings>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

const QString kGroup = QStringLiteral("Environment3D");

bool sameBool(bool a, bool b) { return a == b; }
bool sameFuzzy(double a, double b) { return qFuzzyCompare(a, b); }
// A relative comparison breaks down around zero, where no tolerance is left; adding 1 to both
// sides turns it into a nearly absolute one.
bool sameNearZero(double a, double b) { return qFuzzyCompare(1.0 + a, 1.0 + b); }

// Settings values come from a file the user may have edited: anything that
// is no number reads as 0, never as NaN or infinity.
double finiteOr0(const QVariant &value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

double finite(double d, double fallback) { return std::isfinite(d) ? d : fallback; }

} // namespace

Environment3D *Environment3D::instance()
{
    // Created on the first call and never deleted, so the pointer stays valid until the program
    // exits.
    static Environment3D *environment = new Environment3D();
    return environment;
}

Environment3D::Environment3D()
{
    load();
}

template<typename T, typename Same>
void Environment3D::setLighting(T &field, T value, Same same)
{
    if (same(field, value))
        return;
    field = value;
    save();
    Q_EMIT changed();
}

void Environment3D::setSunEnabled(bool on) { setLighting(m_sunEnabled, on, sameBool); }
void Environment3D::setAmbientEnabled(bool on) { setLighting(m_ambientEnabled, on, sameBool); }
void Environment3D::setAoEnabled(bool on) { setLighting(m_aoEnabled, on, sameBool); }

void Environment3D::setSunAzimuthDeg(double deg)
{
    // fmod keeps the sign of its input, so negative angles need the extra turn: 725 gives 5, and
    // -30 gives -30, then 330.
    double wrapped = std::fmod(finite(deg, 0.0), 360.0);
    if (wrapped < 0)
        wrapped += 360.0;
    setLighting(m_sunAzimuthDeg, wrapped, sameFuzzy);
}

void Environment3D::setSunAltitudeDeg(double deg)
{
    // Infinity falls back to 5 like NaN does; it is not clamped to 90.
    setLighting(m_sunAltitudeDeg, std::clamp(finite(deg, 5.0), 5.0, 90.0), sameFuzzy);
}

void Environment3D::setSunIntensity(double value)
{
    setLighting(m_sunIntensity, std::clamp(finite(value, 0.0), 0.0, 3.0), sameFuzzy);
}

void Environment3D::setAmbientBrightness(double value)
{
    setLighting(m_ambientBrightness, std::clamp(finite(value, 0.0), 0.0, 1.0), sameNearZero);
}

void Environment3D::setAoStrength(double value)
{
    setLighting(m_aoStrength, std::clamp(finite(value, 0.0), 0.0, 200.0), sameNearZero);
}

void Environment3D::setWorkingPlaneEnabled(bool on)
{
    if (m_workingPlaneEnabled == on)
        return;
    m_workingPlaneEnabled = on;
    Q_EMIT changed();
}

void Environment3D::setWorkingPlaneHeight(double height)
{
    if (!std::isfinite(height) || sameNearZero(m_workingPlaneHeight, height))
        return;
    m_workingPlaneHeight = height;
    Q_EMIT changed();
}

void Environment3D::setWorkingPlaneAxis(WorkPlane axis)
{
    if (m_workingPlaneAxis == axis || axis < XY || axis > YZ)
        return;
    // The height is an offset along the old plane's normal and means nothing on the new one. A
    // caller that sets both must therefore set the axis first.
    m_workingPlaneAxis = axis;
    m_workingPlaneHeight = 0.0;
    Q_EMIT changed();
}

void Environment3D::load()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    // The single older switch serves as the default for sun and ambient. Once save() has written
    // their own keys, it no longer counts.
    const bool legacy = settings.value(QStringLiteral("lightingEnabled"), false).toBool();
    m_sunEnabled = settings.value(QStringLiteral("sunEnabled"), legacy).toBool();
    m_ambientEnabled = settings.value(QStringLiteral("ambientEnabled"), legacy).toBool();
    m_sunIntensity = finiteOr0(settings.value(QStringLiteral("sunIntensity"), m_sunIntensity));
    m_aoEnabled = settings.value(QStringLiteral("aoEnabled"), false).toBool();
}

void Environment3D::save() const
{
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("sunEnabled"), m_sunEnabled);
    settings.setValue(QStringLiteral("ambientEnabled"), m_ambientEnabled);
    settings.setValue(QStringLiteral("sunIntensity"), m_sunIntensity);
    settings.setValue(QStringLiteral("aoEnabled"), m_aoEnabled);
}

} // namespace VRO
