#pragma once

#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QObject>

namespace VRO {

// Per tag style, process-wide and never stored: the object whose values the
// style's fields show while it is edited, and whether its texts show their
// raw tokens instead.
class DataTagPreviewState : public QObject
{
    Q_OBJECT

public:
    static DataTagPreviewState *instance();

    // The null id, and false, for a style without an entry.
    UniqueId previewObject(const UniqueId &styleId) const;
    bool showTokens(const UniqueId &styleId) const;
    // Each emits changed() only on a real change; a style's first preview
    // object always counts as one.
    void setPreviewObject(const UniqueId &styleId, const UniqueId &objectId);
    void setShowTokens(const UniqueId &styleId, bool show);

Q_SIGNALS:
    void changed(const VRO::UniqueId &styleId);

private:
    DataTagPreviewState() = default;

    QHash<UniqueId, UniqueId> m_previewObjects;
    QHash<UniqueId, bool> m_showTokensFlags;
};

} // namespace VRO
