#include "input/replay.h"

#include "input/numparse.h"

namespace {
// Where the values read go: the program's sample of max values, or a growing buffer.
struct Store {
    double *values;     // with count: the sample
    int16_t *count;     // or nullptr for buf
    int max;
    ValueBuffer *buf;   // or nullptr
};
} // namespace

static constexpr long POLL_EVERY = 4096; // pieces read between polls
static constexpr int LINE_PIECE = 254;   // most characters of a line taken at a time

// Reads up to LINE_PIECE characters of the current line into buf, through its newline.
// Returns the number read, 0 at the end of the file; *line_ends_out is 1 when the piece
// finished its line.
static int
read_piece(FILE *f, char *buf, int *line_ends_out)
{
    int n = 0;
    *line_ends_out = 0;
    while (n < LINE_PIECE) {
        int c = getc_unlocked(f); // the stream is this thread's alone
        if (c == EOF) {
            *line_ends_out = n > 0;
            break;
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n') {
            *line_ends_out = 1;
            break;
        }
    }
    buf[n] = '\0';
    return n;
}

// An editor that marks its UTF-8 files starts them with the byte-order mark EF BB BF,
// which belongs to no line.
void
replay_skip_byte_order_mark(FILE *f)
{
    unsigned char head[3];
    if (std::fread(head, 1, 3, f) == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        return;
    std::rewind(f);
}

int
replay_is_utf16(FILE *f)
{
    unsigned char head[2];
    const size_t got = std::fread(head, 1, 2, f);
    std::rewind(f);
    if (got == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
        return 1;
    return (got >= 1 && head[0] == '\0') || (got == 2 && head[1] == '\0') ? 1 : 0;
}

// REPLAY_FULL or REPLAY_NO_MEMORY when v cannot be stored, else -1.
static int
store(const Store *s, double v)
{
    if (s->buf != nullptr) return values_push(s->buf, v) == 0 ? -1 : REPLAY_NO_MEMORY;
    if (*s->count >= s->max) return REPLAY_FULL;
    s->values[(*s->count)++] = v;
    return -1;
}

static int
read_into(FILE *f, char *line, const Store *s, const ReplayHooks *hooks)
{
    long line_no = 1;
    replay_skip_byte_order_mark(f);
    for (long piece = 1;; piece++) {
        if (piece % POLL_EVERY == 0 && hooks->poll != nullptr) hooks->poll();
        int line_ends;
        int n = read_piece(f, line, &line_ends);
        if (n == 0) return std::ferror(f) ? REPLAY_ERROR : REPLAY_EOF;
        double v;
        int rc = num_parse(line, static_cast<size_t>(n), &v);
        if (rc == NUM_OK) {
            int end = store(s, v);
            if (end >= 0) return end;
        } else if (rc == NUM_TOO_LARGE) {
            if (hooks->too_large != nullptr) hooks->too_large(line_no, hooks->ctx);
        } else if (line[0] == 'Q' || line[0] == 'q') {
            return REPLAY_Q;
        }
        line_no += line_ends;
    }
}

int
replay_read(FILE *f, char *line, double *values, int16_t *count_out, int max,
            const ReplayHooks *hooks)
{
    Store s = {values, count_out, max, nullptr};
    return read_into(f, line, &s, hooks);
}

int
replay_read_all(FILE *f, char *line, ValueBuffer *buf, const ReplayHooks *hooks)
{
    Store s = {nullptr, nullptr, 0, buf};
    return read_into(f, line, &s, hooks);
}
