#pragma once

#include "tools/TransformTool.h"

namespace VRO {

// As far as the canvas reads it: told apart by type only.
class RescaleTool : public TransformTool
{
    Q_OBJECT

public:
    using TransformTool::TransformTool;
};

} // namespace VRO
