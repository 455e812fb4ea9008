#pragma once

// The program registers the stored classes before its window exists; the
// window suites do the same once per test program.

#include "scene/data/document/DocumentTypeRegistration.h"

#include <gtest/gtest.h>

struct RegisteredTypes : testing::Environment
{
    void SetUp() override { VRO::registerDocumentTypes(); }
};

[[maybe_unused]] inline testing::Environment *const g_registeredTypes =
    testing::AddGlobalTestEnvironment(new RegisteredTypes);
