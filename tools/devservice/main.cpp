// torvel-devservice: the local reference service the client and its tests run against.
#include "options.h"
#include "service.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <thread>

using namespace torvel::devservice;

int main(int argc, char **argv)
{
    std::string error;
    const auto options = parseOptions(argc, argv, error);
    if (!options) {
        if (!error.empty())
            std::cerr << "torvel-devservice: " << error << "\n";
        std::cerr << usageText();
        return error.empty() ? 0 : 2;
    }

    // SIGINT/SIGTERM are taken by sigwait below; block them before any thread starts so no
    // worker thread is interrupted.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        Service service(*options);
        const int port = service.bind();
        std::thread server([&] { service.run(); });
        // A stop request must not overtake the start of the accept loop, or it would be lost
        // (the stop signal stays pending until sigwait below takes it).
        if (!service.waitUntilRunning()) {
            std::cerr << "torvel-devservice: the HTTP server did not start\n";
            service.stop();
            server.join();
            return 1;
        }

        const std::string host = options->listenHost.find(':') != std::string::npos ? "[" + options->listenHost + "]"
                                                                                    : options->listenHost;
        std::cerr << "torvel-devservice: serving " << service.baseUrl() << " (database " << options->dbPath
                  << (options->seed.empty() ? "" : ", seed " + options->seed) << (options->faults ? ", faults enabled" : "")
                  << ")" << std::endl;
        // Machine-readable line for scripts and tests that ask for port 0.
        std::printf("LISTENING %s:%d\n", host.c_str(), port);
        std::fflush(stdout);

        int sig = 0;
        sigwait(&stopSignals, &sig);
        std::cerr << "torvel-devservice: stopping (" << (sig == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
        service.stop();
        server.join();
    } catch (const std::exception &e) {
        std::cerr << "torvel-devservice: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
