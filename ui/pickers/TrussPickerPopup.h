#pragma once

#include "tools/PlacementTools.h"
#include "ui/pickers/PickerPopupBase.h"

class QFontMetrics;

namespace VRO {

// Chooses the truss profile the truss tool places in Library mode: every
// straight truss item whose stored geometry reads as a profile.
class TrussPickerPopup : public PickerPopupBase
{
    Q_OBJECT

public:
    struct Entry : BaseEntry
    {
        TrussTool::Profile profile;
    };

    explicit TrussPickerPopup(QWidget *parent = nullptr);

    const QList<Entry> &entries() const { return m_entries; }

    // The name as the row shows it within width: one line when it fits,
    // else the leading words that fit and the rest elided on a second line.
    static QStringList nameLines(const QString &name, const QFontMetrics &metrics, int width);

signals:
    void trussChosen(const QString &sourceId, const QString &itemId, const VRO::TrussTool::Profile &profile,
                     const QString &displayName);

protected:
    int entryCount() const override { return int(m_entries.size()); }
    BaseEntry &baseEntry(int index) override { return m_entries[index]; }
    void clearEntries() override { m_entries.clear(); }
    void collect(LibrarySource &source, const LibraryItem &item) override;
    void emitChoice(int entryIndex) override;

private:
    QList<Entry> m_entries;
};

} // namespace VRO
