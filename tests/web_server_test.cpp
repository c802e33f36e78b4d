// The web view's server: its requests' parameters, the queue of frames, and
// the server itself spoken to over a socket, bad requests and all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <surfkit/scene/scene.h>
#include <surfkit/vector/vector_figure.h>
#include <surfkit/web/frame_gate.h>
#include <surfkit/web/web_request.h>
#include <surfkit/web/web_server.h>
#include <surfkit/web/web_token.h>

namespace {

using surfkit::FrameGate;
using surfkit::FrameTicket;
using surfkit::GateResult;

// Runs a table of parameter lists through read_web_view_request, which answers with an empty
// string on success and with a message otherwise. The list is walked as key and value pairs and
// may hold the same key twice, which is what the last row relies on.
TEST(WebRequest, ReadsEachParameterOrSaysWhatIsWrong) {
  struct Case {
    surfkit::WebParams params;
    const char* problem;  // "" for good; else a part of the message
  };
  // The rows sit on the edges of the ranges: 16 and 4096 pass as sides while 15 and 4097 do not,
  // and 4096 by 4096 is refused although each side alone is allowed. Likewise zoom -60 passes and
  // 61 fails. The seq in the second row is 2^53, up to which a double holds every integer.
  const std::vector<Case> cases = {
      {{{"w", "640"}, {"h", "480"}, {"token", "x"}}, ""},
      {{{"w", "16"}, {"h", "4096"}, {"dir", "1,0,-0.5"}, {"zoom", "-60"}, {"client", "a-Z_9"}, {"seq", "9007199254740992"}}, ""},
      {{{"h", "480"}}, "size is missing"},
      {{}, "size is missing"},
      {{{"w", "15"}, {"h", "480"}}, "w must be"},
      {{{"w", "640"}, {"h", "4097"}}, "h must be"},
      {{{"w", "4096"}, {"h", "4096"}}, "at most"},
      {{{"w", " 64"}, {"h", "64"}}, "w must be"},
      {{{"w", "64"}, {"h", "64x"}}, "h must be"},
      {{{"w", "64"}, {"h", "64"}, {"dir", "0,0,0"}}, "dir must be"},
      {{{"w", "64"}, {"h", "64"}, {"dir", "1,2"}}, "dir must be"},
      {{{"w", "64"}, {"h", "64"}, {"dir", "1,2,3,4"}}, "dir must be"},
      {{{"w", "64"}, {"h", "64"}, {"dir", "1,nan,3"}}, "dir must be"},
      {{{"w", "64"}, {"h", "64"}, {"dir", "1,inf,3"}}, "dir must be"},
      {{{"w", "64"}, {"h", "64"}, {"dir", "1,1e300,3"}}, "dir must be"},
      {{{"w", "64"}, {"h", "64"}, {"dir", "+1,2,3"}}, "dir must be"},
      {{{"w", "64"}, {"h", "64"}, {"zoom", "61"}}, "zoom must be"},
      {{{"w", "64"}, {"h", "64"}, {"zoom", "1.5"}}, "zoom must be"},
      {{{"w", "64"}, {"h", "64"}, {"client", "a/b"}}, "client must be"},
      {{{"w", "64"}, {"h", "64"}, {"client", std::string(65, 'a')}}, "client must be"},
      {{{"w", "64"}, {"h", "64"}, {"seq", "-1"}}, "seq must be"},
      {{{"w", "64"}, {"h", "64"}, {"path", "/etc/passwd"}}, "unknown parameter 'path'"},
      {{{"w", "64"}, {"w", "65"}, {"h", "64"}}, "more than once"},
  };
  for (const Case& c : cases) {
    // Rows have no name, so the parameters are joined back into query form to tell which one
    // failed.
    std::string shown;
    for (const auto& [k, v] : c.params) shown += k + "=" + v + "&";
    surfkit::WebViewRequest request;
    const std::string problem = surfkit::read_web_view_request(c.params, request);
    // The good rows need a branch of their own: find("") succeeds at position 0 of any string, so
    // the substring check below would accept any error message for them.
    if (*c.problem == '\0')
      EXPECT_EQ(problem, "") << shown;
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << shown << " gave '" << problem << "'";
  }
}

TEST(WebRequest, NumbersReadBackToTheSameBitsAsTheirShortestForm) {
  // The page writes doubles in their shortest round-trip form; 0.1 + 0.2 and a
  // subnormal are the forms a sloppy reader would round wrongly.
  const double x = 0.1 + 0.2, y = -4.9406564584124654e-324, z = 1.0 / 3;
  surfkit::WebViewRequest request;
  // -5e-324 and the longer literal in y both round to the smallest subnormal, negated, so the two
  // spellings must give one bit pattern.
  ASSERT_EQ(surfkit::read_web_view_request(
                {{"dir", "0.30000000000000004,-5e-324,0.3333333333333333"}, {"w", "64"}, {"h", "64"}}, request),
            "");
  ASSERT_TRUE(request.has_direction);
  // Compares representations, so an error in the last bit fails, where EXPECT_DOUBLE_EQ would let
  // a few units in the last place through.
  EXPECT_EQ(std::memcmp(&request.direction[0], &x, sizeof x), 0);
  EXPECT_EQ(std::memcmp(&request.direction[1], &y, sizeof y), 0);
  EXPECT_EQ(std::memcmp(&request.direction[2], &z, sizeof z), 0);
}

TEST(WebToken, IsFreshHexAndComparedWhole) {
  std::string a, b;
  ASSERT_TRUE(surfkit::new_web_token(a).ok());
  ASSERT_TRUE(surfkit::new_web_token(b).ok());
  // regex_match has to cover the whole string, so this fixes the length at 32 as well as the
  // alphabet.
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}"))) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(surfkit::web_token_matches(a, a));
  // A prefix, an extension and an empty string must all fail, so neither a comparison over the
  // shorter length nor one over the longer string's beginning would do.
  EXPECT_FALSE(surfkit::web_token_matches(a.substr(0, 31), a));
  EXPECT_FALSE(surfkit::web_token_matches(a + "0", a));
  EXPECT_FALSE(surfkit::web_token_matches("", a));
  std::string last = a;
  // Changes the last character alone, to another valid hex digit, so a comparison that stopped
  // early would be caught.
  last.back() = last.back() == '0' ? '1' : '0';
  EXPECT_FALSE(surfkit::web_token_matches(last, a));
}

