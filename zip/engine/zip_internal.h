// Inside the engine: the command handlers and the DOS calls with their
// immediate exit. A DOS failure anywhere in a command ends the whole command
// at once with its status, as the engine's own stack switch did: no buffer is
// flushed and no memory freed on the way out.
#pragma once
#include <cstdint>

#include "zip/engine/zip_engine.h"

namespace vxr::zip {

struct ZipAbort {
  uint16_t status;
};

[[noreturn]] inline void abort_command(uint16_t status) { throw ZipAbort{status}; }

// Failed seek or read: 11; the critical-error box cancelled: FFFFh.
uint32_t dos_read(ZipEngine& e, uint16_t handle, uint8_t* buffer, uint32_t n);
void dos_seek(ZipEngine& e, uint16_t handle, uint32_t position);
// Failed write: 12; fewer bytes written than asked: 9 "Disk full".
void dos_write(ZipEngine& e, uint16_t handle, const uint8_t* buffer, uint32_t n);

// Asks the archive manager for volume `disk` of a spanned set and, once it is
// there, reads on from its handle; else the manager's status, nothing changed.
uint16_t change_volume(ZipEngine& e, uint16_t disk);

// Reads member data from the archive handle. On a spanned archive in
// member-data mode a short read goes on once at the start of the next volume.
uint32_t read_member_data(ZipEngine& e, uint8_t* buffer, uint32_t n);

// Appends bytes to the buffered output (command 13's path).
void buffered_output_write(ZipEngine& e, uint16_t handle, const uint8_t* data, uint32_t n);

// Empties the directory reader and sets its position.
void reader_seek(ZipEngine& e, uint32_t position);

uint16_t zip_cmd_read_end_record(ZipEngine& e, ZipArgs& a);
uint16_t zip_cmd_first_entry(ZipEngine& e, ZipArgs& a);
uint16_t zip_cmd_next_entry(ZipEngine& e, ZipArgs& a);
uint16_t zip_cmd_extract(ZipEngine& e, ZipArgs& a);
uint16_t zip_cmd_copy_member(ZipEngine& e, ZipArgs& a);

}  // namespace vxr::zip
