#pragma once

#include "widgets/theme/ThemedDialog.h"

class QLineEdit;
class QListWidget;
class QVBoxLayout;

namespace VRO {

// What the search popups (the tool search and the library pickers) share:
// a frameless rounded popup whose keyboard stays in its search field over a
// ranked list. Escape rejects, Return and Enter choose the current row, the
// arrows move by one row and the page keys by ten; a click outside closes
// the popup as a rejection.
class SearchPopup : public ThemedDialog
{
    Q_OBJECT

public:
    // The top-left corner that centres a popup of the given width over the
    // anchor, its top an eighth of the anchor's height down.
    static QPoint placementOver(const QRect &anchorGlobal, int popupWidth);

    virtual void activateRow(int row) = 0;
    virtual void moveSelection(int delta) = 0;
    // The field's and the list's style sheets from the active palette.
    void applyStyling();

    QLineEdit *searchField = nullptr;
    QListWidget *resultList = nullptr;

protected:
    SearchPopup(const QString &placeholder, QWidget *parent);

    // Moves the popup over the anchor, or over the parent without one.
    void placeOver(QWidget *anchor);
    // The current row moved by the delta, clamped; -1 on an empty list.
    int clampedRow(int delta) const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

    QVBoxLayout *column = nullptr;
};

} // namespace VRO
