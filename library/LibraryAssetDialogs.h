#pragma once

#include "widgets/theme/ThemedDialog.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QComboBox;
class QRadioButton;
class QTreeWidget;

namespace VRO {

class Asset;
class DocumentSource;

// Asks what becomes of a deleted asset's placed instances; mode() gives a
// LibraryOps::DeleteMode.
class DeleteAssetDialog : public ThemedDialog
{
    Q_OBJECT
public:
    struct Candidate
    {
        QString id;
        QString name;
    };

    DeleteAssetDialog(const QString &assetName, int instanceCount, const QList<Candidate> &candidates,
                      QWidget *parent = nullptr);

    // Every other asset definition of the source's document.
    static QList<Candidate> candidatesFor(const DocumentSource &source, const Asset *deleted);

    int mode() const;
    // The id of the replacement shown; empty without candidates.
    QString replacementId() const;

private:
    QRadioButton *deleteButton = nullptr;
    QRadioButton *convertButton = nullptr;
    QRadioButton *replaceButton = nullptr;
    QComboBox *replacementBox = nullptr;
};

// Lists unused library items, all ticked; checkedIds() gives those left ticked.
class PurgeUnusedDialog : public ThemedDialog
{
    Q_OBJECT
public:
    struct Row
    {
        QString id;
        QString name;
        QString typeLabel;
        QPixmap icon;
        bool isSymbol = true;
    };

    static constexpr int k_idRole = Qt::UserRole + 1;

    explicit PurgeUnusedDialog(const QList<Row> &rows, QWidget *parent = nullptr);

    // The unused asset definitions and embedded files of the source's
    // document; layouts are left out, as their uses are not counted.
    static QList<Row> rowsFor(const DocumentSource &source);

    QStringList checkedIds() const;

private:
    QTreeWidget *tree = nullptr;
};

} // namespace VRO
