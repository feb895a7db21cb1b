#include "platform/keyqueue.h"

#include <csignal>

#include "platform/keydec.h"

static uint16_t key_queue[KEYQ_KEYS]; // ring of decoded keys, oldest at key_head
static int key_head, key_count;

void
keyq_push(uint16_t code)
{
    if (key_count == KEYQ_KEYS) return;
    key_queue[(key_head + key_count) % KEYQ_KEYS] = code;
    key_count++;
}

int
keyq_count()
{
    return key_count;
}

uint16_t
keyq_pop()
{
    uint16_t code = key_queue[key_head];
    key_head = (key_head + 1) % KEYQ_KEYS;
    key_count--;
    return code;
}

void
keyq_take_breaks()
{
    while (key_count > 0 && key_queue[key_head] == KEY_CODE_CTRL_C) {
        keyq_pop();
        std::raise(SIGINT);
    }
}

void
keyq_clear()
{
    key_head = key_count = 0;
}
