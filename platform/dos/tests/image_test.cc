// FAT image drives against mkfs.fat, mtools and fsck.fat: what they write
// reads back through the layer, and what the layer writes (allocation from
// the next-free word, first free directory slots, labels) they accept.
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/dos/machine_link.h"
#include "platform/dos/tests/dos_fixture.h"
#include "tests/support/shell.h"

namespace vxr::dos::test {
namespace {

using test_support::have_tool;
using test_support::shell_output;

bool have_peers() { return have_tool("mkfs.fat") && have_tool("fsck.fat") && have_tool("mcopy"); }
#define NEED_PEERS() \
  if (!have_peers()) GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing (Debian packages dosfstools, mtools)"

std::string bytes_of(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = char(seed >> 16);
  }
  return s;
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | uint32_t(le16(p + 2)) << 16; }

int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

class Image : public DosTest {
 protected:
  std::string img;
  // A fresh image from mkfs.fat ("-F 12", size in KiB) as drive A:.
  void format(const std::string& mkfs_args, unsigned kib, const std::string& options = "removable") {
    img = c.at("a.img");
    ::unlink(img.c_str());
    ASSERT_EQ(run("mkfs.fat -C " + mkfs_args + " " + img + " " + std::to_string(kib)), 0);
    start(config("A=" + img + (options.empty() ? "" : "," + options)));
  }
  void mcopy_in(const std::string& name, const std::string& data) {
    c.put("in.tmp", data);
    ASSERT_EQ(run("MTOOLS_NO_VFAT=1 mcopy -i " + img + " " + c.at("in.tmp") + " ::" + name), 0);
  }
  std::string mcopy_out(const std::string& name) {
    return shell_output("mcopy -n -i " + img + " ::" + name + " - 2>/dev/null");
  }
  // fsck.fat's complaints, "" when it finds the disk clean.
  std::string fsck() {
    std::string out = shell_output("fsck.fat -n " + img + " 2>&1; echo rc=$?");
    return out.find("rc=0\n") != std::string::npos ? "" : out;
  }
  // The drive parameter block's words, DOS 4 layout.
  struct Dpb {
    uint16_t bps, first_fat, root_entries, first_data, highest, fat_sectors, first_root;
    uint8_t mask, fats;
    uint32_t hint_at;
  };
  Dpb dpb() {
    auto r = dos->drive_parameters(1);
    EXPECT_TRUE(r.ok());
    const uint8_t* b = arena.at(r.value.linear());
    return {le16(b + 2), le16(b + 6), le16(b + 9), le16(b + 0x0B), le16(b + 0x0D), le16(b + 0x0F), le16(b + 0x11),
            b[4], b[8], r.value.linear() + 0x1D};
  }
  // The root directory's entries through absolute reads.
  std::vector<uint8_t> root_entries() {
    Dpb d = dpb();
    std::vector<uint8_t> out(size_t(d.first_data - d.first_root) * 512);
    EXPECT_TRUE(dos->absolute_read(0, d.first_root, uint16_t(d.first_data - d.first_root), out.data()).ok());
    return out;
  }
  std::string write_file(const std::string& path, const std::string& data) {
    auto h = dos->create(path, 0);
    if (!h.ok()) return "create " + std::to_string(h.error);
    auto n = dos->write(h.value, data.data(), uint32_t(data.size()));
    dos->close(h.value);
    return n.ok() && n.value == data.size() ? "" : "short";
  }

