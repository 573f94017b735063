#pragma once

// The test classes of one folder share one executable. Each test file registers its class under the
// file's name (tst_home_model.cpp: "tst_home_model"); the executable's main runs the one named first
// on its command line and hands it the rest:
//
//     tests_home tst_home_model [Qt Test arguments...]
//
// The application name is the test's name, as it was when each test was a program of its own.

#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

namespace torvel::test {

using TestRun = int (*)(int argc, char *argv[]);

// Records a test's run under the base name of its source file; the records live in the executable
// itself (one object per test file), so none is dropped at link time.
class TestRegistration {
public:
    TestRegistration(const char *sourceFile, TestRun run);
};

// main of a test folder's executable: runs the test named by argv[1] with argv[1] taken out, or
// lists the registered names and fails when none or an unknown one is named.
int runNamedTest(int argc, char *argv[]);

} // namespace torvel::test

#define TORVEL_TEST_PROGRAM(run) static const ::torvel::test::TestRegistration torvelTestRegistration(__FILE__, run);

// Runs TestObject with an application of class App: the statements `before` come before the
// application exists (and any thread), the statements `after` right after it.
#define TORVEL_TEST_RUN(TestObject, App, before, after)                                            \
    static int torvelRunTest(int argc, char *argv[])                                               \
    {                                                                                              \
        before App app(argc, argv);                                                                \
        after TestObject tc;                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    TORVEL_TEST_PROGRAM(torvelRunTest)

// The folder executable's counterparts of QTEST_MAIN and QTEST_GUILESS_MAIN (which the tests link
// with Qt Widgets, so QTEST_MAIN's application is a QApplication).
#define TORVEL_TEST_MAIN(TestObject)                                                               \
    TORVEL_TEST_RUN(TestObject, QApplication, , app.setAttribute(Qt::AA_Use96Dpi, true);)
#define TORVEL_TEST_GUILESS_MAIN(TestObject)                                                       \
    TORVEL_TEST_RUN(TestObject, QCoreApplication, , app.setAttribute(Qt::AA_Use96Dpi, true);)
