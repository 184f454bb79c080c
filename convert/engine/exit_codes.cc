/*
 * Looks up the fixed text for an engine code in a small constant table; Engine::reportDebugError
 * prints it between line breaks.
 */
#include "convert/engine/exit_codes.h"

#include <iterator>

namespace vxr::conv {

namespace {
// The text is a string literal, so the pointer handed out stays valid for the whole run and is
// never freed.
struct CodeText {
  int code;
  const char* text;
};
// The spelling is the engine's own and is kept byte for byte.
constexpr CodeText TEXTS[] = {
    {1, "Error Opening Source File"},
    {2, "Error durring read"},
    {3, "Error Opening Target File"},
    {4, "Error durring write"},
    {5, "Internal error 5"},
    {6, "Error Opening Exception File"},
    {7, "Error writing to Exception file"},
    {8, "Error Out of Memory"},
    {9, "Error Invalid Document"},
    {10, "Error Disk Full"},
    {11, "Error Document Too Large for target"},
    {12, "Warning Possible Error"},
    {13, "Canceled by user"},
    {14, "Error Incorrect optional data"},
    {15, "File is Encrypted"},
    {16, "Error Lseek failed"},
    {20, "Freeing unitialized Memory, or over/under ran memory"},
    {21, "Allocated memory left behind"},
    {22, "Calling WRITE with zero len"},
};
}  // namespace

const char* exitCodeText(int code) {
  // Matches on the stored code, not the position, because the numbers have a gap: 20 sits at index
  // 16, right after 16.
  for (const CodeText& t : TEXTS)
    if (t.code == code) return t.text;
  // Callers must test for this before building a string from it, as reportDebugError does.
  return nullptr;
}

}  // namespace vxr::conv
