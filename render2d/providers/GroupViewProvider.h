#pragma once

#include "render2d/providers/ViewProvider.h"

#include <QHash>
#include <QList>

#include <memory>

namespace VRO {

class SceneGroup;

// The provider of a group or composite object: it keeps no records of its
// own and passes selection, highlight, highlight suppression, visibility
// overrides and refreshes on to the providers of its members, which the
// canvas owns and hands to it.
class GroupViewProvider : public ViewProvider
{
    Q_OBJECT

public:
    GroupViewProvider(SceneGroup *group, Scene2DRenderer *renderer, QObject *parent = nullptr);
    // A plain group has nothing of its own to draw: it follows its group's
    // changes once it holds a member to pass them on to. A rig's fixtures
    // hold a group for each cell and part, most of them with no member
    // drawn apart, and each would pay for a connection.
    struct PlainGroup
    {
    };
    GroupViewProvider(PlainGroup, SceneGroup *group, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~GroupViewProvider() override;

    // A child held by another group is abandoned there first, so that no
    // group keeps a provider it does not hold.
    void adoptChild(ViewProvider *child, bool update);
    void abandonChild(ViewProvider *child);
    void abandonChildren();
    virtual void releaseChildren();

    const QList<ViewProvider *> &children() const { return m_children; }
    // Where `child` is among children(), or -1.
    int childPosition(ViewProvider *child) const;

    void setVisibilityOverride(double opacity) override;
    void setSelectionHighlightSuppressed(bool suppressed) override;

public Q_SLOTS:
    void update2DRepresentation() override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

private:
    // A group of a few parts finds a child by a scan; past this many the
    // group keeps each child's position, which for every small group of a
    // rig would cost a table of its own.
    static constexpr qsizetype kIndexedFrom = 16;

    QList<ViewProvider *> m_children;
    std::unique_ptr<QHash<ViewProvider *, int>> m_childIndex;
};

} // namespace VRO
