// Counts the calls of operator new of a benchmark program (malloc, which C
// libraries call, is not counted). Link CountingAllocator.cpp into the
// program to replace the global operator new.
#ifndef BENCH_COUNTINGALLOCATOR_H
#define BENCH_COUNTINGALLOCATOR_H

// The allocations made so far.
long AllocationCount();

#endif
