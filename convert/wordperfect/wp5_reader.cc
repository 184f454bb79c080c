// The entry of vxr_vwp5 and the opening of the intermediate document: the
// header code, the document information, the font table, the styles and the
// settings that hold before the first byte of text.
#include "convert/wordperfect/wp5_reader.h"

#include <algorithm>
#include <cstring>

#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/wordperfect/char_sets.h"
#include "convert/wordperfect/font_names.h"
#include "convert/wordperfect/shared_routines.h"
#include "convert/wordperfect/wp5_internal.h"

namespace vxr::wp {
namespace {

using conv::Code;
constexpr uint32_t WP5_BUFFER_SIZE = 4000;
constexpr uint32_t COPY_CHUNK = 4096;
// The description of the font the reader assumes when the document names
// none of its own.
constexpr uint8_t BUILT_IN_DESCRIPTION[wp5::FONT_DESCRIPTION_SIZE] = {};

// The font descriptor packet lives in a spill file beside the target while
// the prefix is read; the file goes on every way out of the run.
class DescriptorFile {
 public:
  explicit DescriptorFile(conv::Engine& eng) : eng_(eng) {}
  ~DescriptorFile() { drop(); }
  // Two copies would hold the same handle and name, and both would close and delete on their way
  // out.
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;

  // 0, or the exit code (3 when no file can be made).
  int create() {
    // Another name is tried only when the last one was taken; any other failure ends the loop at
    // once.
    for (uint32_t tries = 0; tries < conv::SPILL_NAMES; ++tries) {
      eng_.buffers.makeTempName(eng_.options.targetName.c_str(), name_);
      bool exists = false;
      handle_ = eng_.files.createNewFile(name_.c_str(), &exists);
      if (handle_ >= 0) return 0;
      if (!exists) break;
    }
    // No file was made, so the name is cleared to keep drop() from deleting one that belongs to
    // someone else.
    name_.clear();
    return conv::ERR_OPEN_TARGET;
  }
  int handle() const { return handle_; }
  // Closes before it deletes and leaves handle -1 and an empty name, so a second call does
  // nothing. That matters because the entry calls it before it leaves and the destructor runs it
  // again.
  void drop() {
    if (handle_ >= 0) eng_.files.closeFile(handle_);
    handle_ = -1;
    if (!name_.empty()) eng_.files.deleteFile(name_.c_str());
    name_.clear();
  }

