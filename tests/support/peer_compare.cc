/*
 * Judges a converter's text against another program's rendering of the same document. The
 * converter and the output pass run in-process, joined by a temporary file, and leave code page
 * 437 text; the peer runs as a child process and its output is taken as UTF-8. The peer's text is
 * folded to 437 and blanks are folded on both sides, then the comparison counts the characters the
 * two share in order and quotes the place where they first part.
 */
#include "tests/support/peer_compare.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "convert/engine/characters.h"
#include "convert/engine/console.h"
#include "convert/engine/profile.h"
#include "convert/output/output_pass.h"
#include "platform/bios/cp437.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace vxr::test_support {

namespace {

constexpr size_t CONTEXT = 40;

bool is_space_pc(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0x0B || c == 0xFF; }

// Codes below 20h go through conv::textGlyph: left raw, one such as 0Ah would count as a blank in
// fold_spaces.
void append_shown(std::string& out, int pc) {
  const auto c = static_cast<uint8_t>(pc);
  out.push_back(static_cast<char>(c < 0x20 ? conv::textGlyph(c) : c));
}

// What our converters write for a character that 437 lacks.
void append_folded(std::string& out, char32_t cp) {
  for (size_t row = 0; row < conv::CODE_PAGE_ROWS; ++row) {
    if (conv::codePageRowUnicode(row) != cp) continue;
    if (const uint8_t near = conv::CODE_PAGE_TABLE[row].code[0]; near != 0) {
      append_shown(out, near);
    } else if (const char* text = conv::standInText(static_cast<int>(row)); text != nullptr) {
      out += text;
    } else {
      out.push_back('_');
    }
    return;
  }
  out.push_back('_');
}

// The 437 text of the first difference, shown as UTF-8 with its context.
std::string excerpt(const std::string& pc, size_t at) {
  const size_t from = at > CONTEXT ? at - CONTEXT : 0;
  std::string out;
  for (size_t i = from; i < std::min(pc.size(), at + CONTEXT); ++i) {
    if (i == at) out += "[>]";
    bios::append_cp437(out, static_cast<uint8_t>(pc[i]));
  }
  // When one text is the start of the other, the difference lies past its last byte and the mark
  // goes here.
  if (at >= pc.size()) out += "[>](end)";
  return out;
}

// The longest common subsequence's length (Myers' greedy diff: quick when
// the two texts are alike, which is what a peer test expects).
size_t common_in_order(const std::string& a, const std::string& b) {
  const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size()), max = n + m;
  std::vector<long> v(static_cast<size_t>(2 * max + 2), 0);
  const long off = max + 1;
  for (long d = 0; d <= max; ++d) {
    // v keeps the furthest x reached on each diagonal k = x - y. Diagonals of one round share d's
    // parity, so the neighbours read here still hold the round before.
    for (long k = -d; k <= d; k += 2) {
      long x = (k == -d || (k != d && v[k - 1 + off] < v[k + 1 + off])) ? v[k + 1 + off] : v[k - 1 + off] + 1;
      long y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[k + off] = x;
      // d counts the characters found in one text alone, and the shared ones are in both lengths.
      // For "abcd" and "abd", d is 1 and the result (4 + 3 - 1) / 2 = 3.
      if (x >= n && y >= m) return static_cast<size_t>((n + m - d) / 2);
    }
  }
  return 0;
}

}  // namespace

std::string fold_peer_utf8(std::string_view utf8) {
  const std::string s(utf8);
  std::string out;
  for (size_t i = 0; i < s.size();) {
    // next_utf8 moves i on; nothing else in the loop does.
    const char32_t cp = bios::next_utf8(s, i);
    if (cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f' || cp == 0x0B || cp == 0xA0) {
      out.push_back(' ');
    } else if (cp < 0x20 || cp == 0xAD || cp == 0xFEFF || (cp >= 0x300 && cp < 0x370)) {
      // Controls and invisible marks (soft hyphen, byte order mark) show
      // nothing; an accent written as a combining mark beside its letter is
      // dropped, as 437's stand-ins drop accents.
    } else if (const int pc = bios::unicode_to_cp437(cp); pc > 0) {
      append_shown(out, pc);
    } else {
      append_folded(out, cp);
    }
  }
  return out;
}

std::string fold_spaces(std::string_view pc) {
  std::string out;
  bool space = false;
  for (char ch : pc) {
    if (is_space_pc(static_cast<uint8_t>(ch))) {
      // A blank is only noted here and written before the next visible character, so leading and
      // trailing blanks vanish: " a \r\n b " becomes "a b".
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(ch);
  }
  return out;
}

std::vector<std::string> words_of(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

InOrder compare_in_order(std::string_view ours_pc, std::string_view peer_utf8) {
  // Blanks are folded last on the peer's side, since a dropped soft hyphen between two spaces
  // leaves them side by side.
  const std::string ours = fold_spaces(ours_pc), peer = fold_spaces(fold_peer_utf8(peer_utf8));
  InOrder r;
  r.peer_chars = peer.size();
  r.matched = std::min(common_in_order(ours, peer), peer.size());
  if (ours != peer) {
    size_t at = 0;
    while (at < ours.size() && at < peer.size() && ours[at] == peer[at]) ++at;
    r.first_difference = "ours: " + excerpt(ours, at) + "\npeer: " + excerpt(peer, at);
  }
  return r;
}

ViewerText viewer_text(const ConverterUnderTest& converter, const std::string& document) {
  TempDir dir;
  const std::string tmp = dir.file("x.tmp"), asc = dir.file("out.asc");
  conv::StringConsole console;
  conv::RunEnvironment env;
  env.console = &console;
  // args is taken by value because argv points into its strings, which must live through the call.
  // The closing null is not counted in argc.
  auto run = [&](std::vector<std::string> args, const conv::EngineProfile& profile, conv::ConverterEntry entry) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return conv::runConverter(static_cast<int>(args.size()), argv.data(), profile, entry, env);
  };
  std::vector<std::string> one = {converter.program, document};
  one.insert(one.end(), converter.options.begin(), converter.options.end());
  one.push_back("/T=" + tmp);
  ViewerText t;
  t.converter = run(one, converter.profile, converter.entry);
  // Runs whatever the converter returned, so a converter that ends with 12 can still yield text;
  // callers check both statuses.
  t.output_pass = run({"vxr_v_to.vxp", asc, "/B", "/V1", "/T=" + tmp},
                      conv::withConverterVersion(conv::profile::CC53, "7"), &conv::runOutputPass);
  t.text = read_file(asc);
  return t;
}

PeerCheck check_against_peer(const ConverterUnderTest& converter, const std::string& document,
                             std::vector<std::string> peer_argv) {
  PeerCheck c;
  c.ours = viewer_text(converter, document);
  Spawn spawn;
  spawn.argv = std::move(peer_argv);
  spawn.argv.push_back(document);
  spawn.err = Stream::DISCARD;
  spawn.time_limit_s = 30;
  const SpawnRun run = spawn_program(spawn);
  // -1 marks a peer that did not exit by itself. The texts are compared even then, so look at the
  // status before trusting in_order.
  c.peer_status = run.exited ? run.status : -1;
  c.peer_text = run.out;
  c.in_order = compare_in_order(c.ours.text, c.peer_text);
  return c;
}

}  // namespace vxr::test_support
