// The FAQ panel: collapsible questions under a search field.
#include "app/panels/WindowPanels.h"

#include "widgets/help/FaqEntries.h"
#include "widgets/help/HelpGlossary.h"
#include "widgets/help/ToolDemoController.h"
#include "widgets/theme/ThemeManager.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

// Writes the colour as "#AARRGGBB" for the style sheet: opaque red becomes "#ffff0000". Padding to
// eight digits keeps the leading zero of a low alpha, without which the digits would shift.
QString argbHex(const QColor &colour)
{
    return QStringLiteral("#%1").arg(colour.rgba(), 8, 16, QLatin1Char('0'));
}

// A question that wraps to the panel's width instead of being cut: the
// style draws the button and its arrow, the question goes beside the arrow
// in as many lines as it needs, and the row grows to hold them.
class QuestionButton : public QToolButton
{
public:
    // The width may stretch, but the height is fixed to what the layout gets from heightForWidth,
    // so spare room in the panel never pads a row.
    explicit QuestionButton(QWidget *parent) : QToolButton(parent)
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Measures the wrapped question in the width left beside the arrow. With 16 px icons chrome()
    // is 28, so a 300 px button wraps at 272 px; three lines of 17 px then give 51 + 8 = 59. The
    // lower bound of 1 keeps the rectangle valid on a very narrow button, and the huge height sets
    // no limit on the lines.
    int heightForWidth(int width) const override
    {
        // The style sheet's bolder font takes effect on polishing; metrics read before that would
        // measure the wrong font and could give too few lines.
        ensurePolished();
        const QFontMetrics metrics = fontMetrics();
        const QRect lines = metrics.boundingRect(QRect(0, 0, std::max(width - chrome(), 1), 1 << 20),
                                                 Qt::TextWordWrap, text());
        return std::max(lines.height(), metrics.height()) + 2 * k_padding;
    }
    // One line when there is room for it; the height is the one for the
    // width the button has, as its fixed height must be.
    QSize sizeHint() const override
    {
        ensurePolished();
        const int oneLine = chrome() + fontMetrics().horizontalAdvance(text());
        // A width that does not exceed chrome() leaves no room for text, so the height is then
        // worked out for the one-line width instead.
        return {oneLine, heightForWidth(width() > chrome() ? width() : oneLine)};
    }
    // Room for a few words: the rest wraps.
    QSize minimumSizeHint() const override
    {
        ensurePolished();
        return {chrome() + 10 * fontMetrics().averageCharWidth(), fontMetrics().height() + 2 * k_padding};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QToolButton::resizeEvent(event);
        // A new width can change the number of lines, so the layout has to ask for the height
        // again. A change of height alone cannot, and is not reported.
        if (event->size().width() != event->oldSize().width())
            updateGeometry();
    }
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // The style gets no text and so draws just the background and arrow; otherwise the
        // question would appear twice, once cut to a single line.
        option.text.clear();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        painter.setPen(option.palette.color(QPalette::ButtonText));
        // The left edge is padding, icon and gap: 28 - 4 = 24 px with 16 px icons. With 4 px off
        // the right, the text has the width less 28, just what heightForWidth measured. Change one
        // and the other must follow, or lines get clipped.
        painter.drawText(rect().adjusted(chrome() - k_padding, k_padding, -k_padding, -k_padding),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
    }

private:
    // The header's style sheet pads 4 px all round; the arrow stands in the
    // icon's room and a 4 px gap before the text, as a tool button lays it out.
    static constexpr int k_padding = 4;
    int chrome() const { return 2 * k_padding + iconSize().width() + 4; }
};

} // namespace

HelpFaqPanel::HelpFaqPanel(QWidget *parent)
    : PanelBase(tr("FAQ"), parent)
{
    setObjectName(QStringLiteral("dock-faq"));
    search = new QLineEdit(bodyWidget());
    search->setPlaceholderText(tr("Search the FAQ\u2026"));
    search->setClearButtonEnabled(true);
    connect(search, &QLineEdit::textChanged, this, &HelpFaqPanel::applyFilter);
    bodyLayout->addWidget(search);
    buildEntries();
    // The stretch comes after the last row, so rows stay at the top when the filter hides some of
    // them.
    bodyLayout->addStretch();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &HelpFaqPanel::onThemeChanged);
}

QString HelpFaqPanel::helpDescription() const
{
    return tr("Frequently asked questions about VRO Quillet. Type in the search box to narrow the list, then click a "
              "question to expand its answer. Highlighted words in an answer open the matching help card.");
}

// Glossary words are turned into links first, then the whole answer into HTML; a click on such a
// link arrives in openGlossaryTopic.
QString HelpFaqPanel::answerHtml(const QString &answer) const
{
    return HelpGlossary::toHtml(HelpGlossary::instance().linkify(answer, QString()), QStringLiteral("<br>"));
}

