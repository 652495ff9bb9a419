#include "control/ylinkexpression.h"

#include <mutex>
#include <utility>
#include <vector>

#include "control/ymultiparameter.h"
#include "control/yparametercontroller.h"
#include "core/yexception.h"
#include "plugin/yaudioplugin.h"

namespace {

// The parsed trees of the formula texts met last, by their trimmed lower-case text, under the
// lock. A tree is never changed once kept; past the limit a new text takes the place of the
// one kept longest, so typed formulas cannot grow the list without end (an expression keeps
// the tree it took).
class ParsedFormulas {
 public:
  static constexpr size_t kLimit = 256;

  std::shared_ptr<const ExpressionNode> Find(const YString& text) {
    const std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [known, tree] : entries_) {
      if (known == text) return tree;
    }
    return nullptr;
  }

  // The tree kept for text: the one another thread kept first, if it did.
  std::shared_ptr<const ExpressionNode> Keep(const YString& text, std::shared_ptr<const ExpressionNode> tree) {
    const std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [known, kept] : entries_) {
      if (known == text) return kept;
    }
    if (entries_.size() < kLimit) {
      entries_.emplace_back(text, tree);
    } else {
      entries_[oldest_] = {text, tree};
      oldest_ = (oldest_ + 1) % kLimit;
    }
    return tree;
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<YString, std::shared_ptr<const ExpressionNode>>> entries_;
  size_t oldest_ = 0;
};

ParsedFormulas& Formulas() {
  static ParsedFormulas formulas;
  return formulas;
}

// Parses text against variables; throws as the parser does.
std::shared_ptr<const ExpressionNode> ParsedTree(const YString& text, const ExpressionVariables& variables) {
  ParsedFormulas& formulas = Formulas();
  if (std::shared_ptr<const ExpressionNode> known = formulas.Find(text)) return known;
  std::shared_ptr<const ExpressionNode> parsed(ExpressionEvaluator::Parse(text, variables));
  return formulas.Keep(text, std::move(parsed));
}

}  // namespace

void YLinkExpression::Reset() {
  Root.reset();
  Failed = true;
  Variables.reset();
  Identifiers.Clear();
}

void YLinkExpression::FindIdentifiers(const YString& text) {
  const int32_t length = text.GetLength();
  int32_t position = 0;
  while (position < length) {
    int32_t p = position;
    while (p < length && text.GetAt(p) != u'p') ++p;
    if (p >= length) break;
    // Up to four units after the "p": an optional "-" and digits.
    int32_t read = 0;
    int64_t number = 0;
    bool negative = false;
    int32_t at = p + 1;
    if (at < length && text.GetAt(at) == u'-' && at + 1 < length && text.GetAt(at + 1) >= u'0' &&
        text.GetAt(at + 1) <= u'9') {
      negative = true;
      ++read;
      ++at;
    }
    while (read < 4 && at < length && text.GetAt(at) >= u'0' && text.GetAt(at) <= u'9') {
      number = number * 10 + (text.GetAt(at) - u'0');
      ++read;
      ++at;
    }
    if (negative && read == 1) read = 0;
    LinkIdentifier found;
    found.Index = read > 0 ? static_cast<int32_t>((negative ? -number : number) - 1) : -1;
    found.IsMultiparameter = p > 0 && text.GetAt(p - 1) == u'm' ? 1 : 0;
    found.Start = p - found.IsMultiparameter;
    found.Length = read + 1 + found.IsMultiparameter;
    bool listed = false;
    for (const LinkIdentifier& known : Identifiers) {
      listed = listed || (known.Index == found.Index && known.IsMultiparameter == found.IsMultiparameter);
    }
    if (!listed) Identifiers.Add(found);
    position = p + 1 + read;
  }
}

void YLinkExpression::Compile(const YString& text) {
  YString work = text;
  work.TrimLeft();
  work.TrimRight();
  work.ToLower();
  if (work == YString("x")) {
    Reset();
  } else {
    try {
      Variables = std::make_unique<ExpressionVariables>();
      Identifiers.Clear();
      X = 0;
      FindIdentifiers(work);
      const int32_t x = Variables->Add(YString("x"));
      Variables->entries[x].address = &X;
      // The identifiers are all listed now, so their values stay where the entries point.
      for (LinkIdentifier& id : Identifiers) {
        const int32_t slot = Variables->Add(work.Mid(id.Start, id.Length));
        Variables->entries[slot].address = &id.Value;
      }
      Root = ParsedTree(work, *Variables);
      Failed = false;
    } catch (const YException&) {
      Reset();
    }
  }
  SourceText = text;
}

void YLinkExpression::UpdateVariables(YParameterController* controller, YAudioPlugin* plugin) {
  for (LinkIdentifier& id : Identifiers) {
    id.Value = 0;
    if (id.Index < 0 || plugin == nullptr) continue;
    if (id.IsMultiparameter != 0) {
      if (id.Index < plugin->MultiParameters.count) {
        id.Value = plugin->MultiParameters[id.Index]->GetValueParameter().GetNormalized();
      }
    } else if (controller != nullptr && id.Index < controller->Links.count) {
      if (YParameter* target = controller->Links[id.Index]->GetTarget()) id.Value = target->GetNormalized();
    }
  }
}
