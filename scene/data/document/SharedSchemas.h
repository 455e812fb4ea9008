#pragma once

#include "scene/data/document/AttributeDefinition.h"

#include <QString>

#include <memory>
#include <vector>

namespace VRO {

// Instance schemas read from their stored text, one parse shared by every
// object that stores the same text: a rig's fixtures of one type each held a
// parse of their own. Thread-safe: rows are read on worker threads.
namespace SharedSchemas {

// The definitions `json` holds (none where it holds no list of them); with
// `text`, the copy of `json` kept with them, for holders of the text to share.
std::shared_ptr<const std::vector<AttributeDefinition>> fromJson(const QString &json, QString *text = nullptr);

// Texts whose parse an object still holds.
int liveCount();

} // namespace SharedSchemas

} // namespace VRO
