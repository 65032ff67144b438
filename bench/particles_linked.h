// The linked-systems part of bench_particles: three linked systems against
// one system of as many particles. True when the grid and the direct loop
// gave the same tables (checked with check only).
#pragma once

class INode;

bool RunLinkedSystems(INode *sphere, bool check, float radius);
