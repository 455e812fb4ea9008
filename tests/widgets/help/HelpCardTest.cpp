// The help card, the highlight overlay and the controller's card chain.
#include "support/WaitUntil.h"
#include "tests/widgets/help/OutlinedPanel.h"
#include "widgets/help/HelpCard.h"
#include "widgets/help/HelpGlossary.h"
#include "widgets/help/HelpHighlightOverlay.h"
#include "widgets/help/ToolButton.h"
#include "widgets/help/ToolDemoController.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace VRO;

namespace {

// One string serves three lookups: the demo scene in the registry, the topic in the glossary and
// the icon passed to the card.
const QString k_rectangle = QStringLiteral(":/icons/tools/design/Rectangle.svg");
const QString k_snapping = QStringLiteral("panel-help:dock-snapping");

// Both chapters last the same time, so one loop takes twice ms. The captions differ, but the first
// field of each chapter stays empty.
ToolDemoScene twoChapters(int ms)
{
    ToolDemoScene scene;
    scene.chapters = {{{}, ms, QStringLiteral("one")}, {{}, ms, QStringLiteral("two")}};
    return scene;
}

// Counts the hide events of the object it watches.
struct HideCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning false lets the event go on to the watched object, so counting does not change
        // how it hides.
        count += event->type() == QEvent::Hide ? 1 : 0;
        return false;
    }
};

void moveTo(HelpCard &card, const QPointF &local)
{
    // The event carries both the local and the matching global position, because the card reports
    // links with a global point. It is delivered directly, so the real mouse pointer does not have
    // to move.
    QMouseEvent move(QEvent::MouseMove, local, card.mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&card, &move);
}

// The first point of each distinct link in the card's description.
QList<QPair<QPointF, QString>> linkPoints(const HelpCard &card)
{
    // The scan runs row by row on a 2 px grid, so the links come out in reading order. The list of
    // seen keys keeps a link once even when it covers many grid points, wraps onto a second line
    // or is mentioned twice.
    QList<QPair<QPointF, QString>> found;
    QStringList seen;
    const QRectF area = card.descRect();
    for (double y = area.top() + 1; y < area.bottom(); y += 2)
        for (double x = area.left() + 1; x < area.right(); x += 2) {
            const QString key = card.anchorAt(QPointF(x, y));
            if (!key.isEmpty() && !seen.contains(key)) {
                seen << key;
                found.append({QPointF(x, y), key});
            }
        }
    return found;
}

// A plain spot of the description: no link under it.
QPointF plainPoint(const HelpCard &card)
{
    const QRectF area = card.descRect();
    for (double y = area.top() + 1; y < area.bottom(); y += 2)
        for (double x = area.left() + 1; x < area.right(); x += 2)
            if (card.anchorAt(QPointF(x, y)).isEmpty())
                return {x, y};
    // If no grid point is free of links, the centre is returned, and that may lie on a link.
    // Callers therefore need a description with some plain text or empty space in it.
    return area.center();
}

// The host is declared before the card that has it as parent, so it is built first and destroyed
// last. Swapping the two would let the host delete a card that is a plain member.
struct ShownCard
{
    QWidget host;
    HelpCard card{&host};
    // The height stays 0 until show() works it out from the content; position and width are fixed
    // here.
    QRect target{300, 200, 220, 0};

    void show(const ToolDemoScene *scene, const QString &description, const QString &key = QString())
    {
        // The height is asked for with the same scene, description, key and width that the card is
        // then shown with, so the target fits the content exactly. A test can change the position
        // of target first and call show() again to move the card.
        target.setHeight(HelpCard::cardExtentFor(scene, {}, description, key, target.width()).height());
        card.showCard(QRect(280, 200, 20, 20), target, QStringLiteral("Title"), {}, scene, description, key, key);
    }
};

