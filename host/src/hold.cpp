#include "host/hold.h"

#include <new>

#include "room.h"

Hold theHold;

void Hold::Free(Step &step) {
    for (RestoreObj *rob : step.records)
        delete rob;
    step.records.clear();
}

void Hold::Begin() {
    ++level;
}

void Hold::Put(RestoreObj *rob) {
    if (!rob)
        return;
    // Without memory to keep it the record goes: that change cannot be undone.
    if (!Holding() || !RoomForOne(open)) {
        delete rob;
        return;
    }
    open.push_back(rob);
}

void Hold::Accept(const char *name) {
    if (level <= 0 || --level > 0)
        return;
    Step step;
    step.records.swap(open);
    for (RestoreObj *rob : step.records)
        rob->EndHold();
    if (step.records.empty())
        return;
    AssignText(step.name, name);  // without memory for it, unnamed
    // Without memory for the step its records go: it cannot be undone.
    if (!RoomForOne(undoStack)) {
        Free(step);
        return;
    }
    for (Step &s : redoStack)
        Free(s);
    redoStack.clear();
    undoStack.push_back(std::move(step));
}

void Hold::Cancel() {
    if (level <= 0)
        return;
    level = 0;
    std::vector<RestoreObj *> records;
    records.swap(open);
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        (*it)->Restore(1);
    for (RestoreObj *rob : records) {
        rob->EndHold();
        delete rob;
    }
}

// Each keeps room for the step it moves first: without it nothing is done.
int Hold::Undo() {
    if (undoStack.empty() || level > 0 || !RoomForOne(redoStack))
        return 0;
    Step step = std::move(undoStack.back());
    undoStack.pop_back();
    for (auto it = step.records.rbegin(); it != step.records.rend(); ++it)
        (*it)->Restore(1);
    redoStack.push_back(std::move(step));
    return 1;
}

int Hold::Redo() {
    if (redoStack.empty() || level > 0 || !RoomForOne(undoStack))
        return 0;
    Step step = std::move(redoStack.back());
    redoStack.pop_back();
    for (RestoreObj *rob : step.records)
        rob->Redo();
    undoStack.push_back(std::move(step));
    return 1;
}

void Hold::Reset() {
    for (RestoreObj *rob : open)
        delete rob;
    open.clear();
    level = 0;
    suspended = 0;
    for (Step &s : undoStack)
        Free(s);
    for (Step &s : redoStack)
        Free(s);
    undoStack.clear();
    redoStack.clear();
}
