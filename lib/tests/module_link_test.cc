/*
 * Checks how a module finds the interface block named by its command tail, works on the link's
 * copies of the tables and hands results back. Each Fixture joins an arena, a host that records
 * calls by name and a link; a block must be placed in the arena before run_module or
 * attach_interface_block can succeed. run_module attaches, calls the test's body with the link,
 * then detaches. The tests read the arena directly afterwards, which shows what really reached the
 * block.
 */
#include "lib/module_link.h"

#include <gtest/gtest.h>

#include "lib/critical_error.h"
#include "lib/module_startup.h"
#include "host/block_setup.h"
#include "host/recording_host.h"

using namespace vxr;
using namespace vxr::lib;
using host::RecordingHost;

namespace {

// Member order matters: link is built from arena and host, and its printer appends to printed, so
// those three must come first. The arena's memory is created only in the constructor body, so a
// block can be placed only after that.
struct Fixture {
  mem::Arena arena;
  RecordingHost host;
  std::string printed;
  ModuleLink link{arena, host, [this](std::string_view s) { printed += s; }};
  Fixture() { EXPECT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0); }

  // Builds equal tables on each call, so a test can compare what comes back with a fresh copy.
  // table2 keeps its default, for the module body to fill.
  ModuleTables host_tables() const {
    ModuleTables t;
    host::set_table_text(t.table1, "C:\\DOCS\\REPORT.WP5");
    t.table3[1] = 2;
    return t;
  }
  void place(uint16_t seg, uint16_t off) {
    host::place_interface_block(arena, seg, off, host_tables(), factory_configuration_record());
  }
};

ModuleArgs tail_args(std::string_view tail) { return {CommandTail::from_text(tail), {"mod.vxp"}}; }

// A module that reads table 1 and asks for the next module.
uint16_t chain_to_b(ModuleLink& link) {
  EXPECT_EQ(host::table_text(link.tables().table1), "C:\\DOCS\\REPORT.WP5");
  // This changes the link's table only. The text reaches the block when run_module detaches.
  host::set_table_text(link.tables().table2, "testmod_b.vxp");
  return RESULT_CHAIN;
}

}  // namespace

