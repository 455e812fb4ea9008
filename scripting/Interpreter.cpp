#include "scripting/Interpreter.h"

namespace VRO::Scripting {

bool isInitialized()
{
    return false;
}

void shutdown()
{
    // Without a started interpreter there are no namespaces to free and
    // nothing to finalise.
}

} // namespace VRO::Scripting
