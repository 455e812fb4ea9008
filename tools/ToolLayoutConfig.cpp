/*
 * Keeps the user's order of tools per named set and merges it with the tools that the registered
 * sets hold. Registry lookups come from setRegistry and are rebuilt when a set changes or dies;
 * the user's orders and the removed keys come from the settings file. displayKeys joins the two
 * sides, and the editing methods change the user's side and end in commit, which saves before it
 * emits changed(). A set has a saved order only once it has been edited or a tool has been moved
 * out of it.
 */
#include "tools/ToolLayoutConfig.h"

#include "settings/ConfigFile.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"

#include <QSettings>

namespace VRO {

namespace {

const QString kGroup = QStringLiteral("ToolLayout");
const QString kDataTagsMigration = QStringLiteral("datatags-to-paperwork");
const QString kDataTagsKey = QStringLiteral(":/icons/tools/drawing/DataTags.svg");

// A stored value that is not a list of strings reads as one; anything else
// (maps, numbers from a hand-edited file) keeps only its string parts.
QStringList readList(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    // The INI format does not keep a one-entry list apart from a plain string, so a list holding a
    // single key comes back as a QString.
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty() ? QStringList() : QStringList{value.toString()};
    QStringList out;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() == QMetaType::QString && !item.toString().isEmpty())
            out << item.toString();
    }
    return out;
}

} // namespace

ToolLayoutConfig &ToolLayoutConfig::instance()
{
    static ToolLayoutConfig layout(configFilePath());
    return layout;
}

ToolLayoutConfig::ToolLayoutConfig(const QString &settingsPath, QObject *parent)
    : QObject(parent)
    , path(settingsPath)
{
    load();
}

ToolLayoutConfig::~ToolLayoutConfig() = default;

void ToolLayoutConfig::setRegistry(const QList<ToolSet *> &sets)
{
    // Old connections go first, so a set that appears in both the old and the new list does not
    // end up connected twice. The pointers may already be null when a set was destroyed in
    // between.
    for (const QPointer<ToolSet> &set : std::as_const(registeredSets)) {
        if (set)
            disconnect(set, nullptr, this, nullptr);
    }
    registeredSets.clear();
    for (ToolSet *set : sets) {
        if (!set)
            continue;
        registeredSets << set;
        // A set that loses a tool may destroy it: never hand out a stale one.
        connect(set, &ToolSet::toolsChanged, this, [this] {
            rebuildRegistry();
            emit changed();
        });
        // The QPointer to the dying set is already null when destroyed() arrives, so the rebuild
        // skips it and its tools drop out of the lookups.
        connect(set, &QObject::destroyed, this, [this] {
            rebuildRegistry();
            emit changed();
        });
    }
    rebuildRegistry();
    emit changed();
}

// Starts from nothing each time, so no pointer to a tool that has left its set survives. A tool
// without an icon path has no key and takes no part in the layout.
void ToolLayoutConfig::rebuildRegistry()
{
    toolsByKey.clear();
    homeSetByKey.clear();
    registryKeysBySet.clear();
    for (const QPointer<ToolSet> &set : std::as_const(registeredSets)) {
        if (!set)
            continue;
        QStringList keys;
        for (Tool *tool : set->tools()) {
            const QString key = tool->iconPath();
            if (key.isEmpty())
                continue;
            toolsByKey.insert(key, tool);
            homeSetByKey.insert(key, set->name());
            keys << key;
        }
        registryKeysBySet.insert(set->name(), keys);
    }
}

QList<Tool *> ToolLayoutConfig::displayTools(const ToolSet *set) const
{
    return set ? displayTools(set->name()) : QList<Tool *>();
}

// Keys that no registered tool answers to are skipped here but stay in the saved order, so they
// show again once their tool is registered.
QList<Tool *> ToolLayoutConfig::displayTools(const QString &setName) const
{
    QList<Tool *> tools;
    for (const QString &key : displayKeys(setName)) {
        if (Tool *tool = toolsByKey.value(key))
            tools << tool;
    }
    return tools;
}

