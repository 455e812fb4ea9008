// The built-in FAQ and the panel that shows it.
#include "app/panels/WindowPanels.h"
#include "support/WaitUntil.h"
#include "widgets/help/FaqEntries.h"
#include "widgets/help/HelpCard.h"
#include "widgets/help/ToolDemoController.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace VRO;

namespace {

// Reads the explicit hidden flag instead of isVisible(), which would be false for every row here
// because the filter test never shows its panel.
QStringList shownQuestions(const HelpFaqPanel &panel)
{
    QStringList list;
    for (const HelpFaqPanel::Row &row : panel.rows())
        if (!row.container->isHidden())
            list << row.question;
    return list;
}

// Works out the expected filter result straight from the entries, without the panel: a
// case-insensitive substring match on question or answer, in list order. A default-constructed
// needle is contained in every text, so it gives back the whole list.
QStringList questionsContaining(const QString &needle)
{
    QStringList list;
    for (const FaqEntry &entry : faqEntries())
        if (entry.question.contains(needle, Qt::CaseInsensitive) || entry.answer.contains(needle, Qt::CaseInsensitive))
            list << entry.question;
    return list;
}

} // namespace

TEST(FaqEntries, OneFixedListInOrder)
{
    const QList<FaqEntry> &list = faqEntries();
    // Compares addresses, not contents: each call has to return the same list object, so a version
    // that built a new list per call would fail here.
    EXPECT_EQ(&list, &faqEntries());
    // An assertion, because the fixed indexes below need the entries to exist. Adding or removing
    // an entry means changing this number too.
    ASSERT_EQ(list.size(), 17);
    EXPECT_TRUE(list.first().question.startsWith(QStringLiteral("What is VRO Quillet for")));
    EXPECT_EQ(list.last().question, QStringLiteral("How do I report a bug or crash, and what gets sent?"));
    EXPECT_EQ(list[3].question, QStringLiteral("What are Design and Paperwork modes, and when do I switch?"));
    // Two blank-line breaks, so the answer has three paragraphs.
    EXPECT_EQ(list[3].answer.count(QStringLiteral("\n\n")), 2);
    for (const FaqEntry &entry : list) {
        EXPECT_FALSE(entry.question.isEmpty());
        EXPECT_FALSE(entry.answer.trimmed().isEmpty()) << entry.question.toStdString();
    }
}