  // Undelete's recovery: an erased entry keeps its start cluster and size; a
  // file created with the next-free word set before that cluster and
  // lengthened by a 0-byte write gets back exactly the old clusters.
  void recover_erased(const std::string& mkfs, unsigned kib) {
    format(mkfs, kib);
    const std::string keep = bytes_of(3000, 1), lost = bytes_of(5000, 2);
    mcopy_in("FILE.BIN", lost);
    mcopy_in("KEEP.BIN", keep);
    ASSERT_EQ(run("mdel -i " + img + " ::FILE.BIN"), 0);

    std::vector<uint8_t> root = root_entries();
    const uint8_t* e = nullptr;
    for (size_t i = 0; i < root.size() && root[i]; i += 32)
      if (root[i] == 0xE5) e = &root[i];
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 1), 10), "ILE    BIN");
    uint16_t start = le16(e + 26);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(le32(e + 28), 5000u);

    arena.wr16(dpb().hint_at, uint16_t(start - 1));
    auto h = dos->create("A:\\NEW.BIN", 0);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(dos->seek(h.value, 5000, SEEK_FROM_START).value, 5000u);
    EXPECT_EQ(dos->write(h.value, nullptr, 0).value, 0u);
    FileTime when{uint16_t(le16(e + 22)), uint16_t(le16(e + 24))};
    EXPECT_TRUE(dos->set_file_time(h.value, when).ok());
    EXPECT_TRUE(dos->close(h.value).ok());

    // The new file took the erased entry's slot (the first free one).
    std::vector<uint8_t> after = root_entries();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[e - root.data()]), 11), "NEW     BIN");
    EXPECT_EQ(le16(&after[e - root.data()] + 22), when.time);
    EXPECT_EQ(mcopy_out("NEW.BIN"), lost);
    EXPECT_EQ(mcopy_out("KEEP.BIN"), keep);
    EXPECT_EQ(fsck(), "");
  }
};

TEST_F(Image, ErasedFileComesBackOnFat12) {
  NEED_PEERS();
  recover_erased("-F 12", 1440);
  EXPECT_EQ(dpb().highest, 2848u);  // 2847 clusters of a 1.44 MB floppy and one, as DOS counts
}

TEST_F(Image, ErasedFileComesBackOnFat16) {
  NEED_PEERS();
  recover_erased("-F 16 -s 1", 20480);
}

TEST_F(Image, FilesBothWays) {
  NEED_PEERS();
  format("-F 12", 1440, "");
  const std::string a = bytes_of(70000, 3), b = bytes_of(1, 4);
  mcopy_in("FROMM.BIN", a);
  EXPECT_EQ(slurp("A:\\frommm.bin").substr(0, 7), "<error ");
  EXPECT_EQ(slurp("a:\\fromm.bin"), a);
  // Ours: a directory, a file in it grown by pieces, one overwritten in the middle.
  ASSERT_TRUE(dos->mkdir("A:\\SUB").ok());
  ASSERT_TRUE(dos->chdir("A:\\SUB").ok());
  EXPECT_EQ(dos->getcwd(1).value, "SUB");
  auto h = dos->create("A:PIECES.BIN", 0);
  ASSERT_TRUE(h.ok());
  for (size_t at = 0; at < a.size(); at += 777) {
    size_t n = std::min<size_t>(777, a.size() - at);
    ASSERT_EQ(dos->write(h.value, a.data() + at, uint32_t(n)).value, n);
  }
  dos->seek(h.value, 1000, SEEK_FROM_START);
  dos->write(h.value, "MIDDLE", 6);
  dos->close(h.value);
  EXPECT_EQ(write_file("A:\\ONE.BIN", b), "");
  std::string want = a;
  want.replace(1000, 6, "MIDDLE");
  EXPECT_EQ(mcopy_out("SUB/PIECES.BIN"), want);
  EXPECT_EQ(mcopy_out("ONE.BIN"), b);
  EXPECT_EQ(slurp("A:\\SUB\\PIECES.BIN"), want);
  // Renamed, deleted and cut down, the disk stays consistent.
  EXPECT_TRUE(dos->rename("A:\\ONE.BIN", "A:\\SUB\\TWO.BIN").ok());
  EXPECT_EQ(mcopy_out("SUB/TWO.BIN"), b);
  EXPECT_EQ(dos->remove("A:\\FROMM.BIN").error, ERR_NONE);
  EXPECT_EQ(dos->rmdir("A:\\SUB").error, ERR_CURRENT_DIRECTORY);
  dos->chdir("A:\\");
  EXPECT_EQ(dos->rmdir("A:\\SUB").error, ERR_ACCESS_DENIED);  // not empty
  h = dos->open("A:\\SUB\\PIECES.BIN", OPEN_READ_WRITE);
  dos->seek(h.value, 10, SEEK_FROM_START);
  dos->write(h.value, nullptr, 0);
  dos->close(h.value);
  EXPECT_EQ(mcopy_out("SUB/PIECES.BIN"), a.substr(0, 10));
  EXPECT_EQ(fsck(), "");
  auto f = dos->disk_free(1);
  EXPECT_EQ(f.value.total_clusters, 2847);
  EXPECT_EQ(f.value.free_clusters, 2847 - 1 - 1 - 1);  // SUB, PIECES.BIN, TWO.BIN
}

