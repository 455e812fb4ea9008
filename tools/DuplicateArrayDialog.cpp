#include "tools/DuplicateArrayDialog.h"

#include "ops/TransformOps.h"
#include "scene/data/Document.h"
#include "scene/data/SceneObject.h"
#include "scene/data/SceneUnits.h"
#include "ui/widgets/Vec3Editor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace VRO {

namespace {

QLabel *formLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("vro-form-label"));
    return label;
}

} // namespace

DuplicateArrayDialog::DuplicateArrayDialog(const QList<DocumentObject *> &objects, Document *document,
                                           QWidget *parent)
    : ThemedDialog(parent)
    , m_document(document)
{
    setWindowTitle(tr("Duplicate Array"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Copies of the selection, each one offset further than the last."), this);
    intro->setObjectName(QStringLiteral("vro-small-label"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    m_shape = new QComboBox(this);
    m_shape->addItem(tr("Linear"));
    form->addRow(formLabel(tr("Shape"), this), m_shape);
    m_count = new QSpinBox(this);
    m_count->setRange(2, 100000);
    m_count->setValue(3);
    form->addRow(formLabel(tr("Count (incl. original)"), this), m_count);
    m_offset = new Vec3Editor(this);
    const SceneUnits::Unit unit = SceneUnits::instance()->unit();
    m_offset->setDecimals(SceneUnits::defaultPrecision(unit));
    m_offset->setSuffix(QStringLiteral(" ") + SceneUnits::unitSuffix(unit));
    m_offset->setValue(0, 0, 0);
    form->addRow(formLabel(tr("Offset per copy"), this), m_offset);
    layout->addLayout(form);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("vro-small-label"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    for (QAbstractButton *button : buttons->buttons())
        if (auto *push = qobject_cast<QPushButton *>(button)) {
            push->setDefault(false);
            push->setAutoDefault(false);
        }
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Create"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_count, &QSpinBox::valueChanged, this, &DuplicateArrayDialog::refreshSummary);
    setSelection(objects);
}

void DuplicateArrayDialog::setSelection(const QList<DocumentObject *> &objects)
{
    m_ids.clear();
    for (DocumentObject *object : objects)
        if (object)
            m_ids << object->id();
    refreshSummary();
}

QList<DocumentObject *> DuplicateArrayDialog::selection() const
{
    QList<DocumentObject *> result;
    if (!m_document)
        return result;
    for (const UniqueId &id : m_ids)
        if (DocumentObject *object = m_document->objectById(id))
            result << object;
    return result;
}

DuplicateArrayDialog::Params DuplicateArrayDialog::params() const
{
    Params p;
    p.count = m_count->value();
    glm::dvec3 shown(0.0);
    m_offset->value(shown.x, shown.y, shown.z);
    const SceneUnits::Unit unit = SceneUnits::instance()->unit();
    p.offset = {SceneUnits::displayToSu(shown.x, unit), SceneUnits::displayToSu(shown.y, unit),
                SceneUnits::displayToSu(shown.z, unit)};
    // A typed "inf" must never become a placement.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(p.offset[i]))
            p.offset[i] = 0.0;
    return p;
}

QList<SceneObject *> DuplicateArrayDialog::apply(const QList<DocumentObject *> &objects, const Params &params,
                                                 Document *document)
{
    if (!document || params.mode != 0 || params.count < 2)
        return {};
    return Ops::arrayLinear(document, objects, params.offset, params.count - 1);
}

void DuplicateArrayDialog::refreshSummary()
{
    const qsizetype copies = qsizetype(m_count->value() - 1) * m_ids.size();
    m_summary->setText(tr("%1 selected object(s); %2 copies will be made.").arg(m_ids.size()).arg(copies));
}

} // namespace VRO
