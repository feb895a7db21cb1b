// Every e, f and g conversion, with any flags, width and precision, must print as the C
// library does except for the widened exponent, and keep its field width.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fmt.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 12) return 0;
    double v;
    std::memcpy(&v, data, sizeof v);
    const char convs[] = "eEgGf";
    char conv = convs[data[8] % 5];
    int flags = data[9];
    int width = data[10] % 40;
    int prec = static_cast<int>(data[11] % 24) - 1;

    char f[8];
    fmt_snprintf(f, sizeof f, "%%%s%s%s", flags & 1 ? "+" : "", flags & 2 ? " " : "",
                 flags & 4 ? "#" : "");
    char p[8] = "";
    if (prec >= 0) std::snprintf(p, sizeof p, ".%d", prec);
    char bare[32];
    std::snprintf(bare, sizeof bare, "%s%s%c", f, p, conv);

    // Without a width: the library's text with its two-digit exponent widened.
    char lib[520];
    std::snprintf(lib, sizeof lib - 2, bare, v);
    size_t n = std::strlen(lib);
    if (conv != 'f' && n >= 4 && (lib[n - 4] == 'e' || lib[n - 4] == 'E') && lib[n - 2] >= '0' &&
        lib[n - 2] <= '9' && lib[n - 1] >= '0' && lib[n - 1] <= '9' &&
        (lib[n - 3] == '+' || lib[n - 3] == '-')) {
        lib[n + 1] = '\0';
        lib[n] = lib[n - 1];
        lib[n - 1] = lib[n - 2];
        lib[n - 2] = '0';
        n++;
    }
    char got[560];
    fmt_snprintf(got, sizeof got, bare, v);
    if (std::strcmp(got, lib) != 0) std::abort();

    // With a width: that text padded to the width, on the side the flags say.
    bool left = flags & 8, zero = flags & 16;
    char wide[40];
    std::snprintf(wide, sizeof wide, "%s%s%s%d%s%c", f, left ? "-" : "", zero ? "0" : "", width, p,
                  conv);
    fmt_snprintf(got, sizeof got, wide, v);
    size_t want_len = n > static_cast<size_t>(width) ? n : static_cast<size_t>(width);
    if (std::strlen(got) != want_len) std::abort();
    // Blank padding keeps the text whole; zero padding goes between sign and digits.
    const char *digits = lib + std::strspn(lib, "+- ");
    if (std::strstr(got, zero && !left ? digits + std::strspn(digits, "0") : lib) == nullptr)
        std::abort();
    return 0;
}
