#pragma once

// Points HOME at a private folder for the whole test program, so neither the
// suites nor the child processes they start can reach the user's own files.
// Include it in one source file of a test program.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

class PrivateHome : public testing::Environment
{
public:
    // Made when the tests start, not when the program loads: a test forked
    // from a loaded program (the test launcher's servers) gets its own.
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_home->isValid());
        qputenv("HOME", m_home->path().toLocal8Bit());
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

[[maybe_unused]] inline testing::Environment *const g_privateHome = testing::AddGlobalTestEnvironment(new PrivateHome);
