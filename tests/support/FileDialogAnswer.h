#pragma once

#include <QFileDialog>
#include <QLineEdit>

namespace VRO::test {

// Puts `path` into a file dialog as the user's answer. Typed rather than
// selected: the dialog lists its folder in the background and may put its
// own suggestion back over a selection when the listing lands.
inline void typeFileDialogAnswer(QFileDialog *dialog, const QString &path)
{
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog->selectFile(path);
}

} // namespace VRO::test
