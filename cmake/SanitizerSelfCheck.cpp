// Commits one fault on purpose, chosen by its argument, so that CTest can check
// that the sanitized build really stops on it. Built only with ORVIK_SANITIZE.
#include <climits>
#include <cstdio>
#include <cstring>

namespace {
// Volatile so that the compiler can neither see nor remove the fault.
int* volatile kept = nullptr;
volatile int largest = INT_MAX;
}

int main(int argc, char** argv)
{
    const char* fault = argc > 1 ? argv[1] : "";
    int result = 0;
    if (std::strcmp(fault, "use-after-free") == 0) {
        kept = new int[4]{};
        delete[] kept;
        result = kept[1];
    } else if (std::strcmp(fault, "signed-overflow") == 0) {
        result = largest + 1;
    } else if (std::strcmp(fault, "leak") == 0) {
        kept = new int[4]{};
        kept = nullptr;
        return 0; // reported when the process ends
    } else {
        std::fprintf(stderr, "usage: %s use-after-free|signed-overflow|leak\n", argv[0]);
        return 2;
    }
    std::printf("not stopped (%d)\n", result);
    std::fflush(stdout);
    return 0;
}
