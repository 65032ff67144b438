// The Escape poll of long work (simulations, renders of a preview). Work
// polls EscapePressed once per item; the host reads the real key state at
// most once per kEscapeReadTicks milliseconds and answers FALSE between
// reads, so a poll costs next to nothing. A key pressed between two reads is
// still seen at the next read (the key's "pressed since" bit is kept).
//
// A feed replaces the key: then every poll asks the feed, unthrottled, so a
// test decides at which poll Escape is down. The key state is shared by
// every program on the display; tests never rely on the real one.
#pragma once

#include <windows.h>

#include "host/api.h"

typedef BOOL (*EscapeFeed)(void *data);

const DWORD kEscapeReadTicks = 20;

HOST_API BOOL EscapePressed();
// Sets the feed (null: the real key again).
HOST_API void SetEscapeFeed(EscapeFeed feed, void *data);