bool allTransparent(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without the window background flag, the image receives just what the widget paints itself.
    // An opaque pixel from the window background would otherwise hide whether the card painted
    // anything.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// A panel's help button: its card stands beside the panel, and its first
// chapter points at a part of it.
class PanelButton : public ToolButton
{
public:
    using ToolButton::ToolButton;
    QRect panel;
    // A guarded pointer: it turns null when the outlined widget is deleted, so the button cannot
    // hand out a dangling panel.
    QPointer<QWidget> outlined;
    QString demoKey() const override { return QStringLiteral("help:transform-space"); }
    QString demoName() const override { return QStringLiteral("Local vs World"); }
    QRect ownerPanelGlobalRect() const override { return panel; }
    QWidget *demoPanel() const override { return outlined; }
};

} // namespace

namespace {

// The controller's timers on a clock of the test's own for one test.
struct ManualDemoClock
{
    // The manual clock and the pointer query are static state of the controller and would carry
    // over into later tests. Undoing them in the destructor also covers a test that returns early
    // from a failed ASSERT.
    ManualDemoClock() { ToolDemoController::useManualClock(true); }
    ~ManualDemoClock()
    {
        ToolDemoController::useManualClock(false);
        ToolDemoController::setPointerQuery({});
    }
};

} // namespace

TEST(HelpCard, ExtentsFollowTheLayout)
{
    const ToolDemoScene *rect = ToolDemoRegistry::instance().scene(k_rectangle);
    ASSERT_NE(rect, nullptr);
    const ToolDemoScene empty;
    const QString desc = HelpGlossary::instance().topic(k_rectangle)->description;
    // With nothing to show, the height is the 34 px above the content plus the 12 px margin below
    // it, 46 at any width, even one too narrow for content.
    for (int width : {10, 25, 200, 340})
        EXPECT_EQ(HelpCard::cardExtentFor(nullptr, {}, {}, {}, width), QSize(width, 46)) << width;
    EXPECT_EQ(HelpCard::cardExtentFor(&empty, {}, {}, {}, 200).height(), 46) << "a scene without content";
    // The icon is square and at most 72 px. A 200 px card has 200 - 24 = 176 px of content width,
    // so the icon gets its full 72; a 60 px card has 36 left, so the icon shrinks to 36.
    EXPECT_EQ(HelpCard::cardExtentFor(nullptr, k_rectangle, {}, {}, 200).height(), 34 + 72 + 12);
    EXPECT_EQ(HelpCard::cardExtentFor(nullptr, k_rectangle, {}, {}, 60).height(), 34 + 36 + 12);

    // 196 is the content width of a 220 px card after 12 px on either side. The demo is a square
    // of that width, which is why 196 also stands for its height in the sums below.
    const int caption = HelpCard::captionExtentFor(*rect, 196);
    const QFontMetrics metrics(QApplication::font());
    EXPECT_GT(caption, 6);
    // The strip holds three lines of text at most plus 6 px of padding; a caption that needs more
    // does not make the card taller.
    EXPECT_LE(caption, 3 * metrics.lineSpacing() + 6);
    EXPECT_EQ(HelpCard::cardExtentFor(rect, {}, {}, {}, 220).height(), 34 + 196 + caption + 12);
    const int d = HelpCard::descExtentFor(desc, k_rectangle, 196);
    EXPECT_GT(d, metrics.height());
    // A description adds its own height and an 8 px gap above it; without one, neither is counted.
    EXPECT_EQ(HelpCard::cardExtentFor(rect, {}, desc, k_rectangle, 220).height(), 34 + 196 + caption + 8 + d + 12);
    EXPECT_EQ(HelpCard::descExtentFor({}, {}, 196), 0);
    // A narrower card wraps the description onto more lines.
    EXPECT_GT(HelpCard::descExtentFor(desc, k_rectangle, 100), d);

    // The switch is static and so applies to all cards. It is turned on again right after the two
    // checks, with no ASSERT between that could leave it off for later tests.
    HelpCard::setCaptionsEnabled(false);
    EXPECT_EQ(HelpCard::captionExtentFor(*rect, 196), 0);
    EXPECT_EQ(HelpCard::cardExtentFor(rect, {}, {}, {}, 220).height(), 34 + 196 + 12);
    HelpCard::setCaptionsEnabled(true);

    // Captions of every chapter count, so the strip keeps one height.
    ToolDemoScene mixed = twoChapters(100);
    mixed.chapters[1].caption = QStringLiteral("a much longer caption that wraps onto more than one line here");
    // The scene on the right holds just the long caption. Equal heights show that the tallest
    // caption decides and that the short "one" adds nothing.
    EXPECT_EQ(HelpCard::captionExtentFor(mixed, 120),
              HelpCard::captionExtentFor(ToolDemoScene{{}, 1, {}, {mixed.chapters[1]}}, 120));
    EXPECT_EQ(HelpCard::captionExtentFor(ToolDemoScene{}, 120), 0);
}

