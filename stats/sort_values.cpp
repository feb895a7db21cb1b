/*
 * Sorts doubles in place, long arrays by mapping each value to an unsigned key, distributing the
 * keys from the lowest digit up and mapping them back.
 */
#include "stats/sort_values.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void
sort_values(double *v, int n, double *tmp)
{
    if (n < 4096) {
        std::sort(v, v + n);
        return;
    }
    static_assert(sizeof(double) == sizeof(uint64_t));
    // The keys go back and forth between tmp and v's own room, ending in tmp.
    uint64_t *a = reinterpret_cast<uint64_t *>(tmp), *b = reinterpret_cast<uint64_t *>(v);
    for (int i = 0; i < n; i++) {
        uint64_t u;
        std::memcpy(&u, &v[i], sizeof u);
        // Flipping a negative's bits gives larger magnitudes smaller keys; the top bit lifts the
        // rest above them.
        a[i] = u >> 63 ? ~u : u | (uint64_t{1} << 63);
    }
    // The sixth pass shifts by 55 and sees the top 9 bits.
    static constexpr int BITS = 11, BUCKETS = 1 << BITS, PASSES = 6;
    int count[BUCKETS];
    for (int pass = 0; pass < PASSES; pass++) {
        const int shift = pass * BITS;
        std::memset(count, 0, sizeof count);
        for (int i = 0; i < n; i++)
            count[(a[i] >> shift) & (BUCKETS - 1)]++;
        // Counts become start positions: 2, 0, 3 turn into 0, 2, 2.
        int at = 0;
        for (int k = 0; k < BUCKETS; k++) {
            int c = count[k];
            count[k] = at;
            at += c;
        }
        // Reading forward keeps equal digits in the order earlier passes gave them.
        for (int i = 0; i < n; i++)
            b[count[(a[i] >> shift) & (BUCKETS - 1)]++] = a[i];
        uint64_t *t = a;
        a = b;
        b = t;
    }
    for (int i = 0; i < n; i++) {
        uint64_t u = a[i] >> 63 ? a[i] & ~(uint64_t{1} << 63) : ~a[i];
        std::memcpy(&v[i], &u, sizeof u);
    }
}
