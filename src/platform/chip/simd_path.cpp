/*
 * Tests the processor's vector support at run time and walks the paths from widest to narrowest to
 * turn a request into one it runs, never kBest.
 */
#include "platform/chip/simd_path.h"

namespace psgtune {
namespace {

bool CpuHas([[maybe_unused]] SimdPath path) {
#if defined(__x86_64__) || defined(__i386__)
  if (path == SimdPath::kSse2) return __builtin_cpu_supports("sse2");
  if (path == SimdPath::kAvx2) return __builtin_cpu_supports("avx2");
#endif
  return false;
}

}  // namespace

bool SimdPathRuns(SimdPath path) {
  return path == SimdPath::kBest || path == SimdPath::kScalar || CpuHas(path);
}

SimdPath ResolveSimdPath(SimdPath wanted) {
  constexpr SimdPath kWidestFirst[] = {SimdPath::kAvx2, SimdPath::kSse2, SimdPath::kScalar};
  bool narrower_will_do = wanted == SimdPath::kBest;
  for (const SimdPath path : kWidestFirst) {
    // Stays true from the wanted path onward: kSse2 passes over kAvx2, and falls to kScalar where
    // SSE2 is lacking.
    narrower_will_do = narrower_will_do || path == wanted;
    if (narrower_will_do && SimdPathRuns(path)) return path;
  }
  return SimdPath::kScalar;
}

}  // namespace psgtune
