#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One QCoreApplication for the whole test program: the tests of timers,
// coroutines and Qt's message handler need it.
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_core_utils";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
