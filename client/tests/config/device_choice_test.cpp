// The device choice the settings screen steps through: default first, then the devices.
#include "client/config/device_choice.hpp"

#include <gtest/gtest.h>

namespace varlen::client {
namespace {

// The default takes index 0, so a name at position i of the input sits at i + 1: the usb output is
// names[1] and is found at 2. The repeated hdmi name keeps both its entries, at 1 and 3, and the
// lookup returns the lower one.
TEST(DeviceChoice, LookupFindsTheFirstEqualChoice) {
  const std::vector<std::string> names = {"alsa_output.hdmi", "alsa_output.usb", "alsa_output.hdmi"};
  const std::vector<DeviceChoice> choices = device_choice_list(names);
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_EQ(choices[0], std::nullopt);
  EXPECT_EQ(find_device_choice(choices, std::nullopt), 0u);
  EXPECT_EQ(find_device_choice(choices, "alsa_output.usb"), 2u);
  EXPECT_EQ(find_device_choice(choices, "alsa_output.hdmi"), 1u);
  EXPECT_EQ(find_device_choice(choices, "ALSA_OUTPUT.USB"), std::nullopt);
  EXPECT_EQ(find_device_choice(choices, ""), std::nullopt);  // an empty name is not the default
}

TEST(DeviceChoice, StepsWrapAndAVanishedDeviceStepsFromTheDefault) {
  const std::vector<std::string> names = {"a", "b", "c"};
  const std::vector<DeviceChoice> choices = device_choice_list(names);
  struct Case {
    DeviceChoice current;
    int step;
    DeviceChoice next;
  };
  // The indices run from 0 for the default to 3 for "c", so +1 from 3 wraps to 0 and -1 from 0
  // wraps to 3. A step of 0 is no standstill: it moves back like a negative one, from "b" to "a".
  const std::vector<Case> cases = {
      {std::nullopt, +1, "a"}, {"a", +1, "b"},    {"c", +1, std::nullopt}, {std::nullopt, -1, "c"},
      {"a", -1, std::nullopt}, {"gone", +1, "a"}, {"gone", -1, "c"},       {"b", 0, "a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(step_device_choice(choices, c.current, c.step), c.next)
        << c.current.value_or("<default>") << c.step;

  const std::vector<DeviceChoice> none = device_choice_list({});
  ASSERT_EQ(none.size(), 1u);
  for (int step : {+1, -1}) {
    EXPECT_EQ(step_device_choice(none, std::nullopt, step), std::nullopt);
    EXPECT_EQ(step_device_choice(none, "gone", step), std::nullopt);
  }
}

}  // namespace
}  // namespace varlen::client
