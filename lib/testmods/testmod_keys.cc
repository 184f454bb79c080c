// Test module of the gate form's keys: it shows every key word get_key
// returns on the top rows and acts on a few letters. h gives it a help
// context (F1 then runs the help module), y asks a yes/no question, p
// pushes 65 keys into the ring, o opens A:\X.TXT (the critical-error box
// answers for a drive that is not ready), l asks for a line through host
// command 1Ch and d through the input dialog 1Bh (F1 there shows help and
// goes on with 1Fh), q ends.
#include <cstdio>
#include <string>

#include "host/module_main.h"
#include "lib/critical_error.h"
#include "lib/help_handoff.h"
#include "lib/key_ring.h"
#include "lib/script_image.h"
#include "platform/bios/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/run_context.h"

using namespace vxr;

namespace {

constexpr uint8_t LOG_ROWS = 4;     // the key log cycles over rows 1-4
constexpr uint8_t RESULT_ROW = 20;  // below the critical-error box's area

struct Log {
  host::HostServices& h;
  uint8_t row = 1;
  void show(const std::string& text, uint8_t at = 0) {
    h.host_goto(at ? at : row, 1);
    h.host_write_string_n(text, 40);
    if (!at) row = uint8_t(row % LOG_ROWS + 1);
  }
};

std::string hex4(uint16_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v);
  return b;
}

uint16_t testmod_keys(lib::ModuleLink& link) {
  host::HostServices& h = link.host();
  bios::Machine& m = dos::run_context().machine();
  lib::BiosKeySource source(m.keyboard());
  lib::KeyInput keys(h, source, &m.speaker(), link.config());
  keys.set_help_handoff([&](uint16_t topic) {
    if (int rc = lib::help_handoff(link, topic)) lib::end_module(rc);
  });
  h.host_set_output_mode(0);
  h.host_use_text_color();
  h.host_clear_screen();
  for (uint8_t r = 6; r <= 18; ++r) {  // a pattern under the box's area
    h.host_goto(r, 10);
    h.host_write_string("....:....|....:....|....:....|....:....|....:....|....:....|");
  }
  Log log{h};
  for (;;) {
    uint16_t k = keys.get_key();
    log.show("key " + hex4(k));
    switch (uint8_t(k)) {
      case 'q':
        return lib::RESULT_RETURN;
      case 'h':
        keys.help_context = lib::help_topic('D', '4');
        break;
      case 'y': {
        lib::YesNo a = keys.ask_yes_no_default_no();
        log.show(a == lib::YesNo::YES ? "yes" : a == lib::YesNo::NO ? "no" : "cancelled");
        break;
      }
      case 'p': {
        for (int i = 0; i < 65; ++i) keys.push_key(uint16_t(0x1E61));
        int n = 0;
        while (keys.pop_key()) ++n;
        log.show("ring " + std::to_string(n));
        break;
      }
      case 'l': {
        lib::ScriptBuilder b;
        b.label("prompt").go(1, 0xFE).label_color().text("FILE SPEC: ").end();
        b.label("field").go(12, 0xFE).end();
        lib::ScriptImage img = b.build();
        char answer[64] = "*.*";
        host::LineInputParams p;
        p.answer = answer;
        p.history_list = "fs";
        p.prompt = img.at("prompt");
        p.field = img.at("field");
        p.max_length = 20;
        uint16_t end = h.host_line_input(p);
        log.show("line " + hex4(end) + " " + answer, RESULT_ROW + 1);
        break;
      }
      case 'd': {
        lib::ScriptBuilder b;
        b.label("box").go(5, 0xFD).label_color().text("Search for text:").end();
        b.label("hint").go(22, 0xFD).end();
        lib::ScriptImage img = b.build();
        uint16_t end = h.host_input_dialog(img.at("box"), img.at("hint"));
        int helps = 0;
        for (; (end >> 8) == 0x3B; ++helps) {  // F1: help, then the dialog goes on
          if (int rc = lib::help_handoff(link, lib::help_topic('D', '4'))) lib::end_module(rc);
          end = h.host_resume_dialog();
        }
        if (helps) log.show("helps " + std::to_string(helps), RESULT_ROW + 3);
        char text[256];
        h.host_get_edit_text(text);
        log.show("dialog " + hex4(end) + " " + text, RESULT_ROW + 2);
        break;
      }
      case 'o': {
        dos::Dos& d = *link.dos();
        auto r = d.open("A:\\X.TXT", 0);
        if (r.ok()) d.close(r.value);
        bool cancelled = link.critical_errors && link.critical_errors->cancel_flag;
        log.show((r.ok() ? "open ok" : "open error " + hex4(r.error)) + (cancelled ? " cancelled" : ""),
                 RESULT_ROW);
        if (link.critical_errors) link.critical_errors->cancel_flag = 0;
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return host::module_main(argc, argv, {lib::StartupForm::GATE, true}, testmod_keys);
}