// Links without the "topic:" prefix and keys the glossary does not know are ignored. The label
// reports the link's target but not its place, so the card is anchored to an empty rectangle at
// the mouse pointer.
void HelpFaqPanel::openGlossaryTopic(const QString &link)
{
    if (!link.startsWith(QLatin1String("topic:")))
        return;
    const HelpTopic *topic = HelpGlossary::instance().topic(HelpGlossary::topicKeyOfHref(link));
    if (!topic)
        return;
    ToolDemoController::instance()->showDemoAt(window(), QRect(QCursor::pos(), QSize(0, 0)), topic->key,
                                               topic->title, topic->iconPath, topic->description, {});
}

// Runs once, from the constructor. Each row's container holds both header and answer, so the
// filter can hide the pair with one call. The row also keeps the plain question and answer, so a
// search never matches the markup made for the label.
void HelpFaqPanel::buildEntries()
{
    for (const FaqEntry &entry : faqEntries()) {
        Row row;
        row.question = entry.question;
        row.answer = entry.answer;
        row.container = new QWidget(bodyWidget());
        auto *layout = new QVBoxLayout(row.container);
        layout->setContentsMargins(0, 0, 0, 6);
        layout->setSpacing(2);

        row.header = new QuestionButton(row.container);
        row.header->setText(entry.question);
        row.header->setCheckable(true);
        row.header->setAutoRaise(true);
        row.header->setFocusPolicy(Qt::NoFocus);
        row.header->setCursor(Qt::PointingHandCursor);
        row.header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row.header->setArrowType(Qt::RightArrow);
        applyHeaderStyle(row.header);
        layout->addWidget(row.header);

        row.answerLabel = new QLabel(row.container);
        row.answerLabel->setTextFormat(Qt::RichText);
        row.answerLabel->setText(answerHtml(entry.answer));
        row.answerLabel->setWordWrap(true);
        // With this on, the label would open the link itself instead of emitting linkActivated.
        row.answerLabel->setOpenExternalLinks(false);
        row.answerLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        row.answerLabel->setFocusPolicy(Qt::NoFocus);
        row.answerLabel->setContentsMargins(16, 0, 4, 0);
        // toggled fires on changes only, so the closed state is set by hand here to agree with the
        // unchecked header and its right arrow.
        row.answerLabel->hide();
        applyLinkColour(row.answerLabel);
        connect(row.answerLabel, &QLabel::linkActivated, this, &HelpFaqPanel::openGlossaryTopic);
        layout->addWidget(row.answerLabel);

        // The lambda outlives this pass of the loop, so it captures the two widget pointers rather
        // than the local row.
        QToolButton *header = row.header;
        QLabel *answer = row.answerLabel;
        connect(header, &QToolButton::toggled, this, [header, answer](bool checked) {
            answer->setVisible(checked);
            header->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
        });
        bodyLayout->addWidget(row.container);
        entries.append(row);
    }
}

// Looks for the trimmed text as one piece, in any case, in question or answer; a blank search
// shows every row. Hiding the container leaves the header's state alone, so an opened answer is
// still open when its row returns.
void HelpFaqPanel::applyFilter(const QString &text)
{
    const QString needle = text.trimmed();
    for (const Row &row : std::as_const(entries)) {
        const bool match = needle.isEmpty() || row.question.contains(needle, Qt::CaseInsensitive)
            || row.answer.contains(needle, Qt::CaseInsensitive);
        row.container->setVisible(match);
    }
}

// The colours are written into the sheet as text, so a theme change reaches the header only when
// this runs again. The 4 px padding is the one k_padding counts on.
void HelpFaqPanel::applyHeaderStyle(QToolButton *header) const
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    header->setStyleSheet(QStringLiteral("QToolButton { text-align:left; border:none; background:transparent; "
                                         "padding:4px 4px; font-weight:600; color:%1; }QToolButton:hover { "
                                         "background:%2; }")
                              .arg(argbHex(palette.text), argbHex(palette.hover)));
}

// Starts from the label's own palette so that the other colour roles stay as they are.
void HelpFaqPanel::applyLinkColour(QLabel *label) const
{
    QPalette palette = label->palette();
    palette.setBrush(QPalette::All, QPalette::Link, QBrush(ThemeManager::instance().palette().highlight));
    label->setPalette(palette);
}

void HelpFaqPanel::onThemeChanged()
{
    PanelBase::onThemeChanged();
    for (const Row &row : std::as_const(entries)) {
        applyHeaderStyle(row.header);
        applyLinkColour(row.answerLabel);
    }
}

} // namespace VRO
