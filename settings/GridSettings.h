#pragma once

#include <QObject>

namespace VRO {

// The drawing grid's settings for the whole process. Every effective change
// is written to config.ini before its signal, so a crash right after keeps it.
class GridSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr double kDefaultSpacingSu = 100.0; // 10 mm

    // The process's object: defaults, then load(); lives until exit.
    static GridSettings &instance();

    // Holds the defaults and touches no file; instance() is the object the
    // application shares.
    explicit GridSettings(QObject *parent = nullptr);

    void load();
    void save() const;

    bool isVisible() const { return m_visible; }
    double spacingSu() const { return m_spacingSu; }
    bool snapToGrid() const { return m_snapToGrid; }

    void setVisible(bool visible);
    void setSpacingSu(double spacingSu);
    void setSnapToGrid(bool snap);

signals:
    void changed();
    void snapToGridChanged(bool snap);

private:
    bool m_visible = true;
    double m_spacingSu = kDefaultSpacingSu; // always above 0
    bool m_snapToGrid = false;
};

} // namespace VRO
