/*
 * Drives the settings of HiddenLineArt and checks which signals each change sends and what value
 * is left behind. The first test runs a table of single changes, each on a fresh object, and
 * counts four signals around the call. Settings that enter the baked art announce it as stale, the
 * silhouette threshold and edge width announce only a silhouette change, and mode and bias send a
 * signal of their own besides the stale one. The second test records the order of those paired
 * signals, which counts alone cannot show.
 */
#include "view3d/HiddenLineArt.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using VRO::HiddenLineArt;

namespace {

// Each setting change is heard by those who act on it: the bake that drops
// its art, the scene that redraws, and nobody for a change that changes
// nothing or is refused.
TEST(HiddenLineArt, EachChangeTellsWhoActsOnItAndARefusedOrEqualOneTellsNobody)
{
    struct Case
    {
        const char *what;
        std::function<void(HiddenLineArt &)> change;
        // These are the exact number of times each signal must fire, so a doubled signal fails
        // just as a missing one does.
        int stale, mode, bias, silhouette;
        std::function<bool(const HiddenLineArt &)> holds;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The expected counts are relative to a new object: mode 1, the default bias, threshold 1.0
    // and width 1.0. Setting mode 1 is thus an equal change and sends nothing. A bias of 0.0 is a
    // valid value and is announced, whereas negative, NaN and infinite ones leave the default in
    // place.
    const std::vector<Case> cases = {
        {"shaded", [](HiddenLineArt &a) { a.setRenderMode(0); }, 1, 1, 0, 0,
         [](const HiddenLineArt &a) { return a.renderMode() == 0 && !a.hiddenLine(); }},
        {"hidden line again", [](HiddenLineArt &a) { a.setRenderMode(1); }, 0, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.hiddenLine(); }},
        {"an unknown mode", [](HiddenLineArt &a) { a.setRenderMode(2); }, 0, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.renderMode() == 1; }},
        {"a negative mode", [](HiddenLineArt &a) { a.setRenderMode(-1); }, 0, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.renderMode() == 1; }},
        {"a bias", [](HiddenLineArt &a) { a.setEdgeBiasOverride(2.0); }, 1, 0, 1, 0,
         [](const HiddenLineArt &a) { return a.edgeBias() == 2.0; }},
        {"no bias", [](HiddenLineArt &a) { a.setEdgeBiasOverride(0.0); }, 1, 0, 1, 0,
         [](const HiddenLineArt &a) { return a.edgeBias() == 0.0; }},
        {"a negative bias", [](HiddenLineArt &a) { a.setEdgeBiasOverride(-1.0); }, 0, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.edgeBias() == HiddenLineArt::kDefaultEdgeBias; }},
        {"a bias that is no number", [nan](HiddenLineArt &a) { a.setEdgeBiasOverride(nan); }, 0, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.edgeBias() == HiddenLineArt::kDefaultEdgeBias; }},
        {"an endless bias", [inf](HiddenLineArt &a) { a.setEdgeBiasOverride(inf); }, 0, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.edgeBias() == HiddenLineArt::kDefaultEdgeBias; }},
        {"a silhouette threshold", [](HiddenLineArt &a) { a.setSilhouetteEdgeThreshold(0.5); }, 0, 0, 0, 1,
         [](const HiddenLineArt &a) { return a.silhouetteEdgeThreshold() == 0.5; }},
        {"the same threshold", [](HiddenLineArt &a) { a.setSilhouetteEdgeThreshold(1.0); }, 0, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.silhouetteEdgeThreshold() == 1.0; }},
        {"an edge width", [](HiddenLineArt &a) { a.setEdgeWidthPx(3.0); }, 0, 0, 0, 1,
         [](const HiddenLineArt &a) { return a.edgeWidthPx() == 3.0; }},
        {"the same width", [](HiddenLineArt &a) { a.setEdgeWidthPx(1.0); }, 0, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.edgeWidthPx() == 1.0; }},
        {"a contour threshold", [](HiddenLineArt &a) { a.setContourThresholdDeg(70.0); }, 1, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.contourThresholdDeg() == 70.0; }},
        {"a crease fade", [](HiddenLineArt &a) { a.setCreaseFadeStartDeg(10.0); }, 1, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.creaseFadeStartDeg() == 10.0; }},
        {"an endpoint fade", [](HiddenLineArt &a) { a.setEndpointFade(0.5); }, 1, 0, 0, 0,
         [](const HiddenLineArt &a) { return a.endpointFade() == 0.5; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HiddenLineArt art;
        // The table's counts hold only from this starting state, so a different default stops the
        // test here instead of failing later with misleading counts.
        ASSERT_TRUE(art.hiddenLine());
        ASSERT_EQ(art.edgeBias(), HiddenLineArt::kDefaultEdgeBias);
        // The spies must be attached before the change, since a spy counts only what is emitted
        // after it is connected.
        QSignalSpy stale(&art, &HiddenLineArt::artStale), mode(&art, &HiddenLineArt::renderModeChanged),
            bias(&art, &HiddenLineArt::edgeBiasChanged), silhouette(&art, &HiddenLineArt::silhouetteChanged);
        c.change(art);
        EXPECT_EQ(stale.count(), c.stale);
        EXPECT_EQ(mode.count(), c.mode);
        EXPECT_EQ(bias.count(), c.bias);
        EXPECT_EQ(silhouette.count(), c.silhouette);
        // Signals alone would not show a refused value that was stored silently, so the state is
        // read back too.
        EXPECT_TRUE(c.holds(art));
    }
}

// The bake drops its art before the scene hears of the new mode: a rebuild
// the scene's answer starts must not find the old art.
TEST(HiddenLineArt, TheArtIsStaleBeforeTheModeIsAnnounced)
{
    HiddenLineArt art;
    std::vector<const char *> heard;
    // These connections name no receiver object, so each lambda runs inside the emitting setter
    // and the list keeps the order of emission.
    QObject::connect(&art, &HiddenLineArt::artStale, [&] { heard.push_back("stale"); });
    QObject::connect(&art, &HiddenLineArt::renderModeChanged, [&] { heard.push_back("mode"); });
    QObject::connect(&art, &HiddenLineArt::edgeBiasChanged, [&] { heard.push_back("bias"); });
    art.setRenderMode(0);
    // The value has to differ from the default bias, or the setter would stay silent and the last
    // two entries would be missing.
    art.setEdgeBiasOverride(1.0);
    // Copying into strings makes the comparison one of text; comparing the const char pointers
    // would compare addresses.
    const std::vector<std::string> got(heard.begin(), heard.end());
    EXPECT_EQ(got, (std::vector<std::string>{"stale", "mode", "stale", "bias"}));
}

} // namespace