TEST(HelpCard, LayoutAreas)
{
    ShownCard shown;
    shown.show(ToolDemoRegistry::instance().scene(k_rectangle), QStringLiteral("Some words."));
    // The card grows from its anchor, so the areas are read after it has reached the full target
    // size.
    ASSERT_TRUE(test::waitUntil([&] { return shown.card.geometry() == shown.target; }));
    QRectF title, demo, caption, icon, desc;
    shown.card.layoutRects(title, demo, caption, icon, desc);
    EXPECT_EQ(title, QRectF(12, 6, 196, 22));
    EXPECT_EQ(demo, QRectF(12, 34, 196, 196));
    // The caption starts where the square demo ends, 34 + 196 = 230, and the description follows 8
    // px below it.
    EXPECT_EQ(caption.top(), 230);
    // The scene takes the place of the icon, so the icon area stays empty.
    EXPECT_TRUE(icon.isNull());
    EXPECT_EQ(desc.top(), 230 + caption.height() + 8);
    EXPECT_EQ(desc, shown.card.descRect());

    // Too narrow: one pixel of content.
    shown.card.setGeometry(0, 0, 25, 200);
    shown.card.layoutRects(title, demo, caption, icon, desc);
    // 25 px less the two 12 px margins leaves 1.
    EXPECT_EQ(demo.width(), 1);
}

