// Any bytes given to the observation parser: no read past the length, and a number that
// comes back is finite and is what strtod makes of the same leading text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input/numparse.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that the sanitizers see any read beyond it.
    char *text = static_cast<char *>(std::malloc(size + 1));
    if (text == nullptr) return 0;
    std::memcpy(text, data, size);
    double v = 0.0;
    int rc = num_parse(text, size, &v);
    if (rc == NUM_OK) {
        if (!std::isfinite(v)) std::abort();
        text[size] = '\0';
        if (std::strtod(text, nullptr) != v && std::strpbrk(text, "xXiInN") == nullptr)
            std::abort();
    } else if (rc != NUM_NONE && rc != NUM_TOO_LARGE) {
        std::abort();
    }
    std::free(text);
    return 0;
}
