/*
 * Holds two lookups per style id in one shared object. The setters compare against what is stored
 * and announce the style through changed() after storing, so a listener that reads back sees the
 * new value.
 */
#include "scene/data/paperwork/DataTagPreviewState.h"

namespace VRO {

DataTagPreviewState *DataTagPreviewState::instance()
{
    // GUI thread only; lives until the program ends.
    static DataTagPreviewState *state = new DataTagPreviewState;
    return state;
}

UniqueId DataTagPreviewState::previewObject(const UniqueId &styleId) const
{
    return m_previewObjects.value(styleId, UniqueId::createNull());
}

bool DataTagPreviewState::showTokens(const UniqueId &styleId) const
{
    return m_showTokensFlags.value(styleId, false);
}

void DataTagPreviewState::setPreviewObject(const UniqueId &styleId, const UniqueId &objectId)
{
    const auto found = m_previewObjects.constFind(styleId);
    if (found != m_previewObjects.constEnd() && found.value() == objectId)
        return;
    m_previewObjects.insert(styleId, objectId);
    emit changed(styleId);
}

void DataTagPreviewState::setShowTokens(const UniqueId &styleId, bool show)
{
    // Compared through the getter, so setting false on a style without an entry stores nothing and
    // stays silent.
    if (showTokens(styleId) == show)
        return;
    m_showTokensFlags.insert(styleId, show);
    emit changed(styleId);
}

} // namespace VRO
