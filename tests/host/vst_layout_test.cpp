// The parts of the binary interfaces that static_assert cannot reach: the virtual-table slot
// of every VST3 method (a host calls slot n, whatever the method is named), the bytes of the
// interface ids, and the request mask the VST2 adapter asks transport with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vst2/vst2.h"
#include "vst3/controller.h"

namespace {

using namespace platform::vst3;

// Under the Itanium C++ ABI a pointer to a virtual member function holds 1 + the byte offset
// of its entry in the virtual table.
template <class Method>
long Slot(Method method) {
  // In this layout a pointer to member is two words: the function word, then the adjustment to
  // this. On a compiler that represents it otherwise, the build stops here, so the code below
  // never reads a word that means something else.
  static_assert(sizeof(Method) == 2 * sizeof(void*));
  // Only the first word is read below. The second, the adjustment to this, has no bearing on the
  // slot.
  uintptr_t raw[2];
  // No cast turns a pointer to member into an integer, so its bytes are copied out instead.
  std::memcpy(raw, &method, sizeof raw);
  // The low bit marks a virtual method; for an ordinary one the word is the function's address,
  // and the result is -1. With 8-byte pointers, slot 3 lies at offset 24 and is stored as 25, and
  // (25 - 1) / 8 gives 3 back. Since no row expects -1, a method that stops being virtual fails
  // its row.
  return (raw[0] & 1) ? static_cast<long>((raw[0] - 1) / sizeof(void*)) : -1;
}

// One row of the table: the slot the compiler gave a method beside the slot a host will call.
struct SlotCase {
  // Points at a string literal made by SLOT, so the row owns nothing. It serves only to name the
  // method when a row fails.
  const char* method;
  long slot;
  // Counted from 0 over the whole table, inherited entries included, not from the interface's own
  // first method.
  long expected;
};

// A macro because the row needs the names both as text and as code: SLOT(IBStream, read, 3) yields
// the text "IBStream::read" and takes &IBStream::read. The name must not be overloaded, or the
// template argument of Slot cannot be deduced and the row does not compile.
#define SLOT(Interface, name, n) \
  SlotCase { #Interface "::" #name, Slot(&Interface::name), n }

// The three methods of FUnknown take slots 0 to 2, so an interface built directly on it starts at
// 3. Longer chains start later: IPluginBase adds 3 and 4, so IComponent and IEditController begin
// at 5, and IPluginFactory2 continues at 7 where IPluginFactory ends at 6.
TEST(Vst3Interfaces, EveryMethodSitsInItsVirtualTableSlot) {
  // The expected slots are written out as literals, so reordering the declarations in a header
  // shows up as a mismatch instead of moving both sides together. A method added to an interface
  // needs its own row here to be covered.
  const SlotCase cases[] = {
      SLOT(FUnknown, queryInterface, 0),
      SLOT(FUnknown, addRef, 1),
      SLOT(FUnknown, release, 2),
      SLOT(IPluginBase, initialize, 3),
      SLOT(IPluginBase, terminate, 4),
      SLOT(IBStream, read, 3),
      SLOT(IBStream, write, 4),
      SLOT(IBStream, seek, 5),
      SLOT(IBStream, tell, 6),
      SLOT(ISizeableStream, getStreamSize, 3),
      SLOT(ISizeableStream, setStreamSize, 4),
      SLOT(IPluginFactory, getFactoryInfo, 3),
      SLOT(IPluginFactory, countClasses, 4),
      SLOT(IPluginFactory, getClassInfo, 5),
      SLOT(IPluginFactory, createInstance, 6),
      SLOT(IPluginFactory2, getClassInfo2, 7),
      SLOT(IPluginFactory3, getClassInfoUnicode, 8),
      SLOT(IPluginFactory3, setHostContext, 9),
      SLOT(IComponent, getControllerClassId, 5),
      SLOT(IComponent, setIoMode, 6),
      SLOT(IComponent, getBusCount, 7),
      SLOT(IComponent, getBusInfo, 8),
      SLOT(IComponent, getRoutingInfo, 9),
      SLOT(IComponent, activateBus, 10),
      SLOT(IComponent, setActive, 11),
      SLOT(IComponent, setState, 12),
      SLOT(IComponent, getState, 13),
      SLOT(IAudioProcessor, setBusArrangements, 3),
      SLOT(IAudioProcessor, getBusArrangement, 4),
      SLOT(IAudioProcessor, canProcessSampleSize, 5),
      SLOT(IAudioProcessor, getLatencySamples, 6),
      SLOT(IAudioProcessor, setupProcessing, 7),
      SLOT(IAudioProcessor, setProcessing, 8),
      SLOT(IAudioProcessor, process, 9),
      SLOT(IAudioProcessor, getTailSamples, 10),
      SLOT(IAudioPresentationLatency, setAudioPresentationLatencySamples, 3),
      SLOT(IProcessContextRequirements, getProcessContextRequirements, 3),
      SLOT(IEventList, getEventCount, 3),
      SLOT(IEventList, getEvent, 4),
      SLOT(IEventList, addEvent, 5),
      SLOT(IParamValueQueue, getParameterId, 3),
      SLOT(IParamValueQueue, getPointCount, 4),
      SLOT(IParamValueQueue, getPoint, 5),
      SLOT(IParamValueQueue, addPoint, 6),
      SLOT(IParameterChanges, getParameterCount, 3),
      SLOT(IParameterChanges, getParameterData, 4),
      SLOT(IParameterChanges, addParameterData, 5),
      SLOT(IEditController, setComponentState, 5),
      SLOT(IEditController, setState, 6),
      SLOT(IEditController, getState, 7),
      SLOT(IEditController, getParameterCount, 8),
      SLOT(IEditController, getParameterInfo, 9),
      SLOT(IEditController, getParamStringByValue, 10),
      SLOT(IEditController, getParamValueByString, 11),
      SLOT(IEditController, normalizedParamToPlain, 12),
      SLOT(IEditController, plainParamToNormalized, 13),
      SLOT(IEditController, getParamNormalized, 14),
      SLOT(IEditController, setParamNormalized, 15),
      SLOT(IEditController, setComponentHandler, 16),
      SLOT(IEditController, createView, 17),
      SLOT(IEditController2, setKnobMode, 3),
      SLOT(IEditController2, openHelp, 4),
      SLOT(IEditController2, openAboutBox, 5),
      SLOT(IEditControllerHostEditing, beginEditFromHost, 3),
      SLOT(IEditControllerHostEditing, endEditFromHost, 4),
      SLOT(IComponentHandler, beginEdit, 3),
      SLOT(IComponentHandler, performEdit, 4),
      SLOT(IComponentHandler, endEdit, 5),
      SLOT(IComponentHandler, restartComponent, 6),
      SLOT(IComponentHandler2, setDirty, 3),
      SLOT(IComponentHandler2, requestOpenEditor, 4),
      SLOT(IComponentHandler2, startGroupEdit, 5),
      SLOT(IComponentHandler2, finishGroupEdit, 6),
      SLOT(IComponentHandler3, createContextMenu, 3),
      SLOT(IUnitInfo, getUnitCount, 3),
      SLOT(IUnitInfo, getUnitInfo, 4),
      SLOT(IUnitInfo, getProgramListCount, 5),
      SLOT(IUnitInfo, getProgramListInfo, 6),
      SLOT(IUnitInfo, getProgramName, 7),
      SLOT(IUnitInfo, getProgramInfo, 8),
      SLOT(IUnitInfo, hasProgramPitchNames, 9),
      SLOT(IUnitInfo, getProgramPitchName, 10),
      SLOT(IUnitInfo, getSelectedUnit, 11),
      SLOT(IUnitInfo, selectUnit, 12),
      SLOT(IUnitInfo, getUnitByBus, 13),
      SLOT(IUnitInfo, setUnitProgramData, 14),
      SLOT(IMidiMapping, getMidiControllerAssignment, 3),
      SLOT(IMidiLearn, onLiveMIDIControllerInput, 3),
      SLOT(IAttributeList, setInt, 3),
      SLOT(IAttributeList, getInt, 4),
      SLOT(IAttributeList, setFloat, 5),
      SLOT(IAttributeList, getFloat, 6),
      SLOT(IAttributeList, setString, 7),
      SLOT(IAttributeList, getString, 8),
      SLOT(IAttributeList, setBinary, 9),
      SLOT(IAttributeList, getBinary, 10),
      SLOT(IMessage, getMessageID, 3),
      SLOT(IMessage, setMessageID, 4),
      SLOT(IMessage, getAttributes, 5),
      SLOT(IConnectionPoint, connect, 3),
      SLOT(IConnectionPoint, disconnect, 4),
      SLOT(IConnectionPoint, notify, 5),
      SLOT(IHostApplication, getName, 3),
      SLOT(IHostApplication, createInstance, 4),
      SLOT(IPlugInterfaceSupport, isPlugInterfaceSupported, 3),
      SLOT(ChannelContext::IInfoListener, setChannelContextInfos, 3),
      SLOT(IPlugView, isPlatformTypeSupported, 3),
      SLOT(IPlugView, attached, 4),
      SLOT(IPlugView, removed, 5),
      SLOT(IPlugView, onWheel, 6),
      SLOT(IPlugView, onKeyDown, 7),
      SLOT(IPlugView, onKeyUp, 8),
      SLOT(IPlugView, getSize, 9),
      SLOT(IPlugView, onSize, 10),
      SLOT(IPlugView, onFocus, 11),
      SLOT(IPlugView, setFrame, 12),
      SLOT(IPlugView, canResize, 13),
      SLOT(IPlugView, checkSizeConstraint, 14),
      SLOT(IPlugFrame, resizeView, 3),
      SLOT(IPlugViewContentScaleSupport, setContentScaleFactor, 3),
      SLOT(IParameterFinder, findParameter, 3),
      SLOT(IContextMenuTarget, executeMenuItem, 3),
      SLOT(IContextMenu, getItemCount, 3),
      SLOT(IContextMenu, getItem, 4),
      SLOT(IContextMenu, addItem, 5),
      SLOT(IContextMenu, removeItem, 6),
      SLOT(IContextMenu, popup, 7),
      SLOT(Linux::IEventHandler, onFDIsSet, 3),
      SLOT(Linux::ITimerHandler, onTimer, 3),
      SLOT(Linux::IRunLoop, registerEventHandler, 3),
      SLOT(Linux::IRunLoop, unregisterEventHandler, 4),
      SLOT(Linux::IRunLoop, registerTimer, 5),
      SLOT(Linux::IRunLoop, unregisterTimer, 6),
  };
  // One virtual method inserted into an interface shifts those declared after it, so the loop uses
  // EXPECT and goes on: one run then lists every displaced method by name.
  for (const SlotCase& c : cases) EXPECT_EQ(c.slot, c.expected) << c.method;
}

// Writes the bytes in memory order, two digits each and the high half first, with no regrouping
// into fields, so a swapped byte order shows in the text.
std::string Hex(const Uid& id) {
  // Both lookups mask their index to 0 to 15, so the literal's closing zero is never picked.
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char byte : id.data) {
    // Plain char may be signed, and the cast keeps the value in 0 to 255 before the shift. The
    // byte 0xE8 is 232: 232 >> 4 is 14, digit E, and the low half is 8.
    text += kDigits[(static_cast<unsigned char>(byte) >> 4) & 0xF];
    text += kDigits[static_cast<unsigned char>(byte) & 0xF];
  }
  return text;
}

// On Linux an id's bytes are its four words written most significant byte first, so its
// textual form is the words' digits run together (FUnknown shows that the Windows byte swap
// of the first three fields does not apply).
TEST(Vst3Interfaces, IdsAreTheirWordsInBigEndianOrder) {
  // The expected texts must be in upper case like the digits Hex writes, because they are compared
  // as strings.
  const struct {
    // A reference to the interface's own static id, so the check reads the very bytes that the
    // interface declares.
    const Uid& id;
    const char* text;
  } cases[] = {
      {FUnknown::iid, "0000000000000000C000000000000046"},
      {IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
      {IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
      {IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
      {IPluginFactory2::iid, "0007B650F24B4C0BA464EDB9F00B2ABB"},
      {IBStream::iid, "C3BF6EA2309947529B6BF9901EE33E9B"},
      {Linux::IRunLoop::iid, "18C3536697764F1A9C5B83857A871389"},
  };
  // IComponent's first word must read E831FF31; stored least significant byte first it would come
  // out as 31FF31E8 and fail.
  for (const auto& c : cases) EXPECT_EQ(Hex(c.id), c.text);
  EXPECT_TRUE(IsUid(IComponent::iid.bytes(), IComponent::iid));
  // Guards the check above: a comparison that accepted every id would pass there and fail here.
  EXPECT_FALSE(IsUid(IComponent::iid.bytes(), IEditController::iid));
  // A null id has to be answered with false before any byte of it is read.
  EXPECT_FALSE(IsUid(nullptr, FUnknown::iid));
}

// The transport request of the VST2 adapter, 0x3EC7: the transport and automation bits and
// the validity bits of position, tempo, bars, cycle and time signature, nothing else.
static_assert((platform::vst2::kVstTransportChanged | platform::vst2::kVstTransportPlaying |
               platform::vst2::kVstTransportCycleActive | platform::vst2::kVstAutomationWriting |
               platform::vst2::kVstAutomationReading | platform::vst2::kVstPpqPosValid |
               platform::vst2::kVstTempoValid | platform::vst2::kVstBarsValid |
               platform::vst2::kVstCyclePosValid | platform::vst2::kVstTimeSigValid) == 0x3EC7);

}  // namespace
