// Formatted printing with three-digit exponents. Each conversion is formatted by the C
// library on its own; only the exponent of e and g conversions is widened, and the field
// width is then applied again so that the padding stays right.
#include "base/fmt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/mem.h"

namespace {
// Output cursor over the caller's buffer; len counts the whole text, stored or not.
struct Out {
    char *buf;
    size_t size;
    size_t len;
};
} // namespace

static void
out_put(Out *o, const char *s, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        // The last byte is kept for the terminator: with size 4, text goes to indexes 0 to 2.
        // Adding to len instead of subtracting from size keeps a size of 0 from wrapping round.
        if (o->len + 1 < o->size) o->buf[o->len] = s[i];
        o->len++;
    }
}

static void
out_fill(Out *o, char c, size_t n)
{
    for (size_t i = 0; i < n; i++)
        out_put(o, &c, 1);
}

// Widens a two-digit exponent at the end of a formatted number in place ("1e-05" to
// "1e-005"). tmp has room for one more byte. Returns 1 when it changed the text.
static int
widen_exponent(char *tmp)
{
    size_t n = std::strlen(tmp);
    if (n < 4) return 0;
    char *e = tmp + n - 4;
    // An exponent that already has three digits fails here: the last four characters of "1e+100"
    // are "+100", with no e in front.
    if ((e[0] != 'e' && e[0] != 'E') || (e[1] != '+' && e[1] != '-')) return 0;
    if (e[2] < '0' || e[2] > '9' || e[3] < '0' || e[3] > '9') return 0;
    // The digits move right to left, so that neither is overwritten before it is copied.
    e[4] = e[3];
    e[3] = e[2];
    e[2] = '0';
    e[5] = '\0';
    return 1;
}

// The integer is printed through "ll" whatever length the caller wrote: the value has
// been read with the caller's type and widened without change.
static void
directive_as_ll(char *out, const char *directive, const char *len)
{
    // Swaps the length letters for "ll" just before the conversion letter: "%.*hd" with len "h"
    // has its first 3 bytes copied, then "ll", then the d, giving "%.*lld".
    size_t n = std::strlen(directive);
    size_t ln = std::strlen(len);
    std::memcpy(out, directive, n - 1 - ln);
    std::strcpy(out + n - 1 - ln, "ll");
    out[n + 1 - ln] = directive[n - 1];
    out[n + 2 - ln] = '\0';
}

static int
print_int(char *tmp, size_t size, const char *directive, int prec, long long v, const char *len)
{
    char s[40];
    directive_as_ll(s, directive, len);
    // The directive holds ".*" exactly when prec is not negative, so the arguments passed must
    // follow the same test.
    return prec >= 0 ? std::snprintf(tmp, size, s, prec, v) : std::snprintf(tmp, size, s, v);
}

static int
print_uint(char *tmp, size_t size, const char *directive, int prec, unsigned long long v,
           const char *len)
{
    char s[40];
    directive_as_ll(s, directive, len);
    return prec >= 0 ? std::snprintf(tmp, size, s, prec, v) : std::snprintf(tmp, size, s, v);
}

