// The directory reader and extraction over arbitrary archive bytes: every
// entry the walk yields is extracted (with a password) and copied.
#include <vector>

#include "zip/engine/fuzz/memory_zip_io.h"
#include "zip/engine/zip_engine.h"
#include "zip/engine/zip_layout.h"

using namespace vxr::zip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemoryZipIo io(data, size);
  ZipEngine e(io);
  ZipArgs a;
  a.handle = fuzz::MemoryZipIo::ARCHIVE;
  zip_interface(e, ZIP_CMD_SET_HANDLE, a);
  a.number = uint32_t(size);
  zip_interface(e, ZIP_CMD_SET_LENGTH, a);
  if (zip_interface(e, ZIP_CMD_ALLOC, a)) return 0;
  uint8_t end_record[END_RECORD_RESULT];
  a.pointer = end_record;
  if (zip_interface(e, ZIP_CMD_READ_END_RECORD, a)) return 0;

  std::vector<std::vector<uint8_t>> entries;
  std::vector<uint8_t> buffer(347);
  for (uint16_t cmd = ZIP_CMD_FIRST_ENTRY; entries.size() < 64; cmd = ZIP_CMD_NEXT_ENTRY) {
    ZipArgs w;
    w.pointer = buffer.data();
    w.length = uint16_t(buffer.size());
    if (zip_interface(e, cmd, w)) break;
    entries.emplace_back(buffer.begin(), buffer.begin() + CEN_FIXED_SIZE + get16(&buffer[CEN_NAME_LENGTH]));
  }
  // Overlaps are looked for, but every entry is still extracted: the
  // decoders must hold on bombs too.
  zip_check_member_spans(e);
  uint8_t password[] = "pw";
  for (auto& entry : entries) {
    member_path_refused(entry.data() + CEN_FIXED_SIZE, uint32_t(entry.size() - CEN_FIXED_SIZE));
    ZipArgs p;
    p.pointer = password;
    zip_interface(e, ZIP_CMD_SET_PASSWORD, p);
    std::vector<uint8_t> copy = entry;
    ZipArgs x;
    x.pointer = copy.data();
    x.handle = fuzz::MemoryZipIo::OUTPUT;
    zip_interface(e, ZIP_CMD_EXTRACT, x);
    // The copy command wants the extra field behind the name: none here.
    copy = entry;
    put16(&copy[CEN_EXTRA_LENGTH], 0);
    zip_interface(e, ZIP_CMD_RESET_OUTPUT, x);
    x.pointer = copy.data();
    zip_interface(e, ZIP_CMD_COPY_MEMBER, x);
  }
  zip_interface(e, ZIP_CMD_FREE, a);
  return 0;
}
