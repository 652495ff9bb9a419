#pragma once
// Draws a range of a sample buffer as a waveform picture in the bitmap's own pixels:
// anti-aliased lines through the samples when there are fewer sample intervals than time
// pixels, otherwise one filled span per time pixel from the smallest to the largest of its
// samples. Horizontally time runs from left to right and larger values lie higher;
// vertically time runs from the bottom row upwards and larger values lie further left.
#include <cstdint>

class YSamples;
class YBitmap;

// The amplitude scales v = f(x) of indices 1 to 4 (magnitude, power, 80 dB, 120 dB), indexed
// by scale - 1; index 0 and any other index is the bipolar scale f(x) = x.
using YWaveformScaleFunction = double (*)(float x);
extern const YWaveformScaleFunction WaveformAmplitudeScales[4];

// Draws frames first to last (inclusive) of every channel over what the bitmap holds: even
// channels in colour0, odd ones in colour1 (bytes blue, green, red, alpha). The value range
// ymin..ymax spans the amplitude axis, ymax at the near edge (top, or left when vertical).
// The line position between calls is the bitmap's currentPoint. Throws "Bitmap is not
// initialized." (code 0) for a bitmap without pixels; an empty buffer or a reversed range
// draws nothing. The range is held to the buffer's frames.
void RenderWaveform(const YSamples& samples, YBitmap& bitmap, bool vertical, int32_t first,
                    int32_t last, double ymin, double ymax, uint32_t colour0, uint32_t colour1,
                    int32_t scale);