TEST_F(Image, FindReportsTheDirectorysFirstCluster) {
  NEED_PEERS();
  format("-F 12", 1440);
  ASSERT_TRUE(dos->mkdir("A:\\D1").ok());
  ASSERT_TRUE(dos->mkdir("A:\\D1\\D2").ok());
  EXPECT_EQ(write_file("A:\\D1\\D2\\X.TXT", "x"), "");
  uint8_t dta[DTA_SIZE] = {};
  dos->set_dta(dta);
  ASSERT_TRUE(dos->find_first("A:\\D1\\D2\\*.*", 0x3F).ok());
  EXPECT_STREQ(reinterpret_cast<char*>(dta + 0x1E), ".");
  EXPECT_EQ(le16(dta + 0x0F), 3);  // D1 took cluster 2, D2 cluster 3
  ASSERT_TRUE(dos->find_next().ok());
  EXPECT_STREQ(reinterpret_cast<char*>(dta + 0x1E), "..");
  ASSERT_TRUE(dos->find_next().ok());
  EXPECT_STREQ(reinterpret_cast<char*>(dta + 0x1E), "X.TXT");
  EXPECT_EQ(le32(dta + 0x1A), 1u);
  EXPECT_EQ(dos->find_next().error, ERR_NO_MORE_FILES);
  ASSERT_TRUE(dos->find_first("A:\\*.*", 0x3F).ok());
  EXPECT_EQ(le16(dta + 0x0F), 0);  // the root
  EXPECT_EQ(dos->find_first("A:\\NONE\\*.*", 0x3F).error, ERR_PATH_NOT_FOUND);
  EXPECT_EQ(fsck(), "");
}

TEST_F(Image, LabelsAreRootEntries) {
  NEED_PEERS();
  format("-F 12", 1440);
  auto h = dos->create("A:\\BACKUP.001", ATTR_VOLUME);
  ASSERT_TRUE(h.ok());
  dos->close(h.value);
  EXPECT_NE(shell_output("mlabel -s -i " + img + " ::").find("Volume label is BACKUP  001"), std::string::npos)
      << shell_output("mlabel -s -i " + img + " ::");
  uint8_t dta[DTA_SIZE] = {};
  dos->set_dta(dta);
  ASSERT_TRUE(dos->find_first("A:\\*.*", ATTR_VOLUME).ok());
  EXPECT_STREQ(reinterpret_cast<char*>(dta + 0x1E), "BACKUP.001");
  EXPECT_EQ(dos->create("A:\\OTHER", ATTR_VOLUME).error, ERR_ACCESS_DENIED);
  EXPECT_EQ(fsck(), "");
  ASSERT_TRUE(dos->delete_volume_label(1).ok());
  EXPECT_EQ(dos->find_first("A:\\*.*", ATTR_VOLUME).error, ERR_NO_MORE_FILES);
  EXPECT_EQ(fsck(), "");
  // A label mlabel wrote is the layer's too.
  ASSERT_EQ(run("mlabel -i " + img + " ::PKBACK#_002"), 0);
  dos->disk_reset();
  ASSERT_TRUE(dos->find_first("A:\\*.*", ATTR_VOLUME).ok());
  EXPECT_STREQ(reinterpret_cast<char*>(dta + 0x1E), "PKBACK#_.002");
}

