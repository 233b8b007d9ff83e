#pragma once
// How many processors this process may run on: the count of its affinity
// mask, which taskset and container cpusets narrow, not the machine's; the
// machine's where the mask cannot be read. At least 1.
int usableCores();
