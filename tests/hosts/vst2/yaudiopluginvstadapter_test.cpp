// The VST2 adapter against a fake host: what the host sees, bus layouts, the block with its
// transport, channel mapping and MIDI, parameters and their texts, notifications and the
// state chunk.
#include "hosts/vst2/yaudiopluginvstadapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vst2_fake_host.h"
#include "audio_plugin_probe.h"

using namespace vst2test;

namespace {

// Returns the text the dispatcher wrote for opcode. The buffer starts full of 0x7F, so an answer
// that was never written comes back as 512 filler characters, not as an empty string. A comparison
// with "" therefore also proves that a terminating zero was written, and strnlen keeps the read
// inside the buffer when there is none.
std::string Text(YAudioPluginVSTAdapter& adapter, int32_t opcode, int32_t index = 0) {
  char buffer[512];
  std::memset(buffer, 0x7F, sizeof buffer);
  Dispatch(adapter, opcode, index, 0, buffer);
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

// Runs one block of n samples through the record's processReplacing.
void RunBlock(YAudioPluginVSTAdapter& adapter, float** inputs, float** outputs, int32_t n) {
  AEffect* effect = adapter.getAeffect();
  effect->processReplacing(effect, inputs, outputs, n);
}

// Brings an adapter to the running state the block tests need: rate and block size go in first,
// while it is still suspended, and effMainsChanged with value 1 then resumes it. The blocks the
// tests run afterwards hold at most the 64 samples announced here.
void Start(YAudioPluginVSTAdapter& adapter) {
  Dispatch(adapter, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  Dispatch(adapter, effSetBlockSize, 0, 64);
  Dispatch(adapter, effMainsChanged, 0, 1);
}

}  // namespace

TEST(YAudioPluginVSTAdapter, WhatTheHostSeesAfterConstruction) {
  // Declared before the adapter here and in the tests below, so it is destroyed after it:
  // FakeHost::current still points to a live host for any callback made while the adapter is torn
  // down.
  FakeHost host;
  auto* plugin = new SideChainPlugin;
  // Has to be set before MakeAdapter: initialDelay is checked with no latency report in between.
  // The adapter owns the plug-in from then on, and the raw pointer stays usable only as long as
  // the adapter lives.
  plugin->latency = 37;
  auto adapter = MakeAdapter(plugin);
  const AEffect& e = *adapter->getAeffect();
  EXPECT_EQ(e.magic, kEffectMagic);
  // MakeAdapter's default id 0x58424D4F read byte by byte: 0x58 is X, 0x42 is B, 0x4D is M and
  // 0x4F is O.
  EXPECT_EQ(e.uniqueID, FourCharCode('X', 'B', 'M', 'O'));
  EXPECT_EQ(e.version, 1);
  EXPECT_EQ(e.numPrograms, 1);
  // Gain and Mix only. MakeAdapter takes the multiparameter factory away during the construction,
  // so the count does not depend on what ran earlier in the process.
  EXPECT_EQ(e.numParams, 2);
  EXPECT_EQ(e.numInputs, 4);  // main and side-chain, two channels each
  EXPECT_EQ(e.numOutputs, 2);
  // Compared as a whole, not by mask, so that a flag too many, such as effFlagsIsSynth, fails as
  // well.
  EXPECT_EQ(e.flags, effFlagsCanReplacing | effFlagsProgramChunks);
  EXPECT_EQ(e.initialDelay, 37);
  EXPECT_EQ(Text(*adapter, effGetEffectName), "Test");
  EXPECT_EQ(Text(*adapter, effGetProductString), "Test");
  EXPECT_EQ(Text(*adapter, effGetVendorString), "Brisvane");
  EXPECT_EQ(Dispatch(*adapter, effGetVendorVersion), 133120);
  EXPECT_EQ(Dispatch(*adapter, effGetVstVersion), kVstVersion);
  EXPECT_EQ(Dispatch(*adapter, effGetPlugCategory), kPlugCategUnknown);
  EXPECT_EQ(Dispatch(*adapter, effGetProgram), 0);
  Dispatch(*adapter, effSetProgram, 0, 0);
  EXPECT_EQ(Dispatch(*adapter, effGetProgram), 0);
  EXPECT_EQ(Dispatch(*adapter, effSetProcessPrecision, 0, kVstProcessPrecision64), 0);
  EXPECT_EQ(Dispatch(*adapter, effSetBypass, 0, 1), 0);
  // The name the fake host copied out for audioMasterGetProductString.
  EXPECT_EQ(adapter->hostProduct, YString("Test Host"));
}

// The answers have three values: 1 for yes, -1 for a definite no and 0 for a text the adapter does
// not know. Only the send and receive event texts depend on the MIDI flags, and the comparison is
// case-sensitive: "bypass" gives -1 but "Bypass" gives 0.
TEST(YAudioPluginVSTAdapter, CanDoAnswersExactTexts) {
  struct Case {
    const char* text;
    intptr_t plain;     // a plug-in without MIDI
    intptr_t withMIDI;  // one that takes and produces MIDI
  };
  const Case cases[] = {
      {"receiveVstEvents", -1, 1},
      {"receiveVstMidiEvent", -1, 1},
      {"receiveVstEvent", -1, 1},
      {"receiveVstMidiEvents", -1, 1},
      {"sendVstEvents", -1, 1},
      {"sendVstMidiEvent", -1, 1},
      {"midiProgramNames", 1, 1},
      {"plugAsChannelInsert", 1, 1},
      {"canMono", 1, 1},
      {"plugAsSend", 1, 1},
      {"receiveVstTimeInfo", 1, 1},
      {"bypass", -1, -1},
      {"Bypass", 0, 0},
      {"offline", 0, 0},
      {"", 0, 0},
  };
  FakeHost host;
  auto plain = MakeAdapter(new SideChainPlugin);
  auto* midiPlugin = new SideChainPlugin;
  midiPlugin->MIDIFlags = YAudioPluginBase::kTakesMIDIInput | YAudioPluginBase::kProducesMIDIOutput;
  auto midi = MakeAdapter(midiPlugin);
  for (const Case& c : cases) {
    // The dispatcher takes a plain void pointer, so each text is passed from a writable copy
    // instead of the literal.
    std::string text = c.text;
    EXPECT_EQ(Dispatch(*plain, effCanDo, 0, 0, text.data()), c.plain) << c.text;
    EXPECT_EQ(Dispatch(*midi, effCanDo, 0, 0, text.data()), c.withMIDI) << c.text;
  }
  EXPECT_EQ(Dispatch(*plain, effCanDo, 0, 0, nullptr), 0);
}

TEST(YAudioPluginVSTAdapter, SynthFlagAndEarlyHostsInputs) {
  // A MIDI plug-in without input buses is a synth; a host of version 99 or lower still
  // sees two inputs.
  struct Case {
    intptr_t version;
    int32_t expectedInputs;
  };
  for (const Case c : {Case{99, 2}, Case{100, 0}, Case{0, 2}}) {
    FakeHost host;
    // Set before the adapter is made, because the number of inputs is checked straight after
    // construction. Version 0, from a host that gives none, falls under the same rule as 99.
    host.version = c.version;
    auto* plugin = new SideChainPlugin;
    plugin->InputBusCount = 0;
    plugin->MIDIFlags = YAudioPluginBase::kTakesMIDIInput;
    auto adapter = MakeAdapter(plugin);
    EXPECT_EQ(adapter->getAeffect()->numInputs, c.expectedInputs) << c.version;
    EXPECT_NE(adapter->getAeffect()->flags & effFlagsIsSynth, 0);
    EXPECT_EQ(Dispatch(*adapter, effGetPlugCategory), kPlugCategSynth);
    // Leaves only the calls of the resume below to be counted, so the single audioMasterWantMidi
    // is known to come from effMainsChanged.
    host.ClearCalls();
    Dispatch(*adapter, effMainsChanged, 0, 1);
    EXPECT_EQ(host.Count(audioMasterWantMidi), 1);
  }
}

TEST(YAudioPluginVSTAdapter, OfflineIsNeverReportedToOneHost) {
  struct Case {
    const char* product;
    bool allowed;
  };
  // The whole name has to match, whatever its case: "dREAM ii" is caught, while the longer "Dream
  // II Pro" and the shorter "Dream" are not.
  const Case cases[] = {{"Dream II", false},
                        {"dREAM ii", false},
                        {"Dream II Pro", true},
                        {"Dream", true},
                        {"", true}};
  for (const Case& c : cases) {
    FakeHost host;
    host.product = c.product;
    // The host answers offline in each case, so a missing kOffline flag after Start can only come
    // from the product name.
    host.processLevel = kVstProcessLevelOffline;
    auto* plugin = new SideChainPlugin;
    auto adapter = MakeAdapter(plugin);
    EXPECT_EQ(adapter->IsOfflineAllowed(), c.allowed) << c.product;
    Start(*adapter);
    EXPECT_EQ((plugin->ModeFlags & YAudioPlugin::kOffline) != 0, c.allowed) << c.product;
  }
}

TEST(YAudioPluginVSTAdapter, PinNamesAndProperties) {
  FakeHost host;
  auto adapter = MakeAdapter(new SideChainPlugin("Input 2"));
  // A bus name that ends in a digit gets " ch " before the channel number, so that "Input 2" does
  // not turn into "Input 2 1". Other names take the bare number, as "Side-chain 1" does.
  const char* expected[] = {"Input 2 ch 1", "Input 2 ch 2", "Side-chain 1", "Side-chain 2"};
  for (int32_t i = 0; i < 4; ++i) {
    VstPinProperties pin;
    std::memset(&pin, 0, sizeof pin);
    // Five bytes: the four letters and the terminating zero. The text is a marker that shows
    // whether the adapter writes to a field it should leave alone.
    std::memcpy(pin.shortLabel, "host", 5);
    ASSERT_EQ(Dispatch(*adapter, effGetInputProperties, i, 0, &pin), 1);
    EXPECT_STREQ(pin.label, expected[i]);
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(pin.arrangementType, kSpeakerArrStereo);
    EXPECT_STREQ(pin.shortLabel, "host");  // the host's own
  }
  VstPinProperties pin{};
  // Valid pins run from 0 to 3 here, so 4 is the first one past the end. The output side has two,
  // which makes 2 its first refused index below.
  EXPECT_EQ(Dispatch(*adapter, effGetInputProperties, 4, 0, &pin), 0);
  EXPECT_EQ(Dispatch(*adapter, effGetInputProperties, -1, 0, &pin), 0);
  ASSERT_EQ(Dispatch(*adapter, effGetOutputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Out 2");
  EXPECT_EQ(Dispatch(*adapter, effGetOutputProperties, 2, 0, &pin), 0);
  EXPECT_EQ(Dispatch(*adapter, effGetOutputProperties, 0, 0, nullptr), 0);
}

TEST(YAudioPluginVSTAdapter, SpeakerArrangements) {
  FakeHost host;
  auto adapter = MakeAdapter(new SideChainPlugin);
  VstSpeakerArrangement in{};
  VstSpeakerArrangement out{};
  in.numChannels = 5;
  out.numChannels = 2;
  // The input arrangement travels as an address in value and the output arrangement in ptr. Five
  // inputs are more than the plug-in's four, so the request is refused and the earlier layout
  // stays in force.
  EXPECT_EQ(Dispatch(*adapter, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out),
            0);
  EXPECT_EQ(adapter->GetHostInputChannels(), 4);
  EXPECT_TRUE(adapter->ArrangementMatches());
  in.numChannels = 3;
  EXPECT_EQ(Dispatch(*adapter, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out),
            1);
  // Fewer channels than the plug-in has are accepted: three cover the main pair and one side-chain
  // channel. ArrangementMatches turns false because the blocks now need their channels mapped.
  EXPECT_EQ(adapter->GetHostInputChannels(), 3);
  EXPECT_EQ(adapter->GetHostInputCount(), 2);
  EXPECT_FALSE(adapter->ArrangementMatches());
  in.numChannels = -1;
  EXPECT_EQ(Dispatch(*adapter, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out),
            0);
  // A side the host leaves out has no channels; the output keeps at least one per bus.
  EXPECT_EQ(Dispatch(*adapter, effSetSpeakerArrangement, 0, 0, nullptr), 1);
  EXPECT_EQ(adapter->GetHostInputChannels(), 0);
  EXPECT_EQ(adapter->GetHostOutputCount(), 1);
}

TEST(YAudioPluginVSTAdapter, ChannelMappingOfHostsThatDoNotMatch) {
  // Output channel k = main k + 10 x side-chain k; host input channel i carries i + 1.
  struct Case {
    int32_t inputs;
    int32_t outputs;
    float left;
    float right;
  };
  // The factor of ten keeps the buses apart in the result. With three inputs the third channel
  // carries 3 and feeds both side-chain channels, so the outputs are 1 + 30 = 31 and 2 + 30 = 32.
  const Case cases[] = {
      {4, 2, 1 + 30, 2 + 40},  // matching: everything where it belongs
      {2, 2, 1, 2},            // no side-chain channels: that bus is silent
      {3, 2, 1 + 30, 2 + 30},  // one side-chain channel: repeated
      {1, 1, 1, 1},            // mono host: its one input in both main channels
  };
  for (const Case& c : cases) {
    FakeHost host;
    auto adapter = MakeAdapter(new SideChainPlugin);
    VstSpeakerArrangement in{};
    VstSpeakerArrangement out{};
    in.numChannels = c.inputs;
    out.numChannels = c.outputs;
    ASSERT_EQ(
        Dispatch(*adapter, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 1);
    // The arrangement is agreed while the adapter is still suspended, and processing starts only
    // afterwards.
    Start(*adapter);
    constexpr int32_t n = 64;
    // The outputs start at -7, which no case expects, so a channel the adapter leaves unwritten
    // cannot pass by chance.
    std::vector<std::vector<float>> input(c.inputs),
        output(c.outputs, std::vector<float>(n, -7.0f));
    std::vector<float*> inputs, outputs;
    for (int32_t i = 0; i < c.inputs; ++i) {
      input[i].assign(n, static_cast<float>(i + 1));
      inputs.push_back(input[i].data());
    }
    for (auto& o : output) outputs.push_back(o.data());
    RunBlock(*adapter, inputs.data(), outputs.data(), n);
    // The last sample is read, which also shows that the block was written to its end.
    EXPECT_FLOAT_EQ(output[0][n - 1], c.left) << c.inputs << " inputs";
    // A mono host passes a single output buffer, so there is no second one to read and that case's
    // right value goes unchecked.
    if (c.outputs > 1) {
      EXPECT_FLOAT_EQ(output[1][n - 1], c.right) << c.inputs << " inputs";
    }
  }
}

TEST(YAudioPluginVSTAdapter, TransportFromTheHostsTimeInfo) {
  struct Case {
    const char* what;
    bool withInfo;
    bool offline;
    double samplePos;
    double tempo;
    double barStart;
    int32_t numerator, denominator;
    double cycleStart, cycleEnd;
    int32_t flags;
    // expected
    int64_t position;
    double expectedTempo;
    double expectedBar;
    double loopStart;
    bool playing;
  };
  // No cycle flag is among these. The "cycle" case still expects its loop start, so the loop is
  // judged by its range: 4 to 8 counts, 4 to 4 does not.
  const int32_t all = kVstTempoValid | kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid;
  // In the expected columns -1 stands for unknown. Offline, position 0 is reported as unknown but
  // 512 is kept, and the transport counts as playing although the host's flag is not set. A tempo
  // of 1.0 is treated as no tempo. The bar start is rounded to the beat of the signature: 3.3
  // becomes 3.5 in 6/8, where a beat is half a quarter note, and 3.0 in 4/4.
  const Case cases[] = {
      {"no time info", false, false, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, false},
      {"offline at 0", true, true, 0, 120, 0, 4, 4, 0, 0, all, -1, 120, 0, -1, true},
      {"offline at 512", true, true, 512, 120, 0, 4, 4, 0, 0, all, 512, 120, 0, -1, true},
      {"tempo 1.0", true, false, 10.4, 1.0, 0, 4, 4, 0, 0, all, 10, -1, 0, -1, false},
      {"bar in 6/8", true, false, 0, 90, 3.3, 6, 8, 0, 0, all, 0, 90, 3.5, -1, false},
      {"bar in 4/4", true, false, 0, 90, 3.3, 4, 4, 0, 0, all, 0, 90, 3.0, -1, false},
      {"empty cycle", true, false, 0, 90, 0, 4, 4, 4.0, 4.0, all, 0, 90, 0, -1, false},
      {"cycle", true, false, 0, 90, 0, 4, 4, 4.0, 8.0, all | kVstTransportPlaying, 0, 90, 0, 4.0,
       true},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.processLevel = c.offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    VstTimeInfo info{};
    info.samplePos = c.samplePos;
    info.sampleRate = 48000;
    info.tempo = c.tempo;
    info.ppqPos = 0;
    info.barStartPos = c.barStart;
    info.timeSigNumerator = c.numerator;
    info.timeSigDenominator = c.denominator;
    info.cycleStartPos = c.cycleStart;
    info.cycleEndPos = c.cycleEnd;
    info.flags = c.flags;
    // Without this the host answers the time query with null, and the adapter has to fall back on
    // its defaults: 4/4 and unknown values.
    if (c.withInfo) host.timeInfo = &info;
    auto adapter = MakeAdapter(new SideChainPlugin);
    Start(*adapter);
    float buffer[4][16] = {};
    // The same four buffers serve as inputs and outputs, as with a host that processes in place.
    // The output side uses the first two.
    float* channels[4] = {buffer[0], buffer[1], buffer[2], buffer[3]};
    RunBlock(*adapter, channels, channels, 16);
    const YTransportInfo& t = adapter->GetTransport();
    EXPECT_EQ(t.samplePosition, c.position) << c.what;
    EXPECT_DOUBLE_EQ(t.tempo, c.expectedTempo) << c.what;
    EXPECT_DOUBLE_EQ(t.barStart, c.expectedBar) << c.what;
    EXPECT_DOUBLE_EQ(t.cycleStart, c.loopStart) << c.what;
    EXPECT_EQ((t.flags & YTransportInfo::kPlaying) != 0, c.playing) << c.what;
    if (!c.withInfo) {
      EXPECT_EQ(t.timeSigNumerator, 4);
      EXPECT_EQ(t.timeSigDenominator, 4);
      EXPECT_DOUBLE_EQ(t.position, -1);
    }
    bool asked = false;
    for (const HostCall& call : host.Calls()) {
      // The mask of wanted fields is compared exactly, so a change in what the adapter asks of the
      // host shows up here.
      asked = asked || (call.opcode == audioMasterGetTime && call.value == 0x3EC7);
    }
    EXPECT_TRUE(asked);
  }
}

TEST(YAudioPluginVSTAdapter, MIDIPassesThroughInOrderWithoutSysEx) {
  FakeHost host;
  auto* plugin = new SideChainPlugin;
  YAudioPluginProbe::midiThru(*plugin) = true;  // what arrives goes straight back out
  auto adapter = MakeAdapter(plugin);
  Start(*adapter);
  VstMidiEvent first{}, second{};
  first.type = second.type = kVstMidiType;
  first.byteSize = second.byteSize = sizeof(VstMidiEvent);
  first.deltaFrames = 3;
  second.deltaFrames = 9;
  const char noteOn[4] = {char(0x90), 60, 100, 0};
  const char noteOff[4] = {char(0x80), 60, char(0xC0), 0};  // a stray high bit in a data byte
  std::memcpy(first.midiData, noteOn, 4);
  std::memcpy(second.midiData, noteOff, 4);
  VstMidiSysexEvent sysex{};
  sysex.type = kVstSysExType;
  sysex.byteSize = sizeof sysex;
  // VstEvents ends in an array whose length depends on the number of events, so the list is built
  // in raw bytes sized for three pointers and aligned as the struct requires.
  alignas(VstEvents) unsigned char block[VstEventsSize(3)];
  auto* events = reinterpret_cast<VstEvents*>(block);
  events->numEvents = 3;
  events->reserved = 0;
  events->events[0] = reinterpret_cast<VstEvent*>(&first);
  // Placed between the two notes to show that dropping it neither ends the list early nor disturbs
  // the order of the rest.
  events->events[1] = reinterpret_cast<VstEvent*>(&sysex);
  events->events[2] = reinterpret_cast<VstEvent*>(&second);
  EXPECT_EQ(Dispatch(*adapter, effProcessEvents, 0, 0, events), 1);

  // A block of no samples leaves the queue for the next one.
  float buffer[4][32] = {};
  float* channels[4] = {buffer[0], buffer[1], buffer[2], buffer[3]};
  host.ClearCalls();
  RunBlock(*adapter, channels, channels, 0);
  // A block without output buffers is skipped like the empty one before it, although it has 32
  // samples: no host call is made, not even for the time, and the queued events wait.
  RunBlock(*adapter, channels, nullptr, 32);
  EXPECT_TRUE(host.Calls().empty());
  RunBlock(*adapter, channels, channels, 32);
  ASSERT_EQ(host.midiOut.size(), 2u);
  EXPECT_EQ(host.midiOut[0].deltaFrames, 3);
  EXPECT_EQ(host.midiOut[1].deltaFrames, 9);
  EXPECT_EQ(static_cast<uint8_t>(host.midiOut[0].midiData[0]), 0x90);
  EXPECT_EQ(static_cast<uint8_t>(host.midiOut[1].midiData[0]), 0x80);
  // Data bytes are cut to seven bits on the way: 0xC0 & 0x7F = 0x40. Status bytes keep their high
  // bit, as the 0x90 and 0x80 above show.
  EXPECT_EQ(static_cast<uint8_t>(host.midiOut[1].midiData[2]), 0x40);
  EXPECT_EQ(host.midiOut[0].type, kVstMidiType);
  EXPECT_EQ(host.midiOut[0].byteSize, 32);
  // Sent once: the next block has nothing to send.
  RunBlock(*adapter, channels, channels, 32);
  EXPECT_EQ(host.midiOut.size(), 2u);
}

TEST(YAudioPluginVSTAdapter, MidiEventListGrowsAndMoves) {
  YVSTMidiEventList a, b;
  VstMidiEvent e{};
  for (int32_t i = 0; i < 5; ++i) {
    e.deltaFrames = i;
    ASSERT_TRUE(a.Append(e));
  }
  // The list takes room ahead of need: five events sit in a block for eight. That block is aligned
  // to 32 bytes, which the next check relies on.
  EXPECT_EQ(a.capacity, 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data) % 32, 0u);
  b.MoveAppend(a);  // into an empty list: the block itself moves
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(b.count, 5);
  e.deltaFrames = 99;
  // A list that has been moved from can be filled again; it starts over from an empty one.
  a.Append(e);
  // This time the target holds events already, so the new one goes behind them: index 4 keeps its
  // 4 and 99 lands at index 5. The source ends up with no capacity, so nothing can be sent twice.
  b.MoveAppend(a);
  ASSERT_EQ(b.count, 6);
  EXPECT_EQ(b.data[4].deltaFrames, 4);
  EXPECT_EQ(b.data[5].deltaFrames, 99);
  EXPECT_EQ(a.capacity, 0);
}

TEST(YAudioPluginVSTAdapter, SetParameterClampsAndGetParameterReadsTheRow) {
  FakeHost host;
  auto adapter = MakeAdapter(new SideChainPlugin);
  AEffect* e = adapter->getAeffect();
  struct Case {
    float set;
    float expected;
  };
  for (const Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}}) {
    e->setParameter(e, 0, c.set);
    EXPECT_FLOAT_EQ(e->getParameter(e, 0), c.expected) << c.set;
  }
  // Every ordered comparison with NaN is false, so a plain range clamp need not catch it. The
  // value is ignored, and the row keeps the 0.25 from the loop's last case.
  e->setParameter(e, 0, std::nanf(""));
  EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.25f);
  // Outside the public rows nothing is read or written.
  e->setParameter(e, 7, 0.5f);
  // With two public rows, 2 is the first index past the end. Both it and a negative index read as
  // zero.
  EXPECT_EQ(e->getParameter(e, 2), 0.0f);
  EXPECT_EQ(e->getParameter(e, -1), 0.0f);
}

TEST(YAudioPluginVSTAdapter, BusySettingsLockAnswersTheLastValue) {
  FakeHost host;
  auto* plugin = new SideChainPlugin;
  auto adapter = MakeAdapter(plugin);
  AEffect* e = adapter->getAeffect();
  // Stores the value the adapter must remember: it is what a read returns when the lock cannot be
  // taken.
  e->setParameter(e, 1, 0.75f);
  ASSERT_FLOAT_EQ(e->getParameter(e, 1), 0.75f);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    // Taken on a second thread, so that the test's own thread meets a lock held by somebody else.
    YLock lock(plugin->GetSettingsLock(), true, true);
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  // The lock is let go only after these two checks, so a call that waited for it would hang the
  // test. They are EXPECT and not ASSERT because an early return would destroy a thread that is
  // still joinable, which ends the process.
  EXPECT_FLOAT_EQ(e->getParameter(e, 1), 0.75f);
  EXPECT_EQ(Text(*adapter, effGetParamName, 1), "");
  release = true;
  // After the join the lock is certainly free, so the name that came back empty while it was busy
  // can now be read.
  holder.join();
  EXPECT_EQ(Text(*adapter, effGetParamName, 1), "Mix");
}

TEST(YAudioPluginVSTAdapter, TextsStayWithinTheirLimits) {
  FakeHost host;
  auto* plugin = new SideChainPlugin("Main", "Filter Cutoff Frequency Envelope Amount");
  plugin->first.text = YString("a value text longer than any host field");
  plugin->first.label = YString("a unit label that is far too long");
  // Only the part after the last '~' is given to the host as the program name; the parts before it
  // are left out.
  plugin->program = YString("Bank~Factory~A program name longer than its field");
  auto adapter = MakeAdapter(plugin);
  struct Case {
    int32_t opcode;
    std::string expected;
  };
  // The parameter name is shortened by keeping four letters of each word: five words give 20
  // characters, within the limit of 24. The other texts are simply cut, the value and the unit at
  // 24 characters and the program name at 23.
  const Case cases[] = {
      {effGetParamName, "FiltCutoFreqEnveAmou"},  // word by word, at most 24 characters
      {effGetParamDisplay, std::string("a value text longer than any host field").substr(0, 24)},
      {effGetParamLabel, std::string("a unit label that is far too long").substr(0, 24)},
      {effGetProgramName, std::string("A program name longer than its field").substr(0, 23)},
  };
  for (const Case& c : cases) {
    // Larger than any of the limits, so an overrun lands in the 0x7F filler, where the loop below
    // finds it, and not in other memory.
    char buffer[128];
    std::memset(buffer, 0x7F, sizeof buffer);
    Dispatch(*adapter, c.opcode, 0, 0, buffer);
    EXPECT_EQ(std::string(buffer), c.expected) << c.opcode;
    // Nothing written past the text's terminating zero.
    const std::size_t end = c.expected.size() + 1;
    for (std::size_t i = end; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0x7F) << c.opcode;
  }
  // A short name stays whole.
  EXPECT_EQ(Text(*adapter, effGetParamName, 1), "Mix");
  // Outside the rows: empty texts.
  EXPECT_EQ(Text(*adapter, effGetParamDisplay, 2), "");
  MidiKeyName key{};
  key.thisKeyNumber = 60;
  EXPECT_EQ(Dispatch(*adapter, effGetMidiKeyName, 0, 0, &key), 0);
}

TEST(YAudioPluginVSTAdapter, AutomationEchoIsIgnored) {
  FakeHost host;
  auto* plugin = new SideChainPlugin;
  auto adapter = MakeAdapter(plugin);
  AEffect* e = adapter->getAeffect();
  // Starts from a third value, so the result tells the outcomes apart: 0.1 if nothing was set, 0.6
  // if the plug-in's change held and 0.9 if the echo got through.
  e->setParameter(e, 0, 0.1f);
  int echoes = 0;
  host.onAutomate = [&](AEffect* effect, int32_t index, float) {
    effect->setParameter(effect, index, 0.9f);  // the host echoes something else
    ++echoes;
  };
  // The plug-in's own value changes first and is then announced. The host's answer arrives as a
  // nested setParameter, before AutomateParameter returns.
  plugin->first.SetNormalized(0.6);
  adapter->AutomateParameter(0, 0.6);
  EXPECT_EQ(echoes, 1);
  EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.6f);
  // The suppression is a count that must be back at zero once the announcement is over, otherwise
  // the host's own change further down would be dropped too.
  EXPECT_EQ(plugin->GetAutomationSuppression(), 0);
  ASSERT_FALSE(host.Calls().empty());
  EXPECT_EQ(host.Calls().back().opcode, audioMasterAutomate);
  EXPECT_FLOAT_EQ(host.Calls().back().opt, 0.6f);
  // Afterwards the host is heard again.
  e->setParameter(e, 0, 0.3f);
  EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.3f);
}

