// Writes the seed corpora of the fuzz targets other than the item loader's: a few small
// inputs per target, each in the form its target reads (see the first lines of each
// *_fuzz.cpp), made by our own writers. Run from the fuzz build to refresh the committed
// seeds:
//   build/fuzz/tests/fuzz/yfuzz_seeds tests/fuzz/corpus
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/yvariant.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/eq/yeqgraph.h"
#include "io/yarchive.h"
#include "io/ycompressedstream.h"
#include "io/ylargeresourcelibrary.h"
#include "io/yresourcelibrary.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Set once by main before any generator runs. WriteSeed builds its paths from it, so a generator
// called earlier would write under "/target".
std::string g_root;

// Writes one seed as root/target/name and creates missing folders on the way. An existing seed of
// the same name is replaced, but one whose name is no longer produced stays on disk. If the file
// can't be opened, the whole run stops with status 1 and the later seeds are not written.
void WriteSeed(const char* target, const std::string& name, const Bytes& bytes) {
  const std::string folder = g_root + "/" + target;
  std::filesystem::create_directories(folder);
  FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
  if (f == nullptr) std::exit(1);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A first byte of options or mode, then the rest.
Bytes Prefixed(uint8_t first, const Bytes& rest) {
  // The braces make a vector holding the one value `first`; with parentheses it would be `first`
  // zero bytes.
  Bytes out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// A literal passed here becomes a std::string up to its first zero byte, so seeds that contain
// zeros are given as brace lists instead.
Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Copies the bytes out, so the result outlives the stream, which is a local in the callers.
Bytes BytesOf(YMemoryStream& stream) {
  return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

YVariant Text(const char* text) {
  YVariant v;
  v.SetText(YString::ConstructFromAscii(text));
  return v;
}

YVariant Int(int64_t value) {
  YVariant v;
  v.SetInt64(value);
  return v;
}

Bytes XmlText(const YXmlItem& item) {
  YMemoryStream out;
  YXmlItem::WriteXml(item, out, false, false);
  return BytesOf(out);
}

// A few kilobytes of text with repeats, so the compressors have work to do.
Bytes Sample() {
  // The text depends only on the loop counter, so each run gives the same bytes. std::to_string
  // prints six decimals: i = 1 gives "Preset 1: gain 0.750000 dB".
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text += "Preset " + std::to_string(i) + ": gain " + std::to_string(i * 0.75) + " dB\n";
  }
  return FromText(text);
}

// The format numbers are those of the Format enum in ycompressedstream_fuzz.cpp: 0 is zlib, 1
// scrambled zlib, 2 bzip2. CompressedStreams puts the same number into the seed's first byte, so
// the two must stay in step.
Bytes Compressed(const Bytes& plain, int format) {
  YMemoryStream out;
  if (format == 2) {
    YBzip2Stream bzip2;
    bzip2.Open(&out, true, 100);
    bzip2.Write(plain.data(), static_cast<int64_t>(plain.size()));
    bzip2.Finish();
    bzip2.Close();
  } else {
    YZlibStream zlib;
    zlib.Open(&out, true, 100);
    // Set before the first Write, so that the whole stream goes out in one form.
    zlib.SetScrambled(format == 1);
    zlib.Write(plain.data(), static_cast<int64_t>(plain.size()));
    zlib.FinishDeflate();
    zlib.Close();
  }
  return BytesOf(out);
}

// These seeds have no option byte, because the target takes all its input as text. The names x,
// gain and q2 are the variables that target defines. Files are numbered by position, seed0 to
// seed11, so add new texts at the end to keep the existing names.
void Expressions() {
  const char* texts[] = {"1+2*3",
                         "max(x,gain)-limit(q2,0,1)",
                         "x>0.5?todb(x):fromdb(gain)",
                         "-(-2)^0.5%3",
                         "sin(pi*x)+e*ln2/sqrt2",
                         "rand(1)",
                         "f01(1000)+ffrom01(0.5)+to01(x,0,2)+from01(x,-1,1)",
                         "tom11(x,0,1)*fromm11(0.5,0,10)",
                         "1.5e-3*X && !0 || 2 ^^ 3",
                         "((((abs(-1)))))",
                         "log(8,2)+log10(100)+floor(2.5)+ceil(2.5)+round(-0.5)+sgn(-3)",
                         "x==0.25!=0<=1>=0<1>0"};
  int i = 0;
  for (const char* text : texts) {
    WriteSeed("yexpression", "seed" + std::to_string(i++), FromText(text));
  }
}

void Base64() {
  WriteSeed("ybase64", "plain", Prefixed(0, FromText("SGVsbG8gV29ybGQ=")));
  WriteSeed("ybase64", "dollar", Prefixed(1, FromText("$AP8-+w==")));
  WriteSeed("ybase64", "hex", Prefixed(1, FromText("00ff7A80")));
  WriteSeed("ybase64", "lines", Prefixed(0, FromText("QUJD\nREVG\nRw")));
  // Written as byte pairs, low byte first. The last pair is 0x013D, whose low byte alone equals
  // '='.
  WriteSeed("ybase64", "wide", Prefixed(3, {'$', 0, 'Q', 0, 'U', 0, 'J', 0, 'D', 0, '=', 0x01}));
}

void Codecs() {
  WriteSeed("ycodec", "ascii", Prefixed(0, FromText("Hello\r\nWorld\n\xE9t\xE9")));
  // A hex escape takes in every hex digit that follows it, so text after one must start with
  // another kind of character, as the 'l' does here, or in a new literal.
  WriteSeed("ycodec", "utf8", Prefixed(1, FromText("h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x98\x80\n"
                                                   "\xEF\xBB\xBFx\r\n")));
  WriteSeed("ycodec", "utf8-broken",
            Prefixed(1, FromText("\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE2\x9C\n\x80z")));
  // An odd number of bytes: the final 'x' is only half a unit. The two units before it, 0xD83D and
  // 0xDE00, form a surrogate pair.
  WriteSeed("ycodec", "utf16", Prefixed(2, {'h', 0, 'i', 0, '\n', 0, 0x3D, 0xD8, 0x00, 0xDE, 'x'}));
  Bytes upper;
  // The counter is an int because a uint8_t could never exceed 0xFF and the loop would not end.
  for (int b = 0x80; b <= 0xFF; ++b) upper.push_back(static_cast<uint8_t>(b));
  upper.push_back('\n');
  for (uint8_t page : {3, 9, 20, 30}) WriteSeed("ycodec", "page" + std::to_string(page), Prefixed(page, upper));
}

void CompressedStreams() {
  const Bytes plain = Sample();
  const char* names[] = {"zlib", "zlib-scrambled", "bzip2"};
  for (int format = 0; format < 3; ++format) {
    // Reads of 7 bytes, then of 64 KiB.
    WriteSeed("ycompressedstream", std::string(names[format]) + "-small",
              Prefixed(static_cast<uint8_t>(format | 4), Compressed(plain, format)));
    // Here 12 gives read size index 3, which is 65536, and 0x50 puts 5 in the high bits: quality 1
    // + 5 * 6 = 31 for zlib and 1 + 1 * 10 = 11 for bzip2.
    WriteSeed("ycompressedstream", std::string(names[format]) + "-large",
              Prefixed(static_cast<uint8_t>(format | 12 | 0x50), Compressed(FromText("x"), format)));
  }
}

void ResourceLibraries() {
  const Bytes plain = Sample();
  const Bytes packed = Compressed(plain, 0);
  YResourceLibrary library;
  library.name = YString::ConstructFromAscii("library");
  YXmlItem* list = library.AppendSubItem(YString::ConstructFromAscii("resources"));
  Bytes block;
  // Lays the resources end to end in `block`. The offset is the block's size before the insert, so
  // the attributes must be set first. "plain resource" takes 14 bytes, so presets.txt starts at
  // 14. "size" counts the stored bytes, which for a compressed resource is the packed length. The
  // empty resource gets size 0 and an offset equal to the end of the block.
  auto add = [&](const char* id, const Bytes& bytes, bool compressed) {
    YXmlItem* item = list->AppendSubItem(YString::ConstructFromAscii("resource"));
    item->SetAttribute("id", Text(id));
    item->SetAttribute("offset", Int(static_cast<int64_t>(block.size())));
    item->SetAttribute("size", Int(static_cast<int64_t>(bytes.size())));
    if (compressed) item->SetAttribute("compressed", Int(1));
    block.insert(block.end(), bytes.begin(), bytes.end());
  };
  add("readme.txt", FromText("plain resource"), false);
  add("presets.txt", packed, true);
  add("empty", {}, false);
  auto* bytes = static_cast<uint8_t*>(std::malloc(block.size()));
  std::memcpy(bytes, block.data(), block.size());
  library.SetData(bytes, static_cast<int64_t>(block.size()), false);
  YMemoryStream out;
  library.Write(out);
  WriteSeed("yresourcelibrary", "library", BytesOf(out));
}

// Hands out fixed bytes for the "file" elements.
class MemoryOpener : public YPackSourceOpener {
 public:
  // Answers only for "file" elements that have a parent; the root and "dir" elements get null.
  // Each call makes a new stream and gives up the pointer to it.
  YStream* OpenSource(const YString&, YXmlItem& element) override {
    if (element.parent == nullptr || element.name != YString("file")) return nullptr;
    auto* stream = new YMemoryStream;
    const Bytes bytes = element.GetAttributeText("path", YString()) == YString("big.txt")
                            ? Sample()
                            : FromText("small file");
    stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, so without this a reader would find no data.
    stream->Seek(0, 0);
    return stream;
  }
};

// Packs the same small tree once per flag set and writes two seeds from each result: "raw" with
// the complete file, "fixed" with the trailer cut off and its varying values moved to the front.
void LargeResourceLibraries() {
  using Library = YLargeResourceLibrary;
  const int32_t flagSets[] = {0, Library::kCompressFiles | Library::kCompressDefinition,
                              Library::kCompressFiles | Library::kBzip2,
                              Library::kCompressFiles | Library::kScrambled | Library::kCompressDefinition};
  int i = 0;
  for (int32_t flags : flagSets) {
    YXmlItem root;
    root.name = YString::ConstructFromAscii("library");
    YXmlItem* dir = root.AppendSubItem(YString::ConstructFromAscii("dir"));
    dir->SetAttribute("path", Text("docs"));
    dir->AppendSubItem(YString::ConstructFromAscii("file"))->SetAttribute("path", Text("big.txt"));
    root.AppendSubItem(YString::ConstructFromAscii("file"))->SetAttribute("path", Text("a.txt"));
    YMemoryStream out;
    MemoryOpener opener;
    Library::PackFiles(YString(), root, out, opener, flags | Library::kSequential);
    const Bytes file = BytesOf(out);
    WriteSeed("ylargeresourcelibrary", "raw" + std::to_string(i), Prefixed(0x80, file));
    // The trailer left for the target to write: flags, the stored definition's size, the rest.
    uint64_t definition = 0;
    // Reads eight bytes, lowest first, starting 12 bytes before the end of the file. Each byte is
    // widened before the shift, since shifting an int by up to 56 bits is undefined.
    for (int k = 0; k < 8; ++k) definition |= uint64_t{file[file.size() - 12 + k]} << (8 * k);
    // Three leading bytes: the low five flag bits, then the size's low 16 bits, low byte first. A
    // size of 0x1234 gives 0x34, 0x12. The definition must therefore stay below 65536 bytes.
    Bytes fixed{static_cast<uint8_t>((flags | Library::kSequential) & 0x1F),
                static_cast<uint8_t>(definition), static_cast<uint8_t>(definition >> 8)};
    fixed.insert(fixed.end(), file.begin(), file.end() - Library::kTrailerSize);
    WriteSeed("ylargeresourcelibrary", "fixed" + std::to_string(i), fixed);
    ++i;
  }
}

Bytes StoredEnvelope(YEnvelope& e) {
  YXmlItem item;
  item.name = YString::ConstructFromAscii("Envelope");
  YArchive archive{YArchive::Storing, &item};
  e.Store(archive, true);
  return XmlText(item);
}

void Envelopes() {
  YEnvelope line;
  line.SetLine(0, 1);
  // Option byte 0 means ranges of 0 to 1, not stored, with validation on.
  WriteSeed("yenvelope_store", "line", Prefixed(0, StoredEnvelope(line)));

  YEnvelope curve;
  curve.StoreRanges = true;
  curve.MinX = -1;
  curve.MaxX = 1;
  curve.MinY = -24;
  curve.MaxY = 24;
  // X ascends and runs exactly from MinX to MaxX, and the Y values touch both limits, so the
  // points already satisfy what the target checks after a validated load.
  const double xs[] = {-1, -0.25, 0.1, 0.6, 1};
  const double ys[] = {0, 12, -6, 24, -24};
  for (int k = 0; k < 5; ++k) {
    YEnvelopePoint p(xs[k], ys[k], k * 0.2 - 0.4);
    // The product is taken first, then wrapped, so the type stays a valid index whatever the count
    // is.
    p.Type = k * 3 % kCurveTypeCount;
    p.cx = 0.3;
    p.SmoothX1 = 0.1 * k;
    if (k == 2) {
      p.Flags = YEnvelopePoint::FixedX | YEnvelopePoint::Proportional;
      p.SmoothX2 = 0.5;
      p.SmoothingType = 1;
    }
    curve.AddPoint(p);
  }
  curve.DrawingMode = true;
  curve.SnapToGridY = true;
  curve.OverrideUnitsX = 3;
  // 1 turns StoreRanges on and 8 selects range row 1 in the target's OptionsOf, which is -1 to 1
  // by -24 to 24, the same ranges as this curve.
  WriteSeed("yenvelope_store", "curve", Prefixed(1 | 8, StoredEnvelope(curve)));

  // The older point flags and the preset rescaling.
  YXmlItem old;
  old.name = YString::ConstructFromAscii("Envelope");
  old.SetAttribute("MinX", Text("0"));
  old.SetAttribute("MaxX", Text("2"));
  YXmlItem* a = old.AppendSubItem(YString::ConstructFromAscii("Point"));
  a->SetAttribute("x", Text("0.5"));
  a->SetAttribute("y", Text("1"));
  a->SetAttribute("fixed", Text("1"));
  YXmlItem* b = old.AppendSubItem(YString::ConstructFromAscii("Point"));
  b->SetAttribute("x", Text("1.5"));
  b->SetAttribute("Flags", Text("2"));
  b->SetAttribute("Type", Text("Sines"));
  b->SetAttribute("c", Text("0.75"));
  // 4 sets the preset mark and 2 UseModulatedPoints. The range row is 0, so the owner starts with
  // X from 0 to 1 while the tree says 0 to 2.
  WriteSeed("yenvelope_store", "old", Prefixed(4 | 2, XmlText(old)));
}

void Eqs() {
  YEqGraph graph;
  // Must come before ResetBands, as in the target's own set-up. The code below reaches Bands[4],
  // so at least five bands are needed.
  graph.BandCount = 6;
  graph.ResetBands(false);
  graph.HighPassFrequency = std::make_unique<YEqCutFrequency>();
  graph.HighPassType = std::make_unique<YEqCutType>();
  graph.LowPassFrequency = std::make_unique<YEqCutFrequency>();
  graph.LowPassType = std::make_unique<YEqCutType>();
  graph.HighPassFrequency->value = 1.8;
  graph.HighPassType->value = 5;
  graph.LowPassFrequency->value = 3.9;
  graph.LowPassType->value = 0;
  graph.AutoListenEnabled = true;
  YEqBand& peak = *graph.Bands[1];
  peak.Enabled = true;
  peak.Y = 5.5;
  peak.HarmonicsDepth = 0.5;
  peak.HarmonicsMaxCount = 4;
  peak.HarmonicsSemitones = 7;
  peak.HarmonicEnabled[1] = false;
  YEqBand& cut = *graph.Bands[2];
  cut.Enabled = true;
  cut.Type = YEqBandType::HighPass;
  cut.Order = 3;
  cut.Left = false;
  graph.Bands[4]->Type = YEqBandType::Notch;
  graph.Bands[4]->Width = 0.2;
  auto* area = new YAreaRow();
  area->Name = YString::ConstructFromAscii("Voice");
  area->Min = 2.3;
  area->Max = 3.5;
  area->Row = 1;
  graph.Areas.Items.Add(area);

  YXmlItem item;
  item.name = YString::ConstructFromAscii("SideChain");
  YArchive archive{YArchive::Storing, &item};
  graph.Store(archive);
  // 5 | 8 gives the target 1 + 5 = 6 bands, matching this graph, with the cut settings present.
  // Bit 16 is clear, so it loads a whole graph.
  WriteSeed("yeqgraph_store", "graph", Prefixed(5 | 8, XmlText(item)));

  YXmlItem list;
  list.name = YString::ConstructFromAscii("Graph");
  YArchive listArchive{YArchive::Storing, &list};
  graph.Bands.Store(listArchive);
  // 16 selects the bare band list and 2 gives the target only 1 + 2 = 3 bands, so a list stored
  // from a six-band graph is loaded by a smaller owner.
  WriteSeed("yeqgraph_store", "bands", Prefixed(16 | 2, XmlText(list)));
}

}  // namespace

// Returns 2 on wrong usage. The generators share nothing but g_root, so their order is free.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  Expressions();
  Base64();
  Codecs();
  CompressedStreams();
  ResourceLibraries();
  LargeResourceLibraries();
  Envelopes();
  Eqs();
  return 0;
}
