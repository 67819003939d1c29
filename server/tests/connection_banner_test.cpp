/*
 * Checks the text of the connection banner and the LAN address lookup without a running server, by
 * passing addresses and a probed external port straight in. The first test reads only the Internet
 * part, cut out by a helper that relies on the banner's fixed layout; the second pins that layout
 * and the LAN line.
 */
#include "server/connection_banner.hpp"

#include <gtest/gtest.h>

namespace varlen::server {
namespace {

std::vector<std::string> banner_internet(const char* lan, const char* pub, std::optional<game::u16> ext) {
  auto lines = connection_banner(lan ? IpAddress::parse(lan) : std::nullopt, pub ? IpAddress::parse(pub) : std::nullopt,
                                 ext, 7777);
  // Drops the frame, heading and LAN line in front and the closing frame behind; a five-line
  // banner leaves one Internet line.
  return {lines.begin() + 3, lines.end() - 1};
}

TEST(ConnectionBanner, InternetVerdictByAddressAndProbe) {
  struct Case {
    const char* pub;
    std::optional<game::u16> ext;
    std::string first_line;
  };
  const std::string shared = " Internet: not available — your ISP uses shared IPs, use Tailscale instead";
  const std::string vpn = " Internet: not available — you're on a VPN, turn it off or use Tailscale";
  const Case cases[] = {
      {nullptr, std::nullopt, " Internet: not available — this PC seems offline"},
      {"100.64.0.1", 7777, shared},
      {"100.127.255.1", 7777, shared},
      {"100.128.0.1", 7777, " Internet: 100.128.0.1:7777 (port 7777 confirmed forwarded)"},
      {"172.16.0.1", 7777, vpn},
      {"172.31.0.1", 7777, vpn},
      {"172.32.0.1", std::nullopt,
       " Internet: 172.32.0.1:7777 (couldn't auto-verify — forward port 7777 on your router if connections fail)"},
      {"10.1.2.3", 7777, vpn},
      {"192.168.1.1", 7777, vpn},
      {"2001:db8::5", 7777, " Internet: 2001:db8::5:7777 (port 7777 confirmed forwarded)"},
  };
  for (const Case& c : cases) EXPECT_EQ(banner_internet(nullptr, c.pub, c.ext).front(), c.first_line) << c.pub;

  // External port 40000 differs from the server's 7777, so the verdict takes three lines.
  const auto unmapped = banner_internet(nullptr, "8.8.4.4", 40000);
  ASSERT_EQ(unmapped.size(), 3u);
  EXPECT_EQ(unmapped[0], " Internet: NOT reachable — port 7777 is not forwarded on your router");
  EXPECT_EQ(unmapped[1], " (NAT mapped outbound to external port 40000 instead of 7777)");
  EXPECT_EQ(unmapped[2], " fix: forward UDP 7777 → this PC in your router's port-forwarding settings");
  EXPECT_EQ(banner_internet("8.8.4.4", "8.8.4.4", std::nullopt).front(), " Internet: 8.8.4.4:7777");
}

TEST(ConnectionBanner, FrameAndLanLine) {
  const auto offline = connection_banner(std::nullopt, std::nullopt, std::nullopt, 7777);
  ASSERT_EQ(offline.size(), 5u);
  EXPECT_EQ(offline.front(), std::string(53, '='));
  EXPECT_EQ(offline[1], " HOW PEOPLE CAN CONNECT:");
  EXPECT_EQ(offline[2], " Same WiFi: not available — no network connection");
  EXPECT_EQ(offline.back(), std::string(53, '='));
  EXPECT_EQ(connection_banner(IpAddress::parse("192.168.0.7"), std::nullopt, std::nullopt, 7777)[2],
            " Same WiFi: 192.168.0.7:7777");
  // With no probe target nothing is learnt, and loopback targets never count as the LAN.
  EXPECT_FALSE(primary_lan_ip({}));
  EXPECT_FALSE(primary_lan_ip({"127.0.0.1:80"}));
}

}  // namespace
}  // namespace varlen::server
