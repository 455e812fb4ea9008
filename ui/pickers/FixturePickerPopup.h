#pragma once

#include "ui/pickers/PickerPopupBase.h"

namespace VRO {

// Chooses the lighting device the lighting device tool places next.
class FixturePickerPopup : public PickerPopupBase
{
    Q_OBJECT

public:
    using Entry = BaseEntry;

    explicit FixturePickerPopup(QWidget *parent = nullptr);

    const QList<Entry> &entries() const { return m_entries; }

signals:
    void fixtureChosen(const QString &sourceId, const QString &itemId, const QString &displayName);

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
