/*
 * Maps a controller's value onto one row of the plug-in's parameter table and moves the settings
 * behind that mapping to and from an archive. Loading resolves the stored name to TargetIndex,
 * rebuilds the curve's evaluator and compiles the formula, so those must be done before values
 * flow. MapValue then takes a 0..1 input through curve, formula and range, and ApplyToTarget hands
 * a result to the row that TargetIndex points to. MapValueBack goes the other way, from the
 * target's present value. The compiled formula is shared between threads under ExpressionLock,
 * which the audio thread only tries to take.
 */
#include "control/yparameterlink.h"

#include <cmath>
#include <cstring>

#include "control/ymultiparameter.h"
#include "control/yparametercontroller.h"
#include "core/yexception.h"
#include "core/yintlimits.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"

// A link without an owner resolves to -1, which GetTarget later turns into a null target.
int32_t FindParameterIndexByName(YAudioPlugin* plugin, const YString& name, YString* rename) {
  if (plugin == nullptr) return -1;
  // The plug-in's look-up also maps the names of older versions and logs what it mapped.
  return plugin->FindParameterIndexByName(name, rename);
}

// ---- the link ----

namespace {

void SetupUnitParameter(YValueParameter& parameter, const char* name, double initial) {
  parameter.value.min = 0;
  parameter.value.max = 1;
  parameter.value.inc = 0.00025;
  parameter.value.maxinc = 0.0025;
  parameter.value.def = initial;
  parameter.value.Set(initial);
  parameter.value.changed = 0;
  parameter.InitializeFormatted(nullptr, YString::ConstructFromAscii(name), YString(), YString());
}

// Lenient: what the value lacks reads as zeros, and a value that cannot be read as all zeros.
template <typename Stored>
void ReadBankValues(const YXmlItem& item, double* values, int32_t count) {
  // The buffer has room for all 129 banks whatever count is, so callers must limit count to
  // kBankValueCount first.
  Stored loaded[YParameterLink::kBankValueCount] = {};
  try {
    item.GetBinaryValue(loaded, static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(Stored)), false, 2);
  } catch (const YException&) {
    // A read that throws may already have filled part of the buffer; clearing it keeps half-read
    // values out of the banks.
    std::memset(loaded, 0, sizeof(loaded));
  }
  for (int32_t i = 0; i < count; ++i) values[i] = loaded[i];
}

}  // namespace

bool SameTextNoCase(const YString& a, const YString& b) {
  return a.GetLength() == b.GetLength() && a.CompareNoCase(0, b, 0, kWholeLength) == 0;
}

void TransferText(YArchive& archive, const YHashedName& key, YString& text) {
  if (archive.IsStoring()) {
    if (!text.IsEmpty()) SetTextAttribute(*archive.item, key, text);
  } else {
    text = archive.item->GetAttributeText(key, YString());
  }
}

// Bind gets the address of TargetIndex, not its value: the index is still 0 here and is set later
// by Transfer or ResolveTarget.
YParameterLink::YParameterLink(YAudioPlugin* owner) : Owner(owner) {
  Value.InitializeController(YString("Value"), 0);
  MaxValue.InitializeController(YString("MaxValue"), 1);
  SetupUnitParameter(Range, "Range", 1);
  Value.Bind(owner, &TargetIndex);
  MaxValue.Bind(owner, &TargetIndex);
  ResetBankValues();
}

YParameterLink::~YParameterLink() = default;

// The evaluator is built from the curve, so it is updated after the line is set; EvaluateShape
// reads the evaluator alone.
YLinkShape::YLinkShape() {
  Curve.SetLine(0, 1);
  Evaluator.Update(Curve, false, true);
}

YLinkShape& YParameterLink::MakeShape() {
  if (Shape == nullptr) Shape = std::make_unique<YLinkShape>();
  return *Shape;
}

// Growing copies the kept values and fills the new banks with 0.5, so Write(4) on an empty object
// gives four values of 0.5. A smaller count never shrinks the room. A later call that grows it
// frees the old array, so don't keep the returned pointer across calls. With count 0 and no room
// yet the result is null.
double* YLinkBankValues::Write(int32_t count) {
  if (count > kCount) count = kCount;
  if (count > size) {
    auto grown = std::make_unique<double[]>(static_cast<std::size_t>(count));
    for (int32_t k = 0; k < count; ++k) grown[k] = k < size ? values[k] : kDefault;
    values = std::move(grown);
    size = count;
  }
  return values.get();
}