 private:
  conv::Engine& eng_;
  std::string name_;
  int handle_ = -1;
};

// Copies the descriptor packet from the document into the spill file. 0 or
// the exit code.
int copyDescriptors(conv::Engine& eng, int document, const wp5::Packet& p, DescriptorFile& file) {
  // On any failure the spill file may be half written; it stays in place until the caller drops
  // it.
  if (const int r = file.create(); r != 0) return r;
  std::vector<uint8_t> chunk(COPY_CHUNK);
  if (eng.files.seekFile(document, p.offset, 0) != p.offset) return conv::ERR_READ;
  for (uint32_t done = 0; done < p.length;) {
    // A packet of 10000 bytes goes over as 4096, 4096 and 1808; a short read counts as a failure.
    const uint32_t n = std::min(COPY_CHUNK, p.length - done);
    if (eng.files.readFile(document, chunk.data(), n) != static_cast<int32_t>(n)) return conv::ERR_READ;
    const int32_t w = eng.files.writeFile(file.handle(), chunk.data(), n);
    // A negative count is a write error, while fewer bytes than asked for is taken as a full disk.
    if (w < 0) return conv::ERR_WRITE;
    if (w != static_cast<int32_t>(n)) return conv::ERR_DISK_FULL;
    done += n;
  }
  return 0;
}

// The handle stands at the end after the copy, so it is moved back to 0 before the packet is read
// in one piece.
std::vector<uint8_t> readDescriptorsBack(conv::Engine& eng, DescriptorFile& file, uint32_t length) {
  std::vector<uint8_t> bytes(length);
  if (eng.files.seekFile(file.handle(), 0, 0) != 0 ||
      eng.files.readFile(file.handle(), bytes.data(), length) != static_cast<int32_t>(length))
    eng.raiseError(conv::ERR_READ);
  return bytes;
}

// Only the first two characters are looked at: "1x" asks for the dump, "51x" does not.
bool dumpWanted(const std::string& variant) {
  for (size_t i = 0; i < 2 && i < variant.size(); ++i)
    if (variant[i] == 'X' || variant[i] == 'x') return true;
  return false;
}

}  // namespace

// Reads the prefix straight from the file, then opens the target and the buffers and hands over to
// the Reader: opening, descriptors, text, finish. Up to the opening of the target a failure closes
// what is open and leaves with its code; later failures are raised through the engine.
int convertWordPerfect5(conv::Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  const bool dumpPrefix = dumpWanted(eng.options.variant);
  // The digit picks only the title; what the Reader does depends on the version found in the
  // prefix.
  const char* title = eng.options.variant.find('1') != std::string::npos ? "Word Perfect 5.1 "
                                                                          : "Word Perfect 5.0 ";
  if (eng.queryModuleName(eng.options.document, title) == -1) eng.exitConversion(conv::CONVERSION_OK);

  const uint32_t size = eng.files.getFileSize(eng.options.document.c_str());
  eng.progress.startProgress(size, 0, 1);
  const int document = eng.files.openFile(eng.options.document.c_str(), conv::OPEN_READ);
  if (document < 0) eng.exitConversion(conv::ERR_OPEN_SOURCE);

  wp5::Prefix prefix;
  DescriptorFile descriptorFile(eng);
  int r = wp5::readPrefix(eng.files, document, size, prefix);
  if (r == 0 && prefix.hasDescriptors) {
    // Descriptors come whole or not at all.
    if (prefix.descriptors.length % wp5::FONT_DESCRIPTOR_SIZE != 0) r = conv::WARN_INTERNAL;
    else r = copyDescriptors(eng, document, prefix.descriptors, descriptorFile);
  }
  // This comes before the target is opened, so a prefix that fails does not touch the target.
  if (r != 0) {
    descriptorFile.drop();
    eng.files.closeFile(document);
    eng.exitConversion(r);
  }

  const int target = eng.files.openFile(eng.options.targetName.c_str(), conv::OPEN_CREATE);
  if (target < 0) {
    descriptorFile.drop();
    eng.files.closeFile(document);
    eng.exitConversion(conv::ERR_OPEN_TARGET);
  }
  // The input runs from the start of the file: the prefix is read through it.
  if (eng.files.seekFile(document, 0, 0) != 0) eng.raiseError(conv::ERR_SEEK);
  if (eng.io.openBuffers(document, target, WP5_BUFFER_SIZE) != 0) eng.raiseError(conv::ERR_NO_MEMORY);

  wp5::Reader reader(eng, prefix);
  // The opening has to come first: it takes the prefix bytes off the input and pushes the initial
  // codes back onto it. The descriptors are loaded before convertText, which is the first to read
  // those codes.
  reader.writeOpening(dumpPrefix);
  if (prefix.hasDescriptors)
    reader.loadDescriptors(readDescriptorsBack(eng, descriptorFile, prefix.descriptors.length));
  reader.convertText();
  reader.finish();
  eng.progress.finishProgress();
  eng.io.closeBuffers();
  eng.files.closeFile(target);
  eng.files.closeFile(document);
  descriptorFile.drop();
  eng.exitConversion(eng.finishedCode());
}

namespace wp5 {

Reader::Reader(conv::Engine& eng, Prefix& prefix)
    : CodeWriter(eng.io), eng_(eng), out_(eng.io), prefix_(prefix), version_(prefix.version) {
  if (prefix.hasFontNames) {
    fonts_ = parseFontNames(prefix.fontNames);
    for (FontName& f : fonts_) {
      // Framing bytes would break the code they are written in.
      for (char& c : f.name)
        if (static_cast<uint8_t>(c) < 0x20) c = ' ';
      f.name = normaliseFontName(f.name);
    }
  }
  // One slot for each packet type from the first style to the last; a type without a record keeps
  // an empty name.
  styleNames_.resize(PACKET_LAST_STYLE - PACKET_FIRST_STYLE + 1);
  for (size_t i = 0; i < prefix.styles.size(); ++i) {
    const Bytes& record = prefix.styleData[i];
    std::string name;
    size_t at = 0;
    // A record that starts with 7Fh has its name three bytes further on. The name then stops at a
    // zero byte, at the end of the field or record, or at STYLE_NAME_LENGTH characters.
    if (record.size() > 0 && record[0] == 0x7F) at = 3;
    for (; at < STYLE_NAME_FIELD && at < record.size() && record[at] != 0 && name.size() < STYLE_NAME_LENGTH; ++at)
      name.push_back(static_cast<char>(record[at]));
    // styles and styleData run in parallel, and the packet type, not the position in the list,
    // picks the slot. Of two records with the same type the later name stays.
    styleNames_[prefix.styles[i].type - PACKET_FIRST_STYLE] = name;
  }
}

void Reader::writeOpening(bool dumpPrefix) {
  begin(Code::DOCUMENT_HEADER);
  dec(WP5_SOURCE_FORMAT);
  end();
  // The input stands at the start of the file; the prefix is read through
  // it, so that the text comes next.
  if (dumpPrefix) {
    begin(version_ == 0 ? Code::WORDPERFECT50_DATA : Code::WORDPERFECT51_DATA);
    hex(0);
    uint8_t buffer[3];
    // Exactly textOffset bytes are taken, or fewer when the input ends, so the next get() returns
    // the first byte of text.
    for (uint32_t i = 0; i < prefix_.textOffset; ++i) {
      const int c = get();
      if (c < 0) break;
      writeHexByteParamChecked(out_, static_cast<uint8_t>(c), buffer);
    }
    end();
  } else {
    // Reads the same bytes as the dump and drops them, since the input must move past the prefix
    // either way.
    for (uint32_t i = 0; i < prefix_.textOffset && get() >= 0; ++i) {
    }
  }
  if (prefix_.hasSummary) writeDocumentInfo();
  writeFontTable();
  writeStyles();
  // The initial codes are read before the text.
  for (size_t i = prefix_.initialCodes.size(); i-- > 0;) unget(prefix_.initialCodes[i]);
  // These defaults go straight to the output, while the initial codes wait on the input for
  // convertText. The document's own settings therefore come after the defaults and can replace
  // them.
  writeInitialSettings();
  writeInitialFont();
}

void Reader::loadDescriptors(std::span<const uint8_t> packet) {
  for (size_t at = 0; at + FONT_DESCRIPTOR_SIZE <= packet.size(); at += FONT_DESCRIPTOR_SIZE) {
    FontDescriptor d{};
    d.id = readWordAt(packet.data() + at + FONT_DESCRIPTOR_ID);
    d.nameIndex = -1;
    // The descriptor's id is matched against the pool offset of each name. Without a match
    // nameIndex stays -1; with several the last one stands.
    for (size_t i = 0; i < fonts_.size(); ++i)
      if (fonts_[i].poolOffset == d.id) d.nameIndex = static_cast<int>(i);
    std::memcpy(d.description, packet.data() + at + FONT_DESCRIPTION, FONT_DESCRIPTION_SIZE);
    descriptors_.push_back(d);
  }
}

void Reader::convertText() {
  for (int c; (c = get()) >= 0;) handleByte(c);
}

// Must run while the buffers are still open, as it may write one more code.
void Reader::finish() {
  if (justification_ == 1) code(Code::JUSTIFY_LEFT);
}

// ---- the opening codes

std::string Reader::summaryField(std::span<const uint8_t> field) const {
  // Turns a summary field into plain one-byte text, with control bytes as blanks and A9h as a
  // hyphen. Other bytes from 80h up are dropped, among them a C0h with fewer than two bytes after
  // it.
  std::string s;
  for (size_t i = 0; i < field.size(); ++i) {
    const uint8_t c = field[i];
    if (c == 0xC0 && i + 2 < field.size()) {
      // An extended character: number, set and the closing copy.
      const uint8_t mapped = mapWordPerfectChar(field[i + 2], field[i + 1]).fallback;
      // The loop's own step adds one more. C0 05 01 C0 is passed over as four bytes and gives one
      // character; without the closing C0 only three bytes are passed.
      i += i + 3 < field.size() && field[i + 3] == 0xC0 ? 3 : 2;
      s.push_back(static_cast<char>(mapped < 0x20 ? ' ' : mapped));
      continue;
    }
    if (c < 0x20) s.push_back(' ');
    else if (c == 0xA9) s.push_back('-');
    else if (c < 0x80) s.push_back(static_cast<char>(c));
  }
  return s;
}

void Reader::writeDocumentInfo() {
  std::vector<std::span<const uint8_t>> fields;
  const Bytes& s = prefix_.summary;
  size_t start = 0;
  // The loop runs one step past the last byte so that a field without a closing zero is kept too.
  // "A", 0, "B" gives two fields, and an empty summary gives one empty field.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == 0) {
      fields.push_back(std::span<const uint8_t>(s).subspan(start, i - start));
      start = i + 1;
    }
  }
  begin(Code::DOCUMENT_INFO);
  // Field numbers count from 1 and stand in the order of the output, where field 1 is written
  // twice. A missing field is written empty, so there are nine parameters whatever the summary
  // holds.
  for (int n : {3, 4, 5, 8, 6, 7, 1, 1, 2}) {
    const size_t k = static_cast<size_t>(n - 1);
    text(k < fields.size() ? summaryField(fields[k]) : std::string());
  }
  end();
}

