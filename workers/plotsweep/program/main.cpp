// plotsweep: reads every DWG drawing of a folder and writes a Markdown report
// of what each one holds.
#include "workers/plotsweep/SweepRun.h"

#include <cstdio>

int main(int argc, char **argv)
{
    return VRO::worker::runPlotsweep(argc, argv, stdout, stderr, VRO_PLOTSWEEP_ROOT);
}
