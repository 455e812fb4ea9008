#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace VRO::mcp {

// The first member name that one object of a JSON text holds twice, names
// compared after their escapes are decoded; none when every object's names
// are unique. Meant for text that already parsed as JSON: Qt's reader keeps
// the last of two equal names, so a check of the value it gives can be
// passed by the other. Never reads past the text, whatever it holds.
std::optional<QString> firstRepeatedKey(const QByteArray &json);

} // namespace VRO::mcp
