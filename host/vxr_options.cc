#include "host/vxr_options.h"

#include <cstdlib>
#include <cstring>

namespace vxr::host {

namespace {

bool parse_hex_table(const std::string& s, std::array<uint8_t, 16>& t) {
  t.fill(0);
  if (s.size() > 32 || s.size() % 2) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    char* end = nullptr;
    std::string byte = s.substr(i, 2);
    long v = std::strtol(byte.c_str(), &end, 16);
    if (*end) return false;
    t[i / 2] = uint8_t(v);
  }
  return true;
}

}  // namespace

std::string vxr_usage() {
  return "usage: vxr [options] PROGRAM [ARGS...]\n"
         "       vxr [options] WORD [FILE]   (view, hex, zip, compress, menu, undelete, wash, search, batch, config)\n"
         "  --keys FILE | --keys-text SCRIPT   headless run fed by a key script\n"
         "  --screen OUT  --snap-dir DIR  --report FILE.json  --headless\n"
         "  --rows 25|43|50|60  --mono  --adapter NAME  --no-mouse  --drive L=DIR (repeatable)\n"
         "  --prog-dir DIR  --work-dir DIR|none  --cfg VEXRUM.CFG  --hst VEXRUM.HST\n"
         "  --tag FILE (repeatable)  --edit-text TEXT  --t1 TEXT  --t2 TEXT  --t3 HEX  --prn FILE\n"
         "  --max-hops N\n";
}

std::string parse_vxr_options(const std::vector<std::string>& argv, VxrOptions& o) {
  size_t i = 0;
  auto value = [&](std::string& v) {
    if (i + 1 >= argv.size()) return false;
    v = argv[++i];
    return true;
  };
  for (; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a.size() < 2 || a.compare(0, 2, "--") != 0) break;
    if (a == "--") {
      ++i;
      break;
    }
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--mono") {
      o.mono = true;
    } else if (a == "--no-mouse") {
      o.no_mouse = true;
    } else if (!value(v)) {
      return a + " needs a value";
    } else if (a == "--keys") {
      o.keys_file = v;
    } else if (a == "--keys-text") {
      o.keys_text = v;
    } else if (a == "--screen") {
      o.screen_out = v;
    } else if (a == "--snap-dir") {
      o.snap_dir = v;
    } else if (a == "--report") {
      o.report = v;
    } else if (a == "--rows") {
      o.rows = std::atoi(v.c_str());
      if (o.rows != 25 && o.rows != 43 && o.rows != 50 && o.rows != 60) return "--rows takes 25, 43, 50 or 60";
    } else if (a == "--adapter") {
      o.adapter = v;
    } else if (a == "--drive") {
      if (v.size() < 3 || v[1] != '=') return "--drive takes L=DIR";
      o.drives.push_back(v);
    } else if (a == "--prog-dir") {
      o.prog_dir = v;
    } else if (a == "--work-dir") {
      o.work_dir = v;
    } else if (a == "--cfg") {
      o.cfg = v;
    } else if (a == "--hst") {
      o.hst = v;
    } else if (a == "--tag") {
      o.tags.push_back(v);
    } else if (a == "--edit-text") {
      o.edit_text = v;
    } else if (a == "--t1") {
      o.t1 = v;
    } else if (a == "--t2") {
      o.t2 = v;
    } else if (a == "--t3") {
      std::array<uint8_t, 16> t;
      if (!parse_hex_table(v, t)) return "--t3 takes up to 16 bytes in hex";
      o.t3 = t;
    } else if (a == "--prn") {
      o.prn = v;
    } else if (a == "--max-hops") {
      o.max_hops = unsigned(std::strtoul(v.c_str(), nullptr, 10));
    } else {
      return "unknown option " + a;
    }
  }
  if (i >= argv.size()) return "no program given";
  o.program = argv[i++];
  o.args.assign(argv.begin() + long(i), argv.end());
  if (o.keys_file || o.keys_text || o.screen_out) o.headless = true;
  return {};
}

}  // namespace vxr::host
