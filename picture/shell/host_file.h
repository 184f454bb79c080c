// File access of the picture viewer shell, on the DOS layer: open for
// reading (deny write), exclusive create of the temporary file, read, write,
// seek, close, delete. Paths are DOS paths (or Linux paths, as a program
// started from a shell may be given). Handles are DOS handles.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vxr::picture {

int file_open_read(const std::string& path);  // a handle, or -1
// Creates a new file exclusively, so no planted link is written through; a
// stale file under that name is removed first. A handle, or -1.
int file_create_new(const std::string& path);
long file_read(int h, void* buf, size_t n);         // bytes read, or -1
long file_write(int h, const void* buf, size_t n);  // bytes written, or -1
int64_t file_seek(int h, int64_t offset, int origin);  // 0 start, 1 current, 2 end; -1 on failure
void file_close(int h);
int file_delete(const std::string& path);  // 0, or -1
bool file_exists(const std::string& path);

}  // namespace vxr::picture
