#pragma once

#include "tools/Tool.h"

// A tool whose name and layout key are the same short text.
class KeyedTool : public VRO::Tool
{
public:
    explicit KeyedTool(const QString &key)
    {
        setText(key);
        setIconPath(key);
    }
};
