/*
 * Checks how the tool search popup scores and ranks names, and how its list answers keys, the
 * mouse and help cards. A helper owns a tool set, makes one entry per tool and opens the popup on
 * them. Typing in the search field filters the rows and selects the first; Return, Enter or a
 * click then reports the set and tool once and closes the popup. Help cards belong to a controller
 * shared by the whole process, so tests that open a card also close it, and one test begins by
 * expecting none.
 */
#include "ui/palette/ToolSearchPopup.h"

#include "tools/ToolSet.h"
#include "widgets/help/HelpCard.h"
#include "widgets/help/HelpGlossary.h"
#include "widgets/help/ToolDemoController.h"

#include "PaletteTestTools.h"
#include "../UiTestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace VRO;

namespace {

QStringList ranked(const QStringList &names, const QString &query)
{
    QStringList out;
    // rank returns indexes into names, best match first, and leaves out names that do not match.
    for (const ToolSearchPopup::Scored &s : ToolSearchPopup::rank(names, query))
        out << names.at(s.entryIndex);
    return out;
}

// A set of named tools and the popup's entries for them.
struct Search
{
    // The popup is already open, without an anchor, when the constructor returns, so tests can
    // send keys at once.
    explicit Search(const QStringList &names, int modes = 0)
    {
        for (const QString &name : names)
            set.addTool(std::make_unique<IconTool>(name, QStringLiteral("Rectangle"), modes));
        // The set owns the tools and the entries hold plain pointers to them, so an entry is valid
        // only as long as the set.
        for (Tool *tool : set.tools())
            entries.append({&set, tool, set.name()});
        popup.openWith(entries, nullptr);
    }
    QListWidget *list() const { return popup.resultList; }
    int rowHeight() const { return list()->sizeHintForRow(0); }

    // Declared before the entries and the popup, which refer to it: members are destroyed in
    // reverse order, so the set and its tools go last.
    ToolSet set{QStringLiteral("Drawing")};
    QList<ToolSearchPopup::Entry> entries;
    ToolSearchPopup popup;
};

QStringList numbered(int count)
{
    QStringList names;
    // Padding to two digits makes the order by name equal the order by number: 02 comes before 10,
    // where a bare 2 would follow it.
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Tool %1").arg(i, 2, 10, QLatin1Char('0'));
    return names;
}

} // namespace

