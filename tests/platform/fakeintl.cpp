// Stands in for a charset module that someone else put where the engine might look: it leaves
// a mark when loaded.
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void markLoaded()
{
    if (const char* mark = std::getenv("QB_FAKE_INTL_MARK")) {
        if (std::FILE* f = std::fopen(mark, "w"))
            std::fclose(f);
    }
}