TEST(TakeFirstArgument, Rules) {
  struct Case { const char* tail; ArgumentRule rule; std::optional<std::string> arg; } cases[] = {
      {" 4096:0", ArgumentRule::BLANK_OR_CR, "4096:0"},
      {" \t 4096:0 extra", ArgumentRule::BLANK_OR_CR, "4096:0"},
      {" 4096:0 extra", ArgumentRule::BELOW_BLANK, "4096:0 extra"},  // only a control byte ends it
      {" 4096:0\textra", ArgumentRule::BELOW_BLANK, "4096:0"},
      {"", ArgumentRule::BLANK_OR_CR, std::nullopt},
      {"    ", ArgumentRule::BELOW_BLANK, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(take_first_argument(CommandTail::from_text(c.tail), c.rule), c.arg) << c.tail;
  // Bytes past the length byte are not the tail's, CR or not.
  CommandTail t = CommandTail::from_text("  ");
  // The tail is two blanks long, so index 2 is the first byte beyond it. A scan that ignored the
  // length would return "7".
  t.text[2] = '7';
  EXPECT_EQ(take_first_argument(t, ArgumentRule::BLANK_OR_CR), std::nullopt);
}

TEST(ParseBlockAddress, DecimalWithWrap) {
  struct Case { const char* text; BlockAddress a; } cases[] = {
      {"2345:6789", {0x0929, 0x1A85}}, {"2345,6789", {0x0929, 0x1A85}}, {"2345 6789", {0x0929, 0x1A85}},
      {"70000:10", {4464, 10}},        {"1234::5678", {1234, 0}},       {"", {0, 0}},
      {"4096:0", {0x1000, 0}},         {"4096", {0x1000, 0}},           {"12:34xyz", {12, 34}},
  };
  // Numbers wrap at 16 bits: 70000 - 65536 = 4464. One separator is skipped, so the second colon
  // in "1234::5678" stands where a digit should and the offset stays 0.
  for (const auto& c : cases) EXPECT_EQ(parse_block_address(c.text), c.a) << c.text;
}

// Start-up over tails: where a block stands at the parsed address the module
// runs and leaves its result and tables; elsewhere it ends with 1, silently.
TEST(ModuleStartup, TailsTable) {
  struct Case {
    StartupForm form;
    std::string tail;
    std::vector<std::string> argv;
    std::optional<BlockAddress> block;  // where to place one
    int exit_code;
  } cases[] = {
      {StartupForm::OWN, " 2345:6789", {"m"}, BlockAddress{0x0929, 0x1A85}, 0},
      {StartupForm::OWN, " 2345,6789", {"m"}, BlockAddress{0x0929, 0x1A85}, 0},
      {StartupForm::GATE, " 2345:6789", {"m"}, BlockAddress{0x0929, 0x1A85}, 0},
      {StartupForm::STANDARD, " 9 2345:6789", {"m", "9", "2345:6789"}, BlockAddress{0x0929, 0x1A85}, 0},
      {StartupForm::OWN, " 70000:10", {"m"}, BlockAddress{4464, 10}, 0},
      {StartupForm::OWN, " 1234::5678", {"m"}, BlockAddress{1234, 0}, 0},
      {StartupForm::OWN, " 2345:6789", {"m"}, std::nullopt, 1},  // no block there
      {StartupForm::OWN, "", {"m"}, std::nullopt, 1},
      {StartupForm::GATE, "   ", {"m"}, std::nullopt, 1},
      {StartupForm::STANDARD, " 2345:6789", {"m"}, BlockAddress{0x0929, 0x1A85}, 1},  // one argument
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail + " form " + std::to_string(int(c.form)));
    // A fresh arena for each row keeps a block placed by an earlier row from satisfying one that
    // expects none.
    Fixture f;
    if (c.block) f.place(c.block->segment, c.block->offset);
    bool ran = false;
    int rc = run_module(f.link, {c.form, true}, {CommandTail::from_text(c.tail), c.argv}, [&](ModuleLink& l) {
      ran = true;
      return chain_to_b(l);
    });
    EXPECT_EQ(rc, c.exit_code);
    // The body must not run when no block was attached, since the link would have no tables to
    // give it.
    EXPECT_EQ(ran, rc == 0);
    EXPECT_EQ(f.printed, "");
    if (rc != 0) {
      EXPECT_TRUE(f.host.calls().empty());
      continue;
    }
    EXPECT_EQ(f.link.block(), *c.block);
    EXPECT_EQ(f.link.service_entry(), 0xF000E000u);
    // The body's return value goes into the block's result word, while run_module itself returns
    // 0.
    EXPECT_EQ(host::read_block_result(f.arena, c.block->segment, c.block->offset), RESULT_CHAIN);
    ModuleTables back = host::read_block_tables(f.arena, c.block->segment, c.block->offset);
    EXPECT_EQ(back.table1, f.host_tables().table1);
    EXPECT_EQ(host::table_text(back.table2), "testmod_b.vxp");
    EXPECT_EQ(back.table3, f.host_tables().table3);
    EXPECT_EQ(f.link.config().bytes, factory_configuration_record().bytes);
  }
}

TEST(ModuleStartup, CallOrder) {
  Fixture f;
  // The tail gives the segment in decimal: 4096 is 1000h, the segment this block must stand at to
  // be found.
  f.place(mem::IFACE_SEG, 0);
  int rc = run_module(f.link, {StartupForm::OWN, true}, tail_args(" 4096:0"), [](ModuleLink& l) {
    l.host().host_write_string("hello");
    l.call_host(host::CMD_IDLE);
    return uint16_t(0);
  });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(f.host.names(),
            (std::vector<std::string>{"host_module_begin", "host_write_string", "host_command", "host_module_end"}));
  EXPECT_EQ(f.host.count_command(host::CMD_IDLE), 1u);

  // The gate form asks for the history segment, installs its critical-error
  // handler for the work, keeps the host's directory and removes the handler.
  Fixture g;
  g.place(mem::IFACE_SEG, 0);
  bool installed = false;
  ASSERT_EQ(run_module(g.link, {StartupForm::GATE, false}, tail_args(" 4096:0"),
                       [&](ModuleLink& l) {
                         // Sampled inside the body because the handler is gone again by the time
                         // run_module returns.
                         installed = l.critical_errors && l.critical_errors->installed();
                         return uint16_t(0);
                       }),
            0);
  EXPECT_TRUE(installed);
  EXPECT_EQ(g.host.names(), (std::vector<std::string>{"host_command", "host_hook_interrupt", "host_set_hook_segment",
                                                      "host_get_current_dir", "host_unhook_interrupt"}));
  EXPECT_EQ(g.host.count_command(host::CMD_HISTORY_SEGMENT), 1u);
}

TEST(ModuleStartup, CorruptedSignatureAtDetach) {
  Fixture f;
  f.place(mem::IFACE_SEG, 0);
  ModuleTables before = host::read_block_tables(f.arena);
  int rc = run_module(f.link, {StartupForm::OWN, false}, tail_args(" 4096:0"), [&](ModuleLink& l) {
    host::set_table_text(l.tables().table2, "x");
    // Damages the block while the link is attached, so attaching succeeds and only the check at
    // detach can notice. The body's result 3 and its table 2 text must then both stay out of the
    // block.
    f.arena.wr8(mem::IFACE_BLOCK + 3, 0x04);
    return uint16_t(3);
  });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(f.printed, "\r\nError283CodeMangle");
  EXPECT_EQ(host::read_block_result(f.arena), 0);
  EXPECT_EQ(host::read_block_tables(f.arena).table2, before.table2);
}

TEST(ModuleStartup, EndModuleFromDeepCode) {
  Fixture f;
  f.place(mem::IFACE_SEG, 0);
  // The return type is spelled out because the body has no return statement:
  // stop_not_enough_memory ends the module from inside. Without it the lambda would be deduced as
  // returning void.
  int rc = run_module(f.link, {StartupForm::OWN, true}, tail_args(" 4096:0"), [](ModuleLink& l) -> uint16_t {
    stop_not_enough_memory(l);
  });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(f.printed, "Not enough memory\r\n");
  // Ending this way skips host_module_end, so the begin call stands alone.
  EXPECT_EQ(f.host.names(), std::vector<std::string>{"host_module_begin"});
}

TEST(ModuleLink, ConfigurationRecordLength) {
  Fixture f;
  f.place(mem::IFACE_SEG, 0);
  ASSERT_EQ(f.link.attach_interface_block("4096:0"), 0);
  // One byte longer than the 271-byte record, so the same buffer serves for a length too short
  // (270), one too long (272) and a guard byte after an exact read.
  std::array<uint8_t, 272> buf;
  buf.fill(0xAA);
  EXPECT_EQ(f.link.get_configuration_record(std::span(buf).first(270)), -1);
  EXPECT_EQ(f.link.get_configuration_record(std::span(buf)), -1);
  EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0xAA; }));
  // The buffer still holds AAh throughout, so even a partial write by the refused call would show
  // in the block's record.
  EXPECT_EQ(f.link.put_configuration_record(std::span(buf).first(270)), -1);
  EXPECT_EQ(host::read_block_config(f.arena).bytes, factory_configuration_record().bytes);

  ASSERT_EQ(f.link.get_configuration_record(std::span(buf).first(271)), 0);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 271, factory_configuration_record().bytes.begin()));
  EXPECT_EQ(buf[271], 0xAA);
  buf[CFG_ERROR_BEEP] = 0;
  ASSERT_EQ(f.link.put_configuration_record(std::span(buf).first(271)), 0);
  EXPECT_FALSE(host::read_block_config(f.arena).error_beep());
}

// Tables near the top of a segment wrap within it, as string moves do on DOS.
TEST(ModuleLink, TablesWrapWithinTheSegment) {
  Fixture f;
  ModuleTables t;
  for (size_t i = 0; i < t.table1.size(); ++i) t.table1[i] = uint8_t(i);
  host::place_interface_block(f.arena, 0x3000, 0xFF00, t, factory_configuration_record());
  // Table 1 starts at FF20h, 20h past the block. E0h bytes fit below the segment's end, as FF20h +
  // E0h = 10000h, so the byte with index E0h is the first to wrap.
  ASSERT_EQ(f.arena.rd16(mem::linear(0x3000, 0xFF0C)), 0xFF20);
  EXPECT_EQ(f.arena.rd8(mem::linear(0x3000, 0x0000)), 0xE0);  // table 1 byte E0h wrapped to offset 0
  // 12288:65280 is 3000h:FF00h. A flat read of table 1 would run on into linear 40000h instead of
  // returning to 30000h.
  ASSERT_EQ(f.link.attach_interface_block("12288:65280"), 0);
  EXPECT_EQ(f.link.tables().table1, t.table1);
}
