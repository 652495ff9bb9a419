/*
 * Turns XML text into a tree of items and writes such a tree back as text. When reading, ParseXml
 * takes units through the reader's tokenizer and channel and reports tags and text to a handler,
 * which can end the parse by returning true. ReadXml uses YXmlTreeBuilder as that handler: it
 * keeps the open element in current and takes over the attribute nodes that the parser collected
 * for a tag. When writing, WriteXml opens a UTF-8 channel, picks the escaper and hands both to one
 * of two layouts, which walk the tree with a stack of open elements instead of recursion.
 */
#include "io/yxmltext.h"

#include <algorithm>
#include <vector>

#include "core/yexception.h"
#include "core/yprocessshared.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "io/ycompressedstream.h"

namespace {

// Indentation stops growing at this level, so the tabs before an element deeper than this stay the
// same in number; the nesting itself is not limited here.
constexpr int32_t kMaxIndent = 32;
// How much of a bad text an error message quotes.
constexpr int32_t kQuotedUnits = 32;
// The search for a line break begins this many units into the rest of the text, so it is a minimum
// for broken lines and not a maximum: a line runs on until the first space at or after it.
constexpr int32_t kWrapColumn = 60;

[[noreturn]] void ThrowSyntax(const YString& message) { ThrowYException(message, kErrorStreamData); }

[[noreturn]] void ThrowSyntax(const YString& pattern, const YString& argument) {
  throw YException(YString(), YFormatter(pattern).Arg(argument), kErrorStreamData);
}

// The one-unit text of a unit, or a space for none.
YString UnitText(char16_t unit) { return unit == 0 ? YString(" ") : YString(&unit, 1); }

bool IsUnit(const YString& text, char16_t unit) {
  return text.GetLength() == 1 && text.GetAt(0) == unit;
}

// The unit that the tokenizer stands on, or 0 at the end.
char16_t PeekUnit(const YTextTokenizer& t) {
  return t.position < t.line.GetLength() ? t.line.GetAt(t.position) : 0;
}

// The text without units of code 32 and below at both ends.
YString TrimBlanks(const YString& text) {
  int32_t start = 0;
  int32_t end = text.GetLength();
  while (start < end && text.GetAt(start) <= 32) ++start;
  while (end > start && text.GetAt(end - 1) <= 32) --end;
  // A text with nothing to trim, the empty one included, is returned as it is. For an all-blank
  // text start reaches the end and the result is empty.
  if (start == 0 && end == text.GetLength()) return text;
  return text.Mid(start, end - start);
}

// Ends the tag that begins after "<" and the element name: reads the attributes into
// `attributes` and returns the delimiter that ended them ('?' for "?>").
char16_t ReadAttributes(YTextTokenizer& t, YXmlAttributeList& attributes,
                        const YXmlEscaper& escaper) {
  for (;;) {
    // NextSymbol gives 0 in two cases, told apart by t.ended: the input is over, or a name or
    // other token comes next. A delimiter means the attribute list is finished, and it is left to
    // the caller to judge whether it fits the tag.
    const char16_t delimiter = t.NextSymbol();
    if (delimiter != 0) return delimiter;
    if (t.ended) ThrowSyntax("Invalid file contents. No ending delimiter found.");
    const YString name = t.NextToken();
    // A question mark standing alone as a token can only be the start of "?>", so the next symbol
    // has to be the closing bracket.
    if (IsUnit(name, u'?')) {
      const char16_t end = t.NextSymbol();
      if (end != u'>') ThrowSyntax("Invalid file contents. Invalid special element sequence. '{0}'",
                                   UnitText(end));
      return u'?';
    }
    const char16_t equals = t.NextSymbol();
    if (equals != u'=') {
      ThrowSyntax("Invalid file contents. Invalid character found where attribute was expected. '{0}'",
                  UnitText(equals));
    }
    YString raw;
    const char16_t quote = t.NextSymbol();
    if (quote == u'"') {
      raw = t.ReadToDelimiter(u'"', false);
    } else if (quote == 0 && !t.ended) {
      // An unquoted value is accepted too: in x=5 no quote follows the equals sign, and the token
      // 5 becomes the value.
      raw = t.NextToken();
    } else if (quote == 0) {
      ThrowSyntax("Invalid file contents. No ending delimiter found.");
    } else {
      // "x=>" or "x==": a value cannot begin with a delimiter.
      ThrowSyntax("Invalid file contents. No attribute value found. '{0}'", name);
    }
    YVariant value;
    value.SetText(escaper.UnescapeDocumentText(raw));
    // Nothing looks for an earlier node of the same name, so a repeated attribute gives two nodes,
    // of which a lookup finds the first.
    attributes.Append(YHashedName(name), value);
  }
}

// Skips a "<!" construct; a CDATA section's text goes to the handler.
void ReadDeclaration(YXmlParseHandler& handler, YTextTokenizer& t) {
  const char16_t symbol = t.NextSymbol();
  if (symbol == u'>') return;
  if (symbol == 0 && t.ended) ThrowSyntax("Invalid file contents. No ending delimiter found.");
  // When no delimiter follows, the unit is only looked at, not consumed; it decides which of the
  // three constructs this is and so which ending to search for.
  const char16_t next = symbol == 0 ? PeekUnit(t) : symbol;
  if (next == u'[') {
    ++t.position;
    YString keyword = TrimBlanks(t.ReadToDelimiter(u'[', false));
    const YString content = TrimBlanks(t.ReadToText("]]>"));
    // The content is passed on without unescaping, unlike ordinary text: a section holding a&lt;b
    // keeps those units literally. Sections with another keyword are read to their end and
    // dropped.
    if (CompareFoldedTexts(keyword, "CDATA") == 0 && !content.IsEmpty()) handler.OnText(content);
  } else if (next == u'-') {
    // A comment must be read to its full ending, because a ">" inside it, as in "<!-- a > b -->",
    // does not close it.
    t.ReadToText("-->");
  } else {
    t.ReadToDelimiter(u'>', false);
  }
}

// The tags of one element and its attributes in the writer's common form.
void WriteStartTag(const YXmlItem& item, YTextChannel& w, const YXmlEscaper& entities) {
  // The tag is left open after the last attribute; the caller adds ">" or "/>" depending on
  // HasContent.
  YCodec* codec = w.codec;
  codec->Write(w, "<");
  codec->Write(w, StorableXmlName(item.name));
  for (const YXmlAttribute* node = item.attributes.first; node != nullptr; node = node->next) {
    codec->Write(w, " ");
    codec->Write(w, StorableXmlName(YString(node->key.name)));
    codec->Write(w, "=\"");
    codec->Write(w, entities.Escape(node->value.ToString()));
    codec->Write(w, "\"");
  }
}

void WriteEndTag(const YXmlItem& item, YTextChannel& w) {
  w.codec->Write(w, "</");
  w.codec->Write(w, StorableXmlName(item.name));
  w.codec->Write(w, ">");
}

bool HasContent(const YXmlItem& item) {
  // Decides between "<a/>" and a start and end tag pair. Both layouts rely on it, and an item with
  // attributes alone counts as having no content.
  return item.subItems.first != nullptr || !item.value.IsEmpty();
}

void WriteTabs(YTextChannel& w, int32_t count) {
  static constexpr char16_t kTabs[] = u"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  // The count is held to the length of the literal, less its terminating zero, so that the text
  // made below never reads past the array. A negative count writes nothing.
  count = std::clamp(count, 0, static_cast<int32_t>(sizeof(kTabs) / sizeof(kTabs[0]) - 1));
  if (count > 0) w.codec->Write(w, YString(kTabs, count));
}

// An element whose end tag is still to come, with the depth it was written at.
struct OpenElement {
  const YXmlItem* item;
  int32_t depth;
};

// The writer's escaper with its lookup, built once for the process (YProcessShared): every
// analyzer of an instance writes its settings as text to compare them, and each build of the
// lookup made and freed its 256 texts. Only read once built, so any thread may write with it.
struct WriterEntities {
  WriterEntities() { entities.BuildLookup(); }
  YXmlEscaper entities;
};

}  // namespace

