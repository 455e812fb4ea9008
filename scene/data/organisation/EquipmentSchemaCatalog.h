#pragma once

#include "scene/data/document/SchemaCatalog.h"

#include <QStringList>

namespace VRO {

// The built-in attribute schemas of the thirty equipment object types, in
// their fixed order; every call builds an independent copy.
SchemaCatalog buildEquipmentSeedCatalog();

// The process-wide copy, built on first use from any thread and never
// changed afterwards.
const SchemaCatalog &equipmentSeedCatalog();

// The seed types' names in catalogue order.
QStringList equipmentSeedTypeNames();

} // namespace VRO