void YLinkBankValues::Reset() {
  for (int32_t k = 0; k < size; ++k) values[k] = kDefault;
}

void YLinkBankValues::Clamp() {
  for (int32_t k = 0; k < size; ++k) values[k] = ClampUnitInterval(values[k]);
}

void YParameterLink::ResetBankValues() {
  BankValues.Reset();
  Interpolate = true;
}

void YParameterLink::Transfer(YArchive& archive) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    StoreBoolAttribute(archive, "ParameterEnabled", ParameterEnabled, true);
    SetTextAttribute(item, "ParameterName", ParameterName);
    TransferText(archive, YHashedName(YString("Name")), Name);
    Value.TransferDouble(archive, YString("Value"), 0.5);
    MaxValue.TransferDouble(archive, YString("MaxValue"), 1);
    Range.TransferDouble(archive, YString("Range"), 1);
    SetIntAttribute(item, "FullRange", FullRange);
    StoreBoolAttribute(archive, "Invert", Invert, false);
    StoreBoolAttribute(archive, "UseFirstRange", UseFirstRange, false);
    StoreBoolAttribute(archive, "ParameterExpressionEnabled", ParameterExpressionEnabled, false);
    StoreBoolAttribute(archive, "ParameterExpressionPostProcess", ParameterExpressionPostProcess, false);
    // Loading takes "x" when the attribute is absent, so the identity formula needs no entry. The
    // comparison ignores case, so "X" is left out too and comes back as "x".
    if (!SameTextNoCase(ParameterExpression, YString("x"))) {
      SetTextAttribute(item, "ParameterExpression", ParameterExpression);
    }
    StoreBoolAttribute(archive, "ShapeEnabled", ShapeEnabled, false);
    // A curve that is switched off is not written. MakeShape covers a flag set without a curve:
    // the straight line is stored then.
    if (ShapeEnabled) {
      YArchive shape = archive.ForChild(item.GetOrAddSubItem(YString("Shape")));
      MakeShape().Curve.Store(shape, true);
    }
    return;
  }
  ParameterEnabled = yxml::ReadBool(item, "ParameterEnabled", true);
  ParameterName = item.GetAttributeText(YHashedName(YString("ParameterName")), YString());
  // An element without a target name switches the link off and ends here; the settings below keep
  // the values they had.
  if (ParameterName.IsEmpty()) {
    ParameterEnabled = false;
    TargetIndex = 0;
    return;
  }
  // The name is both the search text and the place for its current form, so an older name is
  // replaced at once. An unknown name gives -1 and the rest still loads.
  TargetIndex = FindParameterIndexByName(Owner, ParameterName, &ParameterName);
  TransferText(archive, YHashedName(YString("Name")), Name);
  Value.TransferDouble(archive, YString("Value"), 0.5);
  MaxValue.TransferDouble(archive, YString("MaxValue"), 1);
  Range.TransferDouble(archive, YString("Range"), 1);
  // A missing attribute reads as 0, Symmetric, although a new link starts with MinMax; storing
  // therefore writes FullRange without a condition.
  FullRange = yxml::ReadInt(item, "FullRange", 0);
  Invert = yxml::ReadBool(item, "Invert", false);
  UseFirstRange = yxml::ReadBool(item, "UseFirstRange", false);
  ParameterExpressionEnabled = yxml::ReadBool(item, "ParameterExpressionEnabled", false);
  ParameterExpressionPostProcess = yxml::ReadBool(item, "ParameterExpressionPostProcess", false);
  ParameterExpression = item.GetAttributeText(YHashedName(YString("ParameterExpression")), YString("x"));
  // The flag is read only when the curve is there, so a new link stays unshaped if the element
  // says ShapeEnabled but has no "Shape" child.
  if (YXmlItem* shape = item.FindSubItem(YString("Shape"))) {
    ShapeEnabled = yxml::ReadBool(item, "ShapeEnabled", false);
    if (ShapeEnabled) {
      YArchive child = archive.ForChild(shape);
      YLinkShape& made = MakeShape();
      made.Curve.Store(child, true);
      made.Evaluator.Update(made.Curve, false, false);
    }
  }
  if (ParameterExpressionEnabled) CompileExpression(false);
}

