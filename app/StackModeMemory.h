#pragma once

#include <optional>

namespace VRO {

// Whether a trip to Paperwork and back gives Design its Stack as the user
// left it: the mode the panels were last put in, and the Stack's state when
// Design was left. Only the way back from Paperwork shows it; the first start,
// a new document and the default layout keep it hidden in Design.
class StackModeMemory
{
public:
    // The panels go into `paperwork` mode (Design when false) while the Stack
    // is `stackOpen`; true when Design is to show the Stack.
    bool enter(bool paperwork, bool stackOpen)
    {
        const bool back = last == true && !paperwork;
        if (last == false && paperwork)
            openInDesign = stackOpen;
        last = paperwork;
        return back && openInDesign;
    }

private:
    std::optional<bool> last;
    bool openInDesign = false;
};

} // namespace VRO
