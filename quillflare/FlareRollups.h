// The parameter maps of a cluster helper's rollups, one set for the helper
// being edited (null while a rollup is not open).
#pragma once

class ParamMap;

#define FLARE_ROLLUP_COUNT 5

// The maps, in rollup order.
ParamMap **GetFlareRollupMaps();

// Every open map shows the current value of pid.
void RemapFlareRollups(int pid);
