// The VST 3 adapter driven as a host drives it, on a small test plug-in: identity, buses and
// arrangements, set-up, processing with parameter changes, transport and MIDI, the parameter
// list and its values, state, and what the adapter tells the host.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include "core/yrealtime.h"
#include "gui/window/ywindowsystem.h"
#include "vst3_test_host.h"

namespace {

using namespace vst3test;
using yvst3::YAudioPluginVST3Adapter;

// Makes an adapter initialized without a host context. The plug-in pointer handed back is for
// looking into it: no test deletes it, and it is used only while the adapter lives. Tests with a
// context of their own build the adapter by hand, since a second initialize does nothing.
YAudioPluginVST3Adapter* MakeAdapter(int32_t inputBuses = 2, TestPlugin** plugin = nullptr) {
  auto* p = new TestPlugin(inputBuses);
  if (plugin != nullptr) *plugin = p;
  auto* adapter = new YAudioPluginVST3Adapter(p);
  adapter->initialize(nullptr);
  return adapter;
}

// The struct wants mode, sample size, block and rate in that order, which is not the order of the
// arguments here.
ProcessSetup MakeSetup(double rate, int32 block, int32 mode = kRealtime) {
  return ProcessSetup{mode, kSample32, block, rate};
}

// Brings the adapter into the processing state in the order a host uses: set-up, activation,
// processing. A failing ASSERT returns from this helper only; the calling test goes on.
void Start(YAudioPluginVST3Adapter* a, double rate = 48000, int32 block = 4096) {
  ProcessSetup s = MakeSetup(rate, block);
  ASSERT_EQ(a->setupProcessing(s), kResultOk);
  ASSERT_EQ(a->setActive(1), kResultOk);
  ASSERT_EQ(a->setProcessing(1), kResultOk);
}

// Stereo main and side-chain inputs and a stereo output of n samples.
struct Buffers {
  // The buses point at `pointers`, and those point into the vectors, all within this object. It
  // must therefore stay where it is and not be copied, or the copy's buses would lead to the old
  // samples.
  explicit Buffers(int32 n) : samples(n) {
    for (auto& c : channels) c.assign(static_cast<size_t>(n), 0.0f);
    for (int k = 0; k < 6; ++k) pointers[k] = channels[k].data();
    buses[0] = AudioBusBuffers{2, 0, {pointers}};
    buses[1] = AudioBusBuffers{2, 0, {pointers + 2}};
    buses[2] = AudioBusBuffers{2, 0, {pointers + 4}};
  }
  // The result refers to this object's buses and must not outlive it. With inputs = 1 the
  // side-chain is left out of the count, though its samples are still there behind the main bus.
  ProcessData Data(int32 inputs = 2) {
    ProcessData d{};
    d.numSamples = samples;
    d.numInputs = inputs;
    d.numOutputs = 1;
    d.inputs = buses;
    d.outputs = buses + 2;
    return d;
  }
  int32 samples;
  std::array<std::vector<float>, 6> channels;
  float* pointers[6];
  AudioBusBuffers buses[3];
};

TEST(Vst3Adapter, AnswersEveryInterfaceItImplementsAndRefusesTheConnectionPoint) {
  AdapterHolder a(MakeAdapter());
  // Each of these must be reachable from the adapter and lead back to one IComponent pointer, as
  // COM-style identity asks.
  const Uid answered[] = {FUnknown::iid,     IPluginBase::iid,     IComponent::iid,
                          IAudioProcessor::iid, IEditController::iid, IEditController2::iid,
                          IUnitInfo::iid,    IMidiMapping::iid,    ChannelContext::IInfoListener::iid};
  for (const Uid& id : answered) {
    void* obj = nullptr;
    ASSERT_EQ(a->queryInterface(id.data, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    // Every table leads back to the same object.
    void* component = nullptr;
    ASSERT_EQ(static_cast<FUnknown*>(obj)->queryInterface(IComponent::iid.data, &component), kResultOk);
    EXPECT_EQ(component, static_cast<IComponent*>(a.adapter));
    // Both successful queries added a reference. Giving both back leaves the holder's release as
    // the last one.
    static_cast<FUnknown*>(component)->release();
    static_cast<FUnknown*>(obj)->release();
  }
  for (const Uid& id : {IConnectionPoint::iid, IPlugView::iid, IPluginFactory::iid}) {
    // Starts as a non-null pointer, so the check below proves that a refused query clears it.
    void* obj = &a;
    EXPECT_EQ(a->queryInterface(id.data, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
  }
  EXPECT_TRUE(a->IsTypeOf("YAudioPluginVST3Adapter", false));
  // The flag decides whether base classes count: the same name is accepted with true and refused
  // with false.
  EXPECT_TRUE(a->IsTypeOf("EditControllerEx1", true));
  EXPECT_FALSE(a->IsTypeOf("EditControllerEx1", false));
}

TEST(Vst3Adapter, ShowsAMainAndASideChainBusAndNegotiatesArrangements) {
  AdapterHolder a(MakeAdapter());
  EXPECT_EQ(a->initialize(nullptr), kResultOk);  // a second initialize rebuilds nothing
  ASSERT_EQ(a->getBusCount(kAudio, kInput), 2);
  ASSERT_EQ(a->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(a->getBusCount(kEvent, kInput), 0);
  // 5 is neither of the two media types, and the answer is no buses rather than an error.
  EXPECT_EQ(a->getBusCount(5, kInput), 0);
  BusInfo info{};
  struct BusCase {
    BusDirection dir;
    int32 index;
    const char* name;
    BusType type;
  };
  for (const BusCase& c : {BusCase{kInput, 0, "In", kMain}, BusCase{kInput, 1, "Sidechain", kAux},
                           BusCase{kOutput, 0, "Out", kMain}}) {
    ASSERT_EQ(a->getBusInfo(kAudio, c.dir, c.index, info), kResultTrue);
    EXPECT_EQ(Utf8(info.name), c.name);
    EXPECT_EQ(info.busType, c.type);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
  }
  EXPECT_EQ(a->getBusInfo(kAudio, kInput, 2, info), kResultFalse);
  EXPECT_EQ(a->activateBus(kAudio, kInput, 1, 0), kResultTrue);
  // Index 7 is beyond the two input buses, so the call is refused, just as getBusInfo refuses
  // index 2.
  EXPECT_EQ(a->activateBus(kAudio, kInput, 7, 0), kResultFalse);

  using namespace arrangement;
  struct ArrangementCase {
    std::vector<SpeakerArrangement> in, out;
    tresult result;
    SpeakerArrangement mainIn;  // afterwards
  };
  // The cases build on one another, as all run on one adapter. A refused proposal leaves the
  // former arrangement, and the mono of the fourth case is still there in the fifth, which offers
  // no inputs.
  const ArrangementCase cases[] = {
      {{k51, kStereo}, {kStereo}, kResultFalse, kStereo},  // more speakers than the plug-in has
      {{kStereo}, {kEmpty}, kResultFalse, kStereo},        // an output without speakers
      {{kEmpty}, {kStereo}, kResultFalse, kStereo},        // an input without speakers
      {{kMono, kMono}, {kStereo}, kResultTrue, kMono},
      {{}, {kStereo}, kResultTrue, kMono},                 // no inputs given: kept
      {{kStereo, kStereo}, {kStereo}, kResultTrue, kStereo},
  };
  for (const ArrangementCase& c : cases) {
    // Copies, because setBusArrangements takes pointers to non-const values and the cases are
    // const.
    std::vector<SpeakerArrangement> in = c.in, out = c.out;
    EXPECT_EQ(a->setBusArrangements(in.data(), static_cast<int32>(in.size()), out.data(),
                                    static_cast<int32>(out.size())),
              c.result);
    SpeakerArrangement arr = 0;
    ASSERT_EQ(a->getBusArrangement(kInput, 0, arr), kResultTrue);
    EXPECT_EQ(arr, c.mainIn);
    ASSERT_EQ(a->getBusInfo(kAudio, kInput, 0, info), kResultTrue);
    // The bus description has to follow the negotiated arrangement: after the mono case the main
    // input reports one channel, not two.
    EXPECT_EQ(info.channelCount, ChannelCount(c.mainIn));
  }
  SpeakerArrangement arr = 0;
  EXPECT_EQ(a->getBusArrangement(kOutput, 3, arr), kResultFalse);
}

TEST(Vst3Adapter, SetsUpForEveryRateAndRefusesDoubleSamples) {
  AdapterHolder a(MakeAdapter());
  TestPlugin* plugin = static_cast<TestPlugin*>(a->GetPlugin());
  for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0}) {
    for (int32 block : {1, 64, 512, 4096}) {
      ProcessSetup s = MakeSetup(rate, block);
      ASSERT_EQ(a->setupProcessing(s), kResultOk);
      EXPECT_EQ(plugin->SampleRate, rate);
      EXPECT_EQ(a->GetProcessSetup().maxSamplesPerBlock, block);
    }
  }
  // Comes after the loop, whose last rate was 192000. The 50 Hz are ignored and that rate stays,
  // while the offline mode of the same set-up is still taken.
  ProcessSetup offline = MakeSetup(50.0, 256, kOffline);
  ASSERT_EQ(a->setupProcessing(offline), kResultOk);
  EXPECT_EQ(plugin->SampleRate, 192000.0);  // a rate of 100 Hz or less is not taken
  EXPECT_NE(plugin->ModeFlags & YAudioPlugin::kOffline, 0);
  EXPECT_EQ(a->GetProcessMode(), kOffline);
  ProcessSetup doubles{kRealtime, kSample64, 512, 48000};
  EXPECT_EQ(a->setupProcessing(doubles), kResultFalse);
  EXPECT_EQ(a->canProcessSampleSize(kSample64), kResultFalse);
  EXPECT_EQ(a->canProcessSampleSize(kSample32), kResultTrue);
}

TEST(Vst3Adapter, ActivationReconfiguresOnceAndWaitsForAHeldConfiguringStep) {
  TestPlugin* plugin = nullptr;
  AdapterHolder a(MakeAdapter(2, &plugin));
  ProcessSetup s = MakeSetup(48000, 512);
  a->setupProcessing(s);
  // Counted from here, since setupProcessing may have run set-ups of its own.
  const int before = plugin->setupCalls;
  a->setActive(1);
  // The second activation changes no state, so the count rises by one and not by two.
  a->setActive(1);
  EXPECT_EQ(plugin->setupCalls, before + 1);
  a->setActive(0);
  // Another step holds the flag: the state is recorded and the set-up runs when that step
  // gives the flag back, not never.
  int32 expected = 0;
  // The test takes the flag as another thread's configuring step would. The exchange succeeds only
  // if the flag was 0, which also shows that the activations above gave it back.
  ASSERT_TRUE(a->ConfiguringFlag().compare_exchange_strong(expected, 1));
  a->setActive(1);
  EXPECT_TRUE(a->IsActive());
  // The count is unchanged although IsActive already answers true: the state is recorded first and
  // the work is owed.
  EXPECT_EQ(plugin->setupCalls, before + 1);
  a->ConfiguringFlag().store(0);
  a->setProcessing(1);  // takes and gives back the flag: the activation's set-up runs
  EXPECT_EQ(plugin->setupCalls, before + 2);
}

// Runs one sample up to 4096, the largest block that Start announced. The expected values, 0.25 +
// 0.5 x 0.5 = 0.5 with the side-chain and 0.25 without, are exact in float, so they are compared
// without tolerance.
TEST(Vst3Adapter, ProcessesMainAndSideChainAtAnyBlockSize) {
  AdapterHolder a(MakeAdapter());
  Start(a.adapter);
  for (int32 n : {1, 7, 64, 512, 4096}) {
    for (bool side : {true, false}) {
      Buffers b(n);
      for (int32 i = 0; i < n; ++i) {
        b.channels[0][i] = b.channels[1][i] = 0.25f;
        // The side-chain is filled in both rounds. If the adapter read it although numInputs is 1,
        // the output would be 0.5 instead of 0.25.
        b.channels[2][i] = b.channels[3][i] = 0.5f;
      }
      ProcessData d = b.Data(side ? 2 : 1);
      ASSERT_EQ(a->process(d), kResultOk);
      const float expected = side ? 0.5f : 0.25f;
      // The last sample of one channel and the first of the other are enough to show a block cut
      // short or a channel left out.
      EXPECT_EQ(b.channels[4][n - 1], expected) << n << " " << side;
      EXPECT_EQ(b.channels[5][0], expected) << n << " " << side;
    }
  }
  // No buses at all, and no samples: nothing to do, still kResultOk.
  ProcessData none{};
  none.numSamples = 64;
  EXPECT_EQ(a->process(none), kResultOk);
  none.numSamples = 0;
  EXPECT_EQ(a->process(none), kResultOk);
}

TEST(Vst3Adapter, ParameterChangesApplyAtTheirOffsetsAndInAFlushWithoutSamples) {
  TestPlugin* plugin = nullptr;
  AdapterHolder a(MakeAdapter(2, &plugin));
  Start(a.adapter);
  // A flush while the transport is stopped reaches the plug-in.
  Changes flush;
  flush.Add(1, 0, 1.0);
  flush.Add(yvst3::kBypassParameterId, 0, 1.0);
  // No samples and no buses, only parameter changes: the adapter must apply them although there is
  // nothing to render.
  ProcessData d{};
  d.inputParameterChanges = &flush;
  ASSERT_EQ(a->process(d), kResultOk);
  EXPECT_EQ(plugin->mode.GetNormalized(), 1.0);
  EXPECT_EQ(a->getParamNormalized(yvst3::kBypassParameterId), 1.0);
  // Two points in one block: both are applied, the last at the end of the block.
  Changes changes;
  changes.Add(0, 0, 0.0);
  // 63 is the last sample of the block of 64. The switch ends at 1.0 only if this point is applied
  // after the 0.0 at offset 0.
  changes.Add(0, 63, 1.0);
  // The bypass is a switch: 0.2 reads back as 0.0, not as 0.2. The flush before left it at 1.0, so
  // the change is visible.
  changes.Add(yvst3::kBypassParameterId, 0, 0.2);
  Buffers b(64);
  ProcessData p = b.Data();
  p.inputParameterChanges = &changes;
  ASSERT_EQ(a->process(p), kResultOk);
  EXPECT_EQ(plugin->enabled.GetNormalized(), 1.0);
  EXPECT_EQ(a->getParamNormalized(yvst3::kBypassParameterId), 0.0);
}

TEST(Vst3Adapter, TransportFollowsTheContextRules) {
  AdapterHolder a(MakeAdapter());
  Start(a.adapter);
  using C = ProcessContext;
  struct Case {
    uint32 state;
    double tempo, bar, cycleStart, cycleEnd;
    int32 num, den;
    double wantTempo, wantBar, wantCycleStart;
    int32 wantNum, wantDen;
  };
  // In the expected columns -1.0 means that the host gave no usable value. A tempo has to be above
  // 1, so 1.0 is dropped and 1.01 kept. The bar start is rounded to the time signature's beat: 6.3
  // becomes 6.5 in 6/8, where a beat is half a quarter note, and 6.0 in 4/4. A signature of 0/0
  // becomes 1/1, and a cycle from 8 to 8 has no length and is ignored.
  const Case cases[] = {
      {C::kTempoValid, 1.0, 0, 0, 0, 4, 4, -1.0, -1.0, -1.0, 4, 4},
      {C::kTempoValid, 1.01, 0, 0, 0, 4, 4, 1.01, -1.0, -1.0, 4, 4},
      {C::kBarPositionValid | C::kTimeSigValid, 0, 6.3, 0, 0, 6, 8, -1.0, 6.5, -1.0, 6, 8},
      {C::kBarPositionValid | C::kTimeSigValid, 0, 6.3, 0, 0, 4, 4, -1.0, 6.0, -1.0, 4, 4},
      {C::kTimeSigValid, 0, 0, 0, 0, 0, 0, -1.0, -1.0, -1.0, 1, 1},
      {C::kCycleActive, 0, 0, 8.0, 8.0, 4, 4, -1.0, -1.0, -1.0, 4, 4},
      {C::kCycleActive, 0, 0, 8.0, 12.0, 4, 4, -1.0, -1.0, 8.0, 4, 4},
  };
  for (const Case& c : cases) {
    ProcessContext context{};
    context.state = c.state;
    context.tempo = c.tempo;
    context.barPositionMusic = c.bar;
    context.cycleStartMusic = c.cycleStart;
    context.cycleEndMusic = c.cycleEnd;
    context.timeSigNumerator = c.num;
    context.timeSigDenominator = c.den;
    context.projectTimeSamples = 4800;
    Buffers b(16);
    ProcessData d = b.Data();
    d.processContext = &context;
    ASSERT_EQ(a->process(d), kResultOk);
    // The same adapter serves all cases, so a value that is not valid in this block must not
    // linger: after the tempo of 1.01 the next case expects -1.0 again.
    const YTransportInfo& t = a->GetTransport();
    EXPECT_EQ(t.tempo, c.wantTempo) << c.state;
    EXPECT_DOUBLE_EQ(t.barStart, c.wantBar) << c.state;
    EXPECT_EQ(t.cycleStart, c.wantCycleStart) << c.state;
    EXPECT_EQ(t.timeSigNumerator, c.wantNum) << c.state;
    EXPECT_EQ(t.timeSigDenominator, c.wantDen) << c.state;
    EXPECT_EQ(t.samplePosition, 4800);
    // No case sets the playing state, so the flag must stay clear whatever else is valid.
    EXPECT_EQ(t.flags & YTransportInfo::kPlaying, 0);
  }
}

// Fills the member that belongs to the type. Other types, such as the chord event, get the note-on
// fields, which does no harm because the test expects them to be dropped.
Event NoteEvent(uint16 type, int16 channel, int16 pitch, float velocity) {
  Event e{};
  e.type = type;
  e.sampleOffset = 3;
  if (type == Event::kPolyPressureEvent) {
    e.polyPressure = PolyPressureEvent{channel, pitch, velocity, -1};
  } else if (type == Event::kNoteOffEvent) {
    e.noteOff = NoteOffEvent{channel, pitch, velocity, -1, 0.0f};
  } else {
    e.noteOn = NoteOnEvent{channel, pitch, 0.0f, velocity, 0, -1};
  }
  return e;
}

TEST(Vst3Adapter, MidiInputBecomesPackedMessagesAndMalformedFieldsAreDropped) {
  TestPlugin* plugin = nullptr;
  AdapterHolder a(MakeAdapter(2, &plugin));
  Start(a.adapter);
  struct Case {
    Event event;
    bool kept;
    std::array<uint8_t, 4> message;
  };
  const uint8_t sysex[4] = {0xF0, 0x7E, 0x01, 0xF7};
  Event data{};
  data.type = Event::kDataEvent;
  // The stated size is 2, so only 0xF0 and 0x7E may arrive. The two bytes behind them are there to
  // show an adapter that copies too many.
  data.data = DataEvent{2, DataEvent::kMidiSysEx, sysex};
  // Velocities are scaled by 127 and rounded: 0.5 gives 63.5 and so 64, 0.25 gives 31.75 and so
  // 32, and 7.5 is limited to 127. The channel goes into the low half of the status byte, 0x92 for
  // channel 2. A note-on with velocity 0 becomes a note-off, 0x80. Channels 32 and -1, pitch 200
  // and the chord event leave nothing in the queue.
  const Case cases[] = {
      {NoteEvent(Event::kNoteOnEvent, 2, 60, 0.5f), true, {0x92, 60, 64, 1}},
      {NoteEvent(Event::kNoteOnEvent, 0, 61, 0.0f), true, {0x80, 61, 0, 1}},
      {NoteEvent(Event::kNoteOffEvent, 15, 0, 1.0f), true, {0x8F, 0, 127, 1}},
      {NoteEvent(Event::kPolyPressureEvent, 1, 127, 0.25f), true, {0xA1, 127, 32, 1}},
      {NoteEvent(Event::kNoteOnEvent, 0, 60, 7.5f), true, {0x90, 60, 127, 1}},
      {data, true, {0xF0, 0x7E, 0, 0}},
      {NoteEvent(Event::kNoteOnEvent, 32, 60, 0.5f), false, {}},
      {NoteEvent(Event::kNoteOnEvent, -1, 60, 0.5f), false, {}},
      {NoteEvent(Event::kNoteOffEvent, 0, 200, 0.5f), false, {}},
      {NoteEvent(Event::kChordEvent, 0, 60, 0.5f), false, {}},
  };
  for (const Case& c : cases) {
    Events input;
    input.events.push_back(c.event);
    ProcessData d{};  // a flush: the events wait in the plug-in's queue
    d.inputEvents = &input;
    // Nothing renders in this test, so messages of the case before would still be queued and spoil
    // the count.
    plugin->midiEventQueue.Clear(false, false);
    ASSERT_EQ(a->process(d), kResultOk);
    ASSERT_EQ(plugin->midiEventQueue.GetCount(), c.kept ? 1 : 0) << int(c.event.type);
    if (!c.kept) continue;
    const YScheduledMIDIEvent& got = plugin->midiEventQueue[0];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.message[i], c.message[i]) << int(c.event.type) << i;
  }
}

TEST(Vst3Adapter, MidiOutputReachesTheHostAsTypedEventsAndWaitsForAList) {
  AdapterHolder a(MakeAdapter());
  Start(a.adapter);
  const uint8_t messages[][4] = {{0x91, 60, 127, 0}, {0x90, 61, 0, 0},   {0x82, 62, 64, 0},
                                 {0xB3, 7, 100, 0},  {0xE0, 0, 64, 0},   {0xC4, 9, 0, 0},
                                 {0xD5, 33, 0, 0},   {0xA6, 70, 127, 0}, {0xF8, 0, 0, 0}};
  // All are generated at offset 5 before any block runs, and the offset must still be 5 when the
  // events are delivered two calls later.
  for (const auto& m : messages) a->GenerateMIDIEvent(5, m);
  Buffers b(32);
  ProcessData d = b.Data();
  ASSERT_EQ(a->process(d), kResultOk);  // no output list: kept
  Events out;
  d.outputEvents = &out;
  ASSERT_EQ(a->process(d), kResultOk);
  ASSERT_EQ(out.events.size(), std::size(messages));
  const Event* e = out.events.data();
  EXPECT_EQ(e[0].type, Event::kNoteOnEvent);
  EXPECT_EQ(e[0].noteOn.channel, 1);
  EXPECT_FLOAT_EQ(e[0].noteOn.velocity, 1.0f);
  EXPECT_EQ(e[0].sampleOffset, 5);
  // Output differs from input here: an incoming note-on with velocity 0 is turned into a note-off,
  // an outgoing one keeps its type.
  EXPECT_EQ(e[1].type, Event::kNoteOnEvent);  // velocity 0 stays a note-on
  EXPECT_EQ(e[1].noteOn.velocity, 0.0f);
  EXPECT_EQ(e[2].type, Event::kNoteOffEvent);
  struct Cc {
    int index;
    uint8 control;
    int8 channel, value, value2;
  };
  // Messages without a VST 3 event of their own become controller events, told apart by the
  // control number. Pitch bend uses both values: the bytes 0 and 64 arrive as value 0 and value2
  // 64. The others leave value2 at 0.
  for (const Cc& c : {Cc{3, 7, 3, 100, 0}, Cc{4, kPitchBend, 0, 0, 64},
                      Cc{5, kCtrlProgramChange, 4, 9, 0}, Cc{6, kAfterTouch, 5, 33, 0}}) {
    EXPECT_EQ(e[c.index].type, Event::kLegacyMIDICCOutEvent) << c.index;
    EXPECT_EQ(e[c.index].midiCCOut.controlNumber, c.control) << c.index;
    EXPECT_EQ(e[c.index].midiCCOut.channel, c.channel) << c.index;
    EXPECT_EQ(e[c.index].midiCCOut.value, c.value) << c.index;
    EXPECT_EQ(e[c.index].midiCCOut.value2, c.value2) << c.index;
  }
  EXPECT_EQ(e[7].type, Event::kPolyPressureEvent);
  EXPECT_EQ(e[7].polyPressure.pitch, 70);
  EXPECT_EQ(e[8].type, Event::kDataEvent);
  // Of the nine messages only 0xF8 goes out as raw data, so it is entry 0 here although it is
  // event 8.
  ASSERT_EQ(out.dataBytes.size(), 1u);
  EXPECT_EQ(out.dataBytes[0][0], 0xF8);
  out.events.clear();
  ASSERT_EQ(a->process(d), kResultOk);
  EXPECT_TRUE(out.events.empty());  // delivered once
}

TEST(Vst3Adapter, ListsRowsBypassAndMidiControllersWithTheirIds) {
  struct Case {
    int32_t inputBuses;
    int32 count;
    ParamID thirdMidiId;
  };
  // The list is 2 rows, 1 bypass and the MIDI controllers: 130 for one channel if the plug-in has
  // inputs, 16 x 130 = 2080 if it has none. An id is 10000 + channel x 130 + controller. With 16
  // channels the list goes through the channels first, so its third MIDI entry is controller 0 of
  // channel index 2, id 10000 + 260 = 10260.
  for (const Case& c : {Case{2, 2 + 1 + 130, 10002}, Case{0, 2 + 1 + 2080, 10260}}) {
    AdapterHolder a(MakeAdapter(c.inputBuses));
    ASSERT_EQ(a->getParameterCount(), c.count);
    ParameterInfo info{};
    ASSERT_EQ(a->getParameterInfo(0, info), kResultTrue);
    EXPECT_EQ(Utf8(info.title), "Enabled");
    EXPECT_EQ(info.stepCount, 1);
    EXPECT_EQ(info.defaultNormalizedValue, 1.0);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    ASSERT_EQ(a->getParameterInfo(1, info), kResultTrue);
    EXPECT_EQ(Utf8(info.title), "Mode");
    EXPECT_EQ(info.stepCount, 3);
    // The default passes through a float, so it is 1/3 rounded to float and widened again.
    // Comparing with the double 1.0 / 3.0 would fail.
    EXPECT_EQ(info.defaultNormalizedValue, static_cast<double>(static_cast<float>(1.0 / 3.0)));
    ASSERT_EQ(a->getParameterInfo(2, info), kResultTrue);
    EXPECT_EQ(info.id, yvst3::kBypassParameterId);
    EXPECT_EQ(Utf8(info.title), "Bypass");
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
    // Index 5 is the third MIDI entry: 0 and 1 are the rows, 2 is the bypass, and the controllers
    // start at 3.
    ASSERT_EQ(a->getParameterInfo(5, info), kResultTrue);
    EXPECT_EQ(info.id, c.thirdMidiId);
    EXPECT_EQ(Utf8(info.title), c.inputBuses > 0 ? "MIDI CC 2" : "MIDI CC 0 channel 3");
    EXPECT_EQ(info.flags, 0);
    EXPECT_EQ(a->getParameterInfo(c.count, info), kResultFalse);
    // Every mapped controller is a listed parameter; beyond pitch bend nothing is mapped.
    ParamID id = 0;
    // Asks for controller 0 on channel index 1. With one set of controllers all channels share it,
    // hence 10000; with 16 sets the second one starts at 10130.
    ASSERT_EQ(a->getMidiControllerAssignment(0, 1, 0, id), kResultTrue);
    EXPECT_EQ(id, c.inputBuses > 0 ? 10000u : 10130u);
    // The 130 controllers are numbered 0 to 129, so 130 is the first one without a parameter.
    EXPECT_EQ(a->getMidiControllerAssignment(0, 0, 130, id), kResultFalse);
  }
}

TEST(Vst3Adapter, HostValuesAnswerUntilTheNextProcessAndTextsFollowTheValue) {
  TestPlugin* plugin = nullptr;
  AdapterHolder a(MakeAdapter(2, &plugin));
  Start(a.adapter);
  // 0.25 lies between the choice's steps at 0 and 1/3. The host gets its own number back until a
  // block has run, and from then on the plug-in's value.
  EXPECT_EQ(a->setParamNormalized(1, 0.25), kResultTrue);
  EXPECT_EQ(a->setParamNormalized(20000, 0.5), kResultFalse);
  EXPECT_EQ(a->getParamNormalized(1), 0.25);
  Buffers b(8);
  ProcessData d = b.Data();
  a->process(d);
  EXPECT_DOUBLE_EQ(a->getParamNormalized(1), plugin->mode.GetNormalized());
  String128 text{};
  struct TextCase {
    ParamID id;
    double value;
    const char* text;
  };
  // 1.0 is the last of the four items, hence "D". MIDI parameters show the number with four
  // decimals. An id that does not exist still answers kResultOk, with an empty text that replaces
  // the one from the case before.
  for (const TextCase& c : {TextCase{1, 1.0, "D"}, TextCase{yvst3::kBypassParameterId, 1.0, "On"},
                            TextCase{yvst3::kBypassParameterId, 0.0, "Off"},
                            TextCase{10005, 0.5, "0.5000"}, TextCase{9, 0.5, ""}}) {
    ASSERT_EQ(a->getParamStringByValue(c.id, c.value, text), kResultOk);
    EXPECT_EQ(Utf8(text), c.text) << c.id;
  }
  char16 parsed[] = u"C";
  double value = -1;
  ASSERT_EQ(a->getParamValueByString(1, parsed, value), kResultOk);
  // "C" is item 2 of a choice with three steps, so 2/3.
  EXPECT_DOUBLE_EQ(value, 2.0 / 3.0);
  ASSERT_EQ(a->getParamValueByString(yvst3::kBypassParameterId, parsed, value), kResultOk);
  // The bypass does not know the text "C" and reads it as off. The value still held 2/3, so the
  // 0.0 shows that it was written.
  EXPECT_EQ(value, 0.0);
}

TEST(Vst3Adapter, MidiControllerIdsAndProgramChangesReachThePlugin) {
  TestPlugin* plugin = nullptr;
  // Without input buses the ids cover all 16 channels, which the cases below need.
  AdapterHolder a(MakeAdapter(0, &plugin));
  Start(a.adapter);
  struct Case {
    ParamID id;
    double value;
    std::array<uint8_t, 4> message;
  };
  // The ids decode as 10000 + channel x 130 + controller, where 128 is channel pressure and 129
  // pitch bend. 10130 is controller 0 on channel index 1, so 0xB1. Pitch bend at 0.5 is the
  // centre, 8192, sent as low part 0 and high part 64. The value -3.0 is limited to 0.
  for (const Case& c : {Case{10130, 1.0, {0xB1, 0, 127, 1}}, Case{10129, 0.5, {0xE0, 0, 64, 1}},
                        Case{10128 + 130 * 2, 0.5, {0xD2, 64, 0, 1}},
                        Case{10007, -3.0, {0xB0, 7, 0, 1}}}) {
    Changes changes;
    changes.Add(c.id, 2, c.value);
    ProcessData d{};
    d.inputParameterChanges = &changes;
    plugin->midiEventQueue.Clear(false, false);
    ASSERT_EQ(a->process(d), kResultOk);
    ASSERT_EQ(plugin->midiEventQueue.GetCount(), 1) << c.id;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plugin->midiEventQueue[0].message[i], c.message[i]) << c.id;
  }
  // The program-change id is not listed, but the host's queues reach the plug-in with it.
  Changes programs;
  programs.Add(yvst3::kProgramChangeParameterId, 0, 1.0);
  programs.Add(yvst3::kProgramChangeParameterId, 1, 0.5);
  ProcessData d{};
  d.inputParameterChanges = &programs;
  ASSERT_EQ(a->process(d), kResultOk);
  // Values are scaled by 127 and rounded, so 1.0 is program 127 and 0.5 is 64. Both points of the
  // one queue arrive, in order.
  EXPECT_EQ(plugin->programs, (std::vector<int>{127, 64}));
}

TEST(Vst3Adapter, StateRoundTripsAcrossInstancesThroughPiecesOf4096Bytes) {
  Stream saved;
  {
    TestPlugin* plugin = nullptr;
    AdapterHolder a(MakeAdapter(2, &plugin));
    // Both values are moved away from their defaults, 1/3 and 1.0. Otherwise a load that did
    // nothing would look like a good one.
    plugin->mode.SetNormalized(1.0);
    plugin->enabled.SetNormalized(0.0);
    ASSERT_EQ(a->getState(&saved), kResultOk);
    Stream again;
    // IComponent and IEditController both declare getState, so the cast chooses the controller's
    // version.
    ASSERT_EQ(static_cast<IEditController*>(a.adapter)->getState(&again), kResultOk);
    EXPECT_EQ(again.bytes, saved.bytes);  // component and controller write the same chunk
    // Component and controller are one object here, so there is no second copy of the state to
    // bring up to date.
    EXPECT_EQ(a->setComponentState(&again), kNotImplemented);
  }
  ASSERT_FALSE(saved.bytes.empty());
  TestPlugin* plugin = nullptr;
  AdapterHolder b(MakeAdapter(2, &plugin));
  // Bytes a failing read still reports are taken; the first empty read ends the loop.
  Stream pieces(saved.bytes);
  // 700 is less than one request, so the adapter has to go on reading after short deliveries, each
  // of which also answers kResultFalse.
  pieces.piece = 700;
  pieces.readResult = kResultFalse;
  ASSERT_EQ(b->setState(&pieces), kResultOk);
  EXPECT_EQ(pieces.reads.back(), 0);
  EXPECT_EQ(plugin->mode.GetNormalized(), 1.0);
  EXPECT_EQ(plugin->enabled.GetNormalized(), 0.0);
  Stream resaved;
  ASSERT_EQ(b->getState(&resaved), kResultOk);
  // Compares whole chunks, so any setting lost or altered on the way would show, not just the two
  // checked above.
  EXPECT_EQ(resaved.bytes, saved.bytes);

  // Exactly 10000 bytes in pieces of 4096, 4096, 1808 and 0.
  Stream big(std::vector<uint8_t>(10000, 'x'));
  EXPECT_EQ(b->setState(&big), kInternalError);  // not a state
  EXPECT_EQ(big.reads, (std::vector<int32>{4096, 4096, 1808, 0}));
  Stream empty;
  EXPECT_EQ(b->setState(&empty), kInternalError);
  Stream refusing;
  refusing.refuseWrites = true;
  EXPECT_EQ(b->getState(&refusing), kInternalError);
  EXPECT_EQ(plugin->mode.GetNormalized(), 1.0);  // a refused chunk changes nothing
}

// A host may hold its own locks around a state call (a preset load) that its restart handling
// takes too: restarts wait until the state call has returned.
TEST(Vst3Adapter, RestartsWaitUntilAStateCallHasReturned) {
  AdapterHolder a(MakeAdapter());
  Handler handler;
  a->setComponentHandler(&handler);
  Stream saved;
  ASSERT_EQ(a->getState(&saved), kResultOk);
  std::thread audio([&] {
    // Marks this thread as an audio thread for the adapter, so the latency report is only noted
    // and the restart left pending.
    const YAudioThreadScope mark;
    a->ReportLatency(128);
  });
  // Joined before the state calls, so the restart is surely pending when they run.
  audio.join();
  Stream again;
  // Saves and loads once each with the restart pending, as neither of them may send it.
  ASSERT_EQ(a->getState(&again), kResultOk);
  Stream copy(saved.bytes);
  ASSERT_EQ(a->setState(&copy), kResultOk);
  EXPECT_TRUE(handler.Restarts().empty());
  a->RunUserInterfaceWork();
  EXPECT_EQ(handler.Restarts(), (std::vector<int32>{kLatencyChanged}));
  // The handler is declared after the holder and so destroyed before it. The adapter must let go
  // of it first, or its shutdown could reach a dead object.
  a->setComponentHandler(nullptr);
}

// A headless host never makes a user-interface call, so a restart goes to the host from the
// thread that asks for it (the event drive's, which re-checks a latency that changed through
// process()), except from the audio thread, where it waits for the next call that may make it.
TEST(Vst3Adapter, RestartsReachTheHostFromAnyThreadButTheAudioThread) {
  AdapterHolder a(MakeAdapter());
  Handler handler;
  a->setComponentHandler(&handler);
  std::thread::id drive;
  std::thread driveThread([&] {
    drive = std::this_thread::get_id();
    a->ReportLatency(256);
  });
  driveThread.join();
  ASSERT_EQ(handler.Restarts().size(), 1u);
  EXPECT_EQ(handler.Restarts()[0], kLatencyChanged);
  EXPECT_EQ(handler.RestartThreads()[0], drive);
  // A restart that was sent must not stay pending, or the next user-interface call would send it
  // again.
  EXPECT_EQ(a->GetPendingRestartFlags(), 0);
  handler.ClearRestarts();
  std::thread audio([&] {
    const YAudioThreadScope mark;
    a->ReportLatency(128);
    // Asks for more flags while the latency is still waiting. They are merged, and the host gets
    // one restart with all three instead of several.
    a->UpdateParameterNames();
  });
  audio.join();
  EXPECT_TRUE(handler.Restarts().empty());
  EXPECT_EQ(a->GetPendingRestartFlags(), kLatencyChanged | kParamTitlesChanged | kParamValuesChanged);
  // The new latency can be read at once, although the host has not been told to ask for it yet.
  EXPECT_EQ(a->GetReportedLatency(), 128);
  a->RunUserInterfaceWork();
  ASSERT_EQ(handler.Restarts().size(), 1u);
  EXPECT_EQ(handler.Restarts()[0], kLatencyChanged | kParamTitlesChanged | kParamValuesChanged);
  EXPECT_EQ(handler.RestartThreads()[0], std::this_thread::get_id());
  // A report made while a configuring step holds the flag waits for that step.
  int32 expected = 0;
  ASSERT_TRUE(a->ConfiguringFlag().compare_exchange_strong(expected, 1));
  // This thread could send the restart itself, but the held flag stops it. The count stays at 1
  // until the flag is free and RunUserInterfaceWork runs.
  a->ReportLatency(64);
  EXPECT_EQ(handler.Restarts().size(), 1u);
  a->ConfiguringFlag().store(0);
  a->RunUserInterfaceWork();
  ASSERT_EQ(handler.Restarts().size(), 2u);
  EXPECT_EQ(handler.Restarts()[1], kLatencyChanged);
  a->setComponentHandler(nullptr);
  // Back at the 1 it began with: the adapter returned every reference it took.
  EXPECT_EQ(handler.references.load(), 1u);
}

TEST(Vst3Adapter, SendsEditsAndTheBypassWithoutAGesture) {
  TestPlugin* plugin = nullptr;
  AdapterHolder a(MakeAdapter(2, &plugin));
  Handler handler;
  a->setComponentHandler(&handler);
  // The bypass goes out as a lone perform. SendAutomation opens a gesture with a begin instead,
  // and it stays open until ReleaseAllParameters sends the end.
  a->SendBypassAutomation(true);
  a->SendAutomation(1, 0.5);
  a->ReleaseAllParameters();
  const std::vector<Edit> expected = {{"perform", yvst3::kBypassParameterId, 1.0},
                                      {"begin", 1, 0},
                                      {"perform", 1, 0.5},
                                      {"end", 1, 0}};
  EXPECT_EQ(handler.Edits(), expected);
  // Sending edits must leave the suppression count balanced, or later automation would stay
  // blocked.
  EXPECT_EQ(plugin->GetAutomationSuppression(), 0);
  EXPECT_FALSE(a->ChangeEditorSize(800, 600));  // no editor
  a->setComponentHandler(nullptr);
}

TEST(Vst3Adapter, AnswersUnitsProgramsViewsAndChannelContext) {
  AdapterHolder a(MakeAdapter());
  UnitInfo unit{};
  ASSERT_EQ(a->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(Utf8(unit.name), "Root");
  EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
  // Links the root unit to the program list, and getProgramName below is asked with the same id.
  // Another id, such as 5, is refused.
  EXPECT_EQ(unit.programListId, 32766);
  EXPECT_EQ(a->getUnitInfo(1, unit), kResultFalse);
  ProgramListInfo list{};
  ASSERT_EQ(a->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(Utf8(list.name), "Presets");
  EXPECT_EQ(list.programCount, 128);
  String128 name{};
  ASSERT_EQ(a->getProgramName(32766, 127, name), kResultOk);
  // Program names are the plain index as text, from 0 up to 127 for the 128 entries.
  EXPECT_EQ(Utf8(name), "127");
  EXPECT_EQ(a->getProgramName(5, 0, name), kResultFalse);
  EXPECT_EQ(a->hasProgramPitchNames(32766, 0), kResultFalse);
  EXPECT_EQ(a->createView("editor"), nullptr);
  // TestPlugin has no editor, so the view is refused under either spelling of the name.
  EXPECT_EQ(a->createView("Editor"), nullptr);
  EXPECT_EQ(a->getTailSamples(), kInfiniteTail);  // the base plug-in's tail is endless

  Attributes attributes;
  attributes.name = "Vocals";
  EXPECT_EQ(a->setChannelContextInfos(&attributes), kResultOk);
  EXPECT_EQ(Utf8(a->GetTrackName()), "Vocals");
  attributes.name = "VOCALS";  // the same name in another case is no change
  attributes.hasColor = true;
  // Has a bit set above the lowest 32. The adapter must keep just the low 32 bits, 0xFF00FF00.
  attributes.color = 0x1FF00FF00LL;
  a->setChannelContextInfos(&attributes);
  EXPECT_EQ(Utf8(a->GetTrackName()), "Vocals");
  EXPECT_EQ(a->GetTrackColor(), 0xFF00FF00u);
  EXPECT_EQ(a->setChannelContextInfos(nullptr), kResultFalse);
}

TEST(Vst3Adapter, TakesTheHostNameFromItsApplication) {
  // Built by hand, because MakeAdapter would already have initialized it without a context and the
  // application would then be ignored.
  auto* adapter = new YAudioPluginVST3Adapter(new TestPlugin());
  AdapterHolder a(adapter);
  Application application;
  application.name = "Ardour 7.3";
  ASSERT_EQ(a->initialize(&application), kResultOk);
  EXPECT_EQ(Utf8(a->hostProduct), "Ardour 7.3");
  EXPECT_EQ(application.references.load(), 2u);  // the context is kept until terminate
  // Called here, while `application` still exists, since it is destroyed before the holder. The
  // count falls from 2 back to 1, the test's own.
  a->terminate();
  EXPECT_EQ(application.references.load(), 1u);
}

}  // namespace

namespace {

TEST(Vst3Adapter, AParameterMenuOfTheHostCarriesThePluginsCommands) {
  TestPlugin* plugin = nullptr;
  AdapterHolder a(MakeAdapter(2, &plugin));
  MenuHandler handler;
  a->setComponentHandler(&handler);
  // Without an open view there is nothing to put a menu on.
  EXPECT_FALSE(a->ShowHostParameterMenu(1, 10, 20));
  // Stands in for a view without needing one. The adapter passes the pointer on to
  // createContextMenu, where the test recognizes it.
  auto* view = reinterpret_cast<IPlugView*>(&handler);  // only compared, never called
  a->SetView(view, nullptr);
  // Row 2 would follow the switch and the choice, but the host's list has just those two rows.
  EXPECT_FALSE(a->ShowHostParameterMenu(2, 10, 20));  // not a host-visible row
  ASSERT_TRUE(a->ShowHostParameterMenu(1, 10, 20));
  EXPECT_EQ(handler.menuView, view);
  EXPECT_EQ(handler.menuParameter, 1u);
  YArray<YMenuEntry> expected;
  // The expected entries come from the plug-in itself, so the test checks the hand-over to the
  // host and not the wording of the menu.
  plugin->BuildParameterMenuItems(1, expected);
  ASSERT_EQ(handler.menu.items.size(), static_cast<size_t>(expected.count));
  EXPECT_EQ(Utf8(handler.menu.items[0].name), Utf8(expected[0].caption));
  EXPECT_EQ(handler.menu.items[0].tag, expected[0].command);
  EXPECT_EQ(handler.menu.popups, (std::vector<std::pair<int32, int32>>{{10, 20}}));
  // The command chosen later reaches the plug-in: "Default value" resets the row.
  plugin->mode.SetNormalized(1.0);
  // Runs entry 0 after the popup has returned, as a host does once the user has chosen. The mode
  // goes from 1.0 back to its default of 1/3.
  ASSERT_EQ(handler.menu.targets[0]->executeMenuItem(handler.menu.items[0].tag), kResultOk);
  EXPECT_DOUBLE_EQ(plugin->mode.GetNormalized(), plugin->mode.GetDefaultNormalized());
  // Gives the targets back while the adapter is still whole, then takes away the view and the
  // handler, which lives on this stack.
  handler.menu.ReleaseTargets();
  a->SetView(nullptr, nullptr);
  a->setComponentHandler(nullptr);
}

}  // namespace

namespace {

TEST(Vst3Adapter, TheHostsRunLoopDrivesTheUserInterfaceWork) {
  // Built by hand so that initialize gets the run loop as its context, which is where the adapter
  // finds it and registers its timer.
  auto* adapter = new YAudioPluginVST3Adapter(new TestPlugin());
  AdapterHolder a(adapter);
  RunLoop loop;
  ASSERT_EQ(a->initialize(&loop), kResultOk);
  ASSERT_EQ(loop.timers.size(), 1u);
  EXPECT_GT(loop.period, 0u);
  Handler handler;
  a->setComponentHandler(&handler);
  std::thread audio([&] {
    const YAudioThreadScope mark;
    a->ReportLatency(32);
  });
  audio.join();
  EXPECT_TRUE(handler.Restarts().empty());
  // Plays the host's timer on the test's thread. That alone sends the waiting restart, without a
  // direct call to RunUserInterfaceWork.
  loop.Fire();
  EXPECT_EQ(handler.Restarts(), (std::vector<int32>{kLatencyChanged}));
  // Has to take the timer out and drop the reference to the loop, which is destroyed before the
  // holder. A timer left behind would call into an adapter that is gone.
  a->terminate();
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(loop.references.load(), 1u);
}

}  // namespace
