#pragma once

// The field services live beside the document model, where title blocks
// reach them; includes of this path keep working.
#include "scene/data/FieldResolver.h"
