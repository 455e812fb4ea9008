/*
 * Keeps a linear history with a cursor; recording cuts off what lies ahead, stepping only moves
 * the cursor.
 */
#include "app/panels/LibraryNavigation.h"

namespace VRO {

bool LibraryNavigation::record(const LibraryPlace &here)
{
    if (stepping)
        return false;
    if (current >= 0 && current < places.size() && places.at(current) == here)
        return false;
    // With A, B, C and the cursor on A, recording D erases B and C, leaving A, D and the cursor on
    // 1.
    places.erase(places.begin() + (current + 1), places.end());
    places.append(here);
    if (places.size() > k_historyLimit)
        places.removeFirst();
    current = int(places.size()) - 1;
    return true;
}

bool LibraryNavigation::step(int step, const std::function<void(const LibraryPlace &)> &open)
{
    const int target = current + step;
    if (target < 0 || target >= places.size())
        return false;
    current = target;
    // The place opened reports itself as navigated to: it is no new place.
    stepping = true;
    open(places.at(target));
    stepping = false;
    return true;
}

} // namespace VRO
