#pragma once
// A parameter link binds one controller (a multiparameter, a modulator, the parameter lock)
// to one row of the plug-in's parameter table: the range through which the controller's
// value reaches the target, an optional shape and formula, and for Banks-mode
// multiparameters one target value per bank. In settings it is one "Parameter" element.
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/yrealtime.h"
#include "control/ycontrollervalueparameter.h"
#include "control/ylinkexpression.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"
#include "plugin/yformattedparameter.h"

class YAudioPlugin;
class YMultiParameter;
class YParameter;
class YParameterController;

// The row of a parameter name, also under the names of older versions (the plug-in's
// TranslateParameterName). When found and rename is given, rename becomes the current name
// and the change goes into the plug-in's replacement log. -1 when not found.
int32_t FindParameterIndexByName(YAudioPlugin* plugin, const YString& name, YString* rename);

// Equal texts without regard to case and accents.
bool SameTextNoCase(const YString& a, const YString& b);

// The two-way text attribute: written when not empty, the empty text when absent.
void TransferText(YArchive& archive, const YHashedName& key, YString& text);

// min with 1 first, then max with 0: a result that is no number becomes 1.
inline double ClampUnitInterval(double x) {
  x = x < 1 ? x : 1;
  return x > 0 ? x : 0;
}

// The normalized value of a link's Value or MaxValue, shown and typed in the units of the
// link's target parameter.
class YLinkValueParameter : public YControllerValueParameter {};

// The curve a link's value goes through while its shape is on, starting as the line from
// (0, 0) to (1, 1).
struct YLinkShape {
  YLinkShape();

  YEnvelope Curve;
  YEnvelopeEvaluator Evaluator;
};

// The value a link gives its target at each bank of a Banks-mode multiparameter. Most links
// drive no banks, and each of those held its 129 values of 0.5 (about 1 KiB a link): the
// values are kept only up to the last one a load or a writer set, and every bank beyond
// reads 0.5. The room grows only by Write, which loads and authoring tools call on a link
// that no propagation reads yet, never on the audio thread.
class YLinkBankValues {
 public:
  static constexpr int32_t kCount = 129;
  static constexpr double kDefault = 0.5;

  double operator[](int32_t k) const { return k < size ? values[k] : kDefault; }
  // The first count values, writable (count at most kCount); the room is made here.
  double* Write(int32_t count);
  // Every value back to 0.5; keeps the room.
  void Reset();
  // Every kept value into 0..1 (those beyond are 0.5 already).
  void Clamp();
  // The kept values: the first GetSize() banks.
  const double* GetData() const { return values.get(); }
  int32_t GetSize() const { return size; }

 private:
  std::unique_ptr<double[]> values;
  int32_t size = 0;
};

class YParameterLink {
 public:
  static constexpr int32_t kBankValueCount = YLinkBankValues::kCount;

  enum RangeMode : int32_t {
    Symmetric = 0,
    SymmetricShifted = 1,
    Up = 2,
    Down = 3,
    MinMax = 4,
  };

  explicit YParameterLink(YAudioPlugin* owner);
  ~YParameterLink();
  YParameterLink(const YParameterLink&) = delete;
  YParameterLink& operator=(const YParameterLink&) = delete;

  // ---- settings ----

  // The link's own attributes of the "Parameter" element, in the archive's direction.
  void Transfer(YArchive& archive);
  // Transfer, then the bank values of a Banks-mode multiparameter.
  void TransferInterpolation(YArchive& archive, YMultiParameter* controller);
  // TargetIndex from ParameterName; false (and the link disabled) for an empty name.
  bool ResolveTarget();
  void CompileExpression(bool alreadyLocked);
  void ResetBankValues();

  // ---- mapping ----

  // The range step on a bipolar m; firstLink is the list's first link.
  double MapRange(double m, int32_t linkIndex, const YParameterLink* firstLink) const;
  // Shape, formula before or after the range, invert and range, each step clamped to 0..1.
  double MapValue(double x, int32_t linkIndex, const YParameterLink* firstLink);
  // Read only while ShapeEnabled, which comes with the curve; without one x stays as it is.
  double EvaluateShape(double x) { return Shape != nullptr ? Shape->Evaluator.GetValue(x) : x; }
  // The curve, made at the first call (off the audio thread).
  YLinkShape& MakeShape();
  void ApplyToTarget(double v);
  // The inverse of the straight range from Value to MaxValue; the caller holds
  // ExpressionLock throughout.
  double MapValueBack(YParameterController* controller);
  // The target parameter, or null when TargetIndex is no row of the owner's table.
  YParameter* GetTarget() const;
  // Under ExpressionLock: the formula's variables from before this propagation.
  void RefreshExpressionVariables(YParameterController* controller);
  // Registers the multiparameter of index m as a dependent of those this link reads or drives.
  void RegisterDependencies(int32_t m);
  bool HasUsableExpression() const { return Expression != nullptr && Expression->IsUsable(); }

  // ---- members ----

  YAudioPlugin* Owner;
  int32_t TargetIndex = 0;
  YString ParameterName;
  YString Name;
  YLinkValueParameter Value;
  YLinkValueParameter MaxValue;
  YValueParameter Range;
  int32_t FullRange = MinMax;
  bool Invert = false;
  bool UseFirstRange = false;
  bool ParameterEnabled = true;
  bool ShapeEnabled = false;
  // Made by the load that switches the shape on: most links never have one, and a curve
  // with its evaluator takes 4 KiB.
  std::unique_ptr<YLinkShape> Shape;
  std::unique_ptr<YLinkExpression> Expression;
  YString ParameterExpression{"x"};
  // Always taken exclusively, around every compilation and every evaluation.
  YWatchedMutex ExpressionLock;
  bool ParameterExpressionEnabled = false;
  bool ParameterExpressionPostProcess = false;
  YLinkBankValues BankValues;
  bool Interpolate = true;

 private:
  double EvaluateExpression(double x);
  // ExpressionLock for a scope. On the audio thread it is only tried, and a busy lock throws
  // "Could not acquire lock." (code 0).
  std::unique_lock<YWatchedMutex> LockExpression();
};