TEST(YAudioPluginVSTAdapter, NotificationsReachTheHost) {
  FakeHost host;
  auto adapter = MakeAdapter(new SideChainPlugin);
  host.ClearCalls();
  adapter->ReportLatency(256);
  EXPECT_EQ(adapter->getAeffect()->initialDelay, 256);
  EXPECT_EQ(host.Count(audioMasterIOChanged), 1);
  adapter->UpdateParameterNames();
  adapter->NotifyPresetChanged();
  // One from the renamed parameters and one from the changed preset.
  EXPECT_EQ(host.Count(audioMasterUpdateDisplay), 2);
  adapter->BeginEdit(1);
  adapter->EndEdit(1);
  ASSERT_EQ(host.Count(audioMasterBeginEdit), 1);
  EXPECT_EQ(host.Count(audioMasterEndEdit), 1);
  // The fake host has no case for an automation state query and answers 0 to what it does not
  // know; the adapter's result is read and write all the same.
  EXPECT_EQ(adapter->getAutomationState(), kVstAutomationReadWrite);
}

TEST(YAudioPluginVSTAdapter, ALatencyReportedOnTheProcessingThreadOnlySetsTheField) {
  // Hosts read initialDelay live; the host call waits until the host answers for a thread
  // that is not its real-time one.
  FakeHost host;
  auto adapter = MakeAdapter(new SideChainPlugin);
  host.ClearCalls();
  host.processLevel = kVstProcessLevelRealtime;
  adapter->ReportLatency(300);
  EXPECT_EQ(adapter->getAeffect()->initialDelay, 300);
  EXPECT_EQ(host.Count(audioMasterIOChanged), 0);
  host.processLevel = kVstProcessLevelUser;
  adapter->ReportLatency(400);
  EXPECT_EQ(adapter->getAeffect()->initialDelay, 400);
  // A single call stands for both reports: the host reads the current 400 from the record, and the
  // 300 needs no notice of its own.
  EXPECT_EQ(host.Count(audioMasterIOChanged), 1);
}