void YParameterLink::TransferInterpolation(YArchive& archive, YMultiParameter* controller) {
  Transfer(archive);
  // Bank values have a meaning only in Banks mode; other links go back to 0.5 everywhere with
  // interpolation on.
  if (controller == nullptr || controller->Mode < YMultiParameter::kBanks) {
    ResetBankValues();
    return;
  }
  StoreBoolAttribute(archive, "Interpolate", Interpolate, true);
  // The count comes from the controller, and the limits keep it within the fixed 129-value buffers
  // used below and in ReadBankValues.
  int32_t count = controller->BankCount;
  if (count < 0) count = 0;
  if (count > kBankValueCount) count = kBankValueCount;
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    // ExtRes marks the values as doubles. Loading takes an element without it as floats, so the
    // mark and the format written must change together.
    SetBoolAttribute(item, "ExtRes", true);
    double stored[kBankValueCount];
    // Reading through the index operator supplies 0.5 for banks beyond the kept ones, so the full
    // count is written.
    for (int32_t k = 0; k < count; ++k) stored[k] = BankValues[k];
    item.SetBinaryValue(stored, static_cast<int64_t>(count) * 8, false);
    return;
  }
  const bool extended = yxml::ReadBool(item, "ExtRes", false);
  if (extended) {
    ReadBankValues<double>(item, BankValues.Write(count), count);
  } else {
    ReadBankValues<float>(item, BankValues.Write(count), count);
  }
  // Loaded numbers may lie outside 0..1; the mapping expects normalized values. One that is no
  // number becomes 1.
  BankValues.Clamp();
}

// True means only that there was a name: when the table lacks it, TargetIndex is -1 and the result
// is still true.
bool YParameterLink::ResolveTarget() {
  if (ParameterName.IsEmpty()) {
    ParameterEnabled = false;
    TargetIndex = 0;
    return false;
  }
  TargetIndex = FindParameterIndexByName(Owner, ParameterName, &ParameterName);
  return true;
}

// Pass true only while holding ExpressionLock. A first formula is compiled apart and put in place
// afterwards, so a throwing Compile leaves Expression null. Later calls recompile only when the
// text differs by more than case.
void YParameterLink::CompileExpression(bool alreadyLocked) {
  std::unique_lock<YWatchedMutex> lock(ExpressionLock, std::defer_lock);
  if (!alreadyLocked) lock.lock();
  if (Expression == nullptr) {
    auto compiled = std::make_unique<YLinkExpression>();
    compiled->Compile(ParameterExpression);
    Expression = std::move(compiled);
  } else if (!SameTextNoCase(ParameterExpression, Expression->SourceText)) {
    Expression->Compile(ParameterExpression);
  }
}

// ---- mapping ----

double YParameterLink::MapRange(double m, int32_t linkIndex, const YParameterLink* firstLink) const {
  // Only the range settings come from the first link; Invert below stays this link's own.
  const YParameterLink* source = UseFirstRange && linkIndex != 0 && firstLink != nullptr ? firstLink : this;
  if (Invert) m = -m;
  const double v = source->Value.value.Get();
  const double r = source->Range.value.Get();
  const double u = (m + 1) * 0.5;
  double result;
  switch (source->FullRange) {
    case Symmetric: {
      // The swing shrinks to the nearer border and stays centred on v: v 0.9 with r 0.4 gives half
      // 0.1, so 0.8..1.
      double half = r * 0.5;
      if (v < half) half = v;
      if (1 - v < half) half = 1 - v;
      result = v + m * half;
      break;
    }
    case SymmetricShifted: {
      // Here the centre moves and the width stays: v 0.9 with r 0.4 puts c at 0.8, so 0.6..1.
      double c = v < 1 - r * 0.5 ? v : 1 - r * 0.5;
      if (c < r * 0.5) c = r * 0.5;
      result = c + m * r * 0.5;
      break;
    }
    case Up:
      result = v + u * (r < 1 - v ? r : 1 - v);
      break;
    case Down:
      result = v - u * (r < v ? r : v);
      break;
    case MinMax:
      // MaxValue may lie below Value, and the range then runs downwards: from 0.8 to 0.2, u 0.25
      // gives 0.65.
      result = v + u * (source->MaxValue.value.Get() - v);
      break;
    default:
      result = v;
      break;
  }
  return ClampUnitInterval(result);
}

