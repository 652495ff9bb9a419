/*
 * Keeps a rendered picture of an audio buffer and stretches it onto the plot at each paint. Paint
 * calls RenderPicture, which returns early while the dirty bit is clear and the picture still has
 * the plot's size. Otherwise it turns the editor's view into a frame range and a value range and
 * hands the picture to the spectrogram renderer or to RenderWaveform. SetSamples and
 * UpdateTransform set the dirty bit and leave the costly work to the next paint. The buffer is
 * borrowed, so it must stay alive until SetSamples replaces it.
 */
#include "gui/graph/ywaveformgraph.h"

#include <cmath>

#include "core/ycolor.h"
#include "core/yformatter.h"
#include "generator/audio/ysamples.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ywaveformrenderer.h"
#include "gui/image/ycolorhelpers.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
constexpr uint8_t kAlignTopRight = 2;

int32_t FrameAt(double fraction, int32_t frames) {
  const double f = std::trunc(fraction * frames);
  if (!(f >= 0)) return 0;  // also NaN
  if (f >= frames - 1) return frames - 1;
  return static_cast<int32_t>(f);
}

// The two channel colours: the own colour and its hue turned by 40, or with the style colour a
// red and a green as bright as it (but never darker than 64).
void ChannelColours(YColor c, bool own, uint32_t& colour0, uint32_t& colour1) {
  // The waveform is rendered opaque; the colour's own alpha is applied once, when Paint stretches
  // the picture.
  c |= 0xFF000000u;
  uint8_t hue = 0, saturation = 0, value = 0;
  RGBToHSV(c, hue, saturation, value);
  if (own) {
    colour0 = c;
    colour1 = c;
    // The cast lets the hue wrap around: 230 + 40 = 270 becomes 14.
    HSVToRGB(&colour1, static_cast<uint8_t>(hue + 40), saturation, value);
    return;
  }
  if (value < 65) value = 64;
  colour0 = 0xFF000000u;
  colour1 = 0xFF000000u;
  HSVToRGB(&colour0, 0, 255, value);
  HSVToRGB(&colour1, 96, 255, value);
}

}  // namespace

YWaveformGraph::YWaveformGraph() {
  ColorId = 1;
  Color = 0x00FFFFFFu;
  AlphaFactor = 0.75f;
  Flags = static_cast<uint8_t>((Flags & 0x80) | kDefaultFlags);
}

// The renderer's tasks live in its owning array and are idle between renders, so they go
// with it.
YWaveformGraph::~YWaveformGraph() = default;

void YWaveformGraph::SetSamples(YSamples* samples) {
  Samples = samples;
  Picture = &OwnPicture;
  // Only the graph's own picture is freed here; another bitmap that Picture pointed to before is
  // left as it is.
  Picture->Free();
  WaveformFlags |= WaveformDirty;
}

void YWaveformGraph::UpdateTransform(YGraphEditor& editor) {
  static_cast<void>(editor);
  WaveformFlags |= WaveformDirty;
}

