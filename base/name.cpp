#include "base/name.h"

#include <cstring>

size_t
base_name_len(const char *name)
{
    size_t n = std::strcspn(name, ". ");
    if (n <= 8) return n;
    // name[8] is the first byte dropped. When it continues a UTF-8 character (10xxxxxx),
    // the cut moves back to that character's lead byte (11xxxxxx), at most 3 bytes back;
    // bytes that are no UTF-8 are cut where they stand.
    const unsigned char *u = reinterpret_cast<const unsigned char *>(name);
    size_t k = 8;
    while (k > 0 && 8 - k < 3 && (u[k] & 0xC0) == 0x80)
        k--;
    return k < 8 && (u[k] & 0xC0) == 0xC0 ? k : 8;
}
