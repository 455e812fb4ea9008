/*
 * Checks where ToolFlowContainer lets a dragged tool land, how it marks that place and which
 * payloads it refuses. Fixture sends Qt drag events straight to the container: entering and moving
 * store an insert index in dropIndex, markerRect turns it into a bar beside a button, and a drop
 * moves the tool within the shared ToolLayoutConfig. Results are read back from that
 * configuration's key order. As it is shared by the process, Fixture resets it both before and
 * after use.
 */
#include "ui/palette/ToolFlowContainer.h"

#include "tools/Tool.h"
#include "tools/ToolLayoutConfig.h"
#include "tools/ToolSet.h"
#include "ui/palette/FlowLayout.h"
#include "ui/palette/ToolWidget.h"
#include "widgets/theme/ThemeManager.h"

#include "../UiTestSupport.h"

#include "PaletteTestTools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <memory>

using namespace VRO;

namespace {

// Five 30 px buttons, three to a row: row 1 spans y 4..33 with buttons at
// x 4, 38 and 72; row 2 spans y 38..67 with buttons at x 4 and 38.
struct Fixture
{
    // The set has its five tools whatever the number of buttons, so a container without buttons
    // still has tools to receive.
    explicit Fixture(int buttons = 5)
    {
        ToolLayoutConfig::instance().resetAll();
        for (const char *key : {"a", "b", "c", "d", "e"})
            set.addTool(std::make_unique<KeyedTool>(QString::fromLatin1(key)));
        ToolLayoutConfig::instance().setRegistry({&set});
        new FlowLayout(&container, 4, 4, 4);
        container.setName = set.name();
        for (int i = 0; i < buttons; ++i) {
            auto *button = new QWidget(&container);
            // Plain widgets will do, since only the geometry of the buttons matters here.
            button->setFixedSize(30, 30);
            container.layout()->addWidget(button);
        }
        container.resize(110, 80);
        container.show();
        // Lays the buttons out at once, since no event loop runs before their positions are used.
        container.layout()->activate();
    }
    ~Fixture()
    {
        // The registry holds a pointer to the set, which is destroyed right after this body, so it
        // must be emptied first.
        ToolLayoutConfig::instance().setRegistry({});
        ToolLayoutConfig::instance().resetAll();
    }

    bool enter(const QPoint &pos, const QMimeData &mime)
    {
        QDragEnterEvent event(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&container, &event);
        return event.isAccepted();
    }
    bool move(const QPoint &pos, const QMimeData &mime)
    {
        QDragMoveEvent event(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&container, &event);
        return event.isAccepted();
    }
    void leave()
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(&container, &event);
    }
    bool drop(const QPoint &pos, const QMimeData &mime)
    {
        QDropEvent event(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&container, &event);
        // Being accepted is not enough: the action must still be a move.
        return event.isAccepted() && event.dropAction() == Qt::MoveAction;
    }
    QStringList keys() const { return ToolLayoutConfig::instance().displayKeys(set.name()); }

    ToolSet set{QStringLiteral("Drawing")};
    ToolFlowContainer container;
};

std::unique_ptr<QMimeData> payload(const QByteArray &key, const QString &type = k_toolMimeType)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(type, key);
    return mime;
}

// The marker's column on a row whose buttons span y top..top+29.
QRect markerAt(int left, int top)
{
    // A QRect made from two points includes both, so this is 2 px wide and 30 high. In front of a
    // button it starts 3 px left of it, at 35 for the one at x 38; behind the last button, which
    // ends at x 67, it starts at 69.
    return QRect(QPoint(left, top), QPoint(left + 1, top + 29));
}

} // namespace