// ---- reading ----

YXmlTextReader::YXmlTextReader(YStream& stream, YCodec* codec) {
  channel.Open(stream, codec, false);
  // The tokenizer points at the reader's own channel, so the reader must stay in place while it is
  // used. This link is also how a change of the channel's codec during the parse reaches the
  // tokenizer.
  tokenizer.source = &channel;
  tokenizer.SetXmlClasses();
}

bool ParseXml(YXmlParseHandler& handler, YXmlTextReader& reader) {
  YTextTokenizer& t = reader.tokenizer;
  const YXmlEscaper escaper;
  YXmlAttributeList attributes;
  // Becomes true with the first tag or declaration and is the result at the end of the input, so a
  // caller can tell a stream without any markup from one that had some.
  bool markup = false;
  for (;;) {
    const YString text = t.ReadUntil(u'<');
    // Text is delivered before the test for the end, so a run after the last tag still reaches the
    // handler. Entities are resolved first, which means the handler sees the final units.
    if (!text.IsEmpty() && handler.OnText(escaper.UnescapeDocumentText(text))) return markup;
    if (t.ended) return markup;

    const char16_t symbol = t.NextSymbol();
    if (symbol == u'/') {
      const YString name = t.NextToken();
      if (name.IsEmpty() || t.ClassOf(name.GetAt(0)) == YTextTokenizer::kSymbol) {
        ThrowSyntax("Invalid file contents. Invalid closing element syntax. '{0}'", name);
      }
      if (t.NextSymbol() != u'>') {
        ThrowSyntax("Invalid file contents. Invalid closing element syntax. '{0}'", name);
      }
      markup = true;
      // The attribute list is empty here, since each pass that fills it also clears it before the
      // next one.
      if (handler.OnElement(name, attributes, true)) return true;
      continue;
    }
    if (symbol == u'!') {
      markup = true;
      ReadDeclaration(handler, t);
      continue;
    }
    if (symbol != 0) continue;  // "<" before another delimiter: both dropped
    if (t.ended) ThrowSyntax("Invalid file contents. No element name found. '{0}'", " ");

    const YString name = t.NextToken();
    const char16_t end = ReadAttributes(t, attributes, escaper);
    const bool instruction = name.GetAt(0) == u'?';
    bool empty = false;
    if (end == u'?') {
      // "?>" closes only a processing instruction.
      if (!instruction) {
        // An instruction's name begins with the question mark, as in "?xml"; an element that ends
        // in "?>" without such a name, like "<a ?>", is refused.
        ThrowSyntax("Invalid file contents. Invalid special element sequence. '{0}'", "?");
      }
    } else if (end == u'/') {
      const char16_t after = t.NextSymbol();
      if (after != u'>') {
        ThrowSyntax("Invalid file contents. Invalid element finishing sequence. '{0}'",
                    UnitText(after != 0 ? after : PeekUnit(t)));
      }
      empty = true;
    } else if (end != u'>') {
      ThrowSyntax("Invalid file contents. Special character found where attribute was expected. '{0}'",
                  UnitText(end));
    }
    markup = true;
    if (instruction) {
      const YXmlAttribute* encoding = attributes.Find("encoding");
      // The declared encoding replaces the codec in the middle of the stream. Instructions are not
      // reported to the handler, so they leave no trace in the tree.
      if (encoding != nullptr) reader.channel.codec = YCodec::FindByName(encoding->value.ToString());
    } else {
      if (handler.OnElement(name, attributes, false)) return true;
      YXmlItem::ClearAttributes(attributes);
      // "<a/>" is reported as an opening and then a closing call, so a handler needs no special
      // case for it. The list is cleared in between so that the closing call carries no
      // attributes.
      if (empty && handler.OnElement(name, attributes, true)) return true;
    }
    YXmlItem::ClearAttributes(attributes);
  }
}

