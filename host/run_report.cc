/*
 * Builds the JSON text of a finished run by appending to one string in a fixed key order. DOS
 * text, raw bytes and lists each have a helper for their encoding, and report_json joins the
 * pieces. An unset table, config or screen part and an empty error leave out their whole key,
 * while a hop without a result still shows null. Members carry their own trailing comma and
 * exit_status, which is always written, comes last without one, so the object closes correctly
 * whichever parts are present.
 */
#include "host/run_report.h"

#include <cstdio>
#include <span>

#include "host/block_setup.h"

namespace vxr::host {

std::string json_quote(std::string_view s) {
  std::string o = "\"";
  // Read as unsigned, so that a high byte such as E9h compares as 233 and reaches the escape
  // branch instead of being negative.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        o += "\\\"";
        break;
      case '\\':
        o += "\\\\";
        break;
      case '\n':
        o += "\\n";
        break;
      case '\r':
        o += "\\r";
        break;
      case '\t':
        o += "\\t";
        break;
      default:
        if (c < 0x20 || c >= 0x80) {
          // Table bytes are DOS bytes, not UTF-8: escape the high half as
          // Latin-1 code points so the report stays valid JSON.
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          o += b;
        } else {
          o += char(c);
        }
    }
  }
  return o + "\"";
}

namespace {

// Two digits a byte, high half first, without separators: 01h 2Ah gives 012A. The result needs no
// escaping, so callers put it straight between quotes.
std::string hex(std::span<const uint8_t> b) {
  static const char d[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// utf8 must match the source of the strings: json_quote escapes byte by byte and would turn one
// three-byte box character into three separate code points.
std::string strings(const std::vector<std::string>& v, bool utf8) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ",";
    if (utf8) {
      // Screen rows are UTF-8 already; only quotes, backslashes and controls need escapes.
      std::string q = "\"";
      for (unsigned char c : v[i]) {
        if (c == '"' || c == '\\') q += '\\';
        // One blank for one control byte keeps the rest of the row in its columns.
        if (c < 0x20)
          q += ' ';
        else
          q += char(c);
      }
      s += q + "\"";
    } else {
      s += json_quote(v[i]);
    }
  }
  return s + "]";
}

}  // namespace

std::string report_json(const RunReport& r) {
  std::string j = "{\n  \"hops\": [";
  for (size_t i = 0; i < r.hops.size(); ++i) {
    const HopRecord& h = r.hops[i];
    j += i ? ",\n    " : "\n    ";
    // Result word 0 prints as 0 and a missing one as null, so a reader can tell them apart.
    j += "{\"program\": " + json_quote(h.program) + ", \"path\": " + json_quote(h.path) +
         ", \"tail\": " + json_quote(h.tail) +
         ", \"module\": " + (h.module ? "true" : "false") +
         ", \"exit_code\": " + std::to_string(h.exit_code) +
         ", \"result\": " + (h.result ? std::to_string(*h.result) : "null");
    if (!h.note.empty()) j += ", \"note\": " + json_quote(h.note);
    j += "}";
  }
  // An empty list closes on the same line, as "hops": [].
  j += r.hops.empty() ? "],\n" : "\n  ],\n";
  if (r.tables) {
    const lib::ModuleTables& t = *r.tables;
    j += "  \"tables\": {\"table1\": " + json_quote(table_text(t.table1)) +
         ", \"table2\": " + json_quote(table_text(t.table2)) + ", \"table3\": \"" + hex(t.table3) + "\",\n" +
         "             \"table1_hex\": \"" + hex(t.table1) + "\",\n             \"table2_hex\": \"" +
         hex(t.table2) + "\"},\n";
  }
  if (r.config) j += "  \"config\": \"" + hex(r.config->bytes) + "\",\n";
  j += "  \"files_changed\": " + strings(r.files_changed, false) + ",\n";
  j += "  \"files_changed_cut\": " + std::to_string(r.files_changed_cut) + ",\n";
  j += "  \"untagged\": " + strings(r.untagged, false) + ",\n";
  j += "  \"beeps\": " + std::to_string(r.beeps) + ",\n";
  j += "  \"execs\": [";
  for (size_t i = 0; i < r.execs.size(); ++i) {
    j += i ? ", " : "";
    j += "{\"program\": " + json_quote(r.execs[i].program) + ", \"tail\": " + json_quote(r.execs[i].tail) +
         ", \"exit_code\": " + std::to_string(r.execs[i].exit_code) + "}";
  }
  j += "],\n";
  j += "  \"execs_cut\": " + std::to_string(r.execs_cut) + ",\n";
  if (r.screen) {
    const ScreenCapture& s = *r.screen;
    j += "  \"screen\": {\"rows\": " + std::to_string(s.rows) + ", \"cols\": " + std::to_string(s.cols) +
         ", \"cursor\": [" + std::to_string(s.cursor_row) + ", " + std::to_string(s.cursor_col) + "],\n" +
         "             \"text\": " + strings(s.text, true) +
         ",\n             \"attributes\": " + strings(s.attributes, false) + "},\n";
  }
  if (!r.error.empty()) j += "  \"error\": " + json_quote(r.error) + ",\n";
  j += "  \"exit_status\": " + std::to_string(r.exit_status) + "\n}\n";
  return j;
}

}  // namespace vxr::host
