/*
 * Builds a small dialog around an OriginQuickSetWidget, which does the actual origin changes as
 * its squares are clicked, so Done has nothing to apply and only closes the dialog.
 */
#include "library/PartOriginWindow.h"

#include "library/OriginQuickSetWidget.h"
#include "scene/data/organisation/Asset.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace VRO {

PartOriginWindow::PartOriginWindow(Document *document, Asset *asset, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Set Part Origin"));
    // Must stay non-modal, since the instructions ask the user to click on the canvas while this
    // is open.
    setModal(false);
    auto *layout = new QVBoxLayout(this);

    auto *intro = new QLabel(tr("The origin is the point a title block layout pins to the sheet."), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // The name is read once, when the dialog is built; a null asset leaves the quotes empty.
    auto *how = new QLabel(tr("Click the part on the canvas (an anchor square, corner or endpoint) or pick a grid "
                              "square below to move the origin of \"%1\".")
                               .arg(asset ? asset->name() : QString()),
                           this);
    how->setObjectName(QStringLiteral("vro-small-label"));
    how->setWordWrap(true);
    layout->addWidget(how);

    grid = new OriginQuickSetWidget(this);
    // If either pointer is null the grid stays disabled, though the dialog still opens.
    grid->setTarget(document, asset);
    layout->addWidget(grid);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *done = buttons->addButton(tr("Done"), QDialogButtonBox::AcceptRole);
    done->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace VRO
