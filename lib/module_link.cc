/*
 * Ties a module to the memory block it shares with its host. Attaching parses the address, checks
 * the signature and copies three tables in; the module then works on its copies until detaching
 * checks again and writes them back with the result. Block and record access goes through
 * read_segment and write_segment, one byte at a time. Attach has to come before the other block
 * and record calls, since it sets the addresses they use.
 */
#include "lib/module_link.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vxr::lib {

CommandTail CommandTail::from_text(std::string_view s) {
  CommandTail t;
  // The last of the 127 bytes is kept for the CR, which the length does not count: "AB" gives
  // length 2 with the CR at index 2.
  size_t n = std::min<size_t>(s.size(), t.text.size() - 1);
  std::memcpy(t.text.data(), s.data(), n);
  t.length = uint8_t(n);
  t.text[n] = '\r';
  return t;
}

std::optional<std::string> take_first_argument(const CommandTail& tail, ArgumentRule rule) {
  // The length byte bounds the scan: past it lies whatever the PSP holds.
  const std::string_view s = tail.view();
  size_t i = 0;
  while (i < s.size() && uint8_t(s[i]) <= 0x20) ++i;
  if (i == s.size()) return std::nullopt;
  size_t end = i;
  while (end < s.size()) {
    uint8_t c = uint8_t(s[end]);
    // From "12:34 X" the first rule takes everything, as a blank does not end it, while the second
    // takes "12:34".
    if (rule == ArgumentRule::BELOW_BLANK ? c < 0x20 : (c == '\r' || c <= 0x20)) break;
    ++end;
  }
  return std::string(s.substr(i, end - i));
}

BlockAddress parse_block_address(std::string_view text) {
  size_t i = 0;
  auto number = [&] {
    // The cast wraps each step, so 65537 reads as 1.
    uint16_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') v = uint16_t(v * 10 + (text[i++] - '0'));
    return v;
  };
  BlockAddress a;
  a.segment = number();
  if (i < text.size()) ++i;  // the separator, whatever it is
  a.offset = number();
  return a;
}

namespace {
// Any fixed value does: it only has to survive unchanged until detach.
constexpr uint32_t STATE_TOKEN = 0x5EC0DA7A;
}  // namespace

ModuleLink::ModuleLink(mem::Arena& arena, host::HostServices& host, std::function<void(std::string_view)> print)
    : arena_(arena), host_(host), print_(std::move(print)) {}

void ModuleLink::print(std::string_view text) const {
  if (print_) {
    print_(text);
    return;
  }
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(1, text.data() + done, text.size() - done);
    // A short write is continued from where it stopped; an error or a zero count drops the rest of
    // the text.
    if (n <= 0) break;
    done += size_t(n);
  }
}

void ModuleLink::read_segment(uint16_t seg, uint16_t off, std::span<uint8_t> out) const {
  for (size_t i = 0; i < out.size(); ++i) out[i] = arena_.rd8(mem::linear(seg, uint16_t(off + i)));
}

void ModuleLink::write_segment(uint16_t seg, uint16_t off, std::span<const uint8_t> in) {
  for (size_t i = 0; i < in.size(); ++i) arena_.wr8(mem::linear(seg, uint16_t(off + i)), in[i]);
}

uint16_t ModuleLink::block_word(size_t field) const {
  uint8_t b[2];
  read_segment(block_.segment, uint16_t(block_.offset + field), b);
  return uint16_t(b[0] | (b[1] << 8));
}

bool ModuleLink::signature_ok() const {
  std::array<uint8_t, 6> sig;
  read_segment(block_.segment, uint16_t(block_.offset + IB_SIGNATURE), sig);
  return sig == IB_SIGNATURE_BYTES;
}

int ModuleLink::attach_interface_block(std::string_view address_text) {
  state_token_ = STATE_TOKEN;
  block_ = parse_block_address(address_text);
  config_ = {block_.segment, block_word(IB_CONFIG)};
  if (!signature_ok()) return EXIT_BAD_BLOCK;
  copy_tables_in();
  // The offset goes in the low word and the segment in the high word.
  service_entry_ = uint32_t(block_word(IB_SERVICE_OFF)) | (uint32_t(block_word(IB_SERVICE_SEG)) << 16);
  attached_ = true;
  return 0;
}

void ModuleLink::copy_tables_in() {
  read_segment(block_.segment, block_word(IB_TABLE1), tables_.table1);
  read_segment(block_.segment, block_word(IB_TABLE2), tables_.table2);
  read_segment(block_.segment, block_word(IB_TABLE3), tables_.table3);
}

int ModuleLink::detach_interface_block(uint16_t result) {
  // The token is zero until an attach sets it, so a detach without one fails here, before anything
  // is written to the block.
  if (state_token_ != STATE_TOKEN || !signature_ok()) {
    print(MANGLE_MESSAGE);
    return EXIT_BAD_BLOCK;
  }
  const uint8_t r[2] = {uint8_t(result), uint8_t(result >> 8)};
  write_segment(block_.segment, uint16_t(block_.offset + IB_RESULT), r);
  write_segment(block_.segment, block_word(IB_TABLE1), tables_.table1);
  write_segment(block_.segment, block_word(IB_TABLE2), tables_.table2);
  write_segment(block_.segment, block_word(IB_TABLE3), tables_.table3);
  return 0;
}

int ModuleLink::get_configuration_record(std::span<uint8_t> buffer) const {
  if (buffer.size() != CONFIG_RECORD_SIZE) return -1;
  read_segment(config_.segment, config_.offset, buffer);
  return 0;
}

int ModuleLink::put_configuration_record(std::span<const uint8_t> buffer) {
  if (buffer.size() != CONFIG_RECORD_SIZE) return -1;
  write_segment(config_.segment, config_.offset, buffer);
  return 0;
}

uint16_t ModuleLink::call_host(uint16_t command, uint16_t bx, uint16_t cx, uint16_t dx) {
  // The whole reply is kept because only AX is returned; the next command replaces it.
  last_ = host_.host_command(command, bx, cx, dx);
  return last_.ax;
}

}  // namespace vxr::lib
