// HTTP and HTTPS transfers through libcurl against nginx, tinyproxy and the
// tests' own endpoint on loopback ports.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "integration/curl_transfer_support.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace inetmgr_test;

namespace {

constexpr std::size_t kFileSize = 6u << 20;

class CurlHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!certificates_.made) GTEST_SKIP() << "the openssl CLI could not make the test certificates";
    if (!nginx_.skipReason().empty()) GTEST_SKIP() << nginx_.skipReason();
    ASSERT_EQ(nginx_.error(), "");
    for (const char* path : {"pkg.bin", "norange/pkg.bin", "private/pkg.bin"}) writeFile(nginx_.root() / path, content_);
  }

  TransferOptionsForTest plain(const wchar_t* host = L"localhost", unsigned short port = 0) const {
    TransferOptionsForTest o;
    o.host = host + (L":" + std::to_wstring(port == 0 ? nginx_.httpPort() : port));
    return o;
  }
  TransferOptionsForTest secure(const fs::path& bundle) const {
    TransferOptionsForTest o = plain();
    o.ssl = true;
    o.sslPort = nginx_.httpsPort();
    o.caBundle = bundle.wstring();
    return o;
  }

  ScopedDataDir dir_;
  const fs::path out_ = dir_.path() / "out" / "pkg.bin";
  TestCertificates certificates_;
  Nginx nginx_{certificates_};
  const std::string content_ = randomBytes(kFileSize);
};

TEST_F(CurlHttp, DownloadsByteExactAndResumesOnlyWhatTheServerConfirms) {
  const auto http = makeTransfer(plain());
  RecordingSink sink;
  EXPECT_EQ(download(*http, out_, L"/pkg.bin", 0, &sink), xo::rcNotLoggedOn);
  EXPECT_TRUE(sink.reports.empty());
  ASSERT_EQ(http->Logon(false, 0), xo::rcNoError);
  ASSERT_EQ(download(*http, out_, L"/pkg.bin", 0, &sink), xo::rcNoError);
  EXPECT_TRUE(readFile(out_) == content_);
  EXPECT_EQ(sink.last(), std::to_string(kFileSize) + "/" + std::to_string(kFileSize));

  // A partial file of 3 MiB resumed 1 KiB before its end. Only where the
  // server confirms the range and the file is not newer is its prefix kept;
  // elsewhere the prefix is garbage that must not survive.
  const long point = (3 << 20) - 1024;
  const std::string range = "range=bytes=" + std::to_string(point) + "-";
  struct Case {
    const wchar_t* remote;
    int partialAge;  // seconds the partial file is newer than the server's
    bool prefixKept;
    std::string expectedLog;  // every request the download made
  } cases[] = {
      {L"/pkg.bin", 100, true, "GET /pkg.bin " + range + " 206\n"},
      {L"/norange/pkg.bin", 100, false, "GET /norange/pkg.bin " + range + " 200\n"},
      {L"/pkg.bin", -100, false, "GET /pkg.bin " + range + " 206\nGET /pkg.bin range=- 200\n"},
  };
  for (const Case& c : cases) {
    writeFile(out_, c.prefixKept ? content_.substr(0, 3 << 20) : randomBytes(3 << 20, 99));
    fs::last_write_time(out_, fs::last_write_time(nginx_.root() / "pkg.bin") + std::chrono::seconds(c.partialAge));
    const std::size_t before = nginx_.accessLog().size();
    EXPECT_EQ(download(*http, out_, c.remote, point), xo::rcNoError) << c.expectedLog;
    EXPECT_TRUE(readFile(out_) == content_) << c.expectedLog;
    EXPECT_TRUE(eventually([&] { return nginx_.accessLog().substr(before) == c.expectedLog; }))
        << nginx_.accessLog().substr(before);
  }
  EXPECT_EQ(partsLeft(dir_.path()), "");
}