void Reader::writeFontTable() {
  // The count goes out before the entries and must agree with them, so empty names are left out of
  // both. The numbers stay those of fonts_: with the second of three names empty, the count is 2
  // and the numbers are 0 and 2.
  size_t kept = 0;
  for (const FontName& f : fonts_) kept += f.name.empty() ? 0 : 1;
  begin(Code::FONT_TABLE);
  dec(static_cast<uint32_t>(kept));
  dec(3);
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i].name.empty()) continue;
    hex(0);
    dec(static_cast<uint32_t>(i));
    text(fonts_[i].name);
  }
  hex(0);
  end();
}

void Reader::writeStyles() {
  // The flag is up only while style records are written, so that code reached through dispatchPart
  // can tell a style from the text.
  definingStyle_ = true;
  for (const Bytes& record : prefix_.styleData) writeStyle(record);
  definingStyle_ = false;
}

void Reader::writeStyle(std::span<const uint8_t> r) {
  begin(Code::STYLE_DEFINITION);
  std::string name;
  size_t at = r.size() > 0 && r[0] == 0x7F ? 3 : 0;
  for (; at < STYLE_NAME_FIELD && at < r.size() && r[at] != 0 && name.size() < STYLE_NAME_LENGTH; ++at)
    name.push_back(static_cast<char>(r[at]));
  text(name);
  dec(r.size() > STYLE_TYPE ? r[STYLE_TYPE] : 0);
  // A record too short for the fixed part keeps three zero lengths, and its definition is written
  // with empty parts.
  size_t parts[3] = {};
  if (r.size() >= STYLE_PARTS)
    for (int i = 0; i < 3; ++i) parts[i] = readWordAt(r.data() + STYLE_LENGTHS + 4 * i);
  size_t from = std::min(r.size(), size_t{STYLE_PARTS});
  for (int i = 0; i < 3; ++i) {
    // Each length is cut to what the record still holds: with 10 bytes left, lengths of 6, 8 and 2
    // become 6, 4 and 0. What the parts write lands inside the open style definition.
    const size_t n = std::min(parts[i], r.size() - from);
    dispatchPart(r.subspan(from, n));
    from += n;
    // The mark follows the first part even when that part is empty.
    if (i == 0) code(Code::STYLE_OFF_PART);
  }
  out_.putByte(conv::IDF_US);
  end();
}

