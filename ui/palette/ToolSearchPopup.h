#pragma once

#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "widgets/theme/SearchPopup.h"

#include <QList>
#include <QPointer>
#include <QString>

namespace VRO {

// Find Tool: a search field over the tools of the workbench, ranked by a
// small fuzzy score as the user types. Moving through the rows shows the
// tool's help card beside the row; Return or a click reports the tool.
class ToolSearchPopup : public SearchPopup
{
    Q_OBJECT

public:
    struct Entry
    {
        QPointer<ToolSet> toolSet;
        QPointer<Tool> tool;
        QString toolSetName;
    };

    struct Scored
    {
        int score = 0;
        int entryIndex = 0;
    };

    static constexpr int kEntryRole = Qt::UserRole;
    static constexpr int kSetNameRole = Qt::UserRole + 1;
    static constexpr int kModeIconsRole = Qt::UserRole + 2;

    explicit ToolSearchPopup(QWidget *parent = nullptr);

    // Replaces the entries, clears the search and shows the popup centred
    // over the anchor (or the parent), its top an eighth of the way down.
    void openWith(const QList<Entry> &entries, QWidget *anchor);

    // 3000 for a prefix, 2000 less the place of a later substring, else the
    // matched characters of an ordered subsequence (+4 for each one right
    // after the last); -1 for no match, 0 for an empty query.
    static int fuzzyScore(const QString &query, const QString &text);
    // Entry indexes kept for the query, best first, equal scores by name.
    static QList<Scored> rank(const QList<QString> &names, const QString &query);

    void refilter();
    void fitListToResults();
    void activateRow(int row) override;
    void moveSelection(int delta) override;
    void showDemoForRow(int row);

    const QList<Entry> &entries() const { return entryList; }

signals:
    void toolChosen(VRO::ToolSet *toolSet, VRO::Tool *tool);

protected:
    void hideEvent(QHideEvent *event) override;
    void onThemeChanged() override;

private:
    QList<Entry> entryList;
};

} // namespace VRO
