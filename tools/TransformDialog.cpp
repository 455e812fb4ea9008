/*
 * Collects the operation, the space and three numbers for an exact transform of the selection. The
 * operation box drives the value editor: each change of operation sets the precision and suffix
 * and puts in values that change nothing. Callers read kind(), applyMode() and values() after the
 * dialog is accepted; values() converts translations out of the display unit and passes rotations
 * and scales through as entered.
 */
#include "tools/TransformDialog.h"

#include "scene/data/document/SceneUnits.h"
#include "widgets/editors/Vec3Editor.h"
#include "widgets/help/ToolButton.h"
#include "widgets/help/ToolDemos.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace VRO {

namespace {

// The "?" beside the space choice: hovering it plays the Local/World demo.
class SpaceHelpButton : public ToolButton
{
public:
    explicit SpaceHelpButton(QWidget *parent)
        : ToolButton(parent)
    {
        setCheckable(false);
        setText(QStringLiteral("?"));
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The button is a square slightly larger than the style's small icon: an icon size of 16
        // gives a side of 20 pixels.
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize) + 4;
        setFixedSize(side, side);
        setIconSize(QSize(side, side));
        setCursor(Qt::PointingHandCursor);
        // Keeps the button out of the tab order, so the keyboard goes from the space choice on to
        // the values.
        setFocusPolicy(Qt::NoFocus);
    }

    QString demoKey() const override { return QStringLiteral("help:transform-space"); }
    QString demoName() const override { return QStringLiteral("Local vs World"); }
    QString demoDescription() const override
    {
        return QStringLiteral("Local transforms each object about its own origin; World transforms the whole "
                              "selection as one group about a shared pivot.");
    }
    int demoOpenDelayMs() const override { return 350; }
};

SceneUnits::Unit displayUnit()
{
    return SceneUnits::instance()->unit();
}

} // namespace

TransformDialog::TransformDialog(int selectedCount, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Transform"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(tr("Transform"), this);
    header->setObjectName(QStringLiteral("vro-section-header"));
    layout->addWidget(header);

    m_operation = new QComboBox(this);
    // kind() maps these entries by index, so their order must match its cases: 0 translates, 1
    // rotates, 2 scales.
    m_operation->addItems({tr("Translate"), tr("Rotate"), tr("Scale")});
    m_space = new QComboBox(this);
    // applyMode() reads index 1 as Local and takes World for anything else, so World is the
    // default choice.
    m_space->addItems({tr("World"), tr("Local")});
    m_space->setToolTip(tr("World: transform the selection as one group about a shared pivot.\nLocal: transform each "
                           "object about its own origin."));
    m_values = new Vec3Editor(this);

    auto *form = new QFormLayout;
    auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("vro-form-label"));
        return l;
    };
    form->addRow(label(tr("Operation")), m_operation);
    auto *spaceRow = new QHBoxLayout;
    spaceRow->setContentsMargins(0, 0, 0, 0);
    spaceRow->setSpacing(4);
    spaceRow->addWidget(m_space, 1);
    m_help = new SpaceHelpButton(this);
    spaceRow->addWidget(m_help, 0);
    form->addRow(label(tr("Apply")), spaceRow);
    form->addRow(label(tr("Values")), m_values);
    layout->addLayout(form);

    // A count of 1 reads "Apply to 1 selected object." and a count of 3 ends in "objects."
    m_note = new QLabel(tr("Apply to %1 selected object%2.")
                            .arg(selectedCount)
                            .arg(selectedCount == 1 ? QString() : QStringLiteral("s")),
                        this);
    m_note->setObjectName(QStringLiteral("vro-small-label"));
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the text changes. The button keeps its accept role, so a click still reaches accept()
    // through accepted().
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Apply"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_operation, &QComboBox::currentIndexChanged, this, &TransformDialog::refreshForKind);
    // Connecting the signal does not fire it, so the first setup of the editor is done by hand.
    refreshForKind();
}

TransformTool::NumericTransformKind TransformDialog::kind() const
{
    switch (m_operation->currentIndex()) {
    case 1:
        return TransformTool::NumericTransformKind::Rotate;
    case 2:
        return TransformTool::NumericTransformKind::Scale;
    default:
        return TransformTool::NumericTransformKind::Translate;
    }
}

TransformTool::ApplyMode TransformDialog::applyMode() const
{
    return m_space->currentIndex() == 1 ? TransformTool::ApplyMode::Local : TransformTool::ApplyMode::World;
}

// Only translations are lengths and need converting from the display unit, the same one that
// refreshForKind shows as the suffix. Angles stay in degrees here;
// TransformTool::applyNumericTransform turns them into radians.
glm::dvec3 TransformDialog::values() const
{
    glm::dvec3 v(0.0);
    m_values->value(v.x, v.y, v.z);
    if (kind() == TransformTool::NumericTransformKind::Translate) {
        const SceneUnits::Unit unit = displayUnit();
        v = glm::dvec3(SceneUnits::displayToSu(v.x, unit), SceneUnits::displayToSu(v.y, unit),
                       SceneUnits::displayToSu(v.z, unit));
    }
    return v;
}

// Numbers typed for one operation are dropped when another is chosen, because a distance of 5
// would otherwise turn into a rotation of 5 degrees or a factor of 5.
void TransformDialog::refreshForKind()
{
    switch (kind()) {
    case TransformTool::NumericTransformKind::Translate: {
        const SceneUnits::Unit unit = displayUnit();
        m_values->setDecimals(SceneUnits::defaultPrecision(unit));
        m_values->setSuffix(QStringLiteral(" ") + SceneUnits::unitSuffix(unit));
        m_values->setValue(0, 0, 0);
        break;
    }
    case TransformTool::NumericTransformKind::Rotate:
        m_values->setDecimals(2);
        m_values->setSuffix(QStringLiteral(" \u00B0"));
        m_values->setValue(0, 0, 0);
        break;
    case TransformTool::NumericTransformKind::Scale:
        m_values->setDecimals(3);
        m_values->setSuffix(QString());
        // A factor of 1 leaves the size as it is, whereas the zeros used for the other two
        // operations would collapse the objects.
        m_values->setValue(1, 1, 1);
        break;
    }
    setWindowTitle(tr("Transform \u2014 %1").arg(m_operation->currentText()));
}

void TransformDialog::showEvent(QShowEvent *event)
{
    ThemedDialog::showEvent(event);
    // Puts the keyboard in the value editor, so numbers can be typed as soon as the dialog opens.
    m_values->setFocus();
}

} // namespace VRO
