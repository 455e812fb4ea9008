#include "storage/lifecycle/Lifecycle.h"
