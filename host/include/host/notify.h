// Broadcast notifications: procedures registered for a code are called, in
// the order they were registered, when the host broadcasts that code.
#pragma once

#include "host/api.h"

struct NotifyInfo {
    int intcode;
    void *callParam;
};

typedef void (*NOTIFYPROC)(void *param, NotifyInfo *info);

#define NOTIFY_SYSTEM_PRE_RESET 0x05
#define NOTIFY_SYSTEM_POST_RESET 0x02
#define NOTIFY_SYSTEM_SHUTDOWN 0x03  // the host program ends
#define NOTIFY_FILE_PRE_OPEN 0x09
#define NOTIFY_FILE_POST_OPEN 0x0A
#define NOTIFY_FILE_PRE_SAVE 0x0B
#define NOTIFY_FILE_POST_SAVE 0x0C
#define NOTIFY_PRE_RENDER 0x14
#define NOTIFY_POST_RENDER 0x15

// 1 when registered; 0 when the same procedure, parameter and code already
// are, or when there is no memory for the registration.
HOST_API int RegisterNotification(NOTIFYPROC proc, void *param, int code);
// 1 when that registration was found and removed, else 0.
HOST_API int UnRegisterNotification(NOTIFYPROC proc, void *param, int code);
// Removes the procedure with that parameter for every code; 1 when any was found.
HOST_API int UnRegisterNotification(NOTIFYPROC proc, void *param);
// A procedure that unregisters (itself or another) during a broadcast takes
// effect at once; one registered during a broadcast hears the next one.
HOST_API void BroadcastNotification(int code, void *callParam = nullptr);
