#pragma once

// Prints the timings of the run-length vector's random reads and of the line simplification, each with
// the growth exponent fitted over several sizes, on standard output. Takes a few seconds; main thread.
void algo_bench_lines();
