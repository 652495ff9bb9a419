/*
 * Drives YAudioPluginAAXAdapter by direct calls, as a host would, and checks both what it answers
 * and what the wrapped plugin saw. A test hands a SideChainPlugin to an Instance and initialises
 * it before anything else, keeping the plugin pointer to look at the far side. State leaves
 * through GetChunkSize and then GetChunk, in that order, and comes back through SetChunk. For
 * audio and MIDI an AlgorithmContext is bound to the adapter, filled, and passed as a pointer
 * range to the static ProcessContexts, which learns of the adapter only through the contexts.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "hosts/aax/aax_fixture.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"

using namespace aaxtest;

namespace {

constexpr AAX_CTypeID kState = YAudioPluginAAXAdapter::kStateChunkID;

// The state chunk as a host saves it: the size first, then the chunk into that much room.
std::vector<uint8_t> SaveState(YAudioPluginAAXAdapter& adapter) {
  uint32_t size = 0;
  EXPECT_EQ(adapter.GetChunkSize(kState, &size), AAX_SUCCESS);
  ChunkBuffer chunk(size);
  EXPECT_EQ(adapter.GetChunk(kState, chunk.Get()), AAX_SUCCESS);
  EXPECT_EQ(chunk.Get()->fSize, static_cast<int32_t>(size));
  // The bytes include the chunk header, not the state data alone, so a caller can cast data()
  // straight to an AAX_SPlugInChunk and hand it to SetChunk.
  return chunk.bytes;
}

void Process(AlgorithmContext& context) {
  void* contexts[] = {context.Context()};
  // The range is half open: the second pointer is one past the last context, so one context gives
  // contexts + 1.
  YAudioPluginAAXAdapter::ProcessContexts(contexts, contexts + 1);
}

}  // namespace

TEST(YAudioPluginAAXAdapterState, TheStateChunkFollowsTheParameterChunk) {
  auto* p = new SideChainPlugin;
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  YAudioPluginAAXAdapter& a = *instance.adapter;
  int32_t count = 0;
  EXPECT_EQ(a.GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 2);
  struct Case {
    int32_t index;
    AAX_Result result;
    AAX_CTypeID id;
  };
  // Index 2 equals the count, so it is the first one out of range; -1 covers the other end.
  const Case cases[] = {{0, AAX_SUCCESS, AAX_FourCC("elck")},
                        {1, AAX_SUCCESS, AAX_FourCC("Yorv")},
                        {2, AAX_ERROR_INVALID_CHUNK_INDEX, 0},
                        {-1, AAX_ERROR_INVALID_CHUNK_INDEX, 0}};
  for (const Case& c : cases) {
    // Starts at 1 so that the 0 expected for a bad index shows that the adapter cleared the
    // identifier, and did not just leave it as it was.
    AAX_CTypeID id = 1;
    EXPECT_EQ(a.GetChunkIDFromIndex(c.index, &id), c.result) << c.index;
    EXPECT_EQ(id, c.id) << c.index;
  }
}

TEST(YAudioPluginAAXAdapterState, ASavedStateLoadsIntoAnotherInstance) {
  auto* p = new SideChainPlugin;
  YValueParameter* level = p->AddValue("Level", 0.1);
  Instance source(p);
  ASSERT_EQ(source.Initialize(), AAX_SUCCESS);
  // 0.8 is far from the default of 0.1 that both instances start with, so the target can have it
  // only from the chunk.
  level->SetNormalized(0.8);
  const std::vector<uint8_t> saved = SaveState(*source.adapter);

  auto* q = new SideChainPlugin;
  YValueParameter* other = q->AddValue("Level", 0.1);
  Instance target(q);
  ASSERT_EQ(target.Initialize(), AAX_SUCCESS);
  const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(saved.data());
  EXPECT_EQ(target.adapter->SetChunk(kState, chunk), AAX_SUCCESS);
  EXPECT_NEAR(other->GetNormalized(), 0.8, 1e-6);
}

TEST(YAudioPluginAAXAdapterState, AChunkIsWrittenOnlyIntoTheRoomTheHostWasToldOf) {
  auto* p = new SideChainPlugin;
  YValueParameter* level = p->AddValue("Level", 0.1);
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  YAudioPluginAAXAdapter& a = *instance.adapter;
  // 65536 bytes are really there, so the refusal below comes from the missing size request and not
  // from a small buffer. The -7 is a marker that would show a write to the header.
  ChunkBuffer room(1 << 16);
  // No size asked for: the host's room is unknown, so nothing is written.
  room.Get()->fSize = -7;
  EXPECT_EQ(a.GetChunk(kState, room.Get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  EXPECT_EQ(room.Get()->fSize, -7);
  // The size answered holds until the chunk is taken, even when the state changes meanwhile.
  uint32_t size = 0;
  ASSERT_EQ(a.GetChunkSize(kState, &size), AAX_SUCCESS);
  // Changes the state between the size request and the chunk. The chunk must still report the size
  // given before the change, since a host has allocated just that much.
  level->SetNormalized(0.9);
  EXPECT_EQ(a.GetChunk(kState, room.Get()), AAX_SUCCESS);
  EXPECT_EQ(room.Get()->fSize, static_cast<int32_t>(size));
  // A second chunk without a new size is refused.
  EXPECT_EQ(a.GetChunk(kState, room.Get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
}

TEST(YAudioPluginAAXAdapterState, BadChunksAreRefusedAndChangeNothing) {
  auto* p = new SideChainPlugin;
  YValueParameter* level = p->AddValue("Level", 0.3);
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  YAudioPluginAAXAdapter& a = *instance.adapter;
  ChunkBuffer chunk(16);
  // A negative size has to be caught before it is used as a length; converted to an unsigned type,
  // -1 would become a huge count.
  chunk.Get()->fSize = -1;
  EXPECT_EQ(a.SetChunk(kState, chunk.Get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  chunk.Get()->fSize = 16;
  // Here the size matches the buffer and only the content is wrong. It gets the same error code as
  // a wrong size.
  std::memset(chunk.Get()->fData, 0x5A, 16);
  EXPECT_EQ(a.SetChunk(kState, chunk.Get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  // A saved state cut short is no state either.
  std::vector<uint8_t> saved = SaveState(a);
  auto* cut = reinterpret_cast<AAX_SPlugInChunk*>(saved.data());
  // Only the size in the header is halved; the bytes behind it stay, so the adapter has to go by
  // the declared length.
  cut->fSize /= 2;
  EXPECT_EQ(a.SetChunk(kState, cut), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  EXPECT_EQ(a.SetChunk(kState, nullptr), AAX_ERROR_NULL_OBJECT);
  // One check after all four refused calls: the parameter still has the value it started with.
  EXPECT_DOUBLE_EQ(level->GetNormalized(), 0.3);
}

TEST(YAudioPluginAAXAdapterState, Notifications) {
  auto* p = new SideChainPlugin;
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  YAudioPluginAAXAdapter& a = *instance.adapter;
  a.NotificationReceived(AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0);
  // The two notifications set and clear the offline bit in the plugin's own ModeFlags, so the
  // plugin sees the mode without asking the adapter.
  EXPECT_NE(p->ModeFlags & YAudioPlugin::kOffline, 0);
  a.NotificationReceived(AAX_eNotificationEvent_ExitingOfflineMode, nullptr, 0);
  EXPECT_EQ(p->ModeFlags & YAudioPlugin::kOffline, 0);

  // The counts are cumulative over one instance, so the order of the rows matters. The calls run
  // 1, 1, 2, 3, 3: the second row differs only in letter case and the last repeats its path, and
  // neither is passed on as a change.
  struct Case {
    AAX_CTypeID type;
    const char* text;
    int calls;  // TrackInfoChanged so far
  };
  const Case cases[] = {
      {AAX_eNotificationEvent_TrackNameChanged, "Vocals", 1},
      {AAX_eNotificationEvent_TrackNameChanged, "VOCALS", 1},  // letter case alone
      {AAX_eNotificationEvent_TrackNameChanged, "Vocals 2", 2},
      {AAX_eNotificationEvent_SessionPathChanged, "/sessions/a", 3},
      {AAX_eNotificationEvent_SessionPathChanged, "/sessions/a", 3},
  };
  for (const Case& c : cases) {
    const AAX_CString text(c.text);
    a.NotificationReceived(c.type, &text, sizeof(&text));
    EXPECT_EQ(p->trackInfoCalls, c.calls) << c.text;
  }
  EXPECT_EQ(a.GetTrackName(), YString("Vocals 2"));
  EXPECT_EQ(a.GetSessionPath(), YString("/sessions/a"));
  // A text notification without its text is ignored.
  EXPECT_EQ(a.NotificationReceived(AAX_eNotificationEvent_TrackNameChanged, nullptr, 0),
            AAX_SUCCESS);
}

TEST(YAudioPluginAAXAdapterProcessing, TheTransportAsThePluginSeesIt) {
  // Positions are in quarter notes at 960000 ticks each: 9120000 / 960000 = 9.5. The bar start is
  // the position rounded down to a whole bar, so 9.5 gives 8 in 4/4 (two bars of 4) and 9 in 3/4
  // (three bars of 3). Rounding goes down, not towards zero: -1.5 in 4/4 lies in the bar that
  // starts at -4.
  struct Case {
    int64_t ticks;
    bool hasTicks;
    int32_t numerator, denominator;
    double position, barStart;
    int32_t seenNumerator;
  };
  const Case cases[] = {
      {9120000, true, 4, 4, 9.5, 8.0, 4},
      {9120000, true, 3, 4, 9.5, 9.0, 3},
      {9120000, true, 0, 8, 9.5, 8.0, 4},   // 0/8 is no meter: 4/4
      {-1440000, true, 4, 4, -1.5, -4.0, 4},  // before the song: the bar below
      {0, false, 4, 4, -1.0, -1.0, 4},      // no tick position: unknown, not 0
  };
  for (const Case& c : cases) {
    // A new instance for each row, so that no transport values are carried over from the row
    // before.
    auto* p = new SideChainPlugin;
    Instance instance(p);
    ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
    TestTransport& t = instance.controller.transport;
    t.ticks = c.ticks;
    t.hasTicks = c.hasTicks;
    t.meterNumerator = c.numerator;
    t.meterDenominator = c.denominator;
    t.tempo = 90;
    t.samplePosition = 44100;
    t.playing = true;
    t.looping = true;
    t.loopStart = 960000;
    t.loopEnd = 4 * 960000;
    // Takes the controller's transport over into the structure that GetTransport returns, so it
    // has to come after the fields are set.
    instance.adapter->GetPlaybackInfo();
    const YTransportInfo& info = instance.adapter->GetTransport();
    EXPECT_DOUBLE_EQ(info.position, c.position) << c.ticks;
    EXPECT_DOUBLE_EQ(info.barStart, c.barStart) << c.ticks;
    EXPECT_EQ(info.timeSigNumerator, c.seenNumerator) << c.ticks;
    EXPECT_DOUBLE_EQ(info.tempo, 90);
    EXPECT_EQ(info.samplePosition, 44100);
    // The loop points use the same scale, 960000 ticks to 1.0 and 3840000 to 4.0, and hold in the
    // row without a tick position too.
    EXPECT_DOUBLE_EQ(info.cycleStart, 1.0);
    EXPECT_DOUBLE_EQ(info.cycleEnd, 4.0);
    EXPECT_NE(info.flags & YTransportInfo::kPlaying, 0);
  }
}

TEST(YAudioPluginAAXAdapterProcessing, TheSideChainIsTakenOnlyFromWhereTheHostPutsIt) {
  constexpr int32_t kLength = 64;
  // With two main channels at 0 and 1 and one side-chain channel, 2 is the only index that holds
  // the side-chain. There the output is 0.25 + 0.5 × 1.0 = 0.75; for the other positions it falls
  // back to the main input's 0.25.
  struct Case {
    const char* what;
    int32_t position;
    float expected;  // main 0.25 + 0.5 × side-chain 1.0, or the main input alone
  };
  const Case cases[] = {
      {"after the main channels", 2, 0.75f},
      {"past the array", 3, 0.25f},
      {"far past the array", 1000, 0.25f},
      {"negative", -1, 0.25f},
      {"inside the main input", 0, 0.25f},
  };
  for (const Case& c : cases) {
    auto* p = new SideChainPlugin;
    Instance instance(p);
    ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
    AlgorithmContext context(2, 1, 2, kLength);
    context.Bind(*instance.adapter);
    for (auto& channel : context.main) std::fill(channel.begin(), channel.end(), 0.25f);
    std::fill(context.side[0].begin(), context.side[0].end(), 1.0f);
    context.sideChainPosition = c.position;
    Process(context);
    for (const auto& channel : context.out) {
      EXPECT_FLOAT_EQ(channel[0], c.expected) << c.what;
      // The first and the last sample are both checked, so a block that was only partly processed
      // would show.
      EXPECT_FLOAT_EQ(channel[kLength - 1], c.expected) << c.what;
    }
  }
}

TEST(YAudioPluginAAXAdapterProcessing, APluginWithOneInputBusNeverReadsTheSideChain) {
  auto* p = new SideChainPlugin;
  // The bus count is set before the instance is initialised. The context still offers a side-chain
  // full of 1.0, so any use of it would lift the output above 0.25.
  p->InputBusCount = 1;
  p->busValue3 = 1;
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  AlgorithmContext context(2, 1, 2, 32);
  context.Bind(*instance.adapter);
  for (auto& channel : context.main) std::fill(channel.begin(), channel.end(), 0.25f);
  std::fill(context.side[0].begin(), context.side[0].end(), 1.0f);
  Process(context);
  EXPECT_FLOAT_EQ(context.out[0][0], 0.25f);
  EXPECT_FLOAT_EQ(context.out[1][31], 0.25f);
}

TEST(YAudioPluginAAXAdapterProcessing, ContextsWithoutAnInstanceAreSkipped) {
  auto* p = new SideChainPlugin;
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  AlgorithmContext bound(2, 1, 2, 16), unbound(2, 1, 2, 16);
  bound.Bind(*instance.adapter);
  for (auto* c : {&bound, &unbound}) {
    for (auto& channel : c->main) std::fill(channel.begin(), channel.end(), 0.5f);
    // -9 is no value that processing an input of 0.5 gives here, so finding it afterwards means
    // that the output was not written.
    for (auto& channel : c->out) std::fill(channel.begin(), channel.end(), -9.0f);
  }
  // The bound context comes last on purpose: an unbound or null entry must be passed over, not end
  // the loop. The empty range after it must do nothing.
  void* contexts[] = {unbound.Context(), nullptr, bound.Context()};
  YAudioPluginAAXAdapter::ProcessContexts(contexts, contexts + 3);
  YAudioPluginAAXAdapter::ProcessContexts(nullptr, nullptr);
  EXPECT_FLOAT_EQ(unbound.out[0][0], -9.0f);
  EXPECT_FLOAT_EQ(bound.out[0][0], 0.5f);
}

TEST(YAudioPluginAAXAdapterProcessing, MIDIInAndOut) {
  auto* p = new SideChainPlugin;
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  AlgorithmContext context(2, 1, 2, 64);
  context.Bind(*instance.adapter);
  for (auto& channel : context.main) std::fill(channel.begin(), channel.end(), 0.25f);
  TestMIDINode in, out;
  context.SetMIDI(&in, &out);
  // Data bytes keep seven bits: a stray high bit must not turn into a status byte.
  in.incoming = {TestMIDINode::Packet(0, 0x90, 60, 100), TestMIDINode::Packet(10, 0x91, 0x80 | 64, 90)};
  p->produce = {{5, {0x90, 61, 80, 0}}, {9, {0x80, 61, 0, 0}}};
  Process(context);
  // Each note is number, channel and on: 0x91 gives channel 1, and 0x80 | 64 = 0xC0 loses its high
  // bit and arrives as 64.
  const std::vector<Note> notes = {{60, 0, true}, {64, 1, true}};
  EXPECT_EQ(p->notes, notes);
  ASSERT_EQ(out.posted.size(), 2u);
  // The offsets the plugin gave its events, 5 and 9, reach the host as time stamps, in the same
  // order.
  EXPECT_EQ(out.posted[0].mTimestamp, 5u);
  EXPECT_EQ(out.posted[0].mData[1], 61);
  EXPECT_EQ(out.posted[1].mTimestamp, 9u);
  EXPECT_EQ(out.posted[1].mData[0], 0x80);
  EXPECT_EQ(out.posted[0].mLength, 4u);
  // An event generated between blocks goes out with the next one.
  const uint8_t late[4] = {0xB0, 7, 100, 0};
  instance.adapter->GenerateMIDIEvent(3, late);
  EXPECT_EQ(out.posted.size(), 2u);
  // Emptied so that the second block brings in no notes of its own.
  in.incoming.clear();
  Process(context);
  // One packet more, not three: the events of the first block are not sent again.
  ASSERT_EQ(out.posted.size(), 3u);
  EXPECT_EQ(out.posted[2].mData[0], 0xB0);
}
