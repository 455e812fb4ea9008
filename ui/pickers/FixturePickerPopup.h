#pragma once

#include "ui/pickers/PickerPopupBase.h"

#include <QHash>
#include <QSet>

namespace VRO {

// Chooses the lighting device the lighting device tool places next.
class FixturePickerPopup : public PickerPopupOf<PickerPopupBase::BaseEntry>
{
    Q_OBJECT

public:
    explicit FixturePickerPopup(QWidget *parent = nullptr);

signals:
    void fixtureChosen(const QString &sourceId, const QString &itemId, const QString &displayName);

protected:
    bool takesFrom(const LibrarySource &source) const override;
    void collect(LibrarySource &source, const LibraryItem &item) override;
    void emitChoice(int entryIndex) override;
    void clearEntries() override;

private:
    // The user library rows the document's fixture types were made from,
    // and where each library row stands among the entries.
    QSet<QString> m_documentOrigins;
    QHash<QString, int> m_libraryRows;
};

} // namespace VRO
