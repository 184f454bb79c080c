// The compressor's result codes: each failure that ends a run is one code,
// and one table gives the message the module shows for it (none: the run
// ends quietly).
#pragma once
#include <string_view>

namespace vxr::zip {

enum CompressCode : int {
  CC_OK = 0,
  // The archive writer's own answers of open_target_archive.
  CC_NOT_ZIP = 1,
  CC_NO_MEMORY = 2,
  CC_CANNOT_OPEN = -1,
  // The module's codes.
  CC_WRITE_FAILED = -100,      // DOS failed a write (after the critical-error box)
  CC_WORK_DISK_FULL = -102,    // the work file's disk is full
  CC_INTERNAL_4 = -103,
  CC_INVALID_DATA = -104,
  CC_ARCHIVE_DISK_FULL = -107,
  CC_SFX_OPEN = -110,
  CC_SFX_READ = -111,
  CC_SPAN_MEMORY = -112,
  CC_CANCELLED = -113,
  CC_HEADER_MEMORY = -114,
  CC_LABEL = -115,
  // Texts of their own.
  CC_TAGGED_OPEN = -200,
  CC_INTERNAL_1 = -201,        // tagged files out of order
  CC_INTERNAL_6 = -206,
  CC_INTERNAL_7 = -207,
  CC_INTERNAL_8 = -208,        // a write to a file that is not open
  CC_PATH_TOO_LONG = -220,     // an archive path the compressor cannot hold
  CC_FILE_TOO_LARGE = -221,    // a file or an archive of 4 GiB or more
  CC_READ_FAILED = -222,       // a tagged file could not be read to its end
  CC_TOO_MANY_VOLUMES = -223,  // a spanned set past its 256th floppy
};

// The message of a code, or "" when the run ends without one.
std::string_view compress_message(int code);

}  // namespace vxr::zip
