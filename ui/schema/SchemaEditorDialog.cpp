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
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace VRO {

namespace {

constexpr qint64 kMaxCatalogBytes = 64 * 1024 * 1024;

constexpr int kPathRole = Qt::UserRole;

QVariantList pathToVariant(const QList<int> &path)
{
    QVariantList out;
    for (int i : path)
        out << i;
    return out;
}

QList<int> variantToPath(const QVariant &value)
{
    QList<int> out;
    for (const QVariant &v : value.toList())
        out << v.toInt();
    return out;
}

AttributeDefinition newAttributeTemplate()
{
    AttributeDefinition d;
    d.key = QStringLiteral("newAttr");
    d.label = QStringLiteral("New Attribute");
    return d;
}

AttributeDefinition newGroupTemplate()
{
    AttributeDefinition d;
    d.key = QStringLiteral("newGroup");
    d.label = QStringLiteral("New Group");
    AttributeDefinition field;
    field.key = QStringLiteral("field1");
    field.label = QStringLiteral("Field 1");
    d.children.push_back(field);
    return d;
}

void applyCanonToShared(std::vector<AttributeDefinition> &list, const QString &key, const AttributeDefinition &canon,
                        const AttributeDefinition *canonNode)
{
    for (AttributeDefinition &d : list) {
        if (!d.children.empty() && d.key == key && &d != canonNode) {
            d = canon;
            continue;
        }
        applyCanonToShared(d.children, key, canon, canonNode);
    }
}

void addDefinitions(QTreeWidgetItem *parent, QTreeWidget *tree, const std::vector<AttributeDefinition> &definitions,
                    const QList<int> &parentPath = {})
{
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const AttributeDefinition &definition = definitions[i];
        const QList<int> path = parentPath + QList<int>{int(i)};
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setData(0, kPathRole, pathToVariant(path));
        item->setText(0, definition.label.isEmpty() ? definition.key : definition.label);
        item->setText(1, definition.key);
        item->setText(2, definition.children.empty() ? QStringLiteral("attribute") : QStringLiteral("group"));
        addDefinitions(item, tree, definition.children, path);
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
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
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
        if (!path.isEmpty())
            openFile(path);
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

bool SchemaEditorDialog::openFile(const QString &path)
{
    QString error;
    if (loadFile(path, &error))
        return true;
    // A refused file is said where it cannot be missed; the catalogue being
    // edited stays as it was.
    QMessageBox::warning(this, tr("Load failed"), error);
    return false;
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
    rebuildTree({});
    m_description->setPlainText(type.description);
    m_behaviour->setPlainText(type.behaviour);
}

void SchemaEditorDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    ThemedDialog::keyPressEvent(event);
}

void SchemaEditorDialog::rebuildTree(const QList<int> &select)
{
    m_tree->clear();
    if (m_current < 0)
        return;
    addDefinitions(nullptr, m_tree, m_catalog.types[std::size_t(m_current)].schema);
    m_tree->expandAll();
    selectPath(select);
}

void SchemaEditorDialog::selectPath(const QList<int> &path)
{
    const QVariant wanted = pathToVariant(path);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (!path.isEmpty() && (*it)->data(0, kPathRole) == wanted) {
            m_tree->setCurrentItem(*it);
            return;
        }
    }
    m_tree->setCurrentItem(nullptr);
}

QList<int> SchemaEditorDialog::selectedPath() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    return item ? variantToPath(item->data(0, kPathRole)) : QList<int>{};
}

AttributeDefinition *SchemaEditorDialog::resolve(const QList<int> &path)
{
    if (m_current < 0 || path.isEmpty())
        return nullptr;
    std::vector<AttributeDefinition> *list = &m_catalog.types[std::size_t(m_current)].schema;
    AttributeDefinition *node = nullptr;
    for (int i : path) {
        if (i < 0 || std::size_t(i) >= list->size())
            return nullptr;
        node = &(*list)[std::size_t(i)];
        list = &node->children;
    }
    return node;
}

std::vector<AttributeDefinition> *SchemaEditorDialog::parentVectorOf(const QList<int> &path, int &index)
{
    if (path.isEmpty() || m_current < 0)
        return nullptr;
    index = path.last();
    if (path.size() == 1)
        return &m_catalog.types[std::size_t(m_current)].schema;
    AttributeDefinition *parent = resolve(path.mid(0, path.size() - 1));
    return parent ? &parent->children : nullptr;
}

