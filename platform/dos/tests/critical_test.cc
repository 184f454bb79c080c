// Critical errors: not ready, write-protected and out of paper raised into
// the handler; Retry, Fail, Abort, Ignore; re-entry and no handler fail.
#include "platform/dos/tests/dos_fixture.h"

namespace vxr::dos::test {
namespace {

// Puts A: and B: on one temporary directory, so a test can look there for what a refused write on
// B: left behind. A: is not ready for its first two tries, and B: is write-protected. The handler
// on vector 24h logs each error and takes its reply from answers, which a test sets before the
// call that fails.
class Critical : public DosTest {
 protected:
  TempDir a;
  std::vector<CritInfo> seen;
  std::vector<uint16_t> ext_seen;
  std::vector<CritAnswer> answers;  // given in turn; the last repeats
  void SetUp() override {
    a.put("FILE.TXT", "data");
    // Called in place of DosTest::SetUp, because the extra drives have to be in the configuration
    // when the Dos is made.
    start(config("A=" + a.path + ",removable,notready=2;B=" + a.path + ",wp"));
    dos->set_vector(0x24, {0xF000E100, [this](Dos& d, const CritInfo& ci) {
                             seen.push_back(ci);
                             ext_seen.push_back(d.extended_error().code);  // 59h inside the handler
                             CritAnswer ans = answers.empty() ? CritAnswer::FAIL : answers.front();
                             // The last answer is kept, so {RETRY, FAIL} retries once and then
                             // fails for good, while a lone RETRY repeats. With no answers the
                             // handler fails the call.
                             if (answers.size() > 1) answers.erase(answers.begin());
                             return ans;
                           }});
  }
};

// The first two tries each raise an error that is answered with Retry, and the third opens the
// file. The caller sees only the success.
TEST_F(Critical, NotReadyTwiceThenRetrySucceeds) {
  answers = {CritAnswer::RETRY};
  auto h = dos->open("A:\\FILE.TXT", OPEN_READ);
  ASSERT_TRUE(h.ok()) << h.error;
  ASSERT_EQ(seen.size(), 2u);
  for (const CritInfo& ci : seen) {
    EXPECT_EQ(ci.drive, 0);  // A:
    EXPECT_EQ(ci.code, CRIT_NOT_READY);
    EXPECT_EQ(ci.ext_error, ERR_NOT_READY);
    EXPECT_EQ(ci.ah & CRIT_CHAR_DEVICE, 0);
    EXPECT_EQ(ci.ah & CRIT_WRITE, 0);
    EXPECT_EQ(ci.ah & 0x06, CRIT_AREA_DIRECTORY);
    EXPECT_EQ(ci.ah & (CRIT_ALLOW_FAIL | CRIT_ALLOW_RETRY), CRIT_ALLOW_FAIL | CRIT_ALLOW_RETRY);
  }
  EXPECT_EQ(ext_seen, (std::vector<uint16_t>{ERR_NOT_READY, ERR_NOT_READY}));
  char buf[8];
  EXPECT_EQ(dos->read(h.value, buf, 8).value, 4u);
  EXPECT_EQ(seen.size(), 2u);  // the drive is ready now
}

// A Linux I/O error is DOS's general failure, raised into the handler.
// /proc/self/mem fails reads of unmapped memory with EIO.
TEST_F(Critical, AnIoErrorIsAGeneralFailure) {
  // start replaces the Dos made in SetUp, so the test puts its own handler on the new one.
  start(config("P=/proc/self"));
  dos->set_vector(0x24, {0xF000E100, [this](Dos&, const CritInfo& ci) {
                           seen.push_back(ci);
                           return CritAnswer::IGNORE;  // not allowed here: taken as Fail
                         }});
  auto h = dos->open("P:\\MEM", OPEN_READ);
  ASSERT_TRUE(h.ok()) << h.error;
  char buf[16];
  auto n = dos->read(h.value, buf, sizeof buf);
  EXPECT_EQ(n.error, ERR_FAIL_I24);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, CRIT_GEN_FAILURE);
  EXPECT_EQ(seen[0].ext_error, ERR_GEN_FAILURE);
  EXPECT_EQ(seen[0].drive, 'P' - 'A');
  EXPECT_EQ(seen[0].ah & 0x06, CRIT_AREA_DATA);
  // Fail is the only one of the three choices offered here, so the handler's Ignore ends the read
  // with ERR_FAIL_I24 after a single call.
  EXPECT_EQ(seen[0].ah & (CRIT_ALLOW_FAIL | CRIT_ALLOW_RETRY | CRIT_ALLOW_IGNORE), CRIT_ALLOW_FAIL);
  dos->close(h.value);
}

// Whatever the call, one Fail must come back as ERR_FAIL_I24, both as its result and as the
// extended error.
TEST_F(Critical, FailReturnsCarryOnEveryKindOfCall) {
  struct Case { const char* what; std::function<uint16_t(Dos&)> call; } cases[] = {
      {"open", [](Dos& d) { return d.open("A:\\FILE.TXT", OPEN_READ).error; }},
      {"create", [](Dos& d) { return d.create("A:\\NEW.TXT", 0).error; }},
      {"find", [](Dos& d) { return d.find_first("A:\\*.*", 0).error; }},
      {"chdir", [](Dos& d) { return d.chdir("A:\\").error; }},
      {"free", [](Dos& d) { return d.disk_free(1).error; }},
  };
  for (const auto& k : cases) {
    // A fresh Dos for each case keeps the extended error of one call from passing for that of the
    // next.
    start(config("A=" + a.path + ",notready"));
    seen.clear();
    // Must be set before the call, since this handler reads answers.front() without testing for an
    // empty list.
    answers = {CritAnswer::FAIL};
    dos->set_vector(0x24, {0, [this](Dos&, const CritInfo& ci) {
                             seen.push_back(ci);
                             return answers.front();
                           }});
    EXPECT_EQ(k.call(*dos), ERR_FAIL_I24) << k.what;
    EXPECT_EQ(seen.size(), 1u) << k.what;
    EXPECT_EQ(dos->extended_error().code, ERR_FAIL_I24) << k.what;
  }
  // disk_free counts A: as 1, where CritInfo counts it as 0. The handler from the last case still
  // answers Fail, and the value carries FFFFh even though the call failed.
  EXPECT_EQ(dos->disk_free(1).value.sectors_per_cluster, 0xFFFF);
}

// An empty vector takes the handler away, and both kinds of error then end as if it had answered
// Fail.
TEST_F(Critical, NoHandlerMeansFail) {
  dos->set_vector(0x24, {});
  EXPECT_EQ(dos->open("A:\\FILE.TXT", OPEN_READ).error, ERR_FAIL_I24);
  EXPECT_EQ(dos->create("B:\\NEW.TXT", 0).error, ERR_FAIL_I24);
  EXPECT_FALSE(a.has("NEW.TXT"));
}

TEST_F(Critical, WriteProtectedDisk) {
  answers = {CritAnswer::RETRY, CritAnswer::FAIL};
  EXPECT_EQ(dos->create("B:\\NEW.TXT", 0).error, ERR_FAIL_I24);
  ASSERT_EQ(seen.size(), 2u);  // Retry asked again, Fail gave up
  EXPECT_EQ(seen[0].drive, 1);
  EXPECT_EQ(seen[0].code, CRIT_WRITE_PROTECT);
  EXPECT_EQ(seen[0].ah & CRIT_WRITE, CRIT_WRITE);
  EXPECT_FALSE(a.has("NEW.TXT"));
  // Reading is fine; a write through a handle raises it in the data area,
  // where Ignore is allowed and reports the write done.
  auto h = dos->open("B:\\FILE.TXT", OPEN_READ_WRITE);
  ASSERT_TRUE(h.ok());
  // Cleared so that the count below covers the write alone.
  seen.clear();
  answers = {CritAnswer::IGNORE};
  EXPECT_EQ(dos->write(h.value, "xyz", 3).value, 3u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].ah & 0x06, CRIT_AREA_DATA);
  EXPECT_EQ(seen[0].ah & CRIT_ALLOW_IGNORE, CRIT_ALLOW_IGNORE);
  // Ignore reported three bytes written, yet the file keeps its old contents.
  EXPECT_EQ(a.get("FILE.TXT"), "data");
  // Ignore where it is not allowed becomes Fail.
  seen.clear();
  // answers still holds IGNORE, which a directory change does not allow.
  EXPECT_EQ(dos->remove("B:\\FILE.TXT").error, ERR_FAIL_I24);
  EXPECT_TRUE(a.has("FILE.TXT"));
}