bool YXmlTreeBuilder::OnElement(const YString& name, YXmlAttributeList& attributes, bool closing) {
  if (closing) {
    if (current == nullptr) {
      ThrowSyntax("Invalid file contents. Closing element without an open element. '{0}'", name);
    }
    // The comparison ignores case, so "<Item></item>" is a matching pair.
    if (CompareFoldedTexts(name, current->name) != 0) {
      ThrowSyntax("Invalid file contents. Invalid closing element name.");
    }
    // depth counts the levels below the root, so 0 means that the root itself is closing.
    // Returning true stops the parse there, and whatever follows the root in the stream is not
    // parsed.
    if (depth == 0) {
      current = nullptr;
      closed = true;
      return true;
    }
    current = current->parent;
    --depth;
    return false;
  }
  if (current == nullptr) {
    root->name = name;
    current = root;
  } else {
    // The check comes before the append: at depth 999 a sub-item is still added and depth becomes
    // 1000, and an element opened inside that one throws.
    if (depth >= kMaxXmlDepth) ThrowYException("XML tree is nested too deeply.");
    current = current->AppendSubItem(name);
    ++depth;
  }
  // The nodes change lists without being copied.
  YXmlAttributeList& target = current->attributes;
  // Each node is taken off the front before its links are overwritten, then put at the end of the
  // item's list, which keeps document order. From then on the item owns the node and destroys it.
  while (YXmlAttribute* node = attributes.first) {
    attributes.first = node->next;
    node->previous = target.last;
    node->next = nullptr;
    if (target.last != nullptr) {
      target.last->next = node;
    } else {
      target.first = node;
    }
    target.last = node;
    ++target.count;
  }
  // first is already null after the loop; last and count must follow, or the parser's next append
  // would link to a node that now belongs to the item.
  attributes.last = nullptr;
  attributes.count = 0;
  return false;
}

