// Headers that most suites parse, precompiled once for all of them in the
// test build (VRO_PCH): GoogleTest, Qt and the standard library, nothing of
// ours, so a change to the project rebuilds no more suites than it must.
#include "LibraryPch.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
