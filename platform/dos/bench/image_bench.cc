// A 20 MB FAT16 image with 2,000 files in 100 directories, read as undelete
// reads a disk: the drive parameter block, the whole first FAT in 64 KB
// pieces of absolute reads, and every directory sector by sector along its
// cluster chain. Beside it, the same tree walked with find-first/next, and
// an 8 MB file written and read back in 4 KB pieces through the layer.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

using namespace vxr;
using namespace vxr::dos;

namespace {

// When the image cannot be made, ok stays false and dos stays null, so each benchmark must test ok
// before it touches dos.
struct Disk {
  std::string dir, img;
  mem::Arena arena;
  std::unique_ptr<Dos> dos;
  bool ok = false;
  Disk() {
    char t[] = "/tmp/vxrimgbenchXXXXXX";
    dir = mkdtemp(t);
    img = dir + "/disk.img";
    // 20480 blocks of 1 KiB make 40960 sectors. With one sector to a cluster and two bytes to a
    // FAT entry, the FAT takes about 160 sectors, more than one 64 KB piece.
    if (std::system(("mkfs.fat -C -F 16 -s 1 " + img + " 20480 >/dev/null 2>&1").c_str()) != 0) return;
    arena.create(mem::ArenaMode::HEADLESS);
    DosConfig cfg;
    cfg.drives = "C=" + dir + ";D=" + img;
    cfg.linux_cwd = dir;
    dos = std::make_unique<Dos>(arena, cfg);
    // 3000 bytes fill six 512-byte clusters. Twenty directory entries of 32 bytes are 640 bytes,
    // so each subdirectory also outgrows its first cluster and its chain has to be followed.
    std::string data(3000, 'x');
    for (int d = 0; d < 100; ++d) {
      std::string sub = "D:\\DIR" + std::to_string(d);
      dos->mkdir(sub);
      for (int f = 0; f < 20; ++f) {
        auto h = dos->create(sub + "\\FILE" + std::to_string(f) + ".DAT", 0);
        dos->write(h.value, data.data(), uint32_t(data.size()));
        dos->close(h.value);
      }
    }
    ok = true;
  }
  ~Disk() { std::filesystem::remove_all(dir); }
};

Disk& disk() {
  static Disk d;
  return d;
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The FAT and every directory below the root through int 25h; the entries seen.
size_t read_below_the_file_system(Dos& dos, mem::Arena& arena, std::vector<uint8_t>& fat) {
  // Drive D: is 4 here but 3 in absolute_read: this call counts drives from 1, the other from 0.
  auto dpb = dos.drive_parameters(4);
  const uint8_t* b = arena.at(dpb.value.linear());
  uint16_t first_fat = le16(b + 6), first_data = le16(b + 0x0B), highest = le16(b + 0x0D);
  uint16_t fat_sectors = le16(b + 0x0F), first_root = le16(b + 0x11);
  // The block stores sectors per cluster less one.
  uint8_t spc = uint8_t(b[4] + 1);
  fat.resize(size_t(fat_sectors) * 512);
  for (uint32_t done = 0; done < fat_sectors;) {
    // A FAT of 160 sectors is read as 128 and then 32.
    uint32_t n = std::min<uint32_t>(128, fat_sectors - done);  // 64 KB a piece
    dos.absolute_read(3, uint16_t(first_fat + done), uint16_t(n), fat.data() + size_t(done) * 512);
    done += n;
  }
  // FAT16 entries are two bytes each, so the link of cluster 5 lies in bytes 10 and 11.
  auto next = [&](uint16_t c) { return le16(&fat[size_t(c) * 2]); };
  size_t entries = 0;
  // A stack of directories still to read, by first cluster. 0 stands for the root, which has its
  // own sector range outside the clusters.
  std::vector<uint16_t> dirs{0};
  std::vector<uint8_t> sector(512u * spc);
  while (!dirs.empty()) {
    uint16_t c = dirs.back();
    dirs.pop_back();
    // A zero first byte ends the directory, and false tells the caller to read no more of it.
    // Deleted entries (E5h) are counted but not entered; entries starting with a dot are not
    // entered either, since "." and ".." would lead the walk round in circles.
    auto scan = [&](size_t bytes) {
      for (size_t i = 0; i < bytes; i += 32) {
        if (sector[i] == 0) return false;
        ++entries;
        if (sector[i] != 0xE5 && sector[i] != '.' && (sector[i + 11] & 0x10)) dirs.push_back(le16(&sector[i + 26]));
      }
      return true;
    };
    if (c == 0) {
      for (uint16_t s = first_root; s < first_data; ++s) {
        dos.absolute_read(3, s, 1, sector.data());
        if (!scan(512)) break;
      }
      continue;
    }
    // Clusters are numbered from 2, so with one sector each cluster 5 is at first_data + 3.
    // End-of-chain marks lie above the highest cluster and stop the loop; the step count stops it
    // on a chain that loops back on itself.
    for (uint32_t steps = 0; c >= 2 && c <= highest && steps < highest; c = next(c), ++steps) {
      dos.absolute_read(3, uint16_t(first_data + (c - 2) * spc), spc, sector.data());
      if (!scan(sector.size())) break;
    }
  }
  return entries;
}

void BM_FatAndTreeBySectors(benchmark::State& state) {
  Disk& d = disk();
  if (!d.ok) {
    state.SkipWithError("mkfs.fat missing (Debian package dosfstools)");
    return;
  }
  std::vector<uint8_t> fat;
  size_t entries = 0;
  for (auto _ : state) {
    d.dos->drop_caches();  // as a new program would find it
    entries = read_below_the_file_system(*d.dos, d.arena, fat);
    benchmark::DoNotOptimize(fat.data());
  }
  state.counters["entries"] = double(entries);
}

// The directory name must end in a backslash. Subdirectories are gathered first and entered only
// after the search is over, because the recursive call sets its own DTA and starts a new search.
size_t find_walk(Dos& dos, const std::string& dir) {
  uint8_t dta[DTA_SIZE];
  dos.set_dta(dta);
  std::vector<std::string> subs;
  size_t n = 0;
  // 16h adds hidden, system and directory entries to the ordinary files.
  for (Status s = dos.find_first(dir + "*.*", 0x16); s.ok(); s = dos.find_next()) {
    ++n;
    std::string name(reinterpret_cast<char*>(dta + 0x1E));
    if ((dta[0x15] & ATTR_DIRECTORY) && name[0] != '.') subs.push_back(name);
  }
  for (const std::string& s : subs) n += find_walk(dos, dir + s + "\\");
  return n;
}

void BM_TreeByFind(benchmark::State& state) {
  Disk& d = disk();
  if (!d.ok) {
    state.SkipWithError("mkfs.fat missing (Debian package dosfstools)");
    return;
  }
  size_t n = 0;
  for (auto _ : state) {
    d.dos->drop_caches();
    n = find_walk(*d.dos, "D:\\");
  }
  state.counters["entries"] = double(n);
}

void BM_SequentialFile(benchmark::State& state) {
  Disk& d = disk();
  if (!d.ok) {
    state.SkipWithError("mkfs.fat missing (Debian package dosfstools)");
    return;
  }
  // 2048 pieces of 4096 bytes make the 8 MB file.
  constexpr uint32_t PIECE = 4096, PIECES = 2048;
  std::vector<uint8_t> buf(PIECE, 0x5A);
  for (auto _ : state) {
    auto h = d.dos->create("D:\\BIG.BIN", 0);
    for (uint32_t i = 0; i < PIECES; ++i) d.dos->write(h.value, buf.data(), PIECE);
    d.dos->seek(h.value, 0, SEEK_FROM_START);
    for (uint32_t i = 0; i < PIECES; ++i) d.dos->read(h.value, buf.data(), PIECE);
    d.dos->close(h.value);
    // Gives the clusters back, so the next round does not have to find room for a second copy.
    d.dos->remove("D:\\BIG.BIN");
  }
  // The factor 2 counts both the write and the read, 16 MiB an iteration.
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * PIECE * PIECES);
}

}  // namespace

BENCHMARK(BM_SequentialFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FatAndTreeBySectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeByFind)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