TEST(ToolSearchScore, PrefixOverSubstringOverSubsequence)
{
    struct Case
    {
        const char *query;
        const char *text;
        int score;
    };
    // Case is ignored. A prefix scores 3000; a substring starting at index 4, such as "angle" in
    // Rectangle, scores 1996; letters found only in order, with gaps, score far lower. An empty
    // query scores 0 for any text, which still counts as a match, while -1 means no match.
    const Case cases[] = {
        {"rect", "Rectangle", 3000},
        {"angle", "Rectangle", 1996},
        {"rct", "Rectangle", 7},
        {"LINE", "Line", 3000},
        {"lin", "Polyline", 1996},
        {"lin", "Lasso Insert", 7},
        {"lin", "Light Bar", -1},
        {"zz", "Rectangle", -1},
        {"", "Rectangle", 0},
        {"", "", 0},
        {"a", "", -1},
        {"rectangles", "Rectangle", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToolSearchPopup::fuzzyScore(QString::fromUtf8(c.query), QString::fromUtf8(c.text)), c.score)
            << c.query << " in " << c.text;
}

TEST(ToolSearchScore, RanksByScoreThenByName)
{
    const QStringList names = {"Rotate", "Straight Truss", "Rectangle", "Line", "Polyline", "Lasso Insert",
                               "Light Bar"};
    struct Case
    {
        const char *query;
        QStringList order;
    };
    // An empty or blank query matches every name, leaving them in order by name. The query is
    // trimmed, so " r " searches for "r": two prefixes come first, then the substrings by
    // position, index 2 in Straight Truss, 8 in Light Bar and 10 in Lasso Insert. Line and
    // Polyline hold no "r" and drop out.
    const Case cases[] = {
        {"", {"Lasso Insert", "Light Bar", "Line", "Polyline", "Rectangle", "Rotate", "Straight Truss"}},
        {"   ", {"Lasso Insert", "Light Bar", "Line", "Polyline", "Rectangle", "Rotate", "Straight Truss"}},
        {"lin", {"Line", "Polyline", "Lasso Insert"}},
        // Equal prefixes fall back on the name; a later substring follows.
        {" r ", {"Rectangle", "Rotate", "Straight Truss", "Light Bar", "Lasso Insert"}},
        // "Lasso Insert" holds "rt"; the others only as a subsequence.
        {"rt", {"Lasso Insert", "Rectangle", "Rotate", "Straight Truss"}},
        {"qq", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ranked(names, QString::fromUtf8(c.query)), c.order) << '"' << c.query << '"';
}

TEST(ToolSearchPopup, ShowsOneToTenRows)
{
    struct Case
    {
        int tools;
        const char *query;
        int rows;
        int heightInRows;
    };
    // The height follows the number of rows but stays between one and ten: 25 or 12 rows give ten,
    // and an empty result still keeps the height of one.
    const Case cases[] = {
        {25, "", 25, 10},
        // Tool 10 to 19 by substring, Tool 01 and 21 by subsequence.
        {25, "tool 1", 12, 10},
        {25, "tool 07", 1, 1},
        {3, "", 3, 3},
        {25, "zzz", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        Search s(numbered(c.tools));
        // Measured before typing, because sizeHintForRow gives -1 once a query has emptied the
        // list.
        const int rowHeight = s.rowHeight();
        ASSERT_GT(rowHeight, 0);
        QTest::keyClicks(s.popup.searchField, QString::fromUtf8(c.query));
        EXPECT_EQ(s.list()->count(), c.rows);
        // The frame is drawn on both edges, so its width counts twice on top of the rows.
        EXPECT_EQ(s.list()->height(), rowHeight * c.heightInRows + 2 * s.list()->frameWidth());
        // Filtering selects the first row again; -1 is Qt's value for no current row.
        EXPECT_EQ(s.list()->currentRow(), c.rows > 0 ? 0 : -1);
    }
}

TEST(ToolSearchPopup, KeysMoveByOneAndTenAndStopAtTheEnds)
{
    Search s(numbered(25));
    QLineEdit *field = s.popup.searchField;
    struct Step
    {
        Qt::Key key;
        int row;
    };
    // Rows run from 0 to 24. From 21 a page down would reach 31 and stops at 24; from 4 a page up
    // would reach -6 and stops at 0. The keys go to the search field, yet they move the list.
    const Step steps[] = {
        {Qt::Key_Up, 0},        {Qt::Key_Down, 1},      {Qt::Key_PageDown, 11}, {Qt::Key_PageDown, 21},
        {Qt::Key_PageDown, 24}, {Qt::Key_Down, 24},     {Qt::Key_PageUp, 14},   {Qt::Key_PageUp, 4},
        {Qt::Key_PageUp, 0},
    };
    for (const Step &step : steps) {
        QTest::keyClick(field, step.key);
        EXPECT_EQ(s.list()->currentRow(), step.row) << step.key;
    }
    // The keys moved the row without leaving any text in the field.
    EXPECT_TRUE(field->text().isEmpty());

    // Moves on an empty list do nothing; Return chooses nothing.
    QSignalSpy chosen(&s.popup, &ToolSearchPopup::toolChosen);
    QTest::keyClicks(field, QStringLiteral("zzz"));
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(field, key);
    EXPECT_EQ(s.list()->currentRow(), -1);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_TRUE(s.popup.isVisible());
}

TEST(ToolSearchPopup, ReportsTheChosenToolOnceAndCloses)
{
    enum class How { Return, Enter, DoubleClick, Click };
    for (How how : {How::Return, How::Enter, How::DoubleClick, How::Click}) {
        SCOPED_TRACE(int(how));
        Search s({"Line", "Polyline", "Rectangle"});
        QSignalSpy chosen(&s.popup, &ToolSearchPopup::toolChosen);
        QSignalSpy finished(&s.popup, &QDialog::finished);
        // "line" is a prefix of Line and a substring of Polyline, while Rectangle has no "i" and
        // drops out. Row 1 is therefore Polyline, which is also tool 1 of the set.
        QTest::keyClicks(s.popup.searchField, QStringLiteral("line"));
        ASSERT_EQ(listTexts(s.list()), QStringList({"Line", "Polyline"}));
        QTest::keyClick(s.popup.searchField, Qt::Key_Down);
        // Taken while the popup is still open; visualItemRect is in viewport coordinates, as the
        // mouse events below need.
        const QPoint second = s.list()->visualItemRect(s.list()->item(1)).center();
        switch (how) {
        case How::Return:
            QTest::keyClick(s.popup.searchField, Qt::Key_Return);
            break;
        case How::Enter:
            QTest::keyClick(s.popup.searchField, Qt::Key_Enter);
            break;
        case How::DoubleClick:
            // As the system delivers one: a click, then the double click.
            QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, second);
            // The first click has already chosen the tool and closed the popup, so these further
            // events must not report it a second time.
            QTest::mouseDClick(s.list()->viewport(), Qt::LeftButton, {}, second);
            QTest::mouseRelease(s.list()->viewport(), Qt::LeftButton, {}, second);
            break;
        case How::Click:
            QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, second);
            break;
        }
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(chosen.at(0).at(0).value<ToolSet *>(), &s.set);
        EXPECT_EQ(chosen.at(0).at(1).value<Tool *>(), s.set.tools().at(1));
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
        EXPECT_FALSE(s.popup.isVisible());
    }
}

TEST(ToolSearchPopup, EscapeAndOutsideClicksCloseWithoutAChoice)
{
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "outside click");
        Search s({"Line", "Polyline"});
        QSignalSpy chosen(&s.popup, &ToolSearchPopup::toolChosen);
        QSignalSpy finished(&s.popup, &QDialog::finished);
        // Both ways out must end in Rejected. The click lies 40 pixels right of the popup and 40
        // above it, outside its area.
        if (escape)
            QTest::keyClick(s.popup.searchField, Qt::Key_Escape);
        else
            QTest::mouseClick(&s.popup, Qt::LeftButton, {}, QPoint(s.popup.width() + 40, -40));
        ASSERT_TRUE(test::waitUntil([&] { return !s.popup.isVisible(); }));
        EXPECT_EQ(chosen.count(), 0);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
    }
}

