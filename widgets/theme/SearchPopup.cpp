/*
 * Shows a frameless popup with a search field above a result list, and steers the list from the
 * keyboard while the focus stays in the field. Key presses for the field pass through eventFilter
 * first: arrows and page keys move the selection, Enter activates, Escape rejects, and other keys
 * go on to the base filter. Clicks, item activation and Enter meet in activateRow, which gets a
 * row index.
 */
#include "widgets/theme/SearchPopup.h"

#include "widgets/theme/ThemeManager.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

SearchPopup::SearchPopup(const QString &placeholder, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // paintEvent draws a rounded panel, and without this the corners outside it would not be
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    searchField = new QLineEdit(this);
    searchField->setPlaceholderText(placeholder);
    searchField->setClearButtonEnabled(true);
    searchField->installEventFilter(this);
    column->addWidget(searchField);

    resultList = new QListWidget(this);
    // A click on a result must not take the focus from the field, or the key handling in
    // eventFilter would stop.
    resultList->setFocusPolicy(Qt::NoFocus);
    resultList->setUniformItemSizes(true);
    resultList->setMouseTracking(true);
    resultList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultList->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(resultList);

    // Scales with the font: an average character of 7 pixels gives 364.
    setMinimumWidth(52 * fontMetrics().averageCharWidth());
    connect(resultList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        activateRow(resultList->row(item));
    });
    connect(resultList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        activateRow(resultList->row(item));
    });
    applyStyling();
}

QPoint SearchPopup::placementOver(const QRect &anchorGlobal, int popupWidth)
{
    // Centres the popup across the anchor and drops it an eighth of the height. An anchor at (100,
    // 50) of 800 by 600 with a popup 400 wide gives x = 499 - 200 = 299 and y = 50 + 75 = 125.
    const int x = (2 * anchorGlobal.x() + anchorGlobal.width() - 1) / 2 - popupWidth / 2;
    const int y = anchorGlobal.y() + anchorGlobal.height() / 8;
    return {x, y};
}

void SearchPopup::placeOver(QWidget *anchor)
{
    // Without an anchor the parent is used, and with neither the popup stays put. The current
    // width goes into the sum, so a later resize leaves it off centre.
    if (QWidget *over = anchor ? anchor : parentWidget())
        move(placementOver(QRect(over->mapToGlobal(QPoint(0, 0)), over->size()), width()));
}

int SearchPopup::clampedRow(int delta) const
{
    const int count = resultList->count();
    // Besides reporting an empty list, this keeps std::clamp from getting an upper bound below its
    // lower one.
    if (count == 0)
        return -1;
    // No current row counts as row 0. In a list of 8, row 3 plus 10 stops at 7, and row 3 minus 10
    // stops at 0.
    return std::clamp(std::max(0, resultList->currentRow()) + delta, 0, count - 1);
}

void SearchPopup::applyStyling()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    searchField->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                              "border-radius: 6px; padding: 5px 8px; }"
                                              "QLineEdit:focus { border: 1px solid %4; }")
                                   .arg(UiTheme::rgba(p.base), UiTheme::rgba(p.foreground), UiTheme::rgba(p.border),
                                        UiTheme::rgba(p.highlight)));
    resultList->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; outline: none; }"));
}

bool SearchPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != searchField || event->type() != QEvent::KeyPress)
        return ThemedDialog::eventFilter(watched, event);
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The row is -1 when none is current, and it is passed on like that.
        activateRow(resultList->currentRow());
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_PageUp:
        moveSelection(-10);
        return true;
    case Qt::Key_PageDown:
        moveSelection(10);
        return true;
    default:
        return ThemedDialog::eventFilter(watched, event);
    }
}

void SearchPopup::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.border, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(p.background);
    // The half-pixel offset puts the one-pixel outline on pixel centres, so its straight edges
    // stay sharp.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 10, 10);
}

void SearchPopup::showEvent(QShowEvent *event)
{
    ThemedDialog::showEvent(event);
    searchField->setFocus(Qt::OtherFocusReason);
    // Typing after the popup is shown again replaces the previous search.
    searchField->selectAll();
}

} // namespace VRO
