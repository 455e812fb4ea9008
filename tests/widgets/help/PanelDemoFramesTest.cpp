// Sample frames of the project objects, snapping, library, object
// attributes, toolbox and basic tools demonstrations: each probe looks for a
// colour at one point of one frame, where a phase, a position or a colour
// switch shows.
#include "DemoFrames.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

using namespace VRO;

namespace {

enum class Ink { Text, Secondary, Accent };

QColor inkOf(Ink ink)
{
    const UiTheme::Palette &p = test::darkPalette();
    return ink == Ink::Text ? p.text : ink == Ink::Secondary ? p.textSecondary : p.highlight;
}

const ToolDemoScene::Painter &painterOf(const char *key, int chapter)
{
    const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(QString::fromLatin1(key));
    static const ToolDemoScene::Painter none;
    if (!scene)
        return none;
    if (chapter < 0)
        return scene->draw;
    return size_t(chapter) < scene->chapters.size() ? scene->chapters[size_t(chapter)].draw : none;
}

// The alpha of every pixel added up: overlapping marks saturate the
// strongest pixel, not the sum.
double totalAlpha(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

} // namespace

TEST(PanelDemoFrames, ProbesShowEachPhase)
{
    // All points are pixels of the frame given; W = H = 200 unless a
    // case says otherwise. Metrics there: cursor 19, dot 4.8, click 26.
    const struct
    {
        const char *what;
        const char *key;
        int chapter;
        double t;
        QPointF at;
        Ink ink;
        int atLeast; // -1: not checked
        int below;   // -1: not checked
        int radius = 1;
        QSize size = {200, 200};
    } cases[] = {
        // Object list: rows 3 to 5 move down one slot once the new row appears.
        {"slot 5 empty before the new row", "panel-help:dock-project-objects", 0, 0.3, {35, 183.5}, Ink::Text, -1, 1},
        {"slot 5 filled after it", "panel-help:dock-project-objects", 0, 0.6, {35, 183.5}, Ink::Text, 150, -1},
        {"new row's icon cell in accent", "panel-help:dock-project-objects", 0, 0.6, {11.7, 90.5}, Ink::Accent, 150, -1},
        {"no new row's icon before", "panel-help:dock-project-objects", 0, 0.3, {11.7, 90.5}, Ink::Accent, -1, 1},
        // Expanding row 1: highlighted from 0.3, attribute lines, crosshair until 0.6.
        {"row 1 plain before the click", "panel-help:dock-project-objects", 1, 0.25, {118, 60}, Ink::Accent, -1, 1},
        {"row 1 highlighted", "panel-help:dock-project-objects", 1, 0.35, {118, 60}, Ink::Accent, 20, 60},
        {"third attribute key bar shown", "panel-help:dock-project-objects", 1, 0.7, {40, 134}, Ink::Secondary, 150, -1},
        {"no attribute line while opening", "panel-help:dock-project-objects", 1, 0.35, {40, 134}, Ink::Secondary, -1, 1},
        {"crosshair on the chevron", "panel-help:dock-project-objects", 1, 0.5, {31.5, 60.5}, Ink::Accent, 150, -1},
        {"crosshair gone", "panel-help:dock-project-objects", 1, 0.7, {31.5, 60.5}, Ink::Accent, -1, 60},
        {"press dot stays", "panel-help:dock-project-objects", 1, 0.7, {16.3, 60.5}, Ink::Accent, 200, -1},
        // Snap check boxes in a 200 x 400 frame: box 2's tick at c = 0.5.
        {"first tick stroke drawn", "panel-help:dock-snapping", 0, 0.43, {35.5, 260.3}, Ink::Accent, 150, -1, 1, {200, 400}},
        {"second tick stroke not begun", "panel-help:dock-snapping", 0, 0.43, {55.75, 246}, Ink::Accent, -1, 1, 1, {200, 400}},
        {"second tick stroke done", "panel-help:dock-snapping", 0, 0.7, {55.75, 246}, Ink::Accent, 150, -1, 1, {200, 400}},
        {"crosshair on box 2", "panel-help:dock-snapping", 0, 0.6, {44.6, 236.8}, Ink::Accent, 150, -1, 1, {200, 400}},
        {"crosshair gone after 0.66", "panel-help:dock-snapping", 0, 0.7, {44.6, 236.8}, Ink::Accent, -1, 1, 1, {200, 400}},
        // Snapping in action: the marker from 0.48, the cursor halfway at 0.51.
        {"no snap marker yet", "panel-help:dock-snapping", 1, 0.45, {114.1, 50.1}, Ink::Accent, -1, 1},
        {"snap marker corner", "panel-help:dock-snapping", 1, 0.5, {114.1, 50.1}, Ink::Accent, 150, -1},
        {"cursor halfway onto the point", "panel-help:dock-snapping", 1, 0.51, {145.2, 67}, Ink::Accent, 150, -1},
        // Library folders: the highlight passes from folder 0 to folder 1.
        {"folder 0 highlighted", "panel-help:dock-library", 0, 0.2, {60, 26}, Ink::Accent, 25, -1},
        {"folder 0 plain later", "panel-help:dock-library", 0, 0.7, {60, 26}, Ink::Accent, -1, 1},
        {"folder 1 highlighted later", "panel-help:dock-library", 0, 0.7, {60, 70}, Ink::Accent, 25, -1},
        {"folder 1 symbol plain", "panel-help:dock-library", 0, 0.3, {9.6, 83}, Ink::Accent, -1, 1},
        {"folder 1 symbol in accent from 0.32", "panel-help:dock-library", 0, 0.34, {9.6, 83}, Ink::Accent, 150, -1},
        // Double-click place: the second ring, then the symbol in accent, then ink.
        {"second click ring", "panel-help:dock-library", 1, 0.45, {33.2, 69.2}, Ink::Accent, 80, -1},
        {"no symbol before 0.52", "panel-help:dock-library", 1, 0.5, {141.4, 116.5}, Ink::Accent, -1, 1},
        {"fresh symbol in accent", "panel-help:dock-library", 1, 0.6, {141.4, 116.5}, Ink::Accent, 100, -1},
        {"placed symbol in ink", "panel-help:dock-library", 1, 0.85, {141.4, 116.5}, Ink::Text, 200, -1},
        {"placed symbol no longer accent", "panel-help:dock-library", 1, 0.85, {141.4, 116.5}, Ink::Accent, -1, 1},
        // Texture fill: the shape lights up under the dragged texture.
        {"shape plain at drag 0.38", "panel-help:dock-library", 2, 0.4, {150, 140}, Ink::Accent, -1, 1},
        {"shape in accent at drag 0.76", "panel-help:dock-library", 2, 0.5, {150, 140}, Ink::Accent, 150, -1},
        {"shape at full strength late", "panel-help:dock-library", 2, 0.93, {150, 140}, Ink::Text, 195, -1},
        {"crosshair on the shape", "panel-help:dock-library", 2, 0.65, {151.2, 100}, Ink::Accent, 150, -1},
        {"no pointer after 0.7", "panel-help:dock-library", 2, 0.8, {151.2, 100}, Ink::Accent, -1, 1},
        {"hatch fill shown", "panel-help:dock-library", 2, 0.8, {113.4, 128.2}, Ink::Text, 100, -1},
        {"no hatch before the drop", "panel-help:dock-library", 2, 0.6, {113.4, 128.2}, Ink::Text, -1, 1},
        // Attributes: rows slide in from the right, the crosshair goes at 0.4.
        {"row 0 not yet in place", "panel-help:dock-object-attributes", 0, 0.42, {111, 46}, Ink::Secondary, -1, 10},
        {"row 0 sliding in", "panel-help:dock-object-attributes", 0, 0.42, {116, 46}, Ink::Secondary, 20, 60},
        {"row 0 in place", "panel-help:dock-object-attributes", 0, 0.48, {111, 46}, Ink::Secondary, 200, -1},
        {"no row 1 yet", "panel-help:dock-object-attributes", 0, 0.42, {112, 86}, Ink::Secondary, -1, 1},
        {"row 3 in place", "panel-help:dock-object-attributes", 0, 0.69, {111, 166}, Ink::Secondary, 200, -1},
        {"crosshair on the object", "panel-help:dock-object-attributes", 0, 0.38, {61.2, 76}, Ink::Accent, 150, -1},
        {"crosshair gone after 0.4", "panel-help:dock-object-attributes", 0, 0.45, {61.2, 76}, Ink::Accent, -1, 60},
        // Editing: the rectangle widens, the value grows.
        {"rectangle at its first width", "panel-help:dock-object-attributes", 1, 0.1, {73.5, 100}, Ink::Text, -1, 1},
        {"rectangle 1.25 wide, selected", "panel-help:dock-object-attributes", 1, 0.3, {73.5, 100}, Ink::Accent, 150, -1},
        {"value short at g = 0.5", "panel-help:dock-object-attributes", 1, 0.3, {175.5, 43.5}, Ink::Accent, -1, 10},
        {"value long near g = 1", "panel-help:dock-object-attributes", 1, 0.4, {175.5, 43.5}, Ink::Accent, 150, -1},
        // Toolbox tabs: at S = 0.5 neither tab counts as selected.
        {"tab 0 bar in accent", "panel-help:dock-toolbox", 0, 0.3, {40, 29}, Ink::Accent, 150, -1},
        {"tab 0 bar in ink at S = 0.5", "panel-help:dock-toolbox", 0, 0.56, {40, 29}, Ink::Text, 150, -1},
        {"tab 0 bar not accent at S = 0.5", "panel-help:dock-toolbox", 0, 0.56, {40, 29}, Ink::Accent, -1, 10},
        {"tab 1 bar in ink at S = 0.5", "panel-help:dock-toolbox", 0, 0.56, {125, 32}, Ink::Text, 150, -1},
        {"tab 1 bar not accent at S = 0.5", "panel-help:dock-toolbox", 0, 0.56, {125, 32}, Ink::Accent, -1, 10},
        {"tab 1 bar in accent once chosen", "panel-help:dock-toolbox", 0, 0.6, {125, 32}, Ink::Accent, 150, -1},
        {"crosshair on tab 1", "panel-help:dock-toolbox", 0, 0.7, {144, 47}, Ink::Accent, 100, -1},
        {"crosshair gone after 0.72", "panel-help:dock-toolbox", 0, 0.74, {144, 47}, Ink::Accent, -1, 1},
        // Activate a tool: row 1 lights up, the circle is dragged, then ink.
        {"circle row plain", "panel-help:dock-toolbox", 1, 0.15, {14, 86}, Ink::Accent, -1, 1},
        {"circle row lit", "panel-help:dock-toolbox", 1, 0.25, {14, 86}, Ink::Accent, 25, -1},
        {"radius still short", "panel-help:dock-toolbox", 1, 0.6, {134, 134.5}, Ink::Accent, -1, 1},
        {"rubber circle near full radius", "panel-help:dock-toolbox", 1, 0.7, {134, 134.5}, Ink::Accent, 100, -1},
        {"finished circle in ink at 0.74", "panel-help:dock-toolbox", 1, 0.74, {134, 134.5}, Ink::Text, 150, -1},
        {"finished circle not accent", "panel-help:dock-toolbox", 1, 0.74, {134, 134.5}, Ink::Accent, -1, 1},
        // Basic tools: the selected rectangle gets its handles at 0.62.
        {"no handle before the click", "panel-help:dock-basic-tools", -1, 0.6, {96.5, 48.5}, Ink::Accent, -1, 1},
        {"corner handle", "panel-help:dock-basic-tools", -1, 0.65, {96.5, 48.5}, Ink::Accent, 150, -1},
    };
    for (const auto &c : cases) {
        const ToolDemoScene::Painter &painter = painterOf(c.key, c.chapter);
        ASSERT_TRUE(bool(painter)) << c.what;
        const QImage frame = test::paintDemo(painter, c.t, c.size);
        const int alpha = test::alphaNear(frame, c.at, inkOf(c.ink), c.radius);
        if (c.atLeast >= 0) {
            EXPECT_GE(alpha, c.atLeast) << c.what << " at t = " << c.t;
        }
        if (c.below >= 0) {
            EXPECT_LT(alpha, c.below) << c.what << " at t = " << c.t;
        }
    }
}

TEST(PanelDemoFrames, EachSceneFadesOutWhereItsTimingSays)
{
    // At 0.935 a scene that fades from 0.9 is at about 0.72 of its strength
    // at 0.9; one that fades from 0.94 is still at full strength. Without
    // the tool icons' resources the basic tools rows draw no icon, and the
    // rest of their frame stays.
    const struct
    {
        const char *key;
        int chapter;
        bool lateFade;
    } cases[] = {
        {"panel-help:dock-project-objects", 0, false}, {"panel-help:dock-project-objects", 1, false},
        {"panel-help:dock-snapping", 0, false},        {"panel-help:dock-snapping", 1, false},
        {"panel-help:dock-library", 0, false},         {"panel-help:dock-library", 1, false},
        {"panel-help:dock-library", 2, true},          {"panel-help:dock-object-attributes", 0, false},
        {"panel-help:dock-object-attributes", 1, true}, {"panel-help:dock-toolbox", 0, true},
        {"panel-help:dock-toolbox", 1, true},          {"panel-help:dock-basic-tools", -1, true},
    };
    for (const auto &c : cases) {
        const ToolDemoScene::Painter &painter = painterOf(c.key, c.chapter);
        ASSERT_TRUE(bool(painter)) << c.key;
        const double settled = totalAlpha(test::paintDemo(painter, 0.9, {160, 160}));
        const double late = totalAlpha(test::paintDemo(painter, 0.935, {160, 160}));
        ASSERT_GT(settled, 1000) << c.key << " #" << c.chapter;
        if (c.lateFade) {
            EXPECT_GT(late / settled, 0.97) << c.key << " #" << c.chapter;
        } else {
            EXPECT_LT(late / settled, 0.85) << c.key << " #" << c.chapter;
        }
    }
}