TEST(ToolSearchPopup, TheRowUnderThePointerShowsItsHelpCard)
{
    ToolDemoController *demos = ToolDemoController::instance();
    Search s({"Line", "Polyline", "Rectangle"}, 2);
    EXPECT_FALSE(demos->cardShowing());
    QListWidget *list = s.list();
    const QRect third = list->visualItemRect(list->item(2));
    // Key of the first open card, or an empty string while none is open, so it can be polled until
    // the card appears.
    const auto rootKey = [demos] {
        const QList<HelpCard *> cards = demos->openCards();
        return cards.isEmpty() ? QString() : cards.first()->topicKey();
    };
    QTest::mouseMove(list->viewport(), third.center());
    Tool *tool = s.set.tools().at(2);
    // The card of the row's tool, under the tool's key.
    ASSERT_TRUE(test::waitUntil([&] { return rootKey() == tool->iconPath(); }));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_TRUE(demos->cardShowing());

    // Typing hides the card and selects the first row without a card.
    QTest::keyClicks(s.popup.searchField, QStringLiteral("l"));
    EXPECT_FALSE(demos->cardShowing());
    EXPECT_EQ(list->currentRow(), 0);
    // A key move opens the card of the new row; hiding the popup closes it.
    QTest::keyClick(s.popup.searchField, Qt::Key_Down);
    EXPECT_TRUE(demos->cardShowing());
    Tool *moved = nullptr;
    // The tool is found by the row's text, since rows are ordered by rank. For "l" that is Line as
    // a prefix, then Polyline and Rectangle by position, so one step down lands on Polyline.
    for (Tool *t : s.set.tools())
        if (t->text() == list->currentItem()->text())
            moved = t;
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(rootKey(), moved->iconPath());
    s.popup.hide();
    EXPECT_FALSE(demos->cardShowing());
}

