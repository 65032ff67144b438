// Static parameters: parameters that every block of one owner class shares.
//
// A static parameter is keyed by (owner Class_ID, pid, index, group, type); all
// parameters with one key hold one value object, which the table keeps with
// the list of their nodes. The table is one process-wide list, unlocked: it
// is changed on the user-interface thread only.
//
// A node's membership follows the node: the table finds a node's group by
// the node itself, and when the node's key changes (its block learns its
// owner's class, or an earlier parameter of its pid goes) Follow moves it to
// the group of its new key. So no group ever names a node that is gone.
//
// A static parameter read from a file is held back from its group until the
// load is accepted: it keeps the file's value as its own, and its group and
// every other block of the class stay as they were. A file refused part way
// (a bad chunk, a bad record after the block, a version the plug-in refuses)
// so changes nothing of what the class shares. The block's load releases its
// held parameters when the load's callbacks run, which a loader does only for
// a load that succeeded; a caller that may still refuse what loaded holds
// them longer with a LoadedStaticsHold.
#pragma once

#include <cstdint>

#include "host/classid.h"
#include "host/ref.h"
#include "vantor/core/List.h"
#include "vantor/core/api.h"

struct ParameterNode;
class ParameterBlock;

// The type is part of the key: parameters of one pid but of different types
// (blocks of two layouts, or a damaged file) never share one value object.
struct StaticKey {
    Class_ID ownerClass;
    int32_t pid;
    int32_t index;
    int32_t group;
    int32_t type;
    bool operator==(const StaticKey &o) const {
        return ownerClass == o.ownerClass && pid == o.pid && index == o.index && group == o.group && type == o.type;
    }
};

struct StaticParameterGroup;

struct StaticGroupMember {
    ListNode link;
    ParameterNode *node;
    StaticParameterGroup *group;  // the group whose list holds it
};

struct StaticParameterGroup {
    ListNode link;
    StaticKey key;
    ReferenceTarget *shared;  // the value object every member holds (looked through its wrapper)
    int sharedByReference;    // shared is held through references (the groups never delete it)
    ListHeader members;
    uint64_t made;  // when it was made: the table's list holds the groups in this order
};

class VANTOR_API StaticGroupTable {
public:
    // The key a node has now.
    static StaticKey KeyOf(ParameterNode *node);

    // Makes node a member of the group of key (a new group takes the node's
    // value as its shared value) and answers the group's shared value.
    static ReferenceTarget *Attach(const StaticKey &key, ParameterNode *node);
    // The node's value becomes the shared value of its group, and every other
    // member takes it. Nothing while a share is running.
    static void Share(const StaticKey &key, ParameterNode *node);
    // Every other member's block announces a change of the member's pid;
    // answers how many were told.
    static int NotifyMembers(const StaticKey &key, ParameterNode *changed);
    // Takes node out of its group; an emptied group goes, and with it its
    // shared value unless that is held through references.
    static void Detach(ParameterNode *node);
    // Moves a static node to the group of its current key.
    static void Follow(ParameterNode *node);

    // A static node read from a file: held back from its group until it is
    // released. fileValue says the file gave it a value of its own (a plain
    // value's data, or a reference), which its group then takes; without one
    // the node takes its group's value.
    // load is the load that reads it. Answers the node's serial (nodes held
    // later have larger ones), 0 when it was not held.
    static uint64_t Hold(ParameterNode *node, bool fileValue, const void *load = nullptr);
    static bool IsHeld(ParameterNode *node);
    // Forgets a held node, which is no longer static and keeps its value as
    // its own; false when the node was not held.
    static bool Unhold(ParameterNode *node);
    // Puts the held nodes of the block into their groups, except those held
    // by a LoadedStaticsHold.
    static void ReleaseHeld(ParameterBlock *block);
    // Puts the held nodes that load read into their groups (of serial from
    // on: those of an earlier load that was refused at the same place stay
    // held), except those held by a LoadedStaticsHold. Nodes of one key are
    // released together, every member of the group set once.
    static void ReleaseLoaded(const void *load, uint64_t from);

    // The group with that key, or the group that has node as a member; null when none.
    static StaticParameterGroup *Find(const StaticKey &key);
    static StaticParameterGroup *FindGroupOf(ParameterNode *node);
    static int NumMembers(StaticParameterGroup *group);
    static int NumGroups();
};

// Keeps the static parameters of the blocks loaded while it lives held back
// after their loads' callbacks, for a caller that checks what loaded before
// taking it. Share releases those of the block it takes and of the blocks
// that block holds; the blocks a caller refuses are deleted with their held
// parameters, which changes nothing of their groups. What is still held when
// the last hold ends belongs to no file that was taken (an object a refused
// file made that outlived it, or one that nothing of a taken file holds): it
// never joins a group, and its parameters keep their values as their own.
class VANTOR_API LoadedStaticsHold {
public:
    LoadedStaticsHold();
    ~LoadedStaticsHold();
    LoadedStaticsHold(const LoadedStaticsHold &) = delete;
    LoadedStaticsHold &operator=(const LoadedStaticsHold &) = delete;
    void Share(ReferenceTarget *taken);
    // Whether no other hold is alive (the one that lets go of what is held).
    bool Outermost() const;
};
