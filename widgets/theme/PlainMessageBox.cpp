/*
 * Shows modal message boxes whose text is forced to plain, blocking in exec() until the box
 * closes. The four functions that return an answer differ only in their icon and share show(),
 * which turns the outcome into a standard button. The variant with details builds its own box,
 * since it has no answer to report.
 */
#include "widgets/theme/PlainMessageBox.h"

namespace VRO::PlainMessageBox {

namespace {

// The box is built by hand because QMessageBox's static functions take no text format.
QMessageBox::StandardButton show(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(buttons);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // Callers can therefore receive Cancel even when it was not among the buttons they passed.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    // Closing with Escape counts as the box's escape button: with Yes and No, the answer is No.
    return box.standardButton(box.clickedButton());
}

} // namespace

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

void showWithDetails(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                     const QString &details)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // This covers the main text only; Qt shows the details as plain text by itself.
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}

} // namespace VRO::PlainMessageBox
