// Undo and redo. While the hold is holding (between Begin and Accept or
// Cancel), an object about to change puts a RestoreObj on it that can put the
// object back. Accept files everything put since Begin as one undo step;
// Cancel restores it at once and throws it away. Undo restores the newest
// step (last put first) and keeps it for Redo, which reapplies it (first put
// first). Begin nests; only the outermost Accept or Cancel ends the hold.
#pragma once

#include <string>
#include <vector>

#include "host/api.h"

class HOST_API RestoreObj {
public:
    virtual ~RestoreObj() {}
    // Puts the object back as it was when this record was made. isUndo is
    // non-zero for an undo (and a cancel), when the record should first keep
    // what it overwrites for a redo.
    virtual void Restore(int isUndo) = 0;
    virtual void Redo() = 0;
    // Rough size of the record in bytes.
    virtual int Size() { return 1; }
    // The hold that made this record has ended (accepted or cancelled).
    virtual void EndHold() {}
    virtual const char *Description() { return "---"; }
};

// The records may belong to modules unloaded before the host at process exit,
// so the hold frees nothing on destruction; Reset frees the steps.
class HOST_API Hold {
public:
    void Begin();
    // Non-zero while a hold is open and not suspended.
    int Holding() const { return level > 0 && suspended == 0; }
    // While suspended (the calls nest), nothing is recorded: Holding answers 0
    // and Put deletes what it is given.
    void Suspend() { ++suspended; }
    void Resume() {
        if (suspended > 0)
            --suspended;
    }
    int IsSuspended() const { return suspended > 0; }
    // Non-zero between Begin and the outermost Accept or Cancel, suspended or not.
    int IsOpen() const { return level > 0; }
    // Takes the record while holding; otherwise (or without memory to keep
    // it) it is deleted at once.
    void Put(RestoreObj *rob);
    // Ends the hold; the records put since Begin become one undo step named name.
    void Accept(const char *name);
    // Ends the hold and undoes what was put since Begin.
    void Cancel();

    // The host's Undo and Redo commands; 0 when there is no step to undo or
    // redo, or no memory to move it.
    int Undo();
    int Redo();
    int UndoSteps() const { return int(undoStack.size()); }
    int RedoSteps() const { return int(redoStack.size()); }
    const char *UndoName() const { return undoStack.empty() ? "" : undoStack.back().name.c_str(); }
    // Forgets every step (a new scene).
    void Reset();

private:
    struct Step {
        std::string name;
        std::vector<RestoreObj *> records;
    };
    static void Free(Step &step);

    int level = 0;
    int suspended = 0;
    std::vector<RestoreObj *> open;
    std::vector<Step> undoStack;
    std::vector<Step> redoStack;
};

HOST_API extern Hold theHold;
