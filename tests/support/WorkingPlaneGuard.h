#pragma once

// The 3D working plane is a setting of the whole program: a test that
// changes it puts it back as it found it.
#include "view3d/Environment3D.h"

namespace VRO::test {

struct WorkingPlaneGuard
{
    Environment3D *env = Environment3D::instance();
    bool enabled = env->workingPlaneEnabled();
    double height = env->workingPlaneHeight();
    Environment3D::WorkPlane axis = env->workingPlaneAxis();
    ~WorkingPlaneGuard()
    {
        env->setWorkingPlaneEnabled(enabled);
        env->setWorkingPlaneHeight(height);
        env->setWorkingPlaneAxis(axis);
    }
};

} // namespace VRO::test
