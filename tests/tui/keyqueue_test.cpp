#include "platform/keyqueue.h"

#include <gtest/gtest.h>

#include "base/keys.h"

// A full queue refuses a key and says so, so that the platform stops decoding and the
// rest waits in its input; nothing already queued is lost or put out of order, and a
// click keeps its cell all the way round the ring.
TEST(KeyQueue, AFullQueueRefusesAndKeepsOrderAndCells)
{
    keyq_clear();
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        for (int k = 0; k < KEYQ_KEYS; k++) {
            int rc = k % 5 == 2 ? keyq_push_pointer(k % 25, k)
                                : keyq_push(static_cast<uint16_t>(0x1000 + k));
            ASSERT_EQ(rc, 0) << "key " << k;
        }
        EXPECT_EQ(keyq_count(), KEYQ_KEYS);
        EXPECT_EQ(keyq_push(0x7777), -1);
        EXPECT_EQ(keyq_push_pointer(1, 1), -1);
        EXPECT_EQ(keyq_count(), KEYQ_KEYS);
        // Half taken, half again: the ring wraps with the next round's keys behind.
        for (int k = 0; k < KEYQ_KEYS; k++) {
            int row, col;
            uint16_t peeked = keyq_peek(&row, &col);
            uint16_t code = keyq_pop();
            EXPECT_EQ(peeked, code);
            if (k % 5 == 2) {
                EXPECT_EQ(code, KEY_CODE_POINTER);
                EXPECT_EQ(row, k % 25);
                EXPECT_EQ(col, k);
            } else {
                EXPECT_EQ(code, 0x1000 + k);
                EXPECT_EQ(row, -1);
                EXPECT_EQ(col, -1);
            }
            if (k == KEYQ_KEYS / 2) {
                ASSERT_EQ(keyq_push(0x4242), 0);
            }
        }
        EXPECT_EQ(keyq_count(), 1);
        EXPECT_EQ(keyq_pop(), 0x4242);
    }
}
