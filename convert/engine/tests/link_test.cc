// Link mode: a caller in the same process takes the output block by block.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/tests/test_support.h"

// Runs the stub converter with a LinkSink taking its output and checks the blocks, the result word
// and that no target file appears. The fixture writes a document of 1000 lines; run passes the
// sink and the address of resultWord through the environment, and fileOutput converts the same
// document to a file as the reference for the joined blocks. RecordingSink steers the run through
// its replies, with a status to end it or another sink to take over.
int convertStub(vxr::conv::Engine&, int, char**);

namespace vxr::conv {
namespace {

// Keeps every block; answers stop after a given number of blocks.
struct RecordingSink final : LinkSink {
  // The block is stored before the count is compared, so stopAfter = 1 puts the status into the
  // reply to the very first block. A stopAfter of 0 keeps the status at its default throughout.
  LinkReply takeBlock(const uint8_t* data, size_t length) override {
    blocks.emplace_back(reinterpret_cast<const char*>(data), length);
    LinkReply reply;
    if (stopAfter != 0 && blocks.size() == stopAfter) reply.status = stopStatus;
    reply.next = next;
    return reply;
  }
  std::string all() const {
    std::string s;
    for (const std::string& b : blocks) s += b;
    return s;
  }
  std::vector<std::string> blocks;
  size_t stopAfter = 0;
  uint16_t stopStatus = 0;
  LinkSink* next = nullptr;
};

class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = dir.file("doc.txt");
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\n";
    test::writeAll(doc, text);
  }
  int run(const EngineProfile& p, LinkSink& sink, std::vector<std::string> args) {
    RunEnvironment env;
    env.link = &sink;
    env.linkResult = &resultWord;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return runConverter(static_cast<int>(argv.size()), argv.data(), p, &convertStub, env);
  }
  // What the stub writes to a file for the same document.
  std::string fileOutput() {
    const std::string target = dir.file("plain.tmp");
    std::vector<std::string> args{"stubconv", doc, "/T=" + target};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    EXPECT_EQ(runConverter(3, argv.data(), profile::CC59, &convertStub), 0);
    return test::readAll(target);
  }

  test::TempDir dir;
  std::string doc;
  // A starting value that no test expects to be stored, so an untouched word can be told from a
  // written one.
  uint16_t resultWord = 0xFFFF;
};

TEST_F(Link, AllOutputReachesTheCallerInBlocksOfAtMost3000) {
  RecordingSink sink;
  EXPECT_EQ(run(profile::CC59, sink, {"stubconv", doc, "/B", "/L", "/T=" + dir.file("x.tmp")}), 0);
  // The document must be long enough for several blocks, or the size checks below would prove
  // little.
  ASSERT_GT(sink.blocks.size(), 2u);
  for (const std::string& b : sink.blocks) EXPECT_LE(b.size(), LINK_BUFFER_SIZE);
  EXPECT_EQ(sink.blocks.front().size(), LINK_BUFFER_SIZE);
  EXPECT_EQ(sink.all(), fileOutput());
  EXPECT_FALSE(std::filesystem::exists(dir.file("viewer.on")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.tmp")));
  EXPECT_EQ(resultWord, 0xFFFF);  // the newest build leaves the result word alone
}

TEST_F(Link, TheCallerStopsTheRun) {
  RecordingSink sink;
  sink.stopAfter = 1;
  sink.stopStatus = 7;
  EXPECT_EQ(run(profile::CC59, sink, {"stubconv", doc, "/L", "/T=" + dir.file("x.tmp")}), 0);
  EXPECT_EQ(sink.blocks.size(), 1u);
  // The caller's status lands in the result word, while the run itself still returns 0.
  EXPECT_EQ(resultWord, 7);
  EXPECT_FALSE(std::filesystem::exists(dir.file("viewer.on")));
}

TEST_F(Link, TheCallerNamesTheNextSink) {
  RecordingSink second;
  RecordingSink first;
  first.next = &second;
  // first replies with second and so gets one block only. second replies with a null next and
  // still receives all the remaining output.
  EXPECT_EQ(run(profile::CC59, first, {"stubconv", doc, "/L"}), 0);
  EXPECT_EQ(first.blocks.size(), 1u);
  EXPECT_EQ(first.all() + second.all(), fileOutput());
}

TEST_F(Link, OlderBuildsStoreSuccessAs99) {
  RecordingSink sink;
  EXPECT_EQ(run(profile::CC42, sink, {"stubconv", doc, "/L"}), 0);
  EXPECT_EQ(resultWord, LINK_SUCCESS);
  // A failure is stored as it is, and the program still ends with 0.
  EXPECT_EQ(run(profile::CC42, sink, {"stubconv", dir.file("missing.txt"), "/L"}), 0);
  EXPECT_EQ(resultWord, ERR_OPEN_SOURCE);
}

}  // namespace
}  // namespace vxr::conv
