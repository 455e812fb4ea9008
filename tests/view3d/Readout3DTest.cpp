/*
 * Runs a table of single steps, each on a fresh Readout3D, and checks both how often it signals
 * and what it then shows. A case first brings the readout into its starting state unheard, then
 * takes the one step that is counted. The resulting state is compared after silent steps too, so
 * staying quiet is not enough if the values are wrong.
 */
#include "view3d/Readout3D.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <vector>

using VRO::Readout3D;

namespace {

// The scene redraws the readout on each announcement: a step that shows
// nothing new must stay silent, one that does must be heard.
TEST(Readout3D, AnnouncesWhatChangesWhatItShowsAndNothingElse)
{
    struct Case
    {
        const char *what;
        std::function<void(Readout3D &)> before, step;
        bool heard;
        QString text;
        bool anchored, emphasis;
    };
    const auto shown = [](Readout3D &r) { r.show(QStringLiteral("12 m"), QPointF(10, 20)); };
    // A callable that does nothing, since calling an empty std::function would throw.
    const auto none = [](Readout3D &) {};
    const std::vector<Case> cases = {
        {"shown", none, shown, true, QStringLiteral("12 m"), true, false},
        {"shown again at the same point", shown, shown, false, QStringLiteral("12 m"), true, false},
        {"moved", shown, [](Readout3D &r) { r.show(QStringLiteral("12 m"), QPointF(11, 20)); }, true,
         QStringLiteral("12 m"), true, false},
        {"an empty text while hidden is not moved", none,
         [](Readout3D &r) { r.show(QString(), QPointF(5, 5)); }, false, QString(), false, false},
        {"hidden", shown, [](Readout3D &r) { r.hide(); }, true, QString(), false, false},
        {"hidden while hidden", none, [](Readout3D &r) { r.hide(); }, false, QString(), false, false},
        {"emphasised", shown, [](Readout3D &r) { r.setEmphasis(true); }, true, QStringLiteral("12 m"), true, true},
        {"emphasised twice",
         [&](Readout3D &r) {
             shown(r);
             r.setEmphasis(true);
         },
         [](Readout3D &r) { r.setEmphasis(true); }, false, QStringLiteral("12 m"), true, true},
        {"an emphasis alone is hidden too", [](Readout3D &r) { r.setEmphasis(true); }, [](Readout3D &r) { r.hide(); },
         true, QString(), false, false},
    };
    for (const Case &c : cases) {
        Readout3D r;
        c.before(r);
        // Connected after the preparation, so signals from before() are not counted.
        QSignalSpy heard(&r, &Readout3D::changed);
        c.step(r);
        // One signal at most, even for a step such as hiding, which drops the text and the anchor
        // together.
        EXPECT_EQ(heard.count(), c.heard ? 1 : 0) << c.what;
        EXPECT_EQ(r.text(), c.text) << c.what;
        EXPECT_EQ(r.anchored(), c.anchored) << c.what;
        EXPECT_EQ(r.emphasis(), c.emphasis) << c.what;
    }
}

} // namespace