void SchemaEditorDialog::propagateSharedFromPath(const QList<int> &path)
{
    const AttributeDefinition *canonNode = nullptr;
    for (qsizetype k = path.size(); k >= 1 && !canonNode; --k) {
        const AttributeDefinition *d = resolve(path.mid(0, k));
        if (d && !d->children.empty())
            canonNode = d;
    }
    if (!canonNode)
        return;
    const AttributeDefinition canon = *canonNode;
    for (SchemaTypeEntry &type : m_catalog.types)
        applyCanonToShared(type.schema, canon.key, canon, canonNode);
}

void SchemaEditorDialog::finishEdit(const QList<int> &path)
{
    propagateSharedFromPath(path);
    rebuildTree(path);
}

void SchemaEditorDialog::insertDefinition(const AttributeDefinition &definition, const QList<int> &target,
                                          bool intoGroup)
{
    if (m_current < 0)
        return;
    std::vector<AttributeDefinition> &top = m_catalog.types[std::size_t(m_current)].schema;
    if (target.isEmpty()) {
        top.push_back(definition);
        finishEdit({int(top.size()) - 1});
        return;
    }
    AttributeDefinition *group = resolve(target);
    if (intoGroup && group && !group->children.empty()) {
        group->children.push_back(definition);
        finishEdit(target + QList<int>{int(group->children.size()) - 1});
        return;
    }
    int i = 0;
    std::vector<AttributeDefinition> *list = parentVectorOf(target, i);
    // A path past its list (a tree drawn before a propagation) inserts nothing.
    if (!list || i < 0 || std::size_t(i) >= list->size())
        return;
    list->insert(list->begin() + i + 1, definition);
    finishEdit(target.mid(0, target.size() - 1) + QList<int>{i + 1});
}

void SchemaEditorDialog::addNodeRelativeToSelection(bool group, bool asChild)
{
    if (m_current < 0)
        return;
    const AttributeDefinition node = group ? newGroupTemplate() : newAttributeTemplate();
    const QList<int> selected = selectedPath();
    if (selected.isEmpty()) {
        insertDefinition(node, {}, false);
        return;
    }
    if (asChild) {
        AttributeDefinition *parent = resolve(selected);
        if (!parent)
            return;
        parent->children.push_back(node);
        finishEdit(selected + QList<int>{int(parent->children.size()) - 1});
        return;
    }
    insertDefinition(node, selected, false);
}

void SchemaEditorDialog::onDeleteNode()
{
    const QList<int> selected = selectedPath();
    if (selected.isEmpty())
        return;
    int i = 0;
    std::vector<AttributeDefinition> *list = parentVectorOf(selected, i);
    if (list && i >= 0 && std::size_t(i) < list->size())
        list->erase(list->begin() + i);
    if (selected.size() > 1)
        propagateSharedFromPath(selected.mid(0, selected.size() - 1));
    rebuildTree({});
}

void SchemaEditorDialog::moveSelected(int step)
{
    const QList<int> selected = selectedPath();
    int i = 0;
    std::vector<AttributeDefinition> *list = parentVectorOf(selected, i);
    if (!list || i < 0 || std::size_t(i) >= list->size())
        return;
    const int j = i + step;
    if (j < 0 || std::size_t(j) >= list->size())
        return;
    std::swap((*list)[std::size_t(i)], (*list)[std::size_t(j)]);
    QList<int> moved = selected;
    moved.last() = j;
    finishEdit(moved);
}

void SchemaEditorDialog::onMoveUp()
{
    moveSelected(-1);
}

void SchemaEditorDialog::onMoveDown()
{
    moveSelected(1);
}

void SchemaEditorDialog::editNodeFields(const QList<int> &path, const AttributeDefinition &fields)
{
    AttributeDefinition *node = resolve(path);
    if (!node)
        return;
    std::vector<AttributeDefinition> children = std::move(node->children);
    *node = fields;
    node->children = std::move(children);
    // The propagation may rewrite groups of the tree shown; rows drawn before
    // it would address nodes that are gone, so the tree is drawn again.
    finishEdit(path);
}

} // namespace VRO
