#pragma once

// Hands folders, files and mail links to the desktop. Every call is fire and
// forget: a desktop without a file manager or mail program changes nothing
// and reports nothing.
#include <QString>
#include <QStringList>

#include <functional>

class QUrl;

namespace VRO::DesktopServices {

// What reaches the desktop; tests replace it to see what would have gone.
struct Backend
{
    // Starts a program detached; whether it started.
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    // Asks the session's file manager to show the file selected; false when
    // no session bus answers.
    std::function<bool(const QString &path)> showItem;
};

// The backend in use; the default reaches the real desktop.
Backend &backend();
void resetBackend();

// Opens the folder in the file manager.
void showFolder(const QString &folder);
// Shows the file selected in the file manager, or else its folder.
void revealFile(const QString &path);
// Hands a "mailto:" link to the desktop's mail handler.
void openMailLink(const QUrl &link);

} // namespace VRO::DesktopServices
