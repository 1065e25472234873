// The instruction sets that the renderer's inner loops are built for. Every path gives the same
// samples to the bit (no fused multiply-add on any of them); the widest that the processor runs
// is chosen at run time, once per render call.
#pragma once

namespace psgtune {

enum class SimdPath {
  kBest,    // the widest that this processor runs
  kScalar,  // one float at a time: processors other than x86
  kSse2,    // four floats at a time: every x86-64 processor
  kAvx2,    // eight floats at a time: x86 processors with AVX2
};

// Whether this processor runs `path` (kBest always).
bool SimdPathRuns(SimdPath path);

// `wanted` if this processor runs it, else the widest narrower path it runs; kBest gives the
// widest path it runs.
SimdPath ResolveSimdPath(SimdPath wanted);

}  // namespace psgtune

// Marks a function whose body is compiled for AVX2 (called only where SimdPathRuns(kAvx2)).
#if defined(__x86_64__) || defined(__i386__)
#define PSGTUNE_AVX2_FUNCTION __attribute__((target("avx2"), flatten))
#else
#define PSGTUNE_AVX2_FUNCTION __attribute__((flatten))
#endif
