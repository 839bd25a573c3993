#pragma once

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QtTest>

#include <optional>

#if defined(QT_WIDGETS_LIB)
#  include <QApplication>
#elif defined(QT_GUI_LIB)
#  include <QGuiApplication>
#endif

// The one main() of every test. The temporary HOME and XDG folders exist
// before the application object, since QGuiApplication's font and style
// machinery reads them as it starts; the test object then uses the same
// folders through TestMain::environment().
namespace TestMain {

#if defined(QT_WIDGETS_LIB)
using GuiApplication = QApplication;
#elif defined(QT_GUI_LIB)
using GuiApplication = QGuiApplication;
#else
using GuiApplication = QCoreApplication;
#endif

inline const TestEnvironment *&currentEnvironment()
{
    static const TestEnvironment *environment = nullptr;
    return environment;
}

// The temporary folders of this run, for the test object and its fixtures.
inline const TestEnvironment &environment()
{
    Q_ASSERT_X(currentEnvironment(), "TestMain::environment",
               "the test was not started through DD_TEST_MAIN");
    return *currentEnvironment();
}

// Runs first, before the environment and the application exist: a test
// binary that is started again as its own helper process returns the
// helper's exit code, and a test may choose its platform here. Returning
// nothing goes on with the tests.
using BeforeStart = std::optional<int> (*)(int argc, char **argv);

template<class Application, class Test>
int run(int argc, char **argv, BeforeStart beforeStart = nullptr)
{
    if (beforeStart) {
        if (const std::optional<int> exitCode = beforeStart(argc, argv))
            return *exitCode;
    }
    TestEnvironment environment;
    currentEnvironment() = &environment;
    QTest::Internal::callInitMain<Test>();
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Test test;
    const int result = QTest::qExec(&test, argc, argv);
    currentEnvironment() = nullptr;
    return result;
}

} // namespace TestMain

#define DD_TEST_MAIN_WITH_APPLICATION(TestClass, Application, ...)                                 \
  int main(int argc, char **argv)                                                                  \
  {                                                                                                \
    QTEST_SET_MAIN_SOURCE_PATH                                                                     \
    return TestMain::run<Application, TestClass>(argc, argv __VA_OPT__(, ) __VA_ARGS__);           \
  }

// DD_TEST_MAIN(TestClass [, beforeStart]): a QApplication when the test links
// Qt Widgets, a QGuiApplication when it links Qt Gui.
#define DD_TEST_MAIN(TestClass, ...)                                                               \
  DD_TEST_MAIN_WITH_APPLICATION(TestClass, TestMain::GuiApplication, __VA_ARGS__)
// DD_TEST_GUILESS_MAIN(TestClass [, beforeStart]): a QCoreApplication.
#define DD_TEST_GUILESS_MAIN(TestClass, ...)                                                       \
  DD_TEST_MAIN_WITH_APPLICATION(TestClass, QCoreApplication, __VA_ARGS__)