TEST(HelpCard, ChromeNeverTakesFocus)
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    window.show();
    edit->setFocus();
    QApplication::setActiveWindow(&window);
    // The line edit must hold the focus before the card appears; otherwise the later checks could
    // not tell whether the card took it.
    ASSERT_TRUE(test::waitUntil([&] { return edit->hasFocus(); }));
    QWidget other; // outlives the card it is given
    HelpCard card(&window);
    EXPECT_TRUE(card.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(card.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(card.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(card.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(card.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(card.hasMouseTracking());
    EXPECT_TRUE(card.isHidden());
    card.showCard({10, 10, 10, 10}, {30, 10, 140, 46}, QStringLiteral("T"), {}, nullptr, {}, {}, {});
    EXPECT_TRUE(card.isVisible());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), edit);

    card.reparentTo(&other);
    EXPECT_EQ(card.parentWidget(), &other);
    // Setting a new parent on a QWidget resets its window flags, so they have to be passed again
    // with the parent. Losing this one would let the card take the keyboard focus after a move to
    // another window.
    EXPECT_TRUE(card.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(card.hasMouseTracking());
}

TEST(HelpCard, GrowsFadesAndCollapsesIntoItsAnchor)
{
    ShownCard shown;
    HelpCard &card = shown.card;
    QSignalSpy chapters(&card, &HelpCard::activeChapterChanged);
    QSignalSpy collapsed(&card, &HelpCard::collapsed);
    EXPECT_TRUE(allTransparent(card)) << "a card at opacity 0 paints nothing";
    shown.show(nullptr, QStringLiteral("No demo here."));
    ASSERT_EQ(chapters.count(), 1);
    // A card without a scene has no chapter, which is reported as -1 straight away. Taking the
    // entry out empties the spy, so the next phase counts from zero again.
    EXPECT_EQ(chapters.takeFirst().at(0).toInt(), -1);
    EXPECT_EQ(card.geometry(), QRect(280, 200, 20, 20)) << "starts at the anchor";
    EXPECT_DOUBLE_EQ(card.opacity(), 0.0);
    ASSERT_TRUE(test::waitUntil([&] { return card.geometry() == shown.target && card.opacity() == 1.0; }));
    EXPECT_FALSE(allTransparent(card));

    // The chapter is withdrawn at the start of the collapse, while the card is still visible; the
    // collapsed signal comes at the end, once it has shrunk back to the anchor and hidden.
    card.collapse();
    ASSERT_EQ(chapters.count(), 1);
    EXPECT_EQ(chapters.takeFirst().at(0).toInt(), -1);
    EXPECT_TRUE(card.isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return collapsed.count() == 1; }));
    EXPECT_TRUE(card.isHidden());
    EXPECT_EQ(card.geometry(), QRect(280, 200, 20, 20));
    EXPECT_DOUBLE_EQ(card.opacity(), 0.0);
    EXPECT_TRUE(allTransparent(card));

    // Collapsing a hidden card answers at once.
    card.collapse();
    // No wait here: a hidden card has nothing to animate, yet a caller that relies on the signal
    // still gets it.
    EXPECT_EQ(collapsed.count(), 2);
    EXPECT_EQ(chapters.count(), 1);

    // Re-targeting while a collapse runs cancels it.
    shown.show(nullptr, {});
    ASSERT_TRUE(test::waitUntil([&] { return card.opacity() == 1.0; }));
    card.collapse();
    // Moving the target makes the wait below meaningful, since the card's old geometry can no
    // longer satisfy it.
    shown.target.moveLeft(500);
    shown.show(nullptr, {});
    ASSERT_TRUE(test::waitUntil([&] { return card.geometry() == shown.target && card.opacity() == 1.0; }));
    // A collapse that had survived the new showCard would hide the card or raise the count to 3
    // during this extra time.
    ASSERT_TRUE(test::waitPast(150));
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(collapsed.count(), 2);
}

TEST(HelpCard, ChaptersReportAsTheLoopPlays)
{
    ShownCard shown;
    QSignalSpy chapters(&shown.card, &HelpCard::activeChapterChanged);
    const ToolDemoScene scene = twoChapters(150);
    shown.show(&scene, {});
    EXPECT_EQ(chapters.count(), 0) << "the loop's first step reports chapter 0";
    // Three reports are needed to see the loop wrap round: 0, 1 and 0 again. More may have arrived
    // by the time the wait ends, so the count is a minimum and the checks go by index.
    ASSERT_TRUE(test::waitUntil([&] { return chapters.count() >= 3; }));
    EXPECT_EQ(chapters.at(0).at(0).toInt(), 0);
    EXPECT_EQ(chapters.at(1).at(0).toInt(), 1);
    EXPECT_EQ(chapters.at(2).at(0).toInt(), 0) << "the loop starts again";
    EXPECT_TRUE(shown.card.hasDemo());
    // A demo without chapters reports -1 at once, and never a chapter.
    chapters.clear();
    shown.show(ToolDemoRegistry::instance().scene(k_rectangle), {});
    ASSERT_EQ(chapters.count(), 1);
    EXPECT_EQ(chapters.first().at(0).toInt(), -1);
    // Waiting until the loop has visibly advanced proves that playing steps were taken without
    // adding a second report.
    ASSERT_TRUE(test::waitUntil([&] { return shown.card.loopProgress() > 0.05; }));
    EXPECT_EQ(chapters.count(), 1);
}

TEST(HelpCard, LinksReportThemselvesUnderThePointer)
{
    ShownCard shown;
    HelpCard &card = shown.card;
    const HelpTopic *line = HelpGlossary::instance().topic(QStringLiteral(":/icons/tools/design/Line.svg"));
    shown.show(nullptr, line->description, line->key);
    ASSERT_TRUE(test::waitUntil([&] { return card.geometry() == shown.target; }));
    const auto links = linkPoints(card);
    QStringList keys;
    for (const auto &l : links)
        keys << l.second;
    // The order is that of the text, since the scan reads from the top left. The keys are of three
    // kinds: a panel topic, glossary terms and another tool, which is named by its icon path.
    EXPECT_EQ(keys, (QStringList{k_snapping, QStringLiteral("term:endpoint"), QStringLiteral("term:midpoint"),
                                 QStringLiteral("term:intersection"), QStringLiteral(":/icons/tools/design/Polyline.svg")}));
    ASSERT_GE(links.size(), 2);
    EXPECT_EQ(card.anchorAt(QPointF(-5, -5)), QString());
    EXPECT_EQ(card.anchorAt(card.descRect().center() + QPointF(0, card.descRect().height())), QString());

    QSignalSpy activated(&card, &HelpCard::linkActivated);
    QSignalSpy cleared(&card, &HelpCard::linkCleared);
    QSignalSpy left(&card, &HelpCard::cardLeft);
    // Two separate spies could not show which signal came first, so both signals write into one
    // list.
    QList<QString> order;
    QObject::connect(&card, &HelpCard::linkCleared, &card, [&] { order << QStringLiteral("cleared"); });
    QObject::connect(&card, &HelpCard::cardLeft, &card, [&] { order << QStringLiteral("left"); });

    moveTo(card, links[0].first);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.first().at(0).toString(), k_snapping);
    // The second argument is the pointer position in global coordinates.
    EXPECT_EQ(activated.first().at(1).toPoint(), card.mapToGlobal(links[0].first).toPoint());
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    moveTo(card, links[0].first + QPointF(1, 0));
    EXPECT_EQ(activated.count(), 1) << "the same link reports once";
    moveTo(card, links[1].first);
    EXPECT_EQ(activated.count(), 2);
    EXPECT_EQ(cleared.count(), 0) << "link to link: no clearing between";
    // Only a move onto plain text clears the link. Going from one link directly to the next
    // reports the new one, and the count above stays at 0.
    moveTo(card, plainPoint(card));
    EXPECT_EQ(cleared.count(), 1);
    moveTo(card, links[2].first);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    // The first entry comes from the plain spot. The Leave event adds the other two, because the
    // pointer was on a link: that link is cleared before the card reports that it was left.
    EXPECT_EQ(order, (QList<QString>{QStringLiteral("cleared"), QStringLiteral("cleared"), QStringLiteral("left")}));
    EXPECT_EQ(left.count(), 1);

    // On the topic's own card its own mentions stay plain.
    const HelpTopic *snapping = HelpGlossary::instance().topic(k_snapping);
    shown.show(nullptr, snapping->description, snapping->key);
    ASSERT_TRUE(test::waitUntil([&] { return card.geometry() == shown.target; }));
    for (const auto &l : linkPoints(card))
        EXPECT_NE(l.second, k_snapping);
}

