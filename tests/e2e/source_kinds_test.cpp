// A source name that leads to no regular file (a named pipe, a device, a
// socket, a directory, or a link to one of them), typed at the menu or
// given on the command line: the real program refuses it with its message
// or error and never waits for a writer.  Every wait here has a timeout.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e/batch_run.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrompt = "Enter Basic Program File Name to Print Subs & Functions: ";
const std::string kAbsent = "Error: kind.bas does not exist in this directory";
const std::string kDirectoryError = "An error has occurred: # 75  at line  200";

void makeSocket(const fs::path& path) {
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(sock);
}

struct SourceKind {
  const char* what;
  std::function<void(const fs::path& dir)> make;  // makes dir/kind.bas
  bool directory;  // error 75 at line 200; else taken for an absent file
};

void PrintTo(const SourceKind& kind, std::ostream* out) { *out << kind.what; }

const SourceKind kKinds[] = {
    {"NamedPipe", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "kind.bas").c_str(), 0644), 0); },
     false},
    {"LinkToAPipe",
     [](const fs::path& d) {
       ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0644), 0);
       fs::create_symlink("pipe", d / "kind.bas");
     },
     false},
    {"LinkToDevNull", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "kind.bas"); },
     false},
    {"Socket", [](const fs::path& d) { makeSocket(d / "kind.bas"); }, false},
    {"Directory", [](const fs::path& d) { fs::create_directory(d / "kind.bas"); }, true},
    {"LinkToADirectory",
     [](const fs::path& d) {
       fs::create_directory(d / "sub");
       fs::create_directory_symlink("sub", d / "kind.bas");
     },
     true},
};

class SourceKindTest : public ::testing::TestWithParam<SourceKind> {};

TEST_P(SourceKindTest, IsRefusedAtTheMenu) {
  const SourceKind& kind = GetParam();
  ScratchDirectory dir;
  kind.make(dir.path());
  const fs::file_type made = fs::symlink_status(dir.path() / "kind.bas").type();
  SessionOptions options;
  options.dir = dir.path();
  PtySession s(options);
  ASSERT_TRUE(s.waitForText(21, 4, kPrompt)) << s.screenDump();
  s.send("kind\r");
  if (kind.directory) {
    ASSERT_TRUE(s.waitForText(20, 2, kDirectoryError)) << s.screenDump();
    const auto end = s.waitForExit();
    ASSERT_TRUE(end.has_value()) << s.screenDump();
    EXPECT_EQ(end->status, 1);
  } else {
    ASSERT_TRUE(s.waitForText(23, 3, kAbsent)) << s.screenDump();
    // After the pause the menu asks again.
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(23).empty() && s.text(21, 4, 57) == kPrompt; }))
        << s.screenDump();
    s.send("Q\r");
    const auto end = s.waitForExit();
    ASSERT_TRUE(end.has_value()) << s.screenDump();
    EXPECT_EQ(end->status, 0);
  }
  // The entry is left as it was.
  EXPECT_EQ(fs::symlink_status(dir.path() / "kind.bas").type(), made);
}

// The batch form, as a script would run it: `kestrin kind </dev/null`,
// killed at the harness's deadline should it wait.
TEST_P(SourceKindTest, IsRefusedOnTheCommandLine) {
  const SourceKind& kind = GetParam();
  ScratchDirectory dir;
  kind.make(dir.path());
  const BatchRun run = runBatch(dir.path(), {"kind"});
  EXPECT_EQ(run.out + run.err,
            std::string(kind.directory ? "kestrin: kind.bas: Is a directory (error 75 at line 200)"
                                       : "kestrin: kind.bas: does not exist in this directory") +
                "\n");
  EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kestrin::e2e
