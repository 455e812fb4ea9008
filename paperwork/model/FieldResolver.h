#pragma once

// The field services moved beside the document model, which title blocks
// need them in; includes written against this name keep working.
#include "scene/data/FieldResolver.h"
