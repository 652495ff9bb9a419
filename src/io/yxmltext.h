#pragma once
// The XML text form of item trees: the tokenizer that drives a handler through a document,
// the handler that builds a YXmlItem tree from it, and the writer of the two layouts
// (indented for files that people read, compact for machine use and compressed text).
//
// The dialect read is smaller and more forgiving than XML 1.0 in what it leaves out (no
// document type, no namespaces, collapsed whitespace in text), but a document that does not
// end cleanly (an element left open, a tag cut off, unbalanced tags) is an error, never a
// partial tree. An '&' that begins no reference is read as it stands, so hand-edited files
// that say "R&D" still load; the writer escapes every '&'.
#include <cstdint>

#include "core/ystring.h"
#include "io/ycodec.h"
#include "io/ytokenizer.h"
#include "io/yxmlescaper.h"
#include "io/yxmlitem.h"

// The user of the tokenizer. The attribute list handed to OnElement belongs to the
// tokenizer; a handler may move its nodes away (the list must then be left consistent).
class YXmlParseHandler {
 public:
  // A start tag (closing false) with its attributes, or an end tag (closing true) with an
  // empty list. True stops the parse successfully.
  virtual bool OnElement(const YString& name, YXmlAttributeList& attributes, bool closing) = 0;
  // A non-empty piece of character data or CDATA. True stops the parse.
  virtual bool OnText(const YString& text) = 0;

 protected:
  YXmlParseHandler() = default;
  ~YXmlParseHandler() = default;
  YXmlParseHandler(const YXmlParseHandler&) = default;
  YXmlParseHandler& operator=(const YXmlParseHandler&) = default;
};

// The line-based reading state of one document: the tokenizer with the XML classes over a
// text channel whose codec a declaration may switch.
struct YXmlTextReader {
  // Opens the channel on the stream with the codec (reading its byte-order mark) and sets
  // the tokenizer up on it.
  YXmlTextReader(YStream& stream, YCodec* codec);
  YXmlTextReader(const YXmlTextReader&) = delete;
  YXmlTextReader& operator=(const YXmlTextReader&) = delete;
  ~YXmlTextReader() = default;

  YTextChannel channel;
  YTextTokenizer tokenizer;
};

// Runs the document through the handler. True when OnElement stopped the parse or when at
// least one markup construct was read before the input ended; false otherwise. Syntax
// errors throw (code 256, "Invalid file contents. ..."). A document whose last start tag
// was opened without a handler stop is the handler's to judge.
bool ParseXml(YXmlParseHandler& handler, YXmlTextReader& reader);

// The handler of YXmlItem::ReadXml: fills the root, then appends each nested element below
// the current item. Nesting deeper than kMaxXmlDepth levels below the root throws "XML tree
// is nested too deeply." (code 0).
class YXmlTreeBuilder final : public YXmlParseHandler {
 public:
  explicit YXmlTreeBuilder(YXmlItem& newRoot) : root(&newRoot) {}

  bool OnElement(const YString& name, YXmlAttributeList& attributes, bool closing) override;
  bool OnText(const YString& text) override;

  YXmlItem* root;
  // Null before the root's start tag and after its end tag.
  YXmlItem* current = nullptr;
  // Levels of current below the root.
  int32_t depth = 0;
  // Set once the root's end tag was read.
  bool closed = false;
};
