// Background requests and the end of the process.
#include "client/updater/background.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "client/updater/https_get.hpp"

namespace varlen::client::updater {
namespace {

// A request stuck in its TLS handshake (the server takes the connection and never answers)
// gives up as the process ends: the process leaves at once and cleanly, instead of waiting for
// the time-out or tearing the TLS library down under the request.
TEST(BackgroundDeathTest, AProcessEndingDuringARequestLeavesPromptlyAndCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
          std::_Exit(3);
        const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/servers.txt";
        (void)spawn_background([url] {
          (void)get(url, std::chrono::seconds(30), "", [](std::span<const char>) -> std::expected<void, std::string> {
            return {};
          });
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
}  // namespace varlen::client::updater
