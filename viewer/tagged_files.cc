// Tagged-files mode: the viewer walks the host's tagged files (host
// commands 03h and 04h), one file at a time, from the last back to the
// first.
#include <algorithm>

#include "lib/host_services.h"
#include "viewer/viewer.h"

namespace vxr::viewer {

namespace {

// The path at the head of the host's reply, never past the record: the
// reply is a record of its own, not the 256-byte path buffer.
std::string path_of(const host::TagBuffer& reply) {
  auto end = std::find(reply.begin(), reply.end(), 0);
  return std::string(reply.begin(), end);
}

// The first tagged file, and how many there are (the walk to the end and
// back to the first counts them).
bool first_tagged(Viewer& v, std::string* path) {
  host::TagBuffer reply{};
  if (!v.host.host_first_tagged(reply)) return false;
  *path = path_of(reply);
  int count = 1;
  host::TagBuffer next{};
  while (v.host.host_next_tagged(next)) ++count;
  v.host.host_first_tagged(reply);
  v.tagged_count = count;
  v.tagged_index = 1;
  v.tagged_first_call = false;
  return true;
}

}  // namespace

bool fetch_first_tagged(Viewer& v) {
  std::string path;
  if (!first_tagged(v, &path)) return false;
  v.path = v.title = path;
  return true;
}

bool open_next_tagged_file(Viewer& v) {
  std::string path;
  if (v.tagged_first_call || v.tagged_index >= v.tagged_count) {
    if (!first_tagged(v, &path)) return false;
  } else {
    host::TagBuffer reply{};
    if (!v.host.host_next_tagged(reply)) return false;
    ++v.tagged_index;
    path = path_of(reply);
  }
  // A file that does not open leaves the one shown open (rather than none),
  // and says so; the next N goes on past it.
  if (!open_shown_file(v, path)) {
    show_error_box(v, "Error: Cannot open the tagged file " + path.substr(0, 20));
    return false;
  }
  v.path = v.title = path;
  read_window(v);
  return true;
}

}  // namespace vxr::viewer
