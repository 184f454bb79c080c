// Ami Pro test documents: the sections as the reader reads them, a body,
// and embedded objects with the "[Embedded]" index written at the end.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vxr::conv::other::test {

// Builds Ami Pro documents as text, one value a line under bracketed section names. The values
// carry no names, so their order and number are the format, and the many zero lines keep later
// values in their places. Styles, layouts and frames each return a section as a string; the caller
// joins them in SamDocument::sections, and build() adds the body, the objects and their index.
inline std::string line(const std::string& text) { return "\t" + text + "\r\n"; }
// A call such as line(0) comes here: int to long is a standard conversion and wins over making a
// string from a null pointer.
inline std::string line(long number) { return line(std::to_string(number)); }

struct SamStyle {
  std::string name = "Body Text";
  std::string font = "Times New Roman";
  long height = 240;
  long attributes = 0;
  long alignment = 0;
  long left = 0, first = 0, right = 0;
  long spacing = 240;
  long before = 0, after = 0;
  std::string numbering = "0";
  long numberingWidth = 0;
  long format[3] = {0, 0, 0};
  bool withFormat = false;
  std::vector<std::pair<long, long>> tabs;  // type, position

  std::string section() const {
    std::string s = "[tag]\r\n" + line(name) + line(1) + "[fnt]\r\n" + line(font) + line(height) + line(0) +
                    line(attributes) + "[algn]\r\n" + line(alignment) + line(0) + line(left) + line(first) +
                    line(right) + "[spc]\r\n" + line(0) + line(spacing) + line(0) + line(before) + line(after) +
                    line(0) + line(0) + "[brk]\r\n" + line(0) + "[line]\r\n";
    for (int i = 0; i < 10; ++i) s += line(0);
    // The numbering is the third of ten values and its width the fifth.
    s += "[spec]\r\n" + line(0) + line(0) + line(numbering) + line(0) + line(numberingWidth) + line(0) + line(0) +
         line(0) + line(0) + line(0);
    if (withFormat) s += "[nfmt]\r\n" + line(format[0]) + line(format[1]) + line(format[2]) + line(".") + line(".") + line("..");
    // A style without tabs has no "[tbs]" section at all, rather than one with a count of 0.
    if (tabs.empty()) return s;
    s += "[tbs]\r\n" + line(static_cast<long>(tabs.size()));
    for (const auto& [type, at] : tabs) s += line(type) + line(at);
    return s;
  }
};

struct SamColumn {
  long left, right;
  std::vector<std::pair<long, long>> tabs;
};

struct SamLayout {
  std::string name = "Standard";
  long flags = 513;
  long length = 15840, width = 12240, left = 1440, bottom = 1440, top = 1440, right = 1440;
  // The column runs from the left margin to the width less the right margin, 12240 - 1440 = 10800.
  // It is not computed, so a test that changes the margins must set the columns too.
  std::vector<SamColumn> columns = {{1440, 10800, {{1, 1440}, {4, 2880}, {3, 5760}}}};

  std::string section() const {
    std::string s = "[lay]\r\n" + line(name) + line(flags) + "[rght]\r\n" + line(length) + line(width) + line(1) +
                    line(left) + line(bottom) + line(0) + line(top) + line(right) + line(0);
    // With these five zeros 14 values stand before the column count.
    for (int i = 0; i < 5; ++i) s += line(0);
    s += line(static_cast<long>(columns.size()));
    for (const SamColumn& c : columns) {
      s += line(c.left) + line(c.right) + line(static_cast<long>(c.tabs.size()));
      for (const auto& [type, at] : c.tabs) s += line(type) + line(at);
    }
    return s;
  }
};

// A frame section: flags 200h text, 4h table, bit 13 of the high word a
// picture; 8h: an identifier follows.
inline std::string textFrame(long anchor, long identifier, const std::string& text) {
  std::string s = "[frm]\r\n" + line(anchor) + line(identifier >= 0 ? 0x208 : 0x200) + line(1440) + line(2880);
  // A negative identifier means none: flag 8h and the ten lines are then left out.
  if (identifier >= 0) {
    for (int i = 0; i < 9; ++i) s += line(0);
    s += line(identifier);
  }
  return s + "[frmlay]\r\n" + line(4320) + line(720) + "[txt]\r\n" + text + "\r\n>\r\n";
}

inline std::string pictureFrame(long anchor, long identifier, long object) {
  // 20000000h is bit 13 of the high word, 2000h shifted up by 16.
  std::string s = "[frm]\r\n" + line(anchor) + line((identifier >= 0 ? 8 : 0) + 0x20000000L) + line(100) +
                  line(200);
  if (identifier >= 0) {
    for (int i = 0; i < 9; ++i) s += line(0);
    s += line(identifier);
  }
  return s + "[frmlay]\r\n" + line(300) + line(400) + "[isd]\r\n" + line(object);
}

// A table frame: the values line, then its lines up to "[tble]".
inline std::string tableFrame(long anchor, long identifier, long border, const std::string& values,
                              const std::string& lines) {
  std::string s = "[frm]\r\n" + line(anchor) + line(identifier >= 0 ? 0xC : 0x4) + line(1440) + line(2880);
  // Five zeros, the border and three zeros make nine values, so the identifier stands in the same
  // place as in the other frames.
  for (int i = 0; i < 5; ++i) s += line(0);
  s += line(border);
  if (identifier >= 0) s += line(0) + line(0) + line(0) + line(identifier);
  // `lines` is written as given, so it must end in CR LF itself for "[tble]" to start a line.
  return s + "[frmlay]\r\n" + line(10080) + line(99) + "[tbl]\r\n" + values + "\r\n" + lines + "[tble]\r\n";
}

struct SamDocument {
  std::string sections;  // after "[ver]"
  std::string body;      // after "[edoc]"; a '>' ends it
  std::vector<std::pair<std::string, std::string>> objects;  // type and bytes, numbered from 1

  std::string build() const {
    std::string s = "[ver]\r\n\t4\r\n" + sections + "[edoc]\r\n" + body + ">\r\n";
    if (objects.empty()) return s;
    std::vector<size_t> at;
    for (const auto& o : objects) {
      // Offsets count from the start of the document and are taken before the object is added. If
      // the first object has 10 bytes at 200 and the second 4, the second is at 210 and the index
      // at 214.
      at.push_back(s.size());
      s += o.second;
    }
    const size_t index = s.size();
    s += "[Embedded]\r\n";
    for (size_t i = 0; i < objects.size(); ++i)
      s += std::to_string(i + 1) + " " + objects[i].first + " " + std::to_string(at[i]) + " " +
           std::to_string(objects[i].second.size()) + "\r\n";
    // Eight digits and the closing null, so 214 becomes 00000214. The index must start below
    // 100000000 to fit.
    char offset[9];
    std::snprintf(offset, sizeof offset, "%08zu", index);
    return s + offset + "\r\n";
  }
};

}  // namespace vxr::conv::other::test
