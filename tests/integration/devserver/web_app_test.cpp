// The client's web build served under /app/ from the API's own origin.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

// Runs the development server on a small web folder written to disk and checks what comes back
// over HTTP: types, caching, security headers, refused paths, manifest and isolation headers. The
// fixtures own that folder and pass its path through ServerArgs, so a test states its expectations
// against files it knows byte for byte. The threaded fixture changes only the arguments. The last
// test needs no running server: it starts the program with bad arguments and looks at its exit
// code and output.
void Write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A build as small as it can be: the page, hashed script and module, a font, and beside the
// folder a file no request may reach.
class WebBuild {
 public:
  WebBuild() {
    Write(Dir() + "/index.html", "<!DOCTYPE html><script src=\"app.3f9a1c0e.js\"></script>");
    Write(Dir() + "/app.3f9a1c0e.js", "console.log('rorizar')");
    // The explicit length keeps the zero bytes: built from the literal alone, the string would
    // stop at the leading \0 and be empty.
    Write(Dir() + "/app.3f9a1c0e.wasm", std::string("\0asm\1\0\0\0", 8));
    Write(Dir() + "/fonts/DejaVuSans.ttf", "font bytes");
    Write(Dir() + "/layout/scene.json", "{}");
    Write(Dir() + "/.env", "hidden");
    Write(outside_.Path() + "/secret.txt", "not part of the build");
    // The link's own name lies inside the build and only its target lies outside, so checking the
    // requested path's text alone would let it through.
    std::filesystem::create_symlink(outside_.Path() + "/secret.txt", Dir() + "/link.txt");
  }
  // The build sits one level below the temporary folder. The name "web" matters to the test that
  // climbs out with %2e%2e and comes back in through it.
  std::string Dir() const { return folder_.Path() + "/web"; }

 private:
  TempFolder folder_;
  TempFolder outside_;
};

class WebAppTest : public DevServerTest {
 protected:
  // Reads build_, so it must not be called before this class's members are constructed; a call
  // from a base constructor would not reach this override.
  std::vector<std::string> ServerArgs() const override { return {"--web", build_.Dir()}; }
  WebBuild build_;
};

TEST_F(WebAppTest, FilesComeWithTheirTypeAndCaching) {
  struct Case {
    const char* path;
    long status;
    const char* type;
    const char* caching;
  };
  // One year in seconds (365 * 86400), expected only for names that carry a hash. The font and
  // scene file have plain names and must be revalidated.
  const char* kForGood = "public, max-age=31536000, immutable";
  // WebBuild writes no manifest or icon, so the server has to supply the last two rows itself.
  const std::vector<Case> cases = {
      {"/app/", 200, "text/html; charset=utf-8", "no-cache"},
      {"/app/index.html", 200, "text/html; charset=utf-8", "no-cache"},
      {"/app/app.3f9a1c0e.js", 200, "text/javascript; charset=utf-8", kForGood},
      {"/app/app.3f9a1c0e.wasm", 200, "application/wasm", kForGood},
      {"/app/fonts/DejaVuSans.ttf", 200, "font/ttf", "no-cache"},
      {"/app/layout/scene.json", 200, "application/json; charset=utf-8", "no-cache"},
      {"/app/manifest.webmanifest", 200, "application/manifest+json; charset=utf-8", "no-cache"},
      {"/app/icon-192.png", 200, "image/png", "no-cache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto reply = Http().Get(c.path);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_EQ(reply.contentType, c.type);
    // A missing header becomes an empty string and fails the comparison with the path in the
    // trace, where at() alone would throw.
    EXPECT_EQ(reply.headers.count("cache-control") ? reply.headers.at("cache-control") : "",
              c.caching);
    EXPECT_EQ(reply.headers.count("x-content-type-options")
                  ? reply.headers.at("x-content-type-options")
                  : "",
              "nosniff");
  }
  EXPECT_EQ(Http().Get("/app/app.3f9a1c0e.wasm").body, std::string("\0asm\1\0\0\0", 8));
  EXPECT_EQ(Http().Get("/app").status, 301) << "the folder's address without its slash";

  // An unchanged page is not sent again.
  const auto page = Http().Get("/app/");
  ASSERT_TRUE(page.headers.count("etag"));
  // Sends the received tag back verbatim; the match must give a 304 without a body.
  const auto again = Http().Get("/app/", {"If-None-Match: " + page.headers.at("etag")});
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
}

TEST_F(WebAppTest, ThePolicyAllowsOnlyTheOwnOrigin) {
  const auto page = Http().Get("/app/");
  ASSERT_TRUE(page.headers.count("content-security-policy"));
  const auto policy = page.headers.at("content-security-policy");
  for (const char* directive :
       {"default-src 'self'", "script-src 'self' 'wasm-unsafe-eval'", "connect-src 'self'",
        "frame-src 'self'", "object-src 'none'", "frame-ancestors 'none'"}) {
    EXPECT_TRUE(Contains(policy, directive)) << directive << " in " << policy;
  }
  EXPECT_FALSE(Contains(policy, "*")) << policy;
  EXPECT_FALSE(Contains(policy, "http")) << "no other origin: " << policy;
  // The opening quote is part of the search: 'wasm-unsafe-eval', which the policy must contain,
  // does not match it.
  EXPECT_FALSE(Contains(policy, "'unsafe-eval'")) << policy;
  EXPECT_FALSE(page.headers.count("cross-origin-embedder-policy"))
      << "isolation only for a build with threads";
}

TEST_F(WebAppTest, NothingOutsideTheBuildIsServed) {
  // Several of these lead to real files once decoded: /app/%2e%2e/web/index.html resolves to the
  // page itself. A 404 there shows that the path was refused, not that the file was missing.
  for (const char* path : {"/app/.env", "/app/link.txt", "/app/%2e%2e/web/index.html",
                           "/app/fonts/%2e%2e/.env", "/app/fonts/", "/app/fonts", "/app/missing.js",
                           "/app//index.html", "/app/..%2f..%2fetc%2fpasswd"}) {
    SCOPED_TRACE(path);
    const auto reply = Http().Get(path);
    EXPECT_EQ(reply.status, 404) << reply.body;
    EXPECT_FALSE(Contains(reply.body, "hidden"));
    EXPECT_FALSE(Contains(reply.body, "not part of the build"));
  }
}

TEST_F(WebAppTest, TheManifestLetsAPhoneAddTheClientToItsHomeScreen) {
  const auto reply = Http().Get("/app/manifest.webmanifest");
  ASSERT_EQ(reply.status, 200);
  // Matched as raw text, so the manifest must be written without spaces around its colons.
  for (const char* field : {R"("start_url":"/app/")", R"("scope":"/app/")",
                            R"("display":"standalone")", R"("sizes":"512x512")"}) {
    EXPECT_TRUE(Contains(reply.body, field)) << field << " in " << reply.body;
  }
  for (const char* icon : {"/app/icon-192.png", "/app/icon-512.png"}) {
    SCOPED_TRACE(icon);
    const auto png = Http().Get(icon);
    ASSERT_EQ(png.status, 200);
    // Guards the indexing below, which reads up to byte 19; operator[] does not check the range.
    ASSERT_GT(png.body.size(), 24u);
    EXPECT_EQ(png.body.substr(1, 3), "PNG");
    // The width, big-endian after the signature and the header chunk's name.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(png.body[i]); };
    // For 512 the four bytes are 0, 0, 2, 0, and 2 << 8 gives 512.
    const int width = byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19);
    EXPECT_EQ(width, Contains(icon, "192") ? 192 : 512);
  }
}

