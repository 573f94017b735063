#pragma once

#include <QString>

namespace torvel::test {

// Moves this process into a private network namespace of its own with the loopback interface
// up, so a test can create interfaces and listen on fixed loopback ports without touching the
// machine's network. Call it first thing in main(), before any thread exists. Answers an empty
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

// main() for a Qt Test that runs inside its own network namespace.
#define TORVEL_NETNS_TEST_MAIN(TestObject)                                                         \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        torvel::test::enterPrivateNetns();                                                         \
        QCoreApplication app(argc, argv);                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
