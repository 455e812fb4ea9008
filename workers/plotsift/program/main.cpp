// plotsift: reads one DWG or DXF drawing and prints it as one JSON document.
#include "workers/common/CrashReportingScope.h"
#include "workers/plotsift/ImportDocument.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // First of all, so reporting covers everything the worker does.
    const VRO::worker::CrashReportingScope crashReporting("plotsift");
    return VRO::worker::runPlotsift(argc, argv, stdout, stderr);
}
