#include "tools/AlignDistributePanel.h"

#include "scene/data/Document.h"
#include "scene/data/SceneObject.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

struct OpText
{
    Ops::AlignOp op;
    const char *x;
    const char *y;
    const char *z;
};

const OpText k_ops[] = {
    {Ops::AlignOp::MinEdge, "Align left edges", "Align top edges", "Align back edges"},
    {Ops::AlignOp::Center, "Align centres (X)", "Align centres (Y)", "Align centres (Z)"},
    {Ops::AlignOp::MaxEdge, "Align right edges", "Align bottom edges", "Align front edges"},
    {Ops::AlignOp::DistributeSpacing, "Distribute by spacing (X)", "Distribute by spacing (Y)",
     "Distribute by spacing (Z)"},
    {Ops::AlignOp::DistributeCenters, "Distribute by centres (X)", "Distribute by centres (Y)",
     "Distribute by centres (Z)"},
};

const char *const k_opLabels[] = {"Min", "Centre", "Max", "Gaps", "Steps"};

} // namespace

AlignDistributePanel::AlignDistributePanel(Canvas2DView *view, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_view(view)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::ClickFocus);
    setWindowTitle(tr("Align & Distribute"));
    setMinimumWidth(60 * fontMetrics().averageCharWidth());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Align & Distribute"), this));
    auto *grid = new QGridLayout;
    const char *const axisNames[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        grid->addWidget(new QLabel(QString::fromLatin1(axisNames[axis]), this), axis, 0);
        auto *group = new QButtonGroup(this);
        group->setExclusive(true);
        auto *none = new QToolButton(this);
        none->setText(tr("None"));
        none->setCheckable(true);
        none->setChecked(true);
        group->addButton(none, 0);
        grid->addWidget(none, axis, 1);
        for (int column = 0; column < 5; ++column) {
            const OpText &op = k_ops[column];
            auto *button = new QToolButton(this);
            button->setCheckable(true);
            button->setText(tr(k_opLabels[column]));
            button->setToolTip(tr(axis == 0 ? op.x : axis == 1 ? op.y : op.z));
            group->addButton(button, int(op.op));
            grid->addWidget(button, axis, column + 2);
        }
        m_axes[std::size_t(axis)] = group;
    }
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Apply"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &AlignDistributePanel::onApply);
    connect(buttons, &QDialogButtonBox::rejected, this, &AlignDistributePanel::onCancel);
    layout->addWidget(buttons);
}

bool AlignDistributePanel::open(Document *document, const QList<DocumentObject *> &objects)
{
    m_finishing = false;
    m_targetIds.clear();
    m_document = document;
    for (DocumentObject *object : objects) {
        auto *scene = dynamic_cast<SceneObject *>(object);
        if (scene && !scene->isLocked() && !scene->isOnLockedDesignLayer() && scene->isEffectivelyVisible()
            && !m_targetIds.contains(scene->id())) {
            m_targetIds << scene->id();
        }
    }
    for (QButtonGroup *group : m_axes)
        group->button(0)->setChecked(true);
    if (!document || m_targetIds.size() < 2) {
            m_targetIds.clear();
        emit closed();
        return false;
    }
    show();
    raise();
    activateWindow();
    return true;
}

Ops::AlignOp AlignDistributePanel::axisOpFor(int axis) const
{
    if (axis < 0 || axis > 2)
        return Ops::AlignOp::None;
    const int id = m_axes[std::size_t(axis)]->checkedId();
    return id <= 0 ? Ops::AlignOp::None : Ops::AlignOp(id);
}

void AlignDistributePanel::setAxisOp(int axis, Ops::AlignOp op)
{
    if (axis < 0 || axis > 2)
        return;
    if (QAbstractButton *button = m_axes[std::size_t(axis)]->button(int(op)))
        button->setChecked(true);
}

QHash<SceneObject *, glm::dvec3> AlignDistributePanel::computeNewLocations() const
{
    const Ops::AlignOp ops[3] = {axisOpFor(0), axisOpFor(1), axisOpFor(2)};
    return Ops::alignedLocations(targetObjects(), ops);
}

QList<SceneObject *> AlignDistributePanel::targetObjects() const
{
    QList<SceneObject *> alive;
    if (m_document)
        for (const UniqueId &id : m_targetIds)
            if (auto *object = dynamic_cast<SceneObject *>(m_document->objectById(id)))
                alive << object;
    return alive;
}

void AlignDistributePanel::clearPreview()
{
    m_targetIds.clear();
}

void AlignDistributePanel::onApply()
{
    const Ops::AlignOp ops[3] = {axisOpFor(0), axisOpFor(1), axisOpFor(2)};
    const QList<SceneObject *> alive = targetObjects();
    if (m_document && alive.size() >= 2)
        Ops::align(m_document, alive, ops);
    m_finishing = true;
    clearPreview();
    hide();
    emit closed();
}

void AlignDistributePanel::onCancel()
{
    m_finishing = true;
    clearPreview();
    hide();
    emit closed();
}

void AlignDistributePanel::closeEvent(QCloseEvent *event)
{
    if (!m_finishing) {
        clearPreview();
        emit closed();
    }
    m_finishing = false;
    QWidget::closeEvent(event);
}

} // namespace VRO