// Starts a thread that takes a ticket, and returns once it waits for a slot.
std::thread waiting_ticket(FrameGate& gate, const std::string& client, long long seq, GateResult& result) {
  // The count is read before the thread starts, and the loop below ends when it differs. The
  // ticket must therefore really have to wait, and nothing else may change the count meanwhile. A
  // ticket that supersedes a waiting one cannot be started this way: one leaves as one joins, 2
  // stays 2, and the loop could spin for ever.
  const int before = gate.waiting();
  // The client is captured by value because callers pass temporaries; result is a reference and
  // must outlive the thread, and may be read after the join. The ticket is a temporary, gone at
  // the end of the statement, so a slot it gets is not kept.
  std::thread t([&gate, client, seq, &result] { result = FrameTicket(gate, client, seq).result(); });
  while (gate.waiting() == before) std::this_thread::yield();
  return t;
}

TEST(FrameGate, ALaterViewOfAPageDropsItsWaitingOnesAndNoOtherPages) {
  FrameGate gate(1, 8);
  // All three start at a value the test never expects, so a result left unwritten fails.
  GateResult first = GateResult::busy, other = GateResult::busy, later = GateResult::busy;
  // Declared outside the block because b and c can finish only once drawing has gone; joining them
  // inside it would deadlock.
  std::thread a, b, c;
  {
    FrameTicket drawing(gate, "", 0);  // holds the one slot
    ASSERT_EQ(drawing.result(), GateResult::enter);
    a = waiting_ticket(gate, "page", 1, first);
    b = waiting_ticket(gate, "other", 1, other);
    // Taken under the gate's lock with its wait, so a can only see it waiting.
    c = std::thread([&] { later = FrameTicket(gate, "page", 2).result(); });
    // drawing still has the slot here, so a can return only by being superseded.
    a.join();
    EXPECT_EQ(first, GateResult::superseded);
    // The two left are the other page's ticket and the newer one of this page.
    EXPECT_EQ(gate.waiting(), 2);
  }
  // The block's end has freed the slot, and b and c pass through it one after the other, in either
  // order.
  b.join();
  c.join();
  EXPECT_EQ(other, GateResult::enter);
  EXPECT_EQ(later, GateResult::enter);
  // An older view arriving after a newer one is dropped at once.
  EXPECT_EQ(FrameTicket(gate, "page", 1).result(), GateResult::superseded);
}

