#pragma once

#include "tools/PlacementTools.h"
#include "ui/pickers/PickerPopupBase.h"

#include <optional>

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

    // Whether the length a name ends in is given in feet or inches; nullopt
    // when the name gives no length.
    static std::optional<bool> namesImperialLength(const QString &name);
    // Lists imperial lengths first (else metric first); unset, the user's
    // display unit decides.
    void setImperialFirst(std::optional<bool> imperial) { imperialFirst = imperial; }

signals:
    void trussChosen(const QString &sourceId, const QString &itemId, const VRO::TrussTool::Profile &profile,
                     const QString &displayName);

protected:
    void collect(LibrarySource &source, const LibraryItem &item) override;
    void emitChoice(int entryIndex) override;
    // By folder, then the preferred unit system's lengths, shortest first,
    // then the other's: never the text order of the lengths.
    bool arrangeEntries() override;

private:
    std::optional<bool> imperialFirst;
};

} // namespace VRO
