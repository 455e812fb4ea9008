#include "ui/schema/SchemaEditorDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace VRO {

namespace {

constexpr qint64 kMaxCatalogBytes = 64 * 1024 * 1024;

void addDefinitions(QTreeWidgetItem *parent, QTreeWidget *tree, const std::vector<AttributeDefinition> &definitions)
{
    for (const AttributeDefinition &definition : definitions) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, definition.label.isEmpty() ? definition.key : definition.label);
        item->setText(1, definition.key);
        item->setText(2, definition.children.empty() ? QStringLiteral("attribute") : QStringLiteral("group"));
        addDefinitions(item, tree, definition.children);
    }
}

} // namespace

SchemaEditorDialog::SchemaEditorDialog(QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Schema Editor"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *files = new QHBoxLayout;
    auto *open = new QPushButton(tr("Open\u2026"), this);
    auto *save = new QPushButton(tr("Save As\u2026"), this);
    files->addWidget(open);
    files->addWidget(save);
    files->addStretch(1);
    layout->addLayout(files);

    auto *body = new QHBoxLayout;
    m_types = new QListWidget(this);
    body->addWidget(m_types, 1);
    auto *right = new QVBoxLayout;
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderLabels({tr("Attribute"), tr("Key"), tr("Kind")});
    m_tree->header()->setStretchLastSection(true);
    right->addWidget(m_tree, 1);
    auto *form = new QFormLayout;
    m_description = new QPlainTextEdit(this);
    m_behaviour = new QPlainTextEdit(this);
    m_description->setMaximumHeight(80);
    m_behaviour->setMaximumHeight(80);
    form->addRow(tr("Description"), m_description);
    form->addRow(tr("Behaviour"), m_behaviour);
    right->addLayout(form);
    body->addLayout(right, 2);
    layout->addLayout(body, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("vro-small-label"));
    layout->addWidget(m_status);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_types, &QListWidget::currentRowChanged, this, &SchemaEditorDialog::selectType);
    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Open Schema Catalogue"), QString(),
                                                          tr("Schema (*.json);;All Files (*)"));
        QString error;
        if (!path.isEmpty() && !loadFile(path, &error))
            m_status->setText(error);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, tr("Save Schema Catalogue"), QString(),
                                                          tr("Schema (*.json)"));
        QString error;
        if (!path.isEmpty())
            m_status->setText(saveFile(path, &error) ? tr("Saved %1.").arg(path) : error);
    });
}

void SchemaEditorDialog::setCatalog(const SchemaCatalog &catalog)
{
    m_catalog = catalog;
    m_current = -1;
    const QSignalBlocker block(m_types);
    m_types->clear();
    for (const SchemaTypeEntry &type : m_catalog.types)
        m_types->addItem(type.parent.isEmpty() ? type.name : tr("%1 (%2)").arg(type.name, type.parent));
    selectType(m_catalog.types.empty() ? -1 : 0);
}

bool SchemaEditorDialog::loadFile(const QString &path, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(tr("Could not open %1: %2").arg(path, file.errorString()));
    // A catalogue is small; anything far larger is no catalogue.
    if (file.size() > kMaxCatalogBytes)
        return fail(tr("%1 is too large for a schema catalogue.").arg(path));
    const QByteArray bytes = file.readAll();
    // The catalogue reader reads anything as some catalogue: a file that is
    // no catalogue must not replace the one being edited.
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(tr("%1 is not valid JSON: %2").arg(path, parse.errorString()));
    if (!document.isObject() || !document.object().value(QStringLiteral("types")).isArray())
        return fail(tr("%1 holds no schema catalogue.").arg(path));
    setCatalog(SchemaCatalog::fromJson(QString::fromUtf8(bytes)));
    m_status->setText(tr("%1 types.").arg(m_catalog.types.size()));
    return true;
}

bool SchemaEditorDialog::saveFile(const QString &path, QString *error)
{
    storeEditedTexts();
    return m_catalog.saveToFile(path, error);
}

void SchemaEditorDialog::selectType(int index)
{
    storeEditedTexts();
    m_current = index >= 0 && std::size_t(index) < m_catalog.types.size() ? index : -1;
    if (m_types->currentRow() != m_current) {
        const QSignalBlocker block(m_types);
        m_types->setCurrentRow(m_current);
    }
    showCurrentType();
}

void SchemaEditorDialog::storeEditedTexts()
{
    if (m_current < 0 || std::size_t(m_current) >= m_catalog.types.size())
        return;
    SchemaTypeEntry &type = m_catalog.types[std::size_t(m_current)];
    type.description = m_description->toPlainText();
    type.behaviour = m_behaviour->toPlainText();
}

void SchemaEditorDialog::showCurrentType()
{
    m_tree->clear();
    const bool valid = m_current >= 0;
    m_description->setEnabled(valid);
    m_behaviour->setEnabled(valid);
    if (!valid) {
        m_description->clear();
        m_behaviour->clear();
        return;
    }
    const SchemaTypeEntry &type = m_catalog.types[std::size_t(m_current)];
    addDefinitions(nullptr, m_tree, type.schema);
    m_tree->expandAll();
    m_description->setPlainText(type.description);
    m_behaviour->setPlainText(type.behaviour);
}

} // namespace VRO
