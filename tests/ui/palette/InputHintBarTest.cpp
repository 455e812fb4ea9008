/*
 * Checks the text, width, colours and caching of InputHintBar. Its layout function does both jobs:
 * with a null painter it only measures, with a painter it also draws, and either way it returns
 * the width and can list the pieces it passed. The tests compare the two passes with each other
 * and with the size hint, so measuring and painting can't drift apart. The colour test switches
 * the shared theme and puts it back at its end.
 */
#include "ui/palette/InputHintBar.h"

#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeySequence>
#include <QPainter>

#include <functional>

using namespace VRO;

namespace {

InputHint hint(const QString &label, QList<InputChord> chords)
{
    InputHint h;
    h.label = label;
    h.chords = std::move(chords);
    return h;
}

} // namespace

TEST(InputHintBar, ChipsAndGlyphsInOrder)
{
    // The name of a key pressed by itself depends on the platform, so the expected text is asked
    // from Qt, while the chip of a held modifier is expected as plain "Alt".
    const QString altName = QKeySequence(Qt::Key_Alt).toString(QKeySequence::NativeText);
    struct Case
    {
        const char *what;
        QString prefix;
        QList<InputHint> hints;
        QStringList want;
    };
    // Mouse glyphs have no text of their own and are listed as "mouse:" and the button's number,
    // followed by a mark for the trigger. The wheel is listed as the middle button with an up-down
    // arrow, a plain chord separator is "/", and the hint's label comes last.
    const Case cases[] = {
        {"ctrl shift key", {}, {hint("Redo", {InputChord::keyPress(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)})},
         {"Ctrl", "Shift", "Z", "Redo"}},
        {"held alt or alt key", {}, {hint("No snap", {InputChord::held(Qt::AltModifier), InputChord::keyAny(Qt::Key_Alt)})},
         {"Alt", "/", altName, "No snap"}},
        {"named keys", {}, {hint("Cancel", {InputChord::keyPress(Qt::Key_Escape), InputChord::keyPress(Qt::Key_Left)})},
         {"Esc", "/", "←", "Cancel"}},
        {"mouse with marks", QStringLiteral("Move (M)"),
         {hint("Pan", {InputChord::mouse(Qt::MiddleButton, InputTrigger::Drag)}), hint("Zoom", {InputChord::wheel()}),
          hint("Edit", {InputChord::mouse(Qt::LeftButton, InputTrigger::DoubleClick)})},
         {"Move (M)", QStringLiteral("mouse:%1").arg(int(Qt::MiddleButton)), "↔", "Pan",
          QStringLiteral("mouse:%1").arg(int(Qt::MiddleButton)), "↕", "Zoom",
          QStringLiteral("mouse:%1").arg(int(Qt::LeftButton)), "×2", "Edit"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InputHintBar bar;
        bar.setPrefix(c.prefix);
        bar.setHints(c.hints);
        QStringList texts;
        const int measured = bar.layout(nullptr, &texts);
        EXPECT_EQ(texts, c.want);
        // Painting draws exactly what measuring counted.
        QImage image(std::max(1, measured), 20, QImage::Format_ARGB32);
        QPainter painter(&image);
        QStringList painted;
        EXPECT_EQ(bar.layout(&painter, &painted), measured);
        EXPECT_EQ(painted, c.want);
        EXPECT_EQ(bar.sizeHint().width(), measured);
    }
    InputHintBar empty;
    // Nothing but the left and right margins of 4 is left.
    EXPECT_EQ(empty.sizeHint().width(), 8);
    EXPECT_GE(empty.sizeHint().height(), 20);
    // A minimum of 0 lets a narrow window squeeze the bar instead of being held wide by it.
    EXPECT_EQ(empty.minimumSizeHint().width(), 0);
}

// Measuring follows the fixed gaps between prefix, chips, glyphs and labels.
TEST(InputHintBar, WidthAddsTheFixedGaps)
{
    // One bar serves all the cases, so a width kept from the case before, or a prefix not cleared
    // by an empty one, would show up as a wrong sum.
    InputHintBar bar;
    const QFontMetrics fm(bar.font());
    auto w = [&](const QString &s) { return fm.horizontalAdvance(s); };
    struct Case
    {
        const char *what;
        QString prefix;
        QList<InputHint> hints;
        int want;
    };
    // The fixed parts are 4 at either end, 18 after the prefix, 10 after a modifier, 8 after a
    // key, 4 before a label and 14 between hints. A "/" has 2 on both sides, a mouse glyph is 10
    // wide and its mark adds 1. "Prefix and a key" thus has 4 + 18 + 10 + 8 + 4 + 4 = 48 px
    // besides its texts. A held modifier with no key after it gives back 2 of its 10, which leaves
    // the same 8 as after a key.
    const Case cases[] = {
        {"prefix only", QStringLiteral("Line"), {}, 4 + w("Line") + 4},
        {"prefix and a key", QStringLiteral("Line"), {hint("Redo", {InputChord::keyPress(Qt::Key_Z, Qt::ControlModifier)})},
         4 + w("Line") + 18 + w("Ctrl") + 10 + w("Z") + 8 + 4 + w("Redo") + 4},
        {"held takes back its gap", {}, {hint("Snap", {InputChord::held(Qt::AltModifier)})},
         4 + w("Alt") + 10 - 2 + 4 + w("Snap") + 4},
        {"two chords and two hints", {},
         {hint("A", {InputChord::keyPress(Qt::Key_Escape), InputChord::mouse(Qt::RightButton, InputTrigger::Click)}),
          hint("B", {InputChord::mouse(Qt::LeftButton, InputTrigger::Drag)})},
         4 + w("Esc") + 8 + 2 + w("/") + 2 + 10 + 4 + w("A") + 14 + 10 + w("↔") + 1 + 4 + w("B") + 4},
        {"wheel", {}, {hint("Zoom", {InputChord::wheel()})}, 4 + 10 + w("↕") + 1 + 4 + w("Zoom") + 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bar.setPrefix(c.prefix);
        bar.setHints(c.hints);
        EXPECT_EQ(bar.layout(nullptr), c.want);
        EXPECT_EQ(bar.sizeHint().width(), c.want);
    }
}

// A lit hint is drawn in the theme's text colour with its inner marks in the
// button colour (the one buttons and tool-tip bases use), in either theme.
TEST(InputHintBar, LitHintsUseTheTextAndButtonColours)
{
    // The theme is shared by the whole process, so the name is kept to restore it after the loop;
    // the EXPECT checks don't return early and so can't skip that.
    const std::string_view original = ThemeManager::instance().palette().name;
    const struct
    {
        const char *theme;
        QRgb text;
        QRgb button;
    } cases[] = {{"Dark", 0xffe8eaed, 0xff2b2d30}, {"Light", 0xff1b1d1f, 0xfff1f3f5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.theme);
        ThemeManager::instance().setTheme(c.theme);
        InputHintBar bar;
        bar.resize(200, 20);
        InputHint lit = hint("Select", {InputChord::mouse(Qt::LeftButton, InputTrigger::Click)});
        lit.active = true;
        bar.setHints({lit});
        QImage image(200, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The painter has to end before the pixels are read, hence the inner block.
            QPainter painter(&image);
            bar.layout(&painter);
        }
        // The glyph is 14 high and centred in the bar's 20, so it starts at y 3, and at x 4 after
        // the left margin. The two probes are therefore the pixels (8, 13) and (6, 6).
        const int top = (20 - 14) / 2;
        // Inside the glyph's lower half (the filled body) and its pressed
        // upper-left quarter, away from every edge.
        EXPECT_EQ(image.pixel(4 + 4, top + 10), c.text);
        EXPECT_EQ(image.pixel(4 + 2, top + 3), c.button);
    }
    ThemeManager::instance().setTheme(original);
}

// The status bar asks for the sizes at each of its layouts, and measuring
// every text each time showed in the turns of a drawing's close: the width
// is measured again only once the prefix, the hints or the font changed, and
// the minimum size measures nothing.
TEST(InputHintBar, MeasuresOncePerTextAndFont)
{
    InputHintBar bar;
    bar.setHints({hint("Pan", {InputChord::mouse(Qt::MiddleButton, InputTrigger::Drag)})});
    const auto width = [&bar] { return bar.layout(nullptr); };
    QFont larger = bar.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    struct Step
    {
        const char *what;
        std::function<void()> change;
        // A running total since the bar was made, not a count for this step, so the steps depend
        // on their order.
        int measures;
    };
    // An equal list or prefix built anew must not count as a change: what matters is the value,
    // not that a setter was called.
    const Step steps[] = {
        {"first ask", [] {}, 1},
        {"asked again", [] {}, 1},
        {"minimum size", [&bar] { bar.minimumSizeHint(); }, 1},
        {"the same hints", [&bar] { bar.setHints({hint("Pan", {InputChord::mouse(Qt::MiddleButton, InputTrigger::Drag)})}); }, 1},
        {"new hints", [&bar] { bar.setHints({hint("Zoom about the pointer", {InputChord::wheel()})}); }, 2},
        {"new prefix", [&bar] { bar.setPrefix(QStringLiteral("Select (V)")); }, 3},
        {"the same prefix", [&bar] { bar.setPrefix(QStringLiteral("Select (V)")); }, 3},
        {"larger font", [&bar, larger] { bar.setFont(larger); }, 4},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Asking through both the size hint and the layout, three times over, shows that repeated
        // questions are answered from the kept width.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bar.sizeHint().width(), width());
            EXPECT_EQ(bar.minimumSizeHint().width(), 0);
            EXPECT_EQ(bar.minimumSizeHint().height(), bar.sizeHint().height());
        }
        EXPECT_EQ(bar.measures(), step.measures);
    }
}