// The handler for the not-ready A: itself makes a file on the write-protected B:. That inner error
// must fail at once: calling the handler again would nest without end, as each call would raise
// the next.
TEST_F(Critical, ReentryFailsWithoutCallingTheHandlerAgain) {
  int calls = 0;
  uint16_t inner = 0;
  dos->set_vector(0x24, {0, [&](Dos& d, const CritInfo&) {
                           ++calls;
                           inner = d.create("B:\\INNER.TXT", 0).error;  // another error while the box is up
                           return CritAnswer::FAIL;
                         }});
  EXPECT_EQ(dos->open("A:\\FILE.TXT", OPEN_READ).error, ERR_FAIL_I24);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(inner, ERR_FAIL_I24);
  EXPECT_FALSE(a.has("INNER.TXT"));
}

TEST_F(Critical, AbortEndsTheProgram) {
  // The hook passes a uint8_t, so -1 can only mean that it was never called.
  int aborted = -1;
  dos->hooks().abort_program = [&](uint8_t code) { aborted = code; };  // stands in for the exit
  answers = {CritAnswer::ABORT};
  // The hook returns here instead of ending the process, so the open goes on and reports the abort
  // as a failure.
  EXPECT_EQ(dos->open("A:\\FILE.TXT", OPEN_READ).error, ERR_FAIL_I24);
  EXPECT_EQ(aborted, 0xFF);
}

