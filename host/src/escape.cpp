/*
 * Answers whether Escape is pressed, from a feed when one is set and otherwise from the keyboard.
 * Keyboard reads are spaced by kEscapeReadTicks, and calls in between answer FALSE.
 */
#include "host/escape.h"

#include <atomic>

namespace {

std::atomic<EscapeFeed> feedProc{nullptr};
std::atomic<void *> feedData{nullptr};
std::atomic<DWORD> lastRead{0};
std::atomic<bool> everRead{false};

}  // namespace

BOOL EscapePressed() {
    if (EscapeFeed feed = feedProc.load())
        return feed(feedData.load()) ? TRUE : FALSE;
    DWORD now = GetTickCount();
    DWORD last = lastRead.load();
    // The unsigned difference stays right when the tick count wraps to 0.
    if (everRead.load() && now - last < kEscapeReadTicks)
        return FALSE;
    // One thread of those polling at once reads the key.
    if (!lastRead.compare_exchange_strong(last, now) && everRead.load())
        return FALSE;
    everRead.store(true);
    return GetAsyncKeyState(VK_ESCAPE) != 0 ? TRUE : FALSE;
}

void SetEscapeFeed(EscapeFeed feed, void *data) {
    // Data is stored before the feed, so a thread that sees a newly set feed finds its data ready.
    feedData.store(data);
    feedProc.store(feed);
}
