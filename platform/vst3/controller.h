/*
 * Lays out the vtables and records through which a host and a plug-in's controller and editor
 * reach each other, with no logic of its own. The order of virtual methods and record fields is
 * the contract: moving, adding or removing one changes what the other side calls or reads. A
 * parameter change made in the plug-in goes out through IComponentHandler, while one made by the
 * host comes in through setParamNormalized, both as normalized values under a ParamID. Optional
 * abilities sit in separate interfaces found with queryInterface, so a caller must cope with
 * kNoInterface.
 */
#pragma once
// The control side of the VST 3 binary interface: the edit controller and its parameter
// records, units and program lists, MIDI mapping, the host's component handler and
// application context, messages between processor and controller, the channel-context
// listener, and the editor view with its frame and the Linux run loop.
#include "vst3/audio.h"

namespace platform::vst3 {

using UnitID = int32;
using ProgramListID = int32;
using CtrlNumber = int16;

// UnitID, ProgramListID and int32 are one type to the compiler, so a unit id passed where a list
// id or an index belongs compiles without a warning. The root unit carries kNoParentUnitId as its
// parent, which ends a walk up the tree.
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
inline constexpr int32 kAllProgramInvalid = -1;

struct ParameterInfo {
  enum ParameterFlags : int32 {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    // Bits 5 to 14 have no name here, so test single bits and do not treat the values as a dense
    // range. kIsBypass is 65536, which no longer fits in 16 bits.
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  int32 stepCount;  // 0 continuous, 1 a toggle, n: n + 1 discrete values
  // Normalized, from 0 to 1, not in the units shown to the user. With stepCount 3 the four values
  // sit at 0, 1/3, 2/3 and 1.
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};
// The id takes 4 bytes and each String128 takes 256, so stepCount lands at 4 + 3 * 256 = 772 and
// the double at 776, a multiple of 8 that needs no padding. A changed field then fails the build
// instead of shifting data the host reads.
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8);
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);

// Bits to be combined into the one argument of restartComponent: kParamValuesChanged |
// kLatencyChanged is 4 | 8 = 12.
enum RestartFlags : int32 {
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
  kParamTitlesChanged = 1 << 4,
  kMidiCCAssignmentChanged = 1 << 5,
  kNoteExpressionChanged = 1 << 6,
  kIoTitlesChanged = 1 << 7,
  kPrefetchableSupportChanged = 1 << 8,
  kRoutingInfoChanged = 1 << 9,
  kKeyswitchChanged = 1 << 10,
  kParamIDMappingChanged = 1 << 11,
};

// Plain consecutive values, not bits. setKnobMode takes an int32, so an implementation can also
// receive a number that is not listed here.
enum KnobModes : int32 { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

// performEdit calls belong between a beginEdit and an endEdit for the same id, which lets the host
// treat one drag of a knob as a single gesture when it records automation.
class IComponentHandler : public FUnknown {
 public:
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32 flags) = 0;
  // This hides the iid inherited from FUnknown. Without it IComponentHandler::iid would still
  // compile but name the root interface, and a query with it would ask for the wrong one. Being
  // static, it adds neither a vtable slot nor object size.
  static constexpr Uid iid = MakeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

 protected:
  ~IComponentHandler() = default;
};

// Not derived from IComponentHandler, so get it with queryInterface and not with a forced cast:
// slot 3 is setDirty here but beginEdit there.
class IComponentHandler2 : public FUnknown {
 public:
  virtual tresult setDirty(TBool state) = 0;
  virtual tresult requestOpenEditor(FIDString name) = 0;
  virtual tresult startGroupEdit() = 0;
  virtual tresult finishGroupEdit() = 0;
  static constexpr Uid iid = MakeUid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);

 protected:
  ~IComponentHandler2() = default;
};

// Declared ahead because createContextMenu needs only pointers to them; the full definitions
// follow further down.
class IPlugView;
class IContextMenu;

class IComponentHandler3 : public FUnknown {
 public:
  virtual IContextMenu* createContextMenu(IPlugView* plugView, const ParamID* paramID) = 0;
  static constexpr Uid iid = MakeUid(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB);

