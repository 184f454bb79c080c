/*
 * Writes the catalogue of the logged archive as a stream of bytes, paged by a line counter. The
 * walk over the directories prints a heading when it meets a directory's first file, so empty
 * directories leave no trace. Text of every kind passes through one byte function, which polls for
 * Esc and throws when the print has to stop; write_catalog turns that into false. print_catalog
 * supplies the DOS handle of the host's print job as the sink and puts the screen and help state
 * back afterwards.
 */
#include "zip/manager/catalog_print.h"

#include "lib/number_text.h"
#include "platform/dos/dos.h"
#include "zip/manager/tree_text.h"
#include "zip/manager/window_layout.h"

namespace vxr::zip {

namespace {

constexpr uint16_t HEADER_LINES = 12;
constexpr uint8_t CHARACTER_MASK = 0xFF;
constexpr uint8_t FORM_FEED = 0x0C;

// Thrown to the print's one exit by a failed write or Esc.
struct PrintStop {};

// Keeps references to the tree, the settings and both callbacks, so they must outlive it. A line_
// of 0 means that the next output starts a page.
class Catalog {
 public:
  // A page of 66 lines gives a limit of 54. Below 12 lines the limit is 0, which also avoids an
  // unsigned wrap.
  Catalog(const ArchiveTree& t, std::string_view archive_path, const CatalogSettings& s,
          const std::function<bool(uint8_t)>& put, const std::function<bool()>& escape)
      : t_(t), archive_(archive_path), s_(s), put_(put), escape_(escape),
        header_limit_(s.page_length >= HEADER_LINES ? uint16_t(s.page_length - HEADER_LINES) : 0) {}

  void run() {
    walk_drive_nodes(t_, ARCHIVE_DRIVE, [&](uint16_t dir) {
      bool first = true;
      walk_directory_files(t_, dir, [&](uint16_t r) {
        if (first) directory_header(dir);
        first = false;
        file_line(r);
        return true;
      });
      return true;
    });
    // Ejects the last page; only a length of 1 goes without it.
    if (s_.page_length != 1) byte(FORM_FEED);
  }

 private:
  void byte(uint8_t b) {
    // The 8-bit counter wraps from 255 to 0, still a multiple of 64, so the polling interval
    // holds. The poll comes before the 64th byte is written.
    if (++counter_ % 64 == 0 && escape_ && escape_()) throw PrintStop{};
    if (!put_(uint8_t(b & CHARACTER_MASK))) throw PrintStop{};
  }
  void text(std::string_view s) {
    for (char ch : s) byte(uint8_t(ch));
  }
  void line_end() {
    text("\r\n");
    ++line_;
    // A full page only resets the counter; the form feed waits until top_of_page has more to
    // print.
    if (line_ == s_.page_length) line_ = 0;
  }
  std::string grouped(uint32_t v) const {
    lib::NumberFormatter f = lib::NumberFormatter::for_options(s_.international);
    std::string n = f.format_long_grouped(v);
    size_t at = n.find_first_not_of(' ');
    return at == std::string::npos ? n : n.substr(at);
  }
  void top_of_page() {
    if (line_ != 0) return;
    if (page_ > 0) {
      // With length 0 or 1 the heading appears once, on page 1, and later calls add neither form
      // feed nor heading.
      if (s_.page_length <= 1) return;
      byte(FORM_FEED);
    }
    ++page_;
    text(std::string(6, ' ') + "Zip file: " + std::string(archive_file_name(archive_)));
    text(std::string(13, ' ') + s_.date_time + "      Page " + grouped(page_));
    line_end();
    line_end();
  }
  void directory_header(uint16_t dir) {
    // A directory that would start at or below the limit moves to a new page, so its heading is
    // not parted from its files at the foot.
    if (line_ >= header_limit_) line_ = 0;
    top_of_page();
    line_end();
    if (s_.has_paths) {
      // Dropping two characters removes the drive: "A:\DOCS" prints as "\DOCS".
      std::string path = node_path_text(t_, dir, 0xFFFF).value_or("A:\\");
      text(std::string(6, ' ') + "Path: " + path.substr(2));
      line_end();
    }
    // Counted by a walk of its own, since the tree's directory_totals belong to the tree window's
    // current directory.
    uint32_t files = 0, bytes = 0;
    walk_directory_files(t_, dir, [&](uint16_t r) {
      ++files;
      bytes += t_.record_size(r);
      return true;
    });
    text(std::string(12, ' ') + grouped(files) + " files using " + grouped(bytes) + " bytes");
    line_end();
    line_end();
  }
  void file_line(uint16_t r) {
    top_of_page();
    std::string entry = format_file_entry(t_, r, COLUMN_SIZE | COLUMN_ATTRIBUTES | COLUMN_DATE, s_.separator,
                                          s_.international);
    // Blanks this control code so that it does not reach the printer.
    if (entry.size() > 12 && entry[12] == '\x04') entry[12] = ' ';
    text(std::string(12, ' ') + entry);
    line_end();
  }

