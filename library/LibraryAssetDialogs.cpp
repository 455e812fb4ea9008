/*
 * Builds two modal dialogs and gathers the data they show. Each dialog has a static function that
 * walks a document source into a plain list, a constructor that turns such a list into widgets,
 * and getters that read the answer back from those widgets. The widgets are the only store of the
 * user's choice, and nothing here changes the document.
 */
#include "library/LibraryAssetDialogs.h"

#include "library/DocumentSource.h"
#include "library/LibraryContentRegistry.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace VRO {

namespace {

QLabel *namedLabel(const QString &text, const char *objectName, QWidget *parent)
{
    // Asset names are text, never markup.
    auto *label = new QLabel(parent);
    // The default format, Qt::AutoText, would show a name that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

// The box is a child of the dialog, which therefore owns it. Both buttons end the dialog through
// accept() or reject(), so the choice to go ahead reaches the caller as the dialog's result.
QDialogButtonBox *okCancel(const QString &okText, QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(okText);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Constructing the layout with the dialog as parent installs it, so call this once per dialog; Qt
// refuses a second layout.
QVBoxLayout *dialogLayout(QDialog *dialog)
{
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    return layout;
}

} // namespace

DeleteAssetDialog::DeleteAssetDialog(const QString &assetName, int instanceCount, const QList<Candidate> &candidates,
                                     QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Delete Asset"));
    setModal(true);
    // The last argument is the plural ending: a count of 1 gives "1 placed instance", 0 or 3 gives
    // "instances".
    auto *header = namedLabel(tr("\"%1\" has %2 placed instance%3 in this document.")
                                  .arg(assetName)
                                  .arg(instanceCount)
                                  .arg(instanceCount == 1 ? QString() : QStringLiteral("s")),
                              "vro-section-header", this);
    auto *question = namedLabel(tr("What should happen to the placed instances?"), "vro-form-label", this);
    // Radio buttons with the same parent exclude each other, so the three need no button group.
    deleteButton = new QRadioButton(tr("Delete all instances"), this);
    deleteButton->setToolTip(tr("Remove the definition and every placed instance."));
    convertButton = new QRadioButton(tr("Convert instances to groups"), this);
    convertButton->setToolTip(tr("Each instance becomes an independent group of plain geometry, keeping its "
                                 "position, rotation and scale."));
    replaceButton = new QRadioButton(tr("Replace instances with another symbol:"), this);
    replacementBox = new QComboBox(this);
    for (const Candidate &candidate : candidates)
        replacementBox->addItem(candidate.name, candidate.id);
    // With nothing to switch to, the option cannot be picked, so mode() cannot become 2 through
    // the user.
    if (candidates.isEmpty()) {
        replaceButton->setEnabled(false);
        replaceButton->setToolTip(tr("No other symbols exist in this document."));
    }
    deleteButton->setChecked(true);
    // Set by hand because replaceButton starts unchecked: no toggled signal arrives during
    // construction to disable the box.
    replacementBox->setEnabled(false);
    connect(replaceButton, &QRadioButton::toggled, replacementBox, &QComboBox::setEnabled);
    auto *note = namedLabel(tr("This is one undoable step."), "vro-small-label", this);

    QVBoxLayout *layout = dialogLayout(this);
    layout->addWidget(header);
    layout->addWidget(question);
    layout->addWidget(deleteButton);
    layout->addWidget(convertButton);
    layout->addWidget(replaceButton);
    auto *indent = new QHBoxLayout;
    indent->setContentsMargins(24, 0, 0, 0);
    indent->addWidget(replacementBox, 1);
    layout->addLayout(indent);
    layout->addWidget(note);
    layout->addWidget(okCancel(tr("Delete"), this));
}

// An item without an asset definition, such as a texture, gives null from assetById and is left
// out. The deleted asset is recognised by pointer, so it must come from the same source; null
// excludes nothing.
QList<DeleteAssetDialog::Candidate> DeleteAssetDialog::candidatesFor(const DocumentSource &source,
                                                                     const Asset *deleted)
{
    QList<Candidate> list;
    for (const LibraryItem &item : source.allItems()) {
        const Asset *asset = source.assetById(item.id);
        if (asset && asset != deleted)
            list.append({item.id, item.name});
    }
    return list;
}

// The numbers must stay in step with LibraryOps::DeleteMode. 0, deleting the instances, is also
// the fallback when neither other button is checked.
int DeleteAssetDialog::mode() const
{
    if (convertButton->isChecked())
        return 1;
    return replaceButton->isChecked() ? 2 : 0;
}

// A filled combo box shows its first entry from the start, so an id comes back in every mode; it
// only matters when mode() is 2.
QString DeleteAssetDialog::replacementId() const
{
    return replacementBox->currentData(Qt::UserRole).toString();
}

PurgeUnusedDialog::PurgeUnusedDialog(const QList<Row> &rows, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Purge Unused Assets"));
    setModal(true);
    resize(460, 400);
    auto *header = namedLabel(tr("%1 unused asset%2 found. Untick anything you want to keep.")
                                  .arg(rows.size())
                                  .arg(rows.size() == 1 ? QString() : QStringLiteral("s")),
                              "vro-section-header", this);
    tree = new QTreeWidget(this);
    tree->setColumnCount(2);
    tree->setHeaderLabels({tr("Asset"), tr("Type")});
    tree->setRootIsDecorated(false);
    tree->setIconSize(QSize(24, 24));
    // Otherwise the last column, the type, would also take spare width that is meant for the
    // names.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (const Row &row : rows) {
        // Passing the tree as parent appends the item, so the rows keep the order of the list.
        auto *item = new QTreeWidgetItem(tree, {row.name, row.typeLabel});
        if (!row.icon.isNull())
            item->setIcon(0, QIcon(row.icon));
        // The id travels with the item because checkedIds() has no other link back to the row;
        // names need not be unique.
        item->setData(0, k_idRole, row.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A tree item shows a check box only once it has a check state.
        item->setCheckState(0, Qt::Checked);
    }
    auto *note = namedLabel(tr("Purging symbols is one undoable step; purging textures cannot be undone."),
                            "vro-small-label", this);
    note->setWordWrap(true);

    QVBoxLayout *layout = dialogLayout(this);
    layout->addWidget(header);
    layout->addWidget(tree, 1);
    layout->addWidget(note);
    layout->addWidget(okCancel(tr("Purge"), this));
}

// An item must pass two tests: nothing uses it, and it is either an asset definition or a file
// embedded in the document. Without a document only definitions can qualify.
QList<PurgeUnusedDialog::Row> PurgeUnusedDialog::rowsFor(const DocumentSource &source)
{
    QList<Row> rows;
    const Document *document = source.document();
    const LibraryContentRegistry &registry = LibraryContentRegistry::instance();
    for (const LibraryItem &item : source.allItems()) {
        if (source.quantityOf(item.id) != 0)
            continue;
        // Anything else the document holds itself (a layout) is no asset:
        // purging it would ask the file store for an id it never had.
        const bool definition = source.assetById(item.id) != nullptr;
        // A layout has no asset definition, but objectById finds it, so both flags are false and
        // it is skipped. The null test on document has to come before that call.
        const bool embedded = !definition && document && !document->objectById(UniqueId::fromString(item.id))
                              && !source.isMeshItem(item.id);
        if (!definition && !embedded)
            continue;
        // An unregistered content type has no descriptor; its raw id then stands in for the label.
        const ContentTypeDescriptor *type = registry.descriptor(item.contentType);
        rows.append({item.id, item.name, type ? type->label : item.contentType, source.thumbnail(item.id, 24),
                     item.contentType != QLatin1String("texture")});
    }
    return rows;
}

QStringList PurgeUnusedDialog::checkedIds() const
{
    QStringList ids;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ids << item->data(0, k_idRole).toString();
    }
    return ids;
}

} // namespace VRO
