#include "ui/organisation/ProjectObjectsPanel.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace VRO {

namespace {

DocumentObject *linkTarget(const DocumentObject *object, const char *name)
{
    const auto *link = dynamic_cast<const AttributeLink *>(object->attributeByName(QString::fromLatin1(name)));
    return link ? link->linkedObject() : nullptr;
}

} // namespace

ProjectObjectsPanel::ProjectObjectsPanel(QWidget *parent)
    : PanelBase(tr("Scene Objects"), parent)
{
    m_tree = new QTreeWidget(bodyWidget());
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Type"), tr("Object")});
    m_tree->setAlternatingRowColors(false);
    m_tree->header()->setStretchLastSection(true);
    bodyLayout->addWidget(m_tree, 1);
    m_details = new QPushButton(tr("Details"), this);
    m_details->setEnabled(false);
    m_details->setFocusPolicy(Qt::NoFocus);
    addHeaderWidget(m_details);
    connect(m_details, &QPushButton::clicked, this, &ProjectObjectsPanel::onShowDetails);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { m_details->setEnabled(current && m_idsByItem.contains(current)); });
}

void ProjectObjectsPanel::setCanvas(Canvas2DView *canvas)
{
    m_canvas = canvas;
}

void ProjectObjectsPanel::setDocument(Document *document)
{
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_document = document;
    if (document) {
        m_connections << connect(document, &Document::objectAdded, this, &ProjectObjectsPanel::scheduleRebuild)
                      << connect(document, &Document::objectRemoved, this, &ProjectObjectsPanel::scheduleRebuild)
                      << connect(document, &Document::undone, this, &ProjectObjectsPanel::scheduleRebuild)
                      << connect(document, &Document::redone, this, &ProjectObjectsPanel::scheduleRebuild);
    }
    rebuild();
}

bool ProjectObjectsPanel::isDocumentData(const DocumentObject *object)
{
    if (!object)
        return false;
    const QString type = object->typeName();
    return type == QLatin1String("GeneralSceneDescription") || type == QLatin1String("PaperProperties")
           || type == QLatin1String("DesignLayer") || type == QLatin1String("ObjectType")
           || type == QLatin1String("Department");
}

bool ProjectObjectsPanel::shouldList(const DocumentObject *object) const
{
    if (!object)
        return false;
    if (isDocumentData(object))
        return true;
    if (object->typeName() == QLatin1String("Asset"))
        return false;
    if (dynamic_cast<const SceneObject2D *>(object) && linkTarget(object, "ParentAsset"))
        return false;
    return true;
}

void ProjectObjectsPanel::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void ProjectObjectsPanel::rebuild()
{
    m_tree->clear();
    m_idsByItem.clear();
    m_details->setEnabled(false);
    if (!m_document)
        return;
    QHash<UniqueId, QTreeWidgetItem *> items;
    QTreeWidgetItem *dataSection = nullptr;
    QList<const DocumentObject *> pending;
    for (const auto &owned : m_document->objects())
        if (shouldList(owned.get()))
            pending << owned.get();
    auto makeItem = [this](const DocumentObject *object) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, object->typeName());
        item->setData(0, Qt::UserRole + 1, object->id().toString());
        item->setText(1, QStringLiteral("%1  [%2]").arg(object->label(), object->id().toString()));
        m_idsByItem.insert(item, object->id());
        return item;
    };
    // Parents before children: a group's row exists before its members'.
    // Rounds are bounded by the object count, so a group cycle cannot hang.
    for (qsizetype round = 0; !pending.isEmpty() && round <= pending.size(); ++round) {
        QList<const DocumentObject *> later;
        for (const DocumentObject *object : pending) {
            QTreeWidgetItem *parent = nullptr;
            if (isDocumentData(object)) {
                if (!dataSection) {
                    dataSection = new QTreeWidgetItem(m_tree);
                    dataSection->setText(0, tr("Document Data"));
                    dataSection->setFirstColumnSpanned(true);
                }
                parent = dataSection;
            } else if (DocumentObject *group = linkTarget(object, "ParentGroup"); group && shouldList(group)) {
                parent = items.value(group->id());
                if (!parent) {
                    later << object;
                    continue;
                }
            }
            QTreeWidgetItem *item = makeItem(object);
            if (parent)
                parent->addChild(item);
            else
                m_tree->addTopLevelItem(item);
            items.insert(object->id(), item);
        }
        pending = later;
    }
    for (const DocumentObject *object : pending) {
        QTreeWidgetItem *item = makeItem(object);
        m_tree->addTopLevelItem(item);
    }
}

void ProjectObjectsPanel::onShowDetails()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || !m_canvas || !m_document || !m_idsByItem.contains(item))
        return;
    if (DocumentObject *object = m_document->objectById(m_idsByItem.value(item)))
        m_canvas->setSelectedObjects({object});
}

} // namespace VRO