// A spanned archive's first disk: FAT and root cleared by absolute writes,
// then the spanning label; checkers see an empty, labelled disk.
TEST_F(Image, WipedBySectorsThenLabelled) {
  NEED_PEERS();
  format("-F 12", 1440);
  mcopy_in("OLD.BIN", bytes_of(20000, 8));
  ASSERT_EQ(run("mlabel -i " + img + " ::OLDLABEL"), 0);
  EXPECT_EQ(slurp("A:\\OLD.BIN").size(), 20000u);
  Dpb d = dpb();
  std::vector<uint8_t> fat(size_t(d.fat_sectors) * 512);
  for (uint8_t copy = 0; copy < d.fats; ++copy) {
    uint16_t at = uint16_t(d.first_fat + copy * d.fat_sectors);
    ASSERT_TRUE(dos->absolute_read(0, at, d.fat_sectors, fat.data()).ok());
    uint8_t media = fat[0];
    std::fill(fat.begin(), fat.end(), 0);
    fat[0] = media, fat[1] = 0xFF, fat[2] = 0xFF;
    ASSERT_TRUE(dos->absolute_write(0, at, d.fat_sectors, fat.data()).ok());
  }
  std::vector<uint8_t> zero(512, 0);
  for (uint16_t s = d.first_root; s < d.first_data; ++s) ASSERT_TRUE(dos->absolute_write(0, s, 1, zero.data()).ok());
  auto h = dos->create("A:\\PKBACK#.001", ATTR_VOLUME);
  ASSERT_TRUE(h.ok());
  dos->close(h.value);
  EXPECT_EQ(open_error("A:\\OLD.BIN"), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos->disk_free(1).value.free_clusters, 2847);
  EXPECT_NE(shell_output("mlabel -s -i " + img + " ::").find("Volume label is PKBACK# 001"), std::string::npos);
  EXPECT_EQ(fsck(), "");
}

TEST_F(Image, FullRootAndFullDisk) {
  NEED_PEERS();
  format("-F 12 -r 16", 360);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(write_file("A:\\F" + std::to_string(i), "x"), "") << i;
  EXPECT_EQ(dos->create("A:\\ONE.MOR", 0).error, ERR_ACCESS_DENIED);
  EXPECT_EQ(dos->mkdir("A:\\DIR").error, ERR_ACCESS_DENIED);
  EXPECT_EQ(fsck(), "");
  // Erased slots are taken again, first one first.
  ASSERT_TRUE(dos->remove("A:\\F3").ok());
  ASSERT_TRUE(dos->remove("A:\\F1").ok());
  EXPECT_EQ(write_file("A:\\NEW", "n"), "");
  std::vector<uint8_t> root = root_entries();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&root[32 * 1]), 3), "NEW");
  EXPECT_EQ(root[32 * 3], 0xE5);

  // A full disk takes what fits and says how much; a 0-byte write that
  // cannot be served leaves the file as it was.
  ASSERT_TRUE(dos->remove("A:\\F0").ok());
  auto f = dos->disk_free(1).value;
  uint32_t room = uint32_t(f.free_clusters) * f.sectors_per_cluster * 512;
  std::string big = bytes_of(room + 5000, 5);
  auto h = dos->create("A:\\BIG", 0);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos->write(h.value, big.data(), uint32_t(big.size())).value, room);
  EXPECT_EQ(dos->write(h.value, "y", 1).value, 0u);
  dos->seek(h.value, room + 100000, SEEK_FROM_START);
  EXPECT_EQ(dos->write(h.value, nullptr, 0).value, 0u);
  EXPECT_EQ(dos->seek(h.value, 0, SEEK_FROM_END).value, room);
  dos->close(h.value);
  EXPECT_EQ(dos->disk_free(1).value.free_clusters, 0);
  EXPECT_EQ(mcopy_out("BIG"), big.substr(0, room));
  EXPECT_EQ(fsck(), "");
}