TEST(FrameGate, BoundsTheWaitingAndEndsThemWhenClosed) {
  // One slot and one waiting place: drawing takes the first, the thread the second, so the third
  // ticket below finds no room.
  FrameGate gate(1, 1);
  FrameTicket drawing(gate, "", 0);
  GateResult waiter = GateResult::enter;
  std::thread t = waiting_ticket(gate, "", 0, waiter);
  // Same client and seq as the waiter, yet the answer is busy, not superseded: these do not
  // displace one another.
  EXPECT_EQ(FrameTicket(gate, "", 0).result(), GateResult::busy);
  // Closed while drawing still holds its slot, so the waiter is released by the closing and not by
  // a free slot.
  gate.close();
  t.join();
  EXPECT_EQ(waiter, GateResult::closing);
  EXPECT_EQ(FrameTicket(gate, "", 0).result(), GateResult::closing);
}

// ---- The server over a socket ---------------------------------------------------

constexpr const char* small_scene = R"(
[view]
direction = [2, 1, 1]
[surfaces.plane]
x = "u"
y = "v"
z = "0.3 * u * v"
u = [-2, 2]
v = [-2, 2]
[[layers]]
kind = "wire"
surface = "plane"
color = 14
)";

// One request sent as it is, the whole answer read back.
std::string talk(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connection gives an empty answer, which status_of turns into -1.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return "";
  }
  for (std::size_t sent = 0; sent < request.size();) {
    // The server may answer and close before it has read a long request, such as the 100000 byte
    // PUT. Without MSG_NOSIGNAL, sending on would then raise SIGPIPE and end the test program.
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    // Stops sending but still goes on to read, since the refusal may already have arrived.
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string answer;
  char buffer[65536];
  // Reads until the peer closes, so requests should ask for that or provoke it. Appending by
  // length keeps the zero bytes of a PNG.
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return answer;
}

int status_of(const std::string& answer) {
  // The prefix is nine characters long, and atoi stops at the space after the number: "HTTP/1.1
  // 200 OK" gives 200.
  return answer.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(answer.c_str() + 9) : -1;
}

std::string get_request(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!surfkit::web_server_available()) GTEST_SKIP() << "built without cpp-httplib";
    std::vector<std::string> errors;
    ASSERT_TRUE(surfkit::load_scene_text(small_scene, "small.toml", {}, scene, errors)) << errors.front();
    ASSERT_TRUE(surfkit::start_web_server(scene, {}, server).ok());
    const std::string url = surfkit::web_server_url(*server);
    port = surfkit::web_server_port(*server);
    // Rebuilds the address from its own last 32 characters, which pins down everything before the
    // token and the token's length.
    ASSERT_EQ(url, "http://127.0.0.1:" + std::to_string(port) + "/?token=" + url.substr(url.size() - 32));
    token = url.substr(url.size() - 32);
  }
  surfkit::Scene scene;
  surfkit::WebServerHandle server;
  int port = 0;
  std::string token;
};

TEST_F(WebServerTest, RefusesWhatItShouldAndGoesOn) {
  const std::string t = "token=" + token;
  std::string wrong = token;
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  struct Case {
    std::string request;
    int status;
  };
  // The token is checked before the path: an unknown path gives 403 without it and 404 with it. A
  // second, wrong token spoils a right one. The last row passes its length of 6 because the string
  // starts with a zero byte, where a plain C string would end.
  const std::vector<Case> cases = {
      {get_request("/"), 403},
      {get_request("/?token=" + wrong), 403},
      {get_request("/?token=" + token.substr(0, 31)), 403},
      {get_request("/?" + t + "&token=" + wrong), 403},
      {get_request("/../../etc/passwd"), 403},
      {get_request("/../../etc/passwd?" + t), 404},
      {get_request("/etc/passwd?" + t), 404},
      {get_request("/frame?" + t), 400},
      {get_request("/frame?" + t + "&w=64&h=64&dir=0,0,0"), 400},
      {get_request("/frame?" + t + "&w=100000&h=100000"), 400},
      {get_request("/save.png?" + t + "&w=64&h=64&file=/tmp/x.png"), 400},
      {get_request("/save.toml?" + t + "&zoom=1000"), 400},
      {"POST /frame?" + t + " HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nConnection: close\r\n\r\nabcd", 405},
      {"DELETE /?" + t + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405},
      {"PUT /?" + t + " HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" +
           std::string(100000, 'x'), 405},
      {get_request("/?" + t + "&x=" + std::string(20000, 'a')), 414},
      {"GET /?" + t + " HTTP/1.1\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n", 400},
      {"NONSENSE\r\n\r\n", 400},
      {std::string("\0\xff\r\n\r\n", 6), 400},
  };
  // All rows go to one server in turn, so each also shows that it survived those before; the page
  // and the frame after the loop must still be served.
  for (const Case& c : cases) {
    const std::string answer = talk(port, c.request);
    EXPECT_EQ(status_of(answer), c.status) << c.request.substr(0, 80) << "\n" << answer.substr(0, 200);
  }
  const std::string page = talk(port, get_request("/?" + t));
  EXPECT_EQ(status_of(page), 200);
  EXPECT_NE(page.find("page.js?" + t), std::string::npos) << "the page's own requests carry the token";
  const std::string frame = talk(port, get_request("/frame?" + t + "&w=64&h=48&dir=1,-1,0.5"));
  ASSERT_EQ(status_of(frame), 200) << frame.substr(0, 300);
  // The PNG signature must follow the blank line directly, so the body is the image and nothing
  // else.
  EXPECT_NE(frame.find("\r\n\r\n\x89PNG"), std::string::npos);
}

