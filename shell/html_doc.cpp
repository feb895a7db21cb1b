// The page's text and the JSON object's figures (see html_doc.h).
#include "shell/html_doc.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/fmt.h"
#include "report/chart_text.h"

void
html_doc_put(std::string *o, const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int len = fmt_vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (len < 0) return;
    if (static_cast<size_t>(len) < sizeof buf) {
        o->append(buf, static_cast<size_t>(len));
        return;
    }
    std::vector<char> big(static_cast<size_t>(len) + 1);
    va_start(ap, fmt);
    fmt_vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    o->append(big.data(), static_cast<size_t>(len));
}

// Length of the UTF-8 sequence at s (at most n bytes), or 0 when it is not a valid one.
static size_t
utf8_length(const unsigned char *s, size_t n)
{
    unsigned c = s[0];
    size_t len = c < 0x80             ? 1
                 : (c & 0xE0) == 0xC0 ? 2
                 : (c & 0xF0) == 0xE0 ? 3
                 : (c & 0xF8) == 0xF0 ? 4
                                      : 0;
    if (len == 0 || len > n) return 0;
    for (size_t i = 1; i < len; i++)
        if ((s[i] & 0xC0) != 0x80) return 0;
    unsigned long cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t i = 1; i < len; i++)
        cp = (cp << 6) | (s[i] & 0x3F);
    static constexpr unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Text as HTML: the markup characters escaped, controls and invalid UTF-8 (a file name
// may hold any bytes) as U+FFFD.
void
html_doc_text(std::string *o, const std::string &text)
{
    const char *s = text.data();
    size_t n = text.size();
    const unsigned char *u = reinterpret_cast<const unsigned char *>(s);
    for (size_t i = 0; i < n;) {
        unsigned char c = u[i];
        if (c == '&') {
            *o += "&amp;";
        } else if (c == '<') {
            *o += "&lt;";
        } else if (c == '>') {
            *o += "&gt;";
        } else if (c == '"') {
            *o += "&quot;";
        } else if (c == '\'') {
            *o += "&#39;";
        } else if (c < 0x20 || c == 0x7F) {
            *o += "\xEF\xBF\xBD";
        } else {
            size_t len = utf8_length(u + i, n - i);
            if (len == 0) {
                *o += "\xEF\xBF\xBD";
                i++;
                continue;
            }
            o->append(s + i, len);
            i += len;
            continue;
        }
        i++;
    }
}

// ==== The JSON object ====

// The member at a dotted path ("overall.ppm.below"), or nullptr when a part is missing.
const ShellJson *
html_doc_at(const ShellJson *obj, const char *path)
{
    const ShellJson *j = obj;
    while (j != nullptr && *path != '\0') {
        const char *dot = std::strchr(path, '.');
        size_t len = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
        if (j->is_array()) { // "chart.price.power.0.probability"
            char *end;
            unsigned long k = std::strtoul(path, &end, 10);
            if (end != path + len || len == 0 || k >= j->size()) return nullptr;
            j = &(*j)[k];
        } else {
            if (!j->is_object()) return nullptr;
            auto it = j->find(std::string(path, len));
            if (it == j->end()) return nullptr;
            j = &*it;
        }
        path += len + (dot != nullptr ? 1 : 0);
    }
    return j;
}

bool
html_doc_number(const ShellJson *obj, const char *path, double *v_out)
{
    const ShellJson *j = html_doc_at(obj, path);
    if (j == nullptr || !j->is_number()) return false;
    *v_out = j->get<double>();
    return true;
}

std::string
html_doc_string(const ShellJson *obj, const char *path)
{
    const ShellJson *j = html_doc_at(obj, path);
    return j != nullptr && j->is_string() ? j->get<std::string>() : std::string();
}

// A number as the reports show figures: whole numbers as such, others %.7g.
void
html_doc_number_text(std::string *o, const ShellJson *j)
{
    // Counts with a comma between thousands, as the text report writes them.
    if (j->is_number_integer() || j->is_number_unsigned()) {
        char count[32];
        chart_text_thousands(j->get<long long>(), count, sizeof count);
        *o += count;
    }
    else
        html_doc_put(o, "%.7g", j->get<double>());
}

void
html_doc_rounded(char *buf, size_t size, double v, int digits)
{
    if (!std::isfinite(v) || v == 0.0) {
        fmt_snprintf(buf, size, "%g", v);
        return;
    }
    char e_form[48];
    fmt_snprintf(e_form, sizeof e_form, "%.*e", digits - 1, v);
    const char *e = std::strchr(e_form, 'e');
    int exponent = e != nullptr ? std::atoi(e + 1) : 0;
    if (exponent < -4 || exponent >= 6) {
        fmt_snprintf(buf, size, "%s", e_form);
        return;
    }
    double r = std::strtod(e_form, nullptr); // v rounded to its digits
    int decimals = digits - 1 - exponent;
    char plain[48];
    fmt_snprintf(plain, sizeof plain, "%.*f", decimals > 0 ? decimals : 0, r);
    // Commas between the thousands of the whole part.
    const char *digits_at = plain[0] == '-' ? plain + 1 : plain;
    size_t whole = std::strcspn(digits_at, ".");
    size_t at = 0;
    if (digits_at != plain && at + 1 < size) buf[at++] = '-';
    for (size_t i = 0; i < whole && at + 1 < size; i++) {
        if (i > 0 && (whole - i) % 3 == 0 && at + 1 < size) buf[at++] = ',';
        if (at + 1 < size) buf[at++] = digits_at[i];
    }
    for (const char *t = digits_at + whole; *t != '\0' && at + 1 < size; t++)
        buf[at++] = *t;
    if (size > 0) buf[at] = '\0';
}

// The figure in a <tag> that names it: its dotted key and the JSON's own text of it.
// Missing (null) shows as a dash; a path the object lacks altogether shows nothing.
static void
put_figure(std::string *o, const ShellJson *file, const char *path, const char *tag, int digits)
{
    const ShellJson *j = html_doc_at(file, path);
    if (j == nullptr) return;
    html_doc_put(o, "<%s class=\"v\" data-key=\"%s\"", tag, path);
    bool rounded = digits > 0 && j->is_number_float();
    if (rounded) html_doc_put(o, " data-p=\"%d\"", digits);
    *o += " data-v=\"";
    html_doc_text(o, j->dump(-1, ' ', false, ShellJson::error_handler_t::replace));
    *o += "\">";
    if (rounded) {
        char buf[64];
        html_doc_rounded(buf, sizeof buf, j->get<double>(), digits);
        *o += buf;
    } else if (j->is_number()) {
        html_doc_number_text(o, j);
    } else {
        *o += "&#8211;";
    }
    html_doc_put(o, "</%s>", tag);
}

void
html_doc_figure(std::string *o, const ShellJson *file, const char *path, const char *tag)
{
    put_figure(o, file, path, tag, 0);
}

void
html_doc_figure_digits(std::string *o, const ShellJson *file, const char *path, const char *tag,
                       int digits)
{
    put_figure(o, file, path, tag, digits);
}
