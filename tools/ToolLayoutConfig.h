#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

namespace VRO {

class Tool;
class ToolSet;

// The user's arrangement of the tool palettes over the active workbench's
// sets. Tools are keyed by icon path, sets by name, so sets of one name in
// both workbenches share a saved order. Kept in config.ini, group
// "ToolLayout"; every edit is on disk before `changed()`.
class ToolLayoutConfig : public QObject
{
    Q_OBJECT

public:
    static ToolLayoutConfig &instance();

    // A layout kept in the settings file at `path` (tests, other profiles).
    explicit ToolLayoutConfig(const QString &path, QObject *parent = nullptr);
    ~ToolLayoutConfig() override;

    void setRegistry(const QList<ToolSet *> &sets);

    QList<Tool *> displayTools(const ToolSet *set) const;
    QList<Tool *> displayTools(const QString &setName) const;
    QStringList displayKeys(const QString &setName) const;
    QString currentSetOf(const QString &key) const;
    bool keyPlacedSomewhere(const QString &key) const;
    bool keyPlacedElsewhere(const QString &key, const QString &setName) const;
    void materialize(const QString &setName);

    // `index` is a position in the palette as shown, counting the dragged
    // button where it sits.
    void moveToSet(const QString &setName, const QString &key, int index);
    void moveToFront(const QString &setName, const QString &key);
    void moveToBack(const QString &setName, const QString &key);
    void removeTool(const QString &key);
    void reorder(const QString &setName, const QStringList &keys);
    void resetAll();

    void load();
    void save() const;

    QString settingsPath() const { return path; }

signals:
    void changed();

private:
    void rebuildRegistry();
    void moveToEnd(const QString &setName, const QString &key, bool front);
    void commit();

    QString path;
    QHash<QString, Tool *> toolsByKey;
    QHash<QString, QString> homeSetByKey;
    QHash<QString, QStringList> registryKeysBySet;
    QHash<QString, QStringList> userOrderBySet;
    QSet<QString> removedKeys;
    QList<QPointer<ToolSet>> registeredSets;
};

} // namespace VRO