std::unique_lock<YWatchedMutex> YParameterLink::LockExpression() {
  if (!YAudioThreadScope::IsAudioThread()) return std::unique_lock<YWatchedMutex>(ExpressionLock);
  // The audio thread only tries; the multiparameter that drives the links takes the refusal
  // as a busy lock and drives them again with the next block.
  std::unique_lock<YWatchedMutex> lock(ExpressionLock, std::try_to_lock);
  if (!lock.owns_lock()) ThrowYException(YString("Could not acquire lock."), 0);
  return lock;
}

// The lock is held through the evaluation because CompileExpression may change the formula
// meanwhile. It is taken before the flag is tested, so on the audio thread a busy lock throws even
// when the formula is off.
double YParameterLink::EvaluateExpression(double x) {
  const std::unique_lock<YWatchedMutex> lock = LockExpression();
  if (ParameterExpressionEnabled && HasUsableExpression()) x = Expression->Evaluate(x);
  return x;
}

// With MinMax from 0.2 to 0.6 and no shape or formula, x 0.25 becomes m -0.5, then u 0.25, and
// gives 0.3; with Invert, u is 0.75 and the result 0.5.
double YParameterLink::MapValue(double x, int32_t linkIndex, const YParameterLink* firstLink) {
  if (ShapeEnabled) x = EvaluateShape(x);
  if (!ParameterExpressionPostProcess) x = ClampUnitInterval(EvaluateExpression(x));
  double result = MapRange(2 * x - 1, linkIndex, firstLink);
  if (ParameterExpressionPostProcess) result = ClampUnitInterval(EvaluateExpression(result));
  return result;
}

YParameter* YParameterLink::GetTarget() const {
  if (Owner == nullptr) return nullptr;
  YParameterTable& table = Owner->GetTable();
  return TargetIndex >= 0 && TargetIndex < table.GetCount() ? table[TargetIndex].parameter : nullptr;
}

void YParameterLink::ApplyToTarget(double v) {
  YParameter* target = GetTarget();
  if (target == nullptr) return;
  if (target->SetNormalized(v)) target->SetTargetNormalized(v);
}

void YParameterLink::RefreshExpressionVariables(YParameterController* controller) {
  const std::unique_lock<YWatchedMutex> lock = LockExpression();
  if (HasUsableExpression()) Expression->UpdateVariables(controller, Owner);
}

// Evaluates the formula directly instead of through EvaluateExpression, which would take the lock
// the caller already holds.
double YParameterLink::MapValueBack(YParameterController* controller) {
  const bool usable = ParameterExpressionEnabled && HasUsableExpression();
  if (usable) Expression->UpdateVariables(controller, Owner);
  YParameter* target = GetTarget();
  double t = target != nullptr ? target->GetNormalized() : 0;
  if (usable && !ParameterExpressionPostProcess) t = ClampUnitInterval(Expression->Evaluate(t));
  const double low = Value.GetProcessing();
  const double high = MaxValue.GetProcessing();
  // From 0.2 to 0.6, a target at 0.3 gives 0.25. When both ends are equal the division yields an
  // infinity or no number, and the clamp turns that into 0 for a target below them and 1
  // otherwise.
  double d = ClampUnitInterval((t - low) / (high - low));
  if (usable && ParameterExpressionPostProcess) d = ClampUnitInterval(Expression->Evaluate(d));
  return d;
}

void YParameterLink::RegisterDependencies(int32_t m) {
  if (Owner == nullptr) return;
  YOwnedPointerArray<YMultiParameter>& multis = Owner->MultiParameters;
  // Waits for the lock on whatever thread it runs, unlike LockExpression, and keeps it while the
  // identifiers are walked, since a recompilation could change them.
  std::lock_guard<YWatchedMutex> lock(ExpressionLock);
  if (!HasUsableExpression()) return;
  for (const LinkIdentifier& id : Expression->Identifiers) {
    // A formula can name a multiparameter index that the plug-in does not have; such identifiers
    // are passed over.
    if (id.IsMultiparameter != 0 && id.Index >= 0 && id.Index < multis.count) multis[id.Index]->AddDependent(m);
  }
  // A target that is a multiparameter's value parameter makes that one drive this one too.
  const int32_t row = FindParameterIndexByName(Owner, ParameterName, nullptr);
  if (row < 0) return;
  YParameter* target = Owner->GetTable()[row].parameter;
  for (int32_t k = 0; k < multis.count; ++k) {
    if (target == &multis[k]->GetValueParameter()) multis[k]->AddDependent(m);
  }
}