TEST(YAudioPluginVSTAdapter, StateChunkRoundTripAndBadChunks) {
  FakeHost host;
  auto* plugin = new SideChainPlugin;
  auto adapter = MakeAdapter(plugin);
  AEffect* e = adapter->getAeffect();
  e->setParameter(e, 0, 0.8f);
  void* data = nullptr;
  const intptr_t size = Dispatch(*adapter, effGetChunk, 0, 0, &data);
  ASSERT_GT(size, 0);
  ASSERT_NE(data, nullptr);
  // The address handed out is the adapter's own memory, so the bytes are copied before another
  // call can change them.
  const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  void* again = nullptr;
  // Index 1 asks for a single program and index 0 for the whole bank. With one program in all,
  // both chunks have the same size.
  EXPECT_EQ(Dispatch(*adapter, effGetChunk, 1, 0, &again), size);

  // Moves the parameter away from the saved 0.8, so that reading 0.8 again can only come from the
  // restored chunk.
  e->setParameter(e, 0, 0.2f);
  std::vector<uint8_t> copy = saved;
  EXPECT_EQ(Dispatch(*adapter, effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data()), 1);
  EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.8f);

  // Damaged or missing chunks are refused with a message, and the state stays.
  const int boxes = FakeHost::boxes;
  // A true beginning with its second half missing, to go with the block of 0xA5 bytes that never
  // was a chunk.
  std::vector<uint8_t> cut(saved.begin(), saved.begin() + saved.size() / 2);
  std::vector<uint8_t> garbage(64, 0xA5);
  EXPECT_EQ(Dispatch(*adapter, effSetChunk, 0, static_cast<intptr_t>(cut.size()), cut.data()), 0);
  EXPECT_EQ(
      Dispatch(*adapter, effSetChunk, 0, static_cast<intptr_t>(garbage.size()), garbage.data()), 0);
  EXPECT_GT(FakeHost::boxes, boxes);
  EXPECT_EQ(Dispatch(*adapter, effSetChunk, 0, 0, garbage.data()), 0);
  EXPECT_EQ(Dispatch(*adapter, effSetChunk, 0, 16, nullptr), 0);
  EXPECT_EQ(Dispatch(*adapter, effGetChunk, 0, 0, nullptr), 0);
  // Still the value from the one accepted chunk: none of the refused ones was applied even in
  // part.
  EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.8f);
}

TEST(YAudioPluginVSTAdapter, FailedConstructionLeavesNothingBehind) {
  FakeHost host;
  bool destroyed = false;
  auto* plugin = new SideChainPlugin;
  // Makes the construction fail after the plug-in has already been handed over in a unique_ptr, so
  // the test must not delete it itself; destroyed records that this happened.
  plugin->throwOnInitialize = true;
  plugin->destroyed = &destroyed;
  const int boxes = FakeHost::boxes;
  EXPECT_THROW(MakeAdapter(plugin), YException);
  EXPECT_TRUE(destroyed);
  // Exactly one message for the failure, besides the exception that reaches the caller.
  EXPECT_EQ(FakeHost::boxes, boxes + 1);
}

TEST(YAudioPluginVSTAdapter, ClosingThroughTheDispatcherDeletesTheInstance) {
  FakeHost host;
  bool destroyed = false;
  auto* plugin = new SideChainPlugin;
  plugin->destroyed = &destroyed;
  // The unique_ptr has to let go, because effClose deletes the adapter and a second owner would
  // delete it again. The record must not be used after the close.
  AEffect* effect = MakeAdapter(plugin).release()->getAeffect();
  EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
  EXPECT_TRUE(destroyed);
}