TEST(HelpHighlightOverlay, OutlinesValidRectanglesOnly)
{
    QWidget host;
    HelpHighlightOverlay overlay(&host);
    EXPECT_TRUE(overlay.isHidden());
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(overlay.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(overlay.windowType(), Qt::Tool);
    EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_NoSystemBackground));

    HideCounter hides;
    overlay.installEventFilter(&hides);
    overlay.showAt(QRect());
    EXPECT_TRUE(overlay.isHidden());
    overlay.showAt(QRect(100, 100, 1, 1));
    EXPECT_TRUE(overlay.isVisible());
    // The overlay reaches 3 px beyond the rectangle on each side: a single pixel at 100 starts at
    // 97 and becomes 1 + 6 = 7 px wide.
    EXPECT_EQ(overlay.geometry(), QRect(97, 97, 7, 7));
    overlay.showAt(QRect(200, 150, 50, 40));
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.geometry(), QRect(197, 147, 56, 46));
    EXPECT_EQ(hides.count, 0) << "moved while visible, never hidden between";
    // Built from corner points, this rectangle runs from x 10 to x 5, a width of -4, so it counts
    // as invalid and hides the overlay that was visible until now.
    overlay.showAt(QRect(QPoint(10, 10), QPoint(5, 20)));
    EXPECT_TRUE(overlay.isHidden()) << "right edge left of the left one";
    overlay.showAt(QRect(10, 10, 5, 5));
    overlay.hideOverlay();
    EXPECT_TRUE(overlay.isHidden());
}

