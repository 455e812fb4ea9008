#include "exchange/merge/MergeReviewDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace VRO {

MergeReviewDialog::MergeReviewDialog(Document *, Document *, MergeResult result, Canvas2DView *, QWidget *parent)
    : ThemedDialog(parent), changes(std::move(result))
{
    setWindowTitle(tr("Merge from File"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("%n difference(s) found.", nullptr, int(changes.changes.size())), this));
    list = new QListWidget(this);
    for (const MergeChange &change : changes.changes) {
        QString kind = change.kind == MergeChange::Added      ? tr("Added")
                       : change.kind == MergeChange::Modified ? tr("Changed")
                                                              : tr("Removed");
        QString text = QStringLiteral("%1: %2 %3").arg(kind, change.typeName, change.label);
        if (!change.attributes.isEmpty())
            text += QStringLiteral(" (") + change.attributes.join(QStringLiteral(", ")) + QLatin1Char(')');
        auto *item = new QListWidgetItem(text.trimmed(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(change.selected ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *merge = buttons->addButton(tr("Merge"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(merge, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

MergeResult MergeReviewDialog::result() const
{
    MergeResult chosen = changes;
    for (int i = 0; i < chosen.changes.size() && i < list->count(); ++i)
        chosen.changes[i].selected = list->item(i)->checkState() == Qt::Checked;
    return chosen;
}

} // namespace VRO
