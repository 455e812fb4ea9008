/*
 * Lays two floating panels over a host widget: a banner with sheet navigation and accept or cancel
 * buttons, and a scrollable card with the sheet options. The constructor builds both, then styles
 * and places them; the card's controls are filled from the initial options before they are wired
 * up. From then on a changed control leads to readControls(), which turns the control states into
 * a new Options value, stores it and emits optionsChanged(). The detail size slider goes through
 * onSliderMoved() first, because the detail check boxes must be remade for the new size. Sheet
 * counts come back from outside through setStatus().
 */
#include "paperwork/autosheets/AutoSheetsOverlay.h"

#include "scene/data/paperwork/PaperProperties.h"
#include "widgets/theme/ThemeManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

// The object name is what the #vro-auto-section rule in restyle() matches, so a change to one
// needs the same change in the other.
QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("vro-auto-section"));
    return label;
}

// A value that is not in the list selects the first entry, so these combos never end up without a
// selection. A paperSize of -1, for instance, has no entry and shows as the first size.
void selectData(QComboBox *combo, const QVariant &value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

// The scene summary is kept as a bare pointer and read again whenever the detail list is rebuilt,
// so it must outlive the overlay. A null summary is accepted and gives no trades and no detail
// areas.
AutoSheetsOverlay::AutoSheetsOverlay(QWidget *hostWidget, const AutoSheetLayout::SceneSummary *sceneSummary,
                                     const AutoSheetLayout::Options &initial, QObject *parent)
    : QObject(parent)
    , host(hostWidget)
    , summary(sceneSummary)
    , options(initial)
{
    // Both panels must exist before restyle(), which sets the style sheet on each without a null
    // check. buildCard() already reaches reposition() through rebuildDetailList(), and that needs
    // the banner's size to place the card.
    buildBanner();
    buildCard();
    restyle();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &AutoSheetsOverlay::restyle);
    // No layout manages the two panels, so the host's resize and show events have to drive their
    // placement.
    if (host)
        host->installEventFilter(this);
    // A child created after its parent became visible stays hidden until it is shown explicitly.
    banner->show();
    card->show();
    reposition();
}

AutoSheetsOverlay::~AutoSheetsOverlay()
{
    if (host)
        host->removeEventFilter(this);
    delete banner;
    delete card;
}

// The banner keeps no sheet index of its own: the buttons only emit signals, and the sheet and
// status labels stay empty until the first setStatus() call.
void AutoSheetsOverlay::buildBanner()
{
    banner = new QWidget(host);
    banner->setObjectName(QStringLiteral("vro-auto-banner"));
    // Lets a plain QWidget paint the background and border that the style sheet gives it.
    banner->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(10, 5, 8, 5);
    row->setSpacing(8);
    titleLabel = new QLabel(tr("Auto Sheets"), banner);
    titleLabel->setObjectName(QStringLiteral("vro-auto-title"));
    previousButton = new QToolButton(banner);
    previousButton->setText(QStringLiteral("\u2039"));
    previousButton->setToolTip(tr("Previous preview sheet"));
    previousButton->setAutoRaise(true);
    sheetLabel = new QLabel(banner);
    nextButton = new QToolButton(banner);
    nextButton->setText(QStringLiteral("\u203a"));
    nextButton->setToolTip(tr("Next preview sheet"));
    nextButton->setAutoRaise(true);
    statusLabel = new QLabel(banner);
    statusLabel->setObjectName(QStringLiteral("vro-auto-status"));
    cancelButton = new QPushButton(tr("Cancel"), banner);
    cancelButton->setToolTip(tr("Discard the preview sheets (Esc)"));
    acceptButton = new QPushButton(tr("Accept"), banner);
    acceptButton->setObjectName(QStringLiteral("vro-auto-accept"));
    acceptButton->setToolTip(tr("Keep the sheets \u2014 one undo step (Enter)"));
    for (QWidget *widget : std::initializer_list<QWidget *>{titleLabel, previousButton, sheetLabel, nextButton,
                                                            statusLabel, cancelButton, acceptButton})
        row->addWidget(widget);
    // The step is relative, -1 for the previous sheet and 1 for the next; setStatus() disables
    // each button at its end of the range.
    connect(previousButton, &QToolButton::clicked, this, [this] { emit stepSheet(-1); });
    connect(nextButton, &QToolButton::clicked, this, [this] { emit stepSheet(1); });
    connect(cancelButton, &QPushButton::clicked, this, &AutoSheetsOverlay::cancelRequested);
    connect(acceptButton, &QPushButton::clicked, this, &AutoSheetsOverlay::acceptRequested);
}

