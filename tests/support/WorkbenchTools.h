#pragma once

// The tool of a type among the window's current workbench, with its tool
// set, as a test activates it; nulls when the workbench has none.
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include <utility>

namespace VRO::test {

template <typename T, typename Window>
std::pair<ToolSet *, T *> findTool(Window &window)
{
    for (ToolSet *set : window.currentWorkbench()->toolSets())
        for (Tool *tool : set->tools())
            if (auto *found = qobject_cast<T *>(tool))
                return {set, found};
    return {nullptr, nullptr};
}

} // namespace VRO::test
