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
    content_ = randomBytes(kFileSize);
    writeText(nginx_.root() / "pkg.bin", content_);
    writeText(nginx_.root() / "norange/pkg.bin", content_);
    writeText(nginx_.root() / "private/pkg.bin", content_);
  }

  TransferOptionsForTest plain() const {
    TransferOptionsForTest o;
    o.host = L"localhost:" + std::to_wstring(nginx_.httpPort());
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
  TestCertificates certificates_{dir_.path() / "certs"};
  Nginx nginx_{dir_.path() / "nginx", certificates_};
  std::string content_;
};

TEST_F(CurlHttp, DownloadsByteExactWithPacedProgressAndResumesOnlyWhatTheServerConfirms) {
  const auto http = makeTransfer(plain());
  const fs::path out = dir_.path() / "out" / "pkg.bin";
  RecordingSink early;
  EXPECT_EQ(download(*http, out, L"/pkg.bin", 0, &early), xo::rcNotLoggedOn);
  EXPECT_TRUE(early.reports.empty());
  ASSERT_EQ(http->Logon(false, 0), xo::rcNoError);

  RecordingSink sink;
  sink.slowReports = 3;
  ASSERT_EQ(download(*http, out, L"/pkg.bin", 0, &sink), xo::rcNoError);
  EXPECT_TRUE(readText(out) == content_);
  ASSERT_GE(sink.reports.size(), 3u);
  for (std::size_t i = 1; i < sink.reports.size(); ++i) {
    EXPECT_GE(sink.reports[i].done, sink.reports[i - 1].done);
    if (i + 1 < sink.reports.size()) {
      EXPECT_GE(sink.reports[i].at - sink.reports[i - 1].at, std::chrono::milliseconds(240)) << i;
    }
  }
  EXPECT_EQ(sink.reports.back().done, kFileSize);
  EXPECT_EQ(sink.reports.back().total, static_cast<long>(kFileSize));

  // A partial file of 3 MiB resumed 1 KiB before its end. Only where the
  // server confirms the range and the file is not newer is its prefix kept;
  // elsewhere the prefix is garbage that must not survive.
  const long point = (3 << 20) - 1024;
  const std::string range = "range=bytes=" + std::to_string(point) + "-";
  struct Case {
    const char* what;
    const wchar_t* remote;
    int partialAge;  // seconds the partial file is newer than the server's
    bool prefixKept;
    std::string expectedLog;  // every request the download made
  } cases[] = {
      {"range honoured", L"/pkg.bin", 100, true, "GET /pkg.bin " + range + " 206\n"},
      {"range ignored", L"/norange/pkg.bin", 100, false, "GET /norange/pkg.bin " + range + " 200\n"},
      {"file changed", L"/pkg.bin", -100, false, "GET /pkg.bin " + range + " 206\nGET /pkg.bin range=- 200\n"},
  };
  for (const Case& c : cases) {
    const std::string prefix = c.prefixKept ? content_.substr(0, 3 << 20) : randomBytes(3 << 20, 99);
    writeText(out, prefix);
    fs::last_write_time(out, fs::last_write_time(nginx_.root() / "pkg.bin") + std::chrono::seconds(c.partialAge));
    const std::size_t before = nginx_.accessLog().size();
    EXPECT_EQ(download(*http, out, c.remote, point), xo::rcNoError) << c.what;
    EXPECT_TRUE(readText(out) == content_) << c.what;
    EXPECT_TRUE(eventually([&] { return nginx_.accessLog().substr(before) == c.expectedLog; }))
        << c.what << ": " << nginx_.accessLog().substr(before);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(CurlHttp, EachFailureHasItsCodeAndOneLogLineAndLeavesTheDestinationAsItWas) {
  const fs::path out = dir_.path() / "out" / "pkg.bin";
  TransferOptionsForTest authorised = plain();
  authorised.user = L"agent";
  authorised.password = L"s3cret";
  TransferOptionsForTest wrongPassword = authorised;
  wrongPassword.password = L"guess";
  // A name that resolves nowhere, pinned to the server's address: TLS still checks the name.
  TransferOptionsForTest pinned = secure(certificates_.ca);
  pinned.host = L"repo.invalid:1";
  pinned.address = L"127.0.0.1:1";
  TransferOptionsForTest nobodyListens = plain();
  nobodyListens.host = L"127.0.0.1:" + std::to_wstring(freeLoopbackPort());
  struct Case {
    const char* what;
    TransferOptionsForTest options;
    const wchar_t* remote;
    xo::xoInetError expected;
    const wchar_t* logged;  // a part of the one error line
    int stopAt = -1;
  } cases[] = {
      {"control: https verified by the test CA", secure(certificates_.ca), L"/pkg.bin", xo::rcNoError, L""},
      {"control: the right password", authorised, L"/private/pkg.bin", xo::rcNoError, L""},
      {"control: a name pinned to an address", pinned, L"/pkg.bin", xo::rcNoError, L""},
      {"missing", plain(), L"/missing.bin", xo::rcNotFound, L"/missing.bin failed"},
      {"gone", plain(), L"/status/410", xo::rcNotFound, L"transfer code -5"},
      {"new identity", plain(), L"/status/506", xo::rcServerRefused, L"transfer code -95"},
      {"new keys", plain(), L"/status/426", xo::rcKeysOutdated, L"transfer code -96"},
      {"server failing", plain(), L"/status/503", xo::rcTransient, L"transfer code 12"},
      {"server error", plain(), L"/status/500", xo::rcTransient, L"(server answered 500)"},
      {"no credentials", plain(), L"/private/pkg.bin", xo::rcLogonRefused, L"transfer code -3"},
      {"wrong password", wrongPassword, L"/private/pkg.bin", xo::rcLogonRefused, L"(server answered 401)"},
      {"another CA", secure(certificates_.otherCa), L"/pkg.bin", xo::rcCertificate, L"transfer code -4"},
      {"no CA bundle", secure(""), L"/pkg.bin", xo::rcCertificate, L"has no CA bundle"},
      {"empty CA bundle", secure(dir_.path() / "empty.pem"), L"/pkg.bin", xo::rcCertificate, L"empty.pem is missing"},
      {"nothing listens", nobodyListens, L"/pkg.bin", xo::rcCannotConnect, L"transfer code -2"},
      {"stopped by the sink", plain(), L"/pkg.bin", xo::rcAborted, nullptr, 1},
  };
  writeText(dir_.path() / "empty.pem", "");
  for (const Case& c : cases) {
    writeText(out, "old");
    const auto http = makeTransfer(c.options);
    ASSERT_EQ(http->Logon(false, 0), xo::rcNoError) << c.what;
    RecordingSink sink;
    sink.stopAt = c.stopAt;
    LogCapture log;
    EXPECT_EQ(download(*http, out, c.remote, 0, &sink), c.expected) << c.what;
    const std::vector<std::wstring> errors = transferErrors(log);
    if (c.expected == xo::rcNoError) {
      EXPECT_TRUE(readText(out) == content_) << c.what;
      EXPECT_TRUE(errors.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(readText(out), "old") << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1) << c.what;
    if (c.logged == nullptr) {
      EXPECT_TRUE(errors.empty()) << c.what;  // a stop is not an error
      EXPECT_EQ(sink.reports.size(), 2u) << c.what;
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_NE(errors[0].find(c.logged), std::wstring::npos) << c.what << ": " << std::string(errors[0].begin(), errors[0].end());
    const std::wstring host = c.options.host.substr(0, c.options.host.find(L':'));
    EXPECT_NE(errors[0].find(L"://" + host + L":"), std::wstring::npos) << c.what;
    EXPECT_NE(errors[0].find(c.remote), std::wstring::npos) << c.what;
    EXPECT_EQ(errors[0].find(L"s3cret"), std::wstring::npos) << c.what;
    EXPECT_EQ(errors[0].find(L"guess"), std::wstring::npos) << c.what;
  }
}

TEST_F(CurlHttp, TheSiteProxyCarriesTheRequestUnlessTheHostIsExcludedAndTheEnvironmentIsIgnored) {
  const fs::path proxyDir = dir_.path() / "proxy";
  Tinyproxy proxy(proxyDir, "pxuser", "pxpass");
  if (!proxy.skipReason().empty()) GTEST_SKIP() << proxy.skipReason();
  xo::CProxyParams through;
  through.proxyServer = L"127.0.0.1";
  through.httpPort = proxy.port();
  through.httpUseAuth = true;
  through.httpUserName = L"pxuser";
  through.httpPassword = L"pxpass";
  xo::CProxyParams wrongPassword = through;
  wrongPassword.httpPassword = L"nope";
  xo::CProxyParams excluded = through;
  excluded.exclusionList = L"other.example; LOCAL*";
  xo::CProxyParams localRange = through;
  localRange.bypassLocalAddresses = true;
  localRange.localAddressList = L"10.0.0.0;10.255.255.255;127.0.0.0;127.0.0.255";
  xo::CProxyParams system;
  system.useSystemConfig = true;

  const std::string proxied = "GET http://localhost:" + std::to_string(nginx_.httpPort()) + "/pkg.bin";
  const std::string proxiedByAddress = "GET http://127.0.0.1:" + std::to_string(nginx_.httpPort()) + "/pkg.bin";
  ::setenv("http_proxy", ("http://pxuser:pxpass@127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  struct Case {
    const char* what;
    const xo::CProxyParams* proxy;
    bool byAddress;
    xo::xoInetError expected;
    bool viaProxy;
  } cases[] = {
      {"through the proxy", &through, false, xo::rcNoError, true},
      {"refused by the proxy", &wrongPassword, false, xo::rcLogonRefused, true},
      {"excluded by name", &excluded, false, xo::rcNoError, false},
      {"inside a local range", &localRange, true, xo::rcNoError, false},
      {"no proxy: the environment is not read", nullptr, false, xo::rcNoError, false},
      {"system settings: the environment is read", &system, false, xo::rcNoError, true},
  };
  for (const Case& c : cases) {
    TransferOptionsForTest o = plain();
    if (c.byAddress) o.host = L"127.0.0.1:" + std::to_wstring(nginx_.httpPort());
    o.proxy = c.proxy;
    const auto http = makeTransfer(o);
    ASSERT_EQ(http->Logon(false, 0), xo::rcNoError);
    const std::string line = c.byAddress ? proxiedByAddress : proxied;
    const std::size_t before = occurrences(proxy.log(), line);
    const std::size_t served = occurrences(nginx_.accessLog(), "GET /pkg.bin range=- 200");
    EXPECT_EQ(download(*http, dir_.path() / "out.bin", L"/pkg.bin"), c.expected) << c.what;
    if (c.expected == xo::rcNoError) {
      EXPECT_TRUE(eventually([&] { return occurrences(nginx_.accessLog(), "GET /pkg.bin range=- 200") > served; }))
          << c.what;
    }
    // The proxy logs a request before it forwards it.
    EXPECT_EQ(occurrences(proxy.log(), line) > before, c.viaProxy) << c.what;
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
  writeText(dir.path() / "request.bin", body);
  const fs::path response = dir.path() / "answers" / "response.xml";
  const std::wstring spipe = L"/spipe/pkg?AgentGuid={G-1}&Source=Agent_3.0.0";
  EXPECT_EQ(http->UploadFile(dir.wfile("request.bin"), spipe, nullptr), xo::rcNotLoggedOn);
  ASSERT_EQ(http->Logon(false, 0), xo::rcNoError);

  struct Case {
    const char* what;
    TestHttpEndpoint::Mode mode;
    int status;
    xo::xoInetError expected;
  } cases[] = {
      {"accepted", TestHttpEndpoint::Mode::answer, 200, xo::rcNoError},
      {"new identity", TestHttpEndpoint::Mode::answer, 506, xo::rcServerRefused},
      {"new keys", TestHttpEndpoint::Mode::answer, 426, xo::rcKeysOutdated},
      {"server failing", TestHttpEndpoint::Mode::answer, 500, xo::rcTransient},
      {"answer lost", TestHttpEndpoint::Mode::hangUpAtRequest, 200, static_cast<xo::xoInetError>(-60)},
  };
  for (const Case& c : cases) {
    endpoint.reply(c.mode, c.status, "<answer status=\"" + std::to_string(c.status) + "\"/>");
    auto* network = dynamic_cast<xo::NetworkTransfer*>(http.get());
    ASSERT_NE(network, nullptr);
    network->setResponseFile(response.wstring());
    RecordingSink sink;
    EXPECT_EQ(http->UploadFile(dir.wfile("request.bin"), spipe, &sink), c.expected) << c.what;
    ASSERT_FALSE(endpoint.received().empty()) << c.what;
    EXPECT_EQ(endpoint.received().back().line, "POST /spipe/pkg?AgentGuid={G-1}&Source=Agent_3.0.0 HTTP/1.1")
        << c.what;
    EXPECT_TRUE(endpoint.received().back().body == body) << c.what;
    ASSERT_FALSE(sink.reports.empty()) << c.what;
    EXPECT_EQ(fs::exists(response), c.expected == xo::rcNoError) << c.what;
    if (c.expected == xo::rcNoError) {
      EXPECT_EQ(readText(response), "<answer status=\"200\"/>");
      EXPECT_EQ(sink.reports.back().done, body.size());
      fs::remove(response);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(response.parent_path()), fs::directory_iterator()), 0) << c.what;
  }
  // The explicit response path, and the response file of a plain upload is used once only.
  endpoint.reply(TestHttpEndpoint::Mode::answer, 200, "second");
  EXPECT_EQ(http->UploadFileResponse(dir.wfile("request.bin"), spipe, response.wstring(), nullptr), xo::rcNoError);
  EXPECT_EQ(readText(response), "second");
  EXPECT_EQ(http->UploadFile(dir.wfile("request.bin"), spipe, nullptr), xo::rcNoError);
  EXPECT_EQ(readText(response), "second");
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
