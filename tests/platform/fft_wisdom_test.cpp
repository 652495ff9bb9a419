// The wisdom the build made gives the FFT set-ups the very plans the planner's own search
// picks: renders stay as they were, only the search is left out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ipp/fft_plans.h"
#include "ipp/fft_wisdom.h"

namespace {

using platform::fftplans::Fftw;
using platform::fftplans::HalfPlans;
namespace fftwisdom = platform::fftwisdom;

template <typename T>
std::string Describe(typename Fftw<T>::Plan plan);
template <>
std::string Describe<float>(fftwf_plan plan) {
  char* text = fftwf_sprint_plan(plan);
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}
template <>
std::string Describe<double>(fftw_plan plan) {
  char* text = fftw_sprint_plan(plan);
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

// The four plans of every order, described, made with the planner's wisdom emptied first and
// then the given wisdom (none: the search alone).
template <typename T, size_t count>
std::vector<std::string> PlansOf(const int32_t (&orders)[count], const char* wisdom) {
  Fftw<T>::ForgetWisdom();
  if (wisdom != nullptr) {
    EXPECT_EQ(Fftw<T>::ImportWisdom(wisdom), 1) << "FFTW refused the built wisdom";
  }
  std::vector<std::string> described;
  for (const int32_t order : orders) {
    HalfPlans<T> plans;
    EXPECT_TRUE(plans.Make(order)) << "order " << order;
    for (auto plan : {plans.forward, plans.forwardUnaligned, plans.inverse, plans.inverseUnaligned}) {
      described.push_back("order " + std::to_string(order) + ": " + Describe<T>(plan));
    }
    plans.Destroy();
  }
  Fftw<T>::ForgetWisdom();
  return described;
}

TEST(FftWisdom, WasMadeForThisMachineAndGivesThePlansTheSearchFinds) {
  const fftwisdom::BuiltWisdom built = fftwisdom::Built();
  // The tests run where the build ran.
  ASSERT_EQ(built.machineKey, fftwisdom::MachineKey());
  ASSERT_NE(std::string(built.single), "");
  ASSERT_NE(std::string(built.twice), "");
  EXPECT_EQ(PlansOf<float>(fftwisdom::kSingleOrders, built.single), PlansOf<float>(fftwisdom::kSingleOrders, nullptr));
  EXPECT_EQ(PlansOf<double>(fftwisdom::kDoubleOrders, built.twice), PlansOf<double>(fftwisdom::kDoubleOrders, nullptr));
}

TEST(FftWisdom, TellsMachinesApartByTheirInstructionSets) {
  // Asked twice it answers alike, and it always names the family it was built for, so a key
  // of zero (nothing known) never matches a build.
  EXPECT_EQ(fftwisdom::MachineKey(), fftwisdom::MachineKey());
  EXPECT_NE(fftwisdom::MachineKey(), 0u);
}

}  // namespace
