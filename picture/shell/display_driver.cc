/*
 * Finds the active display adapter through BIOS calls and port probes, then loads a matching
 * driver file into a DOS memory block. Detection fills a two-slot record, and the driver number
 * follows from its primary type and the video mode. load_display_driver hands that number to
 * read_driver_image, which checks the image against it and then patches in the block's segment.
 * When the named file fails, the adapter's default file in the same folder gets one try. An image
 * that fails a check is freed again.
 */
#include "picture/shell/display_driver.h"

#include <cstring>

#include "picture/shell/conversion.h"
#include "picture/shell/host_file.h"
#include "platform/display/driver_file.h"

namespace vxr::picture {

namespace {

using display::VideoBios;

constexpr uint16_t slot(uint8_t type, uint8_t kind) { return uint16_t(type | (kind << 8)); }

// Display combination codes of interrupt 10h function 1A00h.
constexpr uint16_t COMBINATION[13] = {
    slot(0, 0), slot(1, 1), slot(2, 2), slot(0, 0), slot(3, 3), slot(3, 1), slot(0, 0),
    slot(5, 4), slot(5, 5), slot(0, 0), slot(4, 3), slot(4, 4), slot(4, 5),
};
// The display kind of an EGA by its switch setting, shifted right by one.
constexpr uint8_t EGA_SWITCH_KIND[6] = {2, 3, 1, 2, 3, 1};

constexpr uint16_t CRTC_COLOUR = 0x3D4, CRTC_MONO = 0x3B4, STATUS_MONO = 0x3BA;

uint16_t combination(uint8_t code) { return code < 13 ? COMBINATION[code] : 0; }

// Fills primary first, so the order of the probes decides which adapter lands there until the
// final swap.
void store(DisplayAdapterRecord& r, uint16_t value) {
  if (adapter_type(r.primary) == 0)
    r.primary = value;
  else
    r.secondary = value;
}

// Register 0Fh, the low byte of the cursor location, can be read back, so finding 66h there shows
// that a CRT controller answers at this port. The counter is volatile so that the delay is not
// optimised away, and the old cursor value is put back afterwards.
bool crtc_answers(VideoBios& bios, uint16_t port) {
  bios.out(port, 0x0F);
  uint8_t kept = bios.in(port + 1);
  bios.out(port + 1, 0x66);
  for (volatile int i = 0; i < 256;) i = i + 1;
  uint8_t back = bios.in(port + 1);
  bios.out(port + 1, kept);
  return back == 0x66;
}

// Returns a pointer into the string's own buffer, valid only while that string lives unchanged. A
// path that ends in a separator gives an empty name.
const char* file_name_part(const std::string& path) {
  const char* p = path.c_str();
  const char* name = p;
  for (const char* q = p; *q; q++)
    if (*q == '\\' || *q == '/') name = q + 1;
  return name;
}

uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

uint8_t detect_display_adapter(VideoBios& bios, DisplayAdapterRecord& r) {
  r = {};
  bool probe_ega = true, probe_cga = true, probe_mono = true;
  uint8_t al = 0x00, bl = 0, bh = 0;
  bios.display_combination(al, bl, bh);
  // AL comes back as 1Ah when the BIOS knows this function; its answer then replaces the EGA and
  // CGA probes.
  if (al == 0x1A) {
    r.primary = combination(bl);
    if (bh) r.secondary = combination(bh);
    probe_ega = probe_cga = probe_mono = false;
    // A monochrome slot is probed again, to tell a Hercules card from an MDA.
    if (adapter_type(r.primary) == ADAPTER_MDA) {
      r.primary = 0;
      probe_mono = true;
    }
    if (adapter_type(r.secondary) == ADAPTER_MDA) {
      r.secondary = 0;
      probe_mono = true;
    }
  }
  if (probe_ega) {
    uint8_t ebl = 0x10, cl = 0;
    bios.ega_information(ebl, cl);
    // BL still at 10h means that no EGA BIOS replied. A CL of 9 gives index 4 and so kind 3. A
    // monochrome EGA uses the mono ports and a colour one the CGA ports, so that probe is dropped,
    // while the other may still find a second card.
    if (ebl != 0x10) {
      uint8_t kind = (cl >> 1) < 6 ? EGA_SWITCH_KIND[cl >> 1] : 0;
      store(r, slot(ADAPTER_EGA, kind));
      if (kind == 1)
        probe_mono = false;
      else
        probe_cga = false;
    }
  }
  if (probe_cga && crtc_answers(bios, CRTC_COLOUR)) store(r, slot(ADAPTER_CGA, 2));
  if (probe_mono && crtc_answers(bios, CRTC_MONO)) {
    uint8_t first = bios.in(STATUS_MONO) & 0x80;
    bool changed = false;
    // A Hercules card toggles bit 7 of this port with vertical retrace and an MDA does not, so
    // 32768 reads without a change mean an MDA.
    for (int i = 0; i < 0x8000 && !changed; i++) changed = (bios.in(STATUS_MONO) & 0x80) != first;
    if (!changed) {
      store(r, slot(ADAPTER_MDA, 1));
    } else {
      uint8_t id = bios.in(STATUS_MONO) & 0x70;
      if (id == 0)
        store(r, slot(ADAPTER_HGC, 1));
      else if (id == 0x70)
        store(r, slot(ADAPTER_INCOLOR, 3));
      else
        store(r, slot(ADAPTER_HGC_PLUS, 1));
    }
  }
  auto mcga_or_vga = [](uint16_t s) { return adapter_type(s) == ADAPTER_MCGA || adapter_type(s) == ADAPTER_VGA; };
  if (adapter_type(r.secondary) != 0 && !mcga_or_vga(r.primary) && !mcga_or_vga(r.secondary)) {
    // The adapter whose display matches the current mode is the active one.
    bool mono_mode = (bios.video_mode() & 7) == 7;
    bool mono_primary = display_kind(r.primary) == 1;
    if (mono_mode != mono_primary) std::swap(r.primary, r.secondary);
  }
  return adapter_type(r.primary);
}

// In mode 7 only types with bit 7 set, the Hercules family, get a driver. In other modes types 2
// to 5 already equal their driver numbers, and an MDA gets none.
uint8_t choose_driver_number(VideoBios& bios) {
  DisplayAdapterRecord r;
  uint8_t type = detect_display_adapter(bios, r);
  if (type == 0) return DRIVER_NONE;
  if ((bios.video_mode() & 0x7F) == 7) return (type & 0x80) ? DRIVER_HERC : DRIVER_NONE;
  return type >= 2 && type <= 5 ? type : uint8_t(DRIVER_NONE);
}

const char* default_driver_file(uint8_t number) {
  for (const display::DriverSpec& s : display::DRIVER_SPECS)
    if (s.number == number) return s.file_name;
  return "";
}

int read_driver_image(int handle, uint8_t chosen, LoadedDriver& out) {
  free_display_driver(out);
  // Seeking to the end gives the size. The block gets 400h bytes more, rounded down to paragraphs:
  // a 5000-byte file takes 376 paragraphs, or 6016 bytes, so the file still fits.
  int64_t size = file_seek(handle, 0, 2);
  if (size < 0 || file_seek(handle, 0, 0) != 0) return PV_DRIVER_SIZE;
  if (size > int64_t(display::DRIVER_MAX_SIZE) || size < int64_t(display::DRIVER_MIN_SIZE))
    return PV_DRIVER_INVALID;
  // Exactly this many paragraphs, or nothing.
  if (!out.block.take(uint32_t((size_t(size) + 0x400) / 16), false)) return PV_DRIVER_MEMORY;
  out.data = out.block.data();
  out.bytes = out.block.size();
  out.size = size_t(size);
  out.segment = out.block.segment();
  int result = PV_OK;
  if (file_read(handle, out.data, out.size) != long(out.size))
    result = PV_DRIVER_LOAD;
  else if (std::memcmp(out.data, display::DRIVER_SIGNATURE, sizeof display::DRIVER_SIGNATURE) != 0)
    result = PV_DRIVER_INVALID;
  else if (uint8_t n = out.data[display::DRV_NUMBER]; n != chosen && !(n == DRIVER_MCGA && chosen == DRIVER_VGA))
    result = PV_NO_DRIVER;  // a VGA can run the MCGA driver
  if (result != PV_OK) {
    free_display_driver(out);
    return result;
  }
  out.number = out.data[display::DRV_NUMBER];
  for (const display::GroupLayout& g : display::GROUP_LAYOUTS) {
    // An absent group has to stay zero: with a segment written in, driver_group_present would
    // later take it for present.
    if (!driver_group_present(out, g.entries[0])) continue;
    for (int i = 0; i < g.count; i++) {
      out.data[g.entries[i] + 2] = uint8_t(out.segment);
      out.data[g.entries[i] + 3] = uint8_t(out.segment >> 8);
    }
  }
  return PV_OK;
}

int load_display_driver(const std::string& path, VideoBios& bios, LoadedDriver& out) {
  uint8_t number = choose_driver_number(bios);
  if (number == DRIVER_NONE) return PV_NO_DRIVER;
  std::string used = path.size() > 255 ? path.substr(0, 255) : path;
  int result = PV_DRIVER_LOAD;
  if (int h = file_open_read(used); h >= 0) {
    result = read_driver_image(h, number, out);
    file_close(h);
  }
  if (result != PV_OK) {
    // The installed driver does not serve: the adapter's default file beside it.
    used = used.substr(0, size_t(file_name_part(used) - used.c_str())) + default_driver_file(number);
    int h = file_open_read(used);
    if (h < 0) return PV_DRIVER_LOAD;
    result = read_driver_image(h, number, out);
    file_close(h);
    if (result != PV_OK) return result;
  }
  out.used_name = file_name_part(used);
  return PV_OK;
}

void free_display_driver(LoadedDriver& d) {
  d.block.release();
  d.data = nullptr;
  d.bytes = d.size = 0;
}

bool driver_group_present(const LoadedDriver& d, size_t init_slot) {
  if (!d.data || d.bytes < init_slot + 4) return false;
  return rd16(d.data + init_slot) != 0 || rd16(d.data + init_slot + 2) != 0;
}

// An offset outside the block reads as 0, as does a record with no driver loaded.
uint16_t driver_word(const LoadedDriver& d, size_t offset) {
  return d.data && d.bytes >= offset + 2 ? rd16(d.data + offset) : 0;
}

}  // namespace vxr::picture