TEST_F(CurlHttp, EachFailureHasItsCodeAndOneLogLineAndLeavesTheDestinationAsItWas) {
  TransferOptionsForTest authorised = plain(), wrongPassword = plain(), pinned = secure(certificates_.ca);
  authorised.user = wrongPassword.user = L"agent";
  authorised.password = L"s3cret";
  wrongPassword.password = L"guess";
  // A name that resolves nowhere, pinned to the server's address: TLS still checks the name.
  pinned.host = L"repo.invalid:1";
  pinned.address = L"127.0.0.1:1";
  writeFile(dir_.path() / "empty.pem", "");
  struct Case {
    TransferOptionsForTest options;
    const wchar_t* remote;
    xo::xoInetError expected;
    const wchar_t* logged;  // a part of the one error line; null: no line
    int stopAt = -1;
  } cases[] = {
      {secure(certificates_.ca), L"/pkg.bin", xo::rcNoError, nullptr},
      {authorised, L"/private/pkg.bin", xo::rcNoError, nullptr},
      {pinned, L"/pkg.bin", xo::rcNoError, nullptr},
      {plain(), L"/missing.bin", xo::rcNotFound, L"/missing.bin failed"},
      {plain(), L"/status/410", xo::rcNotFound, L"transfer code -5"},
      {plain(), L"/status/506", xo::rcServerRefused, L"transfer code -95"},
      {plain(), L"/status/426", xo::rcKeysOutdated, L"transfer code -96"},
      {plain(), L"/status/503", xo::rcTransient, L"transfer code 12"},
      {plain(), L"/status/500", xo::rcTransient, L"(server answered 500)"},
      {plain(), L"/private/pkg.bin", xo::rcLogonRefused, L"transfer code -3"},
      {wrongPassword, L"/private/pkg.bin", xo::rcLogonRefused, L"(server answered 401)"},
      {secure(certificates_.otherCa), L"/pkg.bin", xo::rcCertificate, L"transfer code -4"},
      {secure(""), L"/pkg.bin", xo::rcCertificate, L"has no CA bundle"},
      {secure(dir_.path() / "empty.pem"), L"/pkg.bin", xo::rcCertificate, L"empty.pem is missing"},
      {plain(L"127.0.0.1", freeLoopbackPort()), L"/pkg.bin", xo::rcCannotConnect, L"transfer code -2"},
      {plain(), L"/pkg.bin", xo::rcAborted, nullptr, 1},  // a stop is not an error
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(&c - cases);
    writeFile(out_, "old");
    const auto http = makeTransfer(c.options);
    ASSERT_EQ(http->Logon(false, 0), xo::rcNoError) << what;
    RecordingSink sink(c.stopAt);
    LogCapture log;
    EXPECT_EQ(download(*http, out_, c.remote, 0, &sink), c.expected) << what;
    EXPECT_TRUE(c.expected == xo::rcNoError ? readFile(out_) == content_ : readFile(out_) == "old") << what;
    EXPECT_EQ(partsLeft(dir_.path()), "") << what;
    const std::vector<std::wstring> errors = transferErrors(log);
    ASSERT_EQ(errors.size(), c.logged == nullptr ? 0u : 1u) << what;
    if (c.stopAt >= 0) {
      EXPECT_EQ(sink.reports.size(), 2u) << what;
    }
    if (c.logged == nullptr) continue;
    const std::string line(errors[0].begin(), errors[0].end());
    const std::wstring host = c.options.host.substr(0, c.options.host.find(L':'));
    EXPECT_NE(errors[0].find(c.logged), std::wstring::npos) << what << ": " << line;
    EXPECT_NE(errors[0].find(L"://" + host + L":"), std::wstring::npos) << what << ": " << line;
    EXPECT_NE(errors[0].find(c.remote), std::wstring::npos) << what << ": " << line;
    EXPECT_TRUE(line.find("s3cret") == std::string::npos && line.find("guess") == std::string::npos) << line;
  }
}

