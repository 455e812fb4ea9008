/*
 * Folds a burst of changes into one queued run(), which gives the sources up to 32 turns to read
 * ahead before the rebuild hook is called. While scheduled is set, no second run is queued.
 */
#include "app/panels/LibraryRebuildPacing.h"

namespace VRO {

LibraryRebuildPacing::LibraryRebuildPacing(Hooks given)
    : hooks(std::move(given))
{
}

void LibraryRebuildPacing::changed()
{
    ++changes;
    stale = true;
    schedule();
}

void LibraryRebuildPacing::schedule()
{
    if (!stale || scheduled || !hooks.visible())
        return;
    scheduled = true;
    hooks.post([this] { run(); });
}

void LibraryRebuildPacing::run()
{
    scheduled = false;
    // Hidden since the job was posted: stale stays set, so a later schedule() can ask again.
    if (!stale || !hooks.visible())
        return;
    if (preparingTurns < k_mostPreparingTurns && !hooks.prepare()) {
        ++preparingTurns;
        scheduled = true;
        hooks.postNext([this] { run(); });
        return;
    }
    preparingTurns = 0;
    hooks.rebuild();
    ++rebuildsRun;
}

} // namespace VRO
