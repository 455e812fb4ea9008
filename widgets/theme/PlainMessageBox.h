#pragma once

#include <QMessageBox>

namespace VRO::PlainMessageBox {

// QMessageBox's own functions take a text that looks like markup for rich
// text: a file name, an error from a file or a server reply would be laid out
// as such, and the images it names read from disk. These show the text as
// it stands and answer as QMessageBox's functions do.
QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::StandardButtons(
                                         QMessageBox::Yes | QMessageBox::No),
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// One OK button, with `details` behind the box's "Show Details…" when not
// empty.
void showWithDetails(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                     const QString &details);

} // namespace VRO::PlainMessageBox