// The outline in the active theme's selection border: a 2 px rim at full
// strength around a faint tint, with rounded corners left clear.
TEST(HelpHighlightOverlay, PaintsATintedRoundedOutline)
{
    const struct
    {
        const char *theme;
        QColor accent;
    } themes[] = {{"Dark", QColor(0x3b82c4)}, {"Light", QColor(0x2a6fb0)}};
    // The theme is shared by the whole process, so the name is kept here to put the theme back
    // after the loop.
    const std::string_view original = ThemeManager::instance().palette().name;
    for (const auto &theme : themes) {
        ThemeManager::instance().setTheme(theme.theme);
        QWidget host;
        HelpHighlightOverlay overlay(&host);
        overlay.showAt(QRect(100, 100, 54, 34));
        // 54 by 34 grows by 6 in each direction to 60 by 40. The sample points below rely on this
        // size: the 2 px rim covers columns 0, 1, 58 and 59 and rows 0, 1, 38 and 39.
        ASSERT_EQ(overlay.size(), QSize(60, 40));
        QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        overlay.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        // Converted from premultiplied form so that the faint tint can be compared with the accent
        // by its plain colour values.
        image = image.convertToFormat(QImage::Format_ARGB32);
        const auto at = [&](int x, int y) { return QColor::fromRgba(image.pixel(x, y)); };
        const QPoint rim[] = {{30, 0}, {30, 1}, {30, 38}, {30, 39}, {0, 20}, {1, 20}, {58, 20}, {59, 20}};
        for (const QPoint &p : rim)
            EXPECT_EQ(at(p.x(), p.y()), theme.accent) << theme.theme << " rim " << p.x() << "," << p.y();
        for (const QPoint &p : {QPoint(30, 20), QPoint(30, 3), QPoint(3, 20), QPoint(54, 34)}) {
            const QColor tint = at(p.x(), p.y());
            // An alpha of 26 is about a tenth of 255. At that strength one step of a premultiplied
            // channel stands for 255 / 26, almost 10 colour levels, hence the tolerance of 10 for
            // the colours but only 1 for the alpha.
            EXPECT_NEAR(tint.alpha(), 26, 1) << theme.theme << " tint " << p.x() << "," << p.y();
            EXPECT_NEAR(tint.red(), theme.accent.red(), 10) << theme.theme;
            EXPECT_NEAR(tint.green(), theme.accent.green(), 10) << theme.theme;
            EXPECT_NEAR(tint.blue(), theme.accent.blue(), 10) << theme.theme;
        }
        for (const QPoint &p : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 39), QPoint(59, 39)})
            EXPECT_EQ(at(p.x(), p.y()).alpha(), 0) << theme.theme << " corner " << p.x() << "," << p.y();
    }
    ThemeManager::instance().setTheme(original);
}

