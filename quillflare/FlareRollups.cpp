/*
 * One array holds the maps and is handed out for writing; empty slots are skipped.
 */
#include "quillflare/FlareRollups.h"

#include "vantor/interface/Parammap.h"

namespace {

ParamMap *maps[FLARE_ROLLUP_COUNT];

}  // namespace

ParamMap **GetFlareRollupMaps() {
    return maps;
}

void RemapFlareRollups(int pid) {
    for (ParamMap *map : maps)
        if (map)
            map->map(pid);
}
