/*
 * Asks for a folder name and accepts it only when it is not empty, holds no '/' and matches none
 * of the names given to the constructor. Each failed check goes through refuse() and leaves the
 * dialog open; folderName() stays empty until a name has passed them all.
 */
#include "ui/organisation/NewFolderDialog.h"

#include "ui/organisation/OrganisationItemDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace VRO {

NewFolderDialog::NewFolderDialog(const QString &targetPath, const QList<QString> &existingNames, QWidget *parent)
    : ThemedDialog(parent)
    , existing(existingNames)
{
    setWindowTitle(tr("Create Folder"));
    setModal(true);
    // An empty target path stands for the top of the library and is shown as such.
    location = new QLabel(tr("Create in: %1").arg(targetPath.isEmpty() ? tr("Library root") : targetPath), this);
    location->setObjectName(QStringLiteral("vro-small-label"));
    nameEdit = new QLineEdit(this);
    nameEdit->setPlaceholderText(tr("Folder name"));
    QFormLayout *form = makeOrganisationForm();
    form->addRow(tr("Name:"), nameEdit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &NewFolderDialog::onAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(location);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// `selectName` is false for an empty name and true where there is rejected text to work on.
void NewFolderDialog::refuse(const QString &title, const QString &text, bool selectName)
{
    refuseTypedName(this, nameEdit, title, text, selectName);
}

void NewFolderDialog::onAccepted()
{
    const QString name = nameEdit->text().trimmed();
    if (name.isEmpty())
        return refuse(tr("Name Required"), tr("Please enter a name for the folder."), false);
    if (name.contains(QLatin1Char('/')))
        return refuse(tr("Invalid Name"), tr("A folder name cannot contain '/'."), true);
    // Case is ignored: with "Lights" present, " lights " is trimmed and then refused.
    for (const QString &folder : std::as_const(existing))
        if (folder.compare(name, Qt::CaseInsensitive) == 0)
            return refuse(tr("Name Already In Use"), tr("A folder named \"%1\" already exists here.").arg(name), true);
    acceptedName = name;
    accept();
}

void NewFolderDialog::showEvent(QShowEvent *event)
{
    // Focus is set on every show, after the base class has handled the event, so the user can type
    // at once and replace any text left in the field.
    ThemedDialog::showEvent(event);
    nameEdit->setFocus(Qt::OtherFocusReason);
    nameEdit->selectAll();
}

} // namespace VRO