// Reads the arguments strictly in directive order: a starred width, a starred precision, then the
// value. A branch that skipped one would shift all the later ones.
int
fmt_vsnprintf(char *buf, size_t size, const char *fmt, va_list ap)
{
    Out o = {buf, size, 0};
    const char *p = fmt;
    while (*p) {
        if (*p != '%') {
            const char *q = std::strchr(p, '%');
            size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
            out_put(&o, p, n);
            p += n;
            continue;
        }
        const char *start = p++;
        if (*p == '%') {
            out_put(&o, "%", 1);
            p++;
            continue;
        }
        // flags, width, precision, length, conversion
        bool left = false, zero = false;
        char flags[8];
        int nflags = 0;
        while (*p && std::strchr("-+ #0", *p)) {
            if (*p == '-') left = true;
            if (*p == '0') zero = true;
            // Flags past the seventh are dropped from the list, but left and zero have been noted
            // already.
            if (nflags < 7) flags[nflags++] = *p;
            p++;
        }
        flags[nflags] = '\0';
        int width = -1;
        if (*p == '*') {
            width = va_arg(ap, int);
            // As in C, a negative starred width means left-justified: -8 pads to 8 on the right.
            if (width < 0) {
                left = true;
                width = -width;
            }
            p++;
        } else if (*p >= '0' && *p <= '9') {
            width = 0;
            while (*p >= '0' && *p <= '9')
                width = width * 10 + (*p++ - '0');
        }
        int prec = -1;
        if (*p == '.') {
            p++;
            // A point with no digits means precision 0. A negative starred precision stays
            // negative and so counts as none given.
            prec = 0;
            if (*p == '*') {
                prec = va_arg(ap, int);
                p++;
            } else {
                while (*p >= '0' && *p <= '9')
                    prec = prec * 10 + (*p++ - '0');
            }
        }
        char len[3] = "";
        if (*p == 'h' || *p == 'l') {
            len[0] = *p++;
            // A second letter is taken only when it repeats the first, so len holds at most "hh"
            // or "ll".
            if (*p == len[0]) len[1] = *p++;
        } else if (*p && std::strchr("Lzjt", *p)) {
            len[0] = *p++;
        }
        char conv = *p;
        if (conv == '\0') { // a lone % at the end: shown as it stands
            out_put(&o, start, std::strlen(start));
            break;
        }
        p++;

        // The conversion without its width and padding flags: the padding is ours.
        char directive[32];
        // For "%-8.3f" this builds "%.*f": the 3 is passed as an argument, while the width 8 and
        // the left flag wait for the padding below.
        size_t sl = 0;
        directive[sl++] = '%';
        for (int i = 0; i < nflags; i++)
            if (flags[i] != '-' && flags[i] != '0') directive[sl++] = flags[i];
        if (prec >= 0) {
            directive[sl++] = '.';
            directive[sl++] = '*';
        }
        for (int i = 0; len[i]; i++)
            directive[sl++] = len[i];
        directive[sl++] = conv;
        directive[sl] = '\0';

        char tmp[512];
        int n = 0;
        bool numeric = true;
        bool floating = false;
        switch (conv) {
        case 'd':
        case 'i': {
            long long v;
            // The type read must be the one the caller passed. Values for h and hh arrive promoted
            // to int, so they take the last branch.
            if (std::strcmp(len, "l") == 0)
                v = va_arg(ap, long);
            else if (std::strcmp(len, "ll") == 0)
                v = va_arg(ap, long long);
            else if (len[0] == 'j')
                v = va_arg(ap, intmax_t);
            else if (len[0] == 'z' || len[0] == 't')
                v = va_arg(ap, ptrdiff_t);
            else
                v = va_arg(ap, int);
            n = print_int(tmp, sizeof tmp, directive, prec, v, len);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            unsigned long long v;
            if (std::strcmp(len, "l") == 0)
                v = va_arg(ap, unsigned long);
            else if (std::strcmp(len, "ll") == 0)
                v = va_arg(ap, unsigned long long);
            else if (len[0] == 'j')
                v = va_arg(ap, uintmax_t);
            else if (len[0] == 'z' || len[0] == 't')
                v = va_arg(ap, size_t);
            else
                v = va_arg(ap, unsigned);
            n = print_uint(tmp, sizeof tmp, directive, prec, v, len);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            floating = true;
            if (len[0] == 'L') {
                long double v = va_arg(ap, long double);
                n = prec >= 0 ? std::snprintf(tmp, sizeof tmp, directive, prec, v)
                              : std::snprintf(tmp, sizeof tmp, directive, v);
            } else {
                double v = va_arg(ap, double);
                n = prec >= 0 ? std::snprintf(tmp, sizeof tmp, directive, prec, v)
                              : std::snprintf(tmp, sizeof tmp, directive, v);
            }
            break;
        case 'c': {
            numeric = false;
            int v = va_arg(ap, int);
            tmp[0] = static_cast<char>(v);
            tmp[1] = '\0';
            // The length is set, not measured, so a zero character still counts as one byte of
            // output.
            n = 1;
            break;
        }
        case 's': {
            const char *v = va_arg(ap, const char *);
            if (v == nullptr) v = "(null)";
            // The whole string is measured before the precision cuts it, so it must be terminated
            // even when a precision is given. Precision and width count bytes.
            size_t m = std::strlen(v);
            if (prec >= 0 && static_cast<size_t>(prec) < m) m = static_cast<size_t>(prec);
            // strings are copied straight, they may be longer than tmp
            size_t w = width > 0 ? static_cast<size_t>(width) : 0;
            if (!left && w > m) out_fill(&o, ' ', w - m);
            out_put(&o, v, m);
            if (left && w > m) out_fill(&o, ' ', w - m);
            // The padding is done already, so this goes straight on to the next directive, past
            // the shared padding code.
            continue;
        }
        case 'p': {
            numeric = false;
            void *v = va_arg(ap, void *);
            n = std::snprintf(tmp, sizeof tmp, "%p", v);
            break;
        }
        // The pointer is still taken from the list, so that later directives get their own
        // arguments.
        case 'n': // never written through: no caller needs it
            (void)va_arg(ap, int *);
            continue;
        default: // unknown conversion: shown as it stands
            out_put(&o, start, static_cast<size_t>(p - start));
            continue;
        }
        // A failed conversion becomes empty text, which is still padded to the width.
        if (n < 0) n = 0;
        // Longer text is cut to 510 characters, which leaves room for the byte widen_exponent may
        // add and for the terminator: 511 characters and a zero fill the 512 bytes.
        if (n >= static_cast<int>(sizeof tmp) - 1) n = static_cast<int>(sizeof tmp) - 2;
        tmp[n] = '\0';
        // A g conversion may choose plain notation; widen_exponent then finds no exponent and adds
        // nothing. The length must grow before the padding is worked out from it.
        if (floating && (conv == 'e' || conv == 'E' || conv == 'g' || conv == 'G'))
            n += widen_exponent(tmp);

        size_t m = static_cast<size_t>(n);
        size_t w = width > 0 ? static_cast<size_t>(width) : 0;
        // "inf" and "nan" hold no digit, and are padded with blanks even under the 0 flag.
        bool finite = !floating || std::strpbrk(tmp, "0123456789") != nullptr;
        // As in C, a minus flag overrides 0, and so does a precision on an integer: "%08.3d" of 5
        // gives five blanks and "005".
        bool zero_ok = zero && !left && numeric && finite && !(prec >= 0 && !floating);
        if (w > m && !left && zero_ok) {
            size_t lead = 0; // sign, blank or 0x prefix stay in front of the zeros
            // "%06d" of -42 puts out "-", three zeros and "42", giving "-00042". "%#010x" of 255
            // keeps "0x" in front of six zeros and "ff".
            if (tmp[0] == '-' || tmp[0] == '+' || tmp[0] == ' ') lead = 1;
            if (tmp[lead] == '0' && (tmp[lead + 1] == 'x' || tmp[lead + 1] == 'X')) lead += 2;
            out_put(&o, tmp, lead);
            out_fill(&o, '0', w - m);
            out_put(&o, tmp + lead, m - lead);
        } else {
            if (!left && w > m) out_fill(&o, ' ', w - m);
            out_put(&o, tmp, m);
            if (left && w > m) out_fill(&o, ' ', w - m);
        }
    }
    // len may have run past the buffer, so the terminator goes no further than the last byte. The
    // full length is returned, which lets a caller see that text was cut.
    if (size > 0) buf[o.len < size ? o.len : size - 1] = '\0';
    return static_cast<int>(o.len);
}

int
fmt_snprintf(char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = fmt_vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n;
}

int
fmt_fprintf(FILE *f, const char *fmt, ...)
{
    char local[1024];
    va_list ap, ap2;
    va_start(ap, fmt);
    // The first pass uses up ap, so a second pass into a larger buffer needs a copy taken
    // beforehand.
    va_copy(ap2, ap);
    int n = fmt_vsnprintf(local, sizeof local, fmt, ap);
    va_end(ap);
    int rc = -1;
    // A text of 1023 bytes still fits with its terminator; one of 1024 was cut and is formatted
    // again in a heap block.
    if (n < static_cast<int>(sizeof local)) {
        rc = std::fwrite(local, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n) ? n : -1;
    } else {
        char *big = static_cast<char *>(mem_malloc(static_cast<size_t>(n) + 1));
        // When the block is refused nothing is written, and rc stays -1.
        if (big != nullptr) {
            fmt_vsnprintf(big, static_cast<size_t>(n) + 1, fmt, ap2);
            // A short write counts as a failure, though part of the text may have reached the
            // stream.
            rc = std::fwrite(big, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n) ? n : -1;
            mem_free(big);
        }
    }
    va_end(ap2);
    return rc;
}
