#include "scripting/ScriptHost.h"

#include <utility>

namespace VRO::Scripting {

namespace {
// GUI thread only, like every run.
std::function<void()> g_onRunBegin;
std::function<void()> g_onRunEnd;
} // namespace

void setRunHooks(std::function<void()> onRunBegin, std::function<void()> onRunEnd)
{
    g_onRunBegin = std::move(onRunBegin);
    g_onRunEnd = std::move(onRunEnd);
}

namespace detail {

void runBegin()
{
    if (g_onRunBegin)
        g_onRunBegin();
}

void runEnd()
{
    if (g_onRunEnd)
        g_onRunEnd();
}

} // namespace detail

} // namespace VRO::Scripting
