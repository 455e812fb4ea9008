/*
 * Converts lengths between stored scene units and the unit the user reads and types, and keeps
 * that choice of unit in the settings. Conversions go through millimetres: kMmPerSu covers the
 * scene side and mmPerUnit() the display side, so both directions share the same factors. The
 * static helpers take the unit as an argument, while parse() reads text in the current m_unit. A
 * change of preference goes through setUnit(), which stores it before telling listeners.
 */
#include "scene/data/document/SceneUnits.h"

#include <QRegularExpression>
#include <QSettings>

#include <cmath>

namespace VRO {

namespace {

const char *const kSettingsKey = "SceneUnits/unit";

constexpr double kMmPerSu = 0.1;

// Guards the cast from a plain integer to Unit; it relies on the enum running from Millimetres to
// Kilometres without gaps.
bool inRange(int unit)
{
    return unit >= SceneUnits::Millimetres && unit <= SceneUnits::Kilometres;
}

// Metric unit that reads well for a length in millimetres.
SceneUnits::Unit metricUnitFor(double mm)
{
    // Expects a magnitude, since a negative length would read as millimetres. A bound belongs to
    // the larger unit: 99.9 stays in millimetres, 100 gives centimetres and 1000 gives metres.
    if (mm < 100.0)
        return SceneUnits::Millimetres;
    if (mm < 1000.0)
        return SceneUnits::Centimetres;
    if (mm < 1000000.0)
        return SceneUnits::Metres;
    return SceneUnits::Kilometres;
}

// Moves up as soon as one whole larger unit fits: 500 mm is 1.64 ft and gives feet, 914.4 mm is
// exactly one yard and gives yards.
SceneUnits::Unit imperialUnitFor(double mm)
{
    if (mm / 304.8 < 1.0)
        return SceneUnits::Inches;
    if (mm / 914.4 < 1.0)
        return SceneUnits::Feet;
    return SceneUnits::Yards;
}

// Leaves out FeetInches, which both callers handle first because that notation is kept whatever
// the length.
bool isFootInchYard(SceneUnits::Unit unit)
{
    return unit == SceneUnits::Feet || unit == SceneUnits::Inches || unit == SceneUnits::Yards;
}

// Group 1 is the signed feet and group 2 the optional, unsigned inches. The marks may be left out,
// so "5 6" reads as five feet six inches.
const QRegularExpression &feetInchesPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(-?\\d*\\.?\\d+)\\s*(?:'|ft)?\\s*(?:(\\d*\\.?\\d+)\\s*(?:\"|in)?)?\\s*$"));
    return pattern;
}

} // namespace

SceneUnits::SceneUnits() = default;
SceneUnits::~SceneUnits() = default;

SceneUnits *SceneUnits::instance()
{
    // Deliberately never destroyed: listeners may still hold it during exit.
    static SceneUnits *const units = [] {
        auto *u = new SceneUnits;
        // Loading inside the initialiser means no caller gets the object before the stored unit is
        // in place.
        u->load();
        return u;
    }();
    return units;
}

QString SceneUnits::unitName(Unit unit)
{
    switch (unit) {
    case Millimetres: return QStringLiteral("Millimetres (mm)");
    case Centimetres: return QStringLiteral("Centimetres (cm)");
    case Metres: return QStringLiteral("Metres (m)");
    case Feet: return QStringLiteral("Feet (ft)");
    case Inches: return QStringLiteral("Inches (in)");
    case FeetInches: return QStringLiteral("Feet + Inches (ft + in)");
    case Yards: return QStringLiteral("Yards (yd)");
    case Kilometres: return QStringLiteral("Kilometres (km)");
    }
    return QString();
}

QString SceneUnits::unitSuffix(Unit unit)
{
    switch (unit) {
    case Millimetres: return QStringLiteral("mm");
    case Centimetres: return QStringLiteral("cm");
    case Metres: return QStringLiteral("m");
    case Feet: return QStringLiteral("ft");
    case Inches: return QStringLiteral("in");
    // No single suffix fits here; format() writes the foot and inch marks itself.
    case FeetInches: return QString();
    case Yards: return QStringLiteral("yd");
    case Kilometres: return QStringLiteral("km");
    }
    return QString();
}

// Depends on the enum order: Feet, Inches, FeetInches and Yards must stay next to each other.
bool SceneUnits::isImperial(Unit unit)
{
    return unit >= Feet && unit <= Yards;
}

double SceneUnits::mmPerUnit(Unit unit)
{
    switch (unit) {
    case Millimetres: return 1.0;
    case Centimetres: return 10.0;
    case Metres: return 1000.0;
    case Feet: return 304.8;
    case Inches: return 25.4;
    // Counted in decimal feet, so 5' 6" converts as 5.5.
    case FeetInches: return 304.8;
    case Yards: return 914.4;
    case Kilometres: return 1000000.0;
    }
    return 1.0;
}

// For example, 254 su is 25.4 mm, which shows as 1 inch.
double SceneUnits::suToDisplay(double su, Unit unit)
{
    return su * kMmPerSu / mmPerUnit(unit);
}

double SceneUnits::displayToSu(double value, Unit unit)
{
    return value * mmPerUnit(unit) / kMmPerSu;
}

int SceneUnits::defaultPrecision(Unit unit)
{
    return unit == Millimetres ? 0 : 2;
}

QString SceneUnits::format(double su, Unit unit, int decimals)
{
    const double mm = su * kMmPerSu;
    if (unit == FeetInches) {
        // The magnitude is split and the sign goes back on the feet alone: -16764 su is 5.5 ft in
        // size and prints as -5' 6.00" with two decimals.
        const double sign = mm < 0.0 ? -1.0 : 1.0;
        const double feet = std::fabs(mm) / 304.8;
        double whole = std::trunc(feet);
        double inches = (feet - whole) * 12.0;
        // Rounding error can leave a whole number of feet just short; the carry makes it read 6'
        // 0" instead of 5' 12".
        if (inches >= 11.9999995) {
            whole += 1.0;
            inches = 0.0;
        }
        return QStringLiteral("%1' %2\"")
            .arg(QString::number(whole * sign, 'f', 0), QString::number(inches, 'f', decimals));
    }
    const double value = unit == Millimetres ? mm : mm / mmPerUnit(unit);
    QString text = QString::number(value, 'f', decimals);
    const QString suffix = unitSuffix(unit);
    if (!suffix.isEmpty()) {
        text += QLatin1Char(' ');
        text += suffix;
    }
    return text;
}

QString SceneUnits::format(double su, Unit unit)
{
    return format(su, unit, defaultPrecision(unit));
}

QStringList SceneUnits::allUnitNames()
{
    QStringList names;
    names.reserve(Kilometres + 1);
    // A name's index in the list equals its enum value, which holds only while Kilometres stays
    // the last enumerator.
    for (int u = Millimetres; u <= Kilometres; ++u)
        names.append(unitName(Unit(u)));
    return names;
}

double SceneUnits::niceTickStepSu(double a, double b, Unit unit, Unit *labelUnit)
{
    const double target = std::fabs(a * b) * kMmPerSu;
    const bool imperialLabels = isImperial(unit);

    Unit base = unit;
    double size = 0.0;
    double step = 0.0;
    bool oneUnitStep = false;

    // Tested before the empty target, so feet and inches keep the foot as base and a zero target
    // falls through to a step of one foot, 3048 su.
    if (unit == FeetInches) {
        base = FeetInches;
        // Written this way round, the test also catches NaN; the step is then one whole unit, such
        // as 10000 su for metres.
        size = 304.8;
    } else if (!(target > 0.0)) {
        step = mmPerUnit(unit) / kMmPerSu;
        oneUnitStep = true;
    } else if (isFootInchYard(unit)) {
        base = imperialUnitFor(target);
        size = mmPerUnit(base);
    } else {
        base = metricUnitFor(target);
        size = mmPerUnit(base);
    }

    if (!oneUnitStep) {
        const double v = target / size;
        if (v > 0.0) {
            // Splits v into a power of ten and a remainder from 1 up to 10, then rounds up so that
            // ticks are not closer than asked. A target of 30 mm gives m = 10 and r = 3, hence 5 *
            // 10 mm, or 500 su.
            const double m = std::pow(10.0, std::floor(std::log10(v)));
            const double r = v / m;
            const double multiplier = r <= 1.0 ? 1.0 : r <= 2.0 ? 2.0 : r <= 5.0 ? 5.0 : 10.0;
            step = multiplier * m * size / kMmPerSu;
        } else {
            step = size / kMmPerSu;
        }
        if (!(step > 0.0))
            step = size / kMmPerSu;
    }

    if (labelUnit) {
        if (imperialLabels) {
            *labelUnit = oneUnitStep ? unit : base;
        } else {
            // Metric labels follow the rounded step, not the target: 60 mm rounds up to 100 mm and
            // is labelled in centimetres.
            const double length = step * kMmPerSu;
            *labelUnit = length > 0.0 ? metricUnitFor(length) : unit;
        }
    }
    return step;
}

bool SceneUnits::parse(const QString &text, double &su) const
{
    QString body = text.trimmed();
    if (body.isEmpty())
        return false;

    if (m_unit == FeetInches) {
        const QRegularExpressionMatch match = feetInchesPattern().match(body);
        if (!match.hasMatch())
            return false;
        bool ok = false;
        const double feet = match.captured(1).toDouble(&ok);
        if (!ok)
            return false;
        // The sign is taken off the feet and put back on the total, so that inches add to the
        // size: -5' 6" is -66 inches, or -16764 su.
        const double sign = feet < 0.0 ? -1.0 : 1.0;
        double totalInches = std::fabs(feet) * 12.0;
        if (match.hasCaptured(2)) {
            const double inches = match.captured(2).toDouble(&ok);
            if (!ok)
                return false;
            totalInches += inches;
        }
        const double length = 25.4 * totalInches * sign / kMmPerSu;
        if (!std::isfinite(length))
            return false;
        su = length;
        return true;
    }

    const QString suffix = unitSuffix(m_unit);
    if (!suffix.isEmpty() && body.endsWith(suffix, Qt::CaseInsensitive)) {
        body.chop(suffix.size());
        body = body.trimmed();
    }
    bool ok = false;
    const double value = body.toDouble(&ok);
    if (!ok)
        return false;
    // "inf" and "nan" parse as numbers but are no length, nor is a number
    // whose length overflows.
    const double length = value * mmPerUnit(m_unit) / kMmPerSu;
    if (!std::isfinite(length))
        return false;
    su = length;
    return true;
}

SceneUnits::Unit SceneUnits::autoScaledUnit(double su, Unit unit) const
{
    if (unit == FeetInches)
        return FeetInches;
    const double mm = std::fabs(su) * kMmPerSu;
    // Zero has no size to choose by and keeps the given unit, as does NaN.
    if (!(mm > 0.0))
        return unit;
    if (isFootInchYard(unit))
        return imperialUnitFor(mm);
    return metricUnitFor(mm);
}

void SceneUnits::setUnit(Unit unit)
{
    if (unit == m_unit || !inRange(unit))
        return;
    m_unit = unit;
    // Saved before the signal, so a listener that reads the unit or the settings finds the new
    // value.
    save();
    emit changed();
}

void SceneUnits::load()
{
    QSettings settings;
    bool ok = false;
    // A missing key falls back to the current unit, and unreadable or out-of-range values leave it
    // alone. No signal is sent.
    const int stored = settings.value(QLatin1String(kSettingsKey), int(m_unit)).toInt(&ok);
    if (ok && inRange(stored))
        m_unit = Unit(stored);
}

void SceneUnits::save() const
{
    QSettings settings;
    settings.setValue(QLatin1String(kSettingsKey), int(m_unit));
}

} // namespace VRO
