// Memory and DOS wrappers of the library in the stacked form: a segment of
// 0, or -1 (FFFFFFFFh for 32-bit results), stands for the carry of the DOS
// call under them.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace vxr::dos {
class Dos;
}

namespace vxr::lib {

// 48h for the paragraphs asked; when that fails, a second request for the
// largest free block DOS reported. The paragraphs obtained go into *got.
uint16_t alloc_paragraphs_up_to(dos::Dos& d, uint16_t paras, uint16_t* got);
// One request, 0 when it fails.
uint16_t alloc_paragraphs(dos::Dos& d, uint16_t paras);
int free_paragraphs(dos::Dos& d, uint16_t segment);

// The compressor's direct DOS calls.
uint32_t disk_free_bytes(dos::Dos& d, uint8_t drive);  // 36h; drive 0 = current
int file_date_time(dos::Dos& d, uint16_t handle, uint16_t* date, uint16_t* time);  // 5700h
uint32_t seek_file_method(dos::Dos& d, uint16_t handle, int32_t offset, uint8_t method);  // 42h
int get_file_attributes(dos::Dos& d, std::string_view path);  // 4300h: the attributes or -1
int set_file_attributes(dos::Dos& d, std::string_view path, uint16_t attributes);  // 4301h
// 47h: the drive's directory (without drive and leading "\") into the
// buffer, cut to fit and ended by a NUL.
int current_directory(dos::Dos& d, uint8_t drive, std::span<char> buffer);
void disk_reset(dos::Dos& d);  // 0Dh

}  // namespace vxr::lib