  const ArchiveTree& t_;
  std::string_view archive_;
  const CatalogSettings& s_;
  const std::function<bool(uint8_t)>& put_;
  const std::function<bool()>& escape_;
  uint16_t header_limit_;
  uint16_t page_ = 0, line_ = 0;
  uint8_t counter_ = 0;
};

}  // namespace

bool write_catalog(const ArchiveTree& t, std::string_view archive_path, const CatalogSettings& s,
                   const std::function<bool(uint8_t)>& put, const std::function<bool()>& escape) {
  Catalog c(t, archive_path, s, put, escape);
  try {
    // A failed write and Esc both end here as false; the bytes already put stay written.
    c.run();
  } catch (const PrintStop&) {
    return false;
  }
  return true;
}

// Always 16 characters for two-digit fields: 1994, 3, 7, 0, 5 gives " 3-07-94 12:05am". Hours 0
// and 12 both show as 12.
std::string catalog_date_time(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute) {
  auto two = [](unsigned v, char fill) {
    std::string s = std::to_string(v % 100);
    return s.size() < 2 ? std::string(1, fill) + s : s;
  };
  const char* suffix = hour >= 12 ? "pm" : "am";
  unsigned h = hour % 12 == 0 ? 12 : hour % 12;
  return two(month, ' ') + "-" + two(day, '0') + "-" + two(year % 100, '0') + " " + two(h, ' ') + ":" +
         two(minute, '0') + suffix;
}

void print_catalog(CommandContext& c, bool has_paths) {
  host::PrintJob job = c.host.host_query_print_begin(CATALOG_TITLE);
  if (job.ax == 0xFFFF) return;
  bool screen = job.bl == 0xFF;
  clear_message_lines(c.host, c.lines);
  write_message_line(c.host, uint8_t(c.lines - 2), 1, "Printing:");
  write_message_line(c.host, uint8_t(c.lines - 2), 11, CATALOG_TITLE, COLOR_TEXT);
  uint16_t handle = job.ax;
  auto put = [&](uint8_t b) {
    dos::Result<uint32_t> w = c.dos.write(handle, &b, 1);
    // DOS can report success with fewer bytes written, as on a full disk, so the count is checked
    // too.
    return w.ok() && w.value == 1;
  };
  // Saved before the screen case clears it, and restored whether or not the print ran to its end.
  uint16_t help = c.keys.help_context;
  if (screen) {
    c.keys.help_context = 0;
    c.host.host_clear_screen();
    for (char ch : std::string("Printing: ") + std::string(CATALOG_TITLE) + "\r\n\r\n") put(uint8_t(ch));
  }
  host::HostDateTime now = c.host.host_get_date_time();
  CatalogSettings s;
  s.page_length = job.dx;
  s.has_paths = has_paths;
  s.date_time = catalog_date_time(now.year, now.month, now.day, now.hour, now.minute);
  s.separator = c.separator;
  s.international = c.international;
  if (!write_catalog(c.tree, c.logger.state.archive_path, s, put, [&c] { return c.keys.poll_escape(); }))
    c.keys.flush_keys();
  c.keys.help_context = help;
  if (screen) c.request(REDRAW_EVERYTHING);
  c.host.host_query_print_end();
  clear_message_lines(c.host, c.lines);
  c.request(REDRAW_HINT_LINES);
}

}  // namespace vxr::zip
