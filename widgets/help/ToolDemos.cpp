/*
 * Finds which chapter plays at a given loop position and stores scenes under their keys. A caller
 * asks momentAt for a position and hands the result to painterAt and captionAt, which fall back to
 * the scene's own painter and caption when the moment names no chapter. The shared registry fills
 * itself with the built-in scenes on first use.
 */
#include "widgets/help/ToolDemos.h"

#include <algorithm>

namespace VRO {

namespace {

// The loop length and the chapter boundaries both use this clamp, so the shares add up exactly to
// the whole.
int share(const ToolDemoScene::Chapter &chapter)
{
    return std::max(chapter.durationMs, 1);
}

} // namespace

int ToolDemoScene::loopLengthMs() const
{
    if (chapters.empty())
        return std::max(durationMs, 1);
    int total = 0;
    for (const Chapter &chapter : chapters)
        total += share(chapter);
    return total;
}

ToolDemoScene::Moment ToolDemoScene::momentAt(double p) const
{
    if (chapters.empty())
        return {-1, p};
    const double whole = loopLengthMs();
    // Kept below 1 because the last chapter ends at exactly 1.0 and the search needs an end
    // greater than c.
    const double c = std::clamp(p, 0.0, 0.999999);
    double start = 0.0;
    int index = int(chapters.size()) - 1;
    double acc = 0.0;
    for (size_t i = 0; i < chapters.size(); ++i) {
        // With chapters of 3000 and 3200 ms, p = 0.5 is 3100 ms: the first ends at 0.484, so the
        // second is chosen, with progress 100 / 3200, about 0.031.
        const double end = (acc + share(chapters[i])) / whole;
        if (end > c) {
            index = int(i);
            start = acc / whole;
            break;
        }
        acc += share(chapters[i]);
    }
    if (index == int(chapters.size()) - 1)
        start = (whole - share(chapters.back())) / whole;
    const double fraction = share(chapters[size_t(index)]) / whole;
    const double progress = fraction > 1e-9 ? std::clamp((c - start) / fraction, 0.0, 1.0) : 0.0;
    return {index, progress};
}

const ToolDemoScene::Painter &ToolDemoScene::painterAt(const Moment &moment) const
{
    if (moment.chapter >= 0 && size_t(moment.chapter) < chapters.size())
        return chapters[size_t(moment.chapter)].draw;
    return draw;
}

const QString &ToolDemoScene::captionAt(const Moment &moment) const
{
    if (moment.chapter >= 0 && size_t(moment.chapter) < chapters.size())
        return chapters[size_t(moment.chapter)].caption;
    return caption;
}

ToolDemoRegistry::ToolDemoRegistry()
{
    registerReferenceToolDemos(*this);
}

ToolDemoRegistry &ToolDemoRegistry::instance()
{
    static ToolDemoRegistry registry;
    return registry;
}

void ToolDemoRegistry::registerScene(const QString &key, ToolDemoScene scene)
{
    if (key.isEmpty())
        return;
    // Registering a key again replaces its scene but keeps its place in the list.
    if (!m_scenes.contains(key))
        m_keys.append(key);
    m_scenes.insert(key, std::move(scene));
}

const ToolDemoScene *ToolDemoRegistry::scene(const QString &key) const
{
    const auto found = m_scenes.constFind(key);
    return found == m_scenes.cend() ? nullptr : &*found;
}

ToolDemoScene plainDemoScene(ToolDemoScene::Painter draw, int durationMs, QString caption)
{
    ToolDemoScene scene;
    scene.draw = std::move(draw);
    scene.durationMs = durationMs;
    scene.caption = std::move(caption);
    return scene;
}

ToolDemoScene chapteredDemoScene(std::vector<ToolDemoScene::Chapter> chapters)
{
    ToolDemoScene scene;
    scene.chapters = std::move(chapters);
    return scene;
}

} // namespace VRO