// Works in three passes: create the controls, set them from the options, connect them. The order
// matters because readControls() reads all the controls at once; a signal sent while they are half
// filled would overwrite the options with widget defaults.
void AutoSheetsOverlay::buildCard()
{
    card = new QWidget(host);
    card->setObjectName(QStringLiteral("vro-auto-card"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    // The content scrolls because reposition() caps the card's height at what the host leaves
    // free.
    auto *scroll = new QScrollArea(card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    // Made without a parent, because setWidget() hands it to the scroll area, which then owns it.
    cardBody = new QWidget;
    cardBody->setObjectName(QStringLiteral("vro-auto-card-body"));
    scroll->setWidget(cardBody);
    auto *body = new QVBoxLayout(cardBody);
    body->setContentsMargins(12, 10, 12, 12);
    body->setSpacing(5);

    body->addWidget(sectionLabel(tr("VIEWS"), cardBody));
    overallPlanBox = new QCheckBox(tr("Overall plan"), cardBody);
    isometricBox = new QCheckBox(tr("Isometric"), cardBody);
    frontElevationBox = new QCheckBox(tr("Front elevation"), cardBody);
    leftElevationBox = new QCheckBox(tr("Left elevation"), cardBody);
    for (QCheckBox *box : {overallPlanBox, isometricBox, frontElevationBox, leftElevationBox})
        body->addWidget(box);

    // Without trades the box stays visible but disabled, tradeList stays null and tradeBoxes stays
    // empty, so later code has to allow for a null tradeList.
    const bool hasTrades = summary && !summary->trades.isEmpty();
    tradePlanBox = new QCheckBox(cardBody);
    tradePlanBox->setToolTip(tr("One plan per trade, with the other trades hidden in it."));
    if (hasTrades) {
        tradePlanBox->setText(summary->tradesAreDepartments ? tr("Plan per department") : tr("Plan per equipment type"));
    } else {
        tradePlanBox->setText(tr("Plan per trade (fewer than two found)"));
        tradePlanBox->setEnabled(false);
    }
    body->addWidget(tradePlanBox);
    if (hasTrades) {
        tradeList = new QWidget(cardBody);
        auto *list = new QVBoxLayout(tradeList);
        list->setContentsMargins(20, 0, 0, 0);
        list->setSpacing(2);
        for (const AutoSheetLayout::Trade &trade : summary->trades) {
            auto *box = new QCheckBox(tr("%1 (%2)").arg(trade.name).arg(trade.count), tradeList);
            // The options store what is left out while the boxes show what is kept, so the tick is
            // the inverse of membership in the set.
            box->setChecked(!options.excludedTrades.contains(trade.id));
            list->addWidget(box);
            // Keeping the id beside the box lets readControls() map an unticked box back to its
            // trade without relying on the displayed name.
            tradeBoxes << qMakePair(trade.id, box);
        }
        body->addWidget(tradeList);
        connect(tradePlanBox, &QCheckBox::toggled, tradeList, &QWidget::setEnabled);
    }

    detailAreasBox = new QCheckBox(tr("Detail areas (auto-detected)"), cardBody);
    detailAreasBox->setToolTip(tr("Zoomed plans of dense clusters. Use Size to choose how large an area counts as one detail."));
    body->addWidget(detailAreasBox);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->setContentsMargins(20, 0, 0, 0);
    auto *large = new QLabel(tr("Large"), cardBody);
    large->setObjectName(QStringLiteral("vro-auto-dim"));
    auto *small = new QLabel(tr("Small"), cardBody);
    small->setObjectName(QStringLiteral("vro-auto-dim"));
    sizeSlider = new QSlider(Qt::Horizontal, cardBody);
    // Low values sit at the end labelled Large and high ones at the end labelled Small. The range
    // also clamps what is set: a detailSize of 50 would become 40.
    sizeSlider->setRange(4, 40);
    sizeSlider->setValue(options.detailSize);
    sizeRow->addWidget(large);
    sizeRow->addWidget(sizeSlider, 1);
    sizeRow->addWidget(small);
    body->addLayout(sizeRow);
    detailList = new QWidget(cardBody);
    detailListLayout = new QVBoxLayout(detailList);
    detailListLayout->setContentsMargins(20, 0, 0, 0);
    detailListLayout->setSpacing(2);
    body->addWidget(detailList);

    body->addSpacing(6);
    body->addWidget(sectionLabel(tr("PAGES"), cardBody));
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    pageModeCombo = new QComboBox(cardBody);
    // The item data, not the row number, becomes pageMode. Mode 1 is the one for which the
    // views-per-sheet box is enabled.
    pageModeCombo->addItem(tr("One sheet per view"), 0);
    pageModeCombo->addItem(tr("Packed sheets"), 1);
    pageModeCombo->addItem(tr("Overview + detail sheets"), 2);
    form->addRow(tr("Format"), pageModeCombo);
    viewsPerSheetSpin = new QSpinBox(cardBody);
    viewsPerSheetSpin->setRange(2, 9);
    viewsPerSheetSpin->setSuffix(tr(" per sheet"));
    form->addRow(tr("Views"), viewsPerSheetSpin);
    auto *paperRow = new QHBoxLayout;
    paperRow->setSpacing(4);
    paperSizeCombo = new QComboBox(cardBody);
    // Relies on the size values from A4 up to Custom being consecutive; Custom itself is not
    // offered.
    for (int size = PaperProperties::A4; size < PaperProperties::Custom; ++size)
        paperSizeCombo->addItem(PaperProperties::sizeLabel(size), size);
    orientationCombo = new QComboBox(cardBody);
    orientationCombo->addItem(tr("Portrait"), 0);
    orientationCombo->addItem(tr("Landscape"), 1);
    paperRow->addWidget(paperSizeCombo, 1);
    paperRow->addWidget(orientationCombo, 1);
    form->addRow(tr("Paper"), paperRow);
    planScaleCombo = new QComboBox(cardBody);
    planScaleCombo->setToolTip(tr("Scale for the overall and trade plans. Other views always fit."));
    // The data are doubles, like planScale: 0.0 means fit, and the other entries carry the scale's
    // denominator, so 1:50 is stored as 50.0.
    planScaleCombo->addItem(tr("Fit each view"), 0.0);
    for (int n : {10, 20, 25, 50, 75, 100, 125, 200, 250, 500, 1000})
        planScaleCombo->addItem(QStringLiteral("1:%1").arg(n), double(n));
    form->addRow(tr("Plan scale"), planScaleCombo);
    titleBlockCombo = new QComboBox(cardBody);
    titleBlockCombo->setToolTip(tr("Space kept clear for the sheet's title block."));
    titleBlockCombo->addItem(tr("Corner (views flow around)"), 0);
    titleBlockCombo->addItem(tr("Right column"), 1);
    titleBlockCombo->addItem(tr("Bottom band"), 2);
    titleBlockCombo->addItem(tr("None"), 3);
    form->addRow(tr("Title block"), titleBlockCombo);
    body->addLayout(form);

    selectData(pageModeCombo, options.pageMode);
    selectData(paperSizeCombo, options.paperSize);
    selectData(orientationCombo, options.orientation);
    selectData(planScaleCombo, options.planScale);
    selectData(titleBlockCombo, options.titleBlockSpace);
    viewsPerSheetSpin->setValue(options.viewsPerSheet);
    overallPlanBox->setChecked(options.overallPlan);
    isometricBox->setChecked(options.isometric);
    frontElevationBox->setChecked(options.frontElevation);
    leftElevationBox->setChecked(options.leftElevation);
    // planPerTrade is true by default, so the enabled test is needed to keep the box unticked when
    // there are no trades.
    tradePlanBox->setChecked(tradePlanBox->isEnabled() && options.planPerTrade);
    // toggled is sent only on a change. A box that was unticked and stays so sends nothing, and
    // the list would remain enabled without this call.
    if (tradeList)
        tradeList->setEnabled(tradePlanBox->isChecked());
    // Has to be set before rebuildDetailList(), which takes the enabled state of the slider and
    // the list from this box.
    detailAreasBox->setChecked(options.detailAreas);
    rebuildDetailList();
    viewsPerSheetSpin->setEnabled(options.pageMode == 1);

    for (QCheckBox *box : {overallPlanBox, isometricBox, frontElevationBox, leftElevationBox, tradePlanBox,
                           detailAreasBox})
        connect(box, &QCheckBox::toggled, this, &AutoSheetsOverlay::readControls);
    for (const auto &pair : std::as_const(tradeBoxes))
        connect(pair.second, &QCheckBox::toggled, this, &AutoSheetsOverlay::readControls);
    for (QComboBox *combo : {pageModeCombo, paperSizeCombo, orientationCombo, planScaleCombo, titleBlockCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, &AutoSheetsOverlay::readControls);
    connect(viewsPerSheetSpin, &QSpinBox::valueChanged, this, &AutoSheetsOverlay::readControls);
    connect(sizeSlider, &QSlider::valueChanged, this, &AutoSheetsOverlay::onSliderMoved);
}

void AutoSheetsOverlay::onSliderMoved(int value)
{
    // A new size numbers the areas afresh: earlier exclusions mean nothing.
    options.excludedDetails.clear();
    options.detailSize = value;
    // Rebuilt before readControls() runs, so the exclusions read back belong to the new boxes.
    // These start ticked, as the excluded set is empty by now.
    rebuildDetailList();
    readControls();
}

// Exclusions go by position: box i stands for area i and is labelled i + 1. With excludedDetails
// holding 1 and three areas found, Detail 1 and Detail 3 come up ticked and Detail 2 does not. The
// areas are computed from the slider's value, not from options.detailSize.
void AutoSheetsOverlay::rebuildDetailList()
{
    // While this is set readControls() returns at once, so a half-built list cannot reach the
    // options.
    populating = true;
    // Deleting a widget also takes it out of its layout, so detailListLayout needs no separate
    // clearing.
    qDeleteAll(detailBoxes);
    detailBoxes.clear();
    const QList<AutoSheetLayout::DetailArea> areas =
        summary ? AutoSheetLayout::detailAreas(*summary, sizeSlider->value()) : QList<AutoSheetLayout::DetailArea>();
    for (int i = 0; i < areas.size(); ++i) {
        auto *box = new QCheckBox(tr("Detail %1 (%n object(s))", nullptr, areas.at(i).count).arg(i + 1), detailList);
        // Ticked before the connection is made, so restoring the state does not count as a user
        // change.
        box->setChecked(!options.excludedDetails.contains(i));
        detailListLayout->addWidget(box);
        detailBoxes << box;
        connect(box, &QCheckBox::toggled, this, &AutoSheetsOverlay::readControls);
    }
    if (areas.isEmpty()) {
        // The placeholder joins detailBoxes so that the next rebuild deletes it. It is disabled in
        // its own right, which is how readControls() tells it from a real box; otherwise its
        // missing tick would read as area 0 being excluded.
        auto *placeholder = new QCheckBox(tr("None at this size"), detailList);
        placeholder->setEnabled(false);
        detailListLayout->addWidget(placeholder);
        detailBoxes << placeholder;
    }
    sizeSlider->setEnabled(detailAreasBox->isChecked());
    detailList->setEnabled(detailAreasBox->isChecked() && !areas.isEmpty());
    populating = false;
    // The number of rows changes the height the card asks for.
    reposition();
}

// Derives the options from the control states and announces them even when nothing differs from
// before, so a listener must tolerate repeated notifications.
void AutoSheetsOverlay::readControls()
{
    if (populating)
        return;
    AutoSheetLayout::Options next = options;
    next.overallPlan = overallPlanBox->isChecked();
    next.isometric = isometricBox->isChecked();
    next.frontElevation = frontElevationBox->isChecked();
    next.leftElevation = leftElevationBox->isChecked();
    next.planPerTrade = tradePlanBox->isEnabled() && tradePlanBox->isChecked();
    next.excludedTrades.clear();
    // Unticked trades are recorded even while trade plans are switched off, so the choice is still
    // there when they are switched on again.
    for (const auto &pair : std::as_const(tradeBoxes))
        if (!pair.second->isChecked())
            next.excludedTrades.insert(pair.first);
    next.detailAreas = detailAreasBox->isChecked();
    next.detailSize = sizeSlider->value();
    next.excludedDetails.clear();
    // Asking isEnabledTo(detailList) rather than isEnabled() keeps the exclusions while detail
    // areas are switched off, when the list as a whole is disabled.
    for (int i = 0; i < detailBoxes.size(); ++i)
        if (detailBoxes.at(i)->isEnabledTo(detailList) && !detailBoxes.at(i)->isChecked())
            next.excludedDetails.insert(i);
    next.pageMode = pageModeCombo->currentData().toInt();
    next.paperSize = paperSizeCombo->currentData().toInt();
    next.orientation = orientationCombo->currentData().toInt();
    next.titleBlockSpace = titleBlockCombo->currentData().toInt();
    next.planScale = planScaleCombo->currentData().toDouble();
    next.viewsPerSheet = viewsPerSheetSpin->value();
    options = next;
    viewsPerSheetSpin->setEnabled(options.pageMode == 1);
    sizeSlider->setEnabled(options.detailAreas);
    // A disabled list reports its boxes disabled too: ask the boxes' own state.
    detailList->setEnabled(options.detailAreas && !detailBoxes.isEmpty() && detailBoxes.first()->isEnabledTo(detailList));
    emit optionsChanged();
}

// currentIndex counts from zero. With index 1 and 4 sheets the label reads "Sheet 2 of 4" and both
// arrows work; at index 3 the next arrow is disabled. Zero sheets disables both arrows and the
// accept button, and the status asks for a view instead.
void AutoSheetsOverlay::setStatus(int currentIndex, int sheetCount, int viewCount)
{
    if (sheetCount > 0) {
        sheetLabel->setText(tr("Sheet %1 of %2").arg(currentIndex + 1).arg(sheetCount));
        previousButton->setEnabled(currentIndex > 0);
        nextButton->setEnabled(currentIndex < sheetCount - 1);
        statusLabel->setText(tr("\u00b7 %n viewport(s)", nullptr, viewCount));
    } else {
        sheetLabel->setText(tr("No sheets"));
        previousButton->setEnabled(false);
        nextButton->setEnabled(false);
        statusLabel->setText(tr("\u00b7 pick at least one view"));
    }
    acceptButton->setEnabled(sheetCount > 0);
    // The new text changes the banner's size hint, and the banner is centred from that, so it has
    // to be placed again.
    reposition();
}

// Climbs the parent chain, which also crosses window boundaries: a popup whose parents lead back
// to the card counts as owned. A null widget is not owned.
bool AutoSheetsOverlay::owns(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == banner || w == card)
            return true;
    return false;
}

// Only observes; the base class returns false, so the host still handles its own events.
bool AutoSheetsOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        reposition();
    return QObject::eventFilter(watched, event);
}

// Centres the banner near the top and puts the card at the right below it. On a 1000 by 700 host
// with a 500 by 40 banner, the banner goes to (250, 12) and the card to (688, 60), which leaves 12
// pixels at the right. The card may be up to 700 - 40 - 32 = 628 high and then ends at 688, 12
// pixels above the bottom.
void AutoSheetsOverlay::reposition()
{
    if (!host || !banner || !card)
        return;
    const int width = host->width();
    const int height = host->height();
    const QSize bannerSize = banner->sizeHint();
    banner->resize(bannerSize);
    banner->move((width - bannerSize.width()) / 2, 12);
    banner->raise();
    cardBody->adjustSize();
    // On a very low host the card keeps 120 pixels of room and may run past the bottom edge
    // instead of shrinking to nothing.
    const int available = std::max(120, height - bannerSize.height() - 32);
    const int cardHeight = std::min(cardBody->sizeHint().height() + 2, available);
    card->setGeometry(width - 312, bannerSize.height() + 20, 300, cardHeight);
    card->raise();
}

void AutoSheetsOverlay::restyle()
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    // The rules select by the object names set in buildBanner(), buildCard() and sectionLabel().
    // Passing all five colours to one arg() call fills the markers in a single pass, in which %4
    // and %5 are each replaced wherever they occur.
    const QString sheet =
        QStringLiteral("#vro-auto-banner, #vro-auto-card { background: %1; border: 1px solid %2; border-radius: 6px; }"
                       "#vro-auto-card-body, #vro-auto-card QScrollArea { background: transparent; }"
                       "#vro-auto-banner QLabel, #vro-auto-card QLabel, #vro-auto-card QCheckBox { color: %3; }"
                       "#vro-auto-title { font-weight: 600; color: %5; }"
                       "#vro-auto-status, #vro-auto-dim { color: %4; }"
                       "#vro-auto-section { color: %4; font-size: 8pt; letter-spacing: 1px; }"
                       "#vro-auto-accept { background: %5; border-radius: 4px; padding: 3px 12px; }")
            .arg(UiTheme::rgba(palette.surface), palette.border.name(), palette.text.name(), palette.textSecondary.name(),
                 palette.accent.name());
    banner->setStyleSheet(sheet);
    card->setStyleSheet(sheet);
}

} // namespace VRO
