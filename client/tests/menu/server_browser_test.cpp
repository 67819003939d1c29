// The server browser's list, probes, answers and page over real UDP on 127.0.0.1: a raw socket
// plays the servers and sends crafted answers.
#include "client/menu/server_browser.hpp"

#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "client/config/settings.hpp"
#include "client/menu/menu_lines.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client::server_browser {
namespace {

namespace proto = game::protocol;
using proto::NetworkSocket;

// Port 0 lets the system choose a free port, so several sockets can live in one test; the chosen
// port is read back with local_address().
NetworkSocket bound() { return std::move(*NetworkSocket::bind("127.0.0.1:0")); }

// The datagram leaves through `from`, so its source address is that socket's own, and this is what
// read_answers checks against the probed addresses. A failed ASSERT in here ends the helper and
// not the calling test.
void send_pong(const NetworkSocket& from, const NetworkSocket& to, std::string name, game::u8 players = 0,
               game::u8 capacity = 10) {
  ASSERT_TRUE(from.send_to(proto::ServerMessage{proto::server_messages::Pong{players, capacity, std::move(name), {}}},
                           to.local_address()));
}

// Lets the loopback deliver what was sent.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

std::vector<ServerEntry> entries(std::initializer_list<std::string_view> addresses) {
  std::vector<ServerEntry> out;
  for (const std::string_view a : addresses) out.push_back({std::string(a), std::nullopt});
  return out;
}

// Finds the row by its action and not by its position, so headings and notice lines above cannot
// shift it. A missing row gives "", which matches none of the expected texts.
std::string row_text(const PageInput& in, game::usize row) {
  const std::vector<MenuLine> lines = page_lines(in);
  for (const MenuLine& l : lines)
    if (l.action && *l.action == MenuAction{MenuAction::Browser{server_browser_option::RecentServer{row}}})
      return l.text;
  return "";
}

// The first ten favourites hold nine different addresses, because entry 3 repeats entry 2. One
// official and one recent are already among them, so each of those lists adds one more: 9 + 1 + 1
// = 11.
TEST(ServerBrowserList, TenOfEachListOfficialsBetweenOnlineFirst) {
  std::vector<ServerEntry> favorites;
  for (int i = 0; i < 15; ++i) favorites.push_back({fmt::format("10.0.0.{}:1", i), std::nullopt});
  favorites[3].address = favorites[2].address;  // a repeat still counts toward the ten
  const std::vector<std::string> officials{"10.0.0.1:1", "10.9.9.9:1"};
  const std::vector<ServerEntry> recents = entries({"10.0.0.5:1", "10.8.8.8:1"});
  StatusMap status;
  // The last recent is the one address with a status, so being online is all that lifts it above
  // the favourites.
  status["10.8.8.8:1"] = {"", 0.0f, true, 1, 2};
  const std::vector<std::string> list = server_list(favorites, officials, recents, status);
  ASSERT_EQ(list.size(), 9u + 1 + 1);
  EXPECT_EQ(list[0], "10.8.8.8:1") << "online first";
  EXPECT_EQ(list[1], "10.0.0.0:1");
  EXPECT_EQ(list[9], "10.0.0.9:1") << "favourites stop at the tenth entry";
  EXPECT_EQ(list[10], "10.9.9.9:1");
  EXPECT_EQ(normalised("10.0.0.1"), "10.0.0.1:27015");
  EXPECT_EQ(clean_name("a\nb\tc"), "a b c");
  EXPECT_EQ(clean_name(std::string(100, 'x')), std::string(kMaxNameChars, 'x'));
}

TEST(ServerBrowserProbe, NumericAddressesArePingedOnceNotedAndAnsweredOnline) {
  const NetworkSocket probe = bound(), server = bound();
  const std::string at = server.local_address().to_string();
  // Three kinds of address: with a port, without one, and a host name. The first two are probed,
  // hence the two entries in sent_at.
  std::vector<ServerEntry> favorites = entries({at, "127.0.0.1", "game.example:27015"});
  std::vector<ServerEntry> recents;
  ProbeTimes sent_at;
  StatusMap status;
  probe_pass(probe, recents, favorites, {}, 1.0f, sent_at, status);
  EXPECT_EQ(sent_at.size(), 2u);
  EXPECT_TRUE(sent_at.contains("127.0.0.1:27015")) << "a bare address is probed on 27015";
  EXPECT_FALSE(sent_at.contains("game.example:27015")) << "names are not probed";
  settle();
  const auto ping = server.recv_bytes();
  ASSERT_TRUE(ping && *ping);
  const auto decoded = proto::decode_client_message(*NetworkSocket::decompress_wire_bytes((*ping)->bytes));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::get<proto::client_messages::Ping>(decoded->value), (proto::client_messages::Ping{0, 0}));
  // No answer has been read yet. If this second pass overwrote the time, repeated probing would
  // keep a silent server at "Checking" for ever.
  probe_pass(probe, recents, favorites, {}, 4.0f, sent_at, status);
  EXPECT_EQ(sent_at.at(at), 1.0f) << "the first probe time stays";