// Below DOS 4 the parameter block's sectors-per-FAT is a byte and every word
// after it sits one lower, the next-free word at 1Ch.
TEST_F(Image, Dos3ParameterBlock) {
  NEED_PEERS();
  format("-F 12", 1440);
  dos->set_version(3, 30);
  auto r = dos->drive_parameters(1);
  ASSERT_TRUE(r.ok());
  const uint8_t* b = arena.at(r.value.linear());
  EXPECT_EQ(b[0x0F], 9);
  EXPECT_EQ(le16(b + 0x10), 19);
  EXPECT_EQ(b[0x16], 0xF0);  // the media byte
  arena.wr16(r.value.linear() + 0x1C, 40);
  EXPECT_EQ(write_file("A:\\AT41.BIN", "x"), "");
  dos->set_version(5, 0);  // root_entries() reads the DOS 4 layout
  EXPECT_EQ(le16(&root_entries()[26]), 41);
  EXPECT_EQ(fsck(), "");
}

TEST_F(Image, ClustersFrom8000h) {
  NEED_PEERS();
  format("-F 16 -s 1", 20480);
  EXPECT_GT(dpb().highest, 0x8000 + 100);
  arena.wr16(dpb().hint_at, 0x8000 - 1);
  const std::string data = bytes_of(4096, 6);
  EXPECT_EQ(write_file("A:\\HIGH.BIN", data), "");
  std::vector<uint8_t> root = root_entries();
  EXPECT_EQ(le16(&root[26]), 0x8000);
  EXPECT_EQ(arena.rd16(dpb().hint_at), 0x8000 + 7);
  EXPECT_EQ(mcopy_out("HIGH.BIN"), data);
  EXPECT_EQ(slurp("A:\\HIGH.BIN"), data);
  EXPECT_EQ(fsck(), "");
}

// Critical errors: what the handler is told and what the call returns.
struct CritLog {
  std::vector<CritInfo> seen;
  CritAnswer answer = CritAnswer::FAIL;
  void install(Dos& dos) {
    IntVector v;
    v.handler = [this](Dos&, const CritInfo& ci) {
      seen.push_back(ci);
      return answer;
    };
    dos.set_vector(0x24, v);
  }
};

TEST_F(Image, RemovedMediumBadSectorAndWriteProtect) {
  NEED_PEERS();
  format("-F 12", 1440, "removable,bad=40");
  CritLog log;
  log.install(*dos);
  EXPECT_EQ(write_file("A:\\OK.TXT", "ok"), "");
  // Sector 40 is a data sector: reading it fails as a worn disk does.
  uint8_t buf[512];
  EXPECT_EQ(dos->absolute_read(0, 40, 1, buf).code, CRIT_CRC);
  EXPECT_TRUE(dos->absolute_read(0, 39, 1, buf).ok());
  EXPECT_TRUE(log.seen.empty());  // int 25h reports, it raises nothing

  ASSERT_TRUE(dos->change_disk(0, ""));
  EXPECT_EQ(dos->open("A:\\OK.TXT", OPEN_READ).error, ERR_FAIL_I24);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].code, CRIT_NOT_READY);
  EXPECT_EQ(log.seen[0].drive, 0);
  EXPECT_EQ(dos->absolute_read(0, 0, 1, buf).code, CRIT_NOT_READY);
  EXPECT_EQ(dos->drive_parameters(1).error, ERR_FAIL_I24);

  ASSERT_TRUE(dos->change_disk(0, img));
  EXPECT_EQ(slurp("A:\\OK.TXT"), "ok");
  chmod(img.c_str(), 0444);
  ASSERT_TRUE(dos->change_disk(0, img));  // a write-protected disk goes in
  log.seen.clear();
  if (geteuid() != 0) {
    EXPECT_EQ(dos->create("A:\\NO.TXT", 0).error, ERR_FAIL_I24);
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0].code, CRIT_WRITE_PROTECT);
    EXPECT_EQ(dos->absolute_write(0, 39, 1, buf).code, CRIT_WRITE_PROTECT);
  }
  // A directory-backed drive has no sectors to write.
  EXPECT_EQ(dos->absolute_write(2, 0, 1, buf).code, CRIT_BAD_UNIT);
  EXPECT_EQ(dos->drive_parameters(3).error, ERR_INVALID_DRIVE);
}

