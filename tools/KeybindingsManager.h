#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QString>

namespace VRO {

struct Category
{
    QString name;
    QList<QPair<QString, QList<QKeySequence>>> bindings;
};

// The built-in bindings, in the order the template file lists them.
extern const QList<Category> k_defaults;

// Shortcuts of the tools and canvas commands by action name: the built-in
// table with the user's keybindings.json merged over it.
class KeybindingsManager
{
public:
    static KeybindingsManager &instance();

    // The defaults merged with the file at `path`, which is written with
    // the defaults when it does not exist. instance() passes filePath().
    explicit KeybindingsManager(const QString &path);

    QList<QKeySequence> shortcutsFor(const QString &action) const;

    static QString filePath();
    static void writeDefaults(const QString &path);
    void loadFromFile(const QString &path);

    // A larger file is not read: nobody writes bindings of that size.
    static constexpr qint64 kMaxFileBytes = 1 << 20;

private:
    QHash<QString, QList<QKeySequence>> bindings;
};

} // namespace VRO
