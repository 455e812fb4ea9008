#pragma once

// Finding a workbench's tool by its class, for the window's commands that
// arm one without the user picking it.
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include <utility>

namespace VRO {

// The first tool of class T in the workbench's sets (sets and tools in
// order) with its set; nulls without a workbench or such a tool.
template <typename T>
std::pair<ToolSet *, T *> firstToolOf(const Workbench *workbench)
{
    if (!workbench)
        return {nullptr, nullptr};
    for (ToolSet *set : workbench->toolSets())
        for (Tool *tool : set->tools())
            if (auto *found = qobject_cast<T *>(tool))
                return {set, found};
    return {nullptr, nullptr};
}

} // namespace VRO