void YWaveformGraph::RenderPicture(YGraphEditor& editor, YDrawer& drawer) {
  const int32_t w = editor.PlotRect.right - editor.PlotRect.left + 1;
  const int32_t h = editor.PlotRect.bottom - editor.PlotRect.top + 1;
  // An empty plot has nothing to render into; the renderers would only throw.
  if (Samples == nullptr || w <= 0 || h <= 0) {
    Picture->Free();
    return;
  }
  if ((WaveformFlags & WaveformDirty) == 0 && Picture->GetWidth() == w && Picture->GetHeight() == h) return;
  WaveformFlags &= static_cast<uint8_t>(~WaveformDirty);
  Picture->SetSize({w, h});
  // Alpha 0 marks a pixel as not yet drawn, which PaintSpan reads to choose between setting and
  // mixing a colour.
  Picture->Fill(0x00FFFFFFu);

  uint32_t colour0 = 0, colour1 = 0;
  // An alpha other than 0 in Color marks an own colour; the constructor's 0x00FFFFFF therefore
  // selects the red and green pair.
  ChannelColours(GetColor(editor, drawer), (Color >> 24) != 0, colour0, colour1);

  const bool vertical = (WaveformFlags & WaveformVertical) != 0;
  double t0 = editor.XStart.Get(), t1 = editor.XEnd.Get();
  double v0 = editor.YStart.Get(), v1 = editor.YEnd.Get();
  if (vertical) {
    // In the vertical layout time lies on the editor's Y axis, so the two ranges change places.
    std::swap(t0, v0);
    std::swap(t1, v1);
  }
  const int32_t frames = Samples->GetFrameCount();
  const int32_t first = FrameAt(t0, frames);
  const int32_t last = FrameAt(t1, frames);
  const float a0 = static_cast<float>(v0);
  const float a1 = static_cast<float>(v1);

  const YSamples* shown = Samples;
  YSamples one;
  if (Channel >= 0) {
    if (Channel >= Samples->GetChannelCount()) {
      Picture->Free();
      return;
    }
    float* data = Samples->GetChannel(Channel);
    // Wraps the chosen channel as a buffer of one channel, so the renderers need no channel
    // argument. It becomes channel 0 there and takes colour0 whatever its number.
    one.AttachChannels(&data, 1, frames, 0);
    one.SetSampleRate(Samples->GetSampleRate());
    shown = &one;
  }

  if ((WaveformFlags & WaveformSpectrogram) != 0) {
    Spectrogram.Vertical = vertical ? 1 : 0;
    Spectrogram.FirstFrame = first;
    Spectrogram.LastFrame = last;
    Spectrogram.LowEdge = a0;
    Spectrogram.HighEdge = a1;
    Spectrogram.FloorLevel = DbFloor;
    Spectrogram.TopLevel = DbCeiling;
    Spectrogram.Render(*shown, *Picture);
  } else {
    // The bipolar view fractions 0..1 cover the values -1..1; the other scales show 0..1.
    const double ymin = AmplitudeScale == 0 ? 2.0 * a0 - 1.0 : a0;
    // A view of 0.25..0.75 becomes -0.5..0.5 on the bipolar scale and stays 0.25..0.75 on the
    // others.
    const double ymax = AmplitudeScale == 0 ? 2.0 * a1 - 1.0 : a1;
    RenderWaveform(*shown, *Picture, vertical, first, last, ymin, ymax, colour0, colour1, AmplitudeScale);
  }
  // The channel memory belongs to Samples, so the wrapper lets go of it before it is destroyed.
  if (shown == &one) one.DetachChannels();
  Picture->MarkChanged();
}

void YWaveformGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  if (Samples == nullptr) return;
  RenderPicture(editor, drawer);
  if (Picture->GetWidth() <= 0) return;
  const YColor colour = GetColor(editor, drawer);
  drawer.StretchBlt(editor.PlotRect, Picture, YRect{0, 0, Picture->GetWidth() - 1, Picture->GetHeight() - 1},
                    static_cast<uint8_t>(colour >> 24), kBlend);
  if ((WaveformFlags & WaveformShowDuration) == 0) return;
  const YString text = WaveformDurationText(Samples->GetFrameCount(), Samples->GetSampleRate());
  if (text.IsEmpty()) return;
  const uint32_t id = static_cast<uint32_t>(ColorId);
  // Swaps the lowest and the third byte of ColorId and makes the text opaque: 0x112233 becomes
  // 0xFF332211.
  const YColor textColour = 0xFF000000u | ((id & 255u) << 16) | (id & 0xFF00u) | ((id >> 16) & 255u);
  YRect rect = editor.PlotRect;
  YDrawer::AlignedTextOut(drawer, drawer.GetFont(DurationFont), rect, text, kAlignTopRight, textColour, kBlend);
}

YString WaveformDurationText(int32_t frames, double sampleRate) {
  // A header rate below 1 Hz (0 in a broken file) has no duration to show.
  if (!(sampleRate >= 1.0) || frames < 0) return YString();
  // Rounding to whole milliseconds comes before the split, so 1.9996 s shows as 2.000 and the part
  // after the point cannot reach 1000.
  const double ms = std::nearbyint(static_cast<double>(frames) * 1000.0 / sampleRate);
  const int64_t n = static_cast<int64_t>(ms);
  return YFormatter(YString("{0}.{1;03}")).ArgInt(n / 1000).ArgInt(n % 1000).GetText();
}
