#pragma once

#include "support/test_main.h"

#include <QString>

namespace torvel::test {

// Moves this process into a private network namespace of its own with the loopback interface
// up, so a test can create interfaces and listen on fixed loopback ports without touching the
// machine's network. Call it before the application, or any thread, exists. Answers an empty
// text on success, otherwise why it was impossible (tests then skip with that reason).
QString enterPrivateNetns();

// The reason recorded by enterPrivateNetns() (empty when the namespace is in place).
QString netnsUnavailableReason();

} // namespace torvel::test

// Skips the current test function when the private network namespace is missing.
#define TORVEL_REQUIRE_NETNS()                                                                     \
    do {                                                                                           \
        if (!torvel::test::netnsUnavailableReason().isEmpty())                                     \
            QSKIP(qPrintable(QStringLiteral("needs a private network namespace: ")                 \
                             + torvel::test::netnsUnavailableReason()));                            \
    } while (false)

// The run of a Qt Test inside its own network namespace, entered before the application exists;
// the second form gives the test a QApplication (the application module's screens).
#define TORVEL_NETNS_TEST_MAIN(TestObject)                                                         \
    TORVEL_TEST_RUN(TestObject, QCoreApplication, torvel::test::enterPrivateNetns();, )
#define TORVEL_NETNS_WIDGETS_TEST_MAIN(TestObject)                                                 \
    TORVEL_TEST_RUN(TestObject, QApplication, torvel::test::enterPrivateNetns();, )
