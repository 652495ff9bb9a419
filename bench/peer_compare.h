#pragma once
// Times one of our blocks beside the library a user would otherwise pick, in the same
// benchmark run: every iteration runs both bodies once, in alternating order, and charges each
// with the CPU time of the whole process while it ran, so that work a body hands to worker
// threads is counted too. The counters give both costs in milliseconds of CPU per second of
// audio and their ratio, ours over the peer's (below 1: ours is the cheaper).
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>

namespace benchutil {

inline double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// ours() and peer() each process audioSeconds of audio (all channels); nothing either leaves
// running may outlast its call, or its cost lands on the other side.
template <typename Ours, typename Peer>
void CompareWithPeer(benchmark::State& state, double audioSeconds, Ours ours, Peer peer) {
  double oursTime = 0.0;
  double peerTime = 0.0;
  bool oursFirst = true;
  const auto timed = [](auto& body, double& total) {
    const double start = ProcessCpuSeconds();
    body();
    total += ProcessCpuSeconds() - start;
  };
  for (auto _ : state) {
    if (oursFirst) {
      timed(ours, oursTime);
      timed(peer, peerTime);
    } else {
      timed(peer, peerTime);
      timed(ours, oursTime);
    }
    oursFirst = !oursFirst;
    benchmark::ClobberMemory();
  }
  const double runs = static_cast<double>(state.iterations()) * audioSeconds;
  state.counters["ours_ms"] = 1e3 * oursTime / runs;
  state.counters["peer_ms"] = 1e3 * peerTime / runs;
  state.counters["ratio"] = peerTime > 0.0 ? oursTime / peerTime : 0.0;
}

}  // namespace benchutil
