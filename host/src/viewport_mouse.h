// The viewports' mouse: window messages of a viewport window become the mouse
// messages of the current command mode's callback (host/cmdmode.h).
#pragma once

#include <windows.h>

// Handles a mouse or key message of viewport window hwnd; true when it was one.
bool ViewportMouseMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Ends a running mouse cycle without a message (the mode changed).
void EndViewportMouseCycle();