bool YXmlTreeBuilder::OnText(const YString& text) {
  const YString trimmed = TrimBlanks(text);
  // Blank runs between tags end here, which is why line breaks and indentation outside the root
  // raise no error.
  if (trimmed.IsEmpty()) return false;
  if (current == nullptr) {
    throw YException(YString(), YFormatter("Text outside of any element. '{0}'")
                                    .Arg(trimmed.Mid(0, std::min(kQuotedUnits, trimmed.GetLength()))),
                     kErrorGeneral);
  }
  // Text split by sub-items is joined with one space: "<a>one<b/>two</a>" gives a the value "one
  // two".
  if (!current->value.IsEmpty()) current->value.AppendText(" ");
  current->value.AppendText(trimmed);
  return false;
}

void YXmlItem::ReadXml(YXmlItem& item, YStream& stream) {
  // Clear leaves the name alone, so it is emptied separately; the test below for a document
  // without elements depends on that.
  item.Clear();
  item.name = YString();
  try {
    YXmlTextReader reader(stream, YCodec::FindByName("utf-8"));
    YXmlTreeBuilder builder(item);
    if (!ParseXml(builder, reader)) ThrowYException("Error parsing a XML file.");
    // This has to come before the closed test: without any element builder.current is null, and
    // quoting its name would dereference it.
    if (item.name.IsEmpty()) ThrowYException("The XML does not contain any elements.");
    if (!builder.closed) {
      ThrowSyntax("Invalid file contents. Element is not closed. '{0}'", builder.current->name);
    }
  } catch (...) {
    // What was built before the error is no document.
    item.Clear();
    item.name = YString();
    throw;
  }
}

void YXmlItem::ReadXmlAnyCompression(YXmlItem& item, YStream& stream) {
  int64_t start = 0;
  try {
    // The position is taken before anything is read, for the second attempt. A stream that cannot
    // tell its position is taken to start at 0.
    start = std::max<int64_t>(0, stream.GetPosition());
  } catch (const YException&) {
    start = 0;
  }
  try {
    YZlibStream unpacker;
    unpacker.Open(&stream, false, 0);
    ReadXml(item, unpacker);
    return;
  } catch (const YException&) {
  }
  // The failed attempt has already consumed bytes, so the stream goes back to the start. ReadXml
  // left the item empty, and the unpacker is gone by now.
  stream.Seek(start, 0);
  ReadXml(item, stream);
}

// ---- writing ----

