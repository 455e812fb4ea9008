/*
 * Builds the table of shortcuts by action name from built-in defaults and a JSON file. The
 * constructor loads the defaults first, then either merges the file over them or, if there is
 * none, writes the defaults out as a template to edit. Lookups read only the merged table, so
 * changes to the file take effect when it is loaded again.
 */
#include "tools/KeybindingsManager.h"

#include "platform/files/SaveFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace VRO {

namespace {

// Portable text spells keys the same on every platform and in every language, so the table and the
// file agree.
QList<QKeySequence> keys(std::initializer_list<const char *> texts)
{
    QList<QKeySequence> out;
    for (const char *text : texts)
        out.append(QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText));
    return out;
}

// Accepts one string or an array of strings. Empty texts and elements of other types are dropped,
// so a number or an empty array gives an empty list, which the loader takes as a wish to unbind.
QList<QKeySequence> sequencesOf(const QJsonValue &value)
{
    QList<QKeySequence> out;
    const auto addText = [&out](const QString &text) {
        if (!text.isEmpty())
            out.append(QKeySequence::fromString(text, QKeySequence::PortableText));
    };
    if (value.isString()) {
        addText(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            if (element.isString())
                addText(element.toString());
        }
    }
    return out;
}

} // namespace

// Action names must be unique across categories, because the manager's table is keyed by the
// action alone.
const QList<Category> k_defaults = {
    {QStringLiteral("Tools"),
     {{QStringLiteral("Select"), keys({"Esc", "Q"})},
      {QStringLiteral("Move"), keys({"W"})},
      {QStringLiteral("Rotate"), keys({"E"})},
      {QStringLiteral("Scale"), keys({"R"})},
      {QStringLiteral("Line"), keys({"L"})},
      {QStringLiteral("Rectangle"), keys({"B"})},
      {QStringLiteral("Circle"), keys({"C"})},
      {QStringLiteral("Arc"), keys({"A"})},
      {QStringLiteral("Polyline"), keys({"P"})},
      {QStringLiteral("Freehand"), keys({"F"})},
      {QStringLiteral("Text"), keys({"T"})}}},
    {QStringLiteral("Actions"),
     {{QStringLiteral("Group"), keys({"Ctrl+G"})},
      {QStringLiteral("Ungroup"), keys({"Shift+G"})},
      {QStringLiteral("Bring to Front"), keys({"Ctrl+Shift+F"})},
      {QStringLiteral("Bring Forward"), keys({"Ctrl+F"})},
      {QStringLiteral("Send Backward"), keys({"Ctrl+B"})},
      {QStringLiteral("Send to Back"), keys({"Ctrl+Shift+B"})}}},
};

// The first call reads the file or writes the template; later calls do no file work.
KeybindingsManager &KeybindingsManager::instance()
{
    static KeybindingsManager manager(filePath());
    return manager;
}

KeybindingsManager::KeybindingsManager(const QString &path)
{
    // The defaults have to be in place before the file is merged, so that actions the file leaves
    // out keep their shortcuts.
    for (const Category &category : k_defaults) {
        for (const auto &[action, sequences] : category.bindings)
            bindings.insert(action, sequences);
    }
    const bool exists = QFileInfo::exists(path);
    qDebug() << "KeybindingsManager path:" << path << (exists ? "(exists)" : "(not found)");
    if (exists)
        loadFromFile(path);
    else
        writeDefaults(path);
}

// An unknown or unbound action gives an empty list.
QList<QKeySequence> KeybindingsManager::shortcutsFor(const QString &action) const
{
    return bindings.value(action);
}

QString KeybindingsManager::filePath()
{
    // Qt derives this folder from the application and organization names, so these must be set
    // before the first instance() call.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/keybindings.json");
}

void KeybindingsManager::writeDefaults(const QString &path)
{
    // QSaveFile does not create missing folders, and on a first start the configuration folder may
    // not exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The template appears only whole: a torn one would exist, and an
    // existing file is never written again.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QJsonObject root;
    for (const Category &category : k_defaults) {
        QJsonObject actions;
        for (const auto &[action, sequences] : category.bindings) {
            QJsonArray texts;
            for (const QKeySequence &sequence : sequences)
                texts.append(sequence.toString(QKeySequence::PortableText));
            actions.insert(action, texts);
        }
        root.insert(category.name, actions);
    }
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // After a short write the commit is skipped, and the QSaveFile discards its temporary data
    // when destroyed.
    if (file.write(text) == text.size())
        Files::commitWhole(file);
}

void KeybindingsManager::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Devices and pipes report no size; read one byte past the bound to
    // tell an oversized file from one exactly at it.
    const QByteArray content = file.read(kMaxFileBytes + 1);
    // The limit is 1048576 bytes: a file of exactly that size is parsed, one byte more is refused
    // and the table stays as it was.
    if (content.size() > kMaxFileBytes)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(content);
    // Malformed JSON yields a null document and ends here too, with nothing merged.
    if (!document.isObject())
        return;
    const QJsonObject root = document.object();
    // Category names only group the entries and are not checked, so an action is rebound under
    // whatever category it stands. If it stands under several, the last one visited wins.
    for (auto category = root.begin(); category != root.end(); ++category) {
        if (!category.value().isObject())
            continue;
        const QJsonObject actions = category.value().toObject();
        for (auto action = actions.begin(); action != actions.end(); ++action) {
            const QList<QKeySequence> sequences = sequencesOf(action.value());
            // An entry replaces the default rather than adding to it: "Move": ["M"] drops W, and
            // "Move": [] or "" leaves Move without a shortcut.
            if (sequences.isEmpty())
                bindings.remove(action.key());
            else
                bindings.insert(action.key(), sequences);
        }
    }
}

} // namespace VRO
