#include "test_main.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace torvel::test {

namespace {

struct RegisteredTest {
    std::string name;
    TestRun run;
};

// Filled by the test files' static registrations, before main.
std::vector<RegisteredTest> &registeredTests()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

std::string testName(std::string_view sourceFile)
{
    const auto slash = sourceFile.find_last_of("/\\");
    if (slash != std::string_view::npos)
        sourceFile.remove_prefix(slash + 1);
    return std::string(sourceFile.substr(0, sourceFile.find('.')));
}

int listTests(const char *program, const char *problem)
{
    std::fprintf(stderr, "%s\nusage: %s TEST [Qt Test arguments...]\ntests:\n", problem, program);
    for (const RegisteredTest &test : registeredTests())
        std::fprintf(stderr, "  %s\n", test.name.c_str());
    return 2;
}

} // namespace

TestRegistration::TestRegistration(const char *sourceFile, TestRun run)
{
    registeredTests().push_back({testName(sourceFile), run});
}

int runNamedTest(int argc, char *argv[])
{
    if (argc < 2)
        return listTests(argv[0], "no test named");
    const std::string_view name = argv[1];
    const RegisteredTest *found = nullptr;
    for (const RegisteredTest &test : registeredTests()) {
        if (test.name != name)
            continue;
        if (found)
            return listTests(argv[0], "two tests registered under this name");
        found = &test;
    }
    if (!found)
        return listTests(argv[0], "no such test");

    QCoreApplication::setApplicationName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    return found->run(argc - 1, args.data());
}

} // namespace torvel::test

int main(int argc, char *argv[])
{
    return torvel::test::runNamedTest(argc, argv);
}