TEST(ToolDemoController, ShowsChainsAndClosesCards)
{
    QWidget host;
    host.setGeometry(0, 0, 400, 300);
    host.show();
    ToolDemoController *controller = ToolDemoController::instance();
    ManualDemoClock clock;
    const HelpTopic *line = HelpGlossary::instance().topic(QStringLiteral(":/icons/tools/design/Line.svg"));
    const QRect anchor(40, 40, 32, 32);
    controller->showDemoAt(&host, anchor, line->key, line->title, {}, line->description, {});
    ASSERT_EQ(controller->openCards().size(), 1);
    HelpCard *root = controller->openCards().first();
    EXPECT_EQ(root->parentWidget(), &host);
    EXPECT_EQ(root->topicKey(), line->key);
    EXPECT_TRUE(root->hasDemo()) << "the line demo plays";
    // The manual clock drives the controller's delays, but the growth of a card is still awaited
    // in real time.
    ASSERT_TRUE(test::waitUntil([&] { return root->geometry() == root->targetRect(); }));
    EXPECT_EQ(root->width(), 220);
    // QRect::bottom() is the last row inside the rectangle, 40 + 32 - 1 = 71, so the card starts
    // at y 81 and lines up with the anchor at x 40.
    EXPECT_EQ(root->pos(), QPoint(anchor.left(), anchor.bottom() + 10)) << "below an anchor without a panel";

    // A linked word rested on opens a card beside the first; moving off
    // earlier opens nothing; the same topic twice opens one.
    emit root->linkActivated(QStringLiteral("term:endpoint"), root->geometry().center());
    ToolDemoController::advanceClock(299);
    emit root->linkCleared();
    // This brings the total to 399 ms, well past the 300 ms delay, so a timer that linkCleared had
    // not stopped would have opened the card by now.
    ToolDemoController::advanceClock(100);
    EXPECT_EQ(controller->openCards().size(), 1);
    emit root->linkActivated(QStringLiteral("term:endpoint"), root->geometry().center());
    ToolDemoController::advanceClock(299);
    EXPECT_EQ(controller->openCards().size(), 1) << "not before 300 ms";
    ToolDemoController::advanceClock(1);
    // The endpoint card is already open, so resting on the same link once more must leave the
    // count at two.
    emit root->linkActivated(QStringLiteral("term:endpoint"), root->geometry().center());
    ToolDemoController::advanceClock(300);
    ASSERT_EQ(controller->openCards().size(), 2);
    HelpCard *child = controller->openCards().at(1);
    EXPECT_EQ(child->topicKey(), QStringLiteral("term:endpoint"));
    ASSERT_TRUE(test::waitUntil([&] { return child->geometry() == child->targetRect(); }));
    EXPECT_FALSE(child->geometry().intersects(root->geometry()));
    // Another link on the root replaces the child.
    QPointer<HelpCard> firstChild = child;
    emit root->linkActivated(QStringLiteral("term:midpoint"), root->geometry().center());
    ToolDemoController::advanceClock(300);
    ASSERT_EQ(controller->openCards().size(), 2);
    EXPECT_EQ(controller->openCards().at(1)->topicKey(), QStringLiteral("term:midpoint"));
    ASSERT_TRUE(test::waitUntil([&] { return firstChild.isNull(); })) << "a closed child card is deleted";

    // Leaving the cards closes the chain after a short delay; the root stays for reuse.
    emit root->cardLeft();
    // The chain is marked as closing right away, while both cards stay open until the full 300 ms
    // have passed.
    EXPECT_TRUE(controller->closing());
    QPointer<HelpCard> second = controller->openCards().at(1);
    ToolDemoController::advanceClock(299);
    EXPECT_EQ(controller->openCards().size(), 2);
    ToolDemoController::advanceClock(1);
    ASSERT_TRUE(test::waitUntil([&] { return controller->openCards().isEmpty() && second.isNull(); }));
    EXPECT_FALSE(controller->cardShowing());
    controller->showDemoAt(&host, anchor, line->key, line->title, {}, {}, {});
    // The same object is expected again, not merely an equal card: the root is hidden between
    // uses, while child cards are deleted.
    EXPECT_EQ(controller->openCards().value(0), root);
    controller->hideDemo();
    ASSERT_TRUE(test::waitUntil([&] { return root->isHidden(); }));
    controller->hideDemo();
}

TEST(ToolDemoController, PanelCardsStandBesideThePanelAndPointAtTheirChapter)
{
    QWidget host;
    host.setGeometry(0, 0, 600, 400);
    auto *button = new PanelButton(&host);
    button->panel = QRect(0, 0, 200, 300);
    button->outlined = new test::OutlinedPanel(QRect(60, 70, 30, 20), &host);
    host.show();
    ToolDemoController *controller = ToolDemoController::instance();
    // The controller is a singleton, so a card left open by an earlier test is dismissed before
    // this one counts cards.
    controller->hideDemo();
    ManualDemoClock clock;
    // The controller is told that the pointer rests on the button, so the result does not depend
    // on where the real mouse is. The clock object is destroyed before the host, so this query is
    // gone before the button it captures.
    ToolDemoController::setPointerQuery([button] { return button->mapToGlobal(button->rect().center()); });
    controller->hoverEntered(button);
    ToolDemoController::advanceClock(button->demoOpenDelayMs());
    ASSERT_EQ(controller->openCards().size(), 1);
    HelpCard *card = controller->openCards().first();
    EXPECT_GE(card->targetRect().left(), 200) << "beside the panel, not over it";
    ASSERT_TRUE(test::waitUntil([&] { return controller->overlay() && controller->overlay()->isVisible(); }));
    // The outlined part at 60, 70 with size 30 by 20 grows by 3 px on each side. The host sits at
    // the screen origin, so panel and screen coordinates agree here.
    EXPECT_EQ(controller->overlay()->geometry(), QRect(57, 67, 36, 26));
    EXPECT_EQ(controller->overlay()->parentWidget(), &host);

    // Opened afterwards for no button (the FAQ), a card stands beside its
    // own anchor: the last button's panel is not its business.
    controller->showDemoAt(&host, QRect(420, 50, 0, 0), QStringLiteral("term:origin"), QStringLiteral("Origin"), {},
                           QStringLiteral("Every object has an origin."), {});
    EXPECT_GE(card->targetRect().left(), 420);
    EXPECT_EQ(card->topicKey(), QStringLiteral("term:origin"));
    ASSERT_TRUE(test::waitUntil([&] { return controller->overlay()->isHidden(); })) << "no chapters, no outline";
    // Leaving the old button no longer closes the card it does not own.
    controller->hoverLeft(button);
    // The card now belongs to the anchor given to showDemoAt, so the button's leave must not start
    // the closing delay.
    EXPECT_FALSE(controller->closing());
    controller->hideDemo();
    ASSERT_TRUE(test::waitUntil([&] { return card->isHidden(); }));
}

