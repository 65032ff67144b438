// The sweep itself: scenarios with faults planted in the test's own code, on
// memory that a module gives (vantor's CopyText), which the sweep must name
// with the right k and mode (their ctest entries pass when it does), and one
// without faults, which must pass.
#include <cstdlib>
#include <cstring>

#include "AllocSweep.h"
#include "vantor/core/CopyText.h"

namespace {

bool Copied(std::string &out, const char *text) {
    char *copy = CopyText(text);
    out = copy ? copy : "";
    bool ok = copy != nullptr;
    std::free(copy);
    return ok;
}

}  // namespace

// Two copies: each answers null without memory, and the next copy finds it again.
ALLOC_SCENARIO(SweptCopies) {
    run.Op("copy a text", [](std::string &out) { return Copied(out, "Velosity Axis"); });
    run.Op("copy another", [](std::string &out) { return Copied(out, "Manuel Update On"); });
}

// Reads its copy without looking: a crash at k 1 (both modes).
ALLOC_SCENARIO(PlantedCrash) {
    run.Op("copy and read it blindly", [](std::string &out) {
        char *volatile copy = CopyText("Velosity Axis");
        out.assign(1, copy[0]);
        std::free(copy);
        return true;
    });
}

// The second copy answers success with an empty text when it has no memory:
// success with part of the result, at k 2 (both modes), and a failure that
// comes without a refusal from k 1 on (the first copy fails, the scenario
// goes on).
ALLOC_SCENARIO(PlantedPartialResult) {
    run.Op("copy a text", [](std::string &out) { return Copied(out, "Velosity Axis"); });
    run.Op("copy another, answering success", [](std::string &out) {
        Copied(out, "Manuel Update On");
        return true;
    });
}

// Changes what it was given when it fails: the text holds the first letter
// before the copy is asked for.
ALLOC_SCENARIO(PlantedChangeOnFailure) {
    std::string given = "kept";
    run.Op(
        "append a copy",
        [&](std::string &out) {
            given = "kept";
            given += "+";
            bool ok = Copied(out, "Velosity Axis");
            if (ok)
                given += out;
            out = given;
            return ok;
        },
        [&] { return given; });
}
