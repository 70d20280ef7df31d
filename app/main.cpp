#include "application.h"
#include "startup.h"

#include <cstring>

int main(int argc, char** argv)
{
    Application app(argc, argv);
    // The package's check: an installed copy makes its database and finds its administrator.
    if (argc == 2 && std::strcmp(argv[1], "--first-start-check") == 0)
        return firstStartCheck();
    return runProgram();
}