TEST_F(CurlHttp, TheSiteProxyCarriesTheRequestUnlessTheHostIsExcludedAndTheEnvironmentIsIgnored) {
  Tinyproxy proxy("pxuser", "pxpass");
  if (!proxy.skipReason().empty()) GTEST_SKIP() << proxy.skipReason();
  ASSERT_EQ(proxy.error(), "");
  xo::CProxyParams through, wrongPassword, excluded, system;
  through.proxyServer = L"127.0.0.1";
  through.httpPort = proxy.port();
  through.httpUseAuth = true;
  through.httpUserName = L"pxuser";
  through.httpPassword = L"pxpass";
  wrongPassword = excluded = through;
  wrongPassword.httpPassword = L"nope";
  excluded.exclusionList = L"other.example; LOCAL*";
  system.useSystemConfig = true;
  ::setenv("http_proxy", ("http://pxuser:pxpass@127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  struct Case {
    const xo::CProxyParams* proxy;
    xo::xoInetError expected;
    bool viaProxy;
  } cases[] = {
      {&through, xo::rcNoError, true},
      {&wrongPassword, xo::rcLogonRefused, true},
      {&excluded, xo::rcNoError, false},
      {nullptr, xo::rcNoError, false},  // the environment is not read
      {&system, xo::rcNoError, true},   // the environment is read
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(&c - cases);
    TransferOptionsForTest o = plain();
    o.proxy = c.proxy;
    const auto http = makeTransfer(o);
    ASSERT_EQ(http->Logon(false, 0), xo::rcNoError);
    const std::string line = "GET http://" + std::string(o.host.begin(), o.host.end()) + "/pkg.bin";
    const std::size_t before = occurrences(proxy.log(), line);
    const std::size_t served = occurrences(nginx_.accessLog(), "GET /pkg.bin range=- 200");
    EXPECT_EQ(download(*http, dir_.path() / "out.bin", L"/pkg.bin"), c.expected) << what;
    EXPECT_EQ(eventually([&] { return occurrences(nginx_.accessLog(), "GET /pkg.bin range=- 200") > served; }),
              c.expected == xo::rcNoError) << what;
    // The proxy logs a request before it forwards it.
    EXPECT_EQ(occurrences(proxy.log(), line) > before, c.viaProxy) << what;
  }
  ::unsetenv("http_proxy");
}

TEST(CurlEndpoint, UploadsStreamTheFileAndKeepTheAnswerAndStallsOrHangUpsAreTransient) {
  TempDir dir;
  TestHttpEndpoint endpoint;
  xo::setNetworkTimeouts(5, 1);
  TransferOptionsForTest o;
  o.address = L"127.0.0.1:" + std::to_wstring(endpoint.port());
  const auto http = makeTransfer(o);
  xo::setNetworkTimeouts(30, 60);
  const std::string body = randomBytes(3 << 20, 3);
  writeFile(dir.path() / "request.bin", body);
  const std::wstring request = dir.wfile("request.bin"), spipe = L"/spipe/pkg?AgentGuid={G-1}&Source=Agent_3.0.0";
  const fs::path response = dir.path() / "answers" / "response.xml";
  EXPECT_EQ(http->UploadFile(request, spipe, nullptr), xo::rcNotLoggedOn);
  ASSERT_EQ(http->Logon(false, 0), xo::rcNoError);

  struct Case {
    TestHttpEndpoint::Mode mode;
    int status;
    xo::xoInetError expected;
  } cases[] = {
      {TestHttpEndpoint::Mode::answer, 200, xo::rcNoError},
      {TestHttpEndpoint::Mode::answer, 506, xo::rcServerRefused},
      {TestHttpEndpoint::Mode::answer, 426, xo::rcKeysOutdated},
      {TestHttpEndpoint::Mode::answer, 500, xo::rcTransient},
      {TestHttpEndpoint::Mode::hangUpAtRequest, 200, static_cast<xo::xoInetError>(-60)},
  };
  for (const Case& c : cases) {
    endpoint.reply(c.mode, c.status, "<answer status=\"" + std::to_string(c.status) + "\"/>");
    dynamic_cast<xo::NetworkTransfer&>(*http).setResponseFile(response.wstring());
    RecordingSink sink;
    EXPECT_EQ(http->UploadFile(request, spipe, &sink), c.expected) << c.status;
    ASSERT_FALSE(endpoint.received().empty());
    EXPECT_EQ(endpoint.received().back().line, "POST /spipe/pkg?AgentGuid={G-1}&Source=Agent_3.0.0 HTTP/1.1");
    EXPECT_TRUE(endpoint.received().back().body == body) << c.status;
    ASSERT_FALSE(sink.reports.empty()) << c.status;
    EXPECT_EQ(fs::exists(response), c.expected == xo::rcNoError) << c.status;
    if (c.expected == xo::rcNoError) {
      EXPECT_EQ(sink.reports.back().done, body.size());
      EXPECT_EQ(readFile(response), "<answer status=\"200\"/>");
    }
    fs::remove(response);
    EXPECT_EQ(partsLeft(response.parent_path()), "") << c.status;
  }
  // The response file of a plain upload is used once only; the explicit response path.
  endpoint.reply(TestHttpEndpoint::Mode::answer, 200, "second");
  EXPECT_EQ(http->UploadFile(request, spipe, nullptr), xo::rcNoError);
  EXPECT_FALSE(fs::exists(response));
  EXPECT_EQ(http->UploadFileResponse(request, spipe, response.wstring(), nullptr), xo::rcNoError);
  EXPECT_EQ(readFile(response), "second");
  EXPECT_EQ(http->UploadFile(dir.wfile("missing.bin"), spipe, nullptr), xo::rcLocalFile);

  // Downloads from a server that stops sending, or hangs up, midway.
  for (const auto mode : {TestHttpEndpoint::Mode::stall, TestHttpEndpoint::Mode::hangUpMidBody}) {
    endpoint.reply(mode);
    LogCapture log;
    EXPECT_EQ(download(*http, dir.path() / "stalled.bin", L"/big.bin"), xo::rcTransient);
    EXPECT_EQ(transferErrors(log).size(), 1u);
    EXPECT_FALSE(fs::exists(dir.path() / "stalled.bin"));
  }
  EXPECT_EQ(endpoint.stallsEndedByClient(), 1) << "the stall limit, not the server, ended the stalled download";
  LogCapture log;
  EXPECT_EQ(http->DeleteRemoteFile(L"/pkg.bin"), xo::rcNotSupported);
  EXPECT_EQ(transferErrors(log).size(), 1u);
}

}  // namespace
