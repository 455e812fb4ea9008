#include "automation/McpService.h"


namespace VRO {

McpService::McpService(QObject *window)
    : QObject(window)
{
}

McpService::~McpService() = default;

void McpService::setEnabled(bool on)
{
    wanted = on;
    error = on ? tr("The automation server is not part of this build.") : QString();
}

} // namespace VRO
