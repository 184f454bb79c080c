// A stand-in for a converter or the output pass in the viewer's tests. It
// appends its name, arguments, DOS tail and the screen's row 11 to stub.log
// beside itself and ends with the code in <its name>.exit (or is killed by
// a signal when the file says "signal"). On codes 0 and 12, unless the file
// says "nowrite", it writes its target through DOS: the /T= file for a
// converter, the first argument for the output pass (with the text of
// stub.text, or two lines of its own).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/bios/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/run_context.h"
#include "platform/dos/tail.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_dos(vxr::dos::Dos& d, const std::string& path, const std::string& bytes) {
  auto h = d.create(path, 0);
  if (!h.ok()) return;
  d.write(h.value, bytes.data(), uint32_t(bytes.size()));
  d.close(h.value);
}

}  // namespace

int main(int argc, char** argv) {
  vxr::dos::ProcessParts run = vxr::dos::start_process(argc, argv);
  const fs::path self = argv[0];
  const fs::path dir = self.parent_path();
  const std::string name = self.filename().string();
  std::string line = name;
  std::string target;
  for (int i = 1; i < argc; ++i) {
    line += "|" + vxr::dos::escape_bytes(argv[i]);
    if (std::string(argv[i]).rfind("/T=", 0) == 0) target = std::string(argv[i]).substr(3);
  }
  const char* tail = std::getenv("VXR_TAIL");
  line += std::string("|tail=") + (tail ? tail : "");  // escaped already
  // The progress box the viewer drew before starting us: row 11 from column 14.
  std::string row11;
  for (int c = 13; c < 67; ++c) row11 += char(run.machine.screen().char_at(10, c));
  line += "|row11=" + row11.substr(0, row11.find_last_not_of(' ') + 1);
  std::ofstream(dir / "stub.log", std::ios::app) << line << "\n";

  std::string verdict = slurp(dir / (name + ".exit"));
  if (verdict.rfind("signal", 0) == 0) kill(getpid(), SIGKILL);
  const int code = verdict.empty() ? 0 : std::atoi(verdict.c_str());
  if ((code == 0 || code == 12) && verdict.find("nowrite") == std::string::npos) {
    if (name == "vxr_v_to.vxp") {
      std::string text = slurp(dir / "stub.text");
      write_dos(run.dos, argc > 1 ? argv[1] : "", text.empty() ? "Stub line one\r\nStub line two\r\n" : text);
    } else if (!target.empty()) {
      write_dos(run.dos, target, "intermediate");
    }
  }
  return code;
}