// Shows that a handler may mend the cause before it says Retry: it switches the printer to a file,
// and the same write then goes through whole.
TEST_F(Critical, PrinterOutOfPaperAndNotReady) {
  TempDir out;
  DosConfig cfg = config();
  cfg.printer = "paperout";
  start(cfg);
  dos->set_vector(0x24, {0, [&](Dos& d, const CritInfo& ci) {
                           seen.push_back(ci);
                           // The operator loads paper and says Retry.
                           d.drives().set_printer(PRN_FILE, out.at("prn.txt"));
                           return CritAnswer::RETRY;
                         }});
  // Handle 4 is the standard printer and needs no open. The form feed counts as the fifth byte.
  auto w = dos->write(4, "page\f", 5);
  EXPECT_EQ(w.value, 5u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, CRIT_OUT_OF_PAPER);
  EXPECT_EQ(seen[0].ext_error, ERR_OUT_OF_PAPER);
  EXPECT_EQ(seen[0].ah & CRIT_CHAR_DEVICE, CRIT_CHAR_DEVICE);
  // The device name is padded with blanks to eight characters, so the length is given and the
  // blanks are compared too.
  EXPECT_EQ(std::string(seen[0].device, 8), "PRN     ");
  EXPECT_EQ(out.get("prn.txt"), "page\f");
  // With no printer set the printer is not ready.
  start(config());
  dos->set_vector(0x24, {0, [&](Dos&, const CritInfo& ci) {
                           seen.push_back(ci);
                           return CritAnswer::FAIL;
                         }});
  // Opening the device succeeds with no printer set; the error comes with the first write. seen
  // still holds the earlier record, hence the checks on back().
  auto h = dos->open("LPT1", OPEN_WRITE);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos->write(h.value, "x", 1).error, ERR_FAIL_I24);
  EXPECT_EQ(seen.back().code, CRIT_NOT_READY);
  EXPECT_EQ(std::string(seen.back().device, 8), "LPT1    ");
}

TEST_F(Critical, VectorsKeepWhatWasSet) {
  // Holds the handler as well as the far address, which is what lets the later set_vector bring it
  // back to work.
  IntVector old = dos->get_vector(0x24);
  EXPECT_EQ(old.far, 0xF000E100u);
  dos->set_vector(0x23, {0x12345678, {}});
  EXPECT_EQ(dos->get_vector(0x23).far, 0x12345678u);
  dos->set_vector(0x24, {});
  EXPECT_EQ(dos->open("A:\\FILE.TXT", OPEN_READ).error, ERR_FAIL_I24);
  dos->set_vector(0x24, old);  // restored, it answers again
  // Retry repeats, so the open gets past any not-ready tries the drive has left.
  answers = {CritAnswer::RETRY};
  EXPECT_TRUE(dos->open("A:\\FILE.TXT", OPEN_READ).ok());
}

}  // namespace
}  // namespace vxr::dos::test
