/*
 * Turns the command line of vxr into a VxrOptions, or into an error text that main prints with the
 * usage. Flags without a value are handled in the parse loop itself; the others are looked up in a
 * table whose functions check the value and store it. Options come first, then one program name,
 * and what follows is kept untouched for the program. On an error the options may already be
 * partly filled, so the caller must not use them.
 */
#include "host/vxr_options.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vxr::host {

namespace {

// Two digits make one byte and bytes not given stay 0: "1005" gives 10h, 05h and fourteen zeros,
// and an empty string gives a table of zeros. On false, t may hold the bytes read before the bad
// one.
bool parse_hex_table(const std::string& s, std::array<uint8_t, 16>& t) {
  t.fill(0);
  if (s.size() > 32 || s.size() % 2) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    char* end = nullptr;
    std::string byte = s.substr(i, 2);
    long v = std::strtol(byte.c_str(), &end, 16);
    // strtol stops at the first character that is no hex digit, so "1G" leaves end on the G.
    if (*end) return false;
    t[i / 2] = uint8_t(v);
  }
  return true;
}

// Options that take a value: each one's name and what it does with it (an
// error text, empty when the value is good).
struct ValueOption {
  const char* name;
  // A plain function pointer is enough, as the lambdas capture nothing.
  std::string (*take)(const std::string& v, VxrOptions& o);
};

// In the one-line entries the comma operator stores the value, then returns the empty string that
// means success. Given twice, an option keeps its last value, except --drive and --tag, which
// collect.
const ValueOption VALUE_OPTIONS[] = {
    {"--keys", [](const std::string& v, VxrOptions& o) { return o.keys_file = v, std::string(); }},
    {"--keys-text", [](const std::string& v, VxrOptions& o) { return o.keys_text = v, std::string(); }},
    {"--screen", [](const std::string& v, VxrOptions& o) { return o.screen_out = v, std::string(); }},
    {"--snap-dir", [](const std::string& v, VxrOptions& o) { return o.snap_dir = v, std::string(); }},
    {"--report", [](const std::string& v, VxrOptions& o) { return o.report = v, std::string(); }},
    {"--rows",
     [](const std::string& v, VxrOptions& o) {
       // atoi gives 0 for text that is no number, and the list below refuses that too.
       o.rows = std::atoi(v.c_str());
       if (o.rows != 25 && o.rows != 43 && o.rows != 50 && o.rows != 60) return std::string("--rows takes 25, 43, 50 or 60");
       return std::string();
     }},
    {"--adapter", [](const std::string& v, VxrOptions& o) { return o.adapter = v, std::string(); }},
    {"--drive",
     [](const std::string& v, VxrOptions& o) {
       // The length check also makes item[2] below a real character.
       if (v.size() < 3 || v[1] != '=') return std::string("--drive takes L=DIR");
       // A relative directory or image is the user's, from where vxr was started.
       std::string item = v;
       char cwd[PATH_MAX];
       // Started in /home/u, "C=out,ro" becomes "C=/home/u/out,ro". An absolute path, or a comma
       // right after the =, is left alone. What follows the comma is not checked here.
       if (item[2] != '/' && item[2] != ',' && ::getcwd(cwd, sizeof cwd)) item.insert(2, std::string(cwd) + "/");
       o.drives.push_back(item);
       return std::string();
     }},
    {"--prog-dir", [](const std::string& v, VxrOptions& o) { return o.prog_dir = v, std::string(); }},
    {"--work-dir", [](const std::string& v, VxrOptions& o) { return o.work_dir = v, std::string(); }},
    {"--cfg", [](const std::string& v, VxrOptions& o) { return o.cfg = v, std::string(); }},
    {"--hst", [](const std::string& v, VxrOptions& o) { return o.hst = v, std::string(); }},
    {"--tag", [](const std::string& v, VxrOptions& o) { return o.tags.push_back(v), std::string(); }},
    {"--edit-text", [](const std::string& v, VxrOptions& o) { return o.edit_text = v, std::string(); }},
    {"--t1", [](const std::string& v, VxrOptions& o) { return o.t1 = v, std::string(); }},
    {"--t2", [](const std::string& v, VxrOptions& o) { return o.t2 = v, std::string(); }},
    {"--t3",
     [](const std::string& v, VxrOptions& o) {
       std::array<uint8_t, 16> t;
       // Parsed into a local first, so a bad value leaves o.t3 unset.
       if (!parse_hex_table(v, t)) return std::string("--t3 takes up to 16 bytes in hex");
       o.t3 = t;
       return std::string();
     }},
    {"--prn", [](const std::string& v, VxrOptions& o) { return o.prn = v, std::string(); }},
    {"--max-hops",
     [](const std::string& v, VxrOptions& o) {
       return o.max_hops = unsigned(std::strtoul(v.c_str(), nullptr, 10)), std::string();
     }},
    {"--time-limit",
     [](const std::string& v, VxrOptions& o) {
       char* end = nullptr;
       unsigned long n = std::strtoul(v.c_str(), &end, 10);
       // The empty string needs its own test, since it leaves *end at 0 just as a good number
       // does. The upper bound also catches overflow, where strtoul returns ULONG_MAX, and keeps
       // the cast below lossless.
       if (v.empty() || *end || n > 86400) return std::string("--time-limit takes seconds, 0 to 86400");
       return o.time_limit_s = unsigned(n), std::string();
     }},
};

}  // namespace

