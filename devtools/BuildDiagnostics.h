#pragma once

// Document content built the way the interactive imports build it, printed
// so that conversions can be compared between builds: "--svg-build-vro",
// "--gdtf-build-vro" and "--gdtf-place-test". Everything goes to standard
// output; 0 success, 1 failure, 64 usage.

#include <QString>

#include <optional>

namespace VRO {

struct GdtfBuildOptions
{
    bool meshDeleteTest = false;
    // Set only when the option was followed by a value; negative angles count.
    std::optional<double> panDegrees;
    std::optional<double> tiltDegrees;
};

int runSvgBuildVro(const QString &input, const QString &output);
int runGdtfBuildVro(const QString &input, const QString &output, const GdtfBuildOptions &options);
int runGdtfPlaceTest(const QString &rowId, const QString &libraryPath);

} // namespace VRO
