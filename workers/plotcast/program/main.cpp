// plotcast: writes one DXF file from the export JSON the main program made.
#include "workers/common/CrashReportingScope.h"
#include "workers/plotcast/ExportRun.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // First of all, so reporting covers everything the worker does.
    const VRO::worker::CrashReportingScope crashReporting("plotcast");
    return VRO::worker::runPlotcast(argc, argv, stderr);
}
