/*
 * Holds decoded keys in a fixed ring described by a head index and a count, shared by all the
 * functions. Pushing writes behind the newest key and refuses when full; popping and peeking read
 * at the head without checking for an empty ring.
 */
#include "platform/keyqueue.h"

#include <csignal>

#include "base/keys.h"
#include "platform/keydec.h"

namespace {
struct QueuedKey {
    uint16_t code;
    int16_t row, col; // the cell of a click, else -1
};
} // namespace
static QueuedKey key_queue[KEYQ_KEYS]; // ring of decoded keys, oldest at key_head
static int key_head, key_count;

static int
push(uint16_t code, int row, int col)
{
    if (key_count == KEYQ_KEYS) return -1;
    // With the head at 62 and 5 keys held, the new one wraps to slot 3.
    key_queue[(key_head + key_count) % KEYQ_KEYS] =
        QueuedKey{code, static_cast<int16_t>(row), static_cast<int16_t>(col)};
    key_count++;
    return 0;
}

int
keyq_push(uint16_t code)
{
    return push(code, -1, -1);
}

int
keyq_push_pointer(int row, int col)
{
    return push(KEY_CODE_POINTER, row, col);
}

int
keyq_count()
{
    return key_count;
}

uint16_t
keyq_pop()
{
    uint16_t code = key_queue[key_head].code;
    key_head = (key_head + 1) % KEYQ_KEYS;
    key_count--;
    return code;
}

uint16_t
keyq_peek(int *row_out, int *col_out)
{
    *row_out = key_queue[key_head].row;
    *col_out = key_queue[key_head].col;
    return key_queue[key_head].code;
}

void
keyq_take_breaks()
{
    while (key_count > 0 && key_queue[key_head].code == KEY_CODE_CTRL_C) {
        // Taken off before the raise, so the handler finds it already gone.
        keyq_pop();
        std::raise(SIGINT);
    }
}

void
keyq_clear()
{
    key_head = key_count = 0;
}