  // Never answered: "Checking" for 6 s after the first probe, then "Offline".
  PageInput in;
  const std::vector<std::string> list = server_list(favorites, {}, recents, status);
  in.list = list;
  in.favorites = favorites;
  // The page input points at the live maps, so later passes and answers show in the next row_text
  // without filling it again. Both maps must outlive it.
  in.status = &status;
  in.sent_at = &sent_at;
  // 6.9 - 1.0 is 5.9 s, still inside the wait; at 7.0 exactly 6 s have gone and the row already
  // reads "Offline".
  in.now = 6.9f;
  EXPECT_EQ(row_text(in, 0), "  Checking* " + at);
  in.now = 7.0f;
  EXPECT_EQ(row_text(in, 0), "  Offline* " + at);

  send_pong(server, probe, "Yard\nfake line", 0, 10);
  settle();
  // A different remembered name makes the answer a real change, so read_answers returns true,
  // which tells the caller to save.
  favorites[0].name = "old";
  EXPECT_TRUE(read_answers(probe, 8.0f, sent_at, status, favorites, recents));
  EXPECT_EQ(status.at(at).name, "Yard fake line") << "control characters are spaces";
  EXPECT_EQ(favorites[0].name, "Yard fake line");
  in.now = 8.0f;
  // With no remembered name left in the favourite, the name in the row has to come from the
  // status.
  favorites[0].name.reset();
  EXPECT_EQ(row_text(in, 0), "  Online* Yard fake line (" + at + ") 0/10");
  // Capacity 0: players only; an empty name clears the remembered one, once.
  favorites[0].name = "remembered";
  send_pong(server, probe, "", 3, 0);
  settle();
  EXPECT_TRUE(read_answers(probe, 8.5f, sent_at, status, favorites, recents));
  EXPECT_EQ(favorites[0].name, std::nullopt);
  send_pong(server, probe, "", 3, 0);
  settle();
  EXPECT_FALSE(read_answers(probe, 8.6f, sent_at, status, favorites, recents)) << "no real change, no save";
  EXPECT_EQ(row_text(in, 0), "  Online* " + at + " 3");
  // A pass more than 6 s after the last answer marks it offline.
  probe_pass(probe, recents, favorites, {}, 14.7f, sent_at, status);
  // The last answer was read at 8.6, so the pass at 14.7 comes 6.1 s later. The status entry stays
  // in the map and just loses its online flag.
  EXPECT_FALSE(status.at(at).online);
}

