// Running the Write converter on a built document, in process.
#pragma once
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/tests/test_support.h"
#include "convert/microsoft/write_reader.h"

namespace vxr::conv::ms::test {

struct Conversion {
  int code = -1;
  std::string raw;      // the intermediate stream
  std::string dump;     // one item a line
  bool wellFormed = false;
  std::string console;  // what the converter printed
};

// These readers close the control-character code right after its two hex
// digits; the dump wants a US there, so one is put in before dumping.
inline std::vector<uint8_t> withControlCharUs(const std::string& raw) {
  const std::string code = std::string("\x1b\x1d") + codeInfo(Code::CONTROL_CHAR).letters;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < raw.size(); ++i) {
    out.push_back(static_cast<uint8_t>(raw[i]));
    if (raw.compare(i, code.size(), code) == 0 && i + code.size() + 2 < raw.size() &&
        raw[i + code.size() + 2] == '\x1e') {
      out.insert(out.end(), raw.begin() + i + 1, raw.begin() + i + code.size() + 2);
      out.push_back(0x1F);
      i += code.size() + 1;
    }
  }
  return out;
}

inline Conversion convertWrite(const std::string& document, const std::vector<std::string>& options = {"/B", "/V0"},
                               conv::test::TempDir* keep = nullptr) {
  conv::test::TempDir own;
  conv::test::TempDir& dir = keep != nullptr ? *keep : own;
  const std::string in = dir.file("t.wri"), out = dir.file("t.int");
  conv::test::writeAll(in, document);
  std::vector<std::string> args = {"vxr_vwwr", in};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("/T=" + out);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  StringConsole console;
  Conversion c;
  c.code = runConverter(static_cast<int>(args.size()), argv.data(), withConverterVersion(profile::CC59, "16"),
                        &convertWindowsWrite, RunEnvironment{.console = &console});
  c.raw = conv::test::readAll(out);
  const IdfDump d = dumpIntermediate(withControlCharUs(c.raw));
  c.dump = d.text;
  c.wellFormed = d.ok();
  c.console = console.text;
  return c;
}

// The lines of a dump from the first one that starts with `from`, up to
// (not including) the first that starts with `to` after it.
inline std::string between(const std::string& dump, const std::string& from, const std::string& to = "") {
  size_t a = dump.find(from);
  if (a == std::string::npos) return "";
  size_t b = to.empty() ? std::string::npos : dump.find(to, a + from.size());
  return dump.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

}  // namespace vxr::conv::ms::test
