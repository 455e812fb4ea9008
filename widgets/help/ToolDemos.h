#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;
class QRectF;

namespace VRO {

namespace UiTheme {
struct Palette;
}

// One looping help animation. Painters draw a whole frame from t alone and
// keep nothing between calls: frames come at any time and every card that
// shows the scene holds its own copy of the painter.
struct ToolDemoScene
{
    using Painter = std::function<void(QPainter &, double t, const UiTheme::Palette &, const QRectF &frame)>;

    struct Chapter
    {
        Painter draw;
        int durationMs = 0;
        QString caption;
    };

    Painter draw;
    int durationMs = 3200;
    QString caption;
    // When present they replace draw, durationMs and caption.
    std::vector<Chapter> chapters;

    bool hasContent() const { return static_cast<bool>(draw) || !chapters.empty(); }
    // One loop in milliseconds; a chapter of zero or less counts as 1 ms.
    int loopLengthMs() const;

    // What plays at loop progress p: the active chapter (-1 without
    // chapters) and the painter's own progress.
    struct Moment
    {
        int chapter = -1;
        double progress = 0.0;
    };
    Moment momentAt(double p) const;
    const Painter &painterAt(const Moment &moment) const;
    const QString &captionAt(const Moment &moment) const;
};

// Help demonstrations by key: a tool's icon path, "panel-help:" and a dock's
// object name, or "help:" and a subject. The last registration of a key wins.
class ToolDemoRegistry
{
public:
    static ToolDemoRegistry &instance();

    // An empty registry, for tests; instance() fills itself with the
    // built-in demonstrations.
    enum class Empty { Tag };
    explicit ToolDemoRegistry(Empty) {}

    void registerScene(const QString &key, ToolDemoScene scene);
    // Null for an unknown key; do not keep the pointer past a registration.
    const ToolDemoScene *scene(const QString &key) const;
    // Every key, in the order of its first registration.
    const QStringList &keys() const { return m_keys; }

private:
    ToolDemoRegistry();

    QHash<QString, ToolDemoScene> m_scenes;
    QStringList m_keys;
};

// A scene of one painter, and one of chapters.
ToolDemoScene plainDemoScene(ToolDemoScene::Painter draw, int durationMs, QString caption);
ToolDemoScene chapteredDemoScene(std::vector<ToolDemoScene::Chapter> chapters);

// Every built-in demonstration: line, rectangle and polyline, then the
// design, transform, dimension, annotation, mode and panel families, in
// that order.
void registerReferenceToolDemos(ToolDemoRegistry &registry);

// Select, point, circle, ellipse, arc, spline and freehand.
void registerDesignDemos(ToolDemoRegistry &registry);
// Move, rotate, scale, vertex edit and "help:transform-space".
void registerTransformDemos(ToolDemoRegistry &registry);
void registerDimensionDemos(ToolDemoRegistry &registry);
void registerAnnotationDemos(ToolDemoRegistry &registry);
// The insertion modes of the arc, circle, freehand and polyline tools, by
// each mode's icon path.
void registerModeDemos(ToolDemoRegistry &registry);
// "panel-help:" and each dock's object name.
void registerPanelDemos(ToolDemoRegistry &registry);

} // namespace VRO