 protected:
  ~IComponentHandler3() = default;
};

// The base is IPluginBase, so initialize and terminate fill slots 3 and 4 and setComponentState is
// slot 5.
class IEditController : public IPluginBase {
 public:
  // Receives the processor's state so that the controller can bring its parameter values in line.
  // setState and getState carry the controller's own data, which is a separate stream.
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  // paramIndex runs from 0 to getParameterCount() - 1 and is not a ParamID. The id stored in info
  // is what the other methods take.
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  // A String128 parameter decays to a pointer, so sizeof(string) inside an implementation is 8,
  // not 256. Bound the writing by 128 characters, terminator included.
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                        String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  // The result is the value itself, leaving no way to report an unknown id. This and
  // plainParamToNormalized must undo each other: on a linear range of -60 to 0, 0.5 gives -30 and
  // -30 gives 0.5 again.
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  // Brings the controller up to date with a value the host already knows. Answering with
  // performEdit would send it back as if the user had made the change.
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  // Null when the controller has no view of that name ("editor").
  virtual IPlugView* createView(FIDString name) = 0;
  static constexpr Uid iid = MakeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

 protected:
  ~IEditController() = default;
};

class IEditController2 : public FUnknown {
 public:
  virtual tresult setKnobMode(int32 mode) = 0;
  // A nonzero onlyCheck asks whether help exists and must not open anything.
  virtual tresult openHelp(TBool onlyCheck) = 0;
  virtual tresult openAboutBox(TBool onlyCheck) = 0;
  static constexpr Uid iid = MakeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);

 protected:
  ~IEditController2() = default;
};

class IEditControllerHostEditing : public FUnknown {
 public:
  virtual tresult beginEditFromHost(ParamID paramID) = 0;
  virtual tresult endEditFromHost(ParamID paramID) = 0;
  static constexpr Uid iid = MakeUid(0xC1271208, 0x70594098, 0xB9DD34B3, 0x6BB0195E);

 protected:
  ~IEditControllerHostEditing() = default;
};

// --- Units and program lists ---

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};
// 4 + 4 + 256 + 4 = 268, with no padding because the strictest member alignment is 4.
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8);
static_assert(offsetof(UnitInfo, programListId) == 264);

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, name) == 4);
static_assert(offsetof(ProgramListInfo, programCount) == 260);

class IUnitInfo : public FUnknown {
 public:
  virtual int32 getUnitCount() = 0;
  virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 getProgramListCount() = 0;
  virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  // listId is the id from ProgramListInfo, not the listIndex used to fetch that record;
  // programIndex counts from 0 to programCount - 1.
  virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
  virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                 String128 attributeValue) = 0;
  // Compare the answer with kResultTrue. That code is 0 and kResultFalse is 1, so using the result
  // directly as a condition reads it backwards.
  virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                      String128 name) = 0;
  virtual UnitID getSelectedUnit() = 0;
  virtual tresult selectUnit(UnitID unitId) = 0;
  virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                               UnitID& unitId) = 0;
  // The first argument is a program list id when programIndex names a program, and a unit id when
  // programIndex is negative.
  virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
  static constexpr Uid iid = MakeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

 protected:
  ~IUnitInfo() = default;
};

class IMidiMapping : public FUnknown {
 public:
  // kResultTrue with the id when the controller is mapped, kResultFalse when not.
  virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                              CtrlNumber midiControllerNumber, ParamID& id) = 0;
  static constexpr Uid iid = MakeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

 protected:
  ~IMidiMapping() = default;
};

class IMidiLearn : public FUnknown {
 public:
  virtual tresult onLiveMIDIControllerInput(int32 busIndex, int16 channel, CtrlNumber midiCC) = 0;
  static constexpr Uid iid = MakeUid(0x6B2449CC, 0x419740B5, 0xAB3C79DA, 0xC5FE5C86);

 protected:
  ~IMidiLearn() = default;
};

