#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace VRO {

// The display unit of lengths, a per-user preference shared by all documents.
// Stored lengths are scene units: one scene unit is 0.1 mm.
class SceneUnits : public QObject
{
    Q_OBJECT

public:
    enum Unit : int {
        Millimetres = 0,
        Centimetres = 1,
        Metres = 2,
        Feet = 3,
        Inches = 4,
        FeetInches = 5,
        Yards = 6,
        Kilometres = 7,
    };

    // A free-standing object starting at millimetres; it does not read the
    // settings (instance() does).
    SceneUnits();
    ~SceneUnits() override;

    // The process-wide object, loaded from the settings on first use.
    static SceneUnits *instance();

    static QString unitName(Unit unit);
    static QString unitSuffix(Unit unit);
    static bool isImperial(Unit unit);
    static double mmPerUnit(Unit unit);
    static double suToDisplay(double su, Unit unit);
    static double displayToSu(double value, Unit unit);
    static int defaultPrecision(Unit unit);
    static QString format(double su, Unit unit, int decimals);
    static QString format(double su, Unit unit);
    static QStringList allUnitNames();
    // The plan's stored y grows downwards on screen; what the user reads and
    // types is plan Y up. Zero stays a plain zero, never "-0".
    static double shownPlanY(double planY) { return -planY + 0.0; }
    // A tick step of 1, 2 or 5 times a power of ten of a base unit, for the
    // target step a * b (scene units per pixel times minimum pixel spacing).
    static double niceTickStepSu(double a, double b, Unit unit, Unit *labelUnit = nullptr);

    Unit unit() const { return m_unit; }

    double suToDisplay(double su) const { return suToDisplay(su, m_unit); }
    double displayToSu(double value) const { return displayToSu(value, m_unit); }
    QString format(double su, int decimals) const { return format(su, m_unit, decimals); }
    QString format(double su) const { return format(su, m_unit); }
    // True and su written for a valid length in the current unit; su is left
    // alone otherwise.
    bool parse(const QString &text, double &su) const;
    Unit autoScaledUnit(double su, Unit unit) const;

    void setUnit(Unit unit);
    void load();
    void save() const;

signals:
    void changed();

private:
    Unit m_unit = Millimetres;
};

} // namespace VRO
