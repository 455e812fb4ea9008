#pragma once

#include "render2d/providers/ViewProvider.h"

#include <QHash>
#include <QList>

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
    ~GroupViewProvider() override;

    // A child held by another group is abandoned there first, so that no
    // group keeps a provider it does not hold.
    void adoptChild(ViewProvider *child, bool update);
    void abandonChild(ViewProvider *child);
    void abandonChildren();
    virtual void releaseChildren();

    const QList<ViewProvider *> &children() const { return m_children; }
    int childPosition(ViewProvider *child) const { return m_childIndex.value(child, -1); }

    void setVisibilityOverride(double opacity) override;
    void setSelectionHighlightSuppressed(bool suppressed) override;

public Q_SLOTS:
    void update2DRepresentation() override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

private:
    QList<ViewProvider *> m_children;
    QHash<ViewProvider *, int> m_childIndex;
};

} // namespace VRO
