// plotsift: reads one DWG or DXF drawing and prints it as one JSON document.
#include "workers/plotsift/ImportDocument.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // The crash-reporting guard (component "plotsift") goes here, first of
    // all, living for the whole of main.
    return VRO::worker::runPlotsift(argc, argv, stdout, stderr);
}
