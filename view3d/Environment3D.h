#pragma once

#include <QObject>

namespace VRO {

// The process-wide lighting rig of the 3D views and their working plane.
// The switches and the sun intensity persist in the user's settings (group
// "Environment3D"); the rest lasts until the program exits.
class Environment3D : public QObject
{
    Q_OBJECT

public:
    enum WorkPlane { XY = 0, XZ = 1, YZ = 2 };

    static Environment3D *instance();
    Environment3D();

    bool sunEnabled() const { return m_sunEnabled; }
    bool ambientEnabled() const { return m_ambientEnabled; }
    bool aoEnabled() const { return m_aoEnabled; }
    double sunAzimuthDeg() const { return m_sunAzimuthDeg; }
    double sunAltitudeDeg() const { return m_sunAltitudeDeg; }
    double sunIntensity() const { return m_sunIntensity; }
    double ambientBrightness() const { return m_ambientBrightness; }
    double aoStrength() const { return m_aoStrength; }
    bool workingPlaneEnabled() const { return m_workingPlaneEnabled; }
    double workingPlaneHeight() const { return m_workingPlaneHeight; }
    WorkPlane workingPlaneAxis() const { return m_workingPlaneAxis; }
    bool lightingEnabled() const { return m_sunEnabled || m_ambientEnabled || m_aoEnabled; }

    void setSunEnabled(bool on);
    void setAmbientEnabled(bool on);
    void setAoEnabled(bool on);
    void setSunAzimuthDeg(double deg);
    void setSunAltitudeDeg(double deg);
    void setSunIntensity(double value);
    void setAmbientBrightness(double value);
    void setAoStrength(double value);
    void setWorkingPlaneEnabled(bool on);
    void setWorkingPlaneHeight(double height);
    void setWorkingPlaneAxis(WorkPlane axis);

    void load();
    void save() const;

Q_SIGNALS:
    void changed();

private:
    // Stores a lighting value when it differs, saves and signals.
    template<typename T, typename Same>
    void setLighting(T &field, T value, Same same);

    bool m_sunEnabled = false;
    bool m_ambientEnabled = false;
    bool m_aoEnabled = false;
    double m_sunAzimuthDeg = 58.0;
    double m_sunAltitudeDeg = 32.0;
    double m_sunIntensity = 1.0;
    double m_ambientBrightness = 0.9;
    double m_aoStrength = 200.0;
    bool m_workingPlaneEnabled = false;
    double m_workingPlaneHeight = 0.0;
    WorkPlane m_workingPlaneAxis = XY;
};

} // namespace VRO
