#include "core/ytextfilter.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/yexception.h"

// ---- YTextFilter ----

void YTextFilter::Set(const YString& text) {
  Clear();
  YStringArray alternatives;
  text.Split(u'|', alternatives, YString());
  for (const YString& alternative : alternatives) {
    YStringArray words;
    alternative.Split(u'&', words, YString());
    if (words.IsEmpty()) continue;
    // Each new object is held until the array that owns it has taken it, so a failed
    // allocation on the way leaks nothing.
    std::unique_ptr<Group> group(new Group);
    for (const YString& word : words) {
      std::unique_ptr<YStringSearch> search(new YStringSearch(word, false));
      group->Add(search.get());
      search.release();
    }
    groups.Add(group.get());
    group.release();
  }
}

bool YTextFilter::Matches(const YString& text) const {
  if (groups.IsEmpty()) return true;
  for (const Group* group : groups) {
    bool all = true;
    for (const YStringSearch* word : *group) {
      if (word->Find(text, 0) < 0) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

void YTextFilter::Clear() { groups.Clear(false, true); }

// ---- YStringSet ----

YStringSet::~YStringSet() {
  for (char* block : blocks) std::free(block);
}

char* YStringSet::Place(int32_t length) {
  if (length + used + 1 > kBlockSize) {
    char* block = static_cast<char*>(std::malloc(kBlockSize));
    if (block == nullptr) throw std::bad_alloc();
    try {
      blocks.Add(block);
    } catch (...) {
      std::free(block);
      throw;
    }
    used = 0;
  }
  char* copy = blocks[blocks.GetCount() - 1] + used;
  used += length + 1;
  return copy;
}

namespace {

// The 8-bit copy: units of 256 and above keep the low byte of their accent-folded unit.
void FoldInto(const YString& text, char* copy) {
  const int32_t length = text.GetLength();
  const char16_t* units = text.GetWide();
  for (int32_t i = 0; i < length; ++i) {
    const char16_t unit = units[i];
    copy[i] = static_cast<char>(unit < 256 ? unit : FoldAccent(unit) & 0xFF);
  }
  copy[length] = 0;
}

}  // namespace

const char* YStringSet::AddText(const YString& text) {
  if (text.IsNarrow()) return text.GetNarrow();
  const int32_t length = text.GetLength();
  if (length >= kBlockSize) ThrowYException("YStringSet failure", 0);
  char* copy = Place(length);
  FoldInto(text, copy);
  return copy;
}

// ---- YSharedStringSet ----

namespace {

struct SharedTexts {
  std::mutex mutex;
  YStringSet pool;
  // The pooled copies by their bytes.
  std::unordered_set<std::string_view> index;
};

SharedTexts& GetSharedTexts() {
  // Destroyed with the library, so that a host that loads and unloads it many times keeps
  // nothing of it. A table destroyed after it only drops its pointers into the pool; it never
  // reads the texts again.
  static SharedTexts texts;
  return texts;
}

}  // namespace

const char* YSharedStringSet::AddText(const YString& text) {
  if (text.IsNarrow()) return text.GetNarrow();
  const int32_t length = text.GetLength();
  if (length >= YStringSet::kBlockSize) ThrowYException("YStringSet failure", 0);
  std::string folded(static_cast<std::size_t>(length) + 1, '\0');
  FoldInto(text, folded.data());
  const std::string_view key(folded.data(), static_cast<std::size_t>(length));
  SharedTexts& texts = GetSharedTexts();
  std::lock_guard<std::mutex> lock(texts.mutex);
  if (const auto found = texts.index.find(key); found != texts.index.end()) return found->data();
  // Placed first: a failed insertion only leaves unused bytes behind.
  char* copy = texts.pool.Place(length);
  std::memcpy(copy, folded.data(), static_cast<std::size_t>(length) + 1);
  texts.index.insert(std::string_view(copy, static_cast<std::size_t>(length)));
  return copy;
}