TEST_F(Image, WriteProtectOptionAndRetry) {
  NEED_PEERS();
  format("-F 12", 1440, "wp");
  CritLog log;
  log.install(*dos);
  EXPECT_EQ(dos->mkdir("A:\\X").error, ERR_FAIL_I24);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].code, CRIT_WRITE_PROTECT);
  EXPECT_TRUE(log.seen[0].ah & CRIT_WRITE);
  uint8_t buf[512] = {};
  EXPECT_EQ(dos->absolute_write(0, 39, 1, buf).code, CRIT_WRITE_PROTECT);
  EXPECT_EQ(slurp("A:\\NONE.TXT").substr(0, 7), "<error ");
  // A drive not ready once: Retry gets the call through.
  start(config("A=" + img + ",notready=1"));
  CritLog retry;
  retry.answer = CritAnswer::RETRY;
  retry.install(*dos);
  EXPECT_EQ(dos->disk_free(1).value.total_clusters, 2847);
  ASSERT_EQ(retry.seen.size(), 1u);
  EXPECT_EQ(retry.seen[0].code, CRIT_NOT_READY);
}

TEST_F(Image, BadSectorInAFileIsACriticalError) {
  NEED_PEERS();
  format("-F 12", 1440, "");
  EXPECT_EQ(write_file("A:\\DATA.BIN", bytes_of(2048, 7)), "");
  uint32_t sector = dpb().first_data;  // the file's first cluster
  start(config("A=" + img + ",bad=" + std::to_string(sector)));
  CritLog log;
  log.install(*dos);
  auto h = dos->open("A:\\DATA.BIN", OPEN_READ);
  ASSERT_TRUE(h.ok());
  char buf[600];
  EXPECT_EQ(dos->read(h.value, buf, sizeof buf).error, ERR_FAIL_I24);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].code, CRIT_CRC);
  EXPECT_EQ(log.seen[0].ah & 0x06, CRIT_AREA_DATA);
  dos->close(h.value);
}

TEST_F(Image, AbsoluteReadsInBothForms) {
  NEED_PEERS();
  format("-F 16", 40960, "");  // 81920 sectors: past 32 MB
  uint8_t buf[512];
  DiskPacket p{80000, 1, buf};
  EXPECT_TRUE(dos->absolute_read(0, p).ok());
  EXPECT_EQ(dos->absolute_read(0, 0, 1, buf).code, CRIT_UNKNOWN_MEDIA);  // DOS 4+: the packet form only
  dos->set_version(3, 30);
  EXPECT_EQ(dos->absolute_read(0, p).code, CRIT_SECTOR_NOT_FOUND);  // no packet form yet
  EXPECT_TRUE(dos->absolute_read(0, 0, 1, buf).ok());
  EXPECT_EQ(buf[510], 0x55);
  dos->set_version(3, 31);
  EXPECT_TRUE(dos->absolute_read(0, p).ok());
  DiskPacket past{81920, 1, buf};
  EXPECT_EQ(dos->absolute_read(0, past).code, CRIT_SECTOR_NOT_FOUND);
}