class ThreadedWebAppTest : public WebAppTest {
 protected:
  // Replaces the inherited arguments rather than adding to them, so --web has to be repeated here.
  std::vector<std::string> ServerArgs() const override {
    return {"--web", build_.Dir(), "--web-threads"};
  }
};

TEST_F(ThreadedWebAppTest, EveryReplyOfTheOriginIsCrossOriginIsolated) {
  const auto token = SignIn();
  const auto bind = Http().PostEmpty("/api/v1/user/cards/bind", {TokenHeader(token)});
  // A reply without a form URL becomes an empty string, which the next assertion reports together
  // with the body.
  const auto form = FromJson<CardResp>(bind.body).formUrl.value_or("");
  ASSERT_FALSE(form.empty()) << bind.body;
  // Covers the page, a build file, an API reply and the card form, because the headers must not be
  // limited to /app/. The form's address is cut down to its path, starting at /cards/form/; if
  // that text were absent, substr would throw.
  for (const std::string& path :
       {std::string("/app/"), std::string("/app/app.3f9a1c0e.wasm"), std::string("/api/v1/regions"),
        form.substr(form.find("/cards/form/"))}) {
    SCOPED_TRACE(path);
    const auto reply = Http().Get(path, {"token: " + token});
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.headers.count("cross-origin-opener-policy")
                  ? reply.headers.at("cross-origin-opener-policy")
                  : "",
              "same-origin");
    EXPECT_EQ(reply.headers.count("cross-origin-embedder-policy")
                  ? reply.headers.at("cross-origin-embedder-policy")
                  : "",
              "require-corp");
  }
}

TEST(WebAppCommandLine, AFolderThatIsNoBuildAndEveryAddressAtOnceAreRefused) {
  TempFolder folder;
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* mention;
  };
  // Folder problems exit with 1 and refused --listen values with 2. The second case passes a
  // folder that exists but holds no index.html, so it gets past the check that the first one
  // fails.
  const std::vector<Case> cases = {
      {{"--web", folder.Path() + "/none"}, 1, "is not a folder"},
      {{"--web", folder.Path()}, 1, "has no index.html"},
      {{"--listen", "0.0.0.0"}, 2, "--listen"},
      {{"--listen", "example.com"}, 2, "--listen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mention);
    auto args = c.args;
    // Port 0 leaves the choice to the system, so a run that wrongly started would not clash with a
    // fixed port.
    args.insert(args.end(), {"--port", "0", "--db", folder.Path() + "/db"});
    const auto run = RunServerProgram(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_TRUE(Contains(run.output, c.mention)) << run.output;
  }
}

}  // namespace
}  // namespace rorizar::devserver_test
