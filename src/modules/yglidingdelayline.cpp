/*
 * Keeps samples in a power-of-two ring and slides the read position when the delay changes.
 * SetDelay chooses between forgetting, a first delay from silence, a glide and a jump, and makes
 * room through Reserve and Grow beforehand. ProcessGliding spends the glide samples, then hands
 * the rest of the block to Process, which reads at readIndex. Until SetDelay has set a delay, both
 * leave the samples untouched.
 */
#include "modules/yglidingdelayline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The smallest power of two above b; 2 for b below 2.
int32_t RingSizeFor(int32_t b) {
  if (b < 2) return 2;
  int32_t s = 2;
  while (s <= b && s < (1 << 30)) s <<= 1;
  return s;
}

}  // namespace

void YGlidingDelayLine::Reserve(int32_t n) {
  if (buffer.capacity >= n) return;
  const int32_t old = buffer.capacity;
  buffer.count = old;
  buffer.SetCapacity(n);
  std::memset(buffer.data + old, 0, static_cast<size_t>(n - old) * sizeof(float));
  buffer.count = n;
}

int32_t YGlidingDelayLine::LongestDelayInRoom() const {
  if (buffer.capacity < 2) return 0;
  // A capacity of 1500 gives 1023, because a delay of 1024 already needs a ring of 2048.
  return static_cast<int32_t>(std::bit_floor(static_cast<uint32_t>(buffer.capacity))) - 1;
}

void YGlidingDelayLine::Clear() {
  buffer.count = 0;
  buffer.SetCapacity(0);
  Forget();
}

void YGlidingDelayLine::Forget() {
  delay = 0;
  requested = 0;
  size = 0;
  writeIndex = 0;
  readIndex = 0;
  glidePosition = 0;
  glideIncrement = 0;
  glideRemaining = 0;
  resetRequest = 0;
}

bool YGlidingDelayLine::SetDelay(int32_t b) {
  if (b <= 0) {
    Forget();
    return true;
  }
  if (resetRequest != 0) {
    resetRequest = 0;
    // Clear leaves the delay at 0, so the call goes on below as a first delay with a silent ring.
    if (glideRemaining > 0) Clear();
  }
  if (b == delay) return false;
  if (delay == 0) {
    size = RingSizeFor(b);
    Reserve(size);
    std::memset(buffer.data, 0, static_cast<size_t>(size) * sizeof(float));
    glidePosition = 0;
    glideIncrement = 0;
    glideRemaining = 0;
    requested = b;
    delay = b;
    readIndex = 0;
    writeIndex = b & (size - 1);
    return true;
  }
  const int32_t c = delay;
  if (b > c && RingSizeFor(b) > size) {
    const int32_t grown = RingSizeFor(b);
    const int32_t p = glideRemaining > 0 ? static_cast<int32_t>(glidePosition) : readIndex;
    Reserve(std::max(grown, size + p));
    Grow(p);
    size = grown;
  }
  if (glideRemaining <= 0) {
    if (c > 2) {
      glidePosition = readIndex;
      // The read advances by c while the write advances by b, so the gap ends at c + b - c = b:
      // going from 100 to 200 runs at speed 0.5 for 200 samples.
      glideIncrement = static_cast<double>(c) / b;
      glideRemaining = b;
      delay = b;
      return true;
    }
  } else {
    // The gap between the moving read position and the write index: a restarted glide sets out
    // from here, not from the delay it was heading for.
    const double h = std::fmod(size - glidePosition + writeIndex, static_cast<double>(size));
    if (h > 2) {
      glideIncrement = h / b;
      glideRemaining = b;
      delay = b;
      return true;
    }
  }
  glideRemaining = 0;
  glideIncrement = 0;
  const int32_t mask = size - 1;
  readIndex = (writeIndex + size - b) & mask;
  // The most recent sample, also when the write index just wrapped to 0.
  const float latest = buffer.data[(writeIndex - 1) & mask];
  // The jump leaves one constant level in the ring, so no unrelated old samples are played before
  // new input arrives.
  std::fill(buffer.data, buffer.data + size, latest);
  delay = b;
  return true;
}

void YGlidingDelayLine::Grow(int32_t p) {
  // With the write index at or past p the delayed samples lie in one stretch already.
  if (delay < 2 || writeIndex >= p || p <= 0) return;
  const int32_t old = size;
  Reserve(old + p);
  float* ring = buffer.data;
  std::memcpy(ring + old, ring, static_cast<size_t>(p) * sizeof(float));
  std::memmove(ring, ring + p, static_cast<size_t>(old) * sizeof(float));
  // In a ring of 8, read 6 and write 2 become 0 and 4, so the gap of 4 is kept.
  auto back = [old, p](int32_t i) { return ((i - p) % old + old) % old; };
  readIndex = back(readIndex);
  writeIndex = back(writeIndex);
  glidePosition = std::fmod(glidePosition - p + old, static_cast<double>(old));
}

void YGlidingDelayLine::Process(float* x, int32_t n) {
  if (delay <= 0 || size <= 0) return;
  const int32_t mask = size - 1;
  float* ring = buffer.data;
  int32_t r = readIndex;
  int32_t w = writeIndex;
  for (int32_t i = 0; i < n; ++i) {
    const float in = x[i];
    x[i] = ring[r];
    ring[w] = in;
    r = (r + 1) & mask;
    w = (w + 1) & mask;
  }
  readIndex = r;
  writeIndex = w;
}

void YGlidingDelayLine::ProcessGliding(float* x, int32_t n) {
  if (delay <= 0 || size <= 0 || n <= 0) return;
  if (glideRemaining <= 0) {
    Process(x, n);
    return;
  }
  const int32_t mask = size - 1;
  float* ring = buffer.data;
  const int32_t count = std::min(glideRemaining, n);
  for (int32_t j = 0; j < count; ++j) {
    const float input = x[j];
    const double position = glidePosition;
    const int32_t i = static_cast<int32_t>(position) & mask;
    const float a = ring[i];
    const float b = ring[(i + 1) & mask];
    glidePosition = std::fmod(position + glideIncrement, static_cast<double>(size));
    // Rounding absorbs the error summed up over the glide, so that Process goes on from a whole
    // index.
    if (j == glideRemaining - 1) readIndex = static_cast<int32_t>(std::nearbyint(glidePosition)) & mask;
    ring[writeIndex] = input;
    writeIndex = (writeIndex + 1) & mask;
    const float f = static_cast<float>(position - static_cast<int32_t>(position));
    x[j] = a + f * (b - a);
  }
  glideRemaining -= count;
  if (count < n) Process(x + count, n - count);
}