// With a saved order, its keys come first and registered tools found in no saved order follow.
// Saved [B, A] with registered [A, B, C] gives [B, A, C], so a new tool shows up at the end.
// Without a saved order the registered order applies, less the tools that were moved to another
// set.
QStringList ToolLayoutConfig::displayKeys(const QString &setName) const
{
    const QStringList base = registryKeysBySet.value(setName);
    QStringList result;
    const auto saved = userOrderBySet.constFind(setName);
    if (saved != userOrderBySet.constEnd()) {
        for (const QString &key : *saved) {
            if (!removedKeys.contains(key))
                result << key;
        }
        for (const QString &key : base) {
            if (!removedKeys.contains(key) && !keyPlacedSomewhere(key) && !result.contains(key))
                result << key;
        }
        return result;
    }
    for (const QString &key : base) {
        if (!removedKeys.contains(key) && !keyPlacedElsewhere(key, setName))
            result << key;
    }
    return result;
}

// A saved placement wins over the set that registers the tool. A removed key still answers with
// its home set, and an unknown key gives an empty string.
QString ToolLayoutConfig::currentSetOf(const QString &key) const
{
    for (auto it = userOrderBySet.constBegin(); it != userOrderBySet.constEnd(); ++it) {
        if (it.value().contains(key))
            return it.key();
    }
    return homeSetByKey.value(key);
}

bool ToolLayoutConfig::keyPlacedSomewhere(const QString &key) const
{
    for (const QStringList &order : userOrderBySet) {
        if (order.contains(key))
            return true;
    }
    return false;
}

bool ToolLayoutConfig::keyPlacedElsewhere(const QString &key, const QString &setName) const
{
    for (auto it = userOrderBySet.constBegin(); it != userOrderBySet.constEnd(); ++it) {
        if (it.key() != setName && it.value().contains(key))
            return true;
    }
    return false;
}

// Freezes what the set shows now as its saved order. This has to happen before a single key is
// taken out or inserted, or the other keys would lose their positions.
void ToolLayoutConfig::materialize(const QString &setName)
{
    if (!userOrderBySet.contains(setName))
        userOrderBySet.insert(setName, displayKeys(setName));
}

// Brings back a removed tool as well, since the key leaves removedKeys first. The drop position is
// turned into an anchor, the key to insert before, because an index into the shown buttons does
// not fit a saved order that also holds hidden keys.
void ToolLayoutConfig::moveToSet(const QString &setName, const QString &key, int index)
{
    removedKeys.remove(key);
    const QString from = currentSetOf(key);
    if (!from.isEmpty() && from != setName) {
        materialize(from);
        userOrderBySet[from].removeAll(key);
    }

    // The drop index counts the buttons as shown, the dragged one included;
    // saved keys without a tool here (the other workbench's) are not shown.
    QStringList shown;
    for (const QString &k : displayKeys(setName)) {
        if (toolsByKey.value(k))
            shown << k;
    }
    QString anchor;
    // The dragged key cannot be its own anchor. With [A, B, C] shown, dropping A at index 2 picks
    // C and gives [B, A, C]; dropping it at index 3 finds no anchor and appends it.
    for (qsizetype i = std::max(0, index); i < shown.size(); ++i) {
        if (shown.at(i) != key) {
            anchor = shown.at(i);
            break;
        }
    }

    // An existing saved order can lack registered keys that displayKeys adds at the end. They are
    // written into the order too, so that an anchor among them can be found.
    const QStringList displayed = displayKeys(setName);
    materialize(setName);
    // The reference is taken after materialize, since an insertion into the hash can move its
    // entries.
    QStringList &order = userOrderBySet[setName];
    for (const QString &k : displayed) {
        if (!order.contains(k))
            order << k;
    }
    order.removeAll(key);
    const qsizetype at = anchor.isEmpty() ? -1 : order.indexOf(anchor);
    if (at < 0)
        order << key;
    else
        order.insert(at, key);
    commit();
}

