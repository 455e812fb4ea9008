#pragma once

#include "widgets/theme/ThemedDialog.h"

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;

namespace VRO {

// Asks for the name of a new library folder; checks it and hands it back,
// changing nothing itself.
class NewFolderDialog : public ThemedDialog
{
    Q_OBJECT

public:
    NewFolderDialog(const QString &targetPath, const QList<QString> &existingNames, QWidget *parent = nullptr);

    QString folderName() const { return acceptedName; }
    QLineEdit *nameField() const { return nameEdit; }
    QLabel *locationLabel() const { return location; }

public slots:
    void onAccepted();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refuse(const QString &title, const QString &text, bool selectName);

    QList<QString> existing;
    QLineEdit *nameEdit = nullptr;
    QLabel *location = nullptr;
    QString acceptedName;
};

} // namespace VRO
