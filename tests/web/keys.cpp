// Decodes each line of standard input, written as the hex bytes of one key ("1b5b41"),
// with the terminal build's decoder, and prints the PC key code it gives ("4800").
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keydec.h"

int
main()
{
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        unsigned char bytes[64];
        int len = 0;
        for (char *p = line; p[0] && p[1] && p[0] != '\n' && len < 64; p += 2) {
            char hex[3] = {p[0], p[1], 0};
            bytes[len++] = static_cast<unsigned char>(std::strtol(hex, nullptr, 16));
        }
        uint16_t code = 0;
        int used = keydec_next(bytes, len, 1, 1, &code);
        std::printf("%04x%s\n", code, used == len ? "" : " (bytes left over)");
    }
    return 0;
}
