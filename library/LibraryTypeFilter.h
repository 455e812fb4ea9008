#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace VRO {

struct LibraryItem;

// A column of checkable pills, one per content type present in a listing;
// unchecked types are filtered out. With a settings key the unchecked types
// are remembered across runs.
class LibraryTypeFilter : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryTypeFilter(QWidget *parent = nullptr);

    // Assigned by the owner before the first rebuild; empty keeps nothing.
    QString settingsKey;

    // Replaces every pill; emits nothing and saves nothing.
    void rebuild(const QStringList &present);
    bool passes(const LibraryItem &item) const;
    // Checks only that type's pill, saves and emits changed().
    void showOnly(const QString &typeId);
    void applyTheme();
    void saveState() const;

    QToolButton *makePill(const QString &typeId, const QString &label, const QString &tooltip);
    static void stylePill(const QString &typeId, QToolButton *button);

signals:
    void changed();

private:
    void addPill(const QString &typeId, const QStringList &hidden, const QHash<QString, bool> &remembered);

    QVBoxLayout *pillLayout = nullptr;
    QHash<QString, QToolButton *> pills;
};

} // namespace VRO
