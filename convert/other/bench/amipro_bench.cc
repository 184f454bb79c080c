// Both passes of the formatted view on a large Ami Pro document: styled
// paragraphs with attribute tags, tabs, character tags and notes. No peer
// reads the format.
#include <malloc.h>

#include "convert/other/tests/sam_builder.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

std::string largeDocument(size_t bytes) {
  using namespace vxr::conv::other::test;
  SamStyle heading;
  heading.name = "Heading";
  heading.attributes = 1;
  heading.alignment = 4;
  heading.after = 240;
  SamDocument d;
  d.sections = SamStyle{}.section() + heading.section() + SamLayout{}.section();
  const std::string paragraph =
      "@Heading@A heading of the part\r\n\r\n"
      "The quick <+!>brown<-!> fox jumps over the <+\">lazy<-\"> dog, caf<\\i> and na<\\o>ve, \r\n"
      "a long paragraph that the reader wraps at the layout's width again and again.\tTab\there <:Fa note>\r\n\r\n";
  d.body.reserve(bytes + paragraph.size());
  while (d.body.size() < bytes) d.body += paragraph;
  return d.build();
}

void BM_AmiProBothPasses(benchmark::State& state) {
  const std::string doc = largeDocument(static_cast<size_t>(state.range(0)) << 20);
  const vxr::wp::bench::BenchDocument file("big.sam", std::vector<uint8_t>(doc.begin(), doc.end()));
  malloc_trim(0);  // a forked pass starts from what we hold now
  vxr::wp::bench::benchBothPasses(state, file, "vxr_vami.vxp", "/V0", "");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}
BENCHMARK(BM_AmiProBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
