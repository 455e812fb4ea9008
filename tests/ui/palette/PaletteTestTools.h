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

// A tool with one of the real design icons; with `modes` two insertion
// modes (and so an options bar), with `modes` 1 a single one.
class IconTool : public VRO::Tool
{
public:
    IconTool(const QString &name, const QString &icon, int modes = 0)
        : modeCount(modes)
    {
        setText(name);
        setToolTip(name + QStringLiteral(" tool"));
        setIconPath(QStringLiteral(":/icons/tools/design/") + icon + QStringLiteral(".svg"));
    }
    QList<InsertionMode> insertionModes() const override
    {
        QList<InsertionMode> modes;
        for (int i = 0; i < modeCount; ++i)
            modes.append({QStringLiteral("Mode %1").arg(i), iconPath()});
        return modes;
    }

private:
    int modeCount;
};
