// The axes that the transformer's graph editors show.
#include <gtest/gtest.h>

#include "module_rig.h"
#include "modules/ytransformer.h"
#include "text_util.h"

using testutil::S;

// Builds a two-channel transformer at 48 kHz and checks the item count and first caption of its
// three graph axes.
TEST(YTransformer, GraphScalesCoverFrequencyLevelAndPercent) {
  moduletest::ModuleRig rig("Transformer", 48000, 2);
  YTransformer& t = rig.As<YTransformerSTFT>();
  // A wrong count ends the test here, before GetItem indexes into the scale.
  ASSERT_EQ(t.FrequencyScale.GetItemCount(), 57);
  EXPECT_EQ(S(t.FrequencyScale.GetItem(0).caption), "20");
  ASSERT_EQ(t.DecibelScale.GetItemCount(), 122);
  EXPECT_EQ(S(t.DecibelScale.GetItem(0).caption), "silence");
  ASSERT_EQ(t.PercentScale.GetItemCount(), 201);
  EXPECT_EQ(S(t.PercentScale.GetItem(0).caption), "-100%");
  // Index 100 is the middle of 0 to 200: 100 / 200 = 0.5.
  EXPECT_DOUBLE_EQ(t.PercentScale.GetItem(100).position, 0.5);
}
