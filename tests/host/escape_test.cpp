#include <gtest/gtest.h>

#include <vector>

#include "host/escape.h"

namespace {

// Escape goes down at the polls listed, counting from 1.
struct Script {
    std::vector<int> downAt;
    int polls = 0;
};

BOOL Play(void *data) {
    Script *s = static_cast<Script *>(data);
    ++s->polls;
    for (int at : s->downAt)
        if (at == s->polls)
            return TRUE;
    return FALSE;
}

}  // namespace

TEST(EscapePoll, AFeedIsAskedAtEveryPollAndAnswers) {
    Script s{{3, 4, 9}};
    SetEscapeFeed(Play, &s);
    std::vector<BOOL> seen;
    for (int i = 0; i < 10; ++i)
        seen.push_back(EscapePressed());
    SetEscapeFeed(nullptr, nullptr);
    EXPECT_EQ((std::vector<BOOL>{FALSE, FALSE, TRUE, TRUE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE}), seen);
    EXPECT_EQ(10, s.polls);

    // Without the feed the key is read again and the feed is left alone.
    EscapePressed();
    EXPECT_EQ(10, s.polls);
}