// Saves the complete shown order with the key at one end, not just the key's new place.
void ToolLayoutConfig::moveToEnd(const QString &setName, const QString &key, bool front)
{
    QStringList keys = displayKeys(setName);
    keys.removeAll(key);
    if (front)
        keys.prepend(key);
    else
        keys.append(key);
    userOrderBySet.insert(setName, keys);
    commit();
}

void ToolLayoutConfig::moveToFront(const QString &setName, const QString &key)
{
    moveToEnd(setName, key, true);
}

void ToolLayoutConfig::moveToBack(const QString &setName, const QString &key)
{
    moveToEnd(setName, key, false);
}

// The key is also taken out of the saved orders, so a later moveToSet places it afresh instead of
// finding an old position.
void ToolLayoutConfig::removeTool(const QString &key)
{
    removedKeys.insert(key);
    for (QStringList &order : userOrderBySet)
        order.removeAll(key);
    commit();
}

// The list is stored as given. A registered key that it leaves out and that no other set's order
// holds is still shown, after the listed ones.
void ToolLayoutConfig::reorder(const QString &setName, const QStringList &keys)
{
    userOrderBySet.insert(setName, keys);
    commit();
}

// Only the layout is cleared; the migration marker stays in the file.
void ToolLayoutConfig::resetAll()
{
    userOrderBySet.clear();
    removedKeys.clear();
    commit();
}

void ToolLayoutConfig::commit()
{
    save();
    emit changed();
}

void ToolLayoutConfig::load()
{
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    // A profile with no stored layout has nothing to migrate; writing the
    // marker there would make every first start (and every bench run) write
    // the configuration. Layouts written later carry the marker (save()).
    if (settings.childKeys().isEmpty() && settings.childGroups().isEmpty())
        return;
    const QStringList removed = readList(settings, QStringLiteral("removed"));
    removedKeys = QSet<QString>(removed.begin(), removed.end());
    settings.beginGroup(QStringLiteral("Order"));
    for (const QString &setName : settings.childKeys()) {
        const QStringList order = readList(settings, setName);
        if (!order.isEmpty())
            userOrderBySet.insert(setName, order);
    }
    settings.endGroup();
    QStringList migrated = readList(settings, QStringLiteral("migrated"));
    settings.endGroup();
    if (migrated.contains(kDataTagsMigration))
        return;
    // Data Tags moved from "Drawing" to "Paperwork": it goes back to the set
    // that registers it.
    auto drawing = userOrderBySet.find(QStringLiteral("Drawing"));
    if (drawing != userOrderBySet.end())
        drawing->removeAll(kDataTagsKey);
    migrated << kDataTagsMigration;
    save();
    QSettings marker(path, QSettings::IniFormat);
    marker.setValue(kGroup + QStringLiteral("/migrated"), migrated);
}

void ToolLayoutConfig::save() const
{
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    // Markers are read back from the file and extended, so those already stored there are kept.
    QStringList migrated = readList(settings, QStringLiteral("migrated"));
    if (!migrated.contains(kDataTagsMigration)) {
        migrated << kDataTagsMigration;
        settings.setValue(QStringLiteral("migrated"), migrated);
    }
    settings.setValue(QStringLiteral("removed"), QStringList(removedKeys.begin(), removedKeys.end()));
    // The group is emptied before it is written; otherwise a set whose order was reset would come
    // back at the next load.
    settings.remove(QStringLiteral("Order"));
    settings.beginGroup(QStringLiteral("Order"));
    for (auto it = userOrderBySet.constBegin(); it != userOrderBySet.constEnd(); ++it)
        settings.setValue(it.key(), it.value());
    settings.endGroup();
    settings.endGroup();
    // Forces the write now, which is what lets commit announce changes that are already stored.
    settings.sync();
}

} // namespace VRO