// Written by hand, not built from VALUE_OPTIONS: a new option has to be added here as well.
std::string vxr_usage() {
  return "usage: vxr [options] PROGRAM [ARGS...]\n"
         "       vxr [options] WORD [FILE]   (view, hex, zip, compress, menu, undelete, wash, search, batch, config)\n"
         "  --keys FILE | --keys-text SCRIPT   headless run fed by a key script\n"
         "  --screen OUT  --snap-dir DIR  --report FILE.json  --headless\n"
         "  --rows 25|43|50|60 (default: the most of 25, 43, 50 the terminal shows)\n"
         "  --mono  --adapter NAME  --no-mouse  --drive L=DIR|IMAGE[,OPT] (repeatable)\n"
         "  --prog-dir DIR  --work-dir DIR|none  --cfg VEXRUM.CFG  --hst VEXRUM.HST\n"
         "  --tag FILE (repeatable)  --edit-text TEXT  --t1 TEXT  --t2 TEXT  --t3 HEX  --prn FILE\n"
         "  --max-hops N  --time-limit SECONDS (headless; 0: none)  --help\n";
}

std::string parse_vxr_options(const std::vector<std::string>& argv, VxrOptions& o) {
  size_t i = 0;
  for (; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a == "--help" || a == "-h") {
      // Returns at once, so no program name is needed and later arguments go unchecked; a bad
      // option before it still fails.
      o.help = true;
      return {};
    }
    // The first word without two leading dashes is the program, so options after it go to the
    // program, not to vxr.
    if (a.size() < 2 || a.compare(0, 2, "--") != 0) break;
    // Ends the options, so that a program name may itself start with dashes.
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--mono") {
      o.mono = true;
    } else if (a == "--no-mouse") {
      o.no_mouse = true;
    } else {
      const ValueOption* opt = nullptr;
      for (const ValueOption& v : VALUE_OPTIONS)
        if (a == v.name) opt = &v;
      if (!opt) return "unknown option " + a;
      if (i + 1 >= argv.size()) return a + " needs a value";
      // The value is taken as it stands, even if it looks like an option.
      if (std::string err = opt->take(argv[++i], o); !err.empty()) return err;
    }
  }
  if (i >= argv.size()) return "no program given";
  o.program = argv[i++];
  o.args.assign(argv.begin() + long(i), argv.end());
  // Tests whether the option was given, not its text: --keys-text "" is a headless run with an
  // empty script.
  if (o.keys_file || o.keys_text || o.screen_out) o.headless = true;
  return {};
}

}  // namespace vxr::host
