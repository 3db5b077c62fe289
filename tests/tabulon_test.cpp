// The umbrella header compiles on its own and gives the whole library.
#include "tabulon/tabulon.hpp"

#include <gtest/gtest.h>

#include <vector>

TEST(Umbrella, ReachesTheModules) {
  const std::vector<double> xs{1.0, 2.0, 3.0, 4.0};
  EXPECT_EQ(tabulon::sample::mean(xs), 2.5);
  EXPECT_EQ(tabulon::text::show(tabulon::sample::variance(xs)), "1.25");
}
