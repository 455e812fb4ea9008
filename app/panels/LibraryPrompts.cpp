/*
 * Fills a LibraryPrompts with the real Qt dialogs, one callable per question. The panel's commands
 * go through these callables, so another set can answer in their place. Apart from run, each
 * captures the parent pointer, which must stay valid for as long as they are called.
 */
#include "app/panels/LibraryPrompts.h"

#include "widgets/theme/PlainMessageBox.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace VRO {

LibraryPrompts standardLibraryPrompts(QWidget *parent)
{
    LibraryPrompts prompts;
    prompts.text = [parent](const QString &title, const QString &label, QString &text) {
        bool ok = false;
        const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
        // The caller's text is overwritten only on OK, so cancelling leaves it as it was.
        if (ok)
            text = answer;
        return ok;
    };
    prompts.question = [parent](const QString &title, const QString &text) {
        // No button is preset as the default, and any result other than Yes counts as a refusal.
        return VRO::PlainMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                              QMessageBox::NoButton) == QMessageBox::Yes;
    };
    prompts.warning = [parent](const QString &title, const QString &text) {
        VRO::PlainMessageBox::warning(parent, title, text, QMessageBox::Ok);
    };
    prompts.information = [parent](const QString &title, const QString &text) {
        VRO::PlainMessageBox::information(parent, title, text, QMessageBox::Ok);
    };
    prompts.colour = [parent](const QColor &initial) {
        // A free function has no tr() of its own, so the translation context is named outright.
        return QColorDialog::getColor(initial, parent, QCoreApplication::translate("VRO::LibraryPanel", "Folder Colour"));
    };
    prompts.saveFile = [parent](const QString &caption, const QString &proposed, const QString &filter,
                                bool confirmOverwrite) {
        // With confirmOverwrite false the dialog accepts an existing file without asking, which
        // leaves that question to the caller.
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter, nullptr,
                                            confirmOverwrite ? QFileDialog::Options()
                                                             : QFileDialog::DontConfirmOverwrite);
    };
    prompts.folder = [parent](const QString &caption) {
        return QFileDialog::getExistingDirectory(parent, caption, QString(), QFileDialog::ShowDirsOnly);
    };
    prompts.run = [](QDialog &dialog) { return dialog.exec(); };
    return prompts;
}

} // namespace VRO
