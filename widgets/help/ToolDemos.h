#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace VRO {

// A help-card demonstration: what a card plays for a key, chapter by chapter.
struct ToolDemo
{
    QString key;
    QStringList chapters;
};

// Registering a key again replaces its demonstration.
void registerToolDemo(const ToolDemo &demo);
std::optional<ToolDemo> findToolDemo(const QString &key);

// The transform demonstrations, among them "help:transform-space"; calling
// it again changes nothing.
void registerTransformDemos();

} // namespace VRO
