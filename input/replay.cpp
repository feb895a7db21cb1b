#include "input/replay.h"

#include "input/numparse.h"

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
        int c = std::getc(f);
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
replay_read(FILE *f, char *line, double *values, int16_t *count_out, int max,
            const ReplayHooks *hooks)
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
            if (*count_out >= max) return REPLAY_FULL;
            values[(*count_out)++] = v;
        } else if (rc == NUM_TOO_LARGE) {
            if (hooks->too_large != nullptr) hooks->too_large(line_no, hooks->ctx);
        } else if (line[0] == 'Q' || line[0] == 'q') {
            return REPLAY_Q;
        }
        line_no += line_ends;
    }
}