void Reader::setDefaultTabs() {
  tabs_ = conv::TabStopTable{};
  tabs_.twips = 1;
  // Stops at 0, 720, 1440 and so on, half an inch apart and counted from the margin, as
  // tabsRelative_ says.
  for (int i = 0; i < conv::TAB_KINDS_WRITTEN; ++i) tabs_.positions[tabs_.count++] = static_cast<uint16_t>(720 * i);
  tabsRelative_ = true;
}

void Reader::writeTabs(uint16_t offsetTwips, bool withDefinition) {
  if (withDefinition) {
    uint16_t widths[conv::TAB_KINDS_WRITTEN];
    uint8_t letters[conv::TAB_KINDS_WRITTEN];
    const int n = std::min<int>(tabs_.count, conv::TAB_KINDS_WRITTEN);
    for (int i = 0; i < n; ++i) {
      // The column definition gets positions with the offset already added, and a stop of kind 0
      // is written as a left tab.
      widths[i] = static_cast<uint16_t>(tabs_.positions[i] + offsetTwips);
      letters[i] = tabs_.kinds[i] == 0 ? 'L' : tabs_.kinds[i];
    }
    conv::writeColumnDefinition(eng_, 1, n, widths, letters, tabs_.leaders.data(), nullptr);
  }
  // The engine's table keeps the positions without the offset, which is passed on its own; the
  // table must be set before writeTabStops runs.
  eng_.tabs = tabs_;
  conv::writeTabStops(eng_, offsetTwips);
}

