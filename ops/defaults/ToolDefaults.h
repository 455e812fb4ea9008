#pragma once

#include <QObject>

namespace VRO {

class SceneObject2D;

// Stroke and fill that new 2D objects start with, kept in the per-user
// settings group "ToolDefaults".
class ToolDefaults : public QObject
{
    Q_OBJECT

public:
    static ToolDefaults *instance();

    int strokeColor() const { return m_strokeColor; }
    double strokeWidth() const { return m_strokeWidth; }
    int strokeStyle() const { return m_strokeStyle; }
    int fillColor() const { return m_fillColor; }
    double fillOpacity() const { return m_fillOpacity; }
    bool isClosed() const { return m_isClosed; }

    void load();
    void save() const;

    void setStrokeColor(int argb);
    void setStrokeWidth(double width);
    void setStrokeStyle(int style);
    void setFillColor(int argb);
    void setFillOpacity(double opacity);
    void setClosed(bool closed);

signals:
    void changed();

private:
    struct LoadNow
    {
    };
    explicit ToolDefaults(LoadNow);
    void changedNow();

    int m_strokeColor = int(0xff000000u);
    // The stroke width attribute's own default: a width of 0 draws no stroke,
    // so a first drawing made with 0 would vanish once deselected.
    double m_strokeWidth = 1.0;
    int m_strokeStyle = 0;
    int m_fillColor = int(0xffffffffu);
    double m_fillOpacity = 1.0;
    bool m_isClosed = false;
};

// Gives a new 2D object the current stroke and fill; its closed flag only
// with `applyClosed`.
void applyToolDefaults(SceneObject2D *object, bool applyClosed);

} // namespace VRO