TEST(ToolFlowContainer, MarksWhereADraggedToolWouldLand)
{
    struct Case
    {
        const char *what;
        QPoint pos;
        int index;
        QRect marker;
    };
    // Within a row the middle of a button decides: the first one's is near x 19, so 10 gives index
    // 0 and 25 gives 1. Above, between and below the rows x doesn't count: (50, 1) gives 0, though
    // the same x inside the row would be past the first button.
    const Case cases[] = {
        {"left half of the first button", {10, 10}, 0, markerAt(1, 4)},
        {"right half of the first button", {25, 10}, 1, markerAt(35, 4)},
        {"gap above the first row", {50, 1}, 0, markerAt(1, 4)},
        // Past a row's last middle: the start of the next row, not its end.
        {"right half of a row's last button", {95, 20}, 3, markerAt(1, 38)},
        {"between the rows", {60, 35}, 3, markerAt(1, 38)},
        {"left half of the lower row's second button", {40, 50}, 4, markerAt(35, 38)},
        {"right of the last button", {100, 50}, 5, markerAt(69, 38)},
        {"below the last row", {10, 75}, 5, markerAt(69, 38)},
    };
    Fixture f;
    const auto mime = payload("e");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.container.insertIndexAt(c.pos), c.index);
        ASSERT_TRUE(f.enter(c.pos, *mime));
        EXPECT_EQ(f.container.dropIndex, c.index);
        EXPECT_EQ(f.container.markerRect(), c.marker);
        // The fixture is shared by the cases, so each drag has to leave before the next one
        // enters.
        f.leave();
        EXPECT_EQ(f.container.dropIndex, -1);
        EXPECT_TRUE(f.container.markerRect().isEmpty());
    }
}

TEST(ToolFlowContainer, PaintsTheMarkerInTheSelectionBorderColour)
{
    Fixture f;
    const auto mime = payload("e");
    ASSERT_TRUE(f.enter({10, 75}, *mime));
    // Entering had put the marker behind the last button, so this also shows that a move takes it
    // along.
    ASSERT_TRUE(f.move({25, 10}, *mime));
    EXPECT_EQ(f.container.markerRect(), markerAt(35, 4));
    const QImage grab = f.container.grab().toImage();
    const QColor border = ThemeManager::instance().palette().highlight;
    // Opposite corners of the marker; the columns just outside it, 34 and 37, must keep another
    // colour.
    for (const QPoint p : {QPoint(35, 4), QPoint(36, 33)})
        EXPECT_EQ(grab.pixelColor(p).rgb(), border.rgb()) << p.x() << "," << p.y();
    EXPECT_NE(grab.pixelColor(37, 20).rgb(), border.rgb());
    EXPECT_NE(grab.pixelColor(34, 20).rgb(), border.rgb());
}

