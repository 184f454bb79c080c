// Arbitrary bytes as an intermediate document: the layout must end, without
// a crash, for any input, with every option of the exception list, in the
// smart ASCII, PCL and PostScript kinds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/engine/engine.h"
#include "convert/output/output_pass.h"
#include "tests/support/fuzz_folder.h"

using namespace vxr::conv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine eng(profile::CC53);
  // Spill files go beside the intermediate file: keep them out of the way.
  static const vxr::test_support::FuzzFolder folder("vxr_output_fuzz");
  eng.options.targetName = folder.file("out.tmp");
  const int out = eng.files.openFile("/dev/null", OPEN_CREATE);
  if (out < 0 || eng.io.openBuffers(-1, out, 4000) != 0) return 0;
  // The first byte picks the mode of the exception list (in the text or
  // none) and the output kind.
  const bool inText = size > 0 && (data[0] & 1);
  constexpr OutputKind KINDS[] = {OutputKind::SMART_ASCII, OutputKind::PCL, OutputKind::POSTSCRIPT,
                                  OutputKind::POSTSCRIPT};
  const OutputKind kind = size > 0 ? KINDS[(data[0] >> 1) & 3] : OutputKind::SMART_ASCII;
  eng.io.readFrom(std::span<const uint8_t>(data, size));
  try {
    OutputPass pass(eng, kind);
    pass.setExceptionMode(inText, inText);
    pass.layOutDocument();
    eng.io.closeBuffers();
  } catch (const ConversionExit&) {
  }
  eng.files.closeFile(out);
  return 0;
}
