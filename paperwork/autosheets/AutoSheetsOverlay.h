/*
 * Declares a controller that is itself no widget but manages two separate ones on the host. User
 * choices leave through optionsChanged() and are fetched with currentOptions(); requests to step,
 * accept or cancel leave as signals of their own. The receiver acts on them and reports the
 * resulting sheet position and counts through setStatus().
 */
#pragma once

#include "paperwork/autosheets/AutoSheetLayout.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace VRO {

// The banner and options card of an Auto Sheets run, floating over a host
// widget. It owns the current options and announces every change.
class AutoSheetsOverlay : public QObject
{
    Q_OBJECT

public:
    AutoSheetsOverlay(QWidget *host, const AutoSheetLayout::SceneSummary *summary,
                      const AutoSheetLayout::Options &options, QObject *parent = nullptr);
    ~AutoSheetsOverlay() override;

    void setStatus(int currentIndex, int sheetCount, int viewCount);
    bool owns(const QWidget *widget) const;
    // Refers to the live member, so the content changes with the next control the user touches;
    // copy it to keep a snapshot.
    const AutoSheetLayout::Options &currentOptions() const { return options; }
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Read-only handles for the window's checks.
    QWidget *bannerWidget() const { return banner; }
    QWidget *cardWidget() const { return card; }
    QPushButton *acceptControl() const { return acceptButton; }
    QPushButton *cancelControl() const { return cancelButton; }
    QLabel *sheetText() const { return sheetLabel; }
    QLabel *statusText() const { return statusLabel; }

signals:
    void optionsChanged();
    void acceptRequested();
    void cancelRequested();
    void stepSheet(int delta);

private:
    void buildBanner();
    void buildCard();
    void restyle();
    void reposition();
    void readControls();
    void rebuildDetailList();
    void onSliderMoved(int value);

    // Becomes null when the host is destroyed, which reposition() checks before it measures.
    QPointer<QWidget> host;
    // Not owned, and may be null.
    const AutoSheetLayout::SceneSummary *summary = nullptr;
    AutoSheetLayout::Options options;
    // Blocks readControls() while rebuildDetailList() replaces the boxes.
    bool populating = false;

    QWidget *banner = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *sheetLabel = nullptr;
    QLabel *statusLabel = nullptr;
    QToolButton *previousButton = nullptr;
    QToolButton *nextButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *acceptButton = nullptr;

    QWidget *card = nullptr;
    QWidget *cardBody = nullptr;
    QCheckBox *overallPlanBox = nullptr;
    QCheckBox *isometricBox = nullptr;
    QCheckBox *frontElevationBox = nullptr;
    QCheckBox *leftElevationBox = nullptr;
    QCheckBox *tradePlanBox = nullptr;
    QCheckBox *detailAreasBox = nullptr;
    // Stays null when the summary has no trades.
    QWidget *tradeList = nullptr;
    QList<QPair<UniqueId, QCheckBox *>> tradeBoxes;
    QSlider *sizeSlider = nullptr;
    QWidget *detailList = nullptr;
    QVBoxLayout *detailListLayout = nullptr;
    // Index equals detail area index, except when the single entry is the disabled placeholder.
    QList<QCheckBox *> detailBoxes;
    QComboBox *pageModeCombo = nullptr;
    QComboBox *paperSizeCombo = nullptr;
    QComboBox *orientationCombo = nullptr;
    QComboBox *planScaleCombo = nullptr;
    QComboBox *titleBlockCombo = nullptr;
    QSpinBox *viewsPerSheetSpin = nullptr;
};

} // namespace VRO