TEST(ServerBrowserProbe, StrangersJunkAndFloodsAreBounded) {
  const NetworkSocket probe = bound(), server = bound(), stranger = bound();
  const std::string at = server.local_address().to_string();
  std::vector<ServerEntry> favorites = entries({at});
  std::vector<ServerEntry> recents;
  ProbeTimes sent_at;
  StatusMap status;
  probe_pass(probe, recents, favorites, {}, 0.0f, sent_at, status);
  // A forged answer from an address nobody probed is dropped.
  send_pong(stranger, probe, "forged");
  settle();
  // sent_at decides whose answers count: it holds the server's address and not the stranger's, so
  // no status appears and no name is remembered.
  EXPECT_FALSE(read_answers(probe, 1.0f, sent_at, status, favorites, recents));
  EXPECT_TRUE(status.empty());
  EXPECT_EQ(favorites[0].name, std::nullopt);
  // Junk between answers is skipped; at most 64 datagrams are read per update.
  const std::vector<game::u8> junk{1, 2, 3, 4, 5, 6, 7, 8};
  // Even numbers are Pongs named after their index, odd ones are junk, so a name tells how far the
  // reading got.
  for (int i = 0; i < 200; ++i) {
    if (i % 2) {
      (void)server.send_bytes_to(junk, probe.local_address());
    } else {
      send_pong(server, probe, fmt::format("n{}", i));
    }
  }
  settle();
  EXPECT_TRUE(read_answers(probe, 2.0f, sent_at, status, favorites, recents));
  // Junk uses up the limit too: datagrams 0 to 63 end with the Pong n62. If Pongs alone counted,
  // the first read would already reach n126. The rest stays queued, and the next read takes 64 to
  // 127.
  EXPECT_EQ(status.at(at).name, "n62") << "the last Pong among the first 64 datagrams";
  (void)read_answers(probe, 2.1f, sent_at, status, favorites, recents);
  EXPECT_EQ(status.at(at).name, "n126");
}

TEST(ServerBrowserPage, ANoticeLineLongerThanTheScreenGoesOnInTheRowsUnderIt) {
  StatusMap status;
  ProbeTimes sent_at;
  const std::optional<std::string> notice = "Connection rejected: server full\nTry again later";
  PageInput in;
  in.notice = &notice;
  in.status = &status;
  in.sent_at = &sent_at;
  in.line_chars = 12;
  std::vector<std::string> texts;
  for (const MenuLine& l : page_lines(in)) texts.push_back(l.text);
  ASSERT_GE(texts.size(), 8u);
  // Rows break at spaces to stay within 12 characters: "Connection rejected:" would need 20, while
  // "server full" fits with 11. The newline in the notice starts a new row as well, and a blank
  // row closes the block. The notice begins at index 2, after the title and a blank.
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 2, texts.begin() + 8),
            (std::vector<std::string>{"Connection", "rejected:", "server full", "Try again", "later", ""}));

  // A hostile server's endless reason: its first 320 characters, in rows of 40.
  const std::optional<std::string> endless = std::string(1000, 'x');
  in.notice = &endless;
  in.line_chars = 40;
  texts.clear();
  for (const MenuLine& l : page_lines(in)) texts.push_back(l.text);
  ASSERT_GE(texts.size(), 11u);
  // There is no space to break at, so the text is cut at the row width: 320 / 40 gives eight rows,
  // at indices 2 to 9.
  for (usize i = 2; i < 10; ++i) EXPECT_EQ(texts[i], std::string(40, 'x'));
  EXPECT_EQ(texts[10], "");
}

TEST(ServerBrowserPage, AddressLineNoticeAndHints) {
  StatusMap status;
  ProbeTimes sent_at;
  const std::optional<std::string> notice = "CONNECTION LOST\r\nNo response";
  PageInput in;
  in.notice = &notice;
  in.status = &status;
  in.sent_at = &sent_at;
  std::vector<std::string> texts;
  for (const MenuLine& l : page_lines(in)) texts.push_back(l.text);
  // "\r\n" counts as one break and leaves no stray character. The two notice rows put the address
  // line at index 5, BACK at 10 and the hints at 12, which the checks below rely on.
  EXPECT_EQ(texts, (std::vector<std::string>{"SERVER BROWSER", "", "CONNECTION LOST", "No response", "",
                                             "> [ type ip address... ]", "", "SERVERS:", " (no servers yet)", "",
                                             "  BACK", "", "[Enter] Connect [Space] Edit [Esc] Back", ""}));
  in.editing = true;
  in.buffer = "10.0";
  // While editing, the buffer with a trailing "_" replaces the placeholder.
  EXPECT_EQ(page_lines(in)[5].text, "> [ 10.0_]");
  in.editing = false;
  in.typed = "10.0.0.1:5";
  in.selection = server_browser_option::Back{};
  const auto back = page_lines(in);
  // Outside editing the typed address is shown, although the buffer still holds "10.0".
  EXPECT_EQ(back[5].text, "  [ 10.0.0.1:5 ]");
  EXPECT_EQ(back[10].text, "> BACK");
  EXPECT_EQ(back[12].text, "[Enter] Back [Esc] Back");
}

}  // namespace
}  // namespace varlen::client::server_browser
