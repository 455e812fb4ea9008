#pragma once

// The questions the Library panel's commands ask, so tests answer them.
#include <QColor>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace VRO {

struct LibraryPrompts
{
    // Edits `text` in place; false when cancelled.
    std::function<bool(const QString &title, const QString &label, QString &text)> text;
    // True for Yes.
    std::function<bool(const QString &title, const QString &text)> question;
    std::function<void(const QString &title, const QString &text)> warning;
    std::function<void(const QString &title, const QString &text)> information;
    // An invalid colour when cancelled.
    std::function<QColor(const QColor &initial)> colour;
    // Empty when cancelled.
    std::function<QString(const QString &caption, const QString &proposed, const QString &filter, bool confirmOverwrite)>
        saveFile;
    std::function<QString(const QString &caption)> folder;
    // Runs one of the panel's own dialogs; its result code.
    std::function<int(QDialog &)> run;
};

// The standard dialogs, parented to `parent`.
LibraryPrompts standardLibraryPrompts(QWidget *parent);

} // namespace VRO
