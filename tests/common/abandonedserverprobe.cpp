// Starts a fixture's indiserver, prints its process id, and dies without cleaning up once a line
// arrives on stdin: a test that crashes with its server running.
#include "indiserverfixture.h"

#include <cstdio>
#include <cstdlib>

int main()
{
    IndiServerFixture server;
    const QString failure = server.start();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(server.pid()));
    std::fflush(stdout);
    char line[8];
    if (std::fgets(line, sizeof line, stdin) == nullptr)
        return 1;
    std::abort();
}