// The search field above one collapsed row per entry, each coloured from
// the theme in force and recoloured when it changes.
TEST(HelpFaqPanel, BuildsItsRowsAsDescribed)
{
    // The theme belongs to the whole process, so its name is kept here and set again at the end of
    // the test.
    const std::string_view original = ThemeManager::instance().palette().name;
    ThemeManager::instance().setTheme("Light");
    HelpFaqPanel panel;
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("FAQ"));
    EXPECT_EQ(panel.helpDescription(),
              QStringLiteral("Frequently asked questions about VRO Quillet. Type in the search box to narrow the list, "
                             "then click a question to expand its answer. Highlighted words in an answer open the "
                             "matching help card."));
    QLineEdit *search = panel.searchField();
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search the FAQ\u2026"));
    EXPECT_TRUE(search->isClearButtonEnabled());
    auto *body = qobject_cast<QVBoxLayout *>(panel.bodyWidget()->layout());
    ASSERT_TRUE(body);
    const int rows = int(faqEntries().size());
    // With 17 entries the layout holds 19 items: the search field at 0, the rows at 1 to 17 and
    // the stretch at 18.
    ASSERT_EQ(body->count(), rows + 2) << "search, one row per entry, stretch";
    EXPECT_EQ(body->itemAt(0)->widget(), search);
    EXPECT_TRUE(body->itemAt(rows + 1)->spacerItem()) << "the rows stay at the top";

    // Colours by the palette table: labelText and itemHover as #AARRGGBB.
    const auto headerStyle = [](const char *text, const char *hover) {
        // The whole style sheet is compared as one string, so even a change in spacing fails. In
        // the hover colours the first byte is the alpha: #14000000 is black at 20 of 255,
        // #18ffffff is white at 24 of 255.
        return QStringLiteral("QToolButton { text-align:left; border:none; background:transparent; padding:4px 4px; "
                              "font-weight:600; color:%1; }QToolButton:hover { background:%2; }")
            .arg(QLatin1String(text), QLatin1String(hover));
    };
    const struct
    {
        const char *theme;
        QString style;
        QColor link;
    } themes[] = {{"Light", headerStyle("#ff1b1d1f", "#14000000"), QColor(0x2a6fb0)},
                  {"Dark", headerStyle("#ffe8eaed", "#18ffffff"), QColor(0x3b82c4)}};
    // The same panel goes through both passes. It was built under Light, so the first pass checks
    // the colours it was built with and the second checks that existing rows are recoloured.
    for (const auto &theme : themes) {
        ThemeManager::instance().setTheme(theme.theme);
        for (int i = 0; i < rows; ++i) {
            const HelpFaqPanel::Row &row = panel.rows().at(i);
            const FaqEntry &entry = faqEntries().at(i);
            EXPECT_EQ(body->itemAt(i + 1)->widget(), row.container);
            EXPECT_EQ(row.question, entry.question);
            EXPECT_EQ(row.answer, entry.answer);
            const auto *layout = qobject_cast<QVBoxLayout *>(row.container->layout());
            ASSERT_TRUE(layout);
            EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 6));
            EXPECT_EQ(layout->spacing(), 2);
            EXPECT_EQ(layout->itemAt(0)->widget(), row.header);
            EXPECT_EQ(layout->itemAt(1)->widget(), row.answerLabel);

            QToolButton *header = row.header;
            EXPECT_EQ(header->text(), entry.question);
            EXPECT_TRUE(header->isCheckable());
            EXPECT_FALSE(header->isChecked());
            EXPECT_TRUE(header->autoRaise());
            EXPECT_EQ(header->focusPolicy(), Qt::NoFocus);
            EXPECT_EQ(header->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_EQ(header->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            EXPECT_EQ(header->arrowType(), Qt::RightArrow);
            EXPECT_EQ(header->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            EXPECT_EQ(header->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            EXPECT_EQ(header->styleSheet(), theme.style) << theme.theme;

            QLabel *answer = row.answerLabel;
            EXPECT_EQ(answer->textFormat(), Qt::RichText);
            // This only ties the label to answerHtml(); what that conversion produces is checked
            // by the tests with literal answers further down.
            EXPECT_EQ(answer->text(), panel.answerHtml(entry.answer));
            EXPECT_TRUE(answer->wordWrap());
            // With external opening off, QLabel emits linkActivated for a clicked link instead of
            // handing it to the desktop, and the glossary cards depend on that signal.
            EXPECT_FALSE(answer->openExternalLinks());
            EXPECT_EQ(answer->textInteractionFlags(), Qt::LinksAccessibleByMouse);
            EXPECT_EQ(answer->focusPolicy(), Qt::NoFocus);
            EXPECT_EQ(answer->contentsMargins(), QMargins(16, 0, 4, 0));
            EXPECT_TRUE(answer->isHidden());
            // QPalette stores a colour per group, so a link colour set for the active group alone
            // would be wrong once the window loses focus.
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                EXPECT_EQ(answer->palette().color(group, QPalette::Link), theme.link) << theme.theme;
        }
    }
    ThemeManager::instance().setTheme(original);
}

TEST(HelpFaqPanel, FilterMatchesOneSubstringAndKeepsOpenRows)
{
    HelpFaqPanel panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("dock-faq"));
    ASSERT_EQ(panel.rows().size(), faqEntries().size());
    // Row 0 opened by its header: the answer shows and the arrow turns.
    const HelpFaqPanel::Row &first = panel.rows().first();
    // The row stays open through all the searches below, which is what the checks after the loop
    // rely on.
    first.header->click();
    EXPECT_FALSE(first.answerLabel->isHidden());
    EXPECT_EQ(first.header->arrowType(), Qt::DownArrow);

    struct Case
    {
        const char *text;
        QStringList expected;
    };
    // The first case needs the surrounding spaces trimmed and case ignored. The reversed phrase
    // has to find nothing, which shows that the text is matched as one piece and not word by word.
    const Case cases[] = {
        {"  UNDO  ", questionsContaining(QStringLiteral("undo"))},
        {"design and paperwork", questionsContaining(QStringLiteral("design and paperwork"))},
        {"paperwork and design", {}},
        {"zzzz no such words", {}},
        {"", questionsContaining(QString())},
    };
    for (const Case &c : cases) {
        // The rows are read right after setText(), so the filter has to run within that call and
        // not on a later turn of the event loop.
        panel.searchField()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(shownQuestions(panel), c.expected) << c.text;
    }
    // Without this, the first case could pass by comparing two empty lists.
    EXPECT_FALSE(questionsContaining(QStringLiteral("undo")).isEmpty());
    EXPECT_FALSE(panel.searchField()->isHidden());
    // Back from a search that hid it, the first row is still open.
    EXPECT_FALSE(first.answerLabel->isHidden());
    EXPECT_TRUE(first.header->isChecked());
    first.header->click();
    EXPECT_TRUE(first.answerLabel->isHidden());
    EXPECT_EQ(first.header->arrowType(), Qt::RightArrow);
}

