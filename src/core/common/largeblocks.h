#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Large blocks (a district's grid, field by field) come straight from the system and go back
// to it when freed. glibc otherwise raises its threshold after the first such block is freed
// and keeps the later ones in its heap: 12 MB more held with the district's term grid open.
// Called once, first thing in main.
inline void ReturnLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