void YXmlItem::WriteXml(const YXmlItem& item, YStream& stream, bool compress, bool compact) {
  if (compress) {
    YZlibStream packer;
    packer.Open(&stream, true, 100);
    // The inner call closes its text channel before FinishDeflate ends the compressed data, so the
    // whole text is handed over first.
    WriteXml(item, packer, false, true);
    packer.FinishDeflate();
    packer.Close();
    return;
  }
  YCodec* codec = YCodec::FindByName("utf-8");
  YTextChannel writer;
  writer.Open(stream, codec, true);
  codec->WriteLine(writer, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  YXmlEscaper own;
  const WriterEntities* shared = YProcessShared<WriterEntities>::Get();
  // The shared escaper can be unavailable; then a local one is built for this call alone. It is
  // declared in this scope because entities may refer to it until the writing ends.
  if (shared == nullptr) own.BuildLookup();
  const YXmlEscaper& entities = shared != nullptr ? shared->entities : own;
  if (compact) {
    WriteXmlCompact(item, writer, entities, 0);
  } else {
    WriteXmlIndented(item, writer, entities, 0);
  }
  writer.Close();
}

void YXmlItem::WriteXmlIndented(const YXmlItem& item, YTextChannel& w, const YXmlEscaper& entities,
                                int32_t depth) {
  YCodec* codec = w.codec;
  std::vector<OpenElement> open;
  const YXmlItem* node = &item;
  int32_t level = std::min(depth, kMaxIndent);
  for (;;) {
    WriteTabs(w, level);
    WriteStartTag(*node, w, entities);
    if (HasContent(*node)) {
      codec->WriteLine(w, ">");
      // Raw spaces stand alone between other units here, so a break at one never leaves a
      // blank at the start of a line.
      const YString text =
          node->value.IsEmpty() ? YString() : entities.EscapeElementText(node->value.ToString());
      const int32_t length = text.GetLength();
      int32_t p = 0;
      while (p < length) {
        WriteTabs(w, level + 1);
        int32_t space = -1;
        if (length - p > kWrapColumn) {
          // With 100 units left and the first space at offset 70, the line takes 70 units, the
          // space is dropped and the next line starts at 71. Its 29 units are too few to search
          // and are written whole.
          for (int32_t i = p + kWrapColumn; i < length; ++i) {
            if (text.GetAt(i) == u' ') {
              space = i;
              break;
            }
          }
        }
        if (space < 0) {
          codec->WriteLine(w, p == 0 ? text : text.Mid(p, length - p));
          break;
        }
        codec->WriteLine(w, text.Mid(p, space - p));
        p = space + 1;
      }
      if (node->subItems.first != nullptr) {
        // The end tag waits on the stack until the last sub-item is done. The level is stored with
        // it because it cannot be counted back once capped: parent and child may both stand at 32.
        open.push_back({node, level});
        node = node->subItems.first;
        level = std::min(level + 1, kMaxIndent);
        continue;
      }
      WriteTabs(w, level);
      WriteEndTag(*node, w);
      codec->WriteLine(w, "");
    } else {
      codec->WriteLine(w, "/>");
    }
    // On to the next sibling, closing the parents whose last child this was.
    for (;;) {
      // Tested before the sibling step, so the siblings of the item that the call started on are
      // never written.
      if (open.empty()) return;
      if (node != open.back().item->subItems.last && node->next != nullptr) {
        node = node->next;
        break;
      }
      node = open.back().item;
      level = open.back().depth;
      open.pop_back();
      WriteTabs(w, level);
      WriteEndTag(*node, w);
      codec->WriteLine(w, "");
    }
  }
}

void YXmlItem::WriteXmlCompact(const YXmlItem& item, YTextChannel& w, const YXmlEscaper& entities,
                               int32_t depth) {
  YCodec* codec = w.codec;
  std::vector<OpenElement> open;
  const YXmlItem* node = &item;
  // Not capped as in the indented layout, since it only decides where line breaks go.
  int32_t level = depth;
  for (;;) {
    if (node->name.IsEmpty()) ThrowYException("XML entity cannot have empty name.");
    WriteStartTag(*node, w, entities);
    bool finished = true;
    if (HasContent(*node)) {
      codec->Write(w, ">");
      if (!node->value.IsEmpty()) codec->Write(w, entities.EscapeElementText(node->value.ToString()));
      if (node->subItems.first != nullptr) {
        open.push_back({node, level});
        node = node->subItems.first;
        ++level;
        finished = false;
      } else {
        WriteEndTag(*node, w);
      }
    } else {
      codec->Write(w, "/>");
    }
    if (!finished) continue;
    // Line breaks follow only the root and its direct sub-items, so a tree a with b and c, where c
    // holds d, comes out as "<a><b/>", "<c><d/></c>" and "</a>" on three lines.
    if (level <= 1) codec->Write(w, "\n");
    for (;;) {
      if (open.empty()) return;
      if (node != open.back().item->subItems.last && node->next != nullptr) {
        node = node->next;
        break;
      }
      node = open.back().item;
      level = open.back().depth;
      open.pop_back();
      WriteEndTag(*node, w);
      if (level <= 1) codec->Write(w, "\n");
    }
  }
}