TEST(HelpFaqPanel, AnswersShowTheirCharactersAndBreaks)
{
    HelpFaqPanel panel;
    // Characters from the answer have to be escaped while the line breaks put in for newlines stay
    // real markup. Escaping after the breaks were inserted would turn them into visible text.
    const struct { const char *answer; const char *html; } cases[] = {
        {"a < b > c & d", "a &lt; b &gt; c &amp; d"},
        {"one\ntwo", "one<br>two"},
        {"one\n\ntwo", "one<br><br>two"},
        {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(panel.answerHtml(QString::fromUtf8(c.answer)).toStdString(), c.html) << c.answer;
}

TEST(HelpFaqPanel, ThemeChangeRecoloursHeaders)
{
    HelpFaqPanel panel;
    const QString before = panel.rows().first().header->styleSheet();
    const std::string_view original = ThemeManager::instance().palette().name;
    // Picks a theme that differs from the current one, since setting the same theme again would
    // leave nothing to compare.
    const std::string_view other = original == "Dark" ? std::string_view("Light") : std::string_view("Dark");
    ThemeManager::instance().setTheme(other);
    const QString after = panel.rows().first().header->styleSheet();
    // Links follow the selection border colour of the theme now active.
    const QLabel *answer = panel.rows().first().answerLabel;
    EXPECT_EQ(answer->palette().color(QPalette::Active, QPalette::Link), ThemeManager::instance().palette().highlight);
    EXPECT_EQ(answer->palette().color(QPalette::Inactive, QPalette::Link), ThemeManager::instance().palette().highlight);
    ThemeManager::instance().setTheme(original);
    EXPECT_NE(before, after);
    // Going back has to give exactly the first style sheet, so the style may depend only on the
    // current theme and must not build up over changes.
    EXPECT_EQ(panel.rows().first().header->styleSheet(), before);
}

TEST(HelpFaqPanel, AnswersLinkGlossaryWordsOnce)
{
    HelpFaqPanel panel;
    // In the first answer only the first word is linked, and the later "Snapping" stays plain. The
    // second shows that one answer can link two different topics, that plural and capitalised
    // forms are found, and that a link fits between escaped brackets without breaking them.
    const struct { const char *answer; const char *html; } cases[] = {
        {"Turn snap on. Snapping again.",
         "Turn <a href=\"topic:panel-help:dock-snapping\">snap</a> on. Snapping again."},
        {"Endpoints\n& <Layers>",
         "<a href=\"topic:term:endpoint\">Endpoints</a><br>&amp; &lt;<a href=\"topic:term:design-layer\">Layers</a>&gt;"},
        {"underline and selected", "underline and selected"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(panel.answerHtml(QString::fromUtf8(c.answer)).toStdString(), c.html) << c.answer;
    // Counts answers holding at least one link, not the links themselves. It uses the real
    // entries, so the linking is also seen to reach the labels.
    int linkedAnswers = 0;
    for (const HelpFaqPanel::Row &row : panel.rows())
        linkedAnswers += row.answerLabel->text().contains(QStringLiteral("href=\"topic:")) ? 1 : 0;
    EXPECT_GT(linkedAnswers, 0) << "the built-in answers mention glossary topics";
}

TEST(HelpFaqPanel, LinkedWordOpensTheTopicsCard)
{
    HelpFaqPanel panel;
    panel.show();
    ToolDemoController *controller = ToolDemoController::instance();
    // The controller is shared by the whole process, so cards left open earlier are closed first.
    // Closing may take some turns of the event loop, hence the wait; a leftover card would spoil
    // the counts below.
    controller->hideDemo();
    ASSERT_TRUE(test::waitUntil([&] { return controller->openCards().isEmpty(); }));
    // Four links that must open nothing: another scheme, an unknown topic, the prefix in the wrong
    // case and a prefix with no key after it.
    for (const char *ignored : {"https://example.org", "topic:term:nothing", "Topic:term:origin", "topic:"}) {
        panel.openGlossaryTopic(QString::fromLatin1(ignored));
        EXPECT_TRUE(controller->openCards().isEmpty()) << ignored;
    }
    // Through the answer label's own link signal, as a click sends it.
    emit panel.rows().first().answerLabel->linkActivated(QStringLiteral("topic:term:origin"));
    // Has to stop the test on failure, because first() on an empty list is not allowed.
    ASSERT_EQ(controller->openCards().size(), 1);
    const HelpCard *card = controller->openCards().first();
    // The key is the link without its leading "topic:", so "topic:term:origin" becomes
    // "term:origin".
    EXPECT_EQ(card->topicKey(), QStringLiteral("term:origin"));
    EXPECT_EQ(card->parentWidget(), panel.window());
    controller->hideDemo();
    ASSERT_TRUE(test::waitUntil([&] { return controller->openCards().isEmpty(); }));
}

// In a panel narrower than its longest question every question shows
// whole: its header stays inside the panel and is tall enough for the
// question wrapped to the header's width.
TEST(HelpFaqPanel, LongQuestionsWrapInsteadOfBeingCut)
{
    HelpFaqPanel panel;
    panel.resize(260, 900);
    panel.show();
    // Headers are measured against the parent of the body widget, since the body itself could grow
    // wider than the part that shows.
    QWidget *viewport = panel.bodyWidget()->parentWidget();
    ASSERT_TRUE(viewport);
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible() && viewport->width() > 0; }, 5000));
    // The text's room: the header less its 4 px padding each side and the arrow with its gap.
    const auto needed = [](const QToolButton *header) {
        // For example, a header 228 wide with a 16 wide icon leaves 228 - 8 - 16 - 4 = 200 for the
        // text. The max() below keeps the rectangle valid for a very narrow header, and the height
        // of 10000 leaves room for any number of wrapped lines.
        const int room = header->width() - 2 * 4 - header->iconSize().width() - 4;
        return QFontMetrics(header->font())
            .boundingRect(QRect(0, 0, std::max(room, 1), 10000), Qt::TextWordWrap, header->text())
            .height();
    };
    const auto fits = [&](const QToolButton *header) {
        // QRect::right() is left + width - 1 on both sides of the comparison, so a header ending
        // exactly at the viewport's edge still fits.
        const QRect inViewport(header->mapTo(viewport, QPoint(0, 0)), header->size());
        return inViewport.right() <= viewport->rect().right() && header->height() - 2 * 4 >= needed(header);
    };
    // The layout settles over a few turns of the event loop.
    test::waitUntil([&] {
        // The result of this wait is not checked: the loop below repeats both conditions row by
        // row, so a layout that never settles is reported with the question concerned.
        return std::all_of(panel.rows().begin(), panel.rows().end(),
                           [&](const HelpFaqPanel::Row &row) { return fits(row.header); });
    }, 5000);
    int wrapped = 0;
    for (const HelpFaqPanel::Row &row : panel.rows()) {
        SCOPED_TRACE(row.question.toStdString());
        const QRect inViewport(row.header->mapTo(viewport, QPoint(0, 0)), row.header->size());
        EXPECT_LE(inViewport.right(), viewport->rect().right()) << "the header runs past the panel";
        EXPECT_GE(row.header->height() - 2 * 4, needed(row.header));
        // A question that needs more than one line's height has wrapped. At least one must, or the
        // checks above would pass without having tested any wrapping.
        if (needed(row.header) > QFontMetrics(row.header->font()).height())
            ++wrapped;
    }
    EXPECT_GT(wrapped, 0) << "no question was long enough to wrap at this width";
}