// --- Messages between the halves of a plug-in, and the host's context ---

class IAttributeList : public FUnknown {
 public:
  using AttrID = const char*;
  virtual tresult setInt(AttrID id, int64 value) = 0;
  virtual tresult getInt(AttrID id, int64& value) = 0;
  virtual tresult setFloat(AttrID id, double value) = 0;
  virtual tresult getFloat(AttrID id, double& value) = 0;
  virtual tresult setString(AttrID id, const TChar* string) = 0;
  // sizeInBytes is the buffer's size in bytes, not in characters.
  virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
  virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
  // Hands back a pointer and a size instead of filling a caller's buffer as getString does. The
  // bytes stay with the list, so copy them before letting it go and do not free them.
  virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;
  static constexpr Uid iid = MakeUid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);

 protected:
  ~IAttributeList() = default;
};

// The sender gets one from IHostApplication::createInstance, sets its id, fills the attributes,
// passes it to notify on the other side and then releases its own reference.
class IMessage : public FUnknown {
 public:
  virtual FIDString getMessageID() = 0;
  virtual void setMessageID(FIDString id) = 0;
  virtual IAttributeList* getAttributes() = 0;
  static constexpr Uid iid = MakeUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);

 protected:
  ~IMessage() = default;
};

// The host connects both halves, and other may be a proxy of the host's. Talk to it through this
// interface and do not cast it to a concrete class.
class IConnectionPoint : public FUnknown {
 public:
  virtual tresult connect(IConnectionPoint* other) = 0;
  virtual tresult disconnect(IConnectionPoint* other) = 0;
  virtual tresult notify(IMessage* message) = 0;
  static constexpr Uid iid = MakeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

 protected:
  ~IConnectionPoint() = default;
};

class IHostApplication : public FUnknown {
 public:
  virtual tresult getName(String128 name) = 0;
  // A message or an attribute list: cid and iid are both that interface's id.
  virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
  static constexpr Uid iid = MakeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

 protected:
  ~IHostApplication() = default;
};

class IPlugInterfaceSupport : public FUnknown {
 public:
  virtual tresult isPlugInterfaceSupported(const TUID iid) = 0;
  static constexpr Uid iid = MakeUid(0x4FB58B9E, 0x9EAA4E0F, 0xAB361C1C, 0xCCB56FEA);

 protected:
  ~IPlugInterfaceSupport() = default;
};

namespace ChannelContext {
class IInfoListener : public FUnknown {
 public:
  virtual tresult setChannelContextInfos(IAttributeList* list) = 0;
  static constexpr Uid iid = MakeUid(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);

 protected:
  ~IInfoListener() = default;
};

// Attribute keys a host may put in the list.
inline constexpr const char* kChannelNameKey = "channel name";
// Read it with getInt and narrow to 32 bits before shifting: 0xFF336699 is alpha FF, red 33, green
// 66, blue 99.
inline constexpr const char* kChannelColorKey = "channel color";  // ARGB in the low 32 bits
}  // namespace ChannelContext

// --- The editor view ---

struct ViewRect {
  // The fields are edges, not a size: left 10 and right 810 make a width of 800.
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};
static_assert(sizeof(ViewRect) == 16 && offsetof(ViewRect, right) == 8);
static_assert(offsetof(ViewRect, bottom) == 12);

inline constexpr const char* kEditorViewName = "editor";
// Compare by content, not by address, as the host passes its own copy of the string.
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

class IPlugFrame;

class IPlugView : public FUnknown {
 public:
  virtual tresult isPlatformTypeSupported(FIDString type) = 0;
  // On Linux parent is an X11 window id carried in the pointer.
  virtual tresult attached(void* parent, FIDString type) = 0;
  virtual tresult removed() = 0;
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult getSize(ViewRect* size) = 0;
  virtual tresult onSize(ViewRect* newSize) = 0;
  virtual tresult onFocus(TBool state) = 0;
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  virtual tresult canResize() = 0;
  // rect goes in as the proposed size and may be changed in place to one the view accepts.
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
  static constexpr Uid iid = MakeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

