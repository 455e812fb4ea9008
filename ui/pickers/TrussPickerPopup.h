#pragma once

#include "tools/PlacementTools.h"
#include "ui/pickers/PickerPopupBase.h"

class QFontMetrics;

namespace VRO {

struct TrussPickerEntry : PickerPopupBase::BaseEntry
{
    TrussTool::Profile profile;
};

// Chooses the truss profile the truss tool places in Library mode: every
// straight truss item whose stored geometry reads as a profile.
class TrussPickerPopup : public PickerPopupOf<TrussPickerEntry>
{
    Q_OBJECT

public:
    explicit TrussPickerPopup(QWidget *parent = nullptr);

    // The name as the row shows it within width: one line when it fits,
    // else the leading words that fit and the rest elided on a second line.
    static QStringList nameLines(const QString &name, const QFontMetrics &metrics, int width);

signals:
    void trussChosen(const QString &sourceId, const QString &itemId, const VRO::TrussTool::Profile &profile,
                     const QString &displayName);

protected:
    void collect(LibrarySource &source, const LibraryItem &item) override;
    void emitChoice(int entryIndex) override;
};

} // namespace VRO
