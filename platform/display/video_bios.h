// The emulated video BIOS and adapter ports that adapter detection reads.
// The machine's adapters come from a profile (option `VXR_ADAPTER`, default
// "vga"); each profile answers interrupt 10h functions 1A00h and 12h/BL=10h
// and the CRT controller and status ports as that hardware would.
#pragma once
#include <cstdint>
#include <string>

namespace vxr::display {

struct AdapterProfile {
  const char* name;
  bool has_dcc;           // answers 1A00h with AL = 1Ah
  uint8_t dcc_active;     // BL
  uint8_t dcc_alternate;  // BH
  bool ega_info;          // answers 12h/BL=10h
  uint8_t ega_switches;   // CL
  bool crtc_colour;       // a CRT controller at 3D4h
  bool crtc_mono;         // a CRT controller at 3B4h
  bool mono_retrace;      // 3BAh bit 7 toggles (the Hercules family)
  uint8_t herc_id;        // 3BAh bits 4-6
  uint8_t text_mode;      // the text mode the machine starts in: 3 or 7
};

// Known profiles, "vga" first; nullptr when the name is not one of them.
const AdapterProfile* find_adapter_profile(const std::string& name);
// The names, for messages: "vga, mcga, ...".
std::string adapter_profile_names();

// One machine's video hardware as the probes see it. The CRT controller
// registers hold what was written to them; the status port moves on reads.
class VideoBios {
 public:
  explicit VideoBios(const AdapterProfile& p, uint8_t video_mode);
  const AdapterProfile& profile() const { return *p_; }

  // Interrupt 10h AX=1A00h: AL, BL, BH as returned (AL stays 00h without support).
  void display_combination(uint8_t& al, uint8_t& bl, uint8_t& bh) const;
  // Interrupt 10h AH=12h BL=10h: BL and CL as returned (BL stays 10h without an EGA).
  void ega_information(uint8_t& bl, uint8_t& cl) const;
  // Interrupt 10h AH=0Fh: the current video mode.
  uint8_t video_mode() const { return mode_; }
  void set_video_mode(uint8_t m) { mode_ = m; }

  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

 private:
  const AdapterProfile* p_;
  uint8_t mode_;
  uint8_t index_colour_ = 0, index_mono_ = 0;
  uint8_t regs_colour_[32] = {}, regs_mono_[32] = {};
  uint32_t status_reads_ = 0;
};

// The profile this process runs with: `VXR_ADAPTER`, else "vga". An unknown
// name falls back to "vga".
const AdapterProfile& machine_adapter_profile();

}  // namespace vxr::display