 protected:
  ~IPlugView() = default;
};

// A view that wants another size asks here first. The host then resizes its window and reports the
// size through onSize.
class IPlugFrame : public FUnknown {
 public:
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
  static constexpr Uid iid = MakeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

 protected:
  ~IPlugFrame() = default;
};

class IPlugViewContentScaleSupport : public FUnknown {
 public:
  virtual tresult setContentScaleFactor(float factor) = 0;
  static constexpr Uid iid = MakeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

 protected:
  ~IPlugViewContentScaleSupport() = default;
};

class IParameterFinder : public FUnknown {
 public:
  virtual tresult findParameter(int32 xPos, int32 yPos, ParamID& resultTag) = 0;
  static constexpr Uid iid = MakeUid(0x0F618302, 0x215D4587, 0xA512073C, 0x77B9D383);

 protected:
  ~IParameterFinder() = default;
};

// --- Context menus a host offers for a parameter ---

struct IContextMenuItem {
  enum Flags : int32 {
    kIsSeparator = 1 << 0,
    kIsDisabled = 1 << 1,
    kIsChecked = 1 << 2,
    // Shift binds tighter than |, so this is 8 | 2 = 10 and kIsGroupEnd is 16 | 1 = 17. A group
    // start therefore also tests as disabled; to recognise one, check (flags & kIsGroupStart) ==
    // kIsGroupStart, since a merely disabled item gives 2.
    kIsGroupStart = 1 << 3 | kIsDisabled,
    kIsGroupEnd = 1 << 4 | kIsSeparator,
  };
  String128 name;
  int32 tag;
  int32 flags;
};
// With tag at 256 the name starts at offset 0, which proves that this struct has no vtable pointer
// despite its interface-like name.
static_assert(sizeof(IContextMenuItem) == 264 && offsetof(IContextMenuItem, tag) == 256);
static_assert(offsetof(IContextMenuItem, flags) == 260);
static_assert(IContextMenuItem::kIsGroupStart == 10 && IContextMenuItem::kIsGroupEnd == 17);

class IContextMenuTarget : public FUnknown {
 public:
  // tag is the one stored in the chosen item, so one target can serve several items.
  virtual tresult executeMenuItem(int32 tag) = 0;
  static constexpr Uid iid = MakeUid(0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D);

 protected:
  ~IContextMenuTarget() = default;
};

class IContextMenu : public FUnknown {
 public:
  virtual int32 getItemCount() = 0;
  virtual tresult getItem(int32 index, IContextMenuItem& item, IContextMenuTarget** target) = 0;
  virtual tresult addItem(const IContextMenuItem& item, IContextMenuTarget* target) = 0;
  virtual tresult removeItem(const IContextMenuItem& item, IContextMenuTarget* target) = 0;
  virtual tresult popup(int32 x, int32 y) = 0;
  static constexpr Uid iid = MakeUid(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D);

 protected:
  ~IContextMenu() = default;
};

// --- The Linux run loop a host offers through the frame or the factory context ---

namespace Linux {
class IEventHandler : public FUnknown {
 public:
  virtual void onFDIsSet(int fd) = 0;
  static constexpr Uid iid = MakeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

 protected:
  ~IEventHandler() = default;
};

class ITimerHandler : public FUnknown {
 public:
  // Carries no argument, so an object registered for two timers cannot tell which one fired; use
  // one handler for each.
  virtual void onTimer() = 0;
  static constexpr Uid iid = MakeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

 protected:
  ~ITimerHandler() = default;
};

class IRunLoop : public FUnknown {
 public:
  virtual tresult registerEventHandler(IEventHandler* handler, int fd) = 0;
  // Names the handler without a descriptor. Unregister before closing the descriptor or destroying
  // the handler, or the loop may still call into it.
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult registerTimer(ITimerHandler* handler, uint64 milliseconds) = 0;
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
  static constexpr Uid iid = MakeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

 protected:
  ~IRunLoop() = default;
};
}  // namespace Linux

}  // namespace platform::vst3
