/*
 * Offers a choice of two modes and a three by three grid of buttons that set an asset's origin
 * from its bounds. A grid click goes to applyAnchor(), which takes the bounds and the matching
 * point from AssetOrigin, passes the point and the mode to setOrigin() and then emits
 * originChanged(). The widget starts disabled and needs setTarget() with both a document and an
 * asset before it does anything.
 */
#include "library/OriginQuickSetWidget.h"

#include "ops/AssetOrigin.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

// Indexed by row, then column. The macro only marks the text for translation; the lookup is the
// tr() call in the constructor, so the context named here must stay that of the class.
const char *const kAnchorNames[3][3] = {
    {QT_TRANSLATE_NOOP("VRO::OriginQuickSetWidget", "Top-left"),
     QT_TRANSLATE_NOOP("VRO::OriginQuickSetWidget", "Top-centre"),
     QT_TRANSLATE_NOOP("VRO::OriginQuickSetWidget", "Top-right")},
    {QT_TRANSLATE_NOOP("VRO::OriginQuickSetWidget", "Middle-left"),
     QT_TRANSLATE_NOOP("VRO::OriginQuickSetWidget", "Centre"),
     QT_TRANSLATE_NOOP("VRO::OriginQuickSetWidget", "Middle-right")},
    {QT_TRANSLATE_NOOP("VRO::OriginQuickSetWidget", "Bottom-left"),
     QT_TRANSLATE_NOOP("VRO::OriginQuickSetWidget", "Bottom-centre"),
     QT_TRANSLATE_NOOP("VRO::OriginQuickSetWidget", "Bottom-right")},
};

} // namespace

OriginQuickSetWidget::OriginQuickSetWidget(QWidget *parent)
    : QWidget(parent)
{
    const int fontHeight = QFontMetrics(font()).height();
    // A quarter of the font height in whole pixels, but at least 2: a height of 18 gives 4, and 7
    // gives 2 rather than 1.
    const int spacing = fontHeight < 12 ? 2 : fontHeight / 4;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(spacing);

    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(spacing);
    modeGroup = new QButtonGroup(this);
    modeGroup->setExclusive(true);
    const struct
    {
        QString text;
        QString tip;
    } modes[] = {
        {tr("Move Origin"), tr("Move the origin to the chosen point. Placed instances stay put.")},
        {tr("Move Contents"),
         tr("Keep the origin fixed and shift the contents onto the chosen point. Placed instances move.")},
    };
    // The ids matter: movePivot() tests for 1. Id 0 is checked first, so moving the origin is the
    // default.
    for (int id = 0; id < 2; ++id) {
        auto *button = new QToolButton(this);
        button->setText(modes[id].text);
        button->setToolTip(modes[id].tip);
        button->setCheckable(true);
        button->setChecked(id == 0);
        button->setFocusPolicy(Qt::NoFocus);
        modeGroup->addButton(button, id);
        modeRow->addWidget(button);
    }
    modeRow->addStretch();
    outer->addLayout(modeRow);

    auto *gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 4;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            auto *button = new QToolButton(this);
            button->setText(QStringLiteral("\u2022"));
            button->setFixedSize(side, side);
            button->setFocusPolicy(Qt::NoFocus);
            button->setToolTip(tr(kAnchorNames[row][column]) + tr(" of bounds"));
            // The cell is captured by value because the loop variables are gone by the time of a
            // click. Calls take column first, while the arrays take row first.
            connect(button, &QToolButton::clicked, this, [this, column, row] { applyAnchor(column, row); });
            grid->addWidget(button, row, column);
            anchors[row][column] = button;
        }
    }
    gridRow->addLayout(grid);
    gridRow->addStretch();
    outer->addLayout(gridRow);
    setEnabled(false);
}

// The enabled state is worked out only here. The members are guarded pointers that turn null if
// their object is destroyed, which is why applyAnchor() tests them again.
void OriginQuickSetWidget::setTarget(Document *targetDocument, Asset *targetAsset)
{
    document = targetDocument;
    asset = targetAsset;
    setEnabled(document && asset);
}

bool OriginQuickSetWidget::movePivot() const
{
    // Anything but id 1 counts as moving the origin, including the -1 the group reports when no
    // button is checked.
    return !modeGroup || modeGroup->checkedId() != 1;
}

void OriginQuickSetWidget::applyAnchor(int column, int row)
{
    if (!document || !asset)
        return;
    const QRectF bounds = AssetOrigin::localBounds(asset);
    // Only bounds with no extent in either direction are refused. A horizontal line of 50 by 0
    // still has usable anchors.
    if (bounds.width() == 0.0 && bounds.height() == 0.0)
        return;
    AssetOrigin::setOrigin(document, asset, AssetOrigin::gridAnchor(bounds, column, row), movePivot());
    emit originChanged();
}

QToolButton *OriginQuickSetWidget::anchorButton(int column, int row) const
{
    // Keeps an index outside 0 to 2 from reading past the array.
    if (column < 0 || column > 2 || row < 0 || row > 2)
        return nullptr;
    return anchors[row][column];
}

} // namespace VRO