void Reader::writeInitialSettings() {
  begin(Code::MARGINS);
  for (uint32_t v : {10u, 74u, 10u, 74u}) dec(v);
  end();
  setDefaultTabs();
  writeTabs(1440, false);
  code(Code::JUSTIFY_FULL);
  begin(Code::TOP_MARGIN);
  dec(6);
  dec(6);
  dec(1440);
  end();
  begin(Code::BOTTOM_MARGIN);
  dec(6);
  dec(1440);
  end();
}

void Reader::writeInitialFont() {
  // These values stand when the prefix has no initial font. The height also stands when the packet
  // holds only the description the reader assumes anyway.
  uint32_t height = 240;
  int pitch = 12;
  const Bytes& f = prefix_.initialFont;
  if (prefix_.hasInitialFont) {
    if (f.size() >= INITIAL_FONT_DESCRIPTION + FONT_DESCRIPTION_SIZE &&
        std::memcmp(f.data() + INITIAL_FONT_DESCRIPTION, BUILT_IN_DESCRIPTION, FONT_DESCRIPTION_SIZE) != 0) {
      // A stored 600 gives 240. Without a height to read, 0 is set here and the test below derives
      // one from the pitch.
      height = version_ == 1 && f.size() >= INITIAL_FONT_HEIGHT + 2 ? readWordAt(f.data() + INITIAL_FONT_HEIGHT) * 2 / 5
                                                                    : 0;
    }
    // Read as signed, so a negative width counts as none. A width of 100 gives pitch 12; one above
    // 1200 divides to 0 and falls back to 12.
    const int unitsPerChar = f.size() >= INITIAL_FONT_PITCH + 2 ? static_cast<int16_t>(readWordAt(f.data() + INITIAL_FONT_PITCH)) : 0;
    pitch = unitsPerChar > 0 ? 1200 / unitsPerChar : 12;
    if (pitch <= 0) pitch = 12;
  }
  // Pitch 12 gives a height of 200, pitch 10 gives 240. The pitch is above zero here, so the
  // division holds.
  if (height < 20) height = static_cast<uint32_t>(2400 / pitch);
  fontHeight_ = height;
  fontNumber_ = 0;
  writeFontChange(12, 0, static_cast<uint16_t>(pitch), static_cast<uint16_t>(height));
}

}  // namespace wp5
}  // namespace vxr::wp
