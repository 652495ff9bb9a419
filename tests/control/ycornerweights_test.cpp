/*
 * Checks where the corners of a figure lie in the unit square and how much weight a point gives
 * each of them. Positions are x, y pairs. Four corners are weighted bilinearly, the other tested
 * counts by inverse distance raised to an exponent and scaled to a sum of 1. The last test dumps
 * weights to a file and has a Python script recompute them.
 */
#include "control/ycornerweights.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

TEST(CornerWeights, CornersLieOnTheSquareOrTheInscribedCircle) {
  struct Case {
    int32_t count;
    double expected[12];
  };
  // Three corners start at -90 degrees and step by -120: the second, at -210, has x = (cos + 1) /
  // 2 = 0.0670 and y = (sin + 1) / 2 = 0.75. Five and six start at angle 0, hence (1, 0.5).
  const Case cases[] = {
      {3, {0.5, 0, 0.0670, 0.75, 0.9330, 0.75}},
      {4, {0, 0, 1, 0, 0, 1, 1, 1}},
      {5, {1, 0.5, 0.6545, 0.9755, 0.0955, 0.7939, 0.0955, 0.2061, 0.6545, 0.0245}},
      {6, {1, 0.5, 0.75, 0.9330, 0.25, 0.9330, 0, 0.5, 0.25, 0.0670, 0.75, 0.0670}},
  };
  for (const Case& c : cases) {
    double positions[12];
    GetCornerPositions(c.count, positions);
    for (int32_t i = 0; i < 2 * c.count; ++i) EXPECT_NEAR(positions[i], c.expected[i], 5e-5) << c.count << " " << i;
  }
}

TEST(CornerWeights, FourCornersAreBilinearAndIgnoreTheExponent) {
  double weights[4];
  double positions[8];
  ComputeCornerWeights(4, 0.25, 0.75, weights, positions, 7.5);
  // The corner at (0, 1) gets (1 - 0.25) * 0.75 = 0.5625.
  const double expected[4] = {0.1875, 0.0625, 0.5625, 0.1875};
  for (int32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(weights[i], expected[i]);
  EXPECT_EQ(positions[5], 1);
}

TEST(CornerWeights, APointOnACornerGivesThatCornerAlmostAll) {
  double weights[3];
  double positions[6];
  GetCornerPositions(3, positions);
  // The distance to corner 0 is zero; a floor of 1e-10 on the powered distance keeps its inverse
  // finite, leaving the others about 1.3e-10 each.
  ComputeCornerWeights(3, positions[0], positions[1], weights, nullptr, 2);
  EXPECT_NEAR(weights[0], 1, 1e-9);
  EXPECT_LT(weights[1], 1e-9);
  EXPECT_LT(weights[2], 1e-9);
  // No corners, no weights: the buffer is left alone.
  weights[0] = -1;
  ComputeCornerWeights(0, 0.5, 0.5, weights, nullptr, 2);
  EXPECT_EQ(weights[0], -1);
}

// Inverse distance weights against numpy's own, for the exact exponents, one just off an
// exact one, the general power and zero.
TEST(CornerWeights, InverseDistancesMatchNumpy) {
  const std::string path = testing::TempDir() + "/corner_weights.txt";
  FILE* dump = std::fopen(path.c_str(), "w");
  ASSERT_NE(dump, nullptr);
  const double points[][2] = {{0.5, 0.5}, {0.1, 0.9}, {0.73, 0.21}, {0.999, 0.5}, {0.3, 0.02}};
  const double exponents[] = {0, 0.5, 1, 1.0000000001, 2, 2.5, 3, 4, 7.25};
  // Four is left out because its bilinear weights would not match the inverse distance reference.
  for (int32_t count : {3, 5, 6, 8}) {
    for (const auto& point : points) {
      for (const double p : exponents) {
        double weights[8];
        ComputeCornerWeights(count, point[0], point[1], weights, nullptr, p);
        // Seventeen significant digits bring a double back exactly, which the script's 1e-12
        // tolerance relies on.
        std::fprintf(dump, "%d %.17g %.17g %.17g", count, point[0], point[1], p);
        for (int32_t i = 0; i < count; ++i) std::fprintf(dump, " %.17g", weights[i]);
        std::fprintf(dump, "\n");
      }
    }
  }
  // Closing flushes the dump before the script opens it.
  std::fclose(dump);
  const std::string check =
      "/usr/bin/python3 -c \"import sys, numpy as np\n"
      "for line in open(sys.argv[1]):\n"
      "    f = line.split(); n = int(f[0]); x, y, p = map(float, f[1:4]); w = np.array(list(map(float, f[4:])))\n"
      "    step = -2 * np.pi / n if n == 3 else 2 * np.pi / n\n"
      "    a = (-np.pi / 2 if n == 3 else 0.0) + np.arange(n) * step\n"
      "    cx, cy = (np.cos(a) + 1) / 2, (np.sin(a) + 1) / 2\n"
      "    e = np.maximum(np.hypot(cx - x, cy - y) ** p, 1e-10)\n"
      "    ref = (1 / e) / np.sum(1 / e)\n"
      "    assert np.max(np.abs(ref - w)) < 1e-12, (line, ref)\n"
      "\" '" +
      path + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);
}