namespace {

// Records the pointer presses, drags and releases it is given.
class PointerLog : public QWidget
{
public:
    using QWidget::QWidget;
    QStringList seen;

protected:
    void note(const char *what, QMouseEvent *event)
    {
        // Positions are logged in global coordinates, so they can be compared with what was sent
        // to the card, whose own local origin differs.
        const QPoint at = mapToGlobal(event->position().toPoint());
        seen << QStringLiteral("%1 %2,%3").arg(QLatin1String(what)).arg(at.x()).arg(at.y());
    }
    void mousePressEvent(QMouseEvent *event) override { note("press", event); }
    void mouseMoveEvent(QMouseEvent *event) override { note("move", event); }
    void mouseReleaseEvent(QMouseEvent *event) override { note("release", event); }
};

} // namespace

// A card that stands over the drawing never takes a click meant for it: the
// press, its drag and its release go to the widget beneath, and the card
// gets out of the way.
TEST(ToolDemoController, ACardPassesClicksToWhatItCovers)
{
    QWidget host;
    host.setGeometry(0, 0, 500, 400);
    auto *canvas = new PointerLog(&host);
    canvas->setGeometry(0, 0, 500, 400);
    host.show();
    ToolDemoController *controller = ToolDemoController::instance();
    ManualDemoClock clock;
    const HelpTopic *line = HelpGlossary::instance().topic(QStringLiteral(":/icons/tools/design/Line.svg"));
    controller->showDemoAt(&host, QRect(40, 40, 32, 32), line->key, line->title, {}, line->description, {});
    ASSERT_EQ(controller->openCards().size(), 1);
    HelpCard *card = controller->openCards().first();
    ASSERT_TRUE(test::waitUntil([&] { return card->geometry() == card->targetRect(); }));
    const QPoint local = card->rect().center();
    const QPoint global = card->mapToGlobal(local), dragged = global + QPoint(12, 5);
    // Without this overlap the press would have no widget beneath the card to reach, and the
    // checks below would mean nothing.
    ASSERT_TRUE(host.geometry().contains(global)) << "the card stands over the canvas";

    QTest::mousePress(card, Qt::LeftButton, {}, local);
    // As in a real drag, the move names no button of its own but lists the left one as held.
    QMouseEvent drag(QEvent::MouseMove, card->mapFromGlobal(QPointF(dragged)), QPointF(dragged), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &drag);
    QTest::mouseRelease(card, Qt::LeftButton, {}, card->mapFromGlobal(dragged));
    // The whole gesture arrives in order, once per event, at the same global points. A canvas that
    // got the press without its release would be left in the middle of a drag.
    EXPECT_EQ(canvas->seen, (QStringList{QStringLiteral("press %1,%2").arg(global.x()).arg(global.y()),
                                         QStringLiteral("move %1,%2").arg(dragged.x()).arg(dragged.y()),
                                         QStringLiteral("release %1,%2").arg(dragged.x()).arg(dragged.y())}));
    EXPECT_FALSE(controller->cardShowing()) << "the card closes";
    controller->hideDemo();
}