TEST(ToolFlowContainer, DropsMoveTheToolToTheMarkedPlace)
{
    struct Case
    {
        const char *what;
        QPoint enterAt;
        std::optional<QPoint> moveTo;
        QPoint dropAt;
        QStringList keys;
    };
    // The index counts buttons with the dragged tool still in its place. Moving to (10, 50) gives
    // 3, so "e" lands before "d"; 5 is past the end, and "e", already last, stays there.
    const Case cases[] = {
        // Dropped at once after entering: the entry's index, not the drop's.
        {"drop without a move", {10, 10}, std::nullopt, {100, 50}, {"e", "a", "b", "c", "d"}},
        {"drop after a move", {10, 10}, QPoint(10, 50), {100, 50}, {"a", "b", "c", "e", "d"}},
        {"within its own set, forward", {100, 50}, std::nullopt, {100, 50}, {"a", "b", "c", "d", "e"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A drop rewrites the stored order, so every case needs a new fixture.
        Fixture f;
        const auto mime = payload("e");
        ASSERT_TRUE(f.enter(c.enterAt, *mime));
        if (c.moveTo) {
            ASSERT_TRUE(f.move(*c.moveTo, *mime));
        }
        EXPECT_TRUE(f.drop(c.dropAt, *mime));
        EXPECT_EQ(f.container.dropIndex, -1);
        EXPECT_EQ(f.keys(), c.keys);
    }

    // Without a stored index the drop's own position counts.
    Fixture f;
    const auto mime = payload("e");
    // Called directly, with no drag before it, dropIndex is still -1 and (25, 10) gives index 1,
    // between "a" and "b".
    EXPECT_TRUE(f.container.dropTool(mime.get(), {25, 10}));
    EXPECT_EQ(f.keys(), QStringList({"a", "e", "b", "c", "d"}));
}

TEST(ToolFlowContainer, AnEmptyContainerTakesATool)
{
    Fixture f(0);
    const auto mime = payload("c");
    ASSERT_TRUE(f.enter({50, 40}, *mime));
    EXPECT_EQ(f.container.dropIndex, 0);
    // There is no button for a marker to stand beside, yet the drop is taken at index 0.
    EXPECT_TRUE(f.container.markerRect().isEmpty());
    EXPECT_TRUE(f.drop({50, 40}, *mime));
    EXPECT_EQ(f.keys().value(0), QStringLiteral("c"));
}

TEST(ToolFlowContainer, PayloadsNamingNoToolAreRefusedUnmarked)
{
    struct Case
    {
        const char *what;
        QByteArray key;
        QString type;
        QString setName;
    };
    // Each payload but the last goes to a container with a valid set. The last is a good key, so
    // only the missing set name can be the reason. The explicit length of 3 keeps the bytes after
    // the nul, which a plain literal would lose.
    const Case cases[] = {
        {"other type", "c", QStringLiteral("text/plain"), QStringLiteral("Drawing")},
        {"empty key", "", k_toolMimeType, QStringLiteral("Drawing")},
        {"nul inside", QByteArray("c\0x", 3), k_toolMimeType, QStringLiteral("Drawing")},
        {"two lines", "c\nd", k_toolMimeType, QStringLiteral("Drawing")},
        {"invalid UTF-8", "\xff\xfe", k_toolMimeType, QStringLiteral("Drawing")},
        {"oversized", QByteArray(2000, 'a'), k_toolMimeType, QStringLiteral("Drawing")},
        {"container without a set", "c", k_toolMimeType, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.container.setName = c.setName;
        const auto mime = payload(c.key, c.type);
        EXPECT_FALSE(f.enter({10, 10}, *mime));
        EXPECT_FALSE(f.move({10, 10}, *mime));
        EXPECT_EQ(f.container.dropIndex, -1);
        // A drop is refused by itself too, even if it arrives with no accepted entry before it.
        EXPECT_FALSE(f.drop({10, 10}, *mime));
        EXPECT_EQ(f.keys(), QStringList({"a", "b", "c", "d", "e"}));
    }
}

TEST(ToolFlowContainer, HiddenButtonsNeitherMarkNorCatchDrops)
{
    // A button whose tool is hidden was never laid out: it keeps the
    // default geometry at the container's top left.
    Fixture f(0);
    auto *hidden = new QWidget(&f.container);
    // This makes the hidden button cover (0, 0) to (29, 29), so the point (10, 10) used below lies
    // inside it.
    hidden->setFixedSize(30, 30);
    hidden->hide();
    f.container.layout()->addWidget(hidden);
    for (int i = 0; i < 3; ++i) {
        auto *button = new QWidget(&f.container);
        button->setFixedSize(30, 30);
        f.container.layout()->addWidget(button);
        // The container is already visible, so children added now have to be shown explicitly
        // before the layout counts them.
        button->show();
    }
    f.container.layout()->activate();
    // Shown buttons at x 4, 38 and 72 on the first row.
    EXPECT_EQ(f.container.insertIndexAt({40, 10}), 2);
    // The hidden button keeps index 0 in the layout, so the place before the first shown button is
    // 1, not 0.
    EXPECT_EQ(f.container.insertIndexAt({10, 10}), 1);
    const auto mime = payload("e");
    ASSERT_TRUE(f.enter({10, 10}, *mime));
    EXPECT_EQ(f.container.markerRect(), markerAt(1, 4));
    // Even with index 0 naming the hidden button, now far away, the marker stands at the first
    // shown one.
    hidden->setGeometry(200, 200, 30, 30);
    f.container.dropIndex = 0;
    EXPECT_EQ(f.container.markerRect(), markerAt(1, 4));
}
