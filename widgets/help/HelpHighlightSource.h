#pragma once

#include <QRect>

namespace VRO {

// A widget whose help card walks through its parts (a dock panel): it says
// where the part a demo chapter is about stands. The panels live above this
// folder, so the help cards reach them through this alone.
class HelpHighlightSource
{
public:
    virtual ~HelpHighlightSource() = default;
    // Global rectangle the help demo points at during `chapter`; invalid
    // when there is nothing to point at.
    virtual QRect helpHighlightRectGlobal(int chapter) const = 0;
};

} // namespace VRO
