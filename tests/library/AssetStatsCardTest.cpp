// The translucent statistics card over the asset editor's canvas.
#include "library/AssetStatsCard.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

using namespace VRO;

namespace {

// Must match the card's style sheet character for character, as the tests compare strings. Alpha
// is written as 0 to 255, so opaque black gives "color: rgba(0,0,0,255);".
QString colourRule(const QColor &c)
{
    return QStringLiteral("color: rgba(%1,%2,%3,%4);").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Finds labels for which the card has no accessor. The text must match exactly; null means there
// is no such label.
QLabel *labelWithText(const AssetStatsCard &card, const QString &text)
{
    for (QLabel *label : card.findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

TEST(AssetStatsCard, CountsAreWrittenAsNumbersAndTheCardFitsThem)
{
    AssetStatsCard card;
    for (QLabel *value : {card.copiesValue(), card.objectsValue(), card.drawCallsValue()})
        EXPECT_EQ(value->text(), QStringLiteral("0"));
    QLabel *impact = labelWithText(card, QStringLiteral("Rendering impact"));
    ASSERT_NE(impact, nullptr);
    EXPECT_EQ(impact->toolTip(), QStringLiteral("Draw calls"));
    EXPECT_EQ(card.drawCallsValue()->toolTip(), QStringLiteral("Draw calls"));
    ASSERT_NE(labelWithText(card, QStringLiteral("Asset Stats")), nullptr);
    EXPECT_EQ(labelWithText(card, QStringLiteral("Asset Stats"))->font().weight(), QFont::Bold);

    // Taken while the values are still 0, as the base for the growth check.
    const int narrow = card.width();
    card.setCounts(1234567, 42);
    // Numbers are shown as given: a negative count is not clamped, and 1234567 gets no separators.
    card.setDrawCalls(-3);
    EXPECT_EQ(card.copiesValue()->text(), QStringLiteral("1234567"));
    EXPECT_EQ(card.objectsValue()->text(), QStringLiteral("42"));
    EXPECT_EQ(card.drawCallsValue()->text(), QStringLiteral("-3"));
    EXPECT_GT(card.width(), narrow) << "the card grows with its numbers";
}

// A theme switch recolours the texts and the background without anyone
// calling applyTheme.
TEST(AssetStatsCard, ASwitchOfThemeRecoloursTextsAndBackgroundAtOnce)
{
    ThemeManager &theme = ThemeManager::instance();
    // Starting from Dark makes Light, the first pass of the loop, a real change. The manager is a
    // shared instance, and the loop ends on Dark again.
    theme.setTheme("Dark");
    AssetStatsCard card;
    card.resize(200, 80);
    QLabel *caption = labelWithText(card, QStringLiteral("Copies in document"));
    ASSERT_NE(caption, nullptr);
    for (const char *name : {"Light", "Dark"}) {
        SCOPED_TRACE(name);
        theme.setTheme(name);
        const UiTheme::Palette &palette = theme.palette();
        for (QLabel *value : {labelWithText(card, QStringLiteral("Asset Stats")), card.copiesValue(),
                              card.objectsValue(), card.drawCallsValue()})
            EXPECT_EQ(value->styleSheet(), colourRule(palette.text));
        EXPECT_EQ(caption->styleSheet(), colourRule(palette.textSecondary));

        QImage image(card.size(), QImage::Format_ARGB32);
        // The transparent fill and the flag without DrawChildren leave just the card's own
        // background in the image, so alpha can be measured.
        image.fill(Qt::transparent);
        card.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        // In the top margin, clear of the corner and of any label.
        const QColor painted = image.pixelColor(card.width() / 2, 3);
        EXPECT_NEAR(painted.alpha(), 128, 1);
        // At half alpha, premultiplied rounding can shift a channel slightly, hence the tolerance
        // of 2.
        EXPECT_NEAR(painted.red(), palette.base.red(), 2);
        EXPECT_NEAR(painted.green(), palette.base.green(), 2);
        EXPECT_NEAR(painted.blue(), palette.base.blue(), 2);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corners are rounded off";
    }
}
