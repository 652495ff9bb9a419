// Writes the seed corpus of yxmlload_fuzz: one small tree in every stored form that our
// writers produce. Run from the fuzz build to refresh the committed seeds:
//   build/fuzz/tests/fuzz/yxmlload_seeds tests/fuzz/corpus/yxmlload
#include <cstdio>
#include <string>

#include "core/yexception.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

namespace {

YVariant Text(const char* text) {
  YVariant v;
  v.SetText(YString::ConstructFromAscii(text));
  return v;
}

// The tree mixes what the stored forms have to carry: text, int32 and double attributes, markup
// characters that XML text must escape, an item with both a value and a child, and one with
// neither.
void Build(YXmlItem& root) {
  root.name = YString::ConstructFromAscii("Preset");
  root.SetAttribute("Name", Text("Warm & <bright>"));
  YVariant version;
  version.SetInt32(3);
  root.SetAttribute("Version", version);
  YXmlItem* envelope = root.AppendSubItem(YString::ConstructFromAscii("Envelope"));
  YVariant x;
  x.SetDouble(0.25);
  envelope->SetAttribute("x", x);
  envelope->value.SetText(YString::ConstructFromAscii("line \"one\"\ttwo"));
  YXmlItem* point = envelope->AppendSubItem(YString::ConstructFromAscii("Point"));
  point->SetAttribute("y", Text("-1.5e3"));
  // Zero and the bytes from 0xFE up cannot stand as plain text. The same eight bytes go in twice,
  // differing only in the last argument, so both kinds of binary value reach the seeds.
  const unsigned char bytes[] = {0, 1, 2, 0xFE, 0xFF, 'Y', 'B', 'X'};
  root.AppendSubItem(YString::ConstructFromAscii("Data"))->SetBinaryValue(bytes, sizeof bytes, false);
  root.AppendSubItem(YString::ConstructFromAscii("Packed"))->SetBinaryValue(bytes, sizeof bytes, true);
  root.AppendSubItem(YString::ConstructFromAscii("Empty"));
}

// The folder has to exist already, since fopen creates none. A failed open throws an int that main
// does not catch, which ends the program with the remaining seeds unwritten.
void WriteFile(const std::string& path, YMemoryStream& stream) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw 1;
  std::fwrite(stream.GetData(), 1, static_cast<size_t>(stream.GetSize()), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  YXmlItem root;
  Build(root);
  // The compact flag reaches only WriteXml, so the binary rows leave it false.
  const struct {
    const char* name;
    int form;  // 0 binary, 1 XML text
    bool compress;
    bool compact;
  } forms[] = {{"binary.ybx", 0, false, false},   {"binary-zlib.ybx", 0, true, false},
               {"text.xml", 1, false, false},      {"text-compact.xml", 1, false, true},
               {"text-zlib.xml", 1, true, true}};
  for (const auto& f : forms) {
    YMemoryStream out;
    if (f.form == 0) {
      YXmlItem::WriteBinary(root, out, f.compress);
    } else {
      YXmlItem::WriteXml(root, out, f.compress, f.compact);
    }
    WriteFile(folder + "/" + f.name, out);
  }
  // This form comes back as a string instead of going to a stream, so it sits outside the table.
  YMemoryStream line;
  line.WriteString(YXmlItem::SaveToText(root));
  WriteFile(folder + "/base64.txt", line);
  return 0;
}
