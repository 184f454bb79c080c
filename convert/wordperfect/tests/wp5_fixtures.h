// The WordPerfect 5 documents the peer and end-to-end tests share: each one
// a real document that wpd2text reads, showing one side of the format.
#pragma once
#include <vector>

#include "convert/wordperfect/tests/wp5_builder.h"

namespace vxr::wp::test {

struct Wp5Fixture {
  const char* name;
  Bytes (*make)();
  // Whether our text has its words in wpd2text's order. Headers, footers and
  // notes sit elsewhere on our page (footnotes under the body, the footer at
  // the foot), text columns and tables side by side: for those the words are
  // compared as a collection.
  bool sameOrder;
  // Words wpd2text must show, to know the fixture is read as meant.
  std::vector<const char*> peerWords;
  // Words of ours that wpd2text does not print (a box's caption).
  std::vector<const char*> onlyOurs = {};
};

const std::vector<Wp5Fixture>& wp5Fixtures();

}  // namespace vxr::wp::test
