/*
 * Builds display driver images and carries out calls into them without running code from the
 * image. build_driver_image fills the entry slots of the header with tokens, and driver_call turns
 * a slot's token into a native routine that works on a DisplayState. The TOKENS table joins the
 * two, so an entry without a row there cannot be called. Between the two steps a loader must write
 * the block's segment into each pointer, since driver_call compares it. Modes are read back from
 * the image, not from DRIVER_SPECS.
 */
#include "platform/display/driver_file.h"

#include <cstring>

namespace vxr::display {

namespace {

// A width of 0 marks a group the adapter lacks; build_driver_image tests for it.
constexpr ModeSpec NONE = {0, 0, 0, PaletteModel::MONO};

// Reads low byte first, one byte at a time, so the offset need not be aligned.
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void wr16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// The native routine a token names.
enum class Routine : uint8_t { NONE, INIT, PUT_ROW, END, SET_PALETTE, IDLE };

struct TokenRow {
  size_t slot;  // header offset whose token this is
  DriverGroup group;
  Routine routine;
};
constexpr TokenRow TOKENS[] = {
    {DRV_256_INIT, DriverGroup::C256, Routine::INIT},
    {DRV_256_PUT_ROW, DriverGroup::C256, Routine::PUT_ROW},
    {DRV_256_END, DriverGroup::C256, Routine::END},
    {DRV_256_SET_PALETTE, DriverGroup::C256, Routine::SET_PALETTE},
    {DRV_256_FIFTH, DriverGroup::C256, Routine::IDLE},
    {DRV_16_INIT, DriverGroup::C16, Routine::INIT},
    {DRV_16_PUT_ROW, DriverGroup::C16, Routine::PUT_ROW},
    {DRV_16_END, DriverGroup::C16, Routine::END},
    {DRV_16_SET_PALETTE, DriverGroup::C16, Routine::SET_PALETTE},
    {DRV_MONO_INIT, DriverGroup::MONO, Routine::INIT},
    {DRV_MONO_SECOND, DriverGroup::MONO, Routine::IDLE},
    {DRV_MONO_PUT_ROW, DriverGroup::MONO, Routine::PUT_ROW},
    {DRV_MONO_END, DriverGroup::MONO, Routine::END},
};

const TokenRow* find_token(uint16_t token) {
  for (const TokenRow& t : TOKENS)
    if (entry_token(t.slot) == token) return &t;
  return nullptr;
}

// The mode a group of this image sets up, from its header and descriptor.
ModeSpec group_mode(const uint8_t* image, size_t size, DriverGroup g) {
  ModeSpec m = NONE;
  // An offset past the end of a short image gives 0, which makes INIT skip the mode switch. The
  // header words are read without this test because driver_call has already required a full
  // header.
  auto mode_byte = [&](size_t at) { return at < size ? image[at] : uint8_t(0); };
  switch (g) {
    case DriverGroup::C256:
      m = {rd16(image + DRV_256_WIDTH), rd16(image + DRV_256_HEIGHT), mode_byte(DRV_MODE_256),
           PaletteModel::VGA_DAC};
      break;
    case DriverGroup::C16:
      m = {rd16(image + DRV_16_WIDTH), rd16(image + DRV_16_HEIGHT), mode_byte(DRV_MODE_16), PaletteModel::EGA};
      break;
    case DriverGroup::MONO:
      m = {rd16(image + DRV_MONO_WIDTH), rd16(image + DRV_MONO_HEIGHT), mode_byte(DRV_MODE_MONO),
           PaletteModel::MONO};
      break;
  }
  return m;
}

void put_pointer(uint8_t* image, size_t slot) {
  // A pointer is two words, the offset first; the token takes the place of the offset.
  wr16(image + slot, entry_token(slot));
  wr16(image + slot + 2, 0);  // the loader writes the block's segment here
}

void put_group(uint8_t* image, const GroupLayout& layout) {
  for (int i = 0; i < layout.count; i++) put_pointer(image, layout.entries[i]);
}

}  // namespace

// Usual geometry of each adapter's modes. The MCGA's 16-colour group exists
// in name only: the display loop uses its 256-colour mode instead.
const DriverSpec DRIVER_SPECS[5] = {
    {"VXR_HERC.DRV", 1, NONE, NONE, {720, 348, HERCULES_GRAPHICS_MODE, PaletteModel::MONO}, 90},
    {"VXR_CGA.DRV", 2, NONE, NONE, {640, 200, 0x06, PaletteModel::MONO}, 80},
    {"VXR_EGA.DRV", 3, NONE, {640, 350, 0x10, PaletteModel::EGA}, {640, 350, 0x0F, PaletteModel::MONO}, 80},
    {"VXR_MCGA.DRV", 4, {320, 200, 0x13, PaletteModel::VGA_DAC}, {320, 200, 0x13, PaletteModel::EGA},
     {640, 480, 0x11, PaletteModel::MONO}, 80},
    {"VXR_VGA.DRV", 5, {320, 200, 0x13, PaletteModel::VGA_DAC}, {640, 480, 0x12, PaletteModel::EGA},
     {640, 480, 0x11, PaletteModel::MONO}, 80},
};

std::vector<uint8_t> build_driver_image(const DriverSpec& spec) {
  // Starts all zero, so the slots and sizes of an absent group stay zero.
  std::vector<uint8_t> img(DRV_FILE_SIZE, 0);
  uint8_t* p = img.data();
  std::memcpy(p, DRIVER_SIGNATURE, sizeof DRIVER_SIGNATURE);
  p[DRV_NUMBER] = spec.number;
  if (spec.c256.width) {
    // The layouts are indexed 0 for 256 colours, 1 for 16 colours and 2 for monochrome.
    put_group(p, GROUP_LAYOUTS[0]);
    wr16(p + DRV_256_WIDTH, spec.c256.width);
    wr16(p + DRV_256_HEIGHT, spec.c256.height);
  }
  if (spec.c16.width) {
    put_group(p, GROUP_LAYOUTS[1]);
    wr16(p + DRV_16_WIDTH, spec.c16.width);
    wr16(p + DRV_16_HEIGHT, spec.c16.height);
  }
  if (spec.mono.width) {
    put_group(p, GROUP_LAYOUTS[2]);
    wr16(p + DRV_MONO_WIDTH, spec.mono.width);
    wr16(p + DRV_MONO_HEIGHT, spec.mono.height);
    wr16(p + DRV_MONO_ROW_BYTES, spec.mono_row_bytes);
  }
  std::memcpy(p + DRV_DESCRIPTOR, DRV_DESCRIPTOR_TAG, sizeof DRV_DESCRIPTOR_TAG);
  // Written for absent groups too, where NONE supplies 0.
  p[DRV_MODE_256] = spec.c256.bios_mode;
  p[DRV_MODE_16] = spec.c16.bios_mode;
  p[DRV_MODE_MONO] = spec.mono.bios_mode;
  return img;
}

// Returns 0 when the routine ran or had nothing to do, and -1 when the call is refused, in which
// case the display state is left alone.
int driver_call(const uint8_t* image, size_t image_size, uint16_t segment, size_t slot,
                const DriverCallArgs& a, DisplayState& d) {
  // The 4 covers the whole pointer, token and segment, so both reads below stay inside the header.
  if (image_size < DRV_HEADER_SIZE || slot + 4 > DRV_HEADER_SIZE) return -1;
  if (rd16(image + slot + 2) != segment) return -1;  // not relocated: would run off into nowhere
  // Each slot runs only its own routine: a token moved to another slot
  // would hand that routine arguments of another kind.
  const TokenRow* t = find_token(rd16(image + slot));
  if (!t || t->slot != slot) return -1;
  switch (t->routine) {
    case Routine::INIT: {
      ModeSpec m = group_mode(image, image_size, t->group);
      // Switching the video mode is optional: with no callback, or a mode byte of 0, only the
      // display state is set up.
      if (a.set_video_mode && m.bios_mode) a.set_video_mode(m.bios_mode);
      graphics_init(d, m);
      return 0;
    }
    case Routine::END:
      // Only the Hercules mode is followed by a switch to text mode 7; the other modes just end
      // the graphics state.
      if (a.set_video_mode && group_mode(image, image_size, t->group).bios_mode == HERCULES_GRAPHICS_MODE)
        a.set_video_mode(0x07);
      graphics_end(d);
      return 0;
    case Routine::PUT_ROW:
      if (!a.data) return -1;
      switch (t->group) {
        case DriverGroup::C256: put_row_indices(d, a.data, a.count, a.row); break;
        case DriverGroup::C16: put_row_planes(d, a.data, a.count, a.row); break;
        // Takes the row before the count, unlike the two calls above.
        case DriverGroup::MONO: put_row_mono(d, a.data, a.row, a.count); break;
      }
      return 0;
    case Routine::SET_PALETTE:
      if (!a.data) return -1;
      // TOKENS has no palette row for the monochrome group, so the other branch means 16 colours.
      if (t->group == DriverGroup::C256)
        set_palette_rgb(d, a.data, a.count);
      else
        set_palette_ega(d, a.data, a.count);
      return 0;
    // Idle entries succeed without touching the display, so a program may call them freely.
    case Routine::IDLE:
    case Routine::NONE:
      return 0;
  }
  // Each case above returns, so only a routine value outside the enum gets here.
  return -1;
}

}  // namespace vxr::display