// A key script changes the disk while the program waits for a key, as a
// user would at an "insert the next disk" prompt.
TEST_F(Image, KeyScriptChangesTheDisk) {
  NEED_PEERS();
  format("-F 12", 1440);
  mcopy_in("ONE.TXT", "one");
  std::string second = c.at("b.img");
  ASSERT_EQ(run("mkfs.fat -C -F 12 " + second + " 720"), 0);
  img = second;
  mcopy_in("TWO.TXT", "two");
  c.mkdir("dir3");
  c.put("dir3/THREE.TXT", "three");
  bios::Machine m(arena);
  bios::RunOptions o;
  // A relative name is taken from where the run started (here the test's own directory).
  std::string relative = std::filesystem::relative(second).string();
  o.script = "insert A " + relative + "\nkey Enter\ninsert A " + c.at("dir3") + "\nkey Esc\neject A\nkey Esc\n";
  std::string err;
  ASSERT_TRUE(m.start_run(o, &err)) << err;
  connect_machine(*dos, m);
  CritLog log;
  log.install(*dos);
  auto next_key = [&m] {
    bios::KeyWord k;
    for (int i = 0; i < 100000 && m.keyboard().empty(); ++i) m.poll();
    m.keyboard().take(&k);
  };
  EXPECT_EQ(slurp("A:\\ONE.TXT"), "one");
  next_key();
  EXPECT_EQ(slurp("A:\\TWO.TXT"), "two");
  EXPECT_EQ(open_error("A:\\ONE.TXT"), ERR_FILE_NOT_FOUND);
  next_key();
  EXPECT_EQ(slurp("A:\\THREE.TXT"), "three");  // a directory serves as a disk too
  next_key();
  EXPECT_EQ(open_error("A:\\THREE.TXT"), ERR_FAIL_I24);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].code, CRIT_NOT_READY);
  // The terminal's prompt answer, for its drive only.
  ASSERT_TRUE(m.request_media_change(0, second));
  EXPECT_EQ(open_error("B:\\TWO.TXT"), ERR_INVALID_DRIVE);
  EXPECT_EQ(slurp("A:\\TWO.TXT"), "two");
}

// The boot sector decides FAT12 and FAT16 as DOS does, by the highest cluster.
TEST(FatGeometryTest, BootSectors) {
  auto boot = [](uint32_t total, uint8_t spc, uint16_t spf, uint16_t bps = 512, uint8_t fats = 2) {
    std::vector<uint8_t> b(512, 0);
    b[0x0B] = uint8_t(bps), b[0x0C] = uint8_t(bps >> 8);
    b[0x0D] = spc;
    b[0x0E] = 1;
    b[0x10] = fats;
    b[0x11] = 0xE0;  // 224 root entries: 14 sectors
    if (total < 0x10000) b[0x13] = uint8_t(total), b[0x14] = uint8_t(total >> 8);
    else for (int i = 0; i < 4; ++i) b[0x20 + i] = uint8_t(total >> (8 * i));
    b[0x15] = 0xF0;
    b[0x16] = uint8_t(spf), b[0x17] = uint8_t(spf >> 8);
    return b;
  };
  struct Case {
    uint32_t total;
    uint8_t spc;
    uint16_t spf, bps;
    uint8_t fats;
    bool ok;
    uint16_t highest;
    bool fat12;
  };
  // Data starts at 1 + 2 x spf + 14.
  const Case cases[] = {
      {2880, 1, 9, 512, 2, true, 2848, true},                          // a 1.44 MB floppy
      {15 + 2 * 12 + 4085, 1, 12, 512, 2, true, 0xFF6, true},          // highest FF6h: still FAT12
      {15 + 2 * 16 + 4086, 1, 16, 512, 2, true, 0xFF7, false},         // FF7h: FAT16
      {15 + 2 * 9 + 4085, 1, 9, 512, 2, false, 0, false},              // a FAT too small for its clusters
      {2880, 3, 9, 512, 2, false, 0, false},                           // clusters of 3 sectors
      {2880, 1, 9, 1024, 2, false, 0, false},                          // 1024-byte sectors
      {2880, 1, 9, 512, 0, false, 0, false},                           // no FAT
      {15 + 2 * 256 + 65525, 1, 256, 512, 2, false, 0, false},         // too many clusters for FAT16
      {20, 1, 9, 512, 2, false, 0, false},                             // no data area
  };
  for (const Case& k : cases) {
    FatGeometry g;
    auto b = boot(k.total, k.spc, k.spf, k.bps, k.fats);
    EXPECT_EQ(parse_boot_sector(b.data(), g), k.ok) << k.total;
    if (!k.ok) continue;
    EXPECT_EQ(g.highest_cluster, k.highest) << k.total;
    EXPECT_EQ(g.fat12, k.fat12) << k.total;
  }
}

}  // namespace
}  // namespace vxr::dos::test