TEST_F(WebServerTest, SavesTheViewAsAFileOfItsNumbers) {
  const std::string answer =
      talk(port, get_request("/save.toml?token=" + token + "&w=64&h=48&dir=0.30000000000000004,-1,2&zoom=2"));
  ASSERT_EQ(status_of(answer), 200);
  EXPECT_NE(answer.find("filename=\"small-view.toml\""), std::string::npos);
  const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
  // The direction must keep every digit, and whole numbers are written as floats, -1 as -1.0.
  EXPECT_NE(body.find("[view]\ndirection = [0.30000000000000004, -1.0, 2.0]\n"), std::string::npos) << body;
  EXPECT_NE(body.find("--size 64x48"), std::string::npos) << body;
  EXPECT_NE(body.find("scale = "), std::string::npos) << body;
}

TEST_F(WebServerTest, SavesTheViewAsSvgAndPdf) {
  struct Case {
    const char* kind;
    const char* type;
    const char* start;
  };
  for (const Case& c : {Case{"svg", "image/svg+xml", "<?xml"}, Case{"pdf", "application/pdf", "%PDF-"}}) {
    const std::string answer =
        talk(port, get_request(std::string("/save.") + c.kind + "?token=" + token + "&w=64&h=48&dir=1,2,1"));
    // Without vector support both kinds must answer 501, so the loop goes on to the second instead
    // of skipping the test.
    if (!surfkit::vector_figures_available()) {
      EXPECT_EQ(status_of(answer), 501);
      continue;
    }
    ASSERT_EQ(status_of(answer), 200) << answer.substr(0, 300);
    EXPECT_NE(answer.find(std::string("Content-Type: ") + c.type), std::string::npos);
    EXPECT_NE(answer.find(std::string("filename=\"small-view.") + c.kind + "\""), std::string::npos);
    // Both expected starts are five characters long, hence the 5.
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4, 5), c.start);
  }
}

TEST(WebServer, EachServerHasItsOwnTokenAndABusyPortIsSaid) {
  if (!surfkit::web_server_available()) GTEST_SKIP() << "built without cpp-httplib";
  surfkit::Scene scene;
  std::vector<std::string> errors;
  ASSERT_TRUE(surfkit::load_scene_text(small_scene, "small.toml", {}, scene, errors));
  surfkit::WebServerHandle a, b;
  ASSERT_TRUE(surfkit::start_web_server(scene, {}, a).ok());
  surfkit::WebServerOptions same_port;
  same_port.port = surfkit::web_server_port(*a);
  // Server a is still listening, so its port is certainly taken.
  const surfkit::Status taken = surfkit::start_web_server(scene, same_port, b);
  EXPECT_FALSE(taken.ok());
  EXPECT_NE(taken.message().find("cannot listen on 127.0.0.1:" + std::to_string(same_port.port)), std::string::npos)
      << taken.message();
  ASSERT_TRUE(surfkit::start_web_server(scene, {}, b).ok());
  EXPECT_NE(surfkit::web_server_url(*a).substr(30), surfkit::web_server_url(*b).substr(30));
  // The first server's token opens nothing on the second.
  const std::string url_a = surfkit::web_server_url(*a);
  EXPECT_EQ(status_of(talk(surfkit::web_server_port(*b), get_request("/?token=" + url_a.substr(url_a.size() - 32)))), 403);
}

}  // namespace
