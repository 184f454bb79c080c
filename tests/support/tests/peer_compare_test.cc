// The peer comparison folds a peer's Unicode as our converters show it, and
// counts what it finds in order.
#include "tests/support/peer_compare.h"

#include <gtest/gtest.h>

namespace vxr::test_support {
namespace {

TEST(PeerCompare, UnicodeFoldsToWhatCodePage437Shows) {
  struct Case {
    const char* utf8;
    const char* pc;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\x82"},            // 437's own
      {"\xC3\x81", "A"},                     // A acute: the letter without its accent
      {"\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x93", "'\"-"},
      {"\xC2\xA9 \xE2\x84\xA2", "(c) TM"},   // stand-in texts
      {"\xCE\xB1\xCE\x94", "\xE0_"},         // alpha is 437's; capital delta is in no page
      {"\xD0\x96", "_"},                     // Cyrillic
      {"\xE2\x80\xA2\xE2\x97\x8B", "\x07o"},  // a bullet as 437 has it; the white circle of 09h shows as o
      {"a\tb\xC2\xA0" "c", "a b c"},         // tab and hard space are blanks
      {"soft\xC2\xADhyphen", "softhyphen"},  // an invisible soft hyphen
      {"\xCC\x84" "D", "D"},                  // a combining accent goes
  };
  for (const Case& c : cases) EXPECT_EQ(fold_peer_utf8(c.utf8), c.pc) << c.utf8;
}

TEST(PeerCompare, SpacesFoldAlikeAndCharactersCountInOrder) {
  EXPECT_EQ(fold_spaces("\r\n   two\r\n\f\r\n  words  "), "two words");

  InOrder same = compare_in_order("\r\n         Caf\x82 au lait\r\n\f", "Caf\xC3\xA9 au lait\n");
  EXPECT_EQ(same.matched, same.peer_chars);
  EXPECT_TRUE(same.first_difference.empty()) << same.first_difference;

  // One character lost and two swapped: found in order, the rest is not.
  const InOrder lost = compare_in_order("abdcefghij", "abcdefghijk");
  EXPECT_EQ(lost.peer_chars, 11u);
  EXPECT_EQ(lost.matched, 9u);
  EXPECT_NE(lost.first_difference.find("ours: ab[>]dc"), std::string::npos) << lost.first_difference;
  EXPECT_NE(lost.first_difference.find("peer: ab[>]cd"), std::string::npos) << lost.first_difference;
}

}  // namespace
}  // namespace vxr::test_support
