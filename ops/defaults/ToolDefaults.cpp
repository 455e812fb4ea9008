/*
 * Holds one process-wide set of drawing defaults, reads it from the settings on first use and
 * copies it onto new objects. A setter that sees a real change stores the value, writes the whole
 * set back and then emits changed(); applyToolDefaults reads the values in memory, not the
 * settings.
 */
#include "ops/defaults/ToolDefaults.h"

#include "ops/defaults/FuzzyEqual.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <QSettings>

#include <cmath>

namespace VRO {

namespace {

// These are the stored names: after renaming one, the user's saved value is no longer found and
// the built-in default applies.
const QString kStrokeColor = QStringLiteral("ToolDefaults/strokeColor");
const QString kStrokeWidth = QStringLiteral("ToolDefaults/strokeWidth");
const QString kStrokeStyle = QStringLiteral("ToolDefaults/strokeStyle");
const QString kFillColor = QStringLiteral("ToolDefaults/fillColor");
const QString kFillOpacity = QStringLiteral("ToolDefaults/fillOpacity");
const QString kIsClosed = QStringLiteral("ToolDefaults/isClosed");

// A stored NaN or infinity keeps the default: it would reach every new
// object. Other wrong types convert as variants do (to 0).
double finiteOr(const QVariant &value, double fallback)
{
    const double number = value.toDouble();
    return std::isfinite(number) ? number : fallback;
}

} // namespace

ToolDefaults::ToolDefaults(LoadNow)
{
    load();
}

// Built on the first call, which loads the settings. The object is static, so callers must not
// delete it.
ToolDefaults *ToolDefaults::instance()
{
    static ToolDefaults defaults{LoadNow{}};
    return &defaults;
}

// The current member values serve as fallbacks, so a key that is not stored leaves its member as
// it was. Does not emit changed().
void ToolDefaults::load()
{
    QSettings settings;
    m_strokeColor = settings.value(kStrokeColor, m_strokeColor).toInt();
    m_strokeWidth = finiteOr(settings.value(kStrokeWidth, m_strokeWidth), m_strokeWidth);
    m_strokeStyle = settings.value(kStrokeStyle, m_strokeStyle).toInt();
    m_fillColor = settings.value(kFillColor, m_fillColor).toInt();
    m_fillOpacity = finiteOr(settings.value(kFillOpacity, m_fillOpacity), m_fillOpacity);
    m_isClosed = settings.value(kIsClosed, m_isClosed).toBool();
}

void ToolDefaults::save() const
{
    QSettings settings;
    settings.setValue(kStrokeColor, m_strokeColor);
    settings.setValue(kStrokeWidth, m_strokeWidth);
    settings.setValue(kStrokeStyle, m_strokeStyle);
    settings.setValue(kFillColor, m_fillColor);
    settings.setValue(kFillOpacity, m_fillOpacity);
    settings.setValue(kIsClosed, m_isClosed);
}

// Saves before it emits, so a listener that reads the settings already finds the new value.
void ToolDefaults::changedNow()
{
    save();
    emit changed();
}

void ToolDefaults::setStrokeColor(int argb)
{
    if (argb == m_strokeColor)
        return;
    m_strokeColor = argb;
    changedNow();
}

void ToolDefaults::setStrokeWidth(double width)
{
    // Compared relatively: 2.0 and 2.0 + 1e-13 count as equal, 2.0 and 2.001 do not. Going from 0
    // to any other number is a change.
    if (fuzzyEqual(width, m_strokeWidth))
        return;
    m_strokeWidth = width;
    changedNow();
}

void ToolDefaults::setStrokeStyle(int style)
{
    if (style == m_strokeStyle)
        return;
    m_strokeStyle = style;
    changedNow();
}

void ToolDefaults::setFillColor(int argb)
{
    if (argb == m_fillColor)
        return;
    m_fillColor = argb;
    changedNow();
}

void ToolDefaults::setFillOpacity(double opacity)
{
    if (fuzzyEqual(opacity, m_fillOpacity))
        return;
    m_fillOpacity = opacity;
    changedNow();
}

void ToolDefaults::setClosed(bool closed)
{
    if (closed == m_isClosed)
        return;
    m_isClosed = closed;
    changedNow();
}

// Takes the values as they stand at the time of the call; a null object is ignored.
void applyToolDefaults(SceneObject2D *object, bool applyClosed)
{
    if (!object)
        return;
    const ToolDefaults *defaults = ToolDefaults::instance();
    Appearance2D &appearance = object->appearance();
    appearance.strokeColor.setValue(defaults->strokeColor());
    appearance.strokeWidth.setValue(defaults->strokeWidth());
    appearance.strokeStyle.setValue(defaults->strokeStyle());
    appearance.fillColor.setValue(defaults->fillColor());
    appearance.fillOpacity.setValue(defaults->fillOpacity());
    if (applyClosed)
        appearance.isClosed.setValue(defaults->isClosed());
}

} // namespace VRO
