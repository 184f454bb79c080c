/*
 * Emulates one machine's video hardware from a fixed table of adapter profiles. The start-up
 * profile is picked by name from the environment, and a VideoBios then keeps a pointer to such a
 * row and checks it before it answers any BIOS query or data or status port. A CRT controller
 * register is reached in two steps, an index write followed by a data read or write, and both
 * status ports advance one shared read counter.
 */
#include "platform/display/video_bios.h"

#include <cstdlib>

namespace vxr::display {

namespace {

// EGA switch settings (CL): 09h an enhanced colour display, 0Bh a monochrome one.
constexpr uint8_t EGA_ECD = 0x09, EGA_MONO = 0x0B;

//  name            dcc    BL    BH    ega    CL        3D4    3B4    retr.  id    mode
constexpr AdapterProfile PROFILES[] = {
    {"vga",          true,  0x08, 0x00, true,  EGA_ECD,  true,  false, false, 0x00, 3},
    {"vga-mono",     true,  0x07, 0x00, true,  EGA_MONO, false, true,  false, 0x00, 7},
    {"mcga",         true,  0x0C, 0x00, false, 0,        true,  false, false, 0x00, 3},
    {"mcga-mono",    true,  0x0B, 0x00, false, 0,        true,  false, false, 0x00, 3},
    {"ega",          false, 0,    0,    true,  EGA_ECD,  true,  false, false, 0x00, 3},
    {"ega-mono",     false, 0,    0,    true,  EGA_MONO, false, true,  false, 0x00, 7},
    {"cga",          false, 0,    0,    false, 0,        true,  false, false, 0x00, 3},
    {"mda",          false, 0,    0,    false, 0,        false, true,  false, 0x00, 7},
    {"herc",         false, 0,    0,    false, 0,        false, true,  true,  0x00, 7},
    {"herc-plus",    false, 0,    0,    false, 0,        false, true,  true,  0x10, 7},
    {"herc-incolor", false, 0,    0,    false, 0,        false, true,  true,  0x70, 7},
    {"vga+mda",      true,  0x08, 0x01, true,  EGA_ECD,  true,  true,  false, 0x00, 3},
    {"vga+herc",     true,  0x08, 0x01, true,  EGA_ECD,  true,  true,  true,  0x00, 3},
    {"ega+cga",      false, 0,    0,    true,  EGA_MONO, true,  true,  false, 0x00, 3},
    {"ega+mda",      false, 0,    0,    true,  EGA_ECD,  true,  true,  false, 0x00, 3},
    {"cga+mda",      false, 0,    0,    false, 0,        true,  true,  false, 0x00, 3},
    {"cga+herc",     false, 0,    0,    false, 0,        true,  true,  true,  0x00, 3},
};

// The index port of each CRT controller; its data port is the next address up, so 3D5h and 3B5h.
constexpr uint16_t CRTC_COLOUR = 0x3D4, CRTC_MONO = 0x3B4, STATUS_COLOUR = 0x3DA, STATUS_MONO = 0x3BA;

}  // namespace

// The match is exact, case included. The pointer leads into the constant table and so stays valid
// for the whole run.
const AdapterProfile* find_adapter_profile(const std::string& name) {
  for (const AdapterProfile& p : PROFILES)
    if (name == p.name) return &p;
  return nullptr;
}

std::string adapter_profile_names() {
  std::string s;
  for (const AdapterProfile& p : PROFILES) {
    if (!s.empty()) s += ", ";
    s += p.name;
  }
  return s;
}

// Unset and unknown names both end at row 0, so "vga" has to stay the first row.
const AdapterProfile& machine_adapter_profile() {
  const char* s = std::getenv("VXR_ADAPTER");
  const AdapterProfile* p = s ? find_adapter_profile(s) : nullptr;
  return p ? *p : PROFILES[0];
}

// Only the address of the profile is kept, so the profile must outlive this object; rows of the
// table do.
VideoBios::VideoBios(const AdapterProfile& p, uint8_t video_mode) : p_(&p), mode_(video_mode) {}

// Without support the registers are left as the caller loaded them, and a probe sees the missing
// 1Ah in AL.
void VideoBios::display_combination(uint8_t& al, uint8_t& bl, uint8_t& bh) const {
  if (!p_->has_dcc) return;
  al = 0x1A;
  bl = p_->dcc_active;
  bh = p_->dcc_alternate;
}

void VideoBios::ega_information(uint8_t& bl, uint8_t& cl) const {
  if (!p_->ega_info) return;
  bl = 0x03;  // 256 KiB of video memory
  cl = p_->ega_switches;
}

// Absent hardware and unhandled ports, the index ports among them, read as FFh. Masking the index
// with 31 keeps it inside the 32 registers: index 2Eh reaches register 0Eh.
uint8_t VideoBios::in(uint16_t port) {
  switch (port) {
    case CRTC_COLOUR + 1:
      return p_->crtc_colour ? regs_colour_[index_colour_ & 31] : 0xFF;
    case CRTC_MONO + 1:
      return p_->crtc_mono ? regs_mono_[index_mono_ & 31] : 0xFF;
    case STATUS_MONO: {
      if (!p_->crtc_mono) return 0xFF;
      // Bit 6 of the count flips every 64 reads, so on a Hercules profile reads 64 to 127 show bit
      // 7 set and reads 128 to 191 show it clear. A loop polling for a change therefore ends.
      status_reads_++;
      // Hercules cards show the vertical retrace in bit 7 and their model in
      // bits 4-6; a plain monochrome adapter's bit 7 never moves.
      uint8_t retrace = (p_->mono_retrace && ((status_reads_ >> 6) & 1)) ? 0x80 : 0;
      return uint8_t(retrace | p_->herc_id | 0x01);
    }
    case STATUS_COLOUR:
      if (!p_->crtc_colour) return 0xFF;
      status_reads_++;
      // Bit 0 alternates on every read and bit 3 every 64 reads: read 64 gives 08h, read 65 gives
      // 09h.
      return uint8_t((status_reads_ & 1) | ((status_reads_ >> 6) & 1) << 3);
    default:
      return 0xFF;
  }
}

// An index is stored whole, even for an absent controller, and masked only when data moves. Data
// for an absent controller is dropped.
void VideoBios::out(uint16_t port, uint8_t v) {
  switch (port) {
    case CRTC_COLOUR: index_colour_ = v; break;
    case CRTC_MONO: index_mono_ = v; break;
    case CRTC_COLOUR + 1:
      if (p_->crtc_colour) regs_colour_[index_colour_ & 31] = v;
      break;
    case CRTC_MONO + 1:
      if (p_->crtc_mono) regs_mono_[index_mono_ & 31] = v;
      break;
    default: break;
  }
}

}  // namespace vxr::display
