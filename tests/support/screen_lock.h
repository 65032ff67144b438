// Test programs run side by side on one display. A test that finds windows by
// their place on the screen (a drop, a help request under the mouse) holds this
// lock from before it shows its windows until they are gone, so that no other
// test's window lies over them meanwhile.
#pragma once

#include <windows.h>

class ScreenLock {
public:
    ScreenLock() : mutex(CreateMutexA(nullptr, FALSE, "QuillTestScreen")) {
        // An owner that died without releasing still hands the lock over.
        if (mutex)
            WaitForSingleObject(mutex, 120000);
    }
    ~ScreenLock() {
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
    ScreenLock(const ScreenLock &) = delete;
    ScreenLock &operator=(const ScreenLock &) = delete;

private:
    HANDLE mutex;
};
