/*
 * Keeps one process-wide list of callback registrations and calls those whose code matches a
 * broadcast. Registering, removing and broadcasting share the list behind Registrations(). An
 * entry is identified by callback, parameter and code together, so the same callback can be listed
 * for several codes.
 */
#include "host/notify.h"

#include <cstddef>
#include <vector>

#include "room.h"

namespace {

struct Registration {
    NOTIFYPROC proc;
    void *param;
    int code;
    bool operator==(const Registration &o) const { return proc == o.proc && param == o.param && code == o.code; }
};

WalkedList<Registration> &Registrations() {
    static WalkedList<Registration> list;
    return list;
}

bool Registered(const Registration &r) {
    for (const Registration &e : Registrations().items)
        if (e == r)
            return true;
    return false;
}

}  // namespace

int RegisterNotification(NOTIFYPROC proc, void *param, int code) {
    Registration r{proc, param, code};
    // A null callback, an exact duplicate or a lack of room returns 0 and adds nothing.
    if (!proc || Registered(r) || !RoomForOne(Registrations().items))
        return 0;
    Registrations().items.push_back(r);
    return 1;
}

int UnRegisterNotification(NOTIFYPROC proc, void *param, int code) {
    WalkedList<Registration> &list = Registrations();
    Registration r{proc, param, code};
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (list.items[i] == r) {
            list.Erase(i);
            return 1;
        }
    }
    return 0;
}

int UnRegisterNotification(NOTIFYPROC proc, void *param) {
    WalkedList<Registration> &list = Registrations();
    int found = 0;
    // i stays put after an erase, so the entry that moves into the freed slot is tested too.
    for (std::size_t i = 0; i < list.items.size();) {
        if (list.items[i].proc == proc && list.items[i].param == param) {
            list.Erase(i);
            found = 1;
        } else {
            ++i;
        }
    }
    return found;
}

void BroadcastNotification(int code, void *callParam) {
    CallEachListed(Registrations(), [&](const Registration &r) {
        if (r.code != code)
            return;
        // Built afresh for each callback, so changes one makes to it do not reach the next.
        NotifyInfo info{code, callParam};
        r.proc(r.param, &info);
    });
}