// The card of a result is the tool's help topic, not the row's own label
// and tool tip.
TEST(ToolSearchPopup, AResultsCardShowsItsToolsTopic)
{
    ToolSet set{QStringLiteral("Drawing")};
    // The label carries a shortcut, so a card titled from the row's text would read differently
    // from one titled from the topic.
    set.addTool(std::make_unique<IconTool>(QStringLiteral("Line  (L)"), QStringLiteral("Line")));
    ToolSearchPopup popup;
    popup.openWith({{&set, set.tools().first(), set.name()}}, nullptr);
    // The glossary is looked up by icon path, the same key the cards carry.
    const HelpTopic *line = HelpGlossary::instance().topic(set.tools().first()->iconPath());
    ASSERT_TRUE(line);
    ToolDemoController *demos = ToolDemoController::instance();
    QListWidget *list = popup.resultList;
    QTest::mouseMove(list->viewport(), list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(test::waitUntil([demos] { return !demos->openCards().isEmpty(); }));
    const HelpCard *card = demos->openCards().first();
    EXPECT_EQ(card->title(), line->title);
    EXPECT_EQ(card->description(), line->description);
    popup.hide();
}

TEST(ToolSearchPopup, RowsCarryTheirToolsIconsAndModes)
{
    struct Case
    {
        int modes;
        bool modeIcons;
    };
    // Mode icons are stored only when there is something to choose between: none for 0 or 1 mode,
    // but present for 2.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.modes);
        Search s({"Rectangle"}, c.modes);
        QListWidgetItem *row = s.list()->item(0);
        EXPECT_EQ(row->data(ToolSearchPopup::kSetNameRole).toString(), QStringLiteral("Drawing"));
        EXPECT_EQ(row->data(ToolSearchPopup::kEntryRole).toInt(), 0);
        EXPECT_FALSE(row->data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_EQ(row->data(ToolSearchPopup::kModeIconsRole).isValid(), c.modeIcons);
        // The row's card opens under its tool's key.
        ToolDemoController *demos = ToolDemoController::instance();
        // Closes any card still open, so the first open card below is the one this row shows.
        demos->hideDemo();
        s.popup.showDemoForRow(0);
        ASSERT_FALSE(demos->openCards().isEmpty());
        EXPECT_EQ(demos->openCards().first()->topicKey(), s.set.tools().at(0)->iconPath());
        demos->hideDemo();
    }

    // A stored index that no longer names an entry chooses nothing.
    Search s({"Line"});
    QSignalSpy chosen(&s.popup, &ToolSearchPopup::toolChosen);
    // Only entry 0 exists, so 7 points past the end. Rows 5 and -1 below do not exist either; all
    // three calls must leave the popup open.
    s.list()->item(0)->setData(ToolSearchPopup::kEntryRole, 7);
    s.popup.activateRow(0);
    s.popup.activateRow(5);
    s.popup.activateRow(-1);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_TRUE(s.popup.isVisible());
}

TEST(ToolSearchPopup, OpensCentredOverItsAnchor)
{
    Search s({"Line"});
    QWidget anchor;
    anchor.setGeometry(100, 50, 800, 400);
    anchor.show();
    // Opens the same popup a second time, now with an anchor, which must move it.
    s.popup.openWith(s.entries, &anchor);
    const QPoint at = anchor.mapToGlobal(QPoint(0, 0));
    // Follows QRect::center, whose right edge is left + width - 1. With the anchor at (100, 50)
    // the centre is (200 + 799) / 2 = 499, less half the popup's width. The top lies an eighth of
    // the anchor's height down: 50 + 50 = 100.
    EXPECT_EQ(s.popup.pos(), QPoint((2 * at.x() + 800 - 1) / 2 - s.popup.width() / 2, at.y() + 400 / 8));
}
