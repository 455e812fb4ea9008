/*
 * Edits project information in widgets and touches the document when OK is pressed. The
 * constructor builds the form and loads the stored values once; until OK, changes live in the line
 * edits and the table, so Cancel has nothing to undo. applyToDocument() then writes all fields and
 * custom rows inside one transaction.
 */
#include "paperwork/ui/ProjectInfoDialog.h"

#include "scene/data/document/Attribute.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/ProjectInfo.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace VRO {

namespace {

struct StandardField
{
    const char *label;
    const char *attribute;
};

// The order fixes the index of each line edit: m_fields[i] belongs to k_fields[i] when loading and
// when saving. The size must match the seven entries of m_fields.
const std::array<StandardField, 7> k_fields{{
    {"Project Name", "ProjectName"},
    {"Client", "Client"},
    {"Venue", "Venue"},
    {"Drawn By", "DrawnBy"},
    {"Checked By", "CheckedBy"},
    {"Company", "Company"},
    {"Revision", "Revision"},
}};

// Gives null for a null info, an unknown name or an attribute that is not a string. Callers then
// skip that field.
AttributeString *textAttribute(const ProjectInfo *info, const char *name)
{
    return info ? dynamic_cast<AttributeString *>(info->attributeByName(QString::fromLatin1(name))) : nullptr;
}

} // namespace

ProjectInfoDialog::ProjectInfoDialog(Document *document, QWidget *parent)
    : ThemedDialog(parent)
    , m_document(document)
{
    setWindowTitle(tr("Project Info"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    for (std::size_t i = 0; i < k_fields.size(); ++i) {
        m_fields[i] = new QLineEdit(this);
        form->addRow(tr(k_fields[i].label), m_fields[i]);
    }
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Custom Fields"), this));
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_table);
    auto *rowButtons = new QHBoxLayout;
    auto *add = new QPushButton(tr("Add Field"), this);
    auto *remove = new QPushButton(tr("Remove Field"), this);
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch(1);
    layout->addLayout(rowButtons);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    connect(add, &QPushButton::clicked, this, [this] { addCustomRow(QString(), QString()); });
    connect(remove, &QPushButton::clicked, this, &ProjectInfoDialog::removeSelectedCustomRow);
    // The values are written before accept(), so the document is already up to date when exec()
    // returns.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        applyToDocument();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    loadFromDocument();
}

void ProjectInfoDialog::edit(Document *document, QWidget *parent)
{
    ProjectInfoDialog dialog(document, parent);
    dialog.exec();
}

// A document without project information leaves the form blank; opening the dialog does not create
// any. Custom rows are appended to what the table holds, so this expects an empty table, as it is
// when the constructor calls it.
void ProjectInfoDialog::loadFromDocument()
{
    const ProjectInfo *info = ProjectInfo::find(m_document);
    if (!info)
        return;
    for (std::size_t i = 0; i < k_fields.size(); ++i)
        if (const AttributeString *attribute = textAttribute(info, k_fields[i].attribute))
            m_fields[i]->setText(attribute->value());
    for (const auto &field : info->customFields())
        addCustomRow(field.first, field.second);
}

void ProjectInfoDialog::applyToDocument()
{
    if (!m_document)
        return;
    m_document->openTransaction(tr("Edit Project Info"));
    // Runs inside the transaction so that creating the object and filling it belong to the same
    // undo step.
    ProjectInfo *info = ProjectInfo::findOrCreate(m_document);
    for (std::size_t i = 0; i < k_fields.size(); ++i)
        if (AttributeString *attribute = textAttribute(info, k_fields[i].attribute))
            attribute->setValue(m_fields[i]->text());
    QList<QPair<QString, QString>> custom;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *name = m_table->item(row, 0);
        const QTableWidgetItem *value = m_table->item(row, 1);
        // A cell without an item counts as empty text. Rows are passed on in table order,
        // including blank and duplicate names, and replace the list as a whole.
        custom.append({name ? name->text() : QString(), value ? value->text() : QString()});
    }
    if (info)
        info->setCustomFields(custom);
    m_document->commitTransaction();
}

void ProjectInfoDialog::addCustomRow(const QString &name, const QString &value)
{
    const int row = m_table->rowCount();
    // The row must exist before setItem() can place anything in it. The table takes ownership of
    // both items.
    m_table->insertRow(row);
    m_table->setItem(row, 0, new QTableWidgetItem(name));
    m_table->setItem(row, 1, new QTableWidgetItem(value));
}

// Removes the current row alone, even if several are selected. The current row is -1 when there is
// none.
void ProjectInfoDialog::removeSelectedCustomRow()
{
    const int row = m_table->currentRow();
    if (row >= 0)
        m_table->removeRow(row);
}

} // namespace VRO
